// Data items, validation points, data sets, their statistics and reports.
#include "MemoryDataSet.h"

#include "glyptra/GData.h"
#include "glyptra/GDataSet.h"

#include "mfc/archive.h"
#include "mfc/file.h"
#include "mfc/seam.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

using namespace mfc;

namespace {

// Writing through the object pointer puts a class header before the object's own data, and
// LoadObject needs that header to create an object of the right class.
std::vector<BYTE> StoreObject(const CObject* o) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << o;
        // Close hands the archive's buffered bytes to the file, so it has to run before Bytes is
        // read below.
        ar.Close();
    }
    return file.Bytes();
}

// The caller owns the object returned, which is why the tests wrap it in a unique_ptr or delete
// it. Input that ends too early raises a CArchiveException pointer out of the extraction, so no
// half-read object is returned.
CObject* LoadObject(const std::vector<BYTE>& bytes) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    CObject* o = nullptr;
    ar >> o;
    return o;
}

COleVariant D(double v) { return COleVariant(v); }
COleVariant I(LONG v) { return COleVariant(v); }

// Writes a report into a text file and answers the file's text, its line
// breaks as "\n".
template <class F> std::string Report(F&& write) {
    kst::test::TempDir dir;
    const std::string path = dir.file("report.txt");
    {
        CStdioFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        write(&file);
        // The file must be closed before ReadText opens the same path, or buffered text could
        // still be absent from the disk.
        file.Close();
    }
    std::string text = kst::test::ReadText(path);
    std::string out;
    // Text mode writes a line break as "\r\n". Dropping each '\r' lets the expected strings use
    // "\n" alone.
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

} // namespace

// --- data items and validation ----------------------------------------------------------------

TEST(GlyptraData, NamesLinksAndCopies) {
    CGDData d;
    EXPECT_EQ(d.GetName(), "CGDData");
    EXPECT_FALSE(d.InUse());
    auto* o = reinterpret_cast<CGDObject*>(&d);   // only its address is kept
    // Linking the same object twice makes two entries, and the single Unlink below has to remove
    // both for InUse to turn false.
    d.Link(o);
    d.Link(o);
    EXPECT_TRUE(d.InUse());
    d.Unlink(o);   // every entry of it goes
    EXPECT_FALSE(d.InUse());
    // Unlinking an object that has no entry left must be harmless.
    d.Unlink(o);
    d.SetName("grid");
    d.Link(o);
    // A copy takes the name but starts without links, although d is linked at this moment.
    // CloneData below is held to the same rule.
    CGDData copy(d);
    EXPECT_EQ(copy.GetName(), "grid");
    EXPECT_FALSE(copy.InUse());
    std::unique_ptr<CGDData> clone(d.CloneData());
    EXPECT_EQ(clone->GetName(), "grid");
    EXPECT_FALSE(clone->InUse());
    CGDData assigned;
    assigned.Link(o);
    assigned = d;
    EXPECT_TRUE(assigned.InUse());   // the links stay as they were

    // d still has a link when it is stored; what is checked after loading is the class and the
    // name.
    const auto bytes = StoreObject(&d);
    std::unique_ptr<CObject> back(LoadObject(bytes));
    // The assertion covers both null and a wrong class, and the static_cast after it relies on
    // that.
    ASSERT_TRUE(back && back->IsKindOf(RUNTIME_CLASS(CGDData)));
    EXPECT_EQ(static_cast<CGDData*>(back.get())->GetName(), "grid");
}

TEST(GlyptraData, ValidationPointsCount) {
    // A new object has one point, named "#", at index 0. An unknown name gives index -1 and counts
    // as not valid.
    CGValidation v;
    EXPECT_EQ(v.GetValidationPointCount(), 1);
    EXPECT_EQ(v.GetValidationPointIndex("#"), 0);
    EXPECT_EQ(v.GetValidationPointIndex("x"), -1);
    EXPECT_FALSE(v.IsValidPoint("x"));
    EXPECT_TRUE(v.IsValid());
    // A point is a counter and 0 means valid. Two Invalidate calls take it from 0 to -2, one
    // Validate brings it back to -1, and so the set is still invalid. Each Invalidate therefore
    // needs its own Validate, whereas ResetValidation returns to 0 in one step.
    v.Invalidate();
    EXPECT_FALSE(v.IsValid());
    v.Invalidate();
    v.Validate();
    EXPECT_FALSE(v.IsValid());
    EXPECT_EQ(v.GetValidationPoint(0), -1);
    v.ResetValidation();
    EXPECT_TRUE(v.IsValid());
    // Names need not be unique. The second "#" gets index 1, but a lookup by name still finds the
    // first one at index 0.
    EXPECT_EQ(v.AddValidationPoint("#"), 1);
    EXPECT_EQ(v.GetValidationPointIndex("#"), 0);
    // Only the second point is lowered here. IsValidPoint goes by name and sees index 0, which is
    // still valid, while IsValid needs both points to be valid.
    v.InvalidatePoint(1);
    EXPECT_TRUE(v.IsValidPoint("#"));
    EXPECT_FALSE(v.IsValid());
    v.InvalidatePoint(7);   // out of range: nothing
    // Writing 0 into point 1 makes it valid again directly, without counting up.
    v.SetValidationPoint(1, 0);
    EXPECT_TRUE(v.IsValid());
    // An index outside the list answers 0, the same value as a valid point, so the result does not
    // show whether the point exists.
    EXPECT_EQ(v.GetValidationPoint(9), 0);
}

