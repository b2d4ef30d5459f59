/*
 * Checks the anomaly classes and their list file by storing and restoring small lists and
 * comparing bytes, objects and survey counters. Golden builds the reference file by hand; the file
 * tests compare with it, cut it short or overwrite chosen bytes in it. Listed ties a list to its
 * own counters and destroys what the list still holds. The larger store and restore test sets the
 * usual path against FieldByFieldList and ReadFieldByField. Messages and the user's answers go
 * through xvt::seam, where an answer is queued before the call that asks.
 */
#include "anomaly/engine/xAnmFamily.h"
#include "anomaly/engine/xAnmList.h"
#include "anomaly/engine/xAnomaly.h"
#include "anomaly/engine/xMParams.h"
#include "core/xReport.h"
#include "core/xSlabPool.h"
#include "rw/restore.h"
#include "rw/rwfile.h"
#include "surveydata/xSurveyCounters.h"
#include "sysdesc/xTRClasf.h"

#include "testsupport.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

using kst::test::TempDir;
using testing::ElementsAre;
using xvt::Gravity;

namespace {

// Little-endian bytes built by hand.
struct Bytes {
    std::vector<unsigned char> b;
    // The bytes are taken as they lie in memory, so this needs a little-endian machine. The object
    // is returned so that a record can be written as one chain.
    Bytes& u16(std::uint16_t v) { return raw(&v, 2); }
    Bytes& i16(std::int16_t v) { return raw(&v, 2); }
    Bytes& i32(std::int32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    // A string is a 32-bit length and its characters, without a terminator: "SURVEY.AMP" takes 4 +
    // 10 = 14 bytes, which the offsets of the damage test count on.
    Bytes& str(const std::string& s) {
        i32(static_cast<std::int32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const void* p, std::size_t n) {
        auto* c = static_cast<const unsigned char*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
};

// The record of an anomaly: type, line, 9 floats, the model-list field.
void Record(Bytes& b, std::int32_t type, std::int32_t line, float base, std::int32_t models) {
    // 44 bytes of numbers and 4 for the models field make 48. A models field of 1 means that a
    // counted list of models follows; after 0 the count of points comes next.
    b.i32(type).i32(line);
    for (int k = 0; k < 9; ++k) b.f32(base + k);
    b.i32(models);
}

// A model of the bodies [101, 108, 101] on two components: 9 + 4 + 9
// values 1..22.
void Model(Bytes& b, bool withErrors) {
    b.u16(201).str("Two plates").i32(0).i32(2).i32(5).i32(40).i32(0).f32(3.5f);
    b.u16(1765).i32(22).i32(1).i32(22).i16(1);
    for (int i = 1; i <= 22; ++i) b.f32(static_cast<float>(i));
    b.i32(3);
    for (int c : {101, 108, 101}) b.u16(0xC003).i32(c);
    // The errors form a second counted list, one for each body in the same order, with 0 for the
    // background. Without them the model ends after its bodies.
    if (withErrors) {
        b.i32(3);
        for (float e : {1.5f, 0.0f, 2.5f}) b.u16(0xC004).f32(e);
    }
}

// The golden file: an anomaly with two points, one with a model and none.
std::vector<unsigned char> Golden(float version = 4.0f) {
    // The exact comparison works because the argument and the literal are the same float value.
    const bool errors = version != 3.3f;
    Bytes b;
    // The header takes 4 + 2 + 14 + 4 = 24 bytes, so the first anomaly starts at offset 24.
    b.f32(version).u16(0xC001).str("SURVEY.AMP").i32(2);
    Record(b, 0x2020400, 10, 100.0f, 0);
    // A point is a 2-byte tag and three floats, 14 bytes. The first anomaly is thus 48 + 4 + 28 =
    // 80 bytes long and ends at offset 104.
    b.i32(2).u16(122).f32(1).f32(0).f32(2).u16(122).f32(3).f32(0).f32(4);
    Record(b, 0x0020400, 20, 200.0f, 1);
    b.i32(1);
    Model(b, errors);
    b.i32(0);
    return b.b;
}

// Gives an anomaly the numbers Record writes for the same base. The file groups all X before all Y
// while the setters take pairs, hence base with base + 3. The caller must delete the result or put
// it in a list whose elements are destroyed.
xAPAnomaly* FromRecord(std::int32_t type, std::int32_t line, float base) {
    auto* a = new xAPAnomaly(line);
    a->SetTypeWord(type);
    a->SetStartXY(base, base + 3);
    a->SetEndXY(base + 1, base + 4);
    a->SetCentreXY(base + 2, base + 5);
    a->SetStartFid(base + 6);
    a->SetEndFid(base + 7);
    a->SetCentreFid(base + 8);
    return a;
}

// The counters are declared before the list, so they outlive it, and the destructor empties the
// list while both still exist.
struct Listed {
    xSurveyCounters counters;
    xAnmList list;
    Listed() { list.SetClient(&counters); }
    ~Listed() { list.clearAndDestroy(); }
};

} // namespace

TEST(Anomaly, TypeWordNamesAndWidth) {
    xAnomaly a;
    a.SetTypeWord(0x0F00A305);
    // The shape replaces the upper 16 bits and leaves the lower ones: 0x0F00A305 becomes
    // 0x0202A305.
    a.SetShape(0x2020000);
    EXPECT_EQ(a.GetTypeWord(), 0x0202A305);
    // Only the range bits change: 0xA3 loses 0x20 (8192, Late) and gains 0x08 (2048, Early), which
    // gives 0x8B.
    a.SetTimeRange(2048);
    EXPECT_EQ(a.GetTypeWord(), 0x02028B05);
    struct {
        std::int32_t type;
        const char *shape, *range, *blank;
        int index;
    } cases[] = {
        {0x10000 | 1024 | 256, "UserDef.", "Total", "Blank", 1},
        {0x2020000 | 2048 | 512, "Bodies", "Early", "Unblank", 2},
        {0x100000 | 4096, "InvXOver", "Middle", "Unknown", 3},
        {0x1080000 | 8192 | 768, "Sphere", "Late", "Unknown", 4},
        {0x2040000 | 3072, "Unknown", "Unknown", "Unknown", 0},
    };
    // Ranges and blanking are single bits, so two bits at once have no name: 3072 is 1024 + 2048
    // and 768 is 256 + 512, both Unknown. The index is 1 to 4 for the named ranges and 0
    // otherwise.
    for (const auto& c : cases) {
        a.SetTypeWord(c.type);
        EXPECT_EQ(AnomalyShapeName(c.type), c.shape);
        EXPECT_EQ(AnomalyTimeRangeName(c.type), c.range);
        EXPECT_EQ(AnomalyBlankName(c.type), c.blank);
        EXPECT_EQ(a.GetTimeRangeIndex(), c.index);
    }
    EXPECT_EQ(AnomalyTypeName(0x10000), "UserDef");
    a.SetStartXY(3, 4);
    a.SetEndXY(3, 4);
    EXPECT_EQ(a.GetWidth(), 0.0f);
    a.SetEndXY(6, 8);
    EXPECT_EQ(a.GetWidth(), 5.0f);
    xTRClasf comps;
    // With entry 107 set, component 109 is answered from the point whose x is 2; with a default
    // table, as in the golden test, from the point whose x is 1. A component without a value gives
    // 0, as 108 does here.
    comps.Entry(107) = 1;
    a.AddComponentValue(1, 0, 7);
    a.AddComponentValue(2, 0, 9);
    EXPECT_EQ(a.GetComponentAmplitude(comps, 109), 9.0f);
    EXPECT_EQ(a.GetComponentAmplitude(comps, 108), 0.0f);
    // The values are the x and y of each point in turn, without z: (1, 0, 7) and (2, 0, 9) become
    // 1, 0, 2, 0.
    FloatArray v = a.GetComponentValues();
    EXPECT_EQ(v.GetFirst(), 1);
    EXPECT_EQ(std::vector<float>(v.GetData(), v.GetData() + 4), (std::vector<float>{1, 0, 2, 0}));
}

TEST(Anomaly, TheDuplicateOwnsCopiesOfTheModelsAndTheSharingCopyNothing) {
    auto* a = new xAnomaly;
    auto* m = new xMParams;
    m->name = "M";
    a->AddModel(m);
    a->AddComponentValue(1, 2, 3);
    a->SetLineId(4);
    // copy() duplicates the models but leaves the points behind, so the component list of the
    // result is null.
    auto* d = static_cast<xAnomaly*>(a->copy());
    ASSERT_NE(d->GetFirstModel(), nullptr);
    EXPECT_NE(d->GetFirstModel(), m);
    EXPECT_EQ(d->FindModel("M")->name, "M");
    EXPECT_EQ(d->GetComponentList(), nullptr);
    EXPECT_EQ(d->GetLineId(), 4);
    {
        // The copy constructor points at the source's own models and points instead. Its end at
        // the closing brace must delete neither, which the later read through a checks.
        xAnomaly share(*a);
        EXPECT_EQ(share.GetFirstModel(), m);
        // A point the sharing copy adds is the source's to destroy.
        share.AddComponentValue(4, 5, 6);
        EXPECT_EQ(a->GetComponentList()->entries(), 2u);
    }
    EXPECT_EQ(static_cast<const xWorldPointRWC*>((*a->GetComponentList())[1])->GetZ(), 6.0f);
    delete a;   // the copy's model is its own (ASan: no double delete)
    EXPECT_EQ(d->GetFirstModel()->name, "M");
    delete d;
}

TEST(ModelParameters, BodyPositionsAndTheStoredForm) {
    xMParams m;
    m.parameters.ResizeBounds(1, 22);
    for (int i = 1; i <= 22; ++i) m.parameters(i) = static_cast<float>(i);
    for (int c : {101, 108, 101}) m.AddBody(c, 0.0f);
    RWOrdered points;
    ASSERT_TRUE(m.ListBodyPositions(points));
    // A background holds 2 values per component (4 here), not 2: the second
    // plate starts at 14, not at 12.
    ASSERT_EQ(points.entries(), 2u);
    auto* p1 = static_cast<xWorldPointRWC*>(points[0]);
    auto* p2 = static_cast<xWorldPointRWC*>(points[1]);
    EXPECT_EQ(std::vector<float>({p1->GetX(), p1->GetY(), p2->GetX(), p2->GetY()}), (std::vector<float>{1, 2, 14, 15}));
    // The listed points are new objects that the test has to destroy before it uses the list
    // again.
    points.clearAndDestroy();
    // The counts of the table: [101, 108, 110] on one component, 9 + 2 + 9.
    xMParams n;
    // Neither model is told its number of components. Here 20 values less two plates of 9 leave 2
    // for the background, so the second plate starts at 9 + 2 + 1 = 12.
    n.parameters.ResizeBounds(1, 20);
    for (int i = 1; i <= 20; ++i) n.parameters(i) = static_cast<float>(i);
    for (int c : {101, 108, 110}) n.AddBody(c, 0.0f);
    ASSERT_TRUE(n.ListBodyPositions(points));
    EXPECT_EQ(static_cast<xWorldPointRWC*>(points[1])->GetX(), 12.0f);
    points.clearAndDestroy();
    // A model without bodies answers false and adds nothing to the list.
    EXPECT_FALSE(xMParams().ListBodyPositions(points));
    EXPECT_TRUE(points.isEmpty());
    xMParams copy(m);
    EXPECT_TRUE(copy.IsSameParameters(m));
    // The background counts as a body here, though ListBodyPositions gave only the two plates.
    EXPECT_EQ(copy.GetNumberOfBodies(), 3u);
}

TEST(AnomalyListFile, GoldenBytesWriteAndReadBack) {
    TempDir dir;
    Listed l;
    // The list is given the contents of Golden through the setters, so equal bytes pin down the
    // layout of the file.
    l.list.SetName("SURVEY.AMP");
    xAPAnomaly* a = FromRecord(0x2020400, 10, 100.0f);
    a->AddComponentValue(1, 0, 2);
    a->AddComponentValue(3, 0, 4);
    l.list.append(a);
    xAPAnomaly* b = FromRecord(0x0020400, 20, 200.0f);
    auto* m = new xMParams;
    m->name = "Two plates";
    m->status = 2;
    m->fitFirst = 5;
    m->fitLast = 40;
    m->errorOfFit = 3.5f;
    m->parameters.ResizeBounds(1, 22);
    for (int i = 1; i <= 22; ++i) m->parameters(i) = static_cast<float>(i);
    m->AddBody(101, 1.5f);
    m->AddBody(108, 0.0f);
    m->AddBody(101, 2.5f);
    b->AddModel(m);
    l.list.append(b);
    ASSERT_TRUE(kst::anm::WriteList(dir.file("G.ANM"), l.list));
    EXPECT_EQ(kst::test::ReadBytes(dir.file("G.ANM")), Golden());

    Listed r;
    float version = 0;
    ASSERT_EQ(kst::anm::ReadList(dir.file("G.ANM"), r.list, &version), kst::anm::ReadResult::Whole);
    EXPECT_EQ(version, 4.0f);
    EXPECT_EQ(r.list.GetName(), "SURVEY.AMP");
    ASSERT_EQ(r.list.entries(), 2u);
    // The records are compared as memory, so a difference in any field shows.
    EXPECT_EQ(std::memcmp(&r.list.At(0)->GetRecord(), &a->GetRecord(), sizeof(xAnomalyRecord)), 0);
    EXPECT_EQ(r.list.At(0)->GetComponentAmplitude(xTRClasf(), 109), 2.0f);
    EXPECT_FALSE(r.list.At(0)->HasModels());
    xMParams* back = r.list.At(1)->GetFirstModel();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, "Two plates");
    EXPECT_TRUE(back->IsSameParameters(*m));
    EXPECT_EQ(back->GetBodyError(2), 2.5f);
    EXPECT_EQ(r.counters.GetTotalAnomalies(), 1);   // the Peak of Shapes is no shape of Bodies
    RWOrdered points;
    ASSERT_TRUE(r.list.At(1)->ListBodyPositions(points));
    EXPECT_EQ(static_cast<xWorldPointRWC*>(points[1])->GetX(), 14.0f);
    points.clearAndDestroy();
    // Written again, the same bytes.
    ASSERT_TRUE(kst::anm::WriteList(dir.file("H.ANM"), r.list));
    EXPECT_EQ(kst::test::ReadBytes(dir.file("H.ANM")), Golden());
}

TEST(AnomalyListFile, AnOldFileIsRemappedWithoutBodyErrors) {
    TempDir dir;
    kst::test::WriteBytes(dir.file("OLD.ANM"), Golden(3.3f));
    Listed l;
    xAnmFile file;
    RWCString data = "survey.amp";
    file.Restore(dir.file("OLD.ANM"), l.list, &data);   // the same name in other letters: no question
    EXPECT_EQ(file.GetState(), xAnmFile::State::Whole);
    ASSERT_EQ(l.list.entries(), 2u);
    // 0x2020400 is the family 0x2000000, the shape 0x20000 and the low bits 0x400. Only the shape
    // doubles, which gives 0x2040400.
    EXPECT_EQ(l.list.At(0)->GetTypeWord(), 0x2040400);   // f + 2r
    EXPECT_EQ(l.list.At(1)->GetTypeWord(), 0x0040400);
    EXPECT_EQ(l.list.At(1)->GetId(), 1);
    xMParams* m = l.list.At(1)->GetFirstModel();
    ASSERT_NE(m, nullptr);
    // The old layout has no list of errors, so the bodies come back with -32767 in place of one.
    EXPECT_EQ(m->GetBodyError(0), -32767.0f);
    EXPECT_EQ(m->GetBodyError(2), -32767.0f);
    EXPECT_THAT(xvt::seam::Texts(Gravity::Note),
                ElementsAre("Old version of .anm file, supported only partially (ribbon bodies have been superceeded)."));
    struct {
        std::int32_t from, to;
    } remap[] = {{0x10000, 0x20000}, {0x20000, 0x40000},   {0x40000, 0x80000},
                 {0x80000, 0x100000}, {0x100000, 0x10000}, {0x200000, 0x200000}};
    // Doubling is not the whole rule: 0x100000 goes round to 0x10000 and 0x200000 stays. A second
    // pass would move 0x10000 on from 0x20000 to 0x40000, so the remapping may be applied only
    // once, to an old list.
    for (const auto& c : remap) EXPECT_EQ(kst::anm::RemapOldShape(c.from), c.to) << std::hex << c.from;
}

TEST(AnomalyListFile, DestroyOrUseTheAnomaliesOfAnotherDataFile) {
    TempDir dir;
    kst::test::WriteBytes(dir.file("D.ANM"), Golden());
    RWCString data = "OTHER.AMP";
    for (int answer : {0, 1}) {
        Listed l;
        xAnmFile file;
        // Restore asks during the call, so the answer must be waiting. Answer 0 destroys the
        // anomalies read and gives the list the name of the current data file; 1 keeps the
        // anomalies and the stored name.
        xvt::seam::QueueAnswer(answer);
        file.Restore(dir.file("D.ANM"), l.list, &data);
        EXPECT_THAT(xvt::seam::Texts(Gravity::Ask).back(),
                    testing::HasSubstr("The anomalies of <SURVEY.AMP> file have been picked using <OTHER.AMP> file."));
        EXPECT_EQ(l.list.entries(), answer == 0 ? 0u : 2u);
        EXPECT_EQ(l.list.GetName(), answer == 0 ? "OTHER.AMP" : "SURVEY.AMP");
    }
}

// A list file that is not read whole is left as it is unless the user
// says Yes; a list never read writes nothing.
TEST(AnomalyListFile, AFileNotReadWholeIsKeptUnlessTheUserSaysYes) {
    TempDir dir;
    const std::vector<unsigned char> golden = Golden();
    Bytes wrong;
    // Only the version differs from the golden bytes. Reading stops there, before the name, so
    // nothing is kept.
    wrong.f32(5.0f);
    wrong.raw(golden.data() + 4, golden.size() - 4);
    // The first anomaly ends at 104, so 110 bytes break off 6 bytes into the record of the second.
    std::vector<unsigned char> cut(golden.begin(), golden.begin() + 110);
    struct {
        const char* name;
        std::vector<unsigned char> bytes;
        std::size_t kept;
    } files[] = {{"WRONG.ANM", wrong.b, 0}, {"CUT.ANM", cut, 1}};
    for (const auto& f : files) {
        const std::string path = dir.file(f.name);
        kst::test::WriteBytes(path, f.bytes);
        // The file is written once, outside this loop, and Yes overwrites it. No must therefore
        // come first, or the second round would restore a rewritten file.
        for (int answer : {1, 0}) {
            // Cleared so that the single error expected below is the one of this round.
            xvt::seam::ClearPosted();
            Listed l;
            xAnmFile file;
            file.Restore(path, l.list);
            EXPECT_EQ(file.GetState(), xAnmFile::State::Partial) << f.name;
            EXPECT_EQ(l.list.entries(), f.kept) << f.name;
            ASSERT_EQ(xvt::seam::Texts(Gravity::Error).size(), 1u);
            EXPECT_THAT(xvt::seam::Texts(Gravity::Error)[0], testing::HasSubstr(path));
            xvt::seam::QueueAnswer(answer);   // No, then Yes
            // Answer 0 is Yes, and Save returns true only for it.
            EXPECT_EQ(file.Save(path, l.list), answer == 0);
            EXPECT_THAT(xvt::seam::Texts(Gravity::Ask).back(), testing::HasSubstr(path));
            if (answer == 1) { EXPECT_EQ(kst::test::ReadBytes(path), f.bytes) << f.name; }
        }
        // Yes wrote what was read: the first anomaly and the name, or nothing.
        EXPECT_EQ(kst::test::ReadBytes(path).size(), f.kept ? 104u : 14u);
    }
    // Never read: nothing written.
    const std::string path = dir.file("G.ANM");
    kst::test::WriteBytes(path, golden);
    Listed l;
    // This object has restored nothing, so Save must refuse; writing the empty list would wipe out
    // the two anomalies in the file.
    xAnmFile never;
    EXPECT_FALSE(never.Save(path, l.list));
    EXPECT_EQ(kst::test::ReadBytes(path), golden);
}

TEST(AnomalyListFile, AReadOnlyFileIsReadAndNotOverwritten) {
    TempDir dir;
    const std::string path = dir.file("RO.ANM");
    kst::test::WriteBytes(path, Golden());
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    Listed l;
    xAnmFile file;
    file.Restore(path, l.list);
    EXPECT_EQ(l.list.entries(), 2u);
    // Root can write the file in spite of its permissions, so the refusal shows only for other
    // users.
    if (::geteuid() != 0) {
        // With the list emptied, anything Save wrote would differ from the golden bytes, so the
        // comparison below would reveal an overwrite.
        l.list.clearAndDestroy();
        EXPECT_FALSE(file.Save(path, l.list));
        EXPECT_THAT(xvt::seam::Texts(Gravity::Error), ElementsAre("File " + path + " does not exist."));
        EXPECT_EQ(kst::test::ReadBytes(path), Golden());
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Cut at every byte: whole anomalies only, a failure reported, and
// nothing allocated beyond the file (ASan).
TEST(AnomalyListFile, CutOrDamagedFilesKeepTheWholeAnomalies) {
    TempDir dir;
    const std::vector<unsigned char> golden = Golden();
    // Version, tag, name, count of anomalies, record, count of points and two points: 104 bytes.
    // From n = 104 on, one whole anomaly is kept.
    const std::size_t firstEnd = 4 + 2 + 14 + 4 + 48 + 4 + 2 * 14;
    // Zero bytes are left out because an empty file is no list rather than a damaged one, and the
    // full size because it reads as Whole.
    for (std::size_t n = 1; n < golden.size(); ++n) {
        kst::test::WriteBytes(dir.file("C.ANM"), {golden.begin(), golden.begin() + static_cast<long>(n)});
        Listed l;
        const auto r = kst::anm::ReadList(dir.file("C.ANM"), l.list);
        ASSERT_EQ(r, kst::anm::ReadResult::Damaged) << n;
        EXPECT_EQ(l.list.entries(), n >= firstEnd ? 1u : 0u) << n;
    }
    // Hostile contents: huge counts and lengths, a negative count, a null
    // entry, an object seen before and a foreign class inside owned lists.
    auto patched = [&](std::size_t at, std::vector<unsigned char> with) {
        // Bytes are overwritten and none inserted, so the offsets below hold for each patched
        // file.
        std::vector<unsigned char> b = golden;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const std::size_t points = 4 + 2 + 14 + 4 + 48;         // count of the first anomaly's points
    // The record and the count of models put this at 104 + 48 + 4 = 156; the tag, name and six
    // numbers of the model then put the array at 156 + 2 + 14 + 24 = 196.
    const std::size_t model = firstEnd + 48 + 4;            // the tag of the second anomaly's model
    const std::size_t array = model + 2 + 14 + 24;          // the tag of its parameters
    const std::size_t firstPoint = points + 4;
    // Counts are stored low byte first: FF FF FF 7F promises 2147483647 entries, far more than the
    // file has bytes, and four FF bytes read as -1. The patched array bounds run from -2147483648
    // to 22, a span that a 32-bit int cannot hold.
    const std::vector<std::vector<unsigned char>> bad = {
        patched(4 + 2 + 14, {0xFF, 0xFF, 0xFF, 0x7F}),                      // count of anomalies
        patched(6, {0xFF, 0xFF, 0xFF, 0x7F}),                               // the name's length
        patched(points, {0xFF, 0xFF, 0xFF, 0xFF}),                          // negative count
        patched(firstPoint, {0xFF, 0xFF}),                                  // null entry
        patched(firstPoint, {0xFE, 0xFF, 0, 0, 0, 0}),                      // seen before
        patched(firstPoint, {0xB5, 0x06}),                                  // a FloatArray as a point
        patched(model, {122, 0}),                                           // a point as a model
        patched(array + 2, {0xFF, 0xFF, 0xFF, 0x0F}),                       // array length
        patched(array + 6, {0x00, 0x00, 0x00, 0x80}),                       // array bounds
        patched(array + 2, {0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0}),        // empty, range inverted
    };
    for (std::size_t k = 0; k < bad.size(); ++k) {
        kst::test::WriteBytes(dir.file("B.ANM"), bad[k]);
        Listed l;
        EXPECT_EQ(kst::anm::ReadList(dir.file("B.ANM"), l.list), kst::anm::ReadResult::Damaged) << k;
        // How much is kept depends on where the damage lies, so only the upper limit is checked,
        // the two anomalies of the file.
        EXPECT_LE(l.list.entries(), 2u) << k;
    }
    // No file and an empty file are no list, without a message.
    Listed l;
    EXPECT_EQ(kst::anm::ReadList(dir.file("NONE.ANM"), l.list), kst::anm::ReadResult::NoFile);
    kst::test::WriteBytes(dir.file("EMPTY.ANM"), {});
    xAnmFile file;
    file.Restore(dir.file("EMPTY.ANM"), l.list);
    EXPECT_EQ(file.GetState(), xAnmFile::State::Whole);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

// A long list restored twice: the second restore finds the slabs the
// first one's anomalies and points left, and comes back equal. Each
// anomaly has three points: two inside it, the third on its own.
TEST(AnomalyListFile, RestoringAgainReusesTheSlabsOfTheListDestroyed) {
    if (!kst::slab::Pooling()) GTEST_SKIP() << "objects come from the heap under AddressSanitizer";
    TempDir dir;
    {
        xAnmList list;
        for (int i = 0; i < 5000; ++i) {
            auto* a = new xAPAnomaly(i);
            a->SetTypeWord(0x2020400);
            a->SetCentreFid(static_cast<float>(i));
            // The first point carries the anomaly's number in z, so objects mixed up in reused
            // memory would show after the restore.
            a->AddComponentValue(1.0f, 0.0f, static_cast<float>(i));
            a->AddComponentValue(3.0f, 0.0f, 4.0f);
            a->AddComponentValue(5.0f, 6.0f, 7.0f);
            list.append(a);
        }
        ASSERT_TRUE(kst::anm::WriteList(dir.file("R.ANM"), list));
        list.clearAndDestroy();
    }
    auto counts = [] {
        kst::slab::ReturnThreadObjects();
        return std::pair(kst::slab::CountsFor(sizeof(xAPAnomaly)), kst::slab::CountsFor(sizeof(xWorldPointRWC)));
    };
    // The baseline is taken once the written list is destroyed. Later counts are compared with it
    // and not with zero, since other objects may be live.
    const auto [anomalies0, points0] = counts();
    std::size_t held[2] = {};
    for (int round = 0; round < 2; ++round) {
        xAnmList list;
        ASSERT_EQ(kst::anm::ReadList(dir.file("R.ANM"), list), kst::anm::ReadResult::Whole);
        ASSERT_EQ(list.entries(), 5000u);
        // A step of 997 samples six anomalies, from 0 to 4985.
        for (std::size_t i = 0; i < list.entries(); i += 997) {
            EXPECT_EQ(list.At(i)->GetLineId(), static_cast<std::int32_t>(i));
            const FloatArray v = list.At(i)->GetComponentValues();
            EXPECT_EQ(std::vector<float>(v.GetData(), v.GetData() + v.GetLength()),
                      (std::vector<float>{1.0f, 0.0f, 3.0f, 0.0f, 5.0f, 6.0f}));
            EXPECT_EQ(static_cast<const xWorldPointRWC*>((*list.At(i)->GetComponentList())[0])->GetZ(),
                      static_cast<float>(i));
            EXPECT_EQ(list.At(i)->GetCentreFid(), static_cast<float>(i));
        }
        const auto [anomalies, points] = counts();
        EXPECT_EQ(anomalies.live, anomalies0.live + 5000);
        // The restore brings back 15000 points, but two of each three lie inside their anomaly and
        // take no pool object, which leaves 5000.
        EXPECT_EQ(points.live, points0.live + 5000);
        if (round == 0) {
            // The first round notes how many slabs it needed. The same numbers in the second round
            // show that the emptied slabs were filled again and none were added.
            held[0] = anomalies.slabs, held[1] = points.slabs;
        } else {
            EXPECT_EQ(anomalies.slabs, held[0]);
            EXPECT_EQ(points.slabs, held[1]);
        }
        list.clearAndDestroy();
        const auto [anomaliesAfter, pointsAfter] = counts();
        EXPECT_EQ(anomaliesAfter.live, anomalies0.live);
        EXPECT_EQ(pointsAfter.live, points0.live);
        EXPECT_GT(anomaliesAfter.emptySlabs, 0u);
    }
}

namespace {

// The list stored as it was before anomalies gathered their bytes: the
// record field by field, the models, then the component values stored as
// the list of points stores itself.
struct FieldByFieldList : RWCollectable {
    // Held by reference, so the list must outlive this object.
    const xAnmList& list;
    explicit FieldByFieldList(const xAnmList& l) : list(l) {}
    // recursiveSaveOn puts the class id before the contents, so this must be the id the real list
    // stores, or the files would differ right after the version.
    RWClassID isA() const override { return RWID_ORDERED; }
    void saveGuts(RWFile& f) const override {
        list.GetName().saveOn(f);
        // entries() is a std::size_t, 8 bytes on a 64-bit machine; the file holds a 4-byte count.
        f.Write(static_cast<std::uint32_t>(list.entries()));
        for (std::size_t i = 0; i < list.entries(); ++i) {
            const xAnomaly& a = *list.At(i);
            const xAnomalyRecord& r = a.GetRecord();
            f.Write(r.type);
            f.Write(r.lineId);
            for (float v : {r.startX, r.endX, r.centreX, r.startY, r.endY, r.centreY, r.startFid, r.endFid,
                            r.centreFid})
                f.Write(v);
            f.Write(std::int32_t{a.GetModels() ? 1 : 0});
            if (a.GetModels()) a.GetModels()->saveGuts(f);
            // Having no component list is stored as a count of 0, as for a list without points.
            if (a.GetComponentList())
                a.GetComponentList()->saveGuts(f);
            else
                f.Write(std::int32_t{0});
        }
    }
};

// Reads the list file either the usual way or from a file opened for
// update, whose stream is read field by field.
kst::anm::ReadResult ReadFieldByField(const std::string& path, xAnmList& list) {
    RWFile f(path.c_str(), "rb+");
    float v = 0;
    // A file that cannot be opened counts as Damaged here, while ReadList answers NoFile when
    // there is none.
    if (!f.isValid() || !f.Read(v)) return kst::anm::ReadResult::Damaged;
    // The list must know the version before its contents are read, because the layout depends on
    // it: 3.3 has no body errors. It is set back to the current version whether or not the restore
    // succeeds.
    list.SetRestoreVersion(v);
    // Bytes left over after a complete list also make the file Damaged.
    const bool whole = rwRestoreInto(f, list) && f.CurOffset() == f.Size();
    list.SetRestoreVersion(kst::anm::kFileVersion);
    return whole ? kst::anm::ReadResult::Whole : kst::anm::ReadResult::Damaged;
}

// Lets floats be compared by their bits: == would call two identical NaNs different and take 0 and
// -0 as equal.
std::uint32_t Bits(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
}

// A failed ASSERT leaves only this function, so the caller still goes on to destroy both lists.
void ExpectSameLists(const xAnmList& a, const xAnmList& b, const std::string& what) {
    ASSERT_EQ(a.entries(), b.entries()) << what;
    EXPECT_EQ(a.GetName(), b.GetName()) << what;
    for (std::size_t i = 0; i < a.entries(); ++i) {
        const xAnomaly& x = *a.At(i);
        const xAnomaly& y = *b.At(i);
        ASSERT_EQ(std::memcmp(&x.GetRecord(), &y.GetRecord(), sizeof(xAnomalyRecord)), 0) << what << " " << i;
        ASSERT_EQ(x.HasModels(), y.HasModels()) << what << " " << i;
        // Comparing the first model is enough, as the test below gives an anomaly one model at
        // most.
        if (x.HasModels()) {
            EXPECT_TRUE(x.GetFirstModel()->IsSameParameters(*y.GetFirstModel())) << what << " " << i;
        }
        // Both lists must be null or neither; two null ones end the comparison here, before
        // entries() would be called on them.
        ASSERT_EQ(x.GetComponentList() != nullptr, y.GetComponentList() != nullptr) << what << " " << i;
        if (!x.GetComponentList()) continue;
        ASSERT_EQ(x.GetComponentList()->entries(), y.GetComponentList()->entries()) << what << " " << i;
        for (std::size_t k = 0; k < x.GetComponentList()->entries(); ++k) {
            const auto* p = static_cast<const xWorldPointRWC*>((*x.GetComponentList())[k]);
            const auto* q = static_cast<const xWorldPointRWC*>((*y.GetComponentList())[k]);
            ASSERT_EQ(p->isA(), q->isA());
            EXPECT_EQ(Bits(p->GetX()), Bits(q->GetX())) << what << " " << i;
            EXPECT_EQ(Bits(p->GetY()), Bits(q->GetY())) << what << " " << i;
            EXPECT_EQ(Bits(p->GetZ()), Bits(q->GetZ())) << what << " " << i;
        }
    }
}

} // namespace

// Anomalies store their bytes in blocks and are read back in place from
// the file's buffer; both give what storing and reading field by field
// gives, across the buffer's ends, with any number of points, odd values,
// models, an anomaly listed twice (its points then stored as references,
// which reading refuses) and files cut anywhere.
TEST(AnomalyListFile, BlocksAndFieldsAnswerAlike) {
    TempDir dir;
    float odd[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
                   std::numeric_limits<float>::quiet_NaN(), 1.5f};
    // All exponent bits are set and the quiet bit 0x00400000 is clear, which makes a signalling
    // NaN. It is copied in as bytes because arithmetic on it would give a quiet one.
    const std::uint32_t signalling = 0x7FA00001u;
    std::memcpy(&odd[5], &signalling, 4);
    xAnmList list;
    list.SetName("SURVEY.AMP");
    for (int i = 0; i < 3000; ++i) {
        // Adding i makes each type word different without touching the shape, since 0x400 + 2999
        // is only 0xFB7.
        xAPAnomaly* a = FromRecord(0x2020400 + i, i, odd[i % 6] + static_cast<float>(i % 3));
        // 0 to 5 points (none at all for the first), 10 now and then.
        const int points = i % 97 == 5 ? 10 : i % 6;
        for (int k = 0; k < points; ++k) a->AddComponentValue(odd[(i + k) % 6], static_cast<float>(k), odd[k % 6]);
        if (i % 7 == 3) {
            auto* m = new xMParams;
            m->name = "M";
            m->parameters.ResizeBounds(1, 2);
            m->parameters(1) = static_cast<float>(i);
            m->AddBody(101, 1.0f);
            a->AddModel(m);
        }
        list.append(a);
    }
    struct File {
        std::string name;
        kst::anm::ReadResult read;
    };
    std::vector<File> files = {{dir.file("WHOLE.ANM"), kst::anm::ReadResult::Whole}};
    auto write = [&](const File& file) {
        ASSERT_TRUE(kst::anm::WriteList(file.name, list));
        const std::string reference = file.name + ".REF";
        {
            // The inner braces close the reference file before it is read back, so that its
            // buffered bytes have been written.
            RWFile f(reference.c_str(), "wb+");
            f.Write(kst::anm::kFileVersion);
            FieldByFieldList(list).recursiveSaveOn(f);
        }
        EXPECT_EQ(kst::test::ReadBytes(file.name), kst::test::ReadBytes(reference)) << file.name;
    };
    write(files[0]);
    // Cut across the buffer's ends and elsewhere.
    const std::vector<unsigned char> whole = kst::test::ReadBytes(files[0].name);
    for (std::size_t cut : {std::size_t{65536 - 13}, std::size_t{65536 + 1}, std::size_t{2 * 65536 + 40},
                            whole.size() / 3, whole.size() - 1}) {
        files.push_back({dir.file("CUT" + std::to_string(cut) + ".ANM"), kst::anm::ReadResult::Damaged});
        kst::test::WriteBytes(files.back().name, {whole.begin(), whole.begin() + static_cast<long>(cut)});
    }
    // An anomaly listed twice, near the first buffer's end.
    list.insertAt(800, list.At(801));
    files.push_back({dir.file("TWICE.ANM"), kst::anm::ReadResult::Damaged});
    write(files.back());
    for (const File& file : files) {
        xAnmList inPlace, byField;
        EXPECT_EQ(kst::anm::ReadList(file.name, inPlace), file.read) << file.name;
        EXPECT_EQ(ReadFieldByField(file.name, byField), file.read) << file.name;
        EXPECT_GT(inPlace.entries(), 0u) << file.name;
        // The lists must agree for damaged files too: both ways of reading have to keep the same
        // anomalies before the cut.
        ExpectSameLists(inPlace, byField, file.name);
        inPlace.clearAndDestroy();
        byField.clearAndDestroy();
    }
    // The extra entry has to go first, or clearAndDestroy would delete the same anomaly twice.
    list.removeAt(800);
    list.clearAndDestroy();
}

// Points stored inside an anomaly keep their numbers in the store and in
// the restore, read in place or field by field: a later reference to one
// finds it.
TEST(AnomalyListFile, PointsReadInPlaceAreNumberedForLaterReferences) {
    TempDir dir;
    const std::string path = dir.file("REF.BIN");
    auto* a = new xAnomaly;
    a->AddComponentValue(1, 2, 3);
    a->AddComponentValue(4, 5, 6);
    {
        // RWOrdered does not own its elements, so the anomaly survives this block and is deleted
        // after it.
        RWOrdered stored;
        stored.append(a);
        stored.append((*a->GetComponentList())[1]);
        RWFile f(path.c_str(), "wb+");
        stored.recursiveSaveOn(f);
    }
    delete a;
    // The list, the anomaly, its two points, then a reference to number 3.
    const std::vector<unsigned char> bytes = kst::test::ReadBytes(path);
    // A reference is the 2-byte tag 0xFFFE and a 4-byte number. Numbers follow the order of
    // storing: the list is 0, the anomaly 1 and its points 2 and 3.
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 6, bytes.end()),
              (std::vector<unsigned char>{0xFE, 0xFF, 3, 0, 0, 0}));
    for (const char* mode : {"rb", "rb+"}) {
        RWFile f(path.c_str(), mode);
        auto* back = dynamic_cast<RWOrdered*>(RWCollectable::recursiveRestoreFrom(f));
        ASSERT_NE(back, nullptr) << mode;
        ASSERT_EQ(back->entries(), 2u) << mode;
        auto* anomaly = dynamic_cast<xAnomaly*>((*back)[0]);
        ASSERT_NE(anomaly, nullptr) << mode;
        // The pointers themselves are compared: the reference must lead to the point inside the
        // restored anomaly, not to an equal copy.
        EXPECT_EQ((*back)[1], (*anomaly->GetComponentList())[1]) << mode;
        // The anomaly takes its points with it, and the second entry of the list is one of them.
        // The list is therefore deleted without destroying its elements.
        delete anomaly;
        delete back;
    }
}

TEST(AnomalyList, CountersFollowPicksSelectionsDeletesAndARestore) {
    Listed l;
    auto* b1 = FromRecord(0x2020400, 1, 0);
    auto* b2 = FromRecord(0x2020400, 2, 0);
    auto* u = FromRecord(0x10400, 1, 0);
    auto* shapes = FromRecord(0x20400, 1, 0);   // a Peak: no shape of Bodies
    for (auto* a : {b1, b2, u, shapes}) l.list.append(a);
    // Index 0 counts the one user-defined anomaly and index 1 the two Bodies; the Peak is in
    // neither.
    EXPECT_EQ(l.counters.GetTotalAnomalies(), 3);
    EXPECT_EQ(l.counters.GetTotalAnomalies(0), 1);
    EXPECT_EQ(l.counters.GetTotalAnomalies(1), 2);
    b1->SetSelectedState(1);
    b1->SetSelectedState(1);   // the same state: nothing told
    u->SetSelectedState(1);
    EXPECT_EQ(l.counters.GetSelectedAnomalies(), 2);
    EXPECT_EQ(l.counters.GetSelectedAnomalies(1), 1);
    // b1 was selected, so its removal lowers the selected count as well as the total, and only u
    // stays selected.
    l.list.removeAndDestroy(b1);
    EXPECT_EQ(l.counters.GetTotalAnomalies(1), 1);
    EXPECT_EQ(l.counters.GetSelectedAnomalies(), 1);
    // The default iterator: Bodies and user-defined ones only.
    xAnmListIterator it(l.list);
    std::vector<xAPAnomaly*> seen;
    while (xAPAnomaly* a = it.NextMatching()) seen.push_back(a);
    EXPECT_EQ(seen, (std::vector<xAPAnomaly*>{b2, u}));
    xAnmListIterator onLine(l.list);
    EXPECT_EQ(onLine.NextOnLine(1), u);
    EXPECT_EQ(onLine.NextOnLine(1), nullptr);
    // Only family bits match nothing.
    auto* bare = FromRecord(0x2000000, 1, 0);
    l.list.append(bare);
    xAnmListIterator all(l.list);
    while (xAPAnomaly* a = all.NextMatching()) EXPECT_NE(a, bare);
    // Saved and restored: the counts of the restored list.
    TempDir dir;
    ASSERT_TRUE(kst::anm::WriteList(dir.file("K.ANM"), l.list));
    Listed r;
    ASSERT_EQ(kst::anm::ReadList(dir.file("K.ANM"), r.list), kst::anm::ReadResult::Whole);
    // Four anomalies are restored, and only b2 and u count. The selection of u is not stored with
    // it.
    EXPECT_EQ(r.counters.GetTotalAnomalies(), 2);
    EXPECT_EQ(r.counters.GetSelectedAnomalies(), 0);
    // Emptied without destroying: the counts go; the anomalies are the
    // test's to destroy.
    std::vector<xAPAnomaly*> restored;
    // The pointers are gathered first because clear() drops them without deleting the anomalies.
    for (std::size_t i = 0; i < r.list.entries(); ++i) restored.push_back(r.list.At(i));
    r.list.clear();
    EXPECT_EQ(r.counters.GetTotalAnomalies(), 0);
    for (xAPAnomaly* a : restored) delete a;
}

TEST(AnomalyReport, RowsAndOneNotePerDump) {
    xAPAnomaly a(12);
    // 0x400 prints as Total, 256 as Blank and the low 7 as the rate.
    a.SetTypeWord(0x2020400 | 256 | 7);
    a.SetId(3);
    a.SetCentreFid(1234.5f);
    a.SetCentreXY(500.25f, 600.0f);
    a.SetStartXY(0, 0);
    a.SetEndXY(30, 40);
    std::ostringstream os;
    xAnomaly::WriteASCIIHeader(os);
    a.WriteASCII(os);
    // The width is that of a 30 by 40 offset, 50. 500.25 lies exactly between two one-decimal
    // values and is rounded to the even digit, 500.2.
    EXPECT_EQ(os.str(),
              "  Anomaly ID        Line         FID        X(m)        Y(m)    Width(m)      Shape      RL Int "
              "        Type  Rate(1-10)\n"
              "           3          12    1234.500       500.2       600.0      50.000      Bodies       Total"
              "       Blank           7\n");
    kst::ReportOnce once;
    // All 1000 calls share one ReportOnce, which keeps the note to a single message.
    for (int k = 0; k < 1000; ++k) a.DumpModelParams(os, &once);
    EXPECT_THAT(xvt::seam::Texts(Gravity::Note), ElementsAre("xAnomaly::DumpModelParams() not implemented yet."));
}
