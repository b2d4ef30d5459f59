/*
 * Draws a survey's anomalies on its map as symbols and lets the user filter them by type. The type
 * mask ties the parts together: the legend is built from it, a click on a legend row changes it
 * and passes it to the document, and the mask the document sends back is written into the legend
 * again. Symbols are made or reused when an anomaly is handed over, and the mask decides whether a
 * plain one starts visible. Menu items follow the survey counters, when a menu is built and at
 * each count event.
 */
#include "anomaly/xAnmListWin.h"

#include "anomaly/engine/xAnmFamily.h"
#include "anomaly/engine/xAnomaly.h"
#include "anomaly/sign/xAnmSign.h"
#include "graphs/xGraphFrame.h"
#include "graphs/xPlot.h"
#include "powerpp/document.h"
#include "powerpp/menu.h"
#include "surveydata/xSurveyCounters.h"
#include "ui/xLayoutView.h"
#include "ui/xNumTable.h"
#include "xvt/xvt_win.h"

#include <memory>
#include <vector>

namespace {
constexpr long kFileSaveTag = 32004;
constexpr long kFileSaveAsciiTag = 32005;
constexpr long kWindowsMenuTag = 31899;
constexpr long kDeleteSelectedTag = 649;
// Clears bits 24 to 27, where a type code or mask holds its family: 0x04020000 becomes 0x00020000.
constexpr std::int32_t kNotFamily = static_cast<std::int32_t>(0xF0FFFFFF);
constexpr COLOR kLightGrey = 0x0AC0C0C0;
constexpr COLOR kWhite = 0x0BFFFFFF;
constexpr COLOR kBlack = 0x07000000;

// Enables or disables the item; whether that changed it.
bool Set(CMenuBar* bar, long tag, bool on) {
    CMenuItem* item = bar->FindItem(tag);
    // A tag the bar lacks counts as unchanged, so callers may pass tags of items that were not
    // built.
    if (!item || item->IsEnabled() == on) return false;
    item->Enable(on);
    return true;
}
} // namespace

xAnmListWin::xAnmListWin(CDocument* doc, xSurveyCounters* counters, const CRect& frame, const RWCString& title,
                         long wattrs, WIN_TYPE type, int menubarId)
    : xSurveyMapWin(doc, counters, frame, title, wattrs, type, menubarId), anmCounters_(counters) {
    SetId(kAnmListWinId);
    // Room for the legend beside the buttons.
    SetToolbarSize(95);
    Relayout();
    if (CMenuBar* bar = GetMenuBar()) {
        if (bar->HasItem(kFileSaveAsciiTag)) {
            bar->EnableItem(kFileSaveAsciiTag, true);
            bar->SetItemTitle(kFileSaveAsciiTag, "Save list of anomalies in ASCII..");
        }
        if (bar->HasItem(kFileSaveTag)) bar->EnableItem(kFileSaveTag, true);
        bar->Update();
    }
    BuildAnomaliesMenu(kSelectMenuTag, 1);
    BuildAnomaliesMenu(kDeselectMenuTag, 1);
    AddStatisticsItem(kGraphViewMenuTag, MENU_ENABLED | MENU_CHECKABLE);
    // Comes last because Set skips missing items: run before the menus above are built, it would
    // leave their items in their first state until the next count event.
    UpdateLineMenus(anmCounters_);
}

xAnmListWin::~xAnmListWin() = default;

// --- symbols ---------------------------------------------------------------------------------

bool xAnmListWin::Shows(const xAPAnomaly& a) const {
    const xAnmFamily& family = TheAnmFamily();
    const bool shape = family.Matches(mask_, a.GetShape()) || (a.GetShape() & 0x10000) != 0;
    return shape && (a.GetTimeRange() & mask_) != 0;
}

xAnmSign* xAnmListWin::MakeSign(xAPAnomaly* anomaly, const xWorldPoint& at, xGraphFrame* graph, bool shown) {
    auto* sign = new xAnmSign(graph, at.GetX(), at.GetY(), anomaly);
    sign->SetType(anomaly->GetShape());
    sign->SetAnomalyId(anomaly->GetId());
    sign->SetDoubleCommand(kDescribeAnomalyCmd);
    sign->SetState(anomaly->IsSelected());
    if (!shown) sign->DoHide();
    sign->Connect();
    // Without a native window there is nothing to draw on yet; the symbol then appears with the
    // next drawing of the graph.
    if (shown && sign->IsShown() && GetXVTWindow()) {
        // Drawn at once, within the graph's frame.
        CRect clip = sign->GetGlobalFrame().Intersect(graph->SignFrameRect());
        if (!clip.IsEmpty()) sign->DoDraw(clip);
    }
    return sign;
}

