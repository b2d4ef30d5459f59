/*
 * Exercises the survey database on disk and the dispatcher that fills it. The fixture writes a
 * root node with three lines and closes the file, so its tests start from what the disk holds and
 * reach nodes through the root, by line number or by path. The damage tests change bytes of the
 * closed file, then compare the posted error and the file afterwards. The open database, its name
 * and the dispatcher are shared by the whole process, so the order of opening, closing and
 * deleting matters throughout. The remaining tests cover the summary texts, the registration of a
 * survey with its lines and the notices about changed checks.
 */
#include "core/xException.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "shell/survey/xSurveyInfo.h"

#include "rw/collstr.h"
#include "surveydata/tests/Fixtures.h"
#include "rw/ordcltn.h"
#include "testsupport.h"

#include <algorithm>
#include <cstring>

using kst::test::ReadBytes;
using kst::test::TempDir;
using kst::test::WriteBytes;
using xvt::seam::Texts;
using G = xvt::Gravity;

namespace {

using Names = std::vector<std::string>;

// A callback for ForEachChild, whose data pointer must be a Names. The name is copied, so the
// pointer need only last for the call.
void collectName(const char* name, RWoffset, void* data) { static_cast<Names*>(data)->push_back(name); }

// The names run from the wanted node up to the root, as in {"102", "SURVEY.BIN"}. The strings are
// allocated here, and the node constructor that takes the path empties the list.
RWOrdered pathOf(std::initializer_list<const char*> names) {
    RWOrdered p;
    for (const char* n : names) p.insert(new RWCollectableString(n));
    return p;
}

// A database with a survey node "SURVEY.BIN" and line nodes 101..103.
class SurveyDb : public ::testing::Test {
protected:
    void SetUp() override {
        name = t.file("P.SDB");
        ASSERT_TRUE(CreateSurveyDatabase(name.c_str()));
        xSurveyInfoNode root("SURVEY.BIN", xSurveyInfoRecord("survey text", "/d/SURVEY.BIN", 1, 0));
        ASSERT_TRUE(root.IsValid());
        // The lines are added out of order, yet the children are listed by name, so the tests
        // expect 101, 102, 103.
        for (const char* n : {"103", "101", "102"}) {
            xSurveyInfoNode line(n, xSurveyInfoRecord(RWCString("Line ") + n, "/d/SURVEY.BIN", 2, 1));
            ASSERT_TRUE(root.AppendChild(line));
        }
        // The location is a place in the file, so it still identifies the root after the database
        // has been closed and opened again.
        rootLocation = root.GetLocation();
        CloseSurveyDatabase();
    }
    void TearDown() override { CloseSurveyDatabase(); }

    TempDir t;
    std::string name;
    RWoffset rootLocation = -1;
};

} // namespace

TEST_F(SurveyDb, HoldsTheSurveyNodeAndItsLines) {
    ASSERT_TRUE(OpenSurveyDatabase(name.c_str()));
    xSurveyInfoNode root;
    ASSERT_TRUE(OpenSurveyRoot(root));
    ASSERT_TRUE(root.IsValid());
    EXPECT_EQ(GetSurveyRootLocation(), rootLocation);
    EXPECT_EQ(root.GetName(), "SURVEY.BIN");
    // A parent location of -1 means there is no parent: this is the root.
    EXPECT_EQ(root.GetParentLocation(), -1);
    EXPECT_EQ(root.GetNumberOfChildren(), 3);
    EXPECT_EQ(root.GetItem().GetType(), 1);
    Names names;
    EXPECT_TRUE(root.ForEachChild(collectName, &names));
    EXPECT_EQ(names, (Names{"101", "102", "103"}));

    xSurveyInfoNode line;
    // The number is matched against the node's name, so 102 finds the node called "102".
    ASSERT_TRUE(root.FindChild(102, line));
    EXPECT_EQ(line.GetName(), "102");
    EXPECT_EQ(line.GetLineNumber(), 102);
    EXPECT_EQ(line.GetParentLocation(), rootLocation);
    EXPECT_EQ(line.GetItem().GetText(), "Line 102");
    EXPECT_EQ(line.GetItem().GetCheckFlag(), 1);
    EXPECT_FALSE(line.HasChildTree());
    // Not finding a child is an ordinary answer and posts no error, as the check below shows.
    EXPECT_FALSE(root.FindChild(104, line));
    EXPECT_TRUE(Texts(G::Error).empty());

    xSurveyInfoNode dup("102", xSurveyInfoRecord("again", "", 2, 1));
    // Names are unique among the children of a node. The refused append leaves the count at 3
    // although the node itself had been created.
    EXPECT_FALSE(root.AppendChild(dup));
    EXPECT_EQ(Texts(G::Error), (std::vector<std::string>{"Cannot add node 102"}));
    EXPECT_EQ(root.GetNumberOfChildren(), 3);

    // The selection flag is written in place and read back.
    ASSERT_TRUE(root.FindChild(101, line));
    line.SetCheckFlag(0);
    ASSERT_TRUE(line.Store());
    CloseSurveyDatabase();
    ASSERT_TRUE(OpenSurveyDatabase(name.c_str()));
    // The location -1 stands for the root, wherever it lies in the file.
    xSurveyInfoNode again(-1);
    ASSERT_TRUE(again.FindChild(101, line));
    // FindChild has just filled this node again from the reopened file, so the flag is the one on
    // disk and not the one set in memory above.
    EXPECT_EQ(line.GetItem().GetCheckFlag(), 0);
    EXPECT_EQ(again.GetNumberOfChildren(), 3);
}

