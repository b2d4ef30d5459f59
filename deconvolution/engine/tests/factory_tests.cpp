/*
 * Runs the fit factory end to end on synthetic surveys. Decays built from known tau amplitudes are
 * written to a BIN, every line is passed through ProcessLine into an AMP, and the AMP is read back
 * and compared with what went in. Two tests call static helpers of the factory directly, for
 * number formatting and for vector sums. The later tests take a one-thread or fresh-factory run as
 * reference and ask for identical files, notices, reports and misfits at other thread counts,
 * after a stop, or with a reused factory. A layout must be defined before records are made, and
 * the AMP committed before it is read.
 */
#include "deconvolution/engine/xFitFactory.h"

#include "FitterSystems.h"
#include "core/xCommands.h"
#include "core/xEventPump.h"
#include "core/xReport.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "DemoDescriptor.h"
#include "sysdesc/xEMDesc.h"
#include "testsupport.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

using kst::test::TempDir;

namespace {

constexpr std::int32_t kX = 107, kZ = 109;   // TzRx, TzRz of the demo system
// With four taus the shared basis spans 0.02, 0.2, 2 and 20. The windows give each component 20
// consecutive channels in a record.
constexpr int kWin = 20, kTaus = 4;

// The demo project's descriptor: two components of 20 windows.
xEMDesc& Descriptor() { return kst::fit::DemoDescriptor(); }

// The raw basis and the per-tau factors its normalised rows were divided by.
struct Basis {
    FloatMatrix raw = kst::fit::ExponentialBasis(kTaus, kWin);
    // The factors are powers of two, so dividing an ordinary float by one changes only its
    // exponent and adds no rounding to the tables.
    std::vector<float> factors{2.0f, 0.5f, 4.0f, 1.0f};

