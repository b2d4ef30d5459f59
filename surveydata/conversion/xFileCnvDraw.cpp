// The conversion's result display: the lines of the BIN drawn as sections,
// one window per component, with the smoothing residuals beside them.
#include "surveydata/conversion/xCnvDisplay.h"
#include "surveydata/conversion/xFileCnv.h"

#include "surveydata/conversion/engine/xASCII2BinFactory.h"

#include "core/xReport.h"
#include "graphs/xAxis.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xLineDirectionScan.h"
#include "graphs/xSectionPlotWin.h"
#include "graphs/xSketchPad.h"
#include "numeric/FloatMatrix.h"
#include "numeric/xNumStr.h"
#include "powerpp/window.h"
#include "shell/project/xProject.h"
#include "surveydata/windows/xNoiseDistGraph.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"
#include "ui/xLayoutView.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {
constexpr long kDrawButtonId = 606;
constexpr long kShowMapLinesCmd = 662;
constexpr long kReplotCmd = 664;
constexpr long kEditCmd = 61;
constexpr long kLowMemoryCmd = 100000;
constexpr float kNoiseGraphWidth = 300;

// Set when the system warns that memory is getting low; looked at after
// each component's plot.
std::int16_t gLowMemory = 0;

// With base 210 and components 101 to 109 the accepted ids are 311 to 319. Null gives false, so
// callers can pass a command's data unchecked before they compute a component from the id.
bool IsSectionWindow(const CWindow* w) {
    return w && w->GetId() > kCnvSectionWindowBase + 100 && w->GetId() <= kCnvSectionWindowBase + 109;
}

// Returns a vector of its own, so a loop can close windows without disturbing the list it walks.
std::vector<CWindow*> WindowsOf(const CDocument* doc) { return doc->GetWindows(); }
} // namespace

// --- windows and commands --------------------------------------------------------------------

void xFileCnv::BuildWindow() {
    xSurveyPrs::BuildWindow();
    // The button sends kGraphRunCmd to DoCommand, which draws the lines selected by then.
    AddMapButton(kDrawButtonId, "Draw", "Display selected (Blue) lines", kGraphRunCmd);
    if (auto* graphWin = dynamic_cast<xPrintPreviewGraphWin*>(FindWindow(kSurveyMapWindowId))) {
        graphWin->SetStatusInfo("Prompt:");
        graphWin->SetStatusText("Select lines(blue) to draw..");
    }
}

BOOLEAN xFileCnv::DoCommand(long command, void* data) {
    switch (command) {
    case kStopRequestCmd:
        // factory_ is set only while Convert runs; at other times the request just goes on to the
        // base class, which receives it in either case.
        if (factory_) factory_->SetState(xPrsFactory::Stop);
        return xSurveyPrs::DoCommand(command, data);
    case kGraphRunCmd:
        // The selection is counted first, so an empty one is reported and no window is opened or
        // cleared.
        if (GetCounters().GetSelectedLines() > 0) DrawSelectedLines();
        else kst::ReportError("%s", "No lines have been selected.");
        return TRUE;
    case kReplotCmd: {
        // From a section window; other windows (the map after a zoom) are
        // redrawn by their own means.
        auto* w = static_cast<CWindow*>(data);
        if (!IsSectionWindow(w)) return TRUE;
        if (auto* s = dynamic_cast<xSectionPlotWin*>(w); s && GetParams())
            s->SetProfileAxisType(xProfileAxisType(RWCString(GetParams()->xAxisColumn)));
        // The window's id gives the component back: 313 - 210 = 103.
        DrawComponent(w->GetId() - kCnvSectionWindowBase);
        return TRUE;
    }
    case 14:
    case 15:
    case 20:
    case 21: {
        auto* w = static_cast<CWindow*>(data);
        if (!IsSectionWindow(w)) return TRUE;
        // Bits 2 and 4 are added to the status here, whereas DrawSelectedLines replaces it, so
        // redrawing one window keeps what the last run left there.
        SetStatus(GetStatus() | 2);
        DrawComponent(w->GetId() - kCnvSectionWindowBase);
        SetStatus(GetStatus() | 4);
        return TRUE;
    }
    case kShowMapLinesCmd:
        // The map shows the lines over the area, and keeps its "Draw".
        xSurveyPrs::DoCommand(command, data);
        AddMapButton(kDrawButtonId, "Draw", "Display selected(blue) lines", kGraphRunCmd);
        return TRUE;
    case kEditCmd: EditParameters(0, 0); return TRUE;
    // The warning can arrive in the middle of a plot, so it is only noted. PlotComponent acts on
    // it after its last line, when closing the windows no longer pulls them away from the drawing
    // loop.
    case kLowMemoryCmd: gLowMemory = 1; return TRUE;
    case NULLcmd: return TRUE;
    default: return xSurveyPrs::DoCommand(command, data);
    }
}

