/*
 * Draws one survey line's resistive-limit channels, with an optional second plot below, and turns
 * a mouse drag across them into a user-defined anomaly. ShowProfile rebuilds the views, sizes the
 * sketch pad to the line's scale and then has CreateRLPlot make the upper plot, whose stored
 * rectangle also places the lower one. The sketch pad serves both zooming and manual picking, and
 * the command set on it tells which of the two is under way. A manual pick arms the pad, comes
 * back through DoCommand when the drag ends, and leaves as an anomaly sent to the document. Each
 * way out of a pick puts the pad back to its zoom settings.
 */
#include "anomaly/xRLProfileWin.h"

#include "anomaly/engine/xAnomaly.h"
#include "anomaly/sign/xAnmSign.h"
#include "anomaly/xAnmPicker.h"
#include "graphs/xGraphDocumentLink.h"
#include "graphs/xGraph.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xLegendWin.h"
#include "graphs/xPlot.h"
#include "graphs/xProfilePlot.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSketchPad.h"
#include "numeric/xNumStr.h"
#include "powerpp/button.h"
#include "powerpp/menu.h"
#include "shell/project/xObject.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"
#include "ui/xLayoutView.h"
#include "ui/xNumTable.h"

#include <algorithm>
#include <cmath>

namespace {
// The plot inside the graph margins: its axes and titles around it, the
// range legend to its right.
constexpr float kTitleRoom = 22;
constexpr float kAxisRoom = 34;
CRect Shrink(CRect r) {
    r.left += static_cast<float>(xGraph::HMargin);
    r.right -= static_cast<float>(kLegendWidth) + 10;
    r.top += kTitleRoom;
    r.bottom -= kAxisRoom;
    return r;
}
constexpr long kCloseRLCmd = 610;
constexpr long kPickLineCmd = 631;
constexpr std::int16_t kCrossCursor = 1;
constexpr std::int16_t kArrowCursor = 0;
constexpr COLOR kLightGrey = 0x0AC0C0C0;
constexpr COLOR kWhite = 0x0BFFFFFF;
} // namespace

xRLProfileWin::xRLProfileWin(CDocument* doc, xSurveyCounters* counters, const CRect& frame, const RWCString& title,
                             long wattrs, WIN_TYPE type, int menubarId)
    : xAnmListWin(doc, counters, frame, title, wattrs, type, menubarId) {
    SetDataKind(100);
    SetWindowTitle("Resistive Limit Profile");
    AddTextLine("Anm.Pick", TRUE);
    AddButton(kManualButtonId, "Manual", "Pick Anomaly Manually", kManualCmd, FALSE);
    // Without a menu bar or its view submenu the entry is left out; the toolbar button still
    // starts a manual pick.
    if (CMenuBar* bar = GetMenuBar())
        if (CSubmenu* view = bar->FindSubmenu(kGraphViewMenuTag)) {
            view->AppendSeparator();
            view->AppendItem(new CMenuItem("Set Anomaly Manually", kSetManuallyTag, 'M', MENU_ENABLED));
            bar->Update();
        }
}

xRLProfileWin::~xRLProfileWin() = default;

// The plots are deleted here, and the graph list is cleared right after because CreateRLPlot put
// the upper plot in it.
void xRLProfileWin::DropPlots() {
    delete upper_;
    delete lower_;
    upper_ = lower_ = nullptr;
    ClearGraphs(false);
}

// A second call on a closed window does nothing. The legend is let go before the base class closes
// the window.
BOOLEAN xRLProfileWin::Close() {
    if (IsClosed()) return TRUE;
    ForgetLegend();
    return xAnmListWin::Close();
}

// --- geometry --------------------------------------------------------------------------------

float xRLProfileWin::GetLineExtent(xMLine& line) const {
    // The result is in the unit of the profile axis: code 1 measures along X, code 2 along Y, and
    // any other code along the distance, with GetStatValue5 as its far end.
    switch (axisType_.GetCode()) {
    case 1: return std::fabs(line.GetMaxX() - line.GetMinX());
    case 2: return std::fabs(line.GetMaxY() - line.GetMinY());
    default: return line.GetStatValue5() - line.GetMinDistance();
    }
}

