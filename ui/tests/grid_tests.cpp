// The editable grid, the text grid, the spreadsheet grid and its sub-view.
#include "ui/xEdGrid.h"
#include "ui/xSheetWin.h"
#include "ui/xTxtGrd.h"

#include "numeric/FloatMatrix.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"

#include "testsupport.h"

#include <cmath>
#include <limits>
#include <vector>

using pp::test::AppFixture;

namespace {

// Marks a cell that has no value. A float holds -32767 exactly, so the tests can compare with it
// directly.
constexpr float kMissing = -32767.0f;

// Parent of the grids under test. It keeps what they send, so that a test can compare whole
// command lists, and it answers TRUE to whatever arrives, so no command is handed on from here.
class Panel : public CSubview {
public:
    using CSubview::CSubview;
    BOOLEAN DoCommand(long c, void* data) override {
        // The data of this command is the sender's point. It is copied, so the list does not
        // depend on how long that point lives. Enter and leave commands are dropped, because mouse
        // traffic would upset the exact comparisons of the command lists.
        if (c == kGridOriginCmd) origins.push_back(*static_cast<CPoint*>(data));
        else if (c != ENTERcmd && c != LEAVEcmd) commands.push_back(c);
        return TRUE;
    }
    std::vector<long> commands;
    std::vector<CPoint> origins;
};

// A text grid that counts the cell texts it writes.
class CountingGrid : public xTxtGrd {
public:
    using xTxtGrd::xTxtGrd;
    // Counts first and then lets the base class write, so the cells end up as in a plain text
    // grid. A call counts even when the new text equals the old one.
    void SetCellText(const RWCString& text, int row, int col) override {
        ++written;
        xTxtGrd::SetCellText(text, row, col);
    }
    int written = 0;
};

// The members are built in the order of declaration, and each pointer needs the member before it:
// document from application, window from document, panel from window. The destructor body runs
// before the members go, so the window closes and its pending events are handled while the
// application still exists.
struct GridTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 620, 520), "grids");
    Panel* panel = new Panel(win, CRect(0, 0, 600, 500));
    ~GridTest() override {
        win->Close();
        pp::test::Pump();
    }
    // Gives each cell 100 * row + column, so a text tells which cell it came from: row 2, column 1
    // holds 201. This is unambiguous up to 100 columns.
    static FloatMatrix Counting(int rows, int cols) {
        FloatMatrix m(rows, cols);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) m(i, j) = static_cast<float>(100 * i + j);
        return m;
    }
};

// The list gets pointers into the caller's vector, so the vector must outlive the list and must
// not grow while the list is in use.
RWOrdered Labels(std::vector<RWCollectableString>& store) {
    RWOrdered list;
    for (auto& s : store) list.append(&s);
    return list;
}

} // namespace

TEST_F(GridTest, EditGridFormatsByMagnitudeAndKeepsUneditedCells) {
    FloatMatrix m(2, 3);
    m(0, 0) = 1.2345678f;      // "%g" shows 1.23457
    m(0, 1) = 1000000.0f;      // "%14.2f", blanks stripped
    m(0, 2) = -2500000.5f;
    m(1, 0) = kMissing;        // empty cell
    // One below a million still goes through "%g", whose six digits are just enough. For 1000000
    // "%g" would give 1e+06, which is why that size takes the other format.
    m(1, 1) = 999999.0f;
    m(1, 2) = 7.0f;
    auto* g = new xEdGrid(panel, CRect(130, 40, 500, 200), 2, 3, 3);
    g->FillFromMatrix(m);
    EXPECT_EQ(g->GetCell(0, 0)->GetTitle(), RWCString("1.23457"));
    EXPECT_EQ(g->GetCell(0, 1)->GetTitle(), RWCString("1000000.00"));
    EXPECT_EQ(g->GetCell(0, 2)->GetTitle(), RWCString("-2500000.50"));
    EXPECT_EQ(g->GetCell(1, 0)->GetTitle(), RWCString(""));
    EXPECT_EQ(g->GetCell(1, 1)->GetTitle(), RWCString("999999"));
    // Cells are 96 by 24 here, measured from the grid's own corner: column 2 starts at 2 * 96 =
    // 192 and row 1 at 24. The grid's place in the panel, 130,40, does not enter.
    EXPECT_EQ(g->GetCellRect(1, 2), CRect(192, 24, 288, 48));

    // Untouched: nothing changes, neither the missing value nor the digits
    // the text lost.
    FloatMatrix back(m);
    // The copy already holds the full values, so a ReadMatrix that parsed unedited cells would
    // show up as 1.23457 in place of 1.2345678.
    EXPECT_EQ(g->ReadMatrix(back), 0);
    EXPECT_TRUE(back == m);

    // Edited cells are read as their text starts; a cleared cell gives 0.
    g->GetCell(1, 0)->SetTitle("42.5abc");
    g->GetCell(1, 2)->SetTitle("");
    // Two cells were edited and the result is still 1: it is a flag for a change, not a count.
    EXPECT_EQ(g->ReadMatrix(back), 1);
    EXPECT_EQ(back(1, 0), 42.5f);
    EXPECT_EQ(back(1, 2), 0.0f);
    EXPECT_EQ(back(0, 0), 1.2345678f);
}

