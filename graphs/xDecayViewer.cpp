/*
 * Shows the decay curves of one survey record, and the fitting error along the line, in tabbed
 * plots that stay on a common record. The viewer keeps the current index and position in two
 * notifiers; buttons, the slider and bar events change the index through SetIndex, which hands it
 * to the sources, and RedrawAll then makes them refresh their plots. Each source needs its file
 * and a line read before CreatePlots, which builds the tabs; its Redraw only updates plots that
 * exist. Redrawing also writes the record's true position back to the shared notifier, which moves
 * the slider's marker.
 */
#include "graphs/xDecayViewer.h"

#include "graphs/xPlot.h"
#include "graphs/xSlidingBar.h"
#include "powerpp/shapes.h"
#include "powerpp/splitter.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xButton.h"
#include "ui/xFloatNotifier.h"
#include "graphs/xTabCtrl.h"
#include "ui/xTdiObjListValue.h"
#include "xvt/xvt_dm.h"

#include <algorithm>

namespace {
constexpr COLOR kBlue = 0x030000FF;
constexpr long kPlotInset = 80;
constexpr std::int32_t kFitErrorItem = 6;

// The graphs' class-wide margins at 80 while a plot is made inset by 80,
// as they were afterwards.
class PlotMargins {
public:
    PlotMargins() : h_(xGraph::HMargin), v_(xGraph::VMargin) { xGraph::HMargin = xGraph::VMargin = kPlotInset; }
    ~PlotMargins() {
        xGraph::HMargin = h_;
        xGraph::VMargin = v_;
    }

private:
    short h_, v_;
};

CRect Inset(CRect r) {
    r.Inflate(-static_cast<float>(kPlotInset));
    return r;
}

// Blue on white with a white brush.
void StyleTitle(xGraphFrame* plot) {
    // Starts from the title's present environment, so settings other than the three colours, such
    // as the font, are kept; a title without one starts from the defaults.
    xGraphText* t = plot->GetTitleText();
    if (!t) return;
    CEnvironment env = t->GetEnvironment() ? *t->GetEnvironment() : CEnvironment();
    env.SetForegroundColor(kBlue);
    env.SetBackgroundColor(COLOR_WHITE);
    env.SetBrushColor(COLOR_WHITE);
    t->SetEnvironment(env, FALSE);
}

// The union of the plots' frames in window co-ordinates, redrawn.
void InvalidateUnion(const std::vector<xPlot*>& plots) {
    // Plots without a window are skipped, and the rest are taken to share one window, since only
    // the last one found is invalidated. The first frame replaces the empty rectangle instead of
    // being joined to it, so the rectangle's own origin does not stretch the area.
    CRect all;
    CWindow* win = nullptr;
    for (xPlot* p : plots) {
        if (!p->GetWindow()) continue;
        win = p->GetWindow();
        const CRect g = p->GetGlobalFrame();
        all = all.IsEmpty() ? g : all.Union(g);
    }
    if (win && !all.IsEmpty()) win->InvalidateLocal(all);
}
} // namespace

// --- xScaledSubview -------------------------------------------------------------------
xScaledSubview::xScaledSubview(CSubview* enclosure, const CRect& frame) : CSubview(enclosure, frame) {
    SetGlue(ALLSTICKY);
}

// Resizes the children in proportion to the enclosure, so plots side by side keep their shares.
// Going from 400 to 600 wide gives kx 1.5, and a child from 200 to 400 lands on 300 to 600; height
// is scaled separately.
void xScaledSubview::Size(const CRect& frame) {
    // Must be read before CView::Size changes the frame, or both factors would come out as 1.
    const CRect old = GetFrame();
    // The views are scaled here, not glued.
    const std::vector<CView*> views = GetSubviews();
    std::vector<unsigned long> glue;
    for (CView* v : views) {
        glue.push_back(v->GetGlue());
        v->SetGlue(NOSTICKY);
    }
    CView::Size(frame);
    // An old extent of zero has no ratio, so the factor falls back to 1 and the children keep
    // their size in that direction.
    const float kx = old.Width() > 0 ? frame.Width() / old.Width() : 1;
    const float ky = old.Height() > 0 ? frame.Height() / old.Height() : 1;
    for (std::size_t i = 0; i < views.size(); ++i) {
        CRect f = views[i]->GetFrame();
        views[i]->Size(CRect(f.left * kx, f.top * ky, f.right * kx, f.bottom * ky));
        views[i]->SetGlue(glue[i]);
    }
}

