// The wave-basis computations against independent computations: the
// time-domain basis against the periodic convolution, the frequency-domain
// closed form, the extra-tau sums, the SVD and the automatic selection,
// and the primary-field strippings.
#include "deconvolution/engine/tests/DscText.h"
#include "deconvolution/engine/tests/oracle.h"
#include "deconvolution/engine/xWavFields.h"
#include "deconvolution/engine/xWaveBasisTD.h"

#include "core/xException.h"
#include "sysdesc/xEMDesc.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using kst::test::DscComponent;
using kst::test::DscSystem;
using kst::test::PeriodicWaveform;

namespace {

using Points = std::vector<std::pair<float, float>>;

// The containers the process lends to a computation.
struct BasisRun {
    xEMDesc desc;
    xWavFields params;
    FloatArray taus, primary, singular;
    FloatMatrix windows{1, 1}, coefficients{1, 1}, v{1, 1}, weights{1, 1};

    void Attach(xWaveBasisTD& wb, int component) {
        wb.SetDescriptor(&desc);
        wb.SetParameters(&params);
        wb.SetTaus(&taus);
        wb.SetWindows(&windows);
        wb.SetCoefficients(&coefficients);
        wb.SetTauWeights(&weights);
        wb.SetSingularValues(&singular);
        wb.SetVMatrix(&v);
        wb.SetPrimaryFieldCoefficients(&primary);
        wb.SetStrippingAlgorithm(params.stripping);
        wb.SetComponent(component);
    }
    // Manual taus in mSec, the descriptor's unit.
    void Manual(int n, float early, float late) {
        params.automatic = 0;
        params.numberOfTaus = n;
        params.earlyTau = early;
        params.lateTau = late;
        params.timeUnit = "mSec";
    }
};

DscSystem System(const Points& rx, const Points& windows, float T = 10) {
    DscSystem s;
    s.halfPeriod = T;
    s.components.push_back({109, rx, windows});
    return s;
}

// Several windows on and off time inside a half period of 10.
const Points kWindows{{0.2f, 0.6f}, {1.5f, 2.5f}, {3.9f, 4.02f}, {4.1f, 4.3f},
                      {4.5f, 5.0f}, {5.0f, 7.0f}, {7.0f, 9.9f}};

Points HalfSine(float start, float end, int n) {
    Points p;
    for (int i = 0; i <= n; ++i) {
        const float t = start + (end - start) * i / n;
        p.push_back({t, static_cast<float>(std::sin(3.14159265358979 * (t - start) / (end - start)))});
    }
    return p;
}

struct OracleCase {
    const char* name;
    Points rx;
};

} // namespace

// The basis equals the periodic convolution within 1e-4 of each window's
// largest value, for waveforms that start at 0 or later, end at the half
// period or before, are continuous where the half periods meet or jump
// there, with windows during and after the current, and taus from 1e-3 to
// ten times the half period.
TEST(TimeDomainBasis, EqualsThePeriodicConvolution) {
    const std::vector<OracleCase> cases{
        {"trapezoid, short turn-off", {{0, 0}, {1, 1}, {4, 1}, {4.05f, 0}}},
        {"slow linear ramp", {{0, 0}, {8, 1}, {8.2f, 0}}},
        {"trapezoid starting later", {{0.5f, 0}, {1.5f, 1}, {3.5f, 1}, {4, 0}}},
        {"half-sine ending before T", HalfSine(0, 4, 16)},
        {"half-sine starting later", HalfSine(1, 5, 16)},
        {"half-sine ending at T", HalfSine(0, 10, 20)},
        {"ramp jumping at the half period", {{0, 0}, {10, 1}}},
        {"square current from 0", {{0, 1}, {4, 1}, {4.02f, 0}}},
    };
    for (const OracleCase& c : cases) {
        SCOPED_TRACE(c.name);
        BasisRun run;
        ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(System(c.rx, kWindows))));
        run.Manual(12, 1e-3f, 100);
        xWaveBasisTD wb;
        run.Attach(wb, 109);
        wb.BuildWaveBasis();
        const PeriodicWaveform w = PeriodicWaveform::From(c.rx, 10);
        ASSERT_EQ(run.coefficients.GetNCols(), static_cast<int>(kWindows.size()));
        for (int j = 1; j <= run.coefficients.GetNCols(); ++j) {
            std::vector<double> expected;
            double largest = 0;
            for (int i = 1; i <= 12; ++i) {
                expected.push_back(w.WindowAverage(kWindows[j - 1].first, kWindows[j - 1].second, run.taus(i)));
                largest = std::max(largest, std::fabs(expected.back()));
            }
            for (int i = 1; i <= 12; ++i)
                EXPECT_NEAR(run.coefficients(i, j), expected[i - 1], 1e-4 * largest + 1e-12)
                    << "window " << j << " tau " << run.taus(i);
        }
    }
}

