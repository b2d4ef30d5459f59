/*
 * Edits one waveform and the sampling windows of a descriptor in two grids and plots both. Reload
 * copies the descriptor into the grids. When a grid passes new data to its PlotLink, the link
 * updates the curve and lets FitPlot rescale the axes. Grid and unit edits stay in the controls
 * until CanClose writes them to desc_, so it has to run before desc_ is replaced or the grids are
 * reloaded, as SetDescriptor and DeactivateMenus see to. The dialogs for scaling and weights work
 * on the descriptor directly. The card's title decides which of the two waveforms is meant.
 */
#include "sysdesc/window/xEMWCard.h"

#include "graphs/x2DGPort.h"
#include "graphs/xCurveLink.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/xNumStr.h"
#include "powerpp/menu.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "sysdesc/window/xComponentSelector.h"
#include "sysdesc/xEMWaveDesc.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xSheetWin.h"

#include <algorithm>
#include <cstdint>

PP_DEFINE_TYPE(xEMWCard, 23520, "xEMWCard", xCard::TypeInfo())

namespace {
// The prompt items of every waveform card point to these two texts, which live at file scope and
// so outlast the cards.
CStringRWC gWavePrompt(
    "Waveform definition.\nDefine sampling time (first column) and amplitude (second column) in nominal time/amplitude "
    "units. Optional error indication\n(third column) may be filled with zeros. Use Edit/Waveform/Copy-Cut-Paste menu "
    "option to import/export data from/to\nother applications or existing EMW descriptors via clipboard.");
CStringRWC gWindowPrompt(
    "Sampling windows definition.\nDefine beginning (first column) and end (second column) of each sampling window in "
    "nominal time units.\nUse Edit/Windows/Copy-Cut-Paste menu option to import/export data from/to other applications "
    "or existing EMW descriptors\nvia clipboard.");

constexpr float kGridTop = 46;
// The window grid is wide enough for its entry line to show a value beside
// the selected cell's name.
constexpr float kWaveLeft = 10, kWaveRight = 240;
constexpr float kWindowLeft = 250, kWindowRight = 450;
constexpr float kRightColumn = 460;

// Packs the number into the pointer value itself. The receiver has to cast it back to an integer
// and must not dereference it.
void* CountData(long n) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(n)); }

// The grid's complete rows; a grid without one reads as a single row of
// zeros of its width (as Cut leaves it), never as a narrower matrix.
void ReadGrid(xSheetWin* grid, int columns, FloatMatrix& out) {
    grid->GetData(out);
    // The column count tells whether the grid delivered complete rows. Callers can therefore rely
    // on 3 columns for the waveform and 2 for the windows, and on at least one row when there was
    // nothing to read.
    if (out.GetNCols() != columns) out = FloatMatrix(1, columns);
}
} // namespace

// The grid's curve: after the grid hands it new data (or clears it) the
// card fits the plot to both curves.
class xEMWCard::PlotLink : public xCurveLink {
public:
    // The link holds a plain pointer to the card that owns it, so it must not be used once the
    // card is gone.
    PlotLink(x2DCurve* curve, xEMWCard* card) : xCurveLink(curve), card_(card) {}
    void Clear() override {
        // The base class comes first, here and in SetData, because FitPlot reads the curve's
        // arrays and would otherwise fit the plot to the old data.
        xCurveLink::Clear();
        card_->FitPlot();
    }
    void SetData(FloatMatrix* m) override {
        xCurveLink::SetData(m);
        card_->FitPlot();
    }

private:
    xEMWCard* card_;
};

