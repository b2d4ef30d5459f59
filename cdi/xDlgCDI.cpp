/*
 * Builds the three planes of a dialog that set up a conductivity-depth drawing: processing
 * parameters, discrete conductivities and graph selection. The constructor reloads the shared item
 * names, creates the planes, then fills them with controls that depend on the components and
 * heights the EM descriptor reports. Afterwards DoCommand drives everything: mode changes enable,
 * disable or swap groups of controls, and OK or leaving the conductivity plane first has to pass
 * the checks. Conductivity input moves through two sets of members, the read values taken from the
 * fields and the applied values last accepted, and a refused entry is put back from the applied
 * set.
 */
#include "cdi/xDlgCDI.h"

#include "cdi/engine/xCondaValues.h"
#include "cdi/xCdiDepthWin.h"
#include "core/NumberFormat.h"
#include "core/PathHelpers.h"
#include "core/xIniSettings.h"
#include "core/xSelectableItem.h"
#include "powerpp/font.h"
#include "powerpp/scroller.h"
#include "rw/collstr.h"
#include "shell/project/xObject.h"
#include "shell/xLatestFile.h"
#include "shell/xPrsCont.h"
#include "sysdesc/xEMDesc.h"
#include "ui/FileDialog.h"
#include "ui/xFNameView.h"
#include "ui/xSelectItemListBox.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

CText* Label(CSubview* parent, const CRect& frame, const char* s) { return xPrsDlg::PlaneText(parent, frame, s); }

// Both edges move by the same amount, so the width is kept and a later shift by the opposite
// amount restores the frame.
void Shift(CView* v, float dx) {
    CRect r = v->GetFrame();
    r.left += dx;
    r.right += dx;
    v->Size(r);
}

const char* const kFixedItems[] = {"Raw Data",        "Altitude & Topography", "Fitting Error", "Resistive Limit",
                                   "Inductive Limit", "Susceptibility",        "Permittivity"};

} // namespace

// The list is a function-local static, so it is created on first use and shared by every dialog
// and by the static load and clear methods.
RWOrdered& xDlgCDI::GetItemNames() {
    // The list owns its strings: they go with it when the program ends.
    struct OwningList {
        RWOrdered names;
        ~OwningList() { names.clearAndDestroy(); }
    };
    static OwningList list;
    return list.names;
}

// The strings are deleted along with their entries. An empty list is also what lets the next
// LoadItemNames do its work.
void xDlgCDI::ClearItemNames() { GetItemNames().clearAndDestroy(); }

// Does nothing when the list already has entries, so repeated calls add no duplicates; a reload
// needs ClearItemNames first. The seven fixed names go in before the descriptor is asked, so they
// hold positions 0 to 6. If the descriptor can't be opened, the list is left with just those
// seven.
void xDlgCDI::LoadItemNames() {
    RWOrdered& names = GetItemNames();
    if (!names.isEmpty()) return;
    for (const char* s : kFixedItems) names.insert(new RWCollectableString(s));
    if (!OpenEMDescriptor()) return;
    GetEMDescriptor()->GetDefinedItemNames(names);
    ReleaseEMDescriptor();
}