    // Gives the factory the normalised rows with their divisors, while the decays are built from
    // the raw rows. A fit must therefore undo the factor to return the true amplitude: for tau 1
    // an amplitude of 0.5 on the raw row is 1.0 on the row divided by 2, and dividing by the
    // factor 2 gives 0.5 again.
    xFitFactory::Tables Tables() const {
        xFitFactory::Tables t;
        t.basis = raw;
        for (int j = 1; j <= kTaus; ++j)
            for (int i = 1; i <= kWin; ++i) t.basis(j, i) = raw(j, i) / factors[j - 1];
        t.factors = FloatArray(1, kTaus);
        for (int j = 1; j <= kTaus; ++j) t.factors(j) = factors[j - 1];
        t.primary = FloatArray(1, kWin);
        t.primaryScale = 1.0f;
        return t;
    }
    // Uses the raw rows, so the amplitudes passed in are the ones the AMP should hold. The copy
    // moves the values from an array counted from 1 to a vector counted from 0.
    std::vector<float> Decay(const std::vector<double>& a) const {
        FloatArray d = kst::fit::Decay(raw, a);
        return {d.GetData(), d.GetData() + kWin};
    }
};

// A record: FID, east, north, z, altitude, distance, 20 TzRx, 20 TzRz, the
// orientation items.
using Record = std::vector<float>;
struct Line {
    std::int32_t number;
    std::vector<Record> records;
};

// The bin needs its layout first, since the record length and first channels come from it. Items
// not set here stay 0. When the bin has no TzRx, x is ignored and may be empty; otherwise x and z
// are copied whole, so neither may be longer than its component's channels. The distance is ten
// times the FID, which lets a test check that both are carried over.
Record MakeRecord(const xMData& bin, float fid, const std::vector<float>& x, const std::vector<float>& z) {
    Record r(bin.xMFile::GetRecordLength(), 0.0f);
    r[0] = fid;
    r[4] = 120.0f;
    r[5] = fid * 10.0f;
    if (bin.HasComponent(kX)) std::copy(x.begin(), x.end(), r.begin() + bin.GetFirstChannel(kX));
    std::copy(z.begin(), z.end(), r.begin() + bin.GetFirstChannel(kZ));
    return r;
}

// Both components, or (withX false) TzRz alone.
void DefineBin(xMData& bin, bool withX = true) {
    xTRClasf c;
    c.Fill(0);
    c.Entry(kX) = withX ? 1 : 0;
    c.Entry(kZ) = 1;
    bin.DefineUniformLayout(kWin, c, 0);
}

// The header is written twice: first so that the lines are placed after it, then again once the
// ranges of all lines have been gathered. The ASSERT on opening returns from this helper only, and
// the calling test runs on.
void WriteBin(const std::string& path, const std::vector<Line>& lines, bool withX = true) {
    xMData bin;
    DefineBin(bin, withX);
    bin.SetPath(path.c_str());
    ASSERT_TRUE(bin.OpenForOutput());
    bin.WriteHeader();
    for (const Line& l : lines) {
        xMLine line(&bin);
        line.Create(bin.SeekToEnd(), bin.xMFile::GetRecordLength(), 0, 0);
        line.SetLineNumber(l.number);
        line.SetState(1);
        for (const Record& r : l.records) {
            // Record arrays count from 0, unlike the data and amplitude arrays of the fit, so the
            // last index is the size less one.
            FloatArray rec(0, static_cast<int>(r.size()) - 1);
            std::copy(r.begin(), r.end(), rec.GetData());
            line.UpdateRanges(rec);
            line.AppendRow(&rec);
        }
        line.Flush();
        bin.UpdateRanges(line);
    }
    bin.WriteHeader();
    bin.Close();
}

// The tests fill this by position, as in {128, 1, "", nullptr}, so the order of the fields
// matters. An empty report path means no report is set up, and an empty function is not called.
struct RunOptions {
    std::int32_t algorithm = 128;
    std::int32_t normalization = 1;
    std::string report;
    std::function<void(xFitFactory&)> configure;
    // When set: after the last line, changes the settings of the same
    // factory, which then fits every line again into the same AMP.
    std::function<void(xFitFactory&)> again = nullptr;
};

// Fits every line of the BIN into a new AMP; answers the AMP's lines as
// records.
std::vector<std::vector<Record>> FitSurvey(const std::string& binPath, const std::string& ampPath, const Basis& basis,
                                     const RunOptions& o, CBoss* owner = nullptr, xFitFactory** seen = nullptr,
                                     std::vector<float>* work = nullptr, xFitFactory* given = nullptr) {
    // The checks here are EXPECT, as a function that returns a value cannot use ASSERT. A failed
    // step is recorded and the run continues.
    xMData bin;
    EXPECT_TRUE(bin.OpenPath(binPath.c_str()));
    EXPECT_TRUE(bin.ReadHeader());
    xMAmp amp;
    FloatArray taus(0, kTaus - 1);
    // These taus go into the AMP's layout only. The fit takes its basis from the tables, so the
    // values need not match the taus the decays were built with, but their number must.
    for (int j = 0; j < kTaus; ++j) taus(j) = 0.001f * (j + 1);
    amp.DefineLayout(bin.GetComponents(), taus, FloatMatrix(1, 1), FloatMatrix(1, 1));
    amp.CopyHeaderFrom(bin);
    amp.SetPath(ampPath.c_str());
    EXPECT_TRUE(amp.OpenForReplace());
    amp.WriteHeader();

    xFitFactory own(owner);
    // A factory given with its fitters made goes on as it is.
    xFitFactory& f = given ? *given : own;
    // Without a given factory this points at the local one, so the pointer may be used only until
    // the function returns.
    if (seen) *seen = &f;
    // A factory that already has fitters skips this whole block: its tables and settings stay as
    // they are, and the algorithm, normalisation and configure function in the options have no
    // effect. The configure function runs after the defaults, so it can override them, and before
    // CreateFitters, so the fitters are made with its settings.
    if (f.FitterCount() == 0) {
        f.SetDescriptor(&Descriptor());
        f.SetTables(kX, basis.Tables());
        f.SetTables(kZ, basis.Tables());
        f.SetNormalization(o.normalization, 1);
        f.SetAlgorithm(o.algorithm);
        f.SetTolerance(1e-4f);
        f.SetConstraints(0.0f, 1.0f, 0.0f, 0.0f);
        if (o.configure) o.configure(f);
        EXPECT_TRUE(f.CreateFitters());
    }
    if (!o.report.empty()) {
        f.SetReportPath(o.report);
        // The temporary stream truncates any earlier report and closes at the end of the
        // statement, so the header is on disk before the factory adds its first line.
        std::ofstream(o.report) << xFitFactory::FitAverageHeader(bin, Descriptor());
    }
    xMLine in(&bin);
    bin.Rewind();
    // The header was already read above. Rewinding returns to the start of the file, so it is read
    // again to bring the position to the first line.
    bin.ReadHeader();
    xMLine out(&amp);
    // Turns false when ProcessLine does, for example after a stop. That ends the walk and also
    // leaves out the second one.
    bool whole = true;
    while (whole && bin.ReadNextLine(in)) whole = f.ProcessLine(in, out);
    if (whole && o.again) {
        o.again(f);
        bin.Rewind();
        bin.ReadHeader();
        while (bin.ReadNextLine(in))
            if (!f.ProcessLine(in, out)) break;
    }
    // The matrix is copied while the factory still exists, since the local one is gone when this
    // function returns.
    if (work) work->assign(f.GetWorkMatrix().GetData(), f.GetWorkMatrix().GetData() + f.GetWorkMatrix().GetNRows() * f.GetWorkMatrix().GetNCols());
    amp.WriteHeader();
    // The AMP was opened as a replacement, so it must be committed before it is opened by its path
    // below. Reading it through a new object tests what the file holds, not what is left in
    // memory.
    EXPECT_TRUE(amp.CommitReplace());

    std::vector<std::vector<Record>> result;
    xMAmp back;
    EXPECT_TRUE(back.OpenPath(ampPath.c_str()));
    xMLine line(&back);
    while (back.ReadNextLine(line)) {
        result.emplace_back();
        for (int r = line.GetRowFirst(); r <= line.GetRowLast(); ++r) {
            const FloatArray& row = *line.RowAt(r);
            result.back().emplace_back(row.GetData(), row.GetData() + row.GetLength());
        }
    }
    return result;
}

// Asks the AMP class where each component's amplitudes begin, using the same components and taus
// as FitSurvey. The channels hold only for surveys with both components.
struct Layout {
    int ampX, ampZ;
    Layout() {
        xMAmp amp;
        xTRClasf c;
        c.Fill(0);
        c.Entry(kX) = c.Entry(kZ) = 1;
        amp.DefineLayout(c, FloatArray(0, kTaus - 1), FloatMatrix(1, 1), FloatMatrix(1, 1));
        ampX = amp.GetFirstChannel(kX);
        ampZ = amp.GetFirstChannel(kZ);
    }
};

// Sets the scale for a tolerance relative to the whole set of amplitudes, so that taus with a true
// amplitude of 0 get a usable bound too. It is 0 for an empty vector.
double Largest(const std::vector<double>& a) {
    double m = 0;
    for (double v : a) m = std::max(m, std::fabs(v));
    return m;
}

} // namespace

