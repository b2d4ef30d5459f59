/*
 * Builds and runs the inversion window: model and limit lists, a parameter grid, three graphs and
 * the buttons around them. The constructor loads the models and makes the last one current, and
 * the panels are then filled from it. Controls send commands, menus send tags, and parameters,
 * markers and the model send events; these change the current model or body, after which curves,
 * pictures and status are shown anew. The inversion itself is asked of the document. Grid bindings
 * and pictures refer to bodies, so they are undone while their model still lives. Changed models
 * are offered for saving when the window closes.
 */
#include "inversion/xInvWin.h"

#include "inversion/engine/xCTdiConnection.h"

#include "anomaly/engine/xAnomaly.h"
#include "anomaly/engine/xMParams.h"
#include "core/xDoc.h"
#include "inversion/engine/xInvProfile.h"
#include "inversion/engine/xSCBody.h"
#include "powerpp/draw.h"
#include "powerpp/menu.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "sysdesc/xTRClasf.h"
#include "ui/FileDialog.h"
#include "ui/xEditBox.h"
#include "ui/xGridEdWin.h"
#include "ui/xMultiEditBox.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

// Commands that controls send to DoCommand. The press and drag commands end there without effect,
// because the section reports both through its listener calls.
constexpr long kInvertCmd = 10050, kAbortCmd = 10051, kLimitCmd = 10052, kModelCmd = 10053, kCheckCmd = 10054,
               kUncheckCmd = 10055, kUpdateCmd = 10056, kPrevCmd = 10057, kAddCmd = 10058, kDelCmd = 10059,
               kNextCmd = 10060, kRecalcCmd = 10061, kResetCmd = 10062, kLegendCmd = 10063, kMomentsCmd = 10067,
               kFixAllCmd = 10068, kPressCmd = 20004, kDragCmd = 20006;
// Menu tags, handled in DoMenuCommand. After its own work that method hands the tag on to the base
// class, except for Save As, which returns at once.
constexpr long kSaveAs = 32005, kCopy = 5605, kPaste = 5606, kTolerance = 5607, kIterations = 5608, kRanges = 5609,
               kCells = 5611, kEarliest = 5612, kLatest = 5613, kSuspend = 5614, kRawToggle = 5615, kModelMenu = 5715,
               kNew = 5717, kRename = 5718, kDelete = 5719, kDuplicate = 5720, kSaveResponse = 5721,
               kFixOthers = 5722, kInvertOn = 5723, kOnResponse = 5724, kOnMoments = 5725;
// Stands in for a scale that is zero, negative or not finite, since BuildGraphs divides by the
// scale.
constexpr float kDefaultScale = 10000.0f;

// Takes four fifths of the screen less a small margin, at least 400 each way, centred but not
// above one title bar's height. A 1000 by 800 screen with a title of 20 gives a size of 795 by 615
// at (102.5, 72.5).
CRect InitialFrame() {
    const float sw = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
    const float sh = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT));
    const float th = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT));
    const float w = std::max(400.0f, 0.8f * sw - 5), h = std::max(400.0f, 0.8f * sh - (th + 5));
    const float left = (sw - w) / 2, top = (sh - 2 * th - h) / 2;
    return {std::max(0.0f, left), std::max(th, top), std::max(0.0f, left) + w, std::max(th, top) + h};
}

float ButtonHeight() { return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_BUTTON_HEIGHT)); }
float TextHeight() { return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_STATIC_TEXT_HEIGHT)); }

CFont SmallFont() { return CFont("helvetica", 0, 8); }

// A legend text that sends its command to the window when clicked.
class LegendText : public CText {
public:
    LegendText(CSubview* enclosure, const CPoint& at, const RWCString& text) : CText(enclosure, at, text) {}
    // Only button 0 counts. The text passes itself as the data, which is how ToggleComponent
    // learns which component was clicked.
    void MouseDown(const CPoint&, short button, BOOLEAN, BOOLEAN) override {
        if (button == 0 && GetWindow())
            GetWindow()->DoCommand(GetCommand(), this);
    }
};

// Gives the components from 101 to 109 that the data file holds, in rising order. Whether one is
// switched on is a separate question, which the callers put to IsComponentSelected.
std::vector<std::int32_t> SelectedIds(const xInvProfile& p) {
    std::vector<std::int32_t> ids;
    for (std::int32_t id = 101; id <= 109; ++id)
        if (p.GetFileComponents().IsSet(id))
            ids.push_back(id);
    return ids;
}

// The distance along the profile of each raw record, from its FID: linear
// between the profile's samples, held at the ends.
FloatArray RawDistances(const xInvProfile& p) {
    const FloatArray& rawFid = p.GetRawFid();
    const FloatArray& fid = p.GetFid();
    const FloatArray& d = p.GetDistance();
    FloatArray at(1, rawFid.GetLength());
    // The shorter of the two arrays sets the range, so neither is read past its end.
    const int n = std::min(fid.GetLength(), d.GetLength());
    if (n < 1)
        return FloatArray(1, 0);
    const int f0 = fid.GetFirst(), d0 = d.GetFirst();
    // When the FIDs fall along the profile both sides are negated, so the search below can count
    // on rising values.
    const float sign = n > 1 && fid(f0 + n - 1) < fid(f0) ? -1.0f : 1.0f;
    // The place found for one record is the start for the next, so neighbouring records need few
    // steps. The two loops move either way, so the raw records need not be in order.
    int k = 0;
    for (int j = 1; j <= rawFid.GetLength(); ++j) {
        const float f = sign * rawFid(j);
        while (k > 0 && sign * fid(f0 + k) > f)
            --k;
        while (k < n - 1 && sign * fid(f0 + k + 1) < f)
            ++k;
        float v = d(d0 + k);
        if (k < n - 1) {
            const float a = sign * fid(f0 + k), b = sign * fid(f0 + k + 1);
            // Holding t between 0 and 1 gives the end values outside the profile, and two equal
            // FIDs take t = 0. With FIDs 100 and 110 at distances 0 and 50, a raw FID of 104 gives
            // t = 0.4 and distance 20, and a raw FID of 95 gives 0.
            const float t = b > a ? std::clamp((f - a) / (b - a), 0.0f, 1.0f) : 0.0f;
            v = d(d0 + k) + t * (d(d0 + k + 1) - d(d0 + k));
        }
        at(j) = v;
    }
    return at;
}

RWCString Number(long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%ld", v);
    return b;
}

} // namespace

// The process may be null; each use of it tests for that first. Tolerance and iteration limit are
// taken over here and can later be changed from the menu.
xInvWin::xInvWin(CDocument* doc, xAnomaly& anomaly, xMFile& dataFile, const xInvWinSettings& settings,
                 xInvWinProcess* process)
    : CWindow(doc, InitialFrame(), "Inversion", WSF_DECORATED | WSF_CLOSE | WSF_SIZE, W_DOC, 9001),
      record_(anomaly), process_(process), description_(settings.description), tolerance_(settings.tolerance),
      maxIterations_(settings.maxIterations),
      horizontalScale_(settings.horizontalScale > 0 && std::isfinite(settings.horizontalScale) ? settings.horizontalScale
                                                                                               : kDefaultScale) {
    CEnvironment env;
    env.SetBackgroundColor(XVT_MAKE_COLOR(192, 192, 192));
    SetEnvironment(env, FALSE);
    BuildMenus();

    // A line anomaly hides the model list, greys the commands that manage models and gives the
    // check box its other meaning.
    wholeLine_ = anomaly.GetShape() == xInvAnom::kLineShape && xInvAnom::IsLineAnomaly(anomaly, dataFile);
    // The profile data has to be set up before the models, which are built on it, and before the
    // raw records are read into it.
    invAnomaly_ = std::make_unique<xInvAnom>(anomaly, settings.limitType, settings.firstTau, settings.lastTau);
    invAnomaly_->Init(dataFile);
    if (settings.rawFile)
        invAnomaly_->ReadRawData(*settings.rawFile);

    if (const RWOrdered* stored = anomaly.GetModels(); stored && !stored->isEmpty()) {
        for (std::size_t i = 0; i < stored->entries(); ++i) {
            auto* rec = static_cast<xMParams*>((*stored)[i]);
            // Each model keeps the address of its stored record: Close compares the two, and
            // DeleteModel finds the record in the list by that address.
            models_.push_back({std::make_unique<Model>(*rec, invAnomaly_.get(), description_), rec});
        }
    } else {
        auto m = std::make_unique<Model>(invAnomaly_.get(), description_);
        // Without stored models the window starts with one model holding a single body of type 101
        // at the anomaly's position. Its null record marks it as not yet saved.
        if (auto body = Model::NewBody(m.get(), 101)) {
            body->SetParamValue(1, anomaly.GetX());
            body->SetParamValue(2, anomaly.GetY());
            // The position parameters are set first, so that the centre and the body's own set-up
            // are worked out from them.
            body->UpdateCentre();
            body->Init();
            // The plain pointer is taken before the move, which leaves the unique pointer empty.
            xBody* b = body.get();
            m->AddBody(std::move(body));
            m->SetCurrentBody(b);
        }
        m->ErrorOfFit();
        models_.push_back({std::move(m), nullptr});
    }
    // The last model is current; BuildPanels selects the last name in the list to match.
    current_ = models_.back().model.get();
    current_->AddDependent(this);
    // The model's own limit type replaces the one from the settings, so the data curves and the
    // model's response are of the same kind.
    invAnomaly_->SetLimitType(current_->GetLimitType());

    BuildPanels();
    SetTitle(RWCString("FILE : ") + settings.dataFileName + "   LINE : " + Number(anomaly.GetLineId()));
    Show();
}

xInvWin::~xInvWin() {
    // Bindings and pictures go first, while the grid rows, bodies and section they refer to still
    // exist. The curves are then taken off the port before they are deleted.
    ClearParamLinks();
    for (Entry& e : models_)
        e.model->DeletePictures();
    DestroyCurves();
}

