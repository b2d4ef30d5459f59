// The views of the process frame: the process-node button of the main
// window, the "Process in Progress" window and the Parameters Display.
#include "powerpp/testkit.h"
#include "ui/xDocument.h"
#include "shell/xParDisplayWin.h"
#include "shell/xPrsCont.h"
#include "core/xPrsFactory.h"
#include "shell/xPrsNodeButton.h"
#include "shell/xPrsProgressDlg.h"
#include "xvt/xvt_image.h"
#include "xvt/xvt_print.h"

#include "testsupport.h"

#include <gmock/gmock.h>

#include <filesystem>

using pp::test::AppFixture;
using testing::ElementsAre;

namespace {

// A panel that records the commands its views send up.
class Recorder : public CSubview {
public:
    using CSubview::CSubview;
    // Drops the pointer's prompts before recording, so the exact lists the tests compare hold only
    // what the node sends as its own commands.
    BOOLEAN DoCommand(long command, void* data) override {
        if (command == kItemUnderMouseCmd) return TRUE;   // the pointer's prompts
        commands.push_back(command);
        senders.push_back(data);
        return TRUE;
    }
    // Filled side by side with senders, one entry per recorded command, but NodeFixture::clear()
    // empties this list alone: after a clear the indexes of the two no longer match.
    std::vector<long> commands;
    std::vector<void*> senders;
};

// Members are initialised in the order they are declared, and each pointer below is built from an
// earlier one: the document needs fx, the window the document, the panel the window and the node
// the panel. Moving a line up would use a pointer not yet set.
struct NodeFixture {
    AppFixture fx;
    xDocument* doc = new xDocument(fx.app(), 700);
    xDataWin* win = new xDataWin(doc, CRect(10, 10, 400, 300), "Chain", 0, W_DOC, 9001, NULL_WIN);
    Recorder* panel = new Recorder(win, CRect(0, 0, 390, 290));
    xPrsNodeButton* node = new xPrsNodeButton(panel, CRect(20, 20, 90, 95), 1);
    NodeFixture() {
        node->SetId(701);
        node->BuildTitleView(" ASCII\n   to\n Binary");
        node->SetTitle("ASCII->Bin");
        win->Show();
    }
    void clear() { panel->commands.clear(); }
};

// A view bound to a notifier, recording the events it hears.
class Listener : public CNotifier {
public:
    // The value may be null; the event is then recorded without a text, so an index into events
    // need not fit texts.
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* value) override {
        events.push_back(event);
        if (value) texts.push_back(value->ToString().data());
        return TRUE;
    }
    std::vector<long> events;
    std::vector<std::string> texts;
};

} // namespace

TEST(ProcessNode, ClicksMarkAndUnmarkOnlyANodeWithParameters) {
    NodeFixture f;
    EXPECT_EQ(f.node->GetState()->GetAltLabel(), "Not Ready");
    pp::test::Click(f.node);
    EXPECT_THAT(f.panel->commands, ElementsAre(kNodeHintCmd));
    EXPECT_FALSE(f.node->IsActive());
    EXPECT_EQ(f.panel->senders.front(), f.node);

    f.node->MarkParametersSet();
    f.clear();
    pp::test::Click(f.node);
    EXPECT_THAT(f.panel->commands, ElementsAre(kNodeMarkedCmd));
    EXPECT_TRUE(f.node->IsActive());
    EXPECT_EQ(f.node->GetState()->GetAltLabel(), "Ready to Execute");
    EXPECT_EQ(f.node->OuterBorder(), 6);
    f.clear();
    pp::test::Click(f.node);
    EXPECT_THAT(f.panel->commands, ElementsAre(kNodeUnmarkedCmd));
    EXPECT_FALSE(f.node->IsActive());
    // The capitals matter: a node that has been unmarked reads "NOT Ready", while a new one reads
    // "Not Ready", as checked at the top.
    EXPECT_EQ(f.node->GetState()->GetAltLabel(), "NOT Ready");
}

