// xDlgSearch: the Anomaly Picker's parameter dialog: the common planes and
// plane 3 "Searching Parameters" with a check box per resistive-limit time
// range and per anomaly shape of the program's family (in the family's
// order), the lateral averaging distance and the amplitude threshold.
#pragma once

#include "shell/xPrsDlg.h"

#include <vector>

class xDlgSearch : public xPrsDlg {
public:
    xDlgSearch(CDocument* doc, const CRect& frame, const RWCString& title);

    // 20002 and 20003 are ignored; the rest is the frame's.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

    xPlaneFrame* GetSearchPlane() const { return plane_; }
    const std::vector<NCheckBox*>& GetShapeBoxes() const { return shapeBoxes_; }
    const std::vector<NCheckBox*>& GetTimeRangeBoxes() const { return timeRangeBoxes_; }
    NEditControl* GetAveragingField() const { return averaging_; }
    NEditControl* GetThresholdField() const { return threshold_; }

private:
    void BuildPlane();
    xPlaneFrame* plane_ = nullptr;
    NEditControl* threshold_ = nullptr;
    NEditControl* averaging_ = nullptr;
    std::vector<NCheckBox*> shapeBoxes_;
    std::vector<NCheckBox*> timeRangeBoxes_;
};
