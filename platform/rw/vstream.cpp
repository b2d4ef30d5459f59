/*
 * Turns numbers and arrays into calls of the two virtual byte operations, so a concrete stream
 * only has to move single characters and blocks. Values are copied just as they lie in memory,
 * with no tag, padding or count, so the reader must ask for the same types in the same order.
 * Errors are held in the stream and not returned: a caller may chain several calls and ask good()
 * once at the end.
 */
#include "rw/vstream.h"

#include <cstring>
#include <istream>
#include <ostream>

// Numbers go out in the host's little-endian byte order (checked in rwfile.cpp).
RWvostream& RWvostream::put(std::int16_t v) { return put(reinterpret_cast<const char*>(&v), 2); }
RWvostream& RWvostream::put(std::uint16_t v) { return put(reinterpret_cast<const char*>(&v), 2); }
RWvostream& RWvostream::put(std::int32_t v) { return put(reinterpret_cast<const char*>(&v), 4); }
RWvostream& RWvostream::put(std::uint32_t v) { return put(reinterpret_cast<const char*>(&v), 4); }
RWvostream& RWvostream::put(float v) { return put(reinterpret_cast<const char*>(&v), 4); }
RWvostream& RWvostream::put(double v) { return put(reinterpret_cast<const char*>(&v), 8); }
// n counts elements, not bytes, here and in the other array forms: three 16-bit numbers make 6
// bytes.
RWvostream& RWvostream::put(const std::int16_t* p, std::size_t n) {
    return put(reinterpret_cast<const char*>(p), 2 * n);
}
RWvostream& RWvostream::put(const std::int32_t* p, std::size_t n) {
    return put(reinterpret_cast<const char*>(p), 4 * n);
}
RWvostream& RWvostream::put(const float* p, std::size_t n) {
    return put(reinterpret_cast<const char*>(p), 4 * n);
}
RWvostream& RWvostream::put(const double* p, std::size_t n) {
    return put(reinterpret_cast<const char*>(p), 8 * n);
}

RWvistream& RWvistream::get(bool& b) {
    // Starting from 0 makes the result false when the read fails and leaves c alone. Any nonzero
    // byte counts as true.
    char c = 0;
    get(c);
    b = c != 0;
    return *this;
}
RWvistream& RWvistream::get(std::int16_t& v) { return get(reinterpret_cast<char*>(&v), 2); }
RWvistream& RWvistream::get(std::uint16_t& v) { return get(reinterpret_cast<char*>(&v), 2); }
RWvistream& RWvistream::get(std::int32_t& v) { return get(reinterpret_cast<char*>(&v), 4); }
RWvistream& RWvistream::get(std::uint32_t& v) { return get(reinterpret_cast<char*>(&v), 4); }
RWvistream& RWvistream::get(float& v) { return get(reinterpret_cast<char*>(&v), 4); }
RWvistream& RWvistream::get(double& v) { return get(reinterpret_cast<char*>(&v), 8); }
RWvistream& RWvistream::get(std::int16_t* p, std::size_t n) {
    return get(reinterpret_cast<char*>(p), 2 * n);
}
RWvistream& RWvistream::get(std::int32_t* p, std::size_t n) {
    return get(reinterpret_cast<char*>(p), 4 * n);
}
RWvistream& RWvistream::get(float* p, std::size_t n) { return get(reinterpret_cast<char*>(p), 4 * n); }
RWvistream& RWvistream::get(double* p, std::size_t n) {
    return get(reinterpret_cast<char*>(p), 8 * n);
}

RWvostream& RWbostream::put(char c) {
    os_.put(c);
    return *this;
}
RWvostream& RWbostream::put(const char* p, std::size_t n) {
    os_.write(p, static_cast<std::streamsize>(n));
    return *this;
}
bool RWbostream::good() const { return os_.good(); }

RWvistream& RWbistream::get(char& c) {
    is_.get(c);
    return *this;
}
RWvistream& RWbistream::get(char* p, std::size_t n) {
    // If fewer than n bytes are left, the standard stream sets its fail bit, which good() below
    // reports.
    is_.read(p, static_cast<std::streamsize>(n));
    return *this;
}
// Tests fail() because std::istream::good() is also false when only the end has been met, although
// the last read succeeded.
bool RWbistream::good() const { return !is_.fail(); }
bool RWbistream::eof() const { return is_.eof(); }
void RWbistream::setFail() { is_.setstate(std::ios::failbit); }

RWvistream& RWMemoryIStream::get(char& c) { return get(&c, 1); }
RWvistream& RWMemoryIStream::get(char* p, std::size_t n) {
    // Subtracting cannot wrap, as pos_ never passes n_, whereas pos_ + n could for a huge n. With
    // 5 bytes, pos_ 4 and n 4, 4 > 1 fails the stream; nothing is copied and pos_ stays 4. Later
    // reads then fail too.
    if (!good_ || n > n_ - pos_) {
        good_ = false;
        return *this;
    }
    std::memcpy(p, p_ + pos_, n);
    pos_ += n;
    return *this;
}
