// The print-preview graph window: layout, toolbar, status bar, progress,
// notes, zoom selection, menus, commands and printing.
#include "graphs/xGraph.h"
#include "graphs/xAxis.h"
#include "graphs/xPlot.h"
#include "graphs/xPrintPreviewGraphWin.h"
#include "graphs/xPrintPreview.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSketchPad.h"
#include "powerpp/menu.h"
#include "powerpp/native.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "testsupport.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_image.h"
#include "xvt/xvt_print.h"
#include "xvt/xvt_seam.h"
#include "xvt/xvt_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using xvt::Gravity;

namespace {

// A document that records the commands its windows send.
struct RecordingDoc : CDocument {
    using CDocument::CDocument;
    // Only the commands of the graph windows (not the window list's).
    BOOLEAN DoCommand(long command, void* data) override {
        if (command != kGraphCloseCmd && command != kGraphPrintFileCmd) return CDocument::DoCommand(command, data);
        commands.push_back(command);
        data_.push_back(data);
        return TRUE;
    }
    std::vector<long> commands;
    std::vector<void*> data_;
};

// A graph window that records its zooms and draws a box on its sketch pad.
struct TestGraphWin : xPrintPreviewGraphWin {
    TestGraphWin(CDocument* doc, const CRect& frame) : xPrintPreviewGraphWin(doc, frame, "graph") {}
    void Zoom(const CRect& r) override {
        zooms.push_back(r);
        xPrintPreviewGraphWin::Zoom(r);
    }
    void RestoreZoom() override {
        ++restores;
        xPrintPreviewGraphWin::RestoreZoom();
    }
    std::vector<CRect> zooms;
    int restores = 0;
};

struct GraphWinTest : testing::Test {
    pp::test::AppFixture fx;
    RecordingDoc* doc = new RecordingDoc(fx.app());
    TestGraphWin* win = new TestGraphWin(doc, CRect(20, 20, 720, 520));
    GraphWinTest() { xvt::seam::ClearPosted(); }
    ~GraphWinTest() override {
        if (!win->IsClosed()) win->Close();
        pp::test::Pump();
    }
    void Layout(std::uint32_t toolbar = kGraphToolbarSize) { win->SetLayout(1, 0, 1, 1, toolbar, 5, 5); }
};

RWCString Field(TestGraphWin* w, long id) { return w->GetStatusBar()->GetFieldText(id); }

} // namespace

TEST_F(GraphWinTest, LayoutRectanglesFollowTheToolbarAndMargins) {
    // The window's local frame is 700 x 500.
    struct Case {
        std::uint32_t toolbar;
        std::int32_t left, right;
        float reserve;   // taken off the right edge
    };
    for (const Case c : {Case{65, 5, 5, 71}, Case{0, 5, 5, 5}, Case{65, 8, 100, 100}, Case{90, 5, 5, 96}}) {
        win->SetLayout(1, 0, 1, 0, c.toolbar, c.left, c.right);
        const float l = static_cast<float>(c.left);
        EXPECT_EQ(win->GetContentBox(), CRect(l, 35, 700 - c.reserve, 463)) << c.toolbar << " " << c.right;
        EXPECT_EQ(win->GetTitleBox(), CRect(l, 5, 700 - c.reserve, 30));
        EXPECT_EQ(win->GetProgressBox(), CRect(10, 483, 110, 493));
        EXPECT_EQ(win->GetStatusBox(), CRect(350, 474, 690, 495));
        EXPECT_EQ(win->GetMessageStrip(), CRect(115, 465, 345, 495));
        EXPECT_EQ(win->GetToolbarBox(), CRect(697 - c.toolbar, 35, 697, 463));
        EXPECT_EQ(win->GetPlotRect(), CRect(1, 1, 700 - c.reserve - l - 2, 426));
    }
    EXPECT_EQ(win->GetMinimumSize(), CRect(0, 0, 700, 500));
}

TEST_F(GraphWinTest, CreateViewsPutsTheSketchPadInsideThePrintArea) {
    Layout();
    xPrintWin* area = win->GetPrintArea();
    xSketchPad* pad = win->GetSketchPad();
    ASSERT_NE(area, nullptr);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(area->GetEnclosure(), win);
    EXPECT_EQ(area->GetFrame(), CRect(7, 37, 627, 461));
    EXPECT_EQ(pad->GetEnclosure(), area);
    EXPECT_EQ(pad->GetCommand(), kSketchDoneCmd);
    EXPECT_FALSE(pad->IsEnabled());
    EXPECT_EQ(pad->IsSketchEverywhere(), 1);
    // The pad covers the virtual frame less the horizontal scroll bar.
    const float bar = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    EXPECT_EQ(pad->GetFrame(), CRect(2, 2, 621, 425 - bar));
    const CRect g = pad->GetGlobalFrame();
    EXPECT_EQ(pad->GetAreaRect(), CRect(7, 37, 627, 461).Intersect(CRect(g.left + 2, g.top + 2, g.right - 2, g.bottom - 2)));
    // The virtual frame holds the pad and the print area's margin.
    EXPECT_EQ(area->GetVirtualFrame(), CRect(0, 0, 621 + 25, 425 - bar + 25));
    // A second SetLayout keeps the views.
    Layout();
    EXPECT_EQ(win->GetPrintArea(), area);
    EXPECT_EQ(win->GetSketchPad(), pad);
    EXPECT_EQ(win->GetZoomedFlag(), 0);
}

