#include "anomaly/engine/xPeakPicker.h"

#include <algorithm>

xPeakPicker::xPeakPicker(const FloatMatrix& m, const LongArray& codes, std::int32_t windowRows,
                         std::int32_t leadingColumns)
    : m_(m),
      codes_(codes),
      rows_(std::min(windowRows, m.GetNRows())),
      step_(std::max<std::int32_t>(1, std::min(windowRows, m.GetNRows()) / 2)),
      leading_(leadingColumns),
      current_(m.GetRowFirst()) {}

FloatArray* xPeakPicker::Next() {
    if (rows_ < 3 || current_ + rows_ - 1 > m_.GetRowLast()) return nullptr;
    result_.Fill(0.0f);
    float maximum = -32767.0f;
    std::int32_t mr = -1, mc = -1;
    // Row by row: a paged matrix brings a row's page in once, not once per
    // value.
    auto& m = const_cast<FloatMatrix&>(m_);
    for (std::int32_t r = current_; r < current_ + rows_; ++r) {
        const FloatArray* row = m.GetRow(r);
        if (!row) continue;
        const float* v = row->GetData() - row->GetFirst();
        for (std::int32_t c = m_.GetColFirst() + leading_; c <= m_.GetColLast(); ++c)
            if (v[c] > maximum) {
                maximum = v[c];
                mr = r;
                mc = c;
            }
    }
    if (mr > current_ && mr < current_ + rows_ - 1) {
        for (std::int32_t j = 0; j < 3; ++j)
            result_(j) = m_.GetColFirst() + j <= m_.GetColLast() ? m_(mr, m_.GetColFirst() + j) : 0.0f;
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
