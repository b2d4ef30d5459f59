// xBCVSpline on a survey-line-like matrix: distance in column 5, smooth
// channels of very different sizes with known noise, other columns that
// must stay as they are.
#include "numeric/FloatMatrix.h"
#include "numeric/xBCVSpline.h"

#include "testsupport.h"

#include <cmath>
#include <functional>
#include <random>

using xvt::Gravity;

namespace {

constexpr int kDistance = 5;
constexpr int kRows = 500;

// The result stays between 0.2 and 2.8, so a channel never touches zero and its largest absolute
// value is well above it. The channel number shifts the sine's phase, which keeps the columns from
// being multiples of each other.
double Signal(double x, int channel) { return 1.5 + std::sin(x / 300.0 + channel) + 0.3 * std::cos(x / 70.0); }

// Rows 0..499, columns 0..7; channels in columns 1..3 with amplitudes 1000,
// 50 and 2 and noise of 2 % of the amplitude; distance in column 5.
struct Line {
    FloatMatrix m{0, kRows - 1, 0, 7};
    double amplitude[4] = {0, 1000, 50, 2};
    double sigma(int c) const { return 0.02 * amplitude[c]; }
    // Reads the distance back from the matrix, so column 5 of the row must be filled first and
    // stay unchanged; the tests call this again after smoothing.
    double truth(int row, int c) const { return amplitude[c] * Signal(m(row, kDistance), c); }
    // The fixed default seed gives two lines the same values, so the tolerances below meet the
    // same noise on each run.
    explicit Line(unsigned seed = 17)
    {
        std::mt19937 gen(seed);
        std::normal_distribution<double> nd;
        for (int i = 0; i < kRows; ++i) {
            // The sine alters the step of 5 by at most about 0.6, so the distances are uneven yet
            // strictly increasing, which the spline demands of its knots.
            m(i, kDistance) = static_cast<float>(5.0 * i + 0.5 * std::sin(1.3 * i));
            m(i, 0) = static_cast<float>(i);
            m(i, 4) = -32767.0f;
            m(i, 6) = 7.0f;
            for (int c = 1; c <= 3; ++c) m(i, c) = static_cast<float>(truth(i, c) + sigma(c) * nd(gen));
        }
    }
};

// A dependant that records what it is told.
class Listener : public CNotifier {
public:
    struct Notice {
        long controller, event;
        CTdiValue* value;
        long row;
        CNotifier* originator;
        std::vector<float> values;   // the row carried by a row value
    };
    std::vector<Notice> notices;
    // Copies the numbers of the row instead of keeping its pointer, so a notice keeps what it
    // carried even if the sender refills the same array. A null value is recorded with row 0 and
    // no originator; a value of another type leaves the numbers empty.
    BOOLEAN DoUpdateModel(long controller, long event, CTdiValue* v) override
    {
        Notice n{controller, event, v, v ? v->ToLong() : 0, v ? v->GetOriginator() : nullptr, {}};
        if (auto* rv = dynamic_cast<xTdiMatrixRowValue*>(v); rv && rv->GetRow())
            n.values.assign(rv->GetRow()->GetData(), rv->GetRow()->GetData() + rv->GetRow()->GetLength());
        notices.push_back(std::move(n));
        return TRUE;
    }
};

} // namespace

