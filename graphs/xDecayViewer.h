// The decay viewer: for one survey line of a binary data file, the decay
// measured at the current record, one tab per transmitter/receiver
// component the file holds (a time-domain decay, or in-phase and
// quadrature halves for frequency-domain data), and optionally a second
// pane with the fit error along the line and a slider for the position.
// It follows a position picked in another window (a slider tied to it with
// ConnectTo, or SetSample); its "Previous" and "Next" buttons step one
// record at a time.
//
// What it shows comes from data sources (xDecayViewData): xAnmDecayData
// draws the record's decays, xAnmRefDecayData the fit error (item 6) of
// every record of the line.
#pragma once

#include "graphs/xInteractivePlotWin.h"
#include "graphs/xProfileAxisType.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/tdi.h"

#include <cstdint>
#include <memory>
#include <vector>

class xButton;
class xDecayViewer;
class xFloatNotifier;
class xMFile;
class xMLine;
class xPlot;
class xSlidingBar;

// The viewer's commands.
inline constexpr long kDecayPreviousCmd = 10;
inline constexpr long kDecayNextCmd = 11;
inline constexpr long kDecayCloseCmd = 18;
inline constexpr long kDecaySliderCmd = 1100013;

// A sub-view glued to all sides that scales the frames of its views by
// the change of its own size.
class xScaledSubview : public CSubview {
public:
    xScaledSubview(CSubview* enclosure, const CRect& frame);
    void Size(const CRect& frame) override;
};

class xDecayViewData : public CNotifier {
public:
    xDecayViewData();
    // Deletes the line and, unless shared, the data file.
    ~xDecayViewData() override;
    xDecayViewData(const xDecayViewData&) = delete;
    xDecayViewData& operator=(const xDecayViewData&) = delete;

    virtual void CreatePlots(xDecayViewer* viewer) = 0;
    virtual void Redraw() = 0;
    // The line's record whose value in the profile axis's column is
    // nearest to the position (0 without a line).
    virtual std::int32_t GetIndexOfPosition(float position);

    // The file read; a file not shared goes with the source.
    void SetDataFile(xMFile* file, std::int32_t shared);
    xMFile* GetDataFile() const { return file_; }
    // Line n (-1: the file's next line); false, after the error message
    // for a number the file lacks, without a line.
    bool ReadLine(std::int32_t n);
    xMLine* GetLine() const { return line_.get(); }
    std::int32_t GetLineNumber() const;
    std::int32_t GetFirstRecord() const;
    std::int32_t GetLastRecord() const;
    void SetRecordIndex(std::int32_t i) { record_ = i; }
    std::int32_t GetRecordIndex() const { return record_; }
    // The record index clamped to the line's records (kept); unchanged
    // without a line.
    std::int32_t GetClampedIndex();
    void SetPositionNotifier(xFloatNotifier* n) { position_ = n; }
    xFloatNotifier* GetPositionNotifier() const { return position_; }
    void SetProfileAxis(const xProfileAxisType& t) { axis_ = t; }
    const xProfileAxisType& GetProfileAxis() const { return axis_; }
    void SetSplitterIndex(std::int32_t i) { splitter_ = i; }
    void SetPaneIndex(std::int32_t i) { pane_ = i; }
    std::int32_t GetSplitterIndex() const { return splitter_; }
    std::int32_t GetPaneIndex() const { return pane_; }
    const std::vector<xPlot*>& GetPlots() const { return plots_; }
    // Kept for the openers: the plot style (0) and the plot mode (0 the
    // measured data, 1 the reference).
    void SetPlotStyle(std::int32_t style) { plotStyle_ = style; }
    std::int32_t GetPlotStyle() const { return plotStyle_; }
    void SetPlotMode(std::int32_t mode) { plotMode_ = mode; }
    std::int32_t GetPlotMode() const { return plotMode_; }

protected:
    // The plots' title: the profile axis name, a blank and the position.
    RWCString PositionTitle(float position) const;
    // Redraws the union of the plots' frames in their window.
    void InvalidatePlots();
    // The position notifier takes the position when it differs.
    void TellPosition(float position);

