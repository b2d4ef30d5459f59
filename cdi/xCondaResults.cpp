// The CDI process on screen: the result windows (discrete and layered
// images, conductance and fitted-depth graphs) drawn line by line from the
// result file, the profile graphs under each section, the window commands,
// and the output that the last closed window writes.
#include "cdi/xCondaPrs.h"

#include "cdi/xCondRangeWin.h"
#include "cdi/xCondSectionWin.h"
#include "core/xEventPump.h"
#include "core/xException.h"
#include "core/xReport.h"
#include "graphs/xColorList.h"
#include "graphs/xGraph.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xLineDirectionScan.h"
#include "graphs/xPlot.h"
#include "numeric/xNumStr.h"
#include "powerpp/application.h"
#include "rw/collstr.h"
#include "shell/project/xProject.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"
#include "ui/xFloatNotifier.h"
#include "ui/xLayoutView.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <string>

namespace {

// Bits 4 to 14 of the graph selection choose the profile graphs stacked under a section, while
// bits 0 to 3 choose the result windows themselves. A selection of 0x25 therefore means windows 1
// and 4 with the topography and altitude profile (0x20).
constexpr std::uint32_t kProfileBits = 0x7ff0;
constexpr CRect kNoRect;

// Types other than 1 and 2, unknown ones included, are labelled "Exponent".
RWCString BasisName(std::int32_t type) {
    switch (type) {
    case 1: return "ThinSheet";
    case 2: return "HalfSpace";
    default: return "Exponent";
    }
}

} // namespace

// --- window bookkeeping ------------------------------------------------------------

void xCondaPrs::RemoveWindow(CWindow* w) {
    // The id is taken before the base class handles the removal, because w is not touched again
    // after that call.
    const long id = w ? w->GetId() : 0;
    const bool result = id == 1 || id == 2 || id == 4 || id == 8;
    xSurveyPrs::RemoveWindow(w);
    // The window's share of the file and lines is dropped after the window has left the process.
    // Windows drawn together hold the same Shown, so its data is freed when the last of them lets
    // go.
    if (result) shown_.erase(id);
    // The output waits for the last result window of a drawn pass.
    if (result && GetOpenResultWindows() == 0 && outputPending_) {
        // The flag goes down before the output is written, so that events handled during
        // SaveOutput cannot bring about a second write.
        outputPending_ = false;
        SaveOutput();
    }
}

// A result window's id equals its selection bit, so bits 5 keeps windows 1 and 4 and closes 2 and
// 8. If this takes away the last result window while the output is pending, RemoveWindow writes
// that output.
void xCondaPrs::CloseUnselectedWindows(std::uint32_t bits) {
    for (std::uint32_t bit : {1u, 2u, 4u, 8u})
        if (!(bits & bit))
            if (CWindow* w = FindWindow(static_cast<long>(bit))) w->Close();
}

// DrawResults calls this after reading the file header and before opening the windows: the
// conductance range needs the file's column maxima, and the colour map takes the conductivity
// limits set here.
void xCondaPrs::UpdateRanges() {
    const xCondaRecord& r = Record();
    // A count of 0 is treated as 1, so low and high then both come from element 1, which must
    // exist.
    const std::int32_t n = std::max<std::int32_t>(1, r.nConductivities);
    condLow_ = r.conductivities(1);
    condHigh_ = r.conductivities(n);
    // In cross-component mode the colours stand for class numbers, so the range is 1 to n instead
    // of conductivities in mS/m.
    if (GetCDIMode() == 3) {
        colourLow_ = 1.0f;
        colourHigh_ = static_cast<float>(n);
    } else {
        colourLow_ = condLow_;
        colourHigh_ = condHigh_;
    }
    // The value stays 0 when no file is being drawn or when the file has no column 10; otherwise
    // it is the larger maximum of columns 9 and 10.
    conductanceHigh_ = 0.0f;
    if (shownFile_) {
        const FloatArray& mx = shownFile_->GetColumnMaxima();
        if (shownFile_->GetColumnMinima().IsValidIndex(10) && mx.IsValidIndex(10))
            conductanceHigh_ = std::max(mx(9), mx(10));
    }
}

CRect xCondaPrs::PlaceResultWindow() const {
    // Windows cascade by the number already open: with two open, k is 3, so the next one lies 15
    // units from the left and three title heights below the frame height. The size stays 608 by
    // 418.
    const float k = static_cast<float>(GetNumWindows() + 1);
    const float t = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_HEIGHT));
    const float h = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT));
    const CPoint at(5 * k, t + h * k);
    return CRect(at.x, at.y, at.x + 608, at.y + 418);
}

// --- the windows --------------------------------------------------------------------

