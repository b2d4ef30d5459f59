// The CDI parameters dialog and the CDI depth window, run headless through
// the modal script on a project with the dipole test descriptor (TzRx and
// TzRz, topography in column 5).
#include "cdi/xCdiDepthWin.h"
#include "cdi/xCondaPrs.h"
#include "cdi/xDlgCDI.h"

#include "powerpp/testkit.h"
#include "shell/project/xProject.h"
#include "shell/xLatestFile.h"
#include "core/PathHelpers.h"
#include "core/xIniSettings.h"
#include "testsupport.h"
#include "ui/xFNameView.h"
#include "ui/xSelectItemListBox.h"
#include "xvt/xvt_fsys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using kst::test::TempDir;
using G = xvt::Gravity;

namespace {

// Drives the CDI parameters dialog and its depth window as a user would, then checks the controls,
// the posted messages and the record behind them. A modal call does not return until its window
// closes, so what is done to the dialog is handed over beforehand as a script and runs inside
// EditParameters. The fixture builds a project in a temporary folder, Container makes a record
// with known values, and Edit opens the dialog on it and returns the result word. Descriptor,
// project, posted messages and item names are shared by the whole program, so they are set or
// cleared around each test.
const std::string kDipole = std::filesystem::path(KST_TEST_DATA_DIR).parent_path().parent_path().string() +
                            "/engine/tests/data/DIPOLE.DSC";

// Tests use the plain dipole descriptor unless they call WriteRichDescriptor or UseDescriptor
// before the dialog is opened, since the dialog's component boxes and graph entries depend on it.
class CdiDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &folder));
        std::filesystem::copy_file(kDipole, dir.file("T.DSC"));
        UseDescriptor("T.DSC");
        SetParDirectory(folder);
        SetParFileName("T.PAR");
        const std::vector<char> header = MakeParHeader("T.PAR", dir.file("T.DSC").c_str());
        kst::test::WriteBytes(dir.file("T.PAR"), std::vector<unsigned char>(header.begin(), header.end()));
        xProject::Current().SetDirectory(folder);
        xProject::Current().SetName("T");
        SetLatestFile(&latest);
        xvt::seam::ClearPosted();
    }
    // The latest file is a member about to be destroyed, and the item names are a static list of
    // the dialog; neither may reach into the next test.
    void TearDown() override {
        SetLatestFile(nullptr);
        CloseEMDescriptor();
        xDlgCDI::ClearItemNames();
    }

    // The dipole descriptor with six user items and TyRy read from the TzRx
    // columns, so that the graph list has thirteen entries and three
    // components can be checked.
    void WriteRichDescriptor() {
        std::ifstream in(kDipole);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        // Changes the first match only. A failed assertion leaves just this lambda, so the test is
        // marked as failed while the rest of the function still runs.
        auto replace = [&s](const std::string& from, const std::string& to) {
            const std::size_t at = s.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            s.replace(at, from.size(), to);
        };
        // The numbers are the counts per component, nine columns of six characters; the fifth,
        // TyRy, gets 20 channels like the seventh and the ninth. Old and new text have equal
        // length, so the columns stay in place.
        replace("     0     0     0     0     0     0    20     0    20",
                "     0     0     0     0    20     0    20     0    20");
        // Each row starts with its channel number, which makes the pattern unique. Channel 1 has
        // column 7 for TzRx, and the same 7 is written two places earlier for TyRy.
        for (int ch = 1; ch <= 20; ++ch) {
            char from[80], to[80];
            std::snprintf(from, sizeof from, "%6d     0     0     0     0     0     0     0%6d", ch, ch + 6);
            std::snprintf(to, sizeof to, "%6d     0     0     0     0     0%6d     0%6d", ch, ch + 6, ch + 6);
            replace(from, to);
        }
        // TyRy's section: TzRx's with both dipoles along y.
        const std::string head = "                         ++++++++\n                         + ";
        const std::size_t a = s.find(head + "TzRx +"), b = s.find(head + "TzRz +");
        // The TzRx section must come before the TzRz one, as the text between the two headings is
        // what gets copied.
        ASSERT_TRUE(a != std::string::npos && b != std::string::npos);
        std::string block = s.substr(a, b - a);
        block.replace(block.find("TzRx"), 4, "TyRy");
        // The searched text is 16 characters with its line ends, so only the axis letter changes.
        // The first replacement turns z into y and the second x into y; neither can match what the
        // other has written.
        block.replace(block.find("moving dipole\nz\n"), 16, "moving dipole\ny\n");
        block.replace(block.find("moving dipole\nx\n"), 16, "moving dipole\ny\n");
        // The new section goes in front of TzRx, in the order of the component columns. The
        // closing rule is looked up only afterwards, because this insertion moves it.
        s.insert(a, block);
        const std::size_t end = s.rfind("----------------------");
        s.insert(end, "mag           3   1   \nvlf1          4   1   \nvlf2          5   1   \n"
                      "gamma         6   1   \nrad1          7   1   \nrad2          8   1   \n");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the descriptor is switched to it.
        std::ofstream(dir.file("R.DSC")) << s;
        UseDescriptor("R.DSC");
    }

    // The open descriptor is closed first, so that the new name is not answered with the one
    // already loaded.
    void UseDescriptor(const char* name) {
        CloseEMDescriptor();
        SetDescriptorDirectory(folder);
        SetDescriptorFileName(name);
    }

    // A container whose record holds the defaults, 10 conductivities from 1
    // to 1000 mS/m and the output "T.CND".
    std::unique_ptr<xCondaParams> Container() {
        auto c = std::make_unique<xCondaParams>();
        xCondaRecord& r = *c->GetCondaRecord();
        // Resets the values part, so that a test does not depend on what the container started
        // with.
        r.xCondaValues::SetDefaults();
        r.outputName = "T.CND";
        r.nConductivities = 10;
        FillLogSpacedN(r.conductivities, 1.0f, 1000.0f, 10);
        r.defineAutomatically = 0;
        return c;
    }

    // Runs the dialog with the action on it; the dialog's result word.
    std::int32_t Edit(xCondaParams& c, std::function<void(xDlgCDI*)> action, int plane = 3) {
        // The action must be queued before EditParameters, which returns only when the dialog has
        // closed. A dialog that the action leaves open is cancelled, which gives the result -1; an
        // accepted one gives its result word. Plane 3 is the page of discrete conductivities.
        pp::test::ModalScript script;
        script.Next([&](CWindow* w) {
            auto* d = dynamic_cast<xDlgCDI*>(w);
            ASSERT_NE(d, nullptr);
            action(d);
            if (!d->IsClosed()) d->DoCommand(kPrsCancelCmd);
        });
        const std::int32_t r = c.EditParameters(plane);
        // Exactly one window may have been served: this catches a dialog that did not open, where
        // the action and all its checks would be skipped without notice.
        EXPECT_EQ(script.Ran(), 1);
        return r;
    }

    // Declared first, the application is built before the other members and destroyed after them.
    pp::test::AppFixture fx;
    TempDir dir;
    DIRECTORY folder{};
    xLatestFile latest;
};

