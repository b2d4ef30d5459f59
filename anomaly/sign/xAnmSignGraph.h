// xAnmSignGraph: what an anomaly symbol (xAnmSign) asks of the graph it is
// placed on; the graphs implement it, so that the symbols know nothing of
// them.
#pragma once

#include "powerpp/geometry.h"

// What a symbol asks of the graph it is placed on.
class xAnmSignGraph {
public:
    // The world point on the plot, from the plot's origin.
    virtual CPoint SignWorldToPlot(float x, float y) const = 0;
    // The plot's origin, in window co-ordinates.
    virtual CPoint SignGlobalOrigin() const = 0;
    // The graph's frame rectangle, in window co-ordinates.
    virtual CRect SignFrameRect() const = 0;

protected:
    ~xAnmSignGraph() = default;
};
