#include "core/xSlabPool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KST_SLAB_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KST_SLAB_FROM_HEAP 1
#endif
#endif

namespace kst::slab {
namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kSizes = kLargestPooled / kStep;
// The slab's own fields come first; its objects start after them.
constexpr std::size_t kHeaderBytes = 64;
// Objects a thread keeps at hand per size, and how many it takes or gives
// back at a time.
constexpr unsigned kAtHand = 64;
constexpr unsigned kBatch = 32;

enum class State : std::uint8_t { Current, Partial, Full, Empty };

struct Slab {
    Slab* prev = nullptr;
    Slab* next = nullptr;
    char* bump = nullptr; // the next object never handed out
    void* free = nullptr; // objects given back, linked through their first word
    std::uint32_t live = 0;
    State state = State::Current;
};
static_assert(sizeof(Slab) <= kHeaderBytes);

struct SlabList {
    Slab* head = nullptr;
    void Push(Slab* s) {
        s->prev = nullptr;
        s->next = head;
        if (head) head->prev = s;
        head = s;
    }
    void Unlink(Slab* s) {
        (s->prev ? s->prev->next : head) = s->next;
        if (s->next) s->next->prev = s->prev;
        s->prev = s->next = nullptr;
    }
    Slab* Pop() {
        Slab* s = head;
        if (s) Unlink(s);
        return s;
    }
};

std::atomic<std::size_t> gKeptLimit{std::size_t{64} << 20};
std::atomic<std::size_t> gKeptBytes{0};

char* FirstObject(Slab* s) { return reinterpret_cast<char*>(s) + kHeaderBytes; }
Slab* SlabOf(void* p) { return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(kSlabBytes - 1)); }

// The slabs of one size. Every member is used under the lock.
struct SizePool {
    std::mutex lock;
    std::size_t size = 0;
    Slab* current = nullptr; // the slab objects are taken from
    SlabList partial;        // slabs with objects given back, neither current nor empty
    SlabList empty;          // kept for reuse
    std::size_t slabs = 0, emptySlabs = 0, live = 0;

    // Up to want objects into out, in address order: a run from the current
    // slab's never handed out ones when it has no objects given back, else
    // one at a time. At least one (std::bad_alloc when there is none).
    unsigned TakeRun(void** out, unsigned want) {
        if (Slab* s = current; s && !s->free) {
            const std::size_t left = static_cast<std::size_t>(reinterpret_cast<char*>(s) + kSlabBytes - s->bump) / size;
            if (left > 0) {
                const unsigned k = left < want ? static_cast<unsigned>(left) : want;
                char* p = s->bump;
                for (unsigned i = 0; i < k; ++i, p += size) out[i] = p;
                s->bump = p;
                s->live += k, live += k;
                return k;
            }
        }
        out[0] = Take();
        return 1;
    }

    void* Take() {
        for (;;) {
            if (Slab* s = current) {
                if (void* p = s->free) {
                    s->free = *static_cast<void**>(p);
                    ++s->live, ++live;
                    return p;
                }
                if (s->bump + size <= reinterpret_cast<char*>(s) + kSlabBytes) {
                    void* p = s->bump;
                    s->bump += size;
                    ++s->live, ++live;
                    return p;
                }
                s->state = State::Full;
                current = nullptr;
            }
            Slab* s = partial.Pop();
            if (!s && (s = empty.Pop())) {
                --emptySlabs;
                gKeptBytes.fetch_sub(kSlabBytes, std::memory_order_relaxed);
            }
            if (!s) {
                void* m = std::aligned_alloc(kSlabBytes, kSlabBytes);
                if (!m) throw std::bad_alloc();
                s = new (m) Slab;
                s->bump = FirstObject(s);
                ++slabs;
            }
            s->state = State::Current;
            current = s;
        }
    }

    void Give(void* p) {
        Slab* s = SlabOf(p);
        *static_cast<void**>(p) = s->free;
        s->free = p;
        --s->live, --live;
        if (s->live == 0) {
            // Its objects are handed out in address order again.
            s->free = nullptr;
            s->bump = FirstObject(s);
            if (s->state == State::Current) return;
            if (s->state == State::Partial) partial.Unlink(s);
            Keep(s);
        } else if (s->state == State::Full) {
            s->state = State::Partial;
            partial.Push(s);
        }
    }

    // An empty slab, kept while the limit allows.
    void Keep(Slab* s) {
        if (gKeptBytes.fetch_add(kSlabBytes, std::memory_order_relaxed) + kSlabBytes <=
            gKeptLimit.load(std::memory_order_relaxed)) {
            s->state = State::Empty;
            empty.Push(s);
            ++emptySlabs;
        } else {
            gKeptBytes.fetch_sub(kSlabBytes, std::memory_order_relaxed);
            Release(s);
        }
    }

    void Release(Slab* s) {
        s->~Slab();
        std::free(s);
        --slabs;
    }

