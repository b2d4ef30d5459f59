// Colour lists (packed 0xRRGGBB values) and colour maps: lists built from
// one to three black-to-colour ramps whose colours mix additively, so that
// a value made of one level per ramp gets one colour.
#pragma once

#include "core/xBitField.h"
#include "numeric/LongArray.h"
#include "rw/cstring.h"

#include <cstdint>

// One packed colour with channel arithmetic.
class xColor {
public:
    xColor(std::int32_t rgb = 0) : rgb_(rgb) {}
    virtual ~xColor() = default;
    xColor(const xColor&) = default;
    virtual xColor& operator=(const xColor& o) {
        rgb_ = o.rgb_;
        return *this;
    }
    virtual xColor& operator|=(const xColor& o) {
        rgb_ |= o.rgb_;
        return *this;
    }
    // Each channel divided by d (integer division).
    virtual xColor operator/(int d) const;
    virtual std::int32_t operator|=(std::int32_t rgb) { return rgb_ |= rgb; }
    virtual xColor operator|(const xColor& o) const { return xColor(rgb_ | o.rgb_); }
    // Each channel 255 − value.
    xColor Inverted() const;

    std::int32_t Get() const { return rgb_; }
    int Red() const { return (rgb_ >> 16) & 0xFF; }
    int Green() const { return (rgb_ >> 8) & 0xFF; }
    int Blue() const { return rgb_ & 0xFF; }
    static std::int32_t Make(int r, int g, int b) { return ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF); }

private:
    std::int32_t rgb_;
};

class xColorList : public LongArray {
public:
    explicit xColorList(int n);
    xColorList(const xColorList& other);
    ~xColorList() override;

    LongArray* Clone() const override { return new xColorList(*this); }
    virtual int GetColourCount() const { return GetLength(); }
    // The colour at index and the index moved on; false past the end.
    virtual bool Next(int& index, std::int32_t& colour) const;
    void Assign(const xColorList& other) { LongArray::operator=(other); }
    // Entry i − 1 of the result (i = 1..n) is entry
    // trunc(log10(i) · (n − 1) / log10(n)) of this list; a copy for n ≤ 2.
    xColorList* LogResample() const;
};

class xColorMap : public xColorList {
public:
    xColorMap(int dims, int levels);
    xColorMap(const xColorMap& other);
    ~xColorMap() override;

    LongArray* Clone() const override { return new xColorMap(*this); }
    // The colour of a packed value (one level per ramp, counted from 1):
    // additive mix (operator[]) or bitwise combination (operator()).
    std::int32_t& operator[](int packed) override { return MixedColourOf(packed); }
    const std::int32_t& operator[](int packed) const override {
        return const_cast<xColorMap*>(this)->MixedColourOf(packed);
    }
    std::int32_t& operator()(int packed) override { return CombinedColour(packed); }
    const std::int32_t& operator()(int packed) const override {
        return const_cast<xColorMap*>(this)->CombinedColour(packed);
    }
    // Whether the index lies inside the list of ramp colours.
    bool IsValidIndex(int i) const override { return i >= GetFirst() && i < LongArray::GetLength(); }
    int GetLength() const override { return LongArray::GetLength(); }
    int GetColourCount() const override;
    bool Next(int& index, std::int32_t& colour) const override;
    virtual std::int32_t GetMixedColour();

    std::int32_t& MixedColourOf(int packed);
    std::int32_t& CombinedColour(int packed);
    // Whether a packed value holds a level of at most levels for every ramp,
    // at least one of them from 1, and nothing beyond the ramps' fields.
    bool HoldsCode(std::int32_t packed) const;
    // The mix of each ramp's colour for its level in a packed value; a level
    // of 0 (nothing classified for that ramp) adds no colour. The same as
    // the element access for levels from 1.
    std::int32_t ClassColour(std::int32_t packed) const;
    // Level of ramp ramp (0-based) as a colour; 0 outside the list.
    std::int32_t RampColour(int ramp, int level) const;

    int GetLevels() const { return levels_; }
    int GetDims() const { return dims_; }
    void SetLevels(int n) { levels_ = n; }
    void SetDims(int n) { dims_ = n; }
    RWCString GetName() const { return name_; }
    void SetName(const RWCString& name) { name_ = name; }
    void AddMix(std::int32_t colour);
    void ClearMix();
    int GetMixCount() const { return mixCount_; }
    // The value range a colour axis shows beside the map.
    float GetLow() const { return low_; }
    float GetHigh() const { return high_; }
    void SetLow(float v) { low_ = v; }
    void SetHigh(float v) { high_ = v; }

private:
    void BuildRamps();
    std::int32_t ComponentColour(int packed, int dim);
    int levels_;
    int dims_;
    xBitField packing_;
    std::int32_t result_ = 0;
    std::int32_t red_ = 0, green_ = 0, blue_ = 0;
    LongArray mix_;
    int mixCount_ = 0;
    RWCString name_;
    float low_ = 0, high_ = 1;
};

// The graphs' built-in lists: the rainbow (129 colours, blue to red) and
// the grey list (128, light grey to black).
xColorList* MakeRainbowList();
xColorList* MakeGreyList();
void FillRainbowList(xColorList& list);
void FillGreyList(xColorList& list);
