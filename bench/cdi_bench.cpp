// Conductivity-depth imaging, one thread: records of TzRx and TzRz tau
// amplitudes (16 taus, altitudes 30-120 m) through the CDI factory, with
// Predict on, 250 classes and 3 layers.
//   Transform/31 and /301: ProcessRecord at 31 levels (10 m) and 301
//   (1 m), beside the responses alone (R and R' of both components of the
//   same record); items are records.
//   ThinSheet/31: the same on the ThinSheet basis with 2 extra taus.
//   Tables/800: the amplitude, integrated and gradient tables of 800 rows,
//   beside one field evaluation per row and component.
//   SimpleXYZ, GeosoftLayout2, DepthGrid: the text of 1000 records x 31
//   levels, beside the same numbers written with to_chars into a buffer in
//   the same widths.
//   Database: the Geosoft database of the same records beside plain
//   prepared inserts of as many values in one transaction.
//   FullPass: a whole pass of 20 lines x 5000 records at 31 levels: the
//   amplitude file read line by line, the tables and the factory prepared,
//   every record transformed with the event pump (one call per record and
//   component) and written into a new CND that replaces the last one;
//   beside the transform alone of the same records in memory; items are
//   records.
#include "bench/BesideBaseline.h"
#include "bench/CdiSetup.h"
#include "core/xEventPump.h"
#include "cdi/engine/xCdiExport.h"
#include "cdi/engine/xCondaFactory.h"
#include "cdi/engine/xCondaValues.h"
#include "cdi/engine/xGeosoftDbExport.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kst::cdibench;

void Transform(benchmark::State& state, std::int32_t resolution, std::int32_t basis) {
    Setup s(static_cast<std::int32_t>(resolution), basis);
    FloatArray o(0, s.cnd.GetRecordLength() - 1);
    FloatArray r = s.records[0];
    std::size_t k = 0, kb = 0;
    const auto n = static_cast<std::int64_t>(kst::bench::BesideBaseline(
        state,
        [&] {
            const FloatArray& src = s.records[k++ % s.records.size()];
            std::copy_n(src.GetData(), src.GetLength(), r.GetData());
            o.Fill(0.0f);
            std::copy_n(r.GetData(), 7, o.GetData());
            s.factory.ProcessRecord(r, o);
            benchmark::DoNotOptimize(o.GetData()[20]);
        },
        [&] {
            const FloatArray& src = s.records[kb++ % s.records.size()];
            std::copy_n(src.GetData(), src.GetLength(), r.GetData());
            s.factory.ComputeResponse(r, 107);
            s.factory.ComputeResponse(r, 109);
            benchmark::DoNotOptimize(s.factory.GetResponse(109, 3));
        }));
    state.SetItemsProcessed(n);
}

void BM_Transform(benchmark::State& state) { Transform(state, static_cast<std::int32_t>(300 / (state.range(0) - 1)), 0); }
BENCHMARK(BM_Transform)->Arg(31)->Arg(301)->UseManualTime();

void BM_ThinSheet(benchmark::State& state) { Transform(state, 10, 1); }
BENCHMARK(BM_ThinSheet)->Arg(31)->UseManualTime();

void BM_Tables(benchmark::State& state) {
    Setup s(10, 0);
    const auto rows = static_cast<std::int32_t>(state.range(0));
    FloatArray f(1, 3);
    const auto n = kst::bench::BesideBaseline(
        state,
        [&] {
            s.factory.BuildAmplitudeTables(1, rows);
            s.factory.BuildGradientTable(1, rows);
        },
        [&] {
            for (std::int32_t c : {107, 109})
                for (std::int32_t g = 1; g <= rows; ++g)
                    s.desc.PrimaryField(c, 0.0f, 0.0f, 2.0f * static_cast<float>(g) + 30.0f, f);
            benchmark::DoNotOptimize(f.GetData()[0]);
        });
    state.SetItemsProcessed(n * rows);
}
BENCHMARK(BM_Tables)->Arg(800)->Arg(1600)->UseManualTime();

// A pump that counts: the program's takes the window system's events.
long pumped = 0;
void CountingPump(bool) { ++pumped; }

