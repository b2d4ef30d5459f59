/*
 * Builds a three-plane dialog for picking, inversion and body type settings and moves its values
 * to and from the caller's variables. The constructor creates the controls; the two Bind methods
 * then tie them to variables, which the base dialog writes on OK. The body types work differently:
 * each click on a box comes in through DoCommand and changes the bound list at once. Ids made of a
 * base plus the body code link boxes, buttons and list entries.
 */
#include "inversion/xDlgPicker.h"

#include "inversion/engine/Model.h"

#include "powerpp/window.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_win.h"

namespace {

CText* Label(CSubview* parent, float l, float t, float r, float b, const char* s) {
    return xPrsDlg::PlaneText(parent, CRect(l, t, r, b), s);
}

const std::vector<RWCString>& PickRanges() {
    static const std::vector<RWCString> items{"user defined", "total", "early", "mid", "late"};
    return items;
}

// The order matters: the index of the chosen item is the value stored through the binding, so 0 is
// the resistive and 1 the inductive limit.
const std::vector<RWCString>& Limits() {
    static const std::vector<RWCString> items{"Resistive Limit (RL)", "Inductive Limit (IL)"};
    return items;
}

// Gives 0 for an entry that is not an RWCollectableInt, so callers can compare codes without a
// check of their own.
std::int32_t CodeAt(const RWOrdered& list, std::size_t i) {
    auto* c = dynamic_cast<const RWCollectableInt*>(list[i]);
    return c ? c->value() : 0;
}

} // namespace

xDlgPicker::xDlgPicker(CDocument* doc, const CRect& frame, const RWCString& title) : xPrsDlg(doc, frame, title) {
    BuildPlanes();
    // Planes are indexed in the order they were added, so this brings up the picker plane and must
    // follow BuildPlanes().
    ShowPlaneIndex(0);
    Invalidate();
}

xPlaneFrame* xDlgPicker::NewPlane(const char* number, const char* title, float titleRight) {
    // All planes share this frame of 407 by 309 units, so one covers another exactly.
    auto* plane = new xPlaneFrame(this, CRect(76, 61, 483, 370));
    plane->SetEnvironment(PlaneEnvironment(), FALSE);
    CText* n = Label(plane, 395, 3, 404, 25, number);
    CText* t = PlaneTitle(plane, title);
    // The title may sit in a band of its own, which is widened to suit the text. The test against
    // the plane keeps the plane itself from being resized when there is no band.
    if (CView* band = t->GetEnclosure(); band && band != plane) band->Size(CRect(6, 3, titleRight, 27));
    AddPlane(plane);
    RegisterItem(t);
    RegisterItem(n);
    return plane;
}

