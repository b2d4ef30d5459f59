/*
 * Implements an array of doubles with free index bounds, mainly by forwarding to the ArrayCore
 * template, which is bound here to this class and its messages. Constructors either let the core
 * set up the buffer or, for views, store the caller's pointer with owns_ at 0. Later operations
 * work on the same state: length_, first_, last_, owns_ and data_. An element lies at offset index
 * minus first_, so the loops here run over offsets and add first_ only when an index is returned.
 * The norm, the nearest-element search, the value comparison and the row printing are worked out
 * here.
 */
#include "numeric/DoubleArray.h"

#include "numeric/xArrayCore.h"

#include <cmath>

// Ties the class to its id for the RWCollectable factory, which recreates stored objects by that
// number. The id must stay unique among collectables, and changing it would cut off files already
// written with it.
RWDEFINE_COLLECTABLE(DoubleArray, 1775)

namespace {
// The messages that name this class and the line end of its text writers.
struct Text {
    // Text reaches the core as a template argument, so these constants are looked up by name at
    // compile time and cannot be renamed on their own.
    static constexpr const char* kResizeNoMemory = "Out of memory, DoubleArray allocation.";
    static constexpr const char* kSum = "DoubleArray : Attempt to sum arrays of unequal size.";
    static constexpr const char* kSubtract = "DoubleArray : Attempt to subtract arrays of unequal size.";
    static constexpr const char* kMultiply = "DoubleArray : Attempt to multiply arrays of unequal size.";
    static constexpr const char* kDivide = "DoubleArray : Attempt to divide arrays of unequal size.";
    static constexpr const char* kWriteText = "Error writing DoubleArray to ASCII filestream.";
    static constexpr const char* kReadText = "Error reading DoubleArray from ASCII filestream.";
    static constexpr const char* kRule = "-------------------------DoubleArray-------------------------";
    static constexpr const char* kEndl = "\n";
};
using Core = kst::detail::ArrayCore<DoubleArray, Text>;
} // namespace

// Own takes a first index and a count, while Range and Rebuffer take a first and a last index;
// here 0 and 1 mean one element at index 0.
DoubleArray::DoubleArray() { Core::Own(*this, 0, 1); }
DoubleArray::DoubleArray(int n) { Core::Own(*this, 0, n); }
DoubleArray::DoubleArray(int first, int last) : DoubleArray(first, last, true) {}
DoubleArray::DoubleArray(int first, int last, bool allocate) {
    Core::Range(*this, first, last, allocate);
}
DoubleArray::DoubleArray(const DoubleArray& o) : RWCollectable(o) { Core::Duplicate(*this, o); }
// The named parameter o is an lvalue, so the base part is copied even in a move; only the array
// members go through Take.
DoubleArray::DoubleArray(DoubleArray&& o) noexcept : RWCollectable(o) { Core::Take(*this, o); }

// The pointer is stored, not copied, so the buffer must outlive the view and hold last - first + 1
// elements: bounds 3..7 need 5. Nothing is checked or cleared here.
DoubleArray::DoubleArray(double* buffer, int first, int last)
    : length_(last - first + 1), first_(first), last_(last), owns_(0), data_(buffer) {}

DoubleArray::DoubleArray(double* buffer, int n)
    : length_(n), first_(0), last_(n - 1), owns_(0), data_(buffer) {}

DoubleArray::~DoubleArray() { Core::Release(*this); }

DoubleArray& DoubleArray::operator=(const DoubleArray& o) {
    Core::Assign(*this, o);
    return *this;
}

// The lower bound goes back to 0 whatever it was before: Resize(4) on an array 3..9 asks for 0..3.
// Use ResizeBounds to choose another lower bound.
void DoubleArray::Resize(int n) { Core::Rebuffer(*this, 0, n - 1); }

void DoubleArray::ResizeBounds(int first, int last) {
    if (last < first) return;
    Core::Rebuffer(*this, first, last);
}

// On a view this writes into the caller's buffer. A length of zero or less writes nothing.
void DoubleArray::Fill(double value) { std::fill_n(data_, length_, value); }

void DoubleArray::CopyFrom(const DoubleArray& o, int sourceIndex, int destinationIndex, int count) {
    Core::CopyFrom(*this, o, sourceIndex, destinationIndex, count);
}

DoubleArray DoubleArray::GetSubArray(int i1, int i2) const { return Core::SubArray(*this, i1, i2); }

