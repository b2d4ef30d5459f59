// xAnmSearcher: walks one survey line with a sliding window of rows x G
// records, each buffer row the mean of G consecutive records (summed in
// record order, then divided by G). For every window it computes a shape
// filter value per selected shape, follows each value from window to
// window and reports a candidate (xAnmFactory::AddCandidate) at the first
// window whose value does not exceed the one before after at least one
// rise: the reported value is that maximum. A line needs rows x G + 1
// records before any window is tested.
//
// xAnmBodySearcher is the searcher of the Bodies family: the peak filter
// 2(b2 + b3) - (b1 + b0 + b4 + b5) over six buffer rows (single precision,
// in that order; negative values and values that are not numbers become
// 0) on the first of the components 107, 108, 109 that the file holds.
// The shape test of time range i reads the filter at the component's first
// channel + i. Only the columns the tests read are averaged and filtered.
#pragma once

#include "numeric/FloatMatrix.h"
#include "surveydata/xMIterator.h"

#include <cstdint>
#include <vector>

class xAnmFactory;
class xMData;

class xAnmSearcher : public xMIterator {
public:
    static constexpr float kStartValue = 1.0e24f;

    xAnmSearcher(xMLine& line, std::int32_t rows, std::int32_t groupSize, std::int32_t step, xAnmFactory& factory);
    ~xAnmSearcher() override;

    // Fills the buffer with group means when the window fits before the
    // line's last record; else the walk ends.
    bool FillBuffer() override;
    // The base's averaging becomes the shape filters.
    FloatArray* AverageBuffer() override { return SearchShapes(); }
    virtual FloatArray* SearchShapes() { return buffer_ ? &(*buffer_)[0] : nullptr; }
    // The current window's centre record, once Next has advanced the
    // current index: current + rows x G / 2.
    virtual std::int32_t GetCentreIndex() const;
    virtual std::int32_t GetHalfWindow() const { return groupSize_; }
    // The result row of a shape, or null.
    virtual const FloatArray* GetShapeRow(std::int32_t) const { return nullptr; }
    // One window with the shape tests; false at the end of the line.
    virtual bool Step() { return Next() != nullptr; }
    virtual void FillBufferAveraged();

    // The shape test of component a, shape code s of shape index k.
    void ShapeTest(std::int32_t a, std::int32_t s, std::int32_t k);
    std::int32_t GetGroupSize() const { return groupSize_; }
    std::int32_t GetRows() const { return rows_; }
    const FloatMatrix& GetResult() const { return result_; }

protected:
    // The columns the shape tests read (the only ones averaged).
    std::vector<std::int32_t> columns_;
    FloatMatrix result_;
    std::int32_t rows_;
    std::int32_t groupSize_;
    std::int32_t selected_;
    xAnmFactory& factory_;
    const xMData* data_ = nullptr;
    std::int32_t shapes_ = 0;
    std::int32_t timeRanges_ = 0;
    // Per shape index, component 107..109 and time range 1..4.
    std::vector<float> previous_;
    std::vector<std::uint8_t> rising_;
    std::size_t Cell(std::int32_t k, std::int32_t a, std::int32_t i) const {
        return (static_cast<std::size_t>(k) * 3 + static_cast<std::size_t>(a - 107)) * 4 + static_cast<std::size_t>(i - 1);
    }
};

class xAnmBodySearcher : public xAnmSearcher {
public:
    static constexpr std::int32_t kBodies = 0x2020000;
    static constexpr std::int32_t kRows = 6;

    xAnmBodySearcher(xMLine& line, std::int32_t groupSize, xAnmFactory& factory);
    FloatArray* SearchShapes() override;
    std::int32_t GetHalfWindow() const override { return buffer_ ? GetRows() : groupSize_; }
    const FloatArray* GetShapeRow(std::int32_t code) const override;
    bool Step() override;
    // The component searched: the first of 107..109 the file holds, 0 when
    // it holds none.
    std::int32_t GetComponent() const { return component_; }

private:
    std::int32_t component_ = 0;
};
