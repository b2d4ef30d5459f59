#include "numeric/LongArray.h"

#include "rw/rwfile.h"
#include "rw/vstream.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <typeinfo>

RWDEFINE_COLLECTABLE(LongArray, 1767)

using kst::detail::AllocZeroed;
using kst::detail::FreeBuffer;

namespace {
constexpr const char* kCtorNoMemory = "xArray: Out of memory!";
constexpr const char* kResizeNoMemory = "Out of memory, LongArray allocation.";
constexpr const char* kOutOfOrder = "Specified LongArray bounds out of order.";
// The line end of every text writer of this class.
constexpr const char* kEndl = "\r\n";

std::int32_t* NewBuffer(std::int64_t n, const char* message) {
    std::int32_t* p = nullptr;
    if (!AllocZeroed(n, p)) xvt_dm_post_fatal_exit("%s", message);
    return p;
}

// 32-bit two's-complement arithmetic without undefined overflow.
std::int32_t Add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t Mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t Div(std::int32_t a, std::int32_t b) {
    if (b == 0) return a;
    if (b == -1) return Sub(0, a);
    return a / b;
}
std::int32_t Abs(std::int32_t a) { return a < 0 ? Sub(0, a) : a; }
} // namespace

LongArray::LongArray() : length_(1), first_(0), last_(0), owns_(1) {
    data_ = NewBuffer(1, kCtorNoMemory);
}

LongArray::LongArray(int n) : length_(n), first_(0), last_(n - 1), owns_(1) {
    data_ = NewBuffer(n, kCtorNoMemory);
}

LongArray::LongArray(int first, int last) {
    if (last < first) xvt_dm_post_fatal_exit("%s", kOutOfOrder);
    length_ = last - first + 1;
    first_ = first;
    last_ = last;
    owns_ = 1;
    data_ = NewBuffer(length_, kCtorNoMemory);
}

LongArray::LongArray(const LongArray& o)
    : RWCollectable(o), length_(o.length_), first_(o.first_), last_(o.last_), owns_(1) {
    data_ = NewBuffer(length_, kCtorNoMemory);
    if (length_ > 0) std::memcpy(data_, o.data_, sizeof(std::int32_t) * length_);
}

LongArray::LongArray(LongArray&& o) noexcept
    : RWCollectable(o), length_(o.length_), first_(o.first_), last_(o.last_), owns_(o.owns_),
      data_(o.data_) {
    o.data_ = nullptr;
    o.owns_ = 0;
    o.length_ = 0;
    o.last_ = o.first_ - 1;
}

LongArray::LongArray(std::int32_t* buffer, int first, int last)
    : length_(last - first + 1), first_(first), last_(last), owns_(0), data_(buffer) {}

LongArray::LongArray(std::int32_t* buffer, int n)
    : length_(n), first_(0), last_(n - 1), owns_(0), data_(buffer) {}

LongArray::~LongArray() {
    if (owns_) FreeBuffer(data_);
    data_ = nullptr;
}

LongArray& LongArray::operator=(const LongArray& o) {
    if (this == &o) return *this;
    if (!HasSameBounds(o)) ResizeBounds(o.first_, o.last_);
    int n = std::min({o.GetLength(), o.length_, length_});
    if (n > 0) std::memmove(data_, o.data_, sizeof(std::int32_t) * n);
    return *this;
}

void LongArray::Resize(int n) {
    std::int32_t* p = NewBuffer(n, kResizeNoMemory);
    if (owns_) FreeBuffer(data_);
    data_ = p;
    owns_ = 1;
    length_ = n;
    first_ = 0;
    last_ = n - 1;
}

void LongArray::ResizeBounds(int first, int last) {
    if (last < first) xvt_dm_post_fatal_exit("%s", kOutOfOrder);
    std::int64_t n = std::int64_t(last) - first + 1;
    std::int32_t* p = NewBuffer(n, kResizeNoMemory);
    if (owns_) FreeBuffer(data_);
    data_ = p;
    owns_ = 1;
    length_ = static_cast<std::int32_t>(n);
    first_ = first;
    last_ = last;
}