// A very short turn-off of the current by dI at t0 gives, in a window after
// it, dI·τ(e^(−(ws−t0)/τ) − e^(−(we−t0)/τ))/((we − ws)(1 + e^(−T/τ))).
TEST(TimeDomainBasis, ShortTurnOffMatchesItsStepResponse) {
    const float t0 = 4;
    BasisRun run;
    const Points windows{{4.1f, 4.3f}, {4.5f, 5.5f}};
    ASSERT_TRUE(kst::test::ReadDsc(run.desc,
                                   kst::test::TimeDomainDsc(System({{0, 0}, {0.5f, 1}, {t0, 1}, {t0 + 1e-5f, 0}}, windows))));
    run.Manual(4, 0.05f, 0.3f);
    xWaveBasisTD wb;
    run.Attach(wb, 109);
    wb.BuildWaveBasis();
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 2; ++j) {
            const double tau = run.taus(i), ws = windows[j - 1].first, we = windows[j - 1].second;
            const double expected = -1 * tau * (std::exp(-(ws - t0) / tau) - std::exp(-(we - t0) / tau)) /
                                    ((we - ws) * (1 + std::exp(-10 / tau)));
            // The turn-off lasts 1e-5: 2e-4 of the shortest tau.
            EXPECT_NEAR(run.coefficients(i, j), expected, 3e-4 * std::fabs(expected)) << i << "," << j;
        }
}

// The full period: the previous half period negated before the points; one
// point where the two meet in time and value, two otherwise.
TEST(TimeDomainBasis, PreparesTheFullPeriod) {
    struct Case {
        Points rx;
        int first;   // first column; the last is the number of points
    };
    const std::vector<Case> cases{
        {{{0, 0}, {1, 1}, {10, 0}}, -1},   // starts at 0, ends at T, meets: 2n − 1 columns
        {{{0, 0}, {1, 1}, {4, 0}}, -2},    // ends before T: 2n
        {{{1, 0}, {2, 1}, {4, 0}}, -2},    // starts later: 2n
        {{{0, 0}, {10, 1}}, -1},           // jumps at 0: both points at time 0
    };
    for (const Case& c : cases) {
        BasisRun run;
        ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(System(c.rx, kWindows))));
        run.Manual(4, 0.01f, 1);
        xWaveBasisTD wb;
        run.Attach(wb, 109);
        wb.CheckInput();
        wb.PrepareWaveform();
        const FloatMatrix& w = wb.GetWaveform();
        const int n = static_cast<int>(c.rx.size());
        EXPECT_EQ(w.GetColFirst(), c.first);
        EXPECT_EQ(w.GetColLast(), n);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(w(0, i), c.rx[i - 1].first);
            EXPECT_EQ(w(1, i), c.rx[i - 1].second);
        }
        EXPECT_FLOAT_EQ(w(0, c.first), c.rx[0].first - 10);
    }
}

// Waveform and window faults stop the build with the user's message; a
// last time within 1e-5 of the half period becomes the half period.
TEST(TimeDomainBasis, RefusesBadWaveformsAndWindows) {
    struct Case {
        Points rx;
        Points windows;
        float T;
        std::string message;   // empty: accepted
    };
    const std::string head = "ERROR: WaveBasis detected that wave form time definition ";
    const std::vector<Case> cases{
        {{{0, 0}, {1, 1}, {10.00005f, 0}}, kWindows, 10, ""},
        {{{0, 0}, {1, 1}, {10.001f, 0}}, kWindows, 10,
         head + "extends half period. Please fix the wave form and try again. Click OK to terminate WaveBasis."},
        {{{0, 0}, {1, 1}, {1, 0}}, kWindows, 10,
         "ERROR: WaveBasis detected that starting from time 1.000000 wave form is defined for decreasing time. "
         "Please ensure that time definition in the waveform is strictly increasing and try again. Click OK to "
         "terminate WaveBasis."},
        {{{-1, 0}, {1, 1}}, kWindows, 10,
         head + "includes negative values. Please ensure that the wave form is defined only for zero or positive "
                "time. Click OK to terminate WaveBasis."},
        {{{0, 0}, {1, 1}}, kWindows, -10,
         head + "half period is not a positive value. Please fix the wave form and try again. Click OK to "
                "terminate WaveBasis."},
        {{{0, 0}, {1, 1}}, {{1, 2}, {3, 3}}, 10,
         "One or more sampling windows have negative or zero width. Please correct untitled.DSC file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        BasisRun run;
        ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(System(c.rx, c.windows, c.T))));
        run.Manual(4, 0.01f, 1);
        xWaveBasisTD wb;
        run.Attach(wb, 109);
        try {
            wb.BuildWaveBasis();
            EXPECT_EQ(c.message, "");
            EXPECT_EQ(wb.GetHalfPeriod(), c.rx.back().first);
        } catch (const xException& e) {
            EXPECT_EQ(std::string(e.GetMessage().data()), c.message);
        }
    }
}

