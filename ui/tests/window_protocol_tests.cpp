// The window protocol between windows, documents and the application:
// Windows-menu tags and items, activation, cascading, minimising and
// restoring, titles, and the application's shared submenu.
#include "powerpp/testkit.h"
#include "ui/xAppWin.h"
#include "ui/xApplication.h"
#include "ui/xDocument.h"
#include "ui/xTdiObjListValue.h"

#include "testsupport.h"

#include <gmock/gmock.h>

using pp::test::AppFixture;
using testing::ElementsAre;

namespace {

// Asked for afresh on each call, since each test brings up its own application and with it a task
// window.
WINDOW Task() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

// Opens a window under the task window. The default frame is 200 wide and 150 high, sizes that the
// cascade tests count on.
xDataWin* NewWin(CDocument* doc, const char* title, CRect frame = CRect(10, 10, 210, 160), long attrs = 0) {
    return new xDataWin(doc, frame, title, attrs, W_DOC, 9001, Task());
}

// Lists the menu as text, such as "31901 Second *", with the star for a checked item. Fixed items
// have tags below the first window tag, for example 31898 for Cascade, so the comparison leaves
// them out.
std::vector<std::string> WindowItems(const CSubmenu* m) {
    std::vector<std::string> r;
    for (CMenuItem* i : m->GetItems())
        if (!i->IsSeparator() && i->GetTag() >= kFirstWindowTag)
            r.push_back(std::to_string(i->GetTag()) + " " + i->GetTitle().data() + (i->IsChecked() ? " *" : ""));
    return r;
}

// The height of a title bar, which is the distance each cascaded window is set below the one
// before.
long Step() { return xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT); }

} // namespace

TEST(WindowsMenu, TagsAreHandedOutInOrderAndFreedOnClose) {
    AppFixture fx;   // a plain application: the document builds its own submenu
    auto* doc = new xDocument(fx.app(), 700);
    ASSERT_TRUE(doc->OwnsSubmenu());
    auto* w1 = NewWin(doc, "First");
    auto* w2 = NewWin(doc, "Second");
    EXPECT_EQ(w1->GetMenuTag(), 31900);
    EXPECT_EQ(w2->GetMenuTag(), 31901);
    EXPECT_THAT(WindowItems(doc->GetWindowsSubmenu()), ElementsAre("31900 First", "31901 Second *"));
    w1->Close();
    auto* w3 = NewWin(doc, "Third");
    // The lowest free tag is used again, but the new item goes to the end of the menu. Items
    // therefore stand in order of opening and not of tag.
    EXPECT_EQ(w3->GetMenuTag(), 31900);
    EXPECT_THAT(WindowItems(doc->GetWindowsSubmenu()), ElementsAre("31901 Second", "31900 Third *"));
    // Every window's bar shows the submenu before Help.
    std::vector<long> tops;
    for (CSubmenu* s : w2->GetMenuBar()->GetSubmenus()) tops.push_back(s->GetTag());
    EXPECT_THAT(tops, ElementsAre(32000, 32025, 32050, 32350, 31899, 32450));
}

TEST(WindowsMenu, ActivationChecksOnlyItsItemAndCascadesItLast) {
    AppFixture fx;
    auto* doc = new xDocument(fx.app(), 700);
    auto* a = NewWin(doc, "A");
    auto* b = NewWin(doc, "B");
    auto* c = NewWin(doc, "C");
    a->DoActivateWindow();
    EXPECT_THAT(WindowItems(doc->GetWindowsSubmenu()), ElementsAre("31900 A *", "31901 B", "31902 C"));
    // Activating a window moves it to the end of the document's list, while the menu keeps its
    // order. Cascading follows the list, so A is placed last.
    EXPECT_THAT(doc->GetWindows(), ElementsAre(b, c, a));
    pp::test::MenuCommand(b, kCascadeTag);
    float s = static_cast<float>(Step());
    // With s as the title height, window number i from 0 goes to x = 1 + 10i and y = (i + 1)s + 1,
    // and keeps its size. A is number 2, which gives 21 and 3s + 1.
    EXPECT_EQ(b->GetFrame(), CRect(1, s + 1, 201, s + 151));
    EXPECT_EQ(c->GetFrame(), CRect(11, 2 * s + 1, 211, 2 * s + 151));
    EXPECT_EQ(a->GetFrame(), CRect(21, 3 * s + 1, 221, 3 * s + 151));
}