// --- xDecayViewData -------------------------------------------------------------------
xDecayViewData::xDecayViewData() = default;

// The line was made from the file, so it goes first. The file is deleted only when it is not
// shared.
xDecayViewData::~xDecayViewData() {
    line_.reset();
    if (!shared_) delete file_;
}

// Replacing the file drops the line read from the old one, and the old shared flag decides whether
// that file is deleted. Passing the same file again keeps the line and changes only who owns the
// file.
void xDecayViewData::SetDataFile(xMFile* file, std::int32_t shared) {
    if (file != file_) {
        line_.reset();
        if (!shared_) delete file_;
    }
    file_ = file;
    shared_ = shared;
}

// Reads line n, or the next line of the file for -1, into a line object that is reused between
// calls. When line n is not found the user is told and the line is dropped, so the source then
// reports line number -1 and records 0 to 0; a failed read of the next line posts no message and
// keeps the object.
bool xDecayViewData::ReadLine(std::int32_t n) {
    if (!file_) return false;
    if (!line_) line_ = std::make_unique<xMLine>(file_);
    if (n == -1) return file_->ReadNextLine(*line_);
    if (file_->FindLine(n, *line_)) return true;
    xvt_dm_post_error("Line %s does not exist in this data set. Please select existing line and try again.",
                      std::to_string(n).c_str());
    line_.reset();
    return false;
}

std::int32_t xDecayViewData::GetLineNumber() const { return line_ ? line_->GetLineNumber() : -1; }
std::int32_t xDecayViewData::GetFirstRecord() const { return line_ ? line_->GetRowFirst() : 0; }
std::int32_t xDecayViewData::GetLastRecord() const { return line_ ? line_->GetRowLast() : 0; }

// Brings the stored record into the line's range and keeps the result: with records 10 to 50, a
// stored 60 becomes 50. The inner max guards against a last record below the first, for which
// std::clamp is undefined.
std::int32_t xDecayViewData::GetClampedIndex() {
    if (!line_) return record_;
    record_ = std::clamp(record_, GetFirstRecord(), std::max(GetFirstRecord(), GetLastRecord()));
    return record_;
}

// Searches the column of the profile axis, so the position must be in that axis' units. Without a
// line the answer is 0, which cannot be told from a real record 0.
std::int32_t xDecayViewData::GetIndexOfPosition(float position) {
    return line_ ? line_->FindNearest(position, axis_.GetCode()) : 0;
}

RWCString xDecayViewData::PositionTitle(float position) const {
    return RWCString(axis_.data()) + " " + RWCString(xvt::Format("%g", static_cast<double>(position)).c_str());
}

void xDecayViewData::InvalidatePlots() { InvalidateUnion(plots_); }

// Sets the notifier only when the value differs, so redrawing the same record does not set it
// again.
void xDecayViewData::TellPosition(float position) {
    if (position_ && position_->GetValue() != position) position_->SetValue(position);
}

// --- xAnmDecayData --------------------------------------------------------------------
xAnmDecayData::xAnmDecayData() : recordMatrix_(std::make_unique<FloatMatrix>(1, 1)) {}

xAnmDecayData::~xAnmDecayData() { recordMatrix_.reset(); }

// Copies the current record into row 0 of the matrix the plots draw from and returns the record's
// value on the profile axis, or 0 when the axis has no column in the line. The line must exist;
// both callers check that. The row may start at an index other than 0, hence the GetFirst offset,
// while matrix columns count from 0.
float xAnmDecayData::CopyRecord() {
    const std::int32_t i = GetClampedIndex();
    const FloatArray* row = line_->RowAt(i);
    const int n = line_->GetNCols();
    if (recordMatrix_->GetNCols() != n || recordMatrix_->GetNRows() != 1) recordMatrix_->Resize(1, n);
    if (row)
        for (int c = 0; c < n; ++c) (*recordMatrix_)(0, c) = (*row)[row->GetFirst() + c];
    const int code = axis_.GetCode();
    return code >= 0 && code < n ? (*recordMatrix_)(0, code) : 0.0f;
}

