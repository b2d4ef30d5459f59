/*
 * Works out the world frame of a survey map and builds the plot that shows it. The minimum and
 * maximum of each axis first get a margin, then FitWorldRect widens one axis so that both share
 * one scale, and MapGraph makes the plot with that frame and its two axes. The two
 * BuildSurveyMapGraph overloads differ in their source: a file's extent goes through the margin
 * step, a given rectangle does not.
 */
#include "surveydata/windows/xSurveyMapGeometry.h"

#include "graphs/xAxis.h"
#include "graphs/xPlot.h"
#include "surveydata/xMFile.h"

#include <algorithm>
#include <new>
#include <cmath>

void SurveyMapAxisRange(float min, float max, float& low, float& high) {
    const float margin = std::fabs(min - max) * 0.2f;
    low = min - margin;
    high = max + margin;
    // By here 100..200 has become 80..220. A single value such as -50 gives the products -45 and
    // -55, which are sorted to -55..-45.
    if (low == high) {
        low = std::min(min * 0.9f, min * 1.1f);
        high = std::max(min * 0.9f, min * 1.1f);
    }
}

xWorldRect FitWorldRect(const CRect& frame, float& x0, float& y0, float& x1, float& y1) {
    const float W = frame.Width(), H = frame.Height();
    if (W >= 1 && H >= 1) {
        if (x0 == x1 && y0 == y1) {
            // Nothing to take a scale from: a unit box about the point.
            x0 -= 0.5f, x1 += 0.5f, y0 -= 0.5f, y1 += 0.5f;
        }
        const float sy = (y1 - y0) / H, sx = (x1 - x0) / W;
        // The larger scale wins, so neither range is cut. A 200 by 100 frame over 0..10 both ways
        // has sy 0.1 and sx 0.05: s is 0.1, y stays 0..10 and x becomes -5..15.
        const float s = sy >= sx ? sy : sx;
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        x0 = cx - W * s / 2;
        x1 = cx + W * s / 2;
        y0 = cy - H * s / 2;
        y1 = cy + H * s / 2;
    }
    return xWorldRect(x0, y1, x1, y0);
}

xWorldRect SurveyMapFrame(const CRect& frame, float minX, float maxX, float minY, float maxY) {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    SurveyMapAxisRange(minX, maxX, x0, x1);
    SurveyMapAxisRange(minY, maxY, y0, y1);
    return FitWorldRect(frame, x0, y0, x1, y1);
}

namespace {
xPlot* MapGraph(CSubview* parent, const CRect& frame, float x0, float y0, float x1, float y1, std::int32_t xInterval,
                std::int32_t yInterval) {
    auto* plot = new (std::nothrow) xPlot(parent, frame);
    if (!plot) return nullptr;
    plot->SetGridMask(1);
    CEnvironment env;
    env.SetBrushColor(COLOR_WHITE, COLOR_WHITE);
    env.SetBrushPattern(PAT_SOLID);
    env.SetPenColor(COLOR_BLACK, COLOR_BLACK);
    env.SetPenPattern(PAT_SOLID);
    env.SetPenWidth(1);
    env.SetFont(CFont());
    env.SetDrawingMode(M_COPY);
    env.SetPenStyle(P_SOLID);
    plot->SetEnvironment(env, FALSE);
    // The frame goes in before the axes, which are placed at the plot's low Y and low X.
    plot->SetWorldFrame(FitWorldRect(frame, x0, y0, x1, y1));
    plot->AddXAxis(plot->GetYLow());
    plot->AddYAxis(plot->GetXLow());
    if (xAxis* a = plot->GetXAxis()) {
        a->SetInterval(static_cast<float>(xInterval));
        a->SetAnnotation(nullptr);
    }
    if (xAxis* a = plot->GetYAxis()) {
        a->SetInterval(static_cast<float>(yInterval));
        a->SetAnnotation(nullptr);
    }
    plot->ArrangeAll(3);
    return plot;
}
} // namespace

xPlot* BuildSurveyMapGraph(const xMFile& data, CSubview* parent, const CRect& frame, std::int32_t xInterval,
                           std::int32_t yInterval) {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    SurveyMapAxisRange(data.GetMinX(), data.GetMaxX(), x0, x1);
    SurveyMapAxisRange(data.GetMinY(), data.GetMaxY(), y0, y1);
    return MapGraph(parent, frame, x0, y0, x1, y1, xInterval, yInterval);
}

xPlot* BuildSurveyMapGraph(const xWorldRect& area, CSubview* parent, const CRect& frame, std::int32_t xInterval,
                           std::int32_t yInterval) {
    // Either way up: a zoom rectangle and a map's own world frame alike.
    float x0 = std::min(area.GetLeft(), area.GetRight()), x1 = std::max(area.GetLeft(), area.GetRight());
    // FitWorldRect needs ascending pairs, as it divides y1 - y0 by the height: 50 and 10 go in as
    // 10 and 50, or the scale would be negative.
    float y0 = std::min(area.GetTop(), area.GetBottom()), y1 = std::max(area.GetTop(), area.GetBottom());
    return MapGraph(parent, frame, x0, y0, x1, y1, xInterval, yInterval);
}
