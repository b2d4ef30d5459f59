// The Geosoft database output read back with SQL: its lines, channels and
// values in every unit, a repeated line, a refused cross-component file,
// page sizes, and a password that is kept nowhere.
#include "cdi/engine/xGeosoftDbExport.h"

#include "surveydata/tests/Fixtures.h"
#include "surveydata/xMCond.h"
#include "testsupport.h"

#include <sqlite3.h>

#include <map>

using kst::test::ReadBytes;
using kst::test::TempDir;
using G = xvt::Gravity;

namespace {

// The missing value as the conductivity file holds it; the export turns it into -1e32 in the unit
// channels but keeps it in Conductance.
constexpr float M = -32767.0f;

// Levels 0, 10, 20 m; one component; two blocks of values and the
// conductance block.
std::vector<float> Row(float fid, float d0, float d1, float d2) {
    // 15 leading columns, then three blocks of three levels: d0 to d2 in 15 to 17, the second
    // block in 18 to 20, and the conductance in 21 to 23 with a missing value in the middle.
    std::vector<float> r(15 + 9, 0.0f);
    r[0] = fid;
    r[1] = 100 + fid;
    r[2] = 200;
    r[3] = 10;
    r[4] = 70;
    r[11] = -3;
    r[13] = -120;
    r[15] = d0;
    r[16] = d1;
    r[17] = d2;
    r[18] = 5;
    r[19] = 6;
    r[20] = 7;
    r[21] = 1.5f;
    r[22] = M;
    r[23] = 2.5f;
    return r;
}

template <class File = xMCond> std::string WriteFile(TempDir& dir, File& f, const std::string& name) {
    f.SetLayout(kst::fixture::Record({0, -10, -20}), kst::fixture::Components({109}));
    const std::string path = dir.file(name);
    kst::fixture::WriteFile(f, path,
                            {{1010, {Row(1, M, 0, 250), Row(2, 10, 20, 30)}},
                             {1020, {Row(3, 1, 2, 3)}},
                             {1010, {Row(9, 4, 5, 6)}}});
    f.SetPath(path.c_str());
    EXPECT_TRUE(f.OpenForInput());
    EXPECT_TRUE(f.ReadHeader());
    return path;
}

struct Db {
    sqlite3* db = nullptr;
    // Read-only, so a missing database fails the open instead of being created empty, and the
    // queries cannot change what they check.
    explicit Db(const std::string& path) { EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK); }
    ~Db() { sqlite3_close(db); }
    // Returns the first column of each row as text. A NULL there would reach std::string as a null
    // pointer, so queries must pick columns that are set.
    std::vector<std::string> Strings(const char* sql) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    // Values of a channel on a line, row by row then column.
    std::vector<double> Values(const std::string& line, const std::string& channel) {
        // An unknown line or channel matches no row and gives an empty vector, which is how a test
        // shows that a channel is absent.
        std::vector<double> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT v.value FROM line_values v JOIN symbols l ON l.id = v.line JOIN symbols c ON c.id = "
                           "v.channel WHERE l.name = ?1 AND c.name = ?2 ORDER BY v.row, v.col",
                           -1, &s, nullptr);
        sqlite3_bind_text(s, 1, line.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, channel.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.push_back(sqlite3_column_double(s, 0));
        sqlite3_finalize(s);
        return out;
    }
};

} // namespace

// The page is the next multiple of 1024 strictly above the channel count: 1023 gives 1024, but
// 1024 already needs 2048.
TEST(GeosoftDb, PageSizes) {
    for (auto [channels, page] : std::vector<std::pair<int, int>>{{500, 1024}, {1023, 1024}, {1024, 2048}, {2047, 2048}, {2048, 3072}})
        EXPECT_EQ(xGeosoftDbExport::PageSize(channels), page) << channels;
}

