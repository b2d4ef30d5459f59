// The curve plot: an XY graph that turns its curves once into device
// points (about one per pixel column) and hands them to a painter that
// draws every curve in one style. Mappers may shift the world points first.
#pragma once

#include "graphs/xGraph.h"

#include <cstdint>
#include <vector>

// Plot styles (each selects a painter).
inline constexpr std::uint32_t kStyleLine = 1;
inline constexpr std::uint32_t kStyleArea = 2;
inline constexpr std::uint32_t kStyleSticks = 4;
inline constexpr std::uint32_t kStyleBars = 8;

class xPlot : public xGraph {
public:
    xPlot();
    xPlot(CSubview* enclosure, const CRect& frame, const xWorldRect& world);
    xPlot(CSubview* enclosure, const CRect& frame);
    xPlot(const xPlot& other);
    xPlot& operator=(const xPlot& other);
    ~xPlot() override;

    void Draw(const CRect& clip) override;
    void Arrange(std::int32_t flag) override;
    void SetDataSet(FloatMatrix* data, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2,
                    short curvesInRows) override;
    virtual void Paint(const CRect& clip);
    // The device point (window co-ordinates) of a world point: through the
    // mapper when one is set.
    virtual CPoint WorldToViewPoint(const xWorldPoint& p);

    void SetStyle(std::uint32_t bits);
    std::uint32_t GetStyle() const { return style_; }
    // Painters set the style to their own bit.
    void SetStyleBit(std::uint32_t bit) { style_ = bit; }
    void SetMarkerPoint(const xWorldPoint& p);
    PNT GetMarkerPoint() const { return marker_; }
    void SetGrid(short on) { grid_ = on ? 3 : 0; }
    xPlot* SetGridMask(std::int32_t mask) {
        grid_ = mask;
        return this;
    }
    std::int32_t GetGridMask() const { return grid_; }
    void SetWaitCursor(short on) { waitCursor_ = on; }
    short GetWaitCursor() const { return waitCursor_; }
    void SetDrawMode(std::int32_t mode) { drawMode_ = mode; }
    std::int32_t GetDrawMode() const { return drawMode_; }
    void SetLineWidth(std::int32_t w) { lineWidth_ = w; }
    std::int32_t GetLineWidth() const { return lineWidth_; }
    // How a data set is shown (the style bits) and whether a new data set
    // takes its Y range from the data again.
    void SetPlotType(std::uint32_t style) { SetStyle(style); }
    void SetRescale(short on) { rescale_ = on; }
    std::int32_t GetCurveColor(std::int32_t curve) ;

    // The points of one curve (window co-ordinates), with the closing
    // points of an area after them.
    const std::vector<PNT>& GetPoints(int curve) const { return buffers_[static_cast<size_t>(curve)]; }
    int GetPointCount(int curve) const { return counts_[static_cast<size_t>(curve)]; }
    std::int32_t GetNumberOfPlotPoints() const { return nPoints_; }
    int GetBufferCount() const { return static_cast<int>(buffers_.size()); }
    std::int32_t GetStep() const { return step_; }
    // Re-computes the points (on every arrange).
    void ComputePoints();

protected:
    void MoveWindowPoints(const CPoint& offset) override;
    int AllocatePoints(int curves, int perCurve);
    void BuildByRows();
    void BuildByColumns();
    void BuildCurves(bool rows);
    // The plot rectangle in window co-ordinates.
    CRect DeviceFrame() const;
    PNT Clamped(const CPoint& p, const CRect& frame) const;
    void InitPlot();

    std::vector<std::vector<PNT>> buffers_;
    std::vector<int> counts_;
    std::int32_t nPoints_ = 0;
    std::uint32_t style_ = 0;
    PNT marker_;
    std::int32_t grid_ = 3;
    short waitCursor_ = 1;
    std::int32_t drawMode_ = 0;
    short orientation_ = 1;
    std::int32_t lineWidth_ = 1;
    std::int32_t step_ = 1;
    short rescale_ = 0;
};

// --- painters -------------------------------------------------------------------------
class xGraphPlotPainter : public xGraphPainter {
public:
    explicit xGraphPlotPainter(xGraph* graph) : xGraphPainter(graph) {}
    void Draw(const CRect& clip) override;

protected:
    // Draws one curve's points (window co-ordinates, units applied).
    virtual void DrawCurve(WINDOW win, DRAW_CTOOLS& tools, const PNT* pts, int n, std::int32_t colour) = 0;
    xPlot* Plot() const { return static_cast<xPlot*>(graph_); }
    // Sizes of the marks in device pixels: logical lengths, and pen widths
    // above 1, through the plot's units while it draws.
    short HLength(float v) const;
    short VLength(float v) const;
    short PenWidth(long width) const;
    // The device vertical of a logical one (window co-ordinates).
    float DeviceV(float v) const;
    // The top and bottom of the plot's frame rectangle on the device.
    void DeviceEdges(float& top, float& bottom) const;

private:
    const CUnits* units_ = nullptr;
};