TEST_F(GridTest, EditGridLabelsOfTheWrongCountWarnAndDrawNothing) {
    FloatMatrix m(3, 2);
    auto* g = new xEdGrid(panel, CRect(130, 40, 500, 200), 3, 2);
    // Four labels for three rows, but two for two columns. The row labels are refused as a whole
    // and the column labels are still made.
    std::vector<RWCollectableString> rows{"a", "b", "c", "d"}, cols{"x", "y"};
    // Taken after the grid was added to the panel, so the difference counts labels and not the
    // grid itself.
    const std::size_t before = panel->GetSubviews().size();
    g->FillWithLabels(m, Labels(rows), Labels(cols));
    EXPECT_TRUE(xvt::seam::WasPosted(
        xvt::Gravity::Warning, "xEdGrid::DrawRowLabels -> no of labels does not correspond to number of rows..."));
    EXPECT_EQ(panel->GetSubviews().size(), before + 2);   // the column labels only
}

TEST_F(GridTest, TextGridFillsWhatFitsAndScrollsByRowsAndPages) {
    FloatMatrix small = Counting(3, 2);
    // Five rows by four columns on screen, but the matrix is 3 x 2: cells outside it get no text
    // view, and neither direction needs a bar.
    auto* g = new xTxtGrd(panel, CRect(10, 40, 330, 140), 5, 4, TRUE, FALSE, &small);
    EXPECT_EQ(g->GetCellText(2, 1), RWCString("2.01e+02"));
    EXPECT_EQ(g->GetContents(3, 0), nullptr);
    EXPECT_EQ(g->GetContents(0, 2), nullptr);
    EXPECT_EQ(g->GetVerticalBar(), nullptr);
    EXPECT_EQ(g->GetHorizontalBar(), nullptr);

    FloatMatrix big = Counting(100, 2);
    big(1, 0) = kMissing;
    g->SetData(&big, TRUE);
    NScrollBar* bar = g->GetVerticalBar();
    ASSERT_NE(bar, nullptr);
    // The bar works in pixels: 100 pixels of height over 5 rows make 20 per row. Its range is the
    // 100 - 5 = 95 rows that can be scrolled away, times 20.
    EXPECT_EQ(bar->GetLineIncrement(), 20);
    EXPECT_EQ(bar->GetMax() - bar->GetMin(), 95 * 20);
    EXPECT_EQ(g->GetCellText(1, 0), RWCString(""));   // missing value
    // Read back as a number, the empty text of a missing cell gives 0, so the marker cannot be
    // recovered through GetCellValue.
    EXPECT_EQ(g->GetCellValue(1, 0), 0.0f);

    struct Step {
        int event, position;
        float expect;
    };
    // A page is the 5 visible rows (1 + 5 = 6), and the origin stops at 95, so a page from 93
    // gives 95 and not 98. Thumb positions count from 40, the top of the grid: 40 + 93 * 20 is row
    // 93. SC_THUMBTRACK leaves the origin where it is until SC_THUMB arrives.
    const Step steps[] = {{SC_LINE_UP, 0, 0},   {SC_LINE_DOWN, 0, 1}, {SC_PAGE_DOWN, 0, 6},
                          {SC_THUMB, 40 + 93 * 20, 93}, {SC_PAGE_DOWN, 0, 95}, {SC_PAGE_DOWN, 0, 95},
                          {SC_THUMBTRACK, 40, 95}, {SC_THUMB, 40, 0},  {SC_PAGE_UP, 0, 0}};
    std::vector<float> seen;
    for (const Step& s : steps) {
        g->VScroll(s.event, s.position);
        EXPECT_EQ(g->GetOrigin().y, s.expect) << s.event << " " << s.position;
    }
    // One 3333 per change of origin, none when the origin stays.
    EXPECT_EQ(panel->origins.size(), 5u);
    g->VScroll(SC_PAGE_DOWN, 0);
    // Cell indices count from the visible corner: with the origin at row 5, cell 0,0 shows matrix
    // row 5, which holds 500.
    EXPECT_EQ(g->GetCellText(0, 0), RWCString("5.00e+02"));
}

