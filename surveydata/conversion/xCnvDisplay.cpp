/*
 * Turns channel values into legend texts under a common power of ten, and paints a graph's curves
 * as a stack receding to the upper right. For the legend, the power from the first function is
 * passed by the caller to the second. The painter works on the points the plot already holds: it
 * fills the box, draws the shifted curves over it, and gives the window back its drawing tools and
 * clip.
 */
#include "surveydata/conversion/xCnvDisplay.h"

#include "graphs/xColorList.h"
#include "numeric/xNumStr.h"

#include <algorithm>
#include <cmath>

namespace {
// Zero is caught first because its logarithm is minus infinity, which has no integer value.
// Truncation pulls toward zero on both sides: 250 gives 2 and 0.05 gives -1.
std::int32_t TruncatedLog10(float v) { return v == 0 ? 0 : static_cast<std::int32_t>(std::trunc(std::log10(v))); }
} // namespace

std::int32_t ChannelLegendPower(const std::vector<float>& values) {
    if (values.empty()) return 0;
    // The extremes are found by signed value, and only then made absolute. For -300, 0.01 and 20
    // they are -300 and 20, giving (2 + 1) / 2 = 1; the 0.01 plays no part.
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const float a = std::max(std::fabs(*lo), std::fabs(*hi));
    const float b = std::min(std::fabs(*lo), std::fabs(*hi));
    return (TruncatedLog10(a) + TruncatedLog10(b)) / 2;
}

std::vector<RWCString> ChannelLegendEntries(const std::vector<float>& values, std::int32_t power) {
    const double scale = std::pow(10.0, power);
    std::vector<RWCString> out;
    out.reserve(values.size());
    // With power 1, a value of 250 becomes "25.000".
    for (float v : values) out.push_back(xNumStr(static_cast<float>(v / scale), "%6.3f"));
    return out;
}

void xResidualPainter::Draw(const CRect& clip) {
    xPlot* plot = Plot();
    WINDOW win = plot->GetXVTWindow();
    if (!win) return;
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    RCT oldClip;
    // A null result means no clip was set, which has to be remembered so that the end can remove
    // the clip instead of restoring an unfilled rectangle.
    const bool hadClip = xvt_dwin_get_clip(win, &oldClip) != nullptr;
    CUnits* units = plot->GetUnits();
    RCT c = ToDevice(units, clip);
    xvt_dwin_set_clip(win, &c);
    auto device = [units](float x, float y) {
        return units ? CPoint(units->HLogicalToPhysical(x), units->VLogicalToPhysical(y)).ToPNT() : CPoint(x, y).ToPNT();
    };
    const int count = plot->GetNumberOfCurves();
    // Four curves give k = 3, a box reaching 6 to the right and 3 up. With one curve or none the
    // depth is 0.
    const float k = static_cast<float>(std::max(count - 1, 0));
    CRect f = plot->GetFrameRect();
    if (const CSubview* e = plot->GetEnclosure()) f.Translate(e->GetGlobalOrigin());
    DRAW_CTOOLS t = saved;
    t.mode = M_COPY;
    t.pen.width = 1;
    t.pen.pat = PAT_SOLID;
    t.pen.color = kEdge;
    t.brush.pat = PAT_SOLID;
    auto face = [&](COLOR fill, std::initializer_list<PNT> pts) {
        t.brush.color = fill;
        xvt_dwin_set_draw_ctools(win, &t);
        std::vector<PNT> v(pts);
        xvt_dwin_draw_polygon(win, v.data(), static_cast<int>(v.size()));
    };
    // Back face, then the floor under the curves and the side on the left.
    face(kBack, {device(f.left + 2 * k, f.top - k), device(f.right + 2 * k, f.top - k),
                 device(f.right + 2 * k, f.bottom - k), device(f.left + 2 * k, f.bottom - k)});
    face(kFloor, {device(f.left, f.bottom), device(f.right, f.bottom), device(f.right + 2 * k, f.bottom - k),
                  device(f.left + 2 * k, f.bottom - k)});
    face(kSide, {device(f.left, f.top), device(f.left + 2 * k, f.top - k), device(f.left + 2 * k, f.bottom - k),
                 device(f.left, f.bottom)});
    const xColorList* list = plot->GetColorList(0);
    const int len = list ? list->GetLength() : 0;
    // Spreads the curves over the whole colour list: 16 colours and 4 curves give a step of 5 and
    // entries 0, 5, 10 and 15. A single curve would divide by zero, so it gets a fixed step.
    const double step = count > 1 ? double(len - 1) / (count - 1) : 1.0;
    std::vector<PNT> moved;
    // Going backwards lets the nearer curves cover the farther ones. The smaller of the two counts
    // keeps j within the point buffers.
    for (int j = std::min(count, plot->GetBufferCount()) - 1; j >= 0; --j) {
        const int n = plot->GetPointCount(j);
        if (n <= 0) continue;
        const std::vector<PNT>& pts = plot->GetPoints(j);
        moved.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            moved[static_cast<std::size_t>(i)] = device(static_cast<float>(pts[static_cast<std::size_t>(i)].h) + 2.0f * j,
                                                        static_cast<float>(pts[static_cast<std::size_t>(i)].v) - j);
        std::int32_t colour = 0;
        if (len > 0) colour = list->LongArray::operator[](list->GetFirst() + std::clamp(static_cast<int>(std::trunc(j * step)), 0, len - 1));
        DrawCurve(win, t, moved.data(), n, colour);
    }
    xvt_dwin_set_draw_ctools(win, &saved);
    if (hadClip) xvt_dwin_set_clip(win, &oldClip);
    else xvt_dwin_set_clip(win, nullptr);
}
