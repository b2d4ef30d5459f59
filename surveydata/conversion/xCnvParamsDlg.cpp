/*
 * Adds the conversion's own controls to the base dialog and keeps the limits and the message
 * destination in step with the check boxes. The constructor creates the controls and stores their
 * pointers in k_, through which the other methods reach them. A click on a check box enters
 * OnCheckCommand as kCheckCmd and ends in ApplyCheckRule, which reads all four boxes again. The
 * constructor does not apply that rule, so code that sets the boxes has to call ApplyCheckRule
 * afterwards.
 */
#include "surveydata/conversion/xCnvParamsDlg.h"


namespace {
// Callers share one static list, so a later call with another project changes the text behind an
// earlier reference. The order matches the modes SetUpChecks picks by index: screen, file, both.
const std::vector<RWCString>& Destinations(const RWCString& project) {
    // The middle entry names the project's log and is made afresh for
    // every dialog.
    static std::vector<RWCString> list{"Screen", "", "File & Screen"};
    list[1] = "File - <" + project + ".err>";
    return list;
}
} // namespace

// The position is the grade: FinishOutput skips smoothing for grade 0, so "No Smoothing" has to
// stay first.
const std::vector<RWCString>& xCnvParamsDlg::SmoothingGrades() {
    static const std::vector<RWCString> grades{"No Smoothing", "Auto Defined", "Significant"};
    return grades;
}

xCnvParamsDlg::xCnvParamsDlg(CDocument* doc, const RWCString& title, const RWCString& projectName)
    : xPrsDlg(doc, CRect(0, 0, 634, 458), title) {
    // The display plane gets the manual selection of the lines to draw.
    Controls& c = GetControls();
    k_.selectManually = new NCheckBox(c.displayPlane, CRect(12, 304, 300, 322), "Select lines to display manually");
    k_.selectManually->SetId(2);
    // The plane's card grows to hold the check box below its other content.
    const CRect card = c.displayPlane->GetFrame();
    // 322 is the check box's lower edge within the card and 5 the margin. A card from 40 to 350
    // grows to 367; one reaching 400 stays as it is.
    const float bottom = card.top + 322 + 5;
    if (card.bottom < bottom) c.displayPlane->DoSize(CRect(card.left, card.top, card.right, bottom));

    auto* p = new xPlaneFrame(this, CRect(76, 61, 483, 370));
    p->SetEnvironment(PlaneEnvironment(), FALSE);
    p->SetId(3);
    k_.plane = p;
    RegisterItem(PlaneTitle(p, "Error Checking"));
    RegisterItem(PlaneText(p, CRect(395, 3, 404, 25), "3"));
    PlaneText(p, CRect(220, 59, 353, 81), "Max.Differences");
    const char* names[4] = {"X (east)", "Y (north)", "Altitude", "Fiducial"};
    const CRect boxes[4] = {CRect(84, 82, 197, 106), CRect(84, 117, 200, 139), CRect(84, 147, 199, 173),
                            CRect(84, 182, 164, 203)};
    const CRect edits[4] = {CRect(244, 86, 324, 110), CRect(244, 118, 324, 142), CRect(244, 153, 324, 177),
                            CRect(244, 185, 324, 209)};
    // The index ties a check box to its limit, so names, boxes and edits must keep one order.
    for (int i = 0; i < 4; ++i) {
        k_.check[i] = new NCheckBox(p, boxes[i], names[i]);
        // Selecting and deselecting send the same command, as the handler reads the new state from
        // the box itself.
        k_.check[i]->SetSelectCommand(kCheckCmd);
        k_.check[i]->SetDeselectCommand(kCheckCmd);
        k_.check[i]->SetId(3);
        k_.limit[i] = new NEditControl(p, edits[i], "");
        k_.limit[i]->SetId(3);
    }
    PlaneText(p, CRect(29, 245, 219, 267), "Direct Error Messages to");
    k_.destination = new NListButton(p, CRect(221, 245, 390, 330));
    k_.destination->IListButton(Destinations(projectName), 1);
    k_.destination->SetId(3);
    PlaneText(p, CRect(29, 272, 219, 292), "Smoothing Grade");
    k_.smoothing = new NListButton(p, CRect(221, 272, 390, 350));
    k_.smoothing->IListButton(SmoothingGrades(), 0);
    k_.smoothing->SetId(3);
    AddPlane(p);
}

// With only Altitude selected, limit[2] and the destination are enabled and the other three limits
// disabled. The smoothing grade does not depend on the checks.
void xCnvParamsDlg::ApplyCheckRule() {
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const bool on = k_.check[i]->IsSelected();
        any |= on;
        if (on)
            k_.limit[i]->Enable();
        else
            k_.limit[i]->Disable();
    }
    if (any)
        k_.destination->Enable();
    else
        k_.destination->Disable();
}

// The boxes keep their selection. A later ApplyCheckRule would enable the limits of selected boxes
// again, so this has to come last.
void xCnvParamsDlg::DisableChecks() {
    for (int i = 0; i < 4; ++i) {
        k_.check[i]->Disable();
        k_.limit[i]->Disable();
    }
    k_.destination->Disable();
    k_.smoothing->Disable();
    CEnvironment grey = PlaneEnvironment();
    grey.SetForegroundColor(COLOR_GRAY);
    grey.SetPenColor(COLOR_GRAY);
    k_.plane->SetEnvironment(grey, TRUE);
}

BOOLEAN xCnvParamsDlg::OnCheckCommand(long command, CView* control) {
    if (command != kCheckCmd) return xPrsDlg::OnCheckCommand(command, control);
    // The command number alone does not decide: a control that is not one of the four goes to the
    // base class.
    for (int i = 0; i < 4; ++i)
        if (control == k_.check[i]) {
            ApplyCheckRule();
            return TRUE;
        }
    return xPrsDlg::OnCheckCommand(command, control);
}

BOOLEAN xCnvParamsDlg::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == 20003) return TRUE;
    return xPrsDlg::DoMenuCommand(tag, shift, control);
}

BOOLEAN xCnvParamsDlg::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (event == 20003) return TRUE;
    return xPrsDlg::DoUpdateModel(controllerId, event, value);
}
