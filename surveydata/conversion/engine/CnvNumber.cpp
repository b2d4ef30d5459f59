#include "surveydata/conversion/engine/CnvNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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
// (Clinger's fast path) and gives the bits the stream gives.
//
// Wider values (coordinates with their decimals, many significant digits,
// an exponent) whose digits make at most 2^53 and whose power of ten is at
// most 22 either way go the same path in double: the double is the correct
// rounding of the decimal, and its rounding to float is the correct one
// too unless the double fell exactly halfway between two floats (the
// decimal may have lain on either side), or the value is outside the
// normal float range. Those, and anything else (more digits, a larger
// power), answer false and are left to from_chars.
static bool FastDecimal(const char* p, const char* last, bool negative, float& out) {
    static constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    static constexpr double kPow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t m = 0;
    int fraction = 0, digits = 0;
    bool point = false;
    for (; p != last; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            m = m * 10 + static_cast<std::uint64_t>(c - '0');
            if (m > (std::uint64_t{1} << 53)) return false;
            ++digits;
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    int exponent = 0;
    if (p != last) {
        // Only a whole exponent may follow: e or E, a sign, digits.
        if (*p != 'e' && *p != 'E') return false;
        ++p;
        bool down = false;
        if (p != last && (*p == '+' || *p == '-')) {
            down = *p == '-';
            ++p;
        }
        if (p == last) return false;
        for (; p != last; ++p) {
            if (!IsDigit(*p) || exponent > 1000) return false;
            exponent = exponent * 10 + (*p - '0');
        }
        if (down) exponent = -exponent;
    } else if (m <= (1u << 24) && fraction <= 10) {
        const float v = static_cast<float>(m) / kPow10[fraction];
        out = negative ? -v : v;
        return true;
    }
    const int power = exponent - fraction;
    if (power < -22 || power > 22) return false;
    const double d = power < 0 ? static_cast<double>(m) / kPow10d[-power] : static_cast<double>(m) * kPow10d[power];
    if (d != 0.0 && (d < 1.1754943508222875e-38 || d > 3.4028234663852886e38)) return false;
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if ((bits & 0x1FFFFFFFu) == 0x10000000u) return false;   // halfway between two floats
    const float v = static_cast<float>(d);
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

namespace {
// White space as the ASCII reader takes it: space, tab, LF, VT, FF, CR.
bool IsSpace(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= ' ' && (u == ' ' || (u >= '\t' && u <= '\r'));
}
} // namespace

// FastDecimal's path for a token ending at white space or last: the same
// digits, limits and operations, so the same answers and bits. Anything
// else finds the token's end and goes through ParseFloat.
const char* ParseToken(const char* const first, const char* const last, float& out, bool& ok) {
    static constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    static constexpr double kPow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = first;
    auto slow = [&] {
        const char* q = p;
        while (q != last && !IsSpace(*q)) ++q;
        ok = ParseFloat(first, q, out);
        return q;
    };
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // The digits before and after the point, in two plain loops: at most
    // 15 of them make less than 2^53, so FastDecimal's limit on them never
    // applies; more go through ParseFloat.
    std::uint64_t m = 0;
    const char* const start = p;
    while (p != last && static_cast<unsigned>(*p - '0') < 10u) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
    int digits = static_cast<int>(p - start), fraction = 0;
    if (p != last && *p == '.') {
        const char* const after = ++p;
        while (p != last && static_cast<unsigned>(*p - '0') < 10u) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
        fraction = static_cast<int>(p - after);
        digits += fraction;
    }
    if (digits == 0 || digits > 15) return slow();
    int exponent = 0;
    if (p == last || IsSpace(*p)) {
        if (m <= (1u << 24) && fraction <= 10) {
            const float v = static_cast<float>(m) / kPow10[fraction];
            out = negative ? -v : v;
            ok = true;
            return p;
        }
    } else {
        if (*p != 'e' && *p != 'E') return slow();
        ++p;
        bool down = false;
        if (p != last && (*p == '+' || *p == '-')) {
            down = *p == '-';
            ++p;
        }
        if (p == last || !IsDigit(*p)) return slow();
        for (; p != last && !IsSpace(*p); ++p) {
            if (!IsDigit(*p) || exponent > 1000) return slow();
            exponent = exponent * 10 + (*p - '0');
        }
        if (down) exponent = -exponent;
    }
    const int power = exponent - fraction;
    if (power < -22 || power > 22) return slow();
    const double d = power < 0 ? static_cast<double>(m) / kPow10d[-power] : static_cast<double>(m) * kPow10d[power];
    if (d != 0.0 && (d < 1.1754943508222875e-38 || d > 3.4028234663852886e38)) return slow();
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if ((bits & 0x1FFFFFFFu) == 0x10000000u) return slow();   // halfway between two floats
    const float v = static_cast<float>(d);
    out = negative ? -v : v;
    ok = true;
    return p;
}

} // namespace kst::cnv