xAnmSign* xAnmListWin::AddAnomalySign(xAPAnomaly* anomaly, const xWorldPoint& point) {
    return AddAnomalySignOnGraph(anomaly, point, GetMapGraph());
}

xAnmSign* xAnmListWin::AddAnomalySignOnGraph(xAPAnomaly* anomaly, const xWorldPoint& p, xGraphFrame* graph) {
    if (!graph || !anomaly) return nullptr;
    xWorldPoint c = anomaly->GetCentrePoint();
    // A coordinate of 0 means "not given": with a centre of (100, 200), the point (0, 250) places
    // the symbol at (100, 250).
    if (p.GetX() != 0) c.SetX(p.GetX());
    if (p.GetY() != 0) c.SetY(p.GetY());
    const bool userDefined = (anomaly->GetShape() & 0x10000) != 0;
    // A fitted model: a symbol at each of its bodies, always shown. A
    // user-defined anomaly, one of another family, or a picked one without
    // a model: one symbol, shown by the mask.
    const bool bodies = TheAnmFamily().GetFamily() == xAnmFamily::kBodies && !userDefined && anomaly->HasModels();
    std::vector<xWorldPoint> points;
    if (bodies) {
        // The list holds pointers that are freed below, so the points are copied out by value
        // first. A model that lists no position leaves points empty: earlier symbols then leave
        // and the result is null.
        RWOrdered positions;
        anomaly->ListBodyPositions(positions);
        for (std::size_t i = 0; i < positions.entries(); ++i)
            if (auto* at = dynamic_cast<xWorldPointRWC*>(positions[i])) points.push_back(*at);
        positions.clearAndDestroy();
    } else {
        points.push_back(c);
    }
    // An anomaly placed again (after a pick of its line) keeps the symbols
    // it has on the graph while they stand where it asks for them; those of
    // an earlier form (before its line was picked or inverted) leave.
    std::vector<xAnmSign*> had;
    // Only symbols on this graph are gathered, since the same anomaly may also have symbols in
    // other windows. They are collected first so that none leaves while the dependents are being
    // walked.
    for (CNotifier* d : anomaly->GetDependents())
        if (auto* sign = dynamic_cast<xAnmSign*>(d); sign && sign->GetEnclosure() == graph) had.push_back(sign);
    // The comparison is all or nothing, pair by pair in order: if one of three bodies has moved,
    // all three symbols leave and three new ones are made.
    bool same = had.size() == points.size();
    for (std::size_t i = 0; same && i < had.size(); ++i)
        same = had[i]->IsKept() == bodies && had[i]->GetWorldX() == points[i].GetX() &&
               had[i]->GetWorldY() == points[i].GetY();
    if (same && !had.empty()) return had.back();
    for (xAnmSign* sign : had) sign->Leave();
    xAnmSign* last = nullptr;
    for (const xWorldPoint& at : points) {
        last = MakeSign(anomaly, at, graph, bodies || Shows(*anomaly));
        // The flag is what the comparison above reads through IsKept on the next call, so that a
        // plain symbol is not taken for one of a body at the same place.
        last->SetKept(bodies);
    }
    return last;
}

// --- the legend ------------------------------------------------------------------------------

RWCString xAnmListWin::RowName(std::int32_t type) { return AnomalyTypeName(type); }