// The report's numbers are the characters printf's "%13.4e" writes: both
// signs of 0, infinity and NaN, denormals, the largest float, values whose
// fifth digit is a tie, and floats of every exponent.
TEST(FitFactory, ReportNumbersAreWhatPrintfWrites) {
    // 1.03125 is exact in binary and lies halfway between 1.0312 and 1.0313, so it shows how ties
    // are rounded. 9.99995f and 99999.5f carry through all their digits into the next power of
    // ten.
    std::vector<float> values{0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN(), 1.03125f, -1.03125f, 9.99995f, 99999.5f,
                              1e-45f, -1.5e-40f, 1.17549435e-38f, 3.4028235e38f, -3.4028235e38f, 1.0f};
    std::uint32_t seed = 3;
    // Exponent field 0 gives zeros and denormals, and 255 gives infinities and NaN, so the loop
    // needs no separate cases for them.
    for (std::uint32_t e = 0; e < 256; ++e)
        for (int k = 0; k < 40; ++k) {
            seed = seed * 1664525u + 1013904223u;
            // Mantissas ending in many zeros half the time: decimal ties.
            const std::uint32_t mantissa = (k % 2 ? seed : seed & ~0x3FFu) & 0x7FFFFFu;
            // The sign follows k in pairs and the mantissa kind alternates with k, so all four
            // combinations occur ten times per exponent: k = 0 is positive with ten low bits
            // cleared, 1 positive and full, 2 negative and cleared, 3 negative and full.
            const std::uint32_t bits = (k % 4 < 2 ? 0u : 0x80000000u) | (e << 23) | mantissa;
            float v;
            std::memcpy(&v, &bits, sizeof v);
            values.push_back(v);
        }
    std::string got, want;
    for (float v : values) {
        xFitFactory::AppendReportNumber(got, v);
        // The value is widened to double without loss on its way into snprintf. The texts are
        // joined without a separator, so a wrong width shows up in the comparison as well as a
        // wrong digit.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%13.4e", v);
        want += buf;
    }
    EXPECT_EQ(got, want);
}

// The writing thread's sums on wide vectors keep the bits of one element
// at a time: column sums and running means over every length up to four
// wide vectors and their tails, with NaN, infinities, both zeros,
// denormals and the largest floats among the values and the sums.
TEST(FitFactory, LineSumsOnWideVectorsKeepTheBitsOfOneElementAtATime) {
    const float inf = std::numeric_limits<float>::infinity();
    // The remainders by 11 below index this array, so they must change with its length.
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -inf, inf, 0.0f, -0.0f, 1e-41f, -3e-39f,
                              3.4e38f, -3.4e38f, 1.0f, -2.5f};
    std::uint32_t seed = 9;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    // Compares bytes because == would treat a NaN as unequal to itself and -0 as equal to +0.
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };
    for (int n = 0; n <= 37; ++n) {
        SCOPED_TRACE(n);
        for (int round = 0; round < 8; ++round) {
            std::vector<float> v(static_cast<std::size_t>(n));
            std::vector<double> start(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                const std::uint32_t r = next();
                v[static_cast<std::size_t>(i)] = r % 5 == 0 ? specials[r % 11] : static_cast<float>(r % 20011) * 0.37f - 3.0e3f;
                start[static_cast<std::size_t>(i)] = next() % 7 == 0 ? static_cast<double>(specials[next() % 11])
                                                                     : static_cast<double>(next() % 1000) * 1.25e-3;
            }
            // Stands for how many values the mean already covers. With index 1, a mean of 0.5 and
            // a new value of -2, the fold gives (0.5 * 1 + 2) / 2 = 1.25.
            const double index = static_cast<double>(round * 37 + n);
            std::vector<double> plain = start, base = start, wide = start;
            for (int i = 0; i < n; ++i) plain[static_cast<std::size_t>(i)] += v[static_cast<std::size_t>(i)];
            // The sums are written in place, so each path starts from its own copy of the same
            // start values. The last argument chooses between the plain path and the wide one.
            xFitFactory::AddColumnSums(base.data(), v.data(), n, false);
            xFitFactory::AddColumnSums(wide.data(), v.data(), n, true);
            EXPECT_TRUE(same(plain, base));
            EXPECT_TRUE(same(plain, wide));
            plain = start, base = start, wide = start;
            for (int i = 0; i < n; ++i) {
                double& c = plain[static_cast<std::size_t>(i)];
                c = (c * index + std::fabs(v[static_cast<std::size_t>(i)])) / (index + 1.0);
            }
            xFitFactory::FoldRunningMeans(base.data(), v.data(), n, index, false);
            xFitFactory::FoldRunningMeans(wide.data(), v.data(), n, index, true);
            EXPECT_TRUE(same(plain, base));
            EXPECT_TRUE(same(plain, wide));
        }
    }
}

