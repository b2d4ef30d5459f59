// The CDI factory against independent computations: the dipole image
// tables in closed form, the conductance of a single exponential decay,
// the limits, weighting, rotation, short-tau corrections, and whole runs
// of amplitude files into conductivity files.
#include "CdiFixture.h"

#include "cdi/engine/xCondaCrossFactory.h"
#include "cdi/engine/xNonFinite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

using kst::cdi_test::AmpRecord;
using kst::cdi_test::AmpWriter;
using kst::cdi_test::LogTaus;
using kst::cdi_test::CdiRunner;
using kst::test::TempDir;

namespace {

constexpr float kMissing = -32767.0f;
const std::vector<float> kTaus = LogTaus(16, 1e-5f, 1e-2f);

// One line of records over the two components.
std::string WriteAmp(TempDir& dir, const std::vector<AmpRecord>& recs, std::int32_t approximation = 0,
                     const std::vector<float>& taus = kTaus) {
    AmpWriter w(taus, approximation);
    const std::string path = dir.file("T.AMP");
    w.Write(path, {{1010, recs}});
    return path;
}

std::vector<float> Single(std::size_t j, float a) {
    std::vector<float> v(kTaus.size(), 0.0f);
    v[j] = a;
    return v;
}

// Exposes the tables and the state the profile operations work on.
struct Probe : xCondaFactory {
    using xCondaFactory::A_;
    using xCondaFactory::bins_;
    using xCondaFactory::ClassIndex;
    using xCondaFactory::ClassOf;
    using xCondaFactory::CountInHistogram;
    using xCondaFactory::classes_;
    using xCondaFactory::componentEnds_;
    using xCondaFactory::componentProfiles_;
    using xCondaFactory::componentRecords_;
    using xCondaFactory::depths_;
    using xCondaFactory::layers_;
    using xCondaFactory::profile_;
    using xCondaFactory::output_;
};

struct CrossProbe : xCondaCrossFactory {
    using xCondaFactory::ClassIndex;
    using xCondaFactory::depths_;
    using xCondaFactory::layers_;
    using xCondaFactory::profile_;
};

// A record whose 109 amplitudes fall exponentially over the taus.
FloatArray FallingRecord() {
    AmpRecord rec;
    for (std::size_t j = 0; j < kTaus.size(); ++j)
        rec.a109.push_back(0.5f * std::exp(-0.3f * static_cast<float>(j)));
    AmpWriter w(kTaus);
    return kst::fixture::Record(w.Row(rec));
}

double Dipole(double g) { return std::pow(30.0 / (2.0 * g + 30.0), 3.0); }

} // namespace

// A(g) of a z dipole 30 m above its receiver is (30 / (2g + 30))^3; I is
// its trapezoid tail and D its central difference, summed here in double.
TEST(CdiTables, DipoleImageTablesMatchTheClosedForm) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND")));
    const xCondaFactory& f = *run.factory;
    const int last = 800;
    std::vector<double> tail(static_cast<std::size_t>(last + 2), 0.0);
    tail[last] = Dipole(last) / 2;
    for (int g = last - 1; g >= 1; --g)
        tail[static_cast<std::size_t>(g)] = (Dipole(g) + Dipole(g + 1)) / 2 + tail[static_cast<std::size_t>(g + 1)];
    for (int g : {1, 2, 15, 60, 200, 799, 800}) {
        SCOPED_TRACE(g);
        EXPECT_NEAR(f.GetAmplitudeTable()(g, 109), Dipole(g), 1e-5 * Dipole(g));
        EXPECT_EQ(f.GetAmplitudeTable()(g, 107), 0.0f);   // no x field straight below a z dipole
        EXPECT_NEAR(f.GetIntegratedTable()(g, 109), tail[static_cast<std::size_t>(g)], 1e-4 * tail[static_cast<std::size_t>(g)]);
        if (g > 1 && g < last) {
            const double d = (Dipole(g + 1) - Dipole(g - 1)) / 2;
            EXPECT_NEAR(f.GetGradientTable()(g, 109), d, 1e-4 * std::fabs(d));
        }
    }
    // Time samples: t1 = 0, ti = d 10^(i s), reaching 100 x the last tau at 4n.
    const FloatArray& t = f.GetTimeSamples();
    ASSERT_EQ(t.GetLast(), 65);
    EXPECT_EQ(t(1), 0.0f);
    EXPECT_NEAR(t(64), 100 * kTaus.back(), 1e-4);
    EXPECT_NEAR(t(2) / t(3), t(40) / t(41), 1e-5);
}

// A0 exp(-t/tau) with Cut and Predict off: S = -D(g) tau 1000 / (mu0 x)
// wherever the crossing tau ln(A0/x) lies inside the samples and the next
// sample comes before T k; -32767 where the decay never reaches x or only
// after T k. RL = A0 tau, IL = A0.
TEST(CdiTransform, SingleExponentialGivesTheClosedFormConductance) {
    TempDir dir;
    const std::size_t j0 = 11;
    const float tau = kTaus[j0], a0 = 0.9f;
    AmpRecord rec;
    rec.a109 = Single(j0, a0);
    CdiRunner run;
    run.values.shortTauPredict = 0;
    run.values.weights(107) = 0.0f;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {rec}), dir.file("T.CND")));
    xCondaFactory& f = *run.factory;
    AmpWriter w(kTaus);
    FloatArray r = kst::fixture::Record(w.Row(rec));
    FloatArray o(0, run.cnd->GetRecordLength() - 1);
    ASSERT_TRUE(f.ProcessComponent(r, o, 109));
    EXPECT_FLOAT_EQ(o(7), a0 * tau);
    EXPECT_FLOAT_EQ(o(8), a0);

    const FloatArray& times = f.GetTimeSamples();
    const float limit = f.GetTimeSpan() * run.values.cutOff;
    ASSERT_GT(limit, 0.0f);
    const int h = 60 - 30;
    int valued = 0, missing = 0;
    for (int i = f.GetDepthLevels().GetFirst(); i <= f.GetDepthLevels().GetLast(); ++i) {
        const int g = std::clamp(h + static_cast<int>(f.GetDepthLevels()(i)), 2, 799);
        const double x = f.GetAmplitudeTable()(g, 109);
        const double tc = tau * std::log(a0 / x);
        int next = 0;
        for (int k = times.GetFirst(); k <= times.GetLast(); ++k)
            if (times(k) >= tc) {
                next = k;
                break;
            }
        const float s = f.GetProfile()(i);
        if (x >= a0 || next == 0 || times(next) >= limit) {
            EXPECT_EQ(s, kMissing) << i;
            ++missing;
        } else {
            const double want = -f.GetGradientTable()(g, 109) * tau * 1000.0 / (1.256e-6 * x);
            EXPECT_NEAR(s, want, 1e-3 * std::fabs(want)) << i;
            ++valued;
        }
    }
    EXPECT_GT(valued, 3);
    EXPECT_GT(missing, 3);
}

// No amplitudes: nothing is crossed; RL, IL and the conductances are 0,
// every level is -32767 and the penetration is the deepest level.
TEST(CdiTransform, AllZeroAmplitudesResolveNothing) {
    TempDir dir;
    CdiRunner run;
    run.values.shortTauPredict = 0;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND")));
    AmpWriter w(kTaus);
    const FloatArray o = run.Record(w.Row(AmpRecord{}));
    for (int j : {7, 8, 9, 10})
        EXPECT_EQ(o(j), 0.0f) << j;
    const int b2 = run.cnd->GetBlockStart(2);
    for (int i = 0; i < run.cnd->GetNumDepths(); ++i) {
        EXPECT_EQ(o(b2 + i), kMissing);
        EXPECT_EQ(o(run.cnd->GetBlockStart(0) + i), kMissing);
    }
    EXPECT_EQ(o(13), -300.0f);
    EXPECT_EQ(o(4), 60.0f);
}

