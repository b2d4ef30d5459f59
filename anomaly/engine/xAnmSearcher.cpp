/*
 * Finds maxima of a shape filter along a survey line. Each Step calls the base's Next, which
 * relies on FillBuffer to average records into the buffer and on SearchShapes to put filter values
 * in result_; ShapeTest then compares those values with the previous window's and hands maxima to
 * the factory. columns_ links the stages: the body searcher's constructor fills it, and averaging
 * and filtering touch no other column. Shape and time range counts are taken at construction, so
 * the family should not change during a search.
 */
#include "anomaly/engine/xAnmSearcher.h"

#include "anomaly/engine/xAnmFactory.h"
#include "anomaly/engine/xAnmFamily.h"
#include "core/xReport.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"

#include <algorithm>

xAnmSearcher::xAnmSearcher(xMLine& line, std::int32_t rows, std::int32_t groupSize, std::int32_t step,
                           xAnmFactory& factory)
    : xMIterator(line, rows, step),
      result_(1, std::max(1, TheAnmFamily().GetNumberOfShapes()), line.GetColFirst(), line.GetColLast()),
      rows_(rows),
      groupSize_(std::max<std::int32_t>(1, groupSize)),
      selected_(factory.GetSelectionMask() & 0x0FFF0000),
      factory_(factory),
      data_(dynamic_cast<const xMData*>(line.GetMData())),
      shapes_(TheAnmFamily().GetNumberOfShapes()),
      timeRanges_(std::min(4, TheAnmFamily().GetNumberOfTimeRanges())) {
    // Each shape has 12 cells, 3 components by 4 time ranges, which is why timeRanges_ is capped
    // at 4. The huge start value keeps the first window from counting as a rise.
    previous_.assign(static_cast<std::size_t>(std::max(1, shapes_)) * 12, kStartValue);
    rising_.assign(previous_.size(), 0);
}

xAnmSearcher::~xAnmSearcher() = default;

std::int32_t xAnmSearcher::GetCentreIndex() const {
    if (!buffer_) return current_;
    return current_ + (rows_ * groupSize_) / 2;
}

bool xAnmSearcher::FillBuffer() {
    if (!buffer_) {
        kst::ReportNote("Attempt to fill undefined buffer in xMIterator.");
        return false;
    }
    const std::int64_t last = line_.GetRowLast();
    // A line shorter than one window of all its rows never fills.
    if (lastBufferIndex_ + 1 == rows_ && last >= static_cast<std::int64_t>(current_) + std::int64_t(rows_) * groupSize_) {
        FillBufferAveraged();
        return true;
    }
    // Puts the position beyond the last record, so no further window fits.
    current_ = static_cast<std::int32_t>(last + 1);
    return false;
}

void xAnmSearcher::FillBufferAveraged() {
    FloatMatrix& b = *buffer_;
    const float g = static_cast<float>(groupSize_);
    for (std::int32_t r = 0; r < rows_; ++r) {
        // Shifting the pointer by the first column lets the loops index with the line's own column
        // numbers.
        float* out = b[r].GetData() - b.GetColFirst();
        for (std::int32_t c : columns_) out[c] = 0.0f;
        const std::int32_t first = current_ + r * groupSize_;
        for (std::int32_t j = 0; j < groupSize_; ++j) {
            const FloatArray* rec = line_.RowAt(first + j);
            if (!rec) continue;
            const float* in = rec->GetData() - rec->GetFirst();
            for (std::int32_t c : columns_) out[c] += in[c];
        }
        for (std::int32_t c : columns_) out[c] /= g;
    }
}

