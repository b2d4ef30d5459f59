/*
 * Shows one anomaly as a window: a table of its values on the right and, once a data file arrives,
 * a profile plot of its stretch of the survey line on the left. The constructor places the window
 * and fills the table, and SetData then reads the line and has BuildProfile create the plot.
 * Clicking the plot leads through DoMouseUp and DoCommand to ShowDecay, which opens a decay viewer
 * tied to a sliding bar on that plot. Views share one Placement, so they step down the screen, and
 * its open count must drop once per view. View and anomaly point at each other, so both links are
 * undone in Close or the destructor.
 */
#include "anomaly/xAnmDescView.h"

#include "anomaly/engine/xAnomaly.h"
#include "core/xReport.h"
#include "graphs/xDecayViewer.h"
#include "graphs/xGraphDocumentLink.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xPlot.h"
#include "graphs/xProfilePlot.h"
#include "graphs/xSlidingBar.h"
#include "numeric/xNumStr.h"
#include "powerpp/application.h"
#include "powerpp/button.h"
#include "powerpp/menu.h"
#include "shell/project/xObject.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xButton.h"
#include "ui/xNumTable.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr COLOR kLightGrey = 0x0AC0C0C0;
constexpr COLOR kWhite = 0x0BFFFFFF;
constexpr COLOR kBlack = 0x07000000;
constexpr COLOR kGrey = 0x09808080;

// The placement shared by every view.
struct Placement {
    int open = 0;
    CPoint next;
    // Set by Start, so that Place works out the corner on first use instead of before the window
    // system can answer.
    bool started = false;
    float FirstTop() const { return 2.0f * static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT)); }
    // The lowest top edge at which a view of height kHeight still ends on the screen. With a
    // screen 768 high and a view 400 high it would be 368.
    float LowestTop() const {
        return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT)) - xAnmDescView::kHeight;
    }
    void Start() {
        next = CPoint(static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH)) - xAnmDescView::kWidth,
                      FirstTop());
        started = true;
    }
};
// One function-local instance serves all views, so changes made through the returned reference are
// seen by the next view.
Placement& Place() {
    static Placement p;
    if (!p.started) p.Start();
    return p;
}

// The plot's rectangle in the profile area: room for the value labels on
// the left, the title above, the axis labels and title below, and the
// legend on the right when there is one.
CRect PlotRectIn(CRect area, bool legend) {
    // An area of 0 to 400 across and 0 to 300 down, without a legend, leaves a plot from 55 to 390
    // across and 20 to 266 down.
    area.left += 55;
    area.top += 20;
    area.bottom -= 34;
    area.right -= legend ? kLegendWidth + 15 : 10;
    return area;
}

// The format must take exactly one double. Callers use a field 14 wide, which right-aligns the
// values in the table column.
RWCString Fmt(const char* format, double v) { return kst::Format(format, v).c_str(); }
RWCString FmtL(long v) { return kst::Format("%14ld", v).c_str(); }
} // namespace

int xAnmDescView::OpenViews() { return Place().open; }
void xAnmDescView::ResetPlacement() {
    Place().Start();
    Place().open = 0;
}

// Gives the left edge that puts a view against the right side of the task window. With no view
// open the stepping restarts at the top. When there is no task window, or its rectangle is empty,
// the edge worked out from the screen width stays in use.
float xAnmDescView::NextLeft() {
    Placement& p = Place();
    if (p.open == 0) p.Start();
    WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    RCT r{};
    if (task) xvt_vobj_get_client_rect(task, &r);
    if (r.right > r.left) p.next.x = static_cast<float>(r.right) - kWidth;
    return p.next.x;
}

