// The whole chain on a generated survey shaped like the demo's (two
// components of 20 windows, 48 items a record, lines of 2,000 records):
// the ASCII files converted into a BIN, every record fitted over 12 taus
// by positive least squares into an AMP, and the AMP imaged into a CND at
// 31 levels.
//   ChainOnEveryCore: the chain on all the machine's cores
//   (KESTRANE_THREADS) beside the chain on one thread; the ratio is the
//   inverse of the speed-up (counter speedup).
//   ChainOneThread: the chain on one thread beside the sum of its stages'
//   kernels on one thread, from memory: every number of the ASCII text read
//   by a bare from_chars loop, every record's two decays fitted by the PLS
//   fitter alone, every record of the AMP imaged by the CDI's
//   ProcessRecord alone; the ratio is what the files, the lines and the
//   order cost beside the computing; cpu_ratio is the same ratio of the
//   processor time each used (medians), which a busy machine's waits for
//   a core do not swell (the files' waits for the disk are not in it).
//   ChainConversion: the chain's conversion alone on all cores beside one
//   thread, with the processor time of its calling thread.
//   ChainKernelsOnEveryCore: the stages' kernels, records cut into pieces the
//   threads take as each is free, on all cores beside one thread: the
//   speed-up this machine gives the chain's computing itself, the ceiling of
//   ChainOnEveryCore's.
// Counters: seconds per stage (medians over the iterations); peak_MB, the
// process's peak memory after the chains on every core and on one thread.
//
// Records: KST_BENCH_CHAIN_RECORDS (default 100,000; the survey of the
// speed goals is 1,000,000).
#include "BesideBaseline.h"

#include "cdi/engine/xCondaFactory.h"
#include "cdi/engine/xCondaValues.h"
#include "core/xDoc.h"
#include "core/xEventPump.h"
#include "core/xWorkerPool.h"
#include "deconvolution/engine/xFitFactory.h"
#include "deconvolution/engine/xPLSTauFitter.h"
#include "surveydata/conversion/engine/xASCII2BinFactory.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"
#include "xvt/xvt_seam.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kX = 107, kZ = 109;
constexpr int kWin = 20, kTaus = 12, kPerLine = 2000;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Seconds of processor time the process has used: on a busy machine the
// one-thread chain and its kernels are also compared by the time they
// computed, which waiting for a core does not swell.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Seconds of processor time the calling thread has used.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

int Records() {
    const char* v = std::getenv("KST_BENCH_CHAIN_RECORDS");
    const long n = v ? std::strtol(v, nullptr, 10) : 0;
    return n > 0 ? static_cast<int>(n) : 100000;
}

FloatMatrix Basis() {
    FloatMatrix b(1, kTaus, 1, kWin);
    for (int j = 1; j <= kTaus; ++j)
        for (int i = 1; i <= kWin; ++i) {
            const double tau = 0.02 * std::pow(1000.0, (j - 1) / double(kTaus - 1));
            const double t = 0.05 * std::pow(200.0, (i - 1) / double(kWin - 1));
            b(j, i) = static_cast<float>(std::exp(-t / tau));
        }
    return b;
}

struct Chain {
    fs::path dir;
    xEMDesc desc;
    FloatMatrix basis = Basis();
    std::string ascii, bin, amp, cnd, report;
    FloatMatrix histogram{1, 2, 1, 40};
    double convert = 0, deconvolve = 0, image = 0;
    struct { double convert = 0, deconvolve = 0, image = 0; } cpu;   // processor seconds
    double convertCaller = 0;   // the calling thread's processor seconds in the conversion
    double convertCommit = 0;   // seconds of the conversion's commit (the BIN's sync and rename)

