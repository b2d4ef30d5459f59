/*
 * Shifts and masks small values in and out of one integer; until SetMax sets the width, Extract
 * returns 0.
 */
#include "core/xBitField.h"

#include <cmath>

namespace {
std::int32_t g_defaultMax = 254;

// Shift counts are taken modulo 32, as the processor does.
std::uint32_t shiftOf(std::int32_t bits, std::int32_t i) {
    // With 8-bit fields, i = 4 gives 32 & 31 = 0, field 0 again.
    return static_cast<std::uint32_t>(i * bits) & 31u;
}
} // namespace

void xBitField::SetMax(std::int32_t largest) {
    std::int32_t n = 0;
    double full = 0.0;   // 2^n − 1
    // 254 gives n = 8; the cap at 31 keeps the mask within int32_t.
    while (full < static_cast<double>(largest) && n < 31) {
        ++n;
        full = std::pow(2.0, n) - 1.0;
    }
    bits_ = n;
    mask_ = static_cast<std::int32_t>(full);
}

std::int32_t xBitField::Place(std::int32_t value, std::int32_t i) const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << shiftOf(bits_, i));
}

// Take fields in ascending order: with 8 bits, i = 1 returns 2 from 0x030201 and leaves 0x030000.
std::int32_t xBitField::Extract(std::int32_t* packed, std::int32_t i) const {
    const std::uint32_t shift = shiftOf(bits_, i);
    const std::int32_t s = *packed >> shift;   // arithmetic shift
    const std::int32_t result = s & mask_;
    *packed = static_cast<std::int32_t>(static_cast<std::uint32_t>(s - result) << shift);
    return result;
}

std::int32_t xBitField::GetDefaultMax() { return g_defaultMax; }
// Objects already sized keep their width.
void xBitField::SetDefaultMax(std::int32_t largest) { g_defaultMax = largest; }
