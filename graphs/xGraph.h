// The XY graph: a graph frame bound to a block of a FloatMatrix read as a
// family of curves (rows or columns), with the positions of its samples
// along X and of its curves along Y, its axes, colour lists, painter and
// point mapper, and the mouse and command protocol of every data graph.
// xPlot and xImage draw; xGraph draws nothing itself.
#pragma once

#include "graphs/xAxis.h"
#include "graphs/xColorList.h"
#include "graphs/xGraphFrame.h"
#include "numeric/FloatMatrix.h"

#include <cstdint>

class xGraph;

// A painter draws a plot's points in one style; the graph owns it.
class xGraphPainter {
public:
    explicit xGraphPainter(xGraph* graph) : graph_(graph) {}
    virtual ~xGraphPainter() = default;
    virtual void Draw(const CRect& clip) = 0;
    xGraph* GetGraph() const { return graph_; }

protected:
    xGraph* graph_;
};

// A point mapper: replaces the graph's world-to-view conversions (images
// call the rectangle mapping for every cell). The graph owns it.
class xGraphMapper {
public:
    explicit xGraphMapper(xGraph* graph) : graph_(graph) {}
    virtual ~xGraphMapper() = default;
    // World rectangle to plot rectangle (the graph's WorldRectToPlot).
    virtual void MapRect(const xWorldRect& world, CRect& out);
    // World point to view point (the graph's world-to-view conversion).
    virtual void MapPoint(const xWorldPoint& world, CPoint& out);
    xGraph* GetGraph() const { return graph_; }

protected:
    xGraph* graph_;
};

class xGraph : public xGraphFrame {
    PP_DECLARE_TYPE(xGraph)
public:
    static short HMargin;
    static short VMargin;
    static constexpr std::int32_t Undefined = 12345678;
    static constexpr float NullValue = -32767.0f;

    // In a window of its own.
    xGraph();
    xGraph(CSubview* enclosure, const CRect& plotRect, const xWorldRect& world);
    // Over another graph (overlays).
    xGraph(xGraph* parent, const xWorldRect& world);
    xGraph(const xGraph& other);
    xGraph& operator=(const xGraph& other);
    ~xGraph() override;

    BOOLEAN DoCommand(long id, void* data = nullptr) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    // A double-click sends the double-click command (1100011 unless changed).
    void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;
    void Size(const CRect& frame) override;
    void Arrange(std::int32_t flag) override;

    virtual xColorList* GetColorList(std::int32_t scaleType);
    virtual void SetDataSet(FloatMatrix* data, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2,
                            short curvesInRows);
    virtual void SelectXArray(std::int32_t index);
    virtual void SetXArray(FloatArray* array);
    virtual void SelectYArray(std::int32_t index);
    virtual void SetYArray(FloatArray* array);
    virtual short AddXAxis(float y);
    virtual short AddYAxis(float x);
    virtual void EditParameters();
    virtual float GetCurveYByColumns(std::int32_t column);

    float GetSampleXByRows(std::int32_t column) const;
    float GetSampleXByColumns(std::int32_t row) const;
    float GetCurveYByRows(std::int32_t row) const;
    void ComputeXRange();
    void ComputeYRange();
    void GetDataRange(float& mn, float& mx) const;
    void SetDataPointer(FloatMatrix* data) { data_ = data; }
    FloatArray* GetXArray(std::int32_t& index) const {
        index = xIndex_;
        return xArray_;
    }
    FloatArray* GetYArray(std::int32_t& index) const {
        index = yIndex_;
        return yArray_;
    }
    FloatMatrix* GetDataSet() const { return data_; }
    std::int32_t GetNumberOfPoints() const { return points_; }
    std::int32_t GetNumberOfCurves() const { return curves_; }
    short GetCurvesInRows() const { return byRows_; }
    std::int32_t GetFirstIndex() const { return r1_; }
    std::int32_t GetLastIndex() const { return r2_; }
    std::int32_t GetFirstColumn() const { return c1_; }
    std::int32_t GetLastColumn() const { return c2_; }
    std::int32_t GetDataState() const { return state_; }
    xAxis* GetXAxis() const { return xAxis_; }
    xAxis* GetYAxis() const { return yAxis_; }
    void SetColorList(const xColorList* list);
    void AdoptColorList(xColorList* list);
    void SetPainter(xGraphPainter* painter);
    xGraphPainter* GetPainter() const { return painter_; }
    void SetMapper(xGraphMapper* mapper);
    xGraphMapper* GetMapper() const { return mapper_; }
    void SetMouseCommand(long id) { mouseCommand_ = id; }
    long GetMouseCommand() const { return mouseCommand_; }
    void EnableTracking(short flag);
    short IsTracking() const { return tracking_; }
    xWorldPoint GetCursorPoint() const { return cursor_; }
    void SetDialogFlag(short f) { dialog_ = f; }
    short GetDialogFlag() const { return dialog_; }
    std::int32_t GetCurrentSample() const { return current_; }
    void SetCurrentSample(std::int32_t s) { current_ = s; }
    std::int32_t GetPaletteType() const { return paletteType_; }
    void SetPaletteType(std::int32_t t) { paletteType_ = t; }
    void Error(int code);
    // Whether the X or Y index names a row or column of the bound matrix.
    bool XIndexUsable() const;
    bool YIndexUsable() const;

    // The least other parts ask of a graph: its ranges taken from the data
    // (1: the world frame computed again from them now and whenever the data
    // change) or kept as they were set (0), one colour of the own list, and
    // a client object.
    void SetAutoRange(short flag = 1);
    short GetAutoRange() const { return autoRange_; }
    void SetColorAt(int index, std::int32_t colour);
    void SetClient(void* client) { client_ = client; }
    void* GetClient() const { return client_; }

    static void SetDefaultColorType(std::int32_t type);
    static std::int32_t GetDefaultColorType();
    static xColorList* GetDefaultColorList(std::int32_t scaleType, std::int32_t colourType);
    // Users of the default lists (graphs and legends): the last to go frees them.
    static void AddDefaultListUser();
    static void ReleaseDefaultListUser();

protected:
    void Align(bool x);
    void InitDefaults();

    std::int32_t points_ = 0;
    std::int32_t curves_ = 0;
    xColorList* linList_ = nullptr;
    xColorList* logList_ = nullptr;
    std::int32_t paletteType_ = 0;
    xAxis* xAxis_ = nullptr;
    xAxis* yAxis_ = nullptr;
    short byRows_ = 1;
    FloatArray* xArray_ = nullptr;
    FloatArray* yArray_ = nullptr;
    FloatMatrix* data_ = nullptr;
    std::int32_t r1_ = 0, r2_ = 0, c1_ = 0, c2_ = 0;
    std::int32_t xIndex_ = Undefined;
    std::int32_t yIndex_ = Undefined;
    std::int32_t state_ = 0;
    short align_ = 0;
    short autoRange_ = 1;
    xGraphPainter* painter_ = nullptr;
    xGraphMapper* mapper_ = nullptr;
    std::int32_t current_ = 0;
    short dialog_ = 1;
    long mouseCommand_ = 20003;
    xWorldPoint cursor_;
    short tracking_ = 0;
    void* client_ = nullptr;
};
