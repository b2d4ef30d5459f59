/*
 * Converts the stored time to a local tm of its own on each call; text too long for the 128-byte
 * buffer comes out empty.
 */
#include "rw/rwtime.h"

namespace {
RWCString format(std::time_t t, const char* fmt) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[128];
    std::size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return RWCString(buf, n);
}
std::tm local(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
} // namespace

RWCString RWTime::asString() const { return format(t_, "%x %X"); }
RWCString RWTime::asString(const char* f) const { return format(t_, f); }
RWCString RWDate::asString() const { return format(t_, "%x"); }
// tm_year counts from 1900, so 124 stands for 2024.
int RWDate::year() const { return local(t_).tm_year + 1900; }
int RWDate::month() const { return local(t_).tm_mon + 1; }
int RWDate::dayOfMonth() const { return local(t_).tm_mday; }