xAnmDescView::xAnmDescView(CDocument* doc, xAPAnomaly* anomaly)
    : xDataWin(doc,
               [] {
                   // NextLeft has to run before next.y is read, because it may reset the corner to
                   // the first position.
                   const float left = NextLeft();
                   const float top = Place().next.y;
                   return CRect(left, top, left + kWidth, top + kHeight);
               }(),
               "", 131, W_DOC, 9001, reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW))),
      anomaly_(anomaly) {
    // counted_ records that this view is in the open count, so that Close and the destructor
    // together take it out just once.
    ++Place().open;
    counted_ = true;
    if (CMenuBar* bar = GetMenuBar()) {
        for (long tag : {32025L, 32050L, 32350L})
            if (bar->FindSubmenu(tag)) bar->RemoveSubmenu(tag);
        for (long tag : {32008L, 32007L})
            if (bar->HasItem(tag)) bar->EnableItem(tag, false);
        bar->Update();
    }
    Placement& p = Place();
    // Each new view opens 20 lower than the last. Once the top would pass LowestTop it goes back
    // to FirstTop.
    p.next.y += 20;
    if (p.next.y > p.LowestTop()) p.next.y = p.FirstTop();
    // Layout must come before the table is made, since the table's origin is taken from
    // tableArea_.
    Layout(anomaly_ != nullptr);
    table_ = new xNumTable(this, CPoint(tableArea_.left + 10, tableArea_.top + 10));
    if (!anomaly_) return;
    table_->SetEnvironment(CEnvironment(kLightGrey, COLOR_UNSET, kWhite, PAT_SOLID, kBlack, PAT_SOLID, 1, CFont(),
                                        M_COPY, P_SOLID, FALSE, kWhite, kBlack, kWhite, kBlack),
                           FALSE);
    table_->SetGlue(0xFF00);
    // The order of these labels fixes the row numbers used below and in SetData: "Line Id" is row
    // 1, "Amplitude" row 9 and "Component" row 12. A label inserted in between shifts every later
    // index.
    for (const char* label : {"   Description: ", "Line Id", "X", "Y", "FID", "Width", "Shape", "Type",
                              "Time Interval", "Amplitude", "Background", "Rating", "Component"})
        table_->AddRow(label);
    const xAnomalyRecord& r = anomaly_->GetRecord();
    table_->SetTitleText(0, "");
    table_->SetTitleText(1, FmtL(anomaly_->GetLineId()));
    table_->SetTitleText(2, Fmt("%14.1f", anomaly_->GetX()));
    table_->SetTitleText(3, Fmt("%14.1f", anomaly_->GetY()));
    table_->SetTitleText(4, Fmt("%14.3f", anomaly_->GetCentreFid()));
    // Width is the straight distance between the start and end points: offsets of 30 and 40 give
    // 50.0.
    table_->SetTitleText(5, Fmt("%14.1f", std::sqrt((r.startX - r.endX) * (r.startX - r.endX) +
                                                    (r.startY - r.endY) * (r.startY - r.endY))));
    table_->SetTitleText(6, AnomalyShapeName(anomaly_->GetTypeWord()));
    // The type word packs several codes. The mask 0x300 keeps bits 8 and 9, and 0x3C00 below keeps
    // bits 10 to 13, both left unshifted for the name lookups.
    table_->SetTitleText(7, AnomalyBlankName(anomaly_->GetTypeWord() & 0x300));
    table_->SetTitleText(8, AnomalyTimeRangeName(anomaly_->GetTypeWord() & 0x3C00));
    // A starting value only: the amplitude needs the data file's components, so SetData overwrites
    // this row later.
    table_->SetTitleText(9, Fmt("%14.1f", 0.0));
    table_->SetTitleText(10, Fmt("%14.1f", 0.0));
    table_->SetTitleText(11, FmtL(anomaly_->GetRating()));
    table_->SetTitleText(12, GetComponentName(anomaly_->GetComponent()));
    table_->ArrangeColumns(2);
    SetTitle("Anomaly Description " + xNumStr(static_cast<long>(anomaly_->GetId())));
    const CRect f = GetLocalFrame();
    // The button sits in the strip of 35 that Layout leaves free below the profile area.
    auto* linLog = new xButton(this, CRect(f.left + 5, f.bottom - 32, f.Width() / 2 - 2, f.bottom - 5));
    linLog->SetTitle("Lin/Log");
    linLog->BuildTitleView("Lin/Log");
    linLog->SetCommand(kLinLogCmd);
    linLog->SetGlue(0xFFFF);
    SetProfileAxisType(xProfileAxisType(RWCString("FID")));
    // The anomaly's going closes the view.
    CTdiConnection(anomaly_, this);
    anomaly_->SetWindow(this);
}

// After Close, counted_ is false and anomaly_ is null, so the first two steps only act on a view
// destroyed without being closed.
xAnmDescView::~xAnmDescView() {
    if (counted_) --Place().open;
    if (anomaly_ && anomaly_->GetWindow() == this) anomaly_->SetWindow(nullptr);
    delete line_;
}

void xAnmDescView::SetProfileAxisType(const xProfileAxisType& type) {
    axis_ = type;
    axis_.ParseName();
}

// The table keeps a fixed width at the right edge and the profile takes the rest, so widening the
// window widens the plot. If kWidth were 600 and the frame ran from 0 to 600, the table would span
// 303 to 595 and the profile 5 to 298. Without an anomaly the table gets nearly the whole frame
// and profileArea_ is left as it was.
void xAnmDescView::Layout(bool anomalyPresent) {
    const CRect f = GetLocalFrame();
    if (anomalyPresent) {
        tableArea_ = CRect(f.right - kWidth / 2 + 3, f.top + 5, f.right - 5, f.bottom - 5);
        profileArea_ = CRect(f.left + 5, f.top + 5, tableArea_.left - 5, f.bottom - 35);
    } else {
        tableArea_ = CRect(f.left + 30, f.top + 5, f.right - 30, f.bottom - 5);
    }
}

