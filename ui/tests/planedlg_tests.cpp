/*
 * Runs a two-plane parameter dialog with a scripted user and checks what it hands back to the
 * caller. Build ties each control to a member of Params, which shows the value at once; Run then
 * enters the modal loop, where the test's action types, clicks and ends the dialog. OK writes the
 * controls back and reports the changed ones as a word of ids, Cancel gives -1, and the close box
 * leaves only flags set by hand. Further tests cover the order and position of the planes and the
 * hooks that receive the controls' commands.
 */
#include "ui/xPlaneDlg.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

#include <filesystem>
#include <string>
#include <vector>

using pp::test::AppFixture;
using pp::test::ModalScript;

namespace {

// A parameter dialog of two planes, "General" and "Display", with OK and
// Cancel, as the process dialogs build theirs.
class ParamDlg : public xPlaneDlg {
public:
    explicit ParamDlg(CDocument* doc) : xPlaneDlg(doc, CRect(0, 0, 560, 440), "Survey Parameters") {
        // The environment is copied, changed and set again; this pattern also serves the planes
        // and their titles below.
        CEnvironment env = *GetEnvironment();
        env.SetBackgroundColor(COLOR_LTGRAY);
        SetEnvironment(env, FALSE);
        general = MakePlane(CRect(16, 100, 440, 400), "General", "1");
        display = MakePlane(CRect(40, 70, 464, 370), "Display Options", "2");
        AddPlane(general);
        AddPlane(display);
        // A changed control adds its own id and its plane's id to the result word. The nonzero ids
        // are therefore distinct single bits, so that one word can name several controls.
        general->SetId(0x100);
        display->SetId(0x200);
        SetLayout(CPoint(20, 100), CPoint(100, 20));   // as the process dialogs cascade

        Label(general, 40, "Survey name");
        name = new NEditControl(general, CRect(170, 40, 400, 63), "");
        name->SetId(0x1);
        Label(general, 75, "Number of lines");
        // Left without an id on purpose of the tests below: a change here shows only through the
        // id of its plane.
        lines = new NEditControl(general, CRect(170, 75, 250, 98), "");   // id 0
        Label(general, 110, "Gain");
        gain = new NEditControl(general, CRect(170, 110, 250, 133), "");
        gain->SetId(0x4);
        Label(general, 145, "Altitude (m)");
        altitude = new NEditControl(general, CRect(170, 145, 250, 168), "");
        altitude->SetId(0x10);
        components = new NListButton(general, CRect(170, 180, 330, 280));
        components->SetId(0x20);
        Label(general, 180, "Component");

        showDisplay = new NCheckBox(display, CRect(12, 40, 200, 62), "Show display");
        showDisplay->SetId(0x8);
        axis = new NListButton(display, CRect(190, 75, 370, 175));
        axis->SetId(0x40);
        Label(display, 75, "Align X axis with");
        order = new CRadioGroup(display, CRect(12, 115, 300, 200));
        order->SetId(0x80);
        // GetNumButtons is read before the button is added, so it is the new button's index: the
        // second one spans 26 to 48, leaving a gap of 4 to the third at 52.
        for (const char* t : {"Increasing line #", "Decreasing line #", "Offset from origin"})
            order->AddButton(CRect(0, 26.0f * order->GetNumButtons(), 280, 26.0f * order->GetNumButtons() + 22), t);

        auto* ok = new NButton(this, CRect(475, 330, 545, 355), "OK", CTL_FLAG_DEFAULT);
        ok->SetCommand(kPlaneOkCmd);
        auto* cancel = new NButton(this, CRect(475, 362, 545, 387), "Cancel");
        cancel->SetCommand(kPlaneCancelCmd);
        okButton = ok;
        cancelButton = cancel;
    }

