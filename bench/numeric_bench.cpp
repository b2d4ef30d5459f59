// Arrays and matrices: element-wise arithmetic, minima and maxima with a
// dummy, matrix product and transpose, each beside the same operation in
// Eigen on the same storage; and row streaming through a float matrix kept
// in a file (10^6 rows x 40 columns) beside a plain write or read of as
// many bytes.
#include "numeric/DoubleArray.h"
#include "numeric/DoubleMatrix.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatFMatrix.h"
#include "numeric/FloatMatrix.h"
#include "core/xDoc.h"
#include "bench/BesideBaseline.h"

#include <benchmark/benchmark.h>
#include <Eigen/Core>

#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using kst::bench::BesideBaseline;
using VecF = Eigen::Map<Eigen::VectorXf>;
using VecD = Eigen::Map<Eigen::VectorXd>;
using RowMajorF = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using RowMajorD = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The map copies nothing: it reads and writes the array's own storage from GetData(), so it must
// not outlive the array or be used after a reallocation.
VecF Eig(FloatArray& a) { return VecF(a.GetData(), a.GetLength()); }
// RowMajorF makes Eigen walk the cells in row order. The map counts from 0 whatever the matrix's
// own bounds are, so cell (1, 1) of a 1-based matrix is (0, 0) here.
Eigen::Map<RowMajorF> Eig(FloatMatrix& m) { return {m.GetData(), m.GetNRows(), m.GetNCols()}; }

// A fixed seed gives the same values on every run, and different seeds give operands that differ
// from each other.
FloatArray RandomFloats(int n, unsigned seed) {
    FloatArray a(n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1000, 1000);
    for (int i = 0; i < n; ++i) a(i) = u(rng);
    return a;
}

// Each side adds into its own target, a or e, while b is only read and serves both. ClobberMemory
// makes the compiler treat the stored sums as observed, so repeated additions cannot be dropped.
void BM_FloatArrayAdd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FloatArray a = RandomFloats(n, 1), b = RandomFloats(n, 2), e = a;
    const std::int64_t calls = BesideBaseline(
        state, [&] { a += b; benchmark::ClobberMemory(); },
        [&] { Eig(e) += Eig(b); benchmark::ClobberMemory(); });
    // Twelve bytes per element: two 4-byte floats read and one written. For n = 1000 that is
    // 12,000 bytes per call.
    state.SetBytesProcessed(calls * n * 12);
}

// With manual time the library reports the durations handed to it for each iteration instead of
// timing the loop itself, which here runs both sides.
BENCHMARK(BM_FloatArrayAdd)->Arg(1000)->Arg(1 << 20)->UseManualTime();

void BM_FloatArrayMultiplyRowView(benchmark::State& state) {
    // Row views of a matrix, the common case in the processing code.
    FloatMatrix m(2, 1 << 16), e(2, 1 << 16);
    m.Fill(1.5f);
    e.Fill(1.5f);
    // Row 0 is both operand and target, and row 1 stays at 1.5. The Eigen side does the same on e,
    // so neither side sees the other's products.
    const std::int64_t calls = BesideBaseline(
        state, [&] { m[0] *= m[1]; benchmark::ClobberMemory(); },
        [&] { Eig(e).row(0).array() *= Eig(e).row(1).array(); benchmark::ClobberMemory(); });
    state.SetBytesProcessed(calls * (1 << 16) * 12);
}

BENCHMARK(BM_FloatArrayMultiplyRowView)->UseManualTime();

// The array is scaled again on every call, so the factor stays close to one to change the values
// only slightly each time.
void BM_FloatArrayScale(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FloatArray a = RandomFloats(n, 3), e = a;
    const std::int64_t calls = BesideBaseline(
        state, [&] { a *= 1.0001f; benchmark::ClobberMemory(); },
        [&] { Eig(e) *= 1.0001f; benchmark::ClobberMemory(); });
    // One float read and one written back per element, hence 8 bytes.
    state.SetBytesProcessed(calls * n * 8);
}

BENCHMARK(BM_FloatArrayScale)->Arg(1 << 20)->UseManualTime();

void BM_DoubleArrayAdd(benchmark::State& state) {
    const int n = 1 << 20;
    DoubleArray a(n), b(n), e(n);
    b.Fill(0.25);
    const std::int64_t calls = BesideBaseline(
        state, [&] { a += b; benchmark::ClobberMemory(); },
        [&] { VecD(e.GetData(), n) += VecD(b.GetData(), n); benchmark::ClobberMemory(); });
    // Three doubles per element, two read and one written, make 24 bytes.
    state.SetBytesProcessed(calls * n * 24);
}

BENCHMARK(BM_DoubleArrayAdd)->UseManualTime();

