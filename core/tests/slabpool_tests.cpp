// Objects on slabs: every object its own memory, slabs reused once their
// objects come back, empty slabs kept only up to the limit, objects made
// on one thread and freed on another. Each test uses a size no class of
// the library has, so that the counts are its own.
#include "core/xSlabPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

namespace slab = kst::slab;

// Objects of the size, each filled with its own number.
std::vector<void*> Make(std::size_t bytes, std::size_t n, std::uint32_t first = 0) {
    std::vector<void*> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = slab::Allocate(bytes);
        const std::uint32_t mark = first + static_cast<std::uint32_t>(i);
        for (std::size_t at = 0; at + 4 <= bytes; at += 4) std::memcpy(static_cast<char*>(v[i]) + at, &mark, 4);
    }
    return v;
}

// Every object still holds its own number in every word.
bool Intact(const std::vector<void*>& v, std::size_t bytes, std::uint32_t first = 0) {
    for (std::size_t i = 0; i < v.size(); ++i)
        for (std::size_t at = 0; at + 4 <= bytes; at += 4) {
            std::uint32_t got;
            std::memcpy(&got, static_cast<char*>(v[i]) + at, 4);
            if (got != first + i) return false;
        }
    return true;
}

void FreeAll(std::vector<void*>& v, std::size_t bytes) {
    for (void* p : v) slab::Free(p, bytes);
    v.clear();
    slab::ReturnThreadObjects();
}

} // namespace

TEST(SlabPool, ObjectsAreApartAlignedAndTheirSlabsServeTheNextObjects) {
    if (!slab::Pooling()) GTEST_SKIP() << "objects come from the heap under AddressSanitizer";
    constexpr std::size_t bytes = 472; // served by the 480-byte slabs
    const slab::Counts before = slab::CountsFor(bytes);
    std::vector<void*> v = Make(bytes, 5000);
    ASSERT_TRUE(Intact(v, bytes));
    std::set<std::uintptr_t> at;
    for (void* p : v) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        // Wholly inside its slab, after the slab's own fields.
        const std::size_t within = reinterpret_cast<std::uintptr_t>(p) % slab::kSlabBytes;
        EXPECT_GT(within, 0u);
        EXPECT_LE(within + 480, slab::kSlabBytes);
        at.insert(reinterpret_cast<std::uintptr_t>(p));
    }
    EXPECT_EQ(at.size(), v.size());
    const slab::Counts full = slab::CountsFor(bytes);
    EXPECT_GE(full.live, before.live + 5000);
    // 136 objects a slab: at least 37 slabs, and not many more.
    EXPECT_GE(full.slabs, before.slabs + 37);
    EXPECT_LE(full.slabs, before.slabs + 40);

    // Every other one freed, then made again: they fit in the slabs held.
    std::vector<void*> odd;
    for (std::size_t i = 1; i < v.size(); i += 2) odd.push_back(v[i]);
    std::vector<void*> even;
    for (std::size_t i = 0; i < v.size(); i += 2) even.push_back(v[i]);
    FreeAll(odd, bytes);
    std::vector<void*> again = Make(bytes, 2500, 100000);
    EXPECT_TRUE(Intact(again, bytes, 100000));
    for (std::size_t i = 0; i < even.size(); ++i) {
        std::uint32_t got;
        std::memcpy(&got, even[i], 4);
        ASSERT_EQ(got, 2 * i) << "an object kept was given out again";
    }
    EXPECT_EQ(slab::CountsFor(bytes).slabs, full.slabs);

    // All of them back: the slabs are empty and kept; a second round as
    // large takes no new slab.
    FreeAll(even, bytes);
    FreeAll(again, bytes);
    const slab::Counts emptied = slab::CountsFor(bytes);
    EXPECT_EQ(emptied.live, before.live);
    EXPECT_EQ(emptied.slabs, full.slabs);
    EXPECT_GE(emptied.emptySlabs, full.slabs - before.slabs - 1);
    v = Make(bytes, 5000);
    EXPECT_TRUE(Intact(v, bytes));
    EXPECT_EQ(slab::CountsFor(bytes).slabs, full.slabs);
    FreeAll(v, bytes);
}

