#include "cdi/xCondSectionWin.h"

#include "cdi/xCdiOverlays.h"
#include "cdi/xCondaPrs.h"
#include "graphs/xColorBar.h"
#include "graphs/xColorList.h"
#include "graphs/xImage.h"
#include "graphs/xPlot.h"
#include "numeric/xNumStr.h"
#include "powerpp/menu.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"
#include "xvt/xvt_fsys.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr float kMissing = -32767.0f;
// The width of the colour table or colour axis right of a section.
constexpr float kColourScaleWidth = 120.0f;

// The graph margins and the frames' range-scaling constant for the length
// of a drawing; both go back afterwards.
class MarginScope {
public:
    MarginScope(short horizontal, short vertical, float logFactor)
        : h_(xGraph::HMargin), v_(xGraph::VMargin), factor_(GetGraphYLogFactor()) {
        xGraph::HMargin = horizontal;
        xGraph::VMargin = vertical;
        SetGraphYLogFactor(logFactor);
    }
    ~MarginScope() {
        xGraph::HMargin = h_;
        xGraph::VMargin = v_;
        SetGraphYLogFactor(factor_);
    }
    MarginScope(const MarginScope&) = delete;
    MarginScope& operator=(const MarginScope&) = delete;

private:
    short h_, v_;
    float factor_;
};

// The largest value of a column over the line, 0 when none is larger.
float LargestOf(const xMLine& line, std::int32_t column) {
    const FloatArray& mx = line.GetColumnMaxima();
    return mx.IsValidIndex(column) ? std::max(0.0f, mx(column)) : 0.0f;
}

xCondaPrs* ProcessOf(CDocument* doc) { return dynamic_cast<xCondaPrs*>(doc); }

} // namespace

xCondSectionWin::xCondSectionWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs,
                                 WIN_TYPE type, int menubarId)
    : xSectionPlotWin(doc, frame, title, wattrs, type, menubarId) {
    if (CMenuBar* bar = GetMenuBar())
        if (CMenuItem* item = bar->FindItem(kConductanceTableTag)) {
            item->Enable(true);
            item->SetTitle("Save Conductance table in ASCII..");
        }
}

xCondSectionWin::~xCondSectionWin() = default;

void xCondSectionWin::SetColorMap(xColorMap* map) { map_.reset(map); }

float xCondSectionWin::GetMaxDepth() {
    auto* file = dynamic_cast<xMCond*>(GetDataFile());
    if (!file || file->GetNumDepths() < 1) return 300.0f;
    return file->GetDepths().GetSpan();
}

// --- commands ---------------------------------------------------------------------

BOOLEAN xCondSectionWin::DoCommand(long command, void* data) {
    switch (command) {
    case kVertLogCmd:
    case kVertLinCmd:
        SetVertLogScale(command == kVertLogCmd ? 1 : 0, 0);
        return GetDocument() ? GetDocument()->DoCommand(command, this) : TRUE;
    case kHorLogCmd:
    case kHorLinCmd:
    case 20003: return TRUE;
    case kHistogramButtonCmd: return DoMenuCommand(kHistogramMenuTag, FALSE, FALSE);
    default: return xSectionPlotWin::DoCommand(command, data);
    }
}

BOOLEAN xCondSectionWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == kHistogramMenuTag || tag == kConductanceTableTag)
        return GetDocument() ? GetDocument()->DoMenuCommand(tag, shift, control) : TRUE;
    return xSectionPlotWin::DoMenuCommand(tag, shift, control);
}

BOOLEAN xCondSectionWin::Close() {
    if (IsClosed()) return TRUE;
    map_.reset();
    beside_.clear();   // they go with the window's views
    if (GetId() == 1)
        if (xCondaPrs* p = ProcessOf(GetDocument())) p->Record().flag2 = IsVerticalLog();
    sections_.clear();
    return xSectionPlotWin::Close();
}

void xCondSectionWin::ClearSections() {
    // The overlays of the last drawing read its lines and surface lines,
    // which go now: left on the page they would draw from freed data.
    for (CView* v : beside_) delete v;
    beside_.clear();
    sections_.clear();
    levels_.clear();
    flats_.clear();
}

void xCondSectionWin::Replot() {
    {
        MarginScope scope(xGraph::HMargin, xGraph::VMargin, 10.0f);
        const std::int32_t type = IsZLog() ? kLogScale : kLinearScale;
        for (xImage* s : sections_) s->SetZScaleTypeAll(type);
        // The colour tables explain the sections: they change with them.
        for (CView* v : beside_)
            if (auto* table = dynamic_cast<xColorTbale_i*>(v)) table->SetZScaleType(type);
    }
    Invalidate();
}

