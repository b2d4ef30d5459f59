// The database classes against temporary SQLite files: opening (never
// creating), field counts, queries with bound parameters, the in-memory
// result with its moves and find, the two-step insert, edits and deletes
// reaching the file at once, transactions and the failures' texts.
#include "mfc/dao.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sys/stat.h>

using namespace mfc;
namespace fs = std::filesystem;

namespace {

// The ASSERT macros need a void function, and a failure returns from this helper alone, not from
// the calling test.
void Exec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Gives the list entries the IDs 1 to 4 in the order inserted, so "A's" is 2 and the entry without
// a description is 4. Entry 1 has three points stored out of time order, one of them with a NULL
// comp1; entry 2 has a single point. The point columns have no declared type, so numbers are
// stored as they are bound.
std::string MakeDb(const kst::test::TempDir& dir) {
    const std::string path = dir.file("lib.mdb");
    Exec(path,
         "CREATE TABLE WaveFormList(ID INTEGER PRIMARY KEY AUTOINCREMENT, Description TEXT COLLATE NOCASE, Type INTEGER);"
         "CREATE TABLE TimeOneComp(time, comp1, waveFormListIndex);"
         "INSERT INTO WaveFormList(Description, Type) VALUES('b', 8), ('A''s', 8), ('freq', 9), (NULL, 8);"
         "INSERT INTO TimeOneComp VALUES(3, 30, 1), (1, 10, 1), (2, NULL, 1), (5, 50, 2);");
    return path;
}

const CDaoQueryDef kList{"WaveFormList", {"ID", "Description", "Type"}, "Type = ?1", ""};
const CDaoQueryDef kPoints{"TimeOneComp", {"time", "comp1", "waveFormListIndex"}, "waveFormListIndex = ?1", ""};
const CDaoQueryDef kPointsSorted{"TimeOneComp", {"time", "comp1"}, "waveFormListIndex = ?1", "time"};
const CDaoQueryDef kByName{"WaveFormList", {"ID"}, "Description = ?1 AND Type = ?2", ""};

// Returns the description of the failure, or an empty text when the file opens. The database
// closes at the end of the try block, so the file is free for the next step.
std::string Describe(const std::string& path) {
    try {
        CDaoDatabase db;
        db.Open(path.c_str());
    } catch (const CDaoException& e) {
        return e.m_pErrorInfo->m_strDescription.str();
    }
    return "";
}

} // namespace

TEST(Dao, OpensOnlyAnExistingDatabaseAndDescribesEachFailure) {
    kst::test::TempDir dir;
    const std::string missing = dir.file("none.mdb");
    EXPECT_NE(Describe(missing).find("Could not find file"), std::string::npos);
    // A failed open must not leave a new file behind.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_NE(Describe("").find("Could not find file"), std::string::npos);

    const std::string text = dir.file("text.mdb");
    kst::test::WriteText(text, "this is not a database, not at all, but it is long enough to look like one");
    EXPECT_NE(Describe(text).find("Unrecognized database format"), std::string::npos);
    const std::string empty = dir.file("empty.mdb");
    kst::test::WriteText(empty, "");
    EXPECT_NE(Describe(empty).find("Unrecognized database format"), std::string::npos);

    // Cut short: the header only.
    const std::string good = MakeDb(dir);
    auto bytes = kst::test::ReadBytes(good);
    // The SQLite file header is 100 bytes long, so the pages with the tables are gone. Which
    // message comes is left open; there must be one.
    bytes.resize(100);
    const std::string cut = dir.file("cut.mdb");
    kst::test::WriteBytes(cut, bytes);
    EXPECT_NE(Describe(cut), "");
    // The uncut file still opens, which shows that the failure above comes from the cut.
    EXPECT_EQ(Describe(good), "");
}

TEST(Dao, TableDefCountsFieldsAndRefusesAMissingTable) {
    kst::test::TempDir dir;
    CDaoDatabase db;
    db.Open(MakeDb(dir).c_str());
    CDaoTableDef def(&db);
    def.Open("TimeOneComp");
    EXPECT_EQ(def.GetFieldCount(), 3);
    CDaoTableDef missing(&db);
    try {
        missing.Open("FreqDomain");
        FAIL();
    } catch (const CDaoException& e) {
        // The message has to name the table that was asked for.
        EXPECT_NE(e.GetErrorMessage().str().find("FreqDomain"), std::string::npos);
    }
}