// Builds the controls but reads nothing from the descriptor, so the grids stay unfilled until
// Reload or the setters are called. The title is not set here either, and it must be in place
// before GetWaveform is used.
xEMWCard::xEMWCard(xEMWaveDesc* desc, CWindow* window, const CRect& frame) : xCard(window, frame), desc_(desc) {
    const float W = frame.Width(), H = frame.Height();
    const float gridBottom = H - 72;

    new CText(this, CRect(kWaveLeft, 4, kWaveLeft + 120, 18), "WAVEFORM");
    waveGrid_ = new xSheetWin(this, CRect(kWaveLeft, kGridTop, kWaveRight, gridBottom), 13, 3, kWaveRows, 3);
    waveGrid_->SetId(kWaveGridId);
    waveGrid_->SetTitle("WForm");
    {
        const float c = waveGrid_->GetColumnWidth(0);
        const char* tops[] = {"nominal", "nominal", ""};
        const char* bottoms[] = {"time", "amplitude", "error"};
        for (int k = 0; k < 3; ++k) {
            // Puts each heading over its column. With columns 70 wide they start at 14, 84 and
            // 154. The error column has no upper line, so its empty text is skipped.
            const float x = kWaveLeft + 4 + k * c;
            if (*tops[k]) new CText(this, CPoint(x, 20), tops[k]);
            new CText(this, CPoint(x, 32), bottoms[k]);
        }
    }

    new CText(this, CRect(kWindowLeft, 4, kWindowLeft + 120, 18), "WINDOWS");
    windowGrid_ = new xSheetWin(this, CRect(kWindowLeft, kGridTop, kWindowRight, gridBottom), 13, 2, kWindowRows, 2);
    windowGrid_->SetId(kWindowGridId);
    windowGrid_->SetTitle("windows");

    // The plot: a frame with the graph port inside it, its axes the port's
    // left and bottom edges: the amplitude range at the left, the time
    // range under it.
    const CRect plot(kRightColumn, 10, W - 10, 170);
    new CRectangle(this, plot);
    // On a card 700 wide the outer frame is (460, 10, 690, 170), which leaves (502, 14, 686, 157)
    // for the curves. The strips at the left and below hold the axis values.
    const CRect area(plot.left + kAxisLabelWidth, plot.top + 4, plot.right - 4, plot.bottom - kAxisLabelHeight);
    new CRectangle(this, CRect(area.left - 1, area.top - 1, area.right + 1, area.bottom + 1));
    port_ = new x2DGPort(this, area, 0, 0);
    auto label = [this](const CRect& r, int placement) {
        auto* t = new CText(this, r, "");
        // The font is changed on a copy of the environment, so other views that share the original
        // keep their own font.
        CEnvironment env = *t->GetEnvironment();
        env.SetFont(CFont("helvetica", XVT_FS_NONE, 7));
        t->SetEnvironment(env, FALSE);
        t->SetPlacement(placement);
        return t;
    };
    const float h = kAxisLabelHeight - 2;
    yHigh_ = label(CRect(plot.left + 1, area.top - 2, area.left - 3, area.top - 2 + h), PLACE_RIGHT);
    yLow_ = label(CRect(plot.left + 1, area.bottom - h + 2, area.left - 3, area.bottom + 2), PLACE_RIGHT);
    xLow_ = label(CRect(area.left, area.bottom + 2, area.left + area.Width() / 2, area.bottom + 2 + h), PLACE_LEFT);
    xHigh_ = label(CRect(area.right - area.Width() / 2, area.bottom + 2, area.right, area.bottom + 2 + h), PLACE_RIGHT);
    waveCurve_ = new x2DCurve(port_);
    waveCurve_->SetId(kWaveCurveId);
    waveCurve_->SetColor(COLOR_RED);
    windowCurve_ = new x2DSegmentCurve(port_);
    windowCurve_->SetId(kWindowCurveId);
    windowCurve_->SetColor(COLOR_BLUE);
    waveLink_ = std::make_unique<PlotLink>(waveCurve_, this);
    windowLink_ = std::make_unique<PlotLink>(windowCurve_, this);
    // Linked last, when the port, the curves and the axis labels exist, because from here on any
    // new grid data runs FitPlot.
    waveGrid_->SetLinkedCurve(waveLink_.get());
    windowGrid_->SetLinkedCurve(windowLink_.get());

    new CText(this, CRect(kRightColumn, 184, kRightColumn + 86, 200), "PLOT UNITS");
    unit_ = new NEditControl(this, CRect(kRightColumn + 90, 180, W - 10, 202), "");
    unit_->SetId(kUnitId);

    // The two buttons side by side under the grids.
    auto* scale = new NButton(this, CRect(10, H - 64, W / 2 - 5, H - 40), "EDIT WAVEFORM AMPLITUDE SCALE");
    scale->SetId(kScaleButtonId);
    scale->SetCommand(kScaleCmd);
    auto* weights = new NButton(this, CRect(W / 2 + 5, H - 64, W - 10, H - 40), "EDIT WINDOW AMPLITUDE FACTORS");
    weights->SetId(kWeightsButtonId);
    weights->SetCommand(kWeightsCmd);

    common_ = new NCheckBox(this, CRect(10, H - 30, W - 10, H - 8),
                            RWCString("Make currently selected") + " waveform/geometry common to all TR orientations.");
    common_->SetId(kCommonBoxId);
    common_->SetSelectCommand(kCommonOnCmd);
    common_->SetDeselectCommand(kCommonOffCmd);

    // Grid frames are relative to the card, while the prompt areas are built with the card's
    // global origin added. With an origin of (20, 40) the waveform grid's corner (10, 46) becomes
    // (30, 86).
    const CPoint o = GetGlobalOrigin();
    for (auto [grid, prompt] : {std::pair{waveGrid_, &gWavePrompt}, std::pair{windowGrid_, &gWindowPrompt}}) {
        const CRect g = grid->GetFrame();
        AddPromptItem(new CRectRWC(o.x + g.left, o.y + g.top, o.x + g.right, o.y + g.bottom), prompt);
    }
    // The order here is the order in which the controls join the navigation. The list's type is
    // spelled out because the pointers have different types, from which the compiler could not
    // deduce a common one.
    for (CView* v : std::initializer_list<CView*>{waveGrid_, windowGrid_, unit_, scale, weights, common_})
        AddNavigableView(v);
}

