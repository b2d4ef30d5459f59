// Survey multi-files: writing and reading a BIN of 100 lines x 5,000
// records x 40 columns (about 80 MB) line by line, beside a plain
// sequential read of the same file. Throughput is reported as bytes of the
// file per second. The line read runs with the default page of 100 rows
// (argument 0) and with pages of 1000 rows.
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 100;
constexpr int kRecords = 5000;
constexpr int kChannels = 28;   // 6 standard + 28 channels + 6 orientation = 40 columns

std::string BenchPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

xTRClasf OneComponent() {
    xTRClasf c;
    c.Fill(0);
    c.Entry(109) = 1;
    return c;
}

// Writes the whole file as the converter does: header, line records
// appended at the end with their statistics, the final header.
void WriteBin(const std::string& path) {
    xMData f;
    f.DefineUniformLayout(kChannels, OneComponent(), 0);
    f.SetPath(path.c_str());
    f.OpenForOutput();
    f.WriteHeader();
    const int width = f.xMFile::GetRecordLength();
    FloatArray rec(0, width - 1);
    xMLine line(&f);
    for (int l = 0; l < kLines; ++l) {
        line.Create(f.SeekToEnd(), width, 0, 0);
        line.SetLineNumber(1000 + l);
        line.SetState(1);
        float* v = rec.GetData();
        for (int r = 0; r < kRecords; ++r) {
            for (int c = 0; c < width; ++c)
                v[c] = static_cast<float>(r) * 0.5f + static_cast<float>(c);
            line.UpdateRanges(rec);
            line.AppendRow(&rec);
        }
        line.Flush();
        f.UpdateRanges(line);
    }
    f.WriteHeader();
    f.Flush();
    f.Close();
}

const std::string& SharedFile() {
    static const std::string path = [] {
        std::string p = BenchPath("kst-bench-survey.bin");
        WriteBin(p);
        return p;
    }();
    return path;
}

void BM_WriteBinLineByLine(benchmark::State& state) {
    const std::string path = BenchPath("kst-bench-survey-write.bin");
    for (auto _ : state)
        WriteBin(path);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

void BM_ReadBinLineByLine(benchmark::State& state) {
    const std::string& path = SharedFile();
    double sum = 0;
    for (auto _ : state) {
        xMData f;
        f.OpenPath(path.c_str());
        xMLine line(&f);
        if (state.range(0) > 0)
            line.SetPageSize(static_cast<int>(state.range(0)));
        while (f.ReadNextLine(line)) {
            for (int r = line.GetRowFirst(); r <= line.GetRowLast(); ++r)
                sum += (*line.RowAt(r))(6);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_PlainSequentialRead(benchmark::State& state) {
    const std::string& path = SharedFile();
    std::vector<char> buf(1 << 20);
    std::int64_t total = 0;
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
            total += in.gcount();
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(total);
}

} // namespace

BENCHMARK(BM_WriteBinLineByLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinLineByLine)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond);
