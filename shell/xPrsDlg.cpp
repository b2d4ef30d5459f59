/*
 * Builds a parameter dialog with a file plane, a display plane and buttons, and carries values
 * between its controls and a process record. The constructor creates the controls and keeps
 * pointers to them in c_. A container then sets the filters, fills the file plane, binds the other
 * controls and deletes the groups its process doesn't use, all before the dialog runs. From then
 * on buttons, Return, Escape and control events meet in DoCommand. OK must pass the limit, scale
 * and output name checks before the base class sees it, while Cancel first puts the old output
 * name back.
 */
#include "shell/xPrsDlg.h"

#include "numeric/xNumStr.h"
#include "powerpp/application.h"
#include "core/PathHelpers.h"
#include "shell/xLatestFile.h"
#include "shell/xParDisplayWin.h"
#include "shell/xPrsCont.h"
#include "ui/xButton.h"
#include "ui/xFNameView.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_win.h"

#include <algorithm>
#include <cstdio>

namespace {

// The horizontal co-ordinates of profile plots, in the order offered.
const std::vector<RWCString>& AxisNames() {
    // The chosen text itself is bound to the record's axis column and is compared again under
    // kAxisChoiceCmd in DoCommand. A new spelling here must be repeated there, and an entry stored
    // with the old one would no longer match a choice.
    static const std::vector<RWCString> names{"FID", "South-North", "West-East", "Distance"};
    return names;
}

// Shared by the planes, groups and texts, so that nested views blend into one grey surface.
// Callers take the returned copy and change single colours or the font without affecting the
// others.
CEnvironment planeEnv() {
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetForegroundColor(COLOR_BLACK);
    env.SetBrushColor(COLOR_LTGRAY);
    env.SetPenColor(COLOR_BLACK);
    return env;
}

// The plane's colours are set first and the font and text colour laid over them, so a text keeps
// the grey of the plane it stands on.
CText* text(CSubview* parent, const CRect& frame, const char* s, const CFont& font = CFont(), COLOR fore = COLOR_BLACK,
            int placement = PLACE_LEFT) {
    auto* t = new CText(parent, frame, s);
    CEnvironment env = planeEnv();
    env.SetForegroundColor(fore);
    env.SetFont(font);
    t->SetEnvironment(env, FALSE);
    t->SetPlacement(placement);
    return t;
}

// The text is a child of the band, so its frame counts from the band's corner: (2, 1) in the band
// is about (8, 4) on the plane.
CText* title(CSubview* plane, const char* s) {
    auto* band = new CRectangle(plane, CRect(6, 3, 248, 27));
    CEnvironment env = planeEnv();
    env.SetBrushColor(XVT_MAKE_COLOR(212, 208, 200));
    band->SetEnvironment(env, FALSE);
    return text(band, CRect(2, 1, 240, 23), s, CFont("system", 1, 10), COLOR_BLUE, PLACE_CENTER);
}

xButton* button(CSubview* parent, const CRect& frame, const char* s, long command, const char* description) {
    auto* b = new xButton(parent, frame);
    b->SetCommand(command);
    b->BuildTitleView(s);
    b->GetState()->SetDescription(description);
    return b;
}

// The text of an edit as a float (0 for no number).
float valueOf(NEditControl* e) { return static_cast<float>(StringToFloat(e->GetTitle().data())); }

// The project name followed by the filter from its first '.' on: A12 and
// "*.AMP" give A12.AMP.
RWCString projectFileName(const RWCString& filter) {
    // For "*.AMP" dot is 1 and the length 5, so the four characters ".AMP" are appended. A filter
    // without a dot adds nothing and leaves the bare project name.
    std::size_t dot = filter.first('.');
    // The project's name: its parameter file's name up to the first dot.
    return GetFileBaseName(GetParFileName()) + (dot == RW_NPOS ? RWCString() : filter(dot, filter.length() - dot));
}

} // namespace

// The container binds the list's index to the record's lineDrawingOrder, so reordering these
// entries would change the meaning of values already stored.
const std::vector<RWCString>& xPrsDlg::LineOrders() {
    static const std::vector<RWCString> orders{"Increasing offset from origin", "Decreasing line #",
                                               "Increasing line #", "Kestrane.INI file",
                                               "Decreasing offset from origin"};
    return orders;
}