TEST_F(GraphWinTest, StatusFieldsAndTheirCommands) {
    CStatusBar* bar = win->GetStatusBar();
    ASSERT_EQ(bar->GetFieldCount(), 2);
    EXPECT_EQ(bar->GetFrame(), win->GetStatusBox());
    struct F {
        long id;
        float width;
        unsigned style;
    };
    float x = 0;
    for (const F f : {F{kStatusInfoField, 100, 0}, F{kStatusTextField, 200, 2}}) {
        CText* t = bar->GetField(f.id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(std::string(t->GetText().data()), "  ");
        EXPECT_EQ(t->GetEnvironment()->GetFont(), CFont("helvetica", f.style, 10));
        EXPECT_FLOAT_EQ(t->GetFrame().left, x + 2);
        EXPECT_FLOAT_EQ(t->GetFrame().Width(), f.width - 4);
        x += f.width + 2;
    }
    win->SetStatusInfo("Line 1010");
    win->SetStatusText("Ready");
    EXPECT_EQ(Field(win, kStatusInfoField), RWCString("Line 1010"));
    EXPECT_EQ(Field(win, kStatusTextField), RWCString("Ready"));
    RWCString text("Drawing");
    win->DoCommand(kGraphStatusTextCmd, &text);
    EXPECT_EQ(Field(win, kStatusTextField), RWCString("Drawing"));
    pp::test::DrawRecord rec(bar);
    rec.Redraw();
    const std::vector<std::string> texts = rec.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Drawing"), texts.end());
}

TEST_F(GraphWinTest, ToolbarButtonsTakeHalfOrFullWidthAndGroupsStartRows) {
    xLayoutView* bar = win->GetToolbar();
    ASSERT_NE(bar, nullptr);
    auto* close = dynamic_cast<xButton*>(win->FindToolbarControl(kGraphCloseCmd));
    auto* edit = dynamic_cast<xButton*>(win->FindToolbarControl(kGraphEditCmd));
    ASSERT_NE(close, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(close->GetCommand(), kGraphCloseCmd);
    EXPECT_EQ(std::string(close->GetState()->GetDescription().data()), "Process completed");
    EXPECT_EQ(std::string(edit->GetState()->GetDescription().data()), "Change parameters");

    // A caption whose natural width is at most 31 gets 29 pixels, others 59.
    for (const char* caption : {"Lin", "Close", "Restore all lines", "W"}) {
        auto* probe = new xButton(win, CPoint(0, 0), caption);
        const float natural = probe->GetFrame().Width();
        delete probe;
        xButton* b = win->AddButton(900, caption, "", 900, TRUE);
        EXPECT_FLOAT_EQ(b->GetFrame().Width(), natural <= 31 ? 29 : 59) << caption << " " << natural;
        delete b;
    }
    // A new group starts a row below the buttons before it.
    xButton* a = nullptr;
    xButton* b = nullptr;
    win->AddButtonPair("Scale", &a, "Lin", "Linear scale", 14, FALSE, &b, "Log", "Logarithmic scale", 15, TRUE);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(a->IsEnabled());
    EXPECT_TRUE(b->IsEnabled());
    EXPECT_EQ(a->GetCommand(), 14);
    EXPECT_EQ(win->FindControl(15), b);
    const CView* title = bar->GetSubviews()[bar->IndexOf(a) - 1];
    auto* text = dynamic_cast<const CText*>(title);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->GetText().data()), "Scale");
    EXPECT_FLOAT_EQ(text->GetFrame().Width(), 60);
    EXPECT_EQ(text->GetEnvironment()->GetFont(), CFont("helvetica", 2, 8));
    EXPECT_GT(text->GetFrame().top, std::max(close->GetFrame().bottom, edit->GetFrame().bottom));
    EXPECT_GT(a->GetFrame().top, text->GetFrame().bottom);
    EXPECT_GE(b->GetFrame().top, a->GetFrame().top);
}

// Check boxes of the toolbar: a caption or a picture, starting active or
// not, with their command and help line.
TEST_F(GraphWinTest, CheckBoxesStartActiveOrInactiveWithCaptionOrPicture) {
    Layout();
    const CImage picture(20, 20);
    struct Case {
        long id;
        bool picture;
        BOOLEAN enabled;
    };
    for (const Case c : {Case{123, false, TRUE}, Case{124, false, FALSE}, Case{125, true, TRUE}, Case{126, true, FALSE}}) {
        xButton* b = c.picture ? win->AddCheckBox(c.id, picture, "Create histogram", c.id + 1000, c.enabled)
                               : win->AddCheckBox(c.id, "Histgrm", "Create histogram", c.id + 1000, c.enabled);
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(win->FindToolbarControl(c.id), b);
        EXPECT_EQ(b->IsEnabled(), c.enabled != FALSE) << c.id;
        EXPECT_EQ(b->GetCommand(), c.id + 1000);
        EXPECT_EQ(std::string(b->GetState()->GetDescription().data()), "Create histogram");
        // Laid out inside the toolbar at once.
        EXPECT_GE(b->GetFrame().left, 0);
        EXPECT_LE(b->GetFrame().right, win->GetToolbar()->GetFrame().Width());
    }
}

TEST_F(GraphWinTest, WithoutMagnifierPicturesTheZoomButtonsAreInAndOut) {
    Layout();
    kst::test::TempDir dir;
    const std::string before = xvt::fsys::StartupDir();
    xvt::fsys::SetStartupDir(dir.path().string());
    win->AddZoomButtons();
    xvt::fsys::SetStartupDir(before);
    ASSERT_NE(win->GetZoomButton(), nullptr);
    ASSERT_NE(win->GetRestoreZoomButton(), nullptr);
    EXPECT_EQ(std::string(win->GetZoomButton()->GetTitle().data()), "In");
    EXPECT_EQ(std::string(win->GetRestoreZoomButton()->GetTitle().data()), "Out");
    EXPECT_EQ(win->GetZoomButton()->GetCommand(), kZoomInCmd);
    EXPECT_EQ(win->GetRestoreZoomButton()->GetCommand(), kRestoreZoomCmd);
    EXPECT_TRUE(win->GetZoomButton()->IsEnabled());
    EXPECT_FALSE(win->GetRestoreZoomButton()->IsEnabled());
    EXPECT_EQ(std::string(win->GetRestoreZoomButton()->GetState()->GetDescription().data()),
              "Restore zooming to it's original size");
}

