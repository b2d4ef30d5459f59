// The parameter dialog of the Deconvolution: the two planes of every
// process dialog and the "Fitting Parameters" plane. The algorithm chosen
// decides which constraint fields are open (the L1 fitters take no
// smoothing, no min length and no primary-field term); asking for the
// background with a smoothing of 0.15 or less is warned about; the
// weighting list asks for the power of time or the noise multiple, which
// it stores at once.
#pragma once

#include "shell/xPrsDlg.h"

#include <cstdint>

class CRadioGroup;
class CText;
class xComponentMatrices;

class xDlgFit : public xPrsDlg {
public:
    static constexpr long kWeightingCmd = 2900;
    static constexpr long kPlsCmd = 2901;
    static constexpr long kSmoothingLeftCmd = 2902;
    static constexpr long kBackgroundCmd = 2903;
    static constexpr long kNoMinLengthCmd = 2904;
    static constexpr long kL1Cmd = 2905;
    static constexpr long kL1PositiveCmd = 2906;
    static constexpr long kPrimaryOnCmd = 2907;
    static constexpr long kPrimaryOffCmd = 2908;
    static constexpr long kPls2Cmd = 2909;
    // The plane's view identifier: a change there adds 2 to the result word.
    static constexpr long kFitPlaneId = 2;

    struct FitControls {
        xPlaneFrame* plane = nullptr;
        NCheckBox* primary = nullptr;
        NCheckBox* ascii = nullptr;
        NEditControl* tolerance = nullptr;
        NListButton* normalization = nullptr;
        CRadioGroup* algorithm = nullptr;
        NCheckBox* selectLines = nullptr;
        NListButton* weighting = nullptr;
        NEditControl* smoothing = nullptr;
        NCheckBox* background = nullptr;
        NEditControl* minLength = nullptr;
    };
    // The algorithm codes of the buttons, in the group's order.
    static constexpr std::int32_t kButtonCodes[3] = {2, 16, 128};

    xDlgFit(CDocument* doc, const CRect& frame, const RWCString& title);
    ~xDlgFit() override;

    FitControls& GetFitControls() { return k_; }
    void SetWeightParameterRef(float* p) { weightParameter_ = p; }
    void SetComponentMatricesRef(xComponentMatrices* m) { matrices_ = m; }

    // Issues the command of the algorithm button now selected, so that the
    // fields match it.
    void ApplyAlgorithmButton();
    void CheckSmoothing();
    void EditWeighting();
    // The weighting-function window over the component matrices, modal.
    void EditWeightingFunctions();

    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    void buildFitPlane();
    void enablePlane(bool minLength, bool smoothing, bool primary);
    void prompt(const RWCString& text);

    FitControls k_;
    float* weightParameter_ = nullptr;
    xComponentMatrices* matrices_ = nullptr;
};
