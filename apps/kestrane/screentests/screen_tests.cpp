// The program on a real display: the windows a user meets on the demo
// project, shown by the X server and checked in what the screen shows.
#include "apps/kestrane/tests/AppRun.h"
#include "apps/kestrane/tests/DemoSteps.h"

#include "core/xSelectableItem.h"
#include "deconvolution/FitTau.h"
#include "deconvolution/xDeconvMonitorWin.h"
#include "powerpp/native.h"
#include "powerpp/testkit.h"
#include "shell/survey/xSurveyInfoWin.h"
#include "shell/xPrsDlg.h"
#include "testsupport.h"
#include "shell/xPrsNodeButton.h"
#include "shell/xParDisplayWin.h"
#include "surveydata/conversion/xFileDialog.h"
#include "ui/xButton.h"
#include "graphs/xAxis.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xGraph.h"
#include "graphs/xPrintPreview.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSectionPlotWin.h"
#include "graphs/xSketchPad.h"
#include "graphs/xGraphLegend.h"
#include "ui/xLineSelDlg.h"
#include "ui/xPlaneDlg.h"
#include "ui/xWindowCommands.h"
#include "xvt/xvt_print.h"
#include "xvt/xvt_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using xvt::test::Screenshot;

namespace {

std::string Png(const std::string& name) { return (kst::test::OutputDir() / ("screen_" + name + ".png")).string(); }

RCT Intersect(const RCT& a, const RCT& b) {
    RCT r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
    if (r.right <= r.left || r.bottom <= r.top) r = RCT{0, 0, 0, 0};
    return r;
}
bool Inside(int x, int y, const RCT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The view's whole frame (not clipped by its enclosures) on the screen:
// where a native control's widget sits.
RCT ScreenFrame(const CView* v) {
    const RCT win = xvt::test::ScreenRect(v->GetXVTWindow());
    const CRect g = v->GetGlobalFrame();
    return RCT{static_cast<short>(win.top + static_cast<int>(g.top)), static_cast<short>(win.left + static_cast<int>(g.left)),
               static_cast<short>(win.top + static_cast<int>(g.bottom)), static_cast<short>(win.left + static_cast<int>(g.right))};
}

std::string Name(const CView* v) {
    std::string t = v->GetTitle().data();
    if (auto* n = dynamic_cast<const CNativeView*>(v); n && t.empty()) t = "control " + std::to_string(n->GetId());
    return '"' + t + '"';
}

void ForEachNative(const CView* v, const std::function<void(const CNativeView*)>& f) {
    if (auto* n = dynamic_cast<const CNativeView*>(v)) f(n);
    if (auto* sub = dynamic_cast<const CSubview*>(v))
        for (const CView* s : sub->GetSubviews()) ForEachNative(s, f);
}

// The demo project opened in the program, its main window on the display.
class DemoOnScreen : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvt::test::OnRealDisplay()) << "these tests run on a display (QT_QPA_PLATFORM=xcb)";
        kst::test::CopyDemoProject(dir_);
        for (const auto& p : fs::directory_iterator(KST_PICTURES_DIR))
            fs::copy_file(p.path(), run_->startup().file(p.path().filename().string()));
        run_->StartUp();
        ASSERT_NE(run_->MainWindow(), nullptr);
        xvt::test::SettleScreen();
    }
    void TearDown() override { run_.reset(); }

    kst::test::TempDir dir_;
    kst::test::AmpleFreeSpace space_;
    std::unique_ptr<kst::test::AppRun> run_ =
        std::make_unique<kst::test::AppRun>(std::vector<std::string>{(dir_.path() / "DEMO.PAR").string()});
};

// Runs the node's parameter dialog (a double click, as the user opens it)
// and hands it to check while it is on the screen; then cancels it.
void WithParameterDialog(xPrsChainWin* main, long node, const std::function<void(xPlaneDlg*)>& check) {
    pp::test::ModalScript script;
    script.Next([&](CWindow* win) {
        auto* d = dynamic_cast<xPlaneDlg*>(win);
        ASSERT_NE(d, nullptr);
        xvt::test::SettleScreen();
        check(d);
        d->DoCommand(kPrsCancelCmd, d);
    });
    pp::test::MouseDouble(main->GetNode(node), CPoint(20, 20));
    EXPECT_EQ(script.Ran(), 1);
    xvt::test::SettleScreen();
}

