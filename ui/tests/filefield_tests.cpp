/*
 * Exercises xFileField, a path field with a browse button, by clicking the button while a queued
 * file stands for the user's choice. The click brings up an open or a save dialog, the field
 * checks the choice and takes it as its path, and a kBrowseCmd carrying the field reaches Panel.
 * The browse test compares three results for each choice: the path, the commands Panel recorded
 * and the error messages posted.
 */
#include "ui/xFileField.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "xvt/xvt_fsys.h"

#include "testsupport.h"

using pp::test::AppFixture;
using xvt::Gravity;
namespace seam = xvt::seam;

namespace {

class Panel : public CSubview {
public:
    using CSubview::CSubview;
    BOOLEAN DoCommand(long c, void* d) override {
        // Commands for entering and leaving are dropped, so the list holds the field's own reports
        // whatever focus changes a click causes.
        if (c != ENTERcmd && c != LEAVEcmd) commands.push_back({c, d});
        return TRUE;
    }
    std::vector<std::pair<long, void*>> commands;
};

struct FileFieldTest : testing::Test {
    AppFixture fx;
    kst::test::TempDir tmp;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 460, 220), "files");
    Panel* panel = new Panel(win, CRect(0, 0, 440, 200));
    // Closes the window while fx and the other members still exist, since they are destroyed after
    // this body.
    ~FileFieldTest() override {
        win->Close();
        pp::test::Pump();
    }
    static std::string DefaultDir() {
        DIRECTORY d;
        xvt_fsys_get_default_dir(&d);
        return d.path;
    }
};

} // namespace

TEST_F(FileFieldTest, ProposesTheNameInTheDefaultDirectory) {
    auto* f = new xFileField(panel, CPoint(10, 10), "New project", "par", "NewProj");
    EXPECT_EQ(f->GetFrame(), CRect(10, 10, 402, 40));
    // The path is directory, backslash, name, dot and extension; with an empty name, as below, it
    // is empty and not a bare directory.
    EXPECT_EQ(f->GetPath(), RWCString(DefaultDir() + "\\NewProj.par"));
    EXPECT_EQ(f->GetFileName(), RWCString("NewProj.par"));
    EXPECT_EQ(f->GetDirectory(), RWCString(DefaultDir()));
    EXPECT_EQ(f->GetBrowseButton()->GetTitle(), RWCString("Browse..."));

    auto* empty = new xFileField(panel, CPoint(10, 50), "Open", "par", "");
    EXPECT_EQ(empty->GetPath(), RWCString(""));
}

TEST_F(FileFieldTest, BrowseAcceptsOnlyTheFieldsExtension) {
    auto* f = new xFileField(panel, CPoint(10, 10), "Select project", "par", "NewProj");
    const RWCString before = f->GetPath();
    // The end of the name is compared without regard to case and without needing a dot:
    // "myprojpar" and "MyProj.PAR" pass, while "par" alone does not. The refused cases have to
    // come first, because an accepted one changes the path that they compare with before.
    struct Case {
        const char* chosen;
        bool accepted;
    } cases[] = {{"project.dsc", false}, {"par", false}, {"myprojpar", true}, {"MyProj.PAR", true}};
    for (const auto& c : cases) {
        seam::Reset();
        panel->commands.clear();
        seam::QueueFile(tmp.file(c.chosen));
        f->GetBrowseButton()->Click();
        EXPECT_EQ(seam::FileDialogs().at(0).title, "Select project");
        EXPECT_TRUE(seam::FileDialogs().at(0).open);
        if (c.accepted) {
            EXPECT_EQ(f->GetPath(), RWCString(tmp.path().string() + "\\" + c.chosen)) << c.chosen;
            EXPECT_EQ(panel->commands, (std::vector<std::pair<long, void*>>{{kBrowseCmd, f}}));
            EXPECT_TRUE(seam::Texts(Gravity::Error).empty());
        } else {
            EXPECT_EQ(f->GetPath(), before) << c.chosen;
            EXPECT_TRUE(panel->commands.empty());
            EXPECT_EQ(seam::Texts(Gravity::Error),
                      std::vector<std::string>{
                          "Wrong file selection! <***.par> file has to be selected. Please try again."});
        }
    }
    // A cancelled dialog changes nothing but still tells the window.
    const RWCString chosen = f->GetPath();
    seam::Reset();
    panel->commands.clear();
    seam::QueueFile(std::nullopt);
    f->GetBrowseButton()->Click();
    EXPECT_EQ(f->GetPath(), chosen);
    EXPECT_TRUE(seam::Texts(Gravity::Error).empty());
    EXPECT_EQ(panel->commands, (std::vector<std::pair<long, void*>>{{kBrowseCmd, f}}));
}

TEST_F(FileFieldTest, SaveModeUsesTheSaveDialogInTheSetDirectory) {
    auto* f = new xFileField(panel, CPoint(10, 10), "Save project", "par", "NewProj");
    f->SetSaveMode(1);
    DIRECTORY dir;
    // Stops the test if the conversion fails, as dir would otherwise be passed on without a usable
    // path.
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(tmp.path().c_str(), &dir));
    f->SetDirectory(dir);
    seam::QueueFile(tmp.file("Next.par"));
    f->GetBrowseButton()->Click();
    const auto& r = seam::FileDialogs().at(0);
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.directory, tmp.path().string());
    // The proposal is the bare name given to the constructor, without ".par".
    EXPECT_EQ(r.name, "NewProj");
    EXPECT_EQ(f->GetFileName(), RWCString("Next.par"));
}
