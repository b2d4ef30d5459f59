// The ASCII export of a multi-file: a generated BIN of L lines x R records
// x 60 columns dumped through a pattern of every column ("14f6", the
// first five channels also averaged in one group) beside a bare loop that
// writes the same fields of the same records with std::to_chars into a
// buffer and the buffer to the same kind of file. Both write to /dev/null,
// so that the formatting, not the disk, is measured. Throughput: bytes of
// text per second. Arguments: lines, records per line.
#include "numeric/FloatMatrix.h"
#include "rw/ordcltn.h"
#include "surveydata/export/xItem.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "bench/BesideBaseline.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr int kChannels = 48;   // 6 standard + 48 channels + 6 orientation = 60 columns
constexpr int kWidth = 60;
constexpr std::size_t kChunk = 1 << 16;

xTRClasf OneComponent() {
    xTRClasf c;
    c.Fill(0);
    c.Entry(109) = 1;
    return c;
}

float Value(int r, int c) { return static_cast<float>(r) * 0.37f + static_cast<float>(c) * 11.5f - 100.0f; }

const std::string& BinFile(int lines, int records) {
    static std::map<std::pair<int, int>, std::string> made;
    auto& path = made[{lines, records}];
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() /
            ("kst-bench-export-" + std::to_string(lines) + "x" + std::to_string(records) + ".bin"))
               .string();
    xMData f;
    f.DefineUniformLayout(kChannels, OneComponent(), 0);
    f.SetPath(path.c_str());
    f.OpenForOutput();
    f.WriteHeader();
    FloatArray rec(0, kWidth - 1);
    xMLine line(&f);
    for (int l = 0; l < lines; ++l) {
        line.Create(f.SeekToEnd(), kWidth, 0, 0);
        line.SetLineNumber(1000 + l);
        line.SetState(1);
        for (int r = 0; r < records; ++r) {
            for (int c = 0; c < kWidth; ++c) rec(c) = Value(r, c);
            line.UpdateRanges(rec);
            line.AppendRow(&rec);
        }
        line.Flush();
        f.UpdateRanges(line);
    }
    f.WriteHeader();
    f.Flush();
    f.Close();
    return path;
}

void BuildPattern(RWOrdered& p) {
    for (int c = 0; c < kWidth; ++c) p.append(new xItem(("C" + std::to_string(c)).c_str(), c));
    p.append(new xItem("{", xItem::kGroupStart));
    for (int c = 6; c < 11; ++c) p.append(new xItem(("C" + std::to_string(c)).c_str(), c));
    auto* end = new xItem("}", xItem::kGroupEnd);
    end->SetFormat("14f6");
    p.append(end);
    p.append(new xEOLItem);
}

// The same text without pattern, items or file classes.
std::size_t BareLoop(int lines, int records, std::ostream& os) {
    std::string out;
    out.reserve(2 * kChunk);
    std::size_t total = 0;
    auto field = [&out](float v) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6);
        const std::size_t n = static_cast<std::size_t>(r.ptr - buf);
        if (n < 14) out.append(14 - n, ' ');
        out.append(buf, n);
        out.push_back('\t');
    };
    for (int l = 0; l < lines; ++l)
        for (int r = 0; r < records; ++r) {
            for (int c = 0; c < kWidth; ++c) field(Value(r, c));
            float sum = 0;
            for (int c = 6; c < 11; ++c) sum += Value(r, c);
            field(sum / 5.0f);
            out.push_back('\n');
            if (out.size() >= kChunk) {
                total += out.size();
                os.write(out.data(), static_cast<std::streamsize>(out.size()));
                out.clear();
            }
        }
    total += out.size();
    os.write(out.data(), static_cast<std::streamsize>(out.size()));
    return total;
}

void BM_DumpInAscii(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0)), records = static_cast<int>(state.range(1));
    const std::string& path = BinFile(lines, records);
    RWOrdered pattern;
    BuildPattern(pattern);
    xMData f;
    f.OpenPath(path.c_str());
    std::ofstream sink("/dev/null", std::ios::binary);
    std::size_t bytes = 0;
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] { benchmark::DoNotOptimize(f.WriteAsciiBody(pattern, sink)); },
        [&] { bytes = BareLoop(lines, records, sink); });
    state.SetBytesProcessed(calls * static_cast<std::int64_t>(bytes));
    pattern.clearAndDestroy();
}
BENCHMARK(BM_DumpInAscii)->Args({20, 1000})->Args({20, 5000})->Args({200, 5000})->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