// What of the lower planes' controls shows where a plane in front of
// theirs lies: the screen over each such control (outside the shown
// controls of the planes in front) must be what those planes draw there.
std::vector<std::string> ShowingThrough(xPlaneDlg* d) {
    std::vector<std::string> faults;
    const xPlaneFrame* front = d->GetCurrentPlane();
    const RCT win = xvt::test::ScreenRect(d->GetXVTWindow());
    const Screenshot screen = xvt::test::GrabScreen();
    const Screenshot drawn = xvt::test::DrawnPicture(d->GetXVTWindow());
    const std::vector<xPlaneFrame*>& planes = d->GetPlanes();   // back to front
    for (std::size_t i = 0; i + 1 < planes.size(); ++i) {
        std::vector<RCT> cover, above;
        for (std::size_t j = i + 1; j < planes.size(); ++j) {
            cover.push_back(Intersect(ScreenFrame(planes[j]), win));
            ForEachNative(planes[j], [&](const CNativeView* n) {
                if (pp::test::NativeShown(n)) above.push_back(pp::test::NativeScreenRect(n));
            });
        }
        ForEachNative(planes[i], [&](const CNativeView* n) {
            const RCT r = Intersect(pp::test::NativeScreenRect(n), win);
            long differ = 0, all = 0;
            for (int y = r.top; y < r.bottom; ++y) {
                for (int x = r.left; x < r.right; ++x) {
                    auto in = [&](const RCT& o) { return Inside(x, y, o); };
                    if (std::none_of(cover.begin(), cover.end(), in) || std::any_of(above.begin(), above.end(), in))
                        continue;
                    ++all;
                    if (screen.At(x, y) != drawn.At(x - win.left, y - win.top)) ++differ;
                }
            }
            if (all > 0 && differ * 20 > all)
                faults.push_back(Name(n) + " of plane " + std::to_string(planes[i]->GetIndex()) +
                                 " shows where a plane in front lies (" + std::to_string(differ) + " of " +
                                 std::to_string(all) + " pixels)");
        });
    }
    // The front plane's controls lie on its card.
    const RCT card = ScreenFrame(front);
    ForEachNative(front, [&](const CNativeView* n) {
        if (!pp::test::NativeShown(n)) return;
        const RCT r = pp::test::NativeScreenRect(n);
        if (r.left < card.left || r.top < card.top || r.right > card.right || r.bottom > card.bottom)
            faults.push_back(Name(n) + " does not lie within plane " + std::to_string(front->GetIndex()));
    });
    return faults;
}

} // namespace

TEST_F(DemoOnScreen, TheLineSelectionButtonsShowTheirTitles) {
    std::vector<std::unique_ptr<xSelectableItem>> own;
    RWOrdered lines;
    for (std::int32_t n : {1010, 1020, 1030}) {
        own.push_back(std::make_unique<xSelectableItem>(n));
        own.back()->SetState(n == 1010 ? 1 : 0);
        lines.append(own.back().get());
    }
    std::int32_t result = 0;
    auto* d = new xLineSelDlg("Select/Deselect Survey Lines", &result);
    d->SetLines(&lines);
    pp::test::ModalScript script;
    script.Next([&](CWindow*) {
        xvt::test::SettleScreen();
        const Screenshot screen = xvt::test::GrabScreen();
        screen.Crop(xvt::test::FrameScreenRect(d->GetXVTWindow())).SavePng(Png("line_selection"));
        for (long command : {xLineSelDlg::kSelectCmd, xLineSelDlg::kSelectAllCmd, xLineSelDlg::kDeselectCmd,
                             xLineSelDlg::kDeselectAllCmd, xLineSelDlg::kDoneCmd, xLineSelDlg::kCancelCmd}) {
            xButton* b = d->GetButton(command);
            RCT r = pp::test::ScreenRectOf(b);
            r.left += 4, r.top += 4, r.right -= 4, r.bottom -= 4;
            // Text pixels: dark on the buttons' light grey face (black, or
            // grey while a button is disabled).
            long ink = 0;
            for (int y = r.top; y < r.bottom; ++y) {
                for (int x = r.left; x < r.right; ++x) {
                    const std::uint32_t c = screen.At(x, y);
                    if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 0x90) ++ink;
                }
            }
            EXPECT_GE(ink, 20) << "button " << command << " (" << b->GetTitle().data() << ") shows no text";
        }
        d->DoCommand(xLineSelDlg::kCancelCmd, d);
    });
    d->DoModal();
    EXPECT_EQ(script.Ran(), 1);
    pp::test::Pump();
}