// --- data sets -------------------------------------------------------------------------------------

TEST(GlyptraDataSet, TheBaseIsAnEmptyDataSet) {
    CGDDataSet s;
    EXPECT_FALSE(s.NotEmpty());
    EXPECT_EQ(s.GetChannelCount(), 1);
    EXPECT_EQ(s.GetRecordCount(), 0);
    EXPECT_EQ(s.GetNotify(), 1);
    EXPECT_FALSE(s.IsValid());
    // Bookmarks and record positions convert both ways. An empty or null bookmark means position
    // -1, and a 32-bit integer stands for its own value; going back, -1 becomes a null bookmark
    // and 4 becomes the integer 4.
    EXPECT_EQ(s.GetAbsPos(COleVariant()), -1);
    EXPECT_EQ(s.GetAbsPos(COleVariant::Null()), -1);
    EXPECT_EQ(s.GetAbsPos(I(7)), 7);
    EXPECT_EQ(s.GetBookMark(-1).vt, VT_NULL);
    EXPECT_EQ(s.GetBookMark(4), I(4));
    // With no record to read, the answer is the dummy number -2.0e10 and not an error.
    EXPECT_EQ(s.GetFieldValue_DBL(0, -1), -2.0e10);
    s.Select(CString("anything"), 1);   // the base finds nothing
    EXPECT_TRUE(s.GetSelection().IsEmpty());
    EXPECT_NE(s.GetIcon(), nullptr);   // the library's icon 139
    EXPECT_EQ(s.GetIcon(), CGDDataSet::PublicIcon());
}

TEST(GlyptraDataSet, SelectionIsOrderedAndUnique) {
    CGDDataSet s;
    // Flag 1 adds a bookmark, and adding one that is already selected leaves the count at 1.
    s.Select(I(3), 1);
    s.Select(I(3), 1);
    EXPECT_EQ(s.GetSelection().GetCount(), 1);
    s.Select(I(5), 0);   // absent, flag 0: nothing
    s.Select(I(5), 2);   // absent, flag 2: nothing
    EXPECT_EQ(s.GetSelection().GetCount(), 1);
    s.Select(-1, 1);   // a null bookmark
    EXPECT_TRUE(s.IsSelected(-1));
    EXPECT_TRUE(s.IsSelected(3));
    // Flag 0 removes a bookmark that is present. The position given as a plain int must find the
    // entry that was added as a variant.
    s.Select(3, 0);
    EXPECT_FALSE(s.IsSelected(3));
    s.ClearSelection();
    EXPECT_TRUE(s.GetSelection().IsEmpty());

    CGDDataSet big, small;
    // The target starts with five entries and the source has two, so the count of 2 after the
    // assignment shows that the old selection is replaced and not extended.
    for (int i = 0; i < 5; ++i) big.Select(i, 1);
    small.Select(8, 1);
    small.Select(9, 1);
    small.SetNotify(0);
    // Both sets are validated first, so the invalid state seen after the assignment comes from the
    // assignment itself. Selection and notify value are taken over, but validity is not; the copy
    // constructor below behaves alike.
    small.Validate();
    big.Validate();
    big = small;
    ASSERT_EQ(big.GetSelection().GetCount(), 2);
    EXPECT_EQ(big.GetSelection().GetHead(), I(8));
    EXPECT_EQ(big.GetSelection().GetTail(), I(9));
    EXPECT_EQ(big.GetNotify(), 0);
    EXPECT_FALSE(big.IsValid());
    CGDDataSet copy(small);
    EXPECT_EQ(copy.GetSelection().GetCount(), 2);
    EXPECT_FALSE(copy.IsValid());
}

TEST(GlyptraDataSet, SelectingByFilterSelectsEveryMatch) {
    MemoryDataSet s({"name"}, {{COleVariant("a")}, {COleVariant("b")}, {COleVariant("a")}});
    // The filter matches records 0 and 2, counted from 0, and their bookmarks are added in record
    // order.
    s.Select(CString("a"), 1);
    ASSERT_EQ(s.GetSelection().GetCount(), 2);
    EXPECT_EQ(s.GetSelection().GetHead(), I(0));
    EXPECT_EQ(s.GetSelection().GetTail(), I(2));
}

