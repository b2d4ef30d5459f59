// FloatArray: a run of 32-bit floats addressed by an inclusive index range
// first..last that may start at any integer. It owns its buffer or is a
// view on a buffer somebody else owns (the rows of FloatMatrix are views).
// A collectable (class id 1765) with a persistent form, a raw binary form
// embedded by the binary files, and a text form.
#pragma once

#include "numeric/xArrayAlgo.h"
#include "rw/collect.h"

#include <cstdint>
#include <iosfwd>

class FloatArray : public RWCollectable {
    RWDECLARE_COLLECTABLE(FloatArray)
public:
    FloatArray();                       // one element, 0..0, set to 0
    explicit FloatArray(int n);         // 0..n-1, all 0
    FloatArray(int first, int last);    // first..last, all 0; last < first gives an empty array
    FloatArray(const FloatArray& other);    // same range, own buffer
    FloatArray(FloatArray&& other) noexcept;
    FloatArray(float* buffer, int first, int last);  // view: does not own buffer
    FloatArray(float* buffer, int n);                // view 0..n-1
    ~FloatArray() override;

    // Writes values, never rebinds: assigning to a row view of a matrix
    // writes into the matrix when the bounds agree.
    FloatArray& operator=(const FloatArray& other);

    RWspace binaryStoreSize() const override;
    void restoreGuts(RWvistream& s) override;
    void restoreGuts(RWFile& f) override;
    void saveGuts(RWvostream& s) const override;
    void saveGuts(RWFile& f) const override;

    // Element with index i; unchecked.
    virtual float& operator()(int i) { return At(i); }
    virtual const float& operator()(int i) const { return At(i); }
    virtual float& operator[](int i) { return At(i); }
    virtual const float& operator[](int i) const { return At(i); }

    int GetLength() const { return length_; }
    int GetFirst() const { return first_; }
    int GetLast() const { return last_; }
    float* GetData() { return data_; }
    const float* GetData() const { return data_; }
    const float* GetConstData() const { return data_; }
    bool IsOwner() const { return owns_ != 0; }
    bool IsValidIndex(int i) const { return i >= first_ && i <= last_; }
    bool HasSameLength(const FloatArray& o) const { return length_ == o.length_; }
    bool HasSameBounds(const FloatArray& o) const { return first_ == o.first_ && last_ == o.last_; }

    // New zero-filled owned buffer; a buffer that was only viewed is left alone.
    void Resize(int n);
    void ResizeBounds(int first, int last);
    // Renumbers: first = i, the elements stay.
    void SetFirst(int i);

    void Fill(float value);
    // Copies the first n elements of other, when this array has at least n.
    void CopyValues(const FloatArray& other, int n);
    // Copies count elements; both indices are taken with this array's first index.
    void CopyFrom(const FloatArray& other, int sourceIndex, int destinationIndex, int count);
    FloatArray GetSubArray(int i1, int i2) const;

    FloatArray& operator+=(const FloatArray& other);
    FloatArray& operator-=(const FloatArray& other);
    FloatArray& operator*=(const FloatArray& other);
    FloatArray& operator/=(const FloatArray& other);
    float Dot(const FloatArray& other) const;
    FloatArray& operator+=(float v);
    FloatArray& operator-=(float v);
    FloatArray& operator*=(float v);
    FloatArray& operator/=(float v);

    float Sum() const;
    float SumRange(int i1, int i2) const;
    float SumAbsRange(int i1, int i2) const;
    float GetNorm() const;
    // Elements equal to *dummy are skipped; all-dummy arrays give the dummy.
    float GetMin(const float* dummy = nullptr) const;
    float GetMax(const float* dummy = nullptr) const;
    float GetSpan(const float* dummy = nullptr) const;
    // Index of the first element equal to value, 0 when there is none.
    int IndexOf(float value) const;
    int CountOf(float value) const;
    // Position (0-based) of the element nearest to value in a monotonic array.
    int FindNearest(float value) const;

    bool HasSameValues(const FloatArray& other) const;
    bool operator==(const FloatArray& other) const;
    bool operator!=(const FloatArray& other) const { return !(*this == other); }

    void WriteASCII(std::ostream& os) const;
    void ReadASCII(std::istream& is);
    void PrintRow(std::ostream& os) const;
    void Print(int precision, int width) const;
    void WriteBinary(std::ostream& os, bool withBounds) const;
    void ReadBinary(std::istream& is, bool withBounds);
    int GetBinarySize(bool withBounds) const { return 4 * length_ + (withBounds ? 8 : 0); }

private:
    template <class, class> friend struct kst::detail::ArrayCore;

    float& At(int i) const {
        KST_DEBUG_ASSERT(i >= first_ && i <= last_);
        return data_[i - first_];
    }

    std::int32_t length_ = 0;
    std::int32_t first_ = 0;
    std::int32_t last_ = -1;
    std::int16_t owns_ = 0;
    float* data_ = nullptr;
};

// Text form: first and last in fields of 10 and a newline, then the
// elements in fields of 20 and a newline.
std::ostream& operator<<(std::ostream& os, const FloatArray& a);
std::istream& operator>>(std::istream& is, FloatArray& a);
