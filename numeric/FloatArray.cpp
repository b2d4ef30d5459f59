#include "numeric/FloatArray.h"

#include "rw/rwfile.h"
#include "rw/vstream.h"
#include "xvt/xvt_dm.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <typeinfo>

RWDEFINE_COLLECTABLE(FloatArray, 1765)

using kst::detail::AllocZeroed;
using kst::detail::FreeBuffer;

namespace {
constexpr const char* kCtorNoMemory = "xArray: Out of memory!";
constexpr const char* kResizeNoMemory = "Out of memory, FloatArray allocation.";

float* NewBuffer(std::int64_t n, const char* message) {
    float* p = nullptr;
    if (!AllocZeroed(n, p)) xvt_dm_post_fatal_exit("%s", message);
    return p;
}
} // namespace

FloatArray::FloatArray() : length_(1), first_(0), last_(0), owns_(1) {
    data_ = NewBuffer(1, kCtorNoMemory);
}

FloatArray::FloatArray(int n) : length_(n), first_(0), last_(n - 1), owns_(1) {
    data_ = NewBuffer(n, kCtorNoMemory);
}

FloatArray::FloatArray(int first, int last) : first_(first) {
    if (last < first) {
        // An empty array: no buffer, nothing owned.
        last_ = first - 1;
        return;
    }
    length_ = last - first + 1;
    last_ = last;
    owns_ = 1;
    data_ = NewBuffer(length_, kCtorNoMemory);
}

FloatArray::FloatArray(const FloatArray& o)
    : RWCollectable(o), length_(o.length_), first_(o.first_), last_(o.last_), owns_(1) {
    data_ = NewBuffer(length_, kCtorNoMemory);
    if (length_ > 0) std::memcpy(data_, o.data_, sizeof(float) * length_);
}

FloatArray::FloatArray(FloatArray&& o) noexcept
    : RWCollectable(o), length_(o.length_), first_(o.first_), last_(o.last_), owns_(o.owns_),
      data_(o.data_) {
    o.data_ = nullptr;
    o.owns_ = 0;
    o.length_ = 0;
    o.last_ = o.first_ - 1;
}

FloatArray::FloatArray(float* buffer, int first, int last)
    : length_(last - first + 1), first_(first), last_(last), owns_(0), data_(buffer) {}

FloatArray::FloatArray(float* buffer, int n)
    : length_(n), first_(0), last_(n - 1), owns_(0), data_(buffer) {}

FloatArray::~FloatArray() {
    if (owns_) FreeBuffer(data_);
    data_ = nullptr;
}

FloatArray& FloatArray::operator=(const FloatArray& o) {
    if (this == &o) return *this;
    if (!HasSameBounds(o)) ResizeBounds(o.first_, o.last_);
    if (o.length_ > 0) std::memmove(data_, o.data_, sizeof(float) * o.length_);
    return *this;
}

void FloatArray::Resize(int n) { ResizeBounds(0, n - 1); }

void FloatArray::ResizeBounds(int first, int last) {
    std::int64_t n = std::int64_t(last) - first + 1;
    float* p = NewBuffer(n, kResizeNoMemory);
    if (owns_) FreeBuffer(data_);
    data_ = p;
    owns_ = 1;
    length_ = static_cast<std::int32_t>(n);
    first_ = first;
    last_ = last;
}

void FloatArray::SetFirst(int i) {
    first_ = i;
    last_ = i + length_ - 1;
}

void FloatArray::Fill(float value) {
    float* p = data_;
    for (int k = 0; k < length_; ++k) p[k] = value;
}

void FloatArray::CopyValues(const FloatArray& o, int n) {
    if (length_ >= n && n > 0) std::memmove(data_, o.data_, sizeof(float) * n);
}

void FloatArray::CopyFrom(const FloatArray& o, int sourceIndex, int destinationIndex, int count) {
    if (count <= 0) return;
    std::memmove(data_ + (destinationIndex - first_), o.data_ + (sourceIndex - first_),
                 sizeof(float) * count);
}

FloatArray FloatArray::GetSubArray(int i1, int i2) const {
    FloatArray r(i1, i2);
    if (r.length_ > 0) std::memcpy(r.data_, data_ + (i1 - first_), sizeof(float) * r.length_);
    return r;
}