xPlot* xAnmDecayData::MakePlot(CSubview* enclosure, const CRect& frame, std::int32_t id, std::int32_t first,
                               std::int32_t last, const RWCString& yTitle, float position) {
    xPlot* plot;
    {
        // The inner block ends the margins' lifetime right after construction, so the changed
        // static values do not reach graphs made later.
        PlotMargins margins;
        plot = new xPlot(enclosure, Inset(frame));
    }
    plot->SetId(id);
    plot->SetWaitCursor(0);
    plot->SetTitle(PositionTitle(position));
    // A line shown whole shares one scale over all its records (the
    // largest value at the top, as an automatic range has it).
    if (GetFirstRecord() == viewerFirst_ && GetLastRecord() == viewerLast_)
        plot->SetYRange(line_->MaxOfMaxima(first, last), line_->MinOfMinima(first, last));
    plot->SetDataSet(recordMatrix_.get(), 0, 0, first, last, 1);
    plot->AddXAxis(plot->GetYLow());
    plot->SetPainter(new xGraphMarkerLinePainter(plot));
    if (xAxis* x = plot->GetXAxis()) {
        x->ShowTicks(1);
        // Ticks stand at the channels' column numbers but are labelled from 1: columns 12 to 14
        // get the labels 1, 2 and 3. The array's bounds are inclusive, so it holds one entry per
        // channel.
        FloatArray at(0, last - first);
        std::vector<RWCString> labels;
        for (std::int32_t c = first; c <= last; ++c) {
            at[c - first] = static_cast<float>(c);
            labels.push_back(std::to_string(c - first + 1).c_str());
        }
        x->SetAnnotation(&at);
        x->SetLabels(labels);
        x->SetTickLength(5);
        x->SetMinorTicks(0);
        x->SetTitle("Sample #");
    }
    plot->AddYAxis(plot->GetXLow());
    if (xAxis* y = plot->GetYAxis()) {
        y->ShowTicks(1);
        y->RestoreAutomaticAnnotation();
        y->SetTickLength(5);
        y->SetMinorTicks(2);
        y->SetTitle(yTitle);
    }
    plot->SetGrid(1);
    plot->ArrangeAll(3);
    StyleTitle(plot);
    plot->SetGlue(ALLSTICKY);
    plots_.push_back(plot);
    return plot;
}

// Makes one tab for each component the file holds, with one plot for time-domain data or two for
// frequency-domain data. The tab is added before the channels are looked up, so a component
// without channels keeps an empty page.
void xAnmDecayData::CreatePlots(xDecayViewer* viewer) {
    if (!viewer || !file_ || !line_) return;
    if (!viewer->CreateTabs(splitter_, pane_, MaxRect(), MaxRect())) return;
    // The plots made before went with the tab control this one replaced.
    plots_.clear();
    // Has to come before the plots are made, because they take their values and axis crossings
    // from the matrix it fills.
    const float position = CopyRecord();
    // MakePlot compares these with the line's own records to decide on the common scale, so they
    // are set before the loop.
    viewerFirst_ = viewer->GetFirstIndex();
    viewerLast_ = viewer->GetLastIndex();
    auto* data = dynamic_cast<xMData*>(file_);
    for (std::int32_t id = 101; id <= 109; ++id) {
        if (!file_->HasComponent(id)) continue;
        xTabPage* page = viewer->AddTab(RWCString(xTRClasf::ComponentName(id)), true);
        if (!page || !data) continue;
        CSubview* view = page->GetView();
        const std::int32_t first = data->GetFirstChannel(id);
        const std::int32_t count = file_->GetNumberOfChannels(id);
        if (count <= 0) continue;
        const CRect local = view->GetLocalFrame();
        if (!frequencyDomain_) {
            MakePlot(view, local, id, first, first + count - 1, "Decay", position);
            continue;
        }
        // In-phase and quadrature halves; an odd last channel is in neither.
        const std::int32_t half = count / 2;
        // With 9 channels from column 20, half is 4: in-phase takes 20 to 23, quadrature 24 to 27,
        // and 28 is left out. A single channel gives half 0 and no plot.
        if (half <= 0) continue;
        auto* halves = new xScaledSubview(view, local);
        const CRect all = halves->GetLocalFrame();
        const CRect left(all.left, all.top, all.left + all.Width() / 2, all.bottom);
        CRect right = left;
        right.Translate(left.Width(), 0);
        MakePlot(halves, left, id, first, first + half - 1, "InPh", position);
        MakePlot(halves, right, id, first + half, first + 2 * half - 1, "Quard", position);
    }
}