void xCondSectionWin::AddViewMenuItems(long viewMenuTag) {
    xSectionPlotWin::AddViewMenuItems(viewMenuTag);
    AddHistogramControls();
}

void xCondSectionWin::AddHistogramControls() {
    if (CMenuBar* bar = GetMenuBar())
        if (CSubmenu* view = bar->FindSubmenu(kGraphViewMenuTag); view && !view->FindItem(kHistogramMenuTag)) {
            view->AppendSeparator();
            view->AppendItem(new CMenuItem("Conductivity Histogram", kHistogramMenuTag, 'c', MENU_ENABLED));
            view->AppendSeparator();
        }
    if (!GetToolbar() || FindToolbarControl(kHistogramButtonId)) return;
    AddTextLine("Conduct-ty", TRUE);
    AddTextLine("Histogram", FALSE);
    DIRECTORY here, startup;
    const bool saved = xvt_fsys_get_dir(&here) != FALSE;
    xvt_fsys_set_dir_startup();
    xvt_fsys_get_dir(&startup);
    if (saved) xvt_fsys_set_dir(&here);
    char path[1024] = {};
    xvt_fsys_convert_dir_to_str(&startup, path, sizeof path);
    const std::filesystem::path picture = std::filesystem::path(path) / "cndhistgrm.bmp";
    const RWCString help = "Create conductivity distribution histogram";
    if (std::filesystem::exists(picture))
        AddPictureButton(kHistogramButtonId, CImage(picture.string().c_str()), help, kHistogramButtonCmd, TRUE);
    else
        AddButton(kHistogramButtonId, "Histgrm", help, kHistogramButtonCmd, TRUE);
}

// --- drawing ---------------------------------------------------------------------

CRect xCondSectionWin::DrawNextSection(xMLine& line, const CRect&, std::int32_t firstItem, std::int32_t lastItem,
                                       float vStart, float vEnd, const RWCString& suffix) {
    const RWCString label = RWCString("LINE  ") + RWCString(std::to_string(line.GetLineNumber()));
    SetStatusText("Status: Drawing " + label);
    CRect frame = GetNextSectionFrame(line);
    DrawImageSection(frame, line, firstItem, lastItem, vStart, vEnd, label + suffix);
    // The colour scale beside the image belongs to the section: the page
    // reaches past it.
    frame.right += kColourScaleWidth;
    frame.Inflate(xGraph::HMargin, xGraph::VMargin + 5);
    SetStatusText("Status: Done");
    return frame;
}

void xCondSectionWin::MapLikeImage(xGraph* g, float top) {
    if (inAir_) {
        auto* m = new xGraphSumOffsetMapper(g, 3, 11);
        m->SetAddFirst(topography_);
        m->SetReference(top);
        g->SetMapper(m);
    } else if (topography_) {
        auto* m = new xGraphOffsetMapper(g, 3);
        m->SetReference(top);
        g->SetMapper(m);
    }
}