// A component of weight 1 reproduces itself; scaling every weight alike
// changes nothing.
TEST(CdiTransform, WeightingOfComponents) {
    TempDir dir;
    AmpRecord rec;
    rec.altitude = 80;
    rec.z = 12;
    rec.m1 = 0.25f;
    rec.permittivity = 3.0f;
    for (std::size_t j = 0; j < kTaus.size(); ++j) {
        rec.a109.push_back(0.3f * std::exp(-0.3f * static_cast<float>(j)));
        rec.a107.push_back(0.1f * std::exp(-0.2f * static_cast<float>(j)));
    }
    const std::string amp = WriteAmp(dir, {rec});
    AmpWriter w(kTaus);
    const auto row = w.Row(rec);

    auto record = [&](float w107, float w109) {
        CdiRunner run;
        run.values.weights(107) = w107;
        run.values.weights(109) = w109;
        EXPECT_TRUE(run.Start(amp, dir.file("W.CND")));
        const FloatArray o = run.Record(row);
        return std::vector<float>(o.GetData(), o.GetData() + o.GetLength());
    };
    // Component 109 alone against its own transform.
    CdiRunner alone;
    alone.values.weights(107) = 0.0f;
    ASSERT_TRUE(alone.Start(amp, dir.file("A.CND")));
    FloatArray r = kst::fixture::Record(row);
    FloatArray oc(0, alone.cnd->GetRecordLength() - 1);
    ASSERT_TRUE(alone.factory->ProcessComponent(r, oc, 109));
    const FloatArray own = alone.factory->GetProfile();
    const std::vector<float> one = record(0.0f, 1.0f);
    for (int j : {7, 8, 9, 10, 11, 12, 14})
        EXPECT_FLOAT_EQ(one[static_cast<std::size_t>(j)], oc(j)) << j;
    EXPECT_FLOAT_EQ(one[12], 0.25f);
    EXPECT_FLOAT_EQ(one[14], 3.0f);
    EXPECT_FLOAT_EQ(one[4], 92.0f);   // altitude + Z
    const int b2 = alone.cnd->GetBlockStart(2);
    int valued = 0;
    for (int i = 0; i < alone.cnd->GetNumDepths(); ++i) {
        const float s = own(i);
        EXPECT_EQ(one[static_cast<std::size_t>(b2 + i)], s > 0 ? s : kMissing) << i;
        valued += s > 0;
    }
    EXPECT_GT(valued, 0);
    EXPECT_EQ(record(1.0f, 1.0f), record(3.0f, 3.0f));
}

// Zero angles keep the table value; 90 degrees about z gives TzRx the
// TzRy value.
TEST(CdiTransform, RotationOfTheImageVector) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    p.A_(40, 107) = 0.5f;
    p.A_(40, 108) = 0.25f;
    p.A_(40, 109) = 0.125f;
    AmpWriter w(kTaus);
    AmpRecord rec;
    FloatArray r = kst::fixture::Record(w.Row(rec));
    EXPECT_EQ(p.GetAmpDepth(r, p.A_, 40, 107), 0.5f);
    EXPECT_EQ(p.GetAmpDepth(r, p.A_, 40, 109), 0.125f);
    rec.angles = {0, 0, 0, 0, 0, 90};
    r = kst::fixture::Record(w.Row(rec));
    EXPECT_NEAR(p.GetAmpDepth(r, p.A_, 40, 107), 0.25f, 1e-6);
    EXPECT_NEAR(p.GetAmpDepth(r, p.A_, 40, 108), -0.5f, 1e-6);
    EXPECT_NEAR(p.GetAmpDepth(r, p.A_, 40, 109), 0.125f, 1e-6);
}

// Predict adds the missing amplitude as one background exponential, so the
// response at t = 0 reaches the table amplitude 5 m below the ground; Cut
// reduces the first used amplitudes of the record in memory.
TEST(CdiTransform, ShortTauPredictAndCut) {
    TempDir dir;
    const float m = static_cast<float>(Dipole(35));   // altitude 60, receiver 30 m down, + 5 m
    {
        CdiRunner run;
        run.values.shortTauPredict = 1;
        ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("P.CND")));
        AmpWriter w(kTaus);
        AmpRecord rec;
        rec.a109 = Single(3, 0.01f);
        FloatArray r = kst::fixture::Record(w.Row(rec));
        run.factory->ComputeResponse(r, 109);
        EXPECT_NEAR(run.factory->GetResponse(109, 1), m, 1e-6);
        EXPECT_NEAR(run.factory->GetDerivative(109, 1), -(m - 0.01f) / (kTaus[0] / 2) - 0.01f / kTaus[3],
                    1e-3 * m / kTaus[0]);
    }
    {
        const std::vector<float> taus = LogTaus(4, 1e-4f, 1e-3f);
        CdiRunner run;
        run.values.shortTauPredict = 0;
        run.values.shortTauCut = 1;
        ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}, 0, taus), dir.file("C.CND")));
        AmpWriter w(taus);
        AmpRecord rec;
        rec.a109 = {0.5f, 0.3f, 0.2f, 0.1f};
        FloatArray r = kst::fixture::Record(w.Row(rec));
        run.factory->ComputeResponse(r, 109);
        const int fc = w.File().GetFirstChannel(109);
        // IL 1.1 above M: the walk takes at most 4 - 1 - 1 amplitudes.
        EXPECT_EQ(r(fc), 0.0f);
        EXPECT_EQ(r(fc + 1), 0.0f);
        EXPECT_EQ(r(fc + 2), 0.2f);
        EXPECT_EQ(r(fc + 3), 0.1f);
        rec.a109 = {0.01f, 0.005f, 0.002f, 0.001f};   // IL below M: nothing to cut
        r = kst::fixture::Record(w.Row(rec));
        run.factory->ComputeResponse(r, 109);
        EXPECT_EQ(r(fc), 0.01f);
        EXPECT_NEAR(m, 0.027, 1e-6);
    }
}

// Discrete classes of the profile and the layered profile's layers, by
// hand: classes 1, 10, 100; levels every 10 m.
TEST(CdiProfiles, DiscreteLayeredAndCrossCodes) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    FloatArray classes(1, 3);
    classes(1) = 1;
    classes(2) = 10;
    classes(3) = 100;
    run.factory->SetConductivities(classes, 3);
    auto& p = static_cast<Probe&>(*run.factory);
    const float M = kMissing;
    struct Case {
        const char* name;
        std::vector<float> S;
        std::int32_t layers;
        std::vector<float> discrete;   // block 0
        std::vector<float> layered;    // block 1 (7 where untouched)
    };
    const std::vector<Case> cases = {
        {"rising", {0, 100, 200, 1300}, 3, {1, 1, 10, 100}, {7, 7, 7, 7}},
        {"top class edge", {0, 100, 200, 1115}, 3, {1, 1, 10, 10}, {7, 7, 7, 7}},
        {"gap", {0, M, 200, 1300}, 3, {1, M, 1, 100}, {7, 7, 7, 7}},
        {"all missing", {M, M, M, M}, 3, {M, M, M, M}, {7, 7, 7, 7}},
        {"constant", {50, 50, 50, 50, 50}, 3, {10, 1, 1, 1, 1}, {7, 7, 7, 7, 7}},
        {"one interior break", {0, 10, 20, 130, 240, 350}, 3, {1, 1, 1, 10, 10, 10}, {6, 6, 6, 6, 7, 7}},
        {"two breaks", {0, 10, 20, 130, 240, 250, 260}, 3, {1, 1, 1, 10, 10, 1, 1}, {6, 6, 6, 6, 1, 7, 7}},
        {"two breaks, one layer", {0, 10, 20, 130, 240, 250, 260}, 1, {1, 1, 1, 10, 10, 1, 1}, {5, 5, 5, 5, 5, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.S.size());
        xMCond out;
        FloatArray depths(0, n - 1);
        for (int i = 0; i < n; ++i)
            depths(i) = -10.0f * static_cast<float>(i);
        out.SetLayout(depths, kst::fixture::Components({107, 109}));
        p.output_ = &out;
        p.depths_ = depths;
        for (int i = 0; i < n; ++i)
            p.depths_(i) = 10.0f * static_cast<float>(i);
        p.profile_ = kst::fixture::Record(c.S);
        p.layers_ = c.layers;
        FloatArray o(0, out.GetRecordLength() - 1);
        o.Fill(7.0f);
        p.DiscreteProfile(o);
        p.LayeredProfile(o);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(o(out.GetBlockStart(0) + i), c.discrete[static_cast<std::size_t>(i)]) << "discrete " << i;
            EXPECT_EQ(o(out.GetBlockStart(1) + i), c.layered[static_cast<std::size_t>(i)]) << "layered " << i;
        }
    }

    // The cross-component codes of the rising profile: gradients -10, 10,
    // 10 and 110 give classes 1, 2, 2, 3, in field k; the three inside the
    // histogram's edges are counted.
    CrossProbe cp;
    FloatArray crsClasses(1, 3);
    crsClasses = classes;
    xMCondCross crs(crsClasses);
    FloatArray depths(0, 3);
    for (int i = 0; i < 4; ++i)
        depths(i) = -10.0f * static_cast<float>(i);
    crs.SetLayout(depths, kst::fixture::Components({107, 109}));
    cp.SetOutputFile(&crs);
    cp.SetConductivities(classes, 3);
    cp.SetHistogram(&run.histogram);
    run.histogram.FillRow(1, 0.0f);
    cp.depths_ = depths;
    for (int i = 0; i < 4; ++i)
        cp.depths_(i) = 10.0f * static_cast<float>(i);
    cp.profile_ = kst::fixture::Record({0, 100, 200, 1300});
    FloatArray o(0, crs.GetRecordLength() - 1);
    cp.DiscreteCode(o, 0);
    cp.DiscreteCode(o, 1);
    const int b0 = crs.GetBlockStart(0);
    EXPECT_EQ(o(b0), 1 + 256);
    EXPECT_EQ(o(b0 + 1), 2 + 2 * 256);
    EXPECT_EQ(o(b0 + 3), 3 + 3 * 256);
    float counted = 0;
    for (int j = 1; j <= 40; ++j)
        counted += run.histogram(1, j);
    EXPECT_EQ(counted, 6.0f);
}