// One double click sends three commands in a fixed order: the announcement, the request to edit
// and the mark.
TEST(ProcessNode, ADoubleClickAsksForParametersAndLeavesTheNodeMarked) {
    NodeFixture f;
    f.node->MarkParametersSet();
    pp::test::MouseDouble(f.node, CPoint(30, 30));
    EXPECT_THAT(f.panel->commands, ElementsAre(kNodeDoubleClickCmd, kNodeEditCmd, kNodeMarkedCmd));
    EXPECT_TRUE(f.node->IsActive());
    EXPECT_EQ(f.node->GetFlags(), xPrsNodeButton::kActive | xPrsNodeButton::kParametersSet |
                                      xPrsNodeButton::kDoubleClicked);
    // Setting the parameters again drops kDoubleClicked and leaves the other two flags as they
    // were, so the node stays marked.
    f.node->MarkParametersSet();
    EXPECT_EQ(f.node->GetFlags(), xPrsNodeButton::kActive | xPrsNodeButton::kParametersSet);

    // Disabled: the double click only announces itself, a click says nothing.
    f.node->SetEnabledLook(FALSE, FALSE);
    f.clear();
    f.node->MouseDouble(CPoint(30, 30), 0, FALSE, FALSE);
    f.node->DoUpAction();
    EXPECT_THAT(f.panel->commands, ElementsAre(kNodeDoubleClickCmd));
}

TEST(ProcessNode, TheEndOfItsProcessUnmarksItAndTellsTheWindow) {
    NodeFixture f;
    CTdiBooleanValue gone(FALSE);
    f.node->DoUpdateModel(0, kProcessGoneEvent, &gone);   // not marked: 1004 all the same
    EXPECT_THAT(f.panel->commands, ElementsAre(kNodeUnmarkedCmd));
    f.node->MarkParametersSet();
    f.node->SetActive(true);
    f.clear();
    {
        // A process document bound to the node, destroyed.
        CNotifier process;
        // Locals go in reverse order, so the connection object is destroyed before process. The
        // notice is therefore sent by hand below, while the notifier, the connection and the value
        // all exist.
        CTdiConnection bind(&process, f.node, nullptr, TRUE);
        CTdiBooleanValue v(FALSE, &process);
        process.TdiNotify(kProcessGoneEvent, &v);
    }
    EXPECT_THAT(f.panel->commands, ElementsAre(kNodeUnmarkedCmd));
    EXPECT_FALSE(f.node->IsActive());
    EXPECT_TRUE(f.node->HasParameters());
}

TEST(ProgressDialog, RangeAndPositionMoveTheBarWithinItsWidth) {
    AppFixture fx;
    auto* doc = new xDocument(fx.app(), 703);
    auto* dlg = new xPrsProgressDlg(doc);
    EXPECT_EQ(dlg->GetTitle(), "Process in Progress");
    EXPECT_EQ(dlg->GetFullWidth(), 246);
    // An empty range is widened by one at the top, 5..5 becoming 5..6, which leaves a length of 1
    // to scale the bar by instead of 0.
    dlg->SetRange(5, 5);
    EXPECT_EQ(dlg->GetLower(), 5);
    EXPECT_EQ(dlg->GetUpper(), 6);
    // SetRange leaves a bar of width 1 at the start, whereas SetPosition to the lower end gives 0,
    // as the last case below shows.
    EXPECT_EQ(dlg->GetBarWidth(), 1);

    struct Case {
        std::int32_t to;
        int width;
        std::int32_t position;
    };
    dlg->SetRange(0, 4);
    // The width is 246 * position / 4 with the fraction dropped: 1 gives 61.5, so 61, and 2 gives
    // 123. Targets outside the range are clamped first, 9 to 4 with the full 246 and -3 to 0.
    for (Case c : {Case{1, 61, 1}, Case{2, 123, 2}, Case{9, 246, 4}, Case{-3, 0, 0}}) {
        dlg->SetPosition(c.to);
        EXPECT_EQ(dlg->GetBarWidth(), c.width) << c.to;
        EXPECT_EQ(dlg->GetPosition(), c.position) << c.to;
    }
    // Notices of the process: a step without data is one step; 650 is a
    // range from 0; 651 the item text.
    dlg->DoCommand(kProgressStepCmd, nullptr);
    // The case of -3 left the position at 0, so a step without data leads to 1, and the step of
    // three after it to 4, the top of the range.
    EXPECT_EQ(dlg->GetPosition(), 1);
    std::int32_t three = 3;
    dlg->DoCommand(kProgressStepCmd, &three);
    EXPECT_EQ(dlg->GetPosition(), 4);
    std::int32_t ten = 10;
    dlg->DoCommand(kProgressRangeCmd, &ten);
    EXPECT_EQ(dlg->GetUpper(), 10);
    EXPECT_EQ(dlg->GetPosition(), 0);
    RWCString line = "Line 1010";
    dlg->DoCommand(kProgressItemCmd, &line);
    EXPECT_EQ(dlg->GetItemView()->GetText(), "Line 1010");
    RWCString msg = "Writing";
    dlg->DoCommand(kProgressMessageCmd, &msg);
    ASSERT_NE(dlg->GetMessageView(), nullptr);
    EXPECT_EQ(dlg->GetMessageView()->GetText(), "Writing");
}

