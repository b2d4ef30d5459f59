// Line selections kept in the survey database, and the survey dispatcher's
// line list, item binding and data-binding requests.
#include "shell/survey/xGSurveyDispatcher.h"
#include "shell/survey/xSurveyInfo.h"

#include "rw/ordcltn.h"
#include "surveydata/tests/Fixtures.h"
#include "core/xSelectableItem.h"
#include "testsupport.h"

#include <cstring>
#include <functional>
#include <pthread.h>
#include <string>
#include <vector>

using kst::test::ReadBytes;
using kst::test::TempDir;
using kst::test::WriteBytes;
using xvt::seam::Texts;
using G = xvt::Gravity;

namespace {

using Events = std::vector<std::string>;

// Records what reaches it as "event value/context".
struct Recorder : CNotifier {
    Events got;
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        got.push_back(std::to_string(event) + " " + std::string(v->ToString().data()) + "/" +
                      std::to_string(v->GetContext()));
        return TRUE;
    }
};

// (number, state) of every entry of a list of selectable items.
std::vector<std::pair<long, int>> Entries(const RWOrdered& list) {
    std::vector<std::pair<long, int>> r;
    for (RWCollectable* c : list) {
        // The cast is unchecked, so the list may hold nothing but xSelectableItem objects. The
        // entries keep the order of the list, which the expectations compare as well.
        auto* item = static_cast<xSelectableItem*>(c);
        r.emplace_back(item->GetItemData(), item->IsSelected());
    }
    return r;
}

using Pairs = std::vector<std::pair<long, int>>;

// A survey node with lines 101 (selected), 102 (not) and 103 (selected);
// line 102 has a line 2021 (selected) below it, and a node "X" that is no
// line sits beside them.
class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        name = t.file("P.SDB");
        SetSurveyDatabaseName(name.c_str());
        ASSERT_TRUE(CreateSurveyDatabase(name.c_str()));
        // The first node made in a fresh database becomes its root, so this one has to come before
        // the lines.
        xSurveyInfoNode root("S.BIN", xSurveyInfoRecord("survey", "/d/S.BIN", 1, 0));
        for (auto [n, flag] : {std::pair{"101", 1}, {"102", 0}, {"103", 1}}) {
            // Type 2 is what makes a node a line; the last argument is its stored selection flag.
            xSurveyInfoNode line(n, xSurveyInfoRecord("", "", 2, static_cast<std::int16_t>(flag)));
            ASSERT_TRUE(root.AppendChild(line));
            if (std::string(n) == "102") {
                // The location doubles as the node's offset in the file, which lets a test damage
                // just this node.
                line102 = line.GetLocation();
                xSurveyInfoNode below("2021", xSurveyInfoRecord("", "", 2, 1));
                ASSERT_TRUE(line.AppendChild(below));
            }
        }
        // Type 0 keeps this node out of the line lists although its flag is 1.
        xSurveyInfoNode other("X", xSurveyInfoRecord("", "", 0, 1));
        ASSERT_TRUE(root.AppendChild(other));
        CloseSurveyDatabase();
    }
    void TearDown() override {
        CloseSurveyDatabase();
        // The dispatcher is shared by the whole process, so its lists and dependents would
        // otherwise carry over into the next test.
        DeleteSurveyDispatcher();
    }
    // The selection flags of the line nodes, read afresh from the file.
    Pairs StoredFlags() {
        // Closing first makes OpenSurveyRoot open the file again, so the flags come from the disk
        // and not from nodes still held in memory.
        CloseSurveyDatabase();
        xSurveyInfoNode root;
        // EXPECT is needed here: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(OpenSurveyRoot(root));
        RWOrdered lines;
        EXPECT_TRUE(LoadLineSelection(root, lines));
        Pairs r = Entries(lines);
        // The list does not delete its items when it is destroyed; Entries has copied the numbers
        // and states by now.
        lines.clearAndDestroy();
        return r;
    }

    TempDir t;
    std::string name;
    RWoffset line102 = -1;
};

} // namespace