// The two links are members and are destroyed right after this body, before the base class part
// that still holds the grids. Setting the links to null here keeps the grids from calling into
// destroyed objects.
xEMWCard::~xEMWCard() {
    // The grids go later, with the card's subviews: they must not reach
    // the links any more.
    waveGrid_->SetLinkedCurve(nullptr);
    windowGrid_->SetLinkedCurve(nullptr);
}

// The title is read on every call, so the comparison must match it exactly. A renamed card would
// silently edit the receiver waveform.
bool xEMWCard::EditsTransmitter() const { return GetTitle() == "Tx Waveform"; }

xEMWaveform& xEMWCard::GetWaveform() const {
    return EditsTransmitter() ? desc_->GetTxWaveformDesc() : desc_->GetRxWaveformDesc();
}

void xEMWCard::AddComponentSelector(const xTRClasf& components) {
    // Centred under the unit field.
    const CRect u = unit_->GetFrame();
    // With a unit field ending at 690 and a selector 100 wide, x is 460 + (690 - 460 - 100) / 2 =
    // 525, which leaves 65 pixels on either side.
    const float x = kRightColumn + (u.right - kRightColumn - xComponentSelector::kWidth) / 2;
    selector_ = new xComponentSelector(this, CPoint(x, u.bottom + 16), components);
}

void xEMWCard::SetWaveform(const FloatMatrix& samples, BOOLEAN redraw) {
    // SetData takes a pointer to a matrix it may change, so it gets a copy and the caller's
    // matrix, often the descriptor's own, stays untouched.
    FloatMatrix copy(samples);
    waveGrid_->SetData(&copy, redraw);
}

void xEMWCard::ReadWaveformGrid(FloatMatrix& out) const { ReadGrid(waveGrid_, 3, out); }

void xEMWCard::SetWindows(const FloatMatrix& windows, BOOLEAN redraw) {
    FloatMatrix copy(windows);
    windowGrid_->SetData(&copy, redraw);
}

void xEMWCard::ReadWindowGrid(FloatMatrix& out) const { ReadGrid(windowGrid_, 2, out); }

void xEMWCard::SetUnitText(const RWCString& unit) { unit_->SetTitle(unit); }

// Overwrites whatever is in the grids and the unit field. Edits that are to survive must have gone
// through CanClose before.
void xEMWCard::Reload() {
    SetWindows(desc_->GetWindowMatrix(), TRUE);
    SetWaveform(GetWaveform().GetSamples(), TRUE);
    SetUnitText(GetWaveform().GetAmplitudeUnit());
}

void xEMWCard::SetDescriptor(xEMWaveDesc* desc, std::int32_t component) {
    RWCString ignored;
    // Must run while desc_ still points to the old descriptor, or the edits would land in the new
    // one. The old descriptor therefore has to be alive during this call. The verdict is dropped
    // because an incomplete waveform must not block the change of component.
    CanClose(ignored);
    desc_ = desc;
    Reload();
    if (selector_) selector_->SetCurrent(component);
}

// The selector is optional: until AddComponentSelector has run, this method and the two after it
// do nothing.
void xEMWCard::ShowComponentSelector(std::int16_t flag) {
    if (selector_) selector_->ShowSelector(flag);
}
void xEMWCard::AddComponent(std::int32_t id) {
    if (selector_) selector_->MarkComponent(id);
}
void xEMWCard::RemoveComponent(std::int32_t id, std::int32_t replacement) {
    if (selector_) selector_->UnmarkComponent(id, replacement);
}