void xDlgPicker::BuildPlanes() {
    // S: the system's text height and a margin; H: its control height.
    const float S = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_STATIC_TEXT_HEIGHT)) + 4;
    const float H = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_BUTTON_HEIGHT));

    // 3: how anomalies are picked along a line for inversion.
    CSubview* p = pickerPlane_ = NewPlane("3", "Picker Parameters", 248);
    Label(p, 21, 54, 174, 71, "Pick anomalies using");
    pickChoice_ = new NListButton(p, CRect(180, 54, 254, 230));
    pickChoice_->SetId(kPickChoiceId);
    pickChoice_->SetCommand(kPickChoiceId);
    // Index 1 is "total". The button is disabled right after, so the user cannot change it.
    pickChoice_->IListButton(PickRanges(), 1);
    pickChoice_->Disable();
    Label(p, 260, 54, 390, 71, " resistive limit");
    Label(p, 21, 80, 130, 97, "From tau index ");
    firstTau_ = new NEditControl(p, CRect(135, 80, 160, 104), "");
    firstTau_->Disable();
    Label(p, 200, 80, 303, 97, "to tau index ");
    lastTau_ = new NEditControl(p, CRect(308, 80, 333, 104), "");
    lastTau_->Disable();
    Label(p, 21, 154, 244, 171, "Pick one anomaly every ");
    pickDistance_ = new NEditControl(p, CRect(253, 150, 333, 174), "");
    Label(p, 337, 153, 396, 170, "metres");
    Label(p, 21, 180, 244, 197, "Ignore anomalies with amplitude < ");
    amplitude_ = new NEditControl(p, CRect(253, 176, 333, 200), "");
    Label(p, 337, 179, 396, 196, "ppm");

    // 4: the inversion's iterations, convergence and data.
    p = inversionPlane_ = NewPlane("4", "Inversion Parameters", 258);
    // Rows are placed in multiples of S so that they grow with the system font. With S = 20 this
    // row spans 36 to 56 and the next one 58 to 78.
    Label(p, 21, 36, 244, S + 36, "Maximum number of iterations  ");
    iterations_ = new NEditControl(p, CRect(253, 36, 333, S + 36), "");
    Label(p, 21, S + 38, 248, 2 * S + 38, "Converge when error of fit less than ");
    convergence_ = new NEditControl(p, CRect(253, S + 38, 333, 2 * S + 38), "");
    Label(p, 335, S + 38, 360, 2 * S + 38, " %");
    Label(p, 21, 2 * S + 42, 360, 3 * S + 42, "After automatic line inversion, remove bodies");
    Label(p, 21, 3 * S + 38, 248, 4 * S + 38, "with error of fit greater than ");
    removal_ = new NEditControl(p, CRect(253, 3 * S + 38, 333, 4 * S + 38), "");
    Label(p, 335, 3 * S + 38, 360, 4 * S + 38, "%");
    Label(p, 80, 4 * S + 36, 360, 5 * S + 36, "(% refers to percentage of body response)");
    Label(p, 21, 5 * S + 40, 180, 6 * S + 40, "Invert on ");
    invertOn_ = new NListButton(p, CRect(183, 5 * S + 40, 333, 8 * S + 40));
    invertOn_->SetId(kInvertOnId);
    invertOn_->SetCommand(kInvertOnId);
    invertOn_->IListButton(Limits(), 0);
    Label(p, 335, 5 * S + 40, 380, 6 * S + 40, " data");

    // 5: a box per loop body type, with its (not yet available) "edit".
    p = bodiesPlane_ = NewPlane("5", "Bodies to invert for", 258);
    float top = 36;
    for (const RWCString& name : Model::sGetLoopBodyNames()) {
        const std::int32_t code = Model::sGetBodyType(name);
        auto* box = new NCheckBox(p, CRect(55, top, 250, top + H), name);
        // The code can be recovered from the id by subtracting the base, which is how the handlers
        // below know their body type. Ids therefore have to stay base plus code.
        box->SetId(kBodyBoxBase + code);
        box->SetSelectCommand(kBodyCheckedCmd);
        box->SetDeselectCommand(kBodyUncheckedCmd);
        bodyBoxes_.push_back(box);
        auto* edit = new NButton(p, CRect(255, top, 300, top + H), "edit");
        edit->SetId(kEditButtonBase + code);
        edit->SetCommand(kEditBodyCmd);
        edit->Disable();
        editButtons_.push_back(edit);
        // Leaves one unit between a box and the next.
        top += H + 1;
    }
}

// Returns null for a code that has no box, which callers must allow for.
NCheckBox* xDlgPicker::GetBodyBox(std::int32_t code) const {
    for (NCheckBox* b : bodyBoxes_)
        if (b->GetId() == kBodyBoxBase + code) return b;
    return nullptr;
}

NButton* xDlgPicker::GetEditButton(std::int32_t code) const {
    for (NButton* b : editButtons_)
        if (b->GetId() == kEditButtonBase + code) return b;
    return nullptr;
}

