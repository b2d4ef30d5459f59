/*
 * Reads numbers separated by blanks or line ends, appending them to the caller's vector one by one
 * until the text ends, a token is refused or the limit is reached.
 */
#include "core/NumberTable.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kst {

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

NumberTableResult ParseNumberTable(std::string_view text, std::vector<float>& numbers, std::size_t maxNumbers) {
    if (maxNumbers == 0) return NumberTableResult::kTruncated;
    std::size_t read = 0;
    std::size_t p = 0;
    const std::size_t end = text.size();
    while (p < end) {
        while (p < end && IsSeparator(text[p])) ++p;
        if (p >= end) break;
        std::size_t tokenEnd = p;
        while (tokenEnd < end && !IsSeparator(text[tokenEnd])) ++tokenEnd;
        const std::string token(text.substr(p, tokenEnd - p));
        char* stop = nullptr;
        errno = 0;
        const double v = std::strtod(token.c_str(), &stop);
        // The whole token must be a number, so "12x" is refused, as are "nan" and 1e39, which a
        // float cannot hold.
        if (stop != token.c_str() + token.size() || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
            return NumberTableResult::kIllegal;
        numbers.push_back(static_cast<float>(v));
        // Reaching the limit counts as truncated even when nothing follows, as with "1 2" and a
        // limit of 2.
        if (++read == maxNumbers) return NumberTableResult::kTruncated;
        p = tokenEnd;
    }
    return NumberTableResult::kComplete;
}

} // namespace kst
