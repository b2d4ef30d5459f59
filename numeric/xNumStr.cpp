/*
 * Turns numbers into text through printf formats, and text back into numbers. The xNumStr
 * constructors give their value and format to FormatText and pass the result to the RWCString
 * base, so the text is complete once the object is built. StringToInt goes through StringToLong
 * and that through StringToFloat, so the three read a leading number alike.
 */
#include "numeric/xNumStr.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// printf into a string of whatever length the format produces.
std::string FormatText(const char* format, ...) {
    std::va_list ap;
    va_start(ap, format);
    // The first vsnprintf uses up ap, so a second pass over the arguments needs its own copy.
    std::va_list again;
    va_copy(again, ap);
    char small[64];
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    std::string out;
    if (n < 0) {
        va_end(again);
        return out;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        // vsnprintf also writes a terminator, hence one byte more, cut off again below: 100
        // characters need 101.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

} // namespace

xNumStr::xNumStr(long a, long b, const RWCString& format)
    : RWCString(format.isNull() ? FormatText("%ld", a) : FormatText(format.data(), a, b)) {}

xNumStr::xNumStr(long a, const RWCString& format)
    : RWCString(FormatText(format.isNull() ? "%ld" : format.data(), a)) {}

xNumStr::xNumStr(int a, const RWCString& format)
    : RWCString(FormatText(format.isNull() ? "%d" : format.data(), a)) {}

xNumStr::xNumStr(float x, const RWCString& format)
    : RWCString(FormatText(format.isNull() ? "%5.2e" : format.data(), static_cast<double>(x))) {}

xNumStr::xNumStr(std::int16_t flag) : RWCString(flag ? "TRUE" : "FALSE") {}

xNumStr::~xNumStr() = default;

RWCString NumberToWord(int n) {
    static const char* const kWords[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six"};
    if (n >= 0 && n <= 6) return RWCString(kWords[n]);
    return xNumStr(n);
}

double StringToFloat(const char* text) { return text ? std::atof(text) : 0.0; }

long StringToLong(const char* text) {
    const float x = static_cast<float>(StringToFloat(text));
    // Written as a negated less-than so that NaN gives 0 too.
    if (!(std::fabs(x) < 2147483647.0f)) return 0;
    return static_cast<long>(x);
}

int StringToInt(const char* text) { return static_cast<int>(StringToLong(text)); }
