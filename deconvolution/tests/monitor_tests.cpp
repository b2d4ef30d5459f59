// The Deconvolution's monitor windows and the reconstruction request.
#include "deconvolution/xDataReconstructionDlg.h"
#include "deconvolution/xDeconvMonitorWin.h"

#include "deconvolution/xLevelBar.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xPlot.h"
#include "numeric/FloatArray.h"
#include "powerpp/native.h"
#include "powerpp/statusbar.h"
#include "powerpp/testkit.h"
#include "testsupport.h"
#include "ui/xButton.h"
#include "ui/xLayoutView.h"
#include "graphs/xAxis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using pp::test::AppFixture;

// The word starts at 1, the basis box toggles 2 and the draw box toggles 4. This gives 3 for basis
// alone and 5 for draw alone.
TEST(ReconstructionDialog, BoxesToggleTheirBitsOfAWordStartingAtOne) {
    AppFixture fx;
    struct Case {
        const char* name;
        std::function<void(xDataReconstructionDlg*)> ticks;
        std::int32_t word;
    };
    const Case cases[] = {
        {"nothing ticked", [](xDataReconstructionDlg*) {}, 1},
        {"other basis", [](xDataReconstructionDlg* d) { d->GetBasisBox()->Click(); }, 3},
        {"draw", [](xDataReconstructionDlg* d) { d->GetDrawBox()->Click(); }, 5},
        {"both, then basis off",
         [](xDataReconstructionDlg* d) {
             // The word goes from 1 to 3, then 7, then back to 5: a second click takes out its own
             // bit and leaves the other one.
             d->GetBasisBox()->Click();
             d->GetDrawBox()->Click();
             d->GetBasisBox()->Click();
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script has to be in place before Ask(), which does not return until the dialog is
        // closed.
        pp::test::ModalScript script;
        script.WhenTitle("Dialog", [&](CWindow* w) {
            auto* d = dynamic_cast<xDataReconstructionDlg*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->GetFrame().Width(), 500);
            EXPECT_EQ(d->GetFrame().Height(), 100);
            c.ticks(d);
            // Closing the dialog is what ends Ask() and hands over the word; there is no separate
            // confirmation.
            d->Close();
        });
        EXPECT_EQ(xDataReconstructionDlg::Ask(), c.word);
        // Proves that the dialog did come up, since the checks inside the script would otherwise
        // be skipped silently.
        EXPECT_EQ(script.Ran(), 1);
    }
}

// --- the monitor window on tables of the test's own -----------------------------------

namespace {

// A document that keeps what its window sends.
struct Doc : CDocument {
    using CDocument::CDocument;
    // Commands in the order of arrival, including those the window sends by itself while it is
    // being set up.
    std::vector<long> got;
    std::vector<RWCString> names;
    std::int32_t word = 0;
    // Stands in for the process: it records and claims every command but acts on none. Whatever
    // changes in the window during a test is therefore the window's own doing.
    BOOLEAN DoCommand(long command, void* data) override {
        got.push_back(command);
        // The type behind data depends on the command, so it is cast after the command has been
        // checked. The name is copied, not kept as a pointer.
        if (command == xDeconvMonitorWin::kSelectComponentCmd && data) names.push_back(*static_cast<RWCString*>(data));
        if (command == xDeconvMonitorWin::kReconstructionCmd && data) word = *static_cast<std::int32_t*>(data);
        return TRUE;
    }
};

// A missing frame or a frame without a title gives an empty string, so a comparison fails instead
// of crashing.
RWCString TitleOf(xGraphFrame* g) { return g && g->GetTitleText() ? g->GetTitleText()->GetText() : RWCString(); }

// The window is given the addresses of these members, not their values. A test changes a member
// and sends a refresh to simulate the next record; the members must outlive the window.
struct Monitor : testing::Test {
    AppFixture fx;
    Doc* doc = new Doc(fx.app());
    // Four rows by six samples, which the decay plot shows as four curves. The row bounds count
    // from 0, the samples from 1.
    FloatMatrix work{0, 3, 1, 6};
    FloatArray amplitudes{1, 4};
    FloatMatrix rms{0, 0, 101, 109};
    std::int32_t algorithm = 128;
    float fid = 12.5f, error = 0.03f, level = 40;
    xDeconvMonitorWin* win = nullptr;

    // Hands over the data before BuildViews(), which makes the plots from it. The window is also
    // stored in win, so the destructor closes it; a test that closes it earlier has to reset win.
    template <class W = xDeconvMonitorWin> W* Open(int primary = 0, const CRect& frame = CRect(0, 20, 600, 780)) {
        auto* w = new W(doc, frame, "Deconvolution");
        win = w;
        w->SetPrimaryFieldFlag(primary);
        w->SetData(&work);
        w->SetAmplitudes(&amplitudes);
        w->SetLevelAddress(&level);
        w->SetFiducialAddress(&fid);
        w->SetErrorAddress(&error);
        w->SetAlgorithmAddress(&algorithm);
        w->SetRMSTable(&rms);
        w->SetComponentList({"TzRx", "TzRz"}, 0);
        w->BuildViews();
        return w;
    }
    // The body of a destructor runs before the members go, so the window is closed and its events
    // are worked off while the addresses it holds are still valid.
    ~Monitor() override {
        if (win) win->Close();
        pp::test::Pump();
    }
};

} // namespace

TEST_F(Monitor, RefreshShowsTheRecordAndRebuildsOnlyWhatChangedShape) {
    // Amplitudes of 0.5, 1, 1.5 and 2, so the largest magnitude is 2 until the test replaces one
    // of them by -3.
    for (int j = 1; j <= 4; ++j) amplitudes[j] = 0.5f * j;
    Open();
    EXPECT_EQ(win->GetId(), xDeconvMonitorWin::kWindowId);
    // Setting up the window already announces the component at index 0, without a click.
    EXPECT_EQ(doc->names, std::vector<RWCString>{"TzRx"});
    xPlot* decay = win->GetDecayPlot();
    ASSERT_NE(decay, nullptr);
    EXPECT_EQ(TitleOf(decay), "Component TzRx");
    EXPECT_EQ(decay->GetNumberOfCurves(), 4);
    ASSERT_NE(win->GetLegend(), nullptr);
    ASSERT_EQ(win->GetLegend()->GetEntries().size(), 4u);
    EXPECT_EQ(win->GetLegend()->GetEntries()[3].label, "Cum.Err");
    ASSERT_NE(win->GetLevelBar(), nullptr);
    EXPECT_EQ(win->GetLevelBar()->GetMaximum(), 100.0f);

    win->DoCommand(xDeconvMonitorWin::kRefreshCmd);
    EXPECT_EQ(win->GetFiducialField()->GetText(), "12.5");
    // The error is held as a fraction and shown in percent: 0.03 becomes 3.
    EXPECT_EQ(win->GetErrorField()->GetText(), "3");
    EXPECT_EQ(win->GetStatusBar()->GetFieldText(kStatusTextField), "      PLS all taus    ");
    EXPECT_EQ(win->GetLevelBar()->GetValue(), 40.0f);
    // The same shapes: the same plots, the amplitude range symmetric about
    // 0 at the largest magnitude.
    EXPECT_EQ(win->GetDecayPlot(), decay);
    xPlot* amp = win->GetAmplitudePlot();
    // The negative value has the largest magnitude, 3, so the range must become -3 to 3 although
    // the largest positive amplitude is 2.
    amplitudes[2] = -3;
    win->DoCommand(xDeconvMonitorWin::kRefreshCmd);
    EXPECT_EQ(win->GetAmplitudePlot(), amp);
    EXPECT_EQ(amp->GetYLow(), -3.0f);
    EXPECT_EQ(amp->GetYHigh(), 3.0f);
    EXPECT_EQ(amp->GetWStartY(), 3.0f);   // growing upwards
    EXPECT_EQ(win->GetAmplitudeMatrix()(0, 2), -3.0f);
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "deconvolution_monitor.png").string()));

    // A record of another sample count, amplitudes of another range.
    work.ResizeBounds(0, 3, 1, 8);
    amplitudes.ResizeBounds(1, 5);
    win->DoCommand(xDeconvMonitorWin::kRefreshCmd);
    EXPECT_NE(win->GetDecayPlot(), nullptr);
    EXPECT_EQ(win->GetDecayPlot()->GetLastColumn(), 8);
    EXPECT_EQ(win->GetAmplitudePlot()->GetLastColumn(), 5);

    // "Update" off: refreshes change nothing, and the flag is every monitor's.
    pp::test::Click(win->GetUpdateButton());
    EXPECT_EQ(xDeconvMonitorWin::UpdateGraphics(), 0);
    // The value changes but the field must keep 12.5, which shows that the refresh was ignored.
    fid = 99;
    win->DoCommand(xDeconvMonitorWin::kRefreshCmd);
    EXPECT_EQ(win->GetFiducialField()->GetText(), "12.5");
    // Switched back on because the flag is shared by the monitors and outlives this window; left
    // off, it would stop the refreshes in later tests.
    pp::test::Click(win->GetUpdateButton());
    EXPECT_EQ(xDeconvMonitorWin::UpdateGraphics(), 1);
}