// Refreshes the existing plots without rebuilding the tabs: the matrix gets the new record, then
// titles, data and layout follow before the frames are invalidated together.
void xAnmDecayData::Redraw() {
    if (!file_ || !line_) return;
    const float position = CopyRecord();
    TellPosition(position);
    for (xPlot* plot : plots_) {
        plot->SetTitle(PositionTitle(position));
        plot->SetDataPointer(recordMatrix_.get());
        plot->ArrangeAll(3);
    }
    InvalidatePlots();
}

// --- xAnmRefDecayData -----------------------------------------------------------------
void xAnmRefDecayData::CreatePlots(xDecayViewer* viewer) {
    if (!viewer || !file_ || !line_ || !position_) return;
    if (!viewer->CreateTabs(splitter_, pane_, MaxRect(), MaxRect())) return;
    plots_.clear();
    // The old slider stood on a plot in the tabs just replaced, so its pointer is cleared before
    // the early return below can leave it behind.
    slider_ = nullptr;
    xTabPage* page = viewer->AddTab("FitError", true);
    if (!page) return;
    CSubview* view = page->GetView();
    xPlot* plot;
    {
        PlotMargins margins;
        plot = new xPlot(view, Inset(view->GetLocalFrame()));
    }
    plot->SetWaitCursor(1);
    plot->SetId(kFitErrorItem);
    plot->SetTitle("Fitting Error");
    plot->SetXRange(viewer->GetWStartX(), viewer->GetWEndX());
    plot->SelectXArray(axis_.GetCode());
    // Only records that both the viewer and the line cover are plotted: a viewer range of 10 to
    // 100 and a line of 0 to 80 give 10 to 80.
    const std::int32_t first = std::max(viewer->GetFirstIndex(), GetFirstRecord());
    const std::int32_t last = std::min(viewer->GetLastIndex(), GetLastRecord());
    // Here the curve runs over records, not channels: rows first to last of the line, with the
    // error column alone as the value.
    plot->SetDataSet(line_.get(), first, last, kFitErrorItem, kFitErrorItem, 0);
    plot->AddXAxis(plot->GetYLow());
    if (xAxis* x = plot->GetXAxis()) {
        x->ShowTicks(1);
        x->SetTickLength(5);
        x->SetTitle(RWCString(axis_.data()));
    }
    plot->AddYAxis(plot->GetWStartX());
    if (xAxis* y = plot->GetYAxis()) {
        y->ShowTicks(1);
        y->RestoreAutomaticAnnotation();
        y->SetTickLength(5);
        y->SetMinorTicks(2);
        y->SetTitle("%");
    }
    plot->SetGrid(0);
    plot->ArrangeAll(3);
    StyleTitle(plot);
    plot->SetGlue(ALLSTICKY);
    plots_.push_back(plot);

    auto* bar = new xSlidingBar(plot);
    // The x axis may run downwards, so the ends are sorted: a plot from 500 to 100 gives the bar
    // low 100 and high 500.
    bar->SetLow(std::min(plot->GetWStartX(), plot->GetWEndX()));
    bar->SetHigh(std::max(plot->GetWStartX(), plot->GetWEndX()));
    // Linked both ways, so dragging the bar changes the shared position and a new position reaches
    // the bar.
    CTdiConnection toBar(position_, bar);
    CTdiConnection toPosition(bar, position_);
    bar->SetValuePlacement(1);
    bar->SetValueFormat("%g");
    bar->SetTitle(RWCString(axis_.data()));
    bar->SetTextColor(COLOR_BLACK);
    bar->SetTextOffset(CPoint(0, 12));
    bar->MoveMarker(position_->GetValue());
    // Arrives in xDecayViewer::DoCommand, which picks the record nearest to the bar's value.
    bar->SetCommand(kDecaySliderCmd);
    bar->SetDetachFlags(1, 1);
    bar->Enable();
    slider_ = bar;
}