    // Empty slabs beyond the limit go back to the heap.
    void TrimEmpty() {
        while (gKeptBytes.load(std::memory_order_relaxed) > gKeptLimit.load(std::memory_order_relaxed)) {
            Slab* s = empty.Pop();
            if (!s) return;
            --emptySlabs;
            gKeptBytes.fetch_sub(kSlabBytes, std::memory_order_relaxed);
            Release(s);
        }
    }
};

// Made once and never destroyed: objects may be freed while the program's
// static objects are being destroyed.
SizePool* Pools() {
    static SizePool* pools = [] {
        auto* p = new SizePool[kSizes];
        for (std::size_t i = 0; i < kSizes; ++i) p[i].size = (i + 1) * kStep;
        return p;
    }();
    return pools;
}

struct AtHand {
    unsigned count = 0;
    void* items[kAtHand];
};

// A thread's objects at hand per size (made on its first allocation of the
// size); they go back to their slabs when the thread ends.
thread_local AtHand* tAtHand[kSizes];

void GiveBackAll() {
    for (std::size_t c = 0; c < kSizes; ++c)
        if (AtHand* h = tAtHand[c]; h && h->count) {
            SizePool& pool = Pools()[c];
            std::lock_guard<std::mutex> g(pool.lock);
            for (unsigned i = 0; i < h->count; ++i) pool.Give(h->items[i]);
            h->count = 0;
        }
}

struct ThreadEnd {
    bool armed = false;
    ~ThreadEnd() {
        GiveBackAll();
        for (AtHand*& h : tAtHand) {
            std::free(h);
            h = nullptr;
        }
    }
};
thread_local ThreadEnd tThreadEnd;

[[gnu::noinline]] void* Refill(std::size_t c) {
    AtHand*& h = tAtHand[c];
    if (!h) {
        void* m = std::malloc(sizeof(AtHand));
        if (!m) throw std::bad_alloc();
        h = new (m) AtHand;
        tThreadEnd.armed = true;
    }
    SizePool& pool = Pools()[c];
    std::lock_guard<std::mutex> g(pool.lock);
    // The batch is handed out in address order: the last taken lies lowest
    // in the array.
    void* taken[kBatch];
    unsigned n = 0;
    try {
        while (n < kBatch) n += pool.TakeRun(taken + n, kBatch - n);
    } catch (const std::bad_alloc&) {
        // What could be taken is handed out; nothing at all is an error.
        if (n == 0) throw;
    }
    for (unsigned i = 0; i + 1 < n; ++i) h->items[h->count++] = taken[n - 1 - i];
    return taken[0];
}

[[gnu::noinline]] void GiveBack(std::size_t c, void* p) {
    SizePool& pool = Pools()[c];
    std::lock_guard<std::mutex> g(pool.lock);
    AtHand* h = tAtHand[c];
    if (!h) {
        pool.Give(p);
        return;
    }
    // The oldest go back; the newest, still in the cache, stay at hand.
    for (unsigned i = 0; i < kBatch; ++i) pool.Give(h->items[i]);
    std::memmove(h->items, h->items + kBatch, (h->count - kBatch) * sizeof(void*));
    h->count -= kBatch;
    h->items[h->count++] = p;
}

} // namespace

bool Pooling() {
#ifdef KST_SLAB_FROM_HEAP
    return false;
#else
    return true;
#endif
}

void* Allocate(std::size_t bytes) {
#ifndef KST_SLAB_FROM_HEAP
    if (bytes - 1 < kLargestPooled) {
        const std::size_t c = (bytes - 1) / kStep;
        if (AtHand* h = tAtHand[c]; h && h->count) return h->items[--h->count];
        return Refill(c);
    }
#endif
    return ::operator new(bytes);
}

void Free(void* p, std::size_t bytes) noexcept {
    if (!p) return;
#ifndef KST_SLAB_FROM_HEAP
    if (bytes - 1 < kLargestPooled) {
        const std::size_t c = (bytes - 1) / kStep;
        if (AtHand* h = tAtHand[c]; h && h->count < kAtHand) {
            h->items[h->count++] = p;
            return;
        }
        GiveBack(c, p);
        return;
    }
#endif
    ::operator delete(p, bytes);
}

Counts CountsFor(std::size_t bytes) {
    if (!Pooling() || bytes - 1 >= kLargestPooled) return {};
    SizePool& pool = Pools()[(bytes - 1) / kStep];
    std::lock_guard<std::mutex> g(pool.lock);
    return {pool.slabs, pool.emptySlabs, pool.live};
}

void ReturnThreadObjects() {
    if (Pooling()) GiveBackAll();
}

std::size_t SetKeptEmptyBytes(std::size_t bytes) {
    const std::size_t previous = gKeptLimit.exchange(bytes);
    if (Pooling())
        for (std::size_t c = 0; c < kSizes; ++c) {
            SizePool& pool = Pools()[c];
            std::lock_guard<std::mutex> g(pool.lock);
            pool.TrimEmpty();
        }
    return previous;
}

} // namespace kst::slab
