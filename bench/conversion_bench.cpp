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
// Per conversion, in ms: commit_ms, the time of the BIN's commit (its sync
// and rename) within the conversion's time; cpu_ms, the processor time of
// the whole process; caller_cpu_ms, that of the calling thread, which takes
// the records in order while workers read (KESTRANE_THREADS), and which a
// busy machine's waits for a core do not swell.
// The same three over a file shaped like a fixed-wing survey's export
// (Survey*): 60 columns of 10-14 characters (line, fiducial, time,
// coordinates with their decimals, longitude and latitude to 7 places,
// terrain, altitude, magnetics, six attitude angles, then 2 x 22 channels
// in exponent form), 200 lines x 5,000 records, about 790 MB.
// KST_BENCH_CNV_LINES sets a smaller number of lines for a quick run.
#include "surveydata/conversion/engine/xASCII2BinFactory.h"
#include "surveydata/conversion/engine/xCnvChecker.h"
#include "surveydata/xMData.h"
#include "sysdesc/xEMDesc.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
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

// The two files: the synthetic one and the survey-shaped one.
struct Layout {
    const char* name;
    int channels;     // per component
    int items;        // columns of a record
    int xChannel;     // column before the first TzRx channel
    int zChannel;     // column before the first TzRz channel
    int standard[12]; // columns of line, FID, east, north, z_topo, altitude, Rx and Tx pitch, roll, yaw (0 none)
};
constexpr Layout kSynthetic{"kst_cnv_bench_", kChannels, kItems, 6, 6 + kChannels, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}};
constexpr Layout kSurvey{"kst_cnv_survey_", 22, 60, 16, 38, {1, 2, 4, 5, 8, 9, 11, 12, 13, 14, 15, 16}};

std::string DataPath(const Layout& l = kSynthetic) { return BenchPath(l.name + std::to_string(Lines()) + ".asc"); }

void GenerateSurvey(const std::string& path) {
    if (std::filesystem::exists(path)) return;
    const std::string tmp = path + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    std::fputs("/ LINE FIDUCIAL TIME X Y LON LAT DTM ALT MAG TXPITCH TXROLL TXYAW RXPITCH RXROLL RXYAW"
               " X_SFz[1..22] Z_SFz[1..22]\n",
               f);
    for (int l = 0; l < Lines(); ++l)
        for (int r = 0; r < kRecords; ++r) {
            const double x = 402345.67 + r * 6.13, y = 7012345.67 + l * 200.0 + (r % 13) * 0.71;
            std::fprintf(f, "%6d %10.1f %12.3f %12.2f %13.2f %13.7f %12.7f %10.2f %10.2f %12.3f", 1010 + l * 10,
                         1000.0 + r * 0.2, 43210.125 + r * 0.2, x, y, -118.1234567 + r * 1e-5, 52.1234567 + l * 2e-3,
                         612.5 + (r % 50) * 0.37, 118.25 + (r % 7) * 0.61, 58123.456 + (r % 31) * 0.77);
            for (int a = 0; a < 6; ++a) std::fprintf(f, " %10.3f", (a - 2.5) * 1.7 + (r % 11) * 0.013);
            for (int c = 0; c < 44; ++c)
                std::fprintf(f, " %13.5e", (c % 2 ? -1.0 : 1.0) * 2.5e3 * std::pow(0.55, c % 22) * (1 + (r % 97) * 1e-3));
            std::fputc('\n', f);
        }
    std::fclose(f);
    std::filesystem::rename(tmp, path);
}