// With the primary field flag set, the last of the four amplitudes is labelled p and the others
// are numbered as taus.
TEST_F(Monitor, AmplitudeLabelsCountTheTausAndMarkThePrimaryField) {
    Open(1);
    const auto& labels = win->GetAmplitudePlot()->GetXAxis()->GetLabels();
    EXPECT_EQ(labels, (std::vector<RWCString>{" 1", " 2", " 3", "p"}));
    win->Close();
    // The window is closed by hand here, so win is cleared to keep a later close from reaching it
    // again.
    win = nullptr;
    pp::test::Pump();
    amplitudes.ResizeBounds(1, 1);
    Open(1);
    EXPECT_EQ(win->GetAmplitudePlot()->GetXAxis()->GetLabels(), std::vector<RWCString>{""});
    EXPECT_STREQ(xDeconvMonitorWin::AlgorithmText(2), " L1Norm MinErr 1:10   ");
    EXPECT_STREQ(xDeconvMonitorWin::AlgorithmText(16), "  L1Norm MinErrPos    ");
    EXPECT_STREQ(xDeconvMonitorWin::AlgorithmText(2048), "      SVD all taus    ");
    // A number without a text of its own falls back to this one.
    EXPECT_STREQ(xDeconvMonitorWin::AlgorithmText(32), "      Unknown         ");
}