    Chain() {
        xvt::seam::Enable();
        dir = fs::temp_directory_path() / ("kst-chain-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ifstream is(KST_DEMO_DSC, std::ios::binary);
        desc.ReadFrom(is);
        ascii = (dir / "SURVEY.asc").string();
        bin = (dir / "S.BIN").string();
        amp = (dir / "S.AMP").string();
        cnd = (dir / "S.CND").string();
        report = (dir / "FIT_AVERAGE.TXT").string();
        WriteSurvey(Records());
    }
    ~Chain() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The demo's columns: line, fid, east, north, z, altitude, 20 TzRx, 20
    // TzRz, magnetics, barometric altitude; decays of a half-space whose
    // amplitudes and time constants drift along the line.
    void WriteSurvey(int records) {
        std::FILE* f = std::fopen(ascii.c_str(), "w");
        std::fprintf(f, "/ line fid east north z_topo altitude TzRx[1..20] TzRz[1..20] MAG BARO_ALT\n");
        char buf[64];
        std::string row;
        for (int r = 0; r < records; ++r) {
            const int line = 1010 + 10 * (r / kPerLine), k = r % kPerLine;
            const double s = 1.0 + 0.3 * std::sin(0.013 * k) + 0.1 * std::sin(0.21 * r);
            row.clear();
            std::snprintf(buf, sizeof buf, "%6d %7d %11.2f %11.2f %8.2f %7.2f", line, 1000 + k, 498500.0 + 10.0 * k,
                          7100000.0 + 200.0 * (r / kPerLine), 310.0 + 5 * std::sin(0.01 * k), 90.0 + 30 * std::sin(0.02 * k));
            row += buf;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kWin; ++i) {
                    const double t = 0.05 * std::pow(200.0, i / double(kWin - 1));
                    const double v = (c == 0 ? 0.012 : 0.034) * s * (std::exp(-t / (0.4 * s)) + 0.3 * std::exp(-t / (3.0 * s)));
                    std::snprintf(buf, sizeof buf, " %12.5e", v);
                    row += buf;
                }
            std::snprintf(buf, sizeof buf, " %9.2f %8.2f\n", 58000.0 + 20 * std::sin(0.003 * r), 400.0 + k % 17);
            row += buf;
            std::fputs(row.c_str(), f);
        }
        std::fclose(f);
    }

    void Convert() {
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        const double own0 = ThreadCpuSeconds();
        xMData out;
        out.SetPath(bin.c_str());
        out.OpenForReplace();
        xASCII2BinFactory f;
        f.SetOutput(&out);
        f.SetDescriptor(&desc);
        f.SetFileList({RWCString(ascii.c_str())});
        f.SetProgressShift(xASCII2BinFactory::ProgressShift(static_cast<std::int64_t>(fs::file_size(ascii))));
        f.ConvertFiles();
        const auto c1 = Clock::now();
        if (f.IsComplete()) out.CommitReplace();
        out.Close();
        convertCommit = Since(c1);
        convert = Since(t0);
        cpu.convert = CpuSeconds() - c0;
        convertCaller = ThreadCpuSeconds() - own0;
    }

    void Deconvolve() {
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        xMData in;
        in.OpenPath(bin.c_str());
        in.ReadHeader();
        xMAmp out;
        FloatArray taus(0, kTaus - 1);
        for (int j = 0; j < kTaus; ++j) taus(j) = static_cast<float>(2e-5 * std::pow(1000.0, j / double(kTaus - 1)));
        out.DefineLayout(in.GetComponents(), taus, FloatMatrix(1, 1), FloatMatrix(1, 1));
        out.CopyHeaderFrom(in);
        out.SetPath(amp.c_str());
        out.OpenForReplace();
        out.WriteHeader();
        xFitFactory::Tables t;
        t.basis = basis;
        t.factors = FloatArray(1, kTaus);
        t.factors.Fill(1.0f);
        t.primary = FloatArray(1, kWin);
        t.primaryScale = 1.0f;
        xFitFactory f;
        f.SetDescriptor(&desc);
        f.SetTables(kX, t);
        f.SetTables(kZ, t);
        f.SetNormalization(1, 1);
        f.SetAlgorithm(128);
        f.SetTolerance(1e-4f);
        f.SetConstraints(0.04f, 1.0f, 0.0f, 0.0f);
        f.CreateFitters();
        xMLine li(&in), lo(&out);
        in.Rewind();
        while (in.ReadNextLine(li)) f.ProcessLine(li, lo);
        out.WriteHeader();
        out.CommitReplace();
        // The fit average report as the Deconvolution process writes it:
        // whole, once the lines are done.
        const std::string text = xFitFactory::FitAverageHeader(in, desc) + f.GetReportLines();
        WriteFileReplacing(report, text.data(), text.size());
        deconvolve = Since(t0);
        cpu.deconvolve = CpuSeconds() - c0;
    }