// Order matters here. The names must be loaded before buildGraphPlane hands them to the list box,
// the planes must exist before anything is built on them, and buildProcessingPlane must create the
// parameter group before the weighting and cross groups are placed inside it.
xDlgCDI::xDlgCDI(CDocument* doc, const CRect& frame, const RWCString& title) : xPrsDlg(doc, frame, title) {
    ClearItemNames();
    LoadItemNames();
    // The planes are made in the order they are paged through.
    for (xPlaneFrame** p : {&k_.processingPlane, &k_.discretePlane, &k_.graphPlane}) {
        *p = new xPlaneFrame(this, CRect(76, 61, 483, 370));
        (*p)->SetEnvironment(PlaneEnvironment(), FALSE);
    }
    buildDiscretePlane();
    buildProcessingPlane();
    // The descriptor says which components the groups offer and whether
    // topography and altitude can be drawn.
    std::vector<std::int32_t> components;
    bool heights = false;
    // Everything needed is copied out between open and release, so the build methods below work
    // without an open descriptor. If the open fails, no component controls are made and topography
    // and altitude are disabled.
    if (OpenEMDescriptor()) {
        const xTRClasf present = GetEMDescriptor()->GetComponents();
        for (std::int32_t id = 101; id <= xTRClasf::kLast; ++id)
            if (present.IsSet(id)) components.push_back(id);
        // One position above zero is enough, either of the two.
        heights = GetEMDescriptor()->GetZASLPosition() > 0 || GetEMDescriptor()->GetZPosition() > 0;
        ReleaseEMDescriptor();
    }
    buildWeightingGroup(components);
    buildCrossGroup(components);
    buildGraphPlane(heights);
    struct Page {
        xPlaneFrame* plane;
        const char* label;
        const char* title;
        long id;
    };
    for (const Page& p : {Page{k_.processingPlane, "3", "Processing Parameters", kProcessingPlaneId},
                          Page{k_.discretePlane, "4", "Discrete Conductivity Selection", kDiscretePlaneId},
                          Page{k_.graphPlane, "5", "Graph Selection Display", kGraphPlaneId}}) {
        CText* page = Label(p.plane, CRect(395, 3, 404, 25), p.label);
        CText* heading = PlaneTitle(p.plane, p.title);
        AddPlane(p.plane);
        p.plane->SetId(p.id);
        RegisterItem(heading);
        RegisterItem(page);
    }
}

// The destructor body runs before the members are destroyed, so entries_ still holds its share of
// the entries while the list box's scroller is deleted.
xDlgCDI::~xDlgCDI() {
    // The list lets go of the shared entries before they may be deleted.
    if (k_.graphList) delete k_.graphList->GetScroller();
}

// The argument must not be null, as it is dereferenced at once. The temporary collection carries
// bare pointers and owns nothing; the entries stay alive through entries_, which is why the share
// is stored in the dialog.
void xDlgCDI::SetGraphEntries(std::shared_ptr<Entries> entries) {
    entries_ = std::move(entries);
    RWOrdered items;
    for (auto& e : *entries_) items.append(e.get());
    k_.graphList->SetMask(items);
}

// Creates the edit boxes for all kBoxes values up front. ShowConductivityBoxes later decides which
// are visible, so a change of count never creates or deletes a control.
void xDlgCDI::buildDiscretePlane() {
    xPlaneFrame* p = k_.discretePlane;
    k_.defineAutomatically = new NCheckBox(p, CRect(16, 30, 250, 50), "Define automatically.");
    // Checking and unchecking send the same command; the handler in DoCommand reads the box to
    // learn which it was.
    k_.defineAutomatically->SetSelectCommand(kDefineAutoCmd);
    k_.defineAutomatically->SetDeselectCommand(kDefineAutoCmd);
    auto* area = new CScroller(p, CRect(5, 55, 402, 305), 0, 0);
    k_.conductivityArea = area;
    const CFont courier("Courier", 0, 8);
    Label(area, CRect(5, 5, 300, 25), "Discrete conductivity range (mS/m)");
    Label(area, CRect(5, 30, 45, 55), "From");
    k_.from = new NEditControl(area, CRect(50, 30, 122, 55), "");
    Label(area, CRect(140, 30, 170, 55), "To");
    k_.to = new NEditControl(area, CRect(175, 30, 247, 55), "");
    for (NEditControl* e : {k_.from, k_.to}) e->SetFont(courier);
    Label(area, CRect(5, 60, 200, 85), "Number of conductivities");
    k_.count = new NEditControl(area, CRect(205, 60, 250, 85), "");
    // This caption and the one below are plain text, while the code tests kBoxes and kShownBoxes.
    // Changing a limit means changing its caption too.
    Label(area, CRect(255, 60, 320, 85), "max=250");
    Label(area, CRect(5, 90, 300, 110), "Conductivities displayed when N<=20");
    k_.compute = new NButton(area, CRect(5, 115, 300, 140), "Press to compute discrete conductivities");
    k_.compute->SetCommand(kComputeCmd);
    boxes_.reserve(kBoxes);
    for (int i = 0; i < kBoxes; ++i) {
        // Five boxes to a row, 75 units apart across and 26 down. Box 7, for example, falls in
        // column 2 of row 1, at x = 155 and y = 176.
        const float x = 5.0f + 75.0f * static_cast<float>(i % 5);
        const float y = 150.0f + 26.0f * static_cast<float>(i / 5);
        auto* box = new NEditControl(area, CRect(x, y, x + 72, y + 25), "");
        box->SetFont(courier);
        boxes_.push_back(box);
    }
    // The last box lies lowest, so growing the scroller's area to its frame brings every row
    // within reach.
    area->EnlargeToFit(boxes_.back()->GetFrame());
}

