// Counts every heap allocation of the benchmark program: include it in
// exactly one source file of a benchmark, which then reads the count with
// kst::bench::Allocations() before and after the work it measures.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace kst::bench {
inline std::atomic<long>& AllocationCounter() {
    static std::atomic<long> count{0};
    return count;
}
inline long Allocations() { return AllocationCounter().load(); }
} // namespace kst::bench

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    kst::bench::AllocationCounter().fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
