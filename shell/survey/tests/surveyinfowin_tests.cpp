// The survey tree and the Survey Info window over a fixture database.
#include "shell/survey/xSurveyInfoWin.h"

#include "core/xSelectableItem.h"
#include "graphs/xPlot.h"
#include "graphs/xSurveyLineView.h"
#include "graphs/xProfileAxisType.h"
#include "powerpp/native.h"
#include "powerpp/powerpp.h"
#include "powerpp/splitter.h"
#include "powerpp/testkit.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "shell/survey/xSurveyInfo.h"
#include "surveydata/tests/Fixtures.h"
#include "surveydata/xMData.h"
#include "ui/xButton.h"
#include "ui/xLineSelDlg.h"
#include "ui/xSurveyTree.h"
#include "graphs/xTabCtrl.h"

#include "testsupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <string>
#include <vector>

using kst::test::TempDir;
using pp::test::AppFixture;

namespace {

// The window, the database and the dispatcher go after each test.
class InfoWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The window goes first, and Pump lets its closing finish, because its tree and views
        // still use the database and the dispatcher that are removed next.
        CloseSurveyInfoWindow();
        pp::test::Pump();
        CloseSurveyDatabase();
        DeleteSurveyDispatcher();
    }

    AppFixture fx;
    TempDir t;
};

// A survey "S.BIN" with lines 101 (selected), 102 (not) and 103 (selected).
class InfoWindow : public InfoWindowTest {
protected:
    void SetUp() override {
        name = t.file("DEMO.SDB");
        SetSurveyDatabaseName(name.c_str());
        ASSERT_TRUE(CreateSurveyDatabase(name.c_str()));
        // The data path leads nowhere, so these tests have a database but no survey data to plot.
        xSurveyInfoNode root("S.BIN", xSurveyInfoRecord("Survey \tS.BIN", "/nowhere/S.BIN", 1, 0));
        for (auto [n, flag] : {std::pair{"101", 1}, {"102", 0}, {"103", 1}}) {
            xSurveyInfoNode line(n, xSurveyInfoRecord(RWCString("Line ") + n, "/nowhere/S.BIN", 2,
                                                      static_cast<std::int16_t>(flag)));
            ASSERT_TRUE(root.AppendChild(line));
        }
        CloseSurveyDatabase();
    }
    static CTreeView* Tree(xSurveyInfoWin* w) { return w->GetTree()->GetTreeView(); }
    static std::vector<std::string> Texts(CTreeView* tree) {
        std::vector<std::string> v;
        // A tree without a root gives an empty result instead of failing.
        CTreeItem* root = tree->GetRoot();
        for (std::size_t i = 0; root && i < root->GetNumChildren(); ++i) v.push_back(root->GetChild(i)->GetText().data());
        return v;
    }
    static std::string Row(const char* name, const char* size, const char* check) {
        // One item's text holds all three columns, parted by " \t ".
        return std::string(name) + " \t " + size + " \t " + check;
    }

    std::string name;
};

} // namespace

TEST_F(InfoWindow, OpensWithTheLinesTheirSizesAndStoredChecks) {
    // The first call builds the window, which reads the database set up above and fills the
    // dispatcher's list of lines.
    xSurveyInfoWin* w = GetSurveyInfoWindow();
    ASSERT_NE(w->GetTree(), nullptr);
    ASSERT_NE(Tree(w), nullptr);
    ASSERT_NE(w->GetTabs(), nullptr);
    EXPECT_EQ(w->GetTitle(), RWCString("Survey Info <") + name.c_str() + ">");
    EXPECT_EQ(GetSurveyInfoWindow(), w);   // raised, not built again
    CTreeView* tree = Tree(w);
    EXPECT_EQ(tree->GetHeadings(), (std::vector<RWCString>{"Survey", "  Size", "  Selected"}));
    ASSERT_NE(tree->GetRoot(), nullptr);
    EXPECT_EQ(tree->GetRoot()->GetColumns().front(), RWCString("S.BIN"));
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{Row("101", "...", "check"), Row("102", "...", "uncheck"),
                                                      Row("103", "...", "check")}));
    EXPECT_EQ(tree->GetDisplayedText(tree->GetRoot()->GetChild(1), 1), RWCString("..."));
    // The dispatcher's line list holds the stored states.
    const RWOrdered& lines = GetSurveyDispatcher()->GetInternalList(2);
    ASSERT_EQ(lines.entries(), 3u);
    EXPECT_EQ(static_cast<xSelectableItem*>(lines.at(1))->IsSelected(), 0);
    // The menu gains "Lines" and "Anomalies".
    EXPECT_TRUE(w->GetMenuBar()->HasItem(kSurveyInfoLinesCmd));
    EXPECT_TRUE(w->GetMenuBar()->HasItem(kSurveyInfoAnomaliesCmd));
    // A click on a line shows its description.
    tree->ClickItem(tree->GetRoot()->GetChild(2), 0);
    ASSERT_NE(w->GetTabs()->FindTab("Description"), nullptr);
    ASSERT_FALSE(w->GetTabs()->FindTab("Description")->GetView()->GetSubviews().empty());
    // The description's text field must be the page's first subview; a different one turns the
    // cast into null and the assertion stops the test.
    auto* text = dynamic_cast<NTextEdit*>(w->GetTabs()->FindTab("Description")->GetView()->GetSubviews().front());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), RWCString("Line 103"));
    EXPECT_EQ(w->GetTabs()->GetNumTabs(), 1u);   // the data file is missing: no plots
    EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "survey_info.png").string()));
}