TEST(FitFactory, SyntheticSurveyComesBackAsItsTauAmplitudes) {
    TempDir dir;
    Basis basis;
    xMData layout;
    DefineBin(layout);
    const Layout amp;
    // Two lines; each record's TzRx and TzRz decays of known amplitudes, of
    // either polarity.
    std::vector<Line> lines;
    std::vector<std::vector<std::pair<std::vector<double>, std::vector<double>>>> truth;
    for (int l = 0; l < 2; ++l) {
        lines.push_back({1000 + 10 * l, {}});
        truth.emplace_back();
        for (int r = 0; r < 12; ++r) {
            // Some amplitudes are 0, so the fit must also keep signal out of the taus that have
            // none.
            std::vector<double> ax{0.5 + 0.1 * r, 0.0, 1.0, 0.2}, az{0.0, 2.0 - 0.1 * r, 0.0, 0.7};
            // The two components change sign on different cycles, so a record may have either one
            // negated, both or neither. In the first line, record 1 negates TzRx only, record 2
            // TzRz only and record 10 both.
            if ((r + l) % 3 == 1)
                for (double& v : ax) v = -v;
            if (r % 4 == 2)
                for (double& v : az) v = -v;
            truth.back().push_back({ax, az});
            lines.back().records.push_back(MakeRecord(layout, float(r), basis.Decay(ax), basis.Decay(az)));
        }
    }
    const std::string bin = dir.file("s.bin");
    WriteBin(bin, lines);
    for (std::int32_t algorithm : {128, 2048}) {
        for (std::int32_t norm : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "algorithm " << algorithm << " normalisation " << norm);
            auto got = FitSurvey(bin, dir.file("s.amp"), basis, {algorithm, norm, "", nullptr});
            ASSERT_EQ(got.size(), 2u);
            for (int l = 0; l < 2; ++l) {
                ASSERT_EQ(got[l].size(), 12u);
                for (int r = 0; r < 12; ++r) {
                    const Record& rec = got[l][r];
                    EXPECT_EQ(rec[0], float(r));
                    EXPECT_EQ(rec[5], r * 10.0f);
                    EXPECT_LT(rec[6], 1e-4);   // the mean misfit
                    // The bound follows the largest amplitude of the component. In record 0 that
                    // is 1.0 for TzRx and 2.0 for TzRz, so the four taus must agree within 0.001
                    // and 0.002.
                    for (auto [col, a] : {std::pair{amp.ampX, truth[l][r].first}, {amp.ampZ, truth[l][r].second}})
                        for (int t = 0; t < kTaus; ++t)
                            EXPECT_NEAR(rec[col + t], a[t], 1e-3 * Largest(a)) << "line " << l << " rec " << r;
                }
            }
        }
    }
}

TEST(FitFactory, ScaledAndNegatedDecaysGiveScaledAndNegatedAmplitudes) {
    TempDir dir;
    Basis basis;
    xMData layout;
    DefineBin(layout);
    const Layout amp;
    std::mt19937 gen(2);
    // With noise the decay is no exact sum of basis rows, so there are no true amplitudes to
    // compare with. The test checks only how the three records relate to each other.
    FloatArray noisy = kst::fit::NoisyDecay(basis.raw, gen, 0.02);
    std::vector<float> d(noisy.GetData(), noisy.GetData() + kWin), kd = d, nd = d;
    for (float& v : kd) v *= 3.0f;
    for (float& v : nd) v = -v;
    const std::string bin = dir.file("k.bin");
    WriteBin(bin, {{1, {MakeRecord(layout, 0, d, d), MakeRecord(layout, 1, kd, kd), MakeRecord(layout, 2, nd, nd)}}});
    for (std::int32_t algorithm : {2, 16, 32, 128, 2048}) {
        SCOPED_TRACE(algorithm);
        auto got = FitSurvey(bin, dir.file("k.amp"), basis, {algorithm, 1, "", nullptr});
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0].size(), 3u);
        for (int col : {amp.ampX, amp.ampZ}) {
            for (int t = 0; t < kTaus; ++t) {
                const float a = got[0][0][col + t];
                // The added 1 keeps the bound from vanishing for amplitudes near 0. For a = 2 it
                // is 3e-4, and the tripled record is allowed three times that.
                const float tol = 1e-4f * (1.0f + std::fabs(a));
                EXPECT_NEAR(got[0][1][col + t], 3.0f * a, 3 * tol);
                // This algorithm gives no negative amplitudes. The decay is positive and so are
                // the basis rows, so for its negated copy the best amplitudes it can choose are
                // all 0.
                if (algorithm == 16) {
                    EXPECT_GE(a, 0.0f);
                    EXPECT_EQ(got[0][2][col + t], 0.0f);
                } else {
                    EXPECT_NEAR(got[0][2][col + t], -a, tol);
                }
            }
        }
    }
}

