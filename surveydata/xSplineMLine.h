// xSplineMLine: an editable line that smooths its data columns page by
// page with the cross-validated smoothing spline, its abscissae being the
// distance column. Each page is smoothed at most once: the indices of the
// smoothed pages are kept in a list that the line record stores in its
// 1024-byte block.
//
// Line block: int16 flag (1), the list of smoothed pages as a stored
// ordered collection of collectable floats, then filler up to exactly 1024
// bytes. A block that starts with two zero bytes (a line written by
// xMLine) reads as an empty list. The spline line stores no mean array.
#pragma once

#include "numeric/xBCVSpline.h"
#include "rw/ordcltn.h"
#include "surveydata/xMLine.h"

#include <cstdint>

class xSplineMLine : public xBufMLine {
public:
    static constexpr int kPageSize = 250;
    // The distance column gives the abscissae of the spline.
    static constexpr int kAbscissaColumn = 5;

    explicit xSplineMLine(xMFile* file);
    ~xSplineMLine() override;

    // The page size stays 250: any other is refused with a message.
    void SetPageSize(int n) override;
    // 1 smooths with the smoothing parameter chosen by cross-validation,
    // 2 with the given one; any other value switches smoothing off.
    void SetSmoothingMode(int mode);
    // Switches smoothing on over every row and the columns after the
    // standard items, and smooths every page in turn.
    void SmoothAll();

    void Write() override;
    int Read() override;

    bool IsSmoothing() const { return smoothing_ != 0; }
    bool IsPageSmoothed(float page) const;
    std::size_t SmoothedPageCount() const { return smoothedPages_.entries(); }
    xBCVSpline& GetSpline() { return spline_; }

protected:
    void AfterLoad() override;
    bool StoresMean() const override { return false; }
    // Lays the flag, the stored list and the filler into block; false when
    // the list does not fit in the block.
    bool PackBlock(char* block) const;
    // Takes the list from a block read; false when it is damaged.
    bool UnpackBlock(const char* block);

    std::int32_t smFirstRow_ = 0;
    std::int32_t smLastRow_ = -1;
    std::int32_t smFirstCol_ = 0;
    std::int32_t smLastCol_ = -1;
    std::int32_t smoothing_ = 0;
    xBCVSpline spline_;
    RWOrdered smoothedPages_;
};