xCondSectionWin* xCondaPrs::OpenImageWindow(long id) {
    auto* w = dynamic_cast<xCondSectionWin*>(FindWindow(id));
    // After a stop request no new window is made. The result may then be null, which
    // AttachWindowData and the line drawing accept.
    if (IsStopRequested()) return w;
    const xCondaRecord& r = Record();
    const bool cross = GetCDIMode() == 3;
    if (!w) {
        try {
            w = new xCondSectionWin(this, PlaceResultWindow(), "", 129, W_DOC, 9001);
        } catch (const std::exception&) {
            // A constructor that throws is treated like a null window: the user gets a warning and
            // the other selected windows are still drawn.
            w = nullptr;
        }
        if (!w) {
            kst::ReportWarning("%s", id == 1 ? "CDI WARNING: Cann't create CDI window."
                                             : "CDI WARNING: Failed to open 2Layer CDI Window.");
            return nullptr;
        }
        w->SetLayout(1, 0, 0, 1, 65, 5, 5);
        // The id ties the window to its selection bit. Drawing, closing and redraw commands look
        // the window up by this id each time rather than keeping a pointer.
        w->SetId(id);
        w->SetTitle(id == 1 ? RWCString("Discrete CDI") : NumberToWord(r.layers) + " Layer CDI");
        w->AddVertScaleMenu("V axis");
        w->DisableVertScaleMenu(0);
        // The depth axis takes its log setting from the record at creation, so drawing into a
        // window that is already open does not put the record's choice back.
        if (id == 1) w->SetVertLogScale(r.flag2 ? 1 : 0, 0);
        w->AddZScaleMenu("Color");
        w->SetStatusInfo(RWCString("1:") + RWCString(std::to_string(r.horizontalScale)));
    }
    if (id == 1) w->SetProfileAxisType(xProfileAxisType(r.xAxisColumn));
    // The heading follows the mode of this drawing: a window left open from
    // a cross-component analysis shows a plain CDI next.
    if (id == 1)
        w->SetWindowTitle(cross ? "CrossComponent Analysis" : "Discrete Conductivity-Depth Image");
    else
        w->SetWindowTitle(cross ? "CDI-Layered CrossComponent Analysis" : "CDI-Layered Structure Approximation");
    // These settings are made again at each opening because a reused window may come from the
    // other mode. A plain CDI needs logarithmic colours and must drop the colour map of an earlier
    // cross-component drawing.
    if (!cross) {
        w->SetZLogScale(1, 0);
        w->SetColorMap(nullptr);
        if (id == 1) w->SetConductorsInAir(r.conductorsInAir == 1 ? 1 : 0);
    } else {
        w->SetZLogScale(0, 0);
        auto* crs = dynamic_cast<xMCondCross*>(shownFile_.get());
        // The source count falls back to 1 when the file is not a cross-component one, so the map
        // has at least one row of colours.
        const int sources = crs ? std::max(1, crs->GetNumberOfSources()) : 1;
        auto* map = new xColorMap(sources, std::max<std::int32_t>(1, r.nConductivities));
        map->SetLow(condLow_);
        map->SetHigh(condHigh_);
        map->SetName(crs ? crs->GetSourceName() : RWCString());
        w->SetColorMap(map);
        if (id == 1) w->DisableZScaleMenu(0);
    }
    return w;
}

xSectionPlotWin* xCondaPrs::OpenGraphWindow(long id) {
    auto* w = dynamic_cast<xSectionPlotWin*>(FindWindow(id));
    // A graph window that is already open is returned as it is, since its titles, legend and
    // scales do not depend on the CDI mode.
    if (w || IsStopRequested()) return w;
    const xCondaRecord& r = Record();
    try {
        w = new xSectionPlotWin(this, PlaceResultWindow(), "", 129, W_DOC, 9001);
    } catch (const std::exception&) {
        w = nullptr;
    }
    if (!w) {
        kst::ReportWarning("%s", id == 4 ? "CDI WARNING: Failed to open Cond.Graph Window."
                                         : "CDI WARNING: Cann't create Fitted Depth window.");
        return nullptr;
    }
    w->SetLayout(1, 0, 0, 1, 65, 5, 5);
    w->SetId(id);
    w->AddVertScaleMenu("V scale ");
    if (id == 4) {
        w->SetVertLogScale(1, 0);
        w->SetTitle("Conductance Graphs");
        w->SetWindowTitle("Apparent surface conductance (ASC) & Thin sheet conductance (TSC)");
        w->SetAutoVertAnnotation(1);
    } else {
        w->SetVertLogScale(0, 0);
        w->SetTitle("Fitted Depth Graph");
        // A fitted depth of 0 counts as missing here, in addition to the -32767 that DrawResults
        // sets on the lines.
        w->SetMissingValue2(0.0f);
    }
    w->SetStatusInfo(RWCString("1:") + RWCString(std::to_string(r.horizontalScale)));
    w->AddTextLine("Legend ", TRUE);
    // The line takes its place below the buttons.
    if (xLayoutView* bar = w->GetToolbar()) bar->Arrange();
    if (CSubview* view = w->GetPlotView()) {
        // No pointer to the legend is kept; KeepLegendInView finds it again among the plot view's
        // subviews.
        auto* legend = new xGraphLegend(view, CPoint(0, 0));
        legend->SetEntries(id == 4 ? std::vector<RWCString>{"TSC", "ASC"} : std::vector<RWCString>{"Depth"});
    }
    return w;
}