TEST(Dao, ResultsKeepTheQuerysOrderAndFieldsAndFindIgnoresCase) {
    kst::test::TempDir dir;
    CDaoDatabase db;
    db.Open(MakeDb(dir).c_str());
    CDaoRecordset rs(&db);
    rs.Open(kPointsSorted, {COleVariant(LONG{1})});
    // The record count covers the rows reached so far, so it is 3 only after moving to the end.
    rs.MoveLast();
    EXPECT_EQ(rs.GetRecordCount(), 3);
    rs.MoveFirst();
    std::vector<double> times;
    // Whole numbers come back as VT_I4, which is why lVal is read here.
    for (; !rs.IsEOF(); rs.MoveNext()) times.push_back(rs.GetFieldValue("time").lVal);
    // Stored as 3, 1, 2, so this order can only come from the query's sorting.
    EXPECT_EQ(times, (std::vector<double>{1, 2, 3}));
    rs.MoveFirst();
    rs.MoveNext();
    // The second row by time is the point at time 2, whose comp1 is NULL.
    EXPECT_EQ(rs.GetFieldValue("comp1").vt, VT_NULL);
    // The column is in the table and in the condition, but not among the fields this query
    // fetches.
    EXPECT_THROW(rs.GetFieldValue("waveFormListIndex"), CDaoException);

    CDaoRecordset list(&db);
    list.Open(kList, {COleVariant(LONG{8})});
    EXPECT_TRUE(list.FindFirst("a'S"));
    EXPECT_EQ(list.GetFieldValue("ID").vt, VT_I4);
    // Entry 2 is stored as "A's"; the search in memory matches it in the other case.
    EXPECT_EQ(list.GetFieldValue("ID").lVal, 2);
    EXPECT_FALSE(list.FindFirst("freq"));   // another type
    EXPECT_FALSE(list.FindFirst("%"));

    // Names reach the query as values: quotes, wildcards and long names
    // match only themselves.
    CDaoRecordset byName(&db);
    for (const char* name : {"A's", "%", "_", "' OR 1=1 --", "\"b\""}) {
        byName.Open(kByName, {COleVariant(name), COleVariant(LONG{8})});
        // One name in the list, "A's", is a stored description, so it alone must give a row.
        EXPECT_EQ(byName.IsEOF(), std::string(name) != "A's") << name;
    }
    EXPECT_THROW(byName.Open(kByName, {COleVariant("b")}), CDaoException);   // one parameter short
}

TEST(Dao, TwoStepInsertEditAndDeleteReachTheFileAtOnce) {
    kst::test::TempDir dir;
    const std::string path = MakeDb(dir);
    CDaoDatabase db;
    db.Open(path.c_str());
    CDaoRecordset rs(&db);
    rs.Open(kPoints, {COleVariant(LONG{7})});
    // No point belongs to entry 7, and an empty result is at both ends at once.
    EXPECT_TRUE(rs.IsEOF() && rs.IsBOF());
    rs.AddNew();
    rs.Update();   // an empty record first
    // Update appends the new row without moving to it, so the test goes there before editing.
    rs.MoveLast();
    rs.Edit();
    rs.SetFieldValue("time", COleVariant(0.5));
    rs.SetFieldValue("comp1", COleVariant(-1.25));
    rs.SetFieldValue("waveFormListIndex", COleVariant(LONG{7}));
    rs.Update();
    // After Update the value is read from the copy in memory. The test numbers are exact in
    // binary, so plain equality holds.
    EXPECT_EQ(rs.GetFieldValue("comp1").dblVal, -1.25);

    // Another connection sees it at once.
    CDaoDatabase other;
    other.Open(path.c_str());
    CDaoRecordset seen(&other);
    // The second connection has no transaction to wait for: outside BeginTrans each write is
    // committed by itself.
    seen.Open(kPoints, {COleVariant(LONG{7})});
    seen.MoveLast();
    ASSERT_EQ(seen.GetRecordCount(), 1);
    EXPECT_EQ(seen.GetFieldValue("time").dblVal, 0.5);

    // Deleting every row from the first: MoveNext after Delete reaches the
    // row that followed.
    CDaoRecordset del(&db);
    del.Open(kPoints, {COleVariant(LONG{1})});
    del.MoveFirst();
    while (!del.IsEOF()) {
        // Each pass deletes at position 0 and leaves -1, and MoveNext returns to 0. After the
        // third row nothing remains, so 0 counts as the end and the loop stops.
        del.Delete();
        del.MoveNext();
    }
    // Checked through the other connection, so the rows are gone from the file and not just from
    // del's copy.
    seen.Open(kPoints, {COleVariant(LONG{1})});
    EXPECT_TRUE(seen.IsEOF());
    // The point of entry 2 must survive, as the deletes go by row id.
    seen.Open(kPoints, {COleVariant(LONG{2})});
    EXPECT_FALSE(seen.IsEOF());
}