    // The CDI factory over the AMP at 31 levels, and the CND's layout.
    void SetUpImaging(xMAmp& in, xMCond& out, FloatMatrix& hist, xCondaFactory& f) {
        xCondaValues v;
        FloatArray depths = MakeDepthLevels(300, 10, false);
        for (int i = depths.GetFirst(); i <= depths.GetLast(); ++i) depths(i) = -depths(i);
        out.SetNumberOfLayers(3);
        out.SetLayout(depths, in.GetComponents());
        out.CopyHeaderFrom(in);
        FloatArray edges(1, 40);
        FillLogSpacedN(edges, 0.0001f, 100000.0f, 40);
        for (int j = 1; j <= 40; ++j) {
            hist(1, j) = 0;
            hist(2, j) = edges(j);
        }
        out.SetHistogram(hist);
        f.SetInputFile(&in);
        f.SetOutputFile(&out);
        f.SetDescriptor(&desc);
        f.SetTaus(in.GetTaus());
        f.SetFirstTau(0);
        f.SetLastTau(kTaus - 1);
        f.SetBasisType(0);
        f.SetConductivities(v.conductivities, 250);
        f.SetHistogram(&hist);
        f.SetShortTauOptions(false, true);
        f.SetNumberOfLayers(3);
        f.SetComponentWeights(out.GetComponentWeights());
        f.BuildAmplitudeTables(1, 800);
        f.BuildGradientTable(1, 800);
        f.Prepare();
    }

    void Image() {
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        xMAmp in;
        in.SetPath(amp.c_str());
        in.OpenForInput();
        in.ReadHeader();
        xMCond out;
        out.SetPath(cnd.c_str());
        out.OpenForReplace();
        xCondaFactory f;
        SetUpImaging(in, out, histogram, f);
        out.WriteHeader();
        xMLine li(&in), lo(&out);
        in.Rewind();
        while (in.ReadNextLine(li)) f.ProcessLine(li, lo);
        out.SetHistogram(histogram);
        out.WriteHeader();
        out.CommitReplace();
        image = Since(t0);
        cpu.image = CpuSeconds() - c0;
    }
};

void SetThreads(int n) { setenv("KESTRANE_THREADS", std::to_string(n).c_str(), 1); }

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The chain's survey, made once for both benchmarks.
Chain& TheChain() {
    static Chain chain;
    return chain;
}

// The stages' kernels on one thread, from memory.
struct Kernels {
    std::string text;                        // the ASCII file
    std::vector<std::vector<float>> decays;  // per record: TzRx then TzRz channels of the BIN
    std::vector<FloatArray> amplitudes;      // the AMP's records
    double read = 0, fit = 0, image = 0;
    struct { double read = 0, fit = 0, image = 0; } cpu;   // processor seconds

    // Takes the inputs from the files a one-thread pass of the chain left.
    explicit Kernels(Chain& c) {
        std::ifstream is(c.ascii, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(is), {});
        xMData bin;
        bin.OpenPath(c.bin.c_str());
        bin.ReadHeader();
        xMLine line(&bin);
        bin.Rewind();
        while (bin.ReadNextLine(line))
            for (int i = 0; i < line.GetNRows(); ++i) {
                const float* r = line.RowAt(i)->GetData();
                std::vector<float> both(r + bin.GetFirstChannel(kX), r + bin.GetFirstChannel(kX) + kWin);
                both.insert(both.end(), r + bin.GetFirstChannel(kZ), r + bin.GetFirstChannel(kZ) + kWin);
                decays.push_back(std::move(both));
            }
        xMAmp amp;
        amp.SetPath(c.amp.c_str());
        amp.OpenForInput();
        amp.ReadHeader();
        xMLine aline(&amp);
        amp.Rewind();
        while (amp.ReadNextLine(aline))
            for (int i = 0; i < aline.GetNRows(); ++i) amplitudes.push_back(*aline.RowAt(i));
    }

