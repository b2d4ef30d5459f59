#include "numeric/DoubleArray.h"

#include "rw/rwfile.h"
#include "xvt/xvt_dm.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <typeinfo>

RWDEFINE_COLLECTABLE(DoubleArray, 1775)

using kst::detail::AllocZeroed;
using kst::detail::FreeBuffer;

namespace {
constexpr const char* kCtorNoMemory = "xArray: Out of memory!";
constexpr const char* kResizeNoMemory = "Out of memory, DoubleArray allocation.";

double* NewBuffer(std::int64_t n, const char* message) {
    double* p = nullptr;
    if (!AllocZeroed(n, p)) xvt_dm_post_fatal_exit("%s", message);
    return p;
}
} // namespace

DoubleArray::DoubleArray() : length_(1), first_(0), last_(0), owns_(1) {
    data_ = NewBuffer(1, kCtorNoMemory);
}

DoubleArray::DoubleArray(int n) : length_(n), first_(0), last_(n - 1), owns_(1) {
    data_ = NewBuffer(n, kCtorNoMemory);
}

DoubleArray::DoubleArray(int first, int last) : DoubleArray(first, last, true) {}

DoubleArray::DoubleArray(int first, int last, bool allocate) : first_(first) {
    if (last < first) {
        last_ = first - 1;
        return;
    }
    length_ = last - first + 1;
    last_ = last;
    if (allocate) {
        owns_ = 1;
        data_ = NewBuffer(length_, kCtorNoMemory);
    }
}

DoubleArray::DoubleArray(const DoubleArray& o)
    : RWCollectable(o), length_(o.length_), first_(o.first_), last_(o.last_), owns_(1) {
    data_ = NewBuffer(length_, kCtorNoMemory);
    if (length_ > 0 && o.data_) std::memcpy(data_, o.data_, sizeof(double) * length_);
}

DoubleArray::DoubleArray(DoubleArray&& o) noexcept
    : RWCollectable(o), length_(o.length_), first_(o.first_), last_(o.last_), owns_(o.owns_),
      data_(o.data_) {
    o.data_ = nullptr;
    o.owns_ = 0;
    o.length_ = 0;
    o.last_ = o.first_ - 1;
}

DoubleArray::DoubleArray(double* buffer, int first, int last)
    : length_(last - first + 1), first_(first), last_(last), owns_(0), data_(buffer) {}

DoubleArray::DoubleArray(double* buffer, int n)
    : length_(n), first_(0), last_(n - 1), owns_(0), data_(buffer) {}

DoubleArray::~DoubleArray() {
    if (owns_) FreeBuffer(data_);
    data_ = nullptr;
}

DoubleArray& DoubleArray::operator=(const DoubleArray& o) {
    if (this == &o) return *this;
    if (!HasSameBounds(o)) {
        ResizeBounds(o.first_, o.last_);
        // An empty source leaves this array's range (ResizeBounds ignores it).
        if (!HasSameBounds(o)) return *this;
    }
    if (o.length_ > 0 && data_ && o.data_) std::memmove(data_, o.data_, sizeof(double) * o.length_);
    return *this;
}

void DoubleArray::Resize(int n) {
    double* p = NewBuffer(n, kResizeNoMemory);
    if (owns_) FreeBuffer(data_);
    data_ = p;
    owns_ = 1;
    length_ = n;
    first_ = 0;
    last_ = n - 1;
}

void DoubleArray::ResizeBounds(int first, int last) {
    if (last < first) return;
    std::int64_t n = std::int64_t(last) - first + 1;
    double* p = NewBuffer(n, kResizeNoMemory);
    if (owns_) FreeBuffer(data_);
    data_ = p;
    owns_ = 1;
    length_ = static_cast<std::int32_t>(n);
    first_ = first;
    last_ = last;
}

void DoubleArray::Fill(double value) {
    for (int k = 0; k < length_; ++k) data_[k] = value;
}

void DoubleArray::CopyFrom(const DoubleArray& o, int sourceIndex, int destinationIndex, int count) {
    if (count <= 0) return;
    std::memmove(data_ + (destinationIndex - first_), o.data_ + (sourceIndex - first_),
                 sizeof(double) * count);
}

DoubleArray DoubleArray::GetSubArray(int i1, int i2) const {
    DoubleArray r(i1, i2);
    if (r.length_ > 0) std::memcpy(r.data_, data_ + (i1 - first_), sizeof(double) * r.length_);
    return r;
}

void DoubleArray::CheckBounds(const DoubleArray& o, const char* message) const {
    if (o.first_ != first_ || o.last_ != last_) xvt_dm_post_fatal_exit("%s", message);
}

template <class Op> void DoubleArray::Combine(const DoubleArray& o, Op op) {
    double* p = data_;
    const int n = length_;
    if (typeid(o) == typeid(DoubleArray)) {
        const double* q = o.data_;
        for (int k = 0; k < n; ++k) p[k] = op(p[k], q[k]);
    } else {
        for (int k = 0; k < n; ++k) p[k] = op(p[k], o(k + first_));
    }
}

DoubleArray& DoubleArray::operator+=(const DoubleArray& o) {
    CheckBounds(o, "DoubleArray : Attempt to sum arrays of unequal size.");
    Combine(o, [](double a, double b) { return a + b; });
    return *this;
}
DoubleArray& DoubleArray::operator-=(const DoubleArray& o) {
    CheckBounds(o, "DoubleArray : Attempt to subtract arrays of unequal size.");
    Combine(o, [](double a, double b) { return a - b; });
    return *this;
}
DoubleArray& DoubleArray::operator*=(const DoubleArray& o) {
    CheckBounds(o, "DoubleArray : Attempt to multiply arrays of unequal size.");
    Combine(o, [](double a, double b) { return a * b; });
    return *this;
}
DoubleArray& DoubleArray::operator/=(const DoubleArray& o) {
    CheckBounds(o, "DoubleArray : Attempt to divide arrays of unequal size.");
    Combine(o, [](double a, double b) { return a / b; });
    return *this;
}

