// Data-bound tables over the labelled matrix.
#include "ui/xGridEdWin.h"
#include "ui/xTdiTable.h"

#include "numeric/FloatMatrix.h"
#include "numeric/xLabelledMatrix.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

#include <vector>

using pp::test::AppFixture;

namespace {

// Records the cells edited (20201) on their way to the model.
struct EditLog : CNotifier {
    // Kept in the order the edits were made, so a test can compare sequence as well as content.
    std::vector<CTableCell> edited;
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        if (event == kCellEditedEvent)
            if (auto* c = dynamic_cast<xTdiCellValue*>(v)) edited.push_back(c->GetCell());
        return TRUE;
    }
};

// Supplies a window for the tables. The destructor's body runs before the members are destroyed,
// so the window is closed and the events are pumped while the application still exists.
struct TableTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 320), "table");
    ~TableTest() override {
        win->Close();
        pp::test::Pump();
    }
};

} // namespace

TEST_F(TableTest, CellsComeFromTheModelAndEditsGoBackRedWhileEdited) {
    xLabelledMatrix m(2, 3);
    m(0, 0) = 1.5f;
    m(1, 2) = -4.0f;
    auto* t = new xTdiTable(win, CRect(10, 10, 390, 290), CFont());
    t->SetInterpreter(new xTableEditInterpreter(t));
    // Locals are destroyed in reverse order, so both connections end before the matrix and the log
    // they refer to, and before the fixture closes the window holding the table.
    xTdiTableConnection connection(&m, t);
    EditLog log;
    CTdiConnection logged(t->GetTdiSource(), &log);
    // The bounds are first row, last row, first column, last column: rows 0 to 1 and columns 0 to
    // 2, matching the 2 by 3 matrix.
    t->SetCellBounds(0, 1, 0, 2);
    EXPECT_EQ(t->GetCellText({0, 0}), RWCString("1.5"));
    EXPECT_EQ(t->GetCellText({1, 2}), RWCString("-4"));

    t->EditCell({1, 1}, "2.25");
    t->EditCell({0, 2}, "7");
    // The typed text has reached the matrix as a number, with no separate step to apply it.
    EXPECT_EQ(m(1, 1), 2.25f);
    EXPECT_EQ(m(0, 2), 7.0f);
    EXPECT_EQ(log.edited, (std::vector<CTableCell>{{1, 1}, {0, 2}}));
    // The interpreter has put the cells' own look back.
    EXPECT_TRUE(t->GetCellAttributes({1, 1}).empty);
    // The source's cell value keeps the cell of the latest edit, here row 0, column 2.
    EXPECT_EQ(t->GetTdiSource()->GetCellValue()->GetCell(), (CTableCell{0, 2}));
}

TEST_F(TableTest, EditedCellsAreRedUntilTheFocusLeaves) {
    auto* t = new xTdiTable(win, CRect(10, 10, 390, 290), CFont());
    auto* interpreter = new xTableEditInterpreter(t);
    t->SetInterpreter(interpreter);
    t->SetCellBounds(0, 1, 0, 1);
    // The cell gets a colour of its own first. This shows that leaving the cell restores what was
    // there before and not merely a default look.
    CTableAttributes own;
    own.color = COLOR_BLUE;
    own.empty = false;
    t->SetCellAttributes({0, 1}, own);
    interpreter->FocusIn({0, 1});
    EXPECT_EQ(t->GetCellAttributes({0, 1}).color, COLOR_RED);
    interpreter->FocusOut();
    EXPECT_EQ(t->GetCellAttributes({0, 1}).color, COLOR_BLUE);
}

TEST_F(TableTest, LabelListsNameColumnsFromTheCurrentEntryAndRowsFromTheNext) {
    auto* t = new xTdiTable(win, CRect(10, 10, 390, 290), CFont());
    // Rows 2 to 4 and columns 1 to 3. Starting above 0 shows that labels are placed from the first
    // visible row or column and not from index 0.
    t->SetCellBounds(2, 4, 1, 3);
    CTdiListValue labels;
    for (const char* s : {"a", "b", "c"}) labels.Append(new CTdiStringValue(s));
    CNotifier model;
    CTdiConnection toTable(&model, t->GetTdiSource());
    labels.GoTo(0);
    model.TdiNotify(kColumnLabelsEvent, &labels);
    EXPECT_EQ(t->GetColumnLabel(1), RWCString("a"));
    EXPECT_EQ(t->GetColumnLabel(3), RWCString("c"));
    // The list is set back to "a" because its position decides where the labels start. Rows take
    // the entry after the current one, so row 2 gets "b", row 3 gets "c", and row 4 finds the list
    // used up and stays empty.
    labels.GoTo(0);
    model.TdiNotify(kRowLabelsEvent, &labels);
    EXPECT_EQ(t->GetRowLabel(2), RWCString("b"));
    EXPECT_EQ(t->GetRowLabel(3), RWCString("c"));
    EXPECT_EQ(t->GetRowLabel(4), RWCString(""));
}

TEST_F(TableTest, TableEditorShowsTwoColumnsPerMatrixRow) {
    // Four rows by two columns, so the last indexes expected below are 3 and 1.
    FloatMatrix m(4, 2);
    auto* w = new xTableGridEdWin(fx.app()->GetTaskDocument(), CPoint(300, 200));
    w->SetUpUserItem(&m);
    EXPECT_EQ(w->GetTable()->GetLastRow(), 3);
    EXPECT_EQ(w->GetTable()->GetLastCol(), 1);
    // Applying must report success, 1, even when no cell was edited.
    EXPECT_EQ(w->ApplyUserItem(), 1);
    w->Close();
    pp::test::Pump();
}
