/*
 * Shows a running deconvolution through pointers to values that the run owns: the record on the
 * left; amplitudes, RMS and a peak level on the right. BuildViews lays out the sketch pad, and
 * commands then drive the drawing: Refresh reloads the record and its amplitudes, while a finished
 * record reloads the RMS plot. A plot whose column bounds no longer fit its data is built anew
 * instead of reloaded. RunEnded copies the values into the window and turns the pointers to the
 * copies, so the last picture outlives the run. The frequency domain variant splits the record
 * plot into two halves.
 */
#include "deconvolution/xDeconvMonitorWin.h"

#include "deconvolution/xDataReconstructionDlg.h"
#include "deconvolution/xLevelBar.h"
#include "graphs/xAxis.h"
#include "graphs/xColorList.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xGraphWinLayout.h"
#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"
#include "numeric/FloatArray.h"
#include "numeric/xNumStr.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "shell/project/xObject.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xButton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr std::int32_t kWhole = xGraph::Undefined;
constexpr float kPlotMargin = 35;
constexpr short kMarginAfter = 80;
constexpr int kKeyF12 = 332;

// The margins are static members of xGraph, shared by all graphs. Code that builds a plot
// therefore sets the narrow value first and leaves kMarginAfter behind for whatever is built next.
void SetMargins(short m) {
    xGraph::HMargin = m;
    xGraph::VMargin = m;
}

CRect Shrunk(CRect r, float by) {
    r.Inflate(-by);
    return r;
}

// The frame title of the monitor's plots: blue on white.
void TitleLook(xPlot* plot) {
    if (xGraphText* t = plot->GetTitleText()) {
        CEnvironment env;
        env.SetForegroundColor(COLOR_BLUE);
        env.SetBackgroundColor(COLOR_WHITE);
        env.SetTextOpaque(TRUE);
        t->SetEnvironment(env, FALSE);
    }
}

void OneColour(xPlot* plot, COLOR c) {
    auto* list = new xColorList(1);
    (*list)[0] = static_cast<long>(c);
    plot->AdoptColorList(list);
}

// Reads a plot's values again from the same rows and columns of m, the
// record in them being new.
void Reload(xPlot* plot, FloatMatrix* m) {
    plot->Invalidate();
    plot->SetDataSet(m, plot->GetFirstIndex(), plot->GetLastIndex(), plot->GetFirstColumn(), plot->GetLastColumn(),
                     1);
    plot->ArrangeAll(3);
    plot->Invalidate();
}

// The sample axis's title under the middle of the axis: the plot's narrow
// margin puts its left end under the first sample number and the value
// labels. Later arrangements move the title only up or down.
void CentreSampleTitle(xPlot* plot) {
    xAxis* a = plot->GetXAxis();
    xGraphText* t = a ? a->GetTitleText() : nullptr;
    if (!t || t->GetText().length() == 0) return;
    const CRect line = plot->GetFrameRect();
    const CRect title = t->GetGlobalFrame();
    // Turns the middle of the plot's frame into global coordinates, because the title's frame is
    // global too. With a global origin of 35, a frame from 35 to 235 and a left edge of 35, the
    // middle is 135; a title 50 wide starting at 20 then moves by 90.
    const float middle = plot->GetGlobalOrigin().x + (line.left + line.right) / 2 - plot->GetFrame().left;
    a->OffsetTitle(CPoint(std::trunc(middle - title.Width() / 2 - title.left), 0));
}

// Takes the pointer by reference and clears it, so that the null tests in the update methods see
// at once that the view is gone.
template <class T> void DeleteView(T*& v) {
    delete v;
    v = nullptr;
}
} // namespace

// One flag serves all monitor windows. It is returned by reference so that callers can assign to
// it, and constructing another monitor sets it back to 1 for those already open.
std::int16_t& xDeconvMonitorWin::UpdateGraphics() {
    static std::int16_t flag = 1;
    return flag;
}