// Lays out the mode, output and parameter controls. The strip of the parameter group below the
// last row is left for buildWeightingGroup and buildCrossGroup.
void xDlgCDI::buildProcessingPlane() {
    xPlaneFrame* p = k_.processingPlane;
    Label(p, CRect(10, 32, 48, 52), "Mode");
    k_.mode = new NListButton(p, CRect(50, 32, 302, 142));
    // The order of these items is part of the logic: UpdateModeControls tests the raw positions 1
    // and 3 for the two processing modes, and other methods compare the position with the mode
    // constants.
    k_.mode->IListButton({"Draw Existing CDI", "Process for CDI", "Draw Existing CrossComp Analysis",
                          "Process CrossComp.Analysis"});
    k_.mode->SetCommand(kModeCmd);
    k_.fullCdi = new NListButton(p, CRect(304, 32, 405, 142));
    k_.fullCdi->IListButton({"Full CDI", "Background"});
    k_.fullCdi->SetCommand(kFullCdiCmd);
    Label(p, CRect(10, 57, 85, 79), "Save ASCII");
    k_.saveAscii = new NListButton(p, CRect(87, 57, 240, 224));
    // chooseOutputFile finds an item's position by subtracting kCdiUserDefined from its constant,
    // so the first item is position 0 and the order here has to follow the constants.
    k_.saveAscii->IListButton({"User Defined", "GeoSoft-line", "Simple XYZ", "Depth Grid", "None", "GeoSoft-survey",
                               "GeoSoft DB-line", "GeoSoft DB-survey", "DataBase(Geosoft)"});
    k_.saveAscii->SetCommand(kSaveAsciiCmd);
    k_.outputPath = Label(p, CRect(245, 57, 400, 79), "<>");
    auto* g = new CRectangle(p, CRect(16, 87, 395, 305));
    k_.parameterGroup = g;
    struct Row {
        const char* label;
        NEditControl** edit;
    };
    // Rows of 20 units, 21 apart; the long captions take whole rows so that
    // each fits the group's width with the program's font.
    auto row = [](int i) { return 5.0f + 21.0f * static_cast<float>(i); };
    const Row pairs[4] = {Row{"Max Altitude", &k_.maxAltitude}, Row{"Max Depth", &k_.maxDepth},
                          Row{"Depth Resolution", &k_.depthResolution}, Row{"CutOff factor", &k_.cutOff}};
    for (int i = 0; i < 4; ++i) {
        // Even entries go left and odd ones right, two to a row. Entry 3, the cutoff factor, lands
        // at x = 195, y = 26, and its field ends at 375, inside the group's width of 379.
        const float x = i % 2 == 0 ? 5.0f : 195.0f;
        const float y = row(i / 2);
        Label(g, CRect(x, y, x + 125, y + 20), pairs[i].label);
        *pairs[i].edit = new NEditControl(g, CRect(x + 125, y, x + 180, y + 20), "");
    }
    Label(g, CRect(5, row(2), 315, row(2) + 20), "Number of layers in layered approx.");
    k_.layers = new NEditControl(g, CRect(320, row(2), 370, row(2) + 20), "");
    k_.forceToSurface = new NCheckBox(g, CRect(5, row(3), 376, row(3) + 20), "Scale amplitudes to force conductor near surface");
    Label(g, CRect(5, row(4), 250, row(4) + 20), "Allow short Tau ampl-des adjustment");
    k_.cut = new NCheckBox(g, CRect(252, row(4), 304, row(4) + 20), "Cut");
    k_.predict = new NCheckBox(g, CRect(306, row(4), 376, row(4) + 20), "Predict");
    k_.useAllTaus = new NCheckBox(g, CRect(5, row(5), 130, row(5) + 20), "Use all Taus");
    k_.useAllTaus->SetSelectCommand(kUseAllTausCmd);
    k_.useAllTaus->SetDeselectCommand(kUseAllTausCmd);
    // The two range fields sit in a rectangle of their own so that "Use all Taus" can switch them
    // with a single call. Their coordinates are relative to that rectangle.
    k_.tauGroup = new CRectangle(g, CRect(130, row(5) - 1, 376, row(5) + 21));
    Label(k_.tauGroup, CRect(2, 1, 40, 21), "from");
    k_.firstTau = new NEditControl(k_.tauGroup, CRect(42, 1, 100, 21), "");
    Label(k_.tauGroup, CRect(110, 1, 130, 21), "to");
    k_.lastTau = new NEditControl(k_.tauGroup, CRect(132, 1, 190, 21), "");
    Label(g, CRect(5, row(6), 130, row(6) + 20), "Conductors in air");
    k_.conductorsInAir = new NListButton(g, CRect(130, row(6), 260, row(6) + 78));
    k_.conductorsInAir->IListButton({"Force to surface", "Allow in air"});
}