// --- menus -------------------------------------------------------------------------------
void xInvWin::BuildMenus() {
    CMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    for (long tag : {32450L, 32050L, 32350L})
        bar->RemoveSubmenu(tag);
    if (bar->HasItem(kSaveAs))
        bar->SetItemTitle(kSaveAs, "Save anomaly parameters in ASCII..");
    if (CSubmenu* edit = bar->FindSubmenu(32025)) {
        edit->AppendSeparator();
        edit->AppendItem(new CMenuItem("Copy parameters", kCopy));
        edit->AppendItem(new CMenuItem("Paste parameters", kPaste));
        edit->AppendSeparator();
        edit->AppendItem(new CMenuItem("Edit Convergence Tolerance", kTolerance));
        edit->AppendItem(new CMenuItem("Edit Max No Of Iterations", kIterations));
        edit->AppendItem(new CMenuItem("Edit Selected Body's Parameters Range", kRanges));
        edit->AppendItem(new CMenuItem("Edit Number of Model Cells", kCells));
        edit->AppendItem(new CMenuItem("Edit earliest tau to use in IL/RL calc.", kEarliest));
        edit->AppendItem(new CMenuItem("Edit latest tau to use in IL/RL calc.", kLatest));
        // While this item is checked, changes do not recalculate the model; the Update button then
        // does so on request.
        edit->AppendItem(new CMenuItem("Suspend automatic model recalculation", kSuspend, 0,
                                       MENU_ENABLED | MENU_CHECKABLE));
        edit->AppendItem(new CMenuItem("Hide raw data display", kRawToggle));
    }
    auto* model = new CSubmenu("Model", kModelMenu, 'M');
    model->AppendItem(new CMenuItem("New", kNew));
    model->AppendItem(new CMenuItem("Rename", kRename));
    model->AppendItem(new CMenuItem("Delete", kDelete));
    model->AppendItem(new CMenuItem("Duplicate", kDuplicate));
    model->AppendItem(new CMenuItem("Save Response", kSaveResponse));
    model->AppendItem(new CMenuItem("Fix All But Selected Body", kFixOthers, 'F'));
    auto* on = new CSubmenu("Invert on", kInvertOn);
    // The mark given here is only the starting one; UpdateMenus sets the marks anew from the
    // window's state.
    on->AppendItem(new CMenuItem("model response", kOnResponse, 0, MENU_ENABLED | MENU_CHECKABLE | MENU_CHECKED));
    on->AppendItem(new CMenuItem("body moments", kOnMoments, 0, MENU_ENABLED | MENU_CHECKABLE));
    model->AppendItem(on);
    bar->AppendSubmenu(model);
    bar->Update();
}

void xInvWin::UpdateMenus(CMenuBar* bar) {
    // A null bar stands for the window's own menu bar, which is how the other methods call this.
    if (!bar)
        bar = GetMenuBar();
    if (!bar)
        return;
    bar->EnableItem(32001, false);
    bar->EnableItem(32002, false);
    for (long t : {32003L, 32004L, kSaveAs, kCopy, kTolerance, kIterations, kRanges, kEarliest, kLatest, kSuspend,
                   kRawToggle, kSaveResponse, kFixOthers})
        bar->EnableItem(t, true);
    // Paste needs parameters copied earlier, and these are held by the process, so without a
    // process it stays off.
    bar->EnableItem(kPaste, process_ && process_->GetCopiedParameters());
    if (current_ && current_->GetCurrentBody()) {
        const auto type = current_->GetCurrentBody()->GetType();
        // Cells can be set for types 103 to 105 only, the same range that EditCells checks again.
        bar->EnableItem(kCells, type >= 103 && type <= 105);
    }
    // A whole-line window has no model list, and the methods behind these items write to that
    // list.
    for (long t : {kNew, kRename, kDelete, kDuplicate})
        bar->EnableItem(t, !wholeLine_);
    // The mark means suspended, so it is the reverse of the automatic recalculation flag.
    bar->CheckItem(kSuspend, autoRecalc_ == 0);
    bar->CheckItem(kOnResponse, invertOnResponse_ == 1);
    bar->CheckItem(kOnMoments, invertOnResponse_ == 0);
    CWindow::UpdateMenus(bar);
    bar->Update();
}

// --- layout ------------------------------------------------------------------------------
void xInvWin::BuildPanels() {
    // Places the left column first, then the graphs, then the parts that hang on the picture
    // graph's rectangle. BuildGraphs therefore has to run before the body panel, the status texts
    // and the buttons. The contents are filled in last, when the controls they write to exist.
    const CRect client = GetLocalFrame();
    const float Wc = client.Width(), Hc = client.Height();
    const float B = ButtonHeight(), T = TextHeight();

    auto* data = new CText(this, CPoint(12, 16), "DATA  : ");
    const CRect df = data->GetFrame();
    limitList_ = new NListButton(this, CRect(df.right + 12, df.top, Wc / 2.5f - 4, df.bottom + 3 * df.Height()));
    // Position 1 in the list stands for limit type 1 and position 0 for the other type;
    // SwitchToModel selects by the same rule.
    limitList_->IListButton(xInvProfile::GetLimitNames(), current_->GetLimitType() == 1 ? 1 : 0);
    limitList_->SetId(kLimitListId);
    limitList_->SetCommand(kLimitCmd);
    // This is the top of the caption below. It moves down when the model list is built.
    float y = df.bottom + 16;
    if (!wholeLine_) {
        auto* mt = new CText(this, CPoint(12, df.bottom + 12), "MODEL : ");
        const CRect mf = mt->GetFrame();
        modelList_ = new NListButton(this, CRect(df.right + 12, mf.top - 4, Wc / 2.5f - 4, mf.bottom + 3 * mf.Height()));
        std::vector<RWCString> names;
        for (const Entry& e : models_)
            names.push_back(e.model->GetName());
        modelList_->IListButton(names, static_cast<int>(names.size()) - 1);
        modelList_->SetId(kModelListId);
        modelList_->SetCommand(kModelCmd);
        y = mf.bottom + 8;
    }
    caption_ = new CText(this, CRect(12, y, Wc / 2.5f, y + T), "");
    caption_->SetId(kCaptionId);

    // The lower edge is five sixths of the window's height, cut to a whole pixel: a height of 700
    // gives 583.
    gridRect_ = CRect(12, caption_->GetFrame().bottom + 1.5f * T, Wc / 2.5f,
                      static_cast<float>((5 * static_cast<long>(Hc)) / 6));
    // Thirteen blank rows are built once and hidden. RefillGrid then shows as many as the current
    // body has parameters, instead of building rows for each body.
    FloatArray values(1, 13);
    LongArray ticks(1, 13);
    RWOrdered labels;
    for (int i = 0; i < 13; ++i)
        labels.insert(new RWCollectableString(""));
    paramBox_ = new xMultiFloatEditBox(this, gridRect_, values, ticks, labels,
                                       std::max(10.0f, gridRect_.Width() - 100 - xCheckEditBox::kCheckWidth), 1,
                                       "%9.2f");
    labels.clearAndDestroy();
    for (long i = 1; i <= paramBox_->GetNumRows(); ++i)
        if (xCheckEditBox* row = paramBox_->GetRow(i))
            row->Hide();
    new CText(this, CPoint(gridRect_.right - 16, y), "fix");

    // BuildGraphs uses the left, top and right of this rectangle; it works out the graphs' heights
    // from the window's own height.
    const CRect P(gridRect_.right + 8, 16, 0.9f * Wc, Hc / 1.7f);
    BuildGraphs(P);

    // The area is the picture graph and two text lines below it, which leaves room for the
    // iteration, error and status texts.
    graphArea_ = pictureRect_;
    graphArea_.bottom += 2 * T;
    const CRect& G = graphArea_;
    bodyPanel_ = new CRectangle(this, CRect(gridRect_.left, G.bottom - 16 - B, gridRect_.right, G.bottom));
    bodyPanel_->SetId(kPanelId);
    {
        CEnvironment pe;
        pe.SetBrushColor(XVT_MAKE_COLOR(192, 192, 192));
        pe.SetPenColor(COLOR_WHITE);
        bodyPanel_->SetEnvironment(pe, FALSE);
        const CRect pf = bodyPanel_->GetFrame();
        new CText(this, CPoint(pf.left + 12, pf.top - T / 2), "Model Body");
        // Four buttons and three gaps of a third of a button make five button widths, with 8
        // pixels left at each side. A panel 316 wide gives buttons of 60 at 8, 88, 168 and 248,
        // the last ending at 308.
        const float a = (pf.Width() - 16) / 5;
        const char* titles[4] = {"<<", "Add", "Del", ">>"};
        const long ids[4] = {kPrevId, kAddId, kDelId, kNextId};
        const long cmds[4] = {kPrevCmd, kAddCmd, kDelCmd, kNextCmd};
        for (int k = 0; k < 4; ++k) {
            const float left = 8 + k * (a + a / 3);
            // The panel is the buttons' enclosure, so their rectangles count from its corner.
            // ApplyBodyButtonRule relies on this order: back, add, delete, forward.
            bodyButtons_[k] = new NButton(bodyPanel_, CRect(left, 12, left + a, 12 + B), titles[k]);
            bodyButtons_[k]->SetId(ids[k]);
            bodyButtons_[k]->SetCommand(cmds[k]);
        }
    }

    const CRect itFrame(G.left + 4, G.bottom - 2 * T, (G.left + G.right) / 2, G.bottom - 4);
    CEnvironment small;
    small.SetFont(SmallFont());
    iterationText_ = new CText(this, itFrame, "Iteration : ");
    iterationText_->SetId(kIterationId);
    CRect ef = itFrame;
    ef.Translate(0, T - 4);
    errorText_ = new CText(this, ef, "Error of Fit : ");
    errorText_->SetId(kErrorTextId);
    CRect sf = itFrame;
    // The status text shares the iteration's line, moved half the graph's width to the right.
    sf.Translate(G.Width() / 2, 0);
    statusText_ = new CText(this, sf, "Status : ");
    statusText_->SetId(kStatusId);
    for (CText* t : {iterationText_, errorText_, statusText_})
        t->SetEnvironment(small, FALSE);

    const float x0 = G.left + 12, x1 = G.right - 12, y0 = G.bottom + B / 4;
    // Two gaps of 12 are taken off before dividing by three, and the width is cut to whole pixels.
    // A graph area 348 wide leaves 324 between the margins and gives three buttons of 100.
    const float w = static_cast<float>(static_cast<long>(x1 - x0 - 24) / 3);
    updateButton_ = new NButton(this, CRect(x0, y0, x0 + w, y0 + B), "Update");
    invertButton_ = new NButton(this, CRect(x0 + w + 12, y0, x0 + 2 * w + 12, y0 + B), "INVERT");
    abortButton_ = new NButton(this, CRect(x0 + 2 * (w + 12), y0, x0 + 2 * (w + 12) + w, y0 + B), "Abort");
    updateButton_->SetId(kUpdateId);
    updateButton_->SetCommand(kUpdateCmd);
    // Update is of use only while automatic recalculation is suspended, so the Suspend menu item
    // shows and hides it.
    updateButton_->Hide();
    invertButton_->SetId(kInvertId);
    invertButton_->SetCommand(kInvertCmd);
    abortButton_->SetId(kAbortId);
    abortButton_->SetCommand(kAbortCmd);
    // Abort works opposite to the rest of the window: DoDisable turns it on and DoEnable turns it
    // off.
    abortButton_->Disable();
    checkBox_ = new NCheckBox(this, CRect(12, y0, G.left - 12, y0 + B),
                              wholeLine_ ? "Invert the whole line." : "Optimize background trend.");
    checkBox_->SetId(kCheckBoxId);
    checkBox_->SetSelectCommand(kCheckCmd);
    checkBox_->SetDeselectCommand(kUncheckCmd);
    if (current_->HasBackground())
        checkBox_->Select(TRUE);
    fixAllButton_ = new NButton(this, CRect(G.right + 12, G.top, Wc - 12, G.top + B), "Fix All");
    fixAllButton_->SetId(kFixAllId);
    fixAllButton_->SetCommand(kFixAllCmd);

    // The section has to exist before the pictures are shown, and it needs the profile to place an
    // indicator at a sample.
    section_ = std::make_unique<xInvSection>(picturePort_, static_cast<xInvSectionListener*>(this));
    section_->SetProfile(invAnomaly_.get());
    current_->ShowPictures(*section_);
    // Selecting the body also fills the grid, binds it to the parameters and writes the caption.
    SelectBody(current_->GetCurrentBody());
    ApplyBodyButtonRule();
    ShowStatus();
    ClearIteration();
    DrawData();
    // The response curves come after the data curves and are listed in curves_, which is how
    // DrawData later tells the two apart on the same port.
    CreateCurves();
    RefillCurves();
    UpdateMenus(nullptr);
}

