/*
 * Runs a graph window: it keeps the graphs, one zoom record per line, the scale settings and the
 * sample range to plot. Menu tags are turned into the commands that the buttons send, so both take
 * the same path through DoCommand. Zoom stores a record for each graph and then has the document
 * replot the lines. For a replot, GetSampleRange must run before PlotLine, because it turns a
 * line's zoom record into the first and last sample that PlotLine reads.
 */
#include "graphs/xGraphWin.h"

#include "graphs/xGraph.h"
#include "graphs/xPlot.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSketchPad.h"
#include "powerpp/menu.h"
#include "surveydata/AxisRange.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xNoteWin.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_win.h"

#include <algorithm>
#include <cmath>

// --- the zoom record ------------------------------------------------------------------

xGraphZoomRecord::xGraphZoomRecord(const xWorldRect& world, const CRect& padRect, std::int32_t lineNumber,
                                   std::int32_t componentId, std::int32_t firstItem, std::int32_t lastItem,
                                   std::int32_t axisCode, std::int32_t spare, float xStart, float xEnd,
                                   const CRect& graphFrame)
    : world_(world), pad_(padRect), line_(lineNumber), component_(componentId), firstItem_(firstItem),
      lastItem_(lastItem), axisCode_(axisCode), spare_(spare), xStart_(xStart), xEnd_(xEnd), graphFrame_(graphFrame) {}

// --- construction ----------------------------------------------------------------------

xGraphWin::xGraphWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                     int menubarId)
    : xPrintPreviewGraphWin(doc, frame, title, wattrs, type, menubarId) {
    axisType_.ParseName();
}

xGraphWin::~xGraphWin() = default;

// --- scale controls --------------------------------------------------------------------

void xGraphWin::AddScaleMenu(const RWCString& title, ScaleControls& c, const char* axisText, long logCmd,
                             long linCmd, long submenuTag, const char* linHelp) {
    // The addresses of c.log and c.lin are handed over to be filled in; SetScale and DisableScale
    // test them for null, so they also work for an axis that has no controls.
    AddControlGroup(title, &c.log, "Log", RWCString("Log scale along ") + axisText, logCmd, FALSE, &c.lin, "Lin",
                    linHelp, linCmd, TRUE, kGraphViewMenuTag, submenuTag, "Linear", c.linearTag, 'I', "Log", c.logTag,
                    'O');
}

void xGraphWin::AddHorScaleMenu(const RWCString& title) {
    AddScaleMenu(title, hor_, "Hor.axis", kHorLogCmd, kHorLinCmd, kHorScaleMenuTag, "Linear scale along Hor.axis");
}

void xGraphWin::AddVertScaleMenu(const RWCString& title) {
    AddScaleMenu(title, vert_, "Vert.axis", kVertLogCmd, kVertLinCmd, kVertScaleMenuTag,
                 "Linear scale along Vert.axis");
}

void xGraphWin::AddZScaleMenu(const RWCString& title) {
    AddScaleMenu(title, z_, "Z.axis", kZLogCmd, kZLinCmd, kZScaleMenuTag, "Linear scale along Z axis");
}

// Stores the flag and brings buttons and menu into line with it. The flag should be 0 or 1: the
// buttons test for non-zero but the menu for exactly 1, so a 2 would leave both menu items
// disabled.
void xGraphWin::SetScale(std::int16_t& store, ScaleControls& c, std::int16_t flag, std::int16_t redraw) {
    store = flag;
    // The button of the scale in use is inactive, the other one active.
    if (c.log) c.log->SetEnabledLook(flag == 0, TRUE);
    if (c.lin) c.lin->SetEnabledLook(flag != 0, TRUE);
    if (CMenuBar* bar = GetMenuBar()) {
        if (bar->HasItem(c.linearTag)) bar->EnableItem(c.linearTag, flag == 1);
        if (bar->HasItem(c.logTag)) bar->EnableItem(c.logTag, flag == 0);
        bar->Update();
    }
    if (redraw) Replot();
}