TEST(BCVSpline, CrossValidationRecoversTheLineWithinItsNoise)
{
    Line line;
    const FloatMatrix before = line.m;
    xBCVSpline spline(&line.m);
    spline.SetAbscissaColumn(kDistance);
    spline.SetMode(2);
    spline.SetColumnRange(1, 3);
    // Leaves 20 rows free at each end, so the check for untouched cells covers rows as well as
    // columns. The block has 479 - 20 + 1 = 460 rows, the divisor of the means below.
    spline.SetRowRange(20, 479);
    ASSERT_TRUE(spline.EstimateNoise());

    // The estimated error variance is in normalised units: each channel's
    // noise over its largest absolute value, averaged over the channels.
    double expected = 0.0;
    // Noise and peak both grow with the amplitude, so the channels contribute shares of similar
    // size: with a peak of 2800, channel 1 gives (20 / 2800)^2, about 5.1e-5, before the division
    // by 3.
    for (int c = 1; c <= 3; ++c) {
        float scale = 0.0f;
        for (int i = 20; i <= 479; ++i) scale = std::max(scale, std::fabs(before(i, c)));
        expected += std::pow(line.sigma(c) / scale, 2) / 3.0;
    }
    const FloatArray& stats = spline.GetStatistics();
    EXPECT_NEAR(std::sqrt(stats(6)), std::sqrt(expected), 0.1 * std::sqrt(expected));
    EXPECT_GT(stats(4), 0.0f);

    spline.Smooth(true);
    for (int c = 1; c <= 3; ++c) {
        double err2 = 0.0, noise2 = 0.0;
        for (int i = 20; i <= 479; ++i) {
            err2 += std::pow(line.m(i, c) - line.truth(i, c), 2);
            noise2 += std::pow(before(i, c) - line.truth(i, c), 2);
        }
        // Both limits are needed: the fit must come within 0.4 sigma of the truth, and the raw
        // data must lie more than 0.8 sigma away, or a line with too little noise would pass
        // without being smoothed.
        EXPECT_LT(std::sqrt(err2 / 460), 0.4 * line.sigma(c)) << "channel " << c;
        EXPECT_GT(std::sqrt(noise2 / 460), 0.8 * line.sigma(c)) << "channel " << c;
    }
    // Nothing outside the block moved.
    for (int i = 0; i < kRows; ++i)
        for (int c = 0; c <= 7; ++c)
            if (i < 20 || i > 479 || c < 1 || c > 3) {
                ASSERT_EQ(line.m(i, c), before(i, c)) << i << "," << c;
            }

    // The residual row of the last row: absolute normalised residuals in the
    // block, the origin's values elsewhere; the data hold the fitted values.
    const FloatArray& res = spline.GetResidualRow();
    ASSERT_EQ(res.GetFirst(), 0);
    ASSERT_EQ(res.GetLast(), 7);
    for (int c = 1; c <= 3; ++c) {
        // Recovers the channel's scale as written value over normalised value. The data count rows
        // and columns from 1, so origin row 479 is data row 479 - 20 + 1 = 460, while the column
        // stays c because the block starts at column 1.
        const double scale = line.m(479, c) / spline.GetData()(460, c);
        EXPECT_NEAR(res(c), std::fabs(before(479, c) - line.m(479, c)) / scale, 1e-5) << "channel " << c;
    }
    for (int c : {0, 4, 5, 6, 7}) EXPECT_EQ(res(c), before(479, c));
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(BCVSpline, SmoothingAgainGivesTheSameFit)
{
    Line line;
    xBCVSpline spline(&line.m);
    spline.SetAbscissaColumn(kDistance);
    spline.SetRanges(0, kRows - 1, 1, 3);
    ASSERT_TRUE(spline.EstimateNoise());
    spline.Smooth(true);
    const FloatMatrix once = line.m;
    // No new EstimateNoise comes before this call, so it works from the fit already held;
    // smoothing its own output once more would break the exact comparison.
    spline.Smooth(true);
    EXPECT_TRUE(line.m == once);
    EXPECT_LT(spline.GetResidualRow()(2), 1e-6f);
}

TEST(BCVSpline, EveryRowIsNotifiedAndWithoutWriteBackTheOriginStays)
{
    Line line;
    const FloatMatrix before = line.m;
    xBCVSpline spline(&line.m);
    Listener listener;
    spline.AddDependent(&listener);
    spline.SetAbscissaColumn(kDistance);
    spline.SetRanges(10, 109, 2, 3);
    ASSERT_TRUE(spline.EstimateNoise());
    // EstimateNoise has filled the data with normalised values and Smooth will replace them with
    // fitted ones, so this copy must be taken between the two calls.
    const DoubleMatrix raw = spline.GetData();
    spline.Smooth(false);
    EXPECT_TRUE(line.m == before);

    // One notice 20205 per row, in order, from the spline, carrying the
    // residual row: |fitted - data| in the block, the origin elsewhere.
    ASSERT_EQ(listener.notices.size(), 100u);
    double moved = 0.0;
    for (int r = 1; r <= 100; ++r) {
        const Listener::Notice& n = listener.notices[r - 1];
        // Data row 1 is origin row 10; likewise data columns 1 and 2 are origin columns 2 and 3,
        // hence values[s + 1] below.
        const int i = 9 + r;
        EXPECT_EQ(n.controller, 0);
        EXPECT_EQ(n.event, 20205);
        EXPECT_EQ(n.row, i);
        EXPECT_EQ(n.originator, &spline);
        ASSERT_EQ(n.values.size(), 8u);
        for (int c : {0, 1, 4, 5, 6, 7}) EXPECT_EQ(n.values[c], before(i, c));
        for (int s = 1; s <= 2; ++s) {
            const double d = std::fabs(spline.GetData()(r, s) - raw(r, s));
            EXPECT_NEAR(n.values[s + 1], d, 1e-6 * (1 + d));
            moved += d;
        }
    }
    // Guards against a fit equal to the data, which would satisfy the comparisons above with
    // zeros.
    EXPECT_GT(moved, 0.0);
}

TEST(BCVSpline, PassesUpdate20204OnToItsDependants)
{
    xBCVSpline spline;
    Listener listener;
    CNotifier producer;
    producer.AddDependent(&spline);
    CTdiStringValue text("Update PrgBar");

    // Without dependants the update is consumed quietly.
    producer.TdiNotify(20204, &text);
    spline.AddDependent(&listener);
    producer.TdiNotify(20204, &text);
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0].event, 20204);
    EXPECT_EQ(listener.notices[0].value, &text);

    // Another controller, another event or no value: not passed on.
    EXPECT_FALSE(spline.DoUpdateModel(1, 20204, &text));
    EXPECT_FALSE(spline.DoUpdateModel(0, 20205, &text));
    EXPECT_FALSE(spline.DoUpdateModel(0, 20204, nullptr));
    EXPECT_EQ(listener.notices.size(), 1u);
}