    // Every number of the text from p to end read by the bare loop.
    static double ReadSlice(const char* p, const char* const end) {
        double sum = 0;
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n')) ++p;
            const char* q = p;
            while (q < end && *q != ' ' && *q != '\n') ++q;
            float v;
            if (std::from_chars(p, q, v).ec == std::errc()) sum += v;
            p = q;
        }
        return sum;
    }

    // A fitter of its own, set up as the chain's.
    struct Fitter {
        xPLSTauFitter kernel;
        FloatArray ones{1, kWin}, data{1, kWin}, a{1, kTaus};
        explicit Fitter(const FloatMatrix& basis) {
            ones.Fill(1.0f);
            kernel.SetTolerance(1e-4f);
            kernel.SetConstraints(0.04f, 1.0f, 0.0f, 0.0f);
            kernel.SetBasis(basis, ones);
            kernel.BuildDesignMatrix();
        }
        // Records [from, to) of decays fitted.
        void Run(const std::vector<std::vector<float>>& decays, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k)
                for (int comp = 0; comp < 2; ++comp) {
                    const std::vector<float>& both = decays[k];
                    float mx = 0;
                    for (int i = 0; i < kWin; ++i) mx = std::max(mx, std::fabs(both[comp * kWin + i]));
                    if (mx == 0) continue;
                    for (int i = 1; i <= kWin; ++i) data(i) = both[comp * kWin + i - 1] / mx;
                    kernel.SetData(data);
                    kernel.Fit(a);
                }
            benchmark::DoNotOptimize(a.GetData()[0]);
        }
    };

    void Read() {
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        benchmark::DoNotOptimize(ReadSlice(text.data(), text.data() + text.size()));
        read = Since(t0);
        cpu.read = CpuSeconds() - c0;
    }

    void Fit(const FloatMatrix& basis) {
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        Fitter(basis).Run(decays, 0, decays.size());
        fit = Since(t0);
        cpu.fit = CpuSeconds() - c0;
    }

    // A CDI factory set up over the AMP, with its own record buffers.
    struct Imager {
        xMAmp in;
        xMCond out;
        FloatMatrix histogram{1, 2, 1, 40};
        xCondaFactory f;
        FloatArray o, r;
        Imager(Chain& c, const FloatArray& first) {
            in.SetPath(c.amp.c_str());
            in.OpenForInput();
            in.ReadHeader();
            c.SetUpImaging(in, out, histogram, f);
            o = FloatArray(0, out.GetRecordLength() - 1);
            r = first;
        }
        // Records [from, to) of the AMP imaged.
        void Run(const std::vector<FloatArray>& amplitudes, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                const FloatArray& src = amplitudes[k];
                std::copy_n(src.GetData(), src.GetLength(), r.GetData());
                o.Fill(0.0f);
                std::copy_n(r.GetData(), 7, o.GetData());
                f.ProcessRecord(r, o);
                benchmark::DoNotOptimize(o.GetData()[20]);
            }
        }
    };

    void Image(Chain& c) {
        Imager imager(c, amplitudes.front());
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        imager.Run(amplitudes, 0, amplitudes.size());
        image = Since(t0);
        cpu.image = CpuSeconds() - c0;
    }
};

void BM_ChainOnEveryCore(benchmark::State& state) {
    kst::SetEventPump([](bool) {});
    Chain& chain = TheChain();
    const int cores = kst::MachineCores();
    std::vector<double> stage[2][3];
    auto pass = [&](int threads, int slot) {
        SetThreads(threads);
        chain.Convert();
        chain.Deconvolve();
        chain.Image();
        stage[slot][0].push_back(chain.convert);
        stage[slot][1].push_back(chain.deconvolve);
        stage[slot][2].push_back(chain.image);
    };
    kst::bench::BesideBaseline(state, [&] { pass(cores, 0); }, [&] { pass(1, 1); });
    unsetenv("KESTRANE_THREADS");
    state.counters["records"] = Records();
    state.counters["threads"] = cores;
    state.counters["cnv_s"] = Median(stage[0][0]);
    state.counters["fit_s"] = Median(stage[0][1]);
    state.counters["cdi_s"] = Median(stage[0][2]);
    state.counters["cnv1_s"] = Median(stage[1][0]);
    state.counters["fit1_s"] = Median(stage[1][1]);
    state.counters["cdi1_s"] = Median(stage[1][2]);
    state.counters["speedup"] = state.counters["ratio"] > 0 ? 1.0 / state.counters["ratio"] : 0.0;
    // The process's peak so far: this benchmark runs first, before the
    // kernels' inputs are read into memory.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    kst::SetEventPump(nullptr);
}

