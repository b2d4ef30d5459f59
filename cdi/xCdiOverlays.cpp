#include "cdi/xCdiOverlays.h"

void xLayerBoundaryPainter::DrawCurve(WINDOW win, DRAW_CTOOLS& t, const PNT* pts, int n, std::int32_t colour) {
    if (n <= 1) return;
    t.pen.width = static_cast<short>(Plot()->GetLineWidth());
    t.pen.color = static_cast<COLOR>(colour);
    t.pen.pat = PAT_SOLID;
    t.pen.style = boundary_ == 0 ? P_SOLID : boundary_ == 1 ? P_DASH : P_DOT;
    xvt_dwin_set_draw_ctools(win, &t);
    xvt_dwin_draw_polyline(win, pts, n);
}
