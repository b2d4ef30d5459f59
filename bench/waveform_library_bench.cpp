// taskel1's waveform library: a windows grid stored and read back through
// the record-set path the "Waveform Definition" dialog takes (the query's
// rows deleted one by one, each new row added and completed, the sorted
// query run again), beside plain prepared statements doing the same in the
// same file in the same run (one DELETE, prepared INSERTs in one
// transaction, one SELECT), both from and to the grid's texts. Argument:
// the rows (up to 4,500). Within 3x; both grow linearly with the rows.
#include "apps/taskel1/wavelib/GDaoData.h"
#include "apps/taskel1/wavelib/WaveLib.h"
#include "bench/BesideBaseline.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

taskel1::GridRows Windows(int n) {
    taskel1::GridRows rows;
    char a[32], b[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(a, sizeof a, "%.5f", 0.01 * i);
        std::snprintf(b, sizeof b, "%.5f", 0.01 * i + 0.005);
        rows.push_back({a, b, i % 3 ? "1.00000" : ""});
    }
    rows.push_back({"", "", ""});
    return rows;
}

std::string Library() {
    static const std::string path = [] {
        const auto d = std::filesystem::temp_directory_path() / ("kst-bench-wavelib-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        const std::string p = (d / "Taskel.mdb").string();
        if (!taskel1::CreateWaveformLibrary(p)) std::abort();
        return p;
    }();
    return path;
}

// The baseline's store and read of the grid for one entry.
class Plain {
public:
    explicit Plain(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        sqlite3_exec(db_, "INSERT INTO WaveFormList(Description, Type) VALUES('Plain', 8)", nullptr, nullptr, nullptr);
        id_ = sqlite3_last_insert_rowid(db_);
        sqlite3_prepare_v2(db_, "DELETE FROM Time1Time2AmpF WHERE waveFormListIndex = ?1", -1, &del_, nullptr);
        sqlite3_prepare_v2(db_,
                           "INSERT INTO Time1Time2AmpF(time1, time2, amplitudeFactor, waveFormListIndex) "
                           "VALUES(?1, ?2, ?3, ?4)",
                           -1, &ins_, nullptr);
        sqlite3_prepare_v2(db_,
                           "SELECT time1, time2, amplitudeFactor FROM Time1Time2AmpF WHERE waveFormListIndex = ?1 "
                           "ORDER BY time1, rowid",
                           -1, &sel_, nullptr);
    }
    ~Plain() {
        for (sqlite3_stmt* s : {del_, ins_, sel_}) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    taskel1::GridRows StoreAndRead(taskel1::GridRows& grid) {
        for (auto& row : grid)
            if (row[2].empty()) row[2] = "1.0";
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(del_, 1, id_);
        sqlite3_step(del_);
        sqlite3_reset(del_);
        for (std::size_t r = 0; r + 1 < grid.size(); ++r) {
            for (int c = 0; c < 3; ++c) sqlite3_bind_double(ins_, c + 1, taskel1::GridNumber(grid[r][static_cast<std::size_t>(c)]));
            sqlite3_bind_int64(ins_, 4, id_);
            sqlite3_step(ins_);
            sqlite3_reset(ins_);
        }
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        taskel1::GridRows back;
        char text[64];
        sqlite3_bind_int64(sel_, 1, id_);
        while (sqlite3_step(sel_) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < 3; ++c) {
                std::snprintf(text, sizeof text, "%.5f", sqlite3_column_double(sel_, c));
                row.emplace_back(text);
            }
            back.push_back(std::move(row));
        }
        sqlite3_reset(sel_);
        back.emplace_back(3);
        return back;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt *del_ = nullptr, *ins_ = nullptr, *sel_ = nullptr;
    sqlite3_int64 id_ = 0;
};

void BM_StoreAndReloadWindowGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    taskel1::WaveformLibrary lib(Library());
    lib.PrepareDomain(false);
    // Each run has an entry of its own.
    static int runs = 0;
    const std::string name = "Bench " + std::to_string(n) + "/" + std::to_string(++runs);
    taskel1::GridRows none{{"", ""}}, start = Windows(n);
    if (!lib.AddWaveform(name, none, start)) std::abort();
    Plain plain(Library());
    const taskel1::GridRows grid = Windows(n);
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] {
            taskel1::GridRows g = grid;
            lib.SaveWindowGrid(g);
            const taskel1::GridRows back = lib.LoadWindowGrid();
            if (back.size() != grid.size()) std::abort();
        },
        [&] {
            taskel1::GridRows g = grid;
            const taskel1::GridRows back = plain.StoreAndRead(g);
            if (back.size() != grid.size()) std::abort();
        });
    state.SetItemsProcessed(calls * n);
}
BENCHMARK(BM_StoreAndReloadWindowGrid)->Arg(1125)->Arg(2250)->Arg(4500)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
