// The RL/IL matrix of an amplitude file and the profile prepared from it.
#include "InvFixture.h"

#include "inversion/engine/xInvProfile.h"
#include "inversion/engine/xRLILMatrix.h"

#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kst::inv_test;

// The taus are the weights of the RL sums. Each is twice the one before, so pairing an amplitude
// with its neighbour's tau changes the sum clearly.
const std::vector<float> kTaus{0.001f, 0.002f, 0.004f, 0.008f};

// Four records of line 10 with FIDs 1..4, every amplitude and background
// value distinct, so that a tau read one channel off shows.
std::vector<Rec> FourRecords() {
    std::vector<Rec> recs;
    for (int h = 0; h < 4; ++h) {
        Rec r;
        r.fid = static_cast<float>(h + 1);
        r.x = 100.0f + 10.0f * h;
        r.y = 500.0f;
        r.distance = 10.0f * h;
        // The altitudes run from 90 to 93, which gives the mean of 91.5 that the profile test
        // expects.
        r.altitude = 90.0f + h;
        const float f = static_cast<float>(h + 1);
        r.a107 = {10 * f, 20 * f, 30 * f, 40 * f};
        r.b107 = {1 * f, 2 * f, 3 * f, 4 * f};
        r.a109 = {-5 * f, 7 * f, 11 * f, 13 * f};
        r.b109 = {0.5f, 0.25f, 0.125f, 0.0625f};
        recs.push_back(r);
    }
    return recs;
}

// rl is the sum of amplitude times tau, bg the same for the background, and il the plain sum of
// amplitudes. For component 107 of the first record with subtraction, the amplitudes 9, 18, 27 and
// 36 give rl = 0.441, bg = 0.049 and il = 90.
struct Sums {
    float rl = 0, bg = 0, il = 0;
};
// The sums of a record's usable taus in tau order: a missing (-32767) or
// non-finite amplitude is left out and counted, such a background value is 0.
Sums UsableSumsByHand(const std::vector<float>& a, const std::vector<float>& b, int& skipped) {
    auto usable = [](float v) { return std::isfinite(v) && v != -32767.0f; };
    Sums s;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const float bk = usable(b[k]) ? b[k] : 0.0f;
        // Leaving the loop step here also drops the background term of that tau, so rl and bg are
        // sums over the same taus. A missing background value, in contrast, keeps its amplitude
        // and is not counted.
        if (!usable(a[k])) {
            ++skipped;
            continue;
        }
        const float ak = a[k] - bk;
        s.rl += ak * kTaus[k];
        s.bg += bk * kTaus[k];
        s.il += ak;
    }
    return s;
}
// first and last are tau numbers from 1, both included. The background sum is formed whether or
// not it is subtracted. Taus 2 to 3 of the first record's component 107, with subtraction, give rl
// = 18 * 0.002 + 27 * 0.004 = 0.144 and il = 45.
Sums ByHand(const std::vector<float>& a, const std::vector<float>& b, int first, int last, bool subtract) {
    Sums s;
    for (int k = first; k <= last; ++k) {
        const float bk = b[static_cast<std::size_t>(k - 1)];
        const float ak = a[static_cast<std::size_t>(k - 1)] - (subtract ? bk : 0.0f);
        s.rl += ak * kTaus[static_cast<std::size_t>(k - 1)];
        s.bg += bk * kTaus[static_cast<std::size_t>(k - 1)];
        s.il += ak;
    }
    return s;
}

class RLILTest : public ::testing::Test {
protected:
    void SetUp() override {
        xvt::seam::Reset();
        AmpFile f(kTaus);
        f.Write(path, {{10, FourRecords()}, {20, {FourRecords()[0]}}});
        ASSERT_TRUE(Open(amp, path));
    }
    // Writes these lines of records with these taus to a file of the
    // test's folder and opens it.
    void WriteAndOpen(xMAmp& file, const std::string& name, const std::vector<float>& taus,
                      const std::vector<std::pair<std::int32_t, std::vector<Rec>>>& lines) {
        const std::string other = dir.file(name);
        AmpFile f(taus);
        f.Write(other, lines);
        ASSERT_TRUE(Open(file, other));
    }
    // dir has to stay the first member: members are initialised in the order of declaration, and
    // path asks dir for its name. In reverse order at the end, amp is destroyed before the folder
    // object.
    kst::test::TempDir dir;
    std::string path = dir.file("rlil.AMP");
    xMAmp amp;
};

