// Texts and collections.
#include "mfc/afx.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale.h>

using namespace mfc;

TEST(CString, MembersCountBytesAndClampTheirPositions) {
    CString s = "  Delta \xB5s\t";
    // Each byte counts as one, 0xB5 included: 2 blanks, 5 letters, a blank, 2 bytes and a tab make
    // 11.
    EXPECT_EQ(s.GetLength(), 11);
    s.Trim();
    EXPECT_EQ(s, "Delta \xB5s");
    EXPECT_EQ(s.Find('\xB5'), 6);
    EXPECT_EQ(s.Find("ta"), 3);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.Left(99), s);
    EXPECT_EQ(s.Mid(6), "\xB5s");
    // The negative start is moved to 0 and the count of 2 is kept, so the result is "De".
    EXPECT_EQ(s.Mid(-3, 2), "De");
    EXPECT_EQ(s.Right(2), "\xB5s");
    EXPECT_EQ(CString("abc").CompareNoCase("ABD"), -1);
    EXPECT_EQ(CString("File.DSC").ReverseFind('.'), 4);
    CString r = "a,b,,c";
    EXPECT_EQ(r.Replace(",", ";"), 3);
    EXPECT_EQ(r, "a;b;;c");
    int at = 0;
    std::vector<std::string> tokens;
    // Tokenize moves "at" past each token and makes it negative when none is left. Empty tokens
    // are skipped, so "b;;c" adds no empty entry.
    for (CString t = r.Tokenize(";", at); at >= 0; t = r.Tokenize(";", at)) tokens.push_back(t.str());
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
    CString b;
    std::snprintf(b.GetBuffer(16), 16, "%d", 42);
    // The text was written behind the string's back, so its length has to be taken anew from the
    // terminating null.
    b.ReleaseBuffer();
    EXPECT_EQ(b, "42");
    EXPECT_EQ(b.GetAt(5), '\0');
}

// A process running in a decimal-comma locale (as a window system sets it
// from the environment) still formats and reads numbers with a point.
TEST(CString, NumbersUseTheCLocaleWhateverTheProcessLocale) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kst-mfc-locale";
    std::filesystem::create_directories(dir);
    const std::string made = "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    // A locale made by an earlier run is used again; where localedef cannot make one, the test is
    // skipped rather than failed.
    if (!std::filesystem::exists(dir / "de_DE.UTF-8") && std::system(made.c_str()) != 0)
        GTEST_SKIP() << "no decimal-comma locale can be made here";
    // The C library looks in LOCPATH for its locales, so it must be set before setlocale.
    setenv("LOCPATH", dir.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char plain[16];
    // The plain C function must show a comma here; otherwise the checks below would pass without
    // proving anything.
    std::snprintf(plain, sizeof plain, "%.1f", 1.5);
    EXPECT_STREQ(plain, "1,5") << "the locale is a decimal-comma one";

    CString s;
    s.Format("%.1f|%g", 1.5, 0.25);
    EXPECT_EQ(s, "1.5|0.25");
    double d = 0;
    EXPECT_TRUE(ParseDouble(" 1.5 ", d));
    EXPECT_EQ(d, 1.5);
    // The text is refused, not read as 1 up to the comma.
    EXPECT_FALSE(ParseDouble("1,5", d));
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

TEST(CString, WholeNumbersAndRealsAreReadWhole) {
    struct Case {
        const char* text;
        bool isInt;
        bool isReal;
    } cases[] = {{"12", true, true},   {" -7 ", true, true},    {"2.5", false, true}, {"1e3", false, true},
                 {"", false, false},   {"12abc", false, false}, {"-", false, false},  {"99999999999", false, true},
                 {"+4", true, true}};
    // Text left over after the number refuses both readings, as in "12abc". "99999999999" is above
    // the largest 32-bit int, 2147483647, so it is read as a real only.
    for (const Case& c : cases) {
        int i = -1;
        double d = -1;
        EXPECT_EQ(ParseInt(c.text, i), c.isInt) << c.text;
        EXPECT_EQ(ParseDouble(c.text, d), c.isReal) << c.text;
    }
}

TEST(Collections, SetSizeKeepsEntriesAndClearsNewOnes) {
    CArray<double, double> a;
    a.Add(1.5);
    a.Add(2.5);
    a.SetSize(4);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[1], 2.5);
    EXPECT_EQ(a[3], 0.0);
    a.SetSize(1);
    EXPECT_EQ(a.GetUpperBound(), 0);
    // The array holds 1.5 here; the insertion gives 9, 9, 1.5, and RemoveAt(1) leaves 9, 1.5.
    a.InsertAt(0, 9.0, 2);
    a.RemoveAt(1);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[0], 9.0);
    EXPECT_EQ(a[1], 1.5);
    // Index 3 lies past the end of two entries, so the array grows to four and the skipped entry 2
    // is cleared.
    a.SetAtGrow(3, 4.0);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[2], 0.0);
}

