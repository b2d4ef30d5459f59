// The database library over SQLite: symbols, lines in creation order,
// locks, whole-channel writes, and handles or files that are not its own
// giving pending errors instead of crashes.
#include "geosoft/geo_oppi.h"

#include "testsupport.h"

#include <string>

using kst::test::TempDir;

namespace {

// Drains the queue oldest first and returns each error as "module:message". sGetError_GEO takes an
// error out as it reads it, so nothing is pending afterwards and the next call sees only newer
// errors.
std::vector<std::string> Errors(GeoInt ctx) {
    std::vector<std::string> out;
    char module[64], message[256];
    GeoInt n = 0, ms = 64, ts = 256;
    while (sGetError_GEO(&ctx, module, &ms, message, &ts, &n))
        out.push_back(std::string(module) + ":" + message);
    return out;
}

} // namespace

TEST(GeoDb, SymbolsLinesLocksAndWrites) {
    TempDir dir;
    const std::string path = dir.file("a.gdb");
    GeoInt zero = 0, one = 1, two = 2, five = 5, hundred = 100, three = 3;
    GeoInt ctx = Create_GEO("app", "V1", &zero, &zero);
    ASSERT_NE(ctx, 0);
    CreateComp_DB(&ctx, path.c_str(), &one, &two, &three, &one, &one, "SUPER", "", &one, &three);
    GeoInt db = Open_DB(&ctx, path.c_str(), "SUPER", "");
    ASSERT_NE(db, 0);
    const GeoInt a = CreateSymb_DB(&ctx, &db, "1010", &one, &zero, &hundred);
    // The two names reach the same stored form: "1010" gains its prefix and "L1020" already has
    // one, so the lookups below ask for "L1010".
    const GeoInt b = CreateSymb_DB(&ctx, &db, "L1020", &one, &zero, &hundred);
    EXPECT_TRUE(iExistSymb_DB(&ctx, &db, "L1010", &one));
    EXPECT_EQ(FindSymb_DB(&ctx, &db, "L1010", &one), a);
    EXPECT_EQ(FirstSelLine_DB(&ctx, &db), a);
    EXPECT_EQ(NextSelLine_DB(&ctx, &db, &a), b);
    EXPECT_EQ(NextSelLine_DB(&ctx, &db, &b), 0);
    const GeoInt x = CreateSymb_DB(&ctx, &db, "X", &two, &zero, &five);
    EXPECT_EQ(CreateSymb_DB(&ctx, &db, "X", &two, &zero, &five), x);   // the existing channel
    EXPECT_EQ(iCheckError_SYS(&ctx), 0);

    GeoInt len = 2, i0 = 0, i1 = 1;
    const GeoInt vv = Create_VV(&ctx, &one, &len);
    double v = 4.5;
    SetReal_VV(&ctx, &vv, &i1, &v);
    // This write comes before the lock on purpose: it must queue exactly one error, and Errors()
    // empties the queue so the later check for 0 pending covers just the locked writes.
    PutChanVV_DB(&ctx, &db, &a, &x, &vv);   // not locked
    EXPECT_EQ(Errors(ctx), (std::vector<std::string>{"PutChanVV_DB:The channel is not locked"}));
    LockSymb_DB(&ctx, &db, &x, &one, &zero);
    PutChanVV_DB(&ctx, &db, &a, &x, &vv);
    PutChanVV_DB(&ctx, &db, &a, &x, &vv);   // replaces, does not add
    UnLockSymb_DB(&ctx, &db, &x);
    EXPECT_EQ(iCheckError_SYS(&ctx), 0);

    // Stale and foreign handles.
    GeoInt bogus = 999, other = db + 1;
    // Four of the next five calls must fail with one error each: the unknown vector 999, a
    // database handle that is not db, the unknown symbol 999, and the second release of vv. The
    // first release succeeds.
    SetReal_VV(&ctx, &bogus, &i0, &v);
    PutChanVV_DB(&ctx, &other, &a, &x, &vv);
    DeleteSymb_DB(&ctx, &db, &bogus);
    Destroy_VV(&ctx, &vv);
    Destroy_VV(&ctx, &vv);
    EXPECT_EQ(Errors(ctx).size(), 4u);
    // An unknown context has no queue to read, yet it must answer non-zero, so a caller with a bad
    // handle does not take it for success.
    EXPECT_NE(iCheckError_SYS(&bogus), 0);
    DeleteSymb_DB(&ctx, &db, &a);
    EXPECT_FALSE(iExistSymb_DB(&ctx, &db, "L1010", &one));
    Destroy_GEO(&ctx);
    Destroy_GEO(&ctx);   // a second release does nothing
}

TEST(GeoDb, ForeignFilesAreRefused) {
    TempDir dir;
    kst::test::WriteText(dir.file("text.gdb"), "not a database");
    GeoInt zero = 0;
    GeoInt ctx = Create_GEO("app", "V1", &zero, &zero);
    EXPECT_EQ(Open_DB(&ctx, dir.file("text.gdb").c_str(), "SUPER", ""), 0);
    EXPECT_EQ(Open_DB(&ctx, dir.file("missing.gdb").c_str(), "SUPER", ""), 0);
    EXPECT_EQ(Errors(ctx).size(), 2u);
    // Handle 1 looks plausible, but both opens failed, so this context has no database. Each of
    // the two calls must answer 0 and queue one error.
    GeoInt db = 1, one = 1;
    EXPECT_EQ(FirstSelLine_DB(&ctx, &db), 0);
    EXPECT_EQ(CreateSymb_DB(&ctx, &db, "1", &one, &zero, &one), 0);
    EXPECT_EQ(Errors(ctx).size(), 2u);
    Destroy_GEO(&ctx);
}