TEST_F(GraphWinTest, AZoomSelectionZoomsOnlyARealRectangle) {
    Layout();
    win->AddZoomButtons();
    xSketchPad* pad = win->GetSketchPad();
    win->DoCommand(kZoomInCmd);
    EXPECT_TRUE(pad->IsEnabled());
    EXPECT_EQ(win->GetCurrentCursor(), CURSOR_ZOOM);
    EXPECT_EQ(Field(win, kStatusTextField), RWCString("Sketch Selection is ON"));
    ASSERT_NE(win->GetNotePanel(), nullptr);

    pp::test::MouseDown(pad, CPoint(50, 40));
    pp::test::MouseMove(pad, CPoint(150, 120));
    pp::test::MouseUp(pad, CPoint(150, 120));
    ASSERT_EQ(win->zooms.size(), 1u);
    EXPECT_GE(win->zooms[0].Width(), 99);
    EXPECT_GE(win->zooms[0].Height(), 79);
    EXPECT_EQ(win->GetZoomedFlag(), 1);
    EXPECT_FALSE(pad->IsEnabled());
    EXPECT_EQ(win->GetNotePanel(), nullptr);
    EXPECT_EQ(win->GetCurrentCursor(), CURSOR_ARROW);
    EXPECT_TRUE(win->GetRestoreZoomButton()->IsEnabled());
    EXPECT_TRUE(win->GetMenuBar()->FindItem(kRestoreZoomTag)->IsEnabled());

    win->DoCommand(kRestoreZoomCmd);
    EXPECT_EQ(win->restores, 1);
    EXPECT_EQ(win->GetZoomedFlag(), 0);
    EXPECT_FALSE(win->GetRestoreZoomButton()->IsEnabled());
    EXPECT_FALSE(win->GetMenuBar()->FindItem(kRestoreZoomTag)->IsEnabled());

    // A click without dragging is too small a region: no zoom, no zoomed flag.
    pp::test::MenuCommand(win, kZoomInTag);
    pp::test::MouseDown(pad, CPoint(60, 60));
    pp::test::MouseUp(pad, CPoint(60, 60));
    EXPECT_EQ(win->zooms.size(), 1u);
    EXPECT_EQ(win->GetZoomedFlag(), 0);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              std::vector<std::string>({"Sorry, cannot create zooming region of these dimentions."}));

    // Escape cancels a selection; otherwise it closes through the document.
    win->DoCommand(kZoomInCmd);
    pp::test::Key(win, 27);
    EXPECT_FALSE(pad->IsEnabled());
    EXPECT_EQ(win->zooms.size(), 1u);
    EXPECT_EQ(win->GetZoomedFlag(), 0);
    EXPECT_TRUE(doc->commands.empty());
    pp::test::Key(win, 27);
    ASSERT_EQ(doc->commands, std::vector<long>({kGraphCloseCmd}));
    EXPECT_EQ(doc->data_[0], win);

    // Without zoom allowed nothing starts.
    win->SetZoomAllowed(0);
    EXPECT_FALSE(win->GetMenuBar()->FindItem(kZoomInTag)->IsEnabled());
    win->DoCommand(kZoomInCmd);
    EXPECT_FALSE(pad->IsEnabled());
}

TEST_F(GraphWinTest, EachWindowsNoteExpiresOnItsOwnTimer) {
    Layout();
    auto* other = new TestGraphWin(doc, CRect(40, 40, 740, 540));
    other->SetLayout(1, 0, 1, 0, kGraphToolbarSize, 5, 5);
    win->ShowNotePanel("first");
    pp::test::Advance(3000);
    other->ShowNotePanel("second");
    ASSERT_NE(win->GetNotePanel(), nullptr);
    EXPECT_EQ(win->GetNotePanel()->GetFrame(), CRect(3, 466, 697, 497));
    EXPECT_EQ(win->GetNotePanel()->GetEnvironment()->GetBrushColor(), kNoteYellow);
    pp::test::Advance(2100);   // the first note's 5000 ms are over
    EXPECT_EQ(win->GetNotePanel(), nullptr);
    EXPECT_NE(other->GetNotePanel(), nullptr);
    pp::test::Advance(3000);
    EXPECT_EQ(other->GetNotePanel(), nullptr);
    // A new note replaces the old one and restarts its time.
    win->ShowNotePanel("a");
    pp::test::Advance(4000);
    win->ShowNotePanel("b");
    pp::test::Advance(4000);
    ASSERT_NE(win->GetNotePanel(), nullptr);
    other->ShowNotePanel("closing");
    other->Close();
    pp::test::Pump();
    pp::test::Advance(1100);
    EXPECT_EQ(win->GetNotePanel(), nullptr);
}

TEST_F(GraphWinTest, ProgressFillsOnlyAgainstAPositiveMaximum) {
    Layout();
    // 649 before any 650: no maximum, no fill.
    std::int32_t step = 10;
    win->DoCommand(kAdvanceProgressCmd, &step);
    EXPECT_FLOAT_EQ(win->GetProgressFill().Width(), 0);
    std::int32_t max = 200;
    win->DoCommand(kStartProgressCmd, &max);
    EXPECT_EQ(win->GetProgressCount(), 0);
    EXPECT_EQ(win->GetProgressFill(), CRect(11, 484, 11, 492));
    step = 50;
    win->DoCommand(kAdvanceProgressCmd, &step);
    EXPECT_FLOAT_EQ(win->GetProgressFill().Width(), 24);   // 50 x 98 / 200 in integers
    win->DoCommand(kAdvanceProgressCmd);   // no data: one step
    EXPECT_EQ(win->GetProgressCount(), 51);
    step = 1000;
    win->DoCommand(kAdvanceProgressCmd, &step);
    EXPECT_FLOAT_EQ(win->GetProgressFill().Width(), 98);   // clamped to the box
    max = 0;
    win->DoCommand(kStartProgressCmd, &max);
    win->DoCommand(kAdvanceProgressCmd, &step);
    EXPECT_FLOAT_EQ(win->GetProgressFill().Width(), 0);
}

