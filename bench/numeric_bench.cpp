// Arrays and matrices: element-wise arithmetic, minima and maxima with a
// dummy, matrix product and transpose, and row streaming through a float
// matrix kept in a file (10^6 rows x 40 columns).
#include "numeric/DoubleArray.h"
#include "numeric/DoubleMatrix.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatFMatrix.h"
#include "numeric/FloatMatrix.h"
#include "core/xDoc.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

FloatArray RandomFloats(int n, unsigned seed) {
    FloatArray a(n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1000, 1000);
    for (int i = 0; i < n; ++i) a(i) = u(rng);
    return a;
}

void BM_FloatArrayAdd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FloatArray a = RandomFloats(n, 1), b = RandomFloats(n, 2);
    for (auto _ : state) {
        a += b;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n * 12);
}
BENCHMARK(BM_FloatArrayAdd)->Arg(1000)->Arg(1 << 20);

void BM_FloatArrayMultiplyRowView(benchmark::State& state) {
    // Row views of a matrix, the common case in the processing code.
    FloatMatrix m(2, 1 << 16);
    m.Fill(1.5f);
    for (auto _ : state) {
        m[0] *= m[1];
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (1 << 16) * 12);
}
BENCHMARK(BM_FloatArrayMultiplyRowView);

void BM_FloatArrayScale(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FloatArray a = RandomFloats(n, 3);
    for (auto _ : state) {
        a *= 1.0001f;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n * 8);
}
BENCHMARK(BM_FloatArrayScale)->Arg(1 << 20);

void BM_DoubleArrayAdd(benchmark::State& state) {
    const int n = 1 << 20;
    DoubleArray a(n), b(n);
    b.Fill(0.25);
    for (auto _ : state) {
        a += b;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n * 24);
}
BENCHMARK(BM_DoubleArrayAdd);

void BM_FloatMatrixScale(benchmark::State& state) {
    FloatMatrix m(1000, 1000);
    m.Fill(2.0f);
    for (auto _ : state) {
        m *= 0.999f;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 1000 * 1000 * 8);
}
BENCHMARK(BM_FloatMatrixScale);

void BM_FloatArrayMinWithDummy(benchmark::State& state) {
    const int n = 1 << 20;
    FloatArray a = RandomFloats(n, 4);
    const float dummy = -32767;
    for (int i = 0; i < n; i += 7) a(i) = dummy;
    for (auto _ : state) benchmark::DoNotOptimize(a.GetMin(&dummy));
    state.SetBytesProcessed(state.iterations() * n * 4);
}
BENCHMARK(BM_FloatArrayMinWithDummy);

void BM_FloatArrayMaxNoDummy(benchmark::State& state) {
    const int n = 1 << 20;
    FloatArray a = RandomFloats(n, 5);
    for (auto _ : state) benchmark::DoNotOptimize(a.GetMax());
    state.SetBytesProcessed(state.iterations() * n * 4);
}
BENCHMARK(BM_FloatArrayMaxNoDummy);

void BM_FloatMatrixColumnMinWithDummy(benchmark::State& state) {
    FloatMatrix m(10000, 40);
    const float dummy = -32767;
    for (int i = 0; i < 10000; ++i)
        for (int j = 0; j < 40; ++j) m(i, j) = (i % 11 == 0) ? dummy : float(i * j % 977);
    for (auto _ : state) benchmark::DoNotOptimize(m.GetColumnsMin(0, 39, &dummy));
    state.SetBytesProcessed(state.iterations() * 10000 * 40 * 4);
}
BENCHMARK(BM_FloatMatrixColumnMinWithDummy);

void BM_FloatMatrixProduct(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FloatMatrix a(1, n, 1, n), b(1, n, 1, n);
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            a(i, j) = u(rng);
            b(i, j) = u(rng);
        }
    for (auto _ : state) benchmark::DoNotOptimize(a * b);
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n * n);   // multiply-adds
}
BENCHMARK(BM_FloatMatrixProduct)->Arg(64)->Arg(256);

void BM_DoubleMatrixProduct(benchmark::State& state) {
    const int n = 128;
    DoubleMatrix a(1, n, 1, n), b(1, n, 1, n);
    a.Fill(0.5);
    b.Fill(2.0);
    for (auto _ : state) benchmark::DoNotOptimize(a * b);
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n * n);
}
BENCHMARK(BM_DoubleMatrixProduct);

void BM_FloatMatrixTransposed(benchmark::State& state) {
    FloatMatrix m(1000, 2000);
    m.Fill(1.0f);
    for (auto _ : state) benchmark::DoNotOptimize(m.Transposed());
    state.SetBytesProcessed(state.iterations() * 1000 * 2000 * 8);
}
BENCHMARK(BM_FloatMatrixTransposed);

void BM_FloatMatrixTransposeInPlace(benchmark::State& state) {
    FloatMatrix m(1000, 2000);
    m.Fill(1.0f);
    for (auto _ : state) {
        m.Transpose();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 1000 * 2000 * 8);
}
BENCHMARK(BM_FloatMatrixTransposeInPlace);

// --- a float matrix kept in a file: 10^6 rows of 40 columns ---

constexpr int kRows = 1000000;
constexpr int kCols = 40;

std::string StreamFile() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kst-bench-fmatrix-" + std::to_string(getpid())))
            .string();
    return path;
}

// Writes the matrix the way the multi-files do: Create, AppendRow, Flush.
void WriteStreamFile() {
    xDoc doc;
    doc.SetPath(StreamFile());
    doc.OpenForOutput();
    FloatFMatrix m(&doc);
    m.Create(0, kCols, 0, 0);
    FloatArray rec(kCols);
    for (int r = 0; r < kRows; ++r) {
        rec(0) = float(r);
        m.AppendRow(&rec);
    }
    m.Flush();
}

void BM_FloatFMatrixAppendRows(benchmark::State& state) {
    for (auto _ : state) WriteStreamFile();
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * std::int64_t(kRows) * kCols * 4);
    std::filesystem::remove(StreamFile());
}
BENCHMARK(BM_FloatFMatrixAppendRows)->Unit(benchmark::kMillisecond);

void BM_FloatFMatrixPageScan(benchmark::State& state) {
    WriteStreamFile();
    xDoc doc;
    doc.SetPath(StreamFile());
    doc.OpenForInput();
    FloatFMatrix m(&doc);
    m.Open(0, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float s = 0;
        m.Rewind();
        while (m.NextPage()) s += m.FloatMatrix::GetMax();
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * std::int64_t(kRows) * kCols * 4);
    std::filesystem::remove(StreamFile());
}
BENCHMARK(BM_FloatFMatrixPageScan)->Arg(100)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_FloatFMatrixRowReadOnly(benchmark::State& state) {
    WriteStreamFile();
    xDoc doc;
    doc.SetPath(StreamFile());
    doc.OpenForInput();
    FloatFMatrix m(&doc);
    m.Open(0, 0);
    for (auto _ : state) {
        float s = 0;
        for (int r = 0; r < kRows; ++r) s += (*m.GetRowReadOnly(r))(0);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove(StreamFile());
}
BENCHMARK(BM_FloatFMatrixRowReadOnly)->Unit(benchmark::kMillisecond);

} // namespace