TEST(BCVSpline, RowValueWithoutRowIsReported)
{
    FloatArray row(0, 3);
    xTdiMatrixRowValue value(&row, 12, nullptr, 20205);
    EXPECT_EQ(value.GetValue(), 12);
    EXPECT_EQ(value.GetContext(), 20205);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    // The null row is stored as well as reported, so code that receives a row value has to test
    // GetRow, as Listener does.
    value.SetRow(nullptr);
    EXPECT_EQ(value.GetRow(), nullptr);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              std::vector<std::string>{"xTdiMatrixRowValue: Cannot be initialized with NULL pointer.."});
}

TEST(BCVSpline, FailuresPostTheirMessages)
{
    struct Case {
        const char* what;
        std::function<void(Line&, xBCVSpline&)> setUp;
        const char* message;
    };
    // Each change is applied to a spline already set up for rows 0..99 and columns 1..3, so one
    // condition is broken at a time. Rows 10..12 give the size 3 in the first message; in the last
    // case, setting even the same origin again discards the ranges.
    const Case cases[] = {
        {"too few rows", [](Line&, xBCVSpline& s) { s.SetRowRange(10, 12); },
         "Noise Estimation: Error( Buffer size=3 is too short)"},
        {"equal abscissae", [](Line& l, xBCVSpline&) { l.m(40, kDistance) = l.m(41, kDistance); },
         "Noise Estimation: Error( Knot sequence is not strictly increasing or some weighting factor is not "
         "positive.)"},
        {"no abscissa column", [](Line&, xBCVSpline& s) { s.SetAbscissaColumn(-1); },
         "Noise Estimation: Error( Knot sequence is not strictly increasing or some weighting factor is not "
         "positive.)"},
        {"bad mode", [](Line&, xBCVSpline& s) { s.SetMode(7); },
         "Noise Estimation: Error( Wrong mode parameter or value )"},
        {"no row range", [](Line& l, xBCVSpline& s) { s.SetOriginMatrix(&l.m); },
         "xBCVSpline: Origin matrix and Dimensions for smoothing must be defined first!"},
    };
    for (const Case& cs : cases) {
        xvt::seam::ClearPosted();
        Line line;
        xBCVSpline spline(&line.m);
        spline.SetAbscissaColumn(kDistance);
        spline.SetRanges(0, 99, 1, 3);
        cs.setUp(line, spline);
        EXPECT_FALSE(spline.EstimateNoise()) << cs.what;
        EXPECT_EQ(xvt::seam::Texts(Gravity::Error), std::vector<std::string>{cs.message}) << cs.what;
        // Without a fit nothing is smoothed.
        const FloatMatrix kept = line.m;
        spline.Smooth(true);
        EXPECT_TRUE(line.m == kept) << cs.what;
    }
}

