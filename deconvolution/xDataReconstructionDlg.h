// xDataReconstructionDlg: the small modal window in which the user asks the
// Deconvolution for a data reconstruction. It holds an option word that
// starts at 1; its two check boxes toggle bit 2 ("Select different Wave
// Basis functions") and bit 4 ("Draw reconstructed data"). The caller reads
// the word after the window has closed.
#pragma once

#include "ui/xAppWin.h"

#include <cstdint>

class NCheckBox;

class xDataReconstructionDlg : public xAppWin {
public:
    static constexpr long kOtherBasisCmd = 2;
    static constexpr long kDrawCmd = 4;

    // Centred on the screen, 500 by 100, titled "Dialog", with its text and
    // both boxes; the option word is the caller's.
    explicit xDataReconstructionDlg(std::int32_t* options);

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    NCheckBox* GetBasisBox() const { return basis_; }
    NCheckBox* GetDrawBox() const { return draw_; }

    // Runs the window modally over a word that starts at 1 and returns it.
    static std::int32_t Ask();

private:
    std::int32_t* options_;
    NCheckBox* basis_ = nullptr;
    NCheckBox* draw_ = nullptr;
};
