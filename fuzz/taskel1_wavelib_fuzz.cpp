// Fuzz target: taskel1's waveform library as the "Waveform Definition"
// dialog reads it. The input fills a fresh library with rows of the
// selected waveform (and orphans): NULLs, integers, reals (infinities too),
// texts and blobs in the number fields, rows repeated up to thousands of
// times. The grid and chart fillers then run over them, the grids are
// stored back and read again. A crash, a hang, a grid without its blank
// entry row, a row count other than the records', a chart whose data do not
// match its size or whose row count is not the one its points and windows
// give is a finding.
#include "apps/taskel1/wavelib/GDaoData.h"
#include "apps/taskel1/wavelib/WaveLib.h"
#include "mfc/msgbox.h"
#include "ScratchFile.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

class Quiet : public mfc::MessageBoxBackend {
public:
    int Show(const std::string&, mfc::UINT) override { return mfc::IDOK; }
};

struct Input {
    const std::uint8_t* p;
    std::size_t left;
    std::uint8_t Byte() {
        if (!left) return 0;
        --left;
        return *p++;
    }
    std::string Bytes(std::size_t n) {
        n = std::min(n, left);
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return s;
    }
};

// Binds the next field: NULL, an integer, a real, a text or a blob.
void BindField(sqlite3_stmt* st, int i, Input& in) {
    switch (in.Byte() % 5) {
    case 0: sqlite3_bind_null(st, i); break;
    case 1: {
        std::int64_t v = 0;
        const std::string b = in.Bytes(8);
        std::memcpy(&v, b.data(), b.size());
        sqlite3_bind_int64(st, i, v);
        break;
    }
    case 2: {
        double v = 0;
        const std::string b = in.Bytes(8);
        std::memcpy(&v, b.data(), b.size());
        sqlite3_bind_double(st, i, v);
        break;
    }
    case 3: {
        const std::string t = in.Bytes(in.Byte() % 32);
        sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const std::string t = in.Bytes(in.Byte() % 32);
        sqlite3_bind_blob(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Every row as wide as the grid's fields, the last one blank.
void CheckGrid(const taskel1::GridRows& g, std::size_t fields, long records) {
    Check(static_cast<long>(g.size()) == records + 1);
    for (const auto& row : g) Check(row.size() == fields);
    for (const auto& cell : g.back()) Check(cell.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static Quiet quiet;
    mfc::SetMessageBoxBackend(&quiet);
    static const std::string empty = [] {
        const std::string p = kst::fuzz::ScratchFolder() + "/empty.mdb";
        if (!taskel1::CreateWaveformLibrary(p)) __builtin_trap();
        return p;
    }();
    const std::string path = kst::fuzz::ScratchFolder() + "/Taskel.mdb";
    std::filesystem::copy_file(empty, path, std::filesystem::copy_options::overwrite_existing);

    Input in{data, size};
    const std::uint8_t options = in.Byte();
    const bool freq = options & 1, individual = options & 2, sum = options & 4;
    const int type = freq ? taskel1::kFreqDomainType : taskel1::kTimeDomainType;

    // Rows for the entry "W" (ID 1) of the domain, or for other IDs.
    long counts[3] = {0, 0, 0};
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) __builtin_trap();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const std::string list = "INSERT INTO WaveFormList(Description, Type) VALUES('W', " + std::to_string(type) + ")";
        sqlite3_exec(db, list.c_str(), nullptr, nullptr, nullptr);
        const char* inserts[3] = {"INSERT INTO TimeOneComp(time, comp1, waveFormListIndex) VALUES(?1, ?2, ?3)",
                                  "INSERT INTO Time1Time2AmpF(time1, time2, amplitudeFactor, waveFormListIndex) VALUES(?1, ?2, ?4, ?3)",
                                  "INSERT INTO FreqDomain(freq, txAngle, waveFormListIndex) VALUES(?1, ?2, ?3)"};
        sqlite3_stmt* st[3] = {};
        for (int t = 0; t < 3; ++t) sqlite3_prepare_v2(db, inserts[t], -1, &st[t], nullptr);
        while (in.left) {
            const std::uint8_t head = in.Byte();
            const int t = head % 3;
            // Now and then thousands of the same row.
            const long repeat = (head >> 2) == 63 ? 4500 : 1 + ((head >> 2) & 3);
            const std::uint8_t owner = in.Byte();
            const std::int64_t id = owner < 200 ? 1 : owner;
            sqlite3_reset(st[t]);
            sqlite3_clear_bindings(st[t]);
            BindField(st[t], 1, in);
            BindField(st[t], 2, in);
            sqlite3_bind_int64(st[t], 3, id);
            if (t == 1) BindField(st[t], 4, in);
            for (long k = 0; k < repeat; ++k) {
                sqlite3_step(st[t]);
                sqlite3_reset(st[t]);
            }
            if (id == 1) counts[t] += repeat;
        }
        for (sqlite3_stmt* s : st) sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    taskel1::WaveformLibrary lib(path);
    Check(lib.CheckDatabaseVersion());
    lib.PrepareDomain(freq);
    const int w = lib.FindName("W");
    Check(w >= 0);
    lib.SetSelected(w);
    const long points = freq ? counts[2] : counts[0], windows = counts[1];

    taskel1::GridRows grid = lib.LoadWaveformGrid();
    CheckGrid(grid, 2, points);
    taskel1::GridRows wins;
    if (!freq) {
        wins = lib.LoadWindowGrid();
        CheckGrid(wins, 3, windows);
    }

    taskel1::ChartData chart;
    lib.PlotWaveform(chart, individual, sum, "ms", 374 + (options >> 3), 171);
    Check(chart.value.size() == static_cast<std::size_t>(chart.rows) * static_cast<std::size_t>(chart.cols));
    Check(chart.null.size() == chart.value.size());
    if (!freq) {
        Check(chart.cols == 4);
        Check(chart.rows == (points > 0 ? points : 0) + 3 * windows);
    } else {
        Check(chart.rows == 0 || chart.rows == 100);
    }

    // Stored back as shown, the library holds as many rows again.
    lib.SaveWaveformGrid(grid);
    CheckGrid(lib.LoadWaveformGrid(), 2, points);
    if (!freq) {
        lib.SaveWindowGrid(wins);
        CheckGrid(lib.LoadWindowGrid(), 3, windows);
    }
    return 0;
}
