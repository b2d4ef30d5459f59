// The application's profile and command line, the common dialogs through
// the seam, drawing capabilities and popup menus.
#include "mfc/app.h"
#include "mfc/dc.h"
#include "mfc/dialogs.h"
#include "mfc/seam.h"
#include "mfc/testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace mfc;

namespace {
// Checks application, dialog, drawing and menu classes by calling them directly and comparing
// results. User answers come from queues: a test queues an answer first, then opens the dialog or
// menu, which takes the next one, and an empty queue makes the call throw. The profile folder, the
// answer queues and the message box backend lie outside the test objects, so tests set them before
// use and put back those that would carry over. Two small application classes supply the object
// under test, one for profile and command line work and one for a whole run through AfxWinMain.
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Taskel") {}
};
} // namespace

// Writes through one application object and reads through a second one with the same key, so the
// values cannot depend on members of the first.
TEST(CWinApp, TheProfileRoundTripsInItsOwnFolder) {
    kst::test::TempDir dir;
    // The folder has to be redirected before the first profile call, or the test would read and
    // write outside its temporary directory.
    test::SetProfileFolder(dir.path().string());
    CTestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    app.SetRegistryKey("Kestrane Survey");
    EXPECT_EQ(app.GetProfileString("DefaultDirectory", "DSC", "none"), "none");
    // The byte B5 lies outside ASCII, so this also checks that such text is stored and read back
    // unchanged.
    EXPECT_TRUE(app.WriteProfileString("DefaultDirectory", "DSC", "/data/dsc \xB5"));
    // A negative number is the hard case, because the reader gets it through an unsigned type. The
    // cast to int further down turns the value back into -640.
    EXPECT_TRUE(app.WriteProfileInt("Window", "Width", -640));
    CTestApp again;
    again.SetRegistryKey("Kestrane Survey");
    EXPECT_EQ(again.GetProfileString("DefaultDirectory", "DSC"), "/data/dsc \xB5");
    EXPECT_EQ(static_cast<int>(again.GetProfileInt("Window", "Width", 0)), -640);
    EXPECT_EQ(static_cast<int>(again.GetProfileInt("Window", "Height", 7)), 7);
    // The walk looks for an entry whose direct parent folder bears the registry key's name, which
    // shows where the profile was put without fixing its file name.
    bool wrote = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        wrote = wrote || e.path().parent_path().filename() == "Kestrane Survey";
    EXPECT_TRUE(wrote) << "organised under the registry key";
    // The folder setting outlives this test, so it must not go on naming a directory that belongs
    // to the local variable above.
    test::SetProfileFolder("");
}

// Each row gives the arguments without the program name, the command expected and the file
// expected. Flags match in either case and after a slash or a dash.
TEST(CWinApp, CommandLinesMapToShellCommands) {
    struct Case {
        std::vector<CString> args;
        int command;
        const char* file;
    } cases[] = {
        {{}, CCommandLineInfo::FileNew, ""},
        {{"C:\\Survey\\A.DSC"}, CCommandLineInfo::FileOpen, "C:\\Survey\\A.DSC"},
        {{"/p", "a.dsc"}, CCommandLineInfo::FilePrint, "a.dsc"},
        {{"/pt", "a.dsc", "Printer", "Driver", "Port"}, CCommandLineInfo::FilePrintTo, "a.dsc"},
        {{"/dde"}, CCommandLineInfo::FileDDE, ""},
        {{"-Unregister"}, CCommandLineInfo::AppUnregister, ""},
        // An absolute path of this host is a file, not a flag.
        {{"/work/survey/DEMO.DSC"}, CCommandLineInfo::FileOpen, "/work/survey/DEMO.DSC"},
        {{"/P", "/tmp/a.dsc"}, CCommandLineInfo::FilePrint, "/tmp/a.dsc"},
    };
    CTestApp app;
    for (const Case& c : cases) {
        // The arguments are replaced before parsing, so one application object can serve the whole
        // table.
        app.m_args = c.args;
        // A fresh result for each row keeps the file name or command of one row from leaking into
        // the next.
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        // The first argument labels a failure, and the test for an empty list protects the row
        // that has none.
        EXPECT_EQ(info.m_nShellCommand, c.command) << (c.args.empty() ? "" : c.args[0].GetString());
        EXPECT_EQ(info.m_strFileName, c.file);
        // Four values follow /pt, and the port is the last. With \"Printer\", \"Driver\" and
        // \"Port\" after the file, a parser that lost its place would give another word here.
        if (c.command == CCommandLineInfo::FilePrintTo) {
            EXPECT_EQ(info.m_strPortName, "Port");
        }
    }
}

