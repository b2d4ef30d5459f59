/*
 * Builds the default run values, log-even classes computed in double precision, and depth levels
 * taken from a fixed list or from equal steps.
 */
#include "cdi/engine/xCondaValues.h"

#include <algorithm>
#include <cmath>

// Assigning a freshly built object also returns each field with an initialiser in the struct to
// it, so none needs listing here.
void xCondaValues::SetDefaults() {
    *this = xCondaValues(NoDefaults{});
}

xCondaValues::xCondaValues(NoDefaults) {
    crossComponents.Fill(0);
    weights.Fill(0.0f);
    weights(107) = 1.0f;
    weights(109) = 1.0f;
    FillLogSpacedN(conductivities, 1.0f, 1000.0f, nConductivities);
}

void FillLogSpacedN(FloatArray& a, float first, float last, std::int32_t count) {
    a.Fill(0.0f);
    const std::int32_t n = std::min<std::int32_t>(count, a.GetLength());
    const double lo = std::log10(static_cast<double>(first));
    // A single element has no interval to divide, hence step 0. From 1 to 1000 over 250 classes
    // the step is 3/249, about 0.012 decades.
    const double step = n >= 2 ? (std::log10(static_cast<double>(last)) - lo) / (n - 1) : 0.0;
    float* p = a.GetData();
    for (std::int32_t i = 0; i < n; ++i)
        p[i] = static_cast<float>(std::pow(10.0, lo + i * step));
}

void EnsureLogSpaced(FloatArray& a, float first, float last, std::int32_t count) {
    if (a.IsValidIndex(1) && a.IsValidIndex(count) && a(1) == first && a(count) == last)
        return;
    FillLogSpacedN(a, first, last, count);
}

FloatArray MakeDepthLevels(std::int32_t maxDepth, std::int32_t resolution, bool logScale) {
    if (logScale) {
        static const float kLevels[] = {1, 2, 3, 5, 7, 10, 20, 30, 50, 70, 100, 200, 300, 500, 700, 1000, 2000};
        FloatArray d(0, 16);
        for (int i = 0; i <= 16; ++i)
            d(i) = kLevels[i];
        return d;
    }
    const std::int32_t step = resolution == 0 ? 1 : resolution;
    // Integer division drops a partial last step: 305 at 10 gives n = 30, so 31 levels from 0 to
    // 300.
    const std::int32_t n = maxDepth / step;
    FloatArray d(0, n);
    for (std::int32_t i = 0; i <= n; ++i)
        d(i) = static_cast<float>(i) * static_cast<float>(step);
    return d;
}