    // Makes a plane with its title and number but does not put it in the cycle; the caller must
    // still pass it to AddPlane.
    xPlaneFrame* MakePlane(const CRect& r, const char* title, const char* number) {
        auto* p = new xPlaneFrame(this, r);
        CEnvironment env = *GetEnvironment();
        env.SetBrushColor(COLOR_LTGRAY);
        env.SetPenColor(COLOR_BLACK);
        p->SetEnvironment(env, FALSE);
        auto* t = new CText(p, CPoint(8, 6), title);
        CEnvironment tenv = *t->GetEnvironment();
        tenv.SetForegroundColor(COLOR_BLUE);
        tenv.SetFont(CFont("helvetica", XVT_FS_BOLD, 10));
        t->SetEnvironment(tenv, FALSE);
        t->FitToText();
        auto* n = new CText(p, CPoint(r.Width() - 20, 6), number);
        RegisterItem(t);
        RegisterItem(n);
        // Kept in order of creation, so titles[0] belongs to "General".
        titles.push_back(t);
        return p;
    }
    // The y passed in is the top of the control beside the caption; the text sits 4 lower.
    static void Label(CSubview* in, float y, const char* text) { new CText(in, CPoint(14, y + 4), text); }

    // These hooks only note their kind and the command, as in "edit 31", and report it as handled,
    // so a test can compare the log with what the user did.
    BOOLEAN OnEditCommand(long c, CView*) override { return Log("edit", c); }
    BOOLEAN OnCheckCommand(long c, CView*) override { return Log("check", c); }
    BOOLEAN OnListButtonCommand(long c, CView*) override { return Log("list", c); }
    BOOLEAN OnPlaneSelected(long c, xPlaneFrame* p) override {
        return Log(p == general ? "plane general" : p == display ? "plane display" : "plane none", c);
    }
    BOOLEAN Log(const std::string& what, long c) {
        log.push_back(what + " " + std::to_string(c));
        return TRUE;
    }

    xPlaneFrame* general;
    xPlaneFrame* display;
    NEditControl *name, *lines, *gain, *altitude;
    NListButton *components, *axis;
    NCheckBox* showDisplay;
    CRadioGroup* order;
    NButton *okButton, *cancelButton;
    std::vector<CText*> titles;
    std::vector<std::string> log;
};

// The caller's parameters.
struct Params {
    // The defaults are also the expected values: the Cancel test compares against a fresh Params.
    // The member types differ because each binding writes through a pointer to its own type.
    RWCString name = "Mt Isa";
    std::int32_t lines = 12;
    float gain = 0.1f;
    double altitude = 120.0;
    std::int32_t component = 1;
    std::int16_t show = 0;
    RWCString axis = "West-East";
    std::int32_t order = 2;
};

// The bindings get the addresses of these lists, which outlive every dialog here. Component 1 is
// "TxRz", and the axis "West-East" is at position 2.
const std::vector<RWCString> kComponents{"TxRx", "TxRz", "TzRz"};
const std::vector<RWCString> kAxes{"FID", "South-North", "West-East", "Distance"};

struct PlaneDlgTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    Params p;
    // Lets pending events run while the document, the application fixture and p still exist.
    ~PlaneDlgTest() override { pp::test::Pump(); }

    // The controls take their values from p during binding, so a test that wants other values must
    // change p before calling this. The dialog keeps the addresses, so p must stay in place until
    // it has ended.
    ParamDlg* Build() {
        auto* d = new ParamDlg(doc);
        d->BindString(&p.name, d->name);
        d->BindLong(&p.lines, d->lines, "%ld");
        d->BindFloat(&p.gain, d->gain, "%10.4f");
        d->BindDouble(&p.altitude, d->altitude, "%g");
        d->BindListIndex(&p.component, d->components, &kComponents);
        d->BindCheck(&p.show, d->showDisplay);
        d->BindListString(&p.axis, d->axis, &kAxes);
        d->BindRadio(&p.order, d->order);
        return d;
    }
    // Runs the dialog; the action plays the user inside its modal loop.
    std::int32_t Run(ParamDlg* d, std::function<void(ParamDlg*)> action, std::int32_t start = 0) {
        // The script has to be queued first, because RunModal returns only when the dialog ends.
        // The action must therefore end it, by a button or the close box.
        ModalScript script;
        script.Next([&](CWindow*) { action(d); });
        // A start value that no test expects, so a result that was not written cannot pass for 0
        // or -1.
        std::int32_t result = 12345;
        d->RunModal(&result, start);
        // If the action had not run, the checks inside it would be skipped without a failure.
        EXPECT_EQ(script.Ran(), 1);
        return result;
    }
};

} // namespace