// Each text is padded to 22 characters, the fallback included. Keep that length when adding a
// code, so that the status text does not change its width from one algorithm to the next.
const char* xDeconvMonitorWin::AlgorithmText(std::int32_t code) {
    switch (code) {
    case 2: return " L1Norm MinErr 1:10   ";
    case 16: return "  L1Norm MinErrPos    ";
    case 128: return "      PLS all taus    ";
    case 2048: return "      SVD all taus    ";
    default: return "      Unknown         ";
    }
}

xDeconvMonitorWin::xDeconvMonitorWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs,
                                     WIN_TYPE type, int menubarId)
    : xGraphWin(doc, frame, title, wattrs, type, menubarId) {
    UpdateGraphics() = 1;
    UseStepWindowLayout(*this, kWindowId, 0, 0);
    AddTextLine("Controls", TRUE);
    AddButton(kBackId, "<<", "Step Backward", kStepBackCmd, FALSE);
    AddButton(kForwardId, ">>", "Step Forward", kStepForwardCmd, TRUE);
    pause_ = AddButton(kPauseId, "Pause", "Pause deconvolution", kPauseCmd, TRUE);
    if (pause_) pause_->SetTogglable(TRUE);
    AddTextLine("Graphics", TRUE);
    update_ = AddButton(kUpdateId, "Update", "Update graphics", kUpdateCmd, TRUE);
    if (update_) {
        update_->SetTogglable(TRUE);
        // Starts the button in the state that matches the flag set to 1 above. From then on
        // kUpdateCmd copies the button's state into the flag, so the two must agree at the start.
        update_->SetToggleState(1, FALSE);
    }
}

xDeconvMonitorWin::~xDeconvMonitorWin() = default;

// The width is cut to a whole number, so a pad 801 wide gives a half of 400. Without a sketch pad
// the result is a default rectangle.
CRect xDeconvMonitorWin::LeftHalf() const {
    xSketchPad* pad = GetSketchPad();
    if (!pad) return CRect();
    CRect c = pad->GetLocalFrame();
    c.right = c.left + std::trunc(c.Width() / 2);
    return c;
}

// Clears pointers only and deletes nothing. Call it when the views have just been deleted or are
// about to go with the window; the toolbar's fields and list are not touched, since they outlive a
// rebuild of the plots.
void xDeconvMonitorWin::ForgetViews() {
    decay_ = amplitude_ = rmsPlot_ = nullptr;
    legend_ = nullptr;
    levelBar_ = nullptr;
}

void xDeconvMonitorWin::Redraw(CView* v) {
    // Accepts null because a Create method returns without making a plot when its data or the
    // sketch pad is missing.
    if (v) v->Invalidate();
}

void xDeconvMonitorWin::BuildViews() {
    xSketchPad* pad = GetSketchPad();
    if (!pad || !IsReady()) return;
    // Works on a copy of the list, so the loop does not depend on the pad's own list while views
    // are being deleted. The member pointers dangle until ForgetViews has run, so nothing may use
    // them in between.
    const std::vector<CView*> views = pad->GetSubviews();
    for (CView* v : views) delete v;
    ForgetViews();
    // The record fields complete the toolbar; the window grows to hold it
    // before the plots are laid out in its content.
    if (!fidField_) {
        CEnvironment look;
        look.SetBackgroundColor(COLOR_LTGRAY);
        look.SetForegroundColor(COLOR_BLACK);
        look.SetTextOpaque(TRUE);
        AddTextLine("FID:", TRUE);
        fidField_ = AddTextLine("", FALSE);
        if (fidField_) fidField_->SetEnvironment(look, FALSE);
        AddTextLine("Err %:", FALSE);
        errField_ = AddTextLine("", FALSE);
        if (errField_) errField_->SetEnvironment(look, FALSE);
        if (xLayoutView* bar = GetToolbar()) {
            bar->Arrange();
            bar->Invalidate();
        }
    }
    FitToolbar();
    SetMargins(static_cast<short>(kPlotMargin));
    const CRect left = LeftHalf();
    CreateDecayPlot(left);
    CRect right = left;
    right.Translate(CPoint(left.Width(), 0));
    const float h = right.Height();
    CRect amp = right;
    // The right half is divided 40, 40 and 20 percent from the top. With a height of 500, the
    // amplitudes take 0 to 200, the RMS plot 200 to 400, and the legend and level bar share 400 to
    // 500.
    amp.bottom = amp.top + 0.4f * h;
    CRect rms = amp;
    rms.Translate(CPoint(0, 0.4f * h));
    CRect strip = rms;
    strip.Translate(CPoint(0, 0.4f * h));
    strip.bottom = strip.top + 0.2f * h;
    ampFrame_ = amp;
    CreateAmplitudePlot(amp);
    CreateRMSPlot(rms);
    // The legend explains the curves of the decay plot, so it is made only if that plot exists;
    // CreateDecayPlot makes none while data_ is null.
    if (pad->FindSubview(kDecayPlotId)) {
        legend_ = new xGraphLegend(pad, CPoint(strip.left, strip.top));
        legend_->SetOutline(0);
        legend_->SetFrameFlag(1);
        legend_->SetEntries({"Data", "Fit", "Error", "Cum.Err"});
    }
    CRect barFrame = strip;
    barFrame.left += kPlotMargin;
    barFrame.right -= kPlotMargin;
    levelBar_ = new xLevelBar(pad, barFrame);
    levelBar_->SetFillColour(COLOR_BLUE);
    levelBar_->SetOrientation(2);
    const float lo = 0, hi = 100;
    levelBar_->SetRange(lo, hi);
    levelBar_->SetTitle("Raw Data Peak");
    levelBar_->SetFrameFlag(0);
    pad->Invalidate();
    SetMargins(kMarginAfter);
}

