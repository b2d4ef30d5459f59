// RWTime and RWDate: the local date and time.
#pragma once

#include "rw/cstring.h"

#include <ctime>

class RWTime {
public:
    RWTime() : t_(std::time(nullptr)) {}
    explicit RWTime(std::time_t t) : t_(t) {}
    static RWTime now() { return RWTime(); }
    std::time_t seconds() const { return t_; }
    // Local date and time in the default locale form ("%x %X").
    RWCString asString() const;
    RWCString asString(const char* format) const;

private:
    std::time_t t_;
};

class RWDate {
public:
    RWDate() : t_(std::time(nullptr)) {}
    explicit RWDate(std::time_t t) : t_(t) {}
    // Local date in the default locale form ("%x").
    RWCString asString() const;
    int year() const;
    int month() const;
    int dayOfMonth() const;

private:
    std::time_t t_;
};
