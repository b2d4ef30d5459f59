/*
 * Checks the window layer and the toolkit calls under it without a display loop: command routing,
 * mouse and timer delivery, modal windows, model values, glue, drawing, menus, native controls,
 * clipboard, help and printing. The logging subclasses of application, document and view write a
 * line for what reaches them and mostly hand commands on to their base class, so the order of the
 * lines shows the route taken. They all write through one global pointer, which the shared test
 * fixture aims at its own vector for the length of a test. Tests that need windows first build an
 * application fixture, then a document, a window and views, and feed in synthetic events. Pending
 * work and timers move only when a test pumps events or advances the virtual clock.
 */
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "xvt/xvt_cb.h"
#include "xvt/xvt_help.h"
#include "xvt/xvt_print.h"

#include "testsupport.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

using pp::test::AppFixture;
using testing::ElementsAre;

namespace {

// Null outside a LayerTest, so the logging classes can run without a log. It points into the
// running fixture and does not own the vector.
std::vector<std::string>* gLog = nullptr;
void Log(const std::string& s) {
    if (gLog) gLog->push_back(s);
}

// Logs before calling the base class, so the application's line comes ahead of anything the base
// call sets off. In the routing test it is the last stop of a climbing command.
class LogApp : public CApplication {
public:
    BOOLEAN DoCommand(long c, void* d) override {
        Log("app " + std::to_string(c));
        return CApplication::DoCommand(c, d);
    }
    BOOLEAN DoMenuCommand(long t, BOOLEAN s, BOOLEAN c) override {
        Log("app menu " + std::to_string(t));
        return CApplication::DoMenuCommand(t, s, c);
    }
};

// Marks the document's place in the command route. The base call must stay, since it is what
// carries the command on to the application.
class LogDoc : public CDocument {
public:
    using CDocument::CDocument;
    BOOLEAN DoCommand(long c, void* d) override {
        Log("doc " + std::to_string(c));
        return CDocument::DoCommand(c, d);
    }
};

// A view that logs under its own name, so nested views can be told apart. The mouse handlers do
// not call the base class, so an event ends at the view that got it. Points are logged in the
// view's own coordinates, cut to whole numbers.
class LogView : public CSubview {
public:
    LogView(CSubview* e, const CRect& r, const char* name) : CSubview(e, r), name_(name) {}
    void MouseDown(const CPoint& p, short, BOOLEAN, BOOLEAN) override {
        Log(name_ + " down " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    void MouseMove(const CPoint& p, short, BOOLEAN, BOOLEAN) override {
        Log(name_ + " move " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    void MouseUp(const CPoint& p, short, BOOLEAN, BOOLEAN) override {
        Log(name_ + " up " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    BOOLEAN DoCommand(long c, void* d) override {
        // Enter and leave notices carry a record naming the view concerned, which need not be the
        // receiver: with the pointer trapped, "a enter b" means a was told about b. A view of
        // another class is logged as "?". Returning here keeps the notice from climbing and being
        // logged again by the enclosing views.
        if (c == ENTERcmd || c == LEAVEcmd) {
            auto* r = static_cast<CEnterLeaveRecord*>(d);
            auto* lv = dynamic_cast<LogView*>(r->view);
            Log(name_ + (c == ENTERcmd ? " enter " : " leave ") + (lv ? lv->name_ : std::string("?")));
            return TRUE;
        }
        Log(name_ + " " + std::to_string(c));
        return CSubview::DoCommand(c, d);
    }
    // Timers reach a view by way of its window, which passes them to the selected view, so a test
    // has to call SetSelectedView first.
    void DoTimer(long id) override { Log(name_ + " timer " + std::to_string(id)); }
    std::string name_;
};

// Opens the log for one test. The locals of a test body, the application fixture among them, are
// destroyed before this object, so lines logged while windows close still find a living vector.
// The destructor then clears the pointer before the vector goes.
struct LayerTest : testing::Test {
    std::vector<std::string> log;
    LayerTest() { gLog = &log; }
    ~LayerTest() override { gLog = nullptr; }
};

} // namespace

TEST_F(LayerTest, CommandsClimbFromViewToApplicationAndNullCommandStops) {
    AppFixture fx(new LogApp);
    auto* doc = new LogDoc(fx.app(), 7);
    auto* w = new CWindow(doc, CRect(10, 10, 310, 210), "Routing");
    auto* outer = new LogView(w, CRect(10, 10, 200, 150), "outer");
    auto* inner = new LogView(outer, CRect(5, 5, 50, 50), "inner");
    inner->DoCommand(4711, nullptr);
    // The window is a plain CWindow and adds no line of its own, hence the step from "outer"
    // straight to "doc".
    EXPECT_THAT(log, ElementsAre("inner 4711", "outer 4711", "doc 4711", "app 4711"));
    log.clear();
    inner->DoCommand(NULLcmd, nullptr);
    EXPECT_THAT(log, ElementsAre("inner 20003"));   // the library drops it at once
    log.clear();
    pp::test::MenuCommand(w, 32026);
    // The menu command is given to the window yet arrives through DoMenuCommand, not DoCommand, so
    // neither the document nor the application logs an ordinary command.
    EXPECT_THAT(log, ElementsAre("app menu 32026"));
    EXPECT_EQ(fx.app()->FindDocument(7), doc);
    EXPECT_EQ(doc->FindWindow(0), w);
}

// View b covers 30 to 70 in window coordinates (10 + 20 to 10 + 60), and "off" covers 70 to 100.
// The hidden view fills b completely, so finding b at 35,35 shows that hidden views are passed
// over.
TEST_F(LayerTest, MouseHitsTheDeepestEnabledVisibleViewInLocalCoordinates) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(0, 0, 300, 200), "Hits");
    auto* a = new LogView(w, CRect(10, 10, 110, 110), "a");
    auto* b = new LogView(a, CRect(20, 20, 60, 60), "b");
    auto* hidden = new LogView(b, CRect(0, 0, 40, 40), "hidden");
    hidden->DoHide();
    auto* off = new LogView(a, CRect(60, 60, 90, 90), "off");
    off->DoDisable();

    EXPECT_EQ(w->FindDeepSubview(CPoint(35, 35)), b);
    EXPECT_EQ(w->FindDeepSubview(CPoint(75, 75)), a);   // disabled views are transparent
    EXPECT_EQ(w->FindDeepSubview(CPoint(250, 150)), w);
    // Sent as raw window coordinates and without a move beforehand: the button press alone must
    // bring the enter notice. 35,37 less b's corner at 30,30 gives 5,7, and 75,75 less a's corner
    // at 10,10 gives 65,65.
    xvt::test::Mouse(w->GetXVTWindow(), E_MOUSE_DOWN, 35, 37);
    xvt::test::Mouse(w->GetXVTWindow(), E_MOUSE_DOWN, 75, 75);
    EXPECT_THAT(log, ElementsAre("b enter b", "b down 5,7", "b leave b", "a enter a", "a down 65,65"));
}

TEST_F(LayerTest, TrappedPointerTakesMovesAndEnterLeaveNotices) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(0, 0, 300, 200), "Trap");
    auto* a = new LogView(w, CRect(0, 0, 100, 100), "a");
    auto* b = new LogView(w, CRect(100, 0, 200, 100), "b");
    (void)b;
    // Puts the pointer inside a before the trap is set, so that the later move to b has a view to
    // leave.
    pp::test::MouseMove(a, CPoint(10, 10));
    w->TrapPointer(a);
    log.clear();
    pp::test::MouseMove(w, CPoint(150, 50));
    pp::test::MouseUp(w, CPoint(160, 50));
    // At 150,50 the pointer is over b, but a holds the trap and receives everything, in its own
    // coordinates even outside its frame. Since a starts at the window's corner, the numbers equal
    // the window's.
    EXPECT_THAT(log, ElementsAre("a leave a", "a enter b", "a move 150,50", "a up 160,50"));
    w->ReleasePointer();
    log.clear();
    pp::test::MouseMove(w, CPoint(170, 50));
    // No enter notice comes with this move, because b was already recorded as entered while a held
    // the trap. 170 less b's left edge at 100 gives 70.
    EXPECT_THAT(log, ElementsAre("b move 70,50"));
}

TEST_F(LayerTest, ModalWindowRunsItsScriptAndReturnsWhenClosed) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    pp::test::ModalScript script;
    bool innerRan = false;
    // Runs inside the modal loop of "Outer". DoModal on the inner window returns only after the
    // second rule has closed it, so innerRan is read after the nested loop has ended. Without the
    // Close of w at the end, the outer loop would have nothing to finish it.
    script.WhenTitle("Outer", [&](CWindow* w) {
        auto* inner = new CWindow(doc, CRect(20, 20, 120, 80), "Inner", WSF_DECORATED, W_MODAL);
        inner->DoModal();   // nested loop inside the outer one
        innerRan = inner->IsClosed();
        w->Close();
    });
    script.WhenTitle("Inner", [](CWindow* w) { w->Close(); });
    auto* outer = new CWindow(doc, CRect(10, 10, 210, 110), "Outer", WSF_DECORATED, W_MODAL);
    outer->DoModal();
    // The window is asked after its own Close, so the object has to outlive closing. The
    // document's count drops to 0 all the same.
    EXPECT_TRUE(outer->IsClosed());
    EXPECT_TRUE(innerRan);
    EXPECT_EQ(script.Ran(), 2);
    EXPECT_EQ(doc->GetNumWindows(), 0);
}

// With no ModalScript in place there is nobody to answer, and DoModal throws instead of hanging
// the test run. A script that merely lacks a matching rule behaves differently: it closes the
// window and counts it.
TEST_F(LayerTest, UnscriptedModalWindowFailsInTests) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(10, 10, 210, 110), "Lonely", WSF_DECORATED, W_MODAL);
    EXPECT_THROW(w->DoModal(), xvt::seam::UnansweredDialog);
}

