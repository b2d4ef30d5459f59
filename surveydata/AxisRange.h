// The start and end of the horizontal axis of a profile plot of a survey
// line. Axis types: 0 FID, 1 West-East, 2 South-North, 5 Distance; any
// other type gives the FID range in increasing order.
//
// FID and distance axes are oriented geographically: along the survey's
// dominant direction (north-south when the file's Y extent is strictly
// larger than its X extent, else east-west) they always run from south to
// north or from west to east, whatever the direction of flight.
#pragma once

#include <cstdint>

class xMLine;

// The range over the whole line.
void AxisRangeOfLine(xMLine& line, float& start, float& end, int axisType);
// The range over rows firstRow..lastRow (both included).
void AxisRangeOfRows(xMLine& line, float& start, float& end, int axisType, std::int32_t firstRow,
                     std::int32_t lastRow);
// The common core. For types other than 0, 1, 2 and 5 start and end come in
// holding the two FID values the caller chose and leave ordered.
void AxisRange(xMLine& line, float& start, float& end, int axisType, float minX, float maxX, float minY,
               float maxY, std::int32_t firstRow, std::int32_t lastRow);