// A zero time scaling stops the build instead of dividing every time by 0.
TEST(TimeDomainBasis, ZeroTimeScalingStopsTheBuild) {
    BasisRun run;
    DscSystem s = System({{0, 0}, {1, 1}, {2, 0}}, kWindows);
    s.timeScale = 0;
    ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(s)));
    run.Manual(4, 0.01f, 1);
    xWaveBasisTD wb;
    run.Attach(wb, 109);
    try {
        wb.BuildWaveBasis();
        ADD_FAILURE() << "built with a zero time scaling";
    } catch (const xException& e) {
        EXPECT_EQ(std::string(e.GetMessage().data()), "TimeScale factor is zero. WaveForm descriptor is possibly wrong!");
    }
}

// Window averages of the primary field; a window after the current gets 0.
TEST(TimeDomainBasis, PrimaryFieldIsTheWindowAverage) {
    BasisRun run;
    const Points windows{{0, 1}, {1, 3}, {3.5f, 4}, {5, 6}};
    ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(System({{0, 0}, {1, 1}, {3, 1}, {4, 0}},
                                                                            windows))));
    run.Manual(4, 0.01f, 1);
    xWaveBasisTD wb;
    run.Attach(wb, 109);
    wb.BuildWaveBasis();
    ASSERT_EQ(run.primary.GetFirst(), 0);
    ASSERT_EQ(run.primary.GetLast(), 3);
    EXPECT_FLOAT_EQ(run.primary(0), 0.5f);
    EXPECT_FLOAT_EQ(run.primary(1), 1.0f);
    EXPECT_FLOAT_EQ(run.primary(2), 0.25f);
    EXPECT_FLOAT_EQ(run.primary(3), 0.0f);
}

// Taus and windows leave the build in the parameters' unit; the parameters
// show the limits used.
TEST(TimeDomainBasis, ConvertsIntoTheParametersUnit) {
    BasisRun run;
    ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(System({{0, 0}, {1, 1}, {2, 0}}, kWindows))));
    run.Manual(4, 1e-5f, 1e-2f);
    run.params.timeUnit = "sec";
    xWaveBasisTD wb;
    run.Attach(wb, 109);
    wb.BuildWaveBasis();
    EXPECT_NEAR(run.taus(1), 1e-5f, 1e-11f);
    EXPECT_NEAR(run.taus(4), 1e-2f, 1e-8f);
    EXPECT_NEAR(run.windows(1, 7), 9.9e-3f, 1e-8f);
    EXPECT_NEAR(wb.GetEarlyTauLimit(), 1e-2f, 1e-7f);   // internal: mSec
    EXPECT_NEAR(run.params.earlyTau, 1e-5f, 1e-11f);
    EXPECT_EQ(run.params.automaticDone, 0);
}

// The decomposition: U·diag(w)·V = Cᵀ with V's rows orthonormal right
// singular vectors, zero-padded when taus outnumber windows; singular
// values below 1e-5 of the largest are 0.
TEST(Decomposition, ReproducesTheTransposedBasis) {
    for (int windows : {3, 8}) {
        SCOPED_TRACE(windows);
        BasisRun run;
        xWaveBasisTD wb;
        run.Attach(wb, 109);
        run.coefficients.ResizeBounds(1, 6, 1, windows);
        for (int i = 1; i <= 6; ++i)
            for (int j = 1; j <= windows; ++j) run.coefficients(i, j) = std::exp(-0.3f * i * j) + 0.1f * (i == j);
        const int p = wb.DecomposeBasis();
        EXPECT_EQ(p, std::max(6, windows));
        const FloatMatrix& U = *wb.GetUMatrix();
        for (int j = 1; j <= windows; ++j)
            for (int i = 1; i <= 6; ++i) {
                double s = 0;
                for (int k = 1; k <= 6; ++k) s += U(j, k) * run.singular(k) * run.v(k, i);
                EXPECT_NEAR(s, run.coefficients(i, j), 1e-5);
            }
        for (int a = 1; a <= 6; ++a)
            for (int b = 1; b <= 6; ++b) {
                double s = 0;
                for (int k = 1; k <= 6; ++k) s += run.v(a, k) * run.v(b, k);
                EXPECT_NEAR(s, a == b ? 1 : 0, 1e-5);
            }
        if (windows == 3) {
            for (int k = 4; k <= 6; ++k) EXPECT_EQ(run.singular(k), 0.0f);
        }
        // One ordering pass carries the smallest value to the end.
        EXPECT_EQ(run.singular(6), run.singular.GetMin());
    }
}