TEST_F(DemoOnScreen, ParameterDialogsShowOnlyTheFrontPlanesControls) {
    for (long node : {701L, 703L, 704L}) {
        WithParameterDialog(run_->MainWindow(), node, [&](xPlaneDlg* d) {
            const auto n = static_cast<std::int32_t>(d->GetPlanes().size());
            ASSERT_GT(n, 1);
            for (std::int32_t k = 0; k < n; ++k) {
                d->ShowPlaneIndex(k);
                xvt::test::SettleScreen();
                xvt::test::GrabScreen()
                    .Crop(xvt::test::FrameScreenRect(d->GetXVTWindow()))
                    .SavePng(Png("planes_" + std::to_string(node) + "_" + std::to_string(k)));
                for (const std::string& f : ShowingThrough(d)) ADD_FAILURE() << "process " << node << ": " << f;
            }
        });
    }
}

TEST_F(DemoOnScreen, TheParametersDisplayOpensInFrontOfTheTaskWindow) {
    xParDisplayWin* display = GetParDisplayWin();
    ASSERT_NE(display, nullptr);
    xvt::test::GrabScreen().SavePng(Png("start"));
    EXPECT_GT(xvt::test::ShownFraction(display->GetXVTWindow()), 0.98);
}


namespace {

// The conversion run with its display switched on in its dialog, as the
// user does; the windows it opened, in the order they opened.
std::vector<WINDOW> RunTheConversionWithItsDisplay(xPrsChainWin* main) {
    {
        pp::test::ModalScript dialog;
        dialog.Next([](CWindow* win) {
            auto* d = dynamic_cast<xPrsDlg*>(win);
            ASSERT_NE(d, nullptr);
            if (!d->GetControls().showDisplay->IsSelected()) d->GetControls().showDisplay->Click();
            d->DoCommand(kPrsOkCmd, d);
        });
        pp::test::MouseDouble(main->GetNode(kConversionProcessId), CPoint(20, 20));
        EXPECT_EQ(dialog.Ran(), 1);
    }
    xvt::test::SettleScreen();
    const std::vector<WINDOW> before = xvt::test::Windows();
    pp::test::ModalScript script;
    script.WhenTitle("ASCII File Conversion", [&](CWindow* w) {
        auto* dlg = dynamic_cast<xFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->DoCommand(xFileDialog::kAddAllCmd, dlg);
        pp::test::Key(dlg, K_ENTER);
    });
    // Execute (the conversion node is active after its dialog's OK).
    EXPECT_TRUE(main->GetNode(kConversionProcessId)->IsActive());
    pp::test::Key(main, K_ENTER);
    EXPECT_EQ(script.Ran(), 1);
    xvt::test::SettleScreen();
    std::vector<WINDOW> opened;
    for (WINDOW w : xvt::test::Windows())
        if (std::find(before.begin(), before.end(), w) == before.end() && xvt_vobj_is_visible(w)) opened.push_back(w);
    return opened;
}

} // namespace