xNumTable* xAnmListWin::BuildLegend(CSubview* parent, std::int32_t mask) {
    if (!parent) return nullptr;
    // The old legend is found by its id, not through legend_, which may have been set to null
    // while the table still stands in the parent.
    if (CView* old = FindSubview(kLegendId)) delete old;
    legend_ = new xNumTable(parent, CPoint(0, 0));
    legend_->SetId(kLegendId);
    legend_->SetCommand(kLegendCmd);
    legend_->SetEnvironment(CEnvironment(kLightGrey, kBlack, kLightGrey, PAT_SOLID, kBlack, PAT_SOLID, 1, CFont(),
                                         M_COPY, P_SOLID, FALSE, kWhite, kBlack, kWhite, kBlack),
                            FALSE);
    xAnmFamily& family = TheAnmFamily();
    legend_->SetHeader("Anomaly");
    int row = 0;
    const std::int32_t shapes = family.GetNumberOfShapes();
    // The row counter runs on from the shapes into the time ranges. OnLegendRow and RefreshLegend
    // rely on this order: with 4 shapes, rows 0 to 3 are shapes and row 4 is the first range.
    for (std::int32_t k = 0; k < shapes; ++k, ++row) {
        const std::int32_t code = family.ShapeCode(k);
        legend_->AddRow("  " + RowName(code));
        // The null anomaly makes this a sample symbol that stands for the type alone.
        auto* sign = new xAnmSign(legend_, CPoint(0, 8), nullptr);
        sign->SetType(code);
        sign->SetHighlight(0);
        legend_->InsertCell(row, sign);
    }
    legend_->SetHeader("RLimit");
    for (std::int32_t k = 0; k < family.GetNumberOfTimeRanges(); ++k, ++row) {
        legend_->AddRow("  " + RowName(family.TimeRangeCode(k)));
        legend_->InsertCell(row, new xAnmSignItem(legend_, CPoint(0, 8)));
    }
    RefreshLegend(mask);
    return legend_;
}

void xAnmListWin::SetTypeMaskAndLegend(const std::int32_t* mask) {
    xLayoutView* panel = GetToolbar();
    // Without a toolbar the mask is left as it was too.
    if (!panel) return;
    mask_ = mask ? *mask : 0;
    BuildLegend(panel, mask_);
    panel->Arrange();
    panel->Invalidate();
}

void xAnmListWin::ShowLegendRow(std::int32_t type, int index, bool checkBox) {
    if (!legend_) return;
    // The family bits are taken out first because they may be set in both the code and the mask.
    // Type 0x04020000 against mask 0x04040000 would otherwise share 0x04000000 and look selected;
    // stripped, the result is 0.
    const bool selected = (type & kNotFamily & mask_) != 0;
    legend_->SetRowText(index, (selected ? "* " : " ") + RowName(type));
    if (checkBox)
        if (auto* item = dynamic_cast<xAnmSign*>(legend_->GetRow(index))) {
            item->SetState(selected ? 1 : 0);
            item->Invalidate();
        }
    mask_ = (mask_ & kNotFamily) | TheAnmFamily().GetFamily();
}

void xAnmListWin::ToggleLegendRow(std::int32_t type, int index, bool checkBox) {
    if (!legend_) return;
    const bool had = (type & kNotFamily & mask_) != 0;
    // Clearing a type also clears the family bits its code carries, so the last line of the method
    // puts the family back. With family 0x04000000, mask 0x04060001 and type 0x04020000 give
    // 0x00040001 here and 0x04040001 at the end.
    mask_ = had ? (mask_ & ~type) : (mask_ | type);
    legend_->SetRowText(index, (had ? " " : "* ") + RowName(type));
    if (checkBox)
        if (auto* item = dynamic_cast<xAnmSign*>(legend_->GetRow(index))) {
            item->SetState(had ? 0 : 1);
            item->Invalidate();
        }
    mask_ = (mask_ & kNotFamily) | TheAnmFamily().GetFamily();
}

void xAnmListWin::RefreshLegend(std::int32_t mask) {
    // The mask is stored even without a legend, as new symbols are shown or hidden by it.
    mask_ = mask;
    if (!legend_) return;
    xAnmFamily& family = TheAnmFamily();
    int i = 0;
    for (std::int32_t k = 0; k < family.GetNumberOfShapes(); ++k, ++i) ShowLegendRow(family.ShapeCode(k), i, false);
    for (std::int32_t k = 0; k < family.GetNumberOfTimeRanges(); ++k, ++i)
        ShowLegendRow(family.TimeRangeCode(k), i, true);
    legend_->Invalidate();
}

void xAnmListWin::OnLegendRow(long command) {
    if (!legend_) return;
    // Row commands start one above the legend's own: 611001 is row 0, and with 4 shapes 611006 is
    // row 5, the second time range. A code of 0 leaves the mask alone.
    const int index = static_cast<int>(command - legend_->GetCommand() - 1);
    xAnmFamily& family = TheAnmFamily();
    const std::int32_t shapes = family.GetNumberOfShapes();
    if (index >= 0 && index < shapes && family.ShapeCode(index) != 0) {
        ToggleLegendRow(family.ShapeCode(index), index, false);
    } else if (index >= shapes) {
        const std::int32_t range = family.TimeRangeCode(index - shapes);
        if (range != 0) ToggleLegendRow(range, index, true);
    }
    legend_->Invalidate();
}