// The index of the singular value where the error level is reached, and
// the tau range from the V rows.
TEST(Decomposition, SelectsTheTauRange) {
    BasisRun run;
    xWaveBasisTD wb;
    run.Attach(wb, 109);
    run.params.earlyError = 2;
    run.params.lateError = 2;
    run.singular.ResizeBounds(1, 4);
    float w[] = {1.0f, 0.5f, 0.1f, 0.001f};
    for (int i = 1; i <= 4; ++i) run.singular(i) = w[i - 1];
    // (w_i − w_i+1)/2/w_1 + w_i against 0.02.
    EXPECT_EQ(wb.SingularValueIndex(2, 4), 4);     // never below 0.02 before the last
    EXPECT_EQ(wb.SingularValueIndex(80, 4), 2);    // 0.5 + 0.2 = 0.7 < 0.8
    EXPECT_EQ(wb.SingularValueIndex(200, 4), 1);   // already below at the first
    EXPECT_EQ(wb.SingularValueIndex(0, 4), 4);
    run.singular(3) = 0;
    EXPECT_EQ(wb.SingularValueIndex(2, 4), 2);     // a zero next value ends the search

    // V rows: the early limit one tau before the first weight above 0.1 of
    // the row's largest, the late one one after the last.
    run.coefficients.ResizeBounds(1, 6, 1, 6);
    run.taus.ResizeBounds(1, 6);
    for (int i = 1; i <= 6; ++i) run.taus(i) = static_cast<float>(i);
    run.v.ResizeBounds(1, 6, 1, 6);
    run.v.Fill(0.5f);
    run.singular.ResizeBounds(1, 6);
    run.singular.Fill(1);
    wb.SelectTauRange();   // every magnitude above 0.1 of the largest: the whole range
    EXPECT_EQ(wb.GetEarlyTauLimit(), 1.0f);
    EXPECT_EQ(wb.GetLateTauLimit(), 6.0f);
    run.v.Fill(0);
    const float row[] = {0.01f, 0.02f, 0.5f, 1.0f, 0.05f, 0.0f};
    for (int r = 1; r <= 6; ++r)
        for (int k = 1; k <= 6; ++k) run.v(k, r) = row[r - 1];
    run.singular.Fill(1);
    run.singular(2) = 0;   // index 1 for both levels
    wb.SelectTauRange();
    EXPECT_EQ(wb.GetEarlyTauLimit(), 2.0f);
    EXPECT_EQ(wb.GetLateTauLimit(), 5.0f);
}

// The automatic build chooses a range inside the trial range, sets the
// selection-done flag, draws the tau weights between 0 and 1, and builds
// the final basis with the even count.
TEST(Decomposition, AutomaticBuildChoosesTheRange) {
    BasisRun run;
    ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(System({{0, 0}, {1, 1}, {4, 1}, {4.05f, 0}},
                                                                            kWindows))));
    run.params.timeUnit = "sec";
    run.params.numberOfTaus = 7;
    xWaveBasisTD wb;
    run.Attach(wb, 109);
    wb.BuildWaveBasis();
    EXPECT_EQ(run.params.numberOfTaus, 8);
    EXPECT_EQ(run.params.automaticDone, 1);
    EXPECT_EQ(run.coefficients.GetNRows(), 8);
    EXPECT_GE(run.params.earlyTau, 1e-8f * 0.999f);
    EXPECT_LE(run.params.lateTau, 0.1f * 1.001f);
    EXPECT_LT(run.params.earlyTau, run.params.lateTau);
    ASSERT_EQ(run.weights.GetNRows(), 2);
    ASSERT_EQ(run.weights.GetNCols(), 32);
    for (int r = run.weights.GetColFirst(); r <= run.weights.GetColLast(); ++r) {
        EXPECT_GE(run.weights(run.weights.GetRowFirst(), r), 0.0f);
        EXPECT_LE(run.weights(run.weights.GetRowFirst(), r), 1.0f + 1e-6f);
    }
    EXPECT_NEAR(run.weights(run.weights.GetRowLast(), run.weights.GetColFirst()), 1e-8f, 1e-12f);
}

