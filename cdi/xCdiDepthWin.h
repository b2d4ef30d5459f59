// xCdiDepthWin: the small modal window "CDI depth" that asks whether the
// cross-component analysis uses the fixed logarithmic depth levels (1 to
// 2000 m) in place of levels from the maximum depth and the resolution.
// "Done" writes the box into the bound flag; closing any other way leaves
// the flag as it was.
#pragma once

#include "ui/xDoneHelpWin.h"

#include <cstdint>

class xCdiDepthWin : public xDoneHelpWin {
public:
    static const char* const kExplanation;

    xCdiDepthWin(CDocument* doc, const CRect& frame, const RWCString& title);
    ~xCdiDepthWin() override;

    // Remembers the flag and shows it in the box.
    void SetFlag(std::int32_t* flag);
    // 18 ("Done") stores the box into the flag, then every command goes to
    // the base (18 closes).
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

    NCheckBox* GetBox() const { return box_; }

private:
    NCheckBox* box_ = nullptr;
    std::int32_t* flag_ = nullptr;
};