BOOLEAN xFileCnv::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == NULLcmd) return TRUE;
    return xSurveyPrs::DoMenuCommand(tag, shift, control);
}

// --- drawing ---------------------------------------------------------------------------------

void xFileCnv::DrawBinFile() {
    // The data of an earlier display is released before the BIN is opened again. Until the new
    // object is handed to SetSurveyData it belongs to this method, which deletes it if the file
    // cannot be opened.
    ReleaseSurveyData();
    auto* bin = new xMData;
    if (!OpenInputFile(bin, ProjectFileName(".BIN"), "Open BIN file", false)) {
        delete bin;
        return;
    }
    SetOwnsData(true);
    // The residual file has to be open before any drawing, because AddResiduals asks for it with
    // each line and leaves the residuals out when there is none.
    OpenNdfFile();
    xCnvParamsData* p = GetParams();
    if (p && p->selectLinesManually) {
        // In manual mode nothing is drawn yet: the map is shown and the method returns. Drawing
        // goes on when the "Draw" button sends kGraphRunCmd.
        BuildWindow();
        if (SetSurveyData(bin)) ShowMapNote("Select lines to draw and click 'Display Sel.Lines' button.");
        return;
    }
    if (!SetSurveyData(bin)) return;
    // PlotComponent skips lines that are not selected, so without this step the windows would open
    // empty.
    SelectAllLines(true);
    DrawSelectedLines();
}

void xFileCnv::DrawSelectedLines() {
    SetStatus(2);
    // All nine component numbers are tried. GetComponentWindow returns null for those the file
    // lacks, and DrawComponent then does nothing.
    for (std::int32_t c = 101; c <= 109; ++c) DrawComponent(c);
    if (IsStopRequested()) {
        SetStatus(GetStatus() | 4);
        // A stopped drawing closes every window of the process, finished components included, so
        // no partial display remains.
        for (CWindow* w : WindowsOf(this)) w->Close();
    } else {
        SetStatus(4);
    }
}

void xFileCnv::DrawComponent(std::int32_t c) {
    xSectionPlotWin* w = GetComponentWindow(c);
    if (!w) return;
    w->SetStopFlag(IsStopRequested() ? 1 : 0);
    // The window may be one from an earlier drawing; without clearing, the new sections would be
    // added to the old ones.
    w->ClearGraphs(true);
    PlotComponent(w, c);
}

xSectionPlotWin* xFileCnv::GetComponentWindow(std::int32_t c) {
    auto* data = dynamic_cast<xMData*>(GetSurveyData());
    if (!data || !data->HasComponent(c)) return nullptr;
    const long id = kCnvSectionWindowBase + c;
    // A window found by its id is used again, so the menu, titles and legend below are set up once
    // per window.
    auto* w = dynamic_cast<xSectionPlotWin*>(FindWindow(id));
    xCnvParamsData* p = GetParams();
    if (!w) {
        // Cascaded below the windows the process has.
        const float n = static_cast<float>(GetWindows().size());
        const float t = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT));
        const float m = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_HEIGHT));
        // With two windows open, the new one starts at x = 15 and three frame heights below the
        // title height. It is 600 wide and 400 high.
        const CRect frame(5 * n + 5, t + m * (n + 1), 5 * n + 5 + 600, t + m * (n + 1) + 400);
        w = new (std::nothrow) xSectionPlotWin(this, frame, "", 129, W_DOC, 9001);
        if (!w) {
            kst::ReportError("%s", "ASCII->BIN: Cann't create display window. Process will quit.");
            DoCommand(kQuitCmd, this);
            return nullptr;
        }
        w->SetLayout(1, 1, 1, 1, kGraphToolbarSize, 5, 5);
        w->AddVertScaleMenu(" V scale ");
        w->SetVertLogScale(0, 0);
        // Later calls find the window by this id, and DoCommand derives the component from it.
        w->SetId(id);
        w->SetDataFile(data);
        const RWCString name = GetComponentName(c);
        w->SetTitle(titlePrefix_ + " <Project:" + GetProject().GetName() + "_" + name + ">");
        w->SetWindowTitle("Component: " + name);
        w->SetDataKind(c);
        AddChannelLegend(w, c);
    }
    // Set for new and existing windows alike, so a column changed in the parameters takes effect
    // at the next drawing.
    if (p) w->SetProfileAxisType(xProfileAxisType(RWCString(p->xAxisColumn)));
    return w;
}

