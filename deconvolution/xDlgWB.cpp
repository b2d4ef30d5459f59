/*
 * Builds the "Tau Selection" plane, switches its fields between automatic and manual selection,
 * and guards the number of taus. DoCommand routes the controls' commands and can hold back OK or a
 * change of plane until the count is acceptable. The tau fields are always read in the unit held
 * in unit_, so the text and unit_ have to change together; the record's own unit is written only
 * in Apply.
 */
#include "deconvolution/xDlgWB.h"

#include "core/FileHelpers.h"
#include "numeric/xNumStr.h"
#include "powerpp/shapes.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "xvt/xvt_dm.h"

#include <cstdio>

namespace {

CText* Label(CSubview* parent, const CRect& frame, const char* s) { return xPrsDlg::PlaneText(parent, frame, s); }

RWCString Format(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::vector<RWCString> TimeUnits() {
    RWOrdered list;
    FillTimeUnitList(list);
    std::vector<RWCString> units;
    // The cast relies on FillTimeUnitList putting nothing but RWCollectableString objects into the
    // list. The text is copied, so the result doesn't depend on the list.
    for (std::size_t i = 0; i < list.entries(); ++i) units.push_back(*static_cast<RWCollectableString*>(list[i]));
    return units;
}

} // namespace

xDlgWB::xDlgWB(CDocument* doc, const CRect& frame, const RWCString& title) : xPrsDlg(doc, frame, title) {
    buildTauPlane();
}

xDlgWB::~xDlgWB() = default;

// The stripping and approximation lists get no entries here; the caller fills them through
// GetTauControls or GetApproximationList.
void xDlgWB::buildTauPlane() {
    auto* p = new xPlaneFrame(this, CRect(76, 61, 483, 370));
    p->SetEnvironment(PlaneEnvironment(), FALSE);
    k_.plane = p;
    CText* page = Label(p, CRect(395, 3, 404, 25), "3");
    CText* heading = PlaneTitle(p, "Tau Selection");
    Label(p, CRect(145, 30, 340, 50), "Primary field stripping");
    k_.stripping = new NListButton(p, CRect(37, 30, 140, 150));
    Label(p, CRect(37, 55, 220, 75), "Approxim.Type");
    k_.approximation = new NListButton(p, CRect(222, 55, 327, 175));
    k_.total = new NCheckBox(p, CRect(222, 105, 327, 125), "Total");
    k_.total->Disable();
    k_.automatic = new NCheckBox(p, CRect(37, 105, 125, 125), "Automatic");
    k_.automatic->SetSelectCommand(kAutomaticOnCmd);
    k_.automatic->SetDeselectCommand(kAutomaticOffCmd);
    Label(p, CRect(62, 130, 222, 150), "Early relative error(%)");
    k_.earlyError = new NEditControl(p, CRect(222, 130, 327, 150), "");
    Label(p, CRect(62, 150, 222, 170), "Late relative error(%)");
    k_.lateError = new NEditControl(p, CRect(222, 150, 327, 170), "");
    k_.manual = new NCheckBox(p, CRect(37, 173, 125, 193), "Manual");
    k_.manual->SetSelectCommand(kManualOnCmd);
    k_.manual->SetDeselectCommand(kManualOffCmd);
    Label(p, CRect(62, 191, 222, 211), "Number of TAUs");
    k_.tauCount = new NEditControl(p, CRect(222, 191, 265, 211), "");
    Label(p, CRect(62, 211, 222, 235), "Early Tau");
    k_.earlyTau = new NEditControl(p, CRect(222, 211, 327, 235), "");
    Label(p, CRect(62, 234, 222, 256), "Late Tau");
    k_.lateTau = new NEditControl(p, CRect(222, 235, 327, 259), "");
    Label(p, CRect(37, 265, 200, 287), "Number of Eigenvectors");
    Label(p, CRect(37, 287, 200, 303), "to display");
    k_.eigenvectors = new NEditControl(p, CRect(222, 273, 265, 297), "");
    k_.unit = new NListButton(p, CRect(330, 222, 400, 420));
    k_.unit->IListButton(TimeUnits(), 3);
    k_.unit->SetCommand(kUnitCmd);
    AddPlane(p);
    p->SetId(kTauPlaneId);
    RegisterItem(heading);
    RegisterItem(page);
}

// Makes the two check boxes act as a pair. Unticking "Manual" sends kManualOffCmd, which comes
// here with true and ticks "Automatic", so one of them stays chosen. Automatic opens the two error
// fields, manual the count and both tau limits.
void xDlgWB::SetMode(bool automatic) {
    for (NEditControl* e : {k_.earlyError, k_.lateError}) e->SetEnabled(automatic, TRUE);
    for (NEditControl* e : {k_.tauCount, k_.earlyTau, k_.lateTau}) e->SetEnabled(!automatic, TRUE);
    k_.manual->Select(automatic ? FALSE : TRUE);
    k_.automatic->Select(automatic ? TRUE : FALSE);
    k_.plane->Invalidate();
}

// Takes 20, and refuses 7 as odd and 0 or -4 as not positive. After a refusal the field gets
// validTaus_ back, with the focus and the text selected for retyping. That count is 0 until
// SetValidTauCount or a first accepted entry sets it, so the caller should supply it before the
// dialog runs.
bool xDlgWB::ValidateTauCount() {
    const int n = StringToInt(k_.tauCount->GetTitle().data());
    if (n % 2 != 0 || n < 1) {
        xvt_scr_beep();
        xvt_dm_post_message("Number of taus must be even and positive...please try again.");
        k_.tauCount->SetTitle(Format("%.0f", validTaus_));
        k_.tauCount->SetFocus();
        k_.tauCount->SelectAll();
        return false;
    }
    validTaus_ = n;
    return true;
}

void xDlgWB::SetTimeUnit(RWCString* unit) {
    if (!unit) {
        xvt_dm_post_error("xDlgWB Error: attempt to initialize a time units pointer with NULL");
        return;
    }
    // Only the first call binds a pointer. A later one lends its text to the display, and Apply
    // still writes through the first pointer, which must therefore outlive the dialog.
    if (recordUnit_) {
        ChangeTimeUnit(*unit);
        return;
    }
    recordUnit_ = unit;
    unit_ = *unit;
    // A factor of 1 keeps the numbers and serves to select the unit in the list. The tau fields
    // must already hold values in the record's unit.
    ConvertTaus(1.0f);
}

void xDlgWB::ChangeTimeUnit(const RWCString& unit) {
    if (!recordUnit_) {
        xvt_dm_post_error("xDlgWB Error: dialog time units initialization");
        return;
    }
    // Choosing the shown unit again must not rewrite the fields, since each pass through "%g" can
    // round them.
    if (unit == unit_) return;
    // The factor leads from the old unit to the new one, so it is taken before unit_ is
    // overwritten. If it is 1000, an early tau of 0.05 becomes 50.
    const float factor = TimeUnitFactor(unit_, unit);
    unit_ = unit;
    ConvertTaus(factor);
}

// "%g" keeps six significant digits, so 1.2345678 comes back as 1.23457. A unit that matches no
// entry leaves the list's selection alone.
void xDlgWB::ConvertTaus(float factor) {
    for (NEditControl* e : {k_.earlyTau, k_.lateTau}) {
        if (!e) continue;
        const float v = static_cast<float>(StringToFloat(e->GetTitle().data())) * factor;
        e->SetTitle(Format("%g", v));
    }
    if (!k_.unit) return;
    const std::vector<RWCString> items = k_.unit->GetAllItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == unit_) k_.unit->SelectItem(static_cast<int>(i));
}

