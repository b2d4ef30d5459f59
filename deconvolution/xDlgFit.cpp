/*
 * Builds the "Fitting Parameters" plane and keeps its fields in step with the user's choices. Its
 * command-bearing controls send an identifier to DoCommand, which opens or closes constraint
 * fields, checks the smoothing or starts a weighting prompt; a command it doesn't know goes on to
 * xPrsDlg. The weighting number and the component matrices are reached through pointers that the
 * caller sets before the dialog runs, and with a null pointer the matching editor does nothing.
 */
#include "deconvolution/xDlgFit.h"

#include "numeric/xNumStr.h"
#include "core/xReport.h"
#include "powerpp/shapes.h"
#include "deconvolution/engine/xComponentMatrices.h"
#include "deconvolution/xErrWeightFuncDlg.h"
#include "ui/xTdiTable.h"
#include "xvt/xvt_dm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
CText* Label(CSubview* parent, const CRect& frame, const char* s) { return xPrsDlg::PlaneText(parent, frame, s); }
} // namespace

xDlgFit::xDlgFit(CDocument* doc, const CRect& frame, const RWCString& title) : xPrsDlg(doc, frame, title) {
    buildFitPlane();
}

xDlgFit::~xDlgFit() = default;

void xDlgFit::buildFitPlane() {
    auto* p = new xPlaneFrame(this, CRect(76, 60, 484, 370));
    p->SetEnvironment(PlaneEnvironment(), FALSE);
    k_.plane = p;
    CText* page = Label(p, CRect(395, 4, 403, 21), "3");
    CText* heading = PlaneTitle(p, "Fitting Parameters");
    Label(p, CRect(10, 60, 200, 78), "Algorithm Selection");
    Label(p, CRect(203, 60, 398, 78), "Parameters Selection");
    k_.primary = new NCheckBox(p, CRect(20, 30, 190, 55), "Primary / Mu fit");
    k_.primary->SetSelectCommand(kPrimaryOnCmd);
    k_.primary->SetDeselectCommand(kPrimaryOffCmd);
    k_.algorithm = new CRadioGroup(p, CRect(10, 78, 200, 193));
    // The order here is shared with kButtonCodes, through which the caller turns a button's
    // position into an algorithm code: position 1 is "L1 Positivity", sends kL1PositiveCmd and
    // stands for code 16. A button added or moved must be changed in all three arrays and in the
    // loops bounded by 3.
    const char* titles[3] = {"L1 Min Error", "L1 Positivity", "PLS"};
    const long commands[3] = {kL1Cmd, kL1PositiveCmd, kPlsCmd};
    for (int i = 0; i < 3; ++i) {
        NRadioButton* b = k_.algorithm->AddButton(CRect(4, 4 + 28 * i, 180, 28 + 28 * i), titles[i]);
        b->SetCommand(commands[i]);
    }
    k_.smoothing = new NEditControl(p, CRect(208, 88, 253, 110), "");
    Label(p, CRect(256, 94, 396, 116), "Smoothing (0-0.5)");
    k_.minLength = new NEditControl(p, CRect(208, 112, 253, 135), "");
    Label(p, CRect(256, 118, 396, 140), "Min. length (0-0.5)");
    // The check runs when the focus leaves the field, not at each keystroke. Ticking the
    // background box runs the same check, so the warning comes whichever of the two is set last.
    k_.smoothing->SetFocusCommands(NULLcmd, kSmoothingLeftCmd);
    k_.background = new NCheckBox(p, CRect(20, 195, 245, 215), "Calculate background");
    k_.background->SetSelectCommand(kBackgroundCmd);
    k_.ascii = new NCheckBox(p, CRect(255, 195, 370, 215), "Save in ASCII");
    Label(p, CRect(20, 215, 185, 234), "Normalization");
    Label(p, CRect(240, 215, 360, 234), "Error tolerance");
    k_.tolerance = new NEditControl(p, CRect(240, 234, 361, 258), "");
    k_.normalization = new NListButton(p, CRect(20, 234, 222, 308));
    k_.normalization->IListButton(std::vector<RWCString>{"By Absolute Maximum", "By Earliest Channel"});
    k_.selectLines = new NCheckBox(p, CRect(20, 260, 371, 283), "Select line to deconvolve");
    Label(p, CRect(20, 283, 185, 303), "Error Weighting:");
    k_.weighting = new NListButton(p, CRect(190, 283, 391, 393));
    k_.weighting->IListButton(std::vector<RWCString>{"No Weighting", "Power of time", "Noise estimate", "User defined"});
    k_.weighting->SetCommand(kWeightingCmd);
    AddPlane(p);
    p->SetId(kFitPlaneId);
    RegisterItem(heading);
    RegisterItem(page);
}