// Replaces line_ only when the anomaly's line is found; on failure the earlier line stays and null
// is returned. The view owns the result. A successful call frees the previous line, so both
// callers go straight on to BuildProfile.
xMLine* xAnmDescView::ReadLine(xMFile* file) {
    if (!file || !anomaly_) return nullptr;
    auto line = std::make_unique<xMLine>(file);
    if (!file->FindLine(anomaly_->GetLineId(), *line)) return nullptr;
    delete line_;
    line_ = line.release();
    return line_;
}

// Returns 0 only for a null file; a line that is not found still gives 1 and leaves the plot
// unchanged. The file is kept in data_, because a change of axis has to read the line again.
std::int16_t xAnmDescView::SetData(xMFile* file) {
    if (!file) return 0;
    data_ = file;
    // Component 100 names no single component here (BuildProfile looks for one among 101 to 109),
    // so its amplitude row is left alone.
    if (table_ && anomaly_ && anomaly_->GetComponent() != 100) {
        table_->SetTitleText(9, Fmt("%14.1f", anomaly_->GetComponentAmplitude(file->GetComponents(),
                                                                               anomaly_->GetComponent())));
        table_->RedrawValue(9);
    }
    if (xMLine* line = ReadLine(file)) BuildProfile(*line);
    Invalidate();
    return 1;
}

// Throws away the old plot and builds a new one for the rows between the anomaly's start and end.
// The early returns leave plot_ null, which Relayout, PlaceLegend and DoMouseUp check for.
void xAnmDescView::BuildProfile(xMLine& line) {
    delete plot_;
    plot_ = nullptr;
    // Only cleared, not deleted: the legend was created on the plot that has just been deleted.
    legend_ = nullptr;
    if (!anomaly_) return;
    const std::int32_t s = line.FindFid(anomaly_->GetStartFid());
    const std::int32_t e = line.FindFid(anomaly_->GetEndFid());
    const std::int32_t c = line.FindFid(anomaly_->GetCentreFid());
    // A line run the other way round still plots the records between.
    const std::int32_t from = std::min(s, e), to = std::max(s, e);
    xMFile* file = line.GetMData();
    auto* data = dynamic_cast<xMData*>(file);
    if (!data) return;
    std::int32_t component = anomaly_->GetComponent();
    if (component == 100)
        for (std::int32_t k = 101; k <= 109; ++k)
            if (file->HasComponent(k)) {
                component = k;
                break;
            }
    const std::int32_t first = data->GetFirstChannel(component);
    const std::int32_t count = file->GetNumberOfChannels(component);
    // The row check must precede the reads of line(from, column) and line(to, column) below.
    if (first < 0 || count <= 0 || from < line.GetRowFirst() || to > line.GetRowLast()) return;
    const int column = axis_.GetCode();
    const float x0 = line(from, column), x1 = line(to, column);
    // With the descriptor the plot gets a legend beside it.
    const bool described = OpenEMDescriptor();
    xEMDesc* desc = described ? GetEMDescriptor() : nullptr;
    // The last channel is inclusive: first 10 with count 5 plots 10 to 14. A non-null desc makes
    // PlotRectIn reserve room for the legend.
    plot_ = CreateDefaultPlot(this, &line, from, to, first, first + count - 1, PlotRectIn(profileArea_, desc),
                              xTRClasf::ComponentName(component), x0, x1, 0, 0, 0, 0, -32767.0f, -32767.0f, 0,
                              static_cast<short>(vertLog_), axis_);
    if (plot_) {
        // ShowDecay reads this id back as the number of the line to load.
        plot_->SetId(line.GetLineNumber());
        plot_->SetMouseCommand(kProfileClickCmd);
        plot_->EnableTracking(1);
        if (desc) {
            const RWCString label = desc->GetChannelLabel();
            plot_->SetTitle(label);
            if (IsEMDescriptorFrequencyDomain()) {
                plot_->SetTitleAndFit(xNumStr(static_cast<long>(desc->GetBaseFrequency())));
                legend_ = CreateComponentLegend(plot_, count);
            } else {
                plot_->SetTitleAndFit(label);
                legend_ = CreateChannelLegend(plot_, count);
            }
        }
    }
    // Released before the null check on plot_, so a failed plot does not leave the descriptor
    // open. desc must not be used after this.
    if (described) ReleaseEMDescriptor();
    if (!plot_) return;
    PlaceLegend();
    auto* bar = new xSlidingBar(plot_);
    // The axis values may fall from start to end, so the limits are sorted first.
    bar->SetLow(std::min(plot_->GetWStartX(), plot_->GetWEndX()));
    bar->SetHigh(std::max(plot_->GetWStartX(), plot_->GetWEndX()));
    bar->SetValuePlacement(2);
    bar->SetValueFormat("%g");
    bar->SetTextOffset(CPoint(2, 22));
    bar->SetTitle("Anom.Pos.");
    bar->SetTextColor(kBlack);
    bar->SetMarkerColor(kBlack);
    // A centre outside the line's rows has no value to read, so the marker is then not moved.
    if (c >= line.GetRowFirst() && c <= line.GetRowLast()) bar->MoveMarker(line(c, column));
    bar->Disable();
}