xImage* xCondSectionWin::DrawImageSection(const CRect& frame, xMLine& line, std::int32_t firstItem,
                                          std::int32_t lastItem, float vStart, float vEnd, const RWCString& title) {
    float hStart = 0, hEnd = 0;
    GetSampleRange(line, hStart, hEnd);
    const std::int32_t s0 = GetFirstSample(), s1 = GetLastSample();
    xImage* image = nullptr;
    {
        // The plot margin beside the image; above and below it the spacing
        // of the window's stacked sections.
        MarginScope scope(80, xGraph::VMargin, 10.0f);
        image = new xImage(GetPlotView(), frame, xWorldRect());
        image->SetTitle(title);
        if (map_) image->AdoptColorList(new xColorMap(*map_));
        if (vStart != 0 || vEnd != 0) image->SetZRange(vStart, vEnd);

        // The depth levels: their top at 0 without topography.
        auto* file = dynamic_cast<xMCond*>(GetDataFile());
        levels_.push_back(std::make_unique<FloatArray>(file ? file->GetDepths() : FloatArray(0, 0)));
        FloatArray& levels = *levels_.back();
        float top = levels.GetMax(), bottom = levels.GetMin();
        const float m = top;
        if (!topography_) {
            for (std::int32_t i = levels.GetFirst(); i <= levels.GetLast(); ++i) levels(i) -= m;
            top -= m;
            bottom -= m;
        }
        float high = top;
        if (altitude_) high = std::max(high, line.GetMaxAltitude());
        if (inAir_) high = std::max(high, top + LargestOf(line, 11));
        const std::int32_t n = levels.GetLength();
        const bool logDepths = n >= 2 && std::fabs(levels(levels.GetLast()) - levels(levels.GetLast() - 1)) > 500.0f;
        if (!logDepths) MapLikeImage(image, m);

        image->SetXRange(hStart, hEnd);
        // The surface on top: the range starts at the top of the frame.
        image->SetYRange(high, bottom);
        image->SelectXArray(GetProfileAxisType().GetCode());
        image->SetDataSet(&line, s0, s1, firstItem, lastItem, 0);
        image->SetYArray(&levels);
        image->SetId(line.GetLineNumber());
        image->SetMouseCommand(kSectionClickCmd);
        image->EnableTracking(1);
        image->SetZScaleType(IsZLog() ? kLogScale : kLinearScale);

        const xGraphDisplayParams params = GetDisplayParams();
        image->AddXAxis(image->GetYLow());
        if (xAxis* a = image->GetXAxis()) {
            a->SetTitleAndDraw(RWCString(GetProfileAxisType().data()));
            a->ShowTicks(1);
            a->SetInterval(static_cast<float>(params.horizontalInterval));
        }
        image->AddYAxis(image->GetWStartX());
        if (xAxis* a = image->GetYAxis()) {
            a->ShowTicks(1);
            a->SetTitleAndDraw("metres");
            if (logDepths) {
                // The depths lie below the surface as negative heights: the
                // marks sit at those heights and read as the depths.
                const float depths[] = {1, 5, 10, 50, 100, 500, 1000, 2000};
                const float sign = bottom < 0 ? -1.0f : 1.0f;
                FloatArray marks(0, 7);
                std::vector<RWCString> labels;
                for (int i = 0; i < 8; ++i) {
                    marks(i) = sign * depths[i];
                    labels.push_back(RWCString(std::to_string(static_cast<int>(depths[i]))));
                }
                a->SetAnnotation(&marks);
                a->SetLabels(labels);
            } else {
                a->SetInterval(static_cast<float>(params.verticalInterval));
            }
        }
        image->SetYScaleType(logDepths ? kLogScale : kLinearScale);

        AddOverlays(image, line, m);

        image->ArrangeAll(3);
        image->EnableTracking(0);
        image->SetZScaleType(IsZLog() ? kLogScale : kLinearScale);
        AppendGraph(image);
        sections_.push_back(image);
        DrawColorScale(image);
        SetStatusInfo(RWCString("1:") + RWCString(std::to_string(params.scaleDenominator)));
    }
    RedrawSection(image);
    return image;
}