TEST(Dao, AutoincrementNeverReusesADeletedId) {
    kst::test::TempDir dir;
    CDaoDatabase db;
    db.Open(MakeDb(dir).c_str());
    CDaoRecordset list(&db);
    list.Open(kList, {COleVariant(LONG{8})});
    // Entries of type 8 are 1, 2 and 4, so the last one holds the highest ID in the table.
    list.MoveLast();
    list.Delete();   // the last entry, ID 4
    // ID is not set, so it is bound as NULL and SQLite assigns it. A plain INTEGER PRIMARY KEY
    // would give 4 again, one more than the highest left; AUTOINCREMENT remembers 4 and gives 5.
    list.AddNew();
    list.SetFieldValue("Description", COleVariant("new"));
    list.SetFieldValue("Type", COleVariant(LONG{8}));
    list.Update();
    CDaoRecordset byName(&db);
    // "NEW" finds "new" through the column's NOCASE collation, as this comparison is made by
    // SQLite and not in memory.
    byName.Open(kByName, {COleVariant("NEW"), COleVariant(LONG{8})});
    EXPECT_EQ(byName.GetFieldValue("ID").lVal, 5);
}

TEST(Dao, RollbackDropsAndCommitKeepsATransactionsChanges) {
    kst::test::TempDir dir;
    const std::string path = MakeDb(dir);
    CDaoDatabase db;
    db.Open(path.c_str());
    CDaoRecordset rs(&db);
    db.BeginTrans();
    rs.Open(kPoints, {COleVariant(LONG{1})});
    rs.MoveFirst();
    rs.Delete();
    db.Rollback();
    // Opened again because the copy in memory still lacks the deleted row after the rollback.
    rs.Open(kPoints, {COleVariant(LONG{1})});
    rs.MoveLast();
    EXPECT_EQ(rs.GetRecordCount(), 3);
    db.BeginTrans();
    rs.MoveFirst();
    rs.Delete();
    db.CommitTrans();
    // A fresh query reads the count from the file, which now lacks one of the three points.
    rs.Open(kPoints, {COleVariant(LONG{1})});
    rs.MoveLast();
    EXPECT_EQ(rs.GetRecordCount(), 2);
}

TEST(Dao, ReadOnlyAndHeldFilesFailOnWritingWithADescription) {
    kst::test::TempDir dir;
    const std::string path = MakeDb(dir);
    {
        // Another program holds the file: after a short wait the write fails.
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        CDaoDatabase db;
        // An exclusive lock keeps readers out too, so the schema query inside Open already fails
        // once the wait is over.
        EXPECT_THROW(db.Open(path.c_str()), CDaoException);
        // The lock must end here, or the read-only part below could not open the file.
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    }
    ::chmod(path.c_str(), 0444);
    // Some users, such as root, may write despite the file mode, and then no failure can be
    // expected.
    if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore file modes";
    CDaoDatabase db;
    // Opening succeeds although writing is requested, as SQLite falls back to read-only when the
    // file mode forbids writing.
    db.Open(path.c_str());
    CDaoRecordset rs(&db);
    // Reading still works; the failure belongs to Update, which is the first write.
    rs.Open(kPoints, {COleVariant(LONG{1})});
    rs.AddNew();
    try {
        rs.Update();
        FAIL();
    } catch (const CDaoException& e) {
        EXPECT_NE(e.GetErrorMessage().str().find("readonly"), std::string::npos) << e.GetErrorMessage().str();
    }
}
