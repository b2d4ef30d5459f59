/*
 * Checks xTRClasf, a table with one entry for each id from 100 to 109 that tells which
 * transmitter-receiver components are present. Ids 101 to 109 stand for the nine pairs of the axes
 * x, y and z, and 100 is the answer when no component fits. The static functions convert between
 * ids, names, axes and colours; the other tests set entries, then walk, select, write and read
 * them.
 */
#include "sysdesc/xTRClasf.h"

#include "testsupport.h"

#include "rw/ordcltn.h"

#include <sstream>

using G = xvt::Gravity;

TEST(xTRClasf, NewTableHoldsOnlyTzRz) {
    xTRClasf t;
    EXPECT_EQ(t.GetFirst(), 100);
    EXPECT_EQ(t.GetLast(), 109);
    EXPECT_EQ(t.GetNumberOfComponents(), 1);
    for (std::int32_t c = 100; c <= 108; ++c) EXPECT_FALSE(t.IsSet(c)) << c;
    EXPECT_TRUE(t.IsSet(109));
}

TEST(xTRClasf, IdsNamesAndAxes) {
    // The id is 100 + 3 * (transmitter - 1) + receiver, so axes 2 and 3 give 100 + 3 + 3 = 106. An
    // axis outside 1 to 3 gives 100.
    EXPECT_EQ(xTRClasf::ComponentIdOf(2, 3), 106);
    EXPECT_EQ(xTRClasf::ComponentIdOf(1, 1), 101);
    EXPECT_EQ(xTRClasf::ComponentIdOf(0, 1), 100);
    EXPECT_EQ(xTRClasf::ComponentIdOf(1, 4), 100);
    EXPECT_EQ(xTRClasf::TxOrientation(100), 4);
    EXPECT_EQ(xTRClasf::RxOrientation(100), 4);
    EXPECT_EQ(xTRClasf::TxOrientation(250), 2);
    EXPECT_EQ(xTRClasf::RxOrientation(250), 2);
    // Every component's axes give its id back.
    for (std::int32_t c = 101; c <= 109; ++c)
        EXPECT_EQ(xTRClasf::ComponentIdOf(xTRClasf::TxOrientation(c), xTRClasf::RxOrientation(c)), c);

    EXPECT_EQ(xTRClasf::ComponentName(100), "????");
    EXPECT_EQ(xTRClasf::ComponentName(106), "TyRz");
    EXPECT_EQ(xTRClasf::ComponentId("TzRz"), 109);
    // Component names must match exactly, in case and blanks, while the axis names below are
    // accepted in either case.
    EXPECT_EQ(xTRClasf::ComponentId("tzrz"), 100);
    EXPECT_EQ(xTRClasf::ComponentId("????"), 100);
    EXPECT_EQ(xTRClasf::ComponentId(" TzRz"), 100);
    EXPECT_EQ(xTRClasf::ComponentNameIn("                         + TyRz +"), "TyRz");
    EXPECT_EQ(xTRClasf::ComponentNameIn("+ no component here +"), "");

    EXPECT_EQ(xTRClasf::AxisId("Z"), 3);
    EXPECT_EQ(xTRClasf::AxisId("x"), 1);
    EXPECT_EQ(xTRClasf::AxisId("t"), 4);
    EXPECT_EQ(xTRClasf::AxisId("undefined"), 0);
    EXPECT_EQ(xTRClasf::AxisId("q"), 0);
    EXPECT_EQ(xTRClasf::AxisName(2), "y");

    EXPECT_EQ(xTRClasf::ComponentColor(101), 0x00FF00u);
    EXPECT_EQ(xTRClasf::ComponentColor(109), 0x0000FFu);
    EXPECT_EQ(xTRClasf::ComponentColor(100), 0x0BFFFFFFu);
    EXPECT_EQ(xTRClasf::ComponentColor(110), 0x0BFFFFFFu);
}

TEST(xTRClasf, WalkAndSelectionOverPresentComponents) {
    xTRClasf t;
    t.Entry(101) = 1;
    t.Entry(105) = 12; // a count counts as present
    std::vector<std::int32_t> seen;
    // The walk starts from an id below the table. Each call moves it to the next present
    // component, and the last one returns false without touching it.
    std::int32_t id = -1;
    // The entries were written directly through Entry(), so the count is renewed before it is
    // checked below.
    t.UpdateCount();
    while (t.NextComponent(id)) seen.push_back(id);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{101, 105, 109}));
    EXPECT_EQ(id, 109); // unchanged by the final call
    // The index is the position among the present components 101, 105 and 109, not the offset in
    // the table.
    EXPECT_EQ(t.SelectedIndex(105), 1);
    EXPECT_EQ(t.SelectedIndex(104), -1);
    EXPECT_EQ(t.OtherComponent(101), 105);
    EXPECT_EQ(t.GetNumberOfComponents(), 3);
    RWOrdered names = t.SelectedNames();
    ASSERT_EQ(names.entries(), 3u);
    EXPECT_EQ(*static_cast<RWCollectableString*>(names[0]), "TxRx");
    EXPECT_EQ(*static_cast<RWCollectableString*>(names[2]), "TzRz");

    EXPECT_TRUE(t.HasTxComponent(1));
    EXPECT_FALSE(t.HasTxComponent(4));
    EXPECT_TRUE(t.HasRxComponent(2));
    EXPECT_FALSE(t.HasRxComponent(5));
    EXPECT_TRUE(xvt::seam::WasPosted(G::Warning, "xTRClasf::HasRxComponent()  Unknown component."));

    xTRClasf empty;
    empty.Fill(0);
    // With no other component present the answer is the id 100.
    EXPECT_EQ(empty.OtherComponent(101), 100);
}

TEST(xTRClasf, ComponentTableTextTakesEntriesByPosition) {
    xTRClasf t;
    std::ostringstream os;
    t.WriteTo(os);
    const std::string line1 = "  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz";
    const std::string line2 = "     0     0     0     0     0     0     0     0     1";
    EXPECT_EQ(os.str(), line1 + "\r\n" + line2 + "\r\n");
    // Nine columns of six characters each.
    EXPECT_EQ(line2.size(), 54u);

    // The names line is not looked at; entry 100 keeps its value.
    std::istringstream is("whatever names\n 3 0 0 0 0 0 7 0 2 trailing\nNEXT\n");
    // A new table has entry 109 set to 1, so the 2 expected below can only come from the text.
    xTRClasf r;
    r.Entry(100) = 5;
    r.ReadFrom(is);
    EXPECT_EQ(r.Entry(100), 5);
    EXPECT_EQ(r.Entry(101), 3);
    EXPECT_EQ(r.Entry(107), 7);
    EXPECT_EQ(r.Entry(109), 2);
    std::string next;
    std::getline(is, next);
    // Text after the ninth number is dropped with its line, so the next read starts on a fresh
    // line.
    EXPECT_EQ(next, "NEXT");

    // The third value is not a number, and a short row must fail the stream instead of passing as
    // a table.
    std::istringstream bad("names\n1 2 x\n");
    r.ReadFrom(bad);
    EXPECT_TRUE(bad.fail());
}
