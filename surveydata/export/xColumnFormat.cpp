/*
 * Parses short format texts into a kind, a width and a precision, and carries them out either on a
 * std::ostream or through xFieldWriter, which appends to a string. Parse is the one place that
 * reads the text. Apply then stores notation and precision in the writer, and the next Text, Value
 * or Int pads itself to the pending width and clears it.
 */
#include "surveydata/export/xColumnFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>

namespace {

// Bounds that keep a hostile format from asking for megabytes per field;
// no real column comes near them.
constexpr int kMaxWidth = 4096;
constexpr int kMaxPrecision = 300;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of the digits starting at i (clamped), 0 when there are none.
int NumberAt(std::string_view s, std::size_t i, int cap) {
    long v = 0;
    // Clamping at each digit keeps v from overflowing however long the run is: with cap 4096,
    // "99999" goes 9, 99, 999, 4096, 4096.
    for (; i < s.size() && IsDigit(s[i]); ++i) v = std::min<long>(v * 10 + (s[i] - '0'), cap);
    return static_cast<int>(v);
}

// Finds digits followed by one of the letters (and, when needsDigits,
// digits again); answers the position of the letter or npos.
std::size_t FindPattern(std::string_view s, char lower, bool needsDigits) {
    const char upper = static_cast<char>(lower - 'a' + 'A');
    for (std::size_t i = 1; i < s.size(); ++i) {
        if ((s[i] != lower && s[i] != upper) || !IsDigit(s[i - 1])) continue;
        if (needsDigits && (i + 1 >= s.size() || !IsDigit(s[i + 1]))) continue;
        return i;
    }
    return std::string_view::npos;
}

int FirstNumber(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (IsDigit(s[i])) return NumberAt(s, i, kMaxWidth);
    return 0;
}

} // namespace

xColumnFormat xColumnFormat::Parse(std::string_view text) {
    xColumnFormat f;
    std::size_t letter = std::string_view::npos;
    struct Probe {
        char letter;
        bool digits;
        Kind kind;
    };
    static constexpr Probe kProbes[] = {{'e', true, kScientific}, {'f', true, kFixed}, {'i', false, kInteger},
                                        {'l', false, kLong},      {'s', false, kString}};
    // The loop has no break, so a later probe overrides an earlier one. "14f6S" matches f, then S
    // because a digit stands before it, and ends as a string kind of width 14 with precision 0.
    for (const Probe& p : kProbes) {
        const std::size_t at = FindPattern(text, p.letter, p.digits);
        if (at == std::string_view::npos) continue;
        f.kind = p.kind;
        letter = at;
    }
    if (f.kind == kNone) return f;
    if (f.kind == kScientific || f.kind == kFixed) f.precision = NumberAt(text, letter + 1, kMaxPrecision);
    // The width comes from the start of the text, not from the digits at the letter: "10 14f6"
    // gives width 10 and precision 6.
    f.width = FirstNumber(text);
    return f;
}

bool ApplyColumnFormat(std::string_view text, std::ostream& os) {
    const xColumnFormat f = xColumnFormat::Parse(text);
    if (!f.HasKind()) return true;
    if (f.kind == xColumnFormat::kScientific) {
        // The mask clears the other notation's bit; both bits set together would select
        // hexadecimal output.
        os.setf(std::ios_base::scientific, std::ios_base::floatfield);
        os.precision(f.precision);
    } else if (f.kind == xColumnFormat::kFixed) {
        os.setf(std::ios_base::fixed, std::ios_base::floatfield);
        os.precision(f.precision);
    }
    os.width(f.width);
    os.setf(std::ios_base::right, std::ios_base::adjustfield);
    return true;
}

void xFieldWriter::Apply(const xColumnFormat& f) {
    if (f.kind == xColumnFormat::kScientific) {
        notation_ = kScientificNotation;
        precision_ = f.precision;
    } else if (f.kind == xColumnFormat::kFixed) {
        notation_ = kFixedPoint;
        precision_ = f.precision;
    }
    ApplyWidth(f);
}

void xFieldWriter::Padded(const char* p, std::size_t n) {
    // A text longer than the width is written whole. The test for a positive width comes before
    // the cast, which would turn a negative one into a huge count.
    if (width_ > 0 && static_cast<std::size_t>(width_) > n) out_->append(static_cast<std::size_t>(width_) - n, ' ');
    out_->append(p, n);
    width_ = 0;
}

void xFieldWriter::Text(std::string_view s) { Padded(s.data(), s.size()); }

void xFieldWriter::Value(double v) {
    // A float of at most 39 integer digits and the precision fit.
    char buf[kMaxPrecision + 64];
    std::to_chars_result r;
    switch (notation_) {
    case kFixedPoint: r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision_); break;
    case kScientificNotation:
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision_);
        break;
    default: r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision_); break;
    }
    if (r.ec != std::errc()) {
        // Only a double far outside the float range can get here.
        const int n = std::snprintf(buf, sizeof buf, "%g", v);
        // After a failed conversion ptr is the end of buf, so it is set again from the length of
        // the short text.
        r.ptr = buf + std::max(0, n);
    }
    Padded(buf, static_cast<std::size_t>(r.ptr - buf));
}

void xFieldWriter::Int(long v) {
    // A 64-bit long with its sign takes at most 20 characters, so the conversion cannot fail.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    Padded(buf, static_cast<std::size_t>(r.ptr - buf));
}
