// xCondSectionWin: the section window of the CDI images. Each line of a
// conductivity file becomes a colour image of one block of its columns
// (one column per depth level) over the profile position and depth, with
// the surface line, the flight altitude, the penetration depth and the
// layer boundaries laid over it and a colour scale beside it (a colour
// table, or the colour axis of a cross-component analysis). Its toolbar
// and View menu open the conductivity histogram of the run (menu command
// 109 to the process); its vertical scale commands go to the process, which
// draws the lines again.
#pragma once

#include "graphs/xSectionPlotWin.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"

#include <cstdint>
#include <memory>
#include <vector>

class xColorMap;
class xImage;

// Commands and menu items of the window.
inline constexpr long kHistogramButtonCmd = 111;
inline constexpr long kHistogramButtonId = 123;
inline constexpr long kHistogramMenuTag = 109;
inline constexpr long kConductanceTableTag = 32004;

class xCondSectionWin : public xSectionPlotWin {
public:
    xCondSectionWin(CDocument* doc, const CRect& frame, const RWCString& title,
                    long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xCondSectionWin() override;

    // Takes the map (deleting the one before): the colours of a
    // cross-component analysis.
    void SetColorMap(xColorMap* map);
    xColorMap* GetColorMap() const { return map_.get(); }
    void SetDrawTopography(std::int16_t f) { topography_ = f; }
    void SetDrawAltitude(std::int16_t f) { altitude_ = f; }
    void SetConductorsInAir(std::int16_t f) { inAir_ = f; }
    std::int16_t GetDrawTopography() const { return topography_; }
    std::int16_t GetDrawAltitude() const { return altitude_; }
    std::int16_t GetConductorsInAir() const { return inAir_; }

    // "LINE  " (two blanks) + the line number + the suffix: the image of
    // columns first..last in the next frame, its overlays and colour scale;
    // the frame grown by the margins.
    CRect DrawNextSection(xMLine& line, const CRect& unused, std::int32_t firstItem, std::int32_t lastItem,
                          float vStart, float vEnd, const RWCString& suffix) override;
    // The image of one line in the frame, with its axes, overlays and
    // colour scale; the image added to the window's sections.
    virtual xImage* DrawImageSection(const CRect& frame, xMLine& line, std::int32_t firstItem, std::int32_t lastItem,
                                     float vStart, float vEnd, const RWCString& title);
    // The span of the data file's depth levels; 300 without a file.
    float GetMaxDepth() override;
    // The colour axis with a colour map, else the colour table.
    virtual void DrawColorScale(xImage* section);

    // 14/20 set the vertical scale and go to the process; 15, 21 and 20003
    // are swallowed; 111 (the histogram button) is menu command 109.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // The discrete image window (id 1) leaves its vertical scale in the
    // process's record.
    BOOLEAN Close() override;
    // Every section takes the window's colour scale (linear or log).
    void Replot() override;
    void AddViewMenuItems(long viewMenuTag) override;
    // The "Conductivity Histogram" item between separators in the View
    // menu, the toolbar texts and the histogram button (the picture
    // "cndhistgrm.bmp" of the start-up folder, else "Histgrm").
    virtual void AddHistogramControls();

    // The sections drawn, in order.
    const std::vector<xImage*>& GetSections() const { return sections_; }
    // Forgets the sections and what they were drawn from (their graphs
    // went with the page) and deletes their overlays and colour scales.
    void ClearSections();

private:
    void AddOverlays(xImage* image, xMLine& line, float levelTop);
    void AddColorTable(xImage* section);
    void AddColorAxis(xImage* section);
    // The mapper an overlay of the line goes through, or none.
    void MapLikeImage(xGraph* g, float top);

    std::unique_ptr<xColorMap> map_;
    std::int16_t topography_ = 0;
    std::int16_t altitude_ = 0;
    std::int16_t inAir_ = 0;
    std::vector<xImage*> sections_;
    // The depth levels and surface lines the sections are drawn against.
    std::vector<std::unique_ptr<FloatArray>> levels_;
    std::vector<std::unique_ptr<FloatMatrix>> flats_;
    // The overlays and colour scales laid beside the sections on the page
    // (not graphs of the window): they go with the sections they belong to.
    std::vector<CView*> beside_;
};
