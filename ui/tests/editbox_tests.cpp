/*
 * Drives xEditBox and xCheckEditBox through simulated focus, typing and clicks, and checks what
 * they show, store and announce. A box reports along two paths: Listener, added as a dependent,
 * receives events with a value, and Panel, on which the box sits, receives commands. Both append
 * to one Log in the fixture, so the expected lists also fix the order between the two paths. A
 * test that reads the log calls Watch before it acts, and clears the log between steps.
 */
#include "ui/xEditBox.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

#include <string>
#include <vector>

using pp::test::AppFixture;
using xvt::Gravity;

namespace {

// Logs the events the box announces and the commands it passes on.
struct Log {
    std::vector<std::string> lines;
};

class Listener : public CNotifier {
public:
    explicit Listener(Log* log) : log_(log) {}
    // Writes the event number and the value's text as one line. The value is dereferenced
    // unchecked, so the listener needs events that carry one.
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        log_->lines.push_back("event " + std::to_string(event) + " " + std::string(v->ToString().data()));
        return TRUE;
    }
    Log* log_;
};

class Panel : public CSubview {
public:
    Panel(CSubview* e, const CRect& r, Log* log) : CSubview(e, r), log_(log) {}
    // Adds " box" when the command's data pointer is the watched box. Watch has to run first: box
    // starts as null, and a command without data would match that.
    BOOLEAN DoCommand(long c, void* d) override {
        log_->lines.push_back("command " + std::to_string(c) + (d == box ? " box" : ""));
        return TRUE;
    }
    Log* log_;
    void* box = nullptr;
};

struct EditBoxTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 220), "boxes");
    Log log;
    Panel* panel = new Panel(win, CRect(0, 0, 400, 200), &log);
    Listener listener{&log};

    // The window is closed in the body, while log, listener and fx still exist; the members are
    // destroyed after it.
    ~EditBoxTest() override {
        win->Close();
        pp::test::Pump();
    }
    // Points both paths at this box. A second call moves panel->box but leaves the listener on the
    // earlier box too, so each watched box needs its own RemoveDependent.
    void Watch(xEditBox* box) {
        box->AddDependent(&listener);
        panel->box = box;
    }
    // The user enters the field, types the text and leaves it.
    static void Edit(xEditBox* box, const char* text) {
        box->GetEdit()->FocusEvent(true);
        if (text) box->GetEdit()->TypeText(text);
        box->GetEdit()->FocusEvent(false);
    }
};

} // namespace

TEST_F(EditBoxTest, LeavingAFloatBoxSetsTheValueOnlyWhenTheNumberChanged) {
    auto* box = new xEditBox(panel, CRect(10, 10, 210, 33), 100, 0.5f, "Gain", "%g");
    Watch(box);
    EXPECT_EQ(box->GetEdit()->GetTitle(), RWCString("5.00e-01"));   // the default format at first
    EXPECT_EQ(box->GetLabel()->GetText(), RWCString("Gain"));
    EXPECT_EQ(box->GetEdit()->GetFrame(), CRect(100, 0, 200, 23));

    Edit(box, nullptr);   // left unchanged
    EXPECT_EQ(log.lines, (std::vector<std::string>{"event 9980 0.5", "command 9980", "event 9986 0.5",
                                                   "command 9986"}));
    log.lines.clear();
    Edit(box, "0.75");
    // Typing adds the 9982 pair, which still carries the old 0.5. On leaving, 0.75 differs from
    // the stored number, so event 10026 takes the place of event 9986, while the command stays
    // 9986.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"event 9980 0.5", "command 9980", "event 9982 0.5",
                                                   "command 9982", "event 10026 0.75", "command 9986"}));
    EXPECT_EQ(box->GetBoundValue()->ToFloat(), 0.75f);
    log.lines.clear();
    Edit(box, "7.5e-1");   // the same number written otherwise
    // Index 4 follows two lines for entering and two for typing, so it is the event of leaving.
    // "7.5e-1" reads as 0.75, equal to the stored value, so nothing is set and the typed spelling
    // stays.
    EXPECT_EQ(log.lines.at(4), "event 9986 0.75");
    EXPECT_EQ(box->GetEdit()->GetTitle(), RWCString("7.5e-1"));
    box->RemoveDependent(&listener);
}

TEST_F(EditBoxTest, LeavingAStringBoxSetsTheText) {
    auto* box = new xEditBox(panel, CRect(10, 10, 210, 56), 100, RWCString("old"), "Name", "", 1);
    Watch(box);
    EXPECT_EQ(box->GetEdit()->GetFrame(), CRect(0, 23, 200, 46));   // label above
    Edit(box, "new");
    EXPECT_EQ(log.lines.at(4), "event 10020 new");
    EXPECT_EQ(box->GetBoundValue()->ToString(), RWCString("new"));

    // An integer box announces the leave but keeps its value.
    auto* ibox = new xEditBox(panel, CRect(10, 60, 210, 83), 100, 12L, "Count", "");
    Watch(ibox);
    log.lines.clear();
    Edit(ibox, "13");
    EXPECT_EQ(log.lines.at(4), "event 9986 12");
    box->RemoveDependent(&listener);
    ibox->RemoveDependent(&listener);
}