// Fits the existing plot to the present window size and scale without rebuilding it. With no plot
// it does nothing, and a changed vertLog_ takes effect at the next BuildProfile.
void xAnmDescView::Relayout() {
    if (!plot_ || !anomaly_) return;
    Layout(true);
    // The plot's rectangle as it was made, its margins kept around it.
    const CRect want = PlotRectIn(profileArea_, legend_ != nullptr);
    const CRect f = plot_->GetFrame(), p = plot_->GetFrameRect();
    // If the frame starts at 10 and the inner rectangle at 50, the margin is 40; to bring the
    // inner edge to 60 the frame must start at 20.
    plot_->ResizeAll(CRect(want.left - (p.left - f.left), want.top - (p.top - f.top), want.right + (f.right - p.right),
                           want.bottom + (f.bottom - p.bottom)));
    plot_->SetYScaleTypeAll(vertLog_ ? kLogScale : kLinearScale);
    plot_->ArrangeAll(3);
    PlaceLegend();
    Invalidate();
}

void xAnmDescView::PlaceLegend() {
    if (!plot_ || !legend_) return;
    // In the plot's own co-ordinates: from the plot's top, beside it, down
    // to the axis labels.
    const CRect f = plot_->GetFrame(), p = plot_->GetFrameRect();
    // The gap of 15 matches the one PlotRectIn reserves. With the frame starting at 10 and the
    // inner rectangle ending at 300, the legend starts at 305.
    const float left = p.right - f.left + 15, top = p.top - f.top;
    legend_->Size(CRect(left, top, left + legend_->GetFrame().Width(), p.bottom - f.top + 30));
}

void xAnmDescView::ShowDecay(xGraph* graph) {
    if (!graph || !anomaly_) return;
    auto* link = dynamic_cast<xGraphDocumentLink*>(GetDocument());
    xMFile* raw = link ? link->OpenRawDataFile() : nullptr;
    // A missing link also ends here, so link can be used without a check further down.
    if (!raw) return;
    CApplication* app = CApplication::GetApplication();
    CDocument* taskDoc = app ? app->GetTaskDocument() : nullptr;
    xDecayViewer* viewer = nullptr;
    try {
        viewer = new xDecayViewer(taskDoc, CRect(100, 100, 600, 500), "", 131, W_DOC, 9001);
    } catch (const std::bad_alloc&) {
        // No data source has been given the raw file yet, so it has to be freed here.
        delete raw;
        return;
    }
    // One pane per source: the raw data goes to pane 0 and the reference, if there is one, to pane
    // 1.
    viewer->CreateSplitter(reference_ ? 2 : 1);
    viewer->SetProfileAxis(axis_);
    viewer->SetShowCursor(1);
    CTdiConnection toViewer(this, viewer);
    auto* source = new xAnmDecayData();
    source->SetFrequencyDomain(link->IsFrequencyDomain() ? 1 : 0);
    source->SetDataFile(raw, 0);
    source->ReadLine(static_cast<std::int32_t>(graph->GetId()));
    const std::int32_t lineNumber = source->GetLineNumber();
    source->SetSplitterIndex(0);
    source->SetPaneIndex(0);
    viewer->AddDataSource(source);
    if (reference_) {
        auto* ref = new xAnmRefDecayData();
        ref->SetDataFile(reference_, 1);
        // Uses the line number the first source reports after its own ReadLine, so both panes show
        // the same line.
        ref->ReadLine(lineNumber);
        ref->SetPlotMode(1);
        ref->SetSplitterIndex(0);
        ref->SetPaneIndex(1);
        viewer->AddDataSource(ref);
    }
    viewer->SetTitle("Line " + xNumStr(static_cast<long>(lineNumber)) + " <Anomaly " +
                     xNumStr(static_cast<long>(anomaly_->GetId())) + ">");
    // The viewer takes over the graph's index range and X limits, so the bar on the graph and the
    // viewer cover the same stretch.
    viewer->SetFirstIndex(graph->GetFirstIndex());
    viewer->SetLastIndex(graph->GetLastIndex());
    viewer->SetWStartX(graph->GetWStartX());
    viewer->SetWEndX(graph->GetWEndX());
    viewer->Redraw();
    auto* bar = new xSlidingBar(graph);
    bar->SetLow(graph->GetXLow());
    bar->SetHigh(graph->GetXHigh());
    bar->SetCommand(kBarReleasedEvent);
    bar->SetDetachFlags(0, 1);
    viewer->ConnectTo(bar);
    bar->SetValueFormat("%g");
    bar->SetTitle(RWCString(axis_.data()));
    bar->SetTextColor(kBlack);
    bar->SetTextOffset(CPoint(0, 12));
    bar->Invalidate();
    // Starts the viewer at the sample under the graph's cursor, that is, the one just clicked.
    viewer->SetSample(graph->GetCursorPoint().GetX());
    Invalidate();
}

