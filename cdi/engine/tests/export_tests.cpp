// The text exports of a small conductivity file against texts formatted
// here with printf, the constant-depth grid's geometry and sampling, and
// a failing write.
#include "cdi/engine/xCdiExport.h"

#include "surveydata/tests/Fixtures.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"
#include "testsupport.h"

#include <cstdarg>
#include <cstdio>

using kst::cdi::xCdiExport;
using kst::cdi::xDepthInterpolator;
using kst::test::ReadText;
using kst::test::TempDir;
using G = xvt::Gravity;

namespace {

constexpr float M = -32767.0f;

std::string F(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// Three levels 0, 10, 20 m; component 109; no layers: 15 standard columns,
// then blocks of 3. Two records: the second with a fitted depth of 12.5.
std::vector<std::vector<float>> Rows() {
    std::vector<std::vector<float>> rows(2, std::vector<float>(24, 0.0f));
    float base = 0;
    for (auto& r : rows) {
        r[0] = 100 + base;
        r[1] = 5000.5f + base;
        r[2] = 7000.25f;
        r[3] = 40 + base;
        r[4] = 160;
        r[5] = 10 * base;
        for (int i = 0; i < 3; ++i) {
            r[static_cast<std::size_t>(15 + i)] = 1.5f * static_cast<float>(i + 1) + base;
            r[static_cast<std::size_t>(18 + i)] = 10.0f * static_cast<float>(i + 1);
            r[static_cast<std::size_t>(21 + i)] = M;
        }
        base += 1;
    }
    rows[1][11] = 12.5f;
    return rows;
}

std::string WriteCnd(TempDir& dir, xMCond& f, std::vector<float> depths = {0, -10, -20},
                     const std::vector<std::vector<float>>& rows = Rows()) {
    f.SetLayout(kst::fixture::Record(depths), kst::fixture::Components({109}));
    const std::string path = dir.file("E.CND");
    kst::fixture::WriteFile(f, path, {{1010, rows}});
    f.SetPath(path.c_str());
    EXPECT_TRUE(f.OpenForInput());
    EXPECT_TRUE(f.ReadHeader());
    return path;
}

std::string Header(const xMCond& f) {
    std::string s;
    s += F("/%13s%5s%14d", "Version", ": ", 13);
    s += F("/%13s%5s%14s", "Type", ": ", "Full CDI");
    s += F("%31s%5s%14d\n", "Flight", ": ", 0);
    s += F("/%13s%5s%14g", "Noise Level", ": ", 0.0);
    s += F("%31s%5s%14d\n", "No of Lines", ": ", 1);
    s += F("/%13s%5s%14g - %14g", "FidRange", ": ", 100.0, 101.0);
    s += F("%14s%5s%14g - %14g\n", "Alt_Range", ": ", 160.0, 160.0);
    s += F("/%13s%5s%14g - %14g", "XRange", ": ", 5000.5, 5001.5);
    s += F("%14s%5s%14g - %14g\n", "YRange", ": ", 7000.25, 7000.25);
    s += F("/%13s%5s%14g - %14g", "ZRange", ": ", 40.0, 41.0);
    s += F("%14s%5s%14s\n", "NULL value", ": ", "-32767.000");
    (void)f;
    return s;
}

} // namespace

TEST(CdiExport, SimpleXyzAndGeosoftLayoutsAgainstPrintf) {
    TempDir dir;
    xMCond f;
    WriteCnd(dir, f);
    const auto rows = Rows();
    const std::string rule = "/" + std::string(107, '=') + "\n/\n";

    for (bool air : {false, true}) {
        SCOPED_TRACE(air);
        xCdiExport e(f, air);
        e.SetName((dir.path() / "out.xyz").string().c_str(), "DOC", dir.path().string());
        ASSERT_TRUE(e.SimpleXYZ());
        ASSERT_EQ(e.GetWritten().size(), 1u);
        EXPECT_EQ(e.GetWritten()[0], (dir.path() / "out-1010.xyz").string());
        std::string want = Header(f);
        want += F("/%9s %10s %10s %10s %10s %10s %12s %14s %14s \n", "Line", "Fid", "X", "Y", "Z", "Distance", "Depth",
                  "Descrete Cond", "Layered Cond");
        want += rule;
        for (const auto& r : rows)
            for (int i = 0; i < 3; ++i) {
                const double elev = r[3] - 10.0 * i + (air && r[11] > 0 ? r[11] : 0.0);
                want += F("%10d %10.2f %10.2f %10.2f %10.2f %10.2f %12.2f %14.4f %14.4f\n", 1010, r[0], r[1], r[2], r[3],
                          r[5], elev, r[static_cast<std::size_t>(15 + i)], r[static_cast<std::size_t>(18 + i)]);
            }
        EXPECT_EQ(ReadText(e.GetWritten()[0]), want);
    }

    // Layout 1 per survey: the header block once, the section per line,
    // in the one file under the name given.
    xCdiExport one(f, false);
    one.SetName((dir.path() / "g").string().c_str(), "DOC", dir.path().string());
    ASSERT_TRUE(one.GeosoftSurvey(1));
    EXPECT_EQ(one.GetWritten()[0], (dir.path() / "g.DOC").string());
    std::string want = Header(f);
    want += F("/%9s %10s %10s %10s %10s %12s %14s %14s \n", "Fid", "X", "Y", "Z", "Distance", "Depth", "Discrete_Cond",
              "Layered_Cond");
    want += rule + F("Line %6d\n", 1010);
    for (const auto& r : rows)
        for (int i = 0; i < 3; ++i)
            want += F("%10.2f %10.2f %10.2f %10.2f %10.2f %12.2f %14.4f %14.4f\n", r[0], r[1], r[2], r[3], r[5],
                      r[3] - 10.0 * i, r[static_cast<std::size_t>(15 + i)], r[static_cast<std::size_t>(18 + i)]);
    EXPECT_EQ(ReadText(one.GetWritten()[0]), want);

    // Layout 2 per line: labels DC(0) DC(-10) DC(-20), LC right-aligned in
    // 5, d(..), and 16 rule segments.
    xCdiExport two(f, true);
    two.SetName((dir.path() / "db.txt").string().c_str(), "DOC", dir.path().string());
    ASSERT_TRUE(two.GeosoftLines(2));
    want = Header(f);
    want += F("/%9s %10s %10s %10s %10s %10s %10s ", "X", "Y", "Z", "Fid", "Line", "Altitude", "Distance");
    want += F("%14s %14s %14s ", "DC(0)", "DC(-10)", "DC(-20)");
    want += F("%14s %14s %14s ", "LC(    0)", "LC(  -10)", "LC(  -20)");
    want += F("%12s %12s %12s \n/", "d(0)", "d(-10)", "d(-20)");
    for (int k = 0; k < 16; ++k)
        want += "========= ";
    want += "\n/\n/Line " + F("%6d\n", 1010);
    for (const auto& r : rows) {
        want += F("%10.2f %10.2f %10.2f %10.2f %10d %10.2f %10.2f", r[1], r[2], r[3], r[0], 1010, r[4], r[5]);
        for (int i = 0; i < 6; ++i)
            want += F(" %14.4f", r[static_cast<std::size_t>(15 + i)]);
        for (int i = 0; i < 3; ++i)
            want += F(" %12.4f", i == 0 ? 0.0 : -10.0 * i);
        want += "\n";
    }
    EXPECT_EQ(ReadText(two.GetWritten()[0]), want);
}

// An empty name asks for every file, preset in the project folder with
// the result file's base name; a cancelled dialog ends the export quietly
// and writes nothing; a name picked is written as it stands. A write that
// fails ends the export naming the file.
TEST(CdiExport, NamesDialogsAndFailingWrites) {
    TempDir dir;
    xMCond f;
    WriteCnd(dir, f);
    struct Case {
        bool survey;
        std::string picked, preset, written;
    } cases[] = {
        {false, "", "DEMO-1010.DOC", ""},
        {true, "", "DEMO.DOC", ""},
        {false, "mine.txt", "DEMO-1010.DOC", "mine.txt"},
        {true, "all.DOC", "DEMO.DOC", "all.DOC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset + " " + c.picked);
        std::vector<std::string> presets;
        xCdiExport e(f, false);
        e.SetName("", "DOC", dir.path().string(), "DEMO");
        e.SetChooser([&](const std::string& preset) {
            presets.push_back(preset);
            return c.picked.empty() ? std::string() : (dir.path() / c.picked).string();
        });
        xvt::seam::ClearPosted();
        EXPECT_EQ(c.survey ? e.GeosoftSurvey(1) : e.SimpleXYZ(), !c.picked.empty());
        ASSERT_EQ(presets.size(), 1u);
        EXPECT_EQ(presets[0], (dir.path() / c.preset).string());
        EXPECT_TRUE(xvt::seam::PostedMessages().empty());
        if (c.written.empty()) {
            EXPECT_TRUE(e.GetWritten().empty());
        } else {
            EXPECT_EQ(e.GetWritten(), std::vector<std::string>{(dir.path() / c.written).string()});
            EXPECT_TRUE(std::filesystem::exists(dir.path() / c.written));
        }
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 3u);   // the CND, mine.txt and all.DOC

    const std::string missing = (dir.path() / "no-such-folder" / "x.xyz").string();
    xCdiExport bad(f, false);
    bad.SetName(missing.c_str(), "DOC", dir.path().string());
    EXPECT_FALSE(bad.SimpleXYZ());
    EXPECT_TRUE(bad.GetWritten().empty());
    EXPECT_TRUE(xvt::seam::WasPosted(
        G::Error, "Cannot write ASCII file <" + (dir.path() / "no-such-folder" / "x-1010.xyz").string() + ">"));
}

// Grid geometry: 31 levels over 300 m step 10; top 120, bottom 40 give 39
// elevations from 120 to -260; a step of 33.3 loses its fraction at every
// step; a file of one level makes no grid.
TEST(CdiExport, DepthGridGeometryAndSampling) {
    TempDir dir;
    {
        std::vector<float> depths;
        for (int i = 0; i <= 30; ++i)
            depths.push_back(-10.0f * static_cast<float>(i));
        std::vector<std::vector<float>> rows(1, std::vector<float>(15 + 3 * 31, 1.0f));
        xMCond f;
        WriteCnd(dir, f, depths, rows);
        f.SetGridTop(120);
        f.SetGridBottom(40);
        xCdiExport e(f, false);
        const auto g = e.MakeGrid();
        EXPECT_EQ(g.step, 10.0f);
        ASSERT_EQ(g.elevations.size(), 39u);
        EXPECT_EQ(g.elevations.front(), 120);
        EXPECT_EQ(g.elevations.back(), -260);
    }
    {
        xMCond f;
        WriteCnd(dir, f, {0, -33.3f, -66.6f, -99.9f}, {std::vector<float>(15 + 12, 1.0f)});
        f.SetGridTop(100);
        f.SetGridBottom(50);
        xCdiExport e(f, false);
        const auto g = e.MakeGrid();
        ASSERT_GE(g.elevations.size(), 4u);
        EXPECT_EQ(std::vector<std::int32_t>(g.elevations.begin(), g.elevations.begin() + 4),
                  (std::vector<std::int32_t>{100, 66, 32, -1}));
    }
    {
        xMCond f;
        WriteCnd(dir, f, {0}, {std::vector<float>(15 + 3, 1.0f)});
        xCdiExport e(f, false);
        e.SetName((dir.path() / "grid").string().c_str(), "DOC", dir.path().string());
        xvt::seam::ClearPosted();
        EXPECT_FALSE(e.DepthGrid());
        EXPECT_EQ(xvt::seam::PostedMessages().size(), 1u);
    }

    // Sampling a record at Z 40 with levels 0, 10, 20 m: the deepest level
    // gives 0, just above it the interpolation, below it -32767.
    xMCond f;
    WriteCnd(dir, f);
    xDepthInterpolator s(f);
    s.SetBlockStart(f.GetBlockStart(0));
    const auto rows = Rows();
    const float* r = rows[0].data();
    EXPECT_EQ(s.ValueAtElevation(r, 20.0f), 0.0f);
    EXPECT_FLOAT_EQ(s.ValueAtElevation(r, 25.0f), 3.0f + (4.5f - 3.0f) * 0.5f);
    EXPECT_EQ(s.ValueAtElevation(r, 19.0f), M);
    EXPECT_EQ(s.ValueAtElevation(r, 41.0f), M);
    EXPECT_FLOAT_EQ(s.ValueAtElevation(r, 40.0f), 1.5f);
}

// Every row has exactly one cell per header elevation in each run, with
// the in-air switch on or off and fitted depths above or below 0.
TEST(CdiExport, DepthGridRowsHaveOneCellPerElevation) {
    TempDir dir;
    auto rows = Rows();
    rows[0][11] = -4.0f;
    rows[1][11] = 80.0f;   // the allowance stops at 50
    for (bool air : {false, true}) {
        SCOPED_TRACE(air);
        xMCond f;
        WriteCnd(dir, f, {0, -10, -20}, rows);
        xCdiExport e(f, air);
        e.SetName((dir.path() / "grid.grd").string().c_str(), "DOC", dir.path().string());
        ASSERT_TRUE(e.DepthGrid());
        EXPECT_EQ(f.GetGridTop(), 41);
        EXPECT_EQ(f.GetGridBottom(), 40);
        const auto g = e.MakeGrid();
        EXPECT_EQ(g.allowance, air ? 50.0f : 0.0f);
        const std::size_t L = g.elevations.size();
        const std::string text = ReadText(e.GetWritten()[0]);
        std::vector<std::string> lines;
        for (std::size_t p = 0, q; (q = text.find('\n', p)) != std::string::npos; p = q + 1)
            lines.push_back(text.substr(p, q - p));
        // Header block (5), elevations, labels, rule, "Line", two rows.
        ASSERT_EQ(lines.size(), 5u + 4u + 2u);
        for (const std::string& row : {lines[9], lines[10]})
            EXPECT_EQ(row.size(), 5u * 11u + 2u * L * 15u) << row;
        EXPECT_EQ(lines[5].size(), 1u + 10u + 4u * 11u + 2u * L * 15u);
        EXPECT_EQ(lines[6].size(), 1u + 10u + 4u * 11u + 2u * L * 15u);
        EXPECT_EQ(lines[8], "Line   1010");
        // A record on the ground starts below the allowance (null cells
        // above its image); one 50 m or more above it starts at once, and
        // null cells fill its run to the end.
        auto nulls = [&](const std::string& row) {
            int n = 0;
            for (std::size_t k = 0; k < L; ++k)
                n += row.substr(55 + 15 * k, 15) == F("%14.2f ", -32767.0);
            return n;
        };
        EXPECT_EQ(nulls(lines[9]), air ? 6 : 1);
        EXPECT_EQ(nulls(lines[10]), air ? 5 : 0);
        EXPECT_EQ(lines[10].substr(55, 15), F("%14.2f ", 1.5 + 1.0));
    }
}