TEST_F(GraphWinTest, MenusOfTheGraphWindow) {
    CMenuBar* bar = win->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->FindSubmenu(32025), nullptr);
    EXPECT_EQ(bar->FindSubmenu(32050), nullptr);
    EXPECT_EQ(bar->FindSubmenu(32350), nullptr);
    CSubmenu* file = bar->FindSubmenu(32000);
    ASSERT_NE(file, nullptr);
    std::vector<long> tags;
    for (CMenuItem* i : file->GetItems()) tags.push_back(i->GetTag());
    const auto at = [&](long t) { return std::find(tags.begin(), tags.end(), t) - tags.begin(); };
    EXPECT_EQ(at(kPrintPreviewTag) + 1, at(32007));
    EXPECT_EQ(at(kSaveBitmapTag) + 1, at(32005));
    EXPECT_EQ(bar->FindItem(kPrintPreviewTag)->GetMnemonic(), 'V');
    EXPECT_EQ(std::string(bar->FindItem(kSaveBitmapTag)->GetTitle().data()), "Save as a bitmap");

    xGraph::SetDefaultColorType(3);
    Layout();
    CSubmenu* view = bar->FindSubmenu(kGraphViewMenuTag);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(bar->FindItem(kShowToolbarTag)->GetFlags(), 7);
    EXPECT_EQ(bar->FindItem(kBalloonHelpTag)->GetFlags(), 5);
    EXPECT_EQ(bar->FindItem(kUsePaletteTag)->GetFlags(), 5);   // grey graphs: unchecked
    EXPECT_EQ(bar->FindItem(kZoomMenuTag)->GetFlags(), 1);
    EXPECT_EQ(bar->FindItem(kRestoreZoomTag)->GetFlags(), 0);
    EXPECT_EQ(bar->FindItem(kZoomInTag)->GetFlags(), 1);
    xGraph::SetDefaultColorType(2);

    // Show Toolbar hides the toolbar and gives its room to the content.
    pp::test::MenuCommand(win, kShowToolbarTag);
    EXPECT_EQ(win->GetToolbarSize(), 0u);
    EXPECT_FALSE(win->GetToolbar()->IsVisible());
    EXPECT_FALSE(bar->FindItem(kShowToolbarTag)->IsChecked());
    EXPECT_EQ(win->GetContentBox().right, 695);
    EXPECT_EQ(win->GetPrintArea()->GetFrame().right, 693);
    pp::test::MenuCommand(win, kShowToolbarTag);
    EXPECT_EQ(win->GetToolbarSize(), 65u);
    EXPECT_TRUE(win->GetToolbar()->IsVisible());
    EXPECT_EQ(win->GetPrintArea()->GetFrame().right, 627);

    pp::test::MenuCommand(win, kBalloonHelpTag);
    EXPECT_EQ(*xButton::GetBalloonHelpFlag(), 1);
    EXPECT_TRUE(bar->FindItem(kBalloonHelpTag)->IsChecked());
    pp::test::MenuCommand(win, kBalloonHelpTag);
    EXPECT_EQ(*xButton::GetBalloonHelpFlag(), 0);

    // Without zoom allowed the zoom item is a plain disabled item.
    auto* plain = new TestGraphWin(doc, CRect(40, 40, 740, 540));
    plain->SetLayout(1, 0, 0, 1, kGraphToolbarSize, 5, 5);
    EXPECT_EQ(plain->GetMenuBar()->FindItem(kZoomMenuTag), nullptr);
    EXPECT_EQ(plain->GetMenuBar()->FindItem(kZoomInTag)->GetFlags(), 0);
    plain->Close();
}

TEST_F(GraphWinTest, CommandsGoWhereTheyBelong) {
    Layout();
    win->DoCommand(kGraphCloseCmd);
    win->DoCommand(kGraphPrintFileCmd);
    pp::test::MenuCommand(win, 32009);
    EXPECT_EQ(doc->commands, std::vector<long>({kGraphCloseCmd, kGraphPrintFileCmd, kGraphPrintFileCmd}));
    for (void* d : doc->data_) EXPECT_EQ(d, win);

    // 669 enables or disables the run button that a subclass added.
    xButton* run = win->AddButton(kRunButtonId, "Run", "Run the process", kGraphRunCmd, TRUE);
    long off = 0, on = 1;
    win->DoCommand(kEnableRunButtonCmd, &off);
    EXPECT_FALSE(run->IsEnabled());
    win->DoCommand(kEnableRunButtonCmd, &on);
    EXPECT_TRUE(run->IsEnabled());

    std::int16_t cursor = CURSOR_CROSS;
    win->DoCommand(kGraphSetCursorCmd, &cursor);
    EXPECT_EQ(win->GetCurrentCursor(), CURSOR_CROSS);
    EXPECT_EQ(xvt_win_get_cursor(win->GetXVTWindow()), CURSOR_CROSS);
    EXPECT_EQ(win->GetSavedCursor(), CURSOR_ARROW);
    win->DoCommand(kGraphRestoreCursorCmd);
    EXPECT_EQ(xvt_win_get_cursor(win->GetXVTWindow()), CURSOR_ARROW);
    EXPECT_TRUE(win->DoCommand(NULLcmd));

    // Page setup with a print page selection asks first; Cancel keeps it.
    win->GetPrintArea()->GetPageSelection().push_back(std::make_unique<xPrintPage>(CRect(0, 0, 10, 10)));
    xvt::seam::QueueAnswer(1);
    pp::test::MenuCommand(win, 32007);
    EXPECT_TRUE(win->HasPrintSelection());
    EXPECT_EQ(xvt::seam::Texts(Gravity::Ask).size(), 1u);

    win->DoCommand(kGraphCloseWindowCmd);
    EXPECT_TRUE(win->IsClosed());
}

TEST_F(GraphWinTest, WindowTitleDrawsCentredAndNamesThePrintJob) {
    Layout();
    win->SetWindowTitle("Line 1010");
    EXPECT_EQ(std::string(win->GetPrintArea()->GetTitle().data()), "Line 1010");
    pp::test::DrawRecord rec(win);
    rec.Redraw();
    bool found = false;
    for (const auto& op : rec.OfKind(xvt::test::DrawOp::Text)) {
        if (op.text != "Line 1010") continue;
        found = true;
        const CFont f;
        EXPECT_NEAR(op.pts[0].h, (5 + 629 - f.GetTextWidth("Line 1010")) / 2, 1);
        EXPECT_EQ(op.pts[0].v, (5 + 30 + 12) / 2);
    }
    EXPECT_TRUE(found);
}

