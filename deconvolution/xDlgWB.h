// The parameter dialog of the wave-basis process: the two planes of every
// process dialog and the "Tau Selection" plane. It enables the fields of
// automatic or manual tau selection, accepts only an even, positive number
// of taus, and shows the tau range in the unit chosen in its unit list; the
// record's unit and taus change only when the dialog is accepted.
#pragma once

#include "shell/xPrsDlg.h"

#include <cstdint>

class CText;

class xDlgWB : public xPrsDlg {
public:
    // Commands of the plane's controls.
    static constexpr long kAutomaticOnCmd = 48;
    static constexpr long kAutomaticOffCmd = 22;
    static constexpr long kManualOnCmd = 75;
    static constexpr long kManualOffCmd = 59;
    static constexpr long kUnitCmd = 1000;
    // The Tau Selection plane's view identifier: a change there adds 4 to
    // the result word.
    static constexpr long kTauPlaneId = 4;

    struct TauControls {
        xPlaneFrame* plane = nullptr;
        NEditControl* earlyError = nullptr;
        NEditControl* eigenvectors = nullptr;
        NEditControl* lateError = nullptr;
        NEditControl* tauCount = nullptr;
        NEditControl* earlyTau = nullptr;
        NEditControl* lateTau = nullptr;
        NCheckBox* manual = nullptr;
        NCheckBox* automatic = nullptr;
        NListButton* stripping = nullptr;
        NCheckBox* total = nullptr;
        NListButton* approximation = nullptr;
        NListButton* unit = nullptr;
    };

    xDlgWB(CDocument* doc, const CRect& frame, const RWCString& title);
    ~xDlgWB() override;

    TauControls& GetTauControls() { return k_; }
    NListButton* GetApproximationList() const { return k_.approximation; }
    void SetValidTauCount(std::int32_t n) { validTaus_ = n; }
    std::int32_t GetValidTauCount() const { return validTaus_; }
    // Binds the record's unit: the first call shows the taus in it; a later
    // one changes the shown unit as the unit list does.
    void SetTimeUnit(RWCString* unit);
    void ChangeTimeUnit(const RWCString& unit);
    const RWCString& GetShownUnit() const { return unit_; }
    // Multiplies both tau fields by the factor ("%g") and selects the unit.
    void ConvertTaus(float factor);
    void SetMode(bool automatic);
    // False (after the message, with the last valid count back in the field)
    // for an odd or non-positive count.
    bool ValidateTauCount();

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // The bound values and, with them, the shown unit into the record.
    void Apply() override;

private:
    void buildTauPlane();

    TauControls k_;
    std::int32_t validTaus_ = 0;
    RWCString* recordUnit_ = nullptr;
    RWCString unit_;
};