void xInvWin::BuildGraphs(const CRect& P) {
    // Stacks the raw data, the RL/IL data and the model picture over each other, then adds the
    // arrow, scale bar, legend, scale buttons and markers that are placed by those three
    // rectangles.
    const CRect client = GetLocalFrame();
    const float Wc = client.Width(), Hc = client.Height();
    const float B = ButtonHeight(), T = TextHeight();
    const float g1 = 1.7f * T, g2 = 2 * T, g3 = 1.5f * B + 2 * T;
    // This is the height left after the gaps, shared as 41, 41 and 18 parts of a hundred: 500
    // pixels give graphs of 205, 205 and 90.
    const float A = Hc - (P.top + g1 + g2 + g3);
    rawRect_ = CRect(P.left, P.top, P.right, P.top + 0.41f * A);
    rlilRect_ = CRect(P.left, rawRect_.bottom + g1, P.right, rawRect_.bottom + g1 + 0.41f * A);
    pictureRect_ = CRect(P.left, rlilRect_.bottom + g2, P.right, rlilRect_.bottom + g2 + 0.18f * A);

    const FloatArray& d = invAnomaly_->GetDistance();
    // Fewer than two samples span no distance, so the ports then take the range 0 to 1 and get no
    // x values or FID axis.
    const bool have = d.GetLength() > 1;
    const float dmin = have ? d.GetMin() : 0.0f, dmax = have ? d.GetMax() : 1.0f;
    // The width of the whole profile in pixels at the chosen scale: a length of 1000 at scale
    // 10000 gives about 283. Doubling the scale halves the width.
    const float Wd = (dmax - dmin) * 28.3265f * 100.0f / horizontalScale_;
    auto make = [&](const CRect& r, long id, const char* title) {
        // The white ground the graph is drawn on.
        auto* ground = new CRectangle(this, r);
        CEnvironment ge;
        ge.SetBrushColor(COLOR_WHITE);
        ge.SetPenColor(COLOR_WHITE);
        ge.SetPenWidth(1);
        ground->SetEnvironment(ge, FALSE);
        // The grounds are kept in the order the ports are made: raw, RL/IL, picture. ToggleRawData
        // reaches them by the indices 0, 1 and 2.
        grounds_.push_back(ground);
        // The virtual frame is at least as wide as the visible one, so a short profile fills the
        // graph and a long one is scrolled.
        auto* port = new x2DGPort(this, r, std::max(r.Width(), Wd), r.Height());
        port->SetId(id);
        port->SetTitle(title);
        CEnvironment pe;
        pe.SetBackgroundColor(COLOR_WHITE);
        pe.SetBrushColor(COLOR_WHITE);
        port->SetEnvironment(pe, FALSE);
        port->SetXRange(dmin, dmax);
        if (have) {
            port->SetXArray(const_cast<FloatArray*>(&d), TRUE);
            const FloatArray& fid = invAnomaly_->GetFid();
            port->SetAxisInfo(x2DAxisInfo{fid(fid.GetFirst()), fid(fid.GetLast()), "%9.2f", "FID = ", FALSE});
        }
        port->SetReferenceLine(0);
        port->EnableCrossCursor();
        return port;
    };
    rawPort_ = make(rawRect_, kRawId, "Raw data (ch/freq)");
    rlilPort_ = make(rlilRect_, kRlilId, "RL/IL data");
    picturePort_ = make(pictureRect_, kPictureId, "Model Picture");
    picturePort_->DisableCrossCursor();
    // The picture's y range equals its height in pixels, so one unit is one pixel.
    picturePort_->SetYRange(0, pictureRect_.Height());

    // The flight direction under the raw data.
    CEnvironment small;
    small.SetFont(SmallFont());
    flightText_ = new CText(this, CPoint(0, 0), "Flight direction");
    flightText_->SetEnvironment(small, FALSE);
    flightText_->FitToText();
    // The text was fitted to its contents first, since the arrow takes the text's width and both
    // are centred under the raw graph.
    const float tw = flightText_->GetFrame().Width(), cx = (rawRect_.left + rawRect_.right) / 2;
    arrow_ = new CLine(this, CPoint(cx - tw / 2, rawRect_.bottom + 8), CPoint(cx + tw / 2, rawRect_.bottom + 8));
    arrow_->ILine(FALSE, TRUE, TRUE, 0);
    arrow_->SetId(kArrowId);
    flightText_->Size(CRect(cx - tw / 2, rawRect_.bottom + 12, cx + tw / 2, rawRect_.bottom + 12 + T));
    flightText_->SetId(kFlightTextId);

    // The scale bar under the RL/IL data.
    const bool wide = horizontalScale_ >= 9900.0f;
    const float metres = wide ? 500.0f : 100.0f;
    // Pixels for each metre come from the virtual width, so the bar stays true for a port wider
    // than its frame. With 2000 pixels over 5000 metres that is 0.4, and the 500 metre bar is 200
    // pixels long. Without a usable range the bar has no length.
    const float pxPerMetre = have && dmax > dmin ? rlilPort_->GetVirtualFrame().Width() / (dmax - dmin) : 0.0f;
    const float len = metres * pxPerMetre, bx = (rlilRect_.left + rlilRect_.right) / 2, by = rlilRect_.bottom + 8;
    new CLine(this, CPoint(bx - len / 2, by), CPoint(bx + len / 2, by));
    new CLine(this, CPoint(bx - len / 2, by - 2), CPoint(bx - len / 2, by + 2));
    new CLine(this, CPoint(bx + len / 2, by - 2), CPoint(bx + len / 2, by + 2));
    scaleLabel_ = new CText(this, CPoint(0, 0), wide ? "500 m" : "100m");
    scaleLabel_->SetEnvironment(small, FALSE);
    scaleLabel_->FitToText();
    const float lw = scaleLabel_->GetFrame().Width(), lh = scaleLabel_->GetFrame().Height();
    scaleLabel_->Size(CRect(bx - lw / 2, by + 2, bx + lw / 2, by + 2 + lh));

    // The legend: one text per component of the data file.
    const std::vector<std::int32_t> ids = SelectedIds(*invAnomaly_);
    const float n = static_cast<float>(ids.size());
    legendPanel_ = new CRectangle(this, CRect(P.right + 2, P.top, Wc - 2, P.top + 8 + n * T));
    CEnvironment le;
    le.SetBrushColor(COLOR_WHITE);
    le.SetPenColor(COLOR_WHITE);
    le.SetFont(SmallFont());
    legendPanel_->SetEnvironment(le, FALSE);
    {
        // This text has no enclosure and only measures the width of a legend entry, so that the
        // column can be centred with at least 2 pixels of indent.
        CText probe(nullptr, CPoint(0, 0), "___   TxRx");
        probe.SetEnvironment(le, FALSE);
        probe.FitToText();
        const float indent = std::max(2.0f, (legendPanel_->GetFrame().Width() - probe.GetFrame().Width()) / 2);
        float ty = 4;
        for (std::int32_t id : ids) {
            const RWCString name = xTRClasf::ComponentName(id);
            const bool on = invAnomaly_->IsComponentSelected(id);
            // Three underscores in front mark a component that is shown, and blanks one that is
            // not; the prefixes are equally long. ToggleComponent reads the state from the first
            // character and the name from the last four.
            auto* t = new LegendText(legendPanel_, CPoint(indent, ty), RWCString(on ? "___   " : "      ") + name);
            CEnvironment te = le;
            te.SetForegroundColor(xTRClasf::ComponentColor(id));
            t->SetEnvironment(te, FALSE);
            t->SetCommand(kLegendCmd);
            legend_.push_back(t);
            ty += T;
        }
    }

    // The vertical scale controls beside the RL/IL data.
    const float xc = (rlilRect_.right + Wc) / 2, b = rlilRect_.bottom;
    auto* vs = new CText(this, CPoint(0, b - 100), "V scale");
    vs->Size(CRect(xc - vs->GetFrame().Width() / 2, b - 100, xc + vs->GetFrame().Width() / 2, b - 100 + vs->GetFrame().Height()));
    auto* vm = new CText(this, CPoint(0, b - 50), "V move");
    vm->Size(CRect(xc - vm->GetFrame().Width() / 2, b - 50, xc + vm->GetFrame().Width() / 2, b - 50 + vm->GetFrame().Height()));
    struct Btn {
        float top;
        float dx;
        const char* title;
        long cmd;
    };
    // An offset of 0 puts a button left of the centre line and 22 puts it right, with 2 pixels
    // between the two. DoCommand passes these four commands on to both data ports.
    for (const Btn& k : {Btn{b - 80, 0, "+", 5676}, Btn{b - 80, 22, "-", 5675}, Btn{b - 30, 0, "+", 5679},
                         Btn{b - 30, 22, "-", 5680}}) {
        auto* bt = new NButton(this, CRect(xc - 21 + k.dx, k.top, xc - 1 + k.dx, k.top + 20), k.title);
        bt->SetCommand(k.cmd);
    }

    CreateMarkers();
    // Only a profile wider than the graph gets a scroll bar. The other two ports then depend on
    // the RL/IL port, so that they follow its scrolling, and scrollBound_ records this for
    // ToggleRawData.
    if (rlilPort_->GetVirtualFrame().Width() > rlilRect_.Width()) {
        rlilPort_->SetHScrollBar(TRUE);
        rlilPort_->SetHIncrements(3, 50);
        rlilPort_->AddDependent(picturePort_);
        rlilPort_->AddDependent(rawPort_);
        scrollBound_ = true;
    }
}