namespace {

// The legend of a graph window sits at the top-left of the page as it is
// scrolled: scrolling to the first section moves the plot view left, and a
// legend left at the view's (0, 0) would lie off the visible page.
void KeepLegendInView(xSectionPlotWin* w) {
    CSubview* view = w ? w->GetPlotView() : nullptr;
    if (!view) return;
    const CRect& pad = view->GetFrame();
    // A view scrolled by 300 has a left edge of -300, so the visible page begins at x = 300 inside
    // the view. SetOrigin is given the difference from the legend's present place: a legend at 100
    // is passed 200, and one already at 300 is passed 0.
    const float x = std::max(0.0f, -pad.left), y = std::max(0.0f, -pad.top);
    for (CView* v : view->GetSubviews())
        if (auto* legend = dynamic_cast<xGraphLegend*>(v)) {
            const CRect& f = legend->GetFrame();
            legend->SetOrigin(CPoint(x - f.left, y - f.top));
        }
}

} // namespace

// Readies a window for a new drawing: it is marked as busy, pointed at the current file and
// emptied of old sections. FinishWindows takes the busy mark off again once the lines are drawn.
void xCondaPrs::AttachWindowData(xSectionPlotWin* w) {
    if (!w || !shownFile_) return;
    w->SetProcessRunning(1);
    w->SetDataFile(shownFile_.get());
    w->Plot();
    if (auto* c = dynamic_cast<xCondSectionWin*>(w)) c->ClearSections();
    w->Invalidate();
}

// --- one line into each window -----------------------------------------------------

CRect xCondaPrs::DrawImageLine(long id, xMLine& line) {
    // The window is looked up for each line because events run between lines and the user may have
    // closed it. An empty rectangle is then returned and the drawing goes on with the other
    // windows.
    auto* w = dynamic_cast<xCondSectionWin*>(FindWindow(id));
    if (!w || IsStopRequested() || !shownFile_) return kNoRect;
    const xCondaRecord& r = Record();
    const bool cross = GetCDIMode() == 3;
    w->SetReversed(r.reverseDrawing);
    w->SetProfileAxisType(xProfileAxisType(r.xAxisColumn));
    RWCString suffix;
    float lo = colourLow_, hi = colourHigh_;
    if (!cross) {
        w->SetDrawTopography(r.topography ? 1 : 0);
        w->SetDrawAltitude(r.altitude ? 1 : 0);
        if (id == 1) {
            w->DisableZScaleMenu(0);
            w->SetZLogScale(1, 0);
        }
        // For basis type 2 with a background the discrete window's suffix reads
        // "(CDI-HalfSpace:BG)"; without a background nothing follows the colon.
        suffix = RWCString(id == 1 ? "(CDI-" : "(Layered CDI-") + BasisName(shownFile_->GetBasisType()) + ":" +
                 (shownFile_->IsBackground() ? "BG" : "") + ")";
        lo = condLow_;
        hi = condHigh_;
    } else {
        w->SetDrawTopography(0);
        w->SetDrawAltitude(0);
        // Linear colour classes; setting the scale enables its menu (the
        // menu itself was added once, with the window).
        if (id == 1) w->SetZLogScale(0, 0);
        auto* crs = dynamic_cast<xMCondCross*>(shownFile_.get());
        const int k = crs ? std::max(1, crs->GetNumberOfSources()) : 1;
        suffix = RWCString(id == 1 ? "(CrossComp-" : "(Layered CrossComp-") + (crs ? crs->GetSourceName() : "") + ")";
        lo = colourLow_;
        hi = 1.0f;
        // A cross-component colour class stands for one combination of conductivities over all
        // sources, so the upper end is the count raised to the number of sources. Two sources with
        // 10 conductivities give classes 1 to 100.
        for (int i = 0; i < k; ++i) hi *= static_cast<float>(std::max<std::int32_t>(1, r.nConductivities));
    }
    const std::int32_t block = id == 1 ? 0 : 1;
    // Block 0 holds the discrete image and block 1 the layered one, each with one column per
    // depth. A block starting at column 20 with 30 depths is drawn from columns 20 to 49.
    const std::int32_t first = shownFile_->GetBlockStart(block);
    CRect drawn = w->DrawNextSection(line, CRect(), first, first + shownFile_->GetNumDepths() - 1, lo, hi, suffix);
    if (r.graphSelection & kProfileBits) {
        w->SetVertLogScale(w->IsVerticalLog(), 0);
        drawn = drawn.Union(DrawProfiles(w, line));
    }
    return drawn;
}