TEST_F(RLILTest, SumsEveryTauOfTheRangeAndItsOwnBackground) {
    const auto recs = FourRecords();
    struct Case {
        int first, last, subtract, expectFirst, expectLast;
    };
    // -1 is the whole range; a range beyond the file's taus is clamped.
    const Case cases[] = {{-1, -1, 1, 1, 4}, {1, 4, 0, 1, 4}, {2, 3, 1, 2, 3}, {-1, 2, 1, 1, 4}, {0, 9, 1, 1, 4}};
    for (const auto& c : cases) {
        xRLILMatrix m;
        ASSERT_TRUE(m.Build(amp, 10, 1, static_cast<std::int16_t>(c.subtract), 0, c.first, c.last, -1.0f, -1.0f));
        EXPECT_EQ(m.GetFirstTau(), c.expectFirst);
        EXPECT_EQ(m.GetLastTau(), c.expectLast);
        ASSERT_EQ(m.GetNRows(), 4);
        // Five columns describe the record, and RL, background and IL follow for each of the two
        // components: 5 + 2 * 3 = 11.
        ASSERT_EQ(m.GetNCols(), 11);
        for (int h = 1; h <= 4; ++h) {
            const Rec& r = recs[static_cast<std::size_t>(h - 1)];
            EXPECT_EQ(m(h, 1), r.fid);
            EXPECT_EQ(m(h, 2), r.x);
            EXPECT_EQ(m(h, 4), r.distance);
            EXPECT_EQ(m(h, 5), r.altitude);
            const Sums x = ByHand(r.a107, r.b107, c.expectFirst, c.expectLast, c.subtract);
            const Sums z = ByHand(r.a109, r.b109, c.expectFirst, c.expectLast, c.subtract);
            EXPECT_FLOAT_EQ(m(h, 6), x.rl) << c.first << " " << h;
            // The background column is checked in the case without subtraction too: it must be
            // filled there just the same.
            EXPECT_FLOAT_EQ(m(h, 7), x.bg);
            EXPECT_FLOAT_EQ(m(h, 8), x.il);
            EXPECT_FLOAT_EQ(m(h, 9), z.rl);
            EXPECT_FLOAT_EQ(m(h, 10), z.bg);
            EXPECT_FLOAT_EQ(m(h, 11), z.il);
        }
    }
}

// Records with a missing (-32767) or non-finite amplitude or background
// value among their taus: a missing amplitude is left out of the sums and
// counted, a missing background value is 0; the other taus still count,
// and a value below -32767 is an ordinary one.
TEST_F(RLILTest, MissingValuesAmongTheTausLeaveOnlyThemOut) {
    auto recs = FourRecords();
    // Two amplitudes are unusable, one in each component, and two background values. The count
    // expected below is therefore 2. The -40000 tests that missing means equal to -32767, not at
    // or below it.
    recs[0].a107[1] = -32767.0f;
    recs[1].b107[2] = std::nanf("");
    recs[2].a109[3] = INFINITY;
    recs[3].a109[0] = -40000.0f;
    recs[3].b109[1] = -32767.0f;
    xMAmp file;
    ASSERT_NO_FATAL_FAILURE(WriteAndOpen(file, "missing.AMP", kTaus, {{10, recs}}));
    // Both layouts must give the same numbers. Cell takes the quantity first and the record second
    // in either layout, so the loop needs no case for the transposed matrix.
    for (std::int16_t transposed : {0, 1}) {
        xRLILMatrix m;
        ASSERT_TRUE(m.Build(file, 10, 1, 1, transposed, -1, -1, -1.0f, -1.0f));
        int skipped = 0;
        for (int h = 1; h <= 4; ++h) {
            const Rec& r = recs[static_cast<std::size_t>(h - 1)];
            const Sums x = UsableSumsByHand(r.a107, r.b107, skipped), z = UsableSumsByHand(r.a109, r.b109, skipped);
            const float expected[] = {x.rl, x.bg, x.il, z.rl, z.bg, z.il};
            for (int q = 6; q <= 11; ++q)
                EXPECT_FLOAT_EQ(m.Cell(q, h), expected[q - 6]) << h << " " << q;
        }
        EXPECT_EQ(m.GetSkippedValues(), skipped);
        // Fixes the count as a number as well, so that a mistake shared by the matrix and the hand
        // sums would still show.
        EXPECT_EQ(skipped, 2);
    }
}