TEST_F(InfoWindow, AToggleIsWrittenAtOnceAndSurvivesReopening) {
    xSurveyInfoWin* w = GetSurveyInfoWindow();
    CTreeView* tree = Tree(w);
    // A click in column 2 takes 102 from unchecked to checked: in its row, in the dispatcher's
    // entry and in the database.
    tree->ClickItem(tree->GetRoot()->GetChild(1), 2);
    EXPECT_EQ(Texts(tree)[1], Row("102", "...", "check"));
    EXPECT_TRUE(tree->ShowsPicture(tree->GetRoot()->GetChild(1), 2) ||
                !w->GetTree()->GetCheckImage());   // no picture when check.bmp is missing
    EXPECT_EQ(static_cast<xSelectableItem*>(GetSurveyDispatcher()->GetInternalList(2).at(1))->IsSelected(), 1);
    tree->ClickItem(tree->GetRoot()->GetChild(1), 1);   // the size column: nothing
    EXPECT_EQ(Texts(tree)[1], Row("102", "...", "check"));

    pp::test::MenuCommand(w, kCloseSurveyInfoTag);   // handled by the application: close it here
    CloseSurveyInfoWindow();
    // The closing is completed in the event loop; only then is the window no longer found and the
    // database closed with it.
    pp::test::Pump();
    EXPECT_EQ(FindSurveyInfoWindow(), nullptr);
    EXPECT_FALSE(IsSurveyDatabaseOpen());
    w = GetSurveyInfoWindow();
    // The new window read the database again, so this check comes from the file.
    EXPECT_EQ(Texts(Tree(w))[1], Row("102", "...", "check"));
}

TEST_F(InfoWindow, AToggleThatCannotReachTheDatabaseChangesNothing) {
    xSurveyInfoWin* w = GetSurveyInfoWindow();
    // With the database closed behind the window's back, the toggle cannot find its node. The row
    // and the dispatcher's entry then keep the old state, so the display never runs ahead of the
    // file.
    CloseSurveyDatabase();
    CTreeView* tree = Tree(w);
    tree->ClickItem(tree->GetRoot()->GetChild(1), 2);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "Root has not been defined yet."));
    EXPECT_EQ(Texts(tree)[1], Row("102", "...", "uncheck"));
    EXPECT_EQ(static_cast<xSelectableItem*>(GetSurveyDispatcher()->GetInternalList(2).at(1))->IsSelected(), 0);
}