CRect xCondaPrs::DrawGraphLine(long id, xMLine& line) {
    auto* w = dynamic_cast<xSectionPlotWin*>(FindWindow(id));
    if (!w || IsStopRequested()) return kNoRect;
    const xCondaRecord& r = Record();
    w->SetReversed(r.reverseDrawing);
    w->SetProfileAxisType(xProfileAxisType(r.xAxisColumn));
    CRect drawn;
    // A section's vertical range runs from its top to its bottom: every graph
    // here puts the high end of its value range on top.
    if (id == 4) {
        drawn = w->DrawNextSection(line, CRect(), 9, 10, conductanceHigh_, 0.0f, "(Conductance (S))");
    } else {
        // The range is passed top first: with a maximum depth of 300 it runs from 50 down to -300,
        // so depths are plotted as negative values with some room above zero.
        drawn = w->DrawNextSection(line, CRect(), 11, 11, 50.0f, -static_cast<float>(r.maxDepth),
                                   "(Fitted depth (m))");
        if (xGraph* g = w->GetGraph(0))
            if (xAxis* a = g->GetYAxis()) a->SetTitleAndDraw("metres");
    }
    // The profiles come after the main section, because each one asks for the next free frame and
    // so lands below what was drawn before.
    const CRect all = drawn.Union(DrawProfiles(w, line));
    KeepLegendInView(w);
    return all;
}

// --- profile graphs -------------------------------------------------------------------

CRect xCondaPrs::DrawProfile(xSectionPlotWin* w, xMLine& line, std::int32_t c1, std::int32_t c2, float lo, float hi,
                             const RWCString& suffix, const char* axisTitle) {
    const CRect frame = w->GetNextSectionFrame(line);
    // The qualified call bypasses any override in the window's own class, so a profile inside an
    // image window is drawn as curves rather than as a depth image. High is passed before low
    // because the vertical range runs from top to bottom.
    const CRect drawn = w->xSectionPlotWin::DrawSection(line, frame, nullptr, c1, c2, hi, lo, suffix);
    // A null title leaves the axis as DrawSection made it. Graph 0 is taken as the one just drawn.
    if (axisTitle)
        if (xGraph* g = w->GetGraph(0))
            if (xAxis* a = g->GetYAxis()) a->SetTitleAndDraw(axisTitle);
    return drawn;
}

// Draws the selected profiles of one line under its section and returns the area they cover
// together. Each takes the next free frame, so the order of the tests below is the order of the
// profiles on the page.
CRect xCondaPrs::DrawProfiles(xSectionPlotWin* w, xMLine& line) {
    if (!w || IsStopRequested()) return kNoRect;
    const xCondaRecord& r = Record();
    w->SetProfileAxisType(xProfileAxisType(r.xAxisColumn));
    const std::uint32_t g = r.graphSelection;
    const FloatArray& mn = line.GetColumnMinima();
    const FloatArray& mx = line.GetColumnMaxima();
    // Columns without stored extremes count as 0, so a file with fewer columns does not cause a
    // read outside the arrays.
    auto lowOf = [&](std::int32_t c) { return mn.IsValidIndex(c) ? mn(c) : 0.0f; };
    auto highOf = [&](std::int32_t c) { return mx.IsValidIndex(c) ? mx(c) : 0.0f; };
    CRect all;
    if (g & 0x10) all = all.Union(DrawRawDataProfiles(w, line));
    // Both curves share one scale. With topography from 100 to 120 and altitude from 25 to 30 the
    // axis runs from 25 to 121; the added 1 keeps the range open when the values are constant.
    if (g & 0x20)
        all = all.Union(DrawProfile(w, line, 3, 4, std::min(lowOf(3), lowOf(4)), 1 + std::max(highOf(3), highOf(4)),
                                     " (Topography[blue] & Altitude[red]  (m))", "metres"));
    if (g & 0x40) all = all.Union(DrawProfile(w, line, 6, 6, lowOf(6), 1 + highOf(6), " (Fitted Error(%))", "%"));
    if (g & 0x80) all = all.Union(DrawProfile(w, line, 7, 7, lowOf(7), highOf(7), " (Resistive Limit)", nullptr));
    if (g & 0x100) all = all.Union(DrawProfile(w, line, 8, 8, lowOf(8), highOf(8), " (Inductive Limit)", nullptr));
    // A constant column would give a range of no height, so it is widened by half a unit each way:
    // a column that is 2 throughout is drawn from 1.5 to 2.5.
    auto flat = [&](std::int32_t c, const char* suffix) {
        float lo = lowOf(c), hi = highOf(c);
        if (lo == hi) {
            lo -= 0.5f;
            hi += 0.5f;
        }
        return DrawProfile(w, line, c, c, lo, hi, suffix, nullptr);
    };
    if (g & 0x200) all = all.Union(flat(12, " (Magnetic Susceptibility)"));
    if (g & 0x400) all = all.Union(flat(14, " (Permittivity)"));
    if (g & 0x7800) all = all.Union(DrawUserItems(w, line));
    return all;
}

