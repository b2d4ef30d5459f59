// The Survey Info window.
#include "shell/survey/xSurveyInfoWin.h"

#include "powerpp/application.h"

#include "core/xException.h"
#include "core/xSelectableItem.h"
#include "graphs/xPlot.h"
#include "graphs/xProfileAxisType.h"
#include "graphs/xProfilePlot.h"
#include "graphs/xSurveyLineView.h"
#include "numeric/xNumStr.h"
#include "powerpp/menu.h"
#include "powerpp/splitter.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "shell/survey/xSurveyInfo.h"
#include "surveydata/AxisRange.h"
#include "surveydata/windows/xSurveyMapGeometry.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "surveydata/xSurveyLine.h"
#include "sysdesc/xTRClasf.h"
#include "powerpp/native.h"
#include "ui/xLineSelDlg.h"
#include "ui/xSurveyTree.h"
#include "graphs/xTabCtrl.h"
#include "xvt/xvt_dm.h"

#include <string>

namespace {
// The one open window, or null. CreateSurveyInfoWindow sets it; closing or destroying the window
// clears it, so code that runs later must test it before use.
xSurveyInfoWin* gWindow = nullptr;
// File location in the survey database of the node last shown or toggled, -1 for none. A location
// rather than a node object is kept, so the node is read afresh each time.
RWoffset gCurrentNode = -1;
// Plots are inset by this much in their tab page.
constexpr float kPlotMargin = 80;
constexpr long kProfileAxisListCmd = 104;

// One axis choice shared by all plots. It is static, so it outlives tabs and windows: a window
// built again still plots against the axis picked last.
xProfileAxisType& CurrentAxis() {
    static xProfileAxisType axis("FID");
    return axis;
}

// The node shown again, after the list that asked for it has returned.
void ShowCurrentNodeAgain(void* window) {
    // The window may have been closed or replaced between the post and this call, so its address
    // is only compared with gWindow and never dereferenced.
    if (!window || window != gWindow || gCurrentNode < 0) return;
    xSurveyInfoNode node(gCurrentNode);
    gWindow->ShowNode(node);
}

CDocument* TaskDocument() {
    CApplication* app = CApplication::GetApplication();
    return app ? app->GetTaskDocument() : nullptr;
}

// The window follows the dispatcher: it goes with it and is built again
// after a registration.
const SurveyWindowCalls kWindowCalls = {
    [] { CloseSurveyInfoWindow(); },
    [] {
        if (gWindow) CreateSurveyInfoWindow();
    },
};
// The comma expression runs the registration during static initialization; the bool exists only to
// give that call a place. The table has static storage, so the pointer handed over stays valid.
const bool kWindowCallsInstalled = (SetSurveyWindowCalls(&kWindowCalls), true);

// Carries the parent item and the output list through the untyped data pointer of ForEachChild to
// AddChildItem.
struct ChildWalk {
    const CTreeItem* parent;
    std::vector<CTreeItem::Info>* out;
};

// Called once per child by ForEachChild. A child that cannot be loaded is left out and the walk
// goes on, since the callback has no way to stop it.
void AddChildItem(const char*, RWoffset location, void* data) {
    auto* walk = static_cast<ChildWalk*>(data);
    xSurveyInfoNode child(location);
    if (!child.IsValid()) return;
    // Room is added 32 entries at a time: an empty list gets space for 32, and the 33rd child
    // raises it to 64. GetChildren gives back the excess at the end.
    if (walk->out->size() == walk->out->capacity()) walk->out->reserve(walk->out->size() + 32);
    // The parent's info serves as the template, so whatever is not overwritten below is inherited
    // by the child.
    CTreeItem::Info info = walk->parent->GetInfo();
    info.text = SurveyTreeText(child);
    info.value = -1.0f;
    info.terminal = !child.HasChildTree();
    walk->out->push_back(info);
}
} // namespace

// Walks from the item up to the tree root, so the root's name comes last, the order
// xSurveyInfoNode's path constructor expects. The strings are allocated here; that constructor
// empties the list and destroys them.
void BuildNodePath(const CTreeItem* item, RWOrdered& list) {
    for (const CTreeItem* i = item; i; i = i->GetParent()) list.append(new RWCollectableString(i->GetColumns().front()));
}