TEST_F(LayerTest, TimersFireOnTheVirtualClockUntilDestroyed) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(0, 0, 100, 100), "Timers");
    auto* v = new LogView(w, CRect(0, 0, 10, 10), "v");
    w->SetSelectedView(v);
    // The timer repeats until destroyed. Nothing fires at 2999 ms, the first firing comes at 3000,
    // and the step of 6000 brings those at 6000 and 9000, three in all. The last 10000 ms would
    // add three more had the timer survived.
    long id = xvt_timer_create(w->GetXVTWindow(), 3000);
    pp::test::Advance(2999);
    EXPECT_TRUE(log.empty());
    pp::test::Advance(1);
    pp::test::Advance(6000);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "v timer " + std::to_string(id));
    xvt_timer_destroy(id);
    pp::test::Advance(10000);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(LayerTest, ProcessingPendingEventsCanWaitForATimerOnTheVirtualClock) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    struct Closer : CWindow {
        using CWindow::CWindow;
        void DoTimer(long) override { Close(); }
    };
    auto* w = new Closer(doc, CRect(0, 0, 100, 100), "Waits");
    xvt_timer_create(w->GetXVTWindow(), 500);
    // Each pass over the pending events now moves the virtual clock by 100 ms, so code that loops
    // until a timer fires can finish: 500 / 100 = 5 passes. The limit of 100 passes keeps a
    // failure from looping forever.
    xvt::test::SetAdvancePerPass(100);
    int passes = 0;
    while (doc->GetNumWindows() > 0 && passes < 100) {
        xvt_app_process_pending_events();
        ++passes;
    }
    EXPECT_EQ(passes, 5);
}