// Every queued answer is used up by one DoModal call, so the order of queueing must match the
// order of opening.
TEST(CommonDialogs, AnswersComeFromTheSeamQueuesAndEachRequestIsRecorded) {
    // The filter is a list of label and pattern pairs split by bars, closed by a double bar.
    CFileDialog open(TRUE, nullptr, "A.DSC", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Descriptors (*.DSC)|*.DSC|All Files (*.*)|*.*||");
    seam::QueueFile("/survey/data/line1.dsc");
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), "/survey/data/line1.dsc");
    EXPECT_EQ(open.GetFolderPath(), "/survey/data") << "the chosen file's folder, not the process's";
    EXPECT_EQ(open.GetFileTitle(), "line1");

    CFileDialog save(FALSE, "DSC", nullptr, OFN_OVERWRITEPROMPT);
    // The title goes in through the structure before DoModal, and the record read at the end shows
    // it.
    save.m_ofn.lpstrTitle = "Save As";
    seam::QueueFile("/survey/new");
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), "/survey/new.DSC") << "the default extension is added";
    // An empty optional stands for the user cancelling, as opposed to no answer at all, which
    // throws.
    seam::QueueFile(std::nullopt);
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    // Letters become a bracket pair of both cases and the rest stays, so a case-sensitive match
    // still finds files named .dsc or .DSC.
    EXPECT_EQ(CFileDialog::AnyCasePattern("*.DSC"), "*.[dD][sS][cC]");

    CColorDialog colour(RGB(1, 2, 3), CC_FULLOPEN | CC_ANYCOLOR);
    seam::QueueColor(RGB(200, 100, 50));
    EXPECT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(200, 100, 50));

    LOGFONT lf;
    CFontDialog font(&lf);
    seam::QueueFont(seam::FontAnswer{"Courier", 120, true, false, RGB(0, 0, 255)});
    EXPECT_EQ(font.DoModal(), IDOK);
    EXPECT_EQ(font.GetSize(), 120);
    EXPECT_EQ(font.GetFaceName(), "Courier");
    EXPECT_EQ(font.GetColor(), RGB(0, 0, 255));
    // The size is in tenths of a point: 120 is 12 points, and 12 x 96 / 72 gives 16 pixels at 96
    // dots an inch. The minus sign marks a character height rather than a cell height.
    EXPECT_EQ(font.m_lf.lfHeight, -16);
    EXPECT_EQ(font.m_lf.lfWeight, 700);

    // The variable is read and written by the call, so its start value must differ from the queued
    // answer for the check to mean something.
    CString folder = "/start";
    seam::QueueFolder("/survey/templates");
    EXPECT_TRUE(BrowseForFolder(nullptr, "Template directory", folder));
    EXPECT_EQ(folder, "/survey/templates");

    std::vector<std::string> kinds;
    // Kind and title are joined in the order of opening. The cancelled save is recorded too, which
    // is why that entry appears twice.
    for (const auto& a : seam::Dialogs()) kinds.push_back(a.kind + ":" + a.title);
    EXPECT_EQ(kinds, (std::vector<std::string>{"file open:Open", "file save:Save As", "file save:Save As", "colour:", "font:",
                                               "folder:Template directory"}));
    // The one colour answer was used above, so a second opening finds the queue empty.
    EXPECT_THROW(colour.DoModal(), seam::UnansweredDialog);
}

