/*
 * Lays survey lines out as a stack of plots on a scrolling page and keeps them in step with window
 * size and display parameters. Plot must come first: it creates the views and sets the page
 * rectangle and horizontal scale that the later steps read. For each line DrawNextSection then
 * takes the graph count as section index, GetPlotFrame turns index and line position into a
 * rectangle, and PlotSection creates the plot, appends it and enlarges the page. Since appending
 * raises the count, the next line lands one place lower. A resize that changes section height
 * starts a timer, and its expiry asks the document to plot the lines again.
 */
#include "graphs/xSectionPlotWin.h"

#include "graphs/xDecayViewer.h"
#include "graphs/xGraph.h"
#include "graphs/xLineDirectionScan.h"
#include "graphs/xPlot.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSketchPad.h"
#include "graphs/xSlidingBar.h"
#include "numeric/xNumStr.h"
#include "powerpp/application.h"
#include "powerpp/draw.h"
#include "powerpp/tdi.h"
#include "surveydata/xMFile.h"
#include "surveydata/xMLine.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace {

// How long a resized window keeps its size before its lines are plotted again.
constexpr long kReplotDelayMs = 300;
// The projections a section page can be laid out in.
bool KnownProjection(std::int32_t code) { return code == 0 || code == 1 || code == 2 || code == 5; }

float SectionsAttr(long attr) { return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, attr)); }

// Rejects zero, negatives, infinities and NaN, so the value can be used as a divisor.
bool PositiveFinite(float v) { return std::isfinite(v) && v > 0; }
} // namespace

// --- construction ----------------------------------------------------------------------------

xSectionPlotWin::xSectionPlotWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs,
                                 WIN_TYPE type, int menubarId)
    : xGraphWin(doc, frame, title, wattrs, type, menubarId) {
    Init();
}

xSectionPlotWin::xSectionPlotWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs,
                                 int menubarId, const CFont& font)
    : xGraphWin(doc, frame, title, wattrs, W_DOC, menubarId) {
    // Starts from a copy of the window's current environment, if there is one, so that only the
    // font differs.
    CEnvironment env = GetEnvironment() ? *GetEnvironment() : CEnvironment();
    env.SetFont(font);
    SetEnvironment(env, FALSE);
    Init();
}

void xSectionPlotWin::Init() {
    SetId(kSectionWindowId);
    AddZoomButtons();
    ComputePixelsPerCm();
}

xSectionPlotWin::~xSectionPlotWin() {
    // A timer still pending from a resize must not outlive the window it was created for.
    if (replotTimer_) xvt_timer_destroy(replotTimer_);
}

void xSectionPlotWin::SizeWindow(int width, int height) {
    const xGraphDisplayParams p = GetDisplayParams();
    // The height is worked out before and after the base class resizes, with the same parameters,
    // so only the window can make a difference. A change of width alone gives equal heights and no
    // replot.
    const float before = p.heightMode == 0 ? HeightFor(0, p.plotsPerScreen) : 0;
    xGraphWin::SizeWindow(width, height);
    const float after = p.heightMode == 0 ? HeightFor(0, p.plotsPerScreen) : 0;
    if (p.heightMode != 0 || graphs_.empty() || !std::isfinite(after) || after == before) return;
    // A drag of the window's edge resizes it many times: the lines are
    // plotted again once it has kept its size for a moment.
    if (replotTimer_) xvt_timer_destroy(replotTimer_);
    replotTimer_ = xvt_timer_create(GetXVTWindow(), kReplotDelayMs);
}

void xSectionPlotWin::DoTimer(long id) {
    if (id == 0 || id != replotTimer_) {
        xGraphWin::DoTimer(id);
        return;
    }
    // Destroyed and zeroed before the document is told, so one settled resize gives one request
    // and a later resize finds no stale id.
    xvt_timer_destroy(replotTimer_);
    replotTimer_ = 0;
    // Not while the document is drawing into the window.
    if (!IsProcessRunning() && !IsClosed() && !graphs_.empty()) TellDocument(kReplotLinesCmd);
}

