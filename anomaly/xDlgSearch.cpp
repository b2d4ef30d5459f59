/*
 * Builds the search plane of the picker's parameter dialog and hands its controls to callers
 * through getters; no parameter value is read or written here. BuildPlane runs once from the
 * constructor and walks the program's anomaly family twice, first for time ranges and then for
 * shapes, so the check boxes follow whatever the family offers.
 */
#include "anomaly/xDlgSearch.h"

#include "anomaly/engine/xAnmFamily.h"

namespace {
CText* Label(CSubview* parent, const CRect& frame, const char* s) { return xPrsDlg::PlaneText(parent, frame, s); }
} // namespace

xDlgSearch::xDlgSearch(CDocument* doc, const CRect& frame, const RWCString& title) : xPrsDlg(doc, frame, title) {
    BuildPlane();
}

void xDlgSearch::BuildPlane() {
    plane_ = new xPlaneFrame(this, CRect(76, 61, 483, 370));
    plane_->SetEnvironment(PlaneEnvironment(), FALSE);
    CText* number = Label(plane_, CRect(395, 3, 404, 25), "3");
    CText* title = PlaneTitle(plane_, "Searching Parameters");
    Label(plane_, CRect(31, 118, 184, 135), "Resistive Limit Range");
    xAnmFamily& family = TheAnmFamily();
    // Each walk of the family starts with a Reset and ends at the first 0 it returns.
    family.Reset();
    float top = 147;
    // Rows are 32 apart, so the tops run 147, 179, 211; box i stands for the i-th range the family
    // returned.
    for (std::int32_t t = family.NextTimeRange(); t != 0; t = family.NextTimeRange(), top += 32)
        timeRangeBoxes_.push_back(new NCheckBox(plane_, CRect(55, top, 124, top + 26), AnomalyTypeName(t)));
    Label(plane_, CRect(200, 118, 305, 135), "Anomaly Shape");
    family.Reset();
    top = 147;
    for (std::int32_t s = family.Next(); s != 0; s = family.Next(), top += 32)
        shapeBoxes_.push_back(new NCheckBox(plane_, CRect(216, top, 285, top + 26), AnomalyTypeName(s)));
    family.Reset();
    Label(plane_, CRect(21, 56, 244, 73), "Lateral Averaging Distance");
    Label(plane_, CRect(337, 55, 396, 72), "metres");
    averaging_ = new NEditControl(plane_, CRect(253, 52, 333, 76), "");
    Label(plane_, CRect(21, 82, 244, 100), "Ignore anomalies with amplitude <");
    Label(plane_, CRect(337, 81, 396, 99), "% of Max");
    threshold_ = new NEditControl(plane_, CRect(253, 78, 333, 102), "");
    AddPlane(plane_);
    RegisterItem(title);
    RegisterItem(number);
}

BOOLEAN xDlgSearch::DoCommand(long command, void* data) {
    if (command == 20002 || command == 20003) return TRUE;
    return xPrsDlg::DoCommand(command, data);
}