TEST(WindowsMenu, MinimizeAndMaximizeResizeEveryWindowAndCascade) {
    AppFixture fx;
    auto* doc = new xDocument(fx.app(), 700);
    auto* plain = NewWin(doc, "Plain", CRect(40, 40, 340, 240));
    auto* scrolled = NewWin(doc, "Scrolled", CRect(60, 60, 260, 260), WSF_HSCROLL | WSF_VSCROLL | WSF_SIZE | WSF_CLOSE);
    float s = static_cast<float>(Step());
    pp::test::MenuCommand(plain, kMinimizeTag);
    EXPECT_EQ(plain->GetFrame(), CRect(1, s + 1, 151, s + 101));
    // Each window is set to 150 by 100. This one has two scroll bars, each taking 16, which leaves
    // 134 by 84.
    EXPECT_EQ(scrolled->GetFrame(), CRect(11, 2 * s + 1, 11 + 150 - 16, 2 * s + 1 + 100 - 16));
    pp::test::MenuCommand(plain, kRestoreSizeTag);
    // The size before minimising, 300 by 200, comes back, but the position does not: the window
    // stays at its cascaded place and not at (40, 40).
    EXPECT_EQ(plain->GetFrame(), CRect(1, s + 1, 301, s + 201));
    EXPECT_EQ(scrolled->GetFrame().Width(), 200 - 16);   // its full client size less its scroll bar
}

TEST(WindowsMenu, EmptyTitlesBecomeWindowAndIdUnderTheSameTag) {
    AppFixture fx;
    auto* doc = new xDocument(fx.app(), 700);
    auto* w = NewWin(doc, "");
    EXPECT_EQ(std::string(w->GetTitle().data()), "Window 0");
    // The new id shows only when a title is next made from it. A real title is set in between so
    // that the empty one is a change again.
    w->SetId(200);
    w->SetTitle("Main Window - <demo>");
    w->SetTitle("");
    EXPECT_EQ(std::string(w->GetTitle().data()), "Window 200");
    EXPECT_THAT(WindowItems(doc->GetWindowsSubmenu()), ElementsAre("31900 Window 200 *"));
}

TEST(WindowsMenu, ChoosingAWindowItemRaisesThatWindow) {
    // With this application the submenu belongs to the application and all its documents use it.
    // The plain application in the tests above leaves each document to build its own.
    AppFixture fx(new xApplication);
    auto* doc = new xDocument(fx.app(), 700);
    EXPECT_FALSE(doc->OwnsSubmenu());   // the application's shared submenu
    auto* a = NewWin(doc, "A");
    auto* b = NewWin(doc, "B");
    EXPECT_EQ(CDesktop::Get()->GetFrontWindow(), b);
    // The command is sent through B's menu but carries A's tag, so the window is found by tag and
    // not by where the command came from.
    pp::test::MenuCommand(b, 31900);
    EXPECT_EQ(CDesktop::Get()->GetFrontWindow(), a);
    auto* other = new xDocument(fx.app(), 701);
    auto* c = NewWin(other, "C");
    EXPECT_EQ(c->GetMenuTag(), 31902);   // tags are unique over the shared submenu
    EXPECT_THAT(WindowItems(static_cast<xApplication*>(fx.app())->GetWindowsSubmenu()),
                ElementsAre("31900 A", "31901 B", "31902 C *"));
}