// Without IL the two components are summed together, and a record with a
// value left out in either is summed component by component: both
// components' cells are the sums of their usable values.
TEST_F(RLILTest, PairedComponentsLeaveOutMissingAndNonFiniteValuesOfEither) {
    auto recs = FourRecords();
    recs[0].a107[1] = std::nanf("");
    recs[1].b109[2] = INFINITY;
    recs[2].a109[3] = -32767.0f;
    recs[3].b107[0] = -INFINITY;
    recs[3].a109[0] = -40000.0f;
    xMAmp file;
    ASSERT_NO_FATAL_FAILURE(WriteAndOpen(file, "paired.AMP", kTaus, {{10, recs}}));
    xRLILMatrix m;
    // With IL left out each component has two cells, so 109 starts at column 8 instead of 9. The
    // expected list below follows that narrower layout.
    ASSERT_TRUE(m.Build(file, 10, 0, 1, 0, -1, -1, -1.0f, -1.0f));
    int skipped = 0;
    for (int h = 1; h <= 4; ++h) {
        const Rec& r = recs[static_cast<std::size_t>(h - 1)];
        const Sums x = UsableSumsByHand(r.a107, r.b107, skipped), z = UsableSumsByHand(r.a109, r.b109, skipped);
        const float expected[] = {x.rl, x.bg, z.rl, z.bg};
        // The comparison is exact: summing the two components together, or one at a time after a
        // value is left out, may not change even the rounding.
        for (int q = 6; q <= 9; ++q)
            EXPECT_EQ(m(h, q), expected[q - 6]) << h << " " << q;
    }
    EXPECT_EQ(m.GetSkippedValues(), skipped);
    EXPECT_EQ(skipped, 2);
}

// Eleven taus and lines of many records: the sums equal, bit for bit, the
// terms added one after the other in tau order, for ranges whose length
// is and is not a multiple of four, with a missing value early or late in
// a range, with and without IL and subtraction. One matrix builds every
// case, a long line after a short one and back, and a FID range after the
// whole line.
TEST_F(RLILTest, SumsAddTheirTermsInTauOrderOverAnyRange) {
    std::vector<float> taus;
    for (int k = 1; k <= 11; ++k)
        taus.push_back(0.37f * static_cast<float>(k * k) + 1.0f / static_cast<float>(k + 2));
    // Needs at least eight records, because the missing values go into fixed places up to recs[7].
    // The seed makes the two lines differ, so that cells left over from the previous build would
    // be noticed.
    auto line = [&](int n, float seed) {
        std::vector<Rec> recs;
        for (int h = 0; h < n; ++h) {
            Rec r;
            r.fid = static_cast<float>(h + 1);
            r.x = 10.0f * static_cast<float>(h);
            for (int k = 0; k < 11; ++k) {
                const float t = seed + static_cast<float>(h * 11 + k);
                r.a107.push_back(std::sin(t) * 1000.0f + 1.0f / (t + 1.0f));
                r.b107.push_back(std::cos(0.7f * t) * 3.0f);
                r.a109.push_back(std::cos(1.3f * t) * 70.0f - 0.001f * t);
                r.b109.push_back(std::sin(0.3f * t) + 1e-4f * t);
            }
            recs.push_back(r);
        }
        // A missing amplitude in the first four taus and in the last three,
        // and a missing background value.
        recs[3].a107[1] = -32767.0f;
        recs[5].a109[9] = -32767.0f;
        recs[7].b107[4] = -32767.0f;
        return recs;
    };
    const std::vector<Rec> longLine = line(40, 0.5f), shortLine = line(9, 7.25f);
    xMAmp file;
    ASSERT_NO_FATAL_FAILURE(WriteAndOpen(file, "eleven.AMP", taus, {{1, longLine}, {2, shortLine}}));
    // Adds one term at a time in single precision. The order and the separate additions are the
    // point of this reference: regrouping them could change the rounding and break the exact
    // comparison.
    auto byHand = [&](const std::vector<float>& a, const std::vector<float>& b, int first, int last, bool subtract) {
        Sums s;
        for (int k = first; k <= last; ++k) {
            const std::size_t i = static_cast<std::size_t>(k - 1);
            const float bk = b[i] == -32767.0f ? 0.0f : b[i];
            if (a[i] == -32767.0f)
                continue;
            const float ak = subtract ? a[i] - bk : a[i];
            s.rl += ak * taus[i];
            s.bg += bk * taus[i];
            s.il += ak;
        }
        return s;
    };
    struct Case {
        int lineId, first, last;
        std::int16_t withIL, subtract;
        float startFid, endFid;
    };
    const Case cases[] = {{1, -1, -1, 0, 1, -1, -1}, {2, 2, 10, 1, 1, -1, -1}, {1, 1, 8, 0, 0, -1, -1},
                          {2, 3, 5, 0, 1, -1, -1},   {1, 2, 11, 1, 0, -1, -1}, {1, -1, -1, 0, 1, 4, 30}};
    xRLILMatrix m;
    for (const Case& c : cases) {
        ASSERT_TRUE(m.Build(file, c.lineId, c.withIL, c.subtract, 0, c.first, c.last, c.startFid, c.endFid));
        const std::vector<Rec>& recs = c.lineId == 1 ? longLine : shortLine;
        const int from = c.startFid == -1.0f ? 1 : static_cast<int>(c.startFid);
        const int to = c.endFid == -1.0f ? static_cast<int>(recs.size()) : static_cast<int>(c.endFid);
        ASSERT_EQ(m.GetNRows(), to - from + 1);
        EXPECT_EQ(m.GetStartFid(), c.startFid == -1.0f ? 1.0f : c.startFid);
        const int s = c.withIL ? 3 : 2;
        for (int h = 1; h <= m.GetNRows(); ++h) {
            // Rows and FIDs count from 1 and the vector from 0, hence the 2. For FIDs 4 to 30
            // there are 27 rows, and row 1 is recs[3], which has FID 4.
            const Rec& r = recs[static_cast<std::size_t>(from + h - 2)];
            ASSERT_EQ(m(h, 1), r.fid);
            const int k1 = m.GetFirstTau(), k2 = m.GetLastTau();
            const Sums x = byHand(r.a107, r.b107, k1, k2, c.subtract), z = byHand(r.a109, r.b109, k1, k2, c.subtract);
            // This list has three values per component even when IL is left out, so it is indexed
            // by 3 * u while the matrix uses s * u. Without IL, the RL of 109 is column 6 + 2 = 8
            // but entry 3 here.
            const float expected[] = {x.rl, x.bg, x.il, z.rl, z.bg, z.il};
            for (int u = 0; u < 2; ++u)
                for (int q = 0; q < s; ++q)
                    EXPECT_EQ(m(h, 6 + s * u + q), expected[3 * u + q])
                        << "line " << c.lineId << " taus " << k1 << ".." << k2 << " record " << h << " cell " << q;
        }
    }
}

