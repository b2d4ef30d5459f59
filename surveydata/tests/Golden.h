// Hand-built byte images of multi-files: little-endian numbers appended one
// by one in the order the file layout lists them, so a test states the
// expected bytes field by field instead of trusting the writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace kst::golden {

class Bytes {
public:
    Bytes& i16(std::int16_t v) {
        auto u = static_cast<std::uint16_t>(v);
        b_.push_back(static_cast<unsigned char>(u & 0xFF));
        b_.push_back(static_cast<unsigned char>(u >> 8));
        return *this;
    }
    Bytes& i32(std::int32_t v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int k = 0; k < 4; ++k)
            b_.push_back(static_cast<unsigned char>((u >> (8 * k)) & 0xFF));
        return *this;
    }
    Bytes& f32(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(static_cast<std::int32_t>(u));
    }
    Bytes& zeros(std::size_t n) {
        b_.insert(b_.end(), n, 0);
        return *this;
    }
    // The raw array form with bounds: first, last, then the elements.
    Bytes& floats(std::int32_t first, const std::vector<float>& v) {
        i32(first).i32(first + static_cast<std::int32_t>(v.size()) - 1);
        for (float x : v)
            f32(x);
        return *this;
    }
    Bytes& longs(std::int32_t first, const std::vector<std::int32_t>& v) {
        i32(first).i32(first + static_cast<std::int32_t>(v.size()) - 1);
        for (auto x : v)
            i32(x);
        return *this;
    }
    // The raw matrix form with bounds, rows given row after row.
    Bytes& matrix(std::int32_t r0, std::int32_t c0, const std::vector<std::vector<float>>& rows) {
        const auto nr = static_cast<std::int32_t>(rows.size());
        const auto nc = nr ? static_cast<std::int32_t>(rows[0].size()) : 0;
        i32(r0).i32(r0 + nr - 1).i32(c0).i32(c0 + nc - 1);
        for (const auto& r : rows)
            for (float x : r)
                f32(x);
        return *this;
    }
    Bytes& raw(const std::vector<unsigned char>& v) {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }

    std::size_t size() const { return b_.size(); }
    const std::vector<unsigned char>& data() const { return b_; }
    operator const std::vector<unsigned char>&() const { return b_; }

private:
    std::vector<unsigned char> b_;
};

// Index of the first differing byte, or -1 when equal; for readable
// failure messages on long images.
inline long FirstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

} // namespace kst::golden