// Converts the extent to centimetres on paper and then to screen pixels. An extent of 2000 at
// 1:10000 gives 2000 * 100 / 10000 = 20 cm; at 96 dots per inch that is 20 * 37.8, about 756
// pixels.
float xRLProfileWin::ComputePlotWidth(xMLine& line) {
    std::int32_t n = scale_;
    if (auto* link = dynamic_cast<xGraphDocumentLink*>(GetDocument())) n = link->GetDisplayParams().scaleDenominator;
    // A scale that is not positive keeps the last good one; with none,
    // nothing is divided.
    if (n > 0) scale_ = n;
    // The 0 tells ShowProfile to leave the pad's width as it is.
    if (scale_ <= 0) return 0;
    SetStatusInfo("1:" + xNumStr(static_cast<long>(scale_)));
    const float perCm = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HRES)) / 2.54f;
    return GetLineExtent(line) * 100.0f / static_cast<float>(scale_) * perCm;
}

// Takes the upper half of the pad, less the scroll bar and the margins. A pad from 0 to 600 gives
// a half of 300 and a plot from 22 to 266.
CRect xRLProfileWin::GetUpperPlotRect() {
    xSketchPad* pad = GetSketchPad();
    if (!pad) return CRect();
    CRect r = pad->GetLocalFrame();
    r.bottom -= static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    // Keeps the largest bottom seen so far, with a negative value meaning none yet. If the pad
    // measures 600 and later 580, the plots are still laid out for 600 and do not shrink between
    // rebuilds.
    keptBottom_ = keptBottom_ < 0 ? r.bottom : std::max(keptBottom_, r.bottom);
    r.bottom = keptBottom_;
    r.bottom = r.top + r.Height() / 2;
    return Shrink(r);
}

CRect xRLProfileWin::GetLowerPlotRect() {
    if (upper_) {
        // The upper plot's place, one plot lower.
        CRect r = upperRect_;
        // Adding the title and axis room to the height lands the plot exactly in the lower half:
        // an upper plot from 22 to 266 moves by 244 + 56 = 300 and gives 322 to 566.
        r.Translate(0, r.Height() + kTitleRoom + kAxisRoom);
        return r;
    }
    // With no upper plot the lower one gets the whole pad.
    CRect r;
    if (xSketchPad* pad = GetSketchPad()) {
        r = pad->GetLocalFrame();
        r.bottom -= static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    }
    return Shrink(r);
}

// --- plots -----------------------------------------------------------------------------------

void xRLProfileWin::ShowProfile(xMLine* line, std::int16_t fitWidth) {
    // The channel range must be set before this call. An unset or reversed range returns here,
    // before anything is dropped, so the window keeps its present picture.
    if (!line || GetFirstItem() == -1 || GetLastItem() == -1 || GetLastItem() < GetFirstItem()) return;
    if (GetFirstItem() == kNotSet) return;
    SetUpdateFlag(1);
    DropPlots();
    CreateViews();
    // The pad and the print area are fetched after CreateViews, so that the pointers belong to the
    // rebuilt views.
    xSketchPad* pad = GetSketchPad();
    xPrintWin* area = GetPrintArea();
    if (pad && area) {
        const float width = ComputePlotWidth(*line);
        CRect f = pad->GetFrame();
        // A short line still fills the visible width: 756 pixels in a view 900 wide gives a pad of
        // 900, while a line of 3000 pixels widens the pad to 3000.
        if (fitWidth && width > 0) f.right = f.left + std::max(width, GetPlotRect().Width());
        f.bottom = f.top + std::max(GetPlotRect().Height() - 5, 50.0f);
        pad->Size(f);
        area->EnlargeToFit(f);
        // The resting state of the pad is disabled with the zoom command set. SetUserAnomaly
        // relies on this, as it ignores a pad that is not enabled.
        pad->SetCommand(kSketchDoneCmd);
        pad->Disable();
        pad->SetSketchEverywhere(1);
    }
    CreateRLPlot(line);
    if (upper_ && pad) {
        // On axis 0 the plot runs in fids, so its scale is turned from pixels per fid into pixels
        // per unit of distance. Fids 100 to 300 over a distance of 1000 give a ratio of 0.2, and 2
        // pixels per fid become 0.4 per unit. Other axes keep their own scale.
        float ratio = 1;
        if (axisType_.GetCode() == 0) {
            const float d = line->GetStatValue5() - line->GetMinDistance();
            // A line without a distance range keeps the ratio 1.
            if (d != 0 && std::isfinite(d)) ratio = (line->GetMaxFid() - line->GetMinFid()) / d;
        }
        pad->SetXScale(std::fabs(upper_->GetXScale() * ratio));
        ShowRLRangeLegend();
        if (area) area->EnlargeToFit(upper_->GetFrame());
    }
}