// The searches over classes, the amplitude table and the histogram's edges
// answer what a scan from the end answers, at every edge, between edges,
// outside them and for values that are not numbers, whether or not the
// classes hold equal neighbours.
TEST(CdiProfiles, SearchesAnswerAsTheScansDo) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto probes = [&](const std::vector<float>& edges) {
        std::vector<float> xs{nan, inf, -inf, 0.0f};
        for (float e : edges)
            for (float x : {e, std::nextafter(e, -inf), std::nextafter(e, inf), e * 1.5f + 0.25f})
                xs.push_back(x);
        return xs;
    };
    for (const std::vector<float>& list : {std::vector<float>{1, 10, 100}, std::vector<float>{1, 10, 10, 10, 100},
                                           std::vector<float>{5, 5}, std::vector<float>{3}}) {
        const std::int32_t K = static_cast<std::int32_t>(list.size());
        FloatArray classes(1, K);
        for (std::int32_t j = 1; j <= K; ++j)
            classes(j) = list[static_cast<std::size_t>(j - 1)];
        p.SetConductivities(classes, K);
        for (float x : probes(list)) {
            std::int32_t of = 0, index = K;
            for (std::int32_t j = K; j >= 2 && of == 0; --j)
                if (x <= classes(j) && classes(j - 1) <= x)
                    of = j - 1;
            if (of == 0)
                of = x < classes(1) ? 1 : x > classes(K) ? K : 0;
            if (x < classes(1))
                index = 1;
            else
                for (std::int32_t j = 1; j < K; ++j)
                    if (classes(j) <= x && x < classes(j + 1)) {
                        index = j;
                        break;
                    }
            EXPECT_EQ(p.ClassOf(x), of) << K << " classes, x " << x;
            EXPECT_EQ(p.ClassIndex(x), index) << K << " classes, x " << x;
        }
    }

    // The fitted distance of the dipole's table at its own values.
    const FloatMatrix& A = p.GetAmplitudeTable();
    std::vector<float> cells;
    for (std::int32_t g = A.GetRowFirst(); g <= A.GetRowLast(); g += 37)
        cells.push_back(A(g, 109));
    for (float x : probes(cells)) {
        std::int32_t want = 0;
        for (std::int32_t g = A.GetRowLast(); g > A.GetRowFirst() && want == 0; --g)
            if (x <= A(g, 109) && x <= A(g - 1, 109))
                want = g - 1;
        EXPECT_EQ(p.FindFittedDistance(x, 109), want) << "x " << x;
    }

    // Every gradient lands in the bin a scan of the edges finds.
    FloatMatrix& h = run.histogram;
    std::vector<float> edges;
    for (std::int32_t j = 1; j <= 40; ++j)
        edges.push_back(h(2, j));
    for (float x : probes(edges)) {
        std::vector<float> want(41, 0.0f);
        for (std::int32_t j = 1; j < 40; ++j)
            if (h(2, j) < x && x <= h(2, j + 1)) {
                want[static_cast<std::size_t>(j + 1)] = 1.0f;
                break;
            }
        h.FillRow(1, 0.0f);
        p.CountInHistogram(x);
        for (std::int32_t j = 1; j <= 40; ++j)
            EXPECT_EQ(h(1, j), want[static_cast<std::size_t>(j)]) << "x " << x << " bin " << j;
    }
}

// The conductances of levels in any order, some already missing, one of
// them exactly at a time sample of the response and others past either end
// of the tables, are those of the crossing a scan from the end finds.
TEST(CdiProfiles, LevelsInAnyOrderTakeTheCrossingTheScanFinds) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    FloatArray r = FallingRecord();
    const std::vector<float> depths = {40, 3, 250, 0.5f, 17, 17, -1e6f, 120, 9, 1e7f, 66, 2, 31, 180, 5, 77, 1};
    const int n = static_cast<int>(depths.size());
    p.depths_ = FloatArray(0, n - 1);
    for (int i = 0; i < n; ++i)
        p.depths_(i) = depths[static_cast<std::size_t>(i)];
    const std::int32_t h = static_cast<std::int32_t>(std::trunc(r(4) + p.GetReceiverHeight(109)));
    p.ComputeResponse(r, 109);
    // The level at 9 m takes an amplitude equal to the response at a time.
    const FloatMatrix& A = p.GetAmplitudeTable();
    const int g9 = h + 9;
    int at = 0;
    for (int t = 2; t <= p.GetTimeSamples().GetLast() && at == 0; ++t)
        if (p.GetResponse(109, t) < A(g9, 109))
            at = t;
    ASSERT_GT(at, 2);
    p.A_(g9, 109) = p.GetResponse(109, at);
    p.profile_ = FloatArray(0, n - 1);
    p.profile_(4) = kMissing;
    p.profile_(11) = kMissing;
    const FloatArray before = p.profile_;
    p.ComputeConductanceProfile(r, 109, h);

    const FloatMatrix& D = p.GetGradientTable();
    const float limit = p.GetTimeSpan() * run.values.cutOff;
    int valued = 0;
    for (int i = 0; i < n; ++i) {
        float want = kMissing;
        const double gd = std::trunc(static_cast<double>(h) + depths[static_cast<std::size_t>(i)]);
        const int g = gd < A.GetRowFirst() + 1 ? A.GetRowFirst() + 1
                      : gd > A.GetRowLast() - 1 ? A.GetRowLast() - 1
                                                : static_cast<int>(gd);
        const float x = A(g, 109);
        const int t = p.FindResponseCrossing(x, 109);
        if (before(i) != kMissing && t != 0 && p.GetTimeSamples()(t) < limit) {
            const float R0 = p.GetResponse(109, t), R1 = p.GetResponse(109, t - 1);
            const float f = (x - R0) / (R1 - R0);
            const float y = f * p.GetDerivative(109, t - 1) + (1.0f - f) * p.GetDerivative(109, t);
            const float s = D(g, 109) / y * (1000.0f / 1.256e-6f);
            if (std::isfinite(s)) {
                want = s;
                ++valued;
            }
        }
        EXPECT_EQ(p.GetProfile()(i), want) << "level " << i << " at " << depths[static_cast<std::size_t>(i)] << " m";
    }
    EXPECT_GT(valued, 5);
}

// A level list holding a value that is not a number gives that level the
// tables' first row, as a level far above them does, also in a record with
// rotation angles (where the level's amplitude is rotated).
TEST(CdiProfiles, ALevelThatIsNotANumberTakesTheFirstRowInARotatedRecord) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    const FloatArray plain = FallingRecord();
    FloatArray r(0, plain.GetLength() + 5);
    for (std::int32_t i = 0; i < plain.GetLength(); ++i)
        r(i) = plain(plain.GetFirst() + i);
    for (std::int32_t k = 0; k < 6; ++k)
        r(plain.GetLength() + k) = 3.0f + static_cast<float>(k);
    p.depths_ = FloatArray(0, 2);
    p.depths_(0) = std::numeric_limits<float>::quiet_NaN();
    p.depths_(1) = -1e6f;
    p.depths_(2) = 20.0f;
    const std::int32_t h = static_cast<std::int32_t>(std::trunc(r(4) + p.GetReceiverHeight(109)));
    p.ComputeResponse(r, 109);
    p.profile_ = FloatArray(0, 2);
    p.ComputeConductanceProfile(r, 109, h);
    const float a = p.GetProfile()(0), b = p.GetProfile()(1);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " against " << b;
}