void xSectionPlotWin::ComputePixelsPerCm() {
    // The screen resolution is in pixels per inch; 96 gives about 37.8 pixels per centimetre.
    hPixelsPerCm_ = SectionsAttr(ATTR_SCREEN_HRES) / 2.54f;
    vPixelsPerCm_ = SectionsAttr(ATTR_SCREEN_VRES) / 2.54f;
}

void xSectionPlotWin::SetDataFile(xMFile* file) {
    file_ = file;
    // The flag is 1 only when the survey extends further in y than in x: 2000 by 3000 gives 1,
    // while a square survey or no file gives 0.
    northSouth_ = file && (file->GetMaxY() - file->GetMinY()) > (file->GetMaxX() - file->GetMinX()) ? 1 : 0;
    value1_ = 1;
    value2_ = 500;
}

CSubview* xSectionPlotWin::GetPlotView() const { return GetSketchPad(); }

// --- display parameters ------------------------------------------------------------------------

xGraphDisplayParams xSectionPlotWin::GetDisplayParams() const {
    // Parameters live in the document if it implements the link, so reading and writing must make
    // the same choice; otherwise ownParams_ serves for both.
    if (auto* link = dynamic_cast<xGraphDocumentLink*>(GetDocument())) return link->GetDisplayParams();
    return ownParams_;
}

void xSectionPlotWin::SetDisplayParams(const xGraphDisplayParams& params) {
    if (auto* link = dynamic_cast<xGraphDocumentLink*>(GetDocument())) link->SetDisplayParams(params);
    else ownParams_ = params;
}

std::int32_t xSectionPlotWin::ScaleDenominator() {
    const std::int32_t n = GetDisplayParams().scaleDenominator;
    // Remembers each positive denominator, so a zero or negative one falls back to the last usable
    // value, at first 50000, and GetPageRect never divides by zero.
    if (n > 0) lastGoodScale_ = n;
    return lastGoodScale_;
}

// --- geometry --------------------------------------------------------------------------------

