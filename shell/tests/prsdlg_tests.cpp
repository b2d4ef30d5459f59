// The process parameter dialog: the file planes, the display options, the
// checks on OK, and a container editing and saving its record through it.
#include "powerpp/testkit.h"
#include "shell/xLatestFile.h"
#include "shell/xPrsCont.h"
#include "shell/xPrsDlg.h"
#include "ui/xButton.h"
#include "ui/xFNameView.h"
#include "xvt/xvt_fsys.h"

#include "testsupport.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

using pp::test::AppFixture;
using testing::ElementsAre;

namespace {

// A project folder made current, with the PAR file of the project name.
struct Project {
    // The folder belongs to the Project, so a test must keep its Project in scope for as long as
    // the dialog and the container work with files there.
    kst::test::TempDir dir;
    explicit Project(const std::string& name) {
        DIRECTORY d{};
        // The same folder becomes both the current directory and the PAR directory, so the file
        // lists and the parameter file come from one place and tests do not see each other's
        // files.
        xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d);
        xvt_fsys_set_dir(&d);
        SetParDirectory(d);
        SetParFileName((name + ".PAR").c_str());
        // The PAR file gets a header but no parameter record, which is why a first LoadParameters
        // on it is expected to return false.
        std::vector<char> header = MakeParHeader((name + ".PAR").c_str(), "");
        kst::test::WriteBytes(dir.file(name + ".PAR"), std::vector<unsigned char>(header.begin(), header.end()));
    }
};

// A container of the common record with its filters.
struct Container : xPrsCont {
    // One record serves as both the current record and the default selection. The display argument
    // decides whether the dialog has its scale group; passing 0 removes it.
    Container(const char* in, const char* out, std::int16_t display = 1) : xPrsCont(704 | kCommonVersion3) {
        auto* r = new xPrsParams;
        SetRecord(r);
        SetDefaultSelection(r);
        SetTitle("CDI");
        SetInputFilter(in);
        SetOutputFilter(out);
        SetDisplayOptions(display);
    }
};

// Edits the container with the action run on the open dialog.
std::int32_t Edit(xPrsCont& c, std::function<void(xPrsDlg*)> action) {
    // The action has to be queued before EditParameters, because that call runs the dialog modally
    // and returns only once it is closed. Each action must therefore end by closing the dialog,
    // through OK, Cancel or a key.
    pp::test::ModalScript script;
    script.Next([&](CWindow* w) { action(dynamic_cast<xPrsDlg*>(w)); });
    std::int32_t r = c.EditParameters(0);
    // Without this check a dialog that never opened would pass unnoticed, since the expectations
    // inside the action would not have run.
    EXPECT_EQ(script.Ran(), 1);
    return r;
}

void Type(NEditControl* e, const char* text) { e->TypeText(text); }

} // namespace

// With code 1 in the global user object the output name cannot be edited: project A12 and the
// filter *.CND give A12.CND, the name field is disabled and the list is hidden. The input side
// offers just the named string, and OK stores that text in the record as it stands.
TEST(ParameterDialog, AutomaticFileNamesFollowTheProject) {
    AppFixture fx;
    xLatestFile latest;
    fx.app()->IApplication(&latest);
    latest.SetCode(1);
    Project p("A12");
    Container c("*.AMP", "*.CND");
    Edit(c, [](xPrsDlg* d) {
        ASSERT_NE(d, nullptr);
        xPrsDlg::Controls& k = d->GetControls();
        EXPECT_EQ(*k.outputName->GetName(), "A12.CND");
        EXPECT_FALSE(k.outputName->GetNameField()->IsEnabled());
        EXPECT_FALSE(k.outputList->IsVisible());
        EXPECT_THAT(d->GetInputNames(), ElementsAre("Latest Created File"));
        EXPECT_FALSE(k.inputList->IsEnabled());
        d->DoCommand(kPrsOkCmd, d);
    });
    EXPECT_EQ(c.GetRecord()->outputName, "A12.CND");
    EXPECT_EQ(c.GetRecord()->inputEntry, "Latest Created File");
    // The object named latest is declared after fx and so is destroyed before it; the application
    // has to let go of the pointer first.
    fx.app()->IApplication(nullptr);
}