TEST_F(GraphWinTest, PrintingAWindowWithAPlotWritesAPdfAndAnInvalidRecordPrintsNothing) {
    Layout();
    win->SetWindowTitle("Profile");
    new CRectangle(win->GetSketchPad(), CRect(20, 20, 300, 200));
    fx.app()->SetPrintRecord(nullptr);
    pp::test::MenuCommand(win, 32008);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              std::vector<std::string>({"Invalid printer information. Check if the printer driver was installed correctly."}));

    kst::test::TempDir dir;
    const std::string pdf = dir.file("graph.pdf");
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, pdf.c_str());
    fx.app()->SetPrintRecord(rcd);
    pp::test::MenuCommand(win, 32008);
    EXPECT_EQ(xvt_print_get_page_count(rcd), 1);
    EXPECT_GT(kst::test::ReadBytes(pdf).size(), 500u);
    EXPECT_EQ(win->GetPrintArea()->GetEnclosure(), win);
    pp::test::Pump(2);
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "graphs_graph_window.png").string()));
}

// The user drags the window larger (the window system resizes it, not the
// program): the boxes follow, and a graph on a sketch pad that fills the
// window keeps its share of the pad, its axes laid out on the new size.
TEST_F(GraphWinTest, AGraphGrowsWithTheWindowTheUserResizes) {
    Layout();
    xSketchPad* pad = win->GetSketchPad();
    const CRect room = pad->GetFrame();
    auto* plot = new xPlot(pad, CRect(90, 90, room.Width() / 2, room.Height() - 90));
    plot->SetXRange(0, 10);
    plot->SetYRange(0, 1);
    plot->AddXAxis(0);
    plot->ArrangeAll(3);
    const CRect before = plot->GetFrame();
    const float axisBefore = plot->GetXAxis()->GetFrame().Width();
    RCT r;
    xvt_vobj_get_frame_rect(win->GetXVTWindow(), &r);
    r.right = static_cast<short>(r.right + 300);
    r.bottom = static_cast<short>(r.bottom + 200);
    xvt_vobj_move(win->GetXVTWindow(), &r);
    pp::test::Pump();
    ASSERT_FLOAT_EQ(win->GetFrame().Width(), 1000);
    EXPECT_EQ(win->GetContentBox(), CRect(5, 35, 929, 663));
    const CRect now = pad->GetFrame();
    EXPECT_NEAR(now.right, win->GetPrintArea()->GetInnerFrame().right - 2, 1);
    EXPECT_NEAR(now.bottom, win->GetPrintArea()->GetInnerFrame().bottom - 2, 1);
    const float kx = now.Width() / room.Width(), ky = now.Height() / room.Height();
    EXPECT_NEAR(plot->GetFrame().right, before.right * kx, 1);
    EXPECT_NEAR(plot->GetFrame().bottom, before.bottom * ky, 1);
    EXPECT_NEAR(plot->GetXAxis()->GetFrame().Width(), axisBefore * kx, 2);
    // Smaller again: back to the first size (within the pixel the pad
    // took at creation).
    xvt_vobj_get_frame_rect(win->GetXVTWindow(), &r);
    r.right = static_cast<short>(r.right - 300);
    r.bottom = static_cast<short>(r.bottom - 200);
    xvt_vobj_move(win->GetXVTWindow(), &r);
    pp::test::Pump();
    EXPECT_NEAR(plot->GetFrame().right, before.right, 4);
    EXPECT_NEAR(plot->GetFrame().bottom, before.bottom, 4);
}

TEST_F(GraphWinTest, ASmallerSizeBeepsAndKeepsTheSizeAtCreation) {
    Layout();
    const int beeps = xvt::test::BeepCount();
    win->SizeWindow(300, 600);
    EXPECT_EQ(xvt::test::BeepCount(), beeps + 1);
    EXPECT_FLOAT_EQ(win->GetFrame().Width(), 700);
    EXPECT_FLOAT_EQ(win->GetFrame().Height(), 600);
    EXPECT_EQ(win->GetContentBox(), CRect(5, 35, 629, 563));
    win->SizeWindow(800, 600);
    EXPECT_EQ(xvt::test::BeepCount(), beeps + 1);
    EXPECT_EQ(win->GetToolbarBox(), CRect(732, 35, 797, 563));
    // The status bar and the toolbar follow the lower right corner, the
    // print area stretches with the window.
    EXPECT_EQ(win->GetStatusBar()->GetFrame(), CRect(450, 574, 790, 595));
    EXPECT_FLOAT_EQ(win->GetToolbar()->GetFrame().left, 732);
    EXPECT_EQ(win->GetPrintArea()->GetFrame(), CRect(7, 37, 727, 561));
}

TEST_F(GraphWinTest, TheSavedBitmapReadsBackWithTheWindowsPixels) {
    Layout();
    auto* box = new CRectangle(win->GetSketchPad(), CRect(20, 30, 120, 90));
    CEnvironment env;
    env.SetBrushColor(COLOR_RED);
    env.SetPenColor(COLOR_BLUE);
    box->SetEnvironment(env, FALSE);
    kst::test::TempDir dir;
    const std::string bmp = dir.file("graph.bmp");
    xvt::seam::QueueFile(bmp);
    CRect frame;
    win->GetBitmapFrame(frame);
    EXPECT_EQ(frame, win->GetPrintArea()->GetLocalFrame());
    EXPECT_TRUE(win->SaveAsBitmap(frame));
    XVT_IMAGE img = xvt_image_read_bmp(bmp.c_str());
    ASSERT_NE(img, nullptr);
    short w = 0, h = 0;
    xvt_image_get_dimensions(img, &w, &h);
    EXPECT_EQ(w, 620);
    EXPECT_EQ(h, 424);
    // The box lies at pad (2, 2) + (20, 30) in the print area.
    const auto rgb = [&](short x, short y) { return xvt_image_get_pixel(img, PNT{y, x}) & 0xFFFFFF; };
    EXPECT_EQ(rgb(60, 60), COLOR_RED & 0xFFFFFF);
    EXPECT_EQ(rgb(22, 60), COLOR_BLUE & 0xFFFFFF);
    EXPECT_NE(rgb(200, 200), COLOR_RED & 0xFFFFFF);
    xvt_image_destroy(img);
    // The pad is back in its place.
    EXPECT_EQ(win->GetSketchPad()->GetEnclosure(), win->GetPrintArea());
    EXPECT_EQ(box->GetGlobalFrame(), CRect(7 + 2 + 20, 37 + 2 + 30, 7 + 2 + 120, 37 + 2 + 90));

    // Scrolled: the bitmap shows what is in view.
    win->GetPrintArea()->ScrollViews(CPoint(-10, -20));
    win->GetBitmapFrame(frame);
    EXPECT_EQ(frame, CRect(10, 20, 630, 444));
    xvt::seam::QueueFile(bmp);
    xvt::seam::QueueAnswer(0);   // replace the file
    EXPECT_TRUE(win->SaveAsBitmap(frame));
    img = xvt_image_read_bmp(bmp.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(rgb(60 - 10, 60 - 20), COLOR_RED & 0xFFFFFF);
    EXPECT_EQ(rgb(22 - 10, 60 - 20), COLOR_BLUE & 0xFFFFFF);
    xvt_image_destroy(img);

    // A folder that cannot be written: the message, nothing written.
    xvt::seam::QueueFile(dir.file("missing/graph.bmp"));
    EXPECT_FALSE(win->SaveAsBitmap(frame));
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error), std::vector<std::string>({"Error in writing BMP file."}));
    // A cancelled dialog saves nothing and says nothing more.
    xvt::seam::QueueFile(std::nullopt);
    EXPECT_FALSE(win->SaveAsBitmap(frame));
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error).size(), 1u);
}