void BM_FloatMatrixScale(benchmark::State& state) {
    FloatMatrix m(1000, 1000), e(1000, 1000);
    m.Fill(2.0f);
    e.Fill(2.0f);
    const std::int64_t calls = BesideBaseline(
        state, [&] { m *= 0.999f; benchmark::ClobberMemory(); },
        [&] { Eig(e) *= 0.999f; benchmark::ClobberMemory(); });
    state.SetBytesProcessed(calls * 1000 * 1000 * 8);
}

BENCHMARK(BM_FloatMatrixScale)->UseManualTime();

// Every seventh value is the dummy, from index 0 on. At -32767 it lies below the random range of
// -1000 to 1000, so a minimum that failed to skip it would return it.
void BM_FloatArrayMinWithDummy(benchmark::State& state) {
    const int n = 1 << 20;
    FloatArray a = RandomFloats(n, 4);
    const float dummy = -32767;
    for (int i = 0; i < n; i += 7) a(i) = dummy;
    const float inf = std::numeric_limits<float>::infinity();
    // Eigen knows no dummy, so select puts infinity in its place, which cannot win a minimum while
    // an ordinary value is present.
    const std::int64_t calls = BesideBaseline(
        state, [&] { benchmark::DoNotOptimize(a.GetMin(&dummy)); },
        [&] { benchmark::DoNotOptimize((Eig(a).array() == dummy).select(inf, Eig(a).array()).minCoeff()); });
    // Only reads count here, 4 bytes per element, as nothing is stored.
    state.SetBytesProcessed(calls * n * 4);
}

BENCHMARK(BM_FloatArrayMinWithDummy)->UseManualTime();

void BM_FloatArrayMaxNoDummy(benchmark::State& state) {
    const int n = 1 << 20;
    FloatArray a = RandomFloats(n, 5);
    const std::int64_t calls = BesideBaseline(
        state, [&] { benchmark::DoNotOptimize(a.GetMax()); },
        [&] { benchmark::DoNotOptimize(Eig(a).maxCoeff()); });
    state.SetBytesProcessed(calls * n * 4);
}

BENCHMARK(BM_FloatArrayMaxNoDummy)->UseManualTime();

void BM_FloatMatrixColumnMinWithDummy(benchmark::State& state) {
    FloatMatrix m(10000, 40);
    const float dummy = -32767;
    // Rows 0, 11, 22 and so on consist wholly of dummies. The others hold i * j modulo 977, so row
    // 30, column 39 gets 1170 % 977 = 193.
    for (int i = 0; i < 10000; ++i)
        for (int j = 0; j < 40; ++j) m(i, j) = (i % 11 == 0) ? dummy : float(i * j % 977);
    const float inf = std::numeric_limits<float>::infinity();
    // Columns 0 to 39 are the full width, which is why the Eigen side can take the whole map
    // instead of a block.
    const std::int64_t calls = BesideBaseline(
        state, [&] { benchmark::DoNotOptimize(m.GetColumnsMin(0, 39, &dummy)); },
        [&] { benchmark::DoNotOptimize((Eig(m).array() == dummy).select(inf, Eig(m).array()).minCoeff()); });
    state.SetBytesProcessed(calls * 10000 * 40 * 4);
}
BENCHMARK(BM_FloatMatrixColumnMinWithDummy)->UseManualTime();

// A block of a wide matrix (the graphs' scaling of a window of records).
void BM_FloatMatrixMinMaxInBlock(benchmark::State& state) {
    FloatMatrix m(20000, 72);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1000, 1000);
    for (int i = 0; i < 20000; ++i)
        for (int j = 0; j < 72; ++j) m(i, j) = u(rng);
    const bool withDummy = state.range(0) != 0;
    const float dummy = -32767;
    // Column 10 lies inside the block measured below, so the scan meets dummies in every
    // thirteenth row. They are stored for argument 0 too, where no dummy is passed and -32767
    // counts as an ordinary value.
    for (int i = 0; i < 20000; i += 13) m(i, 10) = dummy;
    const float inf = std::numeric_limits<float>::infinity();
    float mn = 0, mx = 0;
    // The matrix call takes inclusive first and last indices, Eigen a start and a size: rows 100
    // to 19899 are 19,800 rows and columns 6 to 45 are 40 columns. Eigen makes separate passes for
    // minimum and maximum, and with a dummy replaces it by plus infinity for the one and minus
    // infinity for the other.
    const std::int64_t calls = BesideBaseline(
        state,
        [&] {
            m.GetMinMaxInBlock(mn, mx, 100, 19899, 6, 45, withDummy ? &dummy : nullptr);
            benchmark::DoNotOptimize(mn + mx);
        },
        [&] {
            auto block = Eig(m).block(100, 6, 19800, 40).array();
            if (withDummy)
                benchmark::DoNotOptimize((block == dummy).select(inf, block).minCoeff() +
                                         (block == dummy).select(-inf, block).maxCoeff());
            else
                benchmark::DoNotOptimize(block.minCoeff() + block.maxCoeff());
        });
    // The block's bytes count once per call, 3,168,000, although the Eigen side passes over them
    // twice.
    state.SetBytesProcessed(calls * 19800 * 40 * 4);
}