void xGraphWin::SetHorLogScale(std::int16_t flag, std::int16_t redraw) { SetScale(horLog_, hor_, flag, redraw); }
void xGraphWin::SetVertLogScale(std::int16_t flag, std::int16_t redraw) { SetScale(vertLog_, vert_, flag, redraw); }
void xGraphWin::SetZLogScale(std::int16_t flag, std::int16_t redraw) { SetScale(zLog_, z_, flag, redraw); }

// Turns off both choices without touching the stored flag, so a later SetScale with that flag can
// bring the right one back.
void xGraphWin::DisableScale(ScaleControls& c, std::int16_t redraw) {
    if (c.log) c.log->SetEnabledLook(FALSE, redraw);
    if (c.lin) c.lin->SetEnabledLook(FALSE, redraw);
    if (CMenuBar* bar = GetMenuBar()) {
        if (bar->HasItem(c.linearTag)) bar->EnableItem(c.linearTag, false);
        if (bar->HasItem(c.logTag)) bar->EnableItem(c.logTag, false);
        bar->Update();
    }
}

void xGraphWin::DisableHorScaleMenu(std::int16_t redraw) { DisableScale(hor_, redraw); }
void xGraphWin::DisableVertScaleMenu(std::int16_t redraw) { DisableScale(vert_, redraw); }
void xGraphWin::DisableZScaleMenu(std::int16_t redraw) { DisableScale(z_, redraw); }

// --- settings ----------------------------------------------------------------------------

void xGraphWin::SetProfileAxisType(const xProfileAxisType& type) {
    // The new type's name is parsed right after the copy, as in the constructor, before GetCode is
    // asked of it.
    axisType_ = type;
    axisType_.ParseName();
}

// The two ends are kept as given, in either order; PlotLine sorts them when it needs them.
void xGraphWin::SetItemRange(std::int32_t first, std::int32_t last) {
    firstItem_ = first;
    lastItem_ = last;
}

void xGraphWin::SetDataKindAndRange(std::int32_t componentId, std::int32_t first, std::int32_t last) {
    SetDataKind(componentId);
    SetItemRange(first, last);
}

void xGraphWin::SetProcessRunning(std::int16_t flag) {
    // DoCommand reads this flag as well: while it is set, a close command asks about termination
    // first.
    running_ = flag;
    auto activate = [this](long id, BOOLEAN on) {
        if (auto* b = dynamic_cast<xButton*>(FindControl(id))) b->SetEnabledLook(on, FALSE);
    };
    if (flag) {
        DisableVertScaleMenu(1);
        DisableHorScaleMenu(1);
        activate(kGraphEditCmd, FALSE);
        activate(kZoomInCmd, FALSE);
        activate(kRestoreZoomCmd, FALSE);
    } else {
        // Both choices are switched off first, then SetScale enables the one not in use. Its
        // redraw argument is 0, so ending a process does not cause a replot by itself.
        DisableVertScaleMenu(0);
        DisableHorScaleMenu(0);
        SetVertLogScale(IsVerticalLog(), 0);
        SetHorLogScale(IsHorizontalLog(), 0);
        activate(kGraphEditCmd, TRUE);
        activate(kZoomInCmd, TRUE);
        // Restoring makes sense only when the window is zoomed, so this button does not simply
        // come back with the others.
        activate(kRestoreZoomCmd, GetZoomedFlag() ? TRUE : FALSE);
    }
    if (xLayoutView* t = GetToolbar()) t->Invalidate();
}

// --- graphs and zoom records ---------------------------------------------------------------

xGraph* xGraphWin::GetGraph(int i) const {
    // Counts back from the newest graph: with three graphs, 0 gives graphs_[2] and 2 gives
    // graphs_[0]. An index out of range gives null.
    const int n = GetGraphCount();
    if (i < 0 || i >= n) return nullptr;
    return graphs_[static_cast<size_t>(n - 1 - i)];
}

