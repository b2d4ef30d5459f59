// What the conversion's result display draws besides the sections: the
// channel legend of a component (its channel values scaled by one power of
// ten) and the painter of the smoothing residuals, which stacks a line's
// residual curves in a box so that each channel's residuals lie apart.
#pragma once

#include "graphs/xPlot.h"
#include "rw/cstring.h"

#include <cstdint>
#include <vector>

// The power of ten the legend's values are given in: with A the larger and
// B the smaller of the absolute values of the smallest and the largest
// value, log10 of each truncated toward zero (0 for 0), their mean
// truncated toward zero.
std::int32_t ChannelLegendPower(const std::vector<float>& values);
// Every value over 10^power, "%6.3f".
std::vector<RWCString> ChannelLegendEntries(const std::vector<float>& values, std::int32_t power);

// The box of depth (2k, -k) behind the graph's frame (k the number of
// curves less one): back face, floor and side in light greys with grey
// edges; then the curves from the last to the first, curve j moved 2j to
// the right and j up.
class xResidualPainter : public xGraphLinePainter {
public:
    static constexpr COLOR kBack = 0x00D0D0D0;
    static constexpr COLOR kFloor = 0x00F0F0F0;
    static constexpr COLOR kSide = 0x00E0E0E0;
    static constexpr COLOR kEdge = 0x00808080;

    explicit xResidualPainter(xGraph* graph) : xGraphLinePainter(graph) {}
    void Draw(const CRect& clip) override;
};