TEST_F(SurveyDb, OpensNodesByPath) {
    ASSERT_TRUE(OpenSurveyDatabase(name.c_str()));
    RWOrdered p = pathOf({"102", "SURVEY.BIN"});
    xSurveyInfoNode line(p);
    EXPECT_TRUE(line.IsValid());
    EXPECT_EQ(line.GetName(), "102");
    // Opening by path uses the path up: the list is empty afterwards and cannot serve a second
    // time.
    EXPECT_TRUE(p.isEmpty());

    struct Case {
        std::initializer_list<const char*> path;
        const char* error;
    } cases[] = {
        {{"102", "OTHER.BIN"}, "Path should start from the root."},
        {{"105", "SURVEY.BIN"}, "Node 105 is not among the children"},
        {{}, "Path must have at least one item."},
    };
    for (const auto& c : cases) {
        // Each case compares the complete list of posted errors, so the error of the case before
        // has to go first.
        xvt::seam::ClearPosted();
        RWOrdered bad = pathOf(c.path);
        xSurveyInfoNode n(bad);
        EXPECT_FALSE(n.IsValid());
        EXPECT_EQ(Texts(G::Error), (std::vector<std::string>{c.error}));
    }
    CloseSurveyDatabase();
    RWOrdered q = pathOf({"SURVEY.BIN"});
    // Closing the database also forgets where its root is, so a path that was good before fails at
    // its first step.
    EXPECT_FALSE(xSurveyInfoNode(q).IsValid());
    EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "Root has not been defined yet."));
}

TEST_F(SurveyDb, NodeCreatedInAnOpenedDatabaseIsAChildNotASecondRoot) {
    ASSERT_TRUE(OpenSurveyDatabase(name.c_str()));
    xSurveyInfoNode extra("104", xSurveyInfoRecord("Line 104", "", 2, 1));
    ASSERT_TRUE(extra.IsValid());
    // The root is known from the file's header as soon as the database is open, so a node made now
    // does not take its place. Until AppendChild it hangs under no parent.
    EXPECT_NE(extra.GetLocation(), rootLocation);
    EXPECT_EQ(GetSurveyRootLocation(), rootLocation);
    xSurveyInfoNode root(-1);
    ASSERT_TRUE(root.AppendChild(extra));
    CloseSurveyDatabase();

    ASSERT_TRUE(OpenSurveyDatabase(name.c_str()));
    xSurveyInfoNode reread(-1);
    EXPECT_EQ(reread.GetName(), "SURVEY.BIN");
    EXPECT_EQ(reread.GetNumberOfChildren(), 4);
}

TEST_F(SurveyDb, CreatingReplacesAnExistingDatabase) {
    // The fixture's file is emptied: its header names no root, so loading -1 fails until the next
    // node is made, which then becomes the root.
    ASSERT_TRUE(CreateSurveyDatabase(name.c_str()));
    xSurveyInfoNode root;
    EXPECT_FALSE(root.Load(-1));
    EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "Error in reading database header."));
    xSurveyInfoNode fresh("NEW.BIN", xSurveyInfoRecord("t", "", 1, 0));
    EXPECT_EQ(GetSurveyRootLocation(), fresh.GetLocation());
}

