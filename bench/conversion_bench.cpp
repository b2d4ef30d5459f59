// The ASCII-to-binary conversion over a contractor-style file: 200 lines x
// 5,000 records x 60 columns (line, FID, X, Y, Z, altitude and 54
// channels in fixed-width decimals, a comment line at the head; about
// 500 MB), generated once into the temporary folder, with a descriptor made
// in code. Side by side over the same bytes:
//   Conversion   the whole converter, checks on, problem log to a file;
//   FromChars    a bare std::from_chars loop over every token (the
//                single-core limit for parsing these bytes);
//   WcL          "wc -l" on the file as a child process (the I/O ceiling).
// Each reports MB/s of the file; the conversion also reports its time as a
// ratio of the other two (the from_chars loop run beside each conversion) and the peak memory of the process.
// KST_BENCH_CNV_LINES sets a smaller number of lines for a quick run.
#include "surveydata/conversion/engine/xASCII2BinFactory.h"
#include "surveydata/conversion/engine/xCnvChecker.h"
#include "surveydata/xMData.h"
#include "sysdesc/xEMDesc.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kRecords = 5000;
constexpr int kChannels = 27;   // per component, two components
constexpr int kItems = 6 + 2 * kChannels;

int Lines() {
    const char* e = std::getenv("KST_BENCH_CNV_LINES");
    int n = e ? std::atoi(e) : 200;
    return n > 0 ? n : 200;
}