float xSectionPlotWin::GetSurveyDiagonal() {
    // An unsupported projection shows a note and yields 0, which callers must take as no extent.
    if (!KnownProjection(axisType_.GetCode())) {
        xvt_dm_post_note("Sorry, this type of projection not implemented yet.");
        return 0;
    }
    if (!file_) return 0;
    // The diagonal of the survey's bounding box, the longest distance a line can cover: 3000 by
    // 4000 gives 5000. Doubles keep precision when large co-ordinates are subtracted and squared.
    const double dx = double(file_->GetMaxX()) - file_->GetMinX(), dy = double(file_->GetMaxY()) - file_->GetMinY();
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float xSectionPlotWin::GetHorizontalScale() {
    const float diagonal = GetSurveyDiagonal();
    // Takes off the 100 pixels that Plot adds to the page's right side. A 5000 m diagonal on a 478
    // pixel page gives 378 / 5000, about 0.076 pixels per metre.
    return diagonal > 0 ? (pageRect_.Width() - 100) / diagonal : 0.0f;
}

CRect xSectionPlotWin::GetPageRect() {
    ComputePixelsPerCm();
    // Metres become centimetres, are divided by the map scale and turned into pixels: 5000 m at
    // 1:50000 is 10 cm, or about 378 pixels at 96 per inch.
    const float width = GetSurveyDiagonal() * 100 / static_cast<float>(ScaleDenominator()) * hPixelsPerCm_;
    return CRect(0, 0, width, GetSectionHeight());
}

float xSectionPlotWin::GetAlongLineDistance(xMLine& line, float x, float y) {
    // The point's distance from the survey's minimum corner is the hypotenuse and the line's
    // offset d one leg; the other leg is the result. A point 300 and 400 from the corner with d =
    // 300 gives 400. The absolute value keeps rounding from putting a negative number under the
    // root.
    const double d = xLineDirectionScan::OffsetFromReference(file_, line);
    const double gx = double(x) - (file_ ? file_->GetMinX() : 0), gy = double(y) - (file_ ? file_->GetMinY() : 0);
    return static_cast<float>(std::sqrt(std::fabs(gx * gx + gy * gy - d * d)));
}

float xSectionPlotWin::GetLineStart(xMLine& line) {
    if (!KnownProjection(axisType_.GetCode()) || !file_) return 0;
    const float x0 = line.GetFirstX(), y0 = line.GetFirstY(), x1 = line.GetLastX(), y1 = line.GetLastY();
    const float a = GetAlongLineDistance(line, x0, y0), b = GetAlongLineDistance(line, x1, y1);
    // The nearer end counts as the start, so the direction in which the line was recorded does not
    // matter.
    const float o = b > a ? a : b;
    // The line's own direction: a line along an axis has angle 0 or a right
    // angle, whatever line was measured before it.
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    double angle;
    // Testing dy first gives a line whose two ends coincide the angle 0, and testing dx next
    // avoids a division by zero.
    if (std::fabs(dy) < 1e-10) angle = 0;
    else if (std::fabs(dx) < 1e-10) angle = std::numbers::pi / 2;
    else angle = std::fabs(std::atan(dy / dx));
    const double s = std::sin(angle), c = std::sqrt(std::max(0.0, 1 - s * s));
    const double spanX = (double(file_->GetMaxX()) - file_->GetMinX()) * c;
    const double spanY = (double(file_->GetMaxY()) - file_->GetMinY()) * s;
    // Subtracts the smaller projection of the survey's sides on the line's direction. A line along
    // an axis has a projection of 0, so its start is simply the nearer end's distance. At 45
    // degrees in a 4000 by 3000 survey the base is about 2121, and a nearer end at 2500 starts at
    // about 379.
    const double base = spanX > spanY ? spanY : spanX;
    return static_cast<float>(std::fabs(base - o));
}

float xSectionPlotWin::GetLineEnd(xMLine& line) {
    if (!KnownProjection(axisType_.GetCode()) || !file_) return 0;
    return GetLineStart(line) + line.GetStatValue5();
}

float xSectionPlotWin::HeightFor(std::int32_t mode, float value) {
    const float margin = static_cast<float>(xGraph::VMargin);
    if (!PositiveFinite(value)) return std::numeric_limits<float>::quiet_NaN();
    if (mode == 0) {
        const float h = GetGraphFrameRect().Height() - SectionsAttr(ATTR_CTL_HORZ_SBAR_HEIGHT);
        // Each section takes its height, two margins and 5 pixels, the same step GetPlotFrame
        // stacks by, so the given number of plots fills the visible height exactly.
        return h / value - 2 * margin - 5;
    }
    // Depth in metres at scale 1:value: 300 m at 1:5000 is 6 cm, about 227 pixels at 96 per inch.
    return GetMaxDepth() * 100 * vPixelsPerCm_ / value;
}

bool xSectionPlotWin::AskSectionValue(std::int32_t mode, float current, float& answer) {
    RWCString text = "Program is unable to plot correctly because height of one or more sections is too small. ";
    text += mode == 0 ? "Please decrease value of <Plots per screen> in parameter dialog."
                      : "Please decrease value of <Vertical Scale> in parameter dialog.";
    char value[64];
    // The current value is also the prompt's default; 5000 appears as 5.00e+03, a form strtof
    // reads back.
    std::snprintf(value, sizeof value, "%5.2e", static_cast<double>(current));
    text += "\nCurrent=";
    text += value;
    text += mode == 0 ? "   Recommended from 1 to 3." : "   Recommended 5000 (for 300m depth).";
    for (;;) {
        char buf[128] = {};
        if (!xvt_dm_post_string_prompt(text.data(), value, buf, sizeof buf)) return false;
        // Only a whole positive finite number is taken; anything else asks again.
        char* end = nullptr;
        const float v = std::strtof(buf, &end);
        while (end && *end == ' ') ++end;
        // At least one number must be read and nothing but spaces may follow: "3 " is taken, "3x"
        // and "inf" ask again.
        if (end != buf && end && *end == '\0' && PositiveFinite(v)) {
            answer = v;
            return true;
        }
    }
}

float xSectionPlotWin::GetSectionHeight() {
    // Works on a copy of the parameters; a height below 10 pixels opens a prompt, so any caller
    // may wait for the user here. Modes other than 0 and 1 have a fixed height of 200.
    xGraphDisplayParams p = GetDisplayParams();
    const std::int32_t mode = p.heightMode;
    if (mode != 0 && mode != 1) return 200;
    for (;;) {
        // A reference into the copy, so the answer assigned below is what SetDisplayParams stores;
        // the loop then tests the new height in turn.
        float& value = mode == 0 ? p.plotsPerScreen : p.verticalScale;
        const float h = HeightFor(mode, value);
        if (std::isfinite(h) && h >= 10) return h;
        float answer = 0;
        if (!AskSectionValue(mode, value, answer)) {
            // Cancelled: the stored value stays, and so does its small
            // height; a value that gives no height at all gives none.
            return std::isfinite(h) ? h : 0.0f;
        }
        value = answer;
        SetDisplayParams(p);
    }
}

CRect xSectionPlotWin::GetPlotFrame(xMLine& line) {
    const float margin = static_cast<float>(xGraph::HMargin), vMargin = static_cast<float>(xGraph::VMargin);
    const float left0 = pageRect_.left + margin + 5;
    hScale_ = GetHorizontalScale();
    float start = GetLineStartPixels(line), end = GetLineEndPixels(line);
    // A zoomed line is placed by its zoom record instead of its survey position.
    if (const xGraphZoomRecord* z = FindZoomRecord(line.GetLineNumber())) {
        CRect visible;
        if (xPrintWin* area = GetPrintArea(); area && GetSketchPad()) {
            visible = area->GetGlobalFrame();
            const CRect pad = GetSketchPad()->GetGlobalFrame();
            // Shifts the visible area into the sketch pad's co-ordinates.
            visible.Translate(-pad.left, -pad.top);
        }
        if (!KnownProjection(axisType_.GetCode())) {
            start = 0;
            end = visible.right;
        } else {
            const CRect& g = z->GetGraphFrame();
            const CRect& zoom = z->GetPadRect();
            const float factor = zoom.Width() > 0 ? (visible.Width() - vMargin - 5) / zoom.Width() : 1;
            // The gap between the zoom rectangle's left edge and the plot's start, enlarged by the
            // factor: 60 pixels at factor 4 start the section at 240. A plot beginning left of the
            // rectangle starts at 0; the end is treated likewise from the right.
            start = std::max(0.0f, g.left + vMargin + 5 - zoom.left) * factor;
            end = visible.right + std::min(0.0f, g.right - vMargin - 5 - zoom.right) * factor;
        }
    }
    // Mirrors the section across the page: on a page 500 wide, 100 to 300 becomes 200 to 400.
    // Start and end swap roles so that start stays the smaller.
    if (reversed_) {
        const float w = pageRect_.Width();
        const float s = w - end, e = w - start;
        start = s;
        end = e;
    }
    // Kept without the left margin, for SetPlotFrame to scroll the first section into view.
    if (sectionIndex_ == 0) firstStart_ = start;
    start += left0;
    end += left0;
    const float height = GetSectionHeight();
    // The current height is applied to all sections above as well, so the stack is even only while
    // the height stays the same between calls.
    const float top = pageRect_.top + vMargin + 5 + static_cast<float>(sectionIndex_) * (2 * vMargin + height + 5);
    return CRect(start, top, end, top + height);
}

// --- the page --------------------------------------------------------------------------------

void xSectionPlotWin::Plot() {
    hScroll_ = 1;
    vScroll_ = 1;
    SetZoomAllowed(1);
    // Old graphs go before the views are created anew; the view pointers are fetched only
    // afterwards.
    ClearGraphs(true);
    CreateViews();
    xPrintWin* area = GetPrintArea();
    xSketchPad* pad = GetSketchPad();
    if (!area || !pad) return;
    area->SetAdjustedDrawing(1);
    pageRect_ = GetPageRect();
    // Must precede the GetHorizontalScale call below, which subtracts these 100 pixels again.
    pageRect_.right += 100;
    pageRect_.bottom += 20;
    // Set on the first plot only; later calls keep it, and with it the vertical scroll step of one
    // section.
    if (firstHeight_ == 0) firstHeight_ = GetSectionHeight();
    const float vMargin = static_cast<float>(xGraph::VMargin);
    area->SetHIncrements(50, 200);
    area->SetVIncrements(50, firstHeight_ + 2 * vMargin + 5);
    CRect visible = area->GetClippedFrame();
    visible.Inflate(-2, -2);
    pad->SetAreaRect(visible);
    pad->SetCommand(kSketchDoneCmd);
    pad->SetSketchEverywhere(1);
    pad->SetBandMode(kXBand);
    hScale_ = GetHorizontalScale();
    pad->SetXScale(hScale_);
}

void xSectionPlotWin::SetPlotFrame(const CRect& r) {
    xPrintWin* area = GetPrintArea();
    if (!area) return;
    area->EnlargeToFit(r);
    if (xSketchPad* pad = GetSketchPad()) {
        // The pad must cover both the visible area and the whole virtual page, so it takes the
        // union of the two.
        const CRect local = area->GetLocalFrame(), v = area->GetVirtualFrame();
        CRect u(std::min(local.left, v.left), std::min(local.top, v.top), std::max(local.right, v.right),
                std::max(local.bottom, v.bottom));
        // The pad lies where the page scrolled to.
        if (const CPoint* o = area->GetAppliedOrigin()) u.Translate(o->x, o->y);
        pad->Size(u);
    }
    area->ScrollViews(CPoint(-firstStart_, 0));
}

void xSectionPlotWin::EnableTrackingAll(std::int16_t flag) {
    for (xGraph* g : graphs_) g->EnableTracking(flag);
}

CRect xSectionPlotWin::GraphFrameInWindow() const {
    CRect r = GetGraphFrameRect();
    r.Translate(GetContentBox().left, GetContentBox().top);
    return r;
}

CRect xSectionPlotWin::GetSectionFrame(xGraph* graph) const {
    if (!graph) return CRect();
    CRect f = graph->GetClippedFrame();
    f.Inflate(10, 10);
    CRect g = GraphFrameInWindow();
    if (!vScroll_) g.right -= SectionsAttr(ATTR_CTL_VERT_SBAR_WIDTH);
    // Cutting to the graph frame keeps a section's redraw off the rest of the window; a section
    // scrolled out of view gives an empty rectangle, which RedrawSection ignores.
    return f.Intersect(g);
}

void xSectionPlotWin::RedrawSection(xGraph* graph) {
    if (!graph) return;
    const CRect f = GetSectionFrame(graph);
    if (!f.IsEmpty()) InvalidateLocal(f);
}

void xSectionPlotWin::RedrawGraphFrame() {
    if (GetSketchPad()) InvalidateLocal(GraphFrameInWindow());
    else if (GetPrintArea()) GetPrintArea()->Invalidate();
    else Invalidate();
}

void xSectionPlotWin::DeleteViews() {
    xPrintWin* area = printArea_;
    // The members are cleared before anything is deleted, so code reached on the way finds no
    // views instead of dying ones.
    printArea_ = nullptr;
    sketchPad_ = nullptr;
    ClearGraphs(false);
    delete area;
}

void xSectionPlotWin::RelayoutViews() {
    // The graphs are removed, not moved, so the lines have to be drawn again after a relayout.
    ClearGraphs(true);
    const CRect g = GetGraphFrameRect();
    if (xSketchPad* pad = GetSketchPad()) {
        CRect r;
        if (xPrintWin* area = GetPrintArea()) {
            r = area->GetLocalFrame();
            if (vScroll_) r.right -= SectionsAttr(ATTR_CTL_VERT_SBAR_WIDTH);
            if (hScroll_) r.bottom -= SectionsAttr(ATTR_CTL_HORZ_SBAR_HEIGHT);
        } else {
            r = g;
        }
        r.Inflate(-2, -2);
        pad->Size(r);
        CRect limit = GraphFrameInWindow();
        limit.Inflate(-2, -2);
        CRect visible = pad->GetClippedFrame();
        visible.Inflate(-2, -2);
        pad->SetAreaRect(limit.Intersect(visible));
    }
    // Shrinks the page back to one screen; SetPlotFrame enlarges it again as sections arrive.
    if (xPrintWin* area = GetPrintArea()) area->SetVirtualFrame(g.Width() - 1, g.Height() - 1);
}

// --- sections --------------------------------------------------------------------------------

xPlot* xSectionPlotWin::PlotSection(const CRect& frame, xMLine& line, std::int32_t firstItem, std::int32_t lastItem,
                                    float vStart, float vEnd, const RWCString& title) {
    if (xSketchPad* pad = GetSketchPad()) {
        const CRect pf = pad->GetFrame();
        // The pad only ever grows here, so sections already drawn stay on it.
        pad->Size(CRect(pf.left, pf.top, std::max(frame.right, pf.Width()), std::max(frame.bottom, pf.Height())));
    }
    const xGraphDisplayParams p = GetDisplayParams();
    // An interval of 0 stands for automatic labelling.
    const float hInterval = spareFlags_[0] ? 0.0f : static_cast<float>(p.horizontalInterval);
    const float vInterval = spareFlags_[1] ? 0.0f : static_cast<float>(p.verticalInterval);
    float hStart = 0, hEnd = 0;
    GetSampleRange(line, hStart, hEnd);
    // The items may come in either order; CreatePlot gets the lower one first.
    xPlot* plot = CreatePlot(line, GetFirstSample(), GetLastSample(), std::min(firstItem, lastItem),
                             std::max(firstItem, lastItem), frame, title, hStart, hEnd, vStart, vEnd, hInterval,
                             vInterval);
    if (plot) {
        plot->SetMouseCommand(kSectionClickCmd);
        plot->EnableTracking(0);
        AppendGraph(plot);
        // The id carries the line number, which ShowDecays reads back to find the line in the raw
        // data.
        plot->SetId(line.GetLineNumber());
        if (vertLog_) plot->SetYScaleTypeAll(kLogScale);
        SetPlotFrame(plot->GetFrame());
        RedrawSection(plot);
    }
    SetStatusInfo("1:" + RWCString(std::to_string(ScaleDenominator())));
    return plot;
}

CRect xSectionPlotWin::DrawSection(xMLine& line, const CRect& frame, xMLine*, std::int32_t firstItem,
                                   std::int32_t lastItem, float vStart, float vEnd, const RWCString& suffix) {
    const RWCString title = "LINE " + line.GetLineNumberText();
    SetStatusText("Status: Drawing " + title);
    // Taken before the plot is appended, so it is this section's place counted from 0.
    sectionIndex_ = GetGraphCount();
    CRect r = frame;
    PlotSection(r, line, firstItem, lastItem, vStart, vEnd, title + suffix);
    const float h = static_cast<float>(xGraph::HMargin), v = static_cast<float>(xGraph::VMargin) + 5;
    // Returns the frame with its margins, also when no plot could be made.
    r = CRect(r.left - h, r.top - v, r.right + h, r.bottom + v);
    SetStatusText("Status: Done");
    return r;
}

CRect xSectionPlotWin::DrawNextSection(xMLine& line, const CRect&, std::int32_t firstItem, std::int32_t lastItem,
                                       float vStart, float vEnd, const RWCString& suffix) {
    // Must be set before GetPlotFrame runs, which stacks by this index; the frame passed in is
    // ignored.
    sectionIndex_ = GetGraphCount();
    return DrawSection(line, GetPlotFrame(line), nullptr, firstItem, lastItem, vStart, vEnd, suffix);
}

CRect xSectionPlotWin::GetNextSectionFrame(xMLine& line) {
    sectionIndex_ = GetGraphCount();
    return GetPlotFrame(line);
}

void xSectionPlotWin::Replot() {
    // Only the scale type of the existing plots changes; their frames and data ranges are kept.
    for (xGraph* g : graphs_) g->SetYScaleTypeAll(vertLog_ ? kLogScale : kLinearScale);
    RedrawGraphFrame();
}

void xSectionPlotWin::ShowDecays(xGraph* graph) {
    if (!graph) return;
    auto* link = dynamic_cast<xGraphDocumentLink*>(GetDocument());
    xMFile* raw = link ? link->OpenRawDataFile() : nullptr;
    if (!raw) return;
    CApplication* app = CApplication::GetApplication();
    CDocument* taskDoc = app ? app->GetTaskDocument() : nullptr;
    xDecayViewer* viewer = nullptr;
    try {
        viewer = new xDecayViewer(taskDoc, CRect(100, 100, 500, 700), "", 131, W_DOC, 9001);
    } catch (const std::bad_alloc&) {
        // The raw file is still this method's to free until it is handed to the data source.
        delete raw;
        return;
    }
    viewer->CreateSplitter(1);
    viewer->SetProfileAxis(axisType_);
    viewer->SetShowCursor(1);
    // The viewer goes when this window closes.
    CTdiConnection toViewer(this, viewer);

    auto* source = new xAnmDecayData();
    source->SetFrequencyDomain(link->IsFrequencyDomain() ? 1 : 0);
    source->SetDataFile(raw, 0);
    // Reads the section's line from the raw file, using the graph's id as line number, before the
    // viewer gets the source and its title.
    source->ReadLine(static_cast<std::int32_t>(graph->GetId()));
    source->SetSplitterIndex(0);
    source->SetPaneIndex(0);
    viewer->AddDataSource(source);
    viewer->SetTitle("Line " + RWCString(std::to_string(source->GetLineNumber())));

    // The viewer takes over the section's row range and horizontal limits, so both show the same
    // stretch of the line.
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
    // Ties the bar on the section to the viewer, so that moving it can choose the decay shown.
    viewer->ConnectTo(bar);
    bar->SetValuePlacement(1);
    bar->SetValueFormat("%g");
    bar->SetTitle(RWCString(axisType_.data()));
    bar->SetTextColor(COLOR_BLACK);
    bar->SetTextOffset(CPoint(0, 12));
    bar->Invalidate();

    // The viewer opens at the sample under the section's cursor.
    viewer->SetSample(graph->GetCursorPoint().GetX());
    if (xPrintWin* area = GetPrintArea()) area->SetThumbTracking(TRUE);
}

// --- commands --------------------------------------------------------------------------------

BOOLEAN xSectionPlotWin::DoCommand(long command, void* data) {
    switch (command) {
    case kDisplayOptionsCmd: {
        const xGraphDisplayParams p = GetDisplayParams();
        for (xGraph* g : graphs_) {
            auto label = [](xAxis* a, float interval) {
                if (!a) return;
                a->SetInterval(interval);
                // The old annotation is dropped before the axis is arranged, so labels of the
                // former interval do not stay.
                a->SetAnnotation(nullptr);
                a->Arrange(3);
            };
            label(g->GetXAxis(), static_cast<float>(p.horizontalInterval));
            label(g->GetYAxis(), static_cast<float>(p.verticalInterval));
        }
        RedrawGraphFrame();
        return TRUE;
    }
    case kRelayoutCmd: RelayoutViews(); return TRUE;
    case kSectionClickCmd: {
        auto* sender = static_cast<CView*>(data);
        if (!sender) return TRUE;
        const CRect s = sender->GetClippedFrame();
        for (xGraph* g : graphs_) {
            // The sender is matched by overlapping frames, not by pointer. Sections with their
            // read-out off are passed over, a shared edge is not an overlap, and the first match
            // ends the search, so one click opens one viewer at most.
            if (!g->IsTracking()) continue;
            const CRect o = g->GetClippedFrame().Intersect(s);
            if (o.Width() > 0 && o.Height() > 0) {
                ShowDecays(g);
                break;
            }
        }
        return TRUE;
    }
    // Swallowed here, so the base class does not see these two.
    case 20002:
    case 20003: return TRUE;
    default: return xGraphWin::DoCommand(command, data);
    }
}

BOOLEAN xSectionPlotWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    // Reset on every menu command, including the one ignored on the next line.
    stop_ = 0;
    if (tag == 20003) return TRUE;
    return xGraphWin::DoMenuCommand(tag, shift, control);
}

BOOLEAN xSectionPlotWin::Close() {
    // Raised before the base class starts closing, so whatever reads the flag during the close
    // finds it set.
    SetStopFlag(1);
    return xGraphWin::Close();
}