void xDeconvMonitorWin::FitToolbar() {
    xLayoutView* bar = GetToolbar();
    if (!bar) return;
    bar->Arrange();
    const float missing = bar->GetRowsHeight() - bar->GetFrame().Height();
    if (missing <= 0) return;
    // Taller by what the toolbar lacks, as far as the screen allows: every
    // command of the toolbar is within reach.
    const CRect f = GetFrame();
    const float screen = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT));
    // The inner maximum keeps a window that already reaches past the screen from being made
    // smaller. For a height of 600, a top of 100 and 60 missing, a screen of 1000 gives 660, while
    // a screen of 700 leaves it at 600.
    const float height = std::min(f.Height() + std::ceil(missing), std::max(f.Height(), screen - f.top));
    SizeWindow(static_cast<int>(f.Width()), static_cast<int>(height));
    Relayout();
}

// Builds a plot over a range of columns of data_, for the decay plot and for both frequency
// halves. The caller must have checked data_ and set the narrow margins, and it stores the
// returned pointer itself.
xPlot* xDeconvMonitorWin::MakeSamplePlot(const CRect& frame, long id, int firstColumn, int lastColumn,
                                         FloatArray* xValues, float top, float bottom, const char* sampleTitle,
                                         const char* valueTitle) {
    auto* plot = new xPlot(GetSketchPad(), Shrunk(frame, kPlotMargin));
    plot->SetRescale(0);
    plot->SetPlotType(kStyleArea);
    plot->SetId(id);
    plot->SetTitleAndFit("Component " + component_);
    // The axis counts samples from 1, whatever the column numbers are: columns 33 to 64 give a
    // range of 1 to 32. The lower limit of 1 covers an empty column range.
    const int samples = std::max(1, lastColumn - firstColumn + 1);
    plot->SetXRange(1, static_cast<float>(samples));
    if (xValues) plot->SetXArray(xValues);
    plot->SetDataSet(data_, kWhole, kWhole, firstColumn, lastColumn, 1);
    // Values grow upwards.
    plot->SetYRange(top, bottom);
    plot->AddXAxis(0);
    if (xAxis* a = plot->GetXAxis()) {
        a->ShowTicks(1);
        a->SetTickLength(5);
        // One minor tick for each sample between the two ends, so 32 samples give 30. The maximum
        // avoids a negative count for a single sample.
        a->SetMinorTicks(std::max(0, samples - 2));
        if (sampleTitle) a->SetTitleAndDraw(sampleTitle);
    }
    plot->SetXScaleType(IsHorizontalLog() ? kLogScale : kLinearScale);
    plot->AddYAxis(plot->GetXLow());
    if (xAxis* a = plot->GetYAxis()) {
        // The normalised values are read off a scale of their own.
        a->ShowTicks(1);
        a->SetAnnotation(nullptr);
        a->SetTickLength(5);
        a->SetMinorTicks(2);
        a->SetTitleAndDraw(valueTitle);
    }
    plot->SetYScaleType(IsVerticalLog() ? kLogScale : kLinearScale);
    plot->SetGrid(0);
    plot->ArrangeAll(3);
    // Must follow ArrangeAll, since it measures the frames of the plot and the title as they have
    // been laid out.
    CentreSampleTitle(plot);
    TitleLook(plot);
    return plot;
}