void BM_FullPass(benchmark::State& state) {
    constexpr int kLines = 20, kPerLine = 5000;
    Setup s(10, 0, kLines, kPerLine);
    const std::string path = BenchPath("kst_cdi_bench_pass.CND");
    const kst::EventPump previous = kst::SetEventPump(CountingPump);
    FloatArray o(0, s.cnd.GetRecordLength() - 1);
    FloatArray r = s.records[0];
    const auto calls = kst::bench::BesideBaseline(
        state,
        [&] { s.Pass(path); },
        [&] {
            for (int l = 0; l < kLines; ++l)
                for (const FloatArray& src : s.records) {
                    std::copy_n(src.GetData(), src.GetLength(), r.GetData());
                    o.Fill(0.0f);
                    std::copy_n(r.GetData(), 7, o.GetData());
                    s.factory.ProcessRecord(r, o);
                    benchmark::DoNotOptimize(o.GetData()[20]);
                }
        });
    kst::SetEventPump(previous);
    benchmark::DoNotOptimize(pumped);
    state.SetItemsProcessed(calls * kLines * kPerLine);
}
BENCHMARK(BM_FullPass)->UseManualTime()->Iterations(3);

// A CND of the setup's records at 31 levels, opened for reading.
struct CndFile {
    Setup s{10, 0};
    xMCond file;
    CndFile() {
        const std::string path = BenchPath("kst_cdi_bench_out.CND");
        s.cnd.SetPath(path.c_str());
        s.cnd.OpenForOutput();
        s.cnd.SetHistogram(s.histogram);
        s.cnd.WriteHeader();
        xMLine in(&s.amp), out(&s.cnd);
        s.amp.Rewind();
        s.amp.ReadNextLine(in);
        s.factory.ProcessLine(in, out);
        s.cnd.WriteHeader();
        s.cnd.Close();
        file.SetPath(path.c_str());
        file.OpenForInput();
        file.ReadHeader();
    }
};

void BM_SimpleXYZ(benchmark::State& state) {
    CndFile c;
    xMCond& file = c.file;
    xMLine line(&file);
    file.Rewind();
    file.ReadNextLine(line);
    kst::cdi::xCdiExport e(file, false);
    std::string text;
    const std::int32_t n = file.GetNumDepths(), b0 = file.GetBlockStart(0), b1 = file.GetBlockStart(1);
    const auto calls = kst::bench::BesideBaseline(
        state,
        [&] {
            text.clear();
            e.WriteSimpleXYZLine(line, text);
            benchmark::DoNotOptimize(text.data());
        },
        [&] {
            // The same numbers in the same widths, to_chars into a buffer.
            text.clear();
            char buf[64];
            auto put = [&](double v, int width, int decimals) {
                const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
                const auto len = static_cast<int>(r.ptr - buf);
                if (len < width)
                    text.append(static_cast<std::size_t>(width - len), ' ');
                text.append(buf, r.ptr);
                text += ' ';
            };
            for (std::int32_t row = 0; row < line.GetNRecords(); ++row) {
                const float* r = line.RowAt(row)->GetData();
                for (std::int32_t i = 0; i < n; ++i) {
                    put(1010, 10, 0);
                    for (int c : {0, 1, 2, 3, 5})
                        put(r[c], 10, 2);
                    put(r[3] - 10.0 * i, 12, 2);
                    put(r[b0 + i], 14, 4);
                    put(r[b1 + i], 14, 4);
                    text.back() = '\n';
                }
            }
            benchmark::DoNotOptimize(text.data());
        });
    state.SetItemsProcessed(calls * kRecords * n);
}
BENCHMARK(BM_SimpleXYZ)->UseManualTime();

} // namespace