// Returns one shared raw line per line number for the current drawing, so the raw data and user
// item profiles of several windows do not each read it. It gives null outside DrawResults, when no
// raw file could be opened, and when the raw file lacks the line.
xMLine* xCondaPrs::KeptRawLine(std::int32_t number) {
    if (!raw_ || !drawing_) return nullptr;
    // The list holds result lines as well as raw ones, and both can carry the same number;
    // comparing the owning file tells them apart.
    for (const auto& l : drawing_->lines)
        if (l->GetMData() == raw_.get() && l->GetLineNumber() == number) return l.get();
    auto line = std::make_shared<xMLine>(raw_.get());
    if (!raw_->FindLine(number, *line)) return nullptr;
    // Sections read their line again whenever they are redrawn, so it must live as long as the
    // windows' Shown and not just for this call.
    drawing_->lines.push_back(line);
    return line.get();
}

CRect xCondaPrs::DrawRawDataProfiles(xSectionPlotWin* w, xMLine& line) {
    xMLine* kept = KeptRawLine(line.GetLineNumber());
    if (!kept) return kNoRect;
    xMLine& rawLine = *kept;
    // The descriptor supplies axis titles and legends but not the data. Without it the curves are
    // still drawn, and it is released below only if it was opened here.
    const bool described = OpenEMDescriptor();
    xEMDesc* desc = described ? GetEMDescriptor() : nullptr;
    CRect all;
    for (std::int32_t id = 101; id <= 109; ++id) {
        if (!raw_->HasComponent(id)) continue;
        const std::int32_t first = raw_->GetFirstChannel(id);
        const std::int32_t n = raw_->GetNumberOfChannels(id);
        const CRect frame = w->GetNextSectionFrame(rawLine);
        // The scale comes from the component's extremes in the raw file rather than in this line,
        // so the same component can be compared from one line to the next.
        all = all.Union(w->xSectionPlotWin::DrawSection(rawLine, frame, nullptr, first, first + n - 1,
                                                        raw_->GetComponentMax(id), raw_->GetComponentMin(id),
                                                        " (" + GetComponentName(id) + " Raw Data)"));
        xGraph* g = w->GetGraph(0);
        if (!g || !desc) continue;
        if (desc->IsFrequencyDomain()) {
            // The frequency is cut to a whole number for the title: 912.6 appears as "912".
            if (xAxis* a = g->GetYAxis())
                a->SetTitleAndDraw(RWCString(std::to_string(static_cast<long>(desc->GetBaseFrequency()))));
            xGraphWin::CreateComponentLegend(g, n);
        } else {
            if (xAxis* a = g->GetYAxis()) a->SetTitleAndDraw(desc->GetChannelLabel());
            xGraphWin::CreateChannelLegend(g, n);
        }
    }
    if (described) ReleaseEMDescriptor();
    return all;
}

CRect xCondaPrs::DrawUserItems(xSectionPlotWin* w, xMLine& line) {
    xMLine* kept = KeptRawLine(line.GetLineNumber());
    if (!kept) return kNoRect;
    xMLine& rawLine = *kept;
    // The strings put into this list belong to this method, which destroys them at the end, so the
    // descriptor can be released before they are used.
    RWOrdered names;
    if (OpenEMDescriptor()) {
        if (xEMDesc* d = GetEMDescriptor()) d->GetDefinedItemNames(names);
        ReleaseEMDescriptor();
    }
    const std::uint32_t g = Record().graphSelection;
    const std::int32_t columns = raw_->GetNumberOfColumns();
    const FloatArray& mn = rawLine.GetColumnMinima();
    const FloatArray& mx = rawLine.GetColumnMaxima();
    CRect all;
    // Bits and names advance together, whether an item is selected or not. The bit runs through
    // 0x800, 0x1000, 0x2000 and 0x4000; the next shift is masked to 0 and ends the loop, so at
    // most the first four defined items can be drawn.
    std::uint32_t bit = 0x800;
    for (std::size_t k = 0; bit != 0 && k < names.entries(); ++k) {
        if (g & bit) {
            // User items are numbered on from the raw file's own columns: with 30 columns, the
            // third item (k = 2) is column 32.
            const std::int32_t c = columns + static_cast<std::int32_t>(k);
            const float lo = mn.IsValidIndex(c) ? mn(c) : 0.0f, hi = mx.IsValidIndex(c) ? mx(c) : 0.0f;
            const auto* name = dynamic_cast<const RWCollectableString*>(names[k]);
            const CRect frame = w->GetNextSectionFrame(rawLine);
            all = all.Union(w->xSectionPlotWin::DrawSection(rawLine, frame, nullptr, c, c, hi, lo,
                                                            "  " + (name ? RWCString(*name) : RWCString())));
        }
        bit = (bit << 1) & 0x7c00;
    }
    names.clearAndDestroy();
    return all;
}