// The paper is 210 x 297 mm. In hundredths of a millimetre that is 21000 x 29700; in thousandths
// of an inch 210 / 25.4 gives 8.268, so 8268, and 297 gives 11693.
TEST(CommonDialogs, PageSetupAnswersTheDefaultPageInEitherUnitWithoutADialog) {
    struct Case {
        DWORD flags;
        LONG w, h;
    } cases[] = {{PSD_RETURNDEFAULT | PSD_INHUNDREDTHSOFMILLIMETERS, 21000, 29700},
                 {PSD_RETURNDEFAULT | PSD_INTHOUSANDTHSOFINCHES, 8268, 11693},
                 {PSD_RETURNDEFAULT, 21000, 29700}};
    for (const Case& c : cases) {
        CPageSetupDialog page(c.flags);
        EXPECT_EQ(page.DoModal(), IDOK);
        EXPECT_EQ(page.GetPaperSize(), CSize(c.w, c.h));
        // The flags say the unit of the answer, also when none was asked.
        EXPECT_NE(page.m_psd.Flags & (PSD_INHUNDREDTHSOFMILLIMETERS | PSD_INTHOUSANDTHSOFINCHES), 0u);
    }
    // Asking for the default must neither take an answer nor leave a record.
    EXPECT_TRUE(seam::Dialogs().empty());
    CPageSetupDialog asked(PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS);
    // Width and height come first, then the margins. The second margin is the top one, and it
    // differs from the first so that a swap of left and top would show.
    seam::QueuePage(seam::PageAnswer{21590, 27940, 2000, 2500, 2000, 2500});
    EXPECT_EQ(asked.DoModal(), IDOK);
    RECT m;
    asked.GetMargins(&m, nullptr);
    EXPECT_EQ(m.top, 2500);
    EXPECT_EQ(asked.m_psd.lStructSize, 84u);
}

// The device context is not tied to a window, so these answers have to be constants for pictures
// and layouts to come out the same on every host.
TEST(CDC, FixedCapabilitiesAndDeviceToLogicalPoints) {
    CDC dc;
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 96);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 1280);
    EXPECT_EQ(dc.GetDeviceCaps(VERTSIZE), 270);
    dc.SetMapMode(MM_LOMETRIC);
    // In this mode a unit is 0.1 mm and y grows upwards. 96 pixels are one inch or 25.4 mm, giving
    // 254; 48 pixels are half of that, giving 127 with the sign turned.
    POINT p{96, 48};
    dc.DPtoLP(&p);
    EXPECT_EQ(p.x, 254);
    EXPECT_EQ(p.y, -127);
}

TEST(CMenu, APopupAnswersTheChosenCommandOrZero) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 10, "Delete");
    menu.AppendMenu(MF_SEPARATOR);
    // The identifier is 11 + 4096 = 4107, and it must come back whole from both the item query and
    // the chosen command.
    menu.AppendMenu(MF_STRING, 11 + 4096, "Properties");
    EXPECT_EQ(menu.GetMenuItemCount(), 3u);
    // Positions count from zero and include the separator, so \"Properties\" is at 2.
    EXPECT_EQ(menu.GetMenuItemID(2), 4107u);
    // Choices are taken first in, first out: 4107 for the first popup, then 0 for one dismissed.
    // The third popup has none left.
    test::QueueMenuChoice(4107);
    test::QueueMenuChoice(0);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, nullptr), 4107);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, nullptr), 0);
    EXPECT_THROW(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, nullptr), seam::UnansweredDialog);
    EXPECT_NE(LoadStandardCursor("wait"), nullptr);
    EXPECT_EQ(LoadStandardCursor("nonesuch"), nullptr);
}

namespace {
// Records what start-up does and then declines to go on, so a full run ends at once.
class CRunApp : public CWinApp {
public:
    int inits = 0;
    CCommandLineInfo seen;
    BOOL InitInstance() override {
        ++inits;
        ParseCommandLine(seen);
        // FALSE keeps the run from entering a message loop, which in a test would have nothing to
        // end it.
        return FALSE;
    }
    int ExitInstance() override { return 3; }
};
} // namespace

TEST(CWinApp, AfxWinMainRunsInitInstanceOnceAndEndsWithExitInstance) {
    // AfxWinMain is given no application, so the object must exist before the call for it to be
    // found.
    CRunApp app;
    char program[] = "taskel1";
    char file[] = "C:\\Survey\\DEMO.DSC";
    // The count of 2 leaves out the closing null pointer. The program name is skipped, as the file
    // seen is the second entry.
    char* argv[] = {program, file, nullptr};
    EXPECT_EQ(AfxWinMain(2, argv), 3);
    EXPECT_EQ(app.inits, 1);
    EXPECT_EQ(app.seen.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_EQ(app.seen.m_strFileName, "C:\\Survey\\DEMO.DSC");
    // The backend is set through a free function and would outlast this test, so it is cleared for
    // those that follow.
    SetMessageBoxBackend(nullptr);
}
