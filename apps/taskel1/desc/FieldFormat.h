// The data format of the survey's ASCII files as the "Data Field Format"
// dialog defines it, without its window: the example-file parse into a
// grid, the field list, the assignment checks, the next channel name and
// the mapping of the assignment row into the descriptor; and the General
// page's completeness check. Messages and questions go through the
// framework's message box.
#pragma once

#include "apps/taskel1/desc/DescriptorData.h"

#include "mfc/types.h"

#include <array>
#include <string>
#include <vector>

namespace taskel1 {

// At most this many lines of an example file are read.
inline constexpr int kMaxExampleLines = 100;
// A line is cut after kMaxLineLength characters, so a record holds at
// most this many items, and the grid at most this many columns.
inline constexpr int kMaxColumns = 2048;

inline constexpr mfc::COLORREF kBlack = mfc::RGB(0, 0, 0);
inline constexpr mfc::COLORREF kBlue = mfc::RGB(0, 0, 255);

// The grid of the dialog: row 0 is the assignment row, rows 1 and below the
// example file's lines; columns from 0. Headings are row -1 (the column
// heading) and column -1 (the row heading).
class FormatGrid {
public:
    virtual ~FormatGrid() = default;
    virtual void SuspendDrawing() = 0;
    // Resumes drawing and redraws.
    virtual void ResumeDrawing() = 0;
    virtual void SetColumnCount(int n) = 0;
    virtual int ColumnCount() const = 0;
    virtual void SetRowCount(int n) = 0;
    virtual int RowCount() const = 0;
    virtual std::string Text(int col, int row) const = 0;
    // A read-only cell of the example file.
    virtual void SetLineCell(int col, int row, const std::string& text, mfc::COLORREF colour) = 0;
    virtual void SetTextColour(int col, int row, mfc::COLORREF colour) = 0;
    virtual void ClearCell(int col, int row) = 0;
    // A heading: col -1 for a row's, row -1 for a column's (centred).
    virtual void SetHeading(int col, int row, const std::string& text) = 0;
    // Makes the cell (col, 0) an editable drop-down cell of the choices
    // (one per line) with a thick border, showing text.
    virtual void SetAssignmentCell(int col, const std::string& choices, const std::string& text) = 0;
    virtual void SetAssignmentText(int col, const std::string& text) = 0;
};

// What the dialog holds while it parses: its edit boxes as typed and the
// check box.
struct FormatFields {
    std::string fileName;
    std::string items;
    std::string commentLines;
    int geosoft = 0;
};

// The choices of the assignment row, each followed by "\n".
std::string FieldList(bool freqDomain, const std::array<int, kCombinations>& counts);

// Sets the grid's columns to n (bounded to kMaxColumns), their headings,
// and makes every assignment cell from the first empty one on a "-"
// drop-down of the field list.
void SetUpColumns(FormatGrid& grid, int n, const std::string& fieldList);

// Parses the head of the example file into the grid. The file name is
// looked up as written, else beside the descriptor (descriptorFolder).
// False when the file could not be opened (after its message): the
// caller focuses the file name box.
bool ParseExampleFile(FormatFields& fields, FormatGrid& grid, const std::string& fieldList,
                      const std::string& descriptorFolder);

// The whole number a box holds (digits only; beyond 32 bits the largest);
// def when it is empty.
std::int32_t BoxNumber(const std::string& text, std::int32_t def);

// The cell names of the assignment row without empty ones and "-".
std::vector<std::string> AssignedNames(const FormatGrid& grid);

// "\rERROR: ..." lines for the channels of the component with prefix P
// whose numbers 1..n are not among the names (empty when none of its
// channels is assigned).
std::string ListMissing(const std::string& prefix, const std::vector<std::string>& names, int n);

// The checks of OK: true to go on (nothing found, or the user chose not to
// fix what was found), false to stay in the dialog. counts are those the
// dialog was run with: the windows or frequencies of the list each
// component uses (slot 0's when all share it), 0 for one not in use.
bool CheckFields(const std::vector<std::string>& names, bool geosoft, bool freqDomain,
                 const std::array<int, kCombinations>& counts);

// The name the next assignment cell receives when the current cell moves
// right from a channel name; empty when none.
std::string NextChannelName(const std::string& old, bool freqDomain, const std::array<int, kCombinations>& counts);

// Writes the dialog's fields and assignment row into the descriptor (the
// dialog's OK): every position is assigned afresh from the row, a channel
// only within its table. True when blanks in user field names became "_".
bool StoreFormat(const FormatFields& fields, const FormatGrid& grid, bool freqDomain, DescriptorData& d);

// The assignment the descriptor stores, shown in row 0 of a grid of n
// columns (positions outside 1..n are not shown); shared: all components
// use slot 0.
void ShowStoredAssignment(const DescriptorData& d, bool freqDomain, bool shared, int n, FormatGrid& grid);

// The General page's completeness check: the problems, each beginning with
// "\r", in the order the page lists them.
struct CompletenessInput {
    bool freqDomain = false;
    bool shared = false;
    std::array<int, kCombinations> checked{};
    bool hasDataFormat = false;
    // The six values of the geometry slot that the Geometry page shows
    // (transmitter x, y, z, receiver offset x, y, z).
    std::array<double, 6> geometry{};
};
std::string CompletenessProblems(const DescriptorData& d, const CompletenessInput& in);

} // namespace taskel1