// The old text is cleared first, as typing would otherwise add to it.
void Type(NEditControl* e, const char* text) {
    e->SetTitle("");
    e->TypeText(text);
}

void Grab(CView* v, const char* name) {
    // Pending window events are handled before the picture is taken, so that it shows the latest
    // state.
    pp::test::Pump();
    EXPECT_TRUE(pp::test::GrabToPng(v, (kst::test::OutputDir() / name).string()));
}

} // namespace

// The depth window shows the flag and writes it only through "Done".
TEST_F(CdiDialog, DepthWindowWritesItsFlagOnlyOnDone) {
    std::int32_t flag = 0;
    auto* w = new xCdiDepthWin(nullptr, CRect(100, 100, 500, 200), "CDI depth");
    // The window gets the address of the flag, not a copy, so the variable must live until the
    // window is done with.
    w->SetFlag(&flag);
    EXPECT_FALSE(w->GetBox()->IsSelected());
    EXPECT_EQ(w->GetBox()->GetTitle(), "Depth from 1 to 2000m in log scale.");
    Grab(w, "cdi_depth_window.png");
    w->GetBox()->Select();
    w->DoCommand(kDoneCmd);
    EXPECT_EQ(flag, 1);

    w = new xCdiDepthWin(nullptr, CRect(100, 100, 500, 200), "CDI depth");
    w->SetFlag(&flag);
    EXPECT_TRUE(w->GetBox()->IsSelected());
    w->DoCommand(kDoneCmd);
    EXPECT_EQ(flag, 1);

    // Closed another way, or never bound: nothing changes.
    w = new xCdiDepthWin(nullptr, CRect(100, 100, 500, 200), "CDI depth");
    w->SetFlag(&flag);
    // The box now differs from the flag, so a write on closing would show as 0.
    w->GetBox()->Deselect();
    w->Close();
    EXPECT_EQ(flag, 1);
    // This window gets no flag at all, so "Done" has nowhere to write and must cope with that.
    w = new xCdiDepthWin(nullptr, CRect(100, 100, 500, 200), "CDI depth");
    w->GetBox()->Select();
    w->DoCommand(kDoneCmd);
    pp::test::Pump();
    EXPECT_EQ(flag, 1);
}