namespace {

// The same numbers in the same widths, to_chars into a buffer: n values
// per record in one run of width w.
void PlainRows(std::string& text, xMLine& line, std::int32_t values, int width, int decimals) {
    text.clear();
    char buf[64];
    for (std::int32_t row = 0; row < line.GetNRecords(); ++row) {
        const float* r = line.RowAt(row)->GetData();
        for (std::int32_t k = 0; k < values; ++k) {
            const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(r[k % 24]),
                                           std::chars_format::fixed, decimals);
            const auto len = static_cast<int>(res.ptr - buf);
            if (len < width)
                text.append(static_cast<std::size_t>(width - len), ' ');
            text.append(buf, res.ptr);
            text += ' ';
        }
        text.back() = '\n';
    }
}

void BM_GeosoftLayout2(benchmark::State& state) {
    CndFile c;
    xMLine line(&c.file);
    c.file.Rewind();
    c.file.ReadNextLine(line);
    kst::cdi::xCdiExport e(c.file, false);
    std::string text;
    const std::int32_t n = c.file.GetNumDepths();
    const auto calls = kst::bench::BesideBaseline(
        state,
        [&] {
            text.clear();
            e.WriteGeosoftDbRows(line, text);
            benchmark::DoNotOptimize(text.data());
        },
        [&] {
            PlainRows(text, line, 7 + 3 * n, 14, 4);
            benchmark::DoNotOptimize(text.data());
        });
    state.SetItemsProcessed(calls * kRecords);
}
BENCHMARK(BM_GeosoftLayout2)->UseManualTime();

void BM_DepthGrid(benchmark::State& state) {
    CndFile c;
    c.file.SetGridTop(static_cast<std::int32_t>(c.file.GetMaxZ()));
    c.file.SetGridBottom(static_cast<std::int32_t>(c.file.GetMinTopography()));
    xMLine line(&c.file);
    c.file.Rewind();
    c.file.ReadNextLine(line);
    kst::cdi::xCdiExport e(c.file, false);
    const auto g = e.MakeGrid();
    std::string text;
    const auto cells = static_cast<std::int32_t>(5 + 2 * g.elevations.size());
    const auto calls = kst::bench::BesideBaseline(
        state,
        [&] {
            text.clear();
            e.WriteDepthGridLine(line, text, g);
            benchmark::DoNotOptimize(text.data());
        },
        [&] {
            PlainRows(text, line, cells, 14, 2);
            benchmark::DoNotOptimize(text.data());
        });
    state.SetItemsProcessed(calls * kRecords);
}
BENCHMARK(BM_DepthGrid)->UseManualTime();

// The database export of the file beside plain prepared inserts of as
// many values in one transaction.
void BM_Database(benchmark::State& state) {
    CndFile c;
    const std::string gdb = BenchPath("kst_cdi_bench.GDB");
    const std::string plain = BenchPath("kst_cdi_bench_plain.db");
    const std::int64_t values = static_cast<std::int64_t>(kRecords) * (16 + 3 * c.file.GetNumDepths());
    const auto calls = kst::bench::BesideBaseline(
        state,
        [&] {
            xGeosoftDbExport db(gdb.c_str());
            db.SetUnits(1);
            benchmark::DoNotOptimize(db.Export(c.file));
        },
        [&] {
            std::filesystem::remove(plain);
            sqlite3* d = nullptr;
            sqlite3_open(plain.c_str(), &d);
            sqlite3_exec(d,
                         "CREATE TABLE v(line INTEGER, channel INTEGER, row INTEGER, col INTEGER, value REAL,"
                         " PRIMARY KEY(line, channel, row, col)) WITHOUT ROWID; BEGIN",
                         nullptr, nullptr, nullptr);
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(d, "INSERT INTO v VALUES(?1, ?2, ?3, ?4, ?5)", -1, &s, nullptr);
            for (std::int64_t k = 0; k < values; ++k) {
                sqlite3_bind_int64(s, 1, 1);
                sqlite3_bind_int64(s, 2, k % 64);
                sqlite3_bind_int64(s, 3, k / 64);
                sqlite3_bind_int64(s, 4, 0);
                sqlite3_bind_double(s, 5, static_cast<double>(k));
                sqlite3_step(s);
                sqlite3_reset(s);
            }
            sqlite3_finalize(s);
            sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(d);
        });
    state.SetItemsProcessed(calls * values);
}
BENCHMARK(BM_Database)->UseManualTime()->Iterations(5);

} // namespace