// --- the driver ----------------------------------------------------------------------

void xCondaPrs::TakeFileHistogram() {
    // Only a whole histogram of 2 x 40 classes replaces the run's: files
    // before version 8 keep none.
    const FloatMatrix& h = shownFile_->GetHistogram();
    if (h.GetNRows() == 2 && h.GetNCols() == 40) {
        FloatMatrix& own = GetHistogram();
        // Positions are counted from each matrix's own first row and column, so the two need not
        // start at the same index.
        for (std::int32_t i = 0; i < 2; ++i)
            for (std::int32_t j = 0; j < 40; ++j)
                own(own.GetRowFirst() + i, own.GetColFirst() + j) = h(h.GetRowFirst() + i, h.GetColFirst() + j);
    }
}

namespace {

// Every section of a line (the image, then the surface, altitude,
// penetration and layer-boundary curves) walks its records from the first
// to the last. A line longer than its page read its pages again (and wrote
// them back) for each of them, so a line of up to four default pages is
// held whole. The rows of its page when it is held whole, else 0.
int HoldWhole(xMLine& line) {
    const int rows = line.GetNRecords();
    // The size is worked out in 64 bits at 4 bytes per value, so a long line with many columns
    // cannot overflow: 1000 records of 50 columns make 200000 bytes.
    const std::int64_t bytes = std::int64_t(rows) * 4 * std::max(1, line.GetNCols());
    if (bytes > 4 * std::int64_t(FloatFMatrix::kPageBytes)) return 0;
    // The line is opened again only when its page is shorter than the line. One that already fits
    // still returns its row count, which DrawResults uses as the page size for the lines that
    // follow.
    if (rows > line.GetPageSize()) line.Open(line.GetFileOffset(), rows);
    return rows;
}

} // namespace