// Must follow buildProcessingPlane, which creates the parent group. Fields are packed from the
// left in the order of the components, but stored by id: with just 101 and 103 present, they stand
// at x = 5 and x = 46 and fill slots 0 and 2.
void xDlgCDI::buildWeightingGroup(const std::vector<std::int32_t>& components) {
    k_.weightingGroup = new CRectangle(k_.parameterGroup, CRect(3, 153, 376, 218));
    Label(k_.weightingGroup, CRect(2, 2, 370, 20), "Component weighting coefficients(parts per comp-nt)");
    float x = 5;
    for (std::int32_t id : components) {
        Label(k_.weightingGroup, CRect(x, 22, x + 40, 40), xTRClasf::ComponentName(id).data());
        k_.weights[id - 101] = new NEditControl(k_.weightingGroup, CRect(x, 42, x + 38, 62), "");
        // A step of 41 lets nine fields fit in the group's width of 373; the ninth starts at 333
        // and ends at 371.
        x += 41;
    }
}

// Has the same size and height position as the weighting group, since the two take turns in one
// place. It is built already shifted by kAway, and crossAway_ is set to match; otherwise the first
// moveGroup would misjudge where it is.
void xDlgCDI::buildCrossGroup(const std::vector<std::int32_t>& components) {
    k_.crossGroup = new CRectangle(k_.parameterGroup, CRect(3 + kAway, 153, 376 + kAway, 218));
    crossAway_ = 1;
    Label(k_.crossGroup, CRect(2, 2, 370, 20), "Cross-Component Analysis");
    float x = 5;
    for (std::int32_t id : components) {
        Label(k_.crossGroup, CRect(x, 22, x + 40, 40), xTRClasf::ComponentName(id).data());
        // Stored by id as the weights are. CheckCrossComponents passes over null slots, so it
        // needs no list of the components present.
        k_.crossComponents[id - 101] = new NCheckBox(k_.crossGroup, CRect(x, 42, x + 38, 62), "");
        x += 41;
    }
}