// Every refused count or range puts the previous value back and keeps the
// dialog open; the record keeps its conductivities.
TEST_F(CdiDialog, RefusedConductivitiesAreRestored) {
    struct Case {
        const char* count;
        const char* from;
        const char* to;
        const char* message;
        int box;   // 0 count, 1 "From", 2 "To"
        const char* restored;
    };
    const std::string order = "Minimum conductivity value must be less than the maximum conductivity value.";
    // Values are limited by what a float holds. 1e40 is too large and becomes infinite like "inf",
    // so the minimum is not below the maximum; 1e-50 is positive as typed but rounds to 0. In the
    // order cases "From" goes back when it was changed, as with 5 and 5; with 1 and 0.5 it already
    // has its old value and "To" goes back to 1000.
    const Case cases[] = {
        {"0", "1", "1000", "Number of cond values must be between 1 and 250.", 0, "10"},
        {"251", "1", "1000", "Number of cond values must be between 1 and 250.", 0, "10"},
        {"ten", "1", "1000", "Number of cond values must be between 1 and 250.", 0, "10"},
        {"10", "5", "5", order.c_str(), 1, "    1.0000"},
        {"10", "1", "0.5", order.c_str(), 2, " 1000.0000"},
        {"10", "inf", "1e40", order.c_str(), 1, "    1.0000"},
        {"10", "0", "10", "Minimum conductivity value must be greater than zero.", 1, "    1.0000"},
        {"10", "-3", "10", "Minimum conductivity value must be greater than zero.", 1, "    1.0000"},
        {"10", "1e-50", "10", "Minimum conductivity value must be greater than zero.", 1, "    1.0000"},
    };
    // One container serves all the cases, so a refused value that slipped into the record would
    // also show in the cases after it.
    auto c = Container();
    int route = 0;   // OK, leaving the plane and Return, in turn
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.count) + " " + k.from + " " + k.to);
        // The step comes before the use, so the nine cases run 1, 2, 0 three times over. The cases
        // come in threes by message, so each message is tried by all three ways of leaving.
        route = (route + 1) % 3;
        xvt::seam::ClearPosted();
        const std::int32_t r = Edit(*c, [&](xDlgCDI* d) {
            xDlgCDI::Controls& x = d->GetControls();
            EXPECT_EQ(d->GetCurrentPlane(), x.discretePlane);
            Type(x.count, k.count);
            Type(x.from, k.from);
            Type(x.to, k.to);
            if (route == 2)
                d->DoKey(13, FALSE, FALSE);
            else
                d->DoCommand(route == 0 ? kPrsOkCmd : kPrsNextCmd);
            EXPECT_FALSE(d->IsClosed());
            EXPECT_EQ(d->GetCurrentPlane(), x.discretePlane);
            NEditControl* boxes[] = {x.count, x.from, x.to};
            EXPECT_EQ(boxes[k.box]->GetTitle(), k.restored);
        });
        // The dialog stayed open after the refusal, so Edit cancelled it.
        EXPECT_EQ(r, -1);
        ASSERT_FALSE(xvt::seam::Texts(G::Message).empty());
        EXPECT_EQ(xvt::seam::Texts(G::Message).front(), k.message);
        EXPECT_EQ(c->GetCondaRecord()->nConductivities, 10);
        EXPECT_FLOAT_EQ(c->GetCondaRecord()->conductivities(1), 1.0f);
    }
}

