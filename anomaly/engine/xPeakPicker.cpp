#include "anomaly/engine/xPeakPicker.h"

#include "numeric/FloatFMatrix.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

xPeakPicker::xPeakPicker(const FloatMatrix& m, const LongArray& codes, std::int32_t windowRows,
                         std::int32_t leadingColumns)
    : m_(m),
      paged_(dynamic_cast<FloatFMatrix*>(const_cast<FloatMatrix*>(&m))),
      codes_(codes),
      rows_(std::min(windowRows, m.GetNRows())),
      step_(std::max<std::int32_t>(1, std::min(windowRows, m.GetNRows()) / 2)),
      leading_(leadingColumns),
      current_(m.GetRowFirst()) {
    // The page in memory may hold rows not yet in the file (appended, or
    // changed since it was loaded); the read-only walk would drop them at
    // its first page change.
    if (paged_) paged_->WritePage();
}

void xPeakPicker::Reset() {
    current_ = m_.GetRowFirst();
    if (paged_) paged_->WritePage();
}

const FloatArray* xPeakPicker::RowToRead(std::int32_t r) {
    // Pages are loaded without writing the one they replace: the picker
    // only reads, and the page was written when the walk began.
    if (paged_) return paged_->GetRowReadOnly(r);
    return const_cast<FloatMatrix&>(m_).GetRow(r);
}

namespace {
typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Mask4 __attribute__((vector_size(16)));

// Whether any of the n values at v is above limit (a NaN is not).
bool AnyAbove(const float* v, std::int32_t n, float limit) {
    const Float4 l = {limit, limit, limit, limit};
    Mask4 above = {0, 0, 0, 0};
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Float4 x;
        std::memcpy(&x, v + i, sizeof x);
        above |= x > l;
    }
    bool any = (above[0] | above[1] | above[2] | above[3]) != 0;
    for (; i < n; ++i) any |= v[i] > limit;
    return any;
}
} // namespace

FloatArray* xPeakPicker::Next() {
    if (rows_ < 3 || current_ + rows_ - 1 > m_.GetRowLast()) return nullptr;
    result_.Fill(0.0f);
    float maximum = -32767.0f;
    std::int32_t mr = -1, mc = -1;
    // Row by row: a paged matrix brings a row's page in once, not once per
    // value.
    // The column range is taken once: asked of the matrix (a virtual call)
    // for every value, it made the scan several times slower. A row is
    // scanned value by value only when one of its values exceeds the
    // maximum so far, which the comparison of whole vectors tells.
    const std::int32_t c1 = m_.GetColFirst() + leading_, c2 = m_.GetColLast();
    for (std::int32_t r = current_; r < current_ + rows_; ++r) {
        const FloatArray* row = RowToRead(r);
        if (!row) continue;
        const float* v = row->GetData() - row->GetFirst();
        if (!AnyAbove(v + c1, c2 - c1 + 1, maximum)) continue;
        for (std::int32_t c = c1; c <= c2; ++c)
            if (v[c] > maximum) {
                maximum = v[c];
                mr = r;
                mc = c;
            }
    }
    if (mr > current_ && mr < current_ + rows_ - 1) {
        const FloatArray* row = RowToRead(mr);
        const float* v = row->GetData() - row->GetFirst();
        for (std::int32_t j = 0; j < 3; ++j)
            result_(j) = m_.GetColFirst() + j <= m_.GetColLast() ? v[m_.GetColFirst() + j] : 0.0f;
        const std::int32_t L = codes_.GetLength();
        if (L > 0) {
            const std::int32_t k = (mc - m_.GetColFirst() - leading_) % L;
            result_(3) = static_cast<float>(codes_(codes_.GetFirst() + k));
        }
        result_(4) = maximum;
    }
    current_ += step_;
    return &result_;
}