void xInvWin::CreateMarkers() {
    // Markers that exist are kept, so a second call changes nothing.
    if (leftMarker_ || !rlilPort_)
        return;
    leftMarker_ = new xRangeMarker(rlilPort_, kLeftMarker);
    rightMarker_ = new xRangeMarker(rlilPort_, kRightMarker);
    leftMarker_->SetId(kLeftMarkerId);
    rightMarker_->SetId(kRightMarkerId);
    // Each marker hears of the other's moves, and the window hears of both and passes them to the
    // model as the error window.
    leftMarker_->AddDependent(rightMarker_);
    rightMarker_->AddDependent(leftMarker_);
    leftMarker_->AddDependent(this);
    rightMarker_->AddDependent(this);
    // The new markers' positions replace whatever error window the model had.
    MarkersToModel();
}

void xInvWin::RemoveMarkers() {
    for (xRangeMarker** m : {&leftMarker_, &rightMarker_}) {
        if (!*m)
            continue;
        (*m)->Hide();
        // A marker leaves its enclosure before it is deleted. Its pointer is then cleared, which
        // lets CreateMarkers build a new one and makes MarkersToModel do nothing meanwhile.
        if (CSubview* e = (*m)->GetEnclosure())
            e->RemoveSubview(*m);
        delete *m;
        *m = nullptr;
    }
    // With no markers to limit it, the error window is opened as wide as the integers allow, so
    // each sample lies inside it.
    current_->SetErrorWindow(-2147483647, 2147483647);
}

// The markers' samples (from 0 on the port) are the error window's first
// and last samples (from 1); the model clamps and orders them.
void xInvWin::MarkersToModel() {
    if (!leftMarker_ || !rightMarker_ || !current_)
        return;
    CTdiFloatValue first(leftMarker_->GetSampleIndex() + 1, leftMarker_, kst::inv::kSetErrorFirst);
    current_->DoUpdateModel(0, kst::inv::kSetErrorFirst, &first);
    CTdiFloatValue last(rightMarker_->GetSampleIndex() + 1, rightMarker_, kst::inv::kSetErrorLast);
    current_->DoUpdateModel(0, kst::inv::kSetErrorLast, &last);
}

void xInvWin::SizeWindow(int width, int height) {
    CWindow::SizeWindow(width, height);
    if (current_) {
        RedrawBodies();
        RefillCurves();
    }
}

// --- data, curves, bodies -----------------------------------------------------------------
// The raw channels and the RL/IL profiles of the selected components, as
// curves of the data ports; values of -32767 are left out of the ranges.
void xInvWin::DrawData() {
    for (x2DGPort* port : {rawPort_, rlilPort_}) {
        // The curves to remove are collected first, because taking one off the port changes the
        // list being walked. Response curves, known by being in curves_, stay where they are.
        std::vector<x2DCurve*> old;
        for (x2DCurve* c : port->GetCurves())
            if (std::find(curves_.begin(), curves_.end(), c) == curves_.end())
                old.push_back(c);
        for (x2DCurve* c : old) {
            port->RemoveCurve(c, FALSE);
            delete c;
        }
    }
    const FloatArray& d = invAnomaly_->GetDistance();
    if (d.GetLength() < 1)
        return;
    float lo = 0, hi = 0;
    bool any = false;
    // The first usable value sets both ends of the range and later ones widen it. Setting any back
    // to false starts a fresh range, which lets the raw port have its own.
    auto take = [&](float v) {
        if (v == -32767.0f || !std::isfinite(v))
            return;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    };
    for (std::int32_t id : SelectedIds(*invAnomaly_)) {
        if (!invAnomaly_->IsComponentSelected(id))
            continue;
        // Limit type 1 draws the IL values and any other type the RL values.
        const FloatArray* a = invAnomaly_->GetLimitType() == 1 ? invAnomaly_->GetIL(id) : invAnomaly_->GetRL(id);
        // A profile whose length differs from the distances cannot be paired with them sample by
        // sample and is left out.
        if (!a || a->GetLength() != d.GetLength())
            continue;
        auto* c = new x2DCurve(rlilPort_);
        c->SetXArray(const_cast<FloatArray*>(&d), TRUE);
        c->SetYArray(const_cast<FloatArray*>(a), TRUE);
        c->SetColor(xTRClasf::ComponentColor(id));
        c->SetMarkers(1);
        rlilPort_->AddCurve(c, FALSE);
        for (int i = a->GetFirst(); i <= a->GetLast(); ++i)
            take((*a)(i));
    }
    // With no usable value the port keeps the range it had.
    if (any)
        rlilPort_->SetYRange(lo, hi);
    rlilPort_->Refresh(TRUE);

    // The raw records need not be the profile's samples (the survey file
    // may hold other records, and its window starts at the record after the
    // first FID): each is placed at the distance of its FID on the profile.
    any = false;
    const FloatArray rawAt = RawDistances(*invAnomaly_);
    for (std::int32_t id : SelectedIds(*invAnomaly_)) {
        const FloatMatrix* m = invAnomaly_->GetRawData(id);
        // There has to be one matrix column for each raw record that was given a distance,
        // otherwise the channel would be drawn at the wrong places.
        if (!m || !invAnomaly_->IsComponentSelected(id) || m->GetNCols() != rawAt.GetLength())
            continue;
        // Every second channel.
        for (int r = m->GetRowFirst(); r <= m->GetRowLast(); r += 2) {
            FloatArray y(1, rawAt.GetLength());
            // The matrix may start at any column, while the curve's array counts from 1, hence the
            // two different offsets.
            for (int j = 0; j < rawAt.GetLength(); ++j) {
                const float v = (*m)(r, m->GetColFirst() + j);
                y(j + 1) = v;
                take(v);
            }
            auto* c = new x2DCurve(rawPort_);
            c->SetXArray(const_cast<FloatArray*>(&rawAt), TRUE);
            c->SetYArray(&y, TRUE);
            c->SetColor(xTRClasf::ComponentColor(id));
            rawPort_->AddCurve(c, FALSE);
        }
    }
    if (any)
        rawPort_->SetYRange(lo, hi);
    rawPort_->Refresh(TRUE);
}

void xInvWin::CreateCurves() {
    // Makes one response curve for each component that is switched on, without values yet. Their
    // order in curves_ has to be the order of the blocks in the model's response, because
    // RefillCurves finds a curve's values by its position.
    DestroyCurves();
    for (std::int32_t id : SelectedIds(*invAnomaly_)) {
        if (!invAnomaly_->IsComponentSelected(id))
            continue;
        auto* c = new x2DCurve(rlilPort_);
        c->SetTitle(xTRClasf::ComponentName(id));
        c->SetColor(xTRClasf::ComponentColor(id));
        rlilPort_->AddCurve(c, FALSE);
        curves_.push_back(c);
        curveIds_.push_back(id);
    }
}

void xInvWin::DestroyCurves() {
    for (x2DCurve* c : curves_) {
        // A curve leaves the port before it is deleted, so that the port does not keep its
        // address.
        if (rlilPort_)
            rlilPort_->RemoveCurve(c, FALSE);
        delete c;
    }
    curves_.clear();
    curveIds_.clear();
}

// Curve k takes the response values k n + 1 .. k n + n.
void xInvWin::RefillCurves() {
    if (!current_)
        return;
    ++calcCount_;
    const FloatArray& r = current_->GetResponse();
    const FloatArray& d = invAnomaly_->GetDistance();
    const int n = d.GetLength();
    for (std::size_t k = 0; k < curves_.size(); ++k) {
        FloatArray y(1, n);
        for (int i = 1; i <= n; ++i) {
            // With 100 samples the second curve (k = 1) takes the values 101 to 200. Where the
            // response is shorter than that, zeros are drawn.
            const int at = static_cast<int>(k) * n + i;
            y(i) = r.IsValidIndex(at) ? r(at) : 0.0f;
        }
        curves_[k]->SetXArray(const_cast<FloatArray*>(&d), TRUE);
        curves_[k]->SetYArray(&y, TRUE);
    }
    rlilPort_->Refresh(TRUE);
}

void xInvWin::RedrawBodies() {
    if (current_ && section_)
        current_->ShowPictures(*section_);
}

void xInvWin::SelectBody(xBody* body) {
    // A body that is not in the current model is refused, so the grid is not bound to a body of
    // some other model.
    if (!body || !current_ || current_->BodyIndex(body) < 0)
        return;
    xBody* old = current_->GetCurrentBody();
    // The body left behind turns reddish when none of its parameters is free and grey otherwise.
    // The body selected is drawn black below.
    if (old && old != body)
        old->SetPictureColor(old->NoneFree() ? XVT_MAKE_COLOR(255, 127, 127) : XVT_MAKE_COLOR(128, 128, 128));
    // The model's current body has to change before the grid is filled, since RefillGrid asks the
    // model for it.
    current_->SetCurrentBody(body);
    RefillGrid();
    if (section_)
        body->ShowPicture(*section_);
    body->SetPictureColor(COLOR_BLACK);
    // The caption counts the bodies without the background (type 108). With a background and three
    // others, selecting the second of those shows 2/3.
    int k = 0, n = 0;
    for (const auto& b : current_->GetBodies()) {
        if (b->GetType() == 108)
            continue;
        ++n;
        if (b.get() == body)
            k = n;
    }
    if (caption_)
        caption_->SetText(RWCString("Body ") + Number(k) + "/" + Number(n) + " : " + Model::sGetBodyName(body->GetType()));
}