void xDeconvMonitorWin::CreateDecayPlot(const CRect& r) {
    if (!data_ || !GetSketchPad()) return;
    SetMargins(static_cast<short>(kPlotMargin));
    // The old plot goes before its successor is made, so there are never two subviews with the
    // same id on the pad.
    if (decay_) DeleteView(decay_);
    decay_ = MakeSamplePlot(r, kDecayPlotId, data_->GetColFirst(), data_->GetColLast(), nullptr, 1.0f, -0.5f,
                            "Sample #", "Decay");
    SetMargins(kMarginAfter);
}

void xDeconvMonitorWin::CreateAmplitudePlot(const CRect& r) {
    xSketchPad* pad = GetSketchPad();
    if (!amplitudes_ || !pad) return;
    if (amplitude_) DeleteView(amplitude_);
    // Remembers the frame, so that UpdateAmplitudePlot and RebuildPlots can put a new plot in the
    // same place without repeating the layout.
    ampFrame_ = r;
    SetMargins(static_cast<short>(kPlotMargin));
    auto* plot = new xPlot(pad, Shrunk(r, kPlotMargin));
    SetMargins(kMarginAfter);
    plot->SetRescale(0);
    plot->SetPlotType(kStyleArea);
    plot->SetTitleAndFit("Amplitude Coefficients");
    plot->SetId(kAmplitudePlotId);
    const int first = amplitudes_->GetFirst(), last = amplitudes_->GetLast();
    plot->SetXRange(static_cast<float>(first), static_cast<float>(last));
    // The plot is given a matrix, so the array is copied into one. It is a member because the plot
    // is handed its address; a local would be gone when this method returns.
    ampMatrix_ = FloatMatrix(*amplitudes_);
    plot->SetStyle(kStyleSticks);
    plot->SetDataSet(&ampMatrix_, kWhole, kWhole, kWhole, kWhole, 1);
    plot->SetYRange(2, -2);
    plot->AddXAxis(0);
    if (xAxis* a = plot->GetXAxis()) {
        a->SetMinorTicks(0);
        a->SetTickLength(-2);
        // With primary_ set, the last coefficient is marked by a letter instead of its number:
        // bounds 1 to 5 give the labels 1, 2, 3, 4 and p. If it is the only coefficient, its label
        // stays blank.
        const int numbered = primary_ ? last - 1 : last;
        std::vector<RWCString> labels;
        std::vector<float> at;
        for (int i = first; i <= numbered; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "%2d", i);
            labels.emplace_back(text);
            at.push_back(static_cast<float>(i));
        }
        if (primary_) {
            labels.emplace_back(first == last ? "" : "p");
            at.push_back(static_cast<float>(last));
        }
        // The bounds are inclusive, hence the size less one; labels and positions must stay equal
        // in number and order.
        FloatArray positions(0, static_cast<int>(at.size()) - 1);
        for (std::size_t k = 0; k < at.size(); ++k) positions[static_cast<int>(k)] = at[k];
        a->SetAnnotation(&positions);
        a->SetLabels(labels);
        a->SetTitleAndDraw("Taus");
        a->OffsetTitle(CPoint(std::trunc(plot->GetFrameRect().Width() / 3), 25));
        a->ShowTicks(1);
    }
    plot->SetYScaleType(IsVerticalLog() ? kLogScale : kLinearScale);
    plot->SetGrid(0);
    plot->ArrangeAll(3);
    OneColour(plot, COLOR_GREEN);
    plot->SetMarkerPoint(xWorldPoint(plot->GetXLow(), 0, 0));
    TitleLook(plot);
    amplitude_ = plot;
}

