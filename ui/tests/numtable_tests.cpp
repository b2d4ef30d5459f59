/*
 * Builds tables of labelled values inside a recording panel and checks the cell texts, the
 * commands sent by clicks, the frames drawn and the column widths. A table has one command, from
 * which the command of each row is derived, and the panel keeps what the clicks send up to it.
 * Frames are judged by counting recorded draw operations, not by looking at pixels.
 */
#include "ui/xNumTable.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

#include <vector>

using pp::test::AppFixture;
using xvt::test::DrawOp;

namespace {

// Keeps the row commands that leave the table, so that a test can compare them in order; enter and
// leave are answered but not kept.
class Panel : public CSubview {
public:
    using CSubview::CSubview;
    BOOLEAN DoCommand(long c, void*) override {
        if (c != ENTERcmd && c != LEAVEcmd) commands.push_back(c);
        return TRUE;
    }
    std::vector<long> commands;
};

struct NumTableTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 320), "table");
    Panel* panel = new Panel(win, CRect(0, 0, 400, 300));
    ~NumTableTest() override {
        win->Close();
        pp::test::Pump();
    }
    // The cast is unchecked: row i must exist and its cell must be a text, not a view put there by
    // InsertCell.
    RWCString CellText(xNumTable* t, int i) { return static_cast<CText*>(t->GetRow(i))->GetText(); }
};

} // namespace

TEST_F(NumTableTest, ValuesAreRightAlignedInTenCharacters) {
    auto* t = new xNumTable(panel, CPoint(10, 10));
    t->SetHeader("Anomaly");
    for (const char* label : {"Amplitude", "Line", "Fid"}) t->AddRow(label);
    // The literals pick three different argument types, float, long and int. Each result is padded
    // on the left to ten characters: "1.2e+04" has seven, so three spaces precede it.
    t->SetValue(0, 12345.0f);
    t->SetValue(1, 42L);
    t->SetValue(2, -7);
    EXPECT_EQ(CellText(t, 0), RWCString("   1.2e+04"));
    EXPECT_EQ(CellText(t, 1), RWCString("        42"));
    EXPECT_EQ(CellText(t, 2), RWCString("        -7"));
    // Text set directly is not padded as the numbers are.
    t->SetTitleText(2, "n/a");
    EXPECT_EQ(CellText(t, 2), RWCString("n/a"));
    t->SetValue(3, 1.0f);   // no such row: nothing happens
    EXPECT_EQ(t->GetRow(-1), nullptr);
    EXPECT_EQ(t->GetRow(3), nullptr);
    EXPECT_NE(t->GetRow(2), nullptr);
    // Header and rows stack below each other.
    EXPECT_LT(t->GetLabel(0)->GetFrame().top, t->GetLabel(1)->GetFrame().top);
    EXPECT_EQ(t->GetRow(1)->GetFrame().top, t->GetLabel(1)->GetFrame().top);
}

TEST_F(NumTableTest, RowsSendTheTableCommandPlusTheirNumber) {
    auto* t = new xNumTable(panel, CPoint(10, 10));
    // Row n sends the table's command plus n + 1. With 5000 and three rows that is 5001 to 5003,
    // so 5000 itself and 5004 belong to no row.
    t->SetCommand(5000);
    for (const char* label : {" one", " two", " three"}) t->AddRow(label);
    t->SetValue(0, 1L);
    t->SetValue(1, 2L);
    for (long c : {5001L, 5002L, 5003L}) EXPECT_TRUE(t->IsRowCommand(c)) << c;
    EXPECT_FALSE(t->IsRowCommand(5000));
    EXPECT_FALSE(t->IsRowCommand(5004));

    // A click on the value cell of row 1 gives 5002, and a double click on the label of row 2
    // gives 5003: both columns send for their row.
    pp::test::Click(t->GetRow(1));
    pp::test::MouseDouble(t->GetLabel(2), CPoint(1, 1));
    EXPECT_EQ(panel->commands, (std::vector<long>{5002, 5003}));

    // NULLcmd does not clear the command; the table keeps 5000.
    t->SetCommand(NULLcmd);
    EXPECT_EQ(t->GetCommand(), 5000);
    t->SetCommand(6000);   // rows follow a new command
    panel->commands.clear();
    pp::test::Click(t->GetRow(0));
    EXPECT_EQ(panel->commands, (std::vector<long>{6001}));
}

TEST_F(NumTableTest, ValueCellsAreFramedOnlyWhenTheTableHasACommand) {
    // Counts the draw operations of a full redraw that are not text, which leaves those of the
    // frames.
    auto framesOf = [](xNumTable* t) {
        pp::test::DrawRecord rec(t);
        std::size_t n = 0;
        for (const auto& op : rec.Redraw())
            if (op.kind != DrawOp::Text) ++n;
        return n;
    };
    // Both labels start with a character that asks for a frame, but without a command nothing
    // except text is drawn.
    auto* plain = new xNumTable(panel, CPoint(10, 10));
    plain->AddRow("*raised");
    plain->AddRow(" sunken");
    plain->SetValue(0, 1L);
    plain->SetValue(1, 2L);
    EXPECT_EQ(framesOf(plain), 0u);

    auto* framed = new xNumTable(panel, CPoint(10, 100));
    framed->SetCommand(5000);
    framed->AddRow("*raised");
    framed->AddRow(" sunken");
    framed->AddRow("none");
    for (int i = 0; i < 3; ++i) framed->SetValue(i, 1L);
    const std::size_t two = framesOf(framed);
    EXPECT_GT(two, 0u);
    // The new text starts with neither '*' nor a space, so row 1 loses its frame. A raised and a
    // sunken frame take equally many operations, hence exactly half remain.
    framed->SetRowText(1, "no frame");
    EXPECT_EQ(framesOf(framed) * 2, two);   // one row framed instead of two
}

TEST_F(NumTableTest, AWiderLabelWidensBothColumnsAndEarlierRowsStay) {
    auto* t = new xNumTable(panel, CPoint(10, 10));
    t->AddRow("ab");
    // Copied before the wider row is added, to compare with afterwards.
    const CRect firstCell = t->GetRow(0)->GetFrame();
    const float narrow = t->GetFrame().Width();
    t->AddRow("a much longer label");
    const float labelWidth = t->GetLabel(1)->GetFrame().Width();
    EXPECT_EQ(t->GetRow(1)->GetFrame().left, labelWidth);
    // Both columns are as wide as the widest label, so the value column starts at that width and
    // the table is twice as wide.
    EXPECT_EQ(t->GetFrame().Width(), 2 * labelWidth);
    EXPECT_GT(t->GetFrame().Width(), narrow);
    EXPECT_EQ(t->GetRow(0)->GetFrame(), firstCell);

    // A replacement cell keeps the row's commands and its place in the list.
    t->SetCommand(7000);
    auto* box = new CRectangle(t, CRect(0, 0, 10, 6));
    t->InsertCell(1, box);
    EXPECT_EQ(t->GetRow(1), box);
    EXPECT_EQ(box->GetCommand(), 7002);
    t->InsertCell(5, new CRectangle(t, CRect(0, 0, 10, 6)));   // no row: the view is deleted
    EXPECT_EQ(t->GetNumRows(), 2);
}