TEST_F(PlaneDlgTest, BindingShowsTheValuesAndOkReadsBackWhatChanged) {
    ParamDlg* d = Build();
    EXPECT_EQ(d->name->GetTitle(), RWCString("Mt Isa"));
    EXPECT_EQ(d->lines->GetTitle(), RWCString("12"));
    // "%10.4f" pads to ten characters: "0.1000" has six, so four spaces precede it.
    EXPECT_EQ(d->gain->GetTitle(), RWCString("    0.1000"));
    EXPECT_EQ(d->altitude->GetTitle(), RWCString("120"));
    EXPECT_EQ(d->components->GetSelectPosition(), 1);
    EXPECT_FALSE(d->showDisplay->IsSelected());
    EXPECT_EQ(d->axis->GetSelectedText(), RWCString("West-East"));
    EXPECT_EQ(d->order->GetSelectedButton(), 2);

    const std::int32_t result = Run(d, [](ParamDlg* d) {
        // Typing replaces the whole text shown, so the field holds "0.25" and not "0.25" beside
        // the old number. That value is exact in binary, which permits the plain comparison below.
        d->gain->TypeText("0.25");
        d->showDisplay->Click();
        d->axis->ChooseItem(3);
        d->okButton->Click();
    });
    // The changed controls' planes and ids: gain (0x4) on General, the
    // check box (0x8) and the axis (0x40) on Display.
    EXPECT_EQ(result, 0x100 | 0x4 | 0x200 | 0x8 | 0x40);
    EXPECT_EQ(p.gain, 0.25f);
    EXPECT_EQ(p.show, 1);
    EXPECT_EQ(p.axis, RWCString("Distance"));
    // The untouched controls are written back too, so their values must survive the way through
    // text unchanged.
    EXPECT_EQ(p.name, RWCString("Mt Isa"));
    EXPECT_EQ(p.lines, 12);
    EXPECT_EQ(p.altitude, 120.0);
    EXPECT_EQ(p.component, 1);
    EXPECT_EQ(p.order, 2);
}

TEST_F(PlaneDlgTest, OkWithoutChangesLeavesTheWordZero) {
    ParamDlg* d = Build();
    EXPECT_EQ(Run(d, [](ParamDlg* d) { d->okButton->Click(); }), 0);
    EXPECT_EQ(p.gain, 0.1f);   // 0.1000 reads back as 0.1 in single precision
}

TEST_F(PlaneDlgTest, CancelLeavesEveryValueUntouched) {
    ParamDlg* d = Build();
    // Each bound control is changed before Cancel, so a write to any member of p would show up
    // below.
    const std::int32_t result = Run(d, [](ParamDlg* d) {
        d->name->TypeText("Other");
        d->lines->TypeText("99");
        d->gain->TypeText("7");
        d->altitude->TypeText("30");
        d->components->ChooseItem(2);
        d->showDisplay->Click();
        d->axis->ChooseItem(0);
        d->order->GetButton(0)->Click();
        d->cancelButton->Click();
    });
    EXPECT_EQ(result, -1);
    // A fresh object supplies the values that p had when the dialog was built.
    Params untouched;
    EXPECT_EQ(p.name, untouched.name);
    EXPECT_EQ(p.lines, untouched.lines);
    EXPECT_EQ(p.gain, untouched.gain);
    EXPECT_EQ(p.altitude, untouched.altitude);
    EXPECT_EQ(p.component, untouched.component);
    EXPECT_EQ(p.show, untouched.show);
    EXPECT_EQ(p.axis, untouched.axis);
    EXPECT_EQ(p.order, untouched.order);
}

