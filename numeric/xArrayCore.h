// The logic that FloatArray, DoubleArray and LongArray share: they are one
// design with three element types. Each class befriends ArrayCore and its
// members forward here; `Text` (a struct in the class's own source file)
// holds the messages that name the class and the line end of its text
// writers, and ElementMath what the element type changes in the arithmetic.
// What differs beyond that (range checks, equality, nearest-element search,
// norms, row printing) stays in each class. Included only by the classes'
// source files.
#pragma once

#include "numeric/xArrayAlgo.h"
#include "rw/collect.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"
#include "core/xReport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace kst::detail {

// Floating-point elements: the machine's arithmetic.
template <class T> struct ElementMath {
    static T Add(T a, T b) { return a + b; }
    static T Sub(T a, T b) { return a - b; }
    static T Mul(T a, T b) { return a * b; }
    static T Div(T a, T b) { return a / b; }
    static T Abs(T a) { return std::fabs(a); }
};

// 32-bit integers: two's-complement arithmetic that wraps around without
// undefined overflow; quotients truncate toward zero, and a quotient by zero
// leaves the dividend unchanged.
template <> struct ElementMath<std::int32_t> {
    using T = std::int32_t;
    static T Add(T a, T b) { return T(std::uint32_t(a) + std::uint32_t(b)); }
    static T Sub(T a, T b) { return T(std::uint32_t(a) - std::uint32_t(b)); }
    static T Mul(T a, T b) { return T(std::uint32_t(a) * std::uint32_t(b)); }
    static T Div(T a, T b) {
        if (b == 0) return a;
        if (b == -1) return Sub(0, a);
        return a / b;
    }
    static T Abs(T a) { return a < 0 ? Sub(0, a) : a; }
};

