// RWCRegexp: a regular expression searched for anywhere in a text.
#pragma once

#include "rw/cstring.h"

#include <memory>

class RWCRegexp {
public:
    enum statVal { OK = 0, ILLEGAL };
    explicit RWCRegexp(const char* pattern);
    RWCRegexp(const RWCRegexp& o);
    RWCRegexp& operator=(const RWCRegexp& o);
    ~RWCRegexp();

    statVal status() const { return ok_ ? OK : ILLEGAL; }
    // Position of the first match at or after start, RW_NPOS when none;
    // len receives the match's length.
    std::size_t index(const RWCString& text, std::size_t* len = nullptr, std::size_t start = 0) const;
    bool matches(const RWCString& text) const { return index(text) != RW_NPOS; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
};
