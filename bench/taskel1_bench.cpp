// taskel1's .DSC reader and writer beside the descriptor classes reading
// and writing the same file in the same run: nine combinations each with
// its own 1,000 windows and 1,000 waveform points (argument: the windows
// and points per combination, for the growth in lines). Within 2x; both
// grow linearly with the lines. Both writers go through the replacing
// writer, so each write syncs its file.
#include "apps/taskel1/desc/DscFile.h"
#include "bench/BesideBaseline.h"
#include "core/xDoc.h"
#include "mfc/msgbox.h"
#include "sysdesc/xEMDesc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

taskel1::DescriptorData Record(int n) {
    taskel1::DescriptorData d;
    taskel1::NewDescriptor(d);
    d.timeUnits = "msec";
    d.itemsPerRecord = 10000;
    for (int k = 1; k <= taskel1::kCombinations; ++k) {
        d.combination[k] = 1;
        d.pTime->waveformName[k] = "Current";
        for (int i = 0; i < n; ++i) {
            d.pTime->waveform[k].push_back({0.01 * i + k, (i % 7) * 0.125, 0});
            d.pTime->windows[k].push_back({0.1 * i + k, 0.1 * i + 0.05 + k, 1});
        }
        d.pTime->channelPos[k - 1].assign(static_cast<std::size_t>(n), 0);
        d.txZ[k] = 30 + k;
        d.rxDX[k] = -100;
    }
    return d;
}

std::string Folder() {
    static const std::string dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("kst-bench-taskel1-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

void BM_ReadDescriptor(benchmark::State& state) {
    const std::string path = Folder() + "/READ.DSC";
    const std::string text = taskel1::FormatDescriptor(Record(static_cast<int>(state.range(0))));
    std::ofstream(path, std::ios::binary) << text;
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] {
            taskel1::DescriptorData d;
            taskel1::NewDescriptor(d);
            std::int32_t line = 0;
            benchmark::DoNotOptimize(taskel1::ReadDescriptor(d, path, line));
        },
        [&] {
            xEMDesc desc;
            std::ifstream in(path, std::ios::binary);
            benchmark::DoNotOptimize(desc.ReadFrom(in));
        });
    state.SetBytesProcessed(calls * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadDescriptor)->Arg(250)->Arg(1000)->UseManualTime();

void BM_WriteDescriptor(benchmark::State& state) {
    const std::string mine = Folder() + "/MINE.DSC", theirs = Folder() + "/THEIRS.DSC";
    const taskel1::DescriptorData d = Record(static_cast<int>(state.range(0)));
    const std::string text = taskel1::FormatDescriptor(d);
    xEMDesc desc;
    std::istringstream in(text);
    desc.ReadFrom(in);
    const std::int64_t calls = kst::bench::BesideBaseline(
        state, [&] { benchmark::DoNotOptimize(taskel1::WriteDescriptor(d, mine)); },
        [&] {
            std::ostringstream out;
            desc.WriteTo(out);
            const std::string bytes = out.str();
            benchmark::DoNotOptimize(WriteFileReplacing(theirs, bytes.data(), bytes.size()));
        });
    state.SetBytesProcessed(calls * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WriteDescriptor)->Arg(250)->Arg(1000)->UseManualTime();

} // namespace
