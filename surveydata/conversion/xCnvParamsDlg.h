// xCnvParamsDlg: the conversion's parameter dialog: the two planes of
// every process, the check box "Select lines to display manually" on the
// display plane, and the third plane "Error Checking" (the four checks and
// their limits, where messages go, the smoothing grade). A check box turns
// its limit on or off; the destination list is on while any check is.
#pragma once

#include "shell/xPrsDlg.h"

class xCnvParamsDlg : public xPrsDlg {
public:
    static constexpr long kCheckCmd = 34;

    struct CheckControls {
        xPlaneFrame* plane = nullptr;
        NCheckBox* check[4] = {};       // X, Y, altitude, FID
        NEditControl* limit[4] = {};
        NListButton* destination = nullptr;
        NListButton* smoothing = nullptr;
        NCheckBox* selectManually = nullptr;
    };

    xCnvParamsDlg(CDocument* doc, const RWCString& title, const RWCString& projectName);

    CheckControls& GetCheckControls() { return k_; }
    // Applies the check-box rule to every check box.
    void ApplyCheckRule();
    // Draws the plane and its controls grey and unusable.
    void DisableChecks();

    BOOLEAN OnCheckCommand(long command, CView* control) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

    static const std::vector<RWCString>& SmoothingGrades();

private:
    CheckControls k_;
};
