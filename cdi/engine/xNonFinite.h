// The CDI writes no value that is not a number, nor an infinite one: such
// values of a record become the missing value before the record is
// written. Four values at a time, each taking exactly what the test of one
// value gives it (a finite value keeps its bits, -0 included).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kst::cdi {

inline void MissingWhereNotFinite(float* p, std::int32_t n, float missing) {
    typedef float V4 __attribute__((vector_size(16)));
    typedef std::int32_t I4 __attribute__((vector_size(16)));
    const V4 largest = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    const V4 none = {missing, missing, missing, missing};
    std::int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        V4 v;
        std::memcpy(&v, p + j, sizeof v);
        I4 bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits &= 0x7fffffff;
        V4 magnitude;
        std::memcpy(&magnitude, &bits, sizeof magnitude);
        // False for a value that is not a number and for either infinity.
        const I4 finite = magnitude <= largest;
        const V4 kept = finite ? v : none;
        std::memcpy(p + j, &kept, sizeof kept);
    }
    for (; j < n; ++j)
        if (!std::isfinite(p[j]))
            p[j] = missing;
}

} // namespace kst::cdi