TEST(GeosoftDb, LinesChannelsAndValuesInEveryUnit) {
    TempDir dir;
    xMCond f;
    WriteFile(dir, f, "S.CND");
    const std::string secret = "pa55-W0rd-Zq";
    // Units 0 adds no unit channels and 7 adds the six listed below. Both rounds export to the
    // same path, so the second replaces the database of the first.
    for (std::int32_t units : {0, 7}) {
        SCOPED_TRACE(units);
        xGeosoftDbExport e(dir.file("survey.DOC").c_str());
        e.SetUnits(units);
        e.SetAccount("SUPER", secret);
        // Standard error is captured so that it can be searched for the password too.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(e.Export(f));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(e.GetPath(), dir.file("survey.GDB"));
        Db db(e.GetPath());
        // The repeated line replaced the first: the lines in creation order.
        EXPECT_EQ(db.Strings("SELECT name FROM symbols WHERE type = 1 ORDER BY id"),
                  (std::vector<std::string>{"L1020", "L1010"}));
        std::vector<std::string> channels = {"X",  "Y",           "Z",           "FID",        "Line",           "Alt",
                                             "Dist", "FitError",  "FittedDepth", "Penetration", "RL",            "IL",
                                             "SurfaceCond", "BetterCond", "Susceptibility", "Permittivity", "Depth"};
        if (units == 7)
            for (const char* c : {"Cond_mSm", "LayCond_mSm", "Cond_Sm", "LayCond_Sm", "Res_omm", "LayRes_omm"})
                channels.push_back(c);
        channels.push_back("Conductance");
        EXPECT_EQ(db.Strings("SELECT name FROM symbols WHERE type = 2 ORDER BY id"), channels);
        // Fid 9 is from the second 1010 line; fids 1 and 2 of the first must be gone.
        EXPECT_EQ(db.Values("L1010", "FID"), (std::vector<double>{9}));
        EXPECT_EQ(db.Values("L1020", "Line"), (std::vector<double>{1020}));
        EXPECT_EQ(db.Values("L1020", "Depth"), (std::vector<double>{0, -10, -20}));
        EXPECT_EQ(db.Values("L1020", "Conductance"), (std::vector<double>{1.5, M, 2.5}));
        if (units == 7) {
            // Doubles are compared exactly, so the expected values are written as arithmetic:
            // value * 0.001 for S/m and 1000 / value for ohm m, where 2 mS/m gives 500.
            EXPECT_EQ(db.Values("L1020", "Cond_Sm"), (std::vector<double>{1 * 0.001, 2 * 0.001, 3 * 0.001}));
            EXPECT_EQ(db.Values("L1020", "Res_omm"), (std::vector<double>{1000.0, 500.0, 1000.0 / 3.0f}));
            EXPECT_EQ(db.Values("L1020", "LayCond_mSm"), (std::vector<double>{5, 6, 7}));
        } else {
            EXPECT_TRUE(db.Values("L1020", "Cond_mSm").empty());
        }
        EXPECT_EQ(db.Strings("SELECT value FROM gdb_info WHERE key = 'page_size'"), (std::vector<std::string>{"1024"}));
        // The stored number is twice the record length, not the length of the channel list above.
        EXPECT_EQ(db.Strings("SELECT value FROM gdb_info WHERE key = 'channels'"),
                  (std::vector<std::string>{std::to_string(2 * f.GetRecordLength())}));
        // The password's bytes are nowhere.
        const auto bytes = ReadBytes(e.GetPath());
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), secret.begin(), secret.end()), bytes.end());
        EXPECT_EQ(err.find(secret), std::string::npos);
        for (const auto& m : xvt::seam::PostedMessages())
            EXPECT_EQ(m.text.find(secret), std::string::npos);
    }
}

// The dummies: -32767 and 0 in the units; a first line's values checked
// through the rows of a second file with the missing value.
TEST(GeosoftDb, DummiesOfTheUnits) {
    TempDir dir;
    xMCond f;
    f.SetLayout(kst::fixture::Record({0, -10, -20}), kst::fixture::Components({109}));
    // One record holds the three cases to convert: missing, zero and an ordinary 250.
    kst::fixture::WriteFile(f, dir.file("D.CND"), {{7, {Row(1, M, 0, 250)}}});
    f.SetPath(dir.file("D.CND").c_str());
    ASSERT_TRUE(f.OpenForInput());
    ASSERT_TRUE(f.ReadHeader());
    xGeosoftDbExport e("");
    e.SetUnits(7);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(e.Export(f));
    // The two texts run together with no line break, and the exact match means nothing else may be
    // printed to standard output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CreateComp_DB startCreateComp_DB end");
    EXPECT_EQ(e.GetPath(), dir.file("D.GDB"));   // beside the file
    Db db(e.GetPath());
    EXPECT_EQ(db.Values("L7", "Cond_mSm"), (std::vector<double>{-1e32, 0, 250}));
    EXPECT_EQ(db.Values("L7", "Cond_Sm"), (std::vector<double>{-1e32, 0, 250 * 0.001}));
    // Zero conductivity has no finite resistivity, so it becomes the dummy like the missing value,
    // while 250 mS/m gives 1000 / 250 = 4.
    EXPECT_EQ(db.Values("L7", "Res_omm"), (std::vector<double>{-1e32, -1e32, 4}));
}