TEST(SlabPool, EmptySlabsBeyondTheLimitGoBackToTheHeap) {
    if (!slab::Pooling()) GTEST_SKIP() << "objects come from the heap under AddressSanitizer";
    constexpr std::size_t bytes = 440;
    std::vector<void*> v = Make(bytes, 3000);
    const std::size_t held = slab::CountsFor(bytes).slabs;
    FreeAll(v, bytes);
    ASSERT_EQ(slab::CountsFor(bytes).slabs, held);

    // A lower limit lets go of the empty slabs above it at once ...
    const std::size_t previous = slab::SetKeptEmptyBytes(2 * slab::kSlabBytes);
    slab::Counts c = slab::CountsFor(bytes);
    EXPECT_LE(c.emptySlabs, 2u);
    EXPECT_LE(c.slabs, 3u); // the one objects are taken from stays
    // ... and of those that empty later.
    v = Make(bytes, 3000);
    FreeAll(v, bytes);
    c = slab::CountsFor(bytes);
    EXPECT_LE(c.emptySlabs, 2u);
    EXPECT_LE(c.slabs, 3u);
    slab::SetKeptEmptyBytes(previous);
}

TEST(SlabPool, ObjectsMadeOnOneThreadAreFreedOnAnother) {
    constexpr std::size_t bytes = 408;
    const slab::Counts before = slab::CountsFor(bytes);
    // Each thread makes objects, checks and frees half of them, and hands
    // the rest to the main thread; the threads run at once.
    constexpr int threads = 4;
    constexpr std::size_t each = 4000;
    std::vector<std::vector<void*>> handed(threads);
    std::vector<std::thread> t;
    std::vector<int> ok(threads, 0);
    for (int k = 0; k < threads; ++k)
        t.emplace_back([&, k] {
            const std::uint32_t first = static_cast<std::uint32_t>(k) * 1000000;
            for (int round = 0; round < 3; ++round) {
                std::vector<void*> v = Make(bytes, each, first);
                if (!Intact(v, bytes, first)) return;
                std::vector<void*> rest(v.begin() + each / 2, v.end());
                v.resize(each / 2);
                for (void* p : v) slab::Free(p, bytes);
                if (round < 2) {
                    for (void* p : rest) slab::Free(p, bytes);
                } else {
                    handed[static_cast<std::size_t>(k)] = std::move(rest);
                }
            }
            ok[static_cast<std::size_t>(k)] = 1;
        });
    for (std::thread& th : t) th.join();
    for (int k = 0; k < threads; ++k) {
        ASSERT_TRUE(ok[static_cast<std::size_t>(k)]) << "thread " << k;
        const std::uint32_t first = static_cast<std::uint32_t>(k) * 1000000 + each / 2;
        EXPECT_TRUE(Intact(handed[static_cast<std::size_t>(k)], bytes, first));
    }
    // The ended threads gave back what they held; the main thread frees the
    // rest, and nothing is counted out any more.
    if (slab::Pooling()) {
        EXPECT_EQ(slab::CountsFor(bytes).live, before.live + threads * each / 2);
    }
    for (auto& h : handed) FreeAll(h, bytes);
    if (slab::Pooling()) {
        EXPECT_EQ(slab::CountsFor(bytes).live, before.live);
    }
}

TEST(SlabPool, LargerObjectsComeFromTheHeap) {
    void* p = slab::Allocate(slab::kLargestPooled + 1);
    std::memset(p, 0x5A, slab::kLargestPooled + 1);
    EXPECT_EQ(slab::CountsFor(slab::kLargestPooled + 1).slabs, 0u);
    slab::Free(p, slab::kLargestPooled + 1);
    slab::Free(nullptr, 16);
}