TEST_F(LayerTest, NotifierTellsDependantsInOrderAndSurvivesRemovalDuringNotice) {
    // Logs the control, the event and the value as text, then may take itself off the list in the
    // middle of the notice. A dependant with leave set needs source set too, as it is used without
    // a null check.
    struct Dep : CNotifier {
        std::string name;
        CNotifier* source = nullptr;
        bool leave = false;
        BOOLEAN DoUpdateModel(long ctl, long ev, CTdiValue* v) override {
            Log(name + " " + std::to_string(ctl) + " " + std::to_string(ev) + " " + v->ToString().data());
            if (leave) source->RemoveDependent(this);
            return TRUE;
        }
    };
    CNotifier model;
    Dep a, b, c;
    a.name = "a";
    b.name = "b";
    c.name = "c";
    b.source = &model;
    b.leave = true;
    // Connections enter the dependants in the order a, b, c, which is the order of notice. Being
    // declared last they are destroyed first, while the model and the dependants still exist.
    CTdiConnection ca(&model, &a), cb(&model, &b), cc(&model, &c);
    CTdiIntegerValue v(42, &model, 10020);
    model.TdiNotify(10020, &v);
    model.TdiNotify(10026, &v);
    // Leaving during the first notice must not make the loop skip c, which follows b in the list.
    // The second notice then reaches only a and c.
    EXPECT_THAT(log, ElementsAre("a 0 10020 42", "b 0 10020 42", "c 0 10020 42", "a 0 10026 42", "c 0 10026 42"));
    {
        Dep gone;
        gone.name = "gone";
        model.AddDependent(&gone);
    }
    EXPECT_EQ(model.GetDependents().size(), 2u);   // a dependant that dies leaves the list
}