TEST_F(Monitor, ButtonsGoToTheProcessAndTheListSwitchesComponent) {
    Open();
    pp::test::Click(win->FindToolbarControl(xDeconvMonitorWin::kBackId));
    pp::test::Click(win->FindToolbarControl(xDeconvMonitorWin::kForwardId));
    pp::test::Click(win->GetPauseButton());
    EXPECT_EQ(win->GetPauseButton()->GetToggleState(), 1);
    const std::vector<long> steering{xDeconvMonitorWin::kStepBackCmd, xDeconvMonitorWin::kStepForwardCmd,
                                     xDeconvMonitorWin::kPauseCmd};
    std::vector<long> got;
    // The document also received the component announcement from the setup, so the list is
    // narrowed to the three steering commands before the order is compared.
    for (long c : doc->got)
        if (c >= 30004 && c <= 30006) got.push_back(c);
    EXPECT_EQ(got, steering);

    NListBox* list = win->GetComponentList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    list->ClickItem(1);
    EXPECT_EQ(doc->names, (std::vector<RWCString>{"TzRx", "TzRz"}));
    // The document does nothing with the new name, so the window has retitled its plot itself.
    EXPECT_EQ(TitleOf(win->GetDecayPlot()), "Component TzRz");
    // The component shown already sends nothing.
    list->ClickItem(1);
    EXPECT_EQ(doc->names.size(), 2u);

    // Ctrl+F12: the reconstruction dialog, its word to the process, the mark.
    pp::test::ModalScript script;
    script.WhenTitle("Dialog", [](CWindow* w) {
        static_cast<xDataReconstructionDlg*>(w)->GetDrawBox()->Click();
        w->Close();
    });
    pp::test::Key(win, 332, false, true);
    EXPECT_EQ(script.Ran(), 1);
    // The starting 1 plus 4 for the draw box, the same word the dialog test expects.
    EXPECT_EQ(doc->word, 5);
    EXPECT_NE(win->FindSubview(xDeconvMonitorWin::kMarkId), nullptr);
    // Closed without a tick: the word 1 all the same.
    pp::test::ModalScript untouched;
    untouched.WhenTitle("Dialog", [](CWindow* w) { w->Close(); });
    pp::test::Key(win, 332, false, true);
    EXPECT_EQ(untouched.Ran(), 1);
    // The dialog starts over at 1 each time; the 5 of the previous round is not carried along.
    EXPECT_EQ(doc->word, 1);
}