// The error curve spans the line whichever record is current, so only the title and the shared
// position change; the bar follows through its link to the position.
void xAnmRefDecayData::Redraw() {
    if (!file_ || !line_) return;
    const std::int32_t i = GetClampedIndex();
    const int code = axis_.GetCode();
    const float position = code >= 0 && code < line_->GetNCols() ? (*line_)(i, code) : 0.0f;
    TellPosition(position);
    for (xPlot* plot : plots_) plot->SetTitle(PositionTitle(position));
    InvalidatePlots();
}

// --- xDecayViewer ---------------------------------------------------------------------
xDecayViewer::xDecayViewer(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                           int menubarId, WINDOW parent)
    : xInteractivePlotWin(doc, frame, title, wattrs, type, menubarId, parent) {
    right_ = 70;
}

xDecayViewer::~xDecayViewer() = default;

// Besides the splitter, builds the column at the right edge with a label and three buttons.
// Previous and Next are kept in members so that UpdateButtons can dim them at the ends of the
// range.
CFixedSplitter* xDecayViewer::CreateSplitter(int n) {
    CFixedSplitter* s = CreateVerticalSplitter(n);
    const float w = GetLocalFrame().Width();
    const float x = w - 67;
    CRect r(x, 30, x + 66, 55);
    auto* label = new CText(this, r, " Position");
    CEnvironment env;
    env.SetFont(CFont("helvetica", XVT_FS_ITALIC, 10));
    env.SetForegroundColor(kBlue);
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetBrushColor(COLOR_LTGRAY);
    env.SetPenColor(COLOR_BLACK);
    label->SetEnvironment(env, FALSE);
    label->SetGlue(0xFFFF00);
    auto button = [&](const char* title, long command) {
        // r is captured by reference, so each call moves on from the last: the label stands at 30
        // to 55, the buttons at 58, 86 and 114.
        r.Translate(0, 28);
        auto* b = new xButton(this, r, 0xFFFF00);
        b->SetTitle(title);
        b->BuildTitleView(title);
        b->SetCommand(command);
        return b;
    };
    previous_ = button("Previous", kDecayPreviousCmd);
    next_ = button("Next", kDecayNextCmd);
    button("Close", kDecayCloseCmd);
    UpdateButtons();
    return s;
}

// Dims Previous at the first record and Next at the last. With a range of 10 to 50, index 10 dims
// Previous and enables Next; an index below 10 leaves Previous as it was, and one above 50 leaves
// Next as it was.
void xDecayViewer::UpdateButtons() {
    const std::int32_t i = GetSampleIndex();
    if (previous_) {
        if (i == first_) previous_->SetEnabledLook(FALSE, TRUE);
        else if (i > first_) previous_->SetEnabledLook(TRUE, TRUE);
    }
    if (next_) {
        if (i == last_) next_->SetEnabledLook(FALSE, TRUE);
        else if (i < last_) next_->SetEnabledLook(TRUE, TRUE);
    }
}

// The notifier stores a float, which holds whole numbers exactly up to 16777216; the cast back
// drops any fraction.
std::int32_t xDecayViewer::GetSampleIndex() const {
    return sampleIndex_ ? static_cast<std::int32_t>(sampleIndex_->GetValue()) : 0;
}

float xDecayViewer::GetPosition() const { return position_ ? position_->GetValue() : 0.0f; }

// Returns i when the index was already current and 0 after a change. It does not redraw, so
// callers follow it with RedrawAll, and it checks no range: each source clamps its own record when
// it draws.
std::int32_t xDecayViewer::SetIndex(std::int32_t i) {
    if (i == GetSampleIndex()) return i;
    if (sampleIndex_) sampleIndex_->SetValue(static_cast<float>(i));
    for (auto& s : sources_) s->SetRecordIndex(i);
    UpdateButtons();
    return 0;
}

// The notifier and the axis are handed over once, here, so the viewer must have both before
// sources are added.
void xDecayViewer::AddDataSource(xDecayViewData* source) {
    if (!source) return;
    source->SetPositionNotifier(position_);
    source->SetProfileAxis(GetProfileAxis());
    sources_.emplace_back(source);
}