void xRLProfileWin::CreateRLPlot(xMLine* line) {
    if (!line) return;
    // The number is stored before plotting because AddAnomalySign, SetUserAnomaly and the run
    // command all use it to name the line shown.
    lineNumber_ = line->GetLineNumber();
    const CRect r = GetUpperPlotRect();
    // Kept for GetLowerPlotRect, which places the second plot from this rectangle rather than
    // measuring the pad again.
    upperRect_ = r;
    delete upper_;
    upper_ = nullptr;
    ClearGraphs(false);
    float first = 0, last = 0;
    GetSampleRange(*line, first, last);
    upper_ = CreatePlot(*line, GetFirstSample(), GetLastSample(), GetFirstItem(), GetLastItem(), r,
                        "Resistive Limit RL(" + GetComponentName(GetDataKind()) + ")", first, last, 0, 0, 0, 0);
    if (upper_) {
        upper_->SetId(lineNumber_);
        AppendGraph(upper_);
    }
}

void xRLProfileWin::CreatePickingParameterPlot(xMLine* line) {
    if (!line) return;
    delete lower_;
    lower_ = nullptr;
    const CRect r = GetLowerPlotRect();
    float first = 0, last = 0;
    GetSampleRange(*line, first, last);
    // The picking parameter sits in the channel right after the last resistive-limit one, so a
    // range ending at channel 4 plots channel 5 alone. The plot goes below the upper one only if
    // CreateRLPlot has run before.
    const std::int32_t channel = GetLastItem() + 1;
    lower_ = CreatePlot(*line, GetFirstSample(), GetLastSample(), channel, channel, r,
                        "Picking Parameter(" + GetComponentName(GetDataKind()) + ")", first, last, 0, 0, 0, 0);
}

void xRLProfileWin::CreateRawDataPlot(xMLine* line) {
    delete lower_;
    lower_ = nullptr;
    // A null line, or one whose file is not an xMData, just removes the lower plot.
    auto* file = line ? dynamic_cast<xMData*>(line->GetMData()) : nullptr;
    if (!file) return;
    const std::int32_t first = file->GetFirstChannel(GetDataKind());
    const std::int32_t count = file->GetNumberOfChannels(GetDataKind());
    if (first < 0 || count <= 0) return;
    const CRect r = GetLowerPlotRect();
    float from = 0, to = 0;
    GetSampleRange(*line, from, to);
    // The last channel is inclusive: a first channel of 5 and a count of 20 plot channels 5 to 24.
    lower_ = CreatePlot(*line, GetFirstSample(), GetLastSample(), first, first + count - 1, r,
                        "RawData (" + GetComponentName(GetDataKind()) + ")", from, to, 0, 0, 0, 0);
    // If the descriptor cannot be opened, the plot stays with its "RawData" title and gets no
    // legend. Once it is open, the way out leads through ReleaseEMDescriptor below.
    if (!lower_ || !OpenEMDescriptor()) return;
    if (xEMDesc* desc = GetEMDescriptor()) {
        const RWCString label = desc->GetChannelLabel();
        lower_->SetTitle(label);
        // Frequency-domain data are titled by the base frequency and get a legend by component;
        // otherwise the channel label is the title and the legend goes by channel.
        if (IsEMDescriptorFrequencyDomain()) {
            lower_->SetTitleAndFit(xNumStr(static_cast<long>(desc->GetBaseFrequency())));
            CreateComponentLegend(lower_, count);
        } else {
            lower_->SetTitleAndFit(label);
            CreateChannelLegend(lower_, count);
        }
    }
    ReleaseEMDescriptor();
}

void xRLProfileWin::ShowRLRangeLegend() {
    if (!upper_ || FindSubview(kRLRangeLegendId)) return;
    // The toolbar text outlives the plots, so the flag keeps it from being added again each time
    // ShowProfile builds a new legend.
    if (!rangeLine_) {
        AddTextLine("RL-range ", TRUE);
        if (xLayoutView* bar = GetToolbar()) bar->Arrange();
    }
    rangeLine_ = true;
    // Beside the RL plot, right of its plot area.
    CRect plot = upper_->GetFrameRect();
    // The legend is a child of the upper plot, so the rectangle is moved into that plot's own
    // co-ordinates. With the plot's frame at left 40 and its area ending at 640, the edge becomes
    // 600 and the legend starts at 605.
    plot.Translate(-upper_->GetFrame().left, -upper_->GetFrame().top);
    auto* legend = new xGraphLegend(upper_, CRect(plot.right + 5, plot.top, plot.right + kLegendWidth, plot.bottom));
    legend->SetId(kRLRangeLegendId);
    legend->SetEntries({"Total", "Early", "Middle", "Late"});
    CEnvironment env = legend->GetEnvironment() ? *legend->GetEnvironment() : CEnvironment();
    env.SetBackgroundColor(kLightGrey);
    env.SetBrushColor(kWhite);
    legend->SetEnvironment(env, FALSE);
    legend->Invalidate();
}