BENCHMARK(BM_FloatMatrixMinMaxInBlock)->Arg(0)->Arg(1)->UseManualTime();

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
    // Both sides build a new result matrix on each call, so its allocation is part of the measured
    // work. Assigning to c forces Eigen to evaluate the product.
    const std::int64_t calls = BesideBaseline(
        state, [&] { benchmark::DoNotOptimize(a * b); },
        [&] { RowMajorF c = Eig(a) * Eig(b); benchmark::DoNotOptimize(c.data()); });
    // An n by n product takes n multiply-adds for each of n * n cells: 16,777,216 for n = 256.
    state.SetItemsProcessed(calls * std::int64_t(n) * n * n);   // multiply-adds
}

BENCHMARK(BM_FloatMatrixProduct)->Arg(64)->Arg(256)->UseManualTime();

void BM_DoubleMatrixProduct(benchmark::State& state) {
    const int n = 128;
    DoubleMatrix a(1, n, 1, n), b(1, n, 1, n);
    // Every cell of the product is 128 * 0.5 * 2.0 = 128, which a double holds exactly.
    a.Fill(0.5);
    b.Fill(2.0);
    using MapD = Eigen::Map<RowMajorD>;
    const std::int64_t calls = BesideBaseline(
        state, [&] { benchmark::DoNotOptimize(a * b); },
        [&] {
            RowMajorD c = MapD(a.GetData(), n, n) * MapD(b.GetData(), n, n);
            benchmark::DoNotOptimize(c.data());
        });
    state.SetItemsProcessed(calls * std::int64_t(n) * n * n);
}

BENCHMARK(BM_DoubleMatrixProduct)->UseManualTime();

void BM_FloatMatrixTransposed(benchmark::State& state) {
    FloatMatrix m(1000, 2000);
    m.Fill(1.0f);
    // Eigen's transpose() is only a view; storing it in t is what moves the cells.
    const std::int64_t calls = BesideBaseline(
        state, [&] { benchmark::DoNotOptimize(m.Transposed()); },
        [&] { RowMajorF t = Eig(m).transpose(); benchmark::DoNotOptimize(t.data()); });
    state.SetBytesProcessed(calls * 1000 * 2000 * 8);
}

BENCHMARK(BM_FloatMatrixTransposed)->UseManualTime();

void BM_FloatMatrixTransposeInPlace(benchmark::State& state) {
    FloatMatrix m(1000, 2000);
    m.Fill(1.0f);
    // Here Eigen needs a matrix of its own: transposing 1000 x 2000 in place changes the shape,
    // and a map cannot be resized. The shape of e therefore alternates from call to call, with the
    // byte count unchanged.
    RowMajorF e = RowMajorF::Ones(1000, 2000);
    const std::int64_t calls = BesideBaseline(
        state, [&] { m.Transpose(); benchmark::ClobberMemory(); },
        [&] { e.transposeInPlace(); benchmark::ClobberMemory(); });
    state.SetBytesProcessed(calls * 1000 * 2000 * 8);
}

BENCHMARK(BM_FloatMatrixTransposeInPlace)->UseManualTime();

// --- a float matrix kept in a file: 10^6 rows of 40 columns ---

constexpr int kRows = 1000000;
// A row is 160 bytes, so the cells of the whole matrix take 160,000,000 bytes.
constexpr int kCols = 40;

// The process id keeps runs at the same time from sharing a file. Within one process the path
// stays fixed, so each benchmark writes its own contents there and removes them when done.
std::string StreamFile() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kst-bench-fmatrix-" + std::to_string(getpid())))
            .string();
    return path;
}

std::string PlainFile() { return StreamFile() + "-plain"; }