TEST(GlyptraDataSet, StoredFormAndOlderSchemas) {
    CGDDataSet s;
    s.SetName("waves");
    // The bookmarks are deliberately out of numeric order, so a stored form that sorted them would
    // fail both the byte comparison and the order check after loading.
    for (int i : {4, 1, 9}) s.Select(i, 1);
    // 0 differs from the default of 1, so the loaded value must have come from the stream.
    s.SetNotify(0);
    const auto bytes = StoreObject(&s);
    // The class header, then schema 0, the CGDData part (0, the name), the
    // selection and the notify word.
    std::vector<BYTE> tail;
    // Appends a 32-bit number with its low byte first: 5 becomes 05 00 00 00.
    auto le32 = [&](std::int32_t v) { for (int k = 0; k < 4; ++k) tail.push_back(static_cast<BYTE>(v >> (8 * k))); };
    // The expected tail is 41 bytes long: two schema numbers (8), the name's length and letters (4
    // + 5), the selection count (4), three bookmarks of 6 bytes each (18) and the notify word (2).
    le32(0);
    le32(0);
    le32(5);
    for (char c : std::string("waves")) tail.push_back(static_cast<BYTE>(c));
    le32(3);
    for (int i : {4, 1, 9}) {
        // Each bookmark is a 16-bit type tag, here 3 for a 32-bit integer, followed by its value.
        tail.push_back(3);
        tail.push_back(0);
        le32(i);
    }
    tail.push_back(0);
    tail.push_back(0);
    // Without this check the subtraction in the next line could form an iterator before the start
    // of the bytes.
    ASSERT_GE(bytes.size(), tail.size());
    // Comparing from the end leaves the class header out of the expectation.
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - static_cast<long>(tail.size()), bytes.end()), tail);

    std::unique_ptr<CObject> back(LoadObject(bytes));
    auto* loaded = dynamic_cast<CGDDataSet*>(back.get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetName(), "waves");
    EXPECT_EQ(loaded->GetNotify(), 0);
    std::vector<int> order;
    // GetNext returns the entry at p and moves p on; the loop ends when p becomes null after the
    // tail.
    for (POSITION p = loaded->GetSelection().GetHeadPosition(); p;) order.push_back(loaded->GetSelection().GetNext(p).lVal);
    EXPECT_EQ(order, (std::vector<int>{4, 1, 9}));

    // A stream whose data-set schema is not 0 loads the name only.
    std::vector<BYTE> newer = bytes;
    // The object's own data begins where the class header ends, and its first number is the
    // data-set schema.
    const std::size_t at = bytes.size() - tail.size();
    newer[at] = 1;
    // Keeps the two schema numbers, the name length and the five letters, 17 bytes after the
    // header. Any attempt to read a selection or notify value from this stream would run out of
    // data and throw.
    newer.resize(at + 4 + 4 + 4 + 5);
    std::unique_ptr<CObject> named(LoadObject(newer));
    auto* n = dynamic_cast<CGDDataSet*>(named.get());
    ASSERT_TRUE(n);
    EXPECT_EQ(n->GetName(), "waves");
    EXPECT_TRUE(n->GetSelection().IsEmpty());
    // Notify is the constructor's 1 and not the 0 of the original set, because this schema stops
    // after the name.
    EXPECT_EQ(n->GetNotify(), 1);

    // Cut at every byte: the archive's exception, nothing leaked.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<BYTE> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        // The delete frees the object in case a load should succeed, so a failing check does not
        // leak as well. The exception is thrown as a pointer, so the pointer type has to be named
        // for the match.
        EXPECT_THROW(delete LoadObject(part), CArchiveException*) << cut;
    }
}