// The gradient histogram counts every pair of levels as counting each
// gradient on its own does: at the edges and between them, over steps of
// less than a metre, next to missing levels and values that are not
// numbers, into counts near 2^24 (where adding one no longer counts) and
// into a worker's list of bins.
TEST(CdiProfiles, GradientHistogramCountsEveryPairAsOnItsOwn) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    FloatMatrix& h = run.histogram;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Depths with whole and partial metres; profiles whose gradients run
    // along one bin, step across edges and land on them.
    std::vector<float> depths{0};
    for (int i = 1; i < 40; ++i)
        depths.push_back(depths.back() + (i % 7 == 3 ? 0.5f : i % 5 == 1 ? 2.0f : 1.0f));
    const int n = static_cast<int>(depths.size());
    std::vector<float> S(static_cast<std::size_t>(n));
    float v = 1.0f;
    for (int i = 0; i < n; ++i) {
        const float step = std::trunc(depths[static_cast<std::size_t>(i)] - depths[static_cast<std::size_t>(i > 0 ? i - 1 : 0)]);
        const int e = 5 + i / 4;   // an edge, then the same gradient for a run
        v += (i % 4 == 3 ? std::nextafter(h(2, e), inf) : h(2, e)) * step;
        S[static_cast<std::size_t>(i)] = v;
    }
    S[9] = kMissing;
    S[20] = nan;
    S[27] = inf;
    S[33] = -5.0f;
    p.depths_ = kst::fixture::Record(depths);
    p.profile_ = kst::fixture::Record(S);
    for (float start : {0.0f, 16777214.0f, 0.5f}) {
        SCOPED_TRACE(start);
        for (bool worker : {false, true}) {
            std::vector<float> want, got;
            std::vector<std::int32_t> wantBins, gotBins;
            auto counts = [&] {
                std::vector<float> c;
                for (int j = 1; j <= 40; ++j)
                    c.push_back(h(1, j));
                return c;
            };
            h.FillRow(1, start);
            p.bins_ = worker ? &wantBins : nullptr;
            for (int i = 1; i < n; ++i) {
                const float e = std::fabs(std::trunc(p.depths_(i) - p.depths_(i - 1)));
                const float s0 = p.profile_(i - 1), s1 = p.profile_(i);
                if (s0 != kMissing && s1 != kMissing && e > 0.0f)
                    p.CountInHistogram((s1 - s0) / e);
            }
            want = counts();
            h.FillRow(1, start);
            p.bins_ = worker ? &gotBins : nullptr;
            p.AccumulateGradientHistogram();
            got = counts();
            p.bins_ = nullptr;
            EXPECT_EQ(got, want) << "worker " << worker;
            EXPECT_EQ(gotBins, wantBins);
            if (!worker) {
                EXPECT_NE(want, std::vector<float>(40, start));
            }
        }
    }
}

// Values that are not numbers and altitudes that are missing make no NaN
// and no out-of-table reads: the levels are -32767, the conductances 0.
TEST(CdiRun, BadRecordsWriteNoNaN) {
    TempDir dir;
    AmpRecord nan;
    nan.a109 = Single(5, std::numeric_limits<float>::quiet_NaN());
    nan.a107 = Single(2, std::numeric_limits<float>::infinity());
    AmpRecord noAltitude;
    noAltitude.altitude = kMissing;
    noAltitude.a109 = Single(5, 0.5f);
    AmpRecord huge;
    huge.altitude = 1e30f;
    huge.a109 = Single(5, 0.5f);
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {nan, noAltitude, huge}), dir.file("T.CND")));
    ASSERT_TRUE(run.ProcessAll());
    xMCond back;
    back.SetPath(run.cndPath.c_str());
    ASSERT_TRUE(back.OpenForInput());
    xMLine line(&back);
    ASSERT_TRUE(back.ReadNextLine(line));
    ASSERT_EQ(line.GetNRecords(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < back.GetRecordLength(); ++c)
            EXPECT_TRUE(std::isfinite((*line.RowAt(r))(c))) << r << " " << c;
    const FloatArray& first = *line.RowAt(0);
    EXPECT_EQ(first(7), 0.0f);
    EXPECT_EQ(first(back.GetBlockStart(2)), kMissing);
}

// Values that are not numbers or are infinite become missing four at a
// time exactly as one at a time: every other value keeps its bits (-0,
// denormals, the largest floats, the missing value itself), at every
// length and in the last values past a whole vector.
TEST(CdiRun, NonFiniteValuesBecomeMissingAsOneAtATime) {
    const float values[] = {0.0f, -0.0f, 1.0f, -2.5f, std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::signaling_NaN(), kMissing, 3e38f, -1e-40f};
    constexpr int kValues = static_cast<int>(std::size(values));
    for (int n = 0; n <= 13; ++n)
        for (int start = 0; start < kValues; ++start) {
            std::vector<float> fast(static_cast<std::size_t>(n)), one(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) fast[static_cast<std::size_t>(j)] = values[(start + 5 * j) % kValues];
            one = fast;
            kst::cdi::MissingWhereNotFinite(fast.data(), n, kMissing);
            for (float& v : one)
                if (!std::isfinite(v)) v = kMissing;
            EXPECT_EQ(std::memcmp(fast.data(), one.data(), sizeof(float) * static_cast<std::size_t>(n)), 0)
                << n << " values from " << start;
        }
}

// A "Background" file images the background block of an AMP that has one;
// the two per-component values still come from before the first block.
TEST(CdiRun, BackgroundFileReadsTheBackgroundBlock) {
    TempDir dir;
    AmpRecord rec;
    rec.a109 = Single(4, 0.9f);
    rec.b109 = Single(6, 0.4f);
    rec.m1 = 0.5f;
    rec.permittivity = 2.0f;
    CdiRunner run;
    run.values.background = 1;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {rec}), dir.file("B.CND")));
    AmpWriter w(kTaus);
    FloatArray r = kst::fixture::Record(w.Row(rec));
    FloatArray o(0, run.cnd->GetRecordLength() - 1);
    ASSERT_TRUE(run.factory->ProcessComponent(r, o, 109));
    EXPECT_FLOAT_EQ(o(7), 0.4f * kTaus[6]);
    EXPECT_FLOAT_EQ(o(8), 0.4f);
    EXPECT_EQ(o(12), 0.5f);
    EXPECT_EQ(o(14), 2.0f);
}

// The spread bases weigh every tau by its power-law sums: with a step
// factor of 0 every weight is 1 and the sums run to the end of the fine
// grid, so IL is the amplitude times the number of fine taus from w on.
TEST(CdiTransform, SpreadBasisLimits) {
    TempDir dir;
    const std::vector<float> taus = LogTaus(4, 1e-4f, 1e-3f);
    AmpRecord rec;
    rec.a109 = {0.0f, 0.5f, 0.0f, 0.0f};
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {rec}, 1, taus), dir.file("S.CND"),
                          [] {
                              auto f = std::make_unique<xCondaFactory>();
                              FloatArray zero(101, 109);
                              f->SetSpreadSettings(2, zero);
                              return f;
                          }()));
    AmpWriter w(taus, 1);
    FloatArray r = kst::fixture::Record(w.Row(rec));
    // n = 4, m = 2: 12 fine taus; tau 2 starts at w = 1 x 2 + 2 = 4.
    EXPECT_FLOAT_EQ(run.factory->GetInductiveLimit(r, 109), 0.5f * 9);
    EXPECT_FLOAT_EQ(run.factory->GetResistiveLimit(r, 109), 0.5f * 9 * taus[1]);
}

