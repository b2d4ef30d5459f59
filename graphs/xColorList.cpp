/*
 * Stores colours packed as 0xRRGGBB in lists and derives colour maps from ramps, one ramp per
 * dimension. A map's combined colours are not stored but computed on request: AddMix queues ramp
 * colours and GetMixedColour sums and empties the queue. That queue is shared by the map's
 * methods, const ones included, so a mix that has been started must be finished before another
 * lookup.
 */
#include "graphs/xColorList.h"

#include <algorithm>
#include <cmath>

// Divides each component separately, rounding down; a divisor of 0 returns the colour unchanged.
xColor xColor::operator/(int d) const {
    if (d == 0) return *this;
    return xColor(Make(Red() / d, Green() / d, Blue() / d));
}

xColor xColor::Inverted() const { return xColor(Make(255 - Red(), 255 - Green(), 255 - Blue())); }

// ---------------------------------------------------------------------------
xColorList::xColorList(int n) : LongArray(std::max(1, n)) {}
xColorList::xColorList(const xColorList& other) : LongArray(other) {}
xColorList::~xColorList() = default;

// Start with GetFirst() and call until it returns false. At the end neither index nor colour is
// touched.
bool xColorList::Next(int& index, std::int32_t& colour) const {
    if (!LongArray::IsValidIndex(index)) return false;
    colour = LongArray::operator[](index);
    ++index;
    return true;
}

// Returns a new list that the caller owns. Early colours are passed through quickly and late ones
// repeat: 10 entries take source positions 0, 2, 4, 5, 6, 7, 7, 8, 8 and 9.
xColorList* xColorList::LogResample() const {
    const int n = GetLength();
    auto* out = new xColorList(*this);
    // A single entry would divide by log10(1), which is 0; two entries would map onto themselves.
    if (n <= 2) return out;
    const double b = (n - 1) / std::log10(static_cast<double>(n));
    const int first = GetFirst();
    for (int i = 1; i <= n; ++i) {
        int k = static_cast<int>(std::trunc(std::log10(static_cast<double>(i)) * b));
        k = std::clamp(k, 0, n - 1);
        out->LongArray::operator[](first + i - 1) = LongArray::operator[](first + k);
    }
    return out;
}

// Four runs of 32 lead from blue through cyan, green and yellow towards red. A component changes
// by 8 per entry and reaches 248 within a run, so it never spills into its neighbour; the last
// entry sets pure red.
void FillRainbowList(xColorList& list) {
    list.Resize(129);
    for (int i = 0; i < 32; ++i) {
        list.LongArray::operator[](i) = 0x0000FF + i * 0x000800;
        list.LongArray::operator[](32 + i) = 0x00FFFF - 8 * i;
        list.LongArray::operator[](64 + i) = 0x00FF00 + i * 0x080000;
        list.LongArray::operator[](96 + i) = 0xFFFF00 - i * 0x000800;
    }
    list.LongArray::operator[](128) = 0xFF0000;
}

void FillGreyList(xColorList& list) {
    list.Resize(128);
    // Neighbouring entries share a grey, as i / 2 rounds down: the first two are 0xE3E3E3 and
    // index 126 is 0x262626.
    for (int i = 0; i < 127; ++i) list.LongArray::operator[](i) = 0xE6E6E6 - (i / 2 + 1) * 0x030303;
    list.LongArray::operator[](127) = 0x000000;
}

// The caller owns the new list.
xColorList* MakeRainbowList() {
    auto* l = new xColorList(129);
    FillRainbowList(*l);
    return l;
}

xColorList* MakeGreyList() {
    auto* l = new xColorList(128);
    FillGreyList(*l);
    return l;
}

// ---------------------------------------------------------------------------
namespace {
// Stops growing at 2 to the power 24, so large maps cannot overflow the result.
int Power(int base, int exp) {
    long long r = 1;
    for (int i = 0; i < exp; ++i) r = std::min<long long>(r * base, 1 << 24);
    return static_cast<int>(r);
}
} // namespace

// The mix buffer takes up to 9 colours whatever the number of levels.
xColorMap::xColorMap(int dims, int levels)
    : xColorList(std::max(1, dims * levels)), levels_(levels), dims_(dims), mix_(std::max(levels, 9)) {
    packing_.SetMax(xBitField::GetDefaultMax());
    BuildRamps();
    ClearMix();
}

xColorMap::xColorMap(const xColorMap& other)
    : xColorList(std::max(1, Power(other.levels_, other.dims_))), levels_(other.levels_), dims_(other.dims_),
      packing_(other.packing_), mix_(other.mix_), mixCount_(other.mixCount_), name_(other.name_), low_(other.low_),
      high_(other.high_) {
    // The ramps are rebuilt from levels and dimensions, so entries altered by hand in the other
    // map are not carried over.
    BuildRamps();
}

xColorMap::~xColorMap() = default;