TEST_F(DemoOnScreen, TheWindowsARunOpensComeToTheFront) {
    xPrsChainWin* main = run_->MainWindow();
    const std::vector<WINDOW> opened = RunTheConversionWithItsDisplay(main);
    xvt::test::GrabScreen().SavePng(Png("after_conversion"));
    // One display window per component; the last one opened lies on top of
    // everything, the main window included.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_GT(xvt::test::ShownFraction(opened.back()), 0.98) << xvt_vobj_get_title(opened.back());
    EXPECT_LT(xvt::test::ShownFraction(main->GetXVTWindow()), 0.9);
}

// The print preview of a converter window: the window holds its page and
// its controls, and the controls ("  <<  ", "  >>  ", "Quit", "(print)")
// show on the screen with their texts, inside what the task window shows.
TEST_F(DemoOnScreen, ThePrintPreviewShowsItsButtons) {
    const std::vector<WINDOW> opened = RunTheConversionWithItsDisplay(run_->MainWindow());
    ASSERT_EQ(opened.size(), 2u);
    auto* w = dynamic_cast<xSectionPlotWin*>(CWindow::FromXVT(opened.back()));
    ASSERT_NE(w, nullptr);
    kst::test::TempDir out;
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, out.file("preview.pdf").c_str());
    run_->app()->SetPrintRecord(rcd);
    pp::test::ModalScript script;
    script.Next([&](CWindow* win) {
        auto* p = dynamic_cast<PrintPreview*>(win);
        ASSERT_NE(p, nullptr);
        xvt::test::SettleScreen();
        const Screenshot screen = xvt::test::GrabScreen();
        const RCT frame = xvt::test::FrameScreenRect(p->GetXVTWindow());
        screen.Crop(frame).SavePng(Png("print_preview"));
        // Each control whole in the window, and on the screen as the window
        // draws it (not cut off by the screen's or the task window's edge).
        const RCT client = xvt::test::ScreenRect(p->GetXVTWindow());
        const Screenshot own = xvt::test::OwnPicture(p->GetXVTWindow());
        const std::vector<std::pair<CView*, const char*>> controls{{p->GetPreviousButton(), "<<"},
                                                                    {p->GetNextButton(), ">>"},
                                                                    {p->GetQuitButton(), "Quit"},
                                                                    {p->GetPrintBox(), "(print)"}};
        for (auto [v, name] : controls) {
            ASSERT_NE(v, nullptr) << name;
            const RCT r = ScreenFrame(v);
            EXPECT_TRUE(r.left >= client.left && r.right <= client.right && r.top >= client.top &&
                        r.bottom <= client.bottom)
                << name << " lies outside the preview's window";
            long same = 0, all = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x, ++all)
                    if (screen.At(x, y) == own.At(x - client.left, y - client.top)) ++same;
            EXPECT_GE(same * 100, all * 98) << name << ": " << same << " of " << all << " pixels show on the screen";
        }
        // The buttons' texts: dark pixels on their faces.
        for (xButton* b : {p->GetPreviousButton(), p->GetNextButton(), p->GetQuitButton()}) {
            const RCT r = ScreenFrame(b);
            long ink = 0;
            for (int y = r.top + 4; y < r.bottom - 4; ++y)
                for (int x = r.left + 4; x < r.right - 4; ++x) {
                    const std::uint32_t c = screen.At(x, y);
                    if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 0x90) ++ink;
                }
            EXPECT_GE(ink, 15) << b->GetTitle().data() << " shows no text";
        }
        // The page lies in the window above the controls.
        const RCT page = ScreenFrame(p->GetPageView());
        EXPECT_LE(page.bottom, ScreenFrame(p->GetQuitButton()).top);
        EXPECT_GE(page.top, client.top);
        p->DoCommand(PrintPreview::kQuit, p);
    });
    pp::test::MenuCommand(w, 106);
    EXPECT_EQ(script.Ran(), 1);
    pp::test::Pump();
    run_->app()->SetPrintRecord(nullptr);
}