// 10^5 records through the factory and back from the file.
TEST(CdiRun, HundredThousandRecords) {
    TempDir dir;
    std::vector<AmpRecord> recs(100000);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        AmpRecord& r = recs[i];
        r.fid = static_cast<float>(i);
        r.altitude = 30.0f + static_cast<float>(i % 90);
        for (std::size_t j = 0; j < kTaus.size(); ++j) {
            r.a109.push_back(0.2f * std::exp(-0.25f * static_cast<float>(j)) * (1.0f + 0.001f * static_cast<float>(i % 7)));
            r.a107.push_back(0.05f * std::exp(-0.3f * static_cast<float>(j)));
        }
    }
    CdiRunner run;
    run.values.defineAutomatically = 0;
    ASSERT_TRUE(run.Start(WriteAmp(dir, recs), dir.file("BIG.CND")));
    ASSERT_TRUE(run.ProcessAll());
    xMCond back;
    back.SetPath(run.cndPath.c_str());
    ASSERT_TRUE(back.OpenForInput());
    ASSERT_TRUE(back.ReadHeader());
    EXPECT_EQ(back.GetNumberOfRecords(), 100000);
    xMLine line(&back);
    back.Rewind();
    ASSERT_TRUE(back.ReadNextLine(line));
    const FloatArray& last = *line.RowAt(99999);
    EXPECT_EQ(last(0), 99999.0f);
    int valued = 0;
    for (int i = 0; i < back.GetNumDepths(); ++i)
        valued += last(back.GetBlockStart(2) + i) != kMissing;
    EXPECT_GT(valued, 0);
    float counted = 0;
    for (int j = 1; j <= 40; ++j)
        counted += back.GetHistogram()(1, j);
    EXPECT_GT(counted, 0.0f);
}

// A gradient that fits no class (not a number) leaves the level at -32767
// and is reported once per run.
TEST(CdiProfiles, IndexErrorReportedOnce) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.profile_.Fill(0.0f);
    p.profile_(2) = nan;
    p.profile_(5) = nan;
    FloatArray o(0, run.cnd->GetRecordLength() - 1);
    xvt::seam::ClearPosted();
    p.DiscreteProfile(o);
    p.DiscreteProfile(o);
    EXPECT_EQ(o(run.cnd->GetBlockStart(0) + 2), kMissing);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error), (std::vector<std::string>{"Index < 0"}));
}

// Levels going down (some at the same depth, one at an amplitude equal to
// the response at a time sample, others above and below the tables),
// under limits that cut them at different times, take the conductances
// of the crossing a scan from the end finds, and are missing from the
// first level past the limit on.
TEST(CdiProfiles, LevelsGoingDownTakeTheScansCrossingUpToTheLimit) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    // A response that falls through the amplitudes of the first 100 m
    // below the receiver.
    AmpRecord rec;
    rec.altitude = 30.0f;
    for (std::size_t j = 0; j < kTaus.size(); ++j)
        rec.a109.push_back(0.02f * std::exp(-0.35f * static_cast<float>(j)));
    AmpWriter w(kTaus);
    FloatArray r = kst::fixture::Record(w.Row(rec));
    const std::int32_t h = static_cast<std::int32_t>(std::trunc(r(4) + p.GetReceiverHeight(109)));
    p.ComputeResponse(r, 109);
    // Rows below the receiver whose amplitudes become the response at a
    // time, for every time they can (the table still falls: the next row's
    // amplitude is below each), so that some level's amplitude is the
    // response at the last time before each limit.
    FloatMatrix& A = p.A_;
    const std::int32_t N = p.GetTimeSamples().GetLast();
    std::vector<std::int32_t> exacts;
    std::int32_t below = A.GetRowLast() - 1;   // rows from here on are taken
    for (std::int32_t t = N; t > 2; --t) {
        const float x = p.GetResponse(109, t);
        for (std::int32_t g = below - 1; g > h + 2; --g)
            if (A(g, 109) >= x) {
                if (g < h + 250 && A(g + 1, 109) <= x) {
                    A(g, 109) = x;
                    exacts.push_back(g - h);
                    below = g;
                }
                break;
            }
    }
    ASSERT_GT(exacts.size(), 3u);
    for (std::int32_t g = A.GetRowFirst() + 1; g <= A.GetRowLast(); ++g)
        ASSERT_LE(A(g, 109), A(g - 1, 109));
    const std::int32_t exact = exacts.front();
    std::vector<float> listed = {-1e6f, -40, 0, 0, 0.5f, 1, 2, 3, 5, 8, 13, 17.25f, 21};
    for (float d = 30; d < 250; d += 7)
        listed.push_back(d);
    for (std::int32_t e : exacts)
        listed.push_back(static_cast<float>(e));
    std::sort(listed.begin(), listed.end());
    for (float d : {250.0f, 250.0f, 400.0f, 1e7f})
        listed.push_back(d);
    std::vector<float> metres;
    for (int d = 0; d <= 300; ++d)
        metres.push_back(static_cast<float>(d));
    const FloatMatrix& D = p.GetGradientTable();
    // The same levels at whole metres only, and every metre to 300 m.
    std::vector<float> wholeListed;
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(wholeListed), [](float d) { return std::trunc(d) == d; });
    for (const std::vector<float>& depths :
         {listed, wholeListed, metres, std::vector<float>{static_cast<float>(exact)}}) {
        const int n = static_cast<int>(depths.size());
        p.depths_ = kst::fixture::Record(depths);
        std::vector<int> valued;
        for (float cutOff : {100.0f, 1.0f, 0.2f, 0.02f}) {
            SCOPED_TRACE(testing::Message() << n << " levels, cut-off " << cutOff);
            p.SetCutOffFactor(cutOff);
            const float limit = p.GetTimeSpan() * cutOff;
            p.profile_ = FloatArray(0, n - 1);
            p.ComputeConductanceProfile(r, 109, h);
            valued.push_back(0);
            for (int i = 0; i < n; ++i) {
                float want = kMissing;
                const double gd = std::trunc(static_cast<double>(h) + depths[static_cast<std::size_t>(i)]);
                const int g = gd < A.GetRowFirst() + 1 ? A.GetRowFirst() + 1
                              : gd > A.GetRowLast() - 1 ? A.GetRowLast() - 1
                                                        : static_cast<int>(gd);
                const float x = A(g, 109);
                const int t = p.FindResponseCrossing(x, 109);
                if (t != 0 && p.GetTimeSamples()(t) < limit) {
                    const float R0 = p.GetResponse(109, t), R1 = p.GetResponse(109, t - 1);
                    const float f = (x - R0) / (R1 - R0);
                    const float y = f * p.GetDerivative(109, t - 1) + (1.0f - f) * p.GetDerivative(109, t);
                    const float s = D(g, 109) / y * (1000.0f / 1.256e-6f);
                    if (std::isfinite(s))
                        want = s;
                }
                valued.back() += want != kMissing;
                const float got = p.GetProfile()(i);
                EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                    << "level " << i << " at " << depths[static_cast<std::size_t>(i)] << " m: " << got << " against " << want;
            }
        }
        // The limits cut: fewer levels are valued under the lower ones.
        if (n > 1) {
            EXPECT_GT(valued.front(), valued.back()) << n << " levels";
            EXPECT_GT(valued.back(), 0) << n << " levels";
        }
    }
}