TEST_F(PlaneDlgTest, ClosingOtherwiseKeepsTheWordAndItsFlags) {
    ParamDlg* d = Build();
    const std::int32_t result = Run(d, [](ParamDlg* d) {
        d->gain->TypeText("7");
        // The flag is set in the result word itself. Closing by the box adds no ids, although the
        // gain was edited, and the word is 0x4000 rather than -1.
        d->SetFlags(0x4000);
        pp::test::CloseBox(d);
    });
    EXPECT_EQ(result, 0x4000);
    EXPECT_EQ(p.gain, 0.1f);
}

TEST_F(PlaneDlgTest, NumbersReadBackAsTheirTextsLeadingNumber) {
    struct Case {
        const char* lines;   // typed into the int field
        std::int32_t value;
        // Whether a field changed is judged by the number read, not by the text: "12abc" reads as
        // 12, the value already there. Without a leading number the field reads as 0, which
        // differs from 12 and counts as a change.
        bool changed;
    } cases[] = {{"12abc", 12, false}, {"abc", 0, true}, {"  -3", -3, true}, {"", 0, true}};
    for (const auto& c : cases) {
        // The case before has written its number into p; each case must start from 12 for its
        // changed flag to hold.
        p = Params();
        ParamDlg* d = Build();
        const std::int32_t result = Run(d, [&](ParamDlg* d) {
            d->lines->TypeText(c.lines);
            d->okButton->Click();
        });
        EXPECT_EQ(p.lines, c.value) << c.lines;
        // The field has id 0 on a plane of id 0x100: only the plane marks it.
        EXPECT_EQ(result, c.changed ? 0x100 : 0) << c.lines;
    }

    // A float shown with fewer decimals reads back as the shown number.
    p = Params();
    p.gain = 0.12345f;
    ParamDlg* d = Build();
    EXPECT_EQ(d->gain->GetTitle(), RWCString("    0.1235"));
    // Nobody typed anything, yet the gain is reported: 0.12345 is shown as 0.1235, and the number
    // read back differs from the one bound. The default 0.1 has no such loss, so there OK gives 0.
    EXPECT_EQ(Run(d, [](ParamDlg* d) { d->okButton->Click(); }), 0x100 | 0x4);
    EXPECT_EQ(p.gain, 0.1235f);
}

TEST_F(PlaneDlgTest, AChangedControlWithIdZeroOnAPlaneWithIdZeroGivesOne) {
    auto* d = new ParamDlg(doc);
    // With both ids 0 the combined word would be 0, the same as no change; the dialog answers 1
    // instead.
    d->general->SetId(0);
    d->BindLong(&p.lines, d->lines, "%ld");
    EXPECT_EQ(Run(d, [](ParamDlg* d) {
                  d->lines->TypeText("5");
                  d->okButton->Click();
              }),
              1);
}

TEST_F(PlaneDlgTest, AStringNotInTheListSelectsTheFirstItem) {
    p.axis = "Elevation";
    ParamDlg* d = Build();
    EXPECT_EQ(d->axis->GetSelectPosition(), 0);
    // The word stays 0 because the selection did not move, but the string is still replaced. A
    // result of 0 thus does not prove that the caller's values are as before.
    EXPECT_EQ(Run(d, [](ParamDlg* d) { d->okButton->Click(); }), 0);
    EXPECT_EQ(p.axis, RWCString("FID"));   // the selected item's text, changed or not
}