// A line of thousands of records is read and summed part by part, block by
// block: every cell still equals the terms added in tau order, with values
// left out on either side of the boundaries, an odd number of records, and
// a FID range that starts and ends inside a part.
TEST_F(RLILTest, LongLinesAreSummedPartByPartLikeShortOnes) {
    std::vector<float> taus;
    for (int k = 1; k <= 11; ++k)
        taus.push_back(0.5f * static_cast<float>(k) + 1.0f / static_cast<float>(k + 1));
    const int n = 5001;
    std::vector<Rec> recs;
    for (int h = 0; h < n; ++h) {
        Rec r;
        r.fid = static_cast<float>(h + 1);
        r.x = 10.0f * static_cast<float>(h);
        for (int k = 0; k < 11; ++k) {
            const float t = static_cast<float>(h * 11 + k);
            r.a107.push_back(std::sin(0.01f * t) * 900.0f + 1.0f / (t + 1.0f));
            r.b107.push_back(std::cos(0.007f * t) * 3.0f);
            r.a109.push_back(std::cos(0.013f * t) * 70.0f);
            r.b109.push_back(std::sin(0.003f * t) + 1e-4f * t);
        }
        recs.push_back(r);
    }
    // These are indexes from 0, so 5000 is the last record. The tau that is made missing changes
    // with the index: 62, 63 and 64 hit taus 8, 9 and 10.
    for (int h : {62, 63, 64, 1023, 1024, 1535, 1536, 2047, 2048, 3071, 3072, 5000})
        recs[static_cast<std::size_t>(h)].a109[static_cast<std::size_t>(h % 11)] = -32767.0f;
    recs[1537].b107[2] = std::nanf("");
    xMAmp file;
    ASSERT_NO_FATAL_FAILURE(WriteAndOpen(file, "long.AMP", taus, {{3, recs}}));
    // IL is not summed, because these matrices are built without it. An infinite or NaN amplitude
    // is not handled either: this test puts in no amplitude of that kind.
    auto byHand = [&](const std::vector<float>& a, const std::vector<float>& b, bool subtract, int& skipped) {
        Sums s;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const float bk = std::isfinite(b[i]) && b[i] != -32767.0f ? b[i] : 0.0f;
            if (a[i] == -32767.0f) {
                ++skipped;
                continue;
            }
            const float ak = subtract ? a[i] - bk : a[i];
            s.rl += ak * taus[i];
            s.bg += bk * taus[i];
        }
        return s;
    };
    struct Case {
        std::int16_t subtract;
        float startFid, endFid;
    };
    xRLILMatrix m;
    // The range 700 to 4100 gives 3401 rows, again an odd number.
    for (const Case& c : {Case{1, -1, -1}, Case{0, -1, -1}, Case{1, 700, 4100}}) {
        ASSERT_TRUE(m.Build(file, 3, 0, c.subtract, 0, -1, -1, c.startFid, c.endFid));
        const int from = c.startFid == -1.0f ? 1 : static_cast<int>(c.startFid);
        const int to = c.endFid == -1.0f ? n : static_cast<int>(c.endFid);
        ASSERT_EQ(m.GetNRows(), to - from + 1);
        EXPECT_EQ(m.GetStartFid(), static_cast<float>(from));
        EXPECT_EQ(m.GetEndFid(), static_cast<float>(to));
        // The count covers the records of the chosen range: 12 for the whole line, and 8 for FIDs
        // 700 to 4100, since 62, 63, 64 and 5000 lie outside.
        int skipped = 0;
        for (int h = 1; h <= m.GetNRows(); ++h) {
            const Rec& r = recs[static_cast<std::size_t>(from + h - 2)];
            ASSERT_EQ(m(h, 1), r.fid);
            const Sums x = byHand(r.a107, r.b107, c.subtract, skipped), z = byHand(r.a109, r.b109, c.subtract, skipped);
            const float expected[] = {x.rl, x.bg, z.rl, z.bg};
            // Asserting here stops at the first wrong cell, where expecting could print thousands
            // of lines for one mistake.
            for (int q = 0; q < 4; ++q)
                ASSERT_EQ(m(h, 6 + q), expected[q]) << "FIDs " << from << ".." << to << " record " << h << " cell " << q;
        }
        EXPECT_EQ(m.GetSkippedValues(), skipped);
    }
}