// The bytes of the matrix written in 1 MiB blocks through write(2).
void WritePlainFile() {
    // Static, so filling the buffer costs time on the first call only.
    static const std::vector<char> buf(1 << 20, 1);
    const std::int64_t bytes = 16 + std::int64_t(kRows) * kCols * 4;
    const int fd = ::open(PlainFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (std::int64_t done = 0; done < bytes;) {
        // The last block is shorter: of 160,000,016 bytes, 616,464 remain after 152 full blocks.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(bytes - done, std::int64_t(buf.size())));
        // A failed or short write ends the loop, which also covers a file that could not be
        // opened.
        if (::write(fd, buf.data(), n) != static_cast<ssize_t>(n)) break;
        done += std::int64_t(n);
    }
    ::close(fd);
}

// Reads the file in 1 MiB blocks and hands every block to use.
template <class Use> void ReadPlainFile(const std::string& path, Use use) {
    // 2^18 floats are 1 MiB. The buffer belongs to the template instance, so each kind of callback
    // has its own and keeps it between calls.
    static std::vector<float> buf(1 << 18);
    const int fd = ::open(path.c_str(), O_RDONLY);
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size() * sizeof(float));
        // Zero marks the end of the file and a negative value an error; either one ends the
        // reading.
        if (n <= 0) break;
        use(buf.data(), std::size_t(n) / sizeof(float));
    }
    ::close(fd);
}

// Writes the matrix the way the multi-files do: Create, AppendRow, Flush.
void WriteStreamFile() {
    // doc is declared before the matrix that holds its address, so it is destroyed after it. It
    // must be open before Create, and Flush has to follow the last append.
    xDoc doc;
    doc.SetPath(StreamFile());
    doc.OpenForOutput();
    FloatFMatrix m(&doc);
    m.Create(0, kCols, 0, 0);
    FloatArray rec(kCols);
    for (int r = 0; r < kRows; ++r) {
        // One record is reused for all rows and only column 0 changes. Row numbers up to 999,999
        // are exact in a float.
        rec(0) = float(r);
        m.AppendRow(&rec);
    }
    m.Flush();
}

void BM_FloatFMatrixAppendRows(benchmark::State& state) {
    // Every call writes its file anew from start to end, so opening and closing are measured along
    // with the rows.
    const std::int64_t calls = BesideBaseline(state, WriteStreamFile, WritePlainFile);
    state.SetItemsProcessed(calls * kRows);
    state.SetBytesProcessed(calls * std::int64_t(kRows) * kCols * 4);
    std::filesystem::remove(StreamFile());
    std::filesystem::remove(PlainFile());
}

BENCHMARK(BM_FloatFMatrixAppendRows)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FloatFMatrixPageScan(benchmark::State& state) {
    // The input is written before measuring starts, so only the reading is timed.
    WriteStreamFile();
    xDoc doc;
    doc.SetPath(StreamFile());
    doc.OpenForInput();
    FloatFMatrix m(&doc);
    m.Open(0, static_cast<int>(state.range(0)));
    const std::int64_t calls = BesideBaseline(
        state,
        [&] {
            float s = 0;
            // The previous call ran until NextPage returned false, so each scan has to start over.
            // The sum of page maxima depends on the page size and serves only to keep the reads
            // alive.
            m.Rewind();
            while (m.NextPage()) s += m.FloatMatrix::GetMax();
            benchmark::DoNotOptimize(s);
        },
        [&] {
            float s = 0;
            ReadPlainFile(StreamFile(), [&](const float* p, std::size_t n) {
                s += Eigen::Map<const Eigen::VectorXf>(p, Eigen::Index(n)).maxCoeff();
            });
            benchmark::DoNotOptimize(s);
        });
    state.SetItemsProcessed(calls * kRows);
    state.SetBytesProcessed(calls * std::int64_t(kRows) * kCols * 4);
    // doc and m are still alive here; on POSIX systems removing the name leaves an open file
    // readable until it is closed.
    std::filesystem::remove(StreamFile());
}

BENCHMARK(BM_FloatFMatrixPageScan)->Arg(0)->Arg(100)->Arg(4096)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FloatFMatrixRowReadOnly(benchmark::State& state) {
    WriteStreamFile();
    xDoc doc;
    doc.SetPath(StreamFile());
    doc.OpenForInput();
    FloatFMatrix m(&doc);
    m.Open(0, 0);
    const std::int64_t calls = BesideBaseline(
        state,
        [&] {
            float s = 0;
            // Rows are requested in rising order, and each call starts again at row 0 without a
            // Rewind. Column 0 holds the row number that WriteStreamFile stored.
            for (int r = 0; r < kRows; ++r) s += (*m.GetRowReadOnly(r))(0);
            benchmark::DoNotOptimize(s);
        },
        [&] {
            float s = 0;
            // The stride restarts with each block, and 262,144 floats are 6,553 strides of 40 with
            // 24 left over. It thus touches about one float per row's worth of data, not a fixed
            // column, and its sum differs from the row sum.
            ReadPlainFile(StreamFile(), [&](const float* p, std::size_t n) {
                for (std::size_t k = 0; k < n; k += kCols) s += p[k];
            });
            benchmark::DoNotOptimize(s);
        });
    state.SetItemsProcessed(calls * kRows);
    std::filesystem::remove(StreamFile());
}

BENCHMARK(BM_FloatFMatrixRowReadOnly)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