TEST_F(PlaneDlgTest, PlanesCascadeFromTheFirstToTheLastSlot) {
    auto* d = new ParamDlg(doc);
    auto* third = d->MakePlane(CRect(60, 60, 480, 360), "Third", "3");
    auto* fourth = d->MakePlane(CRect(80, 40, 500, 340), "Fourth", "4");
    d->AddPlane(third);
    d->AddPlane(fourth);
    // Set again now that there are four planes, since the steps depend on their number.
    d->SetLayout(CPoint(20, 100), CPoint(100, 20));
    Run(d, [&](ParamDlg* d) {
        // The three steps share a distance of 80 each way; 80 / 3 is cut to 26, so the last slot
        // is (98, 22) and not (100, 20).
        EXPECT_EQ(d->GetPositions(), (std::vector<CPoint>{{20, 100}, {46, 74}, {72, 48}, {98, 22}}));
        EXPECT_EQ(d->GetCurrentPlane(), d->general);   // plane 0 in front
        // The current plane takes the last slot and is the last subview, which puts it in front of
        // the others.
        EXPECT_EQ(d->general->GetFrame().GetTopLeft(), CPoint(98, 22));
        EXPECT_EQ(d->GetSubviews().back(), d->general);
        // Controls of the planes behind are not displayed where the front plane covers them.
        EXPECT_TRUE(d->showDisplay->IsOccluded());
        EXPECT_FALSE(d->name->IsOccluded());

        d->NextPlane();   // the plane after the current one in the cycle
        EXPECT_EQ(d->GetCurrentPlane(), d->display);
        d->PreviousPlane();
        EXPECT_EQ(d->GetCurrentPlane(), d->general);
        // Before plane 0 comes the last one, so this wraps to the fourth plane, and the next step
        // wraps back.
        d->PreviousPlane();
        EXPECT_EQ(d->GetCurrentPlane(), fourth);
        d->NextPlane();
        EXPECT_EQ(d->GetCurrentPlane(), d->general);
        d->ShowPlaneIndex(7);   // no such plane: nothing moves
        EXPECT_EQ(d->GetCurrentPlane(), d->general);
        d->okButton->Click();
    });
}

TEST_F(PlaneDlgTest, ClickingThePartOfAPlaneBehindBringsItToTheFront) {
    ParamDlg* d = Build();
    Run(
        d,
        [](ParamDlg* d) {
            EXPECT_EQ(d->GetCurrentPlane(), d->display);   // started with plane 1
            pp::test::Click(d->titles[0]);                  // the title of "General"
            EXPECT_EQ(d->GetCurrentPlane(), d->general);
            // The point must lie where the front plane does not cover this one. With two planes
            // the rear slot is at (20, 100) and the front one at (100, 20), so x = 3 is at 23 in
            // the dialog, left of the front plane.
            pp::test::Click(d->display, CPoint(3, 150));   // the plane itself
            EXPECT_EQ(d->GetCurrentPlane(), d->display);
            // Only the two clicks are logged; starting on plane 1 did not call the hook.
            EXPECT_EQ(d->log, (std::vector<std::string>{"plane general 49", "plane display 49"}));
            d->okButton->Click();
        },
        1);
}

TEST_F(PlaneDlgTest, ControlCommandsGoToTheHookOfTheirKind) {
    ParamDlg* d = Build();
    d->gain->SetTextCommand(31);
    d->showDisplay->SetSelectCommand(32);
    d->axis->SetCommand(33);
    Run(
        d,
        [](ParamDlg* d) {
            // Drops anything logged while the dialog opened, so that the comparison covers only
            // the four actions below.
            d->log.clear();
            d->gain->TypeText("3");
            d->showDisplay->Click();
            d->axis->ChooseItem(1);
            pp::test::Click(d->titles[0]);
            // The entries follow the order of the actions, one each, and the click on a title goes
            // to the plane hook instead of a control hook.
            EXPECT_EQ(d->log,
                      (std::vector<std::string>{"edit 31", "check 32", "list 33", "plane general 49"}));
            d->okButton->Click();
        },
        1);
}

TEST_F(PlaneDlgTest, Screenshot) {
    ParamDlg* d = Build();
    Run(d, [](ParamDlg* d) {
        pp::test::Pump(2);
        const auto path = kst::test::OutputDir() / "plane_dialog.png";
        EXPECT_TRUE(pp::test::GrabToPng(d, path.string()));
        // A picture of a drawn dialog is larger than this; a nearly empty file would fail here.
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
        d->cancelButton->Click();
    });
}
