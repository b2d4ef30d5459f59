#include "anomaly/engine/xAnmFactory.h"
#include "anomaly/engine/xAnmFamily.h"
#include "anomaly/engine/xAnmList.h"
#include "anomaly/engine/xAnmSearcher.h"
#include "anomaly/engine/xMParams.h"
#include "anomaly/engine/xPeakPicker.h"
#include "anomaly/engine/xRLProfile.h"
#include "numeric/FloatFMatrix.h"
#include "surveydata/xSurveyCounters.h"

#include "AnmFixture.h"
#include "testsupport.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

using namespace kst::anm_test;
using kst::test::TempDir;

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The AMP of the test opened, its RL file made.
struct Opened {
    xMAmp amp;
    std::unique_ptr<xRLFile> rl;
    explicit Opened(const std::string& path) {
        amp.SetPath(path.c_str());
        EXPECT_TRUE(amp.OpenForInput() && amp.ReadHeader());
        rl = std::make_unique<xRLFile>(amp);
        EXPECT_TRUE(rl->Create());
    }
};

std::vector<Candidate> Picked(const xAnmList& list, xMLine& line) {
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < list.entries(); ++i) {
        xAPAnomaly* a = list.At(i);
        auto row = [&](float fid) { return line.FindFidExact(fid); };
        out.push_back({row(a->GetStartFid()), row(a->GetCentreFid()), row(a->GetEndFid()), a->GetValue()});
    }
    return out;
}

} // namespace

TEST(RLProfiles, WeightIndicesAndAveragingRecords) {
    struct {
        int n;
        int k1, k2;
    } taus[] = {{10, 4, 7}, {1, 1, 1}, {24, 8, 15}, {3, 1, 2}};
    for (const auto& c : taus) {
        std::int32_t k1 = 0, k2 = 0;
        kst::rl::WeightIndices(Taus(c.n), k1, k2);
        EXPECT_EQ(k1, c.k1) << c.n;
        EXPECT_EQ(k2, c.k2) << c.n;
    }
    const float nan = std::nanf("");
    struct {
        int records;
        float averaging, minX, maxX, minY, maxY;
        int F;
    } lines[] = {
        {301, 100.0f, 0, 3000, 0, 0, 10},        // the demo's lines
        {301, 1000.0f, 0, 3000, 0, 0, 100},
        {101, 50.0f, 0, 300, 0, 400, 10},        // 5050 / 500
        {10, 100.0f, 5, 5, 7, 7, 1},             // no extent
        {10, 1.0f, 0, 1000, 0, 0, 1},            // below 1
        {10, 1e30f, 0, 1, 0, 0, 10},             // at most the line's records
        {10, nan, 0, 100, 0, 0, 1},
        {10, 100.0f, 0, nan, 0, 0, 1},
    };
    for (const auto& l : lines)
        EXPECT_EQ(kst::rl::AveragingRecords(l.records, l.averaging, l.minX, l.maxX, l.minY, l.maxY), l.F) << l.records;
}