TEST_F(Selection, LoadAppendsEveryLineNotListedYetInItsStoredState) {
    xSurveyInfoNode root;
    ASSERT_TRUE(OpenSurveyRoot(root));
    RWOrdered lines;
    lines.insert(new xSelectableItem(101));   // listed already: kept as it is
    EXPECT_TRUE(LoadLineSelection(root, lines));
    EXPECT_EQ(Entries(lines), (Pairs{{101, 0}, {102, 0}, {2021, 1}, {103, 1}}));
    EXPECT_TRUE(Texts(G::Error).empty());
    lines.clearAndDestroy();
}

TEST_F(Selection, StoreWritesTheListedStatesAndTellsTheDispatcher) {
    xGSurveyDispatcher* d = GetSurveyDispatcher();
    Recorder processLines, treeItem;
    d->AddDependent(&processLines);
    // List 2 is the dispatcher's list of lines. ConnectItem can bind an item only to an entry that
    // is in it, so 103 succeeds and 104 fails.
    d->GetInternalList(2).insert(new xSelectableItem(103));
    static_cast<xSelectableItem*>(d->GetInternalList(2)[0])->SetState(1);
    EXPECT_TRUE(d->ConnectItem(&treeItem, 103, 2));
    EXPECT_FALSE(d->ConnectItem(&treeItem, 104, 2));

    xSurveyInfoNode root;
    ASSERT_TRUE(OpenSurveyRoot(root));
    RWOrdered choice;
    // The choice names neither 101 nor 2021, which therefore keep their stored flags. It also
    // names 999, which has no node: that entry is passed over without failing the call or sending
    // a notice.
    for (auto [n, s] : {std::pair{102, 1}, {103, 0}, {999, 1}}) {
        auto* item = new xSelectableItem(n);
        item->SetState(static_cast<std::int16_t>(s));
        choice.insert(item);
    }
    EXPECT_TRUE(StoreLineSelection(root, choice));
    choice.clearAndDestroy();

    EXPECT_EQ(processLines.got, (Events{"5019 1/102", "5019 0/103"}));
    // The entry for 103 was set to 1 above, so storing 0 changes it and the bound item hears of
    // it, besides the 5019 sent to the dependents.
    EXPECT_EQ(treeItem.got, (Events{"712 715/20003", "710 0/20003"}));   // the dispatcher's entry for 103
    EXPECT_EQ(StoredFlags(), (Pairs{{101, 1}, {102, 1}, {2021, 1}, {103, 0}}));
    // The recorder is a local, while the dispatcher lives until TearDown; it must be taken off
    // before it goes out of scope.
    d->RemoveDependent(&processLines);
}

TEST_F(Selection, ANodeThatCannotBeReadStopsTheWalk) {
    auto bytes = ReadBytes(name);
    const std::int32_t huge = 0x7FFFFFFF;   // the name's length
    // The database is closed at this point, so the next open reads the changed bytes. Only the
    // first four bytes at the node's location are replaced; the nodes around it stay readable.
    std::memcpy(&bytes[static_cast<std::size_t>(line102)], &huge, 4);
    WriteBytes(name, bytes);

    xSurveyInfoNode root;
    ASSERT_TRUE(OpenSurveyRoot(root));
    RWOrdered lines;
    EXPECT_FALSE(LoadLineSelection(root, lines));
    EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "Cannot create node - 102"));
    // The walk lists 101, fails on 102 and goes no further, so 103 is missing although it is
    // intact. What was listed before the failure stays in the list and is the caller's to delete.
    EXPECT_EQ(Entries(lines), (Pairs{{101, 1}}));
    xvt::seam::ClearPosted();
    // Storing fails too, although the only listed line, 101, can itself be read: the walk still
    // meets 102.
    EXPECT_FALSE(StoreLineSelection(root, lines));
    lines.clearAndDestroy();
}