// Builds the three tree columns: name, child count, check state. A node "L1" with 12 children and
// flag 1 gives "L1", "  12" and "check". The order matters: BuildNodePath reads column 0 as the
// node's name and ToggleCheck rewrites column 2.
RWCString SurveyTreeText(const xSurveyInfoNode& node) {
    const RWCString sep = CTabSet::GetSeparator();
    const RWCString size = node.HasChildTree() ? RWCString(xNumStr(static_cast<long>(node.GetNumberOfChildren()), "%4d"))
                                               : RWCString("...");
    return node.GetName() + sep + size + sep + (node.GetItem().GetCheckFlag() ? "check" : "uncheck");
}

bool xSurveyTreeSource::GetChildren(CTreeItem& item, std::vector<CTreeItem::Info>& children) {
    RWOrdered path;
    BuildNodePath(&item, path);
    // Taken from the item because opening the node by path empties the list, and the error message
    // below still needs the name.
    const RWCString name = item.GetColumns().front();
    xSurveyInfoNode node(path);
    if (!node.IsValid()) {
        xvt_dm_post_error("Error in finding node = %s", name.data());
        return false;
    }
    // A node without a child tree has nothing to list; AddChildItem marked such an item as
    // terminal by the same test.
    if (!node.HasChildTree()) return false;
    ChildWalk walk{&item, &children};
    node.ForEachChild(AddChildItem, &walk);
    children.shrink_to_fit();
    return true;
}

xSurveyTreeSource* GetSurveyTreeSource() {
    static xSurveyTreeSource source;
    return &source;
}

// ---------------------------------------------------------------------------
xSurveyInfoWin::xSurveyInfoWin(CDocument* doc, const CRect& frame, const RWCString& title, long attrs,
                               WIN_TYPE type, int menubarId)
    : CWindow(doc, frame, title + " <" + GetSurveyDatabaseName() + ">", attrs, type, menubarId) {
    CEnvironment env = *GetEnvironment();
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetBrushColor(COLOR_WHITE);
    SetEnvironment(env, FALSE);
    CRect inner = GetLocalFrame();
    inner.Inflate(-2);
    // The first pane, for the tree, gets 40% of the width: an inner width of 700 gives 280. Both
    // panes stay without content until Refresh builds the tree and the tabs.
    splitter_ = new CSplitter(this, inner, 2, 5151, inner.Width() * 0.4f);
    splitter_->SetGlue(ALLSTICKY);
    AddMenuItems();
}

xSurveyInfoWin::~xSurveyInfoWin() {
    // The test keeps the late destruction of an old window from clearing the pointer to a newer
    // one.
    if (gWindow == this) gWindow = nullptr;
}

// The order is essential. The tabs go first because their plots and line views point into lines_,
// plotLine_ and plotData_; then plotLine_ goes before plotData_, the file it was made on.
void xSurveyInfoWin::ClearPlots() {
    if (tabs_) tabs_->DeleteAllTabs();
    lines_.clear();
    plotLine_.reset();
    plotData_.reset();
}

RWoffset xSurveyInfoWin::GetCurrentNodeLocation() { return gCurrentNode; }

const xProfileAxisType& xSurveyInfoWin::GetCurrentProfileAxis() { return CurrentAxis(); }

void xSurveyInfoWin::AddMenuItems() {
    CMenuBar* bar = GetMenuBar();
    if (!bar || !bar->HasItem(32026)) return;
    CSubmenu* edit = bar->FindSubmenu(32025);
    if (!edit) return;
    // Each entry is inserted directly before item 32026, so they appear in the order of these
    // calls: Lines, Anomalies, separator, then 32026.
    edit->InsertItemBefore(new CMenuItem("Lines", kSurveyInfoLinesCmd, 'L'), 32026);
    edit->InsertItemBefore(new CMenuItem("Anomalies", kSurveyInfoAnomaliesCmd, 'A'), 32026);
    edit->InsertItemBefore(CMenuItem::Separator(), 32026);
    bar->Update();
}

// Rebuilds both panes from the database. ClearPlots runs while tabs_ still exists, so the plots
// are gone before their data; the pointers are nulled because other methods test them.
void xSurveyInfoWin::Refresh() {
    delete tree_;
    tree_ = nullptr;
    ClearPlots();
    delete tabs_;
    tabs_ = nullptr;
    BuildTree();
    BuildTabs();
    Invalidate();
}