TEST(WindowsMenu, ApplicationCascadesDesktopWindowsSkippingEmptyOnes) {
    AppFixture fx(new xApplication);
    auto* doc = new xDocument(fx.app(), 700);
    auto* a = NewWin(doc, "A", CRect(300, 300, 400, 380));
    auto* b = NewWin(doc, "B", CRect(200, 200, 260, 240));
    // Top and bottom are both 50, so the frame has no height and cascading must leave it where it
    // is.
    auto* flat = NewWin(doc, "Flat", CRect(50, 50, 150, 50));
    CRect flatBefore = flat->GetFrame();
    pp::test::MenuCommand(a, kCascadeTag);
    float s = static_cast<float>(Step());
    // A keeps its size of 100 by 80 and B its 60 by 40; only their corners move to the first and
    // second cascade steps.
    EXPECT_EQ(a->GetFrame(), CRect(1, s + 1, 101, s + 81));
    EXPECT_EQ(b->GetFrame(), CRect(11, 2 * s + 1, 71, 2 * s + 41));
    EXPECT_EQ(flat->GetFrame().GetTopLeft(), flatBefore.GetTopLeft());
}

TEST(WindowsMenu, DocumentDropsEnterLeaveAndPassesOthersUp) {
    // Notes each command before the base class handles it, so the list shows exactly what the
    // document passed up.
    struct App : xApplication {
        std::vector<long> got;
        BOOLEAN DoCommand(long c, void* d) override {
            got.push_back(c);
            return xApplication::DoCommand(c, d);
        }
    };
    auto* app = new App;
    AppFixture fx(app);
    auto* doc = new xDocument(app, 700);
    // Forgets whatever arrived while the fixture and the document were being set up.
    app->got.clear();
    for (long c : {20012L, 20013L, 20003L, 513L, 707L}) doc->DoCommand(c, nullptr);
    EXPECT_THAT(app->got, ElementsAre(707));
    EXPECT_FALSE(app->DoCommand(707, nullptr));   // not a command of the application: the kit's end
    // The qualified call goes straight to the base class, past the override, so these commands are
    // not recorded.
    for (long c : {501L, 502L, 510L, 511L, 20003L}) EXPECT_TRUE(app->xApplication::DoCommand(c, nullptr));
}

TEST(WindowsMenu, TooManyWindowsShareTheFirstTagAfterAnError) {
    AppFixture fx;
    auto* doc = new xDocument(fx.app(), 700);
    CSubmenu* m = doc->GetWindowsSubmenu();
    // Plain menu items take up every tag in the range. The search goes by the tags in the submenu,
    // so no windows have to be opened to fill it.
    for (short t = kFirstWindowTag; t <= kLastWindowTag; ++t) m->AppendItem(new CMenuItem("x", t));
    // The fallback is a tag already in use, so from here on tags no longer tell windows apart.
    EXPECT_EQ(doc->FindFreeMenuTag(), kFirstWindowTag);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "xDocument Error: Free menu tag search failed.Too many windows!"));
}

TEST(Application, CommandLineFilesAreTakenOnce) {
    char a0[] = "kestrane", a1[] = "/data/survey/DEMO.PAR", a2[] = "other.par";
    char* argv[] = {a0, a1, a2, nullptr};
    // The arguments are set before the fixture creates the application, so that they are in place
    // when it starts up.
    xvt::AppInit(3, argv);
    AppFixture fx(new xApplication);
    auto* app = static_cast<xApplication*>(fx.app());
    app->StartUp();
    EXPECT_EQ(app->GetCommandLineFileCount(), 2);
    // The program's name is left out, the directory is dropped from the first path, and the names
    // are joined with a space. Reading them empties the store, so the second call returns nothing.
    EXPECT_EQ(std::string(app->GetCommandLineFiles().data()), "DEMO.PAR other.par");
    EXPECT_EQ(std::string(app->GetCommandLineFiles().data()), "");
    // Leaves only the program's name, so that tests run later in the same process do not find
    // these files.
    char* none[] = {a0, nullptr};
    xvt::AppInit(1, none);
}