void xInvWin::RefillGrid() {
    // The bindings of the last body go first; otherwise edits in the rows would still reach its
    // parameters.
    ClearParamLinks();
    xBody* body = current_ ? current_->GetCurrentBody() : nullptr;
    for (long i = 1; i <= paramBox_->GetNumRows(); ++i) {
        xCheckEditBox* row = paramBox_->GetRow(i);
        if (!row)
            continue;
        // Rows count from 1 and parameters from 0. A row beyond the body's last parameter is
        // hidden, and without a current body the whole grid is.
        xTdiBodyParam* p = body && i <= body->GetNParams() ? body->ParamAt(static_cast<int>(i - 1)) : nullptr;
        if (!p) {
            row->Hide();
            continue;
        }
        // The row's edits and fix box reach the parameter (10026, 10028,
        // 10029); the parameter's values and refusals reach the row (10027,
        // 10029) and its changes the window (10030 recalculates, 13002 may
        // end inverting on moments). The model is bound to the window
        // while it is current.
        const CTdiFloatValue prototype(p->GetValue());
        paramLinks_.append(new xCTdiConnection(row, p, &prototype));
        paramLinks_.append(new xCTdiConnection(p, row, &prototype));
        paramLinks_.append(new xCTdiConnection(p, this, &prototype));
        if (CText* label = row->GetLabel()) {
            label->SetText(Model::sGetParamName(p->GetId()));
            label->FitToText();
        }
        row->SetValue(p->GetValue(), "%9.2f");
        // The box means fixed, so it is the reverse of the parameter's free flag.
        row->SetChecked(p->IsFree() ? 0 : 1);
        // A locked parameter is still shown, but its row is protected.
        row->SetProtected(p->GetLocked() ? 1 : 0);
        row->Show();
    }
    paramBox_->Invalidate();
}

// A binding is undone only while both its ends live: a parameter that went
// with its body has already left the rows' and the window's lists, which
// the window's own end answers without touching the other.
void xInvWin::ClearParamLinks() {
    // Compares addresses only and does not look into the object, because the pointer may belong to
    // a parameter that no longer exists.
    auto own = [this](const CNotifier* n) {
        if (n == this)
            return true;
        for (long i = 1; paramBox_ && i <= paramBox_->GetNumRows(); ++i)
            if (n == paramBox_->GetRow(i))
                return true;
        return false;
    };
    for (std::size_t i = 0; i < paramLinks_.entries(); ++i) {
        auto* link = static_cast<xCTdiConnection*>(paramLinks_[i]);
        CNotifier* from = link->GetProvider();
        CNotifier* to = link->GetDependent();
        // The question goes to the end known to be alive: an own provider says whether it still
        // lists the dependent, otherwise an own dependent says whether it still lists the
        // provider. A link already dropped is not disconnected again.
        if (own(from) ? from->HasDependent(to) : own(to) && to->HasProvider(from))
            link->Disconnect();
    }
    paramLinks_.clearAndDestroy();
}

// The grid's values and fix boxes go into the current body.
void xInvWin::WriteGridIntoBody() {
    xBody* body = current_ ? current_->GetCurrentBody() : nullptr;
    if (!body)
        return;
    // The flags are changed in a copy and handed back in one call after the loop, not one by one.
    LongArray flags = body->GetFreeFlags();
    for (int j = 0; j < body->GetNParams() && j < paramBox_->GetNumRows(); ++j) {
        xCheckEditBox* row = paramBox_->GetRow(j + 1);
        if (!row)
            continue;
        // The present value is the starting point, and only a finite number that differs from it
        // is written. Rows the user left alone therefore cause no notification.
        float v = body->ParamAt(j)->GetValue();
        row->GetFloat(&v);
        if (std::isfinite(v) && v != body->ParamAt(j)->GetValue())
            body->ParamAt(j)->SetValueNotify(v, 0);
        // The box is checked for fixed, so a checked row becomes flag 0 and an unchecked one 1.
        if (flags.IsValidIndex(flags.GetFirst() + j))
            flags(flags.GetFirst() + j) = row->IsChecked() ? 0 : 1;
    }
    body->SetFreeFlags(flags, flags.GetFirst());
}

void xInvWin::ApplyBodyButtonRule() {
    if (!bodyPanel_)
        return;
    // Everything is turned on first and then narrowed. With a single body besides the background
    // there is nothing to step to and it may not be deleted, so just Add stays available.
    bodyPanel_->Enable();
    for (NButton* b : bodyButtons_)
        b->Enable();
    if (NonBackgroundCount() == 1)
        for (NButton* b : {bodyButtons_[0], bodyButtons_[2], bodyButtons_[3]})
            b->Disable();
}

// Type 108 is the background, which is neither numbered in the caption nor counted as a body to
// step through.
int xInvWin::NonBackgroundCount() const {
    int n = 0;
    for (const auto& b : current_->GetBodies())
        n += b->GetType() != 108 ? 1 : 0;
    return n;
}

void xInvWin::ShowStatus() {
    if (statusText_ && current_)
        statusText_->SetText(RWCString("Status : ") + current_->GetStatusName());
}

void xInvWin::ShowIteration(int count) {
    if (iterationText_)
        iterationText_->SetText(RWCString("Iteration : ") + Number(count));
}

void xInvWin::ClearIteration() {
    if (iterationText_)
        iterationText_->SetText("Iteration : ");
}

void xInvWin::Recalculate() {
    // Nothing happens while recalculation is suspended or the model's status is 1. Callers need
    // not test for either.
    if (!autoRecalc_ || !current_ || current_->GetStatus() == 1)
        return;
    // The status and iteration count belong to the values before the change, so they are cleared
    // before the new response is shown.
    current_->SetStatus(0);
    ShowStatus();
    ClearIteration();
    RefillCurves();
    RedrawBodies();
    // The error is worked out first and then announced; its text comes back to this window as an
    // event for the error line.
    current_->ErrorOfFit();
    current_->NotifyErrorOfFit();
}

void xInvWin::DoEnable() {
    CWindow::DoEnable();
    // Abort goes off once the window is usable again. The button rule comes last, so that the
    // buttons it turns off remain off.
    if (abortButton_)
        abortButton_->Disable();
    ApplyBodyButtonRule();
}

void xInvWin::DoDisable() {
    CWindow::DoDisable();
    // Abort is turned on after the base class has disabled the window, which leaves the user a way
    // to stop the work.
    if (abortButton_)
        abortButton_->Enable();
}

// Finds a model by address; -1 means it is not in the list. The result is also its position in the
// model list box.
int xInvWin::IndexOf(const Model* m) const {
    for (std::size_t i = 0; i < models_.size(); ++i)
        if (models_[i].model.get() == m)
            return static_cast<int>(i);
    return -1;
}

// --- model switch --------------------------------------------------------------------------
void xInvWin::SwitchToModel(int index) {
    // An index outside the list is ignored. Choosing the current model again skips the switch and
    // just applies the button rule.
    if (index < 0 || index >= CountModels())
        return;
    Model* m = models_[static_cast<std::size_t>(index)].model.get();
    if (m != current_) {
        // Pictures and the window's binding are taken off the old model while current_ still
        // points to it.
        current_->DeletePictures();
        current_->RemoveDependent(this);
        current_ = m;
        current_->AddDependent(this);
        DoDisable();
        if (checkBox_)
            checkBox_->Select(current_->HasBackground() ? TRUE : FALSE);
        // The profile takes over the new model's limit type before DrawData below, which chooses
        // between IL and RL by it.
        if (limitList_ && limitList_->GetSelectedText() != current_->GetLimitName()) {
            limitList_->SelectItem(current_->GetLimitType() == 1 ? 1 : 0);
            invAnomaly_->SetLimitType(current_->GetLimitType());
        }
        // The markers stay where they are, and the new model gets its error window from them.
        MarkersToModel();
        current_->ShowPictures(*section_);
        DrawData();
        RefillCurves();
        ShowStatus();
        ClearIteration();
        DoEnable();
        UpdateMenus(nullptr);
        // This replaces the grid's bindings, which until now still lead to the old model's body.
        // The old model therefore has to live until this call is done; DeleteModel depends on
        // that.
        SelectBody(current_->GetCurrentBody());
    }
    ApplyBodyButtonRule();
}