TEST(ParameterDialog, TheOutputNameIsTheFirstFileFoundOrTheProjectsOwn) {
    AppFixture fx;
    Project p("SURVEY");
    // B is written before A, so the ordered match below also checks that the list is sorted and
    // does not follow the order of creation.
    kst::test::WriteText(p.dir.file("B.AMP"), "b");
    kst::test::WriteText(p.dir.file("A.AMP"), "a");
    Container c("*.AOT", "*.AMP");
    Edit(c, [](xPrsDlg* d) {
        xPrsDlg::Controls& k = d->GetControls();
        EXPECT_THAT(d->GetOutputNames(), ElementsAre("a.amp", "b.amp"));
        EXPECT_EQ(*k.outputName->GetName(), "A.AMP");
        EXPECT_EQ(k.outputList->GetFirstSelectedItem(), 0);
        // A name picked from the list goes into the name view.
        k.outputList->ClickItem(1);
        EXPECT_EQ(*k.outputName->GetName(), "b.amp");
        d->DoCommand(kPrsCancelCmd, d);
    });
    // Cancel puts the name back.
    EXPECT_EQ(c.GetRecord()->outputName, "A.AMP");

    std::filesystem::remove(p.dir.file("A.AMP"));
    std::filesystem::remove(p.dir.file("B.AMP"));
    // The first edit left A.AMP in the record. It is emptied so that the dialog has to choose
    // again, and with both files gone the choice falls to the project name with the filter's
    // extension, SURVEY.AMP.
    c.GetRecord()->outputName = "";
    Edit(c, [](xPrsDlg* d) {
        EXPECT_EQ(*d->GetControls().outputName->GetName(), "SURVEY.AMP");
        d->DoCommand(kPrsCancelCmd, d);
    });
}

TEST(ParameterDialog, OkNeedsAnOutputNameCancelDoesNot) {
    AppFixture fx;
    Project p("P");
    Container c("", "*.CND");
    c.GetRecord()->outputName = "RUN1.CND";
    std::int32_t result = Edit(c, [](xPrsDlg* d) {
        // Without an input filter the dialog has no input choice.
        EXPECT_EQ(d->GetControls().inputGroup, nullptr);
        // SetBaseName keeps the last four characters, so RUN1.CND becomes .CND and not an empty
        // text. OK has to refuse this as a missing name, stay open and bring RUN1.CND back.
        d->GetControls().outputName->GetName()->SetBaseName("");
        d->DoCommand(kPrsOkCmd, d);
        EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Message, "You must supply a filename!"));
        EXPECT_FALSE(d->IsClosed());
        EXPECT_EQ(*d->GetControls().outputName->GetName(), "RUN1.CND");
        // The message from the refused OK is cleared so that the check after the edit sees only
        // what Cancel posts.
        xvt::seam::ClearPosted();
        d->GetControls().outputName->GetName()->SetBaseName("");
        d->DoCommand(kPrsCancelCmd, d);
    });
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(c.GetRecord()->outputName, "RUN1.CND");
}

// Both ranges include their ends: 0.1 and 10 pass for plots per page, 10 and 100000 for the
// vertical scale, while values beyond either end are refused with the message of the chosen kind.
TEST(ParameterDialog, ScaleValuesOutsideTheirRangesAreRefusedAndNeverStored) {
    AppFixture fx;
    Project p("P");
    Container c("", "");
    struct Case {
        int kind;
        const char* text;
        bool accepted;
    };
    const char* plotsMsg = "Invalid 'Number of plots per page' value. Should be within (0.1-10).";
    const char* verticalMsg = "Invalid vertical scale value. Choose between 10 and 100000.";
    for (Case k : {Case{0, "0.05", false}, Case{0, "12", false}, Case{0, "0.1", true}, Case{0, "10", true},
                   Case{1, "9", false}, Case{1, "100001", false}, Case{1, "10", true}, Case{1, "100000", true}}) {
        // Messages pile up over the rounds, and the match below expects exactly one error.
        xvt::seam::ClearPosted();
        // The record is shared by all rounds, so it is reset each time; otherwise an accepted
        // value such as 0.1 would be the starting value of the next round.
        c.GetRecord()->scaleChoice = k.kind;
        c.GetRecord()->plotsPerScreen = 1.0f;
        c.GetRecord()->verticalScale = 10000.0f;
        Edit(c, [&](xPrsDlg* d) {
            xPrsDlg::Controls& w = d->GetControls();
            EXPECT_EQ(w.scaleKind->GetSelectPosition(), k.kind);
            // One edit field serves both kinds of scale; scaleChoice decides which range applies
            // and which record field receives the value.
            Type(w.scaleValue, k.text);
            d->DoCommand(kPrsOkCmd, d);
            EXPECT_EQ(d->IsClosed(), k.accepted) << k.text;
            if (!k.accepted) {
                EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error), ElementsAre(k.kind == 0 ? plotsMsg : verticalMsg));
                // A refused OK leaves the dialog open, so it has to be cancelled for the modal
                // edit to return.
                d->DoCommand(kPrsCancelCmd, d);
            }
        });
        float stored = k.kind == 0 ? c.GetRecord()->plotsPerScreen : c.GetRecord()->verticalScale;
        // A refused value must leave the starting value, 1 or 10000, in the record. Reading the
        // text with stof compares 0.1 as a float and not as a double.
        float expected = k.accepted ? std::stof(k.text) : (k.kind == 0 ? 1.0f : 10000.0f);
        EXPECT_EQ(stored, expected) << k.text;
    }
}