class xGraphLinePainter : public xGraphPlotPainter {
public:
    explicit xGraphLinePainter(xGraph* graph);

protected:
    void DrawCurve(WINDOW win, DRAW_CTOOLS& tools, const PNT* pts, int n, std::int32_t colour) override;
};

class xGraphMarkerLinePainter : public xGraphLinePainter {
public:
    using xGraphLinePainter::xGraphLinePainter;

protected:
    void DrawCurve(WINDOW win, DRAW_CTOOLS& tools, const PNT* pts, int n, std::int32_t colour) override;
};

class xGraphAreaPainter : public xGraphPlotPainter {
public:
    explicit xGraphAreaPainter(xGraph* graph);

protected:
    void DrawCurve(WINDOW win, DRAW_CTOOLS& tools, const PNT* pts, int n, std::int32_t colour) override;
};

class xGraphStickPainter : public xGraphPlotPainter {
public:
    explicit xGraphStickPainter(xGraph* graph);

protected:
    void DrawCurve(WINDOW win, DRAW_CTOOLS& tools, const PNT* pts, int n, std::int32_t colour) override;
};

class xGraphBarPainter : public xGraphPlotPainter {
public:
    explicit xGraphBarPainter(xGraph* graph);

protected:
    void DrawCurve(WINDOW win, DRAW_CTOOLS& tools, const PNT* pts, int n, std::int32_t colour) override;
};

class xGraphSlashPainter : public xGraphPlotPainter {
public:
    xGraphSlashPainter(xGraph* graph, std::int32_t kind) : xGraphPlotPainter(graph), kind_(kind) {}

protected:
    void DrawCurve(WINDOW win, DRAW_CTOOLS& tools, const PNT* pts, int n, std::int32_t colour) override;
    std::int32_t kind_;
};

class xGraphDotPainter : public xGraphPlotPainter {
public:
    using xGraphPlotPainter::xGraphPlotPainter;

protected:
    void DrawCurve(WINDOW win, DRAW_CTOOLS& tools, const PNT* pts, int n, std::int32_t colour) override;
};

// --- mappers --------------------------------------------------------------------------
class xGraphOffsetMapper : public xGraphMapper {
public:
    xGraphOffsetMapper(xGraph* graph, std::int32_t curve) : xGraphMapper(graph), curve_(curve) {}
    void MapRect(const xWorldRect& world, CRect& out) override;
    void MapPoint(const xWorldPoint& world, CPoint& out) override;
    void SetReference(float v) {
        reference_ = v;
        known_ = 1;
    }

protected:
    // The curve's value at the graph's current sample, and its maximum.
    float ValueOf(std::int32_t curve) const;
    float Reference();
    std::int32_t curve_;
    short known_ = 0;
    float reference_ = 0;
};

class xGraphSumOffsetMapper : public xGraphOffsetMapper {
public:
    xGraphSumOffsetMapper(xGraph* graph, std::int32_t curve, std::int32_t second)
        : xGraphOffsetMapper(graph, curve), second_(second) {}
    void MapRect(const xWorldRect& world, CRect& out) override;
    void MapPoint(const xWorldPoint& world, CPoint& out) override;
    void SetAddFirst(short f) { addFirst_ = f; }
    void SetExtraOffset(float v) { extra_ = v; }

private:
    std::int32_t second_;
    short addFirst_ = 0;
    float extra_ = 0;
};

class xGraphStartOffsetMapper : public xGraphMapper {
public:
    xGraphStartOffsetMapper(xGraph* graph, std::int32_t curve);
    void MapPoint(const xWorldPoint& world, CPoint& out) override;

private:
    std::int32_t curve_;
    float startY_;
};

// --- the quick-plot window ------------------------------------------------------------
// Opens a window showing the matrix and waits until it is closed.
void QuickPlotMatrix(FloatMatrix* m, const RWCString& title, short byColumns, std::int32_t start,
                     std::int32_t xArrayIndex, const FloatArray* labels = nullptr);
void QuickPlotMatrix(FloatMatrix* m, const RWCString& title);
// Shows the matrix in the shared quick-plot window (id 123987) and returns.
void ShowPlotMatrix(FloatMatrix* m, const RWCString& title, short byColumns, std::int32_t start,
                    std::int32_t xArrayIndex);
void ShowPlotMatrix(FloatMatrix* m, const RWCString& title);
void CloseQuickPlot();
inline void CloseMatrixDisplay() { CloseQuickPlot(); }
inline constexpr long kQuickPlotId = 123987;
