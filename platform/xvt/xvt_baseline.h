// Baselines for the benchmarks: the same work done straight with the
// window system's own painting, beside which the toolkit's drawing is
// measured.
#pragma once

#include "xvt/xvt_win.h"

#include <memory>

namespace xvt::baseline {

// An RGB picture of the given size drawn on directly.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    // One polyline of the points in the colour.
    void Polyline(const PNT* points, int n, COLOR colour);
    // Every pixel (x, y) takes colours[index(x, y)], where the callback
    // gives the index of a pixel (negative: the fallback colour).
    void FillByIndex(const COLOR* colours, int nColours, COLOR fallback, int (*index)(int x, int y, const void* data),
                     const void* data);
    COLOR Pixel(int x, int y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace xvt::baseline