// DoCommand and validate refer to these entries by position: 0 goes with plotsPerPage_ and 1 with
// verticalScale_. The container stores the same index in scaleChoice, so the order must stay as it
// is.
const std::vector<RWCString>& xPrsDlg::ScaleKinds() {
    static const std::vector<RWCString> kinds{"Plots per screen", "Vertical Scale"};
    return kinds;
}

CEnvironment xPrsDlg::PlaneEnvironment() { return planeEnv(); }
CText* xPrsDlg::PlaneText(CSubview* parent, const CRect& frame, const char* s, COLOR fore) {
    return text(parent, frame, s, CFont(), fore);
}
CText* xPrsDlg::PlaneTitle(CSubview* plane, const char* s) { return title(plane, s); }

// The frame's right and bottom serve as width and height, so the caller must pass a frame that
// starts at (0, 0). The build functions have to run before AddPlane, because they set the plane
// pointers in c_ that it is given.
xPrsDlg::xPrsDlg(CDocument* doc, const CRect& frame, const RWCString& title) : xPlaneDlg(doc, frame, title) {
    // Centred on the screen, never above or left of its corner.
    long x = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH) / 2 - static_cast<long>(frame.right) / 2;
    long y = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT) / 2 - static_cast<long>(frame.bottom) / 2;
    // With a 634 by 458 frame, a 1024 by 768 screen gives x = 512 - 317 = 195 and y = 384 - 229 =
    // 155. On a screen 600 wide x would be 300 - 317 = -17 and is raised to 1, keeping the left
    // edge in view.
    x = std::max(x, 1L);
    y = std::max(y, 1L);
    Size(CRect(static_cast<float>(x), static_cast<float>(y), frame.right + static_cast<float>(x),
               frame.bottom + static_cast<float>(y)));
    CEnvironment env = planeEnv();
    env.SetFont(CFont());
    SetEnvironment(env, FALSE);
    buildFilePlane();
    buildDisplayPlane();
    buildButtons();
    AddPlane(c_.filePlane);
    AddPlane(c_.displayPlane);
    // The ids match the numbers printed in the planes' title rows. StoreOutputName passes the file
    // plane's id to SetFlags to mark a changed output name.
    c_.displayPlane->SetId(2);
    c_.filePlane->SetId(1);
}

xPrsDlg::~xPrsDlg() = default;

void xPrsDlg::buildFilePlane() {
    auto* p = new xPlaneFrame(this, CRect(16, 114, 423, 423));
    p->SetEnvironment(planeEnv(), FALSE);
    c_.filePlane = p;
    RegisterItem(title(p, "Input/Output File Selection"));
    RegisterItem(text(p, CRect(395, 3, 404, 25), "1"));
    const CFont caption("system", 17, 12);
    text(p, CRect(13, 30, 393, 50), "Input File Selection", caption);
    text(p, CRect(13, 142, 393, 162), "Output File Selection", caption);
    // These two texts occupy the same area as the input and output groups created below. When
    // SetUpFileSelection deletes a group, its text is what remains in that place.
    text(p, CRect(20, 80, 380, 100), "Selected automatically", CFont(), COLOR_BLACK, PLACE_CENTER);
    text(p, CRect(20, 205, 390, 230), "Selected automatically", CFont(), COLOR_BLACK, PLACE_CENTER);
    const CFont small("helvetica", 2, 10);
    c_.inputGroup = new CRectangle(p, CRect(10, 54, 398, 140));
    c_.inputGroup->SetEnvironment(planeEnv(), FALSE);
    text(c_.inputGroup, CRect(8, 2, 370, 21), "Select the input file from", small);
    c_.inputList = new NListButton(c_.inputGroup, CRect(6, 25, 370, 398));
    c_.outputGroup = new CRectangle(p, CRect(10, 166, 398, 300));
    c_.outputGroup->SetEnvironment(planeEnv(), FALSE);
    text(c_.outputGroup, CRect(8, 2, 370, 21), "Select the output file from", small);
    c_.outputName = new xFNameView(c_.outputGroup, CRect(7, 25, 370, 55));
    c_.outputList = new NListBox(c_.outputGroup, CRect(7, 55, 370, 135));
    // Choosing an entry arrives in DoCommand as kOutputListCmd, which copies the name into the
    // name view above the list.
    c_.outputList->SetCommand(kOutputListCmd);
}