// A build that throws leaves the count of taus as a completed build does.
TEST(Decomposition, AFailedBuildKeepsTheCountOfTaus) {
    for (int approximation : {0, 1}) {
        BasisRun run;
        ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(System({{0, 0}, {1, 1}, {12, 0}},
                                                                                kWindows))));
        run.params.numberOfTaus = 10;
        run.params.approximation = approximation;
        std::unique_ptr<xWaveBasisTD> wb(approximation ? new xWaveBasisTDExtraTaus : new xWaveBasisTD);
        run.Attach(*wb, 109);
        EXPECT_THROW(wb->BuildWaveBasis(), xException);
        EXPECT_EQ(run.params.numberOfTaus, 10);
    }
}

// The segment responses at their edges.
TEST(ResponseRoutines, EdgeCases) {
    xWaveBasisTD wb;
    EXPECT_EQ(xWaveBasisTD::SafeExp(-100.5), 0.0f);
    EXPECT_EQ(xWaveBasisTD::SafeExp(100.5), 1e30f);
    EXPECT_FLOAT_EQ(xWaveBasisTD::SafeExp(1), std::exp(1.0f));
    // A segment without a change of current contributes nothing.
    EXPECT_EQ(wb.SegmentResponse(1, 2, 10, 0.5f, 1, 0, 0.5f, 0), 0.0f);
    // A window starting where the ramp ends: the double integral.
    const double expected = std::pow(1 - std::exp(-1.0), 2) / 2;
    EXPECT_NEAR(wb.windsamresp(1, 2, 0, 1, 1, 1, 2), expected, 1e-6);
    // A zero-width window gives 0 from the double integral.
    EXPECT_EQ(wb.windsamresp(1, 1, 0, 1, 1, 1, 1), 0.0f);
    // A window short against its gap to the ramp: the point form.
    EXPECT_NEAR(wb.windsamresp(5, 5.000001f, 0, 1e-6f, 1, 2, 1), 2 * std::exp(-5.0), 1e-6);
    // A ramp after the window's start: the message once, a value still.
    xvt::seam::ClearPosted();
    const float v = wb.windsamresp(1, 2, 0, 3, 1, 1, 1);
    wb.windsamresp(1, 2, 0, 3, 1, 1, 1);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error), std::vector<std::string>{"windsamresp: r21 or r34 <0"});
    // Very short taus: late windows get 0.
    EXPECT_EQ(wb.SegmentResponse(5, 6, 10, 1e-3f, 1, 0, 1, 1), 0.0f);
}

// --- frequency domain --------------------------------------------------------------

// In-phase A·x²/(1 + x²) and quadrature A·x/(1 + x²), both A/2 at x = 1; an
// odd count of taus is made even in the parameters; the primary field is
// −max|in-phase| in the first half and 0 in the second.
TEST(FrequencyDomainBasis, ClosedForm) {
    BasisRun run;
    ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::FrequencyDomainDsc({100, 1000, 10000}, 4)));
    run.params.automatic = 0;
    run.params.numberOfTaus = 15;
    run.params.timeUnit = "sec";
    run.params.earlyTau = 1e-5f;
    run.params.lateTau = 1e-2f;
    xWaveBasisFD wb;
    run.Attach(wb, 109);
    wb.BuildWaveBasis();
    EXPECT_EQ(run.params.numberOfTaus, 16);
    ASSERT_EQ(run.coefficients.GetNCols(), 6);
    const double A = 1.0 / 4;
    double largest = 0;
    for (int s = 1; s <= 16; ++s)
        for (int p = 1; p <= 3; ++p) {
            const double x = 6.283185 * run.windows(run.windows.GetRowFirst(), run.windows.GetColFirst() + p - 1) *
                             run.taus(s);
            EXPECT_NEAR(run.coefficients(s, p), A * x * x / (1 + x * x), 1e-6);
            EXPECT_NEAR(run.coefficients(s, p + 3), A * x / (1 + x * x), 1e-6);
            largest = std::max(largest, A * x * x / (1 + x * x));
        }
    // The frequencies stay in Hz.
    EXPECT_EQ(run.windows(run.windows.GetRowFirst(), run.windows.GetColFirst()), 100.0f);
    ASSERT_EQ(run.primary.GetLength(), 6);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(run.primary(run.primary.GetFirst() + k), -largest, 1e-6);
    for (int k = 3; k < 6; ++k) EXPECT_EQ(run.primary(run.primary.GetFirst() + k), 0.0f);

    // x = 1 exactly.
    run.params.numberOfTaus = 2;
    wb.SetTauLimits(static_cast<float>(1 / (6.283185 * 100)), static_cast<float>(1 / (6.283185 * 100)));
    FloatMatrix f(0, 0, 1, 1), c(1, 1);
    f(0, 1) = 100;
    wb.ComputeBasis(f, c, 1);
    EXPECT_NEAR(c(1, 1), A / 2, 1e-6);
    EXPECT_NEAR(c(1, 2), A / 2, 1e-6);
}

