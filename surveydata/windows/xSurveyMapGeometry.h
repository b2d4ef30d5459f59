// The world frame of a survey map: the survey's extent with a margin of
// 0.2 of its size on each side, widened to the plot's aspect ratio so that
// a world unit has the same size in pixels on both axes, north up.
#pragma once

#include "numeric/xWorldPoint.h"
#include "powerpp/geometry.h"

#include <cstdint>

class CSubview;
class xMFile;
class xPlot;

// The map range of one axis from the survey's minimum and maximum: the
// margin on both sides; an empty extent becomes 0.9 to 1.1 times the value
// (the smaller end low, so negative co-ordinates keep their order), and 0
// stays 0 to 0.
void SurveyMapAxisRange(float min, float max, float& low, float& high);

// Widens x0..x1 or y0..y1 about its centre to the frame's aspect ratio and
// answers the world rectangle (X from x0 to x1, Y from y1 at the top to y0
// at the bottom). Both ranges empty (a single point at the origin): a unit
// box about the point. A frame under one pixel either way changes nothing.
xWorldRect FitWorldRect(const CRect& frame, float& x0, float& y0, float& x1, float& y1);

// The map's world frame for a survey's X and Y minima and maxima.
xWorldRect SurveyMapFrame(const CRect& frame, float minX, float maxX, float minY, float maxY);

// A survey map graph in the parent: an xPlot over the file's X and Y extent
// (SurveyMapFrame), white with a black pen, with an X axis along its low Y
// and a Y axis along its low X, annotated at the given intervals (0:
// automatic); null when the plot cannot be made.
xPlot* BuildSurveyMapGraph(const xMFile& data, CSubview* parent, const CRect& frame, std::int32_t xInterval,
                           std::int32_t yInterval);
// A survey map graph over the world rectangle (either way up) instead of
// the file's extent.
xPlot* BuildSurveyMapGraph(const xWorldRect& area, CSubview* parent, const CRect& frame, std::int32_t xInterval,
                           std::int32_t yInterval);