void xDlgCDI::buildGraphPlane(bool heights) {
    xPlaneFrame* p = k_.graphPlane;
    k_.discrete = new NCheckBox(p, CRect(16, 57, 140, 73), "Discrete CDI + ");
    k_.topography = new NCheckBox(p, CRect(140, 37, 250, 53), "topography");
    // Topography has separate commands for on and off because altitude depends on it: turning it
    // on enables altitude, turning it off clears and disables it.
    k_.topography->SetSelectCommand(kTopographyOnCmd);
    k_.topography->SetDeselectCommand(kTopographyOffCmd);
    k_.altitude = new NCheckBox(p, CRect(260, 37, 350, 53), "altitude");
    if (!heights) {
        k_.topography->SetEnabled(FALSE, FALSE);
        k_.altitude->SetEnabled(FALSE, FALSE);
    }
    k_.penetration = new NCheckBox(p, CRect(140, 53, 290, 69), "penetration depth");
    k_.boundariesComponents = new NCheckBox(p, CRect(140, 69, 390, 85), "layer boundaries(components)");
    k_.boundariesTotal = new NCheckBox(p, CRect(140, 85, 390, 101), "layer boundaries(total)");
    k_.boundariesComponents->SetEnabled(FALSE, FALSE);
    k_.boundariesTotal->SetEnabled(FALSE, FALSE);
    k_.layered = new NCheckBox(p, CRect(16, 101, 390, 116), "Layered Approximation");
    k_.fittedDepth = new NCheckBox(p, CRect(16, 120, 390, 136), "Fitted Depth Graph");
    k_.conductivitiesGraph = new NCheckBox(p, CRect(16, 140, 390, 156), "Conductivities Graph");
    Label(p, CRect(16, 170, 220, 194), "Combine output drawings with");
    k_.graphList = new xSelectItemListBox(p, CRect(221, 165, 400, 288));
    // This is the shared static list, filled by the constructor before this call.
    k_.graphList->SetItems(GetItemNames());
}

// Keeps the caller's pointer, not a copy: chooseOutputFile later writes the chosen path through
// it, so the string must outlive its use here. The caption shows the file name without its
// directory. With null the caption stays as it is and choosing a file does nothing.
void xDlgCDI::SetOutputPath(RWCString* path) {
    outputPath_ = path;
    if (k_.outputPath && path) k_.outputPath->SetTitle("<.\\" + GetFileName(*path) + ">");
}

// The flag records where the group stands, and a request for the place it already has is ignored.
// Without that test, repeated mode changes would add up shifts and the group would not return to
// its place.
void xDlgCDI::moveGroup(CRectangle* group, bool away, std::int16_t& isAway) {
    if (!group || (isAway != 0) == away) return;
    Shift(group, away ? kAway : -kAway);
    isAway = away ? 1 : 0;
    k_.parameterGroup->Invalidate();
}

// Maximum depth and resolution can be edited unless the flag behind logDepths_ is set. A null
// pointer counts as not set.
void xDlgCDI::setDepthControls() {
    const BOOLEAN on = logDepths_ && *logDepths_ ? FALSE : TRUE;
    k_.maxDepth->SetEnabled(on, TRUE);
    k_.depthResolution->SetEnabled(on, TRUE);
}

// Brings the controls into line with the selected mode. Whole groups are switched first and the
// exceptions applied afterwards, because a later group-wide call could undo them.
void xDlgCDI::UpdateModeControls() {
    const int m = k_.mode->GetSelectPosition();
    const bool processing = m == 1 || m == 3;
    k_.parameterGroup->SetEnabled(processing ? TRUE : FALSE, TRUE);
    k_.conductivityArea->SetEnabled(processing ? TRUE : FALSE, TRUE);
    k_.fullCdi->SetEnabled(processing ? TRUE : FALSE, TRUE);
    // Automatic definition overrides the mode: the area stays disabled even while processing.
    if (processing && k_.defineAutomatically->IsSelected()) k_.conductivityArea->SetEnabled(FALSE, TRUE);
    // Cross-component processing shows the cross group in place of the weighting group; the other
    // three modes put them back.
    if (m == 3) {
        moveGroup(k_.weightingGroup, true, weightingAway_);
        moveGroup(k_.crossGroup, false, crossAway_);
        setDepthControls();
    } else {
        moveGroup(k_.weightingGroup, false, weightingAway_);
        moveGroup(k_.crossGroup, true, crossAway_);
    }
    // The first and last boxes always equal "From" and "To".
    if (!boxes_.empty() && appliedCount_ >= 1 && appliedCount_ <= kBoxes) {
        boxes_.front()->SetEnabled(FALSE, FALSE);
        boxes_[static_cast<std::size_t>(appliedCount_ - 1)]->SetEnabled(FALSE, FALSE);
    }
}

// The text is passed as an argument rather than as the format, so a percent sign in it is printed
// as it stands.
void xDlgCDI::PostRefusal(const RWCString& message) { xvt_dm_post_message("%s", message.data()); }