// The compute button spaces the count log-evenly from "From" to "To"; up to
// 20 boxes are shown, the first and last disabled (they equal the range).
TEST_F(CdiDialog, ComputeFillsAndShowsTheConductivityBoxes) {
    auto c = Container();
    const std::int32_t r = Edit(*c, [&](xDlgCDI* d) {
        xDlgCDI::Controls& x = d->GetControls();
        const std::vector<NEditControl*>& boxes = d->GetConductivityBoxes();
        EXPECT_EQ(boxes.size(), 250u);
        Type(x.count, "25");
        d->DoCommand(xDlgCDI::kComputeCmd);
        // 25 is over the limit of 20, so no box is shown, yet the values behind the hidden boxes
        // are still computed, as the next two checks read them.
        EXPECT_TRUE(std::none_of(boxes.begin(), boxes.end(), [](NEditControl* b) { return b->IsVisible(); }));
        EXPECT_EQ(boxes[24]->GetTitle(), " 1000.0000");
        EXPECT_EQ(boxes[12]->GetTitle(), "   31.6228");   // the middle of 25 log steps over 3 decades
        Type(x.count, "10");
        d->DoCommand(xDlgCDI::kComputeCmd);
        // Two boxes past the count are looked at as well, to see that they stay hidden.
        for (int i = 0; i < 12; ++i) EXPECT_EQ(boxes[i]->IsVisible() != 0, i < 10) << i;
        EXPECT_FALSE(boxes[0]->IsEnabled());
        EXPECT_TRUE(boxes[5]->IsEnabled());
        EXPECT_FALSE(boxes[9]->IsEnabled());
        EXPECT_EQ(boxes[9]->GetTitle(), " 1000.0000");
        // With a single conductivity only "From" counts; "To" still holds 1000 and does not
        // matter.
        Type(x.count, "1");
        Type(x.from, "7");
        d->DoCommand(xDlgCDI::kComputeCmd);
        EXPECT_EQ(boxes[0]->GetTitle(), "    7.0000");
        EXPECT_TRUE(boxes[0]->IsVisible());
        EXPECT_FALSE(boxes[1]->IsVisible());
        Grab(d, "cdi_dialog_conductivities.png");
        // A new count is applied on OK without the button.
        Type(x.count, "4");
        Type(x.from, "10");
        Type(x.to, "10000");
        d->DoCommand(kPrsOkCmd);
        EXPECT_TRUE(d->IsClosed());
    });
    // The word is masked because it may carry the bits of other planes too.
    EXPECT_EQ(r & xDlgCDI::kDiscretePlaneId, xDlgCDI::kDiscretePlaneId);
    const xCondaRecord& k = *c->GetCondaRecord();
    EXPECT_EQ(k.nConductivities, 4);
    // Four values over three decades lie a factor of 10 apart. The boxes count from 0 and the
    // record from 1, hence i + 1 in the check.
    const float expected[] = {10.0f, 100.0f, 1000.0f, 10000.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(k.conductivities(i + 1), expected[i], 1e-3f * expected[i]);
    EXPECT_EQ(xvt::seam::Texts(G::Message), std::vector<std::string>{});
}

// "Process CrossComp.Analysis" opens the depth window; its flag disables
// "Max Depth" and "Depth Resolution", the weights give way to the
// component boxes, of which one or two must be checked.
TEST_F(CdiDialog, CrossComponentModeAsksForDepthsAndComponents) {
    WriteRichDescriptor();
    auto c = Container();
    // Starts the depth flag at 0, so that the 1 found at the end can only come from the box ticked
    // in the first depth window.
    c->GetCondaRecord()->logDepths = 0;
    // Edit expects a single window, so this test keeps its own script for the dialog and the two
    // depth windows that open on top of it.
    pp::test::ModalScript script;
    int depthWindows = 0;
    script.Next([&](CWindow* w) {
        auto* d = dynamic_cast<xDlgCDI*>(w);
        ASSERT_NE(d, nullptr);
        xDlgCDI::Controls& x = d->GetControls();
        // The index is the component number less 101: 4, 6 and 8 stand for 105, 107 and 109.
        // Components that the descriptor lacks have no box, only a null pointer.
        EXPECT_TRUE(x.weights[4] && x.weights[6] && x.weights[8]);   // TyRy, TzRx and TzRz
        EXPECT_EQ(x.weights[0], nullptr);
        // The group not in use is moved far to the right instead of being hidden, so its left edge
        // tells which of the two groups is showing.
        EXPECT_GT(x.crossGroup->GetFrame().left, 1000.0f);
        x.mode->ChooseItem(3);
        // Choosing the mode opens the depth window inside this call, so its handler has already
        // run and counted when the next line is reached.
        EXPECT_EQ(depthWindows, 1);
        EXPECT_FALSE(x.maxDepth->IsEnabled());
        EXPECT_FALSE(x.depthResolution->IsEnabled());
        EXPECT_LT(x.crossGroup->GetFrame().left, 1000.0f);
        EXPECT_GT(x.weightingGroup->GetFrame().left, 1000.0f);
        d->ShowPlane(x.processingPlane);
        Grab(d, "cdi_dialog_processing.png");
        x.mode->ChooseItem(1);
        EXPECT_TRUE(x.maxDepth->IsEnabled());
        EXPECT_LT(x.weightingGroup->GetFrame().left, 1000.0f);
        // Choosing the mode again asks again. This time the handler leaves the box as it finds it,
        // and "Done" keeps the flag at 1.
        x.mode->ChooseItem(3);
        EXPECT_EQ(depthWindows, 2);
        d->DoCommand(kPrsOkCmd);   // no component checked
        EXPECT_FALSE(d->IsClosed());
        EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "At least one component has to be selected for cross-component "
                                                   "analysis. Please make a selection again."));
        // None and three are both refused with the dialog left open; clearing TyRy then leaves
        // two, which is accepted.
        for (int i : {4, 6, 8}) x.crossComponents[i]->Select();
        d->DoCommand(kPrsOkCmd);
        EXPECT_FALSE(d->IsClosed());
        EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "Up to 2 components is allowed for cross-component analysis. "
                                                   "Please make a selection again."));
        x.crossComponents[4]->Deselect();
        d->DoCommand(kPrsOkCmd);
        EXPECT_TRUE(d->IsClosed());
    });
    auto depth = [&](CWindow* w) {
        auto* win = dynamic_cast<xCdiDepthWin*>(w);
        ASSERT_NE(win, nullptr);
        ++depthWindows;
        if (depthWindows == 1) {
            Grab(win, "cdi_depth_window_from_dialog.png");
            win->GetBox()->Select();
        }
        win->DoCommand(kDoneCmd);
    };
    // One entry serves one window, so the handler is queued once for each of the two expected
    // depth windows.
    script.WhenTitle("CDI depth", depth);
    script.WhenTitle("CDI depth", depth);
    const std::int32_t r = c->EditParameters(0);
    EXPECT_EQ(script.Ran(), 3);
    EXPECT_GT(r, 0);
    const xCondaRecord& k = *c->GetCondaRecord();
    EXPECT_EQ(k.mode, kCdiProcessCross);
    EXPECT_EQ(k.logDepths, 1);
    EXPECT_EQ(k.crossComponents.Entry(105), 0);
    EXPECT_EQ(k.crossComponents.Entry(107), 1);
    EXPECT_EQ(k.crossComponents.Entry(109), 1);
}