TEST(RLProfiles, EveryRecordEqualsThePlainComputationAndASingleTauHasAClosedForm) {
    TempDir dir;
    Amp amp(12, {107, 109});
    std::vector<kst::fixture::LineSpec> lines = {BumpLine(amp, 7, 40, {20}, 1), BumpLine(amp, 9, 30, {10}, 2)};
    amp.Write(dir.file("T.AMP"), lines);
    Opened o(dir.file("T.AMP"));
    const PlainWeights w = Weights(amp.taus);
    for (const auto& spec : lines) {
        xMLine* rl = o.rl->LoadLine(spec.number);
        ASSERT_NE(rl, nullptr);
        ASSERT_EQ(rl->GetNRecords(), static_cast<int>(spec.rows.size()));
        for (int r = 0; r < rl->GetNRecords(); ++r) {
            const std::vector<float> expected = RLRecord(amp, w, spec.rows[static_cast<std::size_t>(r)]);
            const FloatArray* got = rl->RowAt(r);
            for (std::size_t j = 0; j < expected.size(); ++j)
                ASSERT_TRUE(SameBits((*got)(static_cast<int>(j)), expected[j])) << "line " << spec.number << " row " << r << " col " << j;
        }
    }
    // Read back after another line: the same values, computed once.
    EXPECT_TRUE(o.rl->HasLine(7));
    EXPECT_EQ(o.rl->LoadLine(7)->GetLineNumber(), 7);
    EXPECT_EQ(o.rl->LoadLine(8), nullptr);

    // One tau: S = A tau, E = S (1 - e^-1), L = S e^-1, M = S - E - L.
    Amp one(1, {109});
    one.Write(dir.file("ONE.AMP"), {{1, {one.Row(1, 0, [](int, int, int) { return 2000.0f; })}}});
    Opened p(dir.file("ONE.AMP"));
    const FloatArray& r = *p.rl->LoadLine(1)->RowAt(0);
    const int b = p.rl->GetFile().GetFirstChannel(109);
    EXPECT_EQ(b, 6);
    const float S = 2000.0f * 1e-4f;
    EXPECT_FLOAT_EQ(r(b), S);
    EXPECT_FLOAT_EQ(r(b + 1), S * float(1.0 - std::exp(-1.0)));
    EXPECT_FLOAT_EQ(r(b + 3), S * float(std::exp(-1.0)));
    EXPECT_NEAR(r(b + 2), 0.0f, 1e-9f);
    EXPECT_EQ(r(b + 4), 0.0f);
    std::string path = p.rl->GetPath();
    EXPECT_TRUE(std::filesystem::exists(path));
    p.rl.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(RLProfiles, TausThatAreNotPositiveNumbersMakeNoFile) {
    TempDir dir;
    for (float bad : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        Amp amp(4, {109});
        amp.taus(3) = bad;
        amp.file.DefineLayout(kst::fixture::Components({109}), amp.taus, FloatMatrix(1, 1), FloatMatrix(1, 1));
        amp.Write(dir.file("BAD.AMP"), {{1, {amp.Row(1, 0, [](int, int, int) { return 1.0f; })}}});
        xMAmp f;
        f.SetPath(dir.file("BAD.AMP").c_str());
        ASSERT_TRUE(f.OpenForInput() && f.ReadHeader());
        xvt::seam::ClearPosted();
        xRLFile rl(f);
        EXPECT_FALSE(rl.Create());
        ASSERT_EQ(xvt::seam::Texts(xvt::Gravity::Error).size(), 1u);
        EXPECT_NE(xvt::seam::Texts(xvt::Gravity::Error)[0].find("BAD.AMP"), std::string::npos);
        EXPECT_EQ(rl.LoadLine(1), nullptr);
    }
}

// Random lines, G from 1 to 20: the candidates of the searcher and the
// anomalies the factory keeps equal the plain computation's.
TEST(AnomalySearch, SearcherAndFactoryEqualThePlainComputation) {
    TempDir dir;
    Amp amp(10, {108, 109});
    std::vector<kst::fixture::LineSpec> lines;
    for (int k = 0; k < 6; ++k) lines.push_back(BumpLine(amp, 100 + k, 150 + 40 * k, {30, 70 + 10 * k, 130}, 10u + k, 0.5f));
    amp.Write(dir.file("R.AMP"), lines);
    Opened o(dir.file("R.AMP"));
    const PlainWeights w = Weights(amp.taus);
    std::int32_t mask = 0x02FF0400;
    int checked = 0;
    for (int G = 1; G <= 20; ++G) {
        const auto& spec = lines[static_cast<std::size_t>(G % lines.size())];
        std::vector<std::vector<float>> rows;
        for (const auto& r : spec.rows) rows.push_back(RLRecord(amp, w, r));
        const int col = o.rl->GetFile().GetFirstChannel(108) + 1;   // the first of 107..109 held
        const std::vector<Candidate> all = Search(rows, col, G);
        for (int threshold : {0, 30, 100}) {
            xMLine* line = o.rl->LoadLine(spec.number);
            ASSERT_NE(line, nullptr);
            xAnmList list;
            xAnmFactory f;
            f.SetLine(line);
            f.SetAnomalyList(&list);
            f.SetSelectionMask(&mask);
            f.SetThreshold(static_cast<float>(threshold));
            f.SetGroupSize(G);
            f.Run();
            const std::vector<Candidate> expected = Threshold(all, threshold);
            EXPECT_EQ(Picked(list, *line), expected) << "G " << G << " threshold " << threshold;
            checked += static_cast<int>(expected.size());
            for (std::size_t i = 0; i < list.entries(); ++i) {
                xAPAnomaly* a = list.At(i);
                EXPECT_EQ(a->GetTypeWord(), 0x2020400);
                EXPECT_EQ(a->GetComponent(), 108);
                EXPECT_EQ(a->GetLineId(), spec.number);
                // Background and amplitude of each component's total value.
                const auto& s = rows[static_cast<std::size_t>(expected[i].start)];
                const auto& c = rows[static_cast<std::size_t>(expected[i].centre)];
                const auto& e = rows[static_cast<std::size_t>(expected[i].end)];
                FloatArray v = a->GetComponentValues();
                ASSERT_EQ(v.GetLength(), 4);
                for (int k = 0; k < 2; ++k) {
                    const std::size_t ch = static_cast<std::size_t>(6 + 5 * k);
                    const float bg = (s[ch] + e[ch]) * 0.5f;
                    EXPECT_TRUE(SameBits(v(2 * k + 1), bg));
                    EXPECT_TRUE(SameBits(a->GetComponentAmplitude(o.amp.GetComponents(), 108 + k), std::fabs(c[ch] - bg)));
                }
            }
            list.clearAndDestroy();
        }
    }
    EXPECT_GT(checked, 60);
}

TEST(AnomalySearch, AConstantLineGivesNothingAndASpikeItsLargestFilterValue) {
    // A constant line reports nothing; one raised group of records reports
    // one candidate whose value is the largest filter value.
    std::vector<std::vector<float>> flat(60, std::vector<float>(12, 5.0f));
    EXPECT_TRUE(Search(flat, 7, 2).empty());
    auto spike = flat;
    for (int r = 30; r < 32; ++r) spike[static_cast<std::size_t>(r)][7] = 9.0f;
    const auto c = Search(spike, 7, 2);
    ASSERT_EQ(c.size(), 1u);
    // The spike (4 above, mean of a group of 2) counts twice when in b2 or b3.
    EXPECT_FLOAT_EQ(c[0].value, 8.0f);
}

TEST(AnomalySearch, TheThresholdKeepsFittedModelsAndShortLinesGiveNothing) {
    TempDir dir;
    Amp amp(6, {109});
    amp.Write(dir.file("S.AMP"), {BumpLine(amp, 1, 200, {50, 120}, 3), BumpLine(amp, 2, 12, {6}, 4)});
    Opened o(dir.file("S.AMP"));
    xSurveyCounters counters;
    xAnmList list;
    list.SetClient(&counters);
    // Values 10, 4.9 and 5 of line 1 (threshold 50), one of them with a
    // fitted model, and one of another line.
    auto add = [&](int line, float value, bool model) {
        auto* a = new xAPAnomaly(line);
        a->SetTypeWord(0x2020400);
        a->SetComponent(109);
        a->SetValue(value);
        if (model) a->AddModel(new xMParams);
        list.append(a);
        return a;
    };
    add(1, 10.0f, false);
    add(1, 4.9f, false);
    add(1, 5.0f, false);
    add(1, 1.0f, true);
    add(1, 100.0f, true);   // a model's anomaly is no maximum
    add(3, 0.1f, false);
    std::int32_t mask = 0x02FF0400;
    xAnmFactory f;
    f.SetLine(o.rl->LoadLine(1));
    f.SetAnomalyList(&list);
    f.SetSelectionMask(&mask);
    f.SetThreshold(50.9f);
    EXPECT_EQ(f.GetThreshold(), 50);
    f.CollectAnomalies(0x2020000);
    std::vector<float> values;
    for (std::size_t i = 0; i < list.entries(); ++i) values.push_back(list.At(i)->GetValue());
    EXPECT_EQ(values, (std::vector<float>{10.0f, 5.0f, 1.0f, 100.0f, 0.1f}));
    EXPECT_EQ(counters.GetTotalAnomalies(), 5);
    f.SetThreshold(std::nanf(""));
    EXPECT_EQ(f.GetThreshold(), 0);

    // A line shorter than 6G + 1 records, or a mask without Bodies, gives nothing.
    for (auto [line, G, m] : {std::tuple{2, 2, 0x02FF0400}, std::tuple{1, 1, 0x00FD0400}, std::tuple{1, 1, 0x02FF0000}}) {
        xAnmList none;
        xAnmFactory g;
        std::int32_t maskG = m;
        g.SetLine(o.rl->LoadLine(line));
        g.SetAnomalyList(&none);
        g.SetSelectionMask(&maskG);
        g.SetGroupSize(G);
        g.Run();
        EXPECT_EQ(none.entries(), 0u) << line << " " << std::hex << m;
    }
    xAnmFactory unset;
    xvt::seam::ClearPosted();
    unset.Run();
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error), testing::ElementsAre("xAnmFactory has not been initialized before use!"));
    list.clearAndDestroy();
}

