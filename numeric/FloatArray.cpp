/*
 * Implements a float array that either owns its buffer or looks onto one held elsewhere. Storage,
 * arithmetic, persistence and most stream forms go to a shared template core, instantiated with
 * this class and its message texts. Filling, the norm, the nearest-value search, tolerant
 * comparison and formatted printing are done here. The member loops here run over buffer positions
 * from 0, so the index range matters only where callers name an index or bounds are compared or
 * stored.
 */
#include "numeric/FloatArray.h"

#include "numeric/xArrayCore.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>

// The class id is stored with persistent objects and selects the class to create on reading, so a
// changed number would cut off data already saved.
RWDEFINE_COLLECTABLE(FloatArray, 1765)

namespace {
// The messages that name this class and the line end of its text writers.
struct Text {
    static constexpr const char* kResizeNoMemory = "Out of memory, FloatArray allocation.";
    static constexpr const char* kSum = "FloatArray : Attempt to sum arrays of unequal size.";
    static constexpr const char* kSubtract = "FloatArray : Attempt to subtract arrays of unequal size.";
    static constexpr const char* kMultiply = "FloatArray : Attempt to multiply arrays of unequal size.";
    static constexpr const char* kDivide = "FloatArray : Attempt to divide arrays of unequal size.";
    static constexpr const char* kWriteText = "Error writing FloatArray to ASCII filestream.";
    static constexpr const char* kReadText = "Error reading FloatArray from ASCII filestream.";
    static constexpr const char* kEndl = "\n";
};
using Core = kst::detail::ArrayCore<FloatArray, Text>;
} // namespace

// The last argument is a count, not a last index: 0 and 1 give the range 0..0.
FloatArray::FloatArray() { Core::Own(*this, 0, 1); }
FloatArray::FloatArray(int n) { Core::Own(*this, 0, n); }
FloatArray::FloatArray(int first, int last) { Core::Range(*this, first, last, true); }
FloatArray::FloatArray(const FloatArray& o) : RWCollectable(o) { Core::Duplicate(*this, o); }
FloatArray::FloatArray(FloatArray&& o) noexcept : RWCollectable(o) { Core::Take(*this, o); }

// Nothing is allocated or cleared here. The caller's buffer must hold last - first + 1 floats
// (5..9 needs 5) and outlive the view.
FloatArray::FloatArray(float* buffer, int first, int last)
    : length_(last - first + 1), first_(first), last_(last), owns_(0), data_(buffer) {}

FloatArray::FloatArray(float* buffer, int n)
    : length_(n), first_(0), last_(n - 1), owns_(0), data_(buffer) {}

FloatArray::~FloatArray() { Core::Release(*this); }

FloatArray& FloatArray::operator=(const FloatArray& o) {
    Core::Assign(*this, o);
    return *this;
}

void FloatArray::Resize(int n) { ResizeBounds(0, n - 1); }
void FloatArray::ResizeBounds(int first, int last) { Core::Rebuffer(*this, first, last); }

// Only the numbering moves, so pointers into the buffer stay good while old indices do not. With 4
// elements and i = 3 the range becomes 3..6; an empty array gets last = i - 1.
void FloatArray::SetFirst(int i) {
    first_ = i;
    last_ = i + length_ - 1;
}

void FloatArray::Fill(float value) {
    // +0 is all bits clear: the C library clears in the widest stores the
    // machine has.
    std::uint32_t bits;
    // The bits are tested rather than the value because -0 compares equal to 0, and clearing the
    // buffer would lose its sign.
    std::memcpy(&bits, &value, sizeof bits);
    if (bits == 0 && length_ > 0)
        std::memset(data_, 0, sizeof(float) * static_cast<std::size_t>(length_));
    else
        std::fill_n(data_, length_, value);
}

// Copies by position and ignores both index ranges. The caller must see to it that o holds n
// elements; memmove allows for two views that overlap in one buffer.
void FloatArray::CopyValues(const FloatArray& o, int n) {
    if (length_ >= n && n > 0) std::memmove(data_, o.data_, sizeof(float) * n);
}

void FloatArray::CopyFrom(const FloatArray& o, int sourceIndex, int destinationIndex, int count) {
    Core::CopyFrom(*this, o, sourceIndex, destinationIndex, count);
}

FloatArray FloatArray::GetSubArray(int i1, int i2) const { return Core::SubArray(*this, i1, i2); }

FloatArray& FloatArray::operator+=(const FloatArray& o) { return Core::Add(*this, o); }
FloatArray& FloatArray::operator-=(const FloatArray& o) { return Core::Subtract(*this, o); }
FloatArray& FloatArray::operator*=(const FloatArray& o) { return Core::Multiply(*this, o); }
FloatArray& FloatArray::operator/=(const FloatArray& o) { return Core::Divide(*this, o); }
float FloatArray::Dot(const FloatArray& o) const { return Core::Dot(*this, o); }
FloatArray& FloatArray::operator+=(float v) { return Core::Add(*this, v); }
FloatArray& FloatArray::operator-=(float v) { return Core::Subtract(*this, v); }
FloatArray& FloatArray::operator*=(float v) { return Core::Multiply(*this, v); }
FloatArray& FloatArray::operator/=(float v) { return Core::Divide(*this, v); }