// The four array forms pair two operands and have a message each for unequal sizes; the forms
// taking a double further down involve one array only.
DoubleArray& DoubleArray::operator+=(const DoubleArray& o) { return Core::Add(*this, o); }
DoubleArray& DoubleArray::operator-=(const DoubleArray& o) { return Core::Subtract(*this, o); }
DoubleArray& DoubleArray::operator*=(const DoubleArray& o) { return Core::Multiply(*this, o); }
DoubleArray& DoubleArray::operator/=(const DoubleArray& o) { return Core::Divide(*this, o); }
double DoubleArray::Dot(const DoubleArray& o) const { return Core::Dot(*this, o); }
DoubleArray& DoubleArray::operator+=(double v) { return Core::Add(*this, v); }
DoubleArray& DoubleArray::operator-=(double v) { return Core::Subtract(*this, v); }
DoubleArray& DoubleArray::operator*=(double v) { return Core::Multiply(*this, v); }
DoubleArray& DoubleArray::operator/=(double v) { return Core::Divide(*this, v); }

double DoubleArray::Sum() const { return Core::Sum(*this); }
double DoubleArray::SumRange(int i1, int i2) const { return Core::SumRange(*this, i1, i2); }
double DoubleArray::SumAbsRange(int i1, int i2) const { return Core::SumAbsRange(*this, i1, i2); }

// Elements 3 and 4 give sqrt(9 + 16) = 5, and an empty array gives 0. The squares are summed
// unscaled, so elements beyond about 1e154 in size overflow to infinity.
double DoubleArray::GetNorm() const {
    double s = 0.0;
    for (int k = 0; k < length_; ++k) s += data_[k] * data_[k];
    return std::sqrt(s);
}

double DoubleArray::GetMin(const double* dummy) const {
    return kst::detail::Extremum(data_, length_, 1, dummy, kst::detail::Less{});
}
double DoubleArray::GetMax(const double* dummy) const {
    return kst::detail::Extremum(data_, length_, 1, dummy, kst::detail::Greater{});
}
// Makes two passes over the data, both with the same dummy, so the two extremes are taken under
// the same condition.
double DoubleArray::GetSpan(const double* dummy) const { return GetMax(dummy) - GetMin(dummy); }

int DoubleArray::IndexOf(double value) const { return Core::IndexOf(*this, value); }
int DoubleArray::CountOf(double value) const { return Core::CountOf(*this, value); }

int DoubleArray::FindNearest(double value) const {
    if (length_ < 1) return first_;
    for (int p = 0; p + 1 < length_; ++p) {
        const double a = data_[p], b = data_[p + 1];
        // A pair may rise or fall; its first element counts as inside and its second does not, so
        // a value equal to b is left to the next pair. With 1, 4, 9 from index 0, the value 3 lies
        // in the pair 1, 4 and is nearer to 4, giving index 1. A tie keeps the lower index, and
        // two equal neighbours bracket nothing.
        if ((value <= a && value > b) || (value >= a && value < b))
            return std::fabs(value - b) < std::fabs(value - a) ? first_ + p + 1 : first_ + p;
    }
    return 0;
}

// Compares by position and ignores the bounds, so 0..2 and 5..7 can match. The comparison is
// exact: a NaN makes an array differ even from itself, while 0.0 equals -0.0.
bool DoubleArray::HasSameValues(const DoubleArray& o) const {
    if (length_ != o.length_) return false;
    for (int k = 0; k < length_; ++k)
        if (data_[k] != o.data_[k]) return false;
    return true;
}

bool DoubleArray::operator==(const DoubleArray& o) const {
    return HasSameBounds(o) && HasSameValues(o);
}

void DoubleArray::ReadASCII(std::istream& is) { Core::ReadText(*this, is); }
void DoubleArray::WriteASCII(std::ostream& os) const { Core::WriteText(*this, os, 20); }

// The tab comes before each element, so the line starts with one; an empty array prints just the
// line end.
void DoubleArray::PrintRow(std::ostream& os) const {
    for (int k = 0; k < length_; ++k) os << '\t' << data_[k];
    os << "\n";
}

void DoubleArray::Dump() const { Core::Dump(*this); }

// Reader and writer must use the same withBounds, since nothing here records it. By GetBinarySize,
// three elements take 24 bytes without bounds and 32 with them.
void DoubleArray::WriteBinary(std::ostream& os, bool withBounds) const {
    Core::WriteBinary(*this, os, withBounds);
}
void DoubleArray::ReadBinary(std::istream& is, bool withBounds) {
    Core::ReadBinary(*this, is, withBounds);
}

// The size must stay in step with what saveGuts writes, because RWFile storage relies on it to
// reserve space.
RWspace DoubleArray::binaryStoreSize() const { return Core::StoreSize(*this); }
void DoubleArray::saveGuts(RWFile& f) const { Core::Save(*this, f); }
void DoubleArray::restoreGuts(RWFile& f) { Core::Restore(*this, f); }
