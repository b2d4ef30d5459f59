// The Parameters Display: one window, shared by every process parameter
// container of a run, that shows the current parameters of each process as
// lines of text: a header block (project, descriptor, program version), then
// one section per container, in the order in which the containers first
// draw themselves. A container redraws its own section in place. The
// window prints its contents and saves them as plain text ("par.txt").
//
// Every text item carries the id of its section: 0 for the header block,
// the process id for a container's section.
#pragma once

#include "graphs/xPrintWin.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "shell/xPrsCont.h"
#include "ui/xAppWin.h"

#include <string>
#include <vector>

class xPrsCont;

// The program version shown in the header block and the start-up window.
inline constexpr double kProgramVersion = 3.3;

// Drawing constants of the display: text size, line step, column step,
// section gap and left margin.
inline constexpr int kParFontSize = 8;
inline constexpr float kParLineStep = kParFontSize + 5;
inline constexpr float kParColumnStep = 130;
inline constexpr float kParSectionGap = 2 * kParFontSize + 10;

// Label and value colours of the containers' sections.
inline constexpr COLOR kParLabelColor = 0x7000000;
inline constexpr COLOR kParValueColor = 0x30000FF;

// The print area that holds the text items, on a white ground.
class xParContents : public xPrintWin {
public:
    using xPrintWin::xPrintWin;
    void Draw(const CRect& clip) override;
};

// The scrolling view that holds the text items. Its scroll origin is the
// point of its contents shown at its top-left corner.
class xParPrintView : public CSubview {
public:
    xParPrintView(CSubview* enclosure, const CRect& frame);
    // The print area that holds the items (it moves when the view scrolls).
    xPrintWin* GetContents() const { return contents_; }
    CPoint GetScrollOrigin() const { return origin_; }
    void SetScrollOrigin(const CPoint& origin);
    // Prints the items with the application's print record (made when
    // there is none), cut into pages with a footer each; false when the job
    // fails.
    bool DoPrint();
    // Prints into this PDF file instead (empty: the printer).
    void SetPrintFile(const std::string& path) { printFile_ = path; }
    void VScroll(int event, int position) override;
    void Size(const CRect& frame) override;
    // Adjusts the scroll bar to the height of the contents.
    void UpdateScrollRange();

private:
    xParContents* contents_ = nullptr;
    NScrollBar* bar_ = nullptr;
    CPoint origin_;
    std::string printFile_;
};

class xParDisplayWin : public xDataWin {
public:
    // The window of the document (the task window's document).
    explicit xParDisplayWin(CDocument* doc);
    ~xParDisplayWin() override;

    // Where the containers draw.
    CSubview* GetView() const { return view_->GetContents(); }
    xParPrintView* GetPrintView() const { return view_; }

    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // Forgets the window, so the next container made creates a new one.
    BOOLEAN Close() override;
    void Print();
    // Asks for a file (default "par.txt") and writes the display into it.
    void SaveAsText();
    // Writes the display as text: each text item left-justified in 35
    // characters, a line end for every 13 units between item tops, list
    // items as indented lines. False when the file cannot be opened.
    bool WriteText(const RWCString& path) const;

private:
    xParPrintView* view_ = nullptr;
};

// The one window, or null.
xParDisplayWin* GetParDisplayWin();
// Creates the window (for the task window's document) when there is none;
// null without a running application.
xParDisplayWin* CreateParDisplayWin();

// --- drawing operations of the containers' sections -----------------------

// A bold helvetica 8 text item at the position in the colour, with the id;
// answers the advance (0, 13), or nothing moved when it cannot be made.
CPoint ParDisplayLabel(CSubview* view, const CPoint& pos, const RWCString& text, COLOR color, long id);
// The same in the plain font; its height becomes the text height + 5.
void ParDisplayText(CSubview* view, const CPoint& pos, const RWCString& text, COLOR color, long id);
// The position of the n-th value column right of a label.
inline CPoint ParColumnOffset(int n) { return CPoint(n * kParColumnStep, 0); }
// Deletes the items with the id and answers where the section starts again
// (their smallest left and top), or, when there were none, 26 units below
// the lowest item at the left margin.
CPoint ParNextLinePosition(CSubview* view, long id);
// The header block: project, descriptor and program version.
void ParShowHeader(CSubview* view);
// A container's section from its rows (see xPrsCont::GetParameterRows),
// drawn again in place: headings alone, labels with their values in the
// first value column.
void ParShowSection(CSubview* view, long id, const std::vector<xParameterRow>& rows);
// The container's section, or the header block for a container without rows.
void ParShowParameters(CSubview* view, const xPrsCont& container);