void xPrsDlg::buildDisplayPlane() {
    auto* p = new xPlaneFrame(this, CRect(49, 84, 457, 394));
    p->SetEnvironment(planeEnv(), FALSE);
    c_.displayPlane = p;
    RegisterItem(title(p, "Display Options"));
    RegisterItem(text(p, CRect(395, 3, 404, 25), "2"));
    c_.showDisplay = new NCheckBox(p, CRect(12, 35, 183, 56), "Show display");
    // Both changes send the same command, as the handler reads the box's present state instead of
    // relying on which event came.
    c_.showDisplay->SetSelectCommand(kShowDisplayCmd);
    c_.showDisplay->SetDeselectCommand(kShowDisplayCmd);

    text(p, CRect(13, 67, 196, 88), "Annotate Horiz.Axis every");
    c_.horizontalInterval = new NEditControl(p, CRect(204, 65, 280, 89), "");
    c_.horizontalInterval->SetId(2);
    // Typing and focus changes send one command, so intervalEdited can bring the Auto button into
    // step with the text after either.
    c_.horizontalInterval->SetTextCommand(kHorizontalIntervalCmd);
    c_.horizontalInterval->SetFocusCommands(kHorizontalIntervalCmd, kHorizontalIntervalCmd);
    hUnits_ = text(p, CRect(290, 66, 330, 87), "Units");
    c_.horizontalAuto = button(p, CRect(340, 65, 400, 89), "Auto", kHorizontalAutoCmd,
                               "Zero for automatically selected labeling");

    text(p, CRect(13, 106, 200, 130), "Annotate Vertical Axis every");
    c_.verticalInterval = new NEditControl(p, CRect(204, 104, 280, 129), "");
    c_.verticalInterval->SetId(2);
    c_.verticalInterval->SetTextCommand(kVerticalIntervalCmd);
    c_.verticalInterval->SetFocusCommands(kVerticalIntervalCmd, kVerticalIntervalCmd);
    vUnits_ = text(p, CRect(290, 105, 330, 126), "Units");
    c_.verticalAuto = button(p, CRect(340, 104, 400, 129), "Auto", kVerticalAutoCmd,
                             "Zero for automatically selected labeling");

    // The scale controls are children of this group and not of the plane, which lets
    // RemoveScaleGroup take them away with a single delete.
    auto* g = new CRectangle(p, CRect(10, 162, 400, 300));
    g->SetEnvironment(planeEnv(), FALSE);
    c_.scaleGroup = g;
    text(g, CRect(9, 3, 129, 25), "Horizontal Scale");
    c_.horizontalScale = new NEditControl(g, CRect(193, 3, 374, 28), "");
    c_.scaleKind = new NListButton(g, CRect(9, 27, 181, 103));
    c_.scaleKind->IListButton(ScaleKinds(), 0);
    c_.scaleKind->SetCommand(kScaleKindCmd);
    c_.scaleKind->SetId(2);
    // One edit serves both scale kinds. kScaleKindCmd loads it with the value belonging to the
    // selected kind, and validate writes it back to that same value.
    c_.scaleValue = new NEditControl(g, CRect(193, 27, 270, 53), "");
    text(g, CRect(9, 58, 163, 80), "Align X axis with");
    c_.axisChoice = new NListButton(g, CRect(193, 54, 374, 153));
    c_.axisChoice->IListButton(AxisNames(), 0);
    c_.axisChoice->SetCommand(kAxisChoiceCmd);
    c_.axisChoice->SetId(2);
    c_.reverse = new NCheckBox(g, CRect(9, 79, 283, 103), "Reverse line drawing direction");
    c_.reverse->SetId(2);
    text(g, CRect(9, 100, 163, 120), "Line drawing order");
    text(g, CRect(9, 118, 163, 138), " (from bottom up)");
    c_.lineOrder = new NListButton(g, CRect(193, 110, 374, 213));
    c_.lineOrder->IListButton(LineOrders(), 0);
    c_.lineOrder->SetId(2);
}

