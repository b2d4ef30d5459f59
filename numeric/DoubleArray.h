// DoubleArray: the FloatArray design with 64-bit floating-point elements
// (class id 1775). The rows of DoubleMatrix are DoubleArray views; the
// double-precision numerics work on it. Only the RWFile persistent form is
// its own: on virtual streams the collectable base stores nothing.
#pragma once

#include "numeric/xArrayAlgo.h"
#include "rw/collect.h"

#include <cstdint>
#include <iosfwd>

class DoubleArray : public RWCollectable {
    RWDECLARE_COLLECTABLE(DoubleArray)
public:
    DoubleArray();                          // one element, 0..0, set to 0
    explicit DoubleArray(int n);            // 0..n-1, all 0
    DoubleArray(int first, int last);       // all 0; last < first gives an empty array
    // With allocate false: the range only, no buffer, for the caller to attach.
    DoubleArray(int first, int last, bool allocate);
    DoubleArray(const DoubleArray& other);
    DoubleArray(DoubleArray&& other) noexcept;
    DoubleArray(double* buffer, int first, int last);   // view
    DoubleArray(double* buffer, int n);                 // view 0..n-1
    ~DoubleArray() override;

    DoubleArray& operator=(const DoubleArray& other);

    RWspace binaryStoreSize() const override;
    void restoreGuts(RWFile& f) override;
    void saveGuts(RWFile& f) const override;
    using RWCollectable::restoreGuts;
    using RWCollectable::saveGuts;

    virtual double& operator()(int i) { return At(i); }
    virtual const double& operator()(int i) const { return At(i); }
    virtual double& operator[](int i) { return At(i); }
    virtual const double& operator[](int i) const { return At(i); }

    int GetLength() const { return length_; }
    int GetFirst() const { return first_; }
    int GetLast() const { return last_; }
    double* GetData() { return data_; }
    const double* GetData() const { return data_; }
    const double* GetConstData() const { return data_; }
    bool IsOwner() const { return owns_ != 0; }
    bool IsValidIndex(int i) const { return i >= first_ && i <= last_; }
    bool HasSameLength(const DoubleArray& o) const { return length_ == o.length_; }
    bool HasSameBounds(const DoubleArray& o) const { return first_ == o.first_ && last_ == o.last_; }

    // New owned buffer (zero-filled here; callers must not rely on it).
    void Resize(int n);
    // last < first: nothing happens.
    void ResizeBounds(int first, int last);

    void Fill(double value);
    void CopyFrom(const DoubleArray& other, int sourceIndex, int destinationIndex, int count);
    DoubleArray GetSubArray(int i1, int i2) const;

    DoubleArray& operator+=(const DoubleArray& other);
    DoubleArray& operator-=(const DoubleArray& other);
    DoubleArray& operator*=(const DoubleArray& other);
    DoubleArray& operator/=(const DoubleArray& other);
    double Dot(const DoubleArray& other) const;
    DoubleArray& operator+=(double v);
    DoubleArray& operator-=(double v);
    DoubleArray& operator*=(double v);
    DoubleArray& operator/=(double v);

    double Sum() const;
    double SumRange(int i1, int i2) const;
    double SumAbsRange(int i1, int i2) const;
    double GetNorm() const;
    double GetMin(const double* dummy = nullptr) const;
    double GetMax(const double* dummy = nullptr) const;
    double GetSpan(const double* dummy = nullptr) const;
    int IndexOf(double value) const;
    int CountOf(double value) const;
    // Index of the nearer element of the first neighbour pair that brackets
    // value; 0 when no pair does.
    int FindNearest(double value) const;

    bool HasSameValues(const DoubleArray& other) const;
    bool operator==(const DoubleArray& other) const;
    bool operator!=(const DoubleArray& other) const { return !(*this == other); }

    void ReadASCII(std::istream& is);
    void WriteASCII(std::ostream& os) const;
    void PrintRow(std::ostream& os) const;
    void Dump() const;
    void WriteBinary(std::ostream& os, bool withBounds) const;
    void ReadBinary(std::istream& is, bool withBounds);
    int GetBinarySize(bool withBounds) const { return 8 * length_ + (withBounds ? 8 : 0); }

private:
    template <class, class> friend struct kst::detail::ArrayCore;

    double& At(int i) const {
        KST_DEBUG_ASSERT(i >= first_ && i <= last_);
        return data_[i - first_];
    }

    std::int32_t length_ = 0;
    std::int32_t first_ = 0;
    std::int32_t last_ = -1;
    std::int16_t owns_ = 0;
    double* data_ = nullptr;
};
