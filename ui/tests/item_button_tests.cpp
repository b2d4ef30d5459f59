// Item state, hover rectangle and the program's button.
#include "powerpp/native.h"
#include "powerpp/testkit.h"
#include "ui/xAppWin.h"
#include "ui/xDocument.h"
#include "ui/xButton.h"
#include "ui/xItemState.h"

#include "testsupport.h"

#include <gmock/gmock.h>

using pp::test::AppFixture;
using testing::ElementsAre;
using Op = xvt::test::DrawOp;

namespace {

// The attribute comes back as an integer and has to be cast to a window handle.
WINDOW Task() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

// Turns the toolkit's points into pairs, horizontal first, which the matchers can compare.
std::vector<std::pair<int, int>> Points(const Op& op) {
    std::vector<std::pair<int, int>> r;
    for (PNT p : op.pts) r.emplace_back(p.h, p.v);
    return r;
}

// A window that keeps the commands its views send.
struct RecWin : xDataWin {
    RecWin(CDocument* d, const CRect& r) : xDataWin(d, r, "Buttons", WSF_DECORATED, W_DOC, 9001, Task()) {}
    std::vector<std::pair<long, void*>> got;
    // Command 1000 and those from 30000 up are kept and stop here; the others go on to the base
    // class, so the window behaves as usual. The data pointer is stored as it came, for comparing
    // addresses.
    BOOLEAN DoCommand(long c, void* data) override {
        if (c == 1000 || c >= 30000) {
            got.emplace_back(c, data);
            return TRUE;
        }
        return xDataWin::DoCommand(c, data);
    }
};

// Fixture for buttons in a recording window. The balloon flag is shared by the whole class, so it
// is cleared before and after each test, or one test would change the next.
struct ButtonTest : testing::Test {
    AppFixture fx;
    xDocument* doc = new xDocument(fx.app(), 700);
    RecWin* win = new RecWin(doc, CRect(10, 10, 410, 210));
    std::vector<Op> ops;
    void SetUp() override { *xButton::GetBalloonHelpFlag() = 0; }
    void TearDown() override {
        // The window records into a member of this fixture, so recording has to stop before the
        // fixture is destroyed.
        xvt::test::StopRecording(win->GetXVTWindow());
        *xButton::GetBalloonHelpFlag() = 0;
    }
    void Record() { xvt::test::StartRecording(win->GetXVTWindow(), &ops); }
    std::vector<Op> Polylines() const {
        std::vector<Op> r;
        for (auto& o : ops)
            if (o.kind == Op::Polyline) r.push_back(o);
        return r;
    }
};

} // namespace

TEST_F(ButtonTest, StateFrameIsDrawnThroughTheTruncatedCornersInBlueOrBlack) {
    xItemState s;
    s.SetState(1);   // no window: stored, nothing drawn
    EXPECT_EQ(s.GetState(), 1);
    // The corners are truncated, not rounded: 10.7 becomes 10 and 50.9 becomes 50. Right and
    // bottom lie outside the rectangle, so the frame runs through 49 and 39, and a fifth point
    // closes it.
    s.SetGeometry(CRect(10.7f, 20.2f, 50.9f, 40.5f));
    s.SetWindow(win->GetXVTWindow());
    Record();
    // The state is already 1, but setting it again with a window present still draws.
    s.SetState(1);
    xItemState copy;
    // Assignment takes over the rectangle and the window, which is why the second frame has the
    // same points.
    copy = s;   // the copy draws into the same window
    copy.SetState(0);
    auto lines = Polylines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(Points(lines[0]), ElementsAre(std::pair{10, 20}, std::pair{49, 20}, std::pair{49, 39},
                                              std::pair{10, 39}, std::pair{10, 20}));
    EXPECT_EQ(lines[0].pen.color, COLOR_BLUE);
    EXPECT_EQ(lines[0].pen.width, 1);
    EXPECT_EQ(lines[1].pen.color, COLOR_BLACK);
    EXPECT_EQ(Points(lines[1]), Points(lines[0]));
}

TEST_F(ButtonTest, StateRectSwitchesOnOnceUnderTheMouse) {
    auto* r = new xStateRect(win, CRect(20, 20, 80, 60));
    // The frame is drawn into the window, so the geometry must be in window coordinates and not in
    // those of the parent or the view.
    r->GetItemState().SetGeometry(r->GetGlobalFrame());
    Record();
    pp::test::MouseMove(r, CPoint(5, 5));
    pp::test::MouseMove(r, CPoint(6, 6));
    EXPECT_EQ(r->GetItemState().GetState(), 1);
    // The second move stays inside and finds the state already on, so no second frame is drawn.
    EXPECT_EQ(Polylines().size(), 1u);
}