TEST_F(InfoWindow, LinesDialogDoneWritesTheChoiceAndCancelDoesNot) {
    xSurveyInfoWin* w = GetSurveyInfoWindow();
    {
        pp::test::ModalScript script;
        // The script has to be in place before the menu command, since the modal dialog holds that
        // call until it is closed. Ran() then tells that the dialog did come up.
        script.Next([](CWindow* m) {
            auto* d = static_cast<xLineSelDlg*>(m);
            pp::test::Click(d->GetButton(xLineSelDlg::kDeselectAllCmd));
            pp::test::Click(d->GetButton(xLineSelDlg::kCancelCmd));
        });
        pp::test::MenuCommand(w, kSurveyInfoLinesCmd);
        EXPECT_EQ(script.Ran(), 1);
    }
    // Deselecting everything changes only the dialog until Done is pressed, so Cancel leaves the
    // tree as it was.
    EXPECT_EQ(Texts(Tree(w))[0], Row("101", "...", "check"));
    {
        pp::test::ModalScript script;
        script.Next([](CWindow* m) {
            auto* d = static_cast<xLineSelDlg*>(m);
            pp::test::Click(d->GetButton(xLineSelDlg::kDeselectAllCmd));
            pp::test::Click(d->GetButton(xLineSelDlg::kDoneCmd));
        });
        pp::test::MenuCommand(w, kSurveyInfoLinesCmd);
        EXPECT_EQ(script.Ran(), 1);
    }
    // The rows are read only after pending events have been handled.
    pp::test::Pump();
    EXPECT_EQ(Texts(Tree(w)), (std::vector<std::string>{Row("101", "...", "uncheck"), Row("102", "...", "uncheck"),
                                                         Row("103", "...", "uncheck")}));
}

TEST_F(InfoWindow, ARegistrationRebuildsTheOpenWindow) {
    xSurveyInfoWin* first = GetSurveyInfoWindow();
    using kst::fixture::Rows;
    const Rows rows = {{100, 5000, 7000, 12, 31, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0},
                       {101, 5003, 7004, 13, 29, 5, 1, 2, 3, 0, 0, 0, 0, 0, 0}};
    {
        xMData w;
        w.DefineUniformLayout(3, kst::fixture::Components({109}), 0);
        kst::fixture::WriteFile(w, t.file("T.BIN"), {{7, rows}, {8, rows}});
    }
    xMData f;
    ASSERT_TRUE(f.OpenPath(t.file("T.BIN").c_str()));
    ASSERT_TRUE(f.ReadHeader());
    GetSurveyDispatcher()->RegisterSurveyInfo(f);
    pp::test::Pump();
    xSurveyInfoWin* second = FindSurveyInfoWindow();
    ASSERT_NE(second, nullptr);
    // Only the old address is compared; the first window has been replaced and must not be used
    // any more.
    EXPECT_NE(second, first);
    EXPECT_EQ(Tree(second)->GetRoot()->GetColumns().front(), RWCString("T.BIN"));
    // The size column reads "..." here as well, although this data file exists.
    EXPECT_EQ(Texts(Tree(second)), (std::vector<std::string>{Row("7", "...", "check"), Row("8", "...", "check")}));
}

TEST_F(InfoWindow, WithoutADatabaseTheRootIsEmpty) {
    // Replaces the name set by the fixture with one that has no file. The window still opens, with
    // a nameless root and without lines.
    SetSurveyDatabaseName(t.file("NONE.SDB").c_str());
    xSurveyInfoWin* w = GetSurveyInfoWindow();
    ASSERT_NE(Tree(w)->GetRoot(), nullptr);
    EXPECT_EQ(Tree(w)->GetRoot()->GetColumns().front(), RWCString(""));
    EXPECT_EQ(Tree(w)->GetRoot()->GetNumChildren(), 0u);
    EXPECT_EQ(w->GetTabs()->GetNumTabs(), 1u);
}

TEST_F(InfoWindow, ADamagedDatabaseNamesTheNodeNotFound) {
    xSurveyInfoWin* w = GetSurveyInfoWindow();
    CTreeView* tree = Tree(w);
    // A path that does not lead to a node.
    CTreeItem::Info info = tree->GetRoot()->GetInfo();
    // The node's name is taken from the first column, so the source looks for "999" under "S.BIN"
    // and names it in the error.
    info.text = "999 \t ... \t check";
    xSurveyTreeSource source;
    CTreeItem orphan(nullptr, tree->GetRoot(), info);
    std::vector<CTreeItem::Info> children;
    EXPECT_FALSE(source.GetChildren(orphan, children));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "Error in finding node = 999"));
}