// --- extra taus ----------------------------------------------------------------------

// Exponent 0 sums every fine row from the final tau's own on; E = 2 and
// n0 = 10 use 30 fine taus, final tau j starting at fine row 3j − 2;
// weights below 1e-5 end a sum.
TEST(ExtraTaus, CombinesTheFineGrid) {
    BasisRun run;
    xWaveBasisTDExtraTaus wb;
    run.Attach(wb, 101);
    wb.SetExtraTaus(2);
    wb.SetTauLimits(1, 100);
    run.taus.ResizeBounds(1, 30);
    wb.FillTaus();
    run.coefficients.ResizeBounds(1, 30, 1, 2);
    for (int k = 1; k <= 30; ++k) {
        run.coefficients(k, 1) = static_cast<float>(k);
        run.coefficients(k, 2) = 1;
    }
    wb.GetExponents().Fill(0);
    wb.CombineExtraTaus(10);
    ASSERT_EQ(run.coefficients.GetNRows(), 10);
    ASSERT_EQ(run.taus.GetLength(), 10);
    for (int j = 1; j <= 10; ++j) {
        const int u = 3 * j - 2;
        EXPECT_FLOAT_EQ(run.coefficients(j, 2), static_cast<float>(30 - u + 1));
        EXPECT_FLOAT_EQ(run.coefficients(j, 1), static_cast<float>((u + 30) * (30 - u + 1) / 2));
    }
    EXPECT_FLOAT_EQ(run.taus(10), 100.0f);

    // Exponent 4 over 29 steps of 2/29 decades: weights 10^(−8/29·d), below
    // 1e-5 after d = 18 rows.
    run.taus.ResizeBounds(1, 30);
    wb.FillTaus();
    run.coefficients.ResizeBounds(1, 30, 1, 1);
    run.coefficients.Fill(1);
    wb.GetExponents()(101) = 4;
    wb.CombineExtraTaus(10);
    double expected = 0;
    for (int d = 0; d < 30; ++d) {
        const float w = std::pow(10.0f, -static_cast<float>(d) * static_cast<float>(2.0 / 29 * 4));
        if (w < 1e-5f) break;
        expected += w;
    }
    EXPECT_NEAR(run.coefficients(1, 1), expected, 1e-5);
}

// A ThinSheet build returns the parameters to n0 taus.
TEST(ExtraTaus, BuildKeepsTheCount) {
    BasisRun run;
    DscSystem s = System({{0, 0}, {1, 1}, {4, 1}, {4.05f, 0}}, kWindows);
    s.components[0].id = 107;
    ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(s)));
    run.Manual(6, 0.01f, 10);
    run.params.approximation = 1;
    xWaveBasisTDExtraTaus wb;
    run.Attach(wb, 107);
    wb.BuildWaveBasis();
    EXPECT_EQ(run.params.numberOfTaus, 6);
    EXPECT_EQ(run.coefficients.GetNRows(), 6);
    EXPECT_EQ(run.taus.GetLength(), 6);
    EXPECT_EQ(wb.GetExponents()(107), 4.0f);
}

// --- stripping -------------------------------------------------------------------------