void xDeconvMonitorWin::CreateRMSPlot(const CRect& r) {
    xSketchPad* pad = GetSketchPad();
    if (!rms_ || !pad) return;
    if (rmsPlot_) DeleteView(rmsPlot_);
    SetMargins(static_cast<short>(kPlotMargin));
    auto* plot = new xPlot(pad, Shrunk(r, kPlotMargin));
    SetMargins(kMarginAfter);
    plot->SetRescale(0);
    plot->SetPlotType(kStyleArea);
    plot->SetTitleAndFit("RMS% for components");
    plot->SetId(kRMSPlotId);
    plot->SetXRange(static_cast<float>(rms_->GetColFirst()), static_cast<float>(rms_->GetColLast()));
    plot->SetStyle(kStyleSticks);
    plot->SetDataSet(rms_, kWhole, kWhole, kWhole, kWhole, 1);
    plot->SetYRange(10, 0);
    plot->AddXAxis(0);
    if (xAxis* a = plot->GetXAxis()) {
        a->SetMinorTicks(std::max(0, rms_->GetNCols() - 2));
        a->SetTickLength(-2);
        std::vector<RWCString> names;
        // Of this range just ids 101 and 109 supply names, in that order, so the axis gets two
        // labels.
        for (std::int32_t id = 100; id <= 109; ++id)
            if (id == 101 || id == 109) names.push_back(xTRClasf::ComponentName(id));
        a->SetLabels(names);
        a->SetTitleAndDraw("Components");
        // Takes the width of the amplitude plot when there is one, so that both axis titles are
        // shifted by the same third. This is why BuildViews creates the amplitude plot first.
        const float w = amplitude_ ? amplitude_->GetFrameRect().Width() : plot->GetFrameRect().Width();
        a->OffsetTitle(CPoint(std::trunc(w / 3), -5));
    }
    plot->AddYAxis(plot->GetXLow() - 0.5f);
    if (xAxis* a = plot->GetYAxis()) {
        a->ShowTicks(1);
        // Bounds from 1 to 0 make an array without elements, which asks for an axis with no
        // annotated values.
        const FloatArray none(1, 0);
        a->SetAnnotation(&none);
    }
    plot->SetYScaleType(kLogScale);
    plot->SetGrid(0);
    OneColour(plot, COLOR_RED);
    plot->SetMarkerPoint(xWorldPoint(plot->GetXLow(), plot->GetYLow(), 0));
    TitleLook(plot);
    plot->ArrangeAll(3);
    rmsPlot_ = plot;
}

// With the flag off nothing here changes, so the fields, plots, status text and level bar keep
// what they last showed. The RMS plot is not part of this; it follows kRecordDoneCmd.
void xDeconvMonitorWin::Refresh() {
    if (!UpdateGraphics()) return;
    if (fid_ && error_) ShowRecordInfo();
    UpdateDecayPlot();
    UpdateAmplitudePlot();
    ShowAlgorithm();
    if (level_ && levelBar_) levelBar_->SetValue(*level_);
}

void xDeconvMonitorWin::ShowRecordInfo() {
    if (fidField_ && fid_) fidField_->SetText(xNumStr(*fid_, "%g"));
    // The error arrives as a fraction and is shown in percent: 0.05 becomes 5.
    if (errField_ && error_) errField_->SetText(xNumStr(*error_ * 100, "%g"));
}

void xDeconvMonitorWin::ShowAlgorithm() {
    if (algorithm_) SetStatusText(AlgorithmText(*algorithm_));
}

// Tells whether the plot's stored bounds still match the matrix. Reload passes those stored bounds
// on again, so it may be used only while they match; a missing plot or matrix counts as changed.
bool xDeconvMonitorWin::DataRangeChanged() {
    if (!decay_ || !data_) return true;
    return !(data_->GetRowFirst() == decay_->GetFirstIndex() && data_->GetRowLast() == decay_->GetLastIndex() &&
             data_->GetColFirst() == decay_->GetFirstColumn() && data_->GetColLast() == decay_->GetLastColumn());
}