TEST(SurveyTreePictures, AreSharedByTheTreesAndFreedWithTheLast) {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 320), "trees");
    auto* a = new xSurveyTree(win, CRect(0, 0, 200, 300));
    const CImage* file = xSurveyTree::GetFilePicture();
    auto* b = new xSurveyTree(win, CRect(200, 0, 400, 300));
    // The second tree loads no pictures of its own; it raises the use count to 2 and gets the same
    // pointer.
    EXPECT_EQ(xSurveyTree::GetFilePicture(), file);
    EXPECT_EQ(xSurveyTree::GetPictureUseCount(), 2);
    b->Initialize(0, "root", 0);
    const CTabSet* tabs = b->GetTabs();
    b->Initialize(0, "again", 0);
    // Initializing again replaces the root item but keeps the tab set, so pointers to it stay
    // good.
    EXPECT_EQ(b->GetTabs(), tabs);
    EXPECT_EQ(b->GetTreeView()->GetRoot()->GetText(), RWCString("again"));
    delete b;
    // One tree is left and still draws with the pictures. They go only when the count reaches
    // zero.
    EXPECT_NE(xSurveyTree::GetFilePicture(), nullptr);
    delete a;
    EXPECT_EQ(xSurveyTree::GetFilePicture(), nullptr);
    win->Close();
    pp::test::Pump();
}

namespace {

// Lines 101 (checked), 102 (not) and 103 (no node: the survey's check)
// of a survey file that exists.
class InfoWindowOnData : public InfoWindowTest {
protected:
    void SetUp() override {
        using kst::fixture::Rows;
        // Nine stations per line: fiducials 100 to 108, X from x0 to x0 + 400 and Y from y0 to y0
        // + 80.
        auto track = [](float x0, float y0) {
            Rows rows;
            for (int i = 0; i < 9; ++i)
                rows.push_back({100.0f + i, x0 + 50.0f * i, y0 + 10.0f * i, 12, 31, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0});
            return rows;
        };
        {
            xMData w;
            w.DefineUniformLayout(3, kst::fixture::Components({109}), 0);
            kst::fixture::WriteFile(w, t.file("S.BIN"), {{101, track(5000, 7000)}, {102, track(5000, 7200)},
                                                         {103, track(5000, 7400)}});
        }
        SetSurveyDatabaseName(t.file("DEMO.SDB").c_str());
        ASSERT_TRUE(CreateSurveyDatabase(t.file("DEMO.SDB").c_str()));
        const RWCString path = t.file("S.BIN").c_str();
        xSurveyInfoNode root("S.BIN", xSurveyInfoRecord("Survey \tS.BIN", path, 1, 1));
        for (auto [n, flag] : {std::pair{"101", 1}, {"102", 0}}) {
            xSurveyInfoNode line(n, xSurveyInfoRecord(RWCString("Line ") + n, path, 2, static_cast<std::int16_t>(flag)));
            ASSERT_TRUE(root.AppendChild(line));
        }
        CloseSurveyDatabase();
    }
    // The line views of the "Plot" tab, in line order.
    static std::vector<xSurveyLineView*> LineViews(xSurveyInfoWin* w) {
        std::vector<xSurveyLineView*> views;
        xTabPage* page = w->GetTabs()->FindTab("Plot");
        if (!page) return views;
        // Looks two levels down, through each plot on the page to the line views inside it, and
        // passes over subviews of other kinds.
        for (CView* v : page->GetView()->GetSubviews())
            if (auto* plot = dynamic_cast<xPlot*>(v))
                for (CView* s : plot->GetSubviews())
                    if (auto* l = dynamic_cast<xSurveyLineView*>(s)) views.push_back(l);
        return views;
    }
    static COLOR DrawnColour(xSurveyLineView* v) {
        // Redraws the view into a record and takes the colour of the first polyline; 0 means that
        // none was drawn.
        pp::test::DrawRecord rec(v);
        for (const auto& op : rec.Redraw())
            if (op.kind == xvt::test::DrawOp::Polyline) return op.pen.color;
        return 0;
    }
};

} // namespace