void Generate(const std::string& path) {
    if (path.find(kSurvey.name) != std::string::npos) return GenerateSurvey(path);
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

std::string Dsc(const Layout& l = kSynthetic) {
    const int channels = l.channels, items = l.items;
    std::ostringstream s;
    s << "FILE FORMAT VERSION\n9\nSYSTEM NAME\nbench\nVERSION\n1\nDEFINED BY\nbench\nDATE DEFINED\n2026-12-16\n"
      << "TIME SCALING\n1  1   [mSec]\nWAVEFORM TYPE\nhalfperiod\n1   [mSec]\nWAVEFORM NORMALIZED BY\ncomponent\n"
      << "_________________________________________________________\n"
      << "  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n"
      << "     0     0     0     0     0     0    " << channels << "     0    " << channels << "\n";
    for (const char* name : {"TzRx", "TzRz"}) {
        s << "_________________________________________________________\n                         ++++++++\n"
          << "                         + " << name << " +\n                         ++++++++\n"
          << "_________________________________________________________\nTRANSMITTER CURRENT WAVEFORM\nundefined\n"
          << "_________________________________________________________\nRECEIVER PRIMARY FIELD\nnominal\n"
          << "AMPLITUDE SCALING\n1  1   [amp/m]\n1\n        TIME      CURRENT        ERROR  [ppm]\n 0 0 0\n"
          << "_________________________________________________________\nRECEIVER SAMPLING\n" << channels
          << "\n       START          END       WEIGHT\n";
        for (int k = 0; k < channels; ++k) s << 0.1 * (k + 1) << " " << 0.1 * (k + 2) << " 1\n";
        s << "_________________________________________________________\nTRANSMITTER GEOMETRY\nmoving dipole\nz\n"
          << " 0 0 1\nXYZ POSITION:\n 0 0 0\n_________________________________________________________\n"
          << "RECEIVER GEOMETRY\nmoving dipole\n" << (name[3] == 'x' ? "x\n 1 0 0\n" : "z\n 0 0 1\n")
          << "XYZ POSITION:\n -100 0 -50\n";
    }
    s << "_________________________________________________________\nDATA FORMAT\nGeosoft format (1 yes, 0 no)\n 0\n"
      << "Sample file name (if available)\nbench.asc\nNumber of comment lines at the beginning of each data file\n 1\n"
      << "Number of items in each data record\n " << items << "\nPOSITION (INDEX) OF CHANNELS IN EACH DATA RECORD\n"
      << "channel   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n";
    for (int k = 1; k <= channels; ++k)
        s << k << " 0 0 0 0 0 0 0 " << l.xChannel + k << " 0 " << l.zChannel + k << "\n";
    s << "----------------------\n";
    const char* names[12] = {"line", "FID", "east", "north", "z_topo", "altitude",
                             "Rx_pitch", "Rx_roll", "Rx_yaw", "Tx_pitch", "Tx_roll", "Tx_yaw"};
    for (int i = 0; i < 12; ++i) s << names[i] << " " << l.standard[i] << " 1\n";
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

double ProcessorSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Seconds summed over the conversions of a benchmark.
struct ConversionTimes {
    double commit = 0, cpu = 0, callerCpu = 0;
};

bool ConvertOnce(xEMDesc& desc, const std::string& path, ConversionTimes& times) {
    const double cpu0 = ProcessorSeconds(RUSAGE_SELF), caller0 = ProcessorSeconds(RUSAGE_THREAD);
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
    const auto commit0 = std::chrono::steady_clock::now();
    const bool ok = f.IsComplete() && out.CommitReplace();
    times.commit += Seconds(std::chrono::steady_clock::now() - commit0);
    out.Close();
    times.cpu += ProcessorSeconds(RUSAGE_SELF) - cpu0;
    times.callerCpu += ProcessorSeconds(RUSAGE_THREAD) - caller0;
    return ok;
}

double PeakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void Conversion(benchmark::State& state, const Layout& layout) {
    const std::string data = DataPath(layout);
    Generate(data);
    xEMDesc desc;
    std::istringstream is(Dsc(layout));
    if (!desc.ReadFrom(is)) {
        state.SkipWithError("descriptor");
        return;
    }
    // The baseline runs beside every conversion, so both see the same load.
    double total = 0, baseline = 0;
    ConversionTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        double sink = 0;
        baseline += FromCharsOnce(data, sink);
        benchmark::DoNotOptimize(sink);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        if (!ConvertOnce(desc, data, times)) {
            state.SkipWithError("conversion failed");
            return;
        }
        total += Seconds(std::chrono::steady_clock::now() - t0);
    }
    const double size = static_cast<double>(std::filesystem::file_size(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
    const double per = total / static_cast<double>(state.iterations());
    state.counters["share_of_from_chars"] = baseline / total;
    const double perMs = 1e3 / static_cast<double>(state.iterations());
    state.counters["commit_ms"] = times.commit * perMs;
    state.counters["cpu_ms"] = times.cpu * perMs;
    state.counters["caller_cpu_ms"] = times.callerCpu * perMs;
    const double wc = WcOnce(data);
    state.counters["time_vs_wc"] = wc > 0 ? per / wc : 0;
    state.counters["peak_MB"] = PeakMB();
    state.counters["file_MB"] = size / 1e6;
    std::filesystem::remove(BenchPath("kst_cnv_bench.BIN"));
}

void BM_Conversion(benchmark::State& state) { Conversion(state, kSynthetic); }
void BM_SurveyConversion(benchmark::State& state) { Conversion(state, kSurvey); }

void FromChars(benchmark::State& state, const Layout& layout) {
    const std::string data = DataPath(layout);
    Generate(data);
    for (auto _ : state) {
        double sink = 0;
        FromCharsOnce(data, sink);
        benchmark::DoNotOptimize(sink);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(data)) * state.iterations());
}
void BM_FromChars(benchmark::State& state) { FromChars(state, kSynthetic); }
void BM_SurveyFromChars(benchmark::State& state) { FromChars(state, kSurvey); }

void WcL(benchmark::State& state, const Layout& layout) {
    const std::string data = DataPath(layout);
    Generate(data);
    for (auto _ : state) WcOnce(data);
    state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(data)) * state.iterations());
}
void BM_WcL(benchmark::State& state) { WcL(state, kSynthetic); }
void BM_SurveyWcL(benchmark::State& state) { WcL(state, kSurvey); }

} // namespace

BENCHMARK(BM_Conversion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FromChars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WcL)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SurveyConversion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SurveyFromChars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SurveyWcL)->Unit(benchmark::kMillisecond)->Iterations(1);
