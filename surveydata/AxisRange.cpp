/*
 * Works out which values stand at the left and right ends of a profile axis. AxisRangeOfLine takes
 * the extents from the line, AxisRangeOfRows collects them from the rows, and both hand over to
 * AxisRange. There start and end are input as well as output: the callers fill them with FIDs,
 * which only the default case uses and the others overwrite.
 */
#include "surveydata/AxisRange.h"

#include "surveydata/xMFile.h"
#include "surveydata/xMLine.h"

#include <algorithm>

namespace {

constexpr int kFid = 0;
constexpr int kWestEast = 1;
constexpr int kSouthNorth = 2;
constexpr int kDistance = 5;

// A missing or too short row reads as 0, which a caller cannot tell from a stored 0.
float Cell(xMLine& line, std::int32_t row, int column) {
    FloatArray* r = line.RowAt(row);
    return r && r->IsValidIndex(column) ? (*r)(column) : 0.0f;
}

} // namespace

void AxisRange(xMLine& line, float& start, float& end, int axisType, float minX, float maxX, float minY,
               float maxY, std::int32_t firstRow, std::int32_t lastRow) {
    switch (axisType) {
    case kWestEast:
        start = minX;
        end = maxX;
        return;
    case kSouthNorth:
        start = minY;
        end = maxY;
        return;
    case kFid:
    case kDistance: {
        const int column = axisType == kFid ? 0 : 5;
        const float a = Cell(line, firstRow, column);
        const float b = Cell(line, lastRow, column);
        const float lo = std::min(a, b);
        const float hi = std::max(a, b);
        const xMFile* file = line.GetMData();
        // Without a file, or with equal extents, the line is judged by its X values.
        const bool northSouth = file && (file->GetMaxY() - file->GetMinY()) > (file->GetMaxX() - file->GetMinX());
        const int along = northSouth ? 2 : 1;
        // With Y dominant, a line flown from Y 900 to Y 100 with FIDs 10 to 50 is not forwards, so
        // start is 50 and end is 10. Equal coordinates count as forwards.
        const bool forwards = Cell(line, lastRow, along) >= Cell(line, firstRow, along);
        start = forwards ? lo : hi;
        end = forwards ? hi : lo;
        return;
    }
    default: {
        const float lo = std::min(start, end);
        const float hi = std::max(start, end);
        start = lo;
        end = hi;
        return;
    }
    }
}

void AxisRangeOfLine(xMLine& line, float& start, float& end, int axisType) {
    start = line.GetMinFid();
    end = line.GetMaxFid();
    AxisRange(line, start, end, axisType, line.GetMinX(), line.GetMaxX(), line.GetMinY(), line.GetMaxY(),
              line.GetRowFirst(), line.GetRowLast());
}

void AxisRangeOfRows(xMLine& line, float& start, float& end, int axisType, std::int32_t firstRow,
                     std::int32_t lastRow) {
    start = Cell(line, firstRow, 0);
    end = Cell(line, lastRow, 0);
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    // The rows may be given in either order; the extents come out the same.
    for (std::int32_t r = std::min(firstRow, lastRow); r <= std::max(firstRow, lastRow); ++r) {
        FloatArray* row = line.RowAt(r);
        if (!row || !row->IsValidIndex(2))
            continue;
        const float x = (*row)(1), y = (*row)(2);
        // The first usable row sets the limits, so the initial zeros do not widen them; with no
        // usable row all four stay 0.
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            continue;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    AxisRange(line, start, end, axisType, minX, maxX, minY, maxY, firstRow, lastRow);
}
