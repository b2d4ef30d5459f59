/*
 * Shows the lines of a survey on a map and keeps the line menus in step with the selection
 * counters. Data arrives through DoCommand: new survey data or a world rectangle drops the old
 * plot and builds another, lines are then added one by one, and a last command redraws the area.
 * Zoom and RestoreZoom build no map themselves but send a world rectangle to the document, which
 * starts that sequence again. map_ is null until a build succeeds, so code that uses it tests it
 * first.
 */
#include "surveydata/windows/xSurveyMapWin.h"

#include "anomaly/engine/xAnmFamily.h"
#include "graphs/xAxis.h"
#include "graphs/xPlot.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSketchPad.h"
#include "graphs/xSurveyLineView.h"
#include "powerpp/button.h"
#include "powerpp/menu.h"
#include "surveydata/windows/xSurveyMapGeometry.h"
#include "surveydata/xMFile.h"
#include "surveydata/xSurveyCounters.h"
#include "surveydata/xSurveyLine.h"
#include "xvt/xvt_dm.h"

#include <algorithm>

namespace {
// The map area lies this far inside the plot frame.
constexpr float kMapInset = 80;
constexpr long kWindowsMenu = 31899;
constexpr long kLinesItemTag = 601;
constexpr long kDeleteMenuCmd = 649;
// Equal to kSelectMenuTag + 1, the tag AddLinesItem gives the "Lines" item under "Select"; if only
// one of them changes, the toolbar button no longer reaches that item.
constexpr long kSelectLinesMenu = 603;
} // namespace

xSurveyMapWin::xSurveyMapWin(CDocument* doc, xSurveyCounters* counters, const CRect& frame, const RWCString& title,
                             long wattrs, WIN_TYPE type, int menubarId)
    : xGraphWin(doc, frame, title, wattrs, type, menubarId), counters_(counters) {
    SetLayout(0, 0, 1, 1, kGraphToolbarSize, 5, 5);
    AddButton(kLinesButtonId, "Lines", "Select/Deselect lines", kLinesButtonId, TRUE);
    // In a constructor these virtual calls run this class's versions, not a derived class's. Both
    // menus must exist before UpdateLineMenus below, which leaves the items alone when either
    // submenu is missing.
    AddSelectMenu(kSelectMenuTag);
    AddDeselectMenu(kDeselectMenuTag);
    if (counters_) {
        CTdiConnection(counters_, this);
        counters_->NotifyTypeChange(-1);
        UpdateLineMenus(counters_);
    }
}

xSurveyMapWin::~xSurveyMapWin() = default;

// --- menus -----------------------------------------------------------------------------------

void xSurveyMapWin::AddSubmenu(long tag, const RWCString& title, char mnemonic) {
    CMenuBar* bar = GetMenuBar();
    if (!bar) return;
    if (!bar->FindSubmenu(tag)) bar->InsertSubmenuBefore(new CSubmenu(title, tag, mnemonic, MENU_ENABLED), kWindowsMenu);
    AddLinesItem(tag, 1);
    bar->Update();
}

void xSurveyMapWin::AddSelectMenu(long tag) { AddSubmenu(tag, "Select", 'S'); }
void xSurveyMapWin::AddDeselectMenu(long tag) { AddSubmenu(tag, "Deselect", 'D'); }

void xSurveyMapWin::AddLinesItem(long tag, std::int16_t enabled) {
    CMenuBar* bar = GetMenuBar();
    CSubmenu* sub = bar ? bar->FindSubmenu(tag) : nullptr;
    if (!sub) return;
    sub->AppendItem(new CMenuItem("Lines", tag + 1, 'L', enabled ? MENU_ENABLED : 0));
    if (!sub->FindItem(tag + 1)) xvt_dm_post_error("%ld *LINES* Menu Modification failed..", tag);
}

void xSurveyMapWin::SetLinesItemMark(const std::int16_t* state) {
    CMenuBar* bar = GetMenuBar();
    if (!state || !bar || !bar->HasItem(kLinesItemTag)) return;
    bar->CheckItem(kLinesItemTag, *state != 0);
    bar->Update();
}

void xSurveyMapWin::SetSelectionButton(long id) {
    // Stored first, since UpdateLineMenus reads it; the button then takes its state at once
    // instead of at the next count change.
    selectionButton_ = id;
    UpdateLineMenus(counters_);
}