BOOLEAN xAnmDescView::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    // The anomaly goes: so does its description.
    if (controllerId == 0 && value && event == kAnomalyGoneNotice && value->GetOriginator() == anomaly_) {
        // Cleared before Close, which would otherwise call SetWindow and RemoveDependent on an
        // anomaly that is going away.
        anomaly_ = nullptr;
        Close();
        return TRUE;
    }
    return xDataWin::DoUpdateModel(controllerId, event, value);
}

BOOLEAN xAnmDescView::DoCommand(long command, void* data) {
    switch (command) {
    case kLinLogCmd:
        // Only the scale changes, so Relayout is enough and the line need not be read again.
        vertLog_ = vertLog_ == 1 ? 0 : 1;
        Relayout();
        return TRUE;
    case kProfileAxisCmd:
        if (data) {
            SetProfileAxisType(*static_cast<const xProfileAxisType*>(data));
            // A new axis takes its X values from another column, so the plot is rebuilt. Before a
            // file has been set, the axis is just remembered for SetData.
            if (data_)
                if (xMLine* line = ReadLine(data_)) BuildProfile(*line);
            Relayout();
        }
        return TRUE;
    case kProfileClickCmd:
        ShowDecay(static_cast<xGraph*>(data));
        return TRUE;
    default: return xDataWin::DoCommand(command, data);
    }
}

BOOLEAN xAnmDescView::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == 32009) {
        Close();
        return TRUE;
    }
    return xDataWin::DoMenuCommand(tag, shift, control);
}

void xAnmDescView::DoMouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    // A click anywhere on the profile picks its sample.
    if (plot_ && plot_->GetGlobalFrame().Contains(p)) {
        // The point is made relative to the plot: a click at 250, 180 with the origin at 60, 25
        // becomes 190, 155. The control flag is passed as TRUE whatever key is held, so a plain
        // click counts as one with control.
        plot_->MouseUp(p - plot_->GetGlobalOrigin(), button, shift, TRUE);
        return;
    }
    xDataWin::DoMouseUp(p, button, shift, control);
}

void xAnmDescView::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CRect f = GetLocalFrame();
    dc.SetPen(kLightGrey);
    dc.SetBrush(kLightGrey);
    dc.DrawRect(f);
    CRect inner = f;
    // A negative amount shrinks the rectangle, setting the border 3 inside the frame.
    inner.Inflate(-3);
    dc.DrawInsetFrame(inner, 2, kGrey, kWhite);
    dc.DrawInsetFrame(profileArea_, 1, kGrey, kWhite);
    dc.DrawInsetFrame(tableArea_, 1, kGrey, kWhite);
}

// Can be called again without effect once closed. It leaves the open count and unhooks the anomaly
// before the base class closes the window, and clears both members so the destructor does not
// repeat this.
BOOLEAN xAnmDescView::Close() {
    if (IsClosed()) return TRUE;
    if (counted_) {
        --Place().open;
        counted_ = false;
    }
    if (anomaly_) {
        if (anomaly_->GetWindow() == this) anomaly_->SetWindow(nullptr);
        anomaly_->RemoveDependent(this);
        anomaly_ = nullptr;
    }
    return xDataWin::Close();
}

void xAnmDescView::SizeWindow(int width, int height) {
    // The base class must resize first, because Layout reads the new frame.
    xDataWin::SizeWindow(width, height);
    Relayout();
}