// The variables are written when the dialog is accepted, so they must live at least that long. The
// formats also shape what is shown: 1000 appears as "1000.0" and 25 iterations in "%4i" as "  25".
void xDlgPicker::BindPickerFields(float* pickDistance, float* amplitudeThreshold, std::int32_t* firstTau,
                                  std::int32_t* lastTau) {
    BindFloat(pickDistance, pickDistance_, "%6.1f");
    BindFloat(amplitudeThreshold, amplitude_, "%6.1f");
    BindInt(firstTau, firstTau_, "%2i");
    BindInt(lastTau, lastTau_, "%2i");
}

void xDlgPicker::BindInversionFields(std::int32_t* invertOn, std::int32_t* maxIterations, float* convergence,
                                     float* removalThreshold, RWOrdered* bodyTypes) {
    BindListIndex(invertOn, invertOn_);
    BindInt(maxIterations, iterations_, "%4i");
    BindFloat(convergence, convergence_, "%8.2f");
    BindFloat(removalThreshold, removal_, "%8.2f");
    // Only the pointer is kept and the boxes edit this list directly, before OK. A caller that
    // wants Cancel to undo the edits has to pass a copy.
    bodyTypes_ = bodyTypes;
    if (!bodyTypes_) return;
    for (std::size_t i = 0; i < bodyTypes_->entries(); ++i) {
        const std::int32_t code = CodeAt(*bodyTypes_, i);
        // A code without a box and button is passed over here but stays in the list.
        if (NCheckBox* box = GetBodyBox(code); box && GetEditButton(code)) box->Select(TRUE);
    }
}

void xDlgPicker::BodyChecked(NCheckBox* box) {
    if (!bodyTypes_) return;
    // Appending makes the list follow the order in which boxes were checked, not their order on
    // the plane.
    bodyTypes_->append(new RWCollectableInt(static_cast<std::int32_t>(box->GetId() - kBodyBoxBase)));
}

void xDlgPicker::BodyUnchecked(NCheckBox* box) {
    const std::int32_t code = static_cast<std::int32_t>(box->GetId() - kBodyBoxBase);
    if (NButton* edit = GetEditButton(code)) edit->Disable();
    if (!bodyTypes_) return;
    // Counts the entries before removal, so a list of one is refused. The click has already
    // cleared the box, so it is selected again and the list stays untouched.
    if (bodyTypes_->entries() < 2) {
        xvt_dm_post_warning("At least one body type has to remain selected at all times.");
        box->Select(TRUE);
        return;
    }
    for (std::size_t i = 0; i < bodyTypes_->entries(); ++i) {
        if (CodeAt(*bodyTypes_, i) == code) {
            // removeAt only takes the pointer out of the list, so the entry is deleted here.
            // Leaving at once also avoids going on with an index that no longer fits.
            delete bodyTypes_->removeAt(i);
            return;
        }
    }
}

BOOLEAN xDlgPicker::DoCommand(long command, void* data) {
    // Only the dialog's own boxes and buttons are taken as senders.
    NCheckBox* box = nullptr;
    // Addresses are compared without touching data, whose type depends on the command. With an
    // unknown sender box stays null, and the check commands then do nothing.
    for (NCheckBox* b : bodyBoxes_)
        if (static_cast<void*>(b) == data) box = b;
    switch (command) {
    case kPickChoiceId:
    case kInvertOnId:
        // The choice reaches its variable through the binding on OK.
        return TRUE;
    case kBodyCheckedCmd:
        if (box) BodyChecked(box);
        return TRUE;
    case kBodyUncheckedCmd:
        if (box) BodyUnchecked(box);
        return TRUE;
    case kEditBodyCmd:
        for (NButton* edit : editButtons_) {
            if (static_cast<void*>(edit) != data) continue;
            const RWCString name = Model::sGetBodyName(static_cast<std::int32_t>(edit->GetId() - kEditButtonBase));
            xvt_dm_post_note("Editing of default parameters for %s has not been implemented yet.", name.data());
        }
        return TRUE;
    default: break;
    }
    // Everything else, OK and Cancel included, is left to the base dialog.
    return xPrsDlg::DoCommand(command, data);
}
