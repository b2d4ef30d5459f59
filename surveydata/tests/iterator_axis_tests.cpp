// Walking a line's records singly and in averaged windows, and the
// horizontal axis range of a line for profile plots.
#include "surveydata/AxisRange.h"
#include "surveydata/xMData.h"
#include "surveydata/xMIterator.h"
#include "surveydata/xMLine.h"

#include "Fixtures.h"
#include "testsupport.h"

#include <memory>

using kst::fixture::Components;
using kst::fixture::LineSpec;
using kst::fixture::Rows;
using kst::fixture::Values;
using kst::test::TempDir;

namespace {

constexpr int kWidth = 13;

std::vector<float> Row(float fid, float east, float north, float distance = 0) {
    std::vector<float> r(kWidth, 0.0f);
    r[0] = fid;
    r[1] = east;
    r[2] = north;
    r[5] = distance;
    r[6] = 2 * fid;
    return r;
}

Rows Fids(int n) {
    Rows rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(Row(static_cast<float>(i), 0, 0));
    return rows;
}

struct LineFile {
    TempDir dir;
    xMData file;
    std::unique_ptr<xMLine> line;
    LineFile(const std::vector<LineSpec>& lines, std::int32_t number) {
        xMData w;
        w.DefineUniformLayout(1, Components({109}), 0);
        kst::fixture::WriteFile(w, dir.file("it.bin"), lines);
        file.OpenPath(dir.file("it.bin").c_str());
        line = std::make_unique<xMLine>(&file);
        EXPECT_TRUE(file.FindLine(number, *line));
    }
};

// Column 0 of every average Next gives until the walk ends.
std::vector<float> Walk(xMIterator& it) {
    std::vector<float> out;
    for (FloatArray* a = it.First(); a; a = it.Next())
        out.push_back((*a)(0));
    return out;
}

} // namespace

TEST(Iterator, WindowsAndSteps) {
    struct Case {
        int rows, window, step;
        std::vector<float> averages;   // of the fiducials 0..rows-1
    } cases[] = {
        {10, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8}},   // the last window is rows 7..9
        {4, 1, 1, {0, 1, 2, 3}},
        {5, 1, 2, {0, 2, 4}},
        {6, 20, 1, {2.5f}},                     // capped to the line: one average
        {10, 4, 3, {1.5f, 4.5f, 7.5f}},
        {250, 250, 1, {124.5f}},                // a window over several pages
    };
    for (const auto& c : cases) {
        LineFile f({{1, Fids(c.rows)}}, 1);
        xMIterator it(*f.line, c.window, c.step);
        EXPECT_EQ(Walk(it), c.averages) << c.rows << " rows, window " << c.window << ", step " << c.step;
        EXPECT_EQ(it.GetWindowLength(), std::min(c.window, c.rows));
    }
}

TEST(Iterator, AveragesEveryColumnAndCopiesSingleRows) {
    LineFile f({{1, {Row(1, 10, 100), Row(2, 20, 200), Row(6, -30, 0)}}}, 1);
    xMIterator single(*f.line);
    FloatArray* r = single.First();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Values(*r), Row(1, 10, 100));
    xMIterator all(*f.line, 3, 1);
    FloatArray* avg = all.First();
    ASSERT_NE(avg, nullptr);
    EXPECT_EQ(Values(*avg), Row(3, 0, 100));
    // The line itself is untouched.
    EXPECT_EQ(Values(*f.line->RowAt(0)), Row(1, 10, 100));
}

TEST(Iterator, AfterTheEndNextStaysNoneUntilReset) {
    LineFile f({{1, Fids(5)}}, 1);
    xMIterator it(*f.line, 2, 1);
    EXPECT_EQ(Walk(it).size(), 4u);
    EXPECT_EQ(it.GetCurrentRow(), 5);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(it.NextWindow(), nullptr);
    EXPECT_EQ(it.Current(), nullptr);
    it.Reset();
    ASSERT_NE(it.Next(), nullptr);
    FloatMatrix* w = it.NextWindow();   // rows 2..3
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ((*w)(0, 0), 2);
    EXPECT_FLOAT_EQ((*w)(1, 0), 3);
    // Last starts at the last row, where a window of two does not fit.
    EXPECT_EQ(it.Last(), nullptr);
    xMIterator one(*f.line);
    ASSERT_NE(one.Last(), nullptr);
}

