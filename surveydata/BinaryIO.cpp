/*
 * Reads and writes binary numbers, the reader within a fixed span of a stream and the writer into
 * a growing memory buffer. Each read goes through Bytes, which checks the request against the span
 * before it touches the stream and then moves pos_. A failure clears ok_, and no method here sets
 * it again, so a caller can make several reads and test once.
 */
#include "surveydata/BinaryIO.h"

#include <algorithm>

namespace kst::bin {

std::int64_t StreamSize(std::istream& is) {
    // A stream left in a failed state would report -1 from tellg, so old error flags are dropped,
    // and the caller loses them. A result of -1 means that the size cannot be found.
    is.clear();
    const std::istream::pos_type here = is.tellg();
    if (here == std::istream::pos_type(-1))
        return -1;
    is.seekg(0, std::ios::end);
    const std::istream::pos_type end = is.tellg();
    // Clears a failed seek to the end, so that the return to the old position can work.
    is.clear();
    is.seekg(here);
    return end == std::istream::pos_type(-1) ? -1 : static_cast<std::int64_t>(end);
}

BinReader::BinReader(std::istream& is, std::int64_t pos, std::int64_t end)
    : is_(is), pos_(pos), end_(end) {
    if (pos < 0 || end < pos) {
        ok_ = false;
        return;
    }
    is_.clear();
    // A reader that starts where the stream stands keeps what the stream
    // has buffered (a seek would drop it).
    if (is_.tellg() != std::istream::pos_type(pos))
        is_.seekg(pos);
    ok_ = !is_.fail();
}

bool BinReader::Bytes(void* p, std::size_t n) {
    if (!Fits(static_cast<std::int64_t>(n))) {
        ok_ = false;
        return false;
    }
    is_.read(static_cast<char*>(p), static_cast<std::streamsize>(n));
    // After a short read pos_ stays where it was, although the stream has moved and the target may
    // be partly filled.
    if (is_.gcount() != static_cast<std::streamsize>(n)) {
        ok_ = false;
        return false;
    }
    pos_ += static_cast<std::int64_t>(n);
    return true;
}

bool BinReader::Skip(std::int64_t n) {
    if (!Fits(n)) {
        ok_ = false;
        return false;
    }
    pos_ += n;
    is_.seekg(pos_);
    if (is_.fail())
        ok_ = false;
    return ok_;
}

bool BinReader::I16(std::int16_t& v) {
    unsigned char b[2];
    if (!Bytes(b, 2))
        return false;
    // The low byte comes first whatever the host: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1.
    v = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    return true;
}

bool BinReader::I32(std::int32_t& v) { return Ints(&v, 1); }

bool BinReader::F32(float& v) { return Floats(&v, 1); }

bool BinReader::Ints(std::int32_t* p, std::size_t n) {
    if (!Bytes(p, 4 * n))
        return false;
    SwapWords(p, n);
    return true;
}

bool BinReader::Floats(float* p, std::size_t n) {
    if (!Bytes(p, 4 * n))
        return false;
    SwapWords(p, n);
    return true;
}

bool BinReader::Bounds(std::int32_t& first, std::int32_t& last, std::int64_t elemSize) {
    if (!I32(first) || !I32(last))
        return false;
    // Both bounds are included: 3 to 7 means 5 elements, and 1 to 0 is a valid empty array. The
    // 64-bit sum cannot overflow for any pair of bounds. The elements are only checked here, not
    // read.
    const std::int64_t n = static_cast<std::int64_t>(last) - first + 1;
    if (n < 0 || !Fits(n * elemSize)) {
        ok_ = false;
        return false;
    }
    return true;
}

bool BinReader::MatrixBounds(std::int32_t& r0, std::int32_t& r1, std::int32_t& c0, std::int32_t& c1) {
    if (!I32(r0) || !I32(r1) || !I32(c0) || !I32(c1))
        return false;
    const std::int64_t rows = static_cast<std::int64_t>(r1) - r0 + 1;
    const std::int64_t cols = static_cast<std::int64_t>(c1) - c0 + 1;
    // The elements must lie within the bytes left, and neither dimension
    // may exceed them on its own: an empty matrix of a million rows still
    // costs a row view each.
    const std::int64_t most = std::max<std::int64_t>(1, Remaining() / 4);
    // Dividing avoids a product of rows and columns, and the test for zero columns guards the
    // division. With 400 bytes left, 20 rows of 5 columns pass (400 / 4 / 5 = 20) and 21 rows
    // fail.
    if (rows < 0 || cols < 0 || rows > most || cols > most || (cols != 0 && rows > Remaining() / 4 / cols)) {
        ok_ = false;
        return false;
    }
    return true;
}

void BinWriter::Bytes(const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    buf_.insert(buf_.end(), c, c + n);
}

void BinWriter::I16(std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    buf_.push_back(static_cast<char>(u & 0xFF));
    buf_.push_back(static_cast<char>(u >> 8));
}

void BinWriter::I32(std::int32_t v) { Ints(&v, 1); }

void BinWriter::F32(float v) { Floats(&v, 1); }

void BinWriter::Ints(const std::int32_t* p, std::size_t n) {
    // An offset rather than a pointer, since appending may move the buffer. The words are swapped
    // in the buffer, so the caller's array stays unchanged.
    const std::size_t at = buf_.size();
    Bytes(p, 4 * n);
    SwapWords(buf_.data() + at, n);
}

void BinWriter::Floats(const float* p, std::size_t n) {
    const std::size_t at = buf_.size();
    Bytes(p, 4 * n);
    SwapWords(buf_.data() + at, n);
}

} // namespace kst::bin