TEST_F(Selection, ALineListedBelowItselfEndsTheWalkInsteadOfLoopingForever) {
    xSurveyInfoNode root;
    ASSERT_TRUE(OpenSurveyRoot(root));
    xSurveyInfoNode line;
    ASSERT_TRUE(root.FindChild(102, line));
    // The child tree of 102 now leads back to 102 itself, so a walk that did not notice the
    // repetition would descend without end.
    ASSERT_TRUE(line.AppendChild(line));   // "102" below "102": a damaged tree
    RWOrdered lines;
    EXPECT_FALSE(LoadLineSelection(root, lines));
    EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "Cannot create node - 102"));
    lines.clearAndDestroy();
}

// Runs fn on a thread whose stack holds only the given number of bytes.
void OnSmallStack(std::size_t bytes, const std::function<void()>& fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create takes; the
    // function to run travels through the void pointer.
    auto run = [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
    };
    // The thread gets the address of the caller's function object, which stays valid because the
    // join below waits for the thread. A failed assertion leaves only this helper, so the calling
    // test goes on and must check its own results.
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&fn)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Lines nested far deeper than any survey has them (a damaged or hostile
// file) are walked in a stack whose size does not grow with the depth:
// 3000 levels within half a megabyte.
TEST_F(Selection, DeeplyNestedLinesAreWalkedWithoutExhaustingTheStack) {
    constexpr int kDepth = 3000;
    {
        xSurveyInfoNode root;
        ASSERT_TRUE(OpenSurveyRoot(root));
        xSurveyInfoNode above;
        ASSERT_TRUE(root.FindChild(103, above));
        for (int i = 0; i < kDepth; ++i) {
            xSurveyInfoNode line(std::to_string(100000 + i).c_str(), xSurveyInfoRecord("", "", 2, 1));
            ASSERT_TRUE(above.AppendChild(line)) << i;
            // Moves on to the node just added, so that the next one lands a level deeper: 103,
            // then 100000, 100001 and so on down to 102999.
            above.Load(line.GetLocation());
        }
    }
    xSurveyInfoNode root;
    ASSERT_TRUE(OpenSurveyRoot(root));
    RWOrdered lines;
    bool loaded = false, stored = false;
    // Only the two walks run on the small stack; the tree was built on the normal one. Both flags
    // start as false, so a thread that never ran fails the test.
    OnSmallStack(512 * 1024, [&] {
        loaded = LoadLineSelection(root, lines);
        stored = StoreLineSelection(root, lines);
    });
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(stored);
    // The four are 101, 102, 2021 and 103 from the fixture, which gives 3004 entries with the 3000
    // nested ones.
    EXPECT_EQ(lines.entries(), 4u + kDepth);
    lines.clearAndDestroy();
}

TEST_F(Selection, LineItemsAskTheDispatcherForTheirStoredState) {
    xGSurveyDispatcher* d = GetSurveyDispatcher();
    struct Case {
        const char* database;
        long line;
        int state;
    } cases[] = {
        {"P.SDB", 102, 0},
        {"P.SDB", 103, 1},
        {"P.SDB", 999, 1},       // no node for the line
        {"NONE.SDB", 102, 1},    // no database file
    };
    for (const Case& c : cases) {
        CloseSurveyDatabase();
        SetSurveyDatabaseName(t.file(c.database).c_str());
        xSelectableItem item(c.line);
        item.SetState(c.state ? 0 : 1);   // the other state, so the answer shows
        CTdiConnection ask(&item, d);
        CTdiObjectValue request(&item, &item);
        // The dispatcher answers by setting the state of the item that asks, and does so before
        // TdiNotify returns. The connection made above is what carries the request to it.
        item.TdiNotify(kQueryLineStateEvent, &request);
        EXPECT_EQ(item.IsSelected(), c.state) << c.database << " " << c.line;
    }
    // Neither the unknown line nor the absent file is an error, so nothing may be posted.
    EXPECT_TRUE(Texts(G::Error).empty());
}

TEST(SurveyDispatcherRequests, RegisterWhatTheObjectValueCarries) {
    TempDir t;
    using kst::fixture::Rows;
    const Rows rows = {{100, 5000, 7000, 12, 31, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0},
                       {101, 5003, 7004, 13, 29, 5, 1, 2, 3, 0, 0, 0, 0, 0, 0}};
    {
        // The writing object ends with this block, before the file is opened for reading.
        xMData w;
        w.DefineUniformLayout(3, kst::fixture::Components({109}), 0);
        kst::fixture::WriteFile(w, t.file("SURVEY.BIN"), {{20, rows}, {10, rows}});
    }
    xMData f;
    ASSERT_TRUE(f.OpenPath(t.file("SURVEY.BIN").c_str()));
    ASSERT_TRUE(f.ReadHeader());
    SetSurveyDatabaseName(t.file("P.SDB").c_str());
    xGSurveyDispatcher* d = CreateSurveyDispatcher();
    CNotifier sender;

    // What does not fit is ignored.
    CTdiObjectValue file(&f, &sender);
    CTdiObjectValue notAFile(&sender, &sender);
    CTdiIntegerValue number(5);
    // Refused in turn: a first argument other than 0, a value that carries no object, and event
    // 5007.
    EXPECT_FALSE(d->DoUpdateModel(1, kRegisterSurveyEvent, &file));
    EXPECT_FALSE(d->DoUpdateModel(0, kRegisterSurveyEvent, &number));
    EXPECT_FALSE(d->DoUpdateModel(0, 5007, &file));
    // This value does carry an object, but not a survey file. What counts is that no survey is
    // listed and no database file appears.
    d->DoUpdateModel(0, kRegisterSurveyEvent, &notAFile);
    EXPECT_TRUE(d->GetInternalList(1).isEmpty());
    EXPECT_FALSE(SurveyDatabaseExists(t.file("P.SDB").c_str()));

    // The survey with its lines, listed in file order, not selected.
    CTdiConnection provide(&sender, d);
    sender.TdiNotify(kRegisterSurveyEvent, &file);
    EXPECT_EQ(d->GetInternalList(1).entries(), 1u);
    EXPECT_EQ(Entries(d->GetInternalList(2)), (Pairs{{20, 0}, {10, 0}}));

    // One line more; a line registered already adds nothing.
    xMLine line(&f);
    ASSERT_TRUE(f.FindLine(10, line));
    // Renumbering a line that was found in the file gives one the dispatcher does not know yet,
    // with data that can still be read.
    line.SetLineNumber(30);
    CTdiObjectValue lineValue(&line, &sender);
    sender.TdiNotify(kRegisterLineEvent, &lineValue);
    sender.TdiNotify(kRegisterLineEvent, &lineValue);
    EXPECT_EQ(Entries(d->GetInternalList(2)), (Pairs{{20, 0}, {10, 0}, {30, 0}}));
    xSurveyInfoNode root;
    ASSERT_TRUE(OpenSurveyRoot(root));
    EXPECT_EQ(root.GetNumberOfChildren(), 3);
    EXPECT_TRUE(Texts(G::Error).empty());

    sender.TdiNotify(kRegisterAnomalyEvent, &lineValue);
    EXPECT_EQ(Texts(G::Error), (std::vector<std::string>{"xGSurveyDispatcher::RegisterAnomalyInfo(..) is not implemented."}));
    CloseSurveyDatabase();
    DeleteSurveyDispatcher();
}

TEST(SurveyDispatcherRequests, AnIllegalTypeIsReportedAndTheRequestStillGoesOut) {
    xGSurveyDispatcher* d = CreateSurveyDispatcher();
    Recorder processLines;
    d->AddDependent(&processLines);
    d->SetItemState(7, 4, 1);
    EXPECT_EQ(Texts(G::Error), (std::vector<std::string>{"Illegal type passed to GetInternalList().."}));
    EXPECT_EQ(processLines.got, (Events{"5019 1/7"}));
    d->SetItemState(7, 9, 0);   // no list of that type: nothing to set, no error
    EXPECT_EQ(Texts(G::Error).size(), 1u);
    d->RemoveDependent(&processLines);
    DeleteSurveyDispatcher();
}