// Counts in the order of appending, unlike GetGraph, and clamps the index: with three graphs, 7
// gives the last and -1 the first. Null comes back only when there are no graphs.
xGraph* xGraphWin::GetGraphAt(int i) const {
    if (graphs_.empty()) return nullptr;
    return graphs_[static_cast<size_t>(std::clamp(i, 0, GetGraphCount() - 1))];
}

void xGraphWin::AppendGraph(xGraph* graph) {
    if (graph) graphs_.push_back(graph);
}

void xGraphWin::ClearGraphs(bool deleteGraphs) {
    // The list is emptied before anything is deleted, so code that runs during a graph's
    // destruction finds no stale pointers in graphs_.
    std::vector<xGraph*> gone;
    gone.swap(graphs_);
    if (deleteGraphs)
        for (xGraph* g : gone) delete g;
}

// The record stays owned by zooms_; the pointer is good until that line is zoomed again, removed
// or the zoom is restored.
xGraphZoomRecord* xGraphWin::FindZoomRecord(std::int32_t lineNumber) const {
    for (const auto& r : zooms_)
        if (r->GetLineNumber() == lineNumber) return r.get();
    return nullptr;
}

xGraphZoomRecord* xGraphWin::GetFirstZoomRecord() const { return zooms_.empty() ? nullptr : zooms_.front().get(); }

// Takes ownership and keeps at most one record per line. Pass a fresh record, not one obtained
// from FindZoomRecord, since the old one is deleted before the new one is stored. A line zoomed
// again moves to the back of the list, which can change what GetFirstZoomRecord returns.
void xGraphWin::SetZoomRecord(xGraphZoomRecord* record) {
    if (!record) return;
    RemoveZoomRecord(record->GetLineNumber());
    zooms_.emplace_back(record);
}

void xGraphWin::RemoveZoomRecord(std::int32_t lineNumber) {
    std::erase_if(zooms_, [lineNumber](const auto& r) { return r->GetLineNumber() == lineNumber; });
}

// --- sample ranges ---------------------------------------------------------------------------

void xGraphWin::ComputeSampleRange(xMLine& line, float start, float end, std::int32_t axisCode) {
    // Leaves its result in firstSample_ and lastSample_. An end equal to kNotSet stands for the
    // line's own end; the comparison is exact, so callers must pass that same constant cast to
    // float.
    const std::int32_t lineFirst = line.GetRowFirst(), lineLast = line.GetRowLast();
    const float notSet = static_cast<float>(kNotSet);
    std::int32_t first = start == notSet ? lineFirst : line.FindNearest(start, axisCode);
    std::int32_t last = end == notSet ? lineLast : line.FindNearest(end, axisCode);
    // On rows 1 to 100, two ends that both fall on row 40 give 40 to 41, and two that fall on row
    // 100 give 99 to 100. A line of a single row stays at that row.
    if (first == last) {
        // Two samples at the least, both on the line: the next one, or the
        // one before at the line's end.
        if (first < lineLast) last = first + 1;
        else if (first > lineFirst) first = first - 1;
        ShowNote("This is the best resolution this data is allowed.", 500);
    }
    // Axis values may fall as rows rise, so the nearest rows can come out in reverse; they are
    // stored in ascending order.
    firstSample_ = std::min(first, last);
    lastSample_ = std::max(first, last);
}

// Sets the sample range as a side effect and returns the matching axis values, swapped when the
// axis is reversed. The samples themselves stay in ascending order.
void xGraphWin::GetSampleRange(xMLine& line, float& first, float& last) {
    const std::int32_t code = axisType_.GetCode();
    if (const xGraphZoomRecord* r = FindZoomRecord(line.GetLineNumber())) {
        // The rows are looked up with the axis code saved at zoom time, while the values returned
        // use the current one, so a zoom still covers the same rows after the axis type changes.
        // Truncation goes towards zero: 1250.7 becomes 1250 and -3.6 becomes -3.
        ComputeSampleRange(line, std::trunc(r->GetWorldRect().GetLeft()), std::trunc(r->GetWorldRect().GetRight()),
                           r->GetAxisCode());
        AxisRangeOfRows(line, first, last, code, GetFirstSample(), GetLastSample());
    } else {
        const float notSet = static_cast<float>(kNotSet);
        ComputeSampleRange(line, notSet, notSet, code);
        AxisRangeOfLine(line, first, last, code);
    }
    if (reversed_) std::swap(first, last);
}

