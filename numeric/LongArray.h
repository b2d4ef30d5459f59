// LongArray: the FloatArray design with signed 32-bit integer elements
// (class id 1767). Channel numbers, flags and per-component tables live in
// it; the component classification and the colour lists derive from it, so
// its length, index test and element access are virtual.
#pragma once

#include "numeric/xArrayAlgo.h"
#include "rw/collect.h"

#include <cstdint>
#include <iosfwd>

class LongArray : public RWCollectable {
    RWDECLARE_COLLECTABLE(LongArray)
public:
    using value_type = std::int32_t;

    LongArray();                        // one element, 0..0
    explicit LongArray(int n);          // 0..n-1
    LongArray(int first, int last);     // last < first ends the program
    LongArray(const LongArray& other);
    LongArray(LongArray&& other) noexcept;
    LongArray(std::int32_t* buffer, int first, int last);  // view
    LongArray(std::int32_t* buffer, int n);                // view 0..n-1
    ~LongArray() override;

    LongArray& operator=(const LongArray& other);

    RWspace binaryStoreSize() const override;
    void restoreGuts(RWvistream& s) override;
    void restoreGuts(RWFile& f) override;
    void saveGuts(RWvostream& s) const override;
    void saveGuts(RWFile& f) const override;

    virtual LongArray* Clone() const { return new LongArray(*this); }
    // Element with index i; unchecked.
    virtual std::int32_t& operator()(int i) { return At(i); }
    virtual const std::int32_t& operator()(int i) const { return At(i); }
    virtual std::int32_t& operator[](int i) { return At(i); }
    virtual const std::int32_t& operator[](int i) const { return At(i); }
    virtual bool IsValidIndex(int i) const { return i >= first_ && i <= last_; }
    virtual int GetLength() const { return length_; }

    int GetFirst() const { return first_; }
    int GetLast() const { return last_; }
    bool IsOwner() const { return owns_ != 0; }
    bool HasSameLength(const LongArray& o) const { return length_ == o.length_; }
    bool HasSameBounds(const LongArray& o) const { return first_ == o.first_ && last_ == o.last_; }

    // New owned buffer (zero-filled here; callers must not rely on it).
    void Resize(int n);
    void ResizeBounds(int first, int last);   // last < first ends the program

    void Fill(std::int32_t value);
    void CopyFrom(const LongArray& other, int sourceIndex, int destinationIndex, int count);
    LongArray GetSubArray(int i1, int i2) const;

    // Integer arithmetic wraps around as 32-bit arithmetic does. A quotient
    // by zero leaves the element unchanged.
    LongArray& operator+=(const LongArray& other);
    LongArray& operator-=(const LongArray& other);
    LongArray& operator*=(const LongArray& other);
    LongArray& operator/=(const LongArray& other);
    std::int32_t Dot(const LongArray& other) const;
    LongArray& operator+=(std::int32_t v);
    LongArray& operator-=(std::int32_t v);
    LongArray& operator*=(std::int32_t v);
    LongArray& operator/=(std::int32_t v);

    std::int32_t Sum() const;
    std::int32_t SumRange(int i1, int i2) const;
    std::int32_t SumAbsRange(int i1, int i2) const;
    std::int32_t GetNorm() const;
    std::int32_t GetMin(const std::int32_t* dummy = nullptr) const;
    std::int32_t GetMax(const std::int32_t* dummy = nullptr) const;
    std::int32_t GetSpan(const std::int32_t* dummy = nullptr) const;
    int IndexOf(std::int32_t value) const;
    int CountOf(std::int32_t value) const;

    bool HasSameValues(const LongArray& other) const;
    bool operator==(const LongArray& other) const;
    bool operator!=(const LongArray& other) const { return !(*this == other); }

    // Text writers end their lines with CR LF.
    void ReadASCII(std::istream& is);
    void WriteASCII(std::ostream& os) const;
    void PrintRow(std::ostream& os) const;
    void Dump() const;
    void WriteBinary(std::ostream& os, bool withBounds) const;
    void ReadBinary(std::istream& is, bool withBounds);
    int GetBinarySize(bool withBounds) const { return 4 * length_ + (withBounds ? 8 : 0); }

private:
    template <class, class> friend struct kst::detail::ArrayCore;

    std::int32_t& At(int i) const {
        KST_DEBUG_ASSERT(i >= first_ && i <= last_);
        return data_[i - first_];
    }

    std::int32_t length_ = 0;
    std::int32_t first_ = 0;
    std::int32_t last_ = -1;
    std::int16_t owns_ = 0;
    std::int32_t* data_ = nullptr;
};