TEST(FitFactory, NonFiniteChannelsGiveZeroAmplitudesAndNoCodeLeavesNaN) {
    TempDir dir;
    Basis basis;
    xMData layout;
    DefineBin(layout);
    const Layout amp;
    std::vector<float> good = basis.Decay({1, 0, 0.5, 0}), bad = good;
    bad[3] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> zero(kWin, 0.0f);
    const std::string bin = dir.file("n.bin");
    // Record 0 has a NaN in TzRx beside a good TzRz, which must still be fitted as usual. Record 1
    // is all zero, so its peak cannot serve as a divisor.
    WriteBin(bin, {{1, {MakeRecord(layout, 0, bad, good), MakeRecord(layout, 1, zero, zero)}}});
    // Normalisation 4 (storable, not offered) leaves the data unscaled.
    for (std::int32_t norm : {1, 4}) {
        auto got = FitSurvey(bin, dir.file("n.amp"), basis, {128, norm, "", nullptr});
        ASSERT_EQ(got[0].size(), 2u);
        for (int t = 0; t < kTaus; ++t) {
            EXPECT_EQ(got[0][0][amp.ampX + t], 0.0f);
            EXPECT_NEAR(got[0][0][amp.ampZ + t], (std::vector<float>{1, 0, 0.5, 0})[t], 1e-3);
        }
        // Covers the whole record, including the copied items and the misfit, not just the
        // amplitudes.
        for (const Record& r : got[0])
            for (float v : r) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(FitFactory, FitAverageReportHasTheHeaderAndEachLinesAverageFit) {
    TempDir dir;
    Basis basis;
    xMData layout;
    DefineBin(layout);
    // Every record the same: the average is that decay; the basis's second
    // tau reproduces it exactly.
    const std::vector<double> a{0.0, 2.0, 0.0, 0.0};
    std::vector<float> x = basis.Decay(a), z = basis.Decay({0, 0, 0, 0.5});
    const std::string bin = dir.file("f.bin");
    WriteBin(bin, {{7, {MakeRecord(layout, 0, x, z), MakeRecord(layout, 1, x, z)}},
                   {8, {MakeRecord(layout, 5, x, z)}}});
    const std::string report = dir.file("FIT_AVERAGE.TXT");
    FitSurvey(bin, dir.file("f.amp"), basis, {128, 1, report, nullptr});

    std::string expected = "         line";
    // Each caption is 13 characters wide, like the line number and the "%13.4e" values below it,
    // so the columns line up.
    for (const char* c : {"TzRx", "TzRz"})
        for (int k = 1; k <= kWin; ++k) expected += kst::Format("    A(%s)%2d", c, k);
    expected += "\n             ";
    for (const char* c : {"TzRx", "TzRz"})
        for (int k = 1; k <= kWin; ++k) expected += kst::Format("    F(%s)%2d", c, k);
    expected += "\n";
    for (int line : {7, 8}) {
        std::string values;
        for (const auto* decay : {&x, &z}) {
            // The report gives decays divided by their own peak. The amplitudes 2.0 and 0.5
            // therefore cancel out, and both components start with 1.0000e+00. The data row and
            // the fitted row are expected to print the same text.
            float mx = 0;
            for (float v : *decay) mx = std::max(mx, std::fabs(v));
            for (float v : *decay) values += kst::Format("%13.4e", v / mx);
        }
        expected += kst::Format("%13d", line) + values + "\n             " + values + "\n";
    }
    EXPECT_EQ(kst::test::ReadText(report), expected);
}

TEST(FitFactory, StepsPauseRepeatAndBackWithAScriptedPump) {
    TempDir dir;
    Basis basis;
    xMData layout;
    DefineBin(layout);
    std::vector<float> x = basis.Decay({1, 0, 0, 0});
    Line line{3, {}};
    for (int r = 0; r < 4; ++r) line.records.push_back(MakeRecord(layout, float(r), x, x));
    const std::string bin = dir.file("p.bin");
    WriteBin(bin, {line});

    // The owner records which record every notice speaks of.
    struct Owner : CBoss {
        // Filled in by the configure function, because FitSurvey creates the factory itself.
        // Notices sent while lines are fitted can then ask it for the current record.
        xFitFactory* f = nullptr;
        std::vector<std::string> log;
        BOOLEAN DoCommand(long cmd, void* data) override {
            if (cmd == 30021) log.push_back("rec " + std::to_string(int(f->GetCurrentFidPtr()[0])));
            if (cmd == 30002) log.push_back("monitor");
            if (cmd == kFactoryStepNotice) log.push_back(*static_cast<std::int32_t*>(data) > 0 ? "+1" : "-1");
            return TRUE;
        }
    } owner;
    // Both are static because the pump is a lambda without captures and could not reach local
    // variables.
    static std::vector<std::int32_t> script;
    static xFitFactory* factory = nullptr;
    // Each pump runs the next scripted action: a flag set on the factory.
    script = {xPrsFactory::Pause, xPrsFactory::StepForward, xPrsFactory::StepBack, xPrsFactory::StepBack,
              xPrsFactory::Repeat, xPrsFactory::Run};
    kst::EventPump previous = kst::SetEventPump([](bool) {
        if (!script.empty() && factory) {
            // Takes one action per pump call. When the script is empty the pump does nothing and
            // the last state, Run, carries the walk to the end.
            factory->SetState(script.front());
            script.erase(script.begin());
        }
    });
    xvt::seam::ClearPosted();
    FitSurvey(bin, dir.file("p.amp"), basis,
        {128, 1, "", [&](xFitFactory& f) {
             factory = &f;
             owner.f = &f;
             f.SetMonitorComponent(kZ);
         }},
        &owner);
    // The factory ended with FitSurvey, so the earlier pump is put back and the pointer cleared
    // before anything else can pump events.
    kst::SetEventPump(previous);
    factory = nullptr;
    // Record 0; pause, then forward to 1; back to 0 with the message; back
    // again stays at 0; repeat fits 0 once more; run on to 1, 2, 3.
    const std::vector<std::string> expected{
        "monitor", "rec 0", "+1", "monitor", "rec 1", "-1", "monitor", "rec 0", "-1", "monitor", "rec 0",
        "monitor", "rec 0", "+1", "monitor", "rec 1", "+1", "monitor", "rec 2", "+1", "monitor", "rec 3", "+1"};
    // The repeat fits record 0 again without a step notice before it. A +1 also follows record 3,
    // so there is one such notice for every record passed, the last included.
    EXPECT_EQ(owner.log, expected);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Message),
              (std::vector<std::string>{"Can't step backwards. This is the first record of the line.",
                                        "Can't step backwards. This is the first record of the line."}));
}