void xRLProfileWin::ShowLegend() {
    xLegendWin* zoom = xLegendWin::GetLegendWin(this);
    if (!zoom) return;
    // A table already in the legend window is adopted instead of building a second one.
    if (auto* table = dynamic_cast<xNumTable*>(zoom->FindSubview(kLegendId))) {
        legend_ = table;
        return;
    }
    BuildLegend(zoom, mask_);
    zoom->SetTitle("Legend");
    zoom->Invalidate();
}

// --- symbols ---------------------------------------------------------------------------------

xWorldPoint xRLProfileWin::BelowLowest(const xPlot& plot, float x) const {
    // The end of the vertical range shown at the bottom, then 5 pixels
    // further down.
    const float low = plot.GetYLow(), high = plot.GetYHigh();
    // Pixel rows grow downwards, so the end with the larger plot Y is the bottom one, whichever
    // way the axis runs.
    const float bottom = plot.WorldToPlotY(low) >= plot.WorldToPlotY(high) ? low : high;
    // The scale is pixels per unit, so 5 / scale is the world step for 5 pixels, and its sign
    // carries the direction: a scale of -2 and a bottom value of 10 give 7.5. A scale of 0 leaves
    // the point on the bottom edge.
    const float scale = plot.GetYScale();
    return xWorldPoint(x, scale != 0 ? bottom + 5.0f / scale : bottom, 0);
}

xAnmSign* xRLProfileWin::AddAnomalySign(xAPAnomaly* anomaly, const xWorldPoint&) {
    // The point passed in is not used; the position comes from the anomaly's centre. Both plots
    // get a symbol, but the caller receives the upper one.
    if (!upper_ || !anomaly) return nullptr;
    float x = anomaly->GetCentreFid();
    // Along another profile axis: the value of the record nearest to the
    // anomaly's centre.
    if (axisType_.GetCode() != 0)
        if (auto* picker = dynamic_cast<xAnmPicker*>(GetDocument()))
            if (xRLFile* rl = picker->GetRLFile())
                if (xMLine* line = rl->GetLine(); line && line->GetLineNumber() == lineNumber_) {
                    // The centre fid is looked up in column 0, and the axis code then serves as
                    // the column to read, so code 1 takes column 1 of that record. The row is
                    // checked against the line's range before it is used; outside it, x stays the
                    // fid.
                    const std::int32_t row = line->FindNearest(x, 0);
                    if (row >= line->GetRowFirst() && row <= line->GetRowLast())
                        x = (*line)(row, axisType_.GetCode());
                }
    if (lower_) AddAnomalySignOnGraph(anomaly, BelowLowest(*lower_, x), lower_);
    return AddAnomalySignOnGraph(anomaly, BelowLowest(*upper_, x), upper_);
}

// --- manual picking --------------------------------------------------------------------------

void xRLProfileWin::StartManualPick() {
    xSketchPad* pad = GetSketchPad();
    if (!pad) return;
    // Band mode limits the drag to an extent along the profile. The command set here is also the
    // marker by which DoCommand recognises a pick still in progress.
    pad->SetSketchType(1);
    pad->SetBandMode(kXBand);
    pad->SetCommand(kManualDoneCmd);
    pad->Enable();
    SetCursor(kCrossCursor);
    SetStatusText("Sketch Selection is ON");
    ShowNotePanel("To set User Anomaly - Drag the mouse with the button kept down...or hit ESC to ignore");
    // Disabled until the drag ends or Esc is hit, so that the button cannot start a second pick
    // over the first; both endings enable it again.
    if (auto* b = dynamic_cast<CButton*>(FindToolbarControl(kManualButtonId))) b->SetEnabled(FALSE, TRUE);
}

void xRLProfileWin::StartZoomSelection() {
    if (xSketchPad* pad = GetSketchPad()) {
        // A pad still armed for a manual pick would report the zoom drag as kManualDoneCmd and
        // make an anomaly of it, so its settings are put back first.
        pad->SetSketchType(0);
        pad->SetBandMode(kFreeRect);
        pad->SetCommand(kSketchDoneCmd);
    }
    xAnmListWin::StartZoomSelection();
}