TEST(GeosoftDb, CrossComponentFileRefusedAndNothingReplaced) {
    TempDir dir;
    xMCondCross f(FloatArray(1, 3));
    WriteFile(dir, f, "S.CRS");
    // Three bytes already lie at the target path and must survive the refusal, so a refused export
    // may not leave the target replaced or emptied.
    kst::test::WriteBytes(dir.file("x.GDB"), {'o', 'l', 'd'});
    xGeosoftDbExport e(dir.file("x.DOC").c_str());
    xvt::seam::ClearPosted();
    EXPECT_FALSE(e.Export(f));
    EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "Error in inserting line 1010 into Geosoft database."));
    EXPECT_EQ(ReadBytes(dir.file("x.GDB")), (std::vector<unsigned char>{'o', 'l', 'd'}));
}

// A disk that fills while the database is written or committed: the export
// fails and says so naming the database, the previous database stays byte
// for byte, and neither the temporary database nor its journal is left.
TEST(GeosoftDb, AFullDiskKeepsThePreviousDatabaseAndLeavesNothingBeside) {
    TempDir dir;
    xMCond f;
    f.SetLayout(kst::fixture::Record({0, -10, -20}), kst::fixture::Components({109}));
    const std::string cnd = dir.file("S.CND");
    std::vector<kst::fixture::LineSpec> lines;
    // 450 records in three lines make the database large enough for the size fractions below to
    // fall within the writing.
    for (std::int32_t number : {1010, 1020, 1030}) {
        kst::fixture::LineSpec line{number, {}};
        for (int k = 0; k < 150; ++k)
            line.rows.push_back(Row(static_cast<float>(k), 1.0f + k, 2.0f + k, 3.0f + k));
        lines.push_back(std::move(line));
    }
    kst::fixture::WriteFile(f, cnd, lines);
    f.SetPath(cnd.c_str());
    ASSERT_TRUE(f.OpenForInput());
    ASSERT_TRUE(f.ReadHeader());
    const std::string gdb = dir.file("S.GDB");
    // Collects the captured standard error before returning, because the next call could not start
    // a new capture while this one is open.
    auto exportTo = [&] {
        xGeosoftDbExport e(gdb.c_str());
        e.SetUnits(7);
        testing::internal::CaptureStderr();
        const bool ok = e.Export(f);
        testing::internal::GetCapturedStderr();
        return ok;
    };
    // The run without a limit gives the bytes and the file list that each failed run must leave
    // unchanged.
    ASSERT_TRUE(exportTo());
    const auto old = ReadBytes(gdb);
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted before two lists are compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = files();
    const unsigned long size = old.size();
    // The limits run from one reached early to one a single byte short of the previous database's
    // size, so the failure falls at different stages of the export.
    for (unsigned long limit : {8192ul, size / 3, size / 2, size - 4096, size - 1}) {
        SCOPED_TRACE(limit);
        xvt::seam::ClearPosted();
        bool ok = true;
        {
            // The limit is held for this block alone, so the checks after it run without it.
            kst::test::FileSizeLimit full(limit);
            ok = exportTo();
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(ReadBytes(gdb), old);
        EXPECT_EQ(files(), before);
        // Past the empty database every failure is one of writing the
        // database, which names it.
        if (limit > 8192) {
            EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "Cannot write the Geosoft database < " + gdb +
                                                           " >. The previous file is kept."));
        }
    }
}
