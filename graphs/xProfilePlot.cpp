/*
 * Builds a ready-made profile plot of a survey line, and the legends that go beside a graph.
 * CreateDefaultPlot sets ranges and data first, then adds the axes, whose default positions are
 * read back from the plot, and arranges everything last. The x axis title gets an arrow from
 * GetDirectionLabel. Both legend makers only compose labels and leave the placing to MakeLegend.
 */
#include "graphs/xProfilePlot.h"

#include "graphs/xGraphLegend.h"
#include "graphs/xPlot.h"
#include "surveydata/xMLine.h"
#include "xvt/xvt_win.h"

#include <vector>

namespace {
// A missing row or column counts as 0.
float ValueAt(xMLine& line, std::int32_t row, int column) {
    FloatArray* r = line.RowAt(row);
    return r && r->IsValidIndex(column) ? (*r)(column) : 0.0f;
}

xGraphLegend* MakeLegend(xGraph* graph, const std::vector<RWCString>& labels) {
    // In the graph's own co-ordinates: a strip in the right margin, from
    // just below the top down to the bottom of the plot rectangle.
    const CRect local = graph->GetLocalFrame();
    // The bottom margin is taken as a difference, so it holds in local co-ordinates too: frame
    // bottom 400 and plot bottom 360 give 40, and the strip ends 40 above the local bottom.
    const float below = graph->GetFrame().bottom - graph->GetFrameRect().bottom;
    CRect r(local.right - kLegendWidth + 5, local.top + 5, local.right + 5, local.bottom - below);
    auto* legend = new xGraphLegend(graph, r);
    legend->SetEntries(labels);
    return legend;
}
} // namespace

RWCString GetDirectionLabel(xMLine& line, std::int32_t firstSample, std::int32_t lastSample, float xStart,
                            float xEnd, const xProfileAxisType& type) {
    // The arrow points to where the FIDs grow on the drawn axis. With growing FIDs, values from 0
    // to 500 and a range of 0 to 500, falling and reversedRange are both false, which gives "
    // --->"; swapping the range ends turns it round. Equal values count as falling, equal range
    // ends as reversed.
    const bool fidsGrow = line.GetLastFid() > line.GetFirstFid();
    const int column = type.GetCode();
    const bool falling = ValueAt(line, firstSample, column) >= ValueAt(line, lastSample, column);
    const bool reversedRange = xStart >= xEnd;
    return (fidsGrow == falling) == reversedRange ? " --->" : " <---";
}

xPlot* CreateDefaultPlot(CSubview* parent, xMLine* line, std::int32_t firstSample, std::int32_t lastSample,
                         std::int32_t firstItem, std::int32_t lastItem, const CRect& frame, const RWCString& title,
                         float xStart, float xEnd, float yStart, float yEnd, float xInterval, float yInterval,
                         float xAxisPosition, float yAxisPosition, short horizontalLog, short verticalLog,
                         const xProfileAxisType& type) {
    if (!parent || !line) return nullptr;
    xPlot* plot = nullptr;
    try {
        plot = new xPlot(parent, frame);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    plot->SetTitle(title);
    // Two zeros mean no y range was given, and the plot's own is left alone.
    if (yStart != 0 || yEnd != 0) {
        plot->SetWEndY(yEnd);
        plot->SetWStartY(yStart);
    }
    plot->SetXRange(xStart, xEnd);
    plot->SelectXArray(type.GetCode());
    plot->SetDataSet(line, firstSample, lastSample, firstItem, lastItem, 0);

    // kAxisAtStart is resolved only here, after the ranges and the data set have been handed to
    // the plot.
    plot->AddXAxis(xAxisPosition == kAxisAtStart ? plot->GetYLow() : xAxisPosition);
    if (xAxis* a = plot->GetXAxis()) {
        a->SetTitleAndDraw(RWCString(type.data()) + GetDirectionLabel(*line, firstSample, lastSample, xStart, xEnd, type));
        a->ShowTicks(1);
        a->SetInterval(xInterval);
        a->SetAnnotation(nullptr);
    }
    plot->SetXScaleType(horizontalLog ? kLogScale : kLinearScale);

    plot->AddYAxis(yAxisPosition == kAxisAtStart ? plot->GetWStartX() : yAxisPosition);
    if (xAxis* a = plot->GetYAxis()) {
        a->ShowTicks(1);
        a->SetInterval(yInterval);
        a->SetAnnotation(nullptr);
    }
    plot->SetYScaleType(verticalLog ? kLogScale : kLinearScale);

    plot->SetGridMask(1);
    plot->ArrangeAll(3);
    // Handlers of waiting events can run here, before the caller has the plot.
    xvt_app_process_pending_events();
    return plot;
}

xGraphLegend* CreateChannelLegend(xGraph* graph, std::int32_t count) {
    if (!graph || count <= 0) return nullptr;
    std::vector<RWCString> labels;
    for (std::int32_t n = 1; n <= count; ++n) labels.push_back("Ch(" + RWCString(std::to_string(n)) + ")");
    return MakeLegend(graph, labels);
}

xGraphLegend* CreateComponentLegend(xGraph* graph, std::int32_t count) {
    // The first half of the channels is labelled I, the second Q: a count of 6 gives I(1) to I(3),
    // then Q(1) to Q(3). An odd last channel gets no label, and a count of 1 gives no legend.
    const std::int32_t half = count / 2;
    if (!graph || half <= 0) return nullptr;
    std::vector<RWCString> labels;
    for (std::int32_t n = 1; n <= half; ++n) labels.push_back("I(" + RWCString(std::to_string(n)) + ")");
    for (std::int32_t n = 1; n <= half; ++n) labels.push_back("Q(" + RWCString(std::to_string(n)) + ")");
    return MakeLegend(graph, labels);
}