// "No" to the system question builds exactly the plain basis; Geotem's rows
// are orthogonal to the primary field on the fine windows (checked through
// the projection); constant rows resample to themselves; a window that no
// fine window overlaps gets 0.
TEST(Stripping, AlgorithmsAndTheirQuestion) {
    const Points rx{{0, 0}, {1, 1}, {4, 1}, {4.05f, 0}};
    auto build = [&](int stripping, int answer) {
        auto run = std::make_unique<BasisRun>();
        EXPECT_TRUE(kst::test::ReadDsc(run->desc, kst::test::TimeDomainDsc(System(rx, kWindows))));
        run->Manual(6, 0.01f, 10);
        run->params.stripping = static_cast<std::int16_t>(stripping);
        xWaveBasisTD wb;
        run->Attach(wb, 109);
        if (answer >= 0) xvt::seam::QueueAnswer(answer);
        wb.BuildWaveBasis();
        return run;
    };
    auto plain = build(0, -1);
    auto no = build(1, 1);
    EXPECT_TRUE(plain->coefficients == no->coefficients);
    xvt::seam::ClearPosted();
    auto geotem = build(1, 0);
    bool asked = false;
    for (const auto& m : xvt::seam::PostedMessages())
        asked |= m.text ==
                 "Requested primary field stripping algorithm should be applied to GEOTEM systems. Descriptor file "
                 "does not define used system as Geotem. Do you want to proceed anyway?";
    EXPECT_TRUE(asked);
    EXPECT_FALSE(plain->coefficients == geotem->coefficients);
    auto spectrem = build(2, 0);
    auto questem = build(3, 0);
    for (BasisRun* r : {geotem.get(), spectrem.get(), questem.get()}) {
        EXPECT_EQ(r->coefficients.GetNRows(), 6);
        EXPECT_EQ(r->coefficients.GetNCols(), static_cast<int>(kWindows.size()));
        for (int i = 1; i <= 6; ++i)
            for (int j = 1; j <= 7; ++j) EXPECT_TRUE(std::isfinite(r->coefficients(i, j)));
    }
    // Spectrem subtracts the extra window from the last real window's start to T.
    xWaveBasisTD wb;
    // Projection: rows orthogonal to the primary field afterwards.
    BasisRun run;
    run.Attach(wb, 109);
    run.primary.ResizeBounds(0, 2);
    run.primary(0) = 1;
    run.primary(1) = 2;
    run.primary(2) = 0;
    FloatMatrix B(1, 2, 1, 3);
    B(1, 1) = 3; B(1, 2) = 1; B(1, 3) = 5;
    B(2, 1) = -1; B(2, 2) = 4; B(2, 3) = 2;
    wb.ProjectOutPrimaryField(B);
    for (int r = 1; r <= 2; ++r) EXPECT_NEAR(B(r, 1) * 1 + B(r, 2) * 2, 0, 1e-6);
    // Resampling: constant rows stay, an unreached window is 0.
    FloatMatrix P(0, 1, 1, 4), W(0, 1, 1, 2), result(1, 1);
    for (int k = 1; k <= 4; ++k) {
        P(0, k) = static_cast<float>(k - 1);
        P(1, k) = static_cast<float>(k);
    }
    W(0, 1) = 0.5f; W(1, 1) = 3.2f; W(0, 2) = 5; W(1, 2) = 6;
    FloatMatrix constant(1, 1, 1, 4);
    constant.Fill(2.5f);
    wb.ResampleToWindows(result, W, constant, P);
    EXPECT_FLOAT_EQ(result(1, 1), 2.5f);
    EXPECT_EQ(result(1, 2), 0.0f);
    EXPECT_EQ(xWaveBasisTD::OverlapLength(0, 1, 2, 3), 0.0f);
    EXPECT_EQ(xWaveBasisTD::OverlapLength(0, 2, 1, 3), 1.0f);
}

// A shared waveform is built once: the next component with the same
// windows, waveform and tau parameters needs no build of its own, even
// after an automatic build changed the range.
TEST(Caching, SameComponentNeedsNoBuild) {
    BasisRun run;
    DscSystem s = System({{0, 0}, {1, 1}, {2, 0}}, kWindows);
    s.components.push_back({107, s.components[0].rx, kWindows});
    s.components.push_back({108, {{0, 0}, {1, 2}, {2, 0}}, kWindows});
    ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(s)));
    xWaveBasisTD wb;
    run.Attach(wb, 107);
    wb.BuildWaveBasis();
    wb.SetComponent(109);
    EXPECT_FALSE(wb.HasChanged());
    wb.SetComponent(108);
    EXPECT_TRUE(wb.HasChanged());
    wb.SetComponent(109);
    run.params.numberOfTaus += 2;
    EXPECT_TRUE(wb.HasChanged());
}

