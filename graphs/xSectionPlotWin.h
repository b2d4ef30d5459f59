// xSectionPlotWin: the lines of a survey data file as sections on one
// large scrolling page. Every line gets a plot of its own, placed across
// the page where the line lies along the survey at the map scale 1:N of
// the document's display parameters, and stacked one section under the
// other; a section is as high as a number of plots per screen allows, or
// as the vertical scale makes the depth the window shows. The window
// reports its drawing in the status bar, redraws single sections, and a
// Control-click on a section whose read-out is on opens the decay viewer
// on its line.
#pragma once

#include "graphs/xGraphDocumentLink.h"
#include "graphs/xGraphWin.h"

#include <cstdint>

class CFont;
class xMFile;

// The command a section sends when it is Control-clicked.
inline constexpr long kSectionClickCmd = 1100014;
// The window's id.
inline constexpr long kSectionWindowId = 210;
// Commands of the window: the display parameters changed (axes labelled
// again), lay the views out again.
inline constexpr long kDisplayOptionsCmd = 38;
inline constexpr long kRelayoutCmd = 96;

class xSectionPlotWin : public xGraphWin {
public:
    xSectionPlotWin(CDocument* doc, const CRect& frame, const RWCString& title,
                    long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001);
    // The same, drawing with the given font.
    xSectionPlotWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, int menubarId,
                    const CFont& font);
    ~xSectionPlotWin() override;

    // Keeps the file (not owned); the two values for subclasses become 1
    // and 500.
    void SetDataFile(xMFile* file);
    xMFile* GetDataFile() const { return file_; }
    // Prepares an empty page for the file's lines.
    void Plot();
    // Makes the page take in the rectangle and scrolls to the first section.
    void SetPlotFrame(const CRect& r);
    void EnableTrackingAll(std::int16_t flag);
    // Where a section lies on the window (grown by 10 around it), cut to the
    // graph frame; empty for no graph.
    CRect GetSectionFrame(xGraph* graph) const;
    void RedrawSection(xGraph* graph);
    void DeleteViews();
    void SetVerticalScrollBar(std::int16_t flag) { vScroll_ = flag; }
    std::int16_t HasVerticalScrollBar() const { return vScroll_; }
    // The view sections and their legends are drawn on.
    CSubview* GetPlotView() const;
    // Set: every section's vertical axis is labelled automatically.
    void SetAutoVertAnnotation(std::int16_t flag) { spareFlags_[1] = flag; }
    // Set: every section's horizontal axis is labelled automatically.
    void SetAutoHorAnnotation(std::int16_t flag) { spareFlags_[0] = flag; }

    // --- geometry (metres along the survey, pixels on the page) ---
    float GetSurveyDiagonal();
    float GetHorizontalScale();
    float GetAlongLineDistance(xMLine& line, float x, float y);
    float GetLineStart(xMLine& line);
    float GetLineEnd(xMLine& line);
    float GetLineStartPixels(xMLine& line) { return GetLineStart(line) * hScale_; }
    float GetLineEndPixels(xMLine& line) { return GetLineEnd(line) * hScale_; }
    CRect GetPageRect();
    float GetSectionHeight();
    const CRect& GetPage() const { return pageRect_; }
    float GetFirstSectionStart() const { return firstStart_; }
    float GetFirstSectionHeight() const { return firstHeight_; }
    std::int32_t GetSectionIndex() const { return sectionIndex_; }
    std::int32_t IsNorthSouth() const { return northSouth_; }
    // The display parameters: the document's, or the window's own when its
    // document keeps none.
    xGraphDisplayParams GetDisplayParams() const;
    void SetDisplayParams(const xGraphDisplayParams& params);

    // --- operations subclasses change ---
    virtual CRect DrawSection(xMLine& line, const CRect& frame, xMLine* unused, std::int32_t firstItem,
                              std::int32_t lastItem, float vStart, float vEnd, const RWCString& suffix);
    virtual CRect DrawNextSection(xMLine& line, const CRect& unused, std::int32_t firstItem, std::int32_t lastItem,
                                  float vStart, float vEnd, const RWCString& suffix);
    virtual xPlot* PlotSection(const CRect& frame, xMLine& line, std::int32_t firstItem, std::int32_t lastItem,
                               float vStart, float vEnd, const RWCString& title);
    virtual CRect GetNextSectionFrame(xMLine& line);
    virtual void RelayoutViews();
    // The depth (metres) the vertical-scale mode fits into a section.
    virtual float GetMaxDepth() { return 300.0f; }
    virtual void ShowDecays(xGraph* graph);

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void UpdateMenus(CMenuBar*) override {}
    BOOLEAN Close() override;
    void SetProcessRunning(std::int16_t flag) override { xGraphWin::SetProcessRunning(flag); }
    // A new height changes the height of sections by plots per screen:
    // once the size has settled, the document plots the lines again (664).
    void SizeWindow(int width, int height) override;
    void DoTimer(long id) override;
    long GetReplotTimer() const { return replotTimer_; }
    void Replot() override;
    CRect GetPlotFrame(xMLine& line) override;

protected:
    // The sections lie on the page at the map scale; the document lays them out.
    bool GraphsFollowWindowSize() const override { return false; }
    void Init();
    // Pixels per centimetre of the screen, across and down.
    void ComputePixelsPerCm();
    // The graph frame rectangle in the window's co-ordinates.
    CRect GraphFrameInWindow() const;
    // Redraws the sketch pad (or what there is) over the graph frame.
    void RedrawGraphFrame();
    // The section height the parameters give, NaN when they give none.
    float HeightFor(std::int32_t mode, float value);
    // Asks for a new plots-per-screen or vertical-scale value; false when
    // the user cancelled.
    bool AskSectionValue(std::int32_t mode, float current, float& answer);
    // The map-scale denominator: the parameters' when positive, else the
    // last good one.
    std::int32_t ScaleDenominator();

    float hScale_ = 0;
    std::int32_t value1_ = 0;
    std::int32_t value2_ = 0;
    CRect pageRect_;
    std::int32_t northSouth_ = 0;
    xMFile* file_ = nullptr;
    std::int32_t sectionIndex_ = 0;
    float firstStart_ = 0;
    float firstHeight_ = 0;
    long replotTimer_ = 0;
    float hPixelsPerCm_ = 0;
    float vPixelsPerCm_ = 0;
    xGraphDisplayParams ownParams_;
    std::int32_t lastGoodScale_ = 50000;
};