void xSurveyMapWin::UpdateLineMenus(const xSurveyCounters* counters) {
    if (counters && selectionButton_)
        if (auto* b = dynamic_cast<CButton*>(FindToolbarControl(selectionButton_))) {
            const bool on = counters->GetSelectedLines() != 0;
            if ((b->IsEnabled() != 0) != on) b->SetEnabled(on ? TRUE : FALSE, TRUE);
        }
    CMenuBar* bar = GetMenuBar();
    if (!counters || !bar || !bar->FindSubmenu(kDeselectMenuTag) || !bar->FindSubmenu(kSelectMenuTag)) return;
    const std::int32_t selected = counters->GetSelectedLines();
    bool changed = false;
    // With 3 of 10 lines selected both items are enabled; with 10 of 10 "Select" has nothing left
    // and is disabled; with no lines at all both are disabled.
    for (auto [tag, on] : {std::pair{kDeselectMenuTag + 1, selected != 0},
                           std::pair{kSelectMenuTag + 1, counters->GetTotalLines() - selected != 0}}) {
        CMenuItem* item = bar->FindItem(tag);
        if (item && item->IsEnabled() != on) {
            item->Enable(on);
            changed = true;
        }
    }
    // Shown again only when an item changed.
    if (changed) bar->Update();
}

void xSurveyMapWin::BuildAnomaliesMenu(long t, std::int16_t enabled) {
    CMenuBar* bar = GetMenuBar();
    CSubmenu* sub = bar ? bar->FindSubmenu(t) : nullptr;
    if (!sub) return;
    const int flags = enabled ? MENU_ENABLED : 0;
    auto* anomalies = new CSubmenu("Anomalies", t + 2, 'A', flags);
    anomalies->AppendItem(new CMenuItem("On Active Lines", t + 3, 'L', flags));
    anomalies->AppendItem(new CMenuItem("On Survey", t + 4, 'S', flags));
    sub->AppendItem(anomalies);
    sub->AppendSeparator();
    bool ok = sub->FindItem(t + 4) != nullptr;
    xAnmFamily& family = TheAnmFamily();
    family.Reset();
    long k = 0;
    // Next answers 0 at the end of the family. Tags go in threes: shape k = 0 takes t + 5 to t +
    // 7, k = 1 takes t + 8 to t + 10.
    for (std::int32_t code = family.Next(); code != 0; code = family.Next(), ++k) {
        const RWCString name = AnomalyTypeName(code);
        // An empty name has no first character to take, so it gets the mnemonic 0.
        auto* shape = new CSubmenu(name, t + 5 + 3 * k, name.isNull() ? 0 : name[0], flags);
        shape->AppendItem(new CMenuItem("On Active Lines", t + 6 + 3 * k, 'L', flags));
        shape->AppendItem(new CMenuItem("On Survey", t + 7 + 3 * k, 'S', flags));
        sub->AppendItem(shape);
        ok = ok && sub->FindItem(t + 7 + 3 * k) != nullptr;
    }
    if (ok) bar->Update();
    else xvt_dm_post_error("%ld *ANOMALIES* Menu Modification failed..", t);
}

// --- the map ---------------------------------------------------------------------------------

void xSurveyMapWin::DropMap() {
    delete map_;
    // Cleared because the build that follows may not happen; a later test of map_ or a second
    // delete would then meet a dead pointer.
    map_ = nullptr;
}

void xSurveyMapWin::MapBuilt() {
    if (!map_) return;
    if (xSketchPad* pad = GetSketchPad()) {
        pad->SetXScale(map_->GetXScale());
        pad->SetYScale(map_->GetYScale());
    }
}

void xSurveyMapWin::StartMap(const xMFile* data) {
    if (!data) return;
    CreateViews();
    // The old map goes even when no sketch pad is found or the build fails, which leaves the
    // window without one. Null data has returned above with the old map kept.
    DropMap();
    if (xSketchPad* content = GetSketchPad()) {
        CRect area = GetPlotRect();
        // A negative inflation shrinks: an 800 by 600 plot rectangle leaves 640 by 440 for the
        // map.
        area.Inflate(-kMapInset);
        map_ = BuildSurveyMapGraph(*data, content, area, xInterval_, yInterval_);
        if (map_) {
            MapBuilt();
            // Taken from the built plot, so it includes the margin and the widening; RestoreZoom
            // sends it as it is. A failed build keeps the earlier extent.
            full_ = map_->GetWorldFrame();
        }
    }
}

void xSurveyMapWin::StartMapArea(const xWorldRect& world) {
    CreateViews();
    DropMap();
    if (xSketchPad* content = GetSketchPad()) {
        CRect area = GetPlotRect();
        area.Inflate(-kMapInset);
        map_ = BuildSurveyMapGraph(world, content, area, xInterval_, yInterval_);
        MapBuilt();
    }
}

void xSurveyMapWin::AddLine(xSurveyLine* line) {
    if (!map_ || !line) return;
    // The view is made with the map as its parent and goes with it in DropMap, so no pointer is
    // kept here.
    auto* view = new xSurveyLineView(map_, line);
    view->Redraw();
}

void xSurveyMapWin::RedrawPlotArea() {
    xSketchPad* content = GetSketchPad();
    if (!map_ || !content) return;
    CRect plot = GetGraphFrameRect();
    plot.Translate(content->GetGlobalOrigin());
    CRect r = map_->GetGlobalFrame().Union(plot);
    if (!vScroll_) r.bottom += static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VERT_SBAR_WIDTH));
    content->DoDraw(r);
}