// "Draw Existing CDI" needs the output CND in the project folder; the
// other modes do not look for it.
TEST_F(CdiDialog, DrawingExistingResultsNeedsTheCnd) {
    auto c = Container();
    // The mode is set before the dialog opens, so the parameter group has to come up disabled
    // without a choice being made.
    c->GetCondaRecord()->mode = kCdiDrawExisting;
    const std::string missing =
        "You have checked the \"Draw CDI using existing .CND file\" checkbox on page 3 of the dialogs. The .CND "
        "file specified on page 1 in <output file> field doesn't exist. Please choose one that does exist.";
    Edit(*c, [&](xDlgCDI* d) {
        EXPECT_FALSE(d->GetControls().parameterGroup->IsEnabled());
        d->DoCommand(kPrsOkCmd);
        EXPECT_FALSE(d->IsClosed());
        EXPECT_EQ(xvt::seam::Texts(G::Message), std::vector<std::string>{missing});
        // The file is still missing here, so acceptance after this choice shows that processing
        // does not ask for it.
        d->GetControls().mode->ChooseItem(1);
        d->DoCommand(kPrsOkCmd);
        EXPECT_TRUE(d->IsClosed());
    });
    EXPECT_EQ(c->GetCondaRecord()->mode, kCdiProcess);
    c->GetCondaRecord()->mode = kCdiDrawExisting;
    // One byte is enough, since accepting the dialog only asks that the file exists. The message
    // of the first run is then cleared, or the check for an empty list would find it.
    kst::test::WriteBytes(dir.file("T.CND"), {0});
    xvt::seam::ClearPosted();
    Edit(*c, [&](xDlgCDI* d) {
        d->DoCommand(kPrsOkCmd);
        EXPECT_TRUE(d->IsClosed());
    });
    EXPECT_EQ(xvt::seam::Texts(G::Message), std::vector<std::string>{});
}