float FloatArray::Sum() const { return Core::Sum(*this); }
float FloatArray::SumRange(int i1, int i2) const { return Core::SumRange(*this, i1, i2); }
float FloatArray::SumAbsRange(int i1, int i2) const { return Core::SumAbsRange(*this, i1, i2); }

// The sum of squares in single precision, its root taken in double.
float FloatArray::GetNorm() const {
    float s = 0.0f;
    for (int k = 0; k < length_; ++k) s += data_[k] * data_[k];
    // Elements 3 and 4 sum to 25 and give 5; an empty array gives 0.
    return static_cast<float>(std::pow(static_cast<double>(s), 0.5));
}

float FloatArray::GetMin(const float* dummy) const {
    return kst::detail::Extremum(data_, length_, 1, dummy, kst::detail::Less{});
}
float FloatArray::GetMax(const float* dummy) const {
    return kst::detail::Extremum(data_, length_, 1, dummy, kst::detail::Greater{});
}
// Takes two passes. An array of nothing but a finite dummy gives 0, as both extremes are then the
// dummy.
float FloatArray::GetSpan(const float* dummy) const { return GetMax(dummy) - GetMin(dummy); }

int FloatArray::IndexOf(float value) const { return Core::IndexOf(*this, value); }
int FloatArray::CountOf(float value) const { return Core::CountOf(*this, value); }

int FloatArray::FindNearest(float value) const {
    if (length_ < 1) return first_;
    if (length_ == 1) return 0;
    // The first two elements alone decide the direction, hence the need for a monotonic array.
    const bool ascending = data_[1] > data_[0];
    int p = 0;
    for (; p < length_; ++p)
        if (ascending ? data_[p] >= value : data_[p] <= value) break;
    if (p == length_ || p == 0) return 0;
    // Here value lies between positions p - 1 and p. In 1, 2, 4 the value 3.5 stops at p = 2 with
    // distances 1.5 and 0.5, giving 2; the tie at 3 goes to the earlier position, 1.
    return std::fabs(value - data_[p - 1]) > std::fabs(data_[p] - value) ? p : p - 1;
}

bool FloatArray::HasSameValues(const FloatArray& o) const {
    if (length_ != o.length_) return false;
    for (int k = 0; k < length_; ++k) {
        double a = data_[k], b = o.data_[k];
        // The tolerance is relative, about 1e-9 of the mean, and multiplying avoids a division
        // when both are 0. Neighbouring floats near 1 are about 1e-7 apart, so they already count
        // as different.
        if (std::fabs(a - b) > 5e-10 * std::fabs(a + b)) return false;
    }
    return true;
}

// Equal values under different numbering, such as 0..2 and 1..3, are not equal here.
bool FloatArray::operator==(const FloatArray& o) const {
    return HasSameBounds(o) && HasSameValues(o);
}

void FloatArray::WriteASCII(std::ostream& os) const { Core::WriteText(*this, os, 20); }
void FloatArray::ReadASCII(std::istream& is) { Core::ReadText(*this, is); }

void FloatArray::PrintRow(std::ostream& os) const {
    // A field width lasts for one output only, so it is set again for each element.
    for (int k = 0; k < length_; ++k) os << std::setw(14) << data_[k];
    os << "\n";
}

void FloatArray::Print(int precision, int width) const {
    // Both settings remain on std::cout after the return and affect later output.
    std::cout << std::fixed << std::setprecision(precision);
    for (int k = 0; k < length_; ++k) std::cout << std::setw(width) << data_[k];
    std::cout << "\n";
}

void FloatArray::WriteBinary(std::ostream& os, bool withBounds) const {
    Core::WriteBinary(*this, os, withBounds);
}
void FloatArray::ReadBinary(std::istream& is, bool withBounds) {
    Core::ReadBinary(*this, is, withBounds);
}

RWspace FloatArray::binaryStoreSize() const { return Core::StoreSize(*this); }
void FloatArray::saveGuts(RWFile& f) const { Core::Save(*this, f); }
void FloatArray::saveGuts(RWvostream& s) const { Core::Save(*this, s); }
void FloatArray::restoreGuts(RWFile& f) { Core::Restore(*this, f); }
void FloatArray::restoreGuts(RWvistream& s) { Core::Restore(*this, s); }

std::ostream& operator<<(std::ostream& os, const FloatArray& a) {
    os << std::setw(10) << a.GetFirst() << std::setw(10) << a.GetLast() << "\n";
    // The digits written follow the stream's precision, so text read back may differ slightly from
    // the stored values.
    for (int i = a.GetFirst(); i <= a.GetLast(); ++i) os << std::setw(20) << a(i);
    os << "\n";
    return os;
}

std::istream& operator>>(std::istream& is, FloatArray& a) {
    int first = kst::detail::ReadIntOr(is, -1);
    int last = kst::detail::ReadIntOr(is, -1);
    // Must come before the loop, since element access is unchecked. If a value cannot be read, the
    // elements after it keep the 0 set here, and the caller has to test the stream.
    a.ResizeBounds(first, last);
    for (int i = first; i <= last; ++i) is >> a[i];
    return is;
}