void xSurveyMapWin::SetPlotRect(const CRect& r) {
    if (r == GetPlotRect()) return;
    xGraphWin::SetPlotRect(r);
    // The print area's page takes in the rectangle and the sketch pad
    // covers the page.
    if (xPrintWin* area = GetPrintArea()) {
        area->EnlargeToFit(r);
        if (xSketchPad* pad = GetSketchPad()) {
            const CRect v = area->GetVirtualFrame();
            pad->Size(CRect(v.left + 2, v.top + 2, v.right - 2, v.bottom - 2));
        }
    }
    if (!map_) return;
    map_->ResizeAll(r);
    map_->ArrangeAll(3);
    // Sent after the map has its new size, since the map is what the views are handed. The loop
    // runs over a copy of the list, so a change to the plot's subviews cannot upset it.
    for (CView* v : std::vector<CView*>(map_->GetSubviews())) v->DoCommand(kSurveyLineRelayoutCmd, map_);
}

void xSurveyMapWin::Zoom(const CRect& region) {
    // Only this copy is widened, so that a click or a thin drag still gives a world area: left and
    // right both 120 become 120 and 122. The base class gets the region as sketched.
    CRect r = region;
    if (r.Width() < 2) r.right = r.left + 2;
    if (r.Height() < 2) r.bottom = r.top + 2;
    if (map_) {
        // The sketched region is in the pad's co-ordinates, as the map is.
        xWorldRect world = map_->ViewRectToWorld(r);
        // world is a local value because the document's answer can come back as kMapStartAreaCmd
        // and delete map_ during this call. The pointer is good only until the call returns.
        if (CDocument* d = GetDocument()) d->DoCommand(kMapShowLinesCmd, &world);
    }
    xGraphWin::Zoom(region);
}

void xSurveyMapWin::RestoreZoom() {
    xGraphWin::RestoreZoom();
    xWorldRect full = full_;
    if (CDocument* d = GetDocument()) d->DoCommand(kMapShowLinesCmd, &full);
}

// --- commands --------------------------------------------------------------------------------

BOOLEAN xSurveyMapWin::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    // value only has to be there; the numbers are read from counters_, not from it.
    if (event == kLineCountsEvent && controllerId == 0 && value) {
        UpdateLineMenus(counters_);
        return TRUE;
    }
    return xGraphWin::DoUpdateModel(controllerId, event, value);
}

BOOLEAN xSurveyMapWin::DoCommand(long command, void* data) {
    switch (command) {
    // The interval setters only store their numbers; this command puts them on a map already
    // shown.
    case kMapIntervalsCmd:
        if (map_) {
            for (xAxis* a : {map_->GetXAxis(), map_->GetYAxis()}) {
                if (!a) continue;
                a->SetInterval(static_cast<float>(a == map_->GetXAxis() ? xInterval_ : yInterval_));
                a->SetAnnotation(nullptr);
                a->ArrangeAll(3);
            }
            CRect r = map_->GetGlobalFrame();
            r.Inflate(10);
            CRect plot = GetGraphFrameRect();
            if (xSketchPad* content = GetSketchPad()) {
                plot.Translate(content->GetGlobalOrigin());
                r = r.Union(plot);
                content->DoDraw(r);
            }
        }
        return TRUE;
    case NULLcmd: return TRUE;
    case kLinesMarkCmd:
        SetLinesItemMark(static_cast<const std::int16_t*>(data));
        return TRUE;
    case kMapSurveySetCmd: RedrawPlotArea(); return TRUE;
    case kMapAddLineCmd:
        if (map_ && data) AddLine(static_cast<xSurveyLine*>(data));
        return TRUE;
    case kMapNewSurveyCmd: StartMap(static_cast<const xMFile*>(data)); return TRUE;
    case kMapStartAreaCmd:
        if (data) StartMapArea(*static_cast<const xWorldRect*>(data));
        return TRUE;
    case kLinesButtonId: return DoMenuCommand(kSelectLinesMenu, FALSE, FALSE);
    default: return xGraphWin::DoCommand(command, data);
    }
}

BOOLEAN xSurveyMapWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    // 127 is the ASCII delete character; shift and control make no difference to it here.
    if (key == 127) return DoMenuCommand(kDeleteMenuCmd, FALSE, FALSE);
    return xGraphWin::DoKey(key, shift, control);
}

BOOLEAN xSurveyMapWin::Close() {
    // A repeated close answers TRUE without disabling or scrolling the views again.
    if (IsClosed()) return TRUE;
    if (xSketchPad* pad = GetSketchPad()) pad->Disable();
    if (xPrintWin* content = GetPrintArea()) content->ScrollViews(CPoint(0, 0));
    return xGraphWin::Close();
}
