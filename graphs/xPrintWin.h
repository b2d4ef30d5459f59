// xPrintWin: the scrolling print area of a graph window. It cuts its whole
// virtual area into printer pages (moving page breaks above views a page
// edge would cut), prints them with a footer on each through the print
// manager, and shares its page list with the print preview, so pages the
// user unticks there are not printed.
#pragma once

#include "core/xSelectFlag.h"
#include "powerpp/collect.h"
#include "powerpp/scroller.h"
#include "xvt/xvt_print.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CWindow;
class NScrollBar;
class xPrintAreaBar;

// A page: a rectangle of the print area's virtual frame (grown by 2 on every
// side) and whether it is printed.
class xPrintPage : public CRectRWC, public xSelectFlag {
public:
    explicit xPrintPage(const CRect& r) : CRectRWC(r) { SetSelected(1); }
};

class xPrintWin : public CScroller {
public:
    // Space kept free at the top of every page but the first.
    static constexpr float kTopReserve = 50;

    xPrintWin(CSubview* enclosure, const CRect& frame, float virtualWidth, float virtualHeight);
    ~xPrintWin() override;

    // Prints every page whose print flag is set; FALSE when nothing was
    // printed or the job failed.
    BOOLEAN DoPrint(const CRect& frame);
    void DoPrint() override { DoPrint(GetFrame()); }
    void DoPrintDraw(const CRect& page) override;
    void SetVirtualFrame(float width, float height) override;
    void EnlargeToFit(const CRect& r) override;
    // Opens the print preview on these pages: 1 when it was shown.
    virtual int ShowPrintPreview();
    // Units for printing with the record: screen mapping 1 : 1, printer
    // mapping the printer's resolutions over the screen's (null without
    // the printer's information).
    static std::unique_ptr<CUnits> PrinterUnits(PRINT_RCD rcd);

    // Cuts the virtual frame into pages of the printer page P (printer
    // pixels, sx and sy screen pixels per printer pixel); an existing list
    // (a preview's selection) is kept. Answers the number of pages.
    long ScanForPrintPages(float sx, float sy, const CRect& page);
    // Moves r's bottom up to the top of a view the page would cut, when a
    // view before it fits on the page: 1 when it moved.
    int AdjustPageBreak(CSubview* view, CRect& r);
    // Draws only the views that fit on the page: 1 when one was drawn.
    int DrawSubviewsAdjusted(CSubview* view, const CRect& page);
    void DrawSubviews(CSubview* view, const CRect& r);
    // Keeps the new page setup; with a preview selection made under another
    // setup, asks whether to go on (0: no). The selection is dropped then.
    int CheckPageSetup(float pageHeight, float pageWidth, float sx, float sy);
    // The footer at the bottom of the view's global frame (a job's window,
    // the preview's page): the program and the
    // title on the left, "Page n of  m" and the time on the right.
    void DrawPageFooter(CView* where, float fx, float fy, long n, long m);
    // The texts of the footer.
    RWCString FooterTitleText() const;
    static RWCString FooterPageText(long n, long m);

    void SetAdjustedDrawing(std::int16_t on) { adjusted_ = on; }
    std::int16_t GetAdjustedDrawing() const { return adjusted_; }
    void SetFooter(std::int16_t on) { footer_ = on; }
    bool HasPrintSelection() const { return !pages_.empty(); }
    void ClearPrintSelection() { pages_.clear(); }
    std::vector<std::unique_ptr<xPrintPage>>& GetPageSelection() { return pages_; }
    // The index of the page with this rectangle (-1: none).
    long FindPage(const CRect& page) const;
    // Space above the page's views: none on the first page.
    static float TopReserve(long index) { return index == 0 ? 0.f : kTopReserve; }
    // What of the paper a page's views are drawn on, from its corner: the
    // page below its top reserve. Nothing of the next row shows under it.
    static CRect PageDrawArea(const CRect& page, long index) {
        return CRect(0, 0, page.Width(), page.Height() + TopReserve(index));
    }
    long GetPagesPrinted() const { return printed_; }
    long GetPagesQueued() const { return queued_; }
    // Whether the last print job started and then failed on the way (as
    // against one that never started or that the user called off).
    bool PrintFailed() const { return printFailed_; }
    float GetHScale() const { return hScale_; }
    float GetVScale() const { return vScale_; }

    // Scroll bars along the bottom and the right edge of the area, beside
    // it in its enclosure, so they neither scroll nor print; they follow the
    // area's frame, virtual frame and scrolling, and step by line and page.
    void SetScrollBars(bool horizontal, bool vertical, float line, float page);
    NScrollBar* GetHBar() const;
    NScrollBar* GetVBar() const;
    void ScrollViews(const CPoint& origin) override;
    void AdjustScrollBars() override;
    // A bar tells the area it is going.
    void BarGone(const xPrintAreaBar* bar);

    // The preview tells the print area it closed.
    virtual void PreviewClosed();
    // Print asked for in the preview: its window prints once the preview
    // has closed (TakePrintRequest answers and clears the request).
    void RequestPrintAfterPreview() { printAfterPreview_ = true; }
    bool TakePrintRequest() { return std::exchange(printAfterPreview_, false); }
    void SetPreview(CWindow* preview) { preview_ = preview; }
    CWindow* GetPreview() const { return preview_; }

    // Moves every subview by the offset.
    void ShiftSubviews(const CPoint& offset);
    // A sketch pad that is not selecting lets the mouse through to the
    // graphs on it.
    CView* FindEventTarget(const CPoint& p) override;

private:
    // Lays the bars along the frame's edges and sets their range and place.
    void PlaceBars();
    void UpdateBars();
    xPrintAreaBar* hBar_ = nullptr;
    xPrintAreaBar* vBar_ = nullptr;
    std::int32_t printed_ = 0;
    std::int32_t queued_ = 0;
    bool printFailed_ = false;
    std::int16_t footer_ = 1;
    CWindow* preview_ = nullptr;
    std::vector<std::unique_ptr<xPrintPage>> pages_;
    float hScale_ = 1.0f, vScale_ = 1.0f;
    std::int16_t adjusted_ = 0;
    bool printAfterPreview_ = false;
    float pageHeight_ = 0, pageWidth_ = 0;
    RWCString title_;   // the window's title, for the footers of a job
};

// The page rectangle of the current print job (printer pixels).
CRect& CurrentPrintPage();