TEST(TdiValues, ConvertFromAndToText) {
    struct Case {
        CTdiValue* value;
        const char* text;
        bool accepted;
        const char* after;
    };
    CTdiIntegerValue i(5);
    CTdiFloatValue f(1.5);
    CTdiBooleanValue b(FALSE);
    CTdiStringValue s("x");
    // The rows share their values and run in order, so each refused text is checked against what
    // the row before it left: after "12", both "1.5" and "abc" must leave the integer at 12. A row
    // moved elsewhere would need a new expected text.
    Case cases[] = {
        {&i, "12", true, "12"}, {&i, "1.5", false, "12"}, {&i, "abc", false, "12"},
        {&f, " 2.25 ", true, "2.25"}, {&f, "2.2x", false, "2.25"},
        {&b, "true", true, "1"}, {&b, "maybe", false, "1"},
        {&s, "any text", true, "any text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value->FromString(c.text) != 0, c.accepted) << c.text;
        EXPECT_EQ(std::string(c.value->ToString().data()), c.after) << c.text;
    }
    BOOLEAN out = FALSE;
    // The return value says whether the text can be read as a boolean, and the answer itself comes
    // back through the argument. "0" is readable and false, while "maybe" is not readable at all.
    EXPECT_TRUE(CTdiStringValue("0").GetBoolean(out));
    EXPECT_FALSE(out);
    EXPECT_FALSE(CTdiStringValue("maybe").GetBoolean(out));
    CTdiListValue list;
    list.Append(new CTdiIntegerValue(1));
    list.Append(new CTdiStringValue("two"));
    CTdiListValue copy(list);
    // Reading goes through a cursor kept in the list: Reset puts it at the start, each Next steps
    // on, and a null pointer marks the end.
    copy.Reset();
    EXPECT_EQ(copy.Next()->ToLong(), 1);
    EXPECT_EQ(std::string(copy.Next()->ToString().data()), "two");
    EXPECT_EQ(copy.Next(), nullptr);
}

TEST(TdiValues, ObjectValueAnswersOnlyForTheKindItCarries) {
    // Item has two unrelated base classes, so the address of its RWCollectable part can differ
    // from that of its CNotifier part. The value must give back a correctly adjusted pointer for
    // whichever type is asked.
    struct Item : CNotifier, RWCollectable {};
    struct Other : RWCollectable {};
    CNotifier notifier;
    Other other;
    Item item;
    CTdiObjectValue ofNotifier(&notifier, &notifier, 5004);
    EXPECT_EQ(ofNotifier.GetObject<CNotifier>(), &notifier);
    // The stored notifier is a plain CNotifier, so asking for a derived class must give null and
    // not a blind downcast.
    EXPECT_EQ(ofNotifier.GetObject<Item>(), nullptr);
    EXPECT_EQ(ofNotifier.GetOriginator(), &notifier);
    EXPECT_EQ(ofNotifier.GetContext(), 5004);
    CTdiObjectValue ofCollectable(&other);
    EXPECT_EQ(ofCollectable.GetObject<Other>(), &other);
    EXPECT_EQ(ofCollectable.GetObject<CNotifier>(), nullptr);
    // An object of both roots is found through either.
    std::unique_ptr<CTdiValue> copy(CTdiObjectValue(&item).Clone());
    // The value that was cloned is a temporary and already gone here, so the clone must stand on
    // its own. The item itself is still the caller's object, as the equal addresses below show.
    auto* both = static_cast<CTdiObjectValue*>(copy.get());
    EXPECT_EQ(both->GetObject<Item>(), &item);
    EXPECT_EQ(both->GetObject<RWCollectable>(), static_cast<RWCollectable*>(&item));
    EXPECT_TRUE(PPCanCast<CTdiObjectValue>(copy.get()));
    CTdiObjectValue none;
    EXPECT_FALSE(none.HasObject());
    EXPECT_EQ(none.GetObject<CNotifier>(), nullptr);
    BOOLEAN b = TRUE;
    EXPECT_FALSE(none.GetBoolean(b));
}

TEST(TdiValues, CellValueCarriesItsCellAndFloatsThatReadBackExactly) {
    CTdiCellValue v(CTableCell{3, 1});
    EXPECT_EQ(v.GetRow(), 3);
    EXPECT_EQ(v.GetColumn(), 1);
    EXPECT_EQ(CTdiCellValue().GetCell(), (CTableCell{0, 0}));
    // The text is short for display yet gives back the very same float.
    const float floats[] = {0.1f, -7.5f, 1234567.0f, 3.4028235e38f, 1e-30f, 0.0f, 0.123456789f};
    for (float f : floats) {
        v.FromFloat(f);
        EXPECT_EQ(v.ToFloat(), f) << v.ToString().data();
    }
    v.FromFloat(0.1f);
    EXPECT_STREQ(v.ToString().data(), "0.1");
    v.FromString("abc");
    // Text that is no number reads as 0 here and does not leave the earlier 0.1 standing, unlike
    // the integer and float values, which refuse such text and keep what they had.
    EXPECT_EQ(v.ToFloat(), 0.0f);

    // Known as a cell value, and as the string value it also is, through a
    // clone as well; other values are not cell values.
    v.SetCell({7, 9});
    std::unique_ptr<CTdiValue> copy(v.Clone());
    EXPECT_TRUE(PPCanCast<CTdiCellValue>(copy.get()));
    EXPECT_TRUE(PPCanCast<CTdiStringValue>(copy.get()));
    EXPECT_EQ(static_cast<CTdiCellValue*>(copy.get())->GetCell(), (CTableCell{7, 9}));
    CTdiStringValue plain("1");
    EXPECT_FALSE(PPCanCast<CTdiCellValue>(&plain));
    EXPECT_EQ(CTypeInfo::Find("CTdiCellValue"), CTdiCellValue::TypeInfo());
}

// A cast is allowed from a class to its bases and not the other way or sideways: a button is a
// subview, but a subview is not a window, nor a boolean value an integer one.
TEST(TypeInfo, CastsFollowRegisteredBases) {
    CTdiBooleanValue b;
    EXPECT_TRUE(PPCanCast<CTdiValue>(&b));
    EXPECT_FALSE(PPCanCast<CTdiIntegerValue>(&b));
    EXPECT_TRUE(CButton::TypeInfo()->CanCast(CSubview::TypeInfo()));
    EXPECT_FALSE(CSubview::TypeInfo()->CanCast(CWindow::TypeInfo()));
    EXPECT_EQ(CTypeInfo::Find("CWindow"), CWindow::TypeInfo());
}

// The window grows by 50 both ways, and an edge that sticks keeps its distance to the same edge of
// the enclosure. With both opposite edges stuck the view stretches (right 50 to 100), and with
// only the far one stuck it moves at its old size (top 10 to 60, bottom 30 to 80). Without glue a
// view stays put, just as with top and left. The mask holds one byte per edge: left, top, right,
// bottom from the highest.
TEST_F(LayerTest, GlueFollowsTheEnclosuresEdges) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(0, 0, 200, 100), "Glue");
    struct Case {
        unsigned long glue;
        CRect after;
    };
    const CRect start(10, 10, 50, 30);
    Case cases[] = {
        {NOSTICKY, start},
        {TOPLEFTSTICKY, start},
        {ALLSTICKY, CRect(10, 10, 100, 80)},
        {0xFF00FF00ul, CRect(10, 10, 100, 30)},   // left and right: stretches across
        {0x0000FFFFul, CRect(60, 60, 100, 80)},   // right and bottom: moves with the corner
        {0x00FF00FFul, CRect(10, 10, 50, 80)},    // top and bottom: stretches down
        {0x000000FFul, CRect(10, 60, 50, 80)},    // bottom only
    };
    std::vector<CView*> views;
    for (const Case& c : cases) {
        auto* v = new CView(w, start);
        v->SetGlue(c.glue);
        views.push_back(v);
    }
    w->Size(CRect(0, 0, 250, 150));
    for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i]->GetFrame(), cases[i].after) << i;
}