// --- plotting --------------------------------------------------------------------------------

CRect xGraphWin::GetPlotFrame(xMLine&) { return CRect(); }

xPlot* xGraphWin::CreatePlot(xMLine& line, std::int32_t firstSample, std::int32_t lastSample,
                             std::int32_t firstItem, std::int32_t lastItem, const CRect& frame,
                             const RWCString& title, float xStart, float xEnd, float yStart, float yEnd,
                             float xInterval, float yInterval) {
    return CreateDefaultPlot(GetSketchPad(), &line, firstSample, lastSample, firstItem, lastItem, frame, title,
                             xStart, xEnd, yStart, yEnd, xInterval, yInterval, hAxisPosition_, vAxisPosition_,
                             horLog_, vertLog_, axisType_);
}

xPlot* xGraphWin::PlotLine(xMLine& line) {
    xvt_scr_set_busy_cursor();
    // Relies on the range left by the last ComputeSampleRange, so a call for another line in
    // between would plot the wrong rows.
    const std::int32_t first = GetFirstSample(), last = GetLastSample();
    float xStart = 0, xEnd = 0;
    AxisRangeOfRows(line, xStart, xEnd, axisType_.GetCode(), first, last);
    const RWCString title = "RawData (" + RWCString(xTRClasf::ComponentName(component_)) + ")";
    const CRect frame = GetPlotFrame(line);
    return CreatePlot(line, first, last, std::min(firstItem_, lastItem_), std::max(firstItem_, lastItem_), frame,
                      title, xStart, xEnd, 0, 0, 0, 0);
}

// --- zoom --------------------------------------------------------------------------------

void xGraphWin::Zoom(const CRect& region) {
    CRect r = region;
    // A click without a drag still gives a usable region: one of zero width at 50 is widened to
    // run from 50 to 52.
    if (r.Width() < 2) r.right = r.left + 2;
    if (r.Height() < 2) r.bottom = r.top + 2;
    xSketchPad* pad = GetSketchPad();
    const CRect padFrame = pad ? pad->GetGlobalFrame() : CRect();
    for (xGraph* g : graphs_) {
        // Sketch-pad co-ordinates to those the graph's plot rectangle is in.
        CRect v = r;
        // With the pad at 40 in the window, a region edge at 100 lies at 140; taking off an
        // enclosure origin of 15 gives 125.
        v.Translate(padFrame.left, padFrame.top);
        if (CSubview* e = g->GetEnclosure()) v.Translate(-e->GetGlobalOrigin().x, -e->GetGlobalOrigin().y);
        const xWorldRect world = g->ViewRectToWorld(v);
        // The graph's id is stored as the line number, and GetSampleRange finds the record by it,
        // so a graph's id has to equal the number of its line.
        SetZoomRecord(new xGraphZoomRecord(world, r, static_cast<std::int32_t>(g->GetId()), component_, firstItem_,
                                           lastItem_, axisType_.GetCode(), 0, g->GetWStartX(), g->GetWEndX(),
                                           g->GetFrame()));
    }
    // Sent after all records are stored, since the replot works out its ranges from them.
    TellDocument(kReplotLinesCmd);
    if (xPrintWin* area = GetPrintArea()) area->ScrollViews(CPoint(0, 0));
    xPrintPreviewGraphWin::Zoom(r);
}

void xGraphWin::RestoreZoom() {
    xPrintPreviewGraphWin::RestoreZoom();
    // Must come before the replot command; with the records gone, GetSampleRange falls back to the
    // whole line.
    zooms_.clear();
    TellDocument(kReplotLinesCmd);
}

void xGraphWin::TellDocument(long command) {
    if (CDocument* d = GetDocument()) d->DoCommand(command, this);
}

// --- commands --------------------------------------------------------------------------------