TEST(ProgressDialog, StopAsksAndStopsTheFactoryOnlyOnYes) {
    AppFixture fx;
    auto* doc = new xDocument(fx.app(), 703);
    auto* dlg = new xPrsProgressDlg(doc);
    Listener bound;
    CTdiConnection bind(dlg, &bound, nullptr, TRUE);

    // Yes without a factory: the bound views hear "Terminate".
    xvt::seam::QueueAnswer(0);
    // The answer has to be queued before the command, since the question is asked during this
    // call. Answer 0 is Yes and 1 is No.
    dlg->DoCommand(kProgressStopCmd, dlg->GetStopButton());
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Ask,
                                     "The output files are incomplete and will be deleted.. Sure you want to proceed?"));
    EXPECT_THAT(bound.events, ElementsAre(kTerminateEvent));
    EXPECT_THAT(bound.texts, ElementsAre("Terminate"));

    xPrsFactory factory(doc);
    // With a factory set, a Yes sets the factory's Stop flag. The No is tried first, while the
    // flag is still clear, so its check means something.
    dlg->SetFactory(&factory);
    xvt::seam::QueueAnswer(1);   // No: the run goes on
    pp::test::Click(dlg->GetStopButton());
    EXPECT_FALSE(factory.IsSet(xPrsFactory::Stop));
    xvt::seam::QueueAnswer(0);
    pp::test::Click(dlg->GetStopButton());
    EXPECT_TRUE(factory.IsSet(xPrsFactory::Stop));
}

TEST(ParametersDisplay, SectionsStackBelowTheHeaderAndRedrawInPlace) {
    AppFixture fx;
    // The names are set before the container is made, because making it draws the header, which
    // shows them: view 1 holds DEMO.PAR.
    SetParFileName("DEMO.PAR");
    SetDescriptorFileName("DEMO.DSC");
    xPrsCont header(0);   // the first container opens the display with its header
    xParDisplayWin* display = GetParDisplayWin();
    ASSERT_NE(display, nullptr);
    CSubview* view = display->GetView();
    // The indexes and casts below rely on this count and order. ASSERT ends the test before an
    // index can run past a shorter list.
    ASSERT_EQ(view->GetSubviews().size(), 6u);
    EXPECT_EQ(view->GetSubviews()[0]->GetFrame().top, 26);
    EXPECT_EQ(static_cast<CText*>(view->GetSubviews()[1])->GetText(), "DEMO.PAR");
    EXPECT_EQ(static_cast<CText*>(view->GetSubviews()[5])->GetText(), " 3.30");
    EXPECT_EQ(view->GetSubviews()[1]->GetFrame().left, 26 + 130);
    float headerBottom = 0;
    for (CView* v : view->GetSubviews()) headerBottom = std::max(headerBottom, v->GetFrame().bottom);

    CPoint first = ParNextLinePosition(view, 703);
    EXPECT_EQ(first, CPoint(26, headerBottom + 26));
    ParDisplayLabel(view, first, "Deconvolution", kParLabelColor, 703);
    ParDisplayLabel(view, first + CPoint(0, 13), "Input:", kParLabelColor, 703);
    // Drawn again: the section starts where it was and its items are gone.
    EXPECT_EQ(ParNextLinePosition(view, 703), first);
    // The items are recognised by the id 703 they were drawn with, so the call above takes away
    // the two labels and the count falls from 8 back to the header's 6.
    EXPECT_EQ(view->GetSubviews().size(), 6u);
    EXPECT_EQ(GetParDisplayWin(), display);
    display->Close();
    EXPECT_EQ(GetParDisplayWin(), nullptr);
}

