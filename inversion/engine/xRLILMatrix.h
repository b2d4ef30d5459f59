// One survey line of an amplitude file reduced to a matrix with one entry
// per record and quantity: 1 FID, 2 X, 3 Y, 4 distance, 5 altitude, then
// per set component (u from 0, in id order) 6 + s u the resistive limit
// RL = sum a_k tau_k, 7 + s u the background's RL = sum b_k tau_k and,
// with the inductive limit, 8 + s u IL = sum a_k (s = 3 with IL, else 2),
// summed over the tau range. a_k is the amplitude of tau index k, less the
// background value b_k when the background is subtracted. Records run
// 1..n in line order; transposed, quantities are rows and records columns.
//
// A file without background values gives a background RL of 0 and
// subtracts nothing. Missing (-32767) and non-finite amplitudes count as
// 0; GetSkippedValues tells how many the last build met.
#pragma once

#include "numeric/FloatMatrix.h"
#include "sysdesc/xTRClasf.h"

#include <cstdint>
#include <memory>
#include <vector>

class xMFile;

class xRLILMatrix : public FloatMatrix {
public:
    xRLILMatrix();
    ~xRLILMatrix() override;

    // False when the line is not in the file (the cells are then as they
    // were), or when the file ends before the range does, cut short after
    // its header was read (the cells are then not to be used). FIDs of -1 mean the line's first or last record; a reversed
    // range is swapped; FIDs beyond the line stop at its ends. Taus of -1
    // mean the whole range of the file's taus, and a range beyond them is
    // clamped to them.
    bool Build(xMFile& dataFile, std::int32_t lineId, std::int16_t withIL, std::int16_t subtractBackground,
               std::int16_t transposed, std::int32_t firstTau, std::int32_t lastTau, float startFid, float endFid);

    // The TzRx and TzRz resistive limits near a FID: each the largest
    // within 15 records of the record nearest to it. Only for a matrix
    // built without IL and not transposed; otherwise a note, outputs kept.
    void GetXZRatio(float fid, float& x, float& z) const;

    std::int32_t GetLineId() const { return lineId_; }
    float GetStartFid() const { return startFid_; }
    float GetEndFid() const { return endFid_; }
    std::int32_t GetFirstTau() const { return firstTau_; }
    std::int32_t GetLastTau() const { return lastTau_; }
    std::int16_t GetWithIL() const { return withIL_; }
    std::int16_t GetSubtractBackground() const { return subtractBackground_; }
    std::int16_t GetTransposed() const { return transposed_; }
    const xTRClasf* GetComponents() const { return components_.get(); }
    std::int32_t GetSkippedValues() const { return skipped_; }
    // The whole line of the last build as its header tells it: the ranges
    // of X and Y over all its records and their number.
    struct LineExtent {
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        std::int32_t records = 0;
    };
    const LineExtent& GetLineExtent() const { return extent_; }
    // Quantities per component: 3 with IL, else 2.
    int QuantitiesPerComponent() const { return withIL_ ? 3 : 2; }
    // The cell of quantity q of record h, whichever way the matrix lies.
    float Cell(int q, int h) const { return transposed_ ? (*this)(q, h) : (*this)(h, q); }

private:
    std::int32_t lineId_ = -32767;
    float startFid_ = -32767.0f;
    float endFid_ = -32767.0f;
    std::int32_t firstTau_ = -32767;
    std::int32_t lastTau_ = -32767;
    std::int16_t withIL_ = 0;
    std::int16_t subtractBackground_ = 0;
    std::int16_t transposed_ = 0;
    std::unique_ptr<xTRClasf> components_;
    std::int32_t skipped_ = 0;
    LineExtent extent_;
    // The last part of the records the last build read, kept for the next
    // build.
    std::vector<float> records_;
};
