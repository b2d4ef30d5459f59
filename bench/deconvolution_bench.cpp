// A whole line of the Deconvolution (5,000 records, two components of 20
// windows, positive least squares over 12 taus) read from a BIN file and
// written into an AMP file with the fit average report and the event pump,
// beside the kernel alone: the same records fitted by the same fitters from
// memory. Argument: records per line.
#include "BesideBaseline.h"

#include "core/xDoc.h"
#include "core/xEventPump.h"
#include "deconvolution/engine/xFitFactory.h"
#include "deconvolution/engine/xPLSTauFitter.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"
#include "xvt/xvt_seam.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

constexpr std::int32_t kX = 107, kZ = 109;
constexpr int kWin = 20, kTaus = 12;

// Rows are taus and columns are windows, both counted from 1. The same matrix generates the
// synthetic decays and is handed to both fitters, so the records are exact combinations of its
// rows apart from noise.
FloatMatrix Basis() {
    FloatMatrix b(1, kTaus, 1, kWin);
    for (int j = 1; j <= kTaus; ++j)
        for (int i = 1; i <= kWin; ++i) {
            // Logarithmic spacing: j = 1 gives 0.02 and j = 12 gives 0.02 * 1000 = 20, while t
            // runs from 0.05 to 10. The double() casts matter, since integer division would leave
            // every exponent but the last at 0.
            const double tau = 0.02 * std::pow(1000.0, (j - 1) / double(kTaus - 1));
            const double t = 0.05 * std::pow(200.0, (i - 1) / double(kWin - 1));
            b(j, i) = static_cast<float>(std::exp(-t / tau));
        }
    return b;
}

struct Survey {
    std::filesystem::path dir;
    xEMDesc desc;
    FloatMatrix basis = Basis();
    // Each entry holds 2 * kWin = 40 unscaled values, the same ones stored in the BIN file, so
    // both sides fit identical input.
    std::vector<std::vector<float>> decays;   // per record: TzRx then TzRz
    std::string bin, amp, report;