TEST(Iterator, PreviousAnswersNoneBeforeTheFirstRow) {
    LineFile f({{1, Fids(5)}}, 1);
    xMIterator it(*f.line, 1, 2);
    EXPECT_EQ(it.Previous(), nullptr);        // row -2
    EXPECT_EQ(it.Next(), nullptr);            // the window does not start before the line
    it.Reset();
    ASSERT_NE(it.Next(), nullptr);            // row 0; the current row is 2
    ASSERT_NE(it.Next(), nullptr);            // row 2; the current row is 4
    FloatArray* p = it.Previous();            // back to row 2
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ((*p)(0), 2);
    EXPECT_FLOAT_EQ((*it.Current())(0), 2);
    EXPECT_FLOAT_EQ((*it.GetRecord(4))(0), 4);
    EXPECT_EQ(it.GetRecord(5), nullptr);
}

TEST(Iterator, AnEmptyLineYieldsNothing) {
    LineFile f({{1, {}}}, 1);
    xMIterator it(*f.line, 3, 1);
    EXPECT_EQ(it.First(), nullptr);
    EXPECT_EQ(it.Current(), nullptr);
}

TEST(AxisRange, FidAndDistanceAxesRunSouthToNorthOrWestToEast) {
    // The survey's extent decides the dominant direction; the other lines
    // only widen it.
    const Rows north = {Row(100, 0, 0, 0), Row(150, 5, 500, 500), Row(200, 10, 1000, 1000)};
    const Rows south = {Row(100, 10, 1000, 0), Row(200, 0, 0, 1000)};
    const Rows east = {Row(300, 0, 0, 0), Row(400, 100, 0, 100)};
    const Rows west = {Row(300, 100, 0, 0), Row(400, 0, 0, 100)};
    const Rows level = {Row(500, 3, 7, 0), Row(600, 9, 7, 3)};   // north the same at both ends
    struct Case {
        std::vector<LineSpec> lines;
        std::int32_t number;
        int type;
        float start, end;
    } cases[] = {
        // North-south survey (Y extent 1000 > X extent 10).
        {{{1, north}}, 1, 0, 100, 200},
        {{{1, south}}, 1, 0, 200, 100},
        {{{1, south}}, 1, 5, 1000, 0},
        {{{1, north}}, 1, 1, 0, 10},
        {{{1, north}}, 1, 2, 0, 1000},
        // East-west survey.
        {{{1, east}}, 1, 0, 300, 400},
        {{{1, west}}, 1, 0, 400, 300},
        // Equal extents: the east-west rule.
        {{{1, {Row(1, 0, 0), Row(2, -10, 10)}}}, 1, 0, 2, 1},
        // The same co-ordinate at both ends counts as forwards.
        {{{1, level}, {2, north}}, 1, 0, 500, 600},
        // Any other type: the FID range in increasing order.
        {{{1, south}}, 1, 3, 100, 200},
    };
    for (const auto& c : cases) {
        LineFile f(c.lines, c.number);
        float start = -1, end = -1;
        AxisRangeOfLine(*f.line, start, end, c.type);
        EXPECT_FLOAT_EQ(start, c.start) << "type " << c.type;
        EXPECT_FLOAT_EQ(end, c.end) << "type " << c.type;
    }
}

TEST(AxisRange, RowsTakeTheirOwnFidsAndCoordinates) {
    const Rows rows = {Row(10, 0, 0), Row(11, 50, 100), Row(12, 20, 300), Row(13, 90, 400), Row(14, 100, 1000)};
    LineFile f({{1, rows}}, 1);
    float start = 0, end = 0;
    AxisRangeOfRows(*f.line, start, end, 1, 1, 2);
    EXPECT_FLOAT_EQ(start, 20);
    EXPECT_FLOAT_EQ(end, 50);
    AxisRangeOfRows(*f.line, start, end, 2, 1, 3);
    EXPECT_FLOAT_EQ(start, 100);
    EXPECT_FLOAT_EQ(end, 400);
    AxisRangeOfRows(*f.line, start, end, 0, 1, 3);
    EXPECT_FLOAT_EQ(start, 11);
    EXPECT_FLOAT_EQ(end, 13);
    AxisRangeOfRows(*f.line, start, end, 7, 3, 1);
    EXPECT_FLOAT_EQ(start, 11);
    EXPECT_FLOAT_EQ(end, 13);
}