// Collects one value per channel, a frequency or the middle of a time window, and lists them with
// a common power of ten. Without a descriptor or values the window gets no legend.
void xFileCnv::AddChannelLegend(xSectionPlotWin* w, std::int32_t c) {
    xEMDesc* desc = GetEMDescriptor();
    if (!desc) return;
    std::vector<float> values;
    if (frequencyDomain_) {
        FloatArray f;
        if (desc->GetFrequencyArray(f, c))
            for (std::int32_t i = f.GetFirst(); i <= f.GetLast(); ++i) values.push_back(f(i));
    } else {
        // Starts in the first row, ends in the second, one column a window.
        FloatMatrix windows(1, 1);
        if (desc->GetWindowsInSeconds(windows, c) && windows.GetNRows() >= 2) {
            const std::int32_t r = windows.GetRowFirst();
            // A window from 0.001 to 0.003 s is listed by its centre, 0.002 s.
            for (std::int32_t j = windows.GetColFirst(); j <= windows.GetColLast(); ++j)
                values.push_back((windows(r, j) + windows(r + 1, j)) / 2);
        }
    }
    if (values.empty()) return;
    // The same power goes into the title and the entries, so they have to be computed from one
    // value. A power of 3 gives the title "Hz E3" in the frequency domain.
    const std::int32_t power = ChannelLegendPower(values);
    const RWCString exponent = xNumStr(static_cast<int>(power), "%i");
    const RWCString title = frequencyDomain_ ? "Hz E" + exponent : desc->GetSystemName() + " E" + exponent;
    // At the foot of the toolbar, under its controls; entries that do not
    // fit there scroll.
    const CRect box = w->GetToolbarBox();
    float top = box.top;
    // Finds the first free height: controls ending at 60 and 90 give 95, five below the lowest.
    if (xLayoutView* bar = w->GetToolbar())
        for (const CView* v : bar->GetSubviews()) top = std::max(top, v->GetGlobalFrame().bottom + 5);
    auto* legend = new xGraphLegend(w, CPoint(box.left, top));
    legend->SetTitle(title);
    legend->SetEntries(ChannelLegendEntries(values, power));
    legend->RefreshEnvironment();
    const CRect f = legend->GetFrame();
    // The legend stands on the toolbar's lower edge but never reaches above top. With the edge at
    // 400 and top at 95, a height of 120 starts at 280, while a height of 350 is cut to start at
    // 95.
    legend->Size(CRect(f.left, std::max(top, box.bottom - f.Height()), f.right, box.bottom));
    legend->SetGlue(GLUE_RIGHT | GLUE_BOTTOM);
}

void xFileCnv::PlotComponent(xSectionPlotWin* w, std::int32_t c) {
    auto* data = dynamic_cast<xMData*>(GetSurveyData());
    xCnvParamsData* p = GetParams();
    if (!data || !p) return;
    w->SetReversed(p->reverseDrawing);
    w->Plot();
    // The margins are static and shared by all graphs. They are changed only while the sections
    // are made and must be put back on leaving, so no return may be added before that.
    const short oldH = xGraph::HMargin, oldV = xGraph::VMargin;
    xGraph::HMargin = 60;
    xGraph::VMargin = 35;
    // Forgets a warning from an earlier plot, so that only one raised during this plot counts.
    gLowMemory = 0;
    xLineDirectionScan scan(data, p->lineDrawingOrder);
    scan.Scan();
    xMLine line(data);
    // A stop is noticed between lines; the sections drawn so far stay in the window.
    while (!IsStopRequested() && scan.NextLine(line))
        if (IsLineSelected(line.GetLineNumber())) AddLineCurves(w, c, line);
    xGraph::HMargin = oldH;
    xGraph::VMargin = oldV;
    w->EnableTrackingAll(1);
    w->Invalidate();
    if (!gLowMemory) return;
    // This closes w as well, so w must not be used from here on.
    for (CWindow* other : WindowsOf(this)) other->Close();
    const int answer = xvt_dm_post_ask("Modify", "Quit ASCII", "Quit Appl",
                                       "ASCII->BIN Graphs: Memory is getting too low. "
                                       "Choose smaller scales (5-10 times) and vertical exagg. (0.33) in dialog PLOTTING "
                                       "OPTIONS. Would you like to modify plotting parameters now?");
    if (answer == 0) {
        EditParameters(0, 0);
    } else {
        // Closing may end this object, so what follows uses just the local answer and the static
        // application pointer. Answer 2 also quits the application; other nonzero answers close
        // the process alone.
        DoCommand(kCloseCmd, this);
        if (answer == 2)
            if (CApplication* app = CApplication::GetApplication()) app->DoMenuCommand(32009, FALSE, FALSE);
    }
}

