// xComponentMatrices: one labelled matrix per transmitter/receiver component
// (ids 101..109), the user's error-weighting coefficients of the
// deconvolution. The weights of a component are the first row of its
// matrix.
//
// Stored form (little-endian): uint32 count, then for every component in
// ascending id order int32 id, the bounds (int32 first row, last row, first
// column, last column) when asked for, and float32 rows x columns row by
// row.
//
// xErrorWeighting turns the deconvolution's weighting choice into window
// weights: 0 none (unit weights), 1 power weights (window width^p in the
// time domain, (1/frequency)^p in the frequency domain, scaled to a largest
// weight of 1), 2 weights from each record's data around a threshold, 3 the
// user's matrices as they are.
#pragma once

#include "numeric/xLabelledMatrix.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>

class xEMDesc;

class xComponentMatrices {
public:
    // Reads n bytes into p; false when they are not there.
    using ByteReader = std::function<bool(void*, std::size_t)>;
    enum class ReadResult { Read, Damaged };

    xComponentMatrices() = default;
    xComponentMatrices(const xComponentMatrices& other) { *this = other; }
    virtual ~xComponentMatrices() = default;

    // Replaces the component's matrix by a copy of m.
    void Set(std::int32_t id, const FloatMatrix& m);
    xLabelledMatrix* Find(std::int32_t id) const;
    // The first row of the component's matrix as an array (its column
    // range), or false when there is none.
    bool GetFirstRow(std::int32_t id, FloatArray& out) const;
    void Fill(float value);
    // Sets every entry of other here; entries other lacks are kept.
    xComponentMatrices& operator=(const xComponentMatrices& other);
    void Clear() { matrices_.clear(); }
    std::size_t Count() const { return matrices_.size(); }
    const std::map<std::int32_t, std::unique_ptr<xLabelledMatrix>>& Entries() const { return matrices_; }

    // The stored form and its size in bytes.
    void Write(std::ostream& os, bool withBounds) const;
    std::int64_t StoredSize(bool withBounds) const;
    // Reads a stored form of at most bytesLeft bytes. A count of 0 reads
    // nothing more; a count above 9, an id outside 101..109, bounds that are
    // inverted or a matrix larger than the bytes left make the stored form
    // damaged: nothing is changed then.
    ReadResult Read(const ByteReader& read, std::int64_t bytesLeft, bool withBounds);
    ReadResult Read(std::istream& is, std::int64_t bytesLeft, bool withBounds);

private:
    std::map<std::int32_t, std::unique_ptr<xLabelledMatrix>> matrices_;
};

class xErrorWeighting : public xComponentMatrices {
public:
    enum Mode : std::int32_t { None = 0, Power = 1, NoiseDependent = 2, UserDefined = 3 };

    // Copies the matrices, keeps mode and value, and builds the weights of
    // the mode from the descriptor (power weights for 1, unit weights for 0
    // and 2; mode 3 uses the matrices as they are). Without a descriptor
    // the builders change nothing.
    void Define(const xComponentMatrices& matrices, std::int32_t mode, float value, xEMDesc* descriptor);
    bool IsDataDependent() const { return mode_ == NoiseDependent; }
    std::int32_t GetMode() const { return mode_; }
    float GetValue() const { return value_; }

    // Weights for one record's data (mode 2) into out, which takes the
    // data's index range: around the threshold s = a x value / b a value
    // gets sqrt(1 / (q^2 + 1)), q the ratio of the larger to the smaller of
    // the value and s; values below 1e-10 get 0; the result is scaled to a
    // largest weight of 1 (all 1 when every weight is 0).
    void MakeRecordWeights(const FloatArray& data, float a, float b, FloatArray& out) const;

    void BuildPowerWeights(xEMDesc& descriptor);
    void BuildUnitWeights(xEMDesc& descriptor);

private:
    std::int32_t mode_ = None;
    float value_ = 1.0f;
};