// The chain's conversion alone on every core beside one thread: cnv_s and
// cnv1_s, with the processor seconds of the whole process (cpu_s, cpu1_s)
// and of the calling thread, which takes the records in order
// (caller_cpu_s); commit_s, the part of cnv_s that commits the BIN (its
// sync and rename).
void BM_ChainConversion(benchmark::State& state) {
    kst::SetEventPump([](bool) {});
    Chain& chain = TheChain();
    const int cores = kst::MachineCores();
    std::vector<double> wall[2], cpu[2], caller, commit;
    kst::bench::BesideBaseline(
        state,
        [&] {
            SetThreads(cores);
            chain.Convert();
            wall[0].push_back(chain.convert);
            cpu[0].push_back(chain.cpu.convert);
            caller.push_back(chain.convertCaller);
            commit.push_back(chain.convertCommit);
        },
        [&] {
            SetThreads(1);
            chain.Convert();
            wall[1].push_back(chain.convert);
            cpu[1].push_back(chain.cpu.convert);
        });
    unsetenv("KESTRANE_THREADS");
    state.counters["records"] = Records();
    state.counters["threads"] = cores;
    state.counters["cnv_s"] = Median(wall[0]);
    state.counters["cnv1_s"] = Median(wall[1]);
    state.counters["cpu_s"] = Median(cpu[0]);
    state.counters["cpu1_s"] = Median(cpu[1]);
    state.counters["caller_cpu_s"] = Median(caller);
    state.counters["commit_s"] = Median(commit);
    kst::SetEventPump(nullptr);
}

void BM_ChainOneThread(benchmark::State& state) {
    kst::SetEventPump([](bool) {});
    Chain& chain = TheChain();
    SetThreads(1);
    chain.Convert();
    chain.Deconvolve();
    chain.Image();
    Kernels kernels(chain);
    std::vector<double> stage[2][3], stageCpu[2][3], cpu[2];
    kst::bench::BesideBaseline(
        state,
        [&] {
            const double c0 = CpuSeconds();
            chain.Convert();
            chain.Deconvolve();
            chain.Image();
            stage[0][0].push_back(chain.convert);
            stage[0][1].push_back(chain.deconvolve);
            stage[0][2].push_back(chain.image);
            cpu[0].push_back(CpuSeconds() - c0);
            stageCpu[0][0].push_back(chain.cpu.convert);
            stageCpu[0][1].push_back(chain.cpu.deconvolve);
            stageCpu[0][2].push_back(chain.cpu.image);
        },
        [&] {
            const double c0 = CpuSeconds();
            kernels.Read();
            kernels.Fit(chain.basis);
            kernels.Image(chain);
            stage[1][0].push_back(kernels.read);
            stage[1][1].push_back(kernels.fit);
            stage[1][2].push_back(kernels.image);
            cpu[1].push_back(CpuSeconds() - c0);
            stageCpu[1][0].push_back(kernels.cpu.read);
            stageCpu[1][1].push_back(kernels.cpu.fit);
            stageCpu[1][2].push_back(kernels.cpu.image);
        });
    unsetenv("KESTRANE_THREADS");
    state.counters["records"] = Records();
    state.counters["cnv_s"] = Median(stage[0][0]);
    state.counters["fit_s"] = Median(stage[0][1]);
    state.counters["cdi_s"] = Median(stage[0][2]);
    state.counters["read_kernel_s"] = Median(stage[1][0]);
    state.counters["fit_kernel_s"] = Median(stage[1][1]);
    state.counters["cdi_kernel_s"] = Median(stage[1][2]);
    const double kernelCpu = Median(cpu[1]);
    state.counters["cpu_ratio"] = kernelCpu > 0 ? Median(cpu[0]) / kernelCpu : 0.0;
    // Each stage's processor time beside its kernel's.
    const char* names[3] = {"cnv", "fit", "cdi"};
    for (int k = 0; k < 3; ++k) {
        const double kernel = Median(stageCpu[1][k]);
        state.counters[std::string(names[k]) + "_cpu_ratio"] = kernel > 0 ? Median(stageCpu[0][k]) / kernel : 0.0;
    }
    kst::SetEventPump(nullptr);
}