void xDeconvMonitorWin::UpdateDecayPlot() {
    if (!data_ || !decay_) return;
    if (DataRangeChanged()) {
        CreateDecayPlot(LeftHalf());
        Redraw(decay_);
        return;
    }
    Reload(decay_, data_);
}

void xDeconvMonitorWin::UpdateAmplitudePlot() {
    if (!amplitudes_ || !amplitude_) return;
    // Bounds that differ need a new plot, because ampMatrix_, the axis range and the tau labels
    // were all made for the old ones. Past this test the loop can write into the existing matrix
    // column by column.
    if (amplitudes_->GetFirst() != amplitude_->GetFirstColumn() ||
        amplitudes_->GetLast() != amplitude_->GetLastColumn()) {
        CreateAmplitudePlot(ampFrame_);
        Redraw(amplitude_);
        return;
    }
    for (int j = amplitudes_->GetFirst(); j <= amplitudes_->GetLast(); ++j)
        ampMatrix_(ampMatrix_.GetRowFirst(), j) = (*amplitudes_)[j];
    amplitude_->Invalidate();
    amplitude_->SetDataSet(&ampMatrix_, kWhole, kWhole, kWhole, kWhole, 1);
    // The range is symmetrical so that zero stays in the middle: values from -0.3 to 0.8 give 0.8
    // down to -0.8. A largest value that is not finite also leaves the former range in place.
    const float m = std::max(std::fabs(ampMatrix_.GetMin()), std::fabs(ampMatrix_.GetMax()));
    // An all-zero record keeps the range it had: a range of no height
    // would scale by nothing.
    if (m > 0 && std::isfinite(m)) amplitude_->SetYRange(m, -m);
    amplitude_->ArrangeAll(3);
    amplitude_->Invalidate();
}

// Called for kRecordDoneCmd and from RunEnded. It does not look at the UpdateGraphics flag, so the
// RMS values advance even while the other plots are held.
void xDeconvMonitorWin::UpdateRMSPlot() {
    if (!rms_ || !rmsPlot_) return;
    rmsPlot_->Invalidate();
    rmsPlot_->SetDataSet(rms_, kWhole, kWhole, kWhole, kWhole, 1);
    rmsPlot_->ArrangeAll(3);
    rmsPlot_->Invalidate();
}

// Replaces only plots that exist, so that their axes pick up the present log or linear choice. The
// RMS plot is left alone, as its value scale is logarithmic whatever the choice.
void xDeconvMonitorWin::RebuildPlots() {
    xSketchPad* pad = GetSketchPad();
    if (!pad) return;
    if (decay_) {
        DeleteView(decay_);
        pad->Invalidate();
        CreateDecayPlot(LeftHalf());
        Redraw(decay_);
    }
    if (amplitude_) {
        // A copy, because CreateAmplitudePlot takes its frame by reference and assigns to
        // ampFrame_ itself.
        const CRect frame = ampFrame_;
        DeleteView(amplitude_);
        pad->Invalidate();
        CreateAmplitudePlot(frame);
        Redraw(amplitude_);
    }
}

void xDeconvMonitorWin::SetComponentList(const std::vector<RWCString>& names, int selected) {
    xLayoutView* bar = GetToolbar();
    // An empty list of names changes nothing; the check also protects names.front() further down.
    if (!bar || names.empty()) return;
    if (!list_) {
        const float w = bar->GetLocalFrame().Width();
        list_ = new NListBox(bar, CRect(2, 0, w - 2, 100));
        list_->SetId(kComponentListId);
        list_->SetCommand(kSelectComponentCmd);
        bar->Arrange();
    } else {
        list_->Clear();
    }
    list_->IListBox(names);
    // An index outside the list, such as the -1 that DoCommand passes, selects no item.
    if (selected >= 0 && selected < static_cast<int>(names.size())) list_->SelectItem(selected);
    component_ = names.front();
    if (CDocument* d = GetDocument()) d->DoCommand(kSelectComponentCmd, &component_);
    if (decay_) decay_->SetTitleAndFit("Component " + component_);
}