// The sample columns are divided evenly by the part count. With four columns to a part, in-phase
// takes 1 to 4 and quadrature 5 to 8. With three parts there are twelve columns, and 9 to 12
// belong to neither plot.
TEST_F(Monitor, FrequencyDomainShowsInPhaseAndQuadratureBlocks) {
    for (int parts : {2, 3}) {
        SCOPED_TRACE(parts);
        work.ResizeBounds(0, 3, 1, 4 * parts);
        // Built without Open(), so win stays null and the loop has to close the window itself.
        auto* w = new xDeconvMonitorWinFD(doc, CRect(0, 20, 600, 400), "Deconvolution");
        w->SetPartCount(parts);
        w->SetData(&work);
        w->SetAmplitudes(&amplitudes);
        w->SetComponentList({"TxRx"}, 0);
        w->BuildViews();
        xPlot* in = w->GetDecayPlot();
        xPlot* q = w->GetQuadraturePlot();
        ASSERT_TRUE(in && q);
        EXPECT_EQ(in->GetFirstColumn(), 1);
        EXPECT_EQ(in->GetLastColumn(), 4);
        EXPECT_EQ(q->GetFirstColumn(), 5);
        EXPECT_EQ(q->GetLastColumn(), 8);
        std::int32_t index = 0;
        ASSERT_NE(q->GetXArray(index), nullptr);
        // The quadrature plot reads columns 5 to 8 but is drawn against 1 to 4, so both plots
        // share the same numbering along the bottom.
        EXPECT_EQ((*q->GetXArray(index))[1], 1.0f);
        EXPECT_EQ((*q->GetXArray(index))[4], 4.0f);
        EXPECT_LT(in->GetFrame().top, q->GetFrame().top);
        // A record of the same shape keeps both plots.
        w->DoCommand(xDeconvMonitorWin::kRefreshCmd);
        EXPECT_EQ(w->GetDecayPlot(), in);
        EXPECT_EQ(w->GetQuadraturePlot(), q);
        if (parts == 2) {
            EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "deconvolution_monitor_fd.png").string()));
        }
        w->Close();
        pp::test::Pump();
    }
}

// At the size the process gives it (600 x 400) every command of the monitor
// is within reach: the step, pause and update buttons and the component
// list lie inside the toolbar, and the toolbar inside the window. The decay
// plot reads its values off a scale.
TEST_F(Monitor, AtItsDefaultSizeEveryCommandIsWithinReachAndTheDecayHasAScale) {
    Open(0, CRect(0, 20, 600, 400));
    pp::test::Pump();
    xLayoutView* bar = win->GetToolbar();
    ASSERT_NE(bar, nullptr);
    // Global frames are used because the controls and the toolbar sit in different parent views,
    // and their local coordinates could not be compared.
    const CRect box = bar->GetGlobalFrame();
    EXPECT_LE(box.bottom, win->GetLocalFrame().bottom);
    for (long id : {xDeconvMonitorWin::kBackId, xDeconvMonitorWin::kForwardId, xDeconvMonitorWin::kPauseId,
                    xDeconvMonitorWin::kUpdateId, xDeconvMonitorWin::kComponentListId}) {
        CView* v = win->FindControl(id);
        ASSERT_NE(v, nullptr) << id;
        const CRect f = v->GetGlobalFrame();
        // A rectangle equals its intersection with the toolbar exactly when it lies completely
        // inside it.
        EXPECT_EQ(f.Intersect(box), f) << id << " ends at " << f.bottom << ", the toolbar at " << box.bottom;
    }
    ASSERT_NE(win->GetDecayPlot(), nullptr);
    pp::test::DrawRecord rec(win->GetDecayPlot()->GetYAxis());
    rec.Redraw();
    // The texts holding a digit are taken as the scale's numbers, which leaves the axis title out.
    // They must reach from 0 or below to at least 0.5.
    std::vector<float> values;
    for (const std::string& t : rec.Texts())
        if (t.find_first_of("0123456789") != std::string::npos) values.push_back(std::stof(t));
    ASSERT_GE(values.size(), 2u);
    EXPECT_LE(*std::min_element(values.begin(), values.end()), 0.0f);
    EXPECT_GE(*std::max_element(values.begin(), values.end()), 0.5f);
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "deconvolution_monitor_default_size.png").string()));
}

