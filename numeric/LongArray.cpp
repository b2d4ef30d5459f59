/*
 * Implements a 32-bit integer array whose bounds can start at any index, mostly by forwarding to
 * ArrayCore, instantiated with the class and a Text struct that supplies its messages and line
 * end. Constructors either take storage through Core or wrap a caller's buffer as a view, and
 * owns_ records which. Later calls work on the same length_, first_, last_ and data_, so these
 * must agree: length_ is last_ - first_ + 1. Fill, the norm, the value comparison and the row
 * printer walk data_ directly.
 */
#include "numeric/LongArray.h"

#include "numeric/xArrayCore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

RWDEFINE_COLLECTABLE(LongArray, 1767)

namespace {
// The messages that name this class and the line end of its text writers.
struct Text {
    static constexpr const char* kResizeNoMemory = "Out of memory, LongArray allocation.";
    static constexpr const char* kSum = "LongArray : Attempt to sum arrays of unequal size.";
    static constexpr const char* kSubtract = "LongArray : Attempt to subtract arrays of unequal size.";
    static constexpr const char* kMultiply = "LongArray : Attempt to multiply arrays of unequal size.";
    static constexpr const char* kDivide = "LongArray : Attempt to divide arrays of unequal size.";
    static constexpr const char* kWriteText = "Error writing LongArray to ASCII filestream.";
    // Reading text is not checked.
    static constexpr const char* kReadText = nullptr;
    static constexpr const char* kRule = "-------------------------LongArray-------------------------";
    // The line end of every text writer of this class.
    static constexpr const char* kEndl = "\r\n";
};
using Core = kst::detail::ArrayCore<LongArray, Text>;

constexpr const char* kOutOfOrder = "Specified LongArray bounds out of order.";
} // namespace

// Own takes the first index and an element count, so 0, 1 means the single index 0.
LongArray::LongArray() { Core::Own(*this, 0, 1); }
LongArray::LongArray(int n) { Core::Own(*this, 0, n); }

LongArray::LongArray(int first, int last) {
    // Checked before any storage is set up. Bounds 5..5 pass and give one element; 5..4 do not.
    if (last < first) kst::ReportFatal("%s", kOutOfOrder);
    Core::Range(*this, first, last, true);
}

LongArray::LongArray(const LongArray& o) : RWCollectable(o) { Core::Duplicate(*this, o); }
LongArray::LongArray(LongArray&& o) noexcept : RWCollectable(o) { Core::Take(*this, o); }

// A view: data_ points at the caller's memory, which must outlive its use here, and writes through
// the array change that memory. Bounds 3..7 give length 5, with buffer[0] at index 3.
LongArray::LongArray(std::int32_t* buffer, int first, int last)
    : length_(last - first + 1), first_(first), last_(last), owns_(0), data_(buffer) {}

LongArray::LongArray(std::int32_t* buffer, int n)
    : length_(n), first_(0), last_(n - 1), owns_(0), data_(buffer) {}

LongArray::~LongArray() { Core::Release(*this); }

// There is no move assignment, so assigning from a temporary also comes through here.
LongArray& LongArray::operator=(const LongArray& o) {
    Core::Assign(*this, o);
    return *this;
}

// Rebuffer takes first and last index, not a count as Own does: Resize(5) passes 0 and 4.
void LongArray::Resize(int n) { Core::Rebuffer(*this, 0, n - 1); }

void LongArray::ResizeBounds(int first, int last) {
    if (last < first) kst::ReportFatal("%s", kOutOfOrder);
    Core::Rebuffer(*this, first, last);
}

void LongArray::Fill(std::int32_t value) { std::fill_n(data_, length_, value); }

void LongArray::CopyFrom(const LongArray& o, int sourceIndex, int destinationIndex, int count) {
    Core::CopyFrom(*this, o, sourceIndex, destinationIndex, count);
}

LongArray LongArray::GetSubArray(int i1, int i2) const { return Core::SubArray(*this, i1, i2); }