TEST_F(LayerTest, DrawingRecordHoldsPrimitivesTextsAndFonts) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(0, 0, 200, 100), "Draw");
    auto* rect = new CRectangle(w, CRect(10, 20, 110, 70));
    CEnvironment env;
    env.SetPenColor(COLOR_BLUE);
    env.SetBrushColor(COLOR_LTGRAY);
    env.SetFont(CFont("helvetica", XVT_FS_BOLD, 10));
    rect->SetEnvironment(env, FALSE);
    auto* text = new CText(rect, CPoint(5, 5), "Hello");
    pp::test::DrawRecord rec(rect);
    // A reference into the recorder, so it is valid only as long as rec lives, and clearing the
    // recorder empties it too.
    auto& ops = rec.Redraw();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, xvt::test::DrawOp::Rect);
    EXPECT_EQ(CRect(ops[0].rect), CRect(10, 20, 110, 70));
    EXPECT_EQ(ops[0].pen.color, COLOR_BLUE);
    EXPECT_EQ(ops[0].brush.color, COLOR_LTGRAY);
    EXPECT_EQ(ops[1].kind, xvt::test::DrawOp::Text);
    EXPECT_EQ(ops[1].text, "Hello");
    // The text was given no environment of its own and takes its font from the rectangle around
    // it.
    EXPECT_EQ(ops[1].family, "helvetica");
    EXPECT_EQ(ops[1].size, 10);
    EXPECT_EQ(ops[1].style, XVT_FS_BOLD);
    int ascent = 0;
    CFont("helvetica", XVT_FS_BOLD, 10).GetMetrics(nullptr, &ascent, nullptr);
    EXPECT_EQ(ops[1].pts[0].h, 15);
    // Text is recorded at its baseline, in window coordinates: 10 + 5 = 15 across, and 20 + 5 = 25
    // down to the top of the letters, plus the ascent.
    EXPECT_EQ(ops[1].pts[0].v, 25 + ascent);
    // Sized to the text under the fixed test metrics: 5 characters of 8.
    EXPECT_EQ(text->GetFrame().Width(), 40);
}