void xColorMap::BuildRamps() {
    struct Rgb {
        int r, g, b;
    };
    Rgb ends[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // With two dimensions the ramps end in cyan and magenta, which have only blue in common.
    if (dims_ == 2) {
        ends[0] = {0, 255, 255};
        ends[1] = {255, 0, 255};
    }
    // Levels spread evenly from black to the full colour: 4 levels give 0, 85, 170 and 255. A
    // single level is black.
    const int span = levels_ - 1;
    for (int d = 0; d < std::min(dims_, 3); ++d) {
        for (int i = 0; i < levels_; ++i) {
            int idx = d * levels_ + i;
            if (idx >= LongArray::GetLength()) continue;
            int r = span > 0 ? i * ends[d].r / span : 0;
            int g = span > 0 ? i * ends[d].g / span : 0;
            int b = span > 0 ? i * ends[d].b / span : 0;
            LongArray::operator[](idx) = xColor::Make(r, g, b);
        }
    }
}

// One colour per combination of levels: 2 dimensions of 4 levels make 16.
int xColorMap::GetColourCount() const { return Power(levels_, dims_); }

std::int32_t xColorMap::RampColour(int ramp, int level) const {
    int idx = ramp * levels_ + level;
    if (idx < 0 || idx >= LongArray::GetLength()) return 0;
    return LongArray::operator[](idx);
}

// Each dimension has a bit field holding a level from 0 to levels_, and nothing may be set above
// the last field. With 4-bit fields, 2 dimensions and 5 levels, 0x35 passes, while 0x36 and 0x135
// fail.
bool xColorMap::HoldsCode(std::int32_t packed) const {
    const int bits = packing_.GetBits();
    if (packed <= 0 || dims_ < 1 || bits < 1 || dims_ * bits > 30) return false;
    for (int d = 0; d < dims_; ++d)
        if (((packed >> (d * bits)) & packing_.GetMask()) > levels_) return false;
    return (packed >> (dims_ * bits)) == 0;
}

std::int32_t xColorMap::ClassColour(std::int32_t packed) const {
    // The mix queue serves as scratch space even in this const method. Levels in a code count from
    // 1, and 0 adds no colour.
    auto* self = const_cast<xColorMap*>(this);
    const int bits = packing_.GetBits();
    for (int d = 0; d < dims_ && d * bits < 31; ++d) {
        const std::int32_t level = (packed >> (d * bits)) & packing_.GetMask();
        if (level >= 1) self->AddMix(RampColour(d, level - 1));
    }
    return self->GetMixedColour();
}

std::int32_t xColorMap::ComponentColour(int packed, int dim) {
    std::int32_t v = packed;
    int level = packing_.Extract(&v, dim);
    // Levels count from 1 and entries from 0: level 2 of dimension 1 with 4 levels per ramp is
    // entry 5.
    int idx = level + dim * levels_ - 1;
    // A level of 0 reads the entry before its ramp: none for the first ramp.
    if (idx < 0 || idx >= LongArray::GetLength()) return 0;
    std::int32_t c = LongArray::operator[](idx);
    red_ = (c >> 16) & 0xFF;
    green_ = (c >> 8) & 0xFF;
    blue_ = c & 0xFF;
    return c;
}

// The reference is to result_, which the next call of this method or CombinedColour overwrites.
std::int32_t& xColorMap::MixedColourOf(int packed) {
    for (int d = 0; d < dims_; ++d) AddMix(ComponentColour(packed, d));
    result_ = GetMixedColour();
    return result_;
}

std::int32_t& xColorMap::CombinedColour(int packed) {
    xColor r(0);
    for (int d = 0; d < dims_; ++d) r |= xColor(ComponentColour(packed, d)) / dims_;
    result_ = r.Get();
    return result_;
}

void xColorMap::AddMix(std::int32_t colour) {
    // Colours beyond the ninth are dropped silently.
    if (mixCount_ < 9 && mixCount_ < mix_.GetLength()) mix_[mixCount_++] = colour;
}

void xColorMap::ClearMix() {
    mix_.Fill(0);
    mixCount_ = 0;
}

std::int32_t xColorMap::GetMixedColour() {
    int r = 0, g = 0, b = 0;
    for (int i = 0; i < mixCount_; ++i) {
        xColor c(mix_[i]);
        r += c.Red();
        g += c.Green();
        b += c.Blue();
    }
    ClearMix();
    // In a two-dimensional map red and green each come from one ramp and stay within 255, while
    // blue comes from both and is capped.
    return xColor::Make(r % 256, g % 256, std::min(b, 255));
}

// Two-dimensional maps run through every pair, the first ramp fastest: with 4 levels, index 6 is
// level 2 of the first and level 1 of the second. Maps with more dimensions end at once.
bool xColorMap::Next(int& index, std::int32_t& colour) const {
    if (dims_ == 1) return xColorList::Next(index, colour);
    if (dims_ != 2 || index < 0 || index >= levels_ * levels_) return false;
    auto* self = const_cast<xColorMap*>(this);
    self->AddMix(RampColour(0, index % levels_));
    self->AddMix(RampColour(1, index / levels_));
    colour = self->GetMixedColour();
    ++index;
    return true;
}