TEST_F(GridTest, TextGridShowsANewMatrixFromItsStartAndEmptiesCellsBeyondIt) {
    FloatMatrix big = Counting(50, 6);
    auto* g = new xTxtGrd(panel, CRect(10, 40, 330, 140), 5, 4, TRUE, FALSE, &big);
    // x is the first visible column and y the first visible row. Column labels count from 1, so
    // column 2 is labelled 3.
    g->SetOrigin(CPoint(2, 40));
    ASSERT_NE(g->GetColumnLabels(), nullptr);
    EXPECT_EQ((*g->GetColumnLabels())[0]->GetText(), RWCString("3"));
    FloatMatrix small = Counting(2, 2);
    // The old origin 2,40 lies outside the 2 x 2 matrix, so it has to go back to 0,0, and the
    // labels with it. Cells that had text from the larger matrix are blanked, not left as they
    // were.
    g->SetData(&small, FALSE);
    EXPECT_EQ(g->GetOrigin(), CPoint(0, 0));
    EXPECT_EQ((*g->GetColumnLabels())[0]->GetText(), RWCString("1"));
    EXPECT_EQ(g->GetCellText(1, 1), RWCString("1.01e+02"));
    EXPECT_EQ(g->GetCellText(1, 3), RWCString(""));
    EXPECT_EQ(g->GetCellText(4, 0), RWCString(""));
    // Scrolling a small matrix does nothing (no bars, clamped to the start).
    g->VScroll(SC_PAGE_DOWN, 0);
    g->HScroll(SC_LINE_DOWN, 0);
    EXPECT_EQ(g->GetOrigin(), CPoint(0, 0));
    g->DeleteLabels();
}

TEST_F(GridTest, AScrollRewritesOnlyTheVisibleCells) {
    FloatMatrix m = Counting(4500, 3);
    auto* g = new CountingGrid(panel, CRect(10, 40, 250, 280), 12, 3, FALSE, FALSE, &m);
    for (int step = 0; step < 20; ++step) {
        // Reset before each step, so the count covers one scroll. It must be 12 * 3 = 36 and must
        // not depend on the 4500 rows behind the grid.
        g->written = 0;
        g->VScroll(SC_LINE_DOWN, 0);
        EXPECT_EQ(g->written, 12 * 3);
    }
    // The end of the bar is the last full page: 4500 - 12 = 4488. The bottom cell then shows row
    // 4499, whose value 449902 rounds to 4.50e+05.
    g->VScroll(SC_THUMB, g->GetVerticalBar()->GetMax());
    EXPECT_EQ(g->GetOrigin().y, 4500 - 12);
    EXPECT_EQ(g->GetCellText(11, 2), RWCString("4.50e+05"));
}