// Reads count, From and To into the read members and leaves the applied ones alone, so the caller
// decides when to commit. Each refusal posts a message, restores an applied value in the field at
// fault and selects it for retyping.
bool xDlgCDI::ValidateConductivities() {
    // Text without a leading number gives 0 and is refused by the lower bound.
    const int n = std::atoi(k_.count->GetTitle().data());
    if (n < 1 || n > kBoxes) {
        xvt_dm_post_message("Number of cond values must be between 1 and %d.", kBoxes);
        k_.count->SetTitle(FormatNumber("%d", static_cast<long>(appliedCount_)));
        k_.count->SetFocus();
        k_.count->SelectAll();
        return false;
    }
    readCount_ = n;
    // The negated comparison below also catches NaN, for which lo < hi is false. The upper limit
    // of 3.0e38 keeps the maximum within the range of a float, so the narrowing at the end can't
    // overflow.
    const double lo = std::atof(k_.from->GetTitle().data());
    const double hi = std::atof(k_.to->GetTitle().data());
    // A value that is not a finite number is refused like one out of order.
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi) || hi > 3.0e38) {
        xvt_dm_post_message("Minimum conductivity value must be less than the maximum conductivity value.");
        // Decides which field to restore by looking for the one that was edited. With 1 to 100
        // applied, typing 200 in From resets From to 1; typing 0.5 in To leaves From equal to its
        // applied value, so To goes back to 100.
        const bool fromChanged = static_cast<float>(lo) != appliedMin_ || !std::isfinite(lo);
        NEditControl* box = fromChanged ? k_.from : k_.to;
        box->SetTitle(FormatNumber("%10.4f", fromChanged ? appliedMin_ : appliedMax_));
        box->SetFocus();
        box->SelectAll();
        return false;
    }
    // A minimum too small for the stored 32-bit value would be stored as 0.
    if (!(static_cast<float>(lo) > 0.0f)) {
        xvt_dm_post_message("Minimum conductivity value must be greater than zero.");
        k_.from->SetTitle(FormatNumber("%10.4f", appliedMin_));
        k_.from->SetFocus();
        k_.from->SelectAll();
        readMin_ = appliedMin_;
        return false;
    }
    readMin_ = static_cast<float>(lo);
    readMax_ = static_cast<float>(hi);
    return true;
}

// The boxes are refilled only when count or range differs from what was applied, since filling
// overwrites them and would lose values typed in by hand. The comparison must come before the
// applied range is updated; the applied count is updated inside FillConductivities.
bool xDlgCDI::AcceptConductivities() {
    if (!ValidateConductivities()) return false;
    if (readCount_ != appliedCount_ || readMin_ != appliedMin_ || readMax_ != appliedMax_) FillConductivities();
    appliedMin_ = readMin_;
    appliedMax_ = readMax_;
    return true;
}

// Spaces the values evenly in the logarithm, from readMin_ to readMax_. Needs a successful
// ValidateConductivities first, because the logarithm requires a minimum above zero.
void xDlgCDI::FillConductivities() {
    ShowConductivityBoxes();
    const double first = std::log10(static_cast<double>(readMin_));
    // For 1 to 100 with three values, first is 0 and step is 1, giving 1, 10 and 100. A count of 1
    // would divide by zero, so its step is 0 and the single box gets the minimum.
    const double step = readCount_ > 1 ? (std::log10(static_cast<double>(readMax_)) - first) / (readCount_ - 1) : 0.0;
    for (std::int32_t i = 0; i < readCount_ && i < kBoxes; ++i)
        boxes_[static_cast<std::size_t>(i)]->SetTitle(FormatNumber("%10.4f", std::pow(10.0, first + i * step)));
    if (k_.discretePlane) k_.discretePlane->Invalidate();
}

