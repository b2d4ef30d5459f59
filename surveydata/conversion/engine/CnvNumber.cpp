#include "surveydata/conversion/engine/CnvNumber.h"

#include <charconv>
#include <cmath>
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