TEST(Application, WindowsSubmenuHoldsItsFixedItems) {
    // No fixture and no StartUp: the submenu must be complete as soon as the application is
    // constructed.
    xApplication app;
    CSubmenu* m = app.GetWindowsSubmenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetTag(), 31899);
    std::vector<std::string> items;
    for (CMenuItem* i : m->GetItems())
        items.push_back(i->IsSeparator() ? "-" : std::string(i->GetTitle().data()) + " " + std::to_string(i->GetTag()));
    // The separator at the end divides these fixed items from the window items that are appended
    // later.
    EXPECT_THAT(items, ElementsAre("Cascade 31898", "Minimize 31897", "Restore Size 31896", "-"));
}

TEST(DataWindow, SurveyInfoItemIsDisabledWithoutADatabase) {
    AppFixture fx;
    auto* doc = new xDocument(fx.app(), 700);
    auto* w = NewWin(doc, "Data");
    w->AddViewMenuItems(600);
    CMenuBar* bar = w->GetMenuBar();
    ASSERT_NE(bar->FindSubmenu(600), nullptr);
    std::vector<long> tops;
    for (CSubmenu* s : bar->GetSubmenus()) tops.push_back(s->GetTag());
    // The added submenu, 600, goes in ahead of the Windows submenu, 31899, and the last one,
    // 32450, keeps its place.
    EXPECT_THAT(tops, ElementsAre(32000, 32025, 32050, 32350, 600, 31899, 32450));
    EXPECT_FALSE(bar->FindItem(5013)->IsEnabled());
    // Updating the menus works out again what is enabled, and must not switch the item on while
    // there is no database.
    w->UpdateMenus(bar);
    EXPECT_FALSE(bar->FindItem(5013)->IsEnabled());
    // A second call appends a separator and another item to the same submenu.
    w->AddViewMenuItems(600);
    EXPECT_EQ(bar->FindSubmenu(600)->GetItems().size(), 3u);
}

TEST(DataWindow, TrappingViewGetsMovesAndEnterLeave) {
    struct Probe : CView {
        using CView::CView;
        std::vector<std::string> log;
        BOOLEAN DoCommand(long c, void* d) override {
            auto* r = static_cast<CEnterLeaveRecord*>(d);
            // The digit tells whether the record names this probe: 1 for itself, 0 for another
            // view. Any command other than enter is logged as leave, and the data must point to an
            // enter and leave record.
            log.push_back((c == ENTERcmd ? "enter " : "leave ") + std::to_string(r->view == this));
            return TRUE;
        }
        void MouseMove(const CPoint& p, short, BOOLEAN, BOOLEAN) override {
            log.push_back("move " + std::to_string(int(p.x)));
        }
    };
    AppFixture fx;
    auto* doc = new xDocument(fx.app(), 700);
    auto* w = NewWin(doc, "Trap", CRect(0, 0, 300, 200));
    auto* trap = new Probe(w, CRect(0, 0, 50, 50));
    auto* other = new Probe(w, CRect(100, 0, 150, 50));
    // Puts the pointer inside the first view before trapping, so that the next move has a view to
    // leave.
    pp::test::MouseMove(w, CPoint(10, 10));
    w->TrapPointer(trap);
    trap->log.clear();
    pp::test::MouseMove(w, CPoint(120, 10));
    // The trapping view is told that the pointer left it, then that it entered another view, and
    // then gets the move itself. The view under the pointer hears nothing.
    EXPECT_THAT(trap->log, ElementsAre("leave 1", "enter 0", "move 120"));
    EXPECT_TRUE(other->log.empty());
    w->ReleasePointer();
}

