// What the CDI sections lay over their images: the penetration depth as an
// area that covers what lies below it, and the layer boundaries of a
// component (or of the components together) as lines whose pen tells them
// apart.
#pragma once

#include "graphs/xPlot.h"

#include <cstdint>
#include <vector>

// Fills the part of the section below its curve: the curve's points closed
// along the bottom of the plot frame rather than towards Y = 0 (the surface),
// so that the depths the data do not resolve are covered and the image above
// them stays in view. Black outline, the curve's colour inside.
class xPenetrationPainter : public xGraphAreaPainter {
public:
    explicit xPenetrationPainter(xGraph* graph) : xGraphAreaPainter(graph) {}

protected:
    void DrawCurve(WINDOW win, DRAW_CTOOLS& tools, const PNT* pts, int n, std::int32_t colour) override;

private:
    std::vector<PNT> polygon_;
};

// Draws every curve of its plot (one per layer boundary) as a polyline:
// solid for the first component, dashed for the second, dotted for the
// boundaries of all components together (2) and of further components.
class xLayerBoundaryPainter : public xGraphLinePainter {
public:
    xLayerBoundaryPainter(xGraph* graph, std::int32_t boundary) : xGraphLinePainter(graph), boundary_(boundary) {}
    std::int32_t GetBoundary() const { return boundary_; }

protected:
    void DrawCurve(WINDOW win, DRAW_CTOOLS& tools, const PNT* pts, int n, std::int32_t colour) override;

private:
    std::int32_t boundary_;
};
