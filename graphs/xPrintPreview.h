// PrintPreview: the modal window that shows the pages of a print area one
// at a time, with buttons to page forward and back, the page number, a
// "(print)" box that marks whether the page is printed, and "Quit". While
// it is open the print area's views lie in the preview's page view; they
// go back when it closes.
#pragma once

#include "graphs/xPrintWin.h"
#include "ui/xAppWin.h"

#include <cstdint>

class CRectangle;
class CText;
class NCheckBox;
class xButton;

// The view on the paper that holds the print area's views while previewed.
// Its views keep their page's size (screen pixels of the printed page); it
// shows them, with the page's footer, on a picture reduced by its units'
// screen mapping to its own frame on the paper.
class xPreviewPageView : public CSubview {
public:
    xPreviewPageView(CSubview* enclosure, const CRect& frame, xPrintWin* area);
    void SetAdjustedDrawing(std::int16_t on) { adjusted_ = on; }
    std::int16_t GetAdjustedDrawing() const { return adjusted_; }
    // The units of the page, whose screen mapping reduces it (null: the
    // views are drawn as they are).
    void SetPageUnits(CUnits* units) { pageUnits_ = units; }
    CUnits* GetPageUnits() const { return pageUnits_; }
    // The footer's page number and count (0: no footer).
    void SetFooterPage(long n, long m) { footerPage_ = n, footerCount_ = m; }
    // Where the shown page's views are drawn, in page pixels (empty: the
    // whole page).
    void SetDrawArea(const CRect& r) { drawArea_ = r; }
    void DoDraw(const CRect& clip = MaxRect()) override;

private:
    // Draws the page into a picture reduced by the units and shows it.
    void DrawReduced(const CRect& region);
    std::int16_t adjusted_ = 0;
    xPrintWin* area_;
    CUnits* pageUnits_ = nullptr;
    long footerPage_ = 0, footerCount_ = 0;
    CRect drawArea_;
};

class PrintPreview : public xDataWin {
public:
    static constexpr long kNext = 100, kPrevious = 101, kQuit = 102, kPrintFlag = 103;

    explicit PrintPreview(xPrintWin* area);
    ~PrintPreview() override;

    // False when the printer information was missing: the window is to be
    // closed without being shown.
    bool IsBuilt() const { return built_; }
    long GetPageCount() const;
    long GetCurrentPage() const { return current_; }
    void SetPage(long i);
    void UpdateButtons();
    void ShowPage(long i);
    void SetPagePrint(BOOLEAN on);
    void ShiftViews(const CPoint& offset);
    static void MoveViews(CSubview* from, CSubview* to);
    bool BuildPreview();
    void BuildControls(float kx, float ky);
    bool GetPrinterInfo(long& pageWidth, float& hres, long& pageHeight, float& vres);

    // The paper's size in the room (width, height) keeping the page's
    // proportions (page width / height).
    static void FitPaper(float roomWidth, float roomHeight, float aspect, float& width, float& height);
    // Screen pixels per page pixel of the preview, as of the last build.
    float GetHZoom() const { return kx_; }
    float GetVZoom() const { return ky_; }
    // The units of the page: screen mapping (kx, ky), printer mapping 1.
    CUnits& GetPageUnits() { return units_; }

    xPreviewPageView* GetPageView() const { return page_; }
    xButton* GetNextButton() const { return next_; }
    xButton* GetPreviousButton() const { return previous_; }
    xButton* GetQuitButton() const { return quit_; }
    NCheckBox* GetPrintBox() const { return print_; }
    CText* GetPageText() const { return pageText_; }

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // File > Print: the preview closes and its area prints the pages ticked
    // in it.
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void DoDraw(const CRect& clip = MaxRect()) override;
    BOOLEAN Close() override;

private:
    // Moves and shrinks the window, border included, into what its parent
    // shows (the task window's client area, or the screen).
    void KeepInParent();

    xPrintWin* area_;
    CRectangle* paper_ = nullptr;
    xPreviewPageView* page_ = nullptr;
    CText* pageText_ = nullptr;
    xButton* next_ = nullptr;
    xButton* previous_ = nullptr;
    xButton* quit_ = nullptr;
    NCheckBox* print_ = nullptr;
    std::int32_t current_ = 0;
    CPoint shift_;
    float kx_ = 1, ky_ = 1;
    CUnits units_;
    bool built_ = false;
    bool closing_ = false;
};
