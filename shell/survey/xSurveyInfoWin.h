// The Survey Info window: the survey information database as a tree (the
// survey and its lines, with their sizes and check marks) in the left pane
// and tab pages for the selected node in the right pane. A click in a
// line's check column toggles its selection and writes it to the database
// at once; the menu item "Lines" (24010) opens the line selection dialog.
// One window exists at a time; closing it closes the database.
#pragma once

#include "powerpp/tree.h"
#include "powerpp/window.h"
#include "rw/defs.h"

#include <memory>
#include <vector>

class CSplitter;
class xMData;
class xMLine;
class xProfileAxisType;
class xSurveyLine;
class RWOrdered;
class xSurveyInfoNode;
class xSurveyTree;
class xTabCtrl;

inline constexpr long kSurveyInfoLinesCmd = 24010;
inline constexpr long kSurveyInfoAnomaliesCmd = 24020;
inline constexpr long kCloseSurveyInfoTag = 5014;

// Appends the first column of the item's text (the node's name), then its
// ancestors' up to the top item: the item's own name first.
void BuildNodePath(const CTreeItem* item, RWOrdered& list);

// The children of a tree item, read from the database one level at a time.
class xSurveyTreeSource : public CTreeSource {
public:
    bool GetChildren(CTreeItem& item, std::vector<CTreeItem::Info>& children) override;
};
xSurveyTreeSource* GetSurveyTreeSource();

// The text of a node's tree entry: its name, its number of children ("%4d")
// or "..." without a child tree, and "check" or "uncheck".
RWCString SurveyTreeText(const xSurveyInfoNode& node);

class xSurveyInfoWin : public CWindow {
public:
    // The title gets " <", the database's name and ">".
    xSurveyInfoWin(CDocument* doc, const CRect& frame, const RWCString& title, long attrs, WIN_TYPE type,
                   int menubarId);
    ~xSurveyInfoWin() override;

    // Builds the tree and the tab pages again.
    void Refresh();
    BOOLEAN Close() override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;

    void BuildTree();
    void BuildTabs();
    void SelectLinesDialog();
    void ShowNode(xSurveyInfoNode& node);

    xSurveyTree* GetTree() const { return tree_; }
    xTabCtrl* GetTabs() const { return tabs_; }
    CSplitter* GetSplitter() const { return splitter_; }
    static RWoffset GetCurrentNodeLocation();
    // The horizontal co-ordinate of the line plots ("FID" at start).
    static const xProfileAxisType& GetCurrentProfileAxis();

private:
    void AddMenuItems();
    void ShowDescription(xSurveyInfoNode& node);
    // The "Plot" tab of a survey: its lines on a map.
    void ShowSurveyPlot(xSurveyInfoNode& node);
    // The "Plot(<component>)" tabs of a line: its channels of each
    // component against the current profile axis, with a list to choose
    // that axis (104).
    void ShowLinePlots(xSurveyInfoNode& node);
    // Deletes the tab pages and the lines their plots showed.
    void ClearPlots();
    void ToggleCheck(CTreeItem* item);
    CSplitter* splitter_ = nullptr;
    xSurveyTree* tree_ = nullptr;
    xTabCtrl* tabs_ = nullptr;
    std::vector<std::unique_ptr<xSurveyLine>> lines_;
    std::unique_ptr<xMData> plotData_;
    std::unique_ptr<xMLine> plotLine_;
};

// The window, created when there is none (View > SurveyInfo, 5013).
xSurveyInfoWin* GetSurveyInfoWindow();
// Closes a window that is open, then builds a new one.
xSurveyInfoWin* CreateSurveyInfoWindow();
// Closes the window when there is one (5014).
void CloseSurveyInfoWindow();
// The open window, or null.
xSurveyInfoWin* FindSurveyInfoWindow();