// The print preview gives the views back as it took them: after it, every
// axis draws its values where it drew them before (each painting of the
// preview moved the views there and back by half pixels, and the axes lost
// a pixel each time, some 30 in all: the window and the next print showed
// the graphs without values).
TEST_F(DemoOnScreen, AfterThePrintPreviewTheAxesDrawTheirValuesWhereTheyWere) {
    const std::vector<WINDOW> opened = RunTheConversionWithItsDisplay(run_->MainWindow());
    ASSERT_EQ(opened.size(), 2u);
    auto* w = dynamic_cast<xSectionPlotWin*>(CWindow::FromXVT(opened.back()));
    ASSERT_NE(w, nullptr);
    kst::test::TempDir out;
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, out.file("preview.pdf").c_str());
    run_->app()->SetPrintRecord(rcd);
    auto values = [&] {
        std::vector<std::string> at;
        for (int i = 0; xGraph* g = w->GetGraph(i); ++i)
            for (xAxis* a : {g->GetXAxis(), g->GetYAxis()}) {
                if (!a) continue;
                pp::test::DrawRecord rec(a);
                for (const xvt::test::DrawOp& op : rec.Redraw())
                    if (op.kind == xvt::test::DrawOp::Text && !op.pts.empty())
                        at.push_back(op.text + " at " + std::to_string(op.pts[0].h) + "," + std::to_string(op.pts[0].v));
            }
        return at;
    };
    const std::vector<std::string> before = values();
    ASSERT_FALSE(before.empty());
    pp::test::ModalScript script;
    script.Next([&](CWindow* win) {
        xvt::test::SettleScreen();
        win->DoCommand(PrintPreview::kQuit, win);
    });
    pp::test::MenuCommand(w, 106);
    EXPECT_EQ(script.Ran(), 1);
    pp::test::Pump();
    xvt::test::SettleScreen();
    EXPECT_EQ(values(), before);
    run_->app()->SetPrintRecord(nullptr);
}

// The user drags a converter window larger: its sections (by plots per
// screen) are plotted again as tall as the new window gives them, the page
// covers what shows, and the channel legend keeps its entries.
TEST_F(DemoOnScreen, AResizedSectionWindowsSectionsGrowAndItsLegendKeepsItsEntries) {
    const std::vector<WINDOW> opened = RunTheConversionWithItsDisplay(run_->MainWindow());
    ASSERT_EQ(opened.size(), 2u);
    auto* w = dynamic_cast<xSectionPlotWin*>(CWindow::FromXVT(opened.back()));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->GetGraph(0), nullptr);
    const float sectionBefore = w->GetGraph(0)->GetFrame().Height();
    xGraphLegend* legend = nullptr;
    for (CView* v : w->GetSubviews())
        if (auto* l = dynamic_cast<xGraphLegend*>(v)) legend = l;
    ASSERT_NE(legend, nullptr);
    xvt::test::GrabScreen().Crop(xvt::test::FrameScreenRect(opened.back())).SavePng(Png("section_window"));

    // As the window system resizes it when the user drags its corner.
    RCT r;
    xvt_vobj_get_frame_rect(opened.back(), &r);
    r.right = static_cast<short>(r.right + 400);
    r.bottom = static_cast<short>(r.bottom + 350);
    xvt_vobj_move(opened.back(), &r);
    xvt::test::SettleScreen();
    pp::test::Advance(1000);
    xvt::test::SettleScreen();
    xvt::test::GrabScreen().Crop(xvt::test::FrameScreenRect(opened.back())).SavePng(Png("section_window_larger"));

    ASSERT_NE(w->GetGraph(0), nullptr);
    EXPECT_GT(w->GetGraph(0)->GetFrame().Height(), sectionBefore + 300);
    const CRect content = w->GetContentBox();
    EXPECT_FLOAT_EQ(content.bottom, w->GetLocalFrame().bottom - 37);
    const CRect pad = w->GetSketchPad()->GetGlobalFrame(), shown = w->GetPrintArea()->GetInnerFrame();
    EXPECT_GE(pad.right, w->GetPrintArea()->GetGlobalFrame().left + shown.right - 3);
    EXPECT_GE(pad.bottom, w->GetPrintArea()->GetGlobalFrame().top + shown.bottom - 3);
    // Each shown entry's colour box is in the window's picture where the
    // legend draws it (the last one lies under the marker of the entries
    // that follow).
    const Screenshot picture = xvt::test::OwnPicture(opened.back());
    ASSERT_GE(legend->GetLastVisible(), 3);
    for (int i = legend->GetFirstVisible(); i < legend->GetLastVisible(); ++i) {
        const CRect b = legend->GetEntries()[static_cast<std::size_t>(i)].box;
        EXPECT_TRUE(legend->GetGlobalFrame().Contains(b.GetTopLeft())) << "entry " << i;
        const int x = static_cast<int>((b.left + b.right) / 2), y = static_cast<int>((b.top + b.bottom) / 2);
        EXPECT_EQ(picture.At(x, y), legend->GetEntries()[static_cast<std::size_t>(i)].colour & 0xFFFFFF) << "entry " << i;
    }
}

