/*
 * Supplies the curve-drawing step of two overlay painters, which receive their points in window
 * co-ordinates. One closes the curve along the bottom of the plot frame and fills it, the other
 * strokes it as an open line. Both change the passed tools and must apply them to the window
 * before drawing.
 */
#include "cdi/xCdiOverlays.h"

#include "powerpp/draw.h"

#include <cmath>

void xPenetrationPainter::DrawCurve(WINDOW win, DRAW_CTOOLS& t, const PNT* pts, int n, std::int32_t colour) {
    if (n <= 0) return;
    // The bottom of the plot frame where the points are: window
    // co-ordinates, through the plot's units as the points came.
    xPlot* plot = Plot();
    CRect f = plot->GetFrameRect();
    if (plot->GetEnclosure()) f.Translate(plot->GetEnclosure()->GetGlobalOrigin());
    float bottom = std::trunc(f.bottom);
    if (CUnits* units = plot->GetUnits()) bottom = units->VLogicalToPhysical(bottom);
    const short v = static_cast<short>(bottom);
    polygon_.assign(pts, pts + n);
    // The corners run back from the last point to the first so the outline does not cross itself:
    // with bottom 90, a curve ending at h 50 and starting at h 0 gains (90,50), then (90,0).
    polygon_.push_back(PNT{v, pts[n - 1].h});
    polygon_.push_back(PNT{v, pts[0].h});
    polygon_.push_back(pts[0]);
    t.pen.color = COLOR_BLACK;
    t.pen.pat = PAT_SOLID;
    t.brush.pat = PAT_SOLID;
    t.brush.color = static_cast<COLOR>(colour);
    xvt_dwin_set_draw_ctools(win, &t);
    xvt_dwin_draw_polygon(win, polygon_.data(), static_cast<int>(polygon_.size()));
}

void xLayerBoundaryPainter::DrawCurve(WINDOW win, DRAW_CTOOLS& t, const PNT* pts, int n, std::int32_t colour) {
    if (n <= 1) return;
    t.pen.width = PenWidth(Plot()->GetLineWidth());
    t.pen.color = static_cast<COLOR>(colour);
    t.pen.pat = PAT_SOLID;
    t.pen.style = boundary_ == 0 ? P_SOLID : boundary_ == 1 ? P_DASH : P_DOT;
    xvt_dwin_set_draw_ctools(win, &t);
    xvt_dwin_draw_polyline(win, pts, n);
}