TEST_F(SurveyDb, DamagedFilesAreReportedAndLeftAsTheyAre) {
    const auto good = ReadBytes(name);
    // Works on a copy, so every case starts from the good bytes with just four of them replaced.
    auto corrupt = [&](std::size_t at, std::int32_t v) {
        auto b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    auto treeMagicBroken = good;
    const std::string magic = "KBT1";
    // Spoils the first byte of the first "KBT1" in the file, the mark of a child tree. The search
    // has to succeed, since a miss would give an index one past the end.
    treeMagicBroken[static_cast<std::size_t>(
        std::search(good.begin(), good.end(), magic.begin(), magic.end()) - good.begin())] = 'X';
    // The database header is the first block: its payload starts at 24.
    struct Case {
        std::vector<unsigned char> bytes;
        std::string error;
    } cases[] = {
        {{good.begin(), good.begin() + 10}, "Cannot open data base file " + name},   // cut inside the file header
        {corrupt(28, 9999999), "Error in reading database header."},                // root location nowhere
        {corrupt(28, 24), "Cannot read node at 24"},                                // root is the header block
        // Cut inside a block: refused as a whole.
        {{good.begin(), good.begin() + static_cast<long>(good.size() / 2)}, "Cannot open data base file " + name},
        {treeMagicBroken, "Cannot open a child tree."},
    };
    // The root's location is kept at offset 28, four bytes into the header's payload. With 24
    // written there the root would be the header itself, which is why the error names 24.
    for (const auto& c : cases) {
        xvt::seam::ClearPosted();
        CloseSurveyDatabase();
        WriteBytes(name, c.bytes);
        xSurveyInfoNode root;
        // The first and fourth cases already fail on opening; the others open and fail while the
        // root is loaded. Either way exactly one error may be posted.
        if (OpenSurveyDatabase(name.c_str())) OpenSurveyRoot(root);
        EXPECT_FALSE(root.IsValid());
        EXPECT_EQ(Texts(G::Error), (std::vector<std::string>{c.error}));
        // Closed before the comparison, so that a write at closing would show up as well.
        CloseSurveyDatabase();
        EXPECT_EQ(ReadBytes(name), c.bytes);
    }
}

// A free list that names a block in use would let the next node overwrite
// it: such a database is refused on open.
TEST_F(SurveyDb, ADamagedFreeListIsRefusedOnOpen) {
    auto bytes = ReadBytes(name);
    const std::int32_t root = 24;   // the database header, a block in use
    // The free list is entered at offset 8 of the file, and 24 is where the payload of the
    // database header starts.
    std::memcpy(&bytes[8], &root, 4);
    WriteBytes(name, bytes);
    EXPECT_FALSE(OpenSurveyDatabase(name.c_str()));
    EXPECT_EQ(Texts(G::Error), (std::vector<std::string>{"Cannot open data base file " + name}));
    EXPECT_EQ(ReadBytes(name), bytes);
}

// Adding a line on a full disk answers false wherever the writing stops,
// and the database keeps every line it had.
TEST_F(SurveyDb, AddingALineOnAFullDiskAnswersFalseAndKeepsTheDatabase) {
    const auto good = ReadBytes(name);
    // The room grows by 16 bytes a round, so the write breaks off a little later each time. The
    // loop has no bound of its own: it ends with the first round that succeeds or the first failed
    // check.
    for (unsigned long room = 0;; room += 16) {
        SCOPED_TRACE(room);
        CloseSurveyDatabase();
        // Each round starts from the good file, so what a failed attempt leaves behind does not
        // add up.
        WriteBytes(name, good);
        bool added;
        {
            xSurveyInfoNode root;
            ASSERT_TRUE(OpenSurveyRoot(root));
            // The limit is lifted at the end of this block, so the closing and the checks below
            // run without it.
            kst::test::FileSizeLimit full(good.size() + room);
            xSurveyInfoNode line("104", xSurveyInfoRecord("Line 104", "/d/SURVEY.BIN", 2, 1));
            // The write can stop in two places: while the node is created, or while it is entered
            // under the root. A node that was not created must not be appended.
            added = line.IsValid() && root.AppendChild(line);
        }
        CloseSurveyDatabase();
        xSurveyInfoNode root;
        ASSERT_TRUE(OpenSurveyRoot(root));
        Names names;
        EXPECT_TRUE(root.ForEachChild(collectName, &names));
        if (added) {
            EXPECT_EQ(names, (Names{"101", "102", "103", "104"}));
            EXPECT_EQ(root.GetNumberOfChildren(), 4);
            break;
        }
        // A failed round may leave neither a half entered name nor a raised count; the search for
        // 103 shows that the tree can still be searched too.
        EXPECT_EQ(names, (Names{"101", "102", "103"}));
        EXPECT_EQ(root.GetNumberOfChildren(), 3);
        xSurveyInfoNode line;
        EXPECT_TRUE(root.FindChild(103, line));
        if (HasFailure()) break;
    }
}

TEST(SurveyDbErrors, SameErrorTwiceIsShownOnce) {
    CloseSurveyDatabase();
    // No database is open, so both nodes fail with the same text. Only the first is posted, while
    // the last error can still be asked for.
    xSurveyInfoNode a("X", xSurveyInfoRecord());
    xSurveyInfoNode b("Y", xSurveyInfoRecord());
    EXPECT_EQ(Texts(G::Error), (std::vector<std::string>{"Open a database before creating a node"}));
    EXPECT_EQ(GetSurveyDatabaseLastError(), "Open a database before creating a node");
}

TEST(SurveyDispatcher, DescriptionTexts) {
    xSurveyRanges r;
    r.fiducialMin = 1.5;
    r.fiducialMax = 200.25;
    r.xMin = -3;
    r.xMax = 4;
    r.yMin = 10;
    r.yMax = 20;
    std::string s = SurveySummaryText("S.BIN", 7, 3, 1200, r).str();
    EXPECT_EQ(s.substr(0, s.find("PARAMETER")), "Survey \tS.BIN\nFlight \t7\n# Lines \t3\n# FIDs \t1200\n");
    // Fiducials have three decimals, the other values one. The X range -3 to 4 stands in the row
    // "Nothing" and the Y range 10 to 20 in the row "Easting".
    EXPECT_NE(s.find("PARAMETER   \t           MIN\t           MAX\n"
                     "Fiducial    \t         1.500\t       200.250\n"
                     "Nothing     \t          -3.0\t           4.0\n"
                     "Easting     \t          10.0\t          20.0\n"),
              std::string::npos);
    EXPECT_EQ(s.back(), '0');   // no line end after the last row
    EXPECT_EQ(LineSummaryText(101, r).str().substr(0, 9), "Line 101\n");
}

TEST(SurveyDispatcher, ListsAndRegistration) {
    TempDir t;
    xGSurveyDispatcher* d = CreateSurveyDispatcher();
    // Type 7 is legal and merely empty, unlike 0 and 4, which throw an exception that names the
    // dispatcher as its origin.
    EXPECT_TRUE(d->GetInternalList(7).isEmpty());
    for (int bad : {0, 4}) {
        try {
            d->GetInternalList(bad);
            ADD_FAILURE() << bad;
        } catch (const xException& e) {
            EXPECT_EQ(e.GetMessage(), "Illegal type passed to GetInternalList()..");
            EXPECT_EQ(e.GetOrigin(), d);
        }
    }
    // The name has to be set first, because registering a survey creates the database under it.
    SetSurveyDatabaseName(t.file("S.SDB").c_str());
    ASSERT_TRUE(d->RegisterSurvey("S.BIN", "text", "/d/S.BIN"));
    ASSERT_TRUE(d->RegisterLine(101, "Line 101", "/d/S.BIN"));
    EXPECT_FALSE(d->RegisterSurvey("S.BIN", "text", "/d/S.BIN"));   // registered: the database stays
    xSurveyInfoNode root(-1);
    EXPECT_EQ(root.GetNumberOfChildren(), 1);

    d->ClearLists();
    EXPECT_TRUE(d->RegisterSurvey("S.BIN", "text", "/d/S.BIN"));    // rebuilt afresh
    xSurveyInfoNode fresh(-1);
    EXPECT_EQ(fresh.GetNumberOfChildren(), 0);
    CloseSurveyDatabase();
    DeleteSurveyDispatcher();

    // No dispatcher exists at this point; asking for it makes a new one.
    GetSurveyDispatcher()->RegisterAnomalyInfo(nullptr);
    EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "xGSurveyDispatcher::RegisterAnomalyInfo(..) is not implemented."));
}