TEST_F(DemoOnScreen, NoLabelIsClippedInTheMainWindowTheParameterDialogsAndSurveyInfo) {
    xPrsChainWin* main = run_->MainWindow();
    xvt::test::GrabScreen().Crop(xvt::test::FrameScreenRect(main->GetXVTWindow())).SavePng(Png("main_window"));
    for (const std::string& c : pp::test::ClippedTexts(main)) ADD_FAILURE() << "main window: " << c;

    for (long node : {701L, 702L, 703L, 704L}) {
        WithParameterDialog(main, node, [&](xPlaneDlg* d) {
            for (const CView* v : d->GetSubviews()) {
                if (std::find(d->GetPlanes().begin(), d->GetPlanes().end(), v) != d->GetPlanes().end()) continue;
                for (const std::string& c : pp::test::ClippedTexts(v)) ADD_FAILURE() << "dialog " << node << ": " << c;
            }
            const auto n = static_cast<std::int32_t>(d->GetPlanes().size());
            for (std::int32_t k = 0; k < n; ++k) {
                d->ShowPlaneIndex(k);
                xvt::test::SettleScreen();
                for (const std::string& c : pp::test::ClippedTexts(d->GetCurrentPlane()))
                    ADD_FAILURE() << "dialog " << node << ", plane " << k << ": " << c;
            }
        });
    }

    run_->app()->DoMenuCommand(kSurveyInfoTag, FALSE, FALSE);
    xSurveyInfoWin* info = FindSurveyInfoWindow();
    ASSERT_NE(info, nullptr);
    xvt::test::SettleScreen();
    xvt::test::GrabScreen().Crop(xvt::test::FrameScreenRect(info->GetXVTWindow())).SavePng(Png("survey_info"));
    for (const std::string& c : pp::test::ClippedTexts(info)) ADD_FAILURE() << "Survey Info: " << c;
}

// A marked node frames its caption more thickly (6 and 4 pixels instead of
// 3 and 2); its title must still fit, marked and unmarked again ("Create
// Basis Functions" wrapped as "Functio ns" when marked).
TEST_F(DemoOnScreen, AMarkedNodesTitleFitsItsFramedCaption) {
    xPrsChainWin* main = run_->MainWindow();
    const std::vector<long> ids{kConversionProcessId, kWaveBasisProcessId, kCdiProcessId};
    for (long id : ids) {
        xPrsNodeButton* n = main->GetNode(id);
        n->MarkParametersSet();
        if (!n->IsActive()) pp::test::Click(n);
        ASSERT_TRUE(n->IsActive());
    }
    xvt::test::SettleScreen();
    xvt::test::OwnPicture(main->GetXVTWindow()).SavePng(Png("main_window_marked"));
    for (const std::string& c : pp::test::ClippedTexts(main)) ADD_FAILURE() << "main window, nodes marked: " << c;
    for (long id : ids) {
        pp::test::Click(main->GetNode(id));
        ASSERT_FALSE(main->GetNode(id)->IsActive());
    }
    xvt::test::SettleScreen();
    for (const std::string& c : pp::test::ClippedTexts(main)) ADD_FAILURE() << "main window, nodes unmarked: " << c;
}