void xPrsDlg::buildButtons() {
    button(this, CRect(550, 372, 610, 397), "  OK  ", kPrsOkCmd, "Save changes & quit")->SetValue(1);
    button(this, CRect(550, 400, 610, 423), " Cancel ", kPrsCancelCmd, "Don't save changes & quit")->SetValue(1);
    button(this, CRect(550, 427, 610, 449), " Help ", kPrsHelpCmd, "Help !!!!")->SetValue(1);
    button(this, CRect(460, 418, 485, 441), "<<", kPrsPreviousCmd, "Previous plane")->SetValue(1);
    button(this, CRect(494, 418, 520, 441), ">>", kPrsNextCmd, "Next plane")->SetValue(1);
}

// Must be called before SetUpFileSelection, which reads both filters. A null filter there means
// that the process has no such file to choose, and the matching group is removed.
void xPrsDlg::SetFileFilters(const RWCString& input, const RWCString& output) {
    inputFilter_ = input;
    outputFilter_ = output;
}

// Each half needs both a filter and a target; if either is missing, its group is deleted. A latest
// file with a nonzero code switches to automatic mode, where the names are fixed and the user
// can't edit them. Otherwise the choices are the files matching the filter. Both name lists are
// cleared first, so a repeated call doesn't add to old entries.
void xPrsDlg::SetUpFileSelection(RWCollectableString* input, xFName* output) {
    const bool automatic = GetLatestFile() && GetLatestFile()->GetCode() != 0;
    inputNames_.clear();
    outputNames_.clear();
    if (!inputFilter_.isNull() && input) {
        if (automatic) {
            // The latest file becomes the one entry of the list as well as the record's value, so
            // the binding below finds its text among the choices.
            inputNames_.push_back(GetLatestFile()->GetNamedString());
            *input = GetLatestFile()->GetNamedString();
            c_.inputList->Disable();
        } else {
            for (const std::string& f : xvt_fsys_list_files(nullptr, inputFilter_.data(), FALSE))
                inputNames_.push_back(f.c_str());
        }
        c_.inputList->IListButton(inputNames_, 0);
        BindListString(input, c_.inputList, nullptr);
    } else if (c_.inputGroup) {
        // The focus moves to an edit on the other plane before the delete, so it can't be left on
        // a control that is about to vanish. The list goes with its parent group, hence both
        // pointers are cleared.
        SetKeyFocus(c_.horizontalInterval);
        delete c_.inputGroup;
        c_.inputGroup = nullptr;
        c_.inputList = nullptr;
    }
    if (!outputFilter_.isNull() && output) {
        output_ = output;
        if (automatic) {
            *output = projectFileName(outputFilter_);
            // Taken after the name has been filled in, so a default name counts as the starting
            // point: Cancel returns to it, and OK with it unchanged sets no flag.
            savedOutput_ = *output;
            c_.outputName->Initialize(output, 0);
            c_.outputName->GetNameField()->Disable();
            c_.outputList->Hide();
        } else {
            std::vector<std::string> files = xvt_fsys_list_files(nullptr, outputFilter_.data(), FALSE);
            // A name already in the record is kept. An empty one takes the first matching file, or
            // the project name with the filter's extension if there is none, such as A12.AMP for
            // "*.AMP".
            if (output->isNull()) *output = files.empty() ? projectFileName(outputFilter_) : RWCString(files[0].c_str());
            savedOutput_ = *output;
            for (const std::string& f : files) outputNames_.push_back(toLower(RWCString(f.c_str())));
            c_.outputList->IListBox(outputNames_);
            // The list holds lower-case names, so the current name is lowered too before the
            // search: A12.AMP selects the entry a12.amp. A name that matches no file leaves the
            // list without a selection from here.
            RWCString lower = toLower(*output);
            for (std::size_t i = 0; i < outputNames_.size(); ++i)
                if (outputNames_[i] == lower) c_.outputList->SelectItem(static_cast<int>(i));
            c_.outputName->Initialize(output, 0);
        }
    } else if (c_.outputGroup) {
        SetKeyFocus(c_.horizontalInterval);
        delete c_.outputGroup;
        c_.outputGroup = nullptr;
        c_.outputList = nullptr;
        c_.outputName = nullptr;
    }
}