TEST(PeakPicker, WindowsStepsAndPicks) {
    // Rows of three leading columns and four data columns.
    FloatMatrix m(0, 9, 0, 6);
    for (int r = 0; r <= 9; ++r) {
        m(r, 0) = 100.0f + r;
        m(r, 1) = 10.0f * r;
        m(r, 2) = -r;
    }
    m(2, 6) = 7.0f;   // inside the window 0..3
    m(3, 5) = 7.0f;   // equal, in a later row: not taken
    m(5, 3) = 9.0f;   // last row of window 2..5: nothing; inside 4..7
    LongArray codes(1, 2);
    codes(1) = 107;
    codes(2) = 109;
    struct Window {
        float r0, r1, r2, code, max;
    };
    xPeakPicker p(m, codes, 4, 3);
    EXPECT_EQ(p.GetStep(), 2);
    std::vector<Window> got;
    while (FloatArray* r = p.Next()) got.push_back({(*r)(0), (*r)(1), (*r)(2), (*r)(3), (*r)(4)});
    ASSERT_EQ(got.size(), 4u);   // windows at 0, 2, 4, 6
    EXPECT_EQ(got[0].r0, 102.0f);
    EXPECT_EQ(got[0].code, 109.0f);   // column 6: entry (6 - 3) mod 2 = 1
    EXPECT_EQ(got[0].max, 7.0f);
    EXPECT_EQ(got[1].max, 0.0f);
    EXPECT_EQ(got[2].r0, 105.0f);
    EXPECT_EQ(got[2].code, 107.0f);
    EXPECT_EQ(got[2].max, 9.0f);
    // Windows of 0, 1 and 2 rows end at once.
    for (int rows : {0, 1, 2}) {
        xPeakPicker q(m, codes, rows, 3);
        EXPECT_EQ(q.Next(), nullptr) << rows;
    }
}