// Draws the result file into the windows named by bits: the header sets the ranges, the windows
// are opened and emptied, then each line goes into all of them before the next is read. Called
// while a drawing is under way, it returns without doing anything.
void xCondaPrs::DrawResults(std::uint32_t bits) {
    if (drawingResults_) return;
    // The destructor lowers the flag on every way out, including the early return for a file that
    // cannot be opened; a flag left up would block all later drawings.
    struct Drawing {
        bool& flag;
        explicit Drawing(bool& f) : flag(f) { flag = true; }
        ~Drawing() { flag = false; }
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;
    } drawing(drawingResults_);
    const xCondaRecord& r = Record();
    if (GetCDIMode() == 3)
        shownFile_ = std::make_shared<xMCondCross>(r.conductivities);
    else
        shownFile_ = std::make_shared<xMCond>();
    DetachFromApplication(shownFile_.get());
    shownFile_->SetFile(GetResultFileName(), &GetProject().GetDirectory(), GetResultExtension());
    if (!shownFile_->OpenForInput()) {
        kst::ReportError("CDI Creation Error: File <%s> could not be opened.", GetResultFileName().data());
        shownFile_.reset();
        return;
    }
    // The descriptor is held for the whole drawing, and the pairs of open and release made for
    // each line nest inside this one.
    const bool described = OpenEMDescriptor();
    if (shownFile_->ReadHeader()) {
        TakeFileHistogram();
        UpdateRanges();
        shownFile_->Rewind();
        // The raw file is needed by the profiles alone. If it cannot be opened, raw_ is null and
        // KeptRawLine leaves out the raw data and user item profiles.
        if (r.graphSelection & kProfileBits) raw_.reset(OpenRawData());
        drawing_ = std::make_shared<Shown>();
        drawing_->file = shownFile_;
        drawing_->raw = raw_;
        SetStatus(2);
        try {
            for (long id : {8L, 4L, 2L, 1L}) {
                if (!(bits & static_cast<std::uint32_t>(id))) continue;
                xSectionPlotWin* w = id >= 4 ? OpenGraphWindow(id) : OpenImageWindow(id);
                // The window is switched to the new file before its shown_ entry is replaced. The
                // old entry may be the last owner of the file and lines its sections still refer
                // to, so they must outlive the switch.
                AttachWindowData(w);
                // What the window showed before goes with its graphs.
                if (w) shown_[id] = drawing_;
            }
            CRect all;
            xLineDirectionScan scan(shownFile_.get(), r.lineDrawingOrder);
            // The lines are read with the page of the longest line held
            // whole so far: lines of a survey are much alike, so a line is
            // seldom read twice.
            int wholeRows = 0;
            // Each line gets an object of its own, because the windows go on reading the lines
            // after the loop; one object reused would leave every section showing the last line.
            auto fresh = [&] {
                auto l = std::make_shared<xMLine>(shownFile_.get());
                l->SetMissingValue(-32767.0f);
                l->SetPageSize(wholeRows);
                return l;
            };
            auto line = fresh();
            while (!IsStopRequested() && scan.NextLine(*line)) {
                // If the first line has 500 records and the second 800, the second is opened with
                // a page of 500 and then again with 800, and the third starts with 800.
                wholeRows = std::max(wholeRows, HoldWhole(*line));
                CRect kept;
                for (long id : {8L, 4L, 2L, 1L}) {
                    if (!(bits & static_cast<std::uint32_t>(id))) continue;
                    kept = id >= 4 ? DrawGraphLine(id, *line) : DrawImageLine(id, *line);
                }
                all = all.Union(kept);
                drawing_->lines.push_back(line);
                line = fresh();
                // Lets the user stop the drawing, close windows or give commands between lines. A
                // redraw asked for here is turned away by the flag at the top, and a stop is seen
                // by the loop condition.
                kst::PumpEvents();
            }
            FinishWindows(bits, all);
        } catch (const xException& e) {
            kst::ReportError("%s", e.what());
        }
    }
    // The members let go of the data, but the windows' shown_ entries keep the same Shown, and
    // with it the file, alive for later redraws.
    drawing_.reset();
    shownFile_.reset();
    raw_.reset();
    if (described) ReleaseEMDescriptor();
    // The pending output is cancelled before the windows are closed; otherwise the last one going
    // would write it through RemoveWindow for a drawing the user stopped.
    if (IsStopRequested()) {
        SetStatus(4);
        outputPending_ = false;
        drawingStopped_ = true;
        CloseAll();
    }
}

void xCondaPrs::FinishWindows(std::uint32_t bits, const CRect& all) {
    for (long id : {1L, 2L, 4L, 8L}) {
        if (!(bits & static_cast<std::uint32_t>(id))) continue;
        // A window closed during the drawing is no longer found and is passed over.
        auto* w = dynamic_cast<xSectionPlotWin*>(FindWindow(id));
        if (!w) continue;
        // Every window gets the same overall frame, so their pages have the same extent.
        w->SetPlotFrame(all);
        if (id >= 4) KeepLegendInView(w);
        w->Invalidate();
        w->SetProcessRunning(0);
        w->EnableTrackingAll(1);
    }
}

void xCondaPrs::ShowResults() {
    GetCDIMode();
    // Without the display option, windows that are already open are left alone, even those no
    // longer selected.
    if (!Record().showDisplay) return;
    const std::uint32_t bits = Record().graphSelection & 0xF;
    CloseUnselectedWindows(bits);
    if (!bits) return;
    // The sections of a run stack closer than those drawn again later.
    xGraph::VMargin = 40;
    DrawResults(bits);
    // The margin is shared by all graphs, so it is set back for the redraws that DoCommand starts
    // by calling DrawResults directly.
    xGraph::VMargin = 80;
}

// --- commands ----------------------------------------------------------------------------