// The fit on worker threads: the AMP, the fit average report, the record
// notices (with each record's component errors) and the cumulative misfit
// the run leaves are the same at 1, 2 and 8 threads, for every algorithm,
// with the primary-field term and noise-dependent weights, over lines
// longer and shorter than a unit of work; a stop mid-line leaves what a
// stop on one thread leaves.
namespace {

// The file is kept as raw bytes, so headers and ranges must match as well as amplitudes. The work
// values are compared with ==, under which a NaN would never match.
struct FitOutcome {
    std::vector<unsigned char> amp;
    std::string report;
    std::vector<std::string> notices;
    std::vector<float> work;
};

FitOutcome FitAtThreads(const std::string& bin, TempDir& dir, const Basis& basis, int threads, RunOptions o,
                        int stopAfter = 0) {
    // Lives until the function returns, so the thread setting covers the whole fit.
    kst::test::ThreadsSetting env(threads);
    struct Owner : CBoss {
        xFitFactory* f = nullptr;
        int stopAfter = 0, steps = 0;
        std::vector<std::string> log;
        BOOLEAN DoCommand(long cmd, void*) override {
            if (cmd == 30021) {
                // The errors are read while the notice is being handled, so a thread that has run
                // ahead must not change what the factory shows for this record.
                std::string s = "rec " + std::to_string(f->GetCurrentFidPtr()[0]);
                for (std::int32_t id = 101; id <= 109; ++id) s += " " + std::to_string(f->GetComponentErrors()(0, id));
                log.push_back(s);
            }
            // Steps count from 1, so a stopAfter of 0 never matches and the run goes to its end.
            // The state is set from inside the notice.
            if (cmd == kFactoryStepNotice && ++steps == stopAfter) f->SetState(xPrsFactory::Stop);
            return TRUE;
        }
    } owner;
    owner.stopAfter = stopAfter;
    FitOutcome r;
    // A copy is needed because o.configure is replaced next. Calling o.configure from the new
    // function would make it call itself.
    const auto configure = o.configure;
    o.configure = [&](xFitFactory& f) {
        owner.f = &f;
        if (configure) configure(f);
    };
    // Every run uses the same report and AMP names. FitSurvey starts both afresh, so the contents
    // are read into the outcome before the next run replaces them.
    o.report = dir.file("FIT_AVERAGE.TXT");
    FitSurvey(bin, dir.file("t.amp"), basis, o, &owner, nullptr, &r.work);
    r.amp = kst::test::ReadBytes(dir.file("t.amp"));
    r.report = kst::test::ReadText(o.report);
    r.notices = owner.log;
    return r;
}

std::string ThreadSurvey(TempDir& dir, const Basis& basis, const std::vector<int>& lengths = {300, 9, 3, 8, 257}) {
    xMData layout;
    DefineBin(layout);
    std::vector<Line> lines;
    std::uint32_t seed = 7;
    // Gives values from -0.5 up to but not including 0.5, out of bits 8 to 23 of the seed. The
    // seed is fixed, so the survey is the same each time.
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0 - 0.5;
    };
    float fid = 0;
    for (int length : lengths) {
        lines.push_back({1000 + static_cast<std::int32_t>(lines.size()) * 10, {}});
        for (int r = 0; r < length; ++r) {
            // Items in braces are evaluated from left to right, so the order of the noise draws is
            // fixed, and with it the file.
            std::vector<double> ax{0.5 + 0.3 * noise(), 0.1 * noise(), 1.0, 0.2 + noise()},
                az{noise(), 2.0 + noise(), 0.3 * noise(), 0.7};
            std::vector<float> x = basis.Decay(ax), z = basis.Decay(az);
            for (float& v : x) v += static_cast<float>(0.01 * noise());
            for (float& v : z) v += static_cast<float>(0.01 * noise());
            // Counts within each line: records 17, 67, 117 and so on get a NaN in TzRx. Lines of
            // 17 records or fewer have none.
            if (r % 50 == 17) x[3] = std::numeric_limits<float>::quiet_NaN();
            Record rec = MakeRecord(layout, fid, x, z);
            rec[4] = 60.0f + static_cast<float>(r % 40);
            lines.back().records.push_back(rec);
            // Runs on across lines, so a FID in a notice names one record of the whole survey.
            fid += 1;
        }
    }
    const std::string path = dir.file("t.bin");
    WriteBin(path, lines);
    return path;
}

} // namespace