// The deconvolution's monitor on the screen after the demo's run: it is
// still open (the launch waits until the user closes it), and every command
// it gives the user ("<<", ">>", "Pause", "Update", the component list) lies
// whole on the screen, within its window and its window within the screen,
// showing what the window draws.
namespace {
struct MonitorCheck {
    CApplication* app = nullptr;
    long passes = 0;
    bool checked = false;
    static void Poll(void* data) {
        auto* c = static_cast<MonitorCheck*>(data);
        if (!c->app) return;   // the test is over
        auto* fit = dynamic_cast<FitTau*>(c->app->FindDocument(kDeconvolutionProcessId));
        auto* m = fit ? dynamic_cast<xDeconvMonitorWin*>(fit->FindWindow(xDeconvMonitorWin::kWindowId)) : nullptr;
        // The run is over when its fit factory has gone and the monitor is
        // the process's last window (its progress window closed).
        if (!m || fit->GetFactory() || fit->GetNumWindows() != 1) {
            if (++c->passes < 5000000) xvt::Post(Poll, c);
            else if (fit) fit->CloseAll();
            return;
        }
        c->Check(m);
        c->checked = true;
        m->Close();
    }
    void Check(xDeconvMonitorWin* m) {
        xvt::test::SettleScreen();
        const Screenshot screen = xvt::test::GrabScreen();
        const RCT frame = xvt::test::FrameScreenRect(m->GetXVTWindow());
        screen.Crop(frame).SavePng(Png("deconvolution_monitor"));
        const RCT client = xvt::test::ScreenRect(m->GetXVTWindow());
        EXPECT_TRUE(client.left >= 0 && client.top >= 0 && client.right <= screen.width && client.bottom <= screen.height)
            << "the monitor's window " << client.left << "," << client.top << " " << client.right << "," << client.bottom
            << " leaves the screen " << screen.width << "x" << screen.height;
        const Screenshot own = xvt::test::OwnPicture(m->GetXVTWindow());
        for (long id : {xDeconvMonitorWin::kBackId, xDeconvMonitorWin::kForwardId, xDeconvMonitorWin::kPauseId,
                        xDeconvMonitorWin::kUpdateId, xDeconvMonitorWin::kComponentListId}) {
            CView* v = m->FindControl(id);
            ASSERT_NE(v, nullptr) << id;
            const RCT r = ScreenFrame(v);
            EXPECT_TRUE(r.left >= client.left && r.right <= client.right && r.top >= client.top &&
                        r.bottom <= client.bottom)
                << Name(v) << " lies outside the monitor's window";
            long same = 0, all = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x, ++all)
                    if (screen.At(x, y) == own.At(x - client.left, y - client.top)) ++same;
            EXPECT_GE(same * 100, all * 98) << Name(v) << ": " << same << " of " << all << " pixels show on the screen";
        }
    }
};
} // namespace

TEST_F(DemoOnScreen, TheDeconvolutionMonitorStaysWithEveryCommandOnTheScreen) {
    kst::test::ShowProgressOnly();
    {
        xFitParams fit;
        fit.LoadParameters(GetParFileName(), &GetParDirectory());
        fit.GetFitRecord()->showDisplay = 1;
        fit.GetFitRecord()->selectLines = 0;
        ASSERT_TRUE(fit.SaveParameters());
    }
    pp::test::ModalScript script;
    script.WhenTitle("ASCII File Conversion", [](CWindow* d) {
        d->DoCommand(xFileDialog::kAddAllCmd, d);
        pp::test::Key(d, K_ENTER);
    });
    for (long id : {kConversionProcessId, kWaveBasisProcessId}) {
        kst::test::LaunchFromItsNode(*run_, id);
        pp::test::Pump();
    }
    static MonitorCheck check;
    check = MonitorCheck{run_->app()};
    xvt::Post(MonitorCheck::Poll, &check);
    kst::test::LaunchFromItsNode(*run_, kDeconvolutionProcessId);
    pp::test::Pump();
    check.app = nullptr;
    EXPECT_TRUE(check.checked) << "no monitor after the run";
}