    explicit Survey(int records) {
        xvt::seam::Enable();
        // The process id keeps runs going on at the same time out of each other's directory, which
        // the destructor deletes whole.
        dir = std::filesystem::temp_directory_path() / ("kst-decon-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ifstream is(KST_DEMO_DSC, std::ios::binary);
        desc.ReadFrom(is);
        bin = (dir / "B.BIN").string();
        amp = (dir / "B.AMP").string();
        report = (dir / "FIT_AVERAGE.TXT").string();
        // The fixed seed makes the records repeat from run to run with the same standard library.
        std::mt19937 gen(3);
        std::uniform_int_distribution<int> pick(1, kTaus);
        std::normal_distribution<double> nd;
        xMData d;
        xTRClasf c;
        c.Fill(0);
        c.Entry(kX) = c.Entry(kZ) = 1;
        d.DefineUniformLayout(kWin, c, 0);
        d.SetPath(bin.c_str());
        d.OpenForOutput();
        d.WriteHeader();
        xMLine line(&d);
        line.Create(d.SeekToEnd(), d.xMFile::GetRecordLength(), 0, 0);
        line.SetLineNumber(1);
        line.SetState(1);
        FloatArray rec(0, d.xMFile::GetRecordLength() - 1);
        for (int r = 0; r < records; ++r) {
            std::vector<float> both;
            for (int comp = 0; comp < 2; ++comp) {
                std::vector<double> a(kTaus + 1, 0.0);
                // The picks may coincide and then add up: 4, 4, 9 gives a[4] = 1.0 and a[9] = 0.5.
                // The sum is 1.5 in any case.
                for (int k = 0; k < 3; ++k) a[pick(gen)] += 0.5;
                // Records 3, 13, 23 and so on are negative, in both components alike.
                const double sign = r % 10 == 3 ? -1.0 : 1.0;
                for (int i = 1; i <= kWin; ++i) {
                    double s = 0;
                    for (int j = 1; j <= kTaus; ++j) s += a[j] * basis(j, i);
                    both.push_back(static_cast<float>(sign * s * (1.0 + 0.02 * nd(gen))));
                }
            }
            rec.Fill(0.0f);
            rec(0) = float(r);
            rec(5) = 10.0f * r;
            std::copy(both.begin(), both.begin() + kWin, rec.GetData() + d.GetFirstChannel(kX));
            std::copy(both.begin() + kWin, both.end(), rec.GetData() + d.GetFirstChannel(kZ));
            line.UpdateRanges(rec);
            line.AppendRow(&rec);
            decays.push_back(both);
        }
        line.Flush();
        d.UpdateRanges(line);
        // The header is written a second time because the ranges gathered from the line are known
        // only now.
        d.WriteHeader();
        d.Close();
    }
    ~Survey() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the destructor.
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_LineBesideKernel(benchmark::State& state) {
    Survey s(static_cast<int>(state.range(0)));
    kst::SetEventPump([](bool) {});
    xFitFactory::Tables tables;
    tables.basis = s.basis;
    tables.factors = FloatArray(1, kTaus);
    tables.factors.Fill(1.0f);
    tables.primary = FloatArray(1, kWin);
    tables.primaryScale = 1.0f;

    // Files, descriptor tables and fitters are set up anew in each call, so their cost counts
    // towards the line and not towards the kernel.
    auto run = [&] {
        xMData bin;
        bin.OpenPath(s.bin.c_str());
        bin.ReadHeader();
        xMAmp amp;
        FloatArray taus(0, kTaus - 1);
        amp.DefineLayout(bin.GetComponents(), taus, FloatMatrix(1, 1), FloatMatrix(1, 1));
        amp.CopyHeaderFrom(bin);
        amp.SetPath(s.amp.c_str());
        amp.OpenForReplace();
        amp.WriteHeader();
        xFitFactory f;
        f.SetDescriptor(&s.desc);
        f.SetTables(kX, tables);
        f.SetTables(kZ, tables);
        f.SetNormalization(1, 1);
        f.SetAlgorithm(128);
        f.SetTolerance(1e-4f);
        f.SetConstraints(0.04f, 1.0f, 0.0f, 0.0f);
        f.CreateFitters();
        xMLine in(&bin), out(&amp);
        while (bin.ReadNextLine(in)) f.ProcessLine(in, out);
        amp.WriteHeader();
        amp.CommitReplace();
        // The fit average report as the Deconvolution process writes it:
        // whole, once the lines are done.
        const std::string text = xFitFactory::FitAverageHeader(bin, s.desc) + f.GetReportLines();
        WriteFileReplacing(s.report, text.data(), text.size());
    };
    xPLSTauFitter kernel;
    FloatArray ones(1, kWin), data(1, kWin), a(1, kTaus);
    ones.Fill(1.0f);
    // Tolerance and constraints must stay equal to those given to the factory in run, or the two
    // sides would solve different problems.
    kernel.SetTolerance(1e-4f);
    kernel.SetConstraints(0.04f, 1.0f, 0.0f, 0.0f);
    kernel.SetBasis(s.basis, ones);
    kernel.BuildDesignMatrix();
    auto fitAll = [&] {
        for (const auto& both : s.decays)
            for (int comp = 0; comp < 2; ++comp) {
                float mx = 0;
                // Scaling by the largest magnitude keeps the sign: a peak of -4 becomes -1. The
                // peak cannot be zero in practice, since even the shortest tau leaves exp(-2.5),
                // about 0.08, in the first window.
                for (int i = 0; i < kWin; ++i) mx = std::max(mx, std::fabs(both[comp * kWin + i]));
                // Moves from the 0-based vector to the 1-based array: comp = 1, i = 1 reads
                // both[20].
                for (int i = 1; i <= kWin; ++i) data(i) = both[comp * kWin + i - 1] / mx;
                kernel.SetData(data);
                kernel.Fit(a);
            }
        benchmark::DoNotOptimize(a.GetData()[0]);
    };
    kst::bench::BesideBaseline(state, run, fitAll);
    state.counters["records"] = double(state.range(0));
    kst::SetEventPump(nullptr);
}

} // namespace

BENCHMARK(BM_LineBesideKernel)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