void xCondSectionWin::AddOverlays(xImage* image, xMLine& line, float m) {
    // The image's own plot rectangle, so that a curve stands over the
    // record it belongs to and the areas stop at the image's edges.
    const CRect frame = image->GetFrameRect();
    const std::int32_t s0 = GetFirstSample(), s1 = GetLastSample();
    // A curve of columns c1..c2 of the data (rows r1..r2, X from column x).
    auto curve = [&](FloatMatrix* data, std::int32_t r1, std::int32_t r2, std::int32_t x, std::int32_t c1,
                     std::int32_t c2, std::uint32_t style, std::int32_t colour, bool mapped) {
        auto* p = new xPlot(GetPlotView(), frame, xWorldRect());
        beside_.push_back(p);
        p->SetRescale(0);
        p->SetGrid(0);
        p->SetStyle(style);
        p->SetXRange(image->GetWStartX(), image->GetWEndX());
        p->SetYRange(image->GetWStartY(), image->GetWEndY());
        p->SelectXArray(x);
        p->SetDataSet(data, r1, r2, c1, c2, 0);
        for (std::int32_t c = 0; c <= c2 - c1; ++c) p->SetColorAt(static_cast<int>(c), colour);
        p->SetId(line.GetLineNumber());
        p->SetMouseCommand(kSectionClickCmd);
        if (mapped) MapLikeImage(p, m);
        p->SetYScaleType(image->GetYScaleType());
        p->ArrangeAll(3);
        return p;
    };
    auto overlay = [&](std::int32_t c1, std::int32_t c2, std::uint32_t style, std::int32_t colour, bool mapped) {
        return curve(&line, s0, s1, GetProfileAxisType().GetCode(), c1, c2, style, colour, mapped);
    };
    // The surface: the topography, or a flat line at 0.
    if (topography_) {
        overlay(3, 3, kStyleLine, 0x000000, false);
    } else {
        flats_.push_back(std::make_unique<FloatMatrix>(1, 2, 1, 2));
        FloatMatrix& flat = *flats_.back();
        flat(1, 1) = image->GetWStartX();
        flat(1, 2) = 0.0f;
        flat(2, 1) = image->GetWEndX();
        flat(2, 2) = 0.0f;
        curve(&flat, 1, 2, 1, 2, 2, kStyleLine, 0x000000, false);
    }
    if (altitude_) overlay(4, 4, kStyleLine, 0x0000FF, false);
    xCondaPrs* process = ProcessOf(GetDocument());
    if (!process) return;
    const xCondaRecord& r = process->Record();
    // White over the depths below the penetration.
    if (r.penetration) {
        xPlot* p = overlay(13, 13, kStyleArea, 0xFFFFFF, true);
        p->SetPainter(new xPenetrationPainter(p));
    }
    auto* file = dynamic_cast<xMCond*>(GetDataFile());
    const std::int32_t layers = r.layers;
    if (!file || layers < 1) return;
    const std::int32_t first = file->GetNumberOfStandardItems();
    auto boundaries = [&](std::int32_t c, std::int32_t b) {
        const std::int32_t c1 = first + b * layers;
        if (c1 + layers - 1 >= line.GetNCols()) return;
        xPlot* p = overlay(c1, c1 + layers - 1, kStyleLine, 0x000000, true);
        p->SetPainter(new xLayerBoundaryPainter(p, c < 0 ? 2 : c));
    };
    if (r.layerBoundaries & 0x1) {
        std::int32_t b = 0;
        for (std::int32_t id = 101; id <= 109; ++id)
            if (file->HasComponent(id)) boundaries(b, b), ++b;
    }
    if (r.layerBoundaries & 0x2) boundaries(-1, file->GetComponents().GetNumberOfComponents());
}

void xCondSectionWin::DrawColorScale(xImage* section) {
    if (!section) return;
    if (map_)
        AddColorAxis(section);
    else
        AddColorTable(section);
}

void xCondSectionWin::AddColorTable(xImage* section) {
    // The bar stands beside the section's plot, as high as it; the table's
    // frame (the bar with the margins that hold its values and title) stays
    // within the section's band and the column kept for it on the right. A
    // frame reaching above or below the section would move the page breaks
    // of a print and leave the bar off its section's page.
    const CRect f = section->GetFrame(), plot = section->GetFrameRect();
    const float h = 45.0f;
    const float v = std::max(0.0f, std::min(plot.top - f.top, f.bottom - plot.bottom));
    MarginScope scope(static_cast<short>(h), static_cast<short>(v), GetGraphYLogFactor());
    auto* table = new xColorTbale_i(GetPlotView(),
                                    CRect(f.right + h, plot.top, f.right + kColourScaleWidth - h, plot.bottom));
    beside_.push_back(table);
    table->SetColors(section->GetColorList(section->GetZScaleType()));
    table->SetValueRange(std::min(section->GetWStartZ(), section->GetWEndZ()),
                         std::max(section->GetWStartZ(), section->GetWEndZ()));
    table->SetZScaleType(section->GetZScaleType());
}

void xCondSectionWin::AddColorAxis(xImage* section) {
    const CRect f = section->GetFrame();
    const CRect plot = section->GetFrameRect();
    const float top = plot.top, bottom = std::max(plot.bottom, plot.top + 60);
    // The axis stands in a frame of its own right of the section, where a
    // plain CDI has its colour table: drawn in the section, it would be cut
    // off at the section's edge.
    auto* holder = new xGraphFrame(GetPlotView(), CRect(f.right, f.top, f.right + kColourScaleWidth, f.bottom));
    beside_.push_back(holder);
    holder->SetXRange(0.0f, kColourScaleWidth);
    holder->SetYRange(0.0f, f.Height());
    auto* axis = new xColorAxis(holder, CPoint(35, top - f.top), CPoint(35, bottom - f.top));
    axis->SetColorMap(map_.get());
    axis->SetTickSide(1);
    axis->SetTitleAndDraw("mS/m");
    axis->SetStartValue(map_->GetLow());
    axis->SetEndValue(map_->GetHigh());
    axis->SetInterval(0);
    axis->SetAnnotation(nullptr);
}