void FloatArray::CheckBounds(const FloatArray& o, const char* message) const {
    if (o.first_ != first_ || o.last_ != last_) xvt_dm_post_fatal_exit("%s", message);
}

template <class Op> void FloatArray::Combine(const FloatArray& o, Op op) {
    float* p = data_;
    const int n = length_;
    if (typeid(o) == typeid(FloatArray)) {
        const float* q = o.data_;
        for (int k = 0; k < n; ++k) p[k] = op(p[k], q[k]);
    } else {
        for (int k = 0; k < n; ++k) p[k] = op(p[k], o(k + first_));
    }
}

FloatArray& FloatArray::operator+=(const FloatArray& o) {
    CheckBounds(o, "FloatArray : Attempt to sum arrays of unequal size.");
    Combine(o, [](float a, float b) { return a + b; });
    return *this;
}
FloatArray& FloatArray::operator-=(const FloatArray& o) {
    CheckBounds(o, "FloatArray : Attempt to subtract arrays of unequal size.");
    Combine(o, [](float a, float b) { return a - b; });
    return *this;
}
FloatArray& FloatArray::operator*=(const FloatArray& o) {
    CheckBounds(o, "FloatArray : Attempt to multiply arrays of unequal size.");
    Combine(o, [](float a, float b) { return a * b; });
    return *this;
}
FloatArray& FloatArray::operator/=(const FloatArray& o) {
    CheckBounds(o, "FloatArray : Attempt to divide arrays of unequal size.");
    Combine(o, [](float a, float b) { return a / b; });
    return *this;
}

float FloatArray::Dot(const FloatArray& o) const {
    CheckBounds(o, "FloatArray : Attempt to multiply arrays of unequal size.");
    float s = 0.0f;
    const float* p = data_;
    if (typeid(o) == typeid(FloatArray)) {
        const float* q = o.data_;
        for (int k = 0; k < length_; ++k) s += p[k] * q[k];
    } else {
        for (int k = 0; k < length_; ++k) s += p[k] * o[k + first_];
    }
    return s;
}

FloatArray& FloatArray::operator+=(float v) {
    for (int k = 0; k < length_; ++k) data_[k] += v;
    return *this;
}
FloatArray& FloatArray::operator-=(float v) {
    for (int k = 0; k < length_; ++k) data_[k] -= v;
    return *this;
}
FloatArray& FloatArray::operator*=(float v) {
    for (int k = 0; k < length_; ++k) data_[k] *= v;
    return *this;
}
FloatArray& FloatArray::operator/=(float v) {
    for (int k = 0; k < length_; ++k) data_[k] /= v;
    return *this;
}

float FloatArray::Sum() const {
    float s = 0.0f;
    for (int k = 0; k < length_; ++k) s += data_[k];
    return s;
}

float FloatArray::SumRange(int i1, int i2) const {
    float s = 0.0f;
    for (int i = i1; i <= i2; ++i) s += data_[i - first_];
    return s;
}

float FloatArray::SumAbsRange(int i1, int i2) const {
    float s = 0.0f;
    for (int i = i1; i <= i2; ++i) s += std::fabs(data_[i - first_]);
    return s;
}

float FloatArray::GetNorm() const {
    float s = 0.0f;
    for (int k = 0; k < length_; ++k) s += data_[k] * data_[k];
    return static_cast<float>(std::pow(static_cast<double>(s), 0.5));
}

float FloatArray::GetMin(const float* dummy) const {
    return kst::detail::Extremum(data_, length_, 1, dummy, kst::detail::Less{});
}
float FloatArray::GetMax(const float* dummy) const {
    return kst::detail::Extremum(data_, length_, 1, dummy, kst::detail::Greater{});
}
float FloatArray::GetSpan(const float* dummy) const { return GetMax(dummy) - GetMin(dummy); }

int FloatArray::IndexOf(float value) const {
    for (int k = 0; k < length_; ++k)
        if (data_[k] == value) return first_ + k;
    return 0;
}

int FloatArray::CountOf(float value) const {
    int n = 0;
    for (int k = 0; k < length_; ++k) n += data_[k] == value;
    return n;
}

