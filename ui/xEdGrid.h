// xEdGrid: a float matrix as a table of edit fields, with optional row and
// column labels beside and above it, that writes the edited numbers back.
// Cell (r, c) shows element (first row + r, first column + c); −32767 shows
// as an empty cell. Numbers below a million in magnitude are shown with
// "%g", larger ones with "%14.2f" (blanks stripped).
//
// Reading back keeps every element whose cell the user left as it was
// filled (a missing value stays missing, and no element is rounded by its
// text); an edited cell gives the number its text starts with (0 when none,
// a cleared cell included).
#pragma once

#include "powerpp/grid.h"
#include "powerpp/native.h"

#include <vector>

class FloatMatrix;
class RWOrdered;

class xEdGrid : public CFixedGrid {
    PP_DECLARE_TYPE(xEdGrid)
public:
    static constexpr float kCellWidth = 96;
    static constexpr float kCellHeight = 24;

    // The setting is the grid editor's (3) and kept.
    xEdGrid(CSubview* enclosure, const CRect& frame, int rows, int cols, int setting = 0);
    ~xEdGrid() override;

    void FillWithLabels(const FloatMatrix& m, const RWOrdered& rowLabels, const RWOrdered& colLabels);
    void FillFromMatrix(const FloatMatrix& m);
    void DrawLabels(const RWOrdered& rowLabels, const RWOrdered& colLabels);
    void SetCellFloat(float value, int row, int col, const RWCString& format);
    void SetCellText(const RWCString& text, int row, int col);
    float GetCellValue(int row, int col) const;
    // Writes the edited cells into the matrix; TRUE when an element changed.
    short ReadMatrix(FloatMatrix& m) const;
    NEditControl* GetCell(int row, int col) const;
    const RWCString& GetFormat() const { return format_; }

    // Every command goes to the enclosure.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    void DrawRowLabels(const RWOrdered& labels);
    void DrawColLabels(const RWOrdered& labels);
    RWCString format_ = "%12.5g";
    // The text each cell was filled with.
    std::vector<RWCString> filled_;
    int setting_;
};