// The "Save ASCII" choice changes the output path at once, whether or not
// the dialog is accepted; the file filter follows the choice.
TEST_F(CdiDialog, SaveAsciiChoiceSetsThePathAtOnce) {
    auto c = Container();
    xCondaRecord& k = *c->GetCondaRecord();
    k.asciiPath = "/data/old.xyz";
    const std::string chosen = dir.file("cdi.gdb");
    // The path is shown by its file name behind ".\", not by its folder. Edit cancels this dialog,
    // yet the record's path is empty afterwards: the choice writes to the record directly, while
    // the kind of output is stored only on OK.
    EXPECT_EQ(Edit(*c, [&](xDlgCDI* d) {
        EXPECT_EQ(d->GetControls().outputPath->GetTitle(), "<.\\old.xyz>");
        d->GetControls().saveAscii->ChooseItem(4);   // "None"
        EXPECT_EQ(d->GetControls().outputPath->GetTitle(), "<>");
    }), -1);
    EXPECT_EQ(k.asciiPath, "");
    EXPECT_EQ(k.asciiOutput, kCdiGeosoftLine);   // the choice itself waits for OK

    // Answers are taken in order: choice 2 gets the cancelled file dialog and choice 8 the chosen
    // file.
    xvt::seam::QueueFile(std::nullopt);
    xvt::seam::QueueFile(chosen);
    Edit(*c, [&](xDlgCDI* d) {
        d->GetControls().saveAscii->ChooseItem(2);   // cancelled: no path
        EXPECT_EQ(d->GetControls().outputPath->GetTitle(), "<>");
        d->GetControls().saveAscii->ChooseItem(8);
        EXPECT_EQ(d->GetControls().outputPath->GetTitle(), "<.\\cdi.gdb>");
        d->DoCommand(kPrsOkCmd);
    });
    const auto& asked = xvt::seam::FileDialogs();
    ASSERT_GE(asked.size(), 2u);
    // Counting from the end of the list picks the two dialogs of this test even if earlier ones
    // are still recorded. The pattern follows the settings when there are any and falls back to
    // "DOC".
    EXPECT_EQ(asked[asked.size() - 2].pattern, "*." + std::string(GetSettings() ? GetSettings()->GetCdiAsciiExtension().data() : "DOC"));
    EXPECT_EQ(asked.back().pattern, "*.GDB");
    EXPECT_EQ(asked.back().title, "Select file to save CDI in ASCII");
    EXPECT_EQ(k.asciiOutput, kCdiDatabase);
    EXPECT_EQ(GetFileName(k.asciiPath), "cdi.gdb");
}