void xSurveyInfoWin::BuildTree() {
    tree_ = new xSurveyTree(splitter_->GetPane(0), splitter_->GetPane(0)->GetLocalFrame());
    RWOrdered& lines = GetSurveyDispatcher()->GetInternalList(2);
    // LoadLineSelection skips numbers already listed, so old entries must go first or they would
    // keep their former state instead of taking the stored flag.
    lines.clearAndDestroy();
    xSurveyInfoNode root;
    RWCString rootName;
    // This also opens the database if none is open. On failure the tree is still built, with an
    // empty root text and an empty line list.
    if (OpenSurveyRoot(root) && root.IsValid()) {
        LoadLineSelection(root, lines);
        rootName = SurveyTreeText(root);
    }
    tree_->SetSource(GetSurveyTreeSource());
    tree_->Initialize(0, rootName, 0);
    splitter_->SetPaneView(0, tree_);
}

void xSurveyInfoWin::BuildTabs() {
    tabs_ = new xTabCtrl(splitter_->GetPane(1), splitter_->GetPane(1)->GetLocalFrame());
    tabs_->SetGlue(ALLSTICKY);
    // Stands in until the first node is shown; ShowNode then clears the tabs and adds its own.
    tabs_->AddTab("Description");
    tabs_->ArrangeTabs();
    splitter_->SetPaneView(1, tabs_);
}

BOOLEAN xSurveyInfoWin::Close() {
    if (IsClosed()) return TRUE;
    // The database goes with the window, although its state is program-wide: a newly created one
    // replaces the old file at this point unless commits are held. The IsClosed test keeps a
    // repeated Close from closing a database opened since.
    CloseSurveyDatabase();
    if (gWindow == this) gWindow = nullptr;
    return CWindow::Close();
}

void xSurveyInfoWin::ShowDescription(xSurveyInfoNode& node) {
    if (!tabs_) return;
    xTabPage* page = tabs_->AddTab("Description");
    if (!page) return;
    CRect r = page->GetView()->GetLocalFrame();
    r.Inflate(-2);
    auto* text = new NTextEdit(page->GetView(), r, 2049, 1000, 1000);
    CEnvironment env = *text->GetEnvironment();
    env.SetBackgroundColor(COLOR_WHITE);
    env.SetFont(CFont("helvetica", XVT_FS_NONE, 8));
    text->SetEnvironment(env, FALSE);
    text->SetGlue(ALLSTICKY);
    text->SetText(node.GetItem().GetText());
}

void xSurveyInfoWin::ShowSurveyPlot(xSurveyInfoNode& node) {
    xMData data;
    // If the data file cannot be opened or its header read, no plot tab is added and only the
    // description remains.
    if (!data.OpenPath(node.GetItem().GetDataPath()) || !data.ReadHeader()) return;
    xTabPage* page = tabs_->AddTab("Plot");
    if (!page) return;
    CRect area = page->GetView()->GetLocalFrame();
    area.Inflate(-kPlotMargin);
    xPlot* plot = BuildSurveyMapGraph(data, page->GetView(), area, 0, 0);
    if (!plot) return;
    // One selectable line per line of the file, checked as its node (or,
    // without one, the survey) is, shown by a view that also follows the
    // dispatcher's entry of the line.
    xMLine buffer(&data);
    // The map was built from the same file object, so reading starts over to reach every line.
    data.Rewind();
    while (data.ReadNextLine(buffer)) {
        auto line = std::make_unique<xSurveyLine>(buffer);
        const long number = line->GetItemData();
        xSurveyInfoNode child;
        // A line's own node decides, even against the survey: with the survey checked and the
        // line's node unchecked, the line is unchecked. Only a line without a node takes the
        // survey's flag.
        line->SetState(node.FindChild(number, child) ? child.GetItem().GetCheckFlag() : node.GetItem().GetCheckFlag());
        // The view keeps a raw pointer to the line, which lines_ owns from the end of this pass.
        // Moving the unique_ptr does not move the line, so the pointer holds while lines_ grows.
        auto* view = new xSurveyLineView(plot, line.get());
        try {
            GetSurveyDispatcher()->ConnectItem(view, number, 2);
        } catch (const xException&) {
            // Without the dispatcher's list the view follows its own line.
        }
        lines_.push_back(std::move(line));
    }
}

