// xCDIUnitsWin: the "Select DB output" window of the Geosoft database
// output: three check boxes choose the units written (bit 1 conductivity
// in milliSiemens, 2 in Siemens, 4 resistivity in ohm-metres); closing the
// window writes the chosen bits into the bound bit set.
#pragma once

#include "ui/xDoneHelpWin.h"

#include <cstdint>

class xCDIUnitsWin : public xDoneHelpWin {
public:
    static constexpr long kOnlyMilliSiemens = 30044;
    static constexpr long kOnlySiemens = 30045;
    static constexpr long kOnlyOhmMetres = 30046;

    xCDIUnitsWin(CDocument* doc, const CRect& frame, const RWCString& title);

    // Selects the boxes whose bits are set; closing writes the bits back.
    void Bind(std::int32_t* units);
    // 18 writes the selected boxes' bits and closes; 30044, 30045 and 30046
    // deselect the two other boxes.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

    NCheckBox* GetBox(int i) const { return boxes_[i]; }

private:
    NCheckBox* boxes_[3] = {};
    std::int32_t* units_ = nullptr;
};