// --- commands ------------------------------------------------------------------------------
BOOLEAN xInvWin::DoCommand(long command, void* data) {
    // A case that breaks hands its command on to the document after the window's own work, while a
    // case that returns ends it here.
    bool pass = true;
    void* source = data;
    switch (command) {
    case kInvertCmd: {
        const LongArray& flags = current_->GetFreeFlags();
        bool anyFree = false;
        for (int i = flags.GetFirst(); i <= flags.GetLast(); ++i)
            anyFree = anyFree || flags(i) != 0;
        // Numbers typed into the grid are written into the body first, so that the inversion
        // starts from what the user sees.
        if (anyFree)
            WriteGridIntoBody();
        else
            xvt_dm_post_warning("To perform inversion, at least one model parameter has to be free.");
        // The document gets one of two commands, for inverting on the response or on the moments,
        // with this window as its data.
        if (GetDocument())
            GetDocument()->DoCommand(invertOnResponse_ ? kInvertCmd : kMomentsCmd, this);
        return TRUE;
    }
    case kAbortCmd:
        current_->SetStatus(6);
        ShowStatus();
        break;
    case kLimitCmd: {
        // The choice is read from the list's text; any text but this one counts as the other
        // limit.
        const std::int32_t limit = limitList_ && limitList_->GetSelectedText() == "Inductive Limit (IL)" ? 1 : 0;
        if (limit != invAnomaly_->GetLimitType()) {
            DoDisable();
            // The profile's limit is set before DrawData, and the model's before RefillCurves, so
            // that both sets of curves change to the same kind.
            invAnomaly_->SetLimitType(limit);
            DrawData();
            current_->SetLimitType(limit);
            current_->SetStatus(0);
            ShowStatus();
            ClearIteration();
            RefillCurves();
            DoEnable();
        }
        break;
    }
    case kModelCmd:
        if (modelList_)
            SwitchToModel(modelList_->GetSelectPosition());
        break;
    case kCheckCmd:
    case kUncheckCmd:
        // For a whole line the box also decides whether the range markers exist: checking it
        // removes them and opens the error window fully, and unchecking it brings them back.
        if (wholeLine_) {
            if (command == kCheckCmd) {
                RemoveMarkers();
                wholeLineChecked_ = true;
            } else {
                CreateMarkers();
                wholeLineChecked_ = false;
            }
        }
        DoDisable();
        if (command == kCheckCmd)
            current_->AddBackground();
        else
            current_->RemoveBackground();
        RefillCurves();
        current_->SetStatus(0);
        ShowStatus();
        ClearIteration();
        DoEnable();
        break;
    case kUpdateCmd:
        // Update is pressed while recalculation is suspended, so it is allowed for this one call
        // and suspended again afterwards.
        autoRecalc_ = 1;
        Recalculate();
        autoRecalc_ = 0;
        break;
    case kPrevCmd:
    case kNextCmd: {
        // Edits in the grid are kept in the body being left, before the rows are bound to the next
        // one.
        WriteGridIntoBody();
        xBody* b = command == kPrevCmd ? current_->PrevBody() : current_->NextBody();
        if (b) {
            xBody* old = current_->GetCurrentBody();
            current_->SetCurrentBody(old);
            SelectBody(b);
            // The body's centre is held between 1 and the number of samples before it serves as an
            // index. The graph scrolls only when that place is out of sight.
            const float fid = invAnomaly_->GetFid()(std::clamp(b->GetCentre(), 1, std::max(1, invAnomaly_->GetNSamples())));
            if (!rlilPort_->IsPositionVisible(fid))
                rlilPort_->ScrollToPosition(fid);
        }
        UpdateMenus(nullptr);
        break;
    }
    case kAddCmd:
        AddBody();
        break;
    case kDelCmd:
        DeleteBody();
        break;
    case kRecalcCmd:
        Recalculate();
        break;
    case kResetCmd:
        DoDisable();
        current_->SetStatus(0);
        ShowStatus();
        ClearIteration();
        DoEnable();
        break;
    case kLegendCmd:
        ToggleComponent(static_cast<CText*>(data));
        break;
    case kFixAllCmd:
        FixAllButSelected();
        break;
    case 5675:
    case 5676:
    case 5679:
    case 5680:
        // Both data ports get the command, so the raw and the RL/IL graphs are scaled and moved
        // alike.
        rlilPort_->DoCommand(command, data);
        rawPort_->DoCommand(command, data);
        break;
    case 5677:
    case 5678: {
        // One step changes the scale by 5000, and a result of zero or less is refused: from 10000
        // it can go down to 5000 but no further.
        const float next = horizontalScale_ + (command == 5677 ? 5000.0f : -5000.0f);
        if (next > 0) {
            horizontalScale_ = next;
            rlilPort_->DoCommand(command, &horizontalScale_);
            picturePort_->DoCommand(command, &horizontalScale_);
        }
        break;
    }
    case kPressCmd:
    case kDragCmd:
        return TRUE;
    case 650:
        return TRUE;
    default:
        break;
    }
    if (pass && GetDocument())
        GetDocument()->DoCommand(command, source);
    return TRUE;
}

void xInvWin::PicturePressed(xBodyPicture* picture) {
    // With a single body there is nothing to choose between, so the press is ignored.
    if (NonBackgroundCount() < 2)
        return;
    if (xBody* b = current_->FindBodyByPicture(picture)) {
        SelectBody(b);
        UpdateMenus(nullptr);
    }
}

// The picture is not looked up again, because the press that began the drag has already selected
// its body.
void xInvWin::PictureDragged(xBodyPicture*, float dx, float dy) { DragCurrentBody(dx, dy); }

void xInvWin::DragCurrentBody(float dx, float dy) {
    xBody* b = current_ ? current_->GetCurrentBody() : nullptr;
    if (!b)
        return;
    if (dx != 0) {
        b->DragHorizontally(dx);
        // A move along the section can change both position parameters, 1 and 2, so the body's
        // dependents are told the value of each.
        for (std::int32_t id : {1, 2})
            if (xTdiBodyParam* p = b->FindParam(id)) {
                CTdiFloatValue v(p->GetValue(), b, kst::inv::kLinkedValueEvent);
                b->TdiNotify(kst::inv::kLinkedValueEvent, &v);
            }
    }
    if (dy != 0)
        b->DragVertically(dy);
    if (dx != 0 || dy != 0) {
        // The recalculation also redraws the pictures. The grid is filled afterwards in any case,
        // so it shows the moved values even while recalculation is suspended.
        Recalculate();
        RefillGrid();
    }
}

BOOLEAN xInvWin::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    // Just the events of controller 0 are handled here; others go straight to the base class.
    if (controllerId != 0)
        return CWindow::DoUpdateModel(controllerId, event, value);
    switch (event) {
    case kst::inv::kSetErrorFirst:
    case kst::inv::kSetErrorLast:
    case kst::inv::kMoveErrorWindow:
        if (value && current_) {
            // Markers count samples from 0 and the model from 1, so a marker on sample 0 sets the
            // window's edge to 1. The error of fit is then worked out anew, since it covers
            // another stretch.
            CTdiFloatValue v(value->ToFloat() + 1, nullptr, event);
            current_->DoUpdateModel(0, event, &v);
            current_->ErrorOfFit();
            current_->NotifyErrorOfFit();
        }
        return TRUE;
    case kst::inv::kErrorOfFitText:
        // The text comes ready made from the sender and is shown as it is.
        if (value && errorText_)
            errorText_->SetText(value->ToString());
        return TRUE;
    case 10030:
        // While the process inverts, the inverter sets the parameters and
        // shows each iteration itself; the status it leaves stays.
        if (!process_ || !process_->IsInverting())
            DoCommand(kRecalcCmd, nullptr);
        return TRUE;
    case 13002:
        // Inverting on moments needs exactly one body with free parameters. When a change ends
        // that, the window goes back to the response and says why.
        if (invertOnResponse_ == 0 && !current_->GetSingleFreeBody()) {
            invertOnResponse_ = 1;
            UpdateMenus(nullptr);
            xvt_dm_post_note("You can only invert using IL/RL now, because more than one body are free.");
        }
        break;
    default:
        break;
    }
    return CWindow::DoUpdateModel(controllerId, event, value);
}

// --- menu commands -------------------------------------------------------------------------
BOOLEAN xInvWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    // A case that breaks goes on to the base class with the same tag.
    switch (tag) {
    case kSaveAs:
        SaveModelsAs();
        return TRUE;
    case kCopy:
        // The process gets a clone, so later edits of this body do not change what will be pasted.
        if (process_ && current_->GetCurrentBody())
            process_->SetCopiedParameters(current_->GetCurrentBody()->CloneParams());
        UpdateMenus(nullptr);
        break;
    case kPaste:
        if (process_ && process_->GetCopiedParameters() && current_->GetCurrentBody()) {
            const std::int16_t old = autoRecalc_;
            // Each pasted value would otherwise start a recalculation of its own. They are held
            // back, one is run for the whole set, and then the user's setting returns. Pasting
            // thus recalculates once even while recalculation is suspended.
            autoRecalc_ = 0;
            current_->GetCurrentBody()->CopyValuesFrom(*process_->GetCopiedParameters(), true);
            autoRecalc_ = 1;
            DoCommand(kRecalcCmd, nullptr);
            autoRecalc_ = old;
            RefillGrid();
        }
        break;
    case kTolerance: {
        const CRect f = GetFrame();
        // The editor closes itself and goes when the user answers.
        auto* dlg = new xTolGridEdWin(GetDocument(), CPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2),
                                      "Goodness of fit (tolerance) measure:");
        // The dialog works on a local number, so cancelling or entering zero, a negative or a
        // non-finite value leaves the tolerance as it was.
        float v = tolerance_;
        dlg->SetUpUserItem(&v);
        dlg->DoModal();
        if (!xGridEdWin::GetCancelled()) {
            if (v > 0 && std::isfinite(v))
                tolerance_ = v;
            else
                xvt_dm_post_error("The tolerance has to be a positive number.");
        }
        break;
    }
    case kIterations: {
        const CRect f = GetFrame();
        auto* dlg = new xIterGridEdWin(GetDocument(), CPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2),
                                       "Maximum number of iterations:");
        // The dialog edits a copy, and the limit changes only when the user did not cancel.
        std::int32_t v = maxIterations_;
        dlg->SetUpUserItem(&v);
        dlg->DoModal();
        if (!xGridEdWin::GetCancelled())
            maxIterations_ = v;
        break;
    }
    case kRanges:
        EditRanges();
        break;
    case kCells:
        EditCells();
        break;
    case kEarliest:
    case kLatest:
        if (tag == kEarliest)
            invAnomaly_->AskEarliestTau();
        else
            invAnomaly_->AskLatestTau();
        // The IL/RL profiles depend on the range of taus, so their curves are drawn again from the
        // new values.
        DrawData();
        break;
    case kSuspend:
        // The Update button is visible just while recalculation is suspended, so the flag and the
        // button change together.
        if (autoRecalc_ == 0) {
            updateButton_->Hide();
            autoRecalc_ = 1;
        } else {
            updateButton_->Show();
            autoRecalc_ = 0;
        }
        UpdateMenus(nullptr);
        break;
    case kRawToggle:
        ToggleRawData();
        break;
    case kNew:
        NewModel();
        break;
    case kRename:
        RenameModel();
        break;
    case kDelete:
        DeleteModel();
        break;
    case kDuplicate:
        DuplicateModel();
        break;
    case kSaveResponse:
        SaveResponseAs();
        break;
    case kFixOthers:
        FixAllButSelected();
        break;
    case kOnResponse:
        // Both menu items act as a switch: choosing the one that is already checked changes to the
        // other way of inverting.
        SetInvertOn(invertOnResponse_ == 0);
        break;
    case kOnMoments:
        SetInvertOn(invertOnResponse_ != 0 ? false : true);
        break;
    default:
        break;
    }
    return CWindow::DoMenuCommand(tag, shift, control);
}

void xInvWin::SetInvertOn(bool response) {
    if (!response) {
        // A refusal returns before anything changes, so the mode and the menu marks stay as they
        // were.
        if (!current_->GetSingleFreeBody()) {
            xvt_dm_post_note("You can only invert using moments rather than IL/RL when all but one body parameters are "
                             "fixed.");
            return;
        }
        invertOnResponse_ = 0;
    } else {
        invertOnResponse_ = 1;
    }
    UpdateMenus(nullptr);
}