// Rows of seven data columns (a width that is not a multiple of four), with
// repeated values, NaNs and a column of -32767 values: every window picks
// what a plain scan in row, then column order picks, its first strictly
// largest value.
TEST(PeakPicker, EachWindowPicksThePlainScansFirstLargestValue) {
    FloatMatrix m(1, 60, 0, 9);
    for (int r = 1; r <= 60; ++r) {
        m(r, 0) = static_cast<float>(r);
        m(r, 1) = 2.0f * r;
        m(r, 2) = 50.0f;   // a leading column: never taken
        for (int c = 3; c <= 9; ++c)
            m(r, c) = static_cast<float>((r * 7 + c * 13) % 23) - 11.0f;
        m(r, 4) = -32767.0f;
        if (r % 5 == 0) m(r, 4 + r % 6) = std::nanf("");
    }
    m(17, 9) = 40.0f;   // in the last column
    m(33, 3) = 40.0f;   // a tie later in row order
    LongArray codes(1, 3);
    for (int i = 1; i <= 3; ++i) codes(i) = 100 + i;
    for (int rows : {3, 4, 9, 16}) {
        xPeakPicker p(m, codes, rows, 3);
        int first = 1;
        while (FloatArray* got = p.Next()) {
            float best = -32767.0f;
            int br = -1, bc = -1;
            for (int r = first; r < first + rows; ++r)
                for (int c = 3; c <= 9; ++c)
                    if (m(r, c) > best) best = m(r, c), br = r, bc = c;
            const bool inside = br > first && br < first + rows - 1;
            EXPECT_EQ((*got)(0), inside ? m(br, 0) : 0.0f) << rows << " " << first;
            EXPECT_EQ((*got)(3), inside ? static_cast<float>(codes(1 + (bc - 3) % 3)) : 0.0f) << rows << " " << first;
            EXPECT_EQ((*got)(4), inside ? best : 0.0f) << rows << " " << first;
            first += p.GetStep();
        }
        EXPECT_GT(first, 60 - rows + 1) << rows;
    }
}