// With a number of digits, a value shows as many as its column holds and is
// rounded, not cut, where it needs more; a longer text written over a
// shorter one takes its own width (it was cut at the old one's). The test
// fonts are 6 pixels a character: a 50-pixel column holds 7 after the
// text's offset and the column's line.
TEST_F(GridTest, TextGridShowsTheDigitsThatFitItsColumns) {
    FloatMatrix m(1, 4);
    // Seven characters, so this one just fits its column.
    m(0, 0) = 7100000.0f;
    // Seven digits would need eight characters with the point, so the value is rounded to 498124.
    m(0, 1) = 498123.5f;
    // The leading "0.0" uses three of the seven characters, which leaves four digits: 0.03371.
    m(0, 2) = 0.0337071f;
    m(0, 3) = -32767.0f;
    auto* g = new xTxtGrd(panel, CRect(10, 10, 210, 40), 1, 4, FALSE, FALSE, &m);
    EXPECT_EQ(g->GetCellText(0, 2), RWCString("3.37e-02"));
    g->SetCellDigits(7);
    EXPECT_EQ(g->GetCellText(0, 0), RWCString("7100000"));
    EXPECT_EQ(g->GetCellText(0, 1), RWCString("498124"));
    EXPECT_EQ(g->GetCellText(0, 2), RWCString("0.03371"));
    EXPECT_EQ(g->GetCellText(0, 3), RWCString(""));
    // Column 3 is left out because it holds the missing value and has an empty text.
    for (int col = 0; col < 3; ++col) {
        const CView* t = g->GetContents(0, col);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetFrame().Width(), 6.0f * static_cast<float>(g->GetCellText(0, col).length())) << col;
        EXPECT_LE(t->GetFrame().right, g->GetCellRect(0, col).right) << col;
    }
    // Without digits the format is the grid's.
    g->SetCellDigits(0);
    g->SetCellFormat("%.7g");
    // Eight characters in a column that holds seven: an explicit format is used as given and is
    // not fitted to the width.
    EXPECT_EQ(g->GetCellText(0, 1), RWCString("498123.5"));
}

TEST_F(GridTest, ZeroSizedGridsAndOddValuesDoNotBreak) {
    FloatMatrix m(1, 1);
    m(0, 0) = std::numeric_limits<float>::quiet_NaN();
    // A frame without width or height gives cells of size 0, so turning a thumb position into a
    // row must not rest on dividing by the row height.
    auto* g = new xTxtGrd(panel, CRect(10, 10, 10, 10), 3, 3, FALSE, FALSE, &m);
    EXPECT_EQ(g->GetCellText(0, 0), RWCString("  nan"));
    FloatMatrix tall(20, 1);
    tall(0, 0) = std::numeric_limits<float>::infinity();
    g->SetData(&tall, TRUE);
    g->VScroll(SC_THUMB, 5);
    g->VScroll(SC_PAGE_DOWN, 0);
    // The thumb left the origin at 0 and the page added the three visible rows.
    EXPECT_EQ(g->GetOrigin().y, 3);
    auto* none = new xTxtGrd(panel, CRect(10, 10, 100, 100), 0, 0, FALSE, FALSE, &tall);
    none->VScroll(SC_LINE_DOWN, 0);
    EXPECT_EQ(none->GetOrigin(), CPoint(0, 0));
}