void xDlgWB::Apply() {
    xPrsDlg::Apply();
    // Written along with the bound tau values, so that the record's numbers and its unit agree.
    if (recordUnit_) *recordUnit_ = unit_;
}

BOOLEAN xDlgWB::DoCommand(long command, void* data) {
    switch (command) {
    // The count is checked whichever plane is in front and in automatic mode too.
    case kPrsOkCmd:
        if (!ValidateTauCount()) return TRUE;
        return xPrsDlg::DoCommand(command, data);
    case kAutomaticOnCmd:
    case kManualOffCmd: SetMode(true); return TRUE;
    case kAutomaticOffCmd:
    case kManualOnCmd: SetMode(false); return TRUE;
    case kPrsPreviousCmd:
    case kPrsNextCmd:
    case kPlaneSelectCmd:
        // Checked just when the user leaves this plane; choosing it again passes. Returning TRUE
        // without calling the base class keeps the plane in front.
        if (GetCurrentPlane() == k_.plane && data != k_.plane && !ValidateTauCount()) return TRUE;
        return xPrsDlg::DoCommand(command, data);
    case kUnitCmd: {
        if (!k_.unit) return TRUE;
        RWCString unit = k_.unit->GetSelectedText();
        if (unit.length() > 510) unit = unit(0, 510);
        ChangeTimeUnit(unit);
        return TRUE;
    }
    default: return xPrsDlg::DoCommand(command, data);
    }
}