TEST_F(EditBoxTest, NumbersAreReadAndShownOnlyInBoxesOfTheirKind) {
    auto* ibox = new xEditBox(panel, CRect(10, 10, 210, 33), 100, 5L, "n", "");
    auto* fbox = new xEditBox(panel, CRect(10, 40, 210, 63), 100, 1.5f, "x", "%10.4f");
    auto* sbox = new xEditBox(panel, CRect(10, 70, 210, 93), 100, RWCString("s"), "s", "", 0);

    int i = 99;
    // A refused read posts a note and leaves the variable alone, so i keeps 99. The next value,
    // 2147483647, is the largest int and is accepted.
    ibox->SetText("-2147483648");
    ibox->GetInt(&i);
    EXPECT_EQ(i, 99);
    ibox->SetText("2147483647");
    ibox->GetInt(&i);
    EXPECT_EQ(i, 2147483647);
    // The number at the start counts and the rest is ignored. GetFloat then reads the same text
    // from the long box without a note.
    ibox->SetText("12abc");
    long l = 0;
    ibox->GetLong(&l);
    EXPECT_EQ(l, 12);
    float f = 0;
    ibox->GetFloat(&f);
    EXPECT_EQ(f, 12.0f);
    fbox->GetInt(&i);
    sbox->GetFloat(&f);
    sbox->GetLong(&l);
    EXPECT_EQ(i, 2147483647);

    // A long box refuses a float and a string box refuses a long, each with a note, but a float
    // box takes a long.
    ibox->SetValue(2.5f);
    sbox->SetValue(3L);
    fbox->SetValue(3L);   // a whole number in the float box's format
    EXPECT_EQ(fbox->GetEdit()->GetTitle(), RWCString("    3.0000"));
    fbox->SetValue(0.25f, "%g");
    EXPECT_EQ(fbox->GetEdit()->GetTitle(), RWCString("0.25"));
    ibox->SetValue(7L, "%3ld");
    EXPECT_EQ(ibox->GetEdit()->GetTitle(), RWCString("  7"));

    EXPECT_EQ(xvt::seam::Texts(Gravity::Note),
              (std::vector<std::string>{"Value in long xEditBox box too large to be converted to integer.",
                                        "Attempt to get int from illegal xEditBox.",
                                        "Attempt to get float from illegal xEditBox.",
                                        "Attempt to get long from illegal xEditBox.",
                                        "Attempt to set illegal value, xEditBox.",
                                        "Attempt to set illegal value, xEditBox."}));

    // Values announced by a model are shown.
    CTdiStringValue text("shown");
    sbox->DoUpdateModel(0, kStringValueEvent, &text);
    EXPECT_EQ(sbox->GetEdit()->GetTitle(), RWCString("shown"));
    CTdiFloatValue number(0.5);
    fbox->DoUpdateModel(0, kFloatShowEvent, &number);
    // The ten-wide format would give "    0.5000"; "0.5" shows that it has not come back since
    // SetValue was passed "%g".
    EXPECT_EQ(fbox->GetEdit()->GetTitle(), RWCString("0.5"));
}

TEST_F(EditBoxTest, CheckBoxPutsItsStoredValueAndCanBeProtected) {
    auto* box = new xCheckEditBox(panel, CRect(10, 10, 233, 33), 100, 1.0f, 0, "Limit", "%g");
    Watch(box);
    EXPECT_EQ(box->GetFrame(), CRect(10, 10, 233, 33));
    // The box is 223 wide: the field ends at 200, a gap of 4 follows, and the check box runs from
    // 204 to 223.
    EXPECT_EQ(box->GetCheckBox()->GetFrame(), CRect(204, 0, 223, 23));
    EXPECT_EQ(box->GetEdit()->GetFrame(), CRect(100, 0, 200, 23));
    EXPECT_EQ(box->IsChecked(), 0);

    box->GetCheckBox()->Click();   // no checked value yet: the field stays
    EXPECT_EQ(box->GetEdit()->GetTitle(), RWCString("1.00e+00"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"event 10028 1", "command 10028 box"}));
    box->SetCheckedValue(-32767.0f);
    box->SetUncheckedValue(2.0f);
    log.lines.clear();
    // The first click left the box checked, so this one unchecks it and puts 2; the next checks it
    // again and puts -32767. Both appear in "%g", no longer in the default format.
    box->GetCheckBox()->Click();
    EXPECT_EQ(box->GetEdit()->GetTitle(), RWCString("2"));
    box->GetCheckBox()->Click();
    EXPECT_EQ(box->GetEdit()->GetTitle(), RWCString("-32767"));
    // The trailing 1 is the event's value and is the same both ways; the event number tells them
    // apart, 10029 for unchecking and 10028 for checking.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"event 10029 1", "command 10029 box", "event 10028 1",
                                                   "command 10028 box"}));
    EXPECT_EQ(box->IsChecked(), 1);

    box->SetProtected(1);
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_FALSE(box->GetEdit()->IsEnabled());
    EXPECT_FALSE(box->GetCheckBox()->IsVisible());
    box->Enable();   // stays disabled while protected
    EXPECT_FALSE(box->IsEnabled());
    box->Hide();
    box->Show();
    EXPECT_TRUE(box->IsVisible());
    EXPECT_FALSE(box->GetCheckBox()->IsVisible());
    box->SetProtected(0);
    EXPECT_TRUE(box->IsEnabled());
    EXPECT_TRUE(box->GetEdit()->IsEnabled());
    EXPECT_TRUE(box->GetCheckBox()->IsVisible());

    CTdiBooleanValue off(FALSE);
    box->DoUpdateModel(0, kUncheckedEvent, &off);
    EXPECT_EQ(box->IsChecked(), 0);
    box->RemoveDependent(&listener);
}