template <class A, class Text> struct ArrayCore {
    using T = std::remove_pointer_t<decltype(A::data_)>;
    using Math = ElementMath<T>;

    // A constructor's failed allocation; the same text for every class.
    static constexpr const char* kConstructNoMemory = "xArray: Out of memory!";

    static T* NewBuffer(std::int64_t n, const char* message) {
        T* p = nullptr;
        if (!AllocZeroed(n, p)) kst::ReportFatal("%s", message);
        return p;
    }

    // Construction.

    // n owned zero-filled elements numbered from first.
    static void Own(A& a, int first, int n) {
        a.length_ = n;
        a.first_ = first;
        a.last_ = first + n - 1;
        a.owns_ = 1;
        a.data_ = NewBuffer(n, kConstructNoMemory);
    }
    // The range first..last, with an owned buffer when `allocate` is true;
    // last < first gives an empty array: no buffer, nothing owned.
    static void Range(A& a, int first, int last, bool allocate) {
        if (last < first) {
            a.first_ = first;
            a.last_ = first - 1;
            return;
        }
        const int n = last - first + 1;
        if (allocate) {
            Own(a, first, n);
            return;
        }
        a.length_ = n;
        a.first_ = first;
        a.last_ = last;
    }
    static void Duplicate(A& a, const A& o) {
        a.length_ = o.length_;
        a.first_ = o.first_;
        a.last_ = o.last_;
        a.owns_ = 1;
        a.data_ = NewBuffer(a.length_, kConstructNoMemory);
        if (a.length_ > 0 && o.data_) std::memcpy(a.data_, o.data_, sizeof(T) * a.length_);
    }
    static void Take(A& a, A& o) noexcept {
        a.length_ = o.length_;
        a.first_ = o.first_;
        a.last_ = o.last_;
        a.owns_ = o.owns_;
        a.data_ = o.data_;
        o.data_ = nullptr;
        o.owns_ = 0;
        o.length_ = 0;
        o.last_ = o.first_ - 1;
    }
    static void Release(A& a) {
        if (a.owns_) FreeBuffer(a.data_);
        a.data_ = nullptr;
    }

    // Shape changes.

    // Writes values, never rebinds: assigning to a row view of a matrix
    // writes into the matrix when the bounds agree. The other array's length
    // is taken through GetLength, which a subclass may redefine.
    static void Assign(A& a, const A& o) {
        if (&a == &o) return;
        if (!a.HasSameBounds(o)) {
            a.ResizeBounds(o.first_, o.last_);
            // A class that ignores an empty range keeps its own.
            if (!a.HasSameBounds(o)) return;
        }
        const int n = std::min({o.GetLength(), o.length_, a.length_});
        if (n > 0 && a.data_ && o.data_) std::memmove(a.data_, o.data_, sizeof(T) * n);
    }
    // A new zero-filled owned buffer for first..last; a buffer that was only
    // viewed is left to its owner. A negative length is an allocation failure.
    static void Rebuffer(A& a, int first, int last) {
        const std::int64_t n = std::int64_t(last) - first + 1;
        T* p = NewBuffer(n, Text::kResizeNoMemory);
        if (a.owns_) FreeBuffer(a.data_);
        a.data_ = p;
        a.owns_ = 1;
        a.length_ = static_cast<std::int32_t>(n);
        a.first_ = first;
        a.last_ = last;
    }

    // Copying parts.

    // Both indices are taken with this array's first index.
    static void CopyFrom(A& a, const A& o, int sourceIndex, int destinationIndex, int count) {
        if (count <= 0) return;
        std::memmove(a.data_ + (destinationIndex - a.first_), o.data_ + (sourceIndex - a.first_),
                     sizeof(T) * count);
    }
    static A SubArray(const A& a, int i1, int i2) {
        A r(i1, i2);
        if (r.length_ > 0) std::memcpy(r.data_, a.data_ + (i1 - a.first_), sizeof(T) * r.length_);
        return r;
    }

    // Arithmetic.

    static void CheckBounds(const A& a, const A& o, const char* message) {
        if (o.first_ != a.first_ || o.last_ != a.last_) kst::ReportFatal("%s", message);
    }
    // The other array's elements in position order: its buffer when its
    // element access is the class's own, else through its operator().
    template <class Op> static A& Combine(A& a, const A& o, const char* message, Op op) {
        CheckBounds(a, o, message);
        T* p = a.data_;
        const int n = a.length_;
        if (typeid(o) == typeid(A)) {
            const T* q = o.data_;
            for (int k = 0; k < n; ++k) p[k] = op(p[k], q[k]);
        } else {
            const int first = a.first_;
            for (int k = 0; k < n; ++k) p[k] = op(p[k], o(k + first));
        }
        return a;
    }
    static A& Add(A& a, const A& o) {
        return Combine(a, o, Text::kSum, [](T x, T y) { return Math::Add(x, y); });
    }
    static A& Subtract(A& a, const A& o) {
        return Combine(a, o, Text::kSubtract, [](T x, T y) { return Math::Sub(x, y); });
    }
    static A& Multiply(A& a, const A& o) {
        return Combine(a, o, Text::kMultiply, [](T x, T y) { return Math::Mul(x, y); });
    }
    static A& Divide(A& a, const A& o) {
        return Combine(a, o, Text::kDivide, [](T x, T y) { return Math::Div(x, y); });
    }
    // The scalar product, summed in the element type; the other array's
    // elements as Combine takes them, but through its operator[].
    static T Dot(const A& a, const A& o) {
        CheckBounds(a, o, Text::kMultiply);
        T s = 0;
        const T* p = a.data_;
        const int n = a.length_;
        if (typeid(o) == typeid(A)) {
            const T* q = o.data_;
            for (int k = 0; k < n; ++k) s = Math::Add(s, Math::Mul(p[k], q[k]));
        } else {
            const int first = a.first_;
            for (int k = 0; k < n; ++k) s = Math::Add(s, Math::Mul(p[k], o[k + first]));
        }
        return s;
    }
    template <class Op> static A& Each(A& a, Op op) {
        T* p = a.data_;
        const int n = a.length_;
        for (int k = 0; k < n; ++k) p[k] = op(p[k]);
        return a;
    }
    static A& Add(A& a, T v) { return Each(a, [v](T x) { return Math::Add(x, v); }); }
    static A& Subtract(A& a, T v) { return Each(a, [v](T x) { return Math::Sub(x, v); }); }
    static A& Multiply(A& a, T v) { return Each(a, [v](T x) { return Math::Mul(x, v); }); }
    static A& Divide(A& a, T v) { return Each(a, [v](T x) { return Math::Div(x, v); }); }

    // Reductions and searches, in position order.

    static T Sum(const A& a) {
        T s = 0;
        const T* p = a.data_;
        const int n = a.length_;
        for (int k = 0; k < n; ++k) s = Math::Add(s, p[k]);
        return s;
    }
    static T SumRange(const A& a, int i1, int i2) {
        T s = 0;
        for (int i = i1; i <= i2; ++i) s = Math::Add(s, a.data_[i - a.first_]);
        return s;
    }
    static T SumAbsRange(const A& a, int i1, int i2) {
        T s = 0;
        for (int i = i1; i <= i2; ++i) s = Math::Add(s, Math::Abs(a.data_[i - a.first_]));
        return s;
    }
    // Index of the first element equal to value, 0 when there is none.
    static int IndexOf(const A& a, T value) {
        for (int k = 0; k < a.length_; ++k)
            if (a.data_[k] == value) return a.first_ + k;
        return 0;
    }
    static int CountOf(const A& a, T value) {
        int n = 0;
        for (int k = 0; k < a.length_; ++k) n += a.data_[k] == value;
        return n;
    }

    // Text forms.

    // Every element right-aligned in `width`, then the class's line end; a
    // failed write ends the program.
    static void WriteText(const A& a, std::ostream& os, int width) {
        for (int k = 0; k < a.length_; ++k) os << std::setw(width) << a.data_[k];
        os << Text::kEndl;
        if (!os.good()) kst::ReportFatal("%s", Text::kWriteText);
    }
    // Reads length elements; a failed read ends the program when the class
    // has a message for it.
    static void ReadText(A& a, std::istream& is) {
        for (int k = 0; k < a.length_; ++k) is >> a.data_[k];
        if (Text::kReadText && is.fail()) kst::ReportFatal("%s", Text::kReadText);
    }
    // To standard output: the elements in fields of 14, then the rule line
    // that names the class.
    static void Dump(const A& a) {
        for (int k = 0; k < a.length_; ++k) std::cout << std::setw(14) << a.data_[k];
        std::cout << Text::kEndl << Text::kRule << Text::kEndl;
    }

    // Raw form: [first last] then the elements.

    static void WriteBinary(const A& a, std::ostream& os, bool withBounds) {
        if (withBounds) {
            WriteInt32(os, a.first_);
            WriteInt32(os, a.last_);
        }
        WriteRaw(os, a.data_, static_cast<std::size_t>(a.length_));
    }
    // With bounds the array is re-bounded through its ResizeBounds.
    static void ReadBinary(A& a, std::istream& is, bool withBounds) {
        if (withBounds) {
            std::int32_t f = a.first_, l = a.last_;
            ReadInt32(is, f);
            ReadInt32(is, l);
            a.ResizeBounds(f, l);
        }
        if (a.data_) ReadRaw(is, a.data_, static_cast<std::size_t>(a.length_));
    }

    // Persistent form after the collectable base's part: length, first,
    // last, the owns flag, then the elements.

    static RWspace StoreSize(const A& a) {
        return a.RWCollectable::binaryStoreSize() + 14 +
               RWspace(sizeof(T)) * static_cast<RWspace>(a.length_);
    }
    static void Save(const A& a, RWFile& f) {
        a.RWCollectable::saveGuts(f);
        f.Write(a.length_);
        f.Write(a.first_);
        f.Write(a.last_);
        f.Write(a.owns_);
        f.Write(a.data_, static_cast<std::size_t>(a.length_));
    }
    static void Save(const A& a, RWvostream& s) {
        a.RWCollectable::saveGuts(s);
        s.put(a.length_);
        s.put(a.first_);
        s.put(a.last_);
        s.put(a.owns_);
        s.put(a.data_, static_cast<std::size_t>(a.length_));
    }
    // The array is re-bounded through its ResizeBounds and owns its buffer
    // whatever flag was stored. A stored length that disagrees with the
    // resulting range (or a range left without a buffer) marks the input
    // failed instead of reading past the buffer.
    static void Restore(A& a, RWFile& f) {
        a.RWCollectable::restoreGuts(f);
        std::int32_t n = 0, first = 0, last = -1;
        std::int16_t flag = 0;
        if (!(f.Read(n) && f.Read(first) && f.Read(last) && f.Read(flag))) return;
        a.ResizeBounds(first, last);
        if (n != a.length_ || (n > 0 && !a.data_)) {
            f.SetError();
            return;
        }
        f.Read(a.data_, static_cast<std::size_t>(a.length_));
    }
    static void Restore(A& a, RWvistream& s) {
        a.RWCollectable::restoreGuts(s);
        std::int32_t n = 0, first = 0, last = -1;
        std::int16_t flag = 0;
        if (!s.get(n).get(first).get(last).get(flag).good()) return;
        a.ResizeBounds(first, last);
        if (n != a.length_ || (n > 0 && !a.data_)) {
            s.setFail();
            return;
        }
        s.get(a.data_, static_cast<std::size_t>(a.length_));
    }
};

} // namespace kst::detail