// The flags open (true) or close three fields: the PLS commands open all of them, the L1 commands
// close all of them, and kNoMinLengthCmd closes just the min. length. No value is altered, so a
// closed field keeps its text.
void xDlgFit::enablePlane(bool minLength, bool smoothing, bool primary) {
    k_.minLength->SetEnabled(minLength, TRUE);
    k_.smoothing->SetEnabled(smoothing, TRUE);
    k_.primary->SetEnabled(primary, TRUE);
    k_.plane->Invalidate();
}

// With no button selected the index falls outside 0 to 2 and the fields stay as they are. That
// happens for a stored algorithm that has no button.
void xDlgFit::ApplyAlgorithmButton() {
    const int i = k_.algorithm->GetSelectedButton();
    if (i >= 0 && i < 3) DoCommand(k_.algorithm->GetButton(i)->GetCommand());
}

// Warns without changing either control. A closed smoothing field is passed over, so choosing an
// L1 algorithm also silences the warning. The limit itself counts as too low: 0.15 with the
// background ticked warns, 0.2 does not.
void xDlgFit::CheckSmoothing() {
    if (!k_.smoothing || !k_.smoothing->IsEnabled()) return;
    const double s = StringToFloat(k_.smoothing->GetTitle().data());
    if (s <= 0.15 && k_.background->IsSelected())
        xvt_dm_post_error("Background can be calculated correctly only with smoothing > 0.15");
}

void xDlgFit::prompt(const RWCString& text) {
    if (!weightParameter_) return;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%5.2e", static_cast<double>(*weightParameter_));
    // One byte more than the length given to the prompt, and filled with zeros, so the text stays
    // terminated at full length.
    char buf[81] = {};
    if (!xvt_dm_post_string_prompt(text.data(), shown, buf, 80)) return;
    // The parameter goes straight into the record: one that is not a number
    // is refused and the previous one kept.
    const float v = static_cast<float>(StringToFloat(buf));
    if (!std::isfinite(v)) {
        xvt_dm_post_error("Invalid weighting value. Should be a number.");
        return;
    }
    *weightParameter_ = v;
}

// The list position is also the stored weighting code, 0 to 3. Positions 1 and 2 edit the same
// number, so what was entered as a power of time comes up again as N when the user changes to the
// noise estimate. Position 0 needs no input.
void xDlgFit::EditWeighting() {
    switch (k_.weighting->GetSelectPosition()) {
    case 1: prompt("Power N of time or Inverse power of frequency. Enter 0.5 for SQRT"); break;
    case 2:
        prompt("Data dependent! This weighting function gives different priorities to "
               "different amplitudes. Effect of amplitudes lower and higher than N*noise level will "
               "be reduced as 1/Ampl"
               "Please insert a value for N = (usually between 2 and 10)");
        break;
    case 3: EditWeightingFunctions(); break;
    default: break;
    }
}

void xDlgFit::EditWeightingFunctions() {
    if (!matrices_) return;
    auto* dialog = new xErrWeightFuncDlg(GetDocument(), CRect(50, 50, 550, 250));
    // A page has to exist before its matrix can be bound, because the table is made on it; a
    // component that gets no page is left out. The dialog works on the matrices themselves, so
    // none may be replaced while it is open.
    for (const auto& [id, m] : matrices_->Entries())
        if (xTdiTable* table = dialog->AddComponentPage(id)) dialog->BindMatrix(table, m.get());
    dialog->DoModal();
}

BOOLEAN xDlgFit::DoCommand(long command, void* data) {
    switch (command) {
    case kWeightingCmd: EditWeighting(); return TRUE;
    case kPlsCmd:
    case kPls2Cmd: enablePlane(true, true, true); return TRUE;
    case kSmoothingLeftCmd:
    case kBackgroundCmd: CheckSmoothing(); return TRUE;
    case kNoMinLengthCmd: enablePlane(false, true, true); return TRUE;
    case kL1Cmd:
    case kL1PositiveCmd: enablePlane(false, false, false); return TRUE;
    case kPrimaryOnCmd:
    case kPrimaryOffCmd: return TRUE;   // no primary/mu percent field
    case 20002:
    case NULLcmd: return TRUE;
    default: return xPrsDlg::DoCommand(command, data);
    }
}