TEST_F(LayerTest, XorDrawingTwiceRestoresThePixels) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(0, 0, 100, 100), "Xor");
    xvt_dwin_update(w->GetXVTWindow());
    WINDOW x = w->GetXVTWindow();
    for (COLOR ground : {COLOR_WHITE, COLOR_LTGRAY}) {
        CBRUSH brush;
        brush.color = ground;
        brush.pat = PAT_SOLID;
        CPEN none;
        none.pat = PAT_HOLLOW;
        // The inner loop leaves the window in XOR mode, so copy mode must be set again before the
        // next ground is painted. Otherwise the second ground would be mixed with the first. The
        // hollow pen keeps an outline off the rectangle.
        xvt_dwin_set_draw_mode(x, M_COPY);
        xvt_dwin_set_cbrush(x, &brush);
        xvt_dwin_set_cpen(x, &none);
        RCT all{0, 0, 100, 100};
        xvt_dwin_draw_rect(x, &all);
        const COLOR before = xvt::test::PixelAt(x, 20, 20);
        // A coloured pen shows in its own colour over white; a black one
        // inverts what it covers, so it shows on any background.
        for (COLOR c : {COLOR_BLUE, COLOR_BLACK}) {
            CPEN pen;
            pen.color = c;
            xvt_dwin_set_cpen(x, &pen);
            xvt_dwin_set_draw_mode(x, M_XOR);
            // The line runs down column 20 from 10 to 60 and so covers the sampled pixel at 20,20.
            PNT line[2] = {{20, 10}, {20, 60}};
            xvt_dwin_draw_polyline(x, line, 2);
            EXPECT_NE(xvt::test::PixelAt(x, 20, 20), before) << c;
            if (c == COLOR_BLUE && ground == COLOR_WHITE) {
                EXPECT_EQ(xvt::test::PixelAt(x, 20, 20) & 0xFFFFFF, 0x0000FFu);
            }
            xvt_dwin_draw_polyline(x, line, 2);
            EXPECT_EQ(xvt::test::PixelAt(x, 20, 20), before) << c;
        }
    }
}

TEST_F(LayerTest, MenuBarFindsInsertsReplacesAndRemovesByTag) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(0, 0, 100, 100), "Menus");
    CMenuBar* bar = w->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (long tag : {32001L, 32003L, 32004L, 32005L, 32007L, 32008L, 32009L, 32026L, 32050L, 32350L, 32450L})
        EXPECT_TRUE(bar->HasItem(tag)) << tag;
    ASSERT_NE(bar->FindSubmenu(32025), nullptr);
    EXPECT_NE(bar->FindSubmenu(32025)->FindItem(32026), nullptr);

    CSubmenu shared("Windows", 31899, 'W');
    // The false leaves ownership with the caller, as the submenu is a local variable. It is
    // destroyed before the application fixture closes the window, so it has to be removed from the
    // bar before the test ends.
    bar->InsertSubmenuBefore(&shared, 32450, false);
    EXPECT_TRUE(bar->RemoveSubmenu(32050));
    auto* view = new CSubmenu("View", 600, 'v');
    view->AppendItem(new CMenuItem("SurveyInfo", 5013, 'I', MENU_ENABLED | MENU_CHECKABLE));
    bar->AppendSubmenu(view);
    EXPECT_TRUE(bar->CheckItem(5013));
    EXPECT_TRUE(bar->SetItemTitle(5013, "Survey Info"));
    EXPECT_FALSE(bar->EnableItem(99999));
    // The changes are made on the bar's own objects, and Update hands them to the window, whose
    // menu tree is read next.
    bar->Update();
    std::vector<long> tops;
    for (const MENU_ITEM& m : xvt_menu_get_tree(w->GetXVTWindow())) tops.push_back(m.tag);
    EXPECT_THAT(tops, ElementsAre(32000, 32025, 32350, 31899, 32450, 600));
    // Held in a variable because last refers into it.
    MENU_TREE tree = xvt_menu_get_tree(w->GetXVTWindow());
    const MENU_ITEM& last = tree.back();
    EXPECT_TRUE(last.child[0].checked);
    EXPECT_EQ(last.child[0].text, "Survey Info");
    EXPECT_TRUE(bar->RemoveSubmenu(31899));   // shared: taken out, not deleted
    EXPECT_EQ(shared.GetTag(), 31899);
}

TEST_F(LayerTest, NativeControlsSendTheirCommandsAndFollowTheirViews) {
    AppFixture fx;
    auto* doc = new LogDoc(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(0, 0, 300, 200), "Controls");
    auto* panel = new CSubview(w, CRect(20, 30, 280, 190));
    auto* ok = new NButton(panel, CRect(10, 10, 70, 34), "OK", CTL_FLAG_DEFAULT);
    ok->SetCommand(1);
    auto* check = new NCheckBox(panel, CRect(10, 40, 150, 60), "Skip all");
    check->SetSelectCommand(9984);
    check->SetDeselectCommand(9985);
    auto* edit = new NEditControl(panel, CRect(10, 70, 150, 92), "3.5");
    edit->SetTextCommand(9982);
    // Two clicks on the check box send the select command and then the deselect command. The
    // application here is not a logging one, so each command shows up once, at the document.
    ok->Click();
    check->Click();
    check->Click();
    edit->TypeText("4");
    check->Select(TRUE);   // set by the program: no command
    EXPECT_THAT(log, ElementsAre("doc 1", "doc 9984", "doc 9985", "doc 9982"));
    EXPECT_TRUE(check->IsSelected());
    EXPECT_EQ(std::string(edit->GetTitle().data()), "4");
    ASSERT_NE(ok->GetNativeHandle(), nullptr);
    panel->SetOrigin(CPoint(5, 0));
    // The button's left edge is 20 + 10 = 30 and its top 30 + 10 = 40. An origin of 5,0 shifts the
    // panel's contents 5 to the right, giving 35,40.
    EXPECT_EQ(ok->GetGlobalFrame(), CRect(35, 40, 95, 64));
    ok->Disable();
    ok->Click();
    EXPECT_EQ(log.size(), 4u);   // a disabled button sends nothing
}

