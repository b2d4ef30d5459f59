/*
 * Reads descriptor text and turns its numbers into values, with failures carried in the stream
 * state. ReadLine and SkipLines work on the raw stream buffer, while ReadCount and ReadRows use
 * formatted extraction and so depend on the stream's locale and flags; a StreamFormat has to be
 * alive around them to fix both. ReadRows takes its row count as given, so ReadCount checks it
 * first.
 */
#include "sysdesc/DscText.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <string>

namespace dsc {

RWCString ReadLine(std::istream& is) {
    std::string line;
    if (!is.good()) {
        is.setstate(std::ios_base::failbit);
        return RWCString();
    }
    std::streambuf* sb = is.rdbuf();
    using traits = std::char_traits<char>;
    bool any = false;
    for (;;) {
        traits::int_type c = sb->sbumpc();
        if (traits::eq_int_type(c, traits::eof())) {
            // A last line without a line end is still a good line, so only eofbit is set; the next
            // call then finds the stream not good and fails it.
            is.setstate(any ? std::ios_base::eofbit
                            : (std::ios_base::eofbit | std::ios_base::failbit));
            break;
        }
        any = true;
        char ch = traits::to_char_type(c);
        if (ch == '\n') break;
        if (ch == '\r') {
            if (traits::eq_int_type(sb->sgetc(), traits::to_int_type('\n'))) sb->sbumpc();
            break;
        }
        line.push_back(ch);
    }
    return RWCString(std::move(line));
}

void SkipLines(std::istream& is, int n) {
    for (int i = 0; i < n; ++i) ReadLine(is);
}

RWCString BracketText(const RWCString& line) {
    std::size_t open = line.last('[');
    std::size_t close = line.last(']');
    // In "a [b]" the brackets stand at 2 and 4, so one character from 3 is taken; "[]" and "]["
    // both give the dashes.
    if (open == RW_NPOS || close == RW_NPOS || close <= open + 1) return RWCString("---");
    return line(open + 1, close - open - 1);
}

bool ReadCount(std::istream& is, std::int32_t& n) {
    is >> n;
    if (!is || n < 0) {
        is.setstate(std::ios_base::failbit);
        n = 0;
        return false;
    }
    return true;
}

bool ReadRows(std::istream& is, std::int32_t n, int width, std::vector<float>& values) {
    values.clear();
    for (std::int32_t r = 0; r < n; ++r) {
        for (int c = 0; c < width; ++c) {
            float v = 0.0f;
            if (!(is >> v)) return false;
            values.push_back(v);
        }
    }
    return true;
}

std::int32_t TextToInt(const RWCString& text) {
    const char* p = text.data();
    const char* end = p + text.length();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // from_chars accepts a minus sign but no plus.
    if (p < end && *p == '+') ++p;
    float v = 0.0f;
    if (std::from_chars(p, end, v).ec != std::errc()) return 0;
    return PositionToInt(v);
}

std::int32_t PositionToInt(float v) {
    // The negated less-than also catches not-a-number, for which the comparison is false and the
    // cast below would be undefined.
    if (!(std::fabs(v) < 2147483647.0f)) return 0;
    return static_cast<std::int32_t>(v);
}

StreamFormat::StreamFormat(std::ios_base& s)
    : s_(s), locale_(s.getloc()), flags_(s.flags()), precision_(s.precision()), width_(s.width()) {
    s_.imbue(std::locale::classic());
    s_.flags(std::ios_base::dec | std::ios_base::skipws);
    s_.precision(6);
    s_.width(0);
}

StreamFormat::~StreamFormat() {
    s_.imbue(locale_);
    s_.flags(flags_);
    s_.precision(precision_);
    s_.width(width_);
}

} // namespace dsc