TEST(GlyptraDataSet, ArraysStoreClassNamesAndAskTheManager) {
    CGDDataSet a, b;
    a.SetName("a");
    b.SetName("b");
    CGDDataSetArray arr;
    // The four entries cover the three ways an element can be stored: a new object, a reference to
    // one already written, and null.
    arr.Add(&a);
    arr.Add(&b);
    arr.Add(&a);   // the same set again: a reference
    arr.Add(nullptr);
    const auto bytes = StoreObject(&arr);
    std::unique_ptr<CObject> back(LoadObject(bytes));
    auto* loaded = dynamic_cast<CGDDataSetArray*>(back.get());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetSize(), 4);
    EXPECT_EQ(loaded->GetAt(0)->GetName(), "a");
    EXPECT_EQ(loaded->GetAt(1)->GetName(), "b");
    // The addresses must be equal, not just the names: a repeated entry comes back as the same
    // object.
    EXPECT_EQ(loaded->GetAt(2), loaded->GetAt(0));
    EXPECT_EQ(loaded->GetAt(3), nullptr);
    // The test frees the loaded sets itself. Entry 2 is the same pointer as entry 0, so deleting
    // it too would free the object twice.
    delete loaded->GetAt(0);
    delete loaded->GetAt(1);

    // An unknown class: the manager is asked to load it, nothing is loaded.
    struct Manager : CGClassManager {
        // Records the requested name and returns null, so the class remains unknown and the load
        // has to fail.
        HINSTANCE LoadClass(const CString& name) override {
            asked.push_back(name.str());
            return nullptr;
        }
        CGClassManager* CloneClassManager() override { return new Manager(*this); }
        std::vector<std::string> asked;
    } manager;
    std::vector<BYTE> foreign = bytes;
    // Both names have the same length, so the stored bytes can be overwritten in place without
    // changing any length or offset.
    const std::string from = "CGDDataSet", to = "CGDDataSex";
    // The search also matches the beginning of the array's own class name. That does no harm,
    // because the header is read by hand below and its name is not looked up.
    for (std::size_t i = 0; i + from.size() <= foreign.size(); ++i)
        if (std::equal(from.begin(), from.end(), foreign.begin() + static_cast<long>(i)))
            std::copy(to.begin(), to.end(), foreign.begin() + static_cast<long>(i));
    CGDDataSetArray target;
    target.SetClassManager(&manager, 0);
    CMemFile file(foreign);
    CArchive ar(&file, CArchive::load);
    int schema = 0;
    WORD tag = 0, classSchema = 0;
    CString name;
    // Serialize is called directly on target, so the header that `ar >> object` would normally
    // consume has to be read first. Otherwise it would be taken for the array's data.
    ar >> tag >> classSchema >> name;   // the array's own class header
    (void)schema;
    EXPECT_THROW(target.Serialize(ar), CArchiveException*);
    // One request only: the load stops at the first entry, and target stays empty.
    EXPECT_EQ(manager.asked, std::vector<std::string>{"CGDDataSex"});
    EXPECT_EQ(target.GetSize(), 0);

    // A count of 2^31 is refused before anything is made.
    CMemFile huge;
    {
        CArchive out(&huge, CArchive::store);
        // The stream holds schema 0 and then the count. Read as a signed 32-bit number, this count
        // would be negative.
        out << 0 << static_cast<DWORD>(0x80000000u);
        out.Close();
    }
    CMemFile in(huge.Bytes());
    CArchive ar2(&in, CArchive::load);
    EXPECT_THROW(target.Serialize(ar2), CArchiveException*);
}

// --- statistics ---------------------------------------------------------------------------------

TEST(GlyptraStats, BasicStatisticsAgainstADirectComputation) {
    const double inf = std::numeric_limits<double>::infinity();
    // The columns cover different mixtures: numbers with a null, numbers with infinity and NaN, no
    // number at all, and three numeric types with an empty value.
    MemoryDataSet s({"a", "b", "c", "d"},
                    {{D(1), D(1), COleVariant("x"), COleVariant(static_cast<short>(4))},
                     {D(2), D(3), COleVariant(), COleVariant(2.5f)},
                     {D(3), D(inf), COleVariant(), I(-7)},
                     {COleVariant::Null(), D(std::nan("")), COleVariant::Null(), COleVariant()}});
    EXPECT_EQ(s.GetFieldValidRecordCount(0), 3);
    EXPECT_EQ(s.GetFieldNullRecordCount(0), 1);
    EXPECT_EQ(s.GetFieldEmptyRecordCount(0), 0);
    EXPECT_EQ(s.GetFieldMinimum(0), 1);
    EXPECT_EQ(s.GetFieldMaximum(0), 3);
    EXPECT_EQ(s.GetFieldAverage(0), 2);
    // Non-finite values are valid but out of minimum, maximum and sum.
    EXPECT_EQ(s.GetFieldValidRecordCount(1), 4);
    EXPECT_EQ(s.GetFieldMinimum(1), 1);
    EXPECT_EQ(s.GetFieldMaximum(1), 3);
    // The sum is 1 + 3 = 4, but the divisor is the valid count of 4, which includes the infinity
    // and the NaN.
    EXPECT_DOUBLE_EQ(s.GetFieldAverage(1), 4.0 / 4.0);
    // No numeric value.
    EXPECT_EQ(s.GetFieldValidRecordCount(2), 0);
    EXPECT_EQ(s.GetFieldEmptyRecordCount(2), 2);
    EXPECT_EQ(s.GetFieldMinimum(2), 1.0e10);
    EXPECT_EQ(s.GetFieldMaximum(2), -1.0e10);
    EXPECT_EQ(s.GetFieldAverage(2), 0.0);
    // 16- and 32-bit integers and singles.
    EXPECT_EQ(s.GetFieldValidRecordCount(3), 3);
    EXPECT_EQ(s.GetFieldMinimum(3), -7);
    EXPECT_EQ(s.GetFieldMaximum(3), 4);
    // 4 + 2.5 - 7 = -0.5, divided by the three valid values.
    EXPECT_DOUBLE_EQ(s.GetFieldAverage(3), -0.5 / 3);
    // Out of range.
    EXPECT_EQ(s.GetFieldMinimum(4), 0.0);
    EXPECT_EQ(s.GetFieldValidRecordCount(-1), 0);
    EXPECT_EQ(s.GetFieldLinearValue(9, 1), -1.0);
    EXPECT_EQ(s.GetFieldValue_DBL(3, -1), -2.0e10);   // the cursor stands past the end
}

