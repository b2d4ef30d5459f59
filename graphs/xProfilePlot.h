// The standard profile plot of a survey line: the line's records over a
// range of its items (one curve per item) against one of its co-ordinate
// columns, with the axis titled by that co-ordinate and an arrow telling
// which way the line runs; and the legends of such plots, one entry per
// channel (or per in-phase and quadrature value of a frequency-domain
// component), coloured as the curves are.
#pragma once

#include "graphs/xProfileAxisType.h"
#include "powerpp/geometry.h"
#include "rw/cstring.h"

#include <cstdint>

class CSubview;
class xGraph;
class xGraphLegend;
class xMLine;
class xPlot;

// The width of a plot's legend in pixels.
inline constexpr short kLegendWidth = 80;
// The position of an axis that is not given: the low end of the vertical
// range (horizontal axis) or the start of the horizontal range (vertical).
inline constexpr float kAxisAtStart = -32767.0f;

// Builds the plot in parent: rows firstSample..lastSample and items
// firstItem..lastItem of the line against the column of the axis type, over
// xStart..xEnd; the vertical range is yStart..yEnd unless both are 0 (then
// it is the data's). Null when the plot cannot be made.
xPlot* CreateDefaultPlot(CSubview* parent, xMLine* line, std::int32_t firstSample, std::int32_t lastSample,
                         std::int32_t firstItem, std::int32_t lastItem, const CRect& frame, const RWCString& title,
                         float xStart, float xEnd, float yStart, float yEnd, float xInterval, float yInterval,
                         float xAxisPosition, float yAxisPosition, short horizontalLog, short verticalLog,
                         const xProfileAxisType& type);

// " --->" or " <---": whether the plotted axis runs the way the line's
// fiducials grow, given the co-ordinate at the two end samples and the
// direction of the axis range.
RWCString GetDirectionLabel(xMLine& line, std::int32_t firstSample, std::int32_t lastSample, float xStart,
                            float xEnd, const xProfileAxisType& type);

// "Ch(1)" .. "Ch(count)"; null for no graph or no channels.
xGraphLegend* CreateChannelLegend(xGraph* graph, std::int32_t count);
// "I(1)" .. "I(count/2)", then "Q(1)" .. "Q(count/2)" (an odd last channel
// is left out); null for no graph or fewer than two channels.
xGraphLegend* CreateComponentLegend(xGraph* graph, std::int32_t count);