TEST_F(GraphWinTest, ThePreviewShowsThePageReducedToFitThePaper) {
    Layout();
    win->SetWindowTitle("Section");
    auto* box = new CRectangle(win->GetSketchPad(), CRect(100, 100, 300, 200));
    CEnvironment env;
    env.SetBrushColor(COLOR_RED);
    env.SetPenColor(COLOR_RED);
    box->SetEnvironment(env, FALSE);
    kst::test::TempDir dir;
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, dir.file("preview.pdf").c_str());
    fx.app()->SetPrintRecord(rcd);

    bool ran = false;
    xvt::test::SetModalHandler([&](WINDOW w) {
        auto* p = dynamic_cast<PrintPreview*>(CWindow::FromXVT(w));
        ASSERT_NE(p, nullptr);
        ran = true;
        EXPECT_EQ(std::string(p->GetTitle().data()), "PrintPreview: Section");
        const float kx = p->GetHZoom(), ky = p->GetVZoom();
        ASSERT_GT(kx, 0.1f);
        ASSERT_LT(kx, 1.0f);
        pp::test::Pump(2);
        // The box's centre, (200, 150) on the pad at (2, 2) of the page,
        // lands scaled from the page view's corner.
        const CPoint o = p->GetPageView()->GetGlobalOrigin();
        const int x = static_cast<int>(o.x + (2 + 200) * kx), y = static_cast<int>(o.y + (2 + 150) * ky);
        EXPECT_EQ(xvt::test::PixelAt(w, x, y) & 0xFFFFFF, COLOR_RED & 0xFFFFFF);
        // Where the box would lie at full size, beyond the reduced one: paper.
        const int fx = static_cast<int>(o.x + 250), fy = static_cast<int>(o.y + 150);
        ASSERT_GT(fx, o.x + (2 + 300) * kx);
        ASSERT_GT(fy, o.y + (2 + 200) * ky);
        EXPECT_EQ(xvt::test::PixelAt(w, fx, fy) & 0xFFFFFF, COLOR_WHITE & 0xFFFFFF);
        // The paper holds the whole page.
        const CRect page = p->GetPageView()->GetGlobalFrame();
        EXPECT_LE(page.bottom, p->GetFrame().Height());
        p->DoCommand(PrintPreview::kQuit);
    });
    pp::test::MenuCommand(win, kPrintPreviewTag);
    xvt::test::SetModalHandler(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(box->GetEnclosure(), win->GetSketchPad());
    EXPECT_EQ(box->GetFrame(), CRect(100, 100, 300, 200));
}

// The preview shows the page's texts whole, as the print does: the axis
// titles and labels of a graph fit on the reduced page as they fit on the
// screen, with the window's real fonts.
TEST_F(GraphWinTest, ThePreviewShowsThePagesTextsWhole) {
    xvt::test::RealFontMetrics real;
    Layout();
    win->SetWindowTitle("Section");
    xSketchPad* pad = win->GetSketchPad();
    auto* plot = new xPlot(pad, CRect(100, 60, 420, 300));
    plot->SetXRange(4000, 4300);
    plot->SetYRange(0, -300);
    plot->AddXAxis(-300);
    plot->GetXAxis()->SetTitleAndDraw("FID");
    plot->AddYAxis(4000);
    plot->GetYAxis()->SetTitleAndDraw("metres");
    plot->ArrangeAll(3);
    kst::test::TempDir dir;
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, dir.file("preview.pdf").c_str());
    fx.app()->SetPrintRecord(rcd);

    std::vector<xvt::test::DrawOp> page;
    bool ran = false;
    xvt::test::SetModalHandler([&](WINDOW w) {
        auto* p = dynamic_cast<PrintPreview*>(CWindow::FromXVT(w));
        ASSERT_NE(p, nullptr);
        ran = true;
        xvt::test::RecordNewPixmaps(&page);
        p->GetPageView()->DoDraw();
        xvt::test::RecordNewPixmaps(nullptr);
        pp::test::Pump(2);
        EXPECT_TRUE(pp::test::GrabToPng(p, (kst::test::OutputDir() / "graphs_print_preview_texts.png").string()));
        p->DoCommand(PrintPreview::kQuit);
    });
    pp::test::MenuCommand(win, kPrintPreviewTag);
    xvt::test::SetModalHandler(nullptr);
    ASSERT_TRUE(ran);
    std::string texts;
    for (const auto& op : page)
        if (op.kind == xvt::test::DrawOp::Text) texts += op.text + "|";
    for (const char* t : {"metres|", "FID|", "4000", "4300", "-300"})
        EXPECT_NE(texts.find(t), std::string::npos) << t << " in " << texts;
    for (const std::string& cut : pp::test::CutTexts(page)) ADD_FAILURE() << cut;
}

