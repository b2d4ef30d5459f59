#include "surveydata/conversion/engine/CnvNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace kst::cnv {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a token that from_chars found out of range lies below the float
// range (the stream reads it as zero) rather than above it.
bool IsUnderflow(const char* first, const char* last) {
    long double v = 0;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == last) return std::fabs(v) < 1.0L;
    // Beyond even the long range: the sign of the exponent tells.
    for (const char* p = first; p != last; ++p)
        if (*p == 'e' || *p == 'E') return p + 1 != last && p[1] == '-';
    return false;
}
} // namespace

// The usual survey value, a plain decimal whose digits make at most 2^24
// with at most 10 of them after the point: both the digits and the power of
// ten are exact floats, so one IEEE division rounds the value correctly
// (Clinger's fast path) and gives the bits the stream gives. Anything else
// (an exponent, more digits) answers false and is left to from_chars.
static bool FastDecimal(const char* p, const char* last, bool negative, float& out) {
    static constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    std::uint32_t m = 0;
    int fraction = 0, digits = 0;
    bool point = false;
    for (; p != last; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            m = m * 10 + static_cast<std::uint32_t>(c - '0');
            if (m > (1u << 24)) return false;
            ++digits;
            if (point && ++fraction > 10) return false;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    const float v = static_cast<float>(m) / kPow10[fraction];
    out = negative ? -v : v;
    return true;
}

bool ParseFloat(const char* first, const char* last, float& out) {
    const char* p = first;
    bool negative = false;
    if (p != last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // A number starts with a digit or a point after its sign; this refuses
    // "nan", "inf" and a second sign, which from_chars would take.
    if (p == last || !(IsDigit(*p) || *p == '.')) return false;
    if (FastDecimal(p, last, negative, out)) return true;
    const char* start = negative ? p - 1 : p;
    float v = 0;
    auto r = std::from_chars(start, last, v, std::chars_format::general);
    if (r.ec == std::errc()) {
        if (r.ptr != last) return false;
        out = v;
        return true;
    }
    if (r.ec != std::errc::result_out_of_range) return false;
    // from_chars reports where the number ends also when out of range.
    if (r.ptr != last || !IsUnderflow(start, last)) return false;
    out = negative ? -0.0f : 0.0f;
    return true;
}

} // namespace kst::cnv