std::vector<RWCString> xEMWCard::GetAxisLabels() const {
    std::vector<RWCString> v;
    for (CText* t : {xLow_, xHigh_, yLow_, yHigh_}) v.push_back(t ? t->GetText() : RWCString());
    return v;
}

void xEMWCard::FitPlot() {
    float xmin = 0, xmax = 0;
    bool any = false;
    for (x2DCurve* c : {waveCurve_, windowCurve_}) {
        const FloatArray* x = c->GetXArray();
        if (!x || x->GetLength() == 0) continue;
        // The first curve with points sets the range outright, so the initial zeros do not count.
        // Times from 5 to 8 give an axis that starts at 5, not at 0.
        xmin = any ? std::min(xmin, x->GetMin()) : x->GetMin();
        xmax = any ? std::max(xmax, x->GetMax()) : x->GetMax();
        any = true;
    }
    if (!any) return;
    port_->SetXRange(xmin, xmax);
    const FloatArray* y = waveCurve_->GetYArray();
    float ymin = y && y->GetLength() ? y->GetMin() : -1.0f;
    float ymax = y && y->GetLength() ? y->GetMax() : 1.0f;
    // A flat waveform has no height to scale by, so the range is opened by 1 on both sides: a
    // constant 3 is drawn between 2 and 4. Without any samples the range is -1 to 1.
    if (!(ymin < ymax)) {
        ymin -= 1.0f;
        ymax += 1.0f;
    }
    port_->SetYRange(ymin, ymax);
    port_->Invalidate();
    const std::pair<CText*, float> labels[] = {{xLow_, xmin}, {xHigh_, xmax}, {yLow_, ymin}, {yHigh_, ymax}};
    for (const auto& [text, value] : labels) {
        if (!text) continue;
        text->SetText(xNumStr(value, "%g"));
        text->Invalidate();
    }
}

// Stores first and judges afterwards, so the edits are in the descriptor even when FALSE is
// returned. SetDescriptor and DeactivateMenus depend on this.
BOOLEAN xEMWCard::CanClose(RWCString& message) {
    bool changed = false;
    FloatMatrix windows(1, 1);
    ReadWindowGrid(windows);
    if (!SameValues(windows, desc_->GetWindowMatrix())) {
        desc_->GetWindowMatrix() = windows;
        changed = true;
    }
    // Keeps one weight per window row. If 20 windows replace 15, the weights are resized to 20.
    // The check stands apart from the one above because the lengths can differ even when the
    // window values do not.
    if (windows.GetNRows() != desc_->GetWeights().GetLength()) {
        desc_->ResizeWeights(windows.GetNRows());
        changed = true;
    }
    xEMWaveform& wave = GetWaveform();
    FloatMatrix samples(1, 1);
    ReadWaveformGrid(samples);
    if (!SameValues(samples, wave.GetSamples())) {
        wave.SetSamples(samples);
        changed = true;
    }
    // Asked after the samples have been stored, so the answer concerns what the user has just
    // entered.
    const bool undefined = EditsTransmitter() ? desc_->IsTxWaveformUndefined() : desc_->IsRxWaveformUndefined();
    const RWCString unit = unit_->GetTitle();
    if (unit != wave.GetAmplitudeUnit()) {
        wave.SetAmplitudeUnit(unit);
        changed = true;
    }
    // The document hears of the write once, after windows, weights, samples and unit are all in
    // place. Leaving a card without edits does not mark the document as changed.
    if (changed) {
        MarkDocumentChanged(this);
        SendToDocument(this, kDescriptorWrittenCmd, desc_);
    }
    if (undefined || desc_->HasSingleChannel()) {
        message = "Undefined waveform or windows.";
        return FALSE;
    }
    return TRUE;
}

BOOLEAN xEMWCard::ActivateMenus() {
    // The selector goes first so that Reload shows the descriptor that is current afterwards.
    // Reloading on each activation also brings in windows written by the other waveform card, as
    // both edit the same ones.
    if (selector_) selector_->EnsureCurrentPresent();
    Reload();
    return xCard::ActivateMenus();
}

void xEMWCard::DeactivateMenus() {
    RWCString ignored;
    // Saves the edits when the card is left. The result is ignored, so an undefined waveform does
    // not keep the user on the card.
    CanClose(ignored);
    xCard::DeactivateMenus();
}

void xEMWCard::AddMenus(CMenuBar* bar) {
    AddClipboardSubmenu(bar, "Waveform", kWaveMenuTag);
    AddClipboardSubmenu(bar, "Windows", kWindowMenuTag);
    if (bar) bar->Update();
}