TEST(Clipboard, TextRoundTripAndCloseReportsSuccess) {
    ASSERT_TRUE(xvt_cb_open(TRUE));
    char* buf = xvt_cb_alloc_data(5);
    // Five bytes are four characters and the closing zero. Reading back reports a length without
    // that zero, as the comparison with the four characters shows.
    std::memcpy(buf, "1\t2\n", 5);
    EXPECT_TRUE(xvt_cb_put_data(CB_TEXT, nullptr, 5, buf));
    EXPECT_TRUE(xvt_cb_close());
    EXPECT_TRUE(xvt_cb_has_format(CB_TEXT, nullptr));
    ASSERT_TRUE(xvt_cb_open(FALSE));
    long n = 0;
    char* got = xvt_cb_get_data(CB_TEXT, nullptr, &n);
    EXPECT_EQ(std::string(got, n), "1\t2\n");
    EXPECT_TRUE(xvt_cb_close());
    // A second close finds no open clipboard and reports failure.
    EXPECT_FALSE(xvt_cb_close());
}

TEST(HelpFile, TopicsAreReadAndShown) {
    kst::test::TempDir dir;
    // A topic starts at a "#topic" line with its number and title and runs to the next such line.
    // The title is not part of the text, and the opening "#" line belongs to no topic.
    kst::test::WriteText(dir.file("Kestrane.HLP"),
                         "# help of the test\n#topic 32006 Contents\nFirst line\nSecond line\n#topic 7 Other\nx\n");
    FILE_SPEC fs;
    std::strcpy(fs.dir.path, dir.path().c_str());
    std::strcpy(fs.name, "Kestrane.HLP");
    XVT_HELP_INFO h = xvt_help_open_helpfile(&fs, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(xvt_help_get_topic_text(h, 32006), "First line\nSecond line\n");
    EXPECT_TRUE(xvt_help_display_topic(h, 32006));
    EXPECT_EQ(xvt::test::LastHelpTopic(), 32006);
    EXPECT_FALSE(xvt_help_display_topic(h, 1));
    xvt_help_close_helpfile(h);
    std::strcpy(fs.name, "Missing.HLP");
    EXPECT_EQ(xvt_help_open_helpfile(&fs, 0), nullptr);
}

TEST_F(LayerTest, PictureOfAWindowWithDrawnAndNativeControls) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(20, 20, 340, 200), "Controls", WSF_DECORATED | WSF_CLOSE, W_DOC);
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    w->SetEnvironment(env, FALSE);
    auto* panel = new CRectangle(w, CRect(10, 10, 310, 80));
    CEnvironment penv;
    penv.SetBrushColor(COLOR_WHITE);
    penv.SetPenColor(COLOR_GRAY);
    panel->SetEnvironment(penv, FALSE);
    new CText(panel, CPoint(8, 8), "A drawn text in a white panel");
    auto* drawn = new CButton(w, CPoint(10, 100), "Drawn button");
    auto* toggle = new CButton(w, CPoint(130, 100), "Toggle on");
    toggle->SetTogglable(TRUE);
    toggle->SetToggleState(1);
    new NButton(w, CRect(230, 100, 310, 126), "Native", CTL_FLAG_DEFAULT);
    new NCheckBox(w, CRect(10, 140, 150, 160), "A check box");
    (void)drawn;
    // Only queues the redraw. The pump after it does the painting that the picture and the pixel
    // checks rely on.
    w->Invalidate();
    pp::test::Pump();
    std::string path = (kst::test::OutputDir() / "layer_controls.png").string();
    ASSERT_TRUE(pp::test::GrabToPng(w, path));
    // 5,5 lies outside the panel and shows the window's background. 200,60 lies in the panel,
    // below its line of text, and shows the brush. Only the lower 24 bits of a colour constant
    // take part in the comparison.
    EXPECT_EQ(xvt::test::PixelAt(w->GetXVTWindow(), 5, 5), COLOR_LTGRAY & 0xFFFFFF);
    EXPECT_EQ(xvt::test::PixelAt(w->GetXVTWindow(), 200, 60), COLOR_WHITE & 0xFFFFFF);
}