void xDeconvMonitorWin::SelectComponent(const RWCString& name) {
    // Choosing the current component again ends here, so the document gets no second command for
    // it.
    if (name == component_) return;
    component_ = name;
    if (CDocument* d = GetDocument()) d->DoCommand(kSelectComponentCmd, &component_);
    if (decay_) decay_->SetTitleAndFit("Component " + component_);
    Invalidate();
}

void xDeconvMonitorWin::ShowReconstructionMark() {
    // The id serves as the record that the mark is there, so repeated requests add just one.
    if (FindSubview(kMarkId)) return;
    auto* mark = new CText(this, CPoint(GetLocalFrame().right - 15, 5), "*");
    mark->SetId(kMarkId);
    CEnvironment env;
    env.SetForegroundColor(COLOR_BLUE);
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetTextOpaque(TRUE);
    env.SetFont(CFont("helvetica", XVT_FS_NONE, 6));
    mark->SetEnvironment(env, TRUE);
}

BOOLEAN xDeconvMonitorWin::DoCommand(long command, void* data) {
    switch (command) {
    case kRefreshCmd: Refresh(); return TRUE;
    case kUpdateCmd:
        // Only the flag changes here; the plots catch up at the next kRefreshCmd.
        UpdateGraphics() = update_ ? update_->GetToggleState() : 1;
        return TRUE;
    case kSelectComponentCmd:
        // In this window the command carries the list box, and data must really point to a CBoss
        // for the static cast to hold. The document receives the same command number with the
        // address of a string instead, so the two forms must not be mixed up.
        if (auto* list = dynamic_cast<NListBox*>(static_cast<CBoss*>(data))) {
            const int i = list->GetFirstSelectedItem();
            if (i >= 0) SelectComponent(list->GetItem(i));
        }
        return TRUE;
    case kComponentListCmd:
        if (data) SetComponentList(*static_cast<const std::vector<RWCString>*>(data), -1);
        return TRUE;
    case kRecordDoneCmd: UpdateRMSPlot(); return TRUE;
    default: return xGraphWin::DoCommand(command, data);
    }
}

BOOLEAN xDeconvMonitorWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    if (key == kKeyF12 && control) {
        reconstruction_ = xDataReconstructionDlg::Ask();
        // The word is kept in a member, so its address remains valid after this call. The command
        // is sent and the mark shown however the dialog was left; with no box ticked the word is
        // 1.
        if (CDocument* d = GetDocument()) d->DoCommand(kReconstructionCmd, &reconstruction_);
        ShowReconstructionMark();
        return TRUE;
    }
    return xGraphWin::DoKey(key, shift, control);
}

// Detaches the window from the run. It must be called while the run's values still exist, since
// they are copied here through the pointers.
void xDeconvMonitorWin::RunEnded() {
    auto kept = std::make_unique<Kept>();
    if (data_) kept->data = *data_;
    if (rms_) kept->rms = *rms_;
    if (amplitudes_) kept->amplitudes = std::make_unique<FloatArray>(*amplitudes_);
    if (level_) kept->level = *level_;
    // The copies must be complete before this assignment. After an earlier call data_, rms_ and
    // amplitudes_ point into the old kept_, which is destroyed here.
    kept_ = std::move(kept);
    // A pointer that was null stays null, so the Create and Update methods go on skipping that
    // plot.
    data_ = data_ ? &kept_->data : nullptr;
    rms_ = rms_ ? &kept_->rms : nullptr;
    amplitudes_ = kept_->amplitudes.get();
    // The record's figures and the algorithm keep the texts they show.
    fid_ = error_ = level_ = nullptr;
    algorithm_ = nullptr;
    // The plots read the copies from now on.
    BuildViews();
    // These are called directly instead of through Refresh, so the final values appear even when
    // graphics updating is switched off. The amplitude plot also gets its range fitted here, since
    // a new one starts at 2 to -2.
    UpdateDecayPlot();
    UpdateAmplitudePlot();
    UpdateRMSPlot();
    if (levelBar_) levelBar_->SetValue(kept_->level);
    SetProcessRunning(0);
    for (long id : {kBackId, kForwardId, kPauseId})
        if (auto* b = dynamic_cast<xButton*>(FindControl(id))) b->SetEnabledLook(FALSE, TRUE);
    if (CView* edit = FindControl(kEditParametersCmd2)) edit->SetEnabled(TRUE, TRUE);
    Invalidate();
}