// What a build leaves in the parameters for the next one, where its basis
// does not decide it, is what PassParameters tells beforehand, bit for bit:
// each kind, automatic and manual, odd and even counts, tau units and time
// scalings.
TEST(Caching, PassParametersIsWhatABuildLeaves) {
    struct Unit {
        const char* name;
        float early, late;   // 0.013 and 9.1 mSec
    };
    const std::vector<Unit> units{{"mSec", 0.013f, 9.1f}, {"sec", 1.3e-5f, 0.0091f}, {"microsec", 13, 9100}};
    for (int kind = 0; kind < 3; ++kind)
        for (float scale : {1.0f, 1.37f})
            for (const Unit& unit : units)
                for (int automatic : {0, 1})
                    for (int taus : {6, 7}) {
                        SCOPED_TRACE(::testing::Message() << kind << " " << scale << " " << unit.name << " "
                                                          << automatic << " " << taus);
                        BasisRun run;
                        DscSystem s = System({{0, 0}, {1, 1}, {4, 1}, {4.05f, 0}}, kWindows);
                        s.timeScale = scale;
                        ASSERT_TRUE(kst::test::ReadDsc(run.desc, kind == 2 ? kst::test::FrequencyDomainDsc({900, 7200})
                                                                           : kst::test::TimeDomainDsc(s)));
                        run.Manual(taus, unit.early, unit.late);
                        run.params.timeUnit = unit.name;
                        run.params.automatic = static_cast<std::int16_t>(automatic);
                        run.params.approximation = kind == 1 ? 1 : 0;
                        std::unique_ptr<xWaveBasisTD> wb;
                        if (kind == 0) wb = std::make_unique<xWaveBasisTD>();
                        if (kind == 1) wb = std::make_unique<xWaveBasisTDExtraTaus>();
                        if (kind == 2) wb = std::make_unique<xWaveBasisFD>();
                        run.Attach(*wb, 109);
                        wb->TakeInput();
                        xWavFields expected = run.params;
                        wb->PassParameters(expected);
                        wb->BuildFromInput();
                        const xWavFields& left = run.params;
                        EXPECT_EQ(left.numberOfTaus, expected.numberOfTaus);
                        EXPECT_EQ(left.automaticDone, expected.automaticDone);
                        EXPECT_TRUE(xWaveBasisTD::SameBuildParameters(left, expected));
                        if (!automatic) {
                            EXPECT_EQ(std::memcmp(&left.earlyTau, &expected.earlyTau, sizeof(float)), 0);
                            EXPECT_EQ(std::memcmp(&left.lateTau, &expected.lateTau, sizeof(float)), 0);
                        }
                    }
}

// The SVD analysis: the windows' share of each tau's response over the
// waveform, the taus in the second row; a waveform without any current
// gives 0, not a division by 0.
TEST(Decomposition, SvdAnalysis) {
    for (float current : {1.0f, 0.0f}) {
        BasisRun run;
        ASSERT_TRUE(kst::test::ReadDsc(
            run.desc, kst::test::TimeDomainDsc(System({{0, 0}, {1, current}, {4, current}, {4.05f, 0}}, kWindows))));
        run.Manual(6, 0.01f, 10);
        xWaveBasisTD wb;
        run.Attach(wb, 109);
        wb.BuildWaveBasis();
        FloatMatrix M(1, 1);
        wb.SvdAnalysis(M);
        ASSERT_EQ(M.GetRowFirst(), 1);
        ASSERT_EQ(M.GetRowLast(), 2);
        ASSERT_EQ(M.GetNCols(), 6);
        for (int o = 1; o <= 6; ++o) {
            EXPECT_TRUE(std::isfinite(M(1, o)));
            EXPECT_GE(M(1, o), 0.0f);
            if (current == 0) { EXPECT_EQ(M(1, o), 0.0f); }
            EXPECT_EQ(M(2, o), run.taus(o));
        }
        if (current != 0) { EXPECT_GT(M(1, 6), 0.0f); }
        EXPECT_EQ(run.params.automatic, 0);
    }
}

// Spectrem subtracts from each window the response in the extra window
// that runs from the last real window's start to the half period.
TEST(Stripping, SpectremSubtractsTheExtraWindow) {
    const Points rx{{0, 0}, {1, 1}, {4, 1}, {4.05f, 0}};
    BasisRun run;
    DscSystem s = System(rx, kWindows);
    s.name = "Spectrem";
    ASSERT_TRUE(kst::test::ReadDsc(run.desc, kst::test::TimeDomainDsc(s)));
    run.desc.SetSystemKind("Spectrem");
    run.Manual(4, 0.01f, 10);
    run.params.stripping = 2;
    xWaveBasisTD wb;
    run.Attach(wb, 109);
    xvt::seam::ClearPosted();
    wb.BuildWaveBasis();
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());   // the kind matches: no question
    const int m = static_cast<int>(kWindows.size());
    const PeriodicWaveform w = PeriodicWaveform::From(rx, 10);
    for (int i = 1; i <= 4; ++i) {
        const double extra = w.WindowAverage(kWindows[m - 1].first, 10, run.taus(i));
        double largest = 0;
        for (int j = 1; j <= m; ++j)
            largest = std::max(largest, std::fabs(w.WindowAverage(kWindows[j - 1].first, kWindows[j - 1].second,
                                                                  run.taus(i))));
        for (int j = 1; j <= m; ++j) {
            const double plain = w.WindowAverage(kWindows[j - 1].first, kWindows[j - 1].second, run.taus(i));
            EXPECT_NEAR(run.coefficients(i, j), plain - extra, 2e-4 * largest) << i << "," << j;
        }
    }
}