void xSurveyInfoWin::ShowLinePlots(xSurveyInfoNode& node) {
    // Events wait while the plots are built.
    const WINDOW win = GetXVTWindow();
    xvt_win_set_event_mask(win, -705);
    // The plots read the line's records whenever they lay out again: the
    // file and the line stay with the window until the plots go.
    plotData_ = std::make_unique<xMData>();
    // The window owns the file: the application must not delete it too
    // when it ends before the window goes.
    if (CApplication* app = CApplication::GetApplication()) app->ForgetDocument(plotData_.get());
    // The line is tied to the file object just made, so the two are always replaced together;
    // ShowNode has already cleared the previous pair.
    plotLine_ = std::make_unique<xMLine>(plotData_.get());
    xMData& data = *plotData_;
    xMLine& line = *plotLine_;
    if (data.OpenPath(node.GetItem().GetDataPath()) && data.ReadHeader() &&
        data.FindLine(static_cast<std::int32_t>(node.GetLineNumber()), line)) {
        float start = 0, end = 0;
        AxisRangeOfLine(line, start, end, CurrentAxis().GetCode());
        std::vector<RWCString> names;
        for (const xProfileAxisType* t : xProfileAxisType::GetNames()) names.push_back(*t);
        // A negative index, for an axis not among the names, becomes 0, so the list starts on its
        // first entry.
        const int selected = std::max(0, xProfileAxisType::IndexOfName(CurrentAxis()));
        for (std::int32_t id = 101; id <= 109; ++id) {
            if (!data.HasComponent(id)) continue;
            const RWCString name = xTRClasf::ComponentName(id);
            xTabPage* page = tabs_->AddTab("Plot(" + name + ")");
            if (!page) continue;
            CRect area = page->GetView()->GetLocalFrame();
            area.Inflate(-kPlotMargin);
            // The channel range passed on is inclusive: with first channel 4 and 3 channels, the
            // plot covers 4 to 6.
            const std::int32_t first = data.GetFirstChannel(id);
            xPlot* plot = CreateDefaultPlot(page->GetView(), &line, line.GetRowFirst(), line.GetRowLast(), first,
                                            first + data.GetNumberOfChannels(id) - 1, area, "Raw Data<" + name + ">",
                                            start, end, 0, 0, 0, 0, kAxisAtStart, kAxisAtStart, 0, 0, CurrentAxis());
            if (!plot) continue;
            const CRect f = plot->GetFrame();
            auto* list = new NListButton(page->GetView(), CRect(f.right - 100, f.bottom - 25, f.right - 1, f.bottom + 80));
            list->IListButton(names, selected);
            // The lists of all tabs send the same command and change the one shared axis;
            // DoCommand gets the list itself as data and reads the choice from it.
            list->SetCommand(kProfileAxisListCmd);
            list->SetGlue(ALLSTICKY);
        }
    }
    // Restores all events. The loop above skips a component with continue rather than return, so
    // that this line is still reached.
    xvt_win_set_event_mask(win, -1);
}

void xSurveyInfoWin::ShowNode(xSurveyInfoNode& node) {
    // Reset first, so that after an invalid node no location is left for ShowCurrentNodeAgain to
    // reload.
    gCurrentNode = -1;
    if (node.IsValid()) {
        gCurrentNode = node.GetLocation();
        const std::int32_t type = node.GetItem().GetType();
        if (tabs_ && (type == xSurveyInfoRecord::Survey || type == xSurveyInfoRecord::Line)) {
            const xTabPage* selected = tabs_->GetSelectedTab();
            // The title is copied because ClearPlots deletes the tab. If the new node has a tab of
            // the same title it is selected again, so the user stays on, say, one component's plot
            // while stepping through lines.
            const RWCString remembered = selected && selected->GetHeader() ? selected->GetHeader()->GetTitle() : "";
            ClearPlots();
            ShowDescription(node);
            if (type == xSurveyInfoRecord::Survey) ShowSurveyPlot(node);
            else ShowLinePlots(node);
            if (tabs_->FindTab(remembered)) tabs_->SelectTab(remembered);
            tabs_->ArrangeTabs();
        }
    }
    Invalidate();
}

// Flips the flag in the database, tells the listener, then updates the item's text in place,
// without building the tree again.
void xSurveyInfoWin::ToggleCheck(CTreeItem* item) {
    RWOrdered path;
    BuildNodePath(item, path);
    xSurveyInfoNode node(path);
    if (!node.IsValid()) return;
    gCurrentNode = node.GetLocation();
    const std::int16_t old = node.GetItem().GetCheckFlag();
    const std::int16_t flag = old ? 0 : 1;
    // Written first: a database that cannot be written keeps the mark, the
    // record and the dispatcher's entry as they were.
    node.GetItem().SetCheckFlag(flag);
    if (!node.Store()) return;
    // The earlier call changed only the record; this one, on the node, also notifies the
    // check-flag listener, and so must come after the write has succeeded.
    node.SetCheckFlag(flag);
    FlushSurveyDatabase();
    std::vector<RWCString> columns = item->GetColumns();
    if (columns.size() >= 3) {
        columns[2] = flag ? "check" : "uncheck";
        item->SetText(CTabSet::Join(columns));
    }
}