BOOLEAN xDeconvMonitorWin::Close() {
    // The pointers are cleared before the base class closes the window, so a command that arrives
    // during closing finds null and leaves the views alone.
    ForgetViews();
    list_ = nullptr;
    return xGraphWin::Close();
}

// --- frequency domain ---------------------------------------------------------------

xDeconvMonitorWinFD::xDeconvMonitorWinFD(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs,
                                         WIN_TYPE type, int menubarId)
    : xDeconvMonitorWin(doc, frame, title, wattrs, type, menubarId), numbers_(std::make_unique<FloatArray>()) {}

xDeconvMonitorWinFD::~xDeconvMonitorWinFD() = default;

const FloatArray& xDeconvMonitorWinFD::GetFrequencyNumbers() const { return *numbers_; }

void xDeconvMonitorWinFD::ForgetViews() {
    xDeconvMonitorWin::ForgetViews();
    quadrature_ = nullptr;
}

// Puts two plots one above the other, the first block of columns on top and the second below. With
// 64 columns from 1 and parts_ at 2, n is 32: the upper plot reads columns 1 to 32, the lower one
// 33 to 64.
void xDeconvMonitorWinFD::CreateDecayPlot(const CRect& R) {
    xSketchPad* pad = GetSketchPad();
    if (!data_ || !pad) return;
    SetMargins(static_cast<short>(kPlotMargin));
    const int n = data_->GetNCols() / std::max(1, parts_);
    CRect r = R;
    // The two frames overlap by 30, which lies in the margins between the plots. For a height of
    // 400, the upper frame spans 0 to 215 and the lower one 185 to 400.
    r.bottom = r.top + std::trunc(R.Height() / 2) + 15;
    // Holds the numbers 1 to n as x values for the lower plot, whose columns start at c0 + n. It
    // is a member because the plot is given its address.
    numbers_->ResizeBounds(1, std::max(1, n));
    for (int k = 1; k <= n; ++k) (*numbers_)[k] = static_cast<float>(k);
    const int c0 = data_->GetColFirst();
    if (decay_) DeleteView(decay_);
    decay_ = MakeSamplePlot(r, kDecayPlotId, c0, c0 + n - 1, nullptr, 1.01f, -1.0f, nullptr, "inPh");
    r.Translate(CPoint(0, std::trunc(R.Height() / 2) - 15));
    if (quadrature_) DeleteView(quadrature_);
    quadrature_ = MakeSamplePlot(r, kQuadraturePlotId, c0 + n, c0 + 2 * n - 1, numbers_.get(), 1.01f, -1.0f, "Freq #",
                                 "Quadr");
    SetMargins(kMarginAfter);
}

// The upper plot covers one part of the columns, so its last column is compared with the number of
// columns per part, not with the last column of the matrix. Dividing by at least 1 guards against
// parts_ being zero.
bool xDeconvMonitorWinFD::DataRangeChanged() {
    if (!decay_ || !data_) return true;
    return !(data_->GetRowFirst() == decay_->GetFirstIndex() && data_->GetRowLast() == decay_->GetLastIndex() &&
             data_->GetColFirst() == decay_->GetFirstColumn() &&
             decay_->GetLastColumn() == std::max(1, data_->GetNCols() / std::max(1, parts_)));
}

void xDeconvMonitorWinFD::UpdateDecayPlot() {
    if (!data_ || !decay_) return;
    // Has to be asked before the base class runs, because that call may replace decay_, and a new
    // plot would no longer show that the bounds had changed.
    const bool rebuilt = DataRangeChanged();
    xDeconvMonitorWin::UpdateDecayPlot();
    if (!quadrature_) return;
    if (rebuilt) {
        Redraw(quadrature_);
        return;
    }
    Reload(quadrature_, data_);
}

void xDeconvMonitorWinFD::RebuildPlots() {
    // The lower plot goes first, while the base class deals with decay_; CreateDecayPlot of this
    // class makes both plots together.
    if (quadrature_) DeleteView(quadrature_);
    xDeconvMonitorWin::RebuildPlots();
}