int FloatArray::FindNearest(float value) const {
    if (length_ < 1) return first_;
    if (length_ == 1) return 0;
    const bool ascending = data_[1] > data_[0];
    int p = 0;
    for (; p < length_; ++p)
        if (ascending ? data_[p] >= value : data_[p] <= value) break;
    if (p == length_ || p == 0) return 0;
    return std::fabs(value - data_[p - 1]) > std::fabs(data_[p] - value) ? p : p - 1;
}

bool FloatArray::HasSameValues(const FloatArray& o) const {
    if (length_ != o.length_) return false;
    for (int k = 0; k < length_; ++k) {
        double a = data_[k], b = o.data_[k];
        if (std::fabs(a - b) > 5e-10 * std::fabs(a + b)) return false;
    }
    return true;
}

bool FloatArray::operator==(const FloatArray& o) const {
    return HasSameBounds(o) && HasSameValues(o);
}

void FloatArray::WriteASCII(std::ostream& os) const {
    for (int k = 0; k < length_; ++k) os << std::setw(20) << data_[k];
    os << "\n";
    if (!os.good()) xvt_dm_post_fatal_exit("%s", "Error writing FloatArray to ASCII filestream.");
}

void FloatArray::ReadASCII(std::istream& is) {
    for (int k = 0; k < length_; ++k) is >> data_[k];
    if (is.fail()) xvt_dm_post_fatal_exit("%s", "Error reading FloatArray from ASCII filestream.");
}

void FloatArray::PrintRow(std::ostream& os) const {
    for (int k = 0; k < length_; ++k) os << std::setw(14) << data_[k];
    os << "\n";
}

void FloatArray::Print(int precision, int width) const {
    std::cout << std::fixed << std::setprecision(precision);
    for (int k = 0; k < length_; ++k) std::cout << std::setw(width) << data_[k];
    std::cout << "\n";
}

void FloatArray::WriteBinary(std::ostream& os, bool withBounds) const {
    if (withBounds) {
        kst::detail::WriteInt32(os, first_);
        kst::detail::WriteInt32(os, last_);
    }
    kst::detail::WriteRaw(os, data_, static_cast<std::size_t>(length_));
}

void FloatArray::ReadBinary(std::istream& is, bool withBounds) {
    if (withBounds) {
        std::int32_t f = first_, l = last_;
        kst::detail::ReadInt32(is, f);
        kst::detail::ReadInt32(is, l);
        ResizeBounds(f, l);
    }
    kst::detail::ReadRaw(is, data_, static_cast<std::size_t>(length_));
}

RWspace FloatArray::binaryStoreSize() const {
    return RWCollectable::binaryStoreSize() + 14 + 4 * static_cast<RWspace>(length_);
}

void FloatArray::saveGuts(RWFile& f) const {
    RWCollectable::saveGuts(f);
    f.Write(length_);
    f.Write(first_);
    f.Write(last_);
    f.Write(owns_);
    f.Write(data_, static_cast<std::size_t>(length_));
}

void FloatArray::saveGuts(RWvostream& s) const {
    RWCollectable::saveGuts(s);
    s.put(length_);
    s.put(first_);
    s.put(last_);
    s.put(owns_);
    s.put(data_, static_cast<std::size_t>(length_));
}

// The restored array owns its buffer whatever flag was stored. A stored
// length that disagrees with the stored bounds marks the input failed
// instead of reading past the buffer.
void FloatArray::restoreGuts(RWFile& f) {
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

void FloatArray::restoreGuts(RWvistream& s) {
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

std::ostream& operator<<(std::ostream& os, const FloatArray& a) {
    os << std::setw(10) << a.GetFirst() << std::setw(10) << a.GetLast() << "\n";
    for (int i = a.GetFirst(); i <= a.GetLast(); ++i) os << std::setw(20) << a(i);
    os << "\n";
    return os;
}

std::istream& operator>>(std::istream& is, FloatArray& a) {
    int first = kst::detail::ReadIntOr(is, -1);
    int last = kst::detail::ReadIntOr(is, -1);
    a.ResizeBounds(first, last);
    for (int i = first; i <= last; ++i) is >> a[i];
    return is;
}