BOOLEAN xCondaPrs::DoCommand(long command, void* data) {
    // The sender must have been passed as a CBoss pointer, since a void pointer carries no type to
    // adjust from. It is just compared with the open windows and not followed, so one that is not
    // among them yields id 0.
    auto* sender = static_cast<CBoss*>(data);
    auto senderId = [&]() -> long {
        for (CWindow* w : GetWindows())
            if (static_cast<CBoss*>(w) == sender) return w->GetId();
        return 0;
    };
    switch (command) {
    case kStopRequestCmd:
        // The last window went while a pass runs: stop the factory now
        // rather than computing every remaining line first.
        if (factory_) factory_->SetState(xPrsFactory::Stop);
        return xSurveyPrs::DoCommand(command, data);
    case 14:
    case 20: {
        const long id = senderId();
        if (id == 1 || id == 2) {
            // Image windows are drawn anew only when profiles are selected, whereas the graph
            // windows below are redrawn whatever the selection.
            if (Record().graphSelection & kProfileBits) DrawResults(static_cast<std::uint32_t>(id));
        } else if (id == 4 || id == 8) {
            DrawResults(static_cast<std::uint32_t>(id));
        } else if (id) {
            DrawResults(static_cast<std::uint32_t>(id) & 0xF);
        }
        return TRUE;
    }
    case kReplotLinesCmd: {
        const long id = senderId();
        if (id) DrawResults(static_cast<std::uint32_t>(id) & 0xF);
        return TRUE;
    }
    case kCloseCmd:
    case kQuitCmd: {
        const long id = senderId();
        // The survey map does not count as a window being viewed: with the map open, a total of 2
        // means the sender is the last one beside it. Closing the map itself goes to the base
        // class.
        const int limit = FindWindow(kSurveyMapWindowId) ? 2 : 1;
        if (sender && id != kSurveyMapWindowId && GetNumWindows() <= limit) {
            // The output is written while the windows still stand: its file
            // dialog passes events on, and a window closed before it would
            // be deleted under the very button whose command this is. Once
            // the windows are closed the application may end the process,
            // so nothing of it is touched after CloseAll.
            outputPending_ = false;
            // The pending flag is already down, so closing the windows afterwards cannot write the
            // output a second time through RemoveWindow.
            SaveOutput();
            CloseAll();
            return TRUE;
        }
        return xSurveyPrs::DoCommand(command, data);
    }
    case 631: xvt_dm_post_error("Hit EXEC button to build CDI for selected(blue) lines."); return TRUE;
    case kGraphRunCmd: RunSelected(); return TRUE;
    default: return xSurveyPrs::DoCommand(command, data);
    }
}

// Runs the lines picked on the survey map. If the range window is open, its limits respace the
// conductivities first, and the run goes ahead only if that changed them; without that window it
// starts at once.
void xCondaPrs::RunSelected() {
    if (GetCounters().GetSelectedLines() == 0) {
        xvt_dm_post_error("Cannot proceed: No lines have been selected.");
        return;
    }
    SetStatus(4);
    running_ = true;
    drawingStopped_ = false;
    if (GetParameters()) {
        bool go = true;
        if (CWindow* range = FindWindow(kRangeWindowId)) {
            go = static_cast<xCondaParams*>(GetParameters())->EnsureConductivityRange(GetLowLimit().GetValue(),
                                                                                    GetHighLimit().GetValue());
            // The limits have been read by now, so the window can go before the pass starts.
            range->Close();
        }
        if (go) {
            Process();
            GetCDIMode();
            FinishPass();
        }
    }
    running_ = false;
}

// --- the conductivity range window ---------------------------------------------------

CWindow* xCondaPrs::OpenRangeWindow() {
    auto* w = dynamic_cast<xCondRangeWin*>(FindWindow(kRangeWindowId));
    const xCondaRecord& r = Record();
    if (w) {
        // A window already open keeps its histogram and limits; they are filled in when it is
        // created.
        CDesktop::Get()->SetFrontWindow(w);
    } else {
        if (r.nConductivities < 1) return nullptr;
        const float h = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT));
        w = new xCondRangeWin(this, CRect(20, h + 20, 620, 420), "Conductivity Histogram", 0, W_DOC, 9001);
        w->SetWindowTitle("Conductivity Range <" + GetProject().GetName() + ">");
        FloatMatrix& histogram = GetHistogram();
        FloatArray counts = histogram[histogram.GetRowFirst()];
        FloatArray edges = histogram[histogram.GetRowFirst() + 1];
        w->SetHistogram(&counts);
        w->SetParamArray(&edges);
        float low = 0.0f, high = 0.0f;
        bool any = false;
        // The conductivities need not be sorted and may contain the missing value -32767. The
        // first valid one starts both limits, so 10, -32767, 0.5 gives 0.5 and 10; if all are
        // missing, both limits are 0.
        for (std::int32_t i = 1; i <= r.nConductivities; ++i) {
            const float c = r.conductivities(i);
            if (c == -32767.0f) continue;
            low = any ? std::min(low, c) : c;
            high = any ? std::max(high, c) : c;
            any = true;
        }
        GetLowLimit().SetValue(low);
        GetHighLimit().SetValue(high);
        w->SetLowLimit(&GetLowLimit());
        w->SetHighLimit(&GetHighLimit());
    }
    // Set for a reused window too, since the mode may have changed since it was opened.
    w->SetBarsEnabled(IsDrawExisting() ? 0 : 1);
    w->SetUnits("mS/m");
    // If the slide bars cannot be built, the error is reported and the window is still shown and
    // returned.
    try {
        w->BuildSlideBars();
    } catch (const xException& e) {
        kst::ReportError("%s", e.GetMessage().data());
    }
    w->Invalidate();
    return w;
}
