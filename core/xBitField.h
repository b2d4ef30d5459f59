// Packs several small unsigned values into one signed 32-bit integer, each
// in a field of the same width (field 0 lowest), and takes them out again.
// The colour maps turn a combination of channel levels into one index this
// way.
#pragma once

#include <cstdint>

class xBitField {
public:
    xBitField() = default;

    // Fields wide enough for values 0..largest: the fewest bits n with
    // 2^n − 1 ≥ largest (0 bits for a largest value ≤ 0).
    void SetMax(std::int32_t largest);

    // value shifted into field i; the caller adds the fields together. The
    // value is not masked.
    std::int32_t Place(std::int32_t value, std::int32_t i) const;

    // Field i of *packed. Field i and the fields below it become 0 in
    // *packed; the fields above stay in place.
    std::int32_t Extract(std::int32_t* packed, std::int32_t i) const;

    std::int32_t GetBits() const { return bits_; }
    std::int32_t GetMask() const { return mask_; }

    // The program-wide default largest value (254 at start: 8-bit fields).
    static std::int32_t GetDefaultMax();
    static void SetDefaultMax(std::int32_t largest);

private:
    std::int32_t bits_ = 0;
    std::int32_t mask_ = 0;
};