// The stages' kernels on every core beside one thread: the records cut into
// pieces of a line's length, which the threads take in turn as each is free
// (so a core that computes slower than the others takes fewer), each thread
// reading, fitting and imaging them with its own fitter and CDI factory, a
// stage at a time as the chain runs them. Nothing is shared but the inputs,
// read only, and the count of pieces taken: no files, no order, no waits.
// One thread takes every piece the same way. Its speedup is what this
// machine gives this very work on all its cores, the ceiling of
// ChainOnEveryCore's speedup; cnv_k_speedup, fit_k_speedup and
// cdi_k_speedup are each kernel's own.
void BM_ChainKernelsOnEveryCore(benchmark::State& state) {
    kst::SetEventPump([](bool) {});
    Chain& chain = TheChain();
    SetThreads(1);
    chain.Convert();
    chain.Deconvolve();
    unsetenv("KESTRANE_THREADS");
    const Kernels kernels(chain);
    const int cores = kst::MachineCores();
    std::vector<std::unique_ptr<Kernels::Imager>> imagers;
    for (int t = 0; t < cores; ++t) imagers.push_back(std::make_unique<Kernels::Imager>(chain, kernels.amplitudes.front()));
    const std::size_t records = kernels.decays.size(), amps = kernels.amplitudes.size();
    const std::size_t pieces = std::max<std::size_t>(1, (records + kPerLine - 1) / kPerLine);
    // The text's pieces end at line ends.
    std::vector<const char*> cuts{kernels.text.data()};
    const char* const end = kernels.text.data() + kernels.text.size();
    for (std::size_t k = 1; k < pieces; ++k) {
        const char* p = std::max(cuts.back(), kernels.text.data() + kernels.text.size() * k / pieces);
        while (p < end && *p != '\n') ++p;
        cuts.push_back(p);
    }
    cuts.push_back(end);
    std::vector<double> stage[2][3];
    auto pass = [&](int n, int slot) {
        // Fitters made afresh for each pass, as the chain's fit makes them.
        std::vector<std::unique_ptr<Kernels::Fitter>> fitters;
        for (int t = 0; t < n; ++t) fitters.push_back(std::make_unique<Kernels::Fitter>(chain.basis));
        // work(t, k) for every piece k, on n threads taking the next piece
        // when free.
        auto onEvery = [n, pieces](auto&& work) {
            std::atomic<std::size_t> next{0};
            auto take = [&](int t) {
                for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) work(t, k);
            };
            const auto t0 = Clock::now();
            std::vector<std::jthread> team;
            for (int t = 1; t < n; ++t) team.emplace_back(take, t);
            take(0);
            team.clear();
            return Since(t0);
        };
        stage[slot][0].push_back(onEvery(
            [&](int, std::size_t k) { benchmark::DoNotOptimize(Kernels::ReadSlice(cuts[k], cuts[k + 1])); }));
        stage[slot][1].push_back(onEvery([&](int t, std::size_t k) {
            fitters[static_cast<std::size_t>(t)]->Run(kernels.decays, records * k / pieces, records * (k + 1) / pieces);
        }));
        stage[slot][2].push_back(onEvery([&](int t, std::size_t k) {
            imagers[static_cast<std::size_t>(t)]->Run(kernels.amplitudes, amps * k / pieces, amps * (k + 1) / pieces);
        }));
    };
    kst::bench::BesideBaseline(state, [&] { pass(cores, 0); }, [&] { pass(1, 1); });
    state.counters["records"] = Records();
    state.counters["threads"] = cores;
    state.counters["speedup"] = state.counters["ratio"] > 0 ? 1.0 / state.counters["ratio"] : 0.0;
    const char* names[3] = {"cnv", "fit", "cdi"};
    for (int k = 0; k < 3; ++k) {
        const double all = Median(stage[0][k]);
        state.counters[std::string(names[k]) + "_k_speedup"] = all > 0 ? Median(stage[1][k]) / all : 0.0;
    }
    kst::SetEventPump(nullptr);
}

} // namespace

BENCHMARK(BM_ChainOnEveryCore)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ChainOneThread)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ChainConversion)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(5);
BENCHMARK(BM_ChainKernelsOnEveryCore)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