// The graph selection: the boxes and the list give the bits; a cancelled
// dialog keeps the selection the record had; list entries past the
// eleventh are not stored; clearing "topography" clears "altitude".
TEST_F(CdiDialog, GraphSelectionRoundTripsAndCancelKeepsIt) {
    WriteRichDescriptor();
    auto c = Container();
    xCondaRecord& k = *c->GetCondaRecord();
    // The low bits are the boxes: 1 discrete, 2 layered, 4 conductivities. List row n has the bit
    // 0x10 << n, so rows 1 and 10 give 0x20 and 0x4000, and the whole selection is 0x4025.
    k.graphSelection = 0x1 | 0x4 | (0x10 << 1) | (0x10 << 10);
    k.topography = 1;
    k.altitude = 1;
    // Sends the list the command of a row, which flips that row's state; the commands of the rows
    // begin one above the base.
    auto toggle = [](xDlgCDI* d, int row) { d->GetControls().graphList->DoCommand(xSelectItemListBox::kBaseCommand + 1 + row); };
    EXPECT_EQ(Edit(*c, [&](xDlgCDI* d) {
        xDlgCDI::Controls& x = d->GetControls();
        EXPECT_TRUE(x.discrete->IsSelected());
        EXPECT_TRUE(x.conductivitiesGraph->IsSelected());
        EXPECT_FALSE(x.layered->IsSelected());
        EXPECT_EQ(x.graphList->GetState(1), 1);
        EXPECT_EQ(x.graphList->GetState(10), 1);
        EXPECT_EQ(x.graphList->GetState(0), 0);
        EXPECT_FALSE(x.boundariesTotal->IsEnabled());
        // These changes are made only to be thrown away: Edit cancels the dialog, and the
        // selection must come out as it went in.
        toggle(d, 0);
        toggle(d, 1);
        x.layered->Select();
    }), -1);
    EXPECT_EQ(k.graphSelection, 0x1u | 0x4u | (0x10u << 1) | (0x10u << 10));

    const std::int32_t r = Edit(*c, [&](xDlgCDI* d) {
        xDlgCDI::Controls& x = d->GetControls();
        // Seven fixed entries come first, rows 0 to 6, and the user items follow; row 11 must
        // exist for the toggle below to mean anything.
        ASSERT_GE(xDlgCDI::GetItemNames().entries(), 12u);
        EXPECT_EQ(*static_cast<RWCollectableString*>(xDlgCDI::GetItemNames().at(0)), "Raw Data");
        EXPECT_EQ(*static_cast<RWCollectableString*>(xDlgCDI::GetItemNames().at(6)), "Permittivity");
        d->ShowPlane(x.graphPlane);
        Grab(d, "cdi_dialog_graphs.png");
        toggle(d, 0);
        toggle(d, 1);
        toggle(d, 11);   // a twelfth entry has no bit
        x.layered->Select();
        x.discrete->Deselect();
        EXPECT_TRUE(x.altitude->IsEnabled());
        // The box starts out ticked, so one click clears it and also runs what the dialog does in
        // answer, which switches "altitude" off.
        x.topography->Click();
        EXPECT_FALSE(x.altitude->IsEnabled());
        EXPECT_FALSE(x.altitude->IsSelected());
        d->DoCommand(kPrsOkCmd);
    });
    EXPECT_GT(r, 0);
    // Row 0 went on and row 1 off, "layered" replaced "discrete", and row 11 left no trace: 0x2 +
    // 0x4 + 0x10 + 0x4000 = 0x4016.
    EXPECT_EQ(k.graphSelection, 0x2u | 0x4u | 0x10u | (0x10u << 10));
    EXPECT_EQ(k.topography, 0);
    EXPECT_EQ(k.altitude, 0);
}

// The cut-off factor is stored positive; above 1 the user is warned.
TEST_F(CdiDialog, CutOffIsStoredPositiveWithAWarningAboveOne) {
    const std::string warning = "Selected Cut-Off Factor > 1.0 defines an EM system which accepts data at later "
                                "times than the specified system. Reduce the Cut-Off Factor.";
    struct Case {
        const char* typed;
        float stored;
        bool warned;
    };
    // The sign is dropped before the comparison with 1, so -2 is warned about as 2, while exactly
    // 1.0 is not. The warning does not hold the dialog back: 2 is stored all the same.
    for (const Case& k : {Case{"-2", 2.0f, true}, Case{"1.0", 1.0f, false}, Case{"-0.5", 0.5f, false}}) {
        SCOPED_TRACE(k.typed);
        auto c = Container();
        xvt::seam::ClearPosted();
        Edit(*c, [&](xDlgCDI* d) {
            Type(d->GetControls().cutOff, k.typed);
            d->DoCommand(kPrsOkCmd);
        });
        EXPECT_FLOAT_EQ(c->GetCondaRecord()->cutOff, k.stored);
        EXPECT_EQ(xvt::seam::WasPosted(G::Message, warning), k.warned);
    }
}

// Without a descriptor: no component boxes, only the seven fixed graph
// entries, topography and altitude disabled.
TEST_F(CdiDialog, WithoutADescriptorTheDialogStillOpens) {
    UseDescriptor("NONE.DSC");
    // Should a file dialog open after all, it is answered as cancelled.
    for (int i = 0; i < 4; ++i) xvt::seam::QueueFile(std::nullopt);   // the descriptor is not looked for
    auto c = Container();
    Edit(*c, [&](xDlgCDI* d) {
        xDlgCDI::Controls& x = d->GetControls();
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(x.weights[i], nullptr);
            EXPECT_EQ(x.crossComponents[i], nullptr);
        }
        EXPECT_EQ(xDlgCDI::GetItemNames().entries(), 7u);
        EXPECT_FALSE(x.topography->IsEnabled());
        EXPECT_FALSE(x.altitude->IsEnabled());
        d->ShowPlane(x.processingPlane);
        Grab(d, "cdi_dialog_no_descriptor.png");
    });
    // Drops the queued answers that were not used, which the next test would otherwise receive.
    xvt::seam::Reset();
}
