#include "sysdesc/SampleFile.h"

#include "numeric/FloatMatrix.h"

#include "testsupport.h"

#include <sstream>

using namespace kst::sample;

TEST(SampleFile, LinesAreBoundedInNumberAndLengthWhateverTheBytes) {
    // 80 lines: only the first 50 come back.
    std::string text;
    for (int i = 1; i <= 80; ++i) text += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    std::istringstream many(text);
    const auto lines = ReadSampleLines(many);
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.front(), RWCString("line 1"));
    EXPECT_EQ(lines.back(), RWCString("line 50"));

    // A 10 MB line without a line end, NULs and binary bytes: one line, cut,
    // control characters shown as blanks.
    std::string binary("ab\0c\x01\td", 7);
    binary += std::string(10 * 1024 * 1024, 'x');
    std::istringstream big(binary);
    const auto cut = ReadSampleLines(big);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].length(), kMaxShownLineLength);
    EXPECT_EQ(cut[0].str().substr(0, 7), std::string("ab c \td"));

    std::istringstream none("");
    EXPECT_TRUE(ReadSampleLines(none).empty());
    // A lone CR ends a line as well.
    std::istringstream cr("a\rb");
    EXPECT_EQ(ReadSampleLines(cr).size(), 2u);
}

TEST(SampleFile, RecordsSkipCommentsReadAcrossLineEndsAndStopAtTheFirstNonNumber) {
    FloatMatrix m(2, 3);
    m.Fill(-1.0f);
    std::istringstream in("title\nunits 1 2 3\n1 2 3\n4\n5 x 6\n");
    EXPECT_EQ(ParseSampleRecords(in, 2, m), 5);
    EXPECT_EQ(m(0, 0), 1.0f);
    EXPECT_EQ(m(1, 0), 4.0f);
    EXPECT_EQ(m(1, 1), 5.0f);
    EXPECT_EQ(m(1, 2), -1.0f);   // kept after the unreadable token

    // More comment lines than the file has: nothing read, nothing changed.
    FloatMatrix n(2, 2);
    n.Fill(7.0f);
    std::istringstream shortFile("only\n");
    EXPECT_EQ(ParseSampleRecords(shortFile, 5, n), 0);
    EXPECT_EQ(n(1, 1), 7.0f);
}
