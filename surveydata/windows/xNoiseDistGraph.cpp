/*
 * Scatters residuals as single pixels in a native image that is made when the first point needs
 * it. AddNoise turns an array into jittered points, stores them and plots them; Arrange plots the
 * stored ones again into a new image, and Draw puts the image over the frame. SetChannelRange has
 * to come before AddNoise, because the initial range 0 to -1 is empty.
 */
#include "surveydata/windows/xNoiseDistGraph.h"

#include "graphs/xColorList.h"
#include "numeric/FloatArray.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr COLOR kWhite = 0x0BFFFFFF;
}

xNoiseDistGraph::xNoiseDistGraph(CSubview* parent, const CRect& frame, const xWorldRect& world)
    : xImage(parent, frame, world) {}

xNoiseDistGraph::~xNoiseDistGraph() = default;

void xNoiseDistGraph::SetChannelRange(std::int32_t first, std::int32_t last) {
    first_ = first;
    last_ = last;
    SetZRange(0, 20);
}

bool xNoiseDistGraph::EnsureImage() {
    if (GetNativeImage()) return true;
    const xColorList* list = GetColorList(GetZScaleType());
    SetOutputRangeZ(1, static_cast<float>(list ? list->GetLength() : 1));
    CreateNativeImage();
    return GetNativeImage() != nullptr;
}

// Plots the overlap of the array and the channel range: an array 0..8 with range 2..6 gives 2..6,
// and an array 10..11 gives lo 10 above hi 6, so nothing. Only plotted channels draw a random
// number.
void xNoiseDistGraph::AddNoise(const FloatArray& values) {
    const std::int32_t lo = std::max(values.GetFirst(), first_);
    const std::int32_t hi = std::min(values.GetLast(), last_);
    for (std::int32_t i = lo; i <= hi; ++i) {
        const float u = static_cast<float>(NextRandom()) / 32767.0f;
        const xWorldPoint p(static_cast<float>(i) + u, values(i), 10);
        points_.push_back(p);
        PlotPoint(p);
    }
}

void xNoiseDistGraph::PlotPoint(const xWorldPoint& p) {
    if (!EnsureImage()) return;
    XVT_IMAGE image = GetNativeImage();
    COLOR colour = kWhite;
    const float z = WorldToOutputZ(p.GetZ());
    if (const xColorList* list = GetColorList(GetZScaleType()); list && std::isfinite(z)) {
        const int n = static_cast<int>(std::trunc(z));
        if (list->LongArray::IsValidIndex(n))
            colour = static_cast<COLOR>(list->LongArray::operator[](n)) & 0x00FFFFFFu;
    }
    const CPoint at = WorldToPlot(p);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    short w = 0, h = 0;
    xvt_image_get_dimensions(image, &w, &h);
    // The bounds are tested as floats, before the cast to short could overflow.
    const float x = std::trunc(at.x), y = std::trunc(at.y);
    // Neither on the first row or column nor outside.
    if (!(x > 0 && x < w && y > 0 && y < h)) return;
    PNT pixel;
    pixel.h = static_cast<short>(x);
    pixel.v = static_cast<short>(y);
    xvt_image_set_pixel(image, pixel, colour);
}

void xNoiseDistGraph::Arrange(std::int32_t flag) {
    xImage::Arrange(flag);
    XVT_IMAGE image = GetNativeImage();
    short w = 0, h = 0;
    if (image) xvt_image_get_dimensions(image, &w, &h);
    if (image && w == static_cast<short>(std::trunc(plot_.Width())) &&
        h == static_cast<short>(std::trunc(plot_.Height())))
        return;
    // A new plot size: a new image with every point again.
    CreateNativeImage();
    // The stored points include their jitter, so the cloud keeps its shape. Points given straight
    // to PlotPoint are not stored and do not return.
    for (const xWorldPoint& p : points_) PlotPoint(p);
}

void xNoiseDistGraph::Draw(const CRect& clip) {
    xGraph::Draw(clip);
    if (!GetNativeImage()) return;
    // The image covers the plot.
    imageRect_ = WorldRectToView(GetWorldFrame());
    DrawImage(clip);
}