void xInvWin::FixAllButSelected() {
    xBody* b = current_->GetCurrentBody();
    // The selected body needs at least one free parameter of its own; with the others fixed,
    // nothing would be left for an inversion to change.
    if (!b || b->NoneFree()) {
        xvt_dm_post_warning("To perform inversion, at least one model parameter has to remain free at all times.");
        return;
    }
    LongArray flags = current_->GetFreeFlags();
    flags.Fill(0);
    current_->SetFreeFlagsKeepCurrent(flags);
    // The pictures are drawn again first, and selecting the body then brings back its black colour
    // and shows the new fix boxes.
    RedrawBodies();
    SelectBody(b);
}

// The body type chosen in the selection dialog, as a new body of the model.
xBody* xInvWin::NewBodyFromDialog(Model&) { return nullptr; }

int xInvWin::PictureCentreSample() {
    // The scroll offsets cancel out to half the visible width plus the offset. A graph 600 wide
    // scrolled by 200 asks for the sample at 500, the middle of what is seen. Adding one turns the
    // port's count from 0 into the profile's count from 1.
    const float centre = picturePort_->GetScrollOffset() * -1 + pictureRect_.Width() / 2;
    return picturePort_->GetSampleAt(centre - picturePort_->GetScrollOffset() * -1 + picturePort_->GetScrollOffset()) +
           1;
}

namespace {
// The selection dialog of the body types: the chosen type, 0 when cancelled.
std::int32_t ChooseBodyType(CDocument* doc, const CRect& frame) {
    // The dialog answers with a position in the list, which is turned into a type through the name
    // at that position. The names are therefore destroyed only after the lookup, and they are
    // destroyed on cancel as well.
    RWOrdered names;
    for (const RWCString& n : Model::sGetLoopBodyNames())
        names.insert(new RWCollectableString(n));
    std::int32_t index = 0;
    auto* dlg = new xSelGridEdWin(doc, CPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2), names,
                                  "Select Body ");
    dlg->SetUpUserItem(&index);
    dlg->DoModal();
    std::int32_t code = 0;
    if (!xGridEdWin::GetCancelled() && index >= 0 && static_cast<std::size_t>(index) < names.entries())
        code = Model::sGetBodyType(*static_cast<RWCollectableString*>(names[static_cast<std::size_t>(index)]));
    names.clearAndDestroy();
    return code;
}
} // namespace

void xInvWin::NewModel() {
    // The user chooses before anything is built, so cancelling leaves the models untouched.
    const std::int32_t code = ChooseBodyType(GetDocument(), GetFrame());
    if (code == 0)
        return;
    auto m = std::make_unique<Model>(invAnomaly_.get(), description_);
    auto body = Model::NewBody(m.get(), code);
    if (!body)
        return;
    const int n = invAnomaly_->GetNSamples();
    if (n > 0) {
        // The new body is put at the middle of the visible picture, held within the profile's
        // samples. With no samples it keeps the position it was made with.
        const int s = std::clamp(PictureCentreSample(), 1, n);
        body->SetParamValue(1, invAnomaly_->GetX()(s));
        body->SetParamValue(2, invAnomaly_->GetY()(s));
    }
    body->UpdateCentre();
    body->Init();
    // The address is noted before ownership moves into the model, because the current body is set
    // by it.
    xBody* b = body.get();
    m->AddBody(std::move(body));
    m->SetCurrentBody(b);
    m->ErrorOfFit();
    const RWCString name = m->GetName();
    // A null record marks the model as new, so Close will offer to save it.
    models_.push_back({std::move(m), nullptr});
    modelList_->AddItem(name);
    modelList_->SelectItem(CountModels() - 1);
    // The model switch goes through the list's own command, which takes the selected position as
    // an index into models_. The list and the vector therefore have to stay in the same order.
    DoCommand(kModelCmd, modelList_);
}

void xInvWin::RenameModel() {
    // Asks again until the name is usable, unchanged or cancelled. The prompt's message then
    // carries the reason for the last refusal, and the field is filled with the old name.
    const RWCString old = current_->GetName();
    RWCString message = RWCString("New name for model <<") + old + ">>";
    RWCString field;
    for (;;) {
        // The buffer holds 100 characters and the closing zero. The prompt's return value only
        // tells whether the user cancelled; the name is read from the buffer.
        char buf[101] = {0};
        const char* got = xvt_dm_post_string_prompt(message.data(), field.data(), buf, sizeof buf);
        if (!got)
            return;
        const RWCString name(buf);
        if (name == old)
            return;
        if (name.length() == 0) {
            message = "Model name must not be left blank.";
            field = old;
            continue;
        }
        bool taken = false;
        // The name is compared with those of the window's models, the current one included; an
        // unchanged name has already returned above.
        for (const Entry& e : models_)
            taken = taken || e.model->GetName() == name;
        if (taken) {
            message = RWCString("Unique name required for each model. Name <<") + name + ">> already taken.";
            field = old;
            continue;
        }
        current_->SetName(name);
        const int at = IndexOf(current_);
        // A stored record is renamed at once, without waiting for the question at closing.
        if (xMParams* rec = models_[static_cast<std::size_t>(at)].stored)
            rec->name = name;
        if (modelList_) {
            std::vector<RWCString> names;
            for (const Entry& e : models_)
                names.push_back(e.model->GetName());
            modelList_->IListButton(names, at);
        }
        return;
    }
}

// The current body's minimum, maximum, increment and start value of each
// parameter. A row that is not all numbers, whose minimum lies above its
// maximum or whose increment is not positive is refused, and the body keeps
// its table.
void xInvWin::EditRanges() {
    xBody* body = current_ ? current_->GetCurrentBody() : nullptr;
    if (!body || body->GetNParams() < 1)
        return;
    const int n = body->GetNParams();
    // The old table is kept for comparison while the dialog edits a copy, so closing it without a
    // change does nothing.
    const FloatMatrix old = body->GetParamTable();
    FloatMatrix table = old;
    RWOrdered rows, columns;
    for (const RWCString& name : Model::sGetParamNames(*body))
        rows.append(new RWCollectableString(name));
    for (const char* c : {"Min", "Max", "Increment", "Start Value"})
        columns.append(new RWCollectableString(c));
    const CPoint centre(static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH)) / 2,
                        static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT)) / 2);
    auto* dlg = new xMtGridEdWin(GetDocument(), centre, n, 4, "Model Parameters Min/Max");
    dlg->SetUpUserItem(&table, rows, columns);
    dlg->DoModal();
    rows.clearAndDestroy();
    columns.clearAndDestroy();
    if (xGridEdWin::GetCancelled() || table == old)
        return;
    // Each row is checked before the table is handed over, so one bad row keeps the whole old
    // table. Equal minimum and maximum are accepted, and the matrix may start at any index.
    const int r0 = table.GetRowFirst(), c0 = table.GetColFirst();
    for (int j = 0; j < n; ++j) {
        const float lo = table(r0 + j, c0), hi = table(r0 + j, c0 + 1), step = table(r0 + j, c0 + 2),
                    start = table(r0 + j, c0 + 3);
        if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(step) || !std::isfinite(start) || lo > hi ||
            !(step > 0)) {
            const RWCString name = Model::sGetParamName(body->ParamAt(j)->GetId());
            xvt_dm_post_error("The range of << %s >> is not valid: its minimum has to lie below its maximum and its "
                              "increment has to be positive. The ranges are kept.",
                              name.data());
            return;
        }
    }
    body->SetParamTable(table, true);
    // The rows are read again from the body, so they show whatever the new table changed.
    RefillGrid();
}

// The cells a surface-current body is divided into (at least one).
void xInvWin::EditCells() {
    // A body of another class gives null here, and the type check narrows it further to 103 to
    // 105. The menu item uses the same range.
    auto* body = dynamic_cast<xSCBody*>(current_ ? current_->GetCurrentBody() : nullptr);
    if (!body || body->GetType() < 103 || body->GetType() > 105)
        return;
    const CRect f = GetFrame();
    std::int32_t v = body->GetRequestedCells();
    auto* dlg = new xIterGridEdWin(GetDocument(), CPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2),
                                   "Number of cells to divide the body into:");
    dlg->SetUpUserItem(&v);
    dlg->DoModal();
    // The same number again is no change and leaves the curves and the status alone.
    if (xGridEdWin::GetCancelled() || v == body->GetRequestedCells())
        return;
    if (v < 1) {
        xvt_dm_post_error("The number of cells has to be at least 1.");
        return;
    }
    body->SetCellCount(v);
    // The response is asked for again with the new division, and the status of the earlier fit is
    // cleared.
    RefillCurves();
    current_->SetStatus(0);
    ShowStatus();
    ClearIteration();
}

void xInvWin::DeleteModel() {
    if (CountModels() < 2) {
        xvt_dm_post_note("xInvWin::DoMenuCommand() At least one model has to be available at all times.");
        return;
    }
    const int at = IndexOf(current_);
    const RWCString name = current_->GetName();
    // Only the first button, Yes, gives 0; both No and Cancel leave the model in place.
    if (xvt_dm_post_ask("Yes", "No", "Cancel", "Are you sure you want to delete model << %s >> ?", name.data()) != 0)
        return;
    Entry& e = models_[static_cast<std::size_t>(at)];
    if (e.stored) {
        // The stored record is found by address, taken out of the anomaly's list and deleted. The
        // entry's pointer is cleared after that, so it does not point to a deleted record.
        if (RWOrdered* list = const_cast<RWOrdered*>(record_.GetModels()))
            for (std::size_t i = 0; i < list->entries(); ++i)
                if ((*list)[i] == e.stored) {
                    delete list->removeAt(i);
                    break;
                }
        e.stored = nullptr;
    }
    Model* doomed = current_;
    // The window moves to another model first, which takes its pictures, bindings and current
    // pointer off the doomed one; only then is the entry erased. Deleting model 0 goes to model 1,
    // any other to model 0.
    SwitchToModel(at == 0 ? 1 : 0);
    models_.erase(models_.begin() + at);
    (void)doomed;
    std::vector<RWCString> names;
    for (const Entry& m : models_)
        names.push_back(m.model->GetName());
    // The position is looked up after the erase, since later models have moved down by one.
    modelList_->IListButton(names, IndexOf(current_));
}