// Does nothing until both value pointers are set, so the container calls it after SetPlotsPerPage
// and SetVerticalScale.
void xPrsDlg::RefreshScaleValue() {
    if (plotsPerPage_ && verticalScale_) DoCommand(kScaleKindCmd, c_.scaleKind);
}

// A null flag counts as off when the controls are first enabled or disabled.
void xPrsDlg::BindShowDisplay(std::int16_t* flag) {
    ShowDisplayOptions(flag && *flag != 0);
    BindCheck(flag, c_.showDisplay);
}

// The interval edits outlive any removal, but the scale controls may be gone with their group, so
// they are touched only while scaleGroup is set. The plane is redrawn at the end to show the new
// state.
void xPrsDlg::ShowDisplayOptions(bool on) {
    if (on) {
        c_.displayPlane->DoEnable();
        for (CView* v : {static_cast<CView*>(c_.horizontalInterval), static_cast<CView*>(c_.verticalInterval)})
            v->Enable();
        if (c_.scaleGroup)
            for (CView* v : {static_cast<CView*>(c_.horizontalScale), static_cast<CView*>(c_.scaleValue),
                             static_cast<CView*>(c_.axisChoice)})
                v->Enable();
    } else {
        c_.horizontalInterval->Disable();
        c_.verticalInterval->Disable();
        if (c_.scaleGroup) {
            c_.horizontalScale->Disable();
            c_.scaleValue->Disable();
            c_.axisChoice->Disable();
        }
    }
    c_.displayPlane->Invalidate();
}

// Deleting the group takes its child controls along, so every pointer to them is cleared;
// DoCommand, validate and ShowDisplayOptions rely on null to skip them. A second call returns at
// once.
void xPrsDlg::RemoveScaleGroup() {
    if (!c_.scaleGroup) return;
    delete c_.scaleGroup;
    c_.scaleGroup = nullptr;
    c_.horizontalScale = nullptr;
    c_.scaleValue = nullptr;
    c_.axisChoice = nullptr;
    c_.scaleKind = nullptr;
    c_.lineOrder = nullptr;
    c_.reverse = nullptr;
}

// Without an output selection there is nothing to keep and OK may go on. For OK an empty base name
// is refused: the saved name returns to the view, the field gets the focus and false keeps the
// dialog open.
bool xPrsDlg::StoreOutputName(bool ok) {
    if (!output_) return true;
    if (ok && output_->GetBaseName().isNull()) {
        xvt_dm_post_message("You must supply a filename!");
        c_.outputName->SetFileName(savedOutput_);
        c_.outputName->GetNameField()->SetFocus();
        return false;
    }
    // Case is ignored, because the list offers names in lower case: picking a12.amp when the
    // record held A12.AMP is no change and sets no flag.
    RWCString saved = toLower(savedOutput_), current = toLower(*output_);
    if (saved != current) {
        if (ok) SetFlags(c_.filePlane->GetId());
        else *output_ = savedOutput_;
    }
    return true;
}

// Zero stands for automatic labelling, so the Auto button looks available just when there is
// something to reset: 250 enables it, while 0 or an empty text dims it.
void xPrsDlg::intervalEdited(NEditControl* edit, xButton* autoButton) {
    autoButton->SetEnabledLook(valueOf(edit) != 0.0f, TRUE);
}