TEST(GlyptraStats, FieldWithTheSpecExampleValues) {
    MemoryDataSet s({"v"}, {{D(1)}, {D(3)}, {D(std::numeric_limits<double>::infinity())}});
    EXPECT_EQ(s.GetFieldValidRecordCount(0), 3);
    // The infinity raises the count to 3 but adds nothing to the sum of 4.
    EXPECT_DOUBLE_EQ(s.GetFieldAverage(0), 4.0 / 3.0);
}

TEST(GlyptraStats, StatisticsOfAnInvalidSetStayUntilCleared) {
    MemoryDataSet s({"v"}, {{D(5)}, {D(6)}});
    s.Invalidate();
    // Asking while the set is invalid gives empty statistics, and that result is kept. Validate
    // does not discard it; only after ClearStatistics does the next question read the two records.
    EXPECT_EQ(s.GetFieldValidRecordCount(0), 0);
    s.Validate();
    EXPECT_EQ(s.GetFieldValidRecordCount(0), 0);
    EXPECT_EQ(s.GetFieldMinimum(0), 1.0e10);
    s.ClearStatistics();
    EXPECT_EQ(s.GetFieldValidRecordCount(0), 2);
}

TEST(GlyptraStats, HistogramAndCutoffs) {
    // 0..99 once each: a class width of 99/1024.
    std::vector<std::vector<COleVariant>> rows;
    for (int i = 0; i < 100; ++i) rows.push_back({D(i)});
    MemoryDataSet s({"v"}, rows);
    // Asking for a statistic first gets the full walk over with. The cursor is then set to record
    // 2, so the check further down shows whether the histogram pass restores it.
    EXPECT_EQ(s.GetFieldValidRecordCount(0), 100);   // the walk leaves the cursor at the end
    s.MoveFirst();
    s.MoveNext();
    s.MoveNext();
    // The cumulative fraction of a value's class, against a direct count.
    const double width = 99.0 / 1024.0;
    for (double x : {0.0, 10.0, 49.5, 98.9, 99.0}) {
        // The class is value / width, truncated and limited to 1023. For 99 the division gives
        // 1024, one past the last class, so without the limit the maximum would fall outside. For
        // 49.5 the class is 512; the values 0 to 49 lie in it or below, giving 0.5.
        const int k = std::min(1023, static_cast<int>(x / width));
        int below = 0;
        for (int i = 0; i < 100; ++i)
            if (std::min(1023, static_cast<int>(i / width)) <= k) ++below;
        EXPECT_DOUBLE_EQ(s.GetFieldCumHistogramValue(0, x), below / 100.0) << x;
    }
    EXPECT_EQ(s.Position(), 2);   // the cursor is put back
    EXPECT_DOUBLE_EQ(s.GetFieldClassWidth(0), width);
    // A value below the minimum is treated as class 0, which holds only the value 0, one record of
    // 100.
    EXPECT_DOUBLE_EQ(s.GetFieldCumHistogramValue(0, -50), 0.01);   // class 0
    EXPECT_DOUBLE_EQ(s.GetFieldCumHistogramValue(0, 500), 1.0);    // class 1023
    // 49.5 lies halfway between 0 and 99. Values outside that range are held at 0 and 1.
    EXPECT_DOUBLE_EQ(s.GetFieldLinearValue(0, 49.5), 0.5);
    EXPECT_EQ(s.GetFieldLinearValue(0, -1), 0.0);
    EXPECT_EQ(s.GetFieldLinearValue(0, 100), 1.0);

    // Clamped bounds: 0.0 and 2.0 become 0.01 and 0.999.
    s.PrepareFieldLinearCutoff(0, 0.0, 2.0);
    const CGDDataSet& c = s;
    (void)c;
    // i: the first class whose fraction exceeds 0.01 holds the value 1;
    // j: the last class whose fraction is below 0.999 is the one below the
    // class of 99.
    const int i = static_cast<int>(1 / width), j = 1022;
    // The cutoffs are lower class bounds, about 0.967 and 98.807, and not the data values 1 and 99
    // themselves.
    const double low = i * width, high = j * width;
    EXPECT_EQ(s.GetFieldLinearCutoffValue(0, low), 0.0);
    EXPECT_EQ(s.GetFieldLinearCutoffValue(0, high), 1.0);
    EXPECT_DOUBLE_EQ(s.GetFieldLinearCutoffValue(0, (low + high) / 2), 0.5);
    // The set has only field 0. A missing field gives -1, whereas an existing field that was not
    // prepared gives 0, as checked at the end.
    EXPECT_EQ(s.GetFieldLinearCutoffValue(1, 5), -1.0);

    s.PrepareFieldHistCutoff(0, 0.0, 2.0);
    // With the lower clamp 0.001 the first class above is class 0 (0.01).
    EXPECT_EQ(s.GetFieldCumHistogramCutoffValue(0, 0.0), 0.0);
    EXPECT_EQ(s.GetFieldCumHistogramCutoffValue(0, 99.0), 1.0);
    const double mid = s.GetFieldCumHistogramCutoffValue(0, 49.5);
    // The plain fraction at 49.5 is 0.50. It is rescaled between the fractions at the two cutoffs,
    // 0.01 and 0.99, which gives 0.49 / 0.98 = 0.5.
    EXPECT_NEAR(mid, (0.50 - 0.01) / (0.99 - 0.01), 1e-12);
    MemoryDataSet fresh({"v"}, rows);
    EXPECT_EQ(fresh.GetFieldLinearCutoffValue(0, 50), 0.0);   // not prepared
    EXPECT_EQ(fresh.GetFieldCumHistogramCutoffValue(0, 50), 0.0);
}