void LongArray::Fill(std::int32_t value) { std::fill_n(data_, length_, value); }

void LongArray::CopyFrom(const LongArray& o, int sourceIndex, int destinationIndex, int count) {
    if (count <= 0) return;
    std::memmove(data_ + (destinationIndex - first_), o.data_ + (sourceIndex - first_),
                 sizeof(std::int32_t) * count);
}

LongArray LongArray::GetSubArray(int i1, int i2) const {
    LongArray r(i1, i2);
    std::memcpy(r.data_, data_ + (i1 - first_), sizeof(std::int32_t) * r.length_);
    return r;
}

void LongArray::CheckBounds(const LongArray& o, const char* message) const {
    if (o.first_ != first_ || o.last_ != last_) xvt_dm_post_fatal_exit("%s", message);
}

template <class Op> void LongArray::Combine(const LongArray& o, Op op) {
    std::int32_t* p = data_;
    const int n = length_;
    if (typeid(o) == typeid(LongArray)) {
        const std::int32_t* q = o.data_;
        for (int k = 0; k < n; ++k) p[k] = op(p[k], q[k]);
    } else {
        for (int k = 0; k < n; ++k) p[k] = op(p[k], o(k + first_));
    }
}

LongArray& LongArray::operator+=(const LongArray& o) {
    CheckBounds(o, "LongArray : Attempt to sum arrays of unequal size.");
    Combine(o, Add);
    return *this;
}
LongArray& LongArray::operator-=(const LongArray& o) {
    CheckBounds(o, "LongArray : Attempt to subtract arrays of unequal size.");
    Combine(o, Sub);
    return *this;
}
LongArray& LongArray::operator*=(const LongArray& o) {
    CheckBounds(o, "LongArray : Attempt to multiply arrays of unequal size.");
    Combine(o, Mul);
    return *this;
}
LongArray& LongArray::operator/=(const LongArray& o) {
    CheckBounds(o, "LongArray : Attempt to divide arrays of unequal size.");
    Combine(o, Div);
    return *this;
}

std::int32_t LongArray::Dot(const LongArray& o) const {
    CheckBounds(o, "LongArray : Attempt to multiply arrays of unequal size.");
    std::int32_t s = 0;
    for (int k = 0; k < length_; ++k) s = Add(s, Mul(data_[k], o[k + first_]));
    return s;
}

LongArray& LongArray::operator+=(std::int32_t v) {
    for (int k = 0; k < length_; ++k) data_[k] = Add(data_[k], v);
    return *this;
}
LongArray& LongArray::operator-=(std::int32_t v) {
    for (int k = 0; k < length_; ++k) data_[k] = Sub(data_[k], v);
    return *this;
}
LongArray& LongArray::operator*=(std::int32_t v) {
    for (int k = 0; k < length_; ++k) data_[k] = Mul(data_[k], v);
    return *this;
}
LongArray& LongArray::operator/=(std::int32_t v) {
    for (int k = 0; k < length_; ++k) data_[k] = Div(data_[k], v);
    return *this;
}

std::int32_t LongArray::Sum() const {
    std::int32_t s = 0;
    for (int k = 0; k < length_; ++k) s = Add(s, data_[k]);
    return s;
}

std::int32_t LongArray::SumRange(int i1, int i2) const {
    std::int32_t s = 0;
    for (int i = i1; i <= i2; ++i) s = Add(s, data_[i - first_]);
    return s;
}

std::int32_t LongArray::SumAbsRange(int i1, int i2) const {
    std::int32_t s = 0;
    for (int i = i1; i <= i2; ++i) s = Add(s, Abs(data_[i - first_]));
    return s;
}

std::int32_t LongArray::GetNorm() const {
    std::int64_t s = 0;
    for (int k = 0; k < length_; ++k) s += std::int64_t(data_[k]) * data_[k];
    double r = std::sqrt(static_cast<double>(s));
    return r >= INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(r);
}