namespace {
// The texts of a drawing that their clip cuts, and the pairs of texts that
// lie over each other (by more than a pixel either way).
std::vector<std::string> CutOrOverlapping(const std::vector<xvt::test::DrawOp>& ops) {
    // Starts from the texts cut by their clip and adds the overlapping pairs, so one empty list
    // means that both conditions hold.
    std::vector<std::string> faults = pp::test::CutTexts(ops);
    std::vector<std::pair<std::string, CRect>> boxes;
    for (const auto& op : ops) {
        CRect box = pp::test::LettersBox(op);
        // Shrinking each box by a pixel on all sides lets neighbours touch without being reported.
        // Boxes that vanish this way are left out.
        box.Inflate(-1);
        if (!box.IsEmpty()) boxes.emplace_back(op.text, box);
    }
    // The inner loop starts after i, so a pair is reported once and no text is compared with
    // itself.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (!boxes[i].second.Intersect(boxes[j].second).IsEmpty())
                faults.push_back("\"" + boxes[i].first + "\" over \"" + boxes[j].first + "\"");
    return faults;
}
} // namespace

// The decay plots show every text whole and apart: the value axis's title
// over its upper end inside the plot, the sample axis's title clear of the
// value labels and of the sample numbers, in both monitors.
TEST_F(Monitor, TheDecayPlotsShowTheirTitlesAndLabelsWholeAndApart) {
    Open(0, CRect(0, 20, 600, 400));
    pp::test::Pump();
    ASSERT_NE(win->GetDecayPlot(), nullptr);
    pp::test::DrawRecord rec(win->GetDecayPlot());
    rec.Redraw();
    for (const char* title : {"Decay", "Sample #", "Component TzRx"})
        EXPECT_NE(std::find(rec.Texts().begin(), rec.Texts().end(), title), rec.Texts().end()) << title;
    for (const std::string& fault : CutOrOverlapping(rec.Ops())) ADD_FAILURE() << fault;

    // Eight columns in two parts give the second monitor four samples in each plot. The first
    // monitor is still open and holds the same matrix.
    work.ResizeBounds(0, 3, 1, 8);
    auto* fd = new xDeconvMonitorWinFD(doc, CRect(0, 20, 600, 400), "Deconvolution");
    fd->SetPartCount(2);
    fd->SetData(&work);
    fd->SetAmplitudes(&amplitudes);
    fd->SetComponentList({"TxRx"}, 0);
    fd->BuildViews();
    pp::test::Pump();
    // The cast gives both entries the same type, which the braced list in the loop needs.
    for (xPlot* plot : {static_cast<xPlot*>(fd->GetDecayPlot()), fd->GetQuadraturePlot()}) {
        ASSERT_NE(plot, nullptr);
        pp::test::DrawRecord r(plot);
        r.Redraw();
        // Names the plot in a failure by its value axis title, since both plots go through the
        // same checks.
        SCOPED_TRACE(plot->GetYAxis()->GetTitleText()->GetText().data());
        for (const std::string& fault : CutOrOverlapping(r.Ops())) ADD_FAILURE() << fault;
    }
    EXPECT_TRUE(pp::test::GrabToPng(fd, (kst::test::OutputDir() / "deconvolution_monitor_fd_titles.png").string()));
    // This second window is not known to the fixture, whose destructor closes just the one in win.
    fd->Close();
    pp::test::Pump();
}