TEST(Collections, ListPositionsStayValidWhileOthersComeAndGo) {
    CList<int, int> l;
    POSITION one = l.AddTail(1);
    POSITION two = l.AddTail(2);
    POSITION three = l.AddTail(3);
    l.AddHead(0);
    // Only the position of the removed entry dies; "one" and "three" are still used below. The
    // list goes from 0 1 2 3 to 0 1 3, then 15 goes in after 1 and 25 before 3.
    l.RemoveAt(two);
    l.InsertAfter(one, 15);
    l.InsertBefore(three, 25);
    EXPECT_EQ(l.GetAt(one), 1);
    EXPECT_EQ(l.GetAt(three), 3);
    std::vector<int> seen;
    // GetNext answers the entry at p and moves p on; p becomes null after the last one, which ends
    // the loop.
    for (POSITION p = l.GetHeadPosition(); p;) seen.push_back(l.GetNext(p));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 15, 25, 3}));
    seen.clear();
    for (POSITION p = l.GetTailPosition(); p;) seen.push_back(l.GetPrev(p));
    EXPECT_EQ(seen, (std::vector<int>{3, 25, 15, 1, 0}));
    EXPECT_EQ(l.Find(25), l.FindIndex(3));
    EXPECT_EQ(l.Find(2), nullptr);
    EXPECT_EQ(l.RemoveHead(), 0);
    EXPECT_EQ(l.RemoveTail(), 3);
    EXPECT_EQ(l.GetCount(), 3);
    // The copy has entries of its own, so emptying the first list does not touch it.
    CList<int, int> copy(l);
    l.RemoveAll();
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetHead(), 1);
}

TEST(Collections, ArraysAndListsStoreACountThenTheirEntries) {
    CDWordArray ids;
    ids.Add(1);
    ids.Add(0xFFFFFFFF);
    CList<COleVariant, const COleVariant&> marks;
    marks.AddTail(COleVariant(LONG(7)));
    marks.AddTail(COleVariant::Null());
    CStringArray names;
    names.Add("a\xB5");
    CMemFile f;
    {
        // The archive's block ends before the bytes are compared, so that everything it buffers
        // has reached the file.
        CArchive ar(&f, CArchive::store);
        ids.Serialize(ar);
        marks.Serialize(ar);
        names.Serialize(ar);
    }
    // Counts are 32-bit with the low byte first. Each variant brings its 16-bit type: 3 and then
    // the value 7, or 1 alone for null. The text has its length, 2, before its bytes.
    const std::vector<BYTE> expected = {2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,  // the ids
                                        2, 0, 0, 0, 3, 0, 7, 0, 0, 0, 1, 0,            // a 32-bit 7, a null
                                        1, 0, 0, 0, 2, 0, 0, 0, 'a', 0xB5};
    EXPECT_EQ(f.Bytes(), expected);
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    CDWordArray ids2;
    CList<COleVariant, const COleVariant&> marks2;
    CStringArray names2;
    // The arrays store no tag of their own, so they must be loaded in the order they were stored.
    ids2.Serialize(ar);
    marks2.Serialize(ar);
    names2.Serialize(ar);
    EXPECT_EQ(ids2[1], 0xFFFFFFFFu);
    EXPECT_TRUE(marks2.GetTail() == COleVariant::Null());
    EXPECT_EQ(names2[0], "a\xB5");
}
