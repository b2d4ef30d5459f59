// Helpers shared by the index-ranged arrays and the matrices: buffer
// allocation, the dummy-aware minimum and maximum, raw little-endian element
// input and output, and the debug-build index check.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The shared logic of the arrays and of the matrices (xArrayCore.h,
// xMatrixCore.h), which each class befriends.
template <class Array, class Text> struct ArrayCore;
template <class Matrix, class Text> struct MatrixCore;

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
//
// The scan in order: r starts as the dummy (or the first element) and takes
// every element that is not the dummy and is better, or that is the first
// element that is not the dummy.
template <class T, class Better>
T ExtremumInOrder(const T* p, std::ptrdiff_t n, std::ptrdiff_t stride, const T* dummy,
                  Better better) {
    if (n < 1) return dummy ? *dummy : T(0);
    if (!dummy) {
        T r = p[0];
        for (std::ptrdiff_t k = 1; k < n; ++k) {
            T v = p[k * stride];
            r = better(v, r) ? v : r;
        }
        return r;
    }
    const T d = *dummy;
    T r = d;
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        T v = p[k * stride];
        r = (v != d && (r == d || better(v, r))) ? v : r;
    }
    return r;
}

// Lanes of a contiguous run: kLanes independent in-order results, each of
// the elements at its own positions, kept in machine vectors so that the
// scan runs on whole vectors (a vector `better ? v : lane` is the machine's
// own minimum or maximum instruction, with the same choice for a NaN).
template <class T> struct Lanes {
    static constexpr std::ptrdiff_t kWidth = 16 / sizeof(T);
    static constexpr std::ptrdiff_t kVectors = 4;
    static constexpr std::ptrdiff_t kLanes = kWidth * kVectors;
    typedef T Vector __attribute__((vector_size(16)));

    Vector v[kVectors];

    explicit Lanes(T start) {
        for (auto& x : v)
            for (std::ptrdiff_t j = 0; j < kWidth; ++j) x[j] = start;
    }
    static Vector Load(const T* p) {
        Vector x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    // Takes p[0..kLanes-1], each where better than its lane (and, with
    // skip, not equal to d).
    template <bool skip, class Better> void Take(const T* p, Better better, T d) {
        for (std::ptrdiff_t k = 0; k < kVectors; ++k) {
            const Vector x = Load(p + k * kWidth);
            if constexpr (skip) {
                Vector dv;
                for (std::ptrdiff_t j = 0; j < kWidth; ++j) dv[j] = d;
                v[k] = ((x != dv) & better(x, v[k])) ? x : v[k];
            } else {
                v[k] = better(x, v[k]) ? x : v[k];
            }
        }
    }
    // The best lane, combined into r.
    template <class Better> T Best(T r, Better better) const {
        for (const auto& x : v)
            for (std::ptrdiff_t j = 0; j < kWidth; ++j) r = better(x[j], r) ? x[j] : r;
        return r;
    }
};

template <class T, class Better>
T Extremum(const T* p, std::ptrdiff_t n, std::ptrdiff_t stride, const T* dummy, Better better) {
    constexpr std::ptrdiff_t L = Lanes<T>::kLanes;
    if (stride != 1 || n < 4 * L) return ExtremumInOrder(p, n, stride, dummy, better);
    // Contiguous runs: L independent lanes, each the in-order result of its
    // own positions, then combined. A best value other than zero has one bit
    // pattern, so it is the in-order answer; a zero (whose sign is that of
    // its first occurrence) is settled by the in-order scan.
    std::ptrdiff_t k = 0;
    if (dummy) {
        const T d = *dummy;
        if (d != d) return ExtremumInOrder(p, n, 1, dummy, better);
        // Start every lane at the first element that is not the dummy.
        while (k < n && p[k] == d) ++k;
        if (k == n) return d;
        const T s = p[k];
        Lanes<T> lanes(s);
        for (; k + L <= n; k += L) lanes.template Take<true>(p + k, better, d);
        T r = lanes.Best(s, better);
        for (; k < n; ++k) r = (p[k] != d && better(p[k], r)) ? p[k] : r;
        return r == T(0) ? ExtremumInOrder(p, n, 1, dummy, better) : r;
    }
    Lanes<T> lanes(p[0]);
    for (; k + L <= n; k += L) lanes.template Take<false>(p + k, better, T(0));
    T r = lanes.Best(p[0], better);
    for (; k < n; ++k) r = better(p[k], r) ? p[k] : r;
    return r == T(0) ? ExtremumInOrder(p, n, 1, dummy, better) : r;
}

struct Less {
    template <class T> auto operator()(T a, T b) const { return a < b; }
};
struct Greater {
    template <class T> auto operator()(T a, T b) const { return a > b; }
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
