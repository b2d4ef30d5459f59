// Printing and the Survey Info plots in the program: Page Setup edits the
// application's print record, the Parameters Display prints through its
// print area with that record, and a line node of the Survey Info window
// shows a "Plot(<component>)" tab per component of the survey's data.
#include "apps/kestrane/tests/AppRun.h"

#include "graphs/xPlot.h"
#include "graphs/xPrintWin.h"
#include "platform/win32/win32.h"
#include "powerpp/testkit.h"
#include "shell/survey/xSurveyInfoWin.h"
#include "shell/xParDisplayWin.h"
#include "surveydata/conversion/xCnvParams.h"
#include "surveydata/conversion/xFileDialog.h"
#include "surveydata/xMData.h"
#include "shell/xPrsNodeButton.h"
#include "ui/xSurveyTree.h"
#include "graphs/xTabCtrl.h"
#include "ui/xWindowCommands.h"
#include "xvt/xvt_image.h"
#include "xvt/xvt_print.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kst::test::AppRun;


TEST(Program, PageSetupAndPrintOfTheParametersDisplayGoThroughItsPrintArea) {
    kst::test::TempDir dir;
    std::string par = kst::test::WriteProject(dir, "DEMO");
    kst::test::AmpleFreeSpace space;
    AppRun run({par});
    run.StartUp();
    ASSERT_NE(run.MainWindow(), nullptr);
    xParDisplayWin* display = GetParDisplayWin();
    ASSERT_NE(display, nullptr);
    // The program made its print record at start; pages go into images of
    // 700 x 600 screen pixels here.
    PRINT_RCD rcd = run.app()->GetPrintRecord();
    ASSERT_NE(rcd, nullptr);
    xvt_print_set_image_pages(rcd, 700, 600, 96);

    // Page Setup from the display asks on the application's record and
    // keeps it, confirmed or cancelled.
    for (int answer : {1, 0}) {
        xvt::seam::ClearPosted();
        xvt::seam::QueueAnswer(answer);
        pp::test::MenuCommand(display, 32007);
        EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Ask), std::vector<std::string>({"Page Setup"})) << answer;
        EXPECT_EQ(run.app()->GetPrintRecord(), rcd);
    }

    xvt::seam::ClearPosted();
    pp::test::MenuCommand(display, 32008);
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Error).empty());
    xPrintWin* area = display->GetPrintView()->GetContents();
    const int pages = xvt_print_get_page_count(rcd);
    ASSERT_GE(pages, 1);
    EXPECT_EQ(area->GetPagesQueued(), pages);
    EXPECT_EQ(area->GetPagesPrinted(), pages);
    EXPECT_FALSE(area->PrintFailed());
    // The project's parameters at the top of the first page, the footer at
    // its bottom.
    XVT_IMAGE page = xvt_print_get_page_image(rcd, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(pp::test::Inked(page, 0, 200));
    EXPECT_TRUE(pp::test::Inked(page, 570, 600));
    xvt_image_destroy(page);
    run.ShutDown();
}

TEST(Program, ALineNodeOfTheSurveyInfoWindowShowsAPlotTabPerComponent) {
    kst::test::TempDir dir;
    kst::test::CopyDemoProject(dir);
    kst::test::AmpleFreeSpace space;
    AppRun run({dir.file("DEMO.PAR")});
    // The toolkit's pictures beside the program (the tree's check marks).
    const fs::path pictures = (fs::path(KST_TEST_DATA_DIR) / "../../../../ui/pictures").lexically_normal();
    for (const auto& p : fs::directory_iterator(pictures))
        fs::copy_file(p.path(), run.startup().file(p.path().filename().string()));
    run.StartUp();
    xPrsChainWin* main = run.MainWindow();
    ASSERT_NE(main, nullptr);
    // ASCII->Bin writes DEMO.BIN, which the demo's survey database names.
    {
        xCnvParams c;
        c.LoadParameters(GetParFileName(), &GetParDirectory());
        c.GetRecord()->showDisplay = 0;
        ASSERT_TRUE(c.SaveParameters());
    }
    xvt::test::SetAdvancePerPass(10);
    {
        pp::test::ModalScript script;
        script.WhenTitle("ASCII File Conversion", [](CWindow* d) {
            d->DoCommand(xFileDialog::kAddAllCmd, d);
            pp::test::Key(d, K_ENTER);
        });
        xPrsNodeButton* n = main->GetNode(701);
        n->MarkParametersSet();
        run.app()->DoCommand(701, n);
        pp::test::Pump();
    }
    xvt::test::SetAdvancePerPass(0);
    ASSERT_TRUE(fs::exists(dir.file("DEMO.BIN")));

    run.app()->DoMenuCommand(kSurveyInfoTag, FALSE, FALSE);
    xSurveyInfoWin* w = FindSurveyInfoWindow();
    ASSERT_NE(w, nullptr);
    CTreeView* tree = w->GetTree()->GetTreeView();
    ASSERT_NE(tree->GetRoot(), nullptr);
    ASSERT_GE(tree->GetRoot()->GetNumChildren(), 1u);
    tree->ClickItem(tree->GetRoot()->GetChild(0), 0);
    pp::test::Pump();
    for (const char* tab : {"Plot(TzRx)", "Plot(TzRz)"}) {
        xTabPage* page = w->GetTabs()->FindTab(tab);
        ASSERT_NE(page, nullptr) << tab;
        xPlot* plot = nullptr;
        for (CView* v : page->GetView()->GetSubviews())
            if (auto* p = dynamic_cast<xPlot*>(v)) plot = p;
        ASSERT_NE(plot, nullptr) << tab;
        EXPECT_GT(plot->GetNumberOfCurves(), 0) << tab;
    }
    for (const auto& m : xvt::seam::Texts(xvt::Gravity::Error)) ADD_FAILURE() << m;
    // The window owns the file its plots read: the application does not
    // hold it as well, or ending the program before the window would delete
    // the file twice.
    for (CDocument* d : run.app()->GetDocuments()) EXPECT_EQ(dynamic_cast<xMData*>(d), nullptr);
    run.ShutDown();
}