TEST(ParametersDisplay, TheTextFileKeepsRowsAndColumns) {
    AppFixture fx;
    kst::test::TempDir dir;
    auto* display = CreateParDisplayWin();
    ASSERT_NE(display, nullptr);
    CSubview* view = display->GetView();
    // Five characters longer than the 35 a column takes in the file, so this row has no room for
    // padding before its value.
    const std::string label40(40, 'L');
    CPoint pos(26, 26);
    ParDisplayLabel(view, pos, label40.c_str(), kParLabelColor, 0);
    ParDisplayLabel(view, pos + ParColumnOffset(1), "value", kParValueColor, 0);
    pos = pos + CPoint(0, 13);
    ParDisplayLabel(view, pos, "Short:", kParLabelColor, 0);
    ParDisplayLabel(view, pos + ParColumnOffset(1), "2", kParValueColor, 0);
    ASSERT_TRUE(display->WriteText(dir.file("par.txt").c_str()));
    // Two line ends for the first top of 26, the long label whole and its
    // value right after it, then one line end per 13 units.
    std::string expected = "\n\n" + label40 + "value" + std::string(30, ' ') + "\n" + "Short:" +
                           std::string(29, ' ') + "2" + std::string(34, ' ');
    // The padding follows from the width of 35: "Short:" takes 6 and 29 blanks, "2" takes 1 and
    // 34, "value" 5 and 30. The last row has no line end after it.
    EXPECT_EQ(kst::test::ReadText(dir.file("par.txt")), expected);
}

TEST(ParametersDisplay, PrintsItsTextOnPagesAndKeepsItsScrollPosition) {
    AppFixture fx;
    kst::test::TempDir dir;
    auto* display = CreateParDisplayWin();
    ASSERT_NE(display, nullptr);
    CSubview* view = display->GetView();
    for (int i = 0; i < 80; ++i)
        ParDisplayLabel(view, CPoint(26, 26 + 13.0f * i), ("Row " + std::to_string(i)).c_str(), kParLabelColor, 0);
    // The range is brought up to date with the 80 rows before scrolling to 130; the last row
    // starts at 26 + 13 * 79 = 1053.
    display->GetPrintView()->UpdateScrollRange();
    display->GetPrintView()->SetScrollOrigin(CPoint(0, 130));
    display->GetPrintView()->SetPrintFile(dir.file("par.pdf"));
    display->Print();
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    EXPECT_GT(std::filesystem::file_size(dir.file("par.pdf")), 0u);
    EXPECT_EQ(display->GetPrintView()->GetScrollOrigin(), CPoint(0, 130));
}