// --- menus -----------------------------------------------------------------------------------

void xAnmListWin::AddStatisticsItem(long submenu, int flags) {
    CMenuBar* bar = GetMenuBar();
    CSubmenu* sub = bar ? bar->FindSubmenu(submenu) : nullptr;
    if (!sub) return;
    sub->AppendSeparator();
    // The checked flag is removed, so the item starts unchecked whatever the caller passes.
    sub->AppendItem(new CMenuItem("Statistics", submenu + 1, 'S', flags & ~MENU_CHECKED));
    bar->Update();
}

void xAnmListWin::AddDeleteMenu(long d) {
    CMenuBar* bar = GetMenuBar();
    // The check makes repeated calls harmless; the picker sends the command both when it builds
    // the map and when it shows the lines again.
    if (!bar || bar->FindSubmenu(d)) return;
    auto* menu = new CSubmenu("Delete", d, 'L', MENU_ENABLED);
    menu->AppendItem(new CMenuItem("Selected Anomalies (Del)", kDeleteSelectedTag, 'D', MENU_ENABLED));
    menu->AppendSeparator();
    if (bar->FindSubmenu(kWindowsMenuTag))
        bar->InsertSubmenuBefore(menu, kWindowsMenuTag);
    else
        bar->AppendSubmenu(menu);
    BuildAnomaliesMenu(d, 1);
    // Needs the items that BuildAnomaliesMenu has just added, and finds the menu by
    // kDeleteMenuTag, the value DoCommand passes as d.
    UpdateDeleteMenu(anmCounters_);
    bar->Update();
}

void xAnmListWin::UpdateLineMenus(const xSurveyCounters* counters) {
    xSurveyMapWin::UpdateLineMenus(counters);
    CMenuBar* bar = GetMenuBar();
    if (!counters || !bar) return;
    // The full counts: a low half of 0 is not "none".
    const std::int64_t lines = counters->GetTotalLines(), active = counters->GetSelectedLines();
    const std::int64_t total = counters->GetTotalAnomalies(), selected = counters->GetSelectedAnomalies();
    const std::int32_t shapes = TheAnmFamily().GetNumberOfShapes();
    bool changed = false;
    if (bar->FindSubmenu(kDeselectMenuTag)) {
        const long t = kDeselectMenuTag;
        const bool on = active != 0 || selected != 0;
        // The |= runs Set for every item; a short-circuiting || would stop at the first change and
        // leave the later items stale.
        changed |= Set(bar, t, on);
        // While the whole menu is disabled its items keep their old state; they are brought up to
        // date when it is enabled again.
        if (on) {
            changed |= Set(bar, t + 2, total != 0);
            changed |= Set(bar, t + 3, selected != 0 && active != 0);
            changed |= Set(bar, t + 4, selected != 0);
            for (std::int32_t i = 0; i < shapes; ++i) {
                const std::int64_t n = counters->GetTotalAnomalies(i), s = counters->GetSelectedAnomalies(i);
                // Each shape takes three tags, so shape 2 has t + 11, t + 12 and t + 13. The
                // middle one also needs a selected line.
                changed |= Set(bar, t + 5 + 3 * i, n != 0);
                changed |= Set(bar, t + 6 + 3 * i, s != 0 && active != 0);
                changed |= Set(bar, t + 7 + 3 * i, s != 0);
            }
        }
    }
    if (bar->FindSubmenu(kSelectMenuTag)) {
        const long t = kSelectMenuTag;
        const bool on = lines - active != 0 || total - selected != 0;
        changed |= Set(bar, t, on);
        if (on) {
            changed |= Set(bar, t + 2, total != selected);
            changed |= Set(bar, t + 3, total != selected && active != 0);
            changed |= Set(bar, t + 4, total != selected);
            for (std::int32_t i = 0; i < shapes; ++i) {
                const bool some = counters->GetTotalAnomalies(i) != counters->GetSelectedAnomalies(i);
                changed |= Set(bar, t + 5 + 3 * i, some);
                changed |= Set(bar, t + 6 + 3 * i, some && active != 0);
                changed |= Set(bar, t + 7 + 3 * i, some);
            }
        }
    }
    // The bar is shown again only when an item changed.
    if (changed) bar->Update();
}