// Moves the lock on the last box when the count changes. The old last box is enabled while
// appliedCount_ still points to it, and only then is the new count taken over: going from 5 to 8
// values frees box 4 and locks boxes 0 and 7.
void xDlgCDI::ShowConductivityBoxes() {
    if (appliedCount_ >= 1 && appliedCount_ <= kBoxes)
        boxes_[static_cast<std::size_t>(appliedCount_ - 1)]->SetEnabled(TRUE, FALSE);
    for (int i = 0; i < kBoxes; ++i) {
        // Above kShownBoxes every box is hidden, not just the surplus ones. Hidden boxes still
        // receive their values from FillConductivities.
        if (readCount_ <= kShownBoxes && i < readCount_)
            boxes_[static_cast<std::size_t>(i)]->Show();
        else
            boxes_[static_cast<std::size_t>(i)]->Hide();
    }
    appliedCount_ = readCount_;
    if (appliedCount_ >= 1 && appliedCount_ <= kBoxes) {
        boxes_.front()->SetEnabled(FALSE, FALSE);
        boxes_[static_cast<std::size_t>(appliedCount_ - 1)]->SetEnabled(FALSE, FALSE);
    }
}

// Applies only when an existing CDI is to be drawn; other modes pass at once. The current
// directory is changed before the file is looked for and is not put back.
bool xDlgCDI::CheckExistingCnd() {
    if (k_.mode->GetSelectPosition() != kCdiDrawExisting) return true;
    xvt_fsys_set_dir(&GetParDirectory());
    xFNameView* view = xPrsDlg::GetControls().outputName;
    const RWCString name = view && view->GetName() ? RWCString(*view->GetName()) : RWCString();
    xLatestFile* latest = GetLatestFile();
    // Without a shared xLatestFile, a temporary one does the lookup.
    const bool exists = latest ? latest->FileExists(name) : xLatestFile().FileExists(name);
    if (exists) return true;
    xvt_dm_post_message("%s%s%s",
                        "You have checked the \"Draw CDI using existing .CND file\" checkbox on page 3 of the dialogs.",
                        " The .CND file specified on page 1 in <output file> field doesn't exist. ",
                        "Please choose one that does exist.");
    return false;
}

// Cross-component processing needs one or two components checked; none or three and more are
// refused. Other modes pass without looking at the boxes.
bool xDlgCDI::CheckCrossComponents() {
    if (k_.mode->GetSelectPosition() != kCdiProcessCross) return true;
    long checked = 0;
    for (NCheckBox* b : k_.crossComponents)
        if (b && b->IsSelected()) ++checked;
    if (checked == 0) {
        xvt_dm_post_error(
            "At least one component has to be selected for cross-component analysis. Please make a selection again.");
        return false;
    }
    if (checked > 2) {
        xvt_dm_post_error("Up to %ld components is allowed for cross-component analysis. Please make a selection again.",
                          2L);
        return false;
    }
    return true;
}

// Runs on each choice in the Save ASCII list and keeps the stored path and its caption in step.
// Choosing "None" clears both without opening the file dialog.
void xDlgCDI::chooseOutputFile() {
    if (!outputPath_) return;
    const int choice = k_.saveAscii->GetSelectPosition();
    if (choice == kCdiNoOutput - kCdiUserDefined) {
        *outputPath_ = "";
        k_.outputPath->SetTitle("<>");
        return;
    }
    // The database item uses GDB; the others take the extension from the settings, or DOC when
    // there are no settings.
    RWCString extension = "DOC";
    if (choice == kCdiDatabase - kCdiUserDefined)
        extension = "GDB";
    else if (xIniSettings* settings = GetSettings())
        extension = settings->GetCdiAsciiExtension();
    FILE_SPEC fs{};
    xvt_fsys_get_default_dir(&fs.dir);
    // The dialog's filter is "*." and the type.
    std::snprintf(fs.type, sizeof fs.type, "%s", extension.data());
    // Cancelling clears the path as well, so a file chosen earlier is not kept.
    if (FileDialog(&fs, "Select file to save CDI in ASCII", 0, this) != kFileDialogChosen) {
        *outputPath_ = "";
        k_.outputPath->SetTitle("<>");
        return;
    }
    char dir[513];
    if (!xvt_fsys_convert_dir_to_str(&fs.dir, dir, sizeof dir)) dir[0] = '\0';
    *outputPath_ = RWCString(dir) + "\\" + fs.name;
    k_.outputPath->SetTitle(RWCString("<.\\") + fs.name + ">");
}

