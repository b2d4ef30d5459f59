/*
 * Compiles a pattern once into a std::regex kept behind Impl; a pattern that fails to compile
 * leaves a flag that makes index find nothing.
 */
#include "rw/regexp.h"

#include <regex>

struct RWCRegexp::Impl {
    std::regex re;
};

RWCRegexp::RWCRegexp(const char* pattern) : impl_(std::make_unique<Impl>()) {
    try {
        impl_->re = std::regex(pattern ? pattern : "", std::regex::ECMAScript);
        ok_ = true;
    } catch (const std::regex_error&) {
        ok_ = false;
    }
}

// Declaring the copies suppresses moves, so impl_ is never null here.
RWCRegexp::RWCRegexp(const RWCRegexp& o) : impl_(std::make_unique<Impl>(*o.impl_)), ok_(o.ok_) {}

RWCRegexp& RWCRegexp::operator=(const RWCRegexp& o) {
    if (this != &o) {
        *impl_ = *o.impl_;
        ok_ = o.ok_;
    }
    return *this;
}

RWCRegexp::~RWCRegexp() = default;

std::size_t RWCRegexp::index(const RWCString& text, std::size_t* len, std::size_t start) const {
    if (!ok_ || start > text.length()) return RW_NPOS;
    const std::string& s = text.str();
    std::smatch m;
    // A start past 0 still takes account of the character before it: ^b searched in ab from 1
    // finds nothing.
    auto flags = start > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
    if (!std::regex_search(s.begin() + static_cast<std::ptrdiff_t>(start), s.end(), m, impl_->re, flags))
        return RW_NPOS;
    if (len) *len = static_cast<std::size_t>(m.length(0));
    // The match position counts from start: b in abcb from 2 is at 1, giving 3.
    return start + static_cast<std::size_t>(m.position(0));
}