TEST(GlyptraStats, EqualValuesFallInClassZero) {
    MemoryDataSet s({"v"}, {{D(2)}, {D(2)}, {D(2)}});
    // Minimum and maximum are equal, so the class width is 0. All three records go into class 0,
    // which makes the cumulative fraction 1.
    EXPECT_EQ(s.GetFieldCumHistogramValue(0, 2), 1.0);
    EXPECT_EQ(s.GetFieldClassWidth(0), 0.0);
    EXPECT_EQ(s.GetFieldLinearValue(0, 2), 0.0);   // 0/0 gives 0
    MemoryDataSet none({"v"}, {{COleVariant()}});
    EXPECT_EQ(none.GetFieldCumHistogramValue(0, 1), 0.0);   // no valid value: 0, not 0/0
}

// Data sources that hand over blocks of records give the statistics of the
// record-by-record walk bit for bit, and leave the cursor where it does:
// blocks of every size, a source that hands over only its first records,
// missing values, dummies, non-finite numbers and text among the numbers.
TEST(GlyptraStats, BlockReadsGiveTheStatisticsOfTheRecordWalk) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::vector<COleVariant>> mixed;
    std::uint32_t seed = 12345;
    // A fixed seed gives the same records on each run. The unsigned arithmetic wraps, and the
    // shift drops the low bits, which vary least in a generator of this kind.
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int r = 0; r < 3000; ++r) {
        std::vector<COleVariant> row;
        for (int f = 0; f < 3; ++f) {
            const std::uint32_t u = next();
            // Sevenths and thirds have no exact binary form, so adding the values in another order
            // could change the last bits of the sum, and the bitwise comparison would show it.
            const double x = static_cast<double>(u % 100000) / 7.0 - 5000.0 + 1.0 / 3.0;
            switch (u % 13) {
            case 0: row.push_back(COleVariant()); break;
            case 1: row.push_back(COleVariant::Null()); break;
            case 2: row.push_back(D(-2.0e10)); break;   // a dummy value
            case 3: row.push_back(D(u % 2 ? inf : std::nan(""))); break;
            case 4: row.push_back(COleVariant("text")); break;
            // For remainders below 1000 the unsigned subtraction wraps, and the cast to short
            // turns it back into a negative number, so the values run from -1000 to 999.
            case 5: row.push_back(COleVariant(static_cast<short>(u % 2000 - 1000))); break;
            case 6: row.push_back(I(static_cast<LONG>(u % 200000) - 100000)); break;
            case 7: row.push_back(COleVariant(static_cast<float>(x))); break;
            default: row.push_back(D(x)); break;
            }
        }
        mixed.push_back(std::move(row));
    }
    // The first field has no number at all, only empty and null values; the second has a negative
    // infinity among finite numbers.
    std::vector<std::vector<COleVariant>> holes = {
        {COleVariant(), D(1.5)}, {COleVariant::Null(), D(-inf)}, {COleVariant(), D(2.5)}, {COleVariant::Null(), D(0.25)}};
    const std::vector<std::vector<COleVariant>> sets[] = {mixed, holes, {{D(7)}}};

    // A size or limit of 1 << 30 exceeds every set here, so it means one block or no limit. {7,
    // 1000} and {5, 2} stop handing over blocks early, and the remaining records must come from
    // the ordinary walk.
    struct Reading {
        int blockRecords, upTo;
    } readings[] = {{1, 1 << 30}, {3, 1 << 30}, {682, 1 << 30}, {1 << 30, 1 << 30}, {7, 1000}, {5, 2}};
    // Comparing bit patterns tells 0.0 from -0.0 and lets equal NaNs match, which a comparison of
    // doubles would not do.
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (const auto& rows : sets) {
        const int fields = static_cast<int>(rows[0].size());
        const std::vector<std::string> names(static_cast<std::size_t>(fields), "f");
        MemoryDataSet walk(names, rows);
        for (const Reading& reading : readings) {
            // A new set for each reading, so that no statistics kept from an earlier reading can
            // answer for this one.
            MemoryDataSet blocks(names, rows);
            blocks.ReadInBlocks(reading.blockRecords, reading.upTo);
            const std::string where =
                std::to_string(rows.size()) + " records, blocks of " + std::to_string(reading.blockRecords);
            for (int f = 0; f < fields; ++f) {
                EXPECT_EQ(blocks.GetFieldValidRecordCount(f), walk.GetFieldValidRecordCount(f)) << where;
                EXPECT_EQ(blocks.GetFieldNullRecordCount(f), walk.GetFieldNullRecordCount(f)) << where;
                EXPECT_EQ(blocks.GetFieldEmptyRecordCount(f), walk.GetFieldEmptyRecordCount(f)) << where;
                EXPECT_EQ(bits(blocks.GetFieldMinimum(f)), bits(walk.GetFieldMinimum(f))) << where;
                EXPECT_EQ(bits(blocks.GetFieldMaximum(f)), bits(walk.GetFieldMaximum(f))) << where;
                EXPECT_EQ(bits(blocks.GetFieldAverage(f)), bits(walk.GetFieldAverage(f))) << where;
            }
            EXPECT_EQ(blocks.Position(), static_cast<int>(rows.size())) << where;   // where the walk ends
            // Both cursors are moved to record 1, away from the end, so that the position check
            // after the histograms means something.
            blocks.MoveFirst();
            blocks.MoveNext();
            walk.MoveFirst();
            walk.MoveNext();
            for (int f = 0; f < fields; ++f) {
                const double lo = walk.GetFieldMinimum(f), width = (walk.GetFieldMaximum(f) - lo) / 1024;
                // x is the middle of class k. The values -1 and 1024 lie half a class outside the
                // range on either side and test the limits.
                for (int k = -1; k <= 1024; ++k) {
                    const double x = lo + (k + 0.5) * width;
                    EXPECT_EQ(bits(blocks.GetFieldCumHistogramValue(f, x)), bits(walk.GetFieldCumHistogramValue(f, x)))
                        << where << ", field " << f << ", class " << k;
                }
                EXPECT_EQ(bits(blocks.GetFieldClassWidth(f)), bits(walk.GetFieldClassWidth(f))) << where;
            }
            EXPECT_EQ(blocks.Position(), 1) << where;   // put back after the histograms
            // Shows that the block path really ran; otherwise the two sets would agree trivially.
            EXPECT_GT(blocks.BlocksRead(), 0) << where;
            EXPECT_EQ(walk.BlocksRead(), 0);
        }
    }
    // The direct computation for the set with holes: the second field has
    // three finite values of four numeric ones.
    MemoryDataSet check({"a", "b"}, holes);
    check.ReadInBlocks(2);
    EXPECT_EQ(check.GetFieldEmptyRecordCount(0), 2);
    EXPECT_EQ(check.GetFieldNullRecordCount(0), 2);
    EXPECT_EQ(check.GetFieldValidRecordCount(1), 4);
    EXPECT_EQ(check.GetFieldMinimum(1), 0.25);
    EXPECT_EQ(check.GetFieldMaximum(1), 2.5);
    // 1.5 + 2.5 + 0.25 = 4.25, divided by 4 because the negative infinity still counts as valid.
    EXPECT_EQ(check.GetFieldAverage(1), 4.25 / 4);
}