std::int32_t LongArray::GetMin(const std::int32_t* dummy) const {
    return kst::detail::Extremum(data_, length_, 1, dummy, kst::detail::Less{});
}
std::int32_t LongArray::GetMax(const std::int32_t* dummy) const {
    return kst::detail::Extremum(data_, length_, 1, dummy, kst::detail::Greater{});
}
std::int32_t LongArray::GetSpan(const std::int32_t* dummy) const {
    return Sub(GetMax(dummy), GetMin(dummy));
}

int LongArray::IndexOf(std::int32_t value) const {
    for (int k = 0; k < length_; ++k)
        if (data_[k] == value) return first_ + k;
    return 0;
}

int LongArray::CountOf(std::int32_t value) const {
    int n = 0;
    for (int k = 0; k < length_; ++k) n += data_[k] == value;
    return n;
}

bool LongArray::HasSameValues(const LongArray& o) const {
    int n = o.GetLength();
    if (GetLength() != n) return false;
    n = std::min({n, length_, o.length_});
    return n <= 0 || std::memcmp(data_, o.data_, sizeof(std::int32_t) * n) == 0;
}

bool LongArray::operator==(const LongArray& o) const {
    return HasSameBounds(o) && HasSameValues(o);
}

void LongArray::ReadASCII(std::istream& is) {
    for (int k = 0; k < length_; ++k) is >> data_[k];
}

void LongArray::WriteASCII(std::ostream& os) const {
    for (int k = 0; k < length_; ++k) os << std::setw(14) << data_[k];
    os << kEndl;
    if (!os.good()) xvt_dm_post_fatal_exit("%s", "Error writing LongArray to ASCII filestream.");
}

void LongArray::PrintRow(std::ostream& os) const {
    for (int k = 0; k < length_; ++k) os << ' ' << data_[k];
    os << kEndl;
}

void LongArray::Dump() const {
    for (int k = 0; k < length_; ++k) std::cout << std::setw(14) << data_[k];
    std::cout << kEndl << "-------------------------LongArray-------------------------" << kEndl;
}

void LongArray::WriteBinary(std::ostream& os, bool withBounds) const {
    if (withBounds) {
        kst::detail::WriteInt32(os, first_);
        kst::detail::WriteInt32(os, last_);
    }
    kst::detail::WriteRaw(os, data_, static_cast<std::size_t>(length_));
}

void LongArray::ReadBinary(std::istream& is, bool withBounds) {
    if (withBounds) {
        std::int32_t f = first_, l = last_;
        kst::detail::ReadInt32(is, f);
        kst::detail::ReadInt32(is, l);
        ResizeBounds(f, l);
    }
    kst::detail::ReadRaw(is, data_, static_cast<std::size_t>(length_));
}

RWspace LongArray::binaryStoreSize() const {
    return RWCollectable::binaryStoreSize() + 14 + 4 * static_cast<RWspace>(length_);
}

void LongArray::saveGuts(RWFile& f) const {
    RWCollectable::saveGuts(f);
    f.Write(length_);
    f.Write(first_);
    f.Write(last_);
    f.Write(owns_);
    f.Write(data_, static_cast<std::size_t>(length_));
}

void LongArray::saveGuts(RWvostream& s) const {
    RWCollectable::saveGuts(s);
    s.put(length_);
    s.put(first_);
    s.put(last_);
    s.put(owns_);
    s.put(data_, static_cast<std::size_t>(length_));
}

void LongArray::restoreGuts(RWFile& f) {
    RWCollectable::restoreGuts(f);
    std::int32_t n = 0, first = 0, last = -1;
    std::int16_t flag = 0;
    if (!(f.Read(n) && f.Read(first) && f.Read(last) && f.Read(flag))) return;
    ResizeBounds(first, last);
    if (n != length_) {
        f.SetError();
        return;
    }
    f.Read(data_, static_cast<std::size_t>(length_));
}

void LongArray::restoreGuts(RWvistream& s) {
    RWCollectable::restoreGuts(s);
    std::int32_t n = 0, first = 0, last = -1;
    std::int16_t flag = 0;
    if (!s.get(n).get(first).get(last).get(flag).good()) return;
    ResizeBounds(first, last);
    if (n != length_) {
        s.setFail();
        return;
    }
    s.get(data_, static_cast<std::size_t>(length_));
}