TEST(BCVSpline, RangesAreCorrectedToTheOrigin)
{
    xBCVSpline lonely;
    // Without an origin there are no limits to correct against, so each setter posts an error and
    // the list holds two.
    lonely.SetRowRange(0, 10);
    lonely.SetColumnRange(0, 1);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              std::vector<std::string>(2, "xBCVSpline: Origin matrix must be defined first!"));
    EXPECT_FALSE(lonely.EstimateNoise());

    xvt::seam::ClearPosted();
    Line line;
    xBCVSpline spline(&line.m);
    spline.SetAbscissaColumn(kDistance);
    // -5 becomes 0 and 505 becomes 499, with one message for each limit moved. The column calls
    // exceed one side each: -2 becomes 0, then 12 becomes 7.
    spline.SetRowRange(-5, kRows + 5);
    spline.SetColumnRange(-2, 1);
    spline.SetColumnRange(3, 12);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              (std::vector<std::string>{
                  "xBCVSpline: Low limit of row range for smoothing corrected to be .GE. RowFirst",
                  "xBCVSpline: Upper limit of row range for smoothing corrected to be .LE. RowLast",
                  "xBCVSpline: Low limit of column range for smoothing corrected to be .GE. ColFirst",
                  "xBCVSpline: Upper limit of column range for smoothing corrected to be .LE. ColLast"}));
    // The corrected block is rows 0..499 by columns 3..7, and it fits.
    xvt::seam::ClearPosted();
    // Replaces just the columns; the rows stay at the corrected 0..499, which the data number
    // 1..500.
    spline.SetColumnRange(1, 3);
    EXPECT_TRUE(spline.EstimateNoise());
    EXPECT_EQ(spline.GetData().GetRowLast(), kRows);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(BCVSpline, AColumnOfZerosStaysZero)
{
    Line line;
    // The largest absolute value of this channel is 0, and dividing by it would give NaN. The
    // neighbours are checked too, because the error variance is averaged over the channels.
    for (int i = 0; i < kRows; ++i) line.m(i, 2) = 0.0f;
    xBCVSpline spline(&line.m);
    spline.SetAbscissaColumn(kDistance);
    spline.SetRanges(0, kRows - 1, 1, 3);
    ASSERT_TRUE(spline.EstimateNoise());
    spline.Smooth(true);
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(line.m(i, 2), 0.0f);
        ASSERT_TRUE(std::isfinite(line.m(i, 1)) && std::isfinite(line.m(i, 3)));
    }
}

TEST(UniformNoise, SeededSequenceOfTheClassicGenerator)
{
    // Seed 1 gives the classic runtime's 41, 18467, 6334, ...
    SeedUniformNoise(1);
    // A generator number n from 0 to 32767 becomes (n - 16383.5) * amplitude / 16383.5, so the
    // ends map to minus and plus the amplitude. 41 gives about -0.9975, and 18467 with amplitude 2
    // about 0.254.
    EXPECT_FLOAT_EQ(UniformNoise(1, 1.0f), static_cast<float>((41 - 16383.5) / 16383.5));
    EXPECT_FLOAT_EQ(UniformNoise(1, 2.0f), static_cast<float>((18467 - 16383.5) * 2 / 16383.5));
    EXPECT_FLOAT_EQ(UniformNoise(1, 1.0f), static_cast<float>((6334 - 16383.5) / 16383.5));

    SeedUniformNoise(99);
    std::vector<float> first;
    double sum = 0.0;
    for (int i = 0; i < 20000; ++i) {
        const float v = UniformNoise(1, 3.0f);
        ASSERT_LE(std::fabs(v), 3.0f);
        sum += v;
        if (i < 5) first.push_back(v);
    }
    // Uniform values in -3..3 have a deviation of about 1.73, so the mean of 20000 has one of
    // about 0.012, and the tolerance is some four times that.
    EXPECT_NEAR(sum / 20000, 0.0, 0.05);
    SeedUniformNoise(99);
    for (float v : first) EXPECT_EQ(UniformNoise(1, 3.0f), v);
}