TEST(GlyptraStats, FormatVariantByType) {
    struct Case {
        COleVariant v;
        // With pad set, text is filled with blanks up to width, but longer text is not cut:
        // "seventh" at width 6 keeps its seven letters and gets one blank. Types without a text
        // form give "N/S". A date at midnight is written without a time.
        int width, pad, quote;
        const char* text;
    } cases[] = {
        {D(123456789), 0, 0, 0, "1.2345679e+08"},
        {COleVariant(static_cast<short>(-5)), 6, 1, 0, "-5    "},
        {COleVariant("seventh"), 6, 1, 0, "seventh "},
        {COleVariant("q"), 0, 0, 1, "\"q\""},
        {COleVariant(1.5f), 0, 0, 0, "1.5"},
        {I(42), 0, 0, 0, "42"},
        {COleVariant(static_cast<short>(-1), VT_BOOL), 0, 0, 0, "Y"},
        {COleVariant(static_cast<short>(0), VT_BOOL), 0, 0, 0, "N"},
        {COleVariant(CURRENCY{5}), 0, 0, 0, "N/S"},
        {COleVariant(static_cast<BYTE>(3)), 0, 0, 0, "N/S"},
        {COleVariant(static_cast<LONG>(3), VT_ERROR), 0, 0, 0, "N/S"},
        {COleVariant::Null(), 3, 1, 0, "   "},
        {COleVariant(), 0, 0, 0, ""},
        {COleVariant(36526.5, VT_DATE), 0, 0, 0, "1/1/2000 12:00:00 PM"},
        {COleVariant(36526.0, VT_DATE), 0, 0, 0, "1/1/2000"},
    };
    for (const Case& c : cases) EXPECT_EQ(CGDDataSet::FormatVariant(c.v, c.width, c.pad, c.quote), c.text) << c.text;
}