void xFileCnv::AddLineCurves(xSectionPlotWin* w, std::int32_t c, xMLine& line) {
    auto* data = dynamic_cast<xMData*>(GetSurveyData());
    // data is used untested because PlotComponent has already returned when there is none.
    const std::int32_t f = data->GetFirstChannel(c);
    const std::int32_t n = data->GetNumberOfChannels(c);
    // The vertical range runs from the top of a section down.
    const float lo = data->GetComponentMin(c), hi = data->GetComponentMax(c);
    if (frequencyDomain_) {
        const bool total = data->GetVersion() > 13;
        // The channels lie in equal blocks, with a third block for the total above version 13.
        // Twelve channels from f = 1 give 1-4, 5-8 and 9-12 in version 14, but 1-6 and 7-12 in
        // version 13.
        const std::int32_t part = n / (total ? 3 : 2);
        w->DrawNextSection(line, CRect(), f, f + part - 1, hi, lo, " (Inphase)");
        w->DrawNextSection(line, CRect(), f + part, f + 2 * part - 1, hi, lo, " (Quadrature)");
        if (total) w->DrawNextSection(line, CRect(), f + 2 * part, f + n - 1, hi, lo, " (Total)");
    } else {
        w->DrawNextSection(line, CRect(), f, f + n - 1, hi, lo, " (Decays)");
    }
    AddResiduals(w, c, line);
}

void xFileCnv::AddResiduals(xSectionPlotWin* w, std::int32_t c, xMLine& line) {
    auto* data = dynamic_cast<xMData*>(GetSurveyData());
    xMData* ndf = GetNdfFile();
    // Residuals only from a companion laid out as the survey file.
    if (!ndf || !data || ndf->GetRecordLength() != data->GetRecordLength() || !ndf->HasComponent(c) ||
        ndf->GetFirstChannel(c) != data->GetFirstChannel(c) ||
        ndf->GetNumberOfChannels(c) != data->GetNumberOfChannels(c))
        return;
    xMLine residual(ndf);
    // A line without residuals still shows its curves, which are drawn before this call.
    if (!ndf->FindLine(line.GetLineNumber(), residual)) return;
    const std::int32_t f = data->GetFirstChannel(c);
    const std::int32_t n = data->GetNumberOfChannels(c);
    // The limits come from the residual file, so residuals are scaled by their own range and not
    // by that of the data.
    const float lo = ndf->GetComponentMin(c), hi = ndf->GetComponentMax(c);
    const CRect section = w->DrawNextSection(residual, CRect(), f, f + n - 1, hi, lo, " (Smoothing Residual)");
    xGraph* graph = w->GetGraph(0);
    if (!graph) return;
    graph->SetPainter(new xResidualPainter(graph));
    // The residuals' cloud beside the section.
    const CRect g = graph->GetFrameRect();
    // HMargin still holds the 60 set by PlotComponent. A section ending at 500 puts the cloud
    // between 560 and 860.
    const float left = section.right + static_cast<float>(xGraph::HMargin);
    const CRect frame(left, g.top, left + kNoiseGraphWidth, g.bottom);
    auto* cloud = new (std::nothrow) xNoiseDistGraph(w->GetPlotView(), frame,
                                                     xWorldRect(static_cast<float>(f), hi, static_cast<float>(f + n), lo));
    if (!cloud) return;
    cloud->SetTitle("Cumulative Residual");
    cloud->SetChannelRange(f, f + n - 1);
    cloud->AddXAxis(lo);
    cloud->AddYAxis(static_cast<float>(f));
    if (xAxis* a = cloud->GetXAxis()) {
        a->SetTitleAndDraw("Ch ->");
        FloatArray at(1, n);
        std::vector<RWCString> labels;
        for (std::int32_t k = 1; k <= n; ++k) {
            // Labels count from 1 within the component and stand in the middle of the channel's
            // unit. With f = 21 the label 1 is at 21.5.
            at(k) = static_cast<float>(f + k - 1) + 0.5f;
            labels.push_back(xNumStr(static_cast<long>(k), "%2d"));
        }
        a->SetAnnotation(&at);
        a->SetLabels(labels);
    }
    // The rows run between the line's own bounds, and a row that RowAt cannot give is passed over.
    for (std::int32_t r = residual.GetRowFirst(); r <= residual.GetRowLast(); ++r)
        if (const FloatArray* row = residual.RowAt(r)) cloud->AddNoise(*row);
    cloud->ArrangeAll(3);
    // The frame is read after ArrangeAll, so the window receives the cloud's arranged extent.
    w->SetPlotFrame(cloud->GetFrame());
}