// A paged matrix is walked without writing pages back. Pages of 4 rows, so
// every window crosses pages, forwards and back. The picks equal those on
// the same values in memory when the page in memory holds rows that were
// only appended (never written to the file) and when it holds a row changed
// after its page was written; the walk leaves every value in place.
TEST(PeakPicker, PagedMatrixPicksAsInMemoryWithoutLosingItsPageInMemory) {
    const int n = 58;
    FloatMatrix mem(0, n - 1, 0, 9);
    for (int r = 0; r < n; ++r) {
        mem(r, 0) = static_cast<float>(r);
        mem(r, 1) = 3.0f * r;
        mem(r, 2) = 50.0f;
        for (int c = 3; c <= 9; ++c)
            mem(r, c) = static_cast<float>((r * 5 + c * 11) % 19) - 9.0f;
        if (r % 7 == 0) mem(r, 3 + r % 7) = std::nanf("");
    }
    mem(55, 7) = 60.0f;   // the largest value, in a row only the page in memory holds
    LongArray codes(1, 3);
    for (int i = 1; i <= 3; ++i) codes(i) = 200 + i;
    auto picks = [&](const FloatMatrix& m, int rows, bool reset) {
        xPeakPicker p(m, codes, rows, 3);
        if (reset) {
            while (p.Next()) {}
            p.Reset();
        }
        std::vector<float> out;
        while (FloatArray* got = p.Next())
            for (int j = 0; j <= 4; ++j) out.push_back((*got)(j));
        return out;
    };
    for (bool changeMiddleRow : {false, true}) {
        FloatFMatrix paged(4, 0, 10, nullptr);
        for (int r = 0; r < n; ++r) paged.AppendRow(&mem.GetRowView(r));
        if (changeMiddleRow) {
            // Loads (and changes) a page in the middle; the appended last
            // page is written back as it goes.
            mem(21, 5) = 70.0f;
            paged(21, 5) = 70.0f;
        }
        for (int rows : {3, 4, 9, 16})
            for (bool reset : {false, true}) {
                const std::vector<float> want = picks(mem, rows, reset), got = picks(paged, rows, reset);
                ASSERT_EQ(got.size(), want.size()) << rows;
                for (std::size_t i = 0; i < want.size(); ++i)
                    EXPECT_EQ(got[i], want[i]) << changeMiddleRow << " " << rows << " " << reset << " " << i;
            }
        const FloatFMatrix& read = paged;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c <= 9; ++c) {
                const float a = mem(r, c), b = read(r, c);
                EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << r << " " << c;
            }
    }
}