// Returns false after the first failed check and its message. With the scale group removed, kind
// is empty and matches neither scale kind, so the scale checks are passed over. Text that is no
// number reads as 0, which lies outside all three ranges.
bool xPrsDlg::validate() {
    // Each value is stored only after its check has passed, so a refused
    // value never reaches the record.
    const RWCString kind = c_.scaleKind ? c_.scaleKind->GetSelectedText() : RWCString();
    if (plotsPerPage_ && kind == ScaleKinds()[0]) {
        float v = valueOf(c_.scaleValue);
        if (v < 0.1f || v > 10.0f) {
            xvt_dm_post_error("Invalid 'Number of plots per page' value. Should be within (0.1-10).");
            return false;
        }
        *plotsPerPage_ = v;
    }
    if (verticalScale_ && kind == ScaleKinds()[1]) {
        float v = valueOf(c_.scaleValue);
        if (v < 10.0f || v > 100000.0f) {
            xvt_dm_post_error("Invalid vertical scale value. Choose between 10 and 100000.");
            return false;
        }
        *verticalScale_ = v;
    }
    // This value is checked but not stored here, since the container has bound its edit directly
    // to the record.
    if (c_.scaleGroup && c_.horizontalScale) {
        float v = valueOf(c_.horizontalScale);
        if (v < 10.0f || v > 100000.0f) {
            xvt_dm_post_error("Invalid horizontal scale value. Choose between 10 and 100000.");
            return false;
        }
    }
    return true;
}

BOOLEAN xPrsDlg::DoCommand(long command, void* data) {
    switch (command) {
    case kOutputListCmd:
        if (c_.outputList && c_.outputName && c_.outputList->GetCount() > 0) {
            int i = c_.outputList->GetFirstSelectedItem();
            // With no entry selected the last one is taken: of three names, index 2. The count was
            // tested above, so the index is valid.
            if (i < 0) i = c_.outputList->GetCount() - 1;
            RWCString name = c_.outputList->GetItem(i);
            if (name.length() > 510) name = name(0, 510);
            c_.outputName->SetFileName(name);
        }
        return TRUE;
    case kPrsOkCmd:
        // The checks run from left to right and stop at the first failure. StoreOutputName comes
        // last because it may set the file plane's flag, which should not happen for values
        // already refused. TRUE without the base call leaves the dialog open.
        if (CheckLimits() && validate() && StoreOutputName(true)) return xPlaneDlg::DoCommand(kPrsOkCmd, data);
        return TRUE;
    case kPrsPreviousCmd: PreviousPlane(); return TRUE;
    case kPrsNextCmd: NextPlane(); return TRUE;
    case kShowDisplayCmd: ShowDisplayOptions(c_.showDisplay->IsSelected()); return TRUE;
    case kPrsCancelCmd:
        // The name must be restored before the base class handles Cancel, as the name view works
        // on the record's own output name.
        StoreOutputName(false);
        return xPlaneDlg::DoCommand(kPrsCancelCmd, data);
    case kAxisChoiceCmd:
        if (c_.axisChoice) {
            RWCString axis = c_.axisChoice->GetSelectedText();
            // Annotation along FID is counted in FIDs, and the other three co-ordinates are in
            // metres.
            if (axis == "FID") hUnits_->SetText("FID");
            else if (axis == "South-North" || axis == "West-East" || axis == "Distance") hUnits_->SetText("metres");
        }
        return TRUE;
    case kHorizontalIntervalCmd: intervalEdited(c_.horizontalInterval, c_.horizontalAuto); return TRUE;
    case kVerticalIntervalCmd: intervalEdited(c_.verticalInterval, c_.verticalAuto); return TRUE;
    case kVerticalAutoCmd:
        // The button is dimmed here directly, so its look doesn't depend on SetTitle sending an
        // edit command.
        c_.verticalInterval->SetTitle("0");
        c_.verticalAuto->SetEnabledLook(FALSE, TRUE);
        return TRUE;
    case kHorizontalAutoCmd:
        c_.horizontalInterval->SetTitle("0");
        c_.horizontalAuto->SetEnabledLook(FALSE, TRUE);
        return TRUE;
    case kScaleKindCmd:
        if (c_.scaleKind && c_.scaleValue) {
            char text[64];
            RWCString kind = c_.scaleKind->GetSelectedText();
            if (kind == ScaleKinds()[0] && plotsPerPage_) {
                std::snprintf(text, sizeof text, "%g", *plotsPerPage_);
                c_.scaleValue->SetTitle(text);
            } else if (kind == ScaleKinds()[1] && verticalScale_) {
                std::snprintf(text, sizeof text, "%g", *verticalScale_);
                c_.scaleValue->SetTitle(text);
            }
        }
        return TRUE;
    default: return xPlaneDlg::DoCommand(command, data);
    }
}