TEST_F(ButtonTest, TitleWithALineBreakGetsAMultiLineTitleView) {
    auto* one = new xButton(win, CRect(10, 10, 110, 40));
    one->SetTitle("Basis Func");
    one->BuildTitleView("Basis Func");
    auto* two = new xButton(win, CRect(10, 50, 110, 90));
    two->BuildTitleView("Basis\nFunc");
    EXPECT_NE(dynamic_cast<CText*>(one->FindById()), nullptr);
    EXPECT_NE(dynamic_cast<NTextEdit*>(two->FindById()), nullptr);
    EXPECT_FALSE(two->FindById()->IsEnabled());   // the mouse goes to the button
    EXPECT_EQ(two->GetSubviews().size(), 1u);     // the old title view went
    // The title view lies 2 pixels inside the 100 x 30 button, in the button's own coordinates.
    EXPECT_EQ(one->FindById()->GetFrame(), CRect(2, 2, 98, 28));
}

TEST_F(ButtonTest, EnteringShowsPromptAndHighlightAndBalloonOnlyWhenAsked) {
    auto* b = new xButton(win, CPoint(20, 20), "Deconv.");
    b->GetState()->SetDescription("Fits every decay to time constants");
    pp::test::MouseMove(b, CPoint(5, 5));
    ASSERT_FALSE(win->got.empty());
    EXPECT_EQ(win->got[0].first, 1000);
    // The prompt command carries the button's item state, and on leaving a null pointer, which
    // tells the window to clear the prompt.
    EXPECT_EQ(win->got[0].second, b->GetState());
    EXPECT_EQ(b->GetState()->GetState(), 1);
    EXPECT_EQ(xvt_win_get_cursor(win->GetXVTWindow()), CURSOR_HOT);
    EXPECT_EQ(b->GetTip(), nullptr);   // balloon help is off
    pp::test::MouseMove(win, CPoint(300, 150));
    EXPECT_EQ(win->got.back().first, 1000);
    EXPECT_EQ(win->got.back().second, nullptr);
    EXPECT_EQ(xvt_win_get_cursor(win->GetXVTWindow()), CURSOR_ARROW);

    *xButton::GetBalloonHelpFlag() = 1;
    // The flag is read on entering, so it had to be set before this move.
    pp::test::MouseMove(b, CPoint(5, 5));
    ASSERT_NE(b->GetTip(), nullptr);
    EXPECT_TRUE(b->GetTip()->IsVisible());
    // One millisecond short of the limit the balloon must still be there.
    pp::test::Advance(2999);
    EXPECT_TRUE(b->GetTip()->IsVisible());
    pp::test::Advance(1);
    EXPECT_FALSE(b->GetTip()->IsVisible());   // gone after 3000 ms, with highlight and prompt
    EXPECT_EQ(win->got.back().second, nullptr);
    EXPECT_EQ(xButton::GetTipTimer(), 0);
}

TEST_F(ButtonTest, NoBalloonWithoutDescriptionOrWhenDisabled) {
    *xButton::GetBalloonHelpFlag() = 1;
    auto* quiet = new xButton(win, CPoint(20, 20), "Quiet");
    auto* off = new xButton(win, CPoint(20, 60), "Off");
    off->GetState()->SetDescription("never shown");
    // Looks disabled but still reacts to the mouse: it sends its prompt and is highlighted, and
    // just the balloon is held back.
    off->SetEnabledLook(FALSE, FALSE);
    pp::test::MouseMove(quiet, CPoint(3, 3));
    EXPECT_EQ(quiet->GetTip(), nullptr);
    pp::test::MouseMove(off, CPoint(3, 3));
    EXPECT_EQ(off->GetTip(), nullptr);
    EXPECT_EQ(win->got.back().second, off->GetState());   // the prompt still shows
    EXPECT_EQ(off->GetState()->GetState(), 1);
}

TEST_F(ButtonTest, ReleaseInsideTogglesAndSendsReleaseOutsideDoesNothing) {
    auto* b = new xButton(win, CRect(20, 20, 100, 50));
    b->SetTogglable(TRUE);
    b->SetCommand(30001);
    pp::test::MouseDown(b, CPoint(5, 5));
    // The button is 80 pixels wide, so x = 200 is outside. The press is abandoned, with no toggle
    // and no command.
    pp::test::MouseUp(b, CPoint(200, 5));   // outside
    EXPECT_EQ(b->GetToggleState(), 0);
    EXPECT_TRUE(win->got.empty() || win->got.back().first != 30001);
    pp::test::Click(b);
    EXPECT_EQ(b->GetToggleState(), 1);
    EXPECT_EQ(win->got.back().first, 30001);
    EXPECT_EQ(win->got.back().second, b);
    b->SetCommand(NULLcmd);
    std::size_t before = win->got.size();
    pp::test::Click(b);
    EXPECT_EQ(b->GetToggleState(), 0);   // toggled back, but nothing sent
    // Prompts from the mouse entering may still arrive, so the test rules out other commands and
    // not all of them.
    for (std::size_t i = before; i < win->got.size(); ++i) EXPECT_EQ(win->got[i].first, 1000);
}