// File > Print inside the preview closes it and prints the pages ticked
// there; the views are back on the window's pad.
TEST_F(GraphWinTest, PrintInThePreviewPrintsTheTickedPages) {
    Layout();
    win->SetWindowTitle("Section");
    auto* box = new CRectangle(win->GetSketchPad(), CRect(100, 100, 300, 200));
    kst::test::TempDir dir;
    const std::string pdf = dir.file("from_preview.pdf");
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, pdf.c_str());
    fx.app()->SetPrintRecord(rcd);
    bool ran = false;
    xvt::test::SetModalHandler([&](WINDOW w) {
        auto* p = dynamic_cast<PrintPreview*>(CWindow::FromXVT(w));
        ASSERT_NE(p, nullptr);
        ran = true;
        EXPECT_FALSE(std::filesystem::exists(pdf));
        pp::test::MenuCommand(p, 32008);
    });
    xvt::seam::ClearPosted();
    pp::test::MenuCommand(win, kPrintPreviewTag);
    xvt::test::SetModalHandler(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(xvt_print_get_page_count(rcd), 1);
    EXPECT_GT(kst::test::ReadBytes(pdf).size(), 500u);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    EXPECT_EQ(box->GetEnclosure(), win->GetSketchPad());
}

TEST_F(GraphWinTest, PrintingOntoImagePagesScalesTheScreenDrawingToThePrinter) {
    Layout();
    win->SetWindowTitle("Profile");
    auto* box = new CRectangle(win->GetSketchPad(), CRect(100, 100, 300, 200));
    CEnvironment env;
    env.SetBrushColor(COLOR_RED);
    env.SetPenColor(COLOR_RED);
    box->SetEnvironment(env, FALSE);
    PRINT_RCD rcd = xvt_print_create(nullptr);
    // Twice the screen's 96 dots per inch.
    xvt_print_set_image_pages(rcd, 1400, 1400, 192);   // 700 screen pixels square
    fx.app()->SetPrintRecord(rcd);
    long ph = 0, pw = 0, vres = 0, hres = 0;
    ASSERT_TRUE(xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres));
    EXPECT_EQ(pw, 1400);
    EXPECT_EQ(hres, 192);
    pp::test::MenuCommand(win, 32008);
    ASSERT_EQ(xvt_print_get_page_count(rcd), 1);
    XVT_IMAGE page = xvt_print_get_page_image(rcd, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(xvt_print_get_page_image(rcd, 1), nullptr);
    const auto rgb = [&](int x, int y) {
        return xvt_image_get_pixel(page, PNT{static_cast<short>(y), static_cast<short>(x)}) & 0xFFFFFF;
    };
    // On the page the pad's box stands at (2, 2) + (2, 2) + (100, 100) screen
    // pixels, drawn twice as large; its right edge at 2 x 304.
    EXPECT_EQ(rgb(2 * 204, 2 * 154), COLOR_RED & 0xFFFFFF);
    EXPECT_EQ(rgb(2 * 304 - 4, 2 * 154), COLOR_RED & 0xFFFFFF);
    EXPECT_EQ(rgb(2 * 304 + 4, 2 * 154), COLOR_WHITE & 0xFFFFFF);
    EXPECT_EQ(rgb(2 * 104 - 4, 2 * 154), COLOR_WHITE & 0xFFFFFF);
    // The footer stands in the lowest part of the page.
    EXPECT_TRUE(pp::test::Inked(page, 1400 - 80, 1400));
    xvt_image_destroy(page);
}

// The pages of a PDF file: its page objects, not the page tree.
int PdfPages(const std::string& path) {
    const std::string pdf(reinterpret_cast<const char*>(kst::test::ReadBytes(path).data()),
                          kst::test::ReadBytes(path).size());
    int n = 0;
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++n;
    return n;
}

// A job that gives out on a later page says so; one the user calls off in
// the file choice, or one that prints every page, says nothing. The PDF file
// holds as many pages as the job printed.
TEST_F(GraphWinTest, APrintJobFailingOnTheWayReportsItAndACompleteOneWritesEveryPage) {
    Layout();
    win->SetWindowTitle("Profile");
    new CRectangle(win->GetSketchPad(), CRect(20, 20, 600, 480));
    kst::test::TempDir dir;
    PRINT_RCD rcd = xvt_print_create(nullptr);
    // Pages of 300 x 300 screen pixels: rows of 250 below the top reserve,
    // so the print area of 720 x 524 takes several pages.
    xvt_print_set_image_pages(rcd, 300, 300, 96);
    fx.app()->SetPrintRecord(rcd);
    pp::test::MenuCommand(win, 32008);
    const int pages = xvt_print_get_page_count(rcd);
    EXPECT_GE(pages, 4);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());

    xvt::test::FailPrintPageAfter(1);
    pp::test::MenuCommand(win, 32008);
    xvt::test::FailPrintPageAfter(-1);
    EXPECT_EQ(xvt_print_get_page_count(rcd), pages + 1);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error), std::vector<std::string>({"Sorry, printing failed."}));
    EXPECT_TRUE(win->GetPrintArea()->PrintFailed());
    EXPECT_EQ(win->GetPrintArea()->GetEnclosure(), win);
    xvt::seam::ClearPosted();

    // Into a PDF file: the same page count; a failure there too.
    PRINT_RCD pdfRcd = xvt_print_create(nullptr);
    const std::string pdf = dir.file("profile.pdf");
    xvt_print_set_output_file(pdfRcd, pdf.c_str());
    fx.app()->SetPrintRecord(pdfRcd);
    // A pad three A4 pages of 96-dpi pixels tall.
    win->GetPrintArea()->SetVirtualFrame(700, 3300);
    win->GetSketchPad()->Size(CRect(2, 2, 700, 3300));
    pp::test::MenuCommand(win, 32008);
    const int pdfPages = xvt_print_get_page_count(pdfRcd);
    EXPECT_GE(pdfPages, 3);
    EXPECT_EQ(PdfPages(pdf), pdfPages);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    // A job that fails leaves the file it would have replaced as it was,
    // and nothing beside it.
    const std::vector<unsigned char> printed = kst::test::ReadBytes(pdf);
    xvt::test::FailPrintPageAfter(2);
    pp::test::MenuCommand(win, 32008);
    xvt::test::FailPrintPageAfter(-1);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error), std::vector<std::string>({"Sorry, printing failed."}));
    EXPECT_EQ(kst::test::ReadBytes(pdf), printed);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
    xvt::seam::ClearPosted();

    // No output file and no printer: the file choice, cancelled, prints
    // nothing and reports nothing.
    if (!xvt_print_has_printer()) {
        fx.app()->SetPrintRecord(xvt_print_create(nullptr));
        xvt::seam::QueueFile(std::nullopt);
        pp::test::MenuCommand(win, 32008);
        EXPECT_FALSE(win->GetPrintArea()->PrintFailed());
        EXPECT_TRUE(xvt::seam::Texts(Gravity::Error).empty());
    }
}