TEST_F(RLILTest, FidRangesTransposingAndMissingLines) {
    xRLILMatrix whole, forward, reversed, transposed;
    ASSERT_TRUE(whole.Build(amp, 10, 0, 1, 0, -1, -1, -1.0f, -1.0f));
    EXPECT_EQ(whole.GetStartFid(), 1.0f);
    EXPECT_EQ(whole.GetEndFid(), 4.0f);
    ASSERT_TRUE(forward.Build(amp, 10, 0, 1, 0, -1, -1, 2.0f, 3.0f));
    // The ends of a FID range may come in either order; 3 to 2 must give the same matrix as 2 to
    // 3.
    ASSERT_TRUE(reversed.Build(amp, 10, 0, 1, 0, -1, -1, 3.0f, 2.0f));
    EXPECT_EQ(forward.GetNRows(), 2);
    EXPECT_TRUE(forward == reversed);
    EXPECT_EQ(forward(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(forward(1, 6), whole(2, 6));
    // FIDs beyond the line stop at its ends.
    xRLILMatrix beyond;
    // -1 stands for an open end, but -50 is an ordinary FID below the first one and is brought to
    // the start of the line.
    ASSERT_TRUE(beyond.Build(amp, 10, 0, 1, 0, -1, -1, -50.0f, 99.0f));
    EXPECT_TRUE(beyond == whole);
    ASSERT_TRUE(transposed.Build(amp, 10, 0, 1, 1, -1, -1, -1.0f, -1.0f));
    // Transposed, the quantities become rows and the records columns: 5 + 2 * 2 = 9 rows without
    // IL, and cell (3, 6) moves to (6, 3).
    EXPECT_EQ(transposed.GetNRows(), 9);
    EXPECT_EQ(transposed.GetNCols(), 4);
    EXPECT_EQ(transposed(6, 3), whole(3, 6));
    // A one-record line.
    xRLILMatrix one;
    ASSERT_TRUE(one.Build(amp, 20, 1, 1, 1, -1, -1, -1.0f, -1.0f));
    EXPECT_EQ(one.GetNCols(), 1);
    // A missing line leaves the cells as they were.
    EXPECT_FALSE(whole.Build(amp, 99, 0, 1, 0, -1, -1, -1.0f, -1.0f));
    EXPECT_EQ(whole.GetNRows(), 4);
}

TEST_F(RLILTest, XZRatioTakesTheLargestNearbyRL) {
    xRLILMatrix m;
    ASSERT_TRUE(m.Build(amp, 10, 0, 1, 0, -1, -1, -1.0f, -1.0f));
    float x = -1, z = -1;
    m.GetXZRatio(1.0f, x, z);
    // RL grows with the record number in this line, so the fourth record has the largest values.
    // Both results are RL cells: column 6 for 107 and, without IL, column 8 for 109.
    EXPECT_FLOAT_EQ(x, m(4, 6));
    EXPECT_FLOAT_EQ(z, m(4, 8));
    xRLILMatrix il;
    ASSERT_TRUE(il.Build(amp, 10, 1, 1, 0, -1, -1, -1.0f, -1.0f));
    // The -1 marks both outputs, to show that the call leaves them alone when the matrix contains
    // IL and only posts its note.
    x = z = -1;
    il.GetXZRatio(1.0f, x, z);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(z, -1.0f);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Note, "xRLILMatrix::GetXZRatio() not implemented for transposed "
                                                         "and/or IL containing RLILMatrices."));
}