LongArray& LongArray::operator+=(const LongArray& o) { return Core::Add(*this, o); }
LongArray& LongArray::operator-=(const LongArray& o) { return Core::Subtract(*this, o); }
LongArray& LongArray::operator*=(const LongArray& o) { return Core::Multiply(*this, o); }
LongArray& LongArray::operator/=(const LongArray& o) { return Core::Divide(*this, o); }
std::int32_t LongArray::Dot(const LongArray& o) const { return Core::Dot(*this, o); }
LongArray& LongArray::operator+=(std::int32_t v) { return Core::Add(*this, v); }
LongArray& LongArray::operator-=(std::int32_t v) { return Core::Subtract(*this, v); }
LongArray& LongArray::operator*=(std::int32_t v) { return Core::Multiply(*this, v); }
LongArray& LongArray::operator/=(std::int32_t v) { return Core::Divide(*this, v); }

std::int32_t LongArray::Sum() const { return Core::Sum(*this); }
std::int32_t LongArray::SumRange(int i1, int i2) const { return Core::SumRange(*this, i1, i2); }
std::int32_t LongArray::SumAbsRange(int i1, int i2) const {
    return Core::SumAbsRange(*this, i1, i2);
}

// The root of the exact sum of squares, truncated (and held to the largest
// 32-bit value).
std::int32_t LongArray::GetNorm() const {
    std::int64_t s = 0;
    // The cast widens before multiplying: 50000 * 50000 is 2500000000, already too large for 32
    // bits.
    for (int k = 0; k < length_; ++k) s += std::int64_t(data_[k]) * data_[k];
    double r = std::sqrt(static_cast<double>(s));
    // The limit is tested before the cast, because converting a double outside the integer's range
    // is undefined. Elements 1, 1 give 1; four elements of 1073741824 give a root of 2147483648,
    // held to 2147483647.
    return r >= INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(r);
}

std::int32_t LongArray::GetMin(const std::int32_t* dummy) const {
    return kst::detail::Extremum(data_, length_, 1, dummy, kst::detail::Less{});
}
std::int32_t LongArray::GetMax(const std::int32_t* dummy) const {
    return kst::detail::Extremum(data_, length_, 1, dummy, kst::detail::Greater{});
}
std::int32_t LongArray::GetSpan(const std::int32_t* dummy) const {
    // A plain minus could overflow: 2000000000 less -2000000000 needs more than 32 bits.
    return Core::Math::Sub(GetMax(dummy), GetMin(dummy));
}

int LongArray::IndexOf(std::int32_t value) const { return Core::IndexOf(*this, value); }
int LongArray::CountOf(std::int32_t value) const { return Core::CountOf(*this, value); }

// Both lengths through GetLength, which a subclass may redefine.
bool LongArray::HasSameValues(const LongArray& o) const {
    int n = o.GetLength();
    if (GetLength() != n) return false;
    // A redefined GetLength may report more than is stored, so the comparison stops at the shorter
    // stored length: if both report 10 but hold 6 and 8, 6 elements are compared.
    n = std::min({n, length_, o.length_});
    // Empty arrays count as equal, and memcmp never sees their pointers or a negative count.
    return n <= 0 || std::memcmp(data_, o.data_, sizeof(std::int32_t) * n) == 0;
}

// Arrays 0..2 and 1..3 with equal elements have the same values yet compare unequal here.
bool LongArray::operator==(const LongArray& o) const {
    return HasSameBounds(o) && HasSameValues(o);
}

void LongArray::ReadASCII(std::istream& is) { Core::ReadText(*this, is); }
void LongArray::WriteASCII(std::ostream& os) const { Core::WriteText(*this, os, 14); }

void LongArray::PrintRow(std::ostream& os) const {
    // The blank precedes each value, so 1, 2 prints as " 1 2"; an empty array prints just the line
    // end.
    for (int k = 0; k < length_; ++k) os << ' ' << data_[k];
    os << Text::kEndl;
}

void LongArray::Dump() const { Core::Dump(*this); }

void LongArray::WriteBinary(std::ostream& os, bool withBounds) const {
    Core::WriteBinary(*this, os, withBounds);
}
void LongArray::ReadBinary(std::istream& is, bool withBounds) {
    Core::ReadBinary(*this, is, withBounds);
}

// This size, saveGuts and restoreGuts describe one stored layout, so a change to one must be
// carried through the others.
RWspace LongArray::binaryStoreSize() const { return Core::StoreSize(*this); }
void LongArray::saveGuts(RWFile& f) const { Core::Save(*this, f); }
void LongArray::saveGuts(RWvostream& s) const { Core::Save(*this, s); }
void LongArray::restoreGuts(RWFile& f) { Core::Restore(*this, f); }
void LongArray::restoreGuts(RWvistream& s) { Core::Restore(*this, s); }
