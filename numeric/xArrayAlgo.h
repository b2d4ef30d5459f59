// Helpers shared by the index-ranged arrays and the matrices: buffer
// allocation, the dummy-aware minimum and maximum, raw little-endian element
// input and output, and the debug-build index check.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <ostream>

static_assert(std::endian::native == std::endian::little,
              "stored forms are little-endian; a big-endian host needs byte swapping here");

// Index checks that cost nothing in release builds: element access is
// unchecked there, as callers rely on.
#ifdef KESTRANE_DEBUG
#include <cassert>
#define KST_DEBUG_ASSERT(cond) assert(cond)
#else
#define KST_DEBUG_ASSERT(cond) ((void)0)
#endif

namespace kst::detail {

// A zero-filled buffer of n elements. n == 0 gives null and succeeds; a
// negative n or a failed allocation gives null and fails.
template <class T> bool AllocZeroed(std::int64_t n, T*& out) {
    out = nullptr;
    if (n < 0) return false;
    if (n == 0) return true;
    if (static_cast<std::uint64_t>(n) > SIZE_MAX / sizeof(T)) return false;
    out = static_cast<T*>(std::calloc(static_cast<std::size_t>(n), sizeof(T)));
    return out != nullptr;
}
inline void FreeBuffer(void* p) { std::free(p); }

// The smallest (better = less) or largest (better = greater) of n elements
// taken every `stride` positions from p. Without a dummy the first strictly
// better element wins from position 0 on. With a dummy, leading elements
// equal to it are skipped, the first other element starts the search, later
// elements equal to it are ignored, and all-dummy input gives the dummy.
// n < 1 gives the dummy value, or 0 without one.
template <class T, class Better>
T Extremum(const T* p, std::ptrdiff_t n, std::ptrdiff_t stride, const T* dummy, Better better) {
    if (n < 1) return dummy ? *dummy : T(0);
    if (!dummy) {
        T r = p[0];
        if (stride == 1) {
            for (std::ptrdiff_t k = 1; k < n; ++k) {
                T v = p[k];
                r = better(v, r) ? v : r;
            }
        } else {
            for (std::ptrdiff_t k = 1; k < n; ++k) {
                T v = p[k * stride];
                r = better(v, r) ? v : r;
            }
        }
        return r;
    }
    const T d = *dummy;
    std::ptrdiff_t k = 0;
    while (p[k * stride] == d && k < n - 1) ++k;
    T r = p[k * stride];
    for (++k; k < n; ++k) {
        T v = p[k * stride];
        r = (v != d && better(v, r)) ? v : r;
    }
    return r;
}

struct Less {
    template <class T> bool operator()(T a, T b) const { return a < b; }
};
struct Greater {
    template <class T> bool operator()(T a, T b) const { return a > b; }
};

// Raw little-endian numbers on standard streams (the host is little-endian,
// see above, so the bytes are the in-memory ones).
template <class T> void WriteRaw(std::ostream& os, const T* p, std::size_t n) {
    if (n) os.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n * sizeof(T)));
}
template <class T> void ReadRaw(std::istream& is, T* p, std::size_t n) {
    if (n) is.read(reinterpret_cast<char*>(p), static_cast<std::streamsize>(n * sizeof(T)));
}
inline void WriteInt32(std::ostream& os, std::int32_t v) { WriteRaw(os, &v, 1); }
// Reads a 32-bit integer; v keeps its value when the stream fails.
inline bool ReadInt32(std::istream& is, std::int32_t& v) {
    std::int32_t t = v;
    ReadRaw(is, &t, 1);
    if (!is) return false;
    v = t;
    return true;
}

// Reads a whole number from a text stream; `fallback` when the stream
// yields nothing.
inline int ReadIntOr(std::istream& is, int fallback) {
    long v = 0;
    if (!(is >> v)) return fallback;
    return static_cast<int>(v);
}

} // namespace kst::detail
