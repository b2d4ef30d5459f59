// The class framework's archive: storing and loading 100,000 small objects
// by class, half of them references to objects already stored, and 10^6
// doubles (as an array and one by one), each beside a plain copy of the
// same bytes into and out of a buffer (the objects' fields and the
// references' indices copied one by one; objects made with new when they
// are read back, as the archive makes them, and references looked up). Within 3x for the objects and 1.5x for the doubles; the object map
// is hashed, so the time grows linearly with the objects (argument: their
// number).
#include "mfc/afx.h"
#include "bench/BesideBaseline.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace mfc;

namespace {

class CSample : public CObject {
    DECLARE_SERIAL(CSample)
public:
    LONG id = 0;
    double value = 0;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << id << value;
        else ar >> id >> value;
    }
};
IMPLEMENT_SERIAL(CSample, CObject, 0)

struct Plain {
    LONG id;
    double value;
};

// Distinct objects, each listed twice: once new, once as a reference.
struct Graph {
    std::vector<std::unique_ptr<CSample>> owned;
    std::vector<CObject*> order;
    explicit Graph(int n) {
        for (int i = 0; i < n / 2; ++i) {
            owned.push_back(std::make_unique<CSample>());
            owned.back()->id = i;
            owned.back()->value = i * 0.5;
        }
        for (int i = 0; i < n / 2; ++i) order.push_back(owned[static_cast<std::size_t>(i)].get());
        for (int i = 0; i < n / 2; ++i) order.push_back(owned[static_cast<std::size_t>(n / 2 - 1 - i)].get());
    }
};

// Stores the graph into the memory file from its start.
void storeGraph(const Graph& g, CMemFile& f) {
    f.SetLength(0);
    f.SeekToBegin();
    CArchive ar(&f, CArchive::store);
    ar.WriteCount(static_cast<DWORD>(g.order.size()));
    for (CObject* o : g.order) ar << o;
    ar.Close();
}

void BM_ObjectsStoreAndLoad(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Graph g(n);
    // The memory file keeps its room from one call to the next, as the
    // baseline's buffer does.
    CMemFile f;
    storeGraph(g, f);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(f.GetLength()));
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] {
            storeGraph(g, f);
            f.SeekToBegin();
            CArchive ar(&f, CArchive::load);
            const DWORD count = ar.ReadCount(2);
            std::vector<std::unique_ptr<CObject>> made;
            made.reserve(count / 2);
            for (DWORD i = 0; i < count; ++i) {
                CObject* o = ar.ReadObject(RUNTIME_CLASS(CSample));
                if (i < count / 2) made.emplace_back(o);
            }
            benchmark::DoNotOptimize(made.data());
        },
        [&] {
            // The same bytes copied field by field into the buffer (a new
            // object's tag and fields; a reference's tag and index) and out
            // of it into objects made with new and references to them.
            const std::size_t half = g.owned.size();
            unsigned char* p = buffer.data();
            for (std::size_t i = 0; i < half; ++i) {
                const WORD tag = 0;
                std::memcpy(p, &tag, 2);
                std::memcpy(p + 2, &g.owned[i]->id, 4);
                std::memcpy(p + 6, &g.owned[i]->value, 8);
                p += 14;
            }
            for (std::size_t i = 0; i < half; ++i) {
                const WORD tag = 0xFFFE;
                const DWORD index = static_cast<DWORD>(half - 1 - i);
                std::memcpy(p, &tag, 2);
                std::memcpy(p + 2, &index, 4);
                p += 6;
            }
            std::vector<std::unique_ptr<Plain>> made;
            made.reserve(half);
            const unsigned char* q = buffer.data();
            for (std::size_t i = 0; i < half; ++i) {
                auto x = std::make_unique<Plain>();
                std::memcpy(&x->id, q + 2, 4);
                std::memcpy(&x->value, q + 6, 8);
                q += 14;
                made.push_back(std::move(x));
            }
            const Plain* last = nullptr;
            for (std::size_t i = 0; i < half; ++i) {
                DWORD index = 0;
                std::memcpy(&index, q + 2, 4);
                q += 6;
                last = made[index].get();
                benchmark::DoNotOptimize(last);
            }
            benchmark::DoNotOptimize(made.data());
        });
    state.SetItemsProcessed(calls * n);
}
BENCHMARK(BM_ObjectsStoreAndLoad)->Arg(25000)->Arg(100000)->UseManualTime();

// 10^6 doubles stored and loaded through the archive, as an array (one
// block, as the arrays of numbers store them) and one by one, beside the
// plain copy of the same bytes into a buffer and out of it.
void DoublesStoreAndLoad(benchmark::State& state, bool asArray) {
    const std::size_t n = 1000000;
    std::vector<double> values(n), back(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<double>(i) * 0.25;
    std::vector<unsigned char> buffer(n * 8);
    CMemFile f;
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] {
            f.SetLength(0);
            f.SeekToBegin();
            {
                CArchive ar(&f, CArchive::store, 1 << 16);
                if (asArray)
                    ar.WriteArray(values.data(), n);
                else
                    for (double v : values) ar << v;
                ar.Close();
            }
            f.SeekToBegin();
            CArchive ar(&f, CArchive::load, 1 << 16);
            if (asArray)
                ar.ReadArray(back.data(), n);
            else
                for (double& v : back) ar >> v;
            benchmark::DoNotOptimize(back.data());
        },
        [&] {
            for (std::size_t i = 0; i < n; ++i) std::memcpy(buffer.data() + 8 * i, &values[i], 8);
            for (std::size_t i = 0; i < n; ++i) std::memcpy(&back[i], buffer.data() + 8 * i, 8);
            benchmark::DoNotOptimize(back.data());
        });
    state.SetBytesProcessed(calls * static_cast<std::int64_t>(n * 8));
}

void BM_DoublesStoreAndLoad(benchmark::State& state) { DoublesStoreAndLoad(state, true); }
BENCHMARK(BM_DoublesStoreAndLoad)->UseManualTime();

void BM_DoublesOneByOne(benchmark::State& state) { DoublesStoreAndLoad(state, false); }
BENCHMARK(BM_DoublesOneByOne)->UseManualTime();

} // namespace