// Page Setup over a print page selection asks first: "Cancel" keeps the
// selection and skips the page setup, "Yes" runs it and clears the
// selection; without a selection it runs at once.
TEST_F(GraphWinTest, PageSetupOverAPrintSelectionAsksBeforeClearingIt) {
    Layout();
    fx.app()->SetPrintRecord(xvt_print_create(nullptr));
    const std::string question =
        "A print page selection has been created before. This operation will clear it. Continue anyway?";
    struct Case {
        bool selection;
        std::vector<int> answers;
        std::vector<std::string> asked;
        bool selectionAfter;
    };
    for (const Case& c : {Case{true, {1}, {question}, true}, Case{true, {0, 0}, {question, "Page Setup"}, false},
                          Case{false, {0}, {"Page Setup"}, false}}) {
        win->ClearPrintSelection();
        if (c.selection) win->GetPrintArea()->ScanForPrintPages(1, 1, CRect(0, 0, 300, 300));
        ASSERT_EQ(win->HasPrintSelection(), c.selection);
        xvt::seam::ClearPosted();
        for (int a : c.answers) xvt::seam::QueueAnswer(a);
        pp::test::MenuCommand(win, 32007);
        EXPECT_EQ(xvt::seam::Texts(Gravity::Ask), c.asked);
        EXPECT_EQ(win->HasPrintSelection(), c.selectionAfter);
    }
}

// With both scroll-bar flags the print area gets a bar along its bottom and
// one along its right edge, beside it in the window: they range over what
// the virtual frame holds beyond the visible area, scroll the views by 10
// and 50 pixels, follow scrolling done in code and the window's size, and
// go with the print area.
TEST_F(GraphWinTest, ScrollBarsScrollThePrintAreaAndFollowIt) {
    win->SetLayout(1, 1, 1, 1, kGraphToolbarSize, 5, 5);
    xPrintWin* area = win->GetPrintArea();
    NScrollBar* h = area->GetHBar();
    NScrollBar* v = area->GetVBar();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(h->GetEnclosure(), win);
    EXPECT_EQ(v->GetEnclosure(), win);
    const float hh = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    const float vw = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VERT_SBAR_WIDTH));
    const auto placed = [&] {
        const CRect f = area->GetFrame();
        EXPECT_EQ(h->GetFrame(), CRect(f.left, f.bottom - hh, f.right - vw, f.bottom));
        EXPECT_EQ(v->GetFrame(), CRect(f.right - vw, f.top, f.right, f.bottom - hh));
    };
    placed();
    // A pad three times the area: the bars range over the rest.
    auto* box = new CRectangle(win->GetSketchPad(), CRect(20, 20, 60, 60));
    area->SetVirtualFrame(3 * area->GetFrame().Width(), 3 * area->GetFrame().Height());
    win->GetSketchPad()->Size(CRect(2, 2, 3 * area->GetFrame().Width(), 3 * area->GetFrame().Height()));
    const CRect inner = area->GetInnerFrame();
    EXPECT_EQ(h->GetMax(), static_cast<int>(area->GetVirtualFrame().Width() - inner.Width()));
    EXPECT_EQ(v->GetMax(), static_cast<int>(area->GetVirtualFrame().Height() - inner.Height()));
    const CRect before = box->GetGlobalFrame();
    h->Scroll(SC_LINE_DOWN, 0);
    v->Scroll(SC_PAGE_DOWN, 0);
    EXPECT_EQ(area->GetScrollingOrigin(), CPoint(-10, -50));
    EXPECT_EQ(box->GetGlobalFrame().left, before.left - 10);
    EXPECT_EQ(box->GetGlobalFrame().top, before.top - 50);
    EXPECT_EQ(h->GetPosition(), 10);
    EXPECT_EQ(v->GetPosition(), 50);
    // Scrolled in code, the bars show it.
    area->ScrollViews(CPoint(-120, -30));
    EXPECT_EQ(h->GetPosition(), 120);
    EXPECT_EQ(v->GetPosition(), 30);
    // A larger window: the bars stay on the area's edges.
    win->SizeWindow(900, 650);
    placed();
    // A print job takes the area away and gives it back; the bars stay.
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 800, 800, 96);
    fx.app()->SetPrintRecord(rcd);
    pp::test::MenuCommand(win, 32008);
    EXPECT_GE(xvt_print_get_page_count(rcd), 1);
    placed();
    EXPECT_EQ(area->GetScrollingOrigin(), CPoint(-120, -30));
    // Without the flags there are none.
    TestGraphWin* plain = new TestGraphWin(doc, CRect(20, 20, 720, 520));
    plain->SetLayout(0, 0, 1, 1, kGraphToolbarSize, 5, 5);
    EXPECT_EQ(plain->GetPrintArea()->GetHBar(), nullptr);
    EXPECT_EQ(plain->GetPrintArea()->GetVBar(), nullptr);
    plain->Close();
    // An area going takes its bars along.
    const auto bars = [&] {
        int n = 0;
        for (CView* view : win->GetSubviews()) n += dynamic_cast<NScrollBar*>(view) ? 1 : 0;
        return n;
    };
    auto* other = new xPrintWin(win, CRect(10, 10, 200, 200), 400, 400);
    other->SetScrollBars(true, true, 10, 50);
    EXPECT_EQ(bars(), 4);
    delete other;
    EXPECT_EQ(bars(), 2);
}