// Rebuilds tabs and plots from scratch, unlike RedrawAll, which only refreshes those that exist.
void xDecayViewer::Redraw() {
    for (auto& s : sources_) s->CreatePlots(this);
    DoDraw(MaxRect());
}

void xDecayViewer::RedrawAll() {
    for (auto& s : sources_) s->Redraw();
}

void xDecayViewer::ConnectTo(CNotifier* slider) {
    if (!slider || !position_) return;
    CTdiConnection toSlider(position_, slider);
    CTdiConnection toPosition(slider, position_);
    // The third link lets the slider's events reach DoUpdateModel, where a released bar selects a
    // record.
    CTdiConnection toViewer(slider, this);
}

// The first source finds the record for the whole viewer. With records at 100 and 110, a position
// of 104 selects the one at 100, and RedrawAll then sets the position to 100. It runs even when
// the index is unchanged, so the position still snaps to the record.
void xDecayViewer::SetSample(float position) {
    if (position_) position_->SetValue(position);
    if (sources_.empty()) return;
    SetIndex(sources_.front()->GetIndexOfPosition(position));
    RedrawAll();
}

void xDecayViewer::Step(std::int32_t d) { SetIndex(GetSampleIndex() + d); }

// Narrows the range to the records the sources have in common and starts in its middle: 0 to 100
// and 20 to 80 give 20 to 80 and index 50. Lines must be read first, since a source without one
// counts as 0 to 0.
void xDecayViewer::CenterIndex() {
    if (sources_.empty()) return;
    std::int32_t first = sources_.front()->GetFirstRecord(), last = sources_.front()->GetLastRecord();
    for (auto& s : sources_) {
        first = std::max(first, s->GetFirstRecord());
        last = std::min(last, s->GetLastRecord());
    }
    // Stored before SetIndex, whose UpdateButtons compares the index with them.
    first_ = first;
    last_ = last;
    SetIndex((first + last) / 2);
}

BOOLEAN xDecayViewer::DoCommand(long command, void* data) {
    switch (command) {
    case kDecayPreviousCmd:
        Step(-1);
        RedrawAll();
        return TRUE;
    case kDecayNextCmd:
        Step(1);
        RedrawAll();
        return TRUE;
    case kDecayCloseCmd:
        Close();
        return TRUE;
    case kDecaySliderCmd:
        // The sender must pass a CView pointer, since the static cast from void cannot check it. A
        // null pointer or another kind of view fails the dynamic cast and goes to the base class.
        if (auto* bar = dynamic_cast<xSlidingBar*>(static_cast<CView*>(data))) {
            bar->MoveMarker(bar->GetValue());
            // The line the slider's plot shows.
            for (auto& s : sources_) {
                const auto& plots = s->GetPlots();
                // The bar's enclosure is the plot it was made on, which identifies the source
                // whose line is searched; the loop stops there because the index applies to the
                // other sources too.
                if (s->GetLine() && std::find(plots.begin(), plots.end(), bar->GetEnclosure()) != plots.end()) {
                    SetIndex(s->GetLine()->FindNearest(bar->GetValue(), s->GetProfileAxis().GetCode()));
                    RedrawAll();
                    break;
                }
            }
            return TRUE;
        }
        break;
    default: break;
    }
    return xInteractivePlotWin::DoCommand(command, data);
}

BOOLEAN xDecayViewer::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId == 0 && value) {
        switch (event) {
        case kFloatRelabelEvent: return TRUE;
        case kCloseDependentsEvent:
            // The flag lets the viewer enter itself in the sender's list only once; later events
            // of this kind are accepted without adding it again.
            if (showCursor_) {
                if (auto* list = dynamic_cast<xTdiObjListValue*>(value)) list->AddObject(this);
                showCursor_ = 0;
            }
            return TRUE;
        case kBarReleasedEvent:
            // Selects the record nearest to the released value before bringing this window to the
            // front.
            SetSample(value->ToFloat());
            CDesktop::Get()->SetFrontWindow(this);
            return TRUE;
        default: break;
        }
    }
    return xInteractivePlotWin::DoUpdateModel(controllerId, event, value);
}

BOOLEAN xDecayViewer::Close() {
    // The sources go first, while the window and the plots they point to still exist.
    sources_.clear();
    return xInteractivePlotWin::Close();
}