BOOLEAN xEMWCard::UpdateMenus(CMenuBar* bar) { return UpdateClipboardSubmenus(bar, {kWaveMenuTag, kWindowMenuTag}); }

void xEMWCard::RemoveMenus(CMenuBar* bar) {
    RemoveClipboardSubmenu(bar, kWindowMenuTag);
    RemoveClipboardSubmenu(bar, kWaveMenuTag);
    if (bar) bar->Update();
}

void xEMWCard::CopyGrid(xSheetWin* grid) {
    FloatMatrix m(1, 1);
    if (grid == waveGrid_)
        ReadWaveformGrid(m);
    else
        ReadWindowGrid(m);
    CopySamples(m);
    // The clipboard has just been filled, so the submenus are brought up to date. Without a window
    // there is no menu bar, and null is passed on.
    UpdateMenus(GetWindow() ? GetWindow()->GetMenuBar() : nullptr);
}

void xEMWCard::CutGrid(xSheetWin* grid, int columns) {
    // The copy must come first, since the next step replaces the contents by a single row of
    // zeros. The descriptor keeps its values until CanClose runs.
    CopyGrid(grid);
    FloatMatrix zero(1, columns);
    grid->SetData(&zero, TRUE);
}

bool xEMWCard::PasteGrid(xSheetWin* grid, int columns) {
    FloatMatrix m(1, columns);
    // If the clipboard yields no samples, the grid is left as it was and the caller learns that
    // nothing changed.
    if (!PasteSamples(m)) return false;
    grid->SetData(&m, TRUE);
    return true;
}

void xEMWCard::SendWindowCount(long n) { SendToDocument(this, kChannelCountCmd, CountData(n)); }

BOOLEAN xEMWCard::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    switch (tag) {
    case kWaveCopyTag: CopyGrid(waveGrid_); return TRUE;
    case kWaveCutTag: CutGrid(waveGrid_, 3); return TRUE;
    case kWavePasteTag: PasteGrid(waveGrid_, 3); return TRUE;
    case kWindowCopyTag: CopyGrid(windowGrid_); return TRUE;
    case kWindowCutTag:
        CutGrid(windowGrid_, 2);
        // Cut leaves one row of zeros, which counts as one window.
        SendWindowCount(1);
        return TRUE;
    case kWindowPasteTag: {
        // Taken before the paste, which replaces the rows. With 15 rows before and 20 after, 20 is
        // sent. If the number stays at 15, nothing is sent even though the values may differ.
        const long before = windowGrid_->GetRowsInUse();
        if (PasteGrid(windowGrid_, 2) && windowGrid_->GetRowsInUse() != before) SendWindowCount(windowGrid_->GetRowsInUse());
        return TRUE;
    }
    case kShowClipboardCmd: ReadClipboard(); return TRUE;
    default: return xCard::DoMenuCommand(tag, shift, control);
    }
}

void xEMWCard::EditScaling() {
    xEMWaveform& wave = GetWaveform();
    // The dialog works on local copies, so backing out leaves the waveform as it was. Accepted
    // values go straight into the waveform and do not wait for CanClose.
    float real = wave.GetRealAmplitude(), nominal = wave.GetNominalAmplitude();
    if (!EditValuePair(this, "Rx Waveform Amplitude Scaling", 340, "equivalent secondary amplitude",
                       "nominal (primary) amplitude ", real, nominal))
        return;
    wave.SetRealAmplitude(real);
    wave.SetNominalAmplitude(nominal);
    MarkDocumentChanged(this);
}

BOOLEAN xEMWCard::DoCommand(long command, void* data) {
    switch (command) {
    case kScaleCmd: EditScaling(); return TRUE;
    case kWeightsCmd:
        if (EditResponseWeights(this, *desc_)) MarkDocumentChanged(this);
        return TRUE;
    case kGridRowsChangedCmd: {
        // Only the window grid's count reaches the document.
        auto* grid = static_cast<CView*>(data);
        // The data must be a CView pointer, as the cast cannot check it. The sender is a view
        // inside a grid, hence the comparison with its enclosure. Row changes in the waveform
        // grid, or a null sender, are taken as handled without a message.
        if (grid && grid->GetEnclosure() == windowGrid_) SendWindowCount(windowGrid_->GetRowsInUse());
        return TRUE;
    }
    default: return xCard::DoCommand(command, data);
    }
}