// For values 2, 5, 9, 7 the first only seeds previous_, 5 and 9 set rising_, and 7 reports 9. An
// equal value ends a rise too. A rise still open at the end of the line reports nothing.
void xAnmSearcher::ShapeTest(std::int32_t a, std::int32_t s, std::int32_t k) {
    const FloatArray* p = GetShapeRow(s);
    if (!p || !data_ || a < 107 || a > 109 || k < 0 || k >= shapes_) return;
    const std::int32_t f0 = data_->GetFirstChannel(a);
    const std::int32_t mask = factory_.GetSelectionMask();
    for (std::int32_t i = 1; i <= timeRanges_; ++i) {
        const std::int32_t t = 1024 << (i - 1);
        if (!(mask & t)) continue;
        const std::int32_t column = f0 + i;
        if (!p->IsValidIndex(column)) continue;
        const float e = (*p)(column);
        // Shape 1, component 108 and range 2 give (1 * 3 + 1) * 4 + 1 = cell 17.
        const std::size_t cell = Cell(k, a, i);
        if (e > previous_[cell]) {
            rising_[cell] = 1;
        } else {
            if (rising_[cell])
                factory_.AddCandidate(s, a, t, previous_[cell], GetCentreIndex(), static_cast<float>(GetHalfWindow()));
            rising_[cell] = 0;
        }
        previous_[cell] = e;
    }
}

// --- the body searcher -------------------------------------------------------------

xAnmBodySearcher::xAnmBodySearcher(xMLine& line, std::int32_t groupSize, xAnmFactory& factory)
    : xAnmSearcher(line, kRows, groupSize, 1, factory) {
    if (data_)
        for (std::int32_t a : {107, 108, 109})
            if (data_->HasComponent(a)) {
                component_ = a;
                break;
            }
    // Without a component or a matching selection columns_ stays empty, so averaging and filtering
    // have no columns to work on.
    if (component_ && TheAnmFamily().Matches(selected_, kBodies)) {
        const std::int32_t f0 = data_->GetFirstChannel(component_);
        for (std::int32_t i = 1; i <= timeRanges_; ++i)
            if (factory.GetSelectionMask() & (1024 << (i - 1)))
                if (line.GetColFirst() <= f0 + i && f0 + i <= line.GetColLast()) columns_.push_back(f0 + i);
    }
}

FloatArray* xAnmBodySearcher::SearchShapes() {
    if (!buffer_) return nullptr;
    FloatMatrix& b = *buffer_;
    if (TheAnmFamily().Matches(selected_, kBodies)) {
        // Rows of result_ count from 1, those of the buffer from 0.
        float* out = result_[1].GetData() - result_.GetColFirst();
        const std::int32_t c0 = b.GetColFirst();
        const float* b0 = b[0].GetData() - c0;
        const float* b1 = b[1].GetData() - c0;
        const float* b2 = b[2].GetData() - c0;
        const float* b3 = b[3].GetData() - c0;
        const float* b4 = b[4].GetData() - c0;
        const float* b5 = b[5].GetData() - c0;
        for (std::int32_t c : columns_) {
            // Rows of 1, 1, 4, 4, 1, 1 give 16 - 4 = 12, while a constant level gives 0, so only a
            // bump in the middle stands out.
            const float two = 2.0f * (b2[c] + b3[c]);
            const float rest = ((b1[c] + b0[c]) + b4[c]) + b5[c];
            const float v = two - rest;
            // v != v holds only for NaN; as 0 it cannot spoil the comparisons in later windows.
            out[c] = (v < 0.0f || v != v) ? 0.0f : v;
        }
    }
    // The filter values are not in this row; ShapeTest fetches them through GetShapeRow.
    return &b[1];
}

const FloatArray* xAnmBodySearcher::GetShapeRow(std::int32_t code) const {
    if (code == kBodies && (selected_ & kBodies) != 0) return &result_[1];
    return nullptr;
}

bool xAnmBodySearcher::Step() {
    if (!Next()) return false;
    xAnmFamily& family = TheAnmFamily();
    family.Reset();
    const std::int32_t mask = factory_.GetSelectionMask();
    std::int32_t k = 0;
    // k advances for skipped shapes as well, so it stays equal to the shape's index in the family
    // and picks the same cells in every window.
    for (std::int32_t s = family.Next(); s != 0; s = family.Next(), ++k) {
        if (!family.Matches(mask, s)) continue;
        if (component_) ShapeTest(component_, s, k);
    }
    return true;
}