TEST_F(InfoWindowOnData, ASurveyNodeShowsItsLinesOnAMapColouredByTheirChecks) {
    xSurveyInfoWin* w = GetSurveyInfoWindow();
    CTreeView* tree = w->GetTree()->GetTreeView();
    tree->ClickItem(tree->GetRoot(), 0);
    ASSERT_NE(w->GetTabs()->FindTab("Plot"), nullptr);
    std::vector<xSurveyLineView*> views = LineViews(w);
    // The views come from the data file, so 103 has one although the database does not know it.
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0]->GetTitle(), RWCString("101"));
    const COLOR expected[] = {kSurveyLineSelectedColor, kSurveyLineNormalColor, kSurveyLineSelectedColor};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(DrawnColour(views[static_cast<size_t>(i)]), expected[i]) << i;
    // The map keeps equal scales and puts the survey in its middle.
    auto* plot = static_cast<xPlot*>(views[0]->GetEnclosure());
    // View coordinates grow downwards while Y grows upwards, so equal scales have opposite signs.
    // One percent is allowed for rounding.
    EXPECT_NEAR(plot->GetXScale(), -plot->GetYScale(), 1e-2 * std::fabs(plot->GetXScale()));
    const CRect f = plot->GetFrameRect();
    EXPECT_NEAR(plot->ViewToWorldX((f.left + f.right) / 2), 5200, 5);
    EXPECT_NEAR(plot->ViewToWorldY((f.top + f.bottom) / 2), 7240, 5);
    w->GetTabs()->SelectTab("Plot");
    EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "survey_info_plot.png").string()));
    // A check toggled in the tree reaches the line's view through the
    // dispatcher.
    tree->ClickItem(tree->GetRoot()->GetChild(1), 2);
    // The view fetched before the click is updated in place; the map is not built again for a
    // toggle.
    EXPECT_EQ(views[1]->IsSelected(), 1);
    EXPECT_EQ(DrawnColour(views[1]), kSurveyLineSelectedColor);
}

TEST_F(InfoWindowOnData, ALineNodeShowsItsChannelsPerComponentAgainstTheChosenAxis) {
    xSurveyInfoWin* w = GetSurveyInfoWindow();
    CTreeView* tree = w->GetTree()->GetTreeView();
    tree->ClickItem(tree->GetRoot()->GetChild(0), 0);
    xTabPage* page = w->GetTabs()->FindTab("Plot(TzRz)");
    ASSERT_NE(page, nullptr);
    // The description and one plot page, as the file has a single component.
    EXPECT_EQ(w->GetTabs()->GetNumTabs(), 2u);
    // The second parameter is a null pointer that serves only to name the wanted type; it is also
    // what comes back when the page has no such view.
    auto find = [](xTabPage* p, auto* none) {
        using T = std::remove_pointer_t<decltype(none)>;
        for (CView* v : p->GetView()->GetSubviews())
            if (auto* t = dynamic_cast<T*>(v)) return t;
        return none;
    };
    xPlot* plot = find(page, static_cast<xPlot*>(nullptr));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetTitle(), RWCString("Raw Data<TzRz>"));
    EXPECT_EQ(plot->GetNumberOfCurves(), 3);
    // FID over the line's fiducials.
    EXPECT_NEAR(plot->GetXLow(), 100, 1e-3);
    EXPECT_NEAR(plot->GetXHigh(), 108, 1e-3);
    NListButton* list = find(page, static_cast<NListButton*>(nullptr));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetSelectedText(), RWCString("FID"));
    EXPECT_EQ(list->GetFrame().right, plot->GetFrame().right - 1);
    w->GetTabs()->SelectTab("Plot(TzRz)");
    EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "survey_info_line_plot.png").string()));
    // Another axis: the tabs are built again over West-East.
    const std::vector<RWCString> names = list->GetAllItems();
    // Found by its text, so the test does not depend on the place of the axis in the list.
    const auto we = std::find(names.begin(), names.end(), RWCString("West-East"));
    ASSERT_NE(we, names.end());
    // The choice rebuilds the tabs, so the page, plot and list fetched so far are stale after Pump
    // and have to be looked up again.
    list->ChooseItem(static_cast<int>(we - names.begin()));
    pp::test::Pump();
    EXPECT_EQ(RWCString(xSurveyInfoWin::GetCurrentProfileAxis()), RWCString("West-East"));
    page = w->GetTabs()->FindTab("Plot(TzRz)");
    ASSERT_NE(page, nullptr);
    plot = find(page, static_cast<xPlot*>(nullptr));
    ASSERT_NE(plot, nullptr);
    // The same stations now span their X values, from 5000 to 5000 + 8 * 50 = 5400.
    EXPECT_NEAR(plot->GetXLow(), 5000, 1e-2);
    EXPECT_NEAR(plot->GetXHigh(), 5400, 1e-2);
    // Back to FID for the tests after this one.
    list = find(page, static_cast<NListButton*>(nullptr));
    // The chosen axis belongs to the window class and not to one window, so closing this window
    // would not reset it. FID is entry 0 of the list.
    list->ChooseItem(0);
    pp::test::Pump();
    EXPECT_EQ(RWCString(xSurveyInfoWin::GetCurrentProfileAxis()), RWCString("FID"));
}