TEST(DataWindow, PictureOfTheTaskWindowWithItsMenuBar) {
    // Declared before the fixture, so it is in force while the windows are built and until they
    // are gone.
    xvt::test::RealFontMetrics real;
    AppFixture fx(new xApplication);
    auto* doc = new xDocument(fx.app(), 700);
    doc->BuildWindow();
    ASSERT_EQ(doc->GetNumWindows(), 3);
    pp::test::Pump(2);
    std::string path = (kst::test::OutputDir() / "task_window.png").string();
    ASSERT_TRUE(pp::test::GrabToPng(fx.app()->GetTaskWindow(), path));
    EXPECT_THAT(WindowItems(static_cast<xApplication*>(fx.app())->GetWindowsSubmenu()),
                ElementsAre("31900 Window1", "31901 Window2", "31902 Window3 *"));
}

TEST(DataWindow, ClosingTakesTheWindowsBoundToItFirst) {
    // Declared ahead of the fixture so that it outlives the windows, which hold its address.
    std::vector<std::string> log;
    struct Logged : xDataWin {
        Logged(CDocument* d, const char* t, std::vector<std::string>* l)
            : xDataWin(d, CRect(10, 10, 200, 150), t, 0, W_DOC, 9001, Task()), log(l) {}
        std::vector<std::string>* log;
        BOOLEAN Close() override {
            // A window may be asked to close more than once, and only the first time is logged.
            // The entry is written before the base class acts, so a window comes ahead of those it
            // closes in turn.
            if (!IsClosed()) log->push_back(std::string("close ") + GetTitle().data());
            return xDataWin::Close();
        }
        BOOLEAN DoUpdateModel(long ctl, long ev, CTdiValue* v) override {
            // The window joins the list only for control id 0 and event 20213, and so is closed
            // along with the window it is bound to.
            if (ctl == 0 && ev == 20213) static_cast<xTdiObjListValue*>(v)->AddObject(this);
            return TRUE;
        }
    };
    AppFixture fx;
    auto* doc = new xDocument(fx.app(), 700);
    auto* data = new Logged(doc, "Data", &log);
    auto* graph = new Logged(doc, "Graph", &log);
    auto* other = new Logged(doc, "Other", &log);
    // Makes Graph a dependant of Data. Other has no such tie, and must stay open and be the only
    // window left in the document.
    CTdiConnection bind(data, graph);
    data->Close();
    EXPECT_THAT(log, ElementsAre("close Data", "close Graph"));
    EXPECT_TRUE(graph->IsClosed());
    EXPECT_FALSE(other->IsClosed());
    EXPECT_THAT(doc->GetWindows(), ElementsAre(other));
}

TEST(WindowsMenu, RedrawRequestReachesEveryWindowOfTheDocument) {
    struct Counter : CView {
        using CView::CView;
        int draws = 0;
        void Draw(const CRect&) override { ++draws; }
    };
    AppFixture fx(new xApplication);
    auto* doc = new xDocument(fx.app(), 700);
    auto* a = NewWin(doc, "A");
    auto* b = NewWin(doc, "B");
    auto* ca = new Counter(a, CRect(0, 0, 20, 20));
    auto* cb = new Counter(b, CRect(0, 0, 20, 20));
    // Lets the first drawing of the new windows finish, so that the counts taken next are a steady
    // starting point.
    pp::test::Pump();
    int da = ca->draws, db = cb->draws;
    static_cast<xApplication*>(fx.app())->SendToDocuments(352, nullptr);
    // No events are pumped between the request and this check, so the drawing must happen within
    // the call, and just once for each view.
    EXPECT_EQ(ca->draws, da + 1);
    EXPECT_EQ(cb->draws, db + 1);
}

TEST(Application, ExitClosesTheDocumentsAndEndsTheProgram) {
    AppFixture fx(new xApplication);
    auto* doc = new xDocument(fx.app(), 700);
    auto* w = NewWin(doc, "A");
    EXPECT_FALSE(xvt::AppDestroyed());
    // Sent through the window's own menu bar, so the command has to travel from the window up to
    // the application.
    pp::test::MenuCommand(w, 32009);
    EXPECT_TRUE(w->IsClosed());
    EXPECT_EQ(fx.app()->GetDocuments().size(), 1u);   // only the task window's
    EXPECT_TRUE(xvt::AppDestroyed());
}