namespace {

// The combined, discrete and layered profiles level by level, as they
// were before the factory skipped missing stretches and worked four levels
// at a time (field < 0: layered values; otherwise class codes in that field).
void CombineLevelByLevel(const std::vector<std::vector<float>>& profiles, const std::vector<float>& weights,
                         std::vector<float>& S) {
    for (std::size_t i = 0; i < S.size(); ++i) {
        float num = 0.0f, den = 0.0f;
        for (std::size_t k = 0; k < profiles.size(); ++k) {
            const float x = profiles[k][i];
            if (x == kMissing)
                continue;
            num += weights[k] * x;
            den += weights[k];
        }
        const float s = num / den;
        S[i] = num > 0.0f && std::isfinite(s) ? s : kMissing;
    }
}

template <class P>
void DiscreteLevelByLevel(P& p, const std::vector<float>& depth, const std::vector<float>& S, float* out) {
    const std::size_t L = depth.size() - 1;
    float prev = L > 0 ? (depth[0] + depth[1]) / 2.0f : depth[0];
    float acc = 0.0f, m = 0.0f;
    for (std::size_t i = 0; i <= L; ++i) {
        m += std::fabs(std::trunc(depth[i] - prev));
        out[i] = kMissing;
        if (acc != kMissing && m > 0.0f && S[i] != kMissing) {
            const float x = (S[i] - acc) / m;
            const std::int32_t idx = p.ClassOf(x);
            if (idx != 0) {
                out[i] = p.classes_(idx);
                acc += p.classes_(idx) * m;
                m = 0.0f;
            }
        }
        prev = depth[i];
    }
}

template <class P>
void LayeredLevelByLevel(P& p, const FloatArray& classes, std::int32_t layers, const std::vector<float>& depth,
                         const std::vector<float>& S, float* out, std::int32_t field) {
    const std::size_t L = depth.size() - 1;
    if (L < 1)
        return;
    std::vector<float> d(L + 1, 0.0f), q(L + 1, 0.0f), strength(L + 1, 0.0f);
    std::vector<std::size_t> boundary(L + 1, 0);
    std::vector<char> marked(L + 1, 0);
    for (std::size_t i = 1; i <= L; ++i)
        d[i] = (S[i] != kMissing && S[i - 1] != kMissing) ? S[i] - S[i - 1] : 0.0f;
    for (std::size_t i = 2; i <= L; ++i)
        q[i] = (S[i] != kMissing && S[i - 1] != kMissing) ? std::fabs(d[i] - d[i - 1]) : 0.0f;
    float peak = 0.0f, run = 0.0f;
    std::size_t k = 0;
    for (std::size_t i = 2; i <= L; ++i) {
        if (q[i] < run) {
            boundary[k] = i - 1;
            strength[k] = run;
            run = 0.0f;
            ++k;
        } else {
            run = q[i];
            peak = std::max(peak, q[i]);
        }
    }
    k = std::min(k, L);
    strength[k] = peak + 100.0f;
    boundary[k] = L;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(layers), k);
    for (std::size_t t = 0; t < n; ++t) {
        std::size_t best = 0;
        for (std::size_t j = 0; j <= k; ++j)
            if (strength[j] >= strength[best])
                best = j;
        strength[best] = 0.0f;
        marked[best] = 1;
    }
    const float lo = classes(1), hi = classes(classes.GetLast());
    std::size_t start = 1;
    for (std::size_t j = 0; j <= k; ++j) {
        if (!marked[j])
            continue;
        const std::size_t end = boundary[j];
        if (end > start) {
            double sum = 0.0;
            for (std::size_t a = start; a < end; ++a)
                sum += d[a] / (depth[a] - depth[a - 1]);
            const float mean = static_cast<float>(sum / static_cast<double>(end - start));
            const float value = std::fabs(mean) < lo ? lo : std::fabs(mean) > hi ? hi : mean;
            for (std::size_t a = start; a < end; ++a) {
                const float v = d[a] > 0.0f ? std::fabs(value) : lo;
                float& cell = out[a - 1];
                if (field < 0)
                    cell = v < lo ? kMissing : v;
                else
                    cell += static_cast<float>(p.ClassIndex(v) << (8 * field));
            }
        }
        start = end;
    }
}

// n depth levels step metres apart from 0.
std::vector<float> EvenDepths(int n, float step) {
    std::vector<float> d;
    for (int i = 0; i < n; ++i)
        d.push_back(step * static_cast<float>(i));
    return d;
}

// Lays out out with a level at each depth and two components, and makes it
// p's output at those depths; returns the levels as stored in the layout.
template <class P>
FloatArray SetOutputAtDepths(P& p, xMCond& out, const std::vector<float>& depth) {
    FloatArray stored(0, static_cast<std::int32_t>(depth.size()) - 1);
    for (std::size_t i = 0; i < depth.size(); ++i)
        stored(static_cast<std::int32_t>(i)) = -depth[i];
    out.SetLayout(stored, kst::fixture::Components({107, 109}));
    p.output_ = &out;
    p.depths_ = kst::fixture::Record(depth);
    return stored;
}

// Makes p's discrete and layered profiles of S into o, a record of the
// given width filled with 7 beforehand, and the same level by level into
// want; the caller sets p's number of layers.
template <class P>
void ProfilesBesideLevelByLevel(P& p, const FloatArray& classes, std::int32_t layers, const std::vector<float>& depth,
                                const std::vector<float>& S, std::size_t width, std::size_t b0, std::size_t b1,
                                FloatArray& o, std::vector<float>& want) {
    p.profile_ = kst::fixture::Record(S);
    o = FloatArray(0, static_cast<std::int32_t>(width) - 1);
    o.Fill(7.0f);
    want.assign(width, 7.0f);
    p.DiscreteProfile(o);
    p.LayeredProfile(o);
    DiscreteLevelByLevel(p, depth, S, want.data() + b0);
    LayeredLevelByLevel(p, classes, layers, depth, S, want.data() + b1, -1);
}

} // namespace

// Profiles with missing stretches at their ends and inside, values that
// are not numbers or infinite, levels at equal depths (in the missing tail
// too), a depth that is not a number and lengths across the four-level
// steps combine, and make their discrete, layered and cross-coded layered
// profiles, as the level-by-level computations do, bit for bit.
TEST(CdiProfiles, ProfilesWithMissingStretchesAnswerAsLevelByLevel) {
    TempDir dir;
    // Runs prepared for 301 levels, the most the cases have.
    CdiRunner run, crossRun;
    run.values.depthResolution = 1;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    crossRun.values.depthResolution = 1;
    crossRun.values.mode = kCdiProcessCross;
    FloatArray crsClasses(1, 3);
    crsClasses(1) = 1;
    crsClasses(2) = 10;
    crsClasses(3) = 100;
    ASSERT_TRUE(crossRun.Start(dir.file("T.AMP"), dir.file("T.CRS"), std::make_unique<CrossProbe>(),
                               std::make_unique<xMCondCross>(crsClasses)));
    auto& cp = static_cast<CrossProbe&>(*crossRun.factory);
    FloatArray classes(1, 250);
    for (std::int32_t j = 1; j <= 250; ++j)
        classes(j) = 0.5f * std::pow(1.06f, static_cast<float>(j));
    p.SetConductivities(classes, 250);
    cp.SetConductivities(classes, 250);
    const float M = kMissing, nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    // Profiles over n levels: a rise with a break, then a missing tail
    // from `present` on, with marks at given levels.
    auto profile = [&](int n, int present, std::vector<std::pair<int, float>> marks) {
        std::vector<float> S(static_cast<std::size_t>(n), M);
        for (int i = 0; i < std::min(n, present); ++i)
            S[static_cast<std::size_t>(i)] = 40.0f * static_cast<float>(i) + (i > present / 2 ? 300.0f : 0.0f) +
                                             static_cast<float>((i * 37) % 11);
        for (const auto& [i, v] : marks)
            if (i >= 0 && i < n)
                S[static_cast<std::size_t>(i)] = v;
        return S;
    };
    int checked = 0;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 37, 301}) {
        std::vector<std::vector<float>> depthLists = {EvenDepths(n, 1.0f), EvenDepths(n, 10.0f), EvenDepths(n, 0.75f)};
        std::vector<float> repeated = EvenDepths(n, 2.0f), broken = EvenDepths(n, 3.0f);
        if (n > 3) {
            repeated[static_cast<std::size_t>(n - 2)] = repeated[static_cast<std::size_t>(n - 3)];
            broken[static_cast<std::size_t>(n - 2)] = nan;
        }
        depthLists.push_back(repeated);
        depthLists.push_back(broken);
        const std::vector<std::vector<float>> profiles = {
            profile(n, n, {}),
            profile(n, n / 3 + 1, {}),
            profile(n, n - 1, {{1, M}}),
            profile(n, 0, {}),
            profile(n, n / 2, {{0, M}, {3, nan}}),
            profile(n, 2 * n / 3, {{2, inf}, {5, -inf}, {6, 0.0f}}),
            profile(n, n, {{n - 1, M}, {n - 2, M}, {n - 5, M}}),
        };
        for (const std::vector<float>& depth : depthLists)
            for (std::size_t a = 0; a < profiles.size(); ++a)
                for (std::int32_t layers : {1, 3, 8}) {
                    SCOPED_TRACE(testing::Message() << n << " levels, depth step " << (n > 1 ? depth[1] : 0.0f)
                                                    << ", profile " << a << ", layers " << layers);
                    const std::vector<float>& S = profiles[a];
                    xMCond out;
                    const FloatArray stored = SetOutputAtDepths(p, out, depth);
                    p.layers_ = layers;
                    const std::size_t width = static_cast<std::size_t>(out.GetRecordLength());
                    const std::size_t b0 = static_cast<std::size_t>(out.GetBlockStart(0)),
                                      b1 = static_cast<std::size_t>(out.GetBlockStart(1));

                    // Combined from two components, one of them missing
                    // from a third of the levels on.
                    std::vector<float> other = profile(n, n / 3, {{1, -4.0f}});
                    p.componentProfiles_ = {kst::fixture::Record(S), kst::fixture::Record(other)};
                    p.profile_ = kst::fixture::Record(S);
                    p.CombineProfiles();
                    std::vector<float> combined(static_cast<std::size_t>(n));
                    CombineLevelByLevel({S, other}, {p.GetWeights()(107), p.GetWeights()(109)}, combined);
                    EXPECT_EQ(std::memcmp(p.GetProfile().GetData(), combined.data(), combined.size() * 4), 0) << "combined";

                    FloatArray o;
                    std::vector<float> want;
                    ProfilesBesideLevelByLevel(p, classes, layers, depth, S, width, b0, b1, o, want);
                    EXPECT_EQ(std::memcmp(o.GetData(), want.data(), width * 4), 0) << "discrete and layered";

                    xMCondCross crs(classes);
                    crs.SetLayout(stored, kst::fixture::Components({107, 109}));
                    cp.SetOutputFile(&crs);
                    cp.depths_ = kst::fixture::Record(depth);
                    cp.profile_ = kst::fixture::Record(S);
                    cp.layers_ = layers;
                    const std::size_t crsWidth = static_cast<std::size_t>(crs.GetRecordLength());
                    FloatArray co(0, static_cast<std::int32_t>(crsWidth) - 1);
                    co.Fill(3.0f);
                    std::vector<float> codes(crsWidth, 3.0f);
                    cp.LayeredCode(co, 0);
                    cp.LayeredCode(co, 1);
                    const std::size_t c1 = static_cast<std::size_t>(crs.GetBlockStart(1));
                    LayeredLevelByLevel(cp, classes, layers, depth, S, codes.data() + c1, 0);
                    LayeredLevelByLevel(cp, classes, layers, depth, S, codes.data() + c1, 1);
                    EXPECT_EQ(std::memcmp(co.GetData(), codes.data(), crsWidth * 4), 0) << "cross codes";
                    ++checked;
                }
    }
    EXPECT_EQ(checked, 12 * 5 * 7 * 3);
}