TEST(ParametersDisplay, PrintsWithTheApplicationsPrintRecord) {
    AppFixture fx;
    kst::test::TempDir dir;
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, dir.file("app.pdf").c_str());
    fx.app()->SetPrintRecord(rcd);
    auto* display = CreateParDisplayWin();
    ASSERT_NE(display, nullptr);
    ParDisplayLabel(display->GetView(), CPoint(26, 26), "Row", kParLabelColor, 0);
    display->Print();
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    // Read from the application's record, not from the display, which proves that Print used this
    // one.
    EXPECT_EQ(xvt_print_get_page_count(rcd), 1);
    EXPECT_GT(std::filesystem::file_size(dir.file("app.pdf")), 0u);
}

TEST(ParametersDisplay, PrintsThroughItsPrintAreaInPagesWithAFooterEach) {
    AppFixture fx;
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 700, 600, 96);   // screen pixels
    fx.app()->SetPrintRecord(rcd);
    auto* display = CreateParDisplayWin();
    ASSERT_NE(display, nullptr);
    for (int i = 0; i < 80; ++i)
        ParDisplayLabel(display->GetView(), CPoint(26, 26 + 13.0f * i), ("Row " + std::to_string(i)).c_str(),
                        kParLabelColor, 0);
    display->Print();
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    // About 1100 pixels of rows on pages of 600 less the top reserve.
    const int pages = xvt_print_get_page_count(rcd);
    // The rows end near 26 + 13 * 80 = 1066, more than one page of 600 can hold, so 2 is the
    // least; 3 allows for the space that reserve and footer take from each page.
    EXPECT_GE(pages, 2);
    EXPECT_LE(pages, 3);
    for (int n = 0; n < pages; ++n) {
        XVT_IMAGE page = xvt_print_get_page_image(rcd, n);
        ASSERT_NE(page, nullptr);
        // Rows are looked for down to 560 and the footer from 570 to 600, two separate bands, so
        // each needs ink of its own.
        EXPECT_TRUE(pp::test::Inked(page, 0, 560)) << "rows on page " << n;
        EXPECT_TRUE(pp::test::Inked(page, 570, 600)) << "footer on page " << n;
        xvt_image_destroy(page);
    }
}

TEST(ParametersDisplay, DrawsTheRowsAContainerGivesInPlace) {
    AppFixture fx;
    struct Section : xPrsCont {
        // The low part is the section's id, 702, which its drawn items carry and by which the loop
        // below picks them out; the flag is or-ed on top.
        Section() : xPrsCont(702 | kCommonVersion3) {
            auto* r = new xPrsParams;
            SetRecord(r);
            r->inputEntry = "LINES.BIN";
            r->outputName = "BASIS.BIN";
            SetTitle("Wave Basis");
        }
        std::vector<xParameterRow> GetParameterRows() const override { return CommonRows(); }
    };
    xPrsCont header(0);   // opens the display; a container without rows shows the header
    CSubview* view = GetParDisplayWin()->GetView();
    ASSERT_EQ(view->GetSubviews().size(), 6u);

    Section section;
    const std::vector<xParameterRow> rows = section.GetParameterRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].heading);
    EXPECT_EQ(rows[0].label, "Wave Basis");
    EXPECT_EQ(rows[2].label, "Output:");
    EXPECT_EQ(rows[2].value, "BASIS.BIN");

    for (int pass = 0; pass < 2; ++pass) {   // drawn twice: the same items at the same places
        ParShowParameters(view, section);
        std::vector<std::string> texts;
        std::vector<float> lefts;
        for (CView* v : view->GetSubviews())
            if (v->GetId() == 702) {
                texts.push_back(static_cast<CText*>(v)->GetText().data());
                lefts.push_back(v->GetFrame().left);
            }
        EXPECT_THAT(texts, testing::ElementsAre("Wave Basis", "Input:", "LINES.BIN", "Output:", "BASIS.BIN"));
        EXPECT_THAT(lefts, testing::ElementsAre(26, 26, 26 + 130, 26, 26 + 130));
        // The heading is one item and the other two rows are two each, so 1 + 2 + 2 = 5 join the
        // header's 6. A second pass that failed to remove the first would give 16.
        EXPECT_EQ(view->GetSubviews().size(), 11u);
    }
}