// Returning TRUE without calling the base class consumes the command, which is how a failed check
// keeps the dialog open or the plane in place.
BOOLEAN xDlgCDI::DoCommand(long command, void* data) {
    switch (command) {
    case kPrsOkCmd:
        // The checks stop at the first refusal, so the user gets one message at a time.
        if (!AcceptConductivities() || !CheckExistingCnd() || !CheckCrossComponents()) return TRUE;
        return xPrsDlg::DoCommand(command, data);
    case kPrsPreviousCmd:
    case kPrsNextCmd:
    case kPlaneSelectCmd: {
        // The plane is noted before the base class acts, as only a comparison afterwards tells
        // whether it really changed. Conductivities are checked on leaving their plane, not when
        // it is selected again, and box visibility is set once the plane has become current.
        xPlaneFrame* before = GetCurrentPlane();
        if (before == k_.discretePlane && data != k_.discretePlane && !AcceptConductivities()) return TRUE;
        const BOOLEAN handled = xPrsDlg::DoCommand(command, data);
        if (GetCurrentPlane() != before && GetCurrentPlane() == k_.discretePlane) ShowConductivityBoxes();
        return handled;
    }
    case kUseAllTausCmd:
        k_.tauGroup->SetEnabled(k_.useAllTaus->IsSelected() ? FALSE : TRUE, TRUE);
        return TRUE;
    case kModeCmd: {
        UpdateModeControls();
        const int m = k_.mode->GetSelectPosition();
        if (m == kCdiProcessCross && logDepths_) {
            // The modal window edits the flag through the same pointer, so its old value is saved
            // to detect a change. The depth fields were already set by UpdateModeControls and must
            // be set again from the new value.
            const std::int32_t before = *logDepths_;
            auto* w = new xCdiDepthWin(GetDocument(), CRect(100, 100, 500, 200), "CDI depth");
            w->SetFlag(logDepths_);
            w->DoModal();
            if (*logDepths_ != before) SetFlags(0x108);
            setDepthControls();
        } else if (m == kCdiProcess) {
            // Plain CDI processing uses both depth fields whatever the flag says, so a lock left
            // by the cross-component mode is lifted here.
            k_.maxDepth->SetEnabled(TRUE, TRUE);
            k_.depthResolution->SetEnabled(TRUE, TRUE);
        }
        return TRUE;
    }
    case kComputeCmd:
        if (ValidateConductivities()) {
            // Unlike AcceptConductivities, this refills even when nothing changed, so pressing the
            // button replaces hand-typed values with the computed series.
            FillConductivities();
            appliedMin_ = readMin_;
            appliedMax_ = readMax_;
        }
        return TRUE;
    case kDefineAutoCmd:
        // Unchecking can't simply enable the area, because the mode may forbid it;
        // UpdateModeControls weighs both.
        if (k_.defineAutomatically->IsSelected())
            k_.conductivityArea->SetEnabled(FALSE, TRUE);
        else
            UpdateModeControls();
        return TRUE;
    case kTopographyOnCmd: k_.altitude->SetEnabled(TRUE, TRUE); return TRUE;
    case kTopographyOffCmd:
        // Cleared before it is disabled, so altitude can't stay selected with no way to unselect
        // it.
        k_.altitude->Deselect();
        k_.altitude->SetEnabled(FALSE, TRUE);
        return TRUE;
    case kSaveAsciiCmd: chooseOutputFile(); return TRUE;
    default: return xPrsDlg::DoCommand(command, data);
    }
}

BOOLEAN xDlgCDI::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    // Reported as handled, so this tag does not reach the base class.
    if (tag == 20003) return TRUE;
    return xPrsDlg::DoMenuCommand(tag, shift, control);
}

BOOLEAN xDlgCDI::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    // Key 13 is the carriage return. It is swallowed when a check refuses, so the base class does
    // not act on Enter while the input is unacceptable.
    if (key == 13 && (!AcceptConductivities() || !CheckExistingCnd())) return TRUE;
    return xPrsDlg::DoKey(key, shift, control);
}
