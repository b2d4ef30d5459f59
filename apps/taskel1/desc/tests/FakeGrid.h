// A grid in memory for the data format's window-free code.
#pragma once

#include "apps/taskel1/desc/FieldFormat.h"

#include <map>
#include <utility>

namespace taskel1::test {

// Keeps a FormatGrid in two sparse maps, one of cells and one of headings, so the format code can
// run without a window and its result can be read from the public fields. A cell that was not
// written reads as an empty string. Writing a line or assignment cell and clearing a cell go
// through Check, so the column and row counts must be set first.
class FakeGrid : public FormatGrid {
public:
    struct Cell {
        std::string text;
        mfc::COLORREF colour = 0;
        bool assignment = false;
        std::string choices;
    };
    // Counts up here and down in ResumeDrawing, so balanced calls bring it back to 0.
    void SuspendDrawing() override { ++suspended; }
    void ResumeDrawing() override { --suspended; }
    void SetColumnCount(int n) override {
        cols = n;
        // Erasing yields the next valid iterator. Cells dropped here stay gone when the grid grows
        // again; headings are kept.
        for (auto it = cells.begin(); it != cells.end();) it = it->first.first >= n ? cells.erase(it) : std::next(it);
    }
    int ColumnCount() const override { return cols; }
    void SetRowCount(int n) override {
        rows = n;
        for (auto it = cells.begin(); it != cells.end();) it = it->first.second >= n ? cells.erase(it) : std::next(it);
    }
    int RowCount() const override { return rows; }
    std::string Text(int c, int r) const override {
        auto it = cells.find({c, r});
        return it == cells.end() ? std::string() : it->second.text;
    }
    void SetLineCell(int c, int r, const std::string& t, mfc::COLORREF colour) override {
        Check(c, r);
        cells[{c, r}] = Cell{t, colour, false, {}};
    }
    // Goes round Check: operator[] creates an empty cell where none is stored.
    void SetTextColour(int c, int r, mfc::COLORREF colour) override { cells[{c, r}].colour = colour; }
    void ClearCell(int c, int r) override {
        Check(c, r);
        cells.erase({c, r});
    }
    void SetHeading(int c, int r, const std::string& t) override { headings[{c, r}] = t; }
    void SetAssignmentCell(int c, const std::string& choices, const std::string& t) override {
        Check(c, 0);
        cells[{c, 0}] = Cell{t, 0, true, choices};
    }
    void SetAssignmentText(int c, const std::string& t) override {
        Check(c, 0);
        cells[{c, 0}].text = t;
    }
    void Check(int c, int r) const {
        if (c < 0 || c >= cols || r < 0 || r >= rows) throw std::out_of_range("cell outside the grid");
    }
    int cols = 0, rows = 0, suspended = 0;
    std::map<std::pair<int, int>, Cell> cells;
    std::map<std::pair<int, int>, std::string> headings;
};

} // namespace taskel1::test
