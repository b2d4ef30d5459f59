// Little-endian reading and writing of the fixed-width numbers of the
// binary multi-files, with every read bounded by the end of the file.
//
// A multi-file is read from untrusted bytes: every count and bound taken
// from the file is checked against the bytes that are left before anything
// is allocated or read. BinReader keeps its own position and refuses any
// read that would pass the end it was given, so a damaged or foreign file
// fails cleanly instead of driving a huge allocation.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

namespace kst::bin {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

// Puts the n 4-byte values at p into (or from) little-endian order.
inline void SwapWords(void* p, std::size_t n) {
    if constexpr (std::endian::native == std::endian::big) {
        auto* b = static_cast<unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i, b += 4) {
            std::swap(b[0], b[3]);
            std::swap(b[1], b[2]);
        }
    } else {
        (void)p;
        (void)n;
    }
}

// Size of a stream in bytes, leaving its read position where it was.
// -1 when the stream cannot tell.
std::int64_t StreamSize(std::istream& is);

class BinReader {
public:
    // Reads from pos onwards; nothing at or beyond end is read.
    BinReader(std::istream& is, std::int64_t pos, std::int64_t end);

    bool Bytes(void* p, std::size_t n);
    bool Skip(std::int64_t n);
    bool I16(std::int16_t& v);
    bool I32(std::int32_t& v);
    bool F32(float& v);
    bool Ints(std::int32_t* p, std::size_t n);
    bool Floats(float* p, std::size_t n);

    // Reads the two int32 bounds of an array form and checks that an array
    // of that many elements of elemSize bytes lies within the bytes left.
    // An empty range (last = first - 1) is accepted.
    bool Bounds(std::int32_t& first, std::int32_t& last, std::int64_t elemSize = 4);
    // Four bounds of a matrix form, checked the same way.
    bool MatrixBounds(std::int32_t& r0, std::int32_t& r1, std::int32_t& c0, std::int32_t& c1);

    bool Fits(std::int64_t n) const { return ok_ && n >= 0 && n <= end_ - pos_; }
    bool ok() const { return ok_; }
    void Fail() { ok_ = false; }
    std::int64_t Position() const { return pos_; }
    std::int64_t Remaining() const { return end_ - pos_; }

private:
    std::istream& is_;
    std::int64_t pos_;
    std::int64_t end_;
    bool ok_ = true;
};

// Collects little-endian numbers in memory and writes them in one piece.
class BinWriter {
public:
    void Bytes(const void* p, std::size_t n);
    void Zeros(std::size_t n) { buf_.insert(buf_.end(), n, 0); }
    void I16(std::int16_t v);
    void I32(std::int32_t v);
    void F32(float v);
    void Ints(const std::int32_t* p, std::size_t n);
    void Floats(const float* p, std::size_t n);

    const std::vector<char>& Data() const { return buf_; }
    std::size_t Size() const { return buf_.size(); }
    void Clear() { buf_.clear(); }

private:
    std::vector<char> buf_;
};

} // namespace kst::bin
