// View > SurveyInfo in the program, on a project whose survey is registered.
#include "apps/kestrane/tests/AppRun.h"

#include "platform/win32/win32.h"
#include "powerpp/testkit.h"
#include "shell/survey/xSurveyInfoWin.h"
#include "ui/xSurveyTree.h"
#include "ui/xWindowCommands.h"

#include <filesystem>

using kst::test::AppRun;


// Opens and closes the window through the application's menu commands, and in between checks the
// tree against the survey registered in the copied database.
TEST(Program, ViewSurveyInfoShowsTheDemoSurveyAndFileCloseInfoClosesIt) {
    kst::test::TempDir dir;
    std::string par = kst::test::WriteProject(dir, "DEMO");
    // The demo project's database, as its maker registered the survey.
    const std::filesystem::path demo =
        (std::filesystem::path(KST_TEST_DATA_DIR) / "../../../../examples/demo/DEMO.SDB").lexically_normal();
    // The database takes the project's own name and directory and is in place before the program
    // starts.
    std::filesystem::copy_file(demo, dir.path() / "DEMO.SDB");
    kst::test::AmpleFreeSpace space;
    AppRun run({par});
    // The toolkit's pictures beside the program.
    const std::filesystem::path pictures =
        (std::filesystem::path(KST_TEST_DATA_DIR) / "../../../../ui/pictures").lexically_normal();
    // The pictures go to the start-up folder, not the project's directory, and have to be there
    // before StartUp.
    for (const auto& p : std::filesystem::directory_iterator(pictures))
        std::filesystem::copy_file(p.path(), run.startup().file(p.path().filename().string()));
    run.StartUp();
    ASSERT_NE(run.MainWindow(), nullptr);
    run.app()->DoMenuCommand(kSurveyInfoTag, FALSE, FALSE);
    xSurveyInfoWin* w = FindSurveyInfoWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetTitle(), RWCString("Survey Info <DEMO.SDB>"));
    CTreeView* tree = w->GetTree()->GetTreeView();
    ASSERT_NE(tree->GetRoot(), nullptr);
    // The root row is the data file, and its four children start with 1010.
    EXPECT_EQ(tree->GetRoot()->GetColumns().front(), RWCString("DEMO.BIN"));
    EXPECT_EQ(tree->GetRoot()->GetNumChildren(), 4u);
    EXPECT_EQ(tree->GetRoot()->GetChild(0)->GetColumns().front(), RWCString("1010"));
    run.app()->DoMenuCommand(kCloseSurveyInfoTag, FALSE, FALSE);
    // One pass is pumped before the lookup, so that the closing has been carried through by then.
    pp::test::Pump();
    EXPECT_EQ(FindSurveyInfoWindow(), nullptr);
    // Read at the end, so an error posted while opening, filling or closing the window fails the
    // test too.
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error), std::vector<std::string>{});
    run.ShutDown();
}