    std::int32_t splitter_ = 0;
    std::int32_t pane_ = 0;
    xMFile* file_ = nullptr;
    xProfileAxisType axis_;
    std::int32_t record_ = 0;
    std::vector<xPlot*> plots_;
    std::unique_ptr<xMLine> line_;
    xFloatNotifier* position_ = nullptr;
    std::int32_t shared_ = 0;
    std::int32_t plotStyle_ = 0;
    std::int32_t plotMode_ = 0;
};

// The decays of the current record.
class xAnmDecayData : public xDecayViewData {
public:
    xAnmDecayData();
    ~xAnmDecayData() override;

    void CreatePlots(xDecayViewer* viewer) override;
    void Redraw() override;
    void SetFrequencyDomain(std::int32_t flag) { frequencyDomain_ = flag; }
    std::int32_t GetFrequencyDomain() const { return frequencyDomain_; }
    const FloatMatrix& GetRecordMatrix() const { return *recordMatrix_; }

private:
    // Copies the clamped record into the record matrix; its position.
    float CopyRecord();
    xPlot* MakePlot(CSubview* enclosure, const CRect& frame, std::int32_t id, std::int32_t first,
                    std::int32_t last, const RWCString& yTitle, float position);

    std::unique_ptr<FloatMatrix> recordMatrix_;
    std::int32_t frequencyDomain_ = 0;
    std::int32_t viewerFirst_ = 0;
    std::int32_t viewerLast_ = 0;
};

// The fit error (item 6) of every record of the line, with a slider.
class xAnmRefDecayData : public xDecayViewData {
public:
    xAnmRefDecayData() = default;
    ~xAnmRefDecayData() override = default;

    void CreatePlots(xDecayViewer* viewer) override;
    void Redraw() override;
    xSlidingBar* GetSlider() const { return slider_; }

private:
    xSlidingBar* slider_ = nullptr;
};

class xDecayViewer : public xInteractivePlotWin {
public:
    xDecayViewer(CDocument* doc, const CRect& frame, const RWCString& title,
                 long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001,
                 WINDOW parent = NULL_WIN);
    ~xDecayViewer() override;

    // Sets the sample index, every source's record index and the buttons;
    // nothing (answering i) when i is the current index, else 0.
    virtual std::int32_t SetIndex(std::int32_t i);
    // A vertical splitter of n panes (decays; decays over the fit error)
    // and the control column: " Position", "Previous", "Next", "Close".
    virtual CFixedSplitter* CreateSplitter(int n);

    void SetProfileAxis(const xProfileAxisType& t) { SetProfileAxisType(t); }
    void SetFirstIndex(std::int32_t i) { first_ = i; }
    void SetLastIndex(std::int32_t i) { last_ = i; }
    std::int32_t GetFirstIndex() const { return first_; }
    std::int32_t GetLastIndex() const { return last_; }
    void SetShowCursor(std::int32_t f) { showCursor_ = f; }
    std::int32_t GetShowCursor() const { return showCursor_; }
    void SetWStartX(float x) { wStartX_ = x; }
    void SetWEndX(float x) { wEndX_ = x; }
    float GetWStartX() const { return wStartX_; }
    float GetWEndX() const { return wEndX_; }

    // The viewer takes the source (null: nothing), gives it its position
    // notifier and profile axis type.
    void AddDataSource(xDecayViewData* source);
    const std::vector<std::unique_ptr<xDecayViewData>>& GetSources() const { return sources_; }
    // Every source builds its plots again; the window is drawn whole.
    void Redraw();
    // Every source shows the current record again.
    void RedrawAll();
    // Ties a slider to the position both ways and the viewer to the slider.
    void ConnectTo(CNotifier* slider);
    // The position, the first source's record nearest to it, RedrawAll.
    void SetSample(float position);
    void Step(std::int32_t d);
    // The records every source's line holds; the index in their middle.
    void CenterIndex();
    float GetPosition() const;
    std::int32_t GetSampleIndex() const;

    xButton* GetPreviousButton() const { return previous_; }
    xButton* GetNextButton() const { return next_; }

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN Close() override;

protected:
    void UpdateButtons();

    std::int32_t first_ = 0;
    std::int32_t last_ = 10000000;
    float wStartX_ = 0;
    float wEndX_ = 0;
    xButton* previous_ = nullptr;
    xButton* next_ = nullptr;
    std::int32_t showCursor_ = 0;
    std::vector<std::unique_ptr<xDecayViewData>> sources_;
};