TEST(GlyptraStats, ReportsInColumnsAndCommaSeparated) {
    // The second name has 20 characters, which makes each column 21 wide: the longest name plus
    // one blank.
    MemoryDataSet s({"x", "a_field_name_of_20ch"}, {{D(1.5), COleVariant("p")}, {I(2), COleVariant::Null()}});
    // PrintRecord writes the record under the cursor, so the cursor has to be placed first.
    s.MoveFirst();
    const std::string record = Report([&](CStdioFile* f) { EXPECT_TRUE(s.PrintRecord(f, CGDDataSet::ReportColumns)); });
    const std::string w21(21, ' ');
    EXPECT_EQ(record, "x" + std::string(20, ' ') + "1.5" + std::string(18, ' ') + "\n" + "a_field_name_of_20ch " + "p" +
                          std::string(20, ' ') + "\n\n\n");
    const std::string csv = Report([&](CStdioFile* f) { s.PrintRecord(f, CGDDataSet::ReportCommaSeparated); });
    // Nothing is padded here, and names and text are quoted while numbers are not.
    EXPECT_EQ(csv, "\"x\",1.5\n\"a_field_name_of_20ch\",\"p\"\n\n\n");

    MemoryDataSet shortNames({"x"}, {{D(1)}});
    shortNames.MoveFirst();
    // A one-letter name still gives columns of 16 characters, not 2.
    EXPECT_EQ(Report([&](CStdioFile* f) { shortNames.PrintRecord(f, CGDDataSet::ReportColumns); }),
              "x" + std::string(15, ' ') + "1" + std::string(15, ' ') + "\n\n\n");

    int width = 0;
    // The requested width of 10 is too small for the 20-character name, so the width really used,
    // 21, is returned. The title stands directly before the first name, with no blank between.
    const std::string header = Report([&](CStdioFile* f) { width = s.PrintHeader(f, 10, "T:", CGDDataSet::ReportColumns); });
    EXPECT_EQ(width, 21);
    EXPECT_EQ(header, "T:x" + std::string(20, ' ') + "a_field_name_of_20ch \n");
    const std::string set = Report([&](CStdioFile* f) { EXPECT_TRUE(s.PrintRecordset(f, 8, 1, CGDDataSet::ReportCommaSeparated)); });
    // The null value in the second record leaves nothing after its comma, so the row still has two
    // fields.
    EXPECT_EQ(set, "\"x\",\"a_field_name_of_20ch\"\n1.5,\"p\"\n2,\n");

    // Without records the header writes nothing and returns -1 in place of a width.
    MemoryDataSet empty({"x"}, {});
    EXPECT_EQ(Report([&](CStdioFile* f) { EXPECT_EQ(empty.PrintHeader(f, 5, "", CGDDataSet::ReportColumns), -1); }), "");
    EXPECT_FALSE(s.PrintRecord(nullptr, CGDDataSet::ReportColumns));
    s.Invalidate();
    EXPECT_EQ(Report([&](CStdioFile* f) { EXPECT_FALSE(s.PrintRecordset(f, 8, 1, 0)); }), "");
}