bool xGraphWin::ConfirmTerminate() {
    // An answer of 0 is the first button, Terminate; any other leaves the process running.
    if (xvt_dm_post_ask("Terminate", "Continue", nullptr,
                        "You're about to terminate the process. Please, confirm..") != 0)
        return false;
    // The stop flag is raised before the terminate command goes out, so whatever handles the
    // command finds it set already.
    SetStopFlag(1);
    xPrintPreviewGraphWin::DoCommand(kTerminateProcessCmd, nullptr);
    return true;
}

BOOLEAN xGraphWin::DoCommand(long command, void* data) {
    switch (command) {
    case kVertLogCmd:
    case kVertLinCmd:
        SetVertLogScale(command == kVertLogCmd ? 1 : 0, 1);
        // The vertical scale tells the document directly, whereas the other two axes go on through
        // the base class with this window as the data.
        TellDocument(command);
        return TRUE;
    case kHorLogCmd:
    case kHorLinCmd:
        SetHorLogScale(command == kHorLogCmd ? 1 : 0, 1);
        return xPrintPreviewGraphWin::DoCommand(command, this);
    case kZLogCmd:
    case kZLinCmd:
        SetZLogScale(command == kZLogCmd ? 1 : 0, 1);
        return xPrintPreviewGraphWin::DoCommand(command, this);
    case kGraphCloseCmd:
        if (!running_) return xPrintPreviewGraphWin::DoCommand(command, this);
        // The answer is not used: the command ends here either way, and the window stays open
        // while the process winds down or continues.
        ConfirmTerminate();
        return TRUE;
    case kShowParameterDisplayCmd: return xPrintPreviewGraphWin::DoMenuCommand(1030, FALSE, FALSE);
    case 20002:
    case 20003: return TRUE;
    default: return xPrintPreviewGraphWin::DoCommand(command, data);
    }
}

BOOLEAN xGraphWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    // Cleared before the command is dispatched, not after, so a stop that the command itself
    // requests is not wiped out.
    stop_ = 0;
    switch (tag) {
    case kVertLogTag: return DoCommand(kVertLogCmd);
    case kVertLinearTag: return DoCommand(kVertLinCmd);
    case kHorLogTag: return DoCommand(kHorLogCmd);
    case kHorLinearTag: return DoCommand(kHorLinCmd);
    case kZLogTag: return DoCommand(kZLogCmd);
    case kZLinearTag: return DoCommand(kZLinCmd);
    case 60: return DoCommand(61);
    case 32003:
    case 32009: return DoCommand(kGraphCloseCmd);
    case 20003: return TRUE;
    default: return xPrintPreviewGraphWin::DoMenuCommand(tag, shift, control);
    }
}

BOOLEAN xGraphWin::Close() {
    // Forgets the graphs without deleting them, while the zoom records, which the window owns, are
    // destroyed.
    ClearGraphs(false);
    zooms_.clear();
    return xPrintPreviewGraphWin::Close();
}

void xGraphWin::SizeWindow(int width, int height) {
    xSketchPad* pad = GetSketchPad();
    xPrintWin* area = GetPrintArea();
    if (!pad || !area || pad->GetAreaRect().IsEmpty()) {
        xPrintPreviewGraphWin::SizeWindow(width, height);
        return;
    }
    // Frame and area are read before the base class resizes, as the old width and height are
    // needed for the ratio.
    const CRect before = area->GetFrame();
    CRect a = pad->GetAreaRect();
    xPrintPreviewGraphWin::SizeWindow(width, height);
    const CRect after = area->GetFrame();
    // The selection area keeps its share of the print area.
    const float kx = before.Width() > 0 ? after.Width() / before.Width() : 1;
    const float ky = before.Height() > 0 ? after.Height() / before.Height() : 1;
    // Only the size is scaled; left and top stay put. If the print area grows from 400 to 600, kx
    // is 1.5 and a selection 100 wide becomes 150. An old width or height of zero gives a factor
    // of 1.
    a.right = a.left + a.Width() * kx;
    a.bottom = a.top + a.Height() * ky;
    pad->SetAreaRect(a);
}