TEST_F(LayerTest, EventMaskHoldsBackRedrawUntilItAllowsItAgain) {
    struct Counter : CView {
        using CView::CView;
        int draws = 0;
        void Draw(const CRect&) override { ++draws; }
    };
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(0, 0, 100, 100), "Mask");
    auto* v = new Counter(w, CRect(10, 10, 50, 50));
    // Gets the first drawing out of the way, so the count taken next changes only through the
    // steps that follow.
    pp::test::Pump();
    int before = v->draws;
    xvt_win_set_event_mask(w->GetXVTWindow(), 1472);   // input only, no redraw
    v->Invalidate();
    pp::test::Pump();
    xvt_dwin_update(w->GetXVTWindow());
    EXPECT_EQ(v->draws, before);
    xvt::test::Mouse(w->GetXVTWindow(), E_MOUSE_DBL, 20, 20);   // not in the mask either: dropped
    xvt_win_set_event_mask(w->GetXVTWindow(), EM_ALL);
    pp::test::Pump();
    // The redraw held back is kept, not lost, and comes once, although both an invalidation and an
    // update were tried under the mask.
    EXPECT_EQ(v->draws, before + 1);
}

TEST(Printing, RecordEscapeAndAPrintedPage) {
    kst::test::TempDir dir;
    long size = 0;
    PRINT_RCD rcd = xvt_print_create(&size);
    ASSERT_TRUE(xvt_print_is_valid(rcd));
    EXPECT_GT(size, 0);
    std::string pdf = dir.file("job.pdf");
    xvt_print_set_output_file(rcd, pdf.c_str());
    long ph = 0, pw = 0, vres = 0, hres = 0;
    ASSERT_TRUE(xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres));
    EXPECT_EQ(vres, 600);
    EXPECT_EQ(hres, 600);
    EXPECT_GT(ph, pw);   // portrait
    EXPECT_FALSE(xvt_app_escape(1, rcd, &ph, &pw, &vres, &hres));
    WINDOW win = xvt_print_create_win(rcd, "Kestrane-Test");
    ASSERT_NE(win, nullptr);
    RCT page;
    xvt_vobj_get_client_rect(win, &page);
    // The rectangle has 16-bit coordinates, so a page wider than 32767 dots is reported at that
    // limit.
    EXPECT_EQ(page.right, std::min(pw, 32767L));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(xvt_print_open_page(rcd));
        RCT r;
        xvt_dwin_draw_rect(win, xvt_rect_set(&r, 100, 100, 2000, 1000));
        xvt_dwin_draw_text(win, 200, 600, "Page", -1);
        ASSERT_TRUE(xvt_print_close_page(rcd));
    }
    // The print window is destroyed before the file is read, so the job is finished by then. The
    // record outlives it, since the page count is still asked of it.
    xvt_vobj_destroy(win);
    EXPECT_EQ(xvt_print_get_page_count(rcd), 2);
    EXPECT_GT(kst::test::ReadBytes(pdf).size(), 500u);
    xvt_print_destroy(rcd);
    EXPECT_FALSE(xvt_print_is_valid(rcd));
}

TEST(Printing, PageSetupEditsTheApplicationRecordAndWithoutAPrinterAJobWritesAChosenPdf) {
    AppFixture fx;
    kst::test::TempDir dir;
    fx.app()->SetPrintRecord(nullptr);
    // Answers and file names are queued before the call that opens the dialog, which takes them
    // without waiting for a user.
    xvt::seam::QueueAnswer(1);   // "Cancel"
    EXPECT_FALSE(fx.app()->DoMenuCommand(32007, FALSE, FALSE));
    PRINT_RCD rcd = fx.app()->GetPrintRecord();
    ASSERT_TRUE(xvt_print_is_valid(rcd));   // made on first use
    xvt::seam::QueueAnswer(0);   // "OK"
    EXPECT_TRUE(fx.app()->DoMenuCommand(32007, FALSE, FALSE));
    EXPECT_EQ(fx.app()->GetPrintRecord(), rcd);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Ask, "Page Setup"));
    // The rest applies only where no printer exists, because only then does a job ask for a file.
    // The checks above have already counted.
    if (xvt_print_has_printer()) GTEST_SKIP() << "a printer is installed";
    xvt::seam::QueueFile(std::nullopt);   // the save dialog cancelled: no job
    EXPECT_EQ(xvt_print_create_win(rcd, "Kestrane-Test"), nullptr);
    const std::string pdf = dir.file("chosen.pdf");
    xvt::seam::QueueFile(pdf);
    WINDOW win = xvt_print_create_win(rcd, "Kestrane-Test");
    ASSERT_NE(win, nullptr);
    // Guards the two calls of back() below, which are undefined on an empty list.
    ASSERT_FALSE(xvt::seam::FileDialogs().empty());
    EXPECT_FALSE(xvt::seam::FileDialogs().back().open);
    EXPECT_EQ(xvt::seam::FileDialogs().back().pattern, "*.pdf");
    ASSERT_TRUE(xvt_print_open_page(rcd));
    ASSERT_TRUE(xvt_print_close_page(rcd));
    xvt_vobj_destroy(win);
    EXPECT_GT(kst::test::ReadBytes(pdf).size(), 100u);
}