// --- the profile ---

class ProfileTest : public ::testing::Test {
protected:
    void Write(const std::vector<Rec>& recs) {
        xvt::seam::Reset();
        // With a single tau of 1, RL and IL are the same sum, so the scale between them is 1. The
        // tests that use this helper can then compare the profile directly with the amplitudes
        // they wrote.
        AmpFile f({1.0f});
        f.Write(path, {{7, recs}});
        ASSERT_TRUE(Open(amp, path));
    }
    kst::test::TempDir dir;
    std::string path = dir.file("profile.AMP");
    xMAmp amp;
};

TEST_F(ProfileTest, ScalesRLToTheILAndLaysOutTheData) {
    AmpFile f(kTaus);
    f.Write(path, {{10, FourRecords()}});
    ASSERT_TRUE(Open(amp, path));
    xInvProfile p;
    ASSERT_TRUE(p.Init(amp, 10, -1.0f, -1.0f));
    ASSERT_EQ(p.GetNSamples(), 4);
    EXPECT_EQ(p.GetNComponents(), 2);
    EXPECT_EQ(p.GetDistance()(1), 0.0f);
    EXPECT_FLOAT_EQ(p.GetMeanAltitude(), 91.5f);
    // Mean |RL| / mean |IL| is the scale; the RL profile then has the IL's mean magnitude.
    xRLILMatrix m;
    // Built transposed and with IL, so the rows to copy for component 107 are 6 for RL, 7 for the
    // background and 8 for IL.
    ASSERT_TRUE(m.Build(amp, 10, 1, 1, 1, -1, -1, -1.0f, -1.0f));
    const FloatArray rl = m.GetRowCopy(6), il = m.GetRowCopy(8);
    // The mean RL is 0.441 * 2.5 = 1.1025 and the mean IL 90 * 2.5 = 225, so the scale is 0.0049.
    // Dividing RL by it brings the two profiles to the same size; the background RL is divided by
    // it as well.
    const float scale = std::fabs((rl.SumAbsRange(1, 4) / 4) / (il.SumAbsRange(1, 4) / 4));
    EXPECT_FLOAT_EQ(p.GetScales()(1), scale);
    EXPECT_FLOAT_EQ((*p.GetRL(107))(3), rl(3) / scale);
    EXPECT_FLOAT_EQ(p.GetMeanBackgroundRL(107, 1, 4), m.GetRowCopy(7).Sum() / scale / 4);
    // The data hold the selected components one after the other, four samples each, so 4 + 2 is
    // the second sample of 109. Limit type 1, set next, switches these data from RL to IL.
    EXPECT_FLOAT_EQ(p.GetData()(4 + 2), (*p.GetRL(109))(2));
    p.SetLimitType(1);
    EXPECT_FLOAT_EQ(p.GetData()(2), il(2));
    // The window applies to each component: samples 2 and 3 of both give four values, and the
    // third is sample 2 of 109. An end beyond the line, like the 8 further down, stops at the last
    // sample.
    const FloatArray part = p.GetData(2, 3);
    ASSERT_EQ(part.GetLength(), 4);
    EXPECT_EQ(part(3), p.GetData()(4 + 2));
    EXPECT_TRUE(p.GetData(1, 8) == p.GetData());
    p.SetComponentSelected(107, false);
    EXPECT_EQ(p.GetData().GetLength(), 4);
    EXPECT_EQ(p.GetData()(1), (*p.GetIL(109))(1));
}

TEST_F(ProfileTest, AllZeroProfileKeepsScaleOneAndAMissingLineIsReportedOnce) {
    // Component 107 is zero throughout, so the ratio of the means would be 0 / 0; the scale must
    // stay at 1 instead.
    Write(LineRecords(5, 10, 0, 0, 1, 0, [](int) { return 0.0f; }, [](int i) { return float(i); }));
    xInvProfile p;
    ASSERT_TRUE(p.Init(amp, 7, -1.0f, -1.0f));
    EXPECT_EQ(p.GetScales()(1), 1.0f);
    xInvProfile q;
    EXPECT_FALSE(q.Init(amp, 8, -1.0f, -1.0f));
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error).size(), 1u);
}