TEST(SurveyDispatcher, RegistersASurveyFileWithItsLines) {
    TempDir t;
    using kst::fixture::Rows;
    // The columns that matter below are the first three, fiducial, X and Y, and the fifth, the
    // altitude.
    const Rows line10 = {{100, 5000, 7000, 12.5f, 31, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0},
                         {101, 5003, 7004, 13.0f, 29, 5, 1, 2, 3, 0, 0, 0, 0, 0, 0}};
    // Fiducials and X fall along this line, so a range taken from the first and last row would
    // come out reversed.
    const Rows line20 = {{205, 4990, 7100, 20, 40, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0},
                         {204, 4980, 7100, 21, 41, 10, 1, 2, 3, 0, 0, 0, 0, 0, 0}};
    {
        xMData w;
        w.DefineUniformLayout(3, kst::fixture::Components({109}), 0);
        kst::fixture::WriteFile(w, t.file("SURVEY.BIN"), {{20, line20}, {10, line10}, {3, line10}});
    }
    xMData f;
    ASSERT_TRUE(f.OpenPath(t.file("SURVEY.BIN").c_str()));
    ASSERT_TRUE(f.ReadHeader());
    SetSurveyDatabaseName(t.file("P.SDB").c_str());
    xGSurveyDispatcher* d = CreateSurveyDispatcher();
    d->RegisterSurveyInfo(f);
    // RegisterSurveyInfo closes the database when it is done, so it has to be opened again to look
    // inside.
    EXPECT_FALSE(IsSurveyDatabaseOpen());
    EXPECT_TRUE(Texts(G::Error).empty());

    ASSERT_TRUE(OpenSurveyDatabase(t.file("P.SDB").c_str()));
    xSurveyInfoNode root(-1);
    ASSERT_TRUE(root.IsValid());
    EXPECT_EQ(root.GetName(), "SURVEY.BIN");
    EXPECT_EQ(root.GetItem().GetDataPath(), f.GetFullPath());
    const std::string text = root.GetItem().GetText().str();
    EXPECT_NE(text.find("# Lines \t3\n"), std::string::npos);
    EXPECT_NE(text.find("Fiducial    \t       100.000\t       205.000\n"), std::string::npos);
    EXPECT_NE(text.find("Nothing     \t        4980.0\t        5003.0\n"), std::string::npos);   // X range
    EXPECT_NE(text.find("Easting     \t        7000.0\t        7100.0\n"), std::string::npos);   // Y range
    Names names;
    root.ForEachChild(collectName, &names);
    // The children are ordered by name as text, not by number, so "3" comes after "20"; the file
    // holds them as 20, 10, 3.
    EXPECT_EQ(names, (Names{"10", "20", "3"}));
    xSurveyInfoNode line;
    ASSERT_TRUE(root.FindChild(20, line));
    EXPECT_EQ(line.GetItem().GetType(), 2);
    // Lines enter the database checked.
    EXPECT_EQ(line.GetItem().GetCheckFlag(), 1);
    EXPECT_NE(line.GetItem().GetText().str().find("Altitude    \t          40.0\t          41.0"), std::string::npos);
    CloseSurveyDatabase();
    DeleteSurveyDispatcher();
}

TEST(SurveyDispatcher, CheckFlagChangesReachTheDependants) {
    struct Listener : CNotifier {
        std::vector<std::pair<long, long>> got;
        BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
            got.emplace_back(event, v ? v->GetContext() * 10 + v->ToLong() : -1);
            return TRUE;
        }
    } listener;
    TempDir t;
    ASSERT_TRUE(CreateSurveyDatabase(t.file("S.SDB").c_str()));
    xSurveyInfoNode root("S.BIN", xSurveyInfoRecord("", "", 1, 0));
    xSurveyInfoNode line("42", xSurveyInfoRecord("", "", 2, 1));
    ASSERT_TRUE(root.AppendChild(line));
    GetSurveyDispatcher()->AddDependent(&listener);
    // The notice goes out as soon as the flag changes; Store is not needed for it.
    line.SetCheckFlag(0);
    EXPECT_EQ(line.GetItem().GetCheckFlag(), 0);
    EXPECT_EQ(listener.got, (std::vector<std::pair<long, long>>{{5019, 420}}));
    GetSurveyDispatcher()->RemoveDependent(&listener);
    CloseSurveyDatabase();
    DeleteSurveyDispatcher();
}