double DoubleArray::Dot(const DoubleArray& o) const {
    CheckBounds(o, "DoubleArray : Attempt to multiply arrays of unequal size.");
    double s = 0.0;
    if (typeid(o) == typeid(DoubleArray)) {
        for (int k = 0; k < length_; ++k) s += data_[k] * o.data_[k];
    } else {
        for (int k = 0; k < length_; ++k) s += data_[k] * o[k + first_];
    }
    return s;
}

DoubleArray& DoubleArray::operator+=(double v) {
    for (int k = 0; k < length_; ++k) data_[k] += v;
    return *this;
}
DoubleArray& DoubleArray::operator-=(double v) {
    for (int k = 0; k < length_; ++k) data_[k] -= v;
    return *this;
}
DoubleArray& DoubleArray::operator*=(double v) {
    for (int k = 0; k < length_; ++k) data_[k] *= v;
    return *this;
}
DoubleArray& DoubleArray::operator/=(double v) {
    for (int k = 0; k < length_; ++k) data_[k] /= v;
    return *this;
}

double DoubleArray::Sum() const {
    double s = 0.0;
    for (int k = 0; k < length_; ++k) s += data_[k];
    return s;
}

double DoubleArray::SumRange(int i1, int i2) const {
    double s = 0.0;
    for (int i = i1; i <= i2; ++i) s += data_[i - first_];
    return s;
}

double DoubleArray::SumAbsRange(int i1, int i2) const {
    double s = 0.0;
    for (int i = i1; i <= i2; ++i) s += std::fabs(data_[i - first_]);
    return s;
}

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
double DoubleArray::GetSpan(const double* dummy) const { return GetMax(dummy) - GetMin(dummy); }

int DoubleArray::IndexOf(double value) const {
    for (int k = 0; k < length_; ++k)
        if (data_[k] == value) return first_ + k;
    return 0;
}

int DoubleArray::CountOf(double value) const {
    int n = 0;
    for (int k = 0; k < length_; ++k) n += data_[k] == value;
    return n;
}

int DoubleArray::FindNearest(double value) const {
    if (length_ < 1) return first_;
    for (int p = 0; p + 1 < length_; ++p) {
        const double a = data_[p], b = data_[p + 1];
        if ((value <= a && value > b) || (value >= a && value < b))
            return std::fabs(value - b) < std::fabs(value - a) ? first_ + p + 1 : first_ + p;
    }
    return 0;
}

bool DoubleArray::HasSameValues(const DoubleArray& o) const {
    if (length_ != o.length_) return false;
    for (int k = 0; k < length_; ++k)
        if (data_[k] != o.data_[k]) return false;
    return true;
}

bool DoubleArray::operator==(const DoubleArray& o) const {
    return HasSameBounds(o) && HasSameValues(o);
}

void DoubleArray::ReadASCII(std::istream& is) {
    for (int k = 0; k < length_; ++k) is >> data_[k];
    if (is.fail()) xvt_dm_post_fatal_exit("%s", "Error reading DoubleArray from ASCII filestream.");
}

void DoubleArray::WriteASCII(std::ostream& os) const {
    for (int k = 0; k < length_; ++k) os << std::setw(20) << data_[k];
    os << "\n";
    if (!os.good()) xvt_dm_post_fatal_exit("%s", "Error writing DoubleArray to ASCII filestream.");
}

void DoubleArray::PrintRow(std::ostream& os) const {
    for (int k = 0; k < length_; ++k) os << '\t' << data_[k];
    os << "\n";
}

void DoubleArray::Dump() const {
    for (int k = 0; k < length_; ++k) std::cout << std::setw(14) << data_[k];
    std::cout << "\n-------------------------DoubleArray-------------------------\n";
}

void DoubleArray::WriteBinary(std::ostream& os, bool withBounds) const {
    if (withBounds) {
        kst::detail::WriteInt32(os, first_);
        kst::detail::WriteInt32(os, last_);
    }
    kst::detail::WriteRaw(os, data_, static_cast<std::size_t>(length_));
}

void DoubleArray::ReadBinary(std::istream& is, bool withBounds) {
    if (withBounds) {
        std::int32_t f = first_, l = last_;
        kst::detail::ReadInt32(is, f);
        kst::detail::ReadInt32(is, l);
        ResizeBounds(f, l);
    }
    if (data_) kst::detail::ReadRaw(is, data_, static_cast<std::size_t>(length_));
}

RWspace DoubleArray::binaryStoreSize() const {
    return RWCollectable::binaryStoreSize() + 14 + 8 * static_cast<RWspace>(length_);
}

void DoubleArray::saveGuts(RWFile& f) const {
    RWCollectable::saveGuts(f);
    f.Write(length_);
    f.Write(first_);
    f.Write(last_);
    f.Write(owns_);
    f.Write(data_, static_cast<std::size_t>(length_));
}

void DoubleArray::restoreGuts(RWFile& f) {
    RWCollectable::restoreGuts(f);
    std::int32_t n = 0, first = 0, last = -1;
    std::int16_t flag = 0;
    if (!(f.Read(n) && f.Read(first) && f.Read(last) && f.Read(flag))) return;
    ResizeBounds(first, last);
    if (n != length_ || (n > 0 && !data_)) {
        f.SetError();
        return;
    }
    f.Read(data_, static_cast<std::size_t>(length_));
}