TEST_F(GridTest, SheetGridCountsCompleteRowsAndColoursThem) {
    auto* g = new xSheetGrid(panel, CRect(10, 40, 250, 160), 5, 3, 10, 3);
    FloatMatrix m = Counting(6, 3);
    m(2, 1) = kMissing;
    g->SetData(&m, FALSE);
    // Rows are counted from the top up to the first incomplete one. Row 2 lacks a value, so the
    // count is 2 although rows 3 to 5 are full.
    EXPECT_EQ(g->GetDataRows(), 2);
    EXPECT_EQ(g->GetOwnData().GetNRows(), 10);   // room for 10 rows kept
    EXPECT_EQ(g->GetOwnData()(7, 0), kMissing);

    FloatMatrix out(1, 1);
    g->GetData(out);
    // GetData gives the caller's 1 x 1 matrix a new shape, that of the complete rows.
    EXPECT_EQ(out.GetNRows(), 2);
    EXPECT_EQ(out.GetNCols(), 3);
    EXPECT_EQ(out(1, 2), 102.0f);

    // The first cell update after a change renews the colouring: rows 0..2
    // black (row 2 is where the next row is typed), grey below.
    g->SetCellValue(0.0f, 0, 0);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(g->GetContents(r, 0)->GetEnvironment()->GetForegroundColor(), r <= 2 ? COLOR_BLACK : COLOR_LTGRAY)
            << r;

    // Completing row 2 sends 9400 with the new count.
    panel->commands.clear();
    EXPECT_EQ(g->SetValue(5.0f, 2, 1), 1);
    // Filling the gap in row 2 joins it to rows 3 to 5, so the count jumps from 2 to 6.
    EXPECT_EQ(g->GetDataRows(), 6);
    EXPECT_EQ(panel->commands, (std::vector<long>{kDataRowsCmd}));
    // The same value again is no change, so the result is 0.
    EXPECT_EQ(g->SetValue(5.0f, 2, 1), 0);

    // No complete row: a 1 x 1 result, and every change re-counts.
    g->SetData(nullptr, FALSE);
    g->GetData(out);
    EXPECT_EQ(out.GetNRows(), 1);
    EXPECT_EQ(out.GetNCols(), 1);
    panel->commands.clear();
    g->SetValue(1.0f, 3, 0);
    g->SetValue(2.0f, 3, 1);
    // The count stays 0, since row 3 is still incomplete and row 0 is empty, and yet both changes
    // send the command.
    EXPECT_EQ(panel->commands, (std::vector<long>{kDataRowsCmd, kDataRowsCmd}));
}

TEST_F(GridTest, SheetGridKeysMoveScrollWrapAndBeepAtTheEnd) {
    // Two by two cells on a 3 x 3 matrix, so there is one row and one column to scroll to.
    auto* g = new xSheetGrid(panel, CRect(10, 40, 250, 120), 2, 2, 3, 3);
    FloatMatrix m = Counting(3, 3);
    g->SetData(&m, FALSE);
    g->SelectCell(0, 0, 1);
    const int beeps = xvt::test::BeepCount();
    g->Key(K_UP, FALSE, FALSE);
    EXPECT_EQ(xvt::test::BeepCount(), beeps + 1);
    g->Key(K_RIGHT, FALSE, FALSE);
    g->Key(K_TAB, FALSE, FALSE);   // scrolls one column
    EXPECT_EQ(g->GetOrigin(), CPoint(1, 0));
    g->Key(K_TAB, FALSE, FALSE);   // last column: wraps to the next row
    int r = -1, c = -1;
    // The wrap leads to the first visible column. The x origin is still 1 after the next key, so
    // this is matrix column 1, not 0.
    ASSERT_TRUE(g->GetPosition(g->GetCurrent(), r, c));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 0);
    g->Key(K_DOWN, FALSE, FALSE);   // scrolls one row
    EXPECT_EQ(g->GetOrigin(), CPoint(1, 1));
    // Screen cell 1,1 with origin 1,1 is matrix cell 2,2, the last one.
    g->Key(K_RIGHT, FALSE, FALSE);
    // The last cell of the last row: Tab does nothing, Down beeps.
    const int before = xvt::test::BeepCount();
    g->Key(K_TAB, FALSE, FALSE);
    EXPECT_EQ(xvt::test::BeepCount(), before);
    EXPECT_EQ(g->GetOrigin(), CPoint(1, 1));
    g->Key(K_DOWN, FALSE, FALSE);
    EXPECT_EQ(xvt::test::BeepCount(), before + 1);
    // i and x without Ctrl do nothing; with Ctrl they say so.
    g->Key('i', FALSE, FALSE);
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Note).empty());
    g->Key('X', FALSE, TRUE);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Note, "Row deletion not implemented yet."));
}