// Gradients of any value (at and next to every edge, zeros of both signs,
// the least and the largest floats, infinities, values that are not
// numbers) land in the bins counting each on its own finds, in the
// histogram's counts and in a worker's list of bins.
TEST(CdiProfiles, GradientsOfAnyValueTakeTheBinsOfCountingEachAlone) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    FloatMatrix& h = run.histogram;
    const float inf = std::numeric_limits<float>::infinity();
    // The run's edges (a factor of 1.7 apart), then edges a thousandth
    // apart, several to a range of floats, with an infinite last one.
    std::vector<float> dense;
    for (int j = 0; j < 39; ++j)
        dense.push_back(1.0f + 0.001f * static_cast<float>(j));
    dense.push_back(inf);
    for (int set = 0; set < 2; ++set) {
        if (set == 1)
            for (std::int32_t j = 1; j <= 40; ++j)
                h(2, j) = dense[static_cast<std::size_t>(j - 1)];
        SCOPED_TRACE(set == 0 ? "the run's edges" : "dense edges");
        std::vector<float> xs = {0.0f,
                                 -0.0f,
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 inf,
                                 -inf,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 1e-30f,
                                 -3.5f};
        for (std::int32_t j = 1; j <= 40; ++j)
            for (float x : {h(2, j), std::nextafter(h(2, j), -inf), std::nextafter(h(2, j), inf), h(2, j) * 1.3f})
                xs.push_back(x);
        // Each gradient from a level at 0 to one at x a metre below it, the
        // pairs apart by a missing level.
        std::vector<float> S;
        for (float x : xs)
            S.insert(S.end(), {0.0f, x, kMissing});
        p.depths_ = FloatArray(0, static_cast<std::int32_t>(S.size()) - 1);
        for (std::int32_t i = 0; i < p.depths_.GetLength(); ++i)
            p.depths_(i) = static_cast<float>(i);
        p.profile_ = kst::fixture::Record(S);
        for (bool worker : {false, true}) {
            std::vector<std::int32_t> wantBins, gotBins;
            h.FillRow(1, 0.0f);
            p.bins_ = worker ? &wantBins : nullptr;
            for (float x : xs)
                p.CountInHistogram(x);
            std::vector<float> want, got;
            for (std::int32_t j = 1; j <= 40; ++j)
                want.push_back(h(1, j));
            h.FillRow(1, 0.0f);
            p.bins_ = worker ? &gotBins : nullptr;
            p.AccumulateGradientHistogram();
            for (std::int32_t j = 1; j <= 40; ++j)
                got.push_back(h(1, j));
            p.bins_ = nullptr;
            EXPECT_EQ(got, want) << "worker " << worker;
            EXPECT_EQ(gotBins, wantBins);
            const auto binsCounted = std::count_if(want.begin(), want.end(), [](float c) { return c > 0.0f; });
            EXPECT_GT(worker ? wantBins.size() : static_cast<std::size_t>(binsCounted), set == 0 ? 30u : 20u);
        }
    }
}

// A level's discrete class, for gradients at, next to and between the
// classes' values, outside them, at zeros of both signs, the least and
// largest floats, infinities and values that are not numbers, is the
// class ClassOf gives it, for lists with equal neighbours, one class or
// an infinite last one.
TEST(CdiProfiles, DiscreteClassesOfAnyGradientAreThoseOfClassOf) {
    TempDir dir;
    CdiRunner run;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> logClasses;
    for (int j = 0; j < 250; ++j)
        logClasses.push_back(0.01f * std::pow(1.07f, static_cast<float>(j)));
    // One level at depth 0 with a value, the next ones missing: its metres
    // from the middle of the first two are 1, so its gradient is its value.
    xMCond out;
    FloatArray stored(0, 3);
    for (int i = 0; i < 4; ++i)
        stored(i) = -2.0f * static_cast<float>(i);
    out.SetLayout(stored, kst::fixture::Components({107, 109}));
    p.output_ = &out;
    p.depths_ = FloatArray(0, 3);
    for (int i = 0; i < 4; ++i)
        p.depths_(i) = 2.0f * static_cast<float>(i);
    int valued = 0;
    for (const std::vector<float>& list : {logClasses, std::vector<float>{1, 10, 10, 10, 100}, std::vector<float>{5},
                                           std::vector<float>{-3, 0, 2, inf}}) {
        const std::int32_t K = static_cast<std::int32_t>(list.size());
        FloatArray classes(1, K);
        for (std::int32_t j = 1; j <= K; ++j)
            classes(j) = list[static_cast<std::size_t>(j - 1)];
        p.SetConductivities(classes, K);
        std::vector<float> xs = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(), inf, -inf, std::numeric_limits<float>::quiet_NaN()};
        for (float c : list)
            for (float x : {c, std::nextafter(c, -inf), std::nextafter(c, inf), c * 1.03f + 0.001f})
                xs.push_back(x);
        for (float x : xs) {
            if (x == kMissing)
                continue;
            p.profile_ = kst::fixture::Record({x, kMissing, kMissing, kMissing});
            FloatArray o(0, out.GetRecordLength() - 1);
            p.DiscreteProfile(o);
            const std::int32_t idx = p.ClassOf(x);
            const float want = idx == 0 ? kMissing : classes(idx);
            const float got = o(out.GetBlockStart(0));
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << K << " classes, x " << x << ": " << got << " against " << want;
            valued += idx != 0;
        }
    }
    EXPECT_GT(valued, 1000);
}