TEST(FitThreads, EveryThreadCountWritesTheSameBytes) {
    TempDir dir;
    Basis basis;
    const std::string bin = ThreadSurvey(dir, basis);
    struct Case {
        const char* name;
        RunOptions options;
    };
    const std::vector<Case> cases = {
        {"PLS", {128, 1, "", nullptr}},
        {"SVD", {2048, 2, "", nullptr}},
        {"L1", {2, 1, "", nullptr}},
        {"PLS and SVD, primary term, noise weights", {32, 3, "", [](xFitFactory& f) {
             f.SetPrimaryFieldTerm(true, 0.0f);
             f.SetConstraints(0.1f, 1.2f, 0.5f, 0.0f);
             f.SetErrorWeighting(xComponentMatrices(), xErrorWeighting::NoiseDependent, 0.05f);
         }}},
        // The workers' copies kept from line to line must not outlive the
        // settings they were made with.
        {"PLS, then SVD and a constraint on the same factory", {128, 1, "", nullptr, [](xFitFactory& f) {
             // The settings come first and CreateFitters last, the same order as in FitSurvey.
             f.SetAlgorithm(2048);
             f.SetConstraints(0.1f, 1.2f, 0.5f, 0.0f);
             f.CreateFitters();
         }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FitOutcome one = FitAtThreads(bin, dir, basis, 1, c.options);
        // Makes sure there is a file of real size to compare, since two empty ones would also be
        // equal.
        ASSERT_GT(one.amp.size(), 500u * 40u);
        // The default lengths 300, 9, 3, 8 and 257 add up to 577 records, each with one notice. A
        // second walk doubles that.
        ASSERT_EQ(one.notices.size(), c.options.again ? 2 * 577u : 577u);
        for (int threads : {2, 8}) {
            SCOPED_TRACE(threads);
            const FitOutcome many = FitAtThreads(bin, dir, basis, threads, c.options);
            EXPECT_TRUE(many.amp == one.amp);
            EXPECT_EQ(many.report, one.report);
            EXPECT_EQ(many.notices, one.notices);
            EXPECT_EQ(many.work, one.work);
        }
    }
}

// Long lines one after the other: the workers compute the next line's
// records while a line ends. The same bytes, notices and report at every
// thread count, with settings changed between walks; a stop in any line,
// at its first record or its last, leaves what one thread leaves.
TEST(FitThreads, LinesComputedAheadGiveTheSameBytesAndStops) {
    TempDir dir;
    Basis basis;
    const std::string bin = ThreadSurvey(dir, basis, {300, 257, 33, 40, 9, 64, 333, 129});
    const std::size_t records = 300 + 257 + 33 + 40 + 9 + 64 + 333 + 129;
    const RunOptions pls{128, 1, "", nullptr};
    const RunOptions twice{128, 1, "", nullptr, [](xFitFactory& f) {
                               f.SetAlgorithm(2048);
                               f.SetConstraints(0.1f, 1.2f, 0.5f, 0.0f);
                               f.CreateFitters();
                           }};
    for (const RunOptions& o : {pls, twice}) {
        const FitOutcome one = FitAtThreads(bin, dir, basis, 1, o);
        ASSERT_EQ(one.notices.size(), o.again ? 2 * records : records);
        for (int threads : {2, 8}) {
            SCOPED_TRACE(threads);
            const FitOutcome many = FitAtThreads(bin, dir, basis, threads, o);
            EXPECT_TRUE(many.amp == one.amp);
            EXPECT_EQ(many.report, one.report);
            EXPECT_EQ(many.notices, one.notices);
            EXPECT_EQ(many.work, one.work);
        }
    }
    // The lines end after 300, 557, 590, 630, 639, 703, 1036 and 1165 records. So 300, 557 and 639
    // stop on a line's last record, 301 on the first of the second line, and 560, 700 and 1035
    // inside a line.
    for (int stopAfter : {300, 301, 557, 560, 639, 700, 1035}) {
        SCOPED_TRACE(stopAfter);
        const FitOutcome one = FitAtThreads(bin, dir, basis, 1, pls, stopAfter);
        // A stop set in a step notice still lets one more record notice through. After 300 steps
        // that is the first record of the second line, which makes 301 notices.
        ASSERT_EQ(one.notices.size(), static_cast<std::size_t>(stopAfter) + 1);
        const FitOutcome many = FitAtThreads(bin, dir, basis, 8, pls, stopAfter);
        EXPECT_TRUE(many.amp == one.amp);
        EXPECT_EQ(many.report, one.report);
        EXPECT_EQ(many.notices, one.notices);
        EXPECT_EQ(many.work, one.work);
    }
}

// A factory that walks one file and then another of other components and
// channels fits the second file's records as a new factory does, whatever
// the thread count.
TEST(FitThreads, AFactoryWalkingAnotherFileFitsItsOwnComponents) {
    TempDir dir;
    Basis basis;
    const std::string both = ThreadSurvey(dir, basis, {300, 41});
    xMData layout;
    // Without TzRx the records are shorter, so a factory that kept the first file's channels would
    // read the wrong values.
    DefineBin(layout, false);
    std::vector<Line> lines{{3000, {}}, {3010, {}}};
    for (int r = 0; r < 150; ++r) {
        const std::vector<float> z = basis.Decay({0.2 + 0.01 * r, 1.0, 0.0, 0.3});
        // Puts records 0 to 99 in the first line and 100 to 149 in the second.
        lines[static_cast<std::size_t>(r / 100)].records.push_back(MakeRecord(layout, static_cast<float>(r), {}, z));
    }
    const std::string zOnly = dir.file("z.bin");
    WriteBin(zOnly, lines, false);
    const RunOptions pls{128, 1, "", nullptr};
    std::vector<unsigned char> fresh;
    {
        // The inner block ends this setting before the loop below makes its own.
        kst::test::ThreadsSetting env(1);
        FitSurvey(zOnly, dir.file("fresh.amp"), basis, pls);
        fresh = kst::test::ReadBytes(dir.file("fresh.amp"));
    }
    ASSERT_GT(fresh.size(), 150u * 4u * kTaus);
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        kst::test::ThreadsSetting env(threads);
        xFitFactory f;
        // The new factory has no fitters yet, so this call configures it. The next call finds them
        // in place and skips the setup, so the factory meets the second file with whatever it kept
        // from the first.
        FitSurvey(both, dir.file("both.amp"), basis, pls, nullptr, nullptr, nullptr, &f);
        FitSurvey(zOnly, dir.file("again.amp"), basis, pls, nullptr, nullptr, nullptr, &f);
        EXPECT_TRUE(kst::test::ReadBytes(dir.file("again.amp")) == fresh);
    }
}

TEST(FitThreads, StopMidLineLeavesWhatOneThreadLeaves) {
    TempDir dir;
    Basis basis;
    const std::string bin = ThreadSurvey(dir, basis);
    // The first line has 300 records and the next three 20 in all. So 1, 9 and 200 stop inside the
    // first line, while 320 stops on the last record of the fourth.
    for (int stopAfter : {1, 9, 200, 320}) {
        SCOPED_TRACE(stopAfter);
        const FitOutcome one = FitAtThreads(bin, dir, basis, 1, {128, 1, "", nullptr}, stopAfter);
        ASSERT_EQ(one.notices.size(), static_cast<std::size_t>(stopAfter) + 1);
        const FitOutcome many = FitAtThreads(bin, dir, basis, 8, {128, 1, "", nullptr}, stopAfter);
        EXPECT_TRUE(many.amp == one.amp);
        EXPECT_EQ(many.report, one.report);
        EXPECT_EQ(many.notices, one.notices);
        EXPECT_EQ(many.work, one.work);
    }
}