TEST_F(ProfileTest, MissingAndNonFiniteAmplitudesCountAsZeroAndAreReportedOnce) {
    auto recs = LineRecords(6, 10, 0, 0, 1, 0, [](int i) { return float(i); }, [](int) { return 2.0f; });
    // Each record has one tau, so leaving its value out leaves an empty sum, which is 0. The three
    // bad records must together give one warning.
    recs[1].a107 = {-32767.0f};
    recs[2].a109 = {std::nanf("")};
    recs[3].a107 = {INFINITY};
    Write(recs);
    xInvProfile p;
    ASSERT_TRUE(p.Init(amp, 7, -1.0f, -1.0f));
    for (int i = p.GetData().GetFirst(); i <= p.GetData().GetLast(); ++i)
        EXPECT_TRUE(std::isfinite(p.GetData()(i))) << i;
    EXPECT_EQ((*p.GetIL(107))(2), 0.0f);
    EXPECT_EQ((*p.GetIL(107))(5), 5.0f);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Warning).size(), 1u);
}

TEST_F(ProfileTest, LineDirectionAndTheConstantXLine) {
    struct Case {
        float dx, dy;
        std::int16_t dominant;
        float slope;
    };
    // The dominant value is 1 where the line runs mainly along x and 0 where it runs mainly along
    // y. A line of constant x has no finite slope and must report the fixed number in the last
    // case.
    const Case cases[] = {{1, 0, 1, 0.0f}, {1, 2, 0, 2.0f}, {-3, 1, 1, -1.0f / 3.0f}, {0, -1, 0, -3276777.0f}};
    for (const auto& c : cases) {
        Write(LineRecords(5, 10, 1000, 2000, c.dx, c.dy, [](int) { return 1.0f; }, [](int) { return 1.0f; }));
        xInvProfile p;
        ASSERT_TRUE(p.Init(amp, 7, -1.0f, -1.0f));
        EXPECT_EQ(p.GetDominant(), c.dominant) << c.dx << "," << c.dy;
        EXPECT_NEAR(p.GetSlope(), c.slope, 1e-4f);
        // The intercept follows from the first point (1000, 2000): slope 2 gives 0 and slope -1/3
        // gives about 2333.3. It is not checked for constant x, where it has no meaning.
        if (c.dx != 0) {
            EXPECT_NEAR(p.GetIntercept(), 2000.0f - 1000.0f * c.slope, 0.05f);
        }
    }
}

TEST_F(ProfileTest, CentroidOfASymmetricBumpIsItsCentre) {
    // The peak is at sample 11, which lies at (11 - 1) * 10 = 100 m. Both windows below are
    // symmetric about it, so their ends may not shift the centroid.
    Write(LineRecords(21, 10, 0, 0, 1, 0, [](int i) { return 100.0f / (1.0f + float((i - 11) * (i - 11))); },
                      [](int i) { return 50.0f / (1.0f + float((i - 11) * (i - 11))); }));
    xInvProfile p;
    ASSERT_TRUE(p.Init(amp, 7, -1.0f, -1.0f));
    EXPECT_EQ(p.GetDataCentroidIndex(1, 21), 11);
    EXPECT_EQ(p.GetDataCentroidIndex(6, 16), 11);
    const xWorldPoint c = p.GetResponseCentroidPoint(p.GetData(), 1, 21);
    EXPECT_FLOAT_EQ(c.GetX(), 100.0f);
    // All-zero data: the middle sample; beyond the end the last one.
    FloatArray zeros(1, 42);
    // Samples 3 to 8 have their middle at 5.5, and the expected 50 m is sample 6: the half is
    // rounded up. Zero data would otherwise mean dividing by a zero sum.
    EXPECT_FLOAT_EQ(p.GetResponseCentroidPoint(zeros, 3, 8).GetX(), 50.0f);
    EXPECT_EQ(xInvProfile::NearestIndex(p.GetDistance(), 1000.0f), 21);
    EXPECT_EQ(xInvProfile::NearestIndex(p.GetDistance(), -5.0f), 1);
    EXPECT_EQ(xInvProfile::NearestIndex(p.GetDistance(), 31.0f), 4);
}