// Profiles whose levels take the same class or none for runs of every
// length from every place in a group of four, with gradients at, next to
// and between class values (zeros of both signs, the least floats,
// infinities, values that are not numbers, missing levels, a sum that
// reaches the missing value), and whose curvatures fall and rise in every
// pattern, make the discrete and layered profiles of the level-by-level
// computations, bit for bit.
TEST(CdiProfiles, LevelsTakenFourAtATimeAnswerAsLevelByLevel) {
    TempDir dir;
    CdiRunner run;
    run.values.depthResolution = 1;
    ASSERT_TRUE(run.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("T.CND"), std::make_unique<Probe>()));
    auto& p = static_cast<Probe&>(*run.factory);
    const float M = kMissing, nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity(), tiny = std::numeric_limits<float>::denorm_min();
    std::vector<float> logClasses;
    for (int j = 0; j < 250; ++j)
        logClasses.push_back(0.5f * std::pow(1.06f, static_cast<float>(j)));
    // A class of 0 keeps the sum at 0, so that a level's gradient is its
    // value over its metres exactly; one of kMissing makes the sum reach it.
    const std::vector<std::vector<float>> classLists = {
        logClasses, {-2, -1, 0, 0.5f, 1, 4}, {1, 10, 10, 10, 100}, {5}, {-3, 0, 2, inf}, {M, -3, 0, 2}, {tiny, 2 * tiny, 1}};
    std::uint32_t seed = 2024;
    auto random = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int checked = 0;
    for (const std::vector<float>& list : classLists) {
        const std::int32_t K = static_cast<std::int32_t>(list.size());
        FloatArray classes(1, 250);
        classes.Fill(list.back());
        for (std::int32_t j = 1; j <= K; ++j)
            classes(j) = list[static_cast<std::size_t>(j - 1)];
        p.SetConductivities(classes, K);
        // Gradients to aim at: every class value and its neighbours, the
        // middles of the classes, values outside them and special ones.
        std::vector<float> targets = {0.0f, -0.0f, tiny, -tiny, inf, -inf, nan, 1e30f, -1e30f, M};
        for (std::int32_t j = 1; j <= K; ++j) {
            const float c = classes(j);
            targets.insert(targets.end(), {c, std::nextafter(c, -inf), std::nextafter(c, inf)});
            if (j < K)
                targets.push_back(c + (classes(j + 1) - c) / 2.0f);
        }
        for (int n : {1, 2, 3, 5, 8, 13, 21, 40, 301}) {
            for (const std::vector<float>& depth : {EvenDepths(n, 1.0f), EvenDepths(n, 0.75f), EvenDepths(n, 3.0f)}) {
                for (int shape = 0; shape < 12; ++shape) {
                    // Runs of one target (the same class, mostly) of 1-9
                    // levels; some levels missing, or special values.
                    std::vector<float> S(static_cast<std::size_t>(n));
                    float acc = 0.0f;
                    float target = targets[random(static_cast<std::uint32_t>(targets.size()))];
                    for (int i = 0; i < n; ++i) {
                        if (random(1 + static_cast<std::uint32_t>(shape % 4) * 3) == 0)
                            target = targets[random(static_cast<std::uint32_t>(targets.size()))];
                        const std::uint32_t kind = random(40);
                        const float metres = i == 0 ? 0.0f : std::fabs(std::trunc(depth[static_cast<std::size_t>(i)] -
                                                                                  depth[static_cast<std::size_t>(i - 1)]));
                        float v = acc + target * (metres > 0.0f ? metres : 1.0f);
                        if (shape >= 8 && kind < 3)
                            v = kind == 0 ? M : kind == 1 ? nan : -inf;
                        S[static_cast<std::size_t>(i)] = v;
                        // Roughly the sum the levels make (the values need
                        // not take their targets' classes exactly).
                        if (v != M && metres > 0.0f && std::isfinite(v)) {
                            const std::int32_t idx = p.ClassOf((v - acc) / metres);
                            if (idx != 0)
                                acc += classes(idx) * metres;
                        }
                    }
                    xMCond out;
                    SetOutputAtDepths(p, out, depth);
                    const std::size_t width = static_cast<std::size_t>(out.GetRecordLength());
                    const std::size_t b0 = static_cast<std::size_t>(out.GetBlockStart(0)),
                                      b1 = static_cast<std::size_t>(out.GetBlockStart(1));
                    for (std::int32_t layers : {1, 3, 8}) {
                        SCOPED_TRACE(testing::Message() << K << " classes, " << n << " levels, depth step "
                                                        << (n > 1 ? depth[1] : 0.0f) << ", shape " << shape
                                                        << ", layers " << layers);
                        p.layers_ = layers;
                        FloatArray o;
                        std::vector<float> want;
                        ProfilesBesideLevelByLevel(p, classes, layers, depth, S, width, b0, b1, o, want);
                        EXPECT_EQ(std::memcmp(o.GetData() + b0, want.data() + b0, static_cast<std::size_t>(n) * 4), 0)
                            << "discrete";
                        EXPECT_EQ(std::memcmp(o.GetData(), want.data(), width * 4), 0) << "discrete and layered";
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_EQ(checked, 7 * 9 * 3 * 12 * 3);
}

// Records computed one after another, each component's profile in the
// component's own (which keeps the levels of the record before after its
// end), give the output records, profiles and histogram of computing them
// in the profile and copying it, whatever the records before: long and
// short profiles of either component in turn, amplitudes that are not
// numbers, rising or all zero, rotated records and missing altitudes. A
// record's components, whose table cells come from the components'
// columns, take the values and levels of each component computed on its
// own from the tables.
TEST(CdiRun, ComponentsComputedInTheirOwnProfilesAnswerAsCopied) {
    TempDir dir;
    AmpWriter w(kTaus);
    std::vector<FloatArray> records;
    for (int i = 0; i < 120; ++i) {
        AmpRecord rec;
        rec.altitude = 30.0f + static_cast<float>((i * 37) % 200);
        const float decay = 0.15f + 0.05f * static_cast<float>(i % 9);
        for (std::size_t j = 0; j < kTaus.size(); ++j) {
            rec.a109.push_back(0.3f * std::exp(-decay * static_cast<float>(j)));
            rec.a107.push_back((i % 4 == 1 ? 0.2f : -0.01f) * std::exp(-2.0f * decay * static_cast<float>(j)));
        }
        if (i % 11 == 3)
            rec.a109[4] = std::numeric_limits<float>::quiet_NaN();
        if (i % 13 == 5)
            std::fill(rec.a107.begin(), rec.a107.end(), 0.0f);
        if (i % 17 == 7)
            for (std::size_t j = 0; j < kTaus.size(); ++j)
                rec.a109[j] = 0.001f * static_cast<float>(j + 1);
        if (i % 19 == 9)
            rec.angles = {5.0f, 2.0f, -3.0f, 1.0f, 0.5f, 0.0f};
        if (i % 23 == 2)
            rec.altitude = kMissing;
        records.push_back(kst::fixture::Record(w.Row(rec)));
    }
    CdiRunner own, copied;
    own.values.depthResolution = 1;
    copied.values.depthResolution = 1;
    ASSERT_TRUE(own.Start(WriteAmp(dir, {AmpRecord{}}), dir.file("A.CND"), std::make_unique<Probe>()));
    ASSERT_TRUE(copied.Start(dir.file("T.AMP"), dir.file("B.CND"), std::make_unique<Probe>()));
    auto& a = static_cast<Probe&>(*own.factory);
    auto& b = static_cast<Probe&>(*copied.factory);
    // Component profiles numbered from 1 are not the profile's levels: the
    // profile is copied into them.
    for (FloatArray& p : b.componentProfiles_)
        p.SetFirst(1);
    const std::int32_t width = own.cnd->GetRecordLength();
    int valued = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        FloatArray ra = records[i], rb = records[i];
        FloatArray oa(0, width - 1), ob(0, width - 1);
        std::copy_n(ra.GetData(), 7, oa.GetData());
        std::copy_n(rb.GetData(), 7, ob.GetData());
        ASSERT_TRUE(a.ProcessRecord(ra, oa));
        ASSERT_TRUE(b.ProcessRecord(rb, ob));
        EXPECT_EQ(std::memcmp(oa.GetData(), ob.GetData(), static_cast<std::size_t>(width) * 4), 0) << "record " << i;
        EXPECT_EQ(std::memcmp(a.GetProfile().GetData(), b.GetProfile().GetData(),
                              static_cast<std::size_t>(a.GetProfile().GetLength()) * 4),
                  0)
            << "record " << i;
        for (std::int32_t l = 0; l < a.GetProfile().GetLength(); ++l)
            valued += a.GetProfile().GetData()[l] != kMissing;
        FloatArray rc = records[i];
        for (std::size_t k = 0; k < a.GetInputComponents().size(); ++k) {
            FloatArray oc(0, width - 1);
            std::copy_n(rc.GetData(), 7, oc.GetData());
            b.profile_.Fill(0.0f);
            b.ProcessComponent(rc, oc, a.GetInputComponents()[k]);
            for (std::int32_t j : {7, 8, 9, 10, 11, 12, 14})
                EXPECT_EQ(a.componentRecords_[k](j), oc(j)) << "record " << i << ", component " << k << ", item " << j;
            const std::int32_t end = a.componentEnds_[k];
            EXPECT_EQ(std::memcmp(a.componentProfiles_[k].GetData(), b.GetProfile().GetData(), static_cast<std::size_t>(end) * 4), 0)
                << "record " << i << ", component " << k;
            for (std::int32_t l = end; l < b.GetProfile().GetLength(); ++l)
                EXPECT_EQ(b.GetProfile().GetData()[l], kMissing) << "record " << i << ", component " << k << ", level " << l;
        }
    }
    for (std::int32_t j = 1; j <= 40; ++j)
        EXPECT_EQ(own.histogram(1, j), copied.histogram(1, j)) << j;
    EXPECT_GT(valued, 2000);
}