std::string BenchPath(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

std::string DataPath() { return BenchPath("kst_cnv_bench_" + std::to_string(Lines()) + ".asc"); }

void Generate(const std::string& path) {
    if (std::filesystem::exists(path)) return;
    const std::string tmp = path + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    std::fputs("/ line fid east north z_topo altitude TzRx[1..27] TzRz[1..27]\n", f);
    char buf[64];
    for (int l = 0; l < Lines(); ++l)
        for (int r = 0; r < kRecords; ++r) {
            std::fprintf(f, "%6d %8d %11.2f %11.2f %8.2f %7.2f", 1000 + l * 10, r, 400000.0 + r * 5.0,
                         7000000.0 + l * 100.0, 300.0 + (r % 50) * 0.1, 120.0 + (r % 7) * 0.3);
            for (int c = 0; c < 2 * kChannels; ++c) {
                std::snprintf(buf, sizeof buf, " %10.4f", 1000.0 / (1 + c) + (r % 97) * 0.01);
                std::fputs(buf, f);
            }
            std::fputc('\n', f);
        }
    std::fclose(f);
    std::filesystem::rename(tmp, path);
}

std::string Dsc() {
    std::ostringstream s;
    s << "FILE FORMAT VERSION\n9\nSYSTEM NAME\nbench\nVERSION\n1\nDEFINED BY\nbench\nDATE DEFINED\n2026-12-16\n"
      << "TIME SCALING\n1  1   [mSec]\nWAVEFORM TYPE\nhalfperiod\n1   [mSec]\nWAVEFORM NORMALIZED BY\ncomponent\n"
      << "_________________________________________________________\n"
      << "  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n"
      << "     0     0     0     0     0     0    " << kChannels << "     0    " << kChannels << "\n";
    for (const char* name : {"TzRx", "TzRz"}) {
        s << "_________________________________________________________\n                         ++++++++\n"
          << "                         + " << name << " +\n                         ++++++++\n"
          << "_________________________________________________________\nTRANSMITTER CURRENT WAVEFORM\nundefined\n"
          << "_________________________________________________________\nRECEIVER PRIMARY FIELD\nnominal\n"
          << "AMPLITUDE SCALING\n1  1   [amp/m]\n1\n        TIME      CURRENT        ERROR  [ppm]\n 0 0 0\n"
          << "_________________________________________________________\nRECEIVER SAMPLING\n" << kChannels
          << "\n       START          END       WEIGHT\n";
        for (int k = 0; k < kChannels; ++k) s << 0.1 * (k + 1) << " " << 0.1 * (k + 2) << " 1\n";
        s << "_________________________________________________________\nTRANSMITTER GEOMETRY\nmoving dipole\nz\n"
          << " 0 0 1\nXYZ POSITION:\n 0 0 0\n_________________________________________________________\n"
          << "RECEIVER GEOMETRY\nmoving dipole\n" << (name[3] == 'x' ? "x\n 1 0 0\n" : "z\n 0 0 1\n")
          << "XYZ POSITION:\n -100 0 -50\n";
    }
    s << "_________________________________________________________\nDATA FORMAT\nGeosoft format (1 yes, 0 no)\n 0\n"
      << "Sample file name (if available)\nbench.asc\nNumber of comment lines at the beginning of each data file\n 1\n"
      << "Number of items in each data record\n " << kItems << "\nPOSITION (INDEX) OF CHANNELS IN EACH DATA RECORD\n"
      << "channel   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n";
    for (int k = 1; k <= kChannels; ++k)
        s << k << " 0 0 0 0 0 0 0 " << 6 + k << " 0 " << 6 + kChannels + k << "\n";
    s << "----------------------\n";
    const char* names[12] = {"line", "FID", "east", "north", "z_topo", "altitude",
                             "Rx_pitch", "Rx_roll", "Rx_yaw", "Tx_pitch", "Tx_roll", "Tx_yaw"};
    for (int i = 0; i < 12; ++i) s << names[i] << " " << (i < 6 ? i + 1 : 0) << " 1\n";
    s << "z(ASL) 0 2\n----------------------\n";
    return s.str();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One bare parse of every token of the file: the baseline.
double FromCharsOnce(const std::string& path, double& sink) {
    auto t0 = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<char> buf(1 << 20);
    std::size_t carry = 0;
    double sum = 0;
    for (;;) {
        std::size_t n = std::fread(buf.data() + carry, 1, buf.size() - carry, f);
        const std::size_t len = carry + n;
        const char* p = buf.data();
        const char* end = p + len;
        const char* lastBlank = end;
        if (n > 0)
            while (lastBlank > p && lastBlank[-1] != ' ' && lastBlank[-1] != '\n') --lastBlank;
        while (p < lastBlank) {
            while (p < lastBlank && (*p == ' ' || *p == '\n')) ++p;
            const char* q = p;
            while (q < lastBlank && *q != ' ' && *q != '\n') ++q;
            float v;
            if (std::from_chars(p, q, v).ec == std::errc()) sum += v;
            p = q;
        }
        carry = static_cast<std::size_t>(end - lastBlank);
        std::memmove(buf.data(), lastBlank, carry);
        if (n == 0) break;
    }
    std::fclose(f);
    sink = sum;
    return Seconds(std::chrono::steady_clock::now() - t0);
}

double WcOnce(const std::string& path) {
    auto t0 = std::chrono::steady_clock::now();
    std::string cmd = "wc -l '" + path + "' > /dev/null";
    if (std::system(cmd.c_str()) != 0) return 0;
    return Seconds(std::chrono::steady_clock::now() - t0);
}

bool ConvertOnce(xEMDesc& desc, const std::string& path) {
    const std::string bin = BenchPath("kst_cnv_bench.BIN");
    xMData out;
    out.SetPath(bin.c_str());
    if (!out.OpenForReplace()) return false;
    xCnvChecker checker;
    checker.SetChecks(15);
    checker.SetLogPath(BenchPath("kst_cnv_bench.err"));
    checker.SetReportMode(xCnvChecker::kFile);
    checker.SetDefaultLimits(out.xMFile::GetRecordLength());
    checker.SetLimit(xCnvChecker::kX, 20);
    checker.SetLimit(xCnvChecker::kY, 20);
    checker.SetLimit(xCnvChecker::kAltitude, 20);
    checker.SetLimit(xCnvChecker::kFID, 2);
    xASCII2BinFactory f;
    f.SetChecker(&checker);
    f.SetOutput(&out);
    f.SetDescriptor(&desc);
    f.SetFileList({RWCString(path.c_str())});
    f.SetProgressShift(xASCII2BinFactory::ProgressShift(static_cast<std::int64_t>(std::filesystem::file_size(path))));
    f.ConvertFiles();
    const bool ok = f.IsComplete() && out.CommitReplace();
    out.Close();
    return ok;
}

double PeakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_Conversion(benchmark::State& state) {
    Generate(DataPath());
    xEMDesc desc;
    std::istringstream is(Dsc());
    if (!desc.ReadFrom(is)) {
        state.SkipWithError("descriptor");
        return;
    }
    // The baseline runs beside every conversion, so both see the same load.
    double total = 0, baseline = 0;
    for (auto _ : state) {
        state.PauseTiming();
        double sink = 0;
        baseline += FromCharsOnce(DataPath(), sink);
        benchmark::DoNotOptimize(sink);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        if (!ConvertOnce(desc, DataPath())) {
            state.SkipWithError("conversion failed");
            return;
        }
        total += Seconds(std::chrono::steady_clock::now() - t0);
    }
    const double size = static_cast<double>(std::filesystem::file_size(DataPath()));
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
    const double per = total / static_cast<double>(state.iterations());
    state.counters["share_of_from_chars"] = baseline / total;
    const double wc = WcOnce(DataPath());
    state.counters["time_vs_wc"] = wc > 0 ? per / wc : 0;
    state.counters["peak_MB"] = PeakMB();
    state.counters["file_MB"] = size / 1e6;
    std::filesystem::remove(BenchPath("kst_cnv_bench.BIN"));
}

void BM_FromChars(benchmark::State& state) {
    Generate(DataPath());
    for (auto _ : state) {
        double sink = 0;
        FromCharsOnce(DataPath(), sink);
        benchmark::DoNotOptimize(sink);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(DataPath())) * state.iterations());
}

void BM_WcL(benchmark::State& state) {
    Generate(DataPath());
    for (auto _ : state) WcOnce(DataPath());
    state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(DataPath())) * state.iterations());
}

} // namespace

BENCHMARK(BM_Conversion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FromChars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WcL)->Unit(benchmark::kMillisecond)->Iterations(1);
