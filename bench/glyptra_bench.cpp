// The graphics library's data sets and colour scales.
//
// Statistics: basic statistics of every field and the histogram of one over
// an in-memory data source (records × 4 fields of doubles, handed over in
// blocks as an in-memory source does, through the data set's block read),
// beside a plain loop over
// the same doubles doing the same counts, extremes, sums and class counts.
// Within 3x, linear in records (argument: their number).
//
// Colour indices: GetColorIndex over 10^7 values with mappings 0 (linear),
// 2 (signed logarithm) and 3 (through the value look-up table), beside a
// plain loop doing the same scaling (the signed logarithm for 2, the table
// look-up for 3) on the same values. Within 2x.
#include "bench/BesideBaseline.h"
#include "glyptra/ColorScale.h"
#include "glyptra/GDataSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace mfc;

namespace {

// Each benchmark builds its input once, then hands two lambdas to BesideBaseline, the library call
// first and the plain loop second, both over the same vector of doubles. For the statistics, the
// vector reaches the library through a cursor-based data set, while the baseline indexes it
// directly. Both sides write into captured buffers or pass their results to DoNotOptimize, so the
// work cannot be dropped. Records lie one after another, so field f of record r is at r * kFields
// + f.
constexpr int kFields = 4;

class DoubleSource : public CGDDataSet {
public:
    // Keeps a reference, so the vector must outlive the source and keep its size. The integer
    // division leaves a trailing partial record out of the count.
    explicit DoubleSource(const std::vector<double>& values)
        : values_(values), records_(static_cast<int>(values.size() / kFields)) {
        ClearStatistics();
        Validate();
    }
    int GetRecordCount() override { return records_; }
    int GetFieldCount() override { return kFields; }
    BOOL IsEmpty() override { return values_.empty(); }
    void MoveFirst() override { at_ = 0; }
    void MoveNext() override { ++at_; }
    void MoveToBookMark(const COleVariant& b) override { at_ = GetAbsPos(b); }
    COleVariant GetBookMark() override { return CGDDataSet::GetBookMark(at_); }
    BOOL IsEOF() override { return at_ >= records_; }
    BOOL IsBOF() override { return at_ < 0; }
    // Uses at_ unchecked: the cursor must stand on a record, from 0 to records_ - 1.
    BOOL GetFieldValue(COleVariant& out, int f, int) override {
        out.vt = VT_R8;
        out.dblVal = values_[static_cast<std::size_t>(at_) * kFields + static_cast<std::size_t>(f)];
        return TRUE;
    }
    // Copies up to records rows from the cursor on, fields values per row starting at field first,
    // and returns the number of rows copied. With 250000 records and the cursor at 249900, a
    // request for 1024 gives 100 and the next call gives 0. Before the first record the result is
    // -1. first + fields must not exceed kFields.
    int ReadFieldBlock(int first, int fields, int records, double* out, VARTYPE* types) override {
        if (at_ < 0) return -1;
        // MoveNext does not stop at the end, so the difference can be negative; the outer max
        // turns that into 0 rows.
        const int n = std::max(0, std::min(records, records_ - at_));
        for (int r = 0; r < n; ++r) {
            const double* row = values_.data() + static_cast<std::size_t>(at_ + r) * kFields + first;
            for (int f = 0; f < fields; ++f) {
                *out++ = row[f];
                *types++ = VT_R8;
            }
        }
        // The cursor moves past the rows delivered, so successive calls walk the data without a
        // MoveNext.
        at_ += n;
        return n;
    }

private:
    const std::vector<double>& values_;
    const int records_;
    int at_ = 0;
};

void BM_StatisticsAndHistogram(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    std::vector<double> values(records * kFields);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::sin(static_cast<double>(i) * 0.001) * 100.0;
    DoubleSource source(values);
    std::vector<int> counts(1024);
    std::vector<double> cum(1024);
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] {
            // Cleared in every call, so that no call starts from the statistics of the one before.
            source.ClearStatistics();
            benchmark::DoNotOptimize(source.GetFieldAverage(0));
            benchmark::DoNotOptimize(source.GetFieldCumHistogramValue(1, 3.0));
        },
        [&] {
            int valid[kFields] = {};
            double lo[kFields], hi[kFields], sum[kFields] = {};
            for (int f = 0; f < kFields; ++f) {
                // The limits start outside the data's range of -100 to 100, so the first finite
                // value replaces both.
                lo[f] = 1e10;
                hi[f] = -1e10;
            }
            for (std::size_t r = 0; r < records; ++r)
                for (int f = 0; f < kFields; ++f) {
                    const double x = values[r * kFields + static_cast<std::size_t>(f)];
                    // Counts every value, finite or not; only the extremes and the sum below leave
                    // non-finite ones out.
                    ++valid[f];
                    if (std::isfinite(x)) {
                        if (x < lo[f]) lo[f] = x;
                        if (x > hi[f]) hi[f] = x;
                        sum[f] += x;
                    }
                }
            const double width = (hi[1] - lo[1]) / 1024;
            std::fill(counts.begin(), counts.end(), 0);
            for (std::size_t r = 0; r < records; ++r) {
                const double x = values[r * kFields + 1];
                if (!std::isfinite(x)) continue;
                const double q = (x - lo[1]) / width;
                // The maximum itself gives q = 1024 and belongs to the last class, 1023. If all
                // values are equal the width is 0 and q is NaN, which goes to class 0. The tests
                // come before the cast, which is undefined for values an int cannot hold.
                const int k = !std::isfinite(q) || q < 0 ? 0 : q >= 1024 ? 1023 : static_cast<int>(q);
                ++counts[static_cast<std::size_t>(k)];
            }
            long long running = 0;
            for (std::size_t k = 0; k < 1024; ++k) {
                running += counts[k];
                cum[k] = static_cast<double>(running) / valid[1];
            }
            benchmark::DoNotOptimize(sum[0] / valid[0]);
            benchmark::DoNotOptimize(cum.data());
        });
    state.SetItemsProcessed(calls * static_cast<std::int64_t>(records));
}
BENCHMARK(BM_StatisticsAndHistogram)->Arg(250000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ColorIndex(benchmark::State& state) {
    const int mapping = static_cast<int>(state.range(0));
    const std::size_t n = 10'000'000;
    std::vector<double> values(n);
    // Runs from -50 to just under 1050, so values fall below, inside and above the range 1 to 1000
    // and both clamps are exercised.
    for (std::size_t i = 0; i < n; ++i) values[i] = -50.0 + 1100.0 * static_cast<double>(i % 9973) / 9973.0;
    CColorScale scale;
    scale.SetValueRange(1, 1000, 0);
    scale.SetResolution(256, 0);
    scale.SetVLTResolution(100);
    for (int k = 0; k < 100; ++k) scale.SetVLT(k, std::sqrt(k / 99.0));
    scale.SetMappingType(mapping, 1);
    std::vector<int> table(2560);
    // Ten entries per colour: 0 to 9 hold 0, and 2550 to 2559 hold 255.
    for (std::size_t t = 0; t < table.size(); ++t) table[t] = static_cast<int>(t / 10);
    const double lo = 1, hi = 1000, slo = CColorScale::SLog(lo), shi = CColorScale::SLog(hi);
    const double factor = (2560 - 1) / (hi - lo);
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] {
            // 10^7 indices of up to 255 can add up to 2.55 * 10^9, more than a 32-bit int holds.
            long long s = 0;
            for (double v : values) s += scale.GetColorIndex(v);
            benchmark::DoNotOptimize(s);
        },
        [&] {
            long long s = 0;
            for (double v : values) {
                if (mapping == 3) {
                    const double g = (v - lo) * factor;
                    // Clamped before indexing: v = -50 gives g of about -131 and entry 0, v = 1000
                    // gives entry 2559. In between, v = 500.5 gives g = 1279.5, entry 1279 and
                    // colour 127.
                    s += table[static_cast<std::size_t>(g <= 0 ? 0 : g >= 2559 ? 2559 : static_cast<int>(g))];
                    continue;
                }
                const double q = mapping == 2 ? (CColorScale::SLog(v) - slo) / (shi - slo) : (v - lo) / (hi - lo);
                const double x = q * 255;
                s += x <= 0 ? 0 : x >= 255 ? 255 : static_cast<int>(x);
            }
            benchmark::DoNotOptimize(s);
        });
    state.SetItemsProcessed(calls * static_cast<std::int64_t>(n));
}
// The arguments are mapping types, not sizes; the number of values is fixed.
BENCHMARK(BM_ColorIndex)->Arg(0)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