BOOLEAN xSurveyInfoWin::DoCommand(long command, void* data) {
    switch (command) {
    case kTreeItemSelectedCmd: {
        RWOrdered path;
        BuildNodePath(static_cast<CTreeItem*>(data), path);
        xSurveyInfoNode node(path);
        ShowNode(node);
        return TRUE;
    }
    case kTreeItemCheckCmd: ToggleCheck(static_cast<CTreeItem*>(data)); return TRUE;
    case kProfileAxisListCmd: {
        auto* view = static_cast<CView*>(data);
        if (!view || !PPCanCast<NListButton>(view)) return TRUE;
        const RWCString text = static_cast<NListButton*>(view)->GetSelectedText();
        // Picking the axis already in use ends here, which spares a full rebuild of the plots.
        if (text == RWCString(CurrentAxis())) return TRUE;
        CurrentAxis() = xProfileAxisType(text);
        // The list goes with the tabs: they are built again once it has
        // returned.
        xvt::Post(ShowCurrentNodeAgain, this);
        return TRUE;
    }
    default: return CWindow::DoCommand(command, data);
    }
}

BOOLEAN xSurveyInfoWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    switch (tag) {
    case kSurveyInfoLinesCmd: SelectLinesDialog(); return TRUE;
    case kSurveyInfoAnomaliesCmd:
    case NULLcmd: return TRUE;
    default: return CWindow::DoMenuCommand(tag, shift, control);
    }
}

void xSurveyInfoWin::SelectLinesDialog() {
    std::int32_t result = 0;
    xLineSelDlg* dialog = nullptr;
    try {
        dialog = new xLineSelDlg("Select/Deselect Survey Lines", &result);
        // The dialog gets the dispatcher's own list, not a copy; the same list is written to the
        // database below.
        dialog->SetLines(&GetSurveyDispatcher()->GetInternalList(2));
        dialog->DoModal();
    } catch (const xException& e) {
        xvt_dm_post_error("xLineListControl Error: %s", e.GetMessage().data());
        // The pointer is still null if the constructor itself threw, and then there is no dialog
        // to close.
        if (dialog) dialog->Close();
        return;
    }
    // The result starts at 0, and only -1 counts as confirmation; otherwise the database and the
    // tree are left alone.
    if (result != -1) return;
    xSurveyInfoNode root;
    if (OpenSurveyRoot(root) && root.IsValid()) StoreLineSelection(root, GetSurveyDispatcher()->GetInternalList(2));
    // The tree texts contain the check state, so the tree is filled again from the root to show
    // the flags just stored.
    if (tree_ && tree_->GetTreeView()) {
        tree_->GetTreeView()->Clear();
        tree_->SetSource(GetSurveyTreeSource());
        tree_->Initialize(0, root.IsValid() ? SurveyTreeText(root) : RWCString(), 0);
        splitter_->SetPaneView(0, tree_);
    }
}

// ---------------------------------------------------------------------------
xSurveyInfoWin* FindSurveyInfoWindow() { return gWindow; }

xSurveyInfoWin* CreateSurveyInfoWindow() {
    CloseSurveyInfoWindow();
    // The dispatcher first: making one closes the window of the last.
    GetSurveyDispatcher();
    gWindow = new xSurveyInfoWin(TaskDocument(), CRect(50, 50, 750, 400), "Survey Info", 3, W_DOC, 9001);
    // Closing the previous window closed the database too; BuildTree, called from here, opens it
    // again under its current name.
    gWindow->Refresh();
    return gWindow;
}

// An existing window is only brought to the front, not refreshed; a missing one is created and
// filled.
xSurveyInfoWin* GetSurveyInfoWindow() {
    if (!gWindow) return CreateSurveyInfoWindow();
    CDesktop::Get()->SetFrontWindow(gWindow);
    return gWindow;
}

void CloseSurveyInfoWindow() {
    if (!gWindow) return;
    xSurveyInfoWin* w = gWindow;
    // Cleared before Close, so that a nested call made while the window closes finds none and
    // returns at once.
    gWindow = nullptr;
    w->Close();
}