// Return and Escape take the same route as the buttons, so Return can't get past the checks made
// for OK.
BOOLEAN xPrsDlg::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    if (key == K_ENTER) return DoCommand(kPrsOkCmd, this);
    if (key == K_ESC) return DoCommand(kPrsCancelCmd, this);
    return xPlaneDlg::DoKey(key, shift, control);
}

BOOLEAN xPrsDlg::DoUpdateModel(long, long event, CTdiValue*) {
    if (event != NULLcmd)
        xvt_dm_post_note("Command (%ld) not handled in dependent window %s", event, GetTitle().data());
    return TRUE;
}

// An empty command is swallowed here. The rest go straight to CWindow, passing over any handling
// in xPlaneDlg.
BOOLEAN xPrsDlg::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == NULLcmd) return TRUE;
    return CWindow::DoMenuCommand(tag, shift, control);
}

// --- the container's side ---------------------------------------------------------

void xPrsCont::SetUpFileSelection(xPrsDlg* dialog) {
    // Without a dialog or a record the function returns before anything is bound. The bindings
    // point into the record, so it must outlive the dialog's use of them.
    xPrsParams* r = GetRecord();
    if (!dialog || !r) return;
    dialog->SetFileFilters(GetInputFilter(), GetOutputFilter());
    dialog->SetUpFileSelection(&r->inputEntry, &r->outputName);
    xPrsDlg::Controls& c = dialog->GetControls();
    dialog->BindLong(&r->horizontalAnnotation, c.horizontalInterval, "%d");
    dialog->BindLong(&r->verticalAnnotation, c.verticalInterval, "%d");
    if (GetDisplayOptions()) {
        dialog->BindListString(&r->xAxisColumn, c.axisChoice, nullptr);
        // Run by hand after the binding, so that the units label agrees with the record's axis
        // before the user touches the list.
        dialog->DoCommand(kAxisChoiceCmd, c.axisChoice);
        dialog->BindLong(&r->horizontalScale, c.horizontalScale, "%d");
        // The edit is bound to the container's valueInUse_ and not to a record field, since its
        // meaning depends on the scale kind. The record's two values are reached through the
        // pointers set below, which validate writes through.
        dialog->BindFloat(&valueInUse_, c.scaleValue, "%g");
        dialog->BindListIndex(&r->scaleChoice, c.scaleKind, nullptr);
        dialog->SetPlotsPerPage(&r->plotsPerScreen);
        dialog->SetVerticalScale(&r->verticalScale);
        dialog->RefreshScaleValue();
        // Drawing order and direction are bound from version 0x3000000 on, that value included;
        // with a lower version the two controls stay unbound.
        if (GetCommonVersion(GetFlags()) >= 0x3000000) {
            dialog->BindListIndex(&r->lineDrawingOrder, c.lineOrder, nullptr);
            dialog->BindCheck(&r->reverseDrawing, c.reverse);
        }
    } else {
        dialog->RemoveScaleGroup();
    }
    dialog->BindShowDisplay(&r->showDisplay);
}

// A negative start plane is raised to 0. Everything is bound before RunModal, which writes its
// outcome to the record's dialogResult; a nonzero outcome then shows the display, if there is one.
std::int32_t xPrsCont::EditParameters(std::int32_t startPlane) {
    if (startPlane < 0) startPlane = 0;
    xPrsParams* r = GetRecord();
    if (!r) return 0;
    CApplication* app = CApplication::GetApplication();
    auto* dialog = new xPrsDlg(app ? app->GetTaskDocument() : nullptr, CRect(0, 0, 634, 458), "");
    SetUpFileSelection(dialog);
    dialog->SetLayout(CPoint(20, 100), CPoint(100, 20));
    dialog->RunModal(&r->dialogResult, startPlane);
    if (r->dialogResult != 0)
        if (Display* display = GetDisplay()) display->Show(*this);
    // The two top bits are set on every return after a dialog has run, so even a result of 0
    // differs from the plain 0 returned without a record. A result of 1 comes back as 0xC0000001,
    // which is negative as a signed number.
    return r->dialogResult | static_cast<std::int32_t>(0xC0000000u);
}