TEST_F(ProfileTest, MomentsFollowTheRecursionPerComponent) {
    Write(LineRecords(15, 10, 0, 0, 1, 0, [](int i) { return float(i); }, [](int i) { return float(100 - i * i); }));
    xInvProfile p;
    ASSERT_TRUE(p.Init(amp, 7, -1.0f, -1.0f));
    // Window data: samples 3..14 of each component (the fit window), moments over 5..12.
    const int dataStart = 3, first = 5, last = 12, order = 3;
    const FloatArray d = p.GetData(dataStart, 14);
    // d starts at sample 3 and not at 1, so dataStart is passed along to let the method find
    // samples 5 to 12 in it. The result counts from 0 with order + 1 = 4 moments per component,
    // hence 0 to 7.
    const FloatArray q = p.ComputeMoments(order, d, first, last, dataStart);
    ASSERT_EQ(q.GetFirst(), 0);
    ASSERT_EQ(q.GetLast(), 7);
    const FloatArray& D = p.GetDistance();
    // The middle of 5 and 12 is 8.5, rounded up to 9. L is then 110 - 80 = 30 m.
    const int centre = 9;
    const double L = D(last) - D(centre);
    for (int k = 0; k < 2; ++k) {
        double m[4] = {0, 0, 0, 0};
        for (int j = first; j <= last; ++j) {
            m[0] += p.GetData()(k * 15 + j);
            const double t = D(j) - D(centre);
            for (int i = 1; i <= order; ++i)
                m[i] += t * m[i - 1] / (std::fabs(t) / 4 + L);
        }
        for (int i = 0; i <= order; ++i)
            EXPECT_NEAR(q(k * 4 + i), m[i], 1e-3 * (1 + std::fabs(m[i]))) << k << " " << i;
    }
    // A one-sample window: the sum alone, higher moments 0.
    const FloatArray one = p.ComputeMoments(2, d, 7, 7, dataStart);
    EXPECT_FLOAT_EQ(one(0), p.GetData()(7));
    EXPECT_EQ(one(1), 0.0f);
    EXPECT_EQ(one(2), 0.0f);
    EXPECT_FLOAT_EQ(one(3), p.GetData()(15 + 7));
    for (int i = one.GetFirst(); i <= one.GetLast(); ++i)
        EXPECT_TRUE(std::isfinite(one(i)));
}

TEST_F(ProfileTest, TauPromptsClampAndCancel) {
    AmpFile f({0.001f, 0.002f, 0.003f, 0.004f, 0.005f, 0.006f});
    f.Write(path, {{10, LineRecords(5, 10, 0, 0, 1, 0, [](int) { return 1.0f; }, [](int) { return 2.0f; })}});
    ASSERT_TRUE(Open(amp, path));
    xInvProfile p;
    ASSERT_TRUE(p.Init(amp, 10, -1.0f, -1.0f));
    // An empty answer stands for a cancelled prompt and must leave the range at 1 to 6. Answers
    // have to be queued before the prompt that takes them. The prompt offers 1 to 4, as the
    // earliest tau must stay two below the latest.
    xvt::seam::QueueString(std::nullopt);
    p.AskEarliestTau();
    EXPECT_EQ(p.GetFirstTau(), 1);
    EXPECT_EQ(p.GetLastTau(), 6);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::StringPrompt,
                                     "Earliest tau to be used in IL/RL calculation (currently 1), allowed range 1..4 :"));
    xvt::seam::QueueString(std::string("3"));
    p.AskEarliestTau();
    EXPECT_EQ(p.GetFirstTau(), 3);
    xvt::seam::QueueString(std::string("9"));   // beyond 3 + 2..6 : the last index
    p.AskLatestTau();
    EXPECT_EQ(p.GetLastTau(), 6);
    // 5 is the lowest latest tau allowed while the earliest is 3, so this tests the edge of the
    // range.
    xvt::seam::QueueString(std::string("5"));
    p.AskLatestTau();
    EXPECT_EQ(p.GetLastTau(), 5);
    xvt::seam::QueueString(std::string("x"));   // not a number: 0, outside, the first index
    p.AskEarliestTau();
    EXPECT_EQ(p.GetFirstTau(), 1);
    // A range beyond the file's is clamped before anything is read.
    xInvProfile wide(0, -4, 40);
    ASSERT_TRUE(wide.Init(amp, 10, -1.0f, -1.0f));
    EXPECT_EQ(wide.GetFirstTau(), 1);
    EXPECT_EQ(wide.GetLastTau(), 6);
    // The clamping also holds after Init: the 99 is brought to the file's sixth tau, and the valid
    // 2 is kept.
    wide.SetTauRange(2, 99);
    EXPECT_EQ(wide.GetFirstTau(), 2);
    EXPECT_EQ(wide.GetLastTau(), 6);
}

} // namespace