TEST_F(GridTest, SheetNamesTheSelectedCellAndCommitsTheEntry) {
    FloatMatrix m = Counting(30, 3);
    auto* sheet = new xSheetWin(panel, CRect(10, 10, 310, 250), 5, 3, 30, 3, &m);
    xSheetGrid* g = sheet->GetGrid();
    g->VScroll(SC_PAGE_DOWN, 0);
    g->VScroll(SC_PAGE_DOWN, 0);
    EXPECT_EQ(g->GetOrigin().y, 10);
    sheet->SelectCell(2, 1);
    // The label names the matrix cell, counted from 1: origin 10 plus screen row 2 is row 12,
    // shown as 13, and column 1 is shown as 2.
    EXPECT_EQ(sheet->GetLabel()->GetText(), RWCString("13,2"));
    EXPECT_EQ(sheet->GetEntry()->GetText(), RWCString("1.2010000e+03"));

    // An unchanged text leaves the grid alone; an emptied one stores −32767.
    panel->commands.clear();
    sheet->DoCommand(kCellCommitCmd, g->GetCurrent());
    EXPECT_EQ(g->GetValue(2, 1), 1201.0f);
    sheet->SelectCell(2, 1);
    sheet->GetEntry()->SetText("");
    sheet->DoCommand(kCellCommitCmd, g->GetCurrent());
    EXPECT_EQ(g->GetValue(2, 1), kMissing);
    EXPECT_EQ(g->GetCellText(2, 1), RWCString(""));
    EXPECT_EQ(sheet->GetLabel()->GetText(), RWCString(""));
    // Row 12 now has a gap, so rows 0 to 11 are in use, although the rows below are still filled.
    EXPECT_EQ(sheet->GetRowsInUse(), 12);

    // Arrow keys reach the grid, other keys the entry line.
    sheet->SelectCell(0, 0);
    sheet->DoKey(K_DOWN, FALSE, FALSE);
    int r = -1, c = -1;
    g->GetPosition(g->GetCurrent(), r, c);
    EXPECT_EQ(r, 1);
    const auto path = kst::test::OutputDir() / "sheet_window.png";
    EXPECT_TRUE(pp::test::GrabToPng(win, path.string()));
}

TEST_F(GridTest, EntryLineStartsAtHalfAColumnWithFewColumns) {
    auto* two = new xSheetWin(panel, CRect(10, 10, 310, 250), 5, 2, 5, 2);
    auto* three = new xSheetWin(panel, CRect(10, 260, 310, 490), 5, 3, 5, 3);
    // With two columns the entry line starts after half a column, with three after a whole one.
    EXPECT_FLOAT_EQ(two->GetEntry()->GetFrame().left, two->GetColumnWidth() / 2);
    EXPECT_FLOAT_EQ(three->GetEntry()->GetFrame().left, three->GetColumnWidth());
}

TEST_F(GridTest, ValueLineTextsKeepTheirHeightAndReadLeadingNumbers) {
    auto* f = new xFloatLineText(panel, CPoint(10, 10), 120, 16, 1000, 15, 4);
    const float h = static_cast<float>(CFont("courier", XVT_FS_NONE, 10).GetLineHeight() + 10);
    EXPECT_EQ(f->GetFrame().Height(), h);
    // The width follows the new rectangle, but the height of 290 is ignored in favour of the
    // font's line height plus 10.
    f->Size(CRect(10, 10, 200, 300));
    EXPECT_EQ(f->GetFrame().Height(), h);
    EXPECT_EQ(f->IsEmpty(), 1);
    f->SetFloat(1500.0f);
    EXPECT_EQ(f->GetText(), RWCString("1.50e+03"));
    f->SetFloat(2.0f, "%g");
    // An empty format keeps the one given last, here "%g"; the default would have shown 3.50e+00.
    f->SetFloat(3.5f, "");
    EXPECT_EQ(f->GetText(), RWCString("3.5"));
    f->SetText("1.5e3abc");
    EXPECT_EQ(f->GetFloat(), 1500.0f);
    f->SetText("");
    EXPECT_EQ(f->GetFloat(), 0.0f);
    f->SetLong(42, "%ld");
    EXPECT_EQ(f->GetLong(), 42);
    EXPECT_EQ(f->GetAttributes(), 16u);
    f->Disable();
    EXPECT_EQ(f->GetAttributes(), 0u);
    EXPECT_EQ(f->GetLimit(), 15);
    EXPECT_EQ(f->GetMargin(), 1000.0f);
}