void xInvWin::DuplicateModel() {
    // The copy is made by way of a parameter record: the current model writes its parameters into
    // one, the new model is built from it, and the record is deleted.
    xMParams* params = NewModelParams(*current_);
    if (!params)
        return;
    auto m = std::make_unique<Model>(*params, invAnomaly_.get(), description_);
    delete params;
    m->SetName(RWCString("copy of ") + current_->GetName());
    const RWCString name = m->GetName();
    // The duplicate has no stored record, even when the model it was made from has one.
    models_.push_back({std::move(m), nullptr});
    modelList_->AddItem(name);
    modelList_->SelectItem(CountModels() - 1);
    DoCommand(kModelCmd, modelList_);
}

void xInvWin::AddBody() {
    const std::int32_t code = ChooseBodyType(GetDocument(), GetFrame());
    if (code == 0)
        return;
    auto body = Model::NewBody(current_, code);
    if (!body)
        return;
    DoDisable();
    const int n = invAnomaly_->GetNSamples();
    if (n > 0) {
        // The body goes to the middle of the error window, held within the samples: a window from
        // 11 to 30 gives sample 20.
        int s = (current_->GetErrorFirst() + current_->GetErrorLast()) / 2;
        s = std::clamp(s, 1, n);
        body->SetParamValue(1, invAnomaly_->GetX()(s));
        body->SetParamValue(2, invAnomaly_->GetY()(s));
    }
    body->UpdateCentre();
    body->Init();
    xBody* b = body.get();
    current_->AddBody(std::move(body));
    // The picture is made first, so that selecting the body finds it there to colour black.
    b->ShowPicture(*section_);
    SelectBody(b);
    RefillCurves();
    current_->SetStatus(0);
    ShowStatus();
    ClearIteration();
    // With a second body the step and delete buttons become available.
    ApplyBodyButtonRule();
    DoEnable();
    UpdateMenus(nullptr);
}

void xInvWin::DeleteBody() {
    xBody* doomed = current_->GetCurrentBody();
    xBody* next = current_->NextBody();
    // The doomed body is made current again after NextBody, so it is still the current one if
    // nothing is deleted. That is so when there is no other body to go to.
    current_->SetCurrentBody(doomed);
    if (!next || next == doomed)
        return;
    DoDisable();
    // Dependents are told while the body still exists and can be asked about itself.
    doomed->TdiNotify(kst::inv::kRemovedEvent, nullptr);
    current_->RemoveBody(doomed);
    // With no current body, SelectBody has no old one to colour and so does not touch the body
    // just removed.
    current_->SetCurrentBody(nullptr);
    SelectBody(next);
    UpdateMenus(nullptr);
    RefillCurves();
    current_->SetStatus(0);
    ShowStatus();
    ClearIteration();
    ApplyBodyButtonRule();
    DoEnable();
}

void xInvWin::ToggleComponent(CText* text) {
    if (!text)
        return;
    RWCString t = text->GetText();
    // The component's name is the last four characters, so a shorter text cannot hold one.
    if (t.length() < 4)
        return;
    const RWCString name(t.data() + t.length() - 4);
    const std::int32_t id = xTRClasf::ComponentId(name);
    if (t.data()[0] == '_') {
        // The last component shown may not be switched off. The count covers the components 101 to
        // 109, the same range that SelectedIds uses.
        int selected = 0;
        for (std::int32_t c = 101; c <= 109; ++c)
            selected += invAnomaly_->IsComponentSelected(c) ? 1 : 0;
        if (selected <= 1) {
            xvt_dm_post_warning("At least one TR orientation has to remain selected at all times.");
            DoEnable();
            return;
        }
        std::string s(t.data());
        // Three characters replace three, so the name keeps its place at the end of the text.
        s.replace(0, 3, "   ");
        text->SetText(s.c_str());
        invAnomaly_->SetComponentSelected(id, false);
    } else {
        std::string s(t.data());
        s.replace(0, 3, "___");
        text->SetText(s.c_str());
        invAnomaly_->SetComponentSelected(id, true);
    }
    DrawData();
    // The models share one choice of components, so each has to work out its response again, not
    // only the current one.
    for (Entry& e : models_) {
        e.model->SetResponseDirty();
        e.model->MarkBodiesDirty();
    }
    // The curves are rebuilt before they are filled, because the choice decides how many there are
    // and which block of the response each one takes.
    CreateCurves();
    RefillCurves();
    current_->SetStatus(0);
    ShowStatus();
    ClearIteration();
}

void xInvWin::ToggleRawData() {
    CMenuBar* bar = GetMenuBar();
    if (rawShown_) {
        // With the raw graph hidden, the RL/IL graph starts at the raw graph's top and ends 100
        // pixels higher than before. The picture's top rises by the same 100, so the gap stays:
        // edges at 400 and 430 become 300 and 330.
        CRect r(rawRect_.left, rawRect_.top, rlilRect_.right, rlilRect_.bottom - 100);
        rlilPort_->Size(r);
        grounds_[1]->Size(r);
        rawPort_->Hide();
        grounds_[0]->Hide();
        // A hidden port does not need to follow the scrolling. It is bound again when it is shown,
        // in both cases only if the ports were bound at all.
        if (scrollBound_)
            rlilPort_->RemoveDependent(rawPort_);
        CRect p = pictureRect_;
        p.top -= 100;
        picturePort_->Size(p);
        grounds_[2]->Size(p);
        arrow_->Hide();
        flightText_->Hide();
        if (bar)
            bar->SetItemTitle(kRawToggle, "Show raw data display");
    } else {
        rawPort_->Show();
        grounds_[0]->Show();
        // The first layout's rectangles are kept as members, so showing the raw data again
        // restores them exactly.
        grounds_[1]->Size(rlilRect_);
        grounds_[2]->Size(pictureRect_);
        if (scrollBound_)
            rlilPort_->AddDependent(rawPort_);
        rlilPort_->Size(rlilRect_);
        picturePort_->Size(pictureRect_);
        arrow_->Show();
        flightText_->Show();
        if (bar)
            bar->SetItemTitle(kRawToggle, "Hide raw data display");
    }
    // The flag turns over after both branches have used it, so it matches what is now on the
    // screen.
    rawShown_ = !rawShown_;
    rlilPort_->Refresh(TRUE);
    Invalidate();
}

// --- files ---------------------------------------------------------------------------------
bool xInvWin::WriteModelsFile(const std::string& path) {
    std::ostringstream os;
    // The text is put together in memory first, the anomaly's own part and then the models in list
    // order. The file is therefore not touched until all of it is ready.
    record_.WriteASCII(os);
    std::string head = os.str();
    // A line end is added where the first part lacks one, so that the first model starts on a line
    // of its own.
    if (head.empty() || head.back() != '\n')
        head += '\n';
    std::ostringstream body;
    for (const Entry& e : models_)
        e.model->Dump(body);
    const std::string text = head + body.str();
    // A failed write is reported to the user and returned as false.
    if (!WriteFileReplacing(path, text.data(), text.size())) {
        xvt_dm_post_error("Cannot write the file %s.", path.c_str());
        return false;
    }
    return true;
}

bool xInvWin::WriteResponseFile(const std::string& path) {
    std::ostringstream os;
    // Only the current model's response is written, also put together in memory before the file is
    // touched.
    current_->WriteResponse(os);
    const std::string text = os.str();
    if (!WriteFileReplacing(path, text.data(), text.size())) {
        xvt_dm_post_error("Cannot write the file %s.", path.c_str());
        return false;
    }
    return true;
}

namespace {
bool AskSavePath(const char* prompt, const char* name, CView* owner, std::string& path) {
    // The structure starts out zeroed and one character fewer than its size is copied, so the name
    // always ends with a zero.
    FILE_SPEC fs{};
    std::strncpy(fs.name, name, sizeof fs.name - 1);
    // Any answer but a chosen file counts as no, and the caller's path is then left as it was.
    if (FileSaveDialog(&fs, prompt, owner) != kFileDialogChosen)
        return false;
    char folder[1025];
    if (!xvt_fsys_convert_dir_to_str(&fs.dir, folder, sizeof folder))
        return false;
    path = std::string(folder) + "/" + fs.name;
    return true;
}
} // namespace

void xInvWin::SaveModelsAs() {
    std::string path;
    if (AskSavePath("Save current models (ASCII format) as:", "untitled.ASC", this, path))
        WriteModelsFile(path);
}

void xInvWin::SaveResponseAs() {
    std::string path;
    if (AskSavePath("Save current model response (ASCII format) as:", "response.ASC", this, path))
        WriteResponseFile(path);
}

// --- closing -------------------------------------------------------------------------------
BOOLEAN xInvWin::Close() {
    // The window may not go while an inversion runs, since the inverter is working on its models.
    if (process_ && process_->IsInverting()) {
        xvt_dm_post_error("Inverter is still running. Abort iterations before closing the window.");
        return FALSE;
    }
    for (Entry& e : models_) {
        // The model's present parameters are written into a fresh record for comparison with the
        // stored one. The unique pointer deletes it unless it is kept below.
        std::unique_ptr<xMParams> params(NewModelParams(*e.model));
        if (!params)
            continue;
        const RWCString name = e.model->GetName();
        if (!e.stored) {
            const int answer =
                xvt_dm_post_ask("Save", "Discard", "Cancel", "Save model << %s >> before closing?", name.data());
            // The answers are 0 for Save, 1 for Discard and 2 for Cancel. Cancel keeps the window
            // open, but models saved earlier in this loop stay saved.
            if (answer == 2)
                return FALSE;
            if (answer == 0) {
                // The record passes out of the unique pointer and into the anomaly's list. As it
                // is also noted in the entry, another attempt to close asks about this model only
                // if it has changed again.
                e.stored = params.release();
                invAnomaly_->AddModelRecord(e.stored);
                if (process_)
                    process_->PlaceAnomalies();
            }
        } else if (!params->IsSameParameters(*e.stored)) {
            const int answer = xvt_dm_post_ask("Save", "Discard", "Cancel", "Save changes to model << %s >> before closing?",
                                               name.data());
            if (answer == 2)
                return FALSE;
            // The new values are copied into the record already in the list, so its address, which
            // the entry holds, stays valid.
            if (answer == 0) {
                *e.stored = *params;
                if (process_)
                    process_->PlaceAnomalies();
            }
        }
    }
    return CWindow::Close();
}