TEST_F(ButtonTest, TogglableButtonTellsItsModel) {
    struct Model : CNotifier {
        std::vector<std::pair<long, BOOLEAN>> got;
        BOOLEAN DoUpdateModel(long ctl, long ev, CTdiValue* v) override {
            got.emplace_back(ev, v->ToBoolean());
            EXPECT_EQ(ctl, 0);
            return TRUE;
        }
    } model;
    auto* b = new xButton(win, CRect(20, 20, 100, 50));
    b->SetTogglable(TRUE);
    // The connection makes the model a dependent of the button, which then reports each toggle as
    // event 20001 with the new state.
    CTdiConnection c(b, &model);
    pp::test::Click(b);
    pp::test::Click(b);
    EXPECT_THAT(model.got, ElementsAre(std::pair{20001L, TRUE}, std::pair{20001L, FALSE}));
    // The button belongs to the window and outlives this local model, so the model is taken off
    // before it is destroyed.
    b->RemoveDependent(&model);
}

TEST_F(ButtonTest, EnableUpdatesFromTheModelOnly) {
    auto* b = new xButton(win, CPoint(20, 20), "Run");
    CTdiBooleanValue no(FALSE);
    EXPECT_TRUE(b->DoUpdateModel(0, 1215, &no));
    EXPECT_FALSE(b->IsEnabled());
    EXPECT_EQ(b->FindById()->GetEnvironment()->GetForegroundColor(), COLOR_GRAY);
    // The same value again must leave the button disabled: the value is set, not toggled.
    b->DoUpdateModel(0, 1215, &no);
    EXPECT_FALSE(b->IsEnabled());
    CTdiBooleanValue yes(TRUE);
    // FALSE tells the sender that the update was not handled.
    EXPECT_FALSE(b->DoUpdateModel(3, 1215, &yes));   // another controller: ignored
    EXPECT_FALSE(b->IsEnabled());
    b->DoUpdateModel(0, 1215, &yes);
    EXPECT_TRUE(b->IsEnabled());
}

TEST_F(ButtonTest, BalloonNearTheRightEdgeOpensLeftOfTheButton) {
    *xButton::GetBalloonHelpFlag() = 1;
    auto* right = new xButton(win, CRect(330, 20, 390, 44));
    right->GetState()->SetDescription("Runs the active processes");
    auto* left = new xButton(win, CRect(10, 60, 70, 84));
    left->GetState()->SetDescription("Edits");
    right->ShowTip();
    left->ShowTip();
    float w = right->GetTipFrame().Width() - 2;
    // The w cancels out: 330 - (w + 3) + w + 2 = 329, so the balloon ends just left of the button
    // whatever its text.
    EXPECT_EQ(right->GetTipFrame().right, 330 - (w + 3) + w + 2);
    EXPECT_EQ(right->GetTipFrame().top, 20);
    // There is room on this side, so the balloon starts 3 pixels right of the button's edge at 70.
    EXPECT_EQ(left->GetTipFrame().left, 73);
    // One shared timer: showing the second took it over.
    EXPECT_NE(xButton::GetTipTimer(), 0);
    EXPECT_EQ(win->GetSelectedView(), left);
}

TEST_F(ButtonTest, OwnBalloonFlagIsCopiedSharedOneIsShared) {
    auto* a = new xButton(win, CRect(10, 10, 60, 30));
    xButton copyShared(*a);
    EXPECT_EQ(copyShared.GetBalloonSwitch(), xButton::GetBalloonHelpFlag());
    // From here on the button has a switch of its own and no longer follows the shared flag.
    a->SetValue(1);
    xButton copyOwn(*a);
    EXPECT_NE(copyOwn.GetBalloonSwitch(), a->GetBalloonSwitch());
    EXPECT_EQ(*copyOwn.GetBalloonSwitch(), 1);
    // Self-assignment must not release the button's own switch before reading it.
    copyOwn = copyOwn;
    EXPECT_EQ(*copyOwn.GetBalloonSwitch(), 1);
}
