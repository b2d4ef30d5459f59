// Survey multi-files: writing and reading a BIN of 100 lines x 5,000
// records x 40 columns (about 80 MB) line by line, and reading an AMP of as
// many records of 48 columns, each beside a plain
// sequential write or read of as many bytes (1 MiB blocks through read(2)
// and write(2), the read summing one value per record as the line walk
// does). Throughput is reported as bytes of the file per second. The line
// read runs with the page size chosen from the record width (argument 0)
// and with pages of 100 and 1000 rows.
#include "numeric/FloatMatrix.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "bench/BesideBaseline.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <map>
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

// The records of a line of the given width, made once per width so that
// only writing is measured.
const FloatMatrix& Records(int width) {
    static std::map<int, FloatMatrix> made;
    auto it = made.find(width);
    if (it == made.end()) {
        FloatMatrix m(kRecords, width);
        for (int r = 0; r < kRecords; ++r)
            for (int c = 0; c < width; ++c)
                m(r, c) = static_cast<float>(r) * 0.5f + static_cast<float>(c);
        it = made.emplace(width, std::move(m)).first;
    }
    return it->second;
}

// Writes the whole file of f's layout as the converter does: header, line
// records appended at the end with their statistics, the final header.
void WriteLines(xMData& f, const std::string& path) {
    f.SetPath(path.c_str());
    f.OpenForOutput();
    f.WriteHeader();
    const int width = f.xMFile::GetRecordLength();
    const FloatMatrix& records = Records(width);
    xMLine line(&f);
    for (int l = 0; l < kLines; ++l) {
        line.Create(f.SeekToEnd(), width, 0, 0);
        line.SetLineNumber(1000 + l);
        line.SetState(1);
        for (int r = 0; r < kRecords; ++r) {
            line.UpdateRanges(records[r]);
            line.AppendRow(&records[r]);
        }
        line.Flush();
        f.UpdateRanges(line);
    }
    f.WriteHeader();
    f.Flush();
    f.Close();
}

void WriteBin(const std::string& path) {
    xMData f;
    f.DefineUniformLayout(kChannels, OneComponent(), 0);
    WriteLines(f, path);
}

// An amplitude file of 16 taus (7 standard items, 2 per component, 33
// channels and 6 orientation items: 48 columns).
void WriteAmp(const std::string& path) {
    xMAmp f;
    FloatArray taus(0, 15);
    for (int t = 0; t < 16; ++t)
        taus(t) = 0.01f * static_cast<float>(t + 1);
    f.DefineLayout(OneComponent(), taus, FloatMatrix(16, 16), FloatMatrix(16, 16));
    WriteLines(f, path);
}

const std::string& SharedFile() {
    static const std::string path = [] {
        std::string p = BenchPath("kst-bench-survey.bin");
        WriteBin(p);
        return p;
    }();
    return path;
}

// Reads the file in 1 MiB blocks, summing every width-th float (one value
// per record, as the line walk does).
double PlainRead(const std::string& path, std::vector<float>& buf, std::size_t width) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    double sum = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size() * sizeof(float));
        if (n <= 0)
            break;
        const std::size_t floats = static_cast<std::size_t>(n) / sizeof(float);
        for (std::size_t k = 6; k < floats; k += width)
            sum += buf[k];
    }
    ::close(fd);
    return sum;
}

// Writes bytes of the buffer in 1 MiB blocks.
void PlainWrite(const std::string& path, const std::vector<char>& buf, std::int64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (std::int64_t done = 0; done < bytes;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(bytes - done, static_cast<std::int64_t>(buf.size())));
        if (::write(fd, buf.data(), n) != static_cast<ssize_t>(n))
            break;
        done += static_cast<std::int64_t>(n);
    }
    ::close(fd);
}

void BM_WriteBinLineByLine(benchmark::State& state) {
    const std::string path = BenchPath("kst-bench-survey-write.bin");
    const std::string plain = BenchPath("kst-bench-survey-plain.bin");
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(SharedFile()));
    const std::vector<char> buf(1 << 20, 1);
    const std::int64_t calls = kst::bench::BesideBaseline(
        state, [&] { WriteBin(path); }, [&] { PlainWrite(plain, buf, bytes); });
    state.SetBytesProcessed(calls * bytes);
    std::filesystem::remove(path);
    std::filesystem::remove(plain);
}

// Reads the lines of the file at path, summing column 6 of every record.
template <class File> double ReadLines(const std::string& path, int pageSize) {
    double sum = 0;
    File f;
    f.OpenPath(path.c_str());
    xMLine line(&f);
    if (pageSize > 0)
        line.SetPageSize(pageSize);
    while (f.ReadNextLine(line)) {
        for (int r = line.GetRowFirst(); r <= line.GetRowLast(); ++r)
            sum += (*line.RowAt(r))(6);
    }
    return sum;
}

void BM_ReadAmpLineByLine(benchmark::State& state) {
    static const std::string path = [] {
        std::string p = BenchPath("kst-bench-survey.amp");
        WriteAmp(p);
        return p;
    }();
    std::vector<float> buf(1 << 18);
    const std::int64_t calls = kst::bench::BesideBaseline(
        state, [&] { benchmark::DoNotOptimize(ReadLines<xMAmp>(path, 0)); },
        [&] { benchmark::DoNotOptimize(PlainRead(path, buf, 48)); });
    state.SetBytesProcessed(calls * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_ReadBinLineByLine(benchmark::State& state) {
    const std::string& path = SharedFile();
    std::vector<float> buf(1 << 18);
    const std::int64_t calls = kst::bench::BesideBaseline(
        state, [&] { benchmark::DoNotOptimize(ReadLines<xMData>(path, static_cast<int>(state.range(0)))); },
        [&] { benchmark::DoNotOptimize(PlainRead(path, buf, kChannels + 12)); });
    state.SetBytesProcessed(calls * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

} // namespace

BENCHMARK(BM_WriteBinLineByLine)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinLineByLine)->Arg(0)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAmpLineByLine)->UseManualTime()->Unit(benchmark::kMillisecond);