TEST(ParameterDialog, IntervalsAutoButtonsAndTheAxisUnits) {
    AppFixture fx;
    Project p("P");
    Container c("", "");
    Edit(c, [](xPrsDlg* d) {
        xPrsDlg::Controls& k = d->GetControls();
        // An interval of 0 means automatic, so the Auto button is enabled only while the field
        // holds something else. Clicking Auto writes 0 into the field, which disables the button
        // again.
        Type(k.horizontalInterval, "0");
        EXPECT_FALSE(k.horizontalAuto->IsEnabled());
        Type(k.horizontalInterval, "500");
        EXPECT_TRUE(k.horizontalAuto->IsEnabled());
        pp::test::Click(k.verticalAuto);
        EXPECT_EQ(k.verticalInterval->GetTitle(), "0");
        EXPECT_FALSE(k.verticalAuto->IsEnabled());
        EXPECT_EQ(d->GetHorizontalUnits()->GetText(), "FID");
        // The units follow the chosen axis both ways. Item 3 is chosen again at the end so that
        // the record receives the column name Distance, not the unit text.
        k.axisChoice->ChooseItem(3);
        EXPECT_EQ(d->GetHorizontalUnits()->GetText(), "metres");
        k.axisChoice->ChooseItem(0);
        EXPECT_EQ(d->GetHorizontalUnits()->GetText(), "FID");
        k.axisChoice->ChooseItem(3);
        pp::test::Key(d, K_ENTER);   // Return confirms as OK
    });
    EXPECT_EQ(c.GetRecord()->horizontalAnnotation, 500);
    EXPECT_EQ(c.GetRecord()->verticalAnnotation, 0);
    EXPECT_EQ(c.GetRecord()->xAxisColumn, "Distance");
}

TEST(ParameterDialog, AContainerEditsItsRecordAndSavesItInTheParFile) {
    AppFixture fx;
    Project p("DEMO");
    Container c("", "*.CND");
    ASSERT_FALSE(c.LoadParameters(GetParFileName(), &GetParDirectory()));
    std::int32_t result = Edit(c, [&](xPrsDlg* d) {
        xPrsDlg::Controls& k = d->GetControls();
        // The dialog opens on another plane; the display options are reached by moving on one
        // plane.
        d->NextPlane();
        EXPECT_EQ(d->GetCurrentPlane(), k.displayPlane);
        Type(k.horizontalInterval, "250");
        k.lineOrder->ChooseItem(2);
        {
            // Real font metrics apply only inside this block, for the picture. The window is
            // invalidated and events are pumped before the grab so that it has been redrawn by
            // then.
            xvt::test::RealFontMetrics look;
            d->Invalidate();
            pp::test::Pump(2);
            EXPECT_TRUE(pp::test::GrabToPng(d, (kst::test::OutputDir() / "parameter_dialog.png").string()));
        }
        d->DoCommand(kPrsOkCmd, d);
    });
    EXPECT_EQ(result & 0xC0000000, static_cast<std::int32_t>(0xC0000000));
    EXPECT_NE(result & 2, 0);   // the display plane changed
    ASSERT_TRUE(c.SaveParameters());

    // A second container with a fresh record shows that the values came from the file and not from
    // memory. DEMO.CND was never typed: the dialog formed it from the project name and the filter.
    Container again("", "*.CND");
    ASSERT_TRUE(again.LoadParameters(GetParFileName(), &GetParDirectory()));
    EXPECT_EQ(again.GetRecord()->horizontalAnnotation, 250);
    EXPECT_EQ(again.GetRecord()->lineDrawingOrder, 2);
    EXPECT_EQ(again.GetRecord()->outputName, "DEMO.CND");
}

TEST(ParameterDialog, WithoutDisplayOptionsTheScaleGroupGoes) {
    AppFixture fx;
    Project p("P");
    Container c("", "*.AOT", 0);
    Edit(c, [](xPrsDlg* d) {
        EXPECT_EQ(d->GetControls().scaleGroup, nullptr);
        // Escape closes the dialog as well, which lets the modal edit return.
        pp::test::Key(d, K_ESC);
    });
}