void xRLProfileWin::SetUserAnomaly() {
    xSketchPad* pad = GetSketchPad();
    // A pad that is not enabled has no pick in progress, and the command is ignored.
    if (!pad || !pad->IsEnabled()) return;
    auto* picker = dynamic_cast<xAnmPicker*>(GetDocument());
    if (upper_ && picker && pad->IsSketching()) {
        const CRect r = pad->GetWorldFrame();
        // The region is in the pad's co-ordinates, the plot reads its own.
        const float left = upper_->GetFrame().left;
        // The drag may run from right to left, hence min and max. Edges at 340 and 240 with the
        // plot's frame at 40 are read at 200 and 300; if those stand for 1200 and 1260 on the
        // axis, the centre passed on is 1230.
        const float start = upper_->ViewToWorldX(std::min(r.left, r.right) - left);
        const float end = upper_->ViewToWorldX(std::max(r.left, r.right) - left);
        auto* anomaly = new xAPAnomaly(lineNumber_);
        anomaly->SetShape(0x10000);
        anomaly->SetTimeRange(0x3C00);
        anomaly->SetComponent(GetDataKind());
        // The ends and centre are values of the current profile axis, so the axis code goes along
        // as the column in which the picker seeks the nearest records.
        picker->SetAnomalyFromValues(*anomaly, lineNumber_, start, (start + end) / 2, end, axisType_.GetCode());
        // The anomaly is handed over to the document here; this window keeps no pointer to it.
        GetDocument()->DoCommand(kUserAnomalyCmd, anomaly);
    }
    // Reached with or without a new anomaly, so that an empty drag also returns the pad and the
    // button to rest.
    pad->Disable();
    pad->SetSketchType(0);
    pad->SetBandMode(kFreeRect);
    SetStatusText("");
    if (auto* b = dynamic_cast<CButton*>(FindToolbarControl(kManualButtonId))) b->SetEnabled(TRUE, TRUE);
    pad->SetCommand(kSketchDoneCmd);
}

// --- commands --------------------------------------------------------------------------------

BOOLEAN xRLProfileWin::DoCommand(long command, void* data) {
    switch (command) {
    case kCloseRLCmd:
    case kGraphCloseWindowCmd: Close(); return TRUE;
    case kManualCmd:
        ShowLegend();
        StartManualPick();
        return TRUE;
    case kManualDoneCmd:
        CloseNotePanel();
        SetCursor(kArrowCursor);
        SetUserAnomaly();
        return TRUE;
    case kSketchDoneCmd: {
        // Esc during a manual pick makes no anomaly.
        xSketchPad* pad = GetSketchPad();
        // The pad's command tells the two uses apart: with kManualDoneCmd still set, this ends a
        // pick, and otherwise it is a zoom for the base class.
        if (pad && pad->GetCommand() == kManualDoneCmd) {
            CloseNotePanel();
            SetCursor(kArrowCursor);
            pad->Disable();
            pad->SetSketchType(0);
            pad->SetBandMode(kFreeRect);
            pad->SetCommand(kSketchDoneCmd);
            SetStatusText("");
            if (auto* b = dynamic_cast<CButton*>(FindToolbarControl(kManualButtonId))) b->SetEnabled(TRUE, TRUE);
            return TRUE;
        }
        return xAnmListWin::DoCommand(command, data);
    }
    case kShowLineCmd:
        if (data) ShowProfile(static_cast<xMLine*>(data), 1);
        return TRUE;
    case kGraphRunCmd: {
        ShowLegend();
        // A local copy is passed because ShowProfile may store another line number in the member
        // while the pick runs. Its address is valid only during this call.
        std::int32_t line = lineNumber_;
        return xAnmListWin::DoCommand(kPickLineCmd, &line);
    }
    case kTypeMaskCmd:
        // Missing data counts as an empty mask.
        mask_ = data ? *static_cast<const std::int32_t*>(data) : 0;
        ShowLegend();
        return TRUE;
    case kMaskChangedCmd:
        // With no legend window present, the change is handled as kTypeMaskCmd, which stores the
        // mask and brings up the legend; otherwise the base class handles it.
        if (!xLegendWin::GetLegendWin(nullptr)) return DoCommand(kTypeMaskCmd, data);
        return xAnmListWin::DoCommand(command, data);
    // These are reported as handled and do not reach the base class.
    case 611:
    case 612:
    case 629:
    case 630:
    case 633:
    case 644:
    case 20003: return TRUE;
    default: return xAnmListWin::DoCommand(command, data);
    }
}

BOOLEAN xRLProfileWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == kSetManuallyTag) {
        // Unlike the toolbar button, the menu entry starts the pick without bringing up the legend
        // first.
        StartManualPick();
        return TRUE;
    }
    return xAnmListWin::DoMenuCommand(tag, shift, control);
}
