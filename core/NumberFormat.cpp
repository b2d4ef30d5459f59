/*
 * Prints a number through a format known only at run time. The format is split around its single
 * conversion, put together again with a length that suits the value, and handed to snprintf; a
 * format that cannot be split that way comes back as text. Both public overloads take this path
 * and differ in the type they start from.
 */
#include "core/NumberFormat.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct Spec {
    std::string prefix;     // text before the conversion, "%%" kept
    std::string flags;      // "%" + flags, width and precision
    char conversion = 0;
    std::string suffix;     // text after it
};

// Finds the one conversion of the format; false when it has none, more
// than one, or one that is not a number (or uses "*").
bool Parse(const std::string& f, Spec& spec) {
    std::size_t i = 0;
    bool found = false;
    while (i < f.size()) {
        if (f[i] != '%') {
            (found ? spec.suffix : spec.prefix) += f[i++];
            continue;
        }
        // Both characters are kept because the rebuilt format goes through snprintf, which turns
        // them into one percent sign.
        if (i + 1 < f.size() && f[i + 1] == '%') {
            (found ? spec.suffix : spec.prefix) += "%%";
            i += 2;
            continue;
        }
        if (found) return false;
        std::size_t j = i + 1;
        while (j < f.size() && std::strchr("-+ #0", f[j])) ++j;
        while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) ++j;
        if (j < f.size() && f[j] == '.') {
            ++j;
            while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) ++j;
        }
        // For "%8.3lf" this is "%8.3"; the length is skipped here, and the callers put in "l"
        // themselves for whole-number conversions.
        spec.flags = f.substr(i, j - i);
        while (j < f.size() && std::strchr("hlLqjzt", f[j])) ++j;   // length: replaced below
        if (j >= f.size() || !std::strchr("diouxXfFeEgGaA", f[j])) return false;
        spec.conversion = f[j];
        found = true;
        i = j + 1;
    }
    return found;
}

bool IsIntegral(char c) { return std::strchr("diouxX", c) != nullptr; }

std::string Print(const std::string& fmt, long v) {
    // The first call only measures; the second writes into a string of that size, its terminator
    // landing on the string's own.
    int n = std::snprintf(nullptr, 0, fmt.c_str(), v);
    if (n <= 0) return {};
    std::string s(static_cast<std::size_t>(n), '\0');
    std::snprintf(s.data(), s.size() + 1, fmt.c_str(), v);
    return s;
}

std::string Print(const std::string& fmt, double v) {
    int n = std::snprintf(nullptr, 0, fmt.c_str(), v);
    if (n <= 0) return {};
    std::string s(static_cast<std::size_t>(n), '\0');
    std::snprintf(s.data(), s.size() + 1, fmt.c_str(), v);
    return s;
}

// The format's own text with "%%" read as "%".
std::string Literal(const std::string& f) {
    std::string s;
    for (std::size_t i = 0; i < f.size(); ++i) {
        s += f[i];
        if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == '%') ++i;
    }
    return s;
}

long ToLong(double v) {
    if (std::isnan(v)) return 0;
    // With a 64-bit long the maximum rounds up to 2^63 as a double, so >= is needed to catch that
    // value; casting it would be undefined.
    if (v >= static_cast<double>(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
    if (v <= static_cast<double>(std::numeric_limits<long>::min())) return std::numeric_limits<long>::min();
    return static_cast<long>(v);
}

} // namespace

RWCString FormatNumber(const RWCString& format, long value) {
    Spec s;
    if (!Parse(format.str(), s)) return RWCString(Literal(format.str()));
    if (IsIntegral(s.conversion)) {
        return RWCString(Print(s.prefix + s.flags + "l" + s.conversion + s.suffix, value));
    }
    return RWCString(Print(s.prefix + s.flags + s.conversion + s.suffix, static_cast<double>(value)));
}

RWCString FormatNumber(const RWCString& format, double value) {
    Spec s;
    if (!Parse(format.str(), s)) return RWCString(Literal(format.str()));
    if (IsIntegral(s.conversion)) {
        // A fraction is cut off, not rounded: 2.9 with "%d" prints 2.
        return RWCString(Print(s.prefix + s.flags + "l" + s.conversion + s.suffix, ToLong(value)));
    }
    return RWCString(Print(s.prefix + s.flags + s.conversion + s.suffix, value));
}