void xAnmListWin::UpdateDeleteMenu(const xSurveyCounters* counters) {
    CMenuBar* bar = GetMenuBar();
    if (!counters || !bar || !bar->FindSubmenu(kDeleteMenuTag)) return;
    const long t = kDeleteMenuTag;
    const std::int64_t total = counters->GetTotalAnomalies(), selected = counters->GetSelectedAnomalies();
    const bool active = counters->GetSelectedLines() != 0;
    bool changed = false;
    changed |= Set(bar, t, total != 0);
    if (total != 0) {
        changed |= Set(bar, t + 2, true);
        changed |= Set(bar, t + 3, active);
        changed |= Set(bar, t + 4, true);
        changed |= Set(bar, kDeleteSelectedTag, selected != 0);
        const std::int32_t shapes = TheAnmFamily().GetNumberOfShapes();
        for (std::int32_t i = 0; i < shapes; ++i) {
            const bool some = counters->GetTotalAnomalies(i) != 0;
            changed |= Set(bar, t + 5 + 3 * i, some);
            // With the menu at 632 this is 638 + 3 * i, which the picker handles as deleting the
            // shape on selected lines; the tag after it, 639 + 3 * i, deletes the shape on all
            // lines.
            changed |= Set(bar, t + 6 + 3 * i, some && active);
            changed |= Set(bar, t + 7 + 3 * i, some);
        }
    }
    // The bar is shown again only when an item changed.
    if (changed) bar->Update();
}

// --- commands --------------------------------------------------------------------------------

BOOLEAN xAnmListWin::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId != 0 || !value) return TRUE;
    if (event == kAnomalyCountsEvent) {
        if (auto* counters = dynamic_cast<xSurveyCounters*>(value->GetOriginator())) {
            UpdateLineMenus(counters);
            UpdateDeleteMenu(counters);
        }
        return TRUE;
    }
    return xSurveyMapWin::DoUpdateModel(controllerId, event, value);
}

BOOLEAN xAnmListWin::DoCommand(long command, void* data) {
    switch (command) {
    case kGraphCloseCmd:
        // Dropped before the base acts, so that no later command reaches the old table and the
        // next type mask builds a legend again.
        legend_ = nullptr;
        return xSurveyMapWin::DoCommand(command, data);
    case kTypeMaskCmd:
        if (!legend_) SetTypeMaskAndLegend(static_cast<const std::int32_t*>(data));
        return TRUE;
    case 638:
    case 645:
    case 20003:
    case kLegendCmd: return TRUE;
    case kShowAnomalyCmd:
        if (data) {
            // A cast from void* adjusts nothing, so the sender must pass an xAPAnomaly pointer
            // itself, not one of its base classes.
            auto* a = static_cast<xAPAnomaly*>(data);
            AddAnomalySign(a, a->GetCentrePoint());
        }
        return TRUE;
    case kAddDeleteMenuCmd: AddDeleteMenu(kDeleteMenuTag); return TRUE;
    case kStatusTextCmd:
        if (data) SetStatusText(*static_cast<const RWCString*>(data));
        return TRUE;
    case kMaskChangedCmd:
        if (data) RefreshLegend(*static_cast<const std::int32_t*>(data));
        return TRUE;
    case kGraphRedrawCmd: {
        const BOOLEAN done = xSurveyMapWin::DoCommand(command, data);
        // Read after the base has handled the command, since that is what may leave the window
        // waiting for its update pass.
        wholeRedrawQueued_ = IsShown() && xvt_dwin_is_update_needed(GetXVTWindow()) != FALSE;
        return done;
    }
    default: break;
    }
    if (legend_ && legend_->IsRowCommand(command)) {
        OnLegendRow(command);
        // The document gets the address of this window's mask and answers with kMaskChangedCmd to
        // its windows, this one included, which refreshes the legend with the same value.
        if (CDocument* doc = GetDocument()) doc->DoCommand(kLegendCmd, &mask_);
        return TRUE;
    }
    return xSurveyMapWin::DoCommand(command, data);
}

void xAnmListWin::RedrawPlotArea() {
    if (wholeRedrawQueued_) return;
    xSurveyMapWin::RedrawPlotArea();
}

void xAnmListWin::DoDraw(const CRect& clip) {
    // Cleared before drawing, so that plot area redraws asked for from here on take effect again.
    wholeRedrawQueued_ = false;
    xSurveyMapWin::DoDraw(clip);
}

BOOLEAN xAnmListWin::Close() {
    if (IsClosed()) return TRUE;
    legend_ = nullptr;
    return xSurveyMapWin::Close();
}
