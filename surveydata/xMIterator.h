// xMIterator: walks the records of one survey line, one record at a time
// or as a sliding window of L consecutive records averaged into one,
// advancing by a fixed step.
//
// With window L and step s, Next returns the averages of rows r..r+L-1 for
// r = first, first + s, ... while the whole window lies inside the line; a
// window that would run past the last row ends the walk.
#pragma once

#include "numeric/FloatMatrix.h"
#include "powerpp/tdi.h"

#include <cstdint>
#include <memory>

class xMLine;

class xMIterator : public CNotifier {
public:
    // L is capped at the line's number of rows and is at least 1.
    xMIterator(xMLine& line, std::int32_t windowLength = 1, std::int32_t step = 1);
    ~xMIterator() override;
    xMIterator(const xMIterator&) = delete;
    xMIterator& operator=(const xMIterator&) = delete;

    // The average of the window at the current row, then the current row
    // advances by the step; none when the window does not fit any more.
    virtual FloatArray* Next();
    virtual void Reset();
    virtual std::int32_t GetCurrentRow() const { return current_; }
    // Buffer rows 1..L-1 added into row 0, divided by L; the result is row
    // 0 of the buffer, valid until the next fill.
    virtual FloatArray* AverageBuffer();
    // Copies the window at the current row into the buffer; false (and the
    // walk ends) when it runs past the last row.
    virtual bool FillBuffer();

    FloatArray* First();
    FloatArray* Last();
    // Advances by the step, then the window itself; none past the end.
    FloatMatrix* NextWindow();
    // Moves back by the step; the row there, none outside the line.
    FloatArray* Previous();
    // The line's row at the current row; none outside the line.
    FloatArray* Current();
    FloatArray* GetRecord(std::int32_t row);

    std::int32_t GetWindowLength() const { return lastBufferIndex_ + 1; }
    std::int32_t GetStep() const { return step_; }

protected:
    std::unique_ptr<FloatMatrix> buffer_;
    xMLine& line_;
    std::int32_t current_;
    std::int32_t step_;
    std::int32_t lastBufferIndex_;
};
