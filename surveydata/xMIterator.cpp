/*
 * Walks a survey line by averaging windows of rows. Next has FillBuffer copy the window at
 * current_ into buffer_, has AverageBuffer reduce it to row 0, and then advances. Previous and
 * Current read the line directly and leave the buffer alone. They share current_ with Next and
 * NextWindow, so mixing the calls moves one common position.
 */
#include "surveydata/xMIterator.h"

#include "surveydata/xMLine.h"
#include "core/xReport.h"

#include <algorithm>
#include <cstring>

xMIterator::xMIterator(xMLine& line, std::int32_t windowLength, std::int32_t step)
    : line_(line), current_(line.GetRowFirst()), step_(step) {
    const std::int32_t L = std::max<std::int32_t>(1, std::min(windowLength, line.GetNRows()));
    lastBufferIndex_ = L - 1;
    buffer_ = std::make_unique<FloatMatrix>(0, L - 1, line.GetColFirst(), line.GetColLast());
}

xMIterator::~xMIterator() = default;

void xMIterator::Reset() { current_ = line_.GetRowFirst(); }

FloatArray* xMIterator::First() {
    Reset();
    return Next();
}

FloatArray* xMIterator::Last() {
    current_ = line_.GetRowLast();
    return Next();
}

FloatArray* xMIterator::Next() {
    if (!buffer_) {
        FloatArray* row = line_.RowAt(current_);
        if (row)
            current_ += step_;
        return row;
    }
    if (!FillBuffer())
        return nullptr;
    FloatArray* avg = AverageBuffer();
    current_ += step_;
    return avg;
}

FloatMatrix* xMIterator::NextWindow() {
    // The step comes before the fill, so the first call after Reset gives the window at first +
    // step.
    current_ += step_;
    return FillBuffer() ? buffer_.get() : nullptr;
}

FloatArray* xMIterator::Previous() {
    current_ -= step_;
    return line_.RowAt(current_);
}

FloatArray* xMIterator::Current() { return line_.RowAt(current_); }

FloatArray* xMIterator::GetRecord(std::int32_t row) { return line_.RowAt(row); }

bool xMIterator::FillBuffer() {
    if (!buffer_) {
        kst::ReportNote("Attempt to fill undefined buffer in xMIterator.");
        return false;
    }
    const std::int32_t last = line_.GetRowLast();
    if (current_ + lastBufferIndex_ > last) {
        // Parked just past the end, the row makes every further Next fail as well until the walk
        // is repositioned.
        current_ = last + 1;
        return false;
    }
    // A window that starts before the line (after Previous) does not fill.
    if (current_ < line_.GetRowFirst())
        return false;
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(buffer_->GetNCols());
    for (std::int32_t k = 0; k <= lastBufferIndex_; ++k) {
        FloatArray* row = line_.RowAt(current_ + k);
        if (!row)
            return false;
        // Copied at once, because asking the line for the next row may load another page.
        std::memcpy((*buffer_)[k].GetData(), row->GetData(), bytes);
    }
    return true;
}

FloatArray* xMIterator::AverageBuffer() {
    const std::int32_t n = buffer_->GetNCols();
    // Row 0 is the first addend and also the sum, so a second call without a new fill would
    // average an average. Rows holding 1, 2 and 6 give 9 / 3 = 3.
    float* sum = (*buffer_)[0].GetData();
    for (std::int32_t k = 1; k <= lastBufferIndex_; ++k) {
        const float* row = (*buffer_)[k].GetData();
        for (std::int32_t j = 0; j < n; ++j)
            sum[j] += row[j];
    }
    const float L = static_cast<float>(lastBufferIndex_ + 1);
    for (std::int32_t j = 0; j < n; ++j)
        sum[j] /= L;
    return &(*buffer_)[0];
}
