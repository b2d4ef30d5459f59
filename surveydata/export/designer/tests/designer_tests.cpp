// The export designer headless: the panels an export opens with, drops,
// deletes, format edits and the export it serves.
#include "surveydata/export/designer/xDDView.h"

#include "powerpp/testkit.h"
#include "rw/ordcltn.h"
#include "surveydata/export/xItem.h"
#include "surveydata/export/xPatternDesigner.h"
#include "surveydata/xMAmp.h"
#include "testsupport.h"
#include "xvt/xvt_seam.h"
#include "xvt/xvt_win.h"
#include "surveydata/tests/Fixtures.h"

#include <filesystem>

using pp::test::AppFixture;
using G = xvt::Gravity;

namespace {

// The cast is unchecked, so the collection must hold nothing but xItem objects. End-of-line items
// appear as "EOL", which lets a test compare a whole pattern with one list.
std::vector<std::string> Labels(const RWOrdered& c) {
    std::vector<std::string> v;
    for (RWCollectable* p : c) v.push_back(static_cast<xItem*>(p)->GetLabel().data());
    return v;
}

// The fixture owns both collections and their items. A test that needs a starting pattern fills
// sink before calling Open, because Init reads it there.
struct DesignerTest : testing::Test {
    AppFixture fx;
    RWOrdered source, sink;
    xDDDialog* dialog = nullptr;
    xPatternCreater* editor = nullptr;

    void Open() {
        dialog = new xDDDialog(fx.app()->GetTaskDocument(), CRect(20, 20, 520, 320));
        ASSERT_TRUE(dialog->Init(&source, &sink));
        editor = dialog->GetEditor();
        pp::test::Pump();
    }
    void SetUp() override {
        // The code is the number of entries so far, giving A, B and C the codes 0, 1 and 2. The
        // prepends come afterwards and do not disturb them; the final order is Text, EOL, A, B, C.
        for (const char* l : {"A", "B", "C"}) source.append(new xItem(l, static_cast<std::int32_t>(source.entries())));
        source.prepend(new xEOLItem);
        source.prepend(new xItem("Text", xItem::kText));
    }
    ~DesignerTest() override {
        // The dialog is closed and its events are pumped before the items are destroyed, because
        // items and views are linked to each other.
        if (dialog) dialog->Close();
        pp::test::Pump();
        source.clearAndDestroy();
        sink.clearAndDestroy();
    }
    xDDView* SourceView(const char* label) {
        // Finds a view by its item's label, the first match winning. It gives null for an unknown
        // label, which the helpers below do not check.
        for (RWCollectable* c : source)
            if (static_cast<xItem*>(c)->GetLabel() == RWCString(label)) return static_cast<xItem*>(c)->GetView();
        return nullptr;
    }
    xDDView* SinkView(std::size_t i) { return static_cast<xItem*>(sink[i])->GetView(); }
    // Press on the source item, release (with Shift to keep dragging).
    void Pick(const char* label, bool keep) {
        xDDView* v = SourceView(label);
        pp::test::MouseDown(v, CPoint(5, 5));
        pp::test::MouseUp(v, CPoint(5, 5), 0, keep);
    }
    void DropOn(xDDView* target, const char* label) {
        xDDView* v = SourceView(label);
        pp::test::MouseDown(v, CPoint(5, 5));
        // The release is sent to the source view, so the target point is expressed in that view's
        // coordinates. With the source at (10, 20) and the target at (110, 220) it is (105, 205).
        const CPoint at = target->GetGlobalOrigin() - v->GetGlobalOrigin() + CPoint(5, 5);
        pp::test::MouseUp(v, at);
        pp::test::Pump();
    }
};

TEST_F(DesignerTest, AnEmptyPatternOpensAsOneLineAndDropsGoBeforeTheTarget) {
    Open();
    // sink was empty before Open, so this one entry is the end of line that Init supplied.
    ASSERT_EQ(sink.entries(), 1u);
    EXPECT_EQ(SinkView(0)->GetTitle(), RWCString("Line 1"));
    EXPECT_EQ(editor->GetNumberOfLines(), 1);
    Pick("A", true);
    Pick("B", true);
    DropOn(SinkView(0), "C");
    // The group lands in front of the end of line with the last pick first: A, B, C come out as C,
    // B, A.
    EXPECT_EQ(Labels(sink), (std::vector<std::string>{"C", "B", "A", "EOL"}));
    EXPECT_TRUE(xDDView::DragGroup().empty());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(std::string(static_cast<xItem*>(sink[i])->GetFormat()), "14f6");
    EXPECT_TRUE(pp::test::GrabToPng(dialog, (kst::test::OutputDir() / "drag_and_drop_dialog.png").string()));

    // A release over a source item drops nothing and ends the drag.
    Pick("A", true);
    DropOn(SourceView("B"), "C");
    // Still the four entries from the first drop, although both A and C were being dragged.
    EXPECT_EQ(sink.entries(), 4u);
    EXPECT_TRUE(xDDView::DragGroup().empty());
}

TEST_F(DesignerTest, DeletingItemsTheLastLineIsRefusedAndTwoRowsMerge) {
    // Code 7 differs on purpose from the source's 0 for A, so the check after Open can tell
    // whether the code was replaced.
    sink.append(new xItem("A", 7));
    sink.append(new xEOLItem);
    sink.append(new xItem("gone", 3));   // no longer offered
    sink.append(new xItem("B", 1));
    sink.append(new xEOLItem);
    Open();
    // Re-bound by label: "gone" dropped, A takes the file's code.
    EXPECT_EQ(Labels(sink), (std::vector<std::string>{"A", "EOL", "B", "EOL"}));
    EXPECT_EQ(static_cast<xItem*>(sink[0])->GetCode(), 0);
    EXPECT_EQ(editor->GetNumberOfLines(), 2);

    // Ctrl+click marks, Delete removes.
    pp::test::MouseDown(SinkView(0), CPoint(5, 5), 0, false, true);
    pp::test::MouseUp(SinkView(0), CPoint(5, 5), 0, false, true);
    pp::test::Key(dialog, 127);
    EXPECT_EQ(Labels(sink), (std::vector<std::string>{"EOL", "B", "EOL"}));
    // Deleting the first end of line merges the rows.
    pp::test::MouseDown(SinkView(0), CPoint(5, 5), 0, false, true);
    pp::test::MouseUp(SinkView(0), CPoint(5, 5), 0, false, true);
    pp::test::Key(dialog, 127);
    EXPECT_EQ(Labels(sink), (std::vector<std::string>{"B", "EOL"}));
    EXPECT_EQ(editor->GetNumberOfLines(), 1);
    // This end of line closed the second row before the merge, so its title must have been
    // renumbered.
    EXPECT_EQ(SinkView(1)->GetTitle(), RWCString("Line 1"));
    // The last one stays.
    xvt::seam::ClearPosted();
    pp::test::MouseDown(SinkView(1), CPoint(5, 5), 0, false, true);
    pp::test::MouseUp(SinkView(1), CPoint(5, 5), 0, false, true);
    pp::test::Key(dialog, 127);
    EXPECT_EQ(Labels(sink), (std::vector<std::string>{"B", "EOL"}));
    EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{"WARNING: You cannot delete the last line.."});
    // A refused deletion also takes the mark off the item.
    EXPECT_FALSE(SinkView(1)->IsSelected());
}

TEST_F(DesignerTest, FormatEditsAreCheckedAndTextEditsRename) {
    sink.append(new xItem("A", 2));
    sink.append(new xItem("Text", xItem::kText));
    sink.append(new xEOLItem);
    Open();
    xDDView* a = SinkView(0);
    // The message's own example: 123.98765 with three decimals is 123.988, seven characters, so a
    // total length of 10 leaves three places of padding, shown as xxx.
    const std::string wrong = "Format <%s> is wrong.\nDefine it as: total length, type (e,E- scientific, f,F- fixed), "
                              "length for precision. \nExample: <10F3> for a value 123.98765 gives xxx123.988";
    struct Case {
        const char* typed;
        const char* stored;
        bool refused;
    };
    // The cases share one item and run in order. "8G3" and "abc" are refused and must leave the
    // "8E3" stored by the first case, while "x12f4y" shows that text around the format is
    // accepted.
    for (const Case& c : {Case{"8E3", "8E3", false}, Case{"8G3", "8E3", true}, Case{"abc", "8E3", true},
                          Case{"x12f4y", "x12f4y", false}}) {
        xvt::seam::ClearPosted();
        pp::test::MouseDouble(a, CPoint(5, 5));
        ASSERT_NE(a->GetEditField(), nullptr) << c.typed;
        a->GetEditField()->SetTitle(c.typed);
        a->DoCommand(kDDEditDoneCmd);
        // The edit field goes away whether or not the format was accepted, so each round has to
        // open a new one with a double click.
        EXPECT_EQ(a->GetEditField(), nullptr);
        EXPECT_EQ(std::string(static_cast<xItem*>(sink[0])->GetFormat()), c.stored) << c.typed;
        std::string message = wrong;
        message.replace(message.find("%s"), 2, c.typed);
        EXPECT_EQ(xvt::seam::Texts(G::Error),
                  c.refused ? std::vector<std::string>{message} : std::vector<std::string>{})
            << c.typed;
    }
    // Editing a text item changes its label, not a number format, and the view's title must
    // follow.
    xDDView* text = SinkView(1);
    pp::test::MouseDouble(text, CPoint(5, 5));
    text->GetEditField()->SetTitle("Easting");
    text->DoCommand(kDDEditDoneCmd);
    EXPECT_EQ(std::string(static_cast<xItem*>(sink[1])->GetLabel()), "Easting");
    EXPECT_EQ(text->GetTitle(), RWCString("Easting"));
}

TEST_F(DesignerTest, TitlesSizeTheirViews) {
    const std::string wide(60, 'W');
    // Added before Open so that the dialog makes a view for it.
    source.append(new xItem(wide.c_str(), 9));
    Open();
    EXPECT_FLOAT_EQ(SourceView("A")->GetFrame().Width(), 40.0f);
    xDDView* w = SourceView(wide.c_str());
    // Sixty wide letters do not stretch the view beyond 140, while the short title "A" gets 40.
    EXPECT_FLOAT_EQ(w->GetFrame().Width(), 140.0f);
    EXPECT_FALSE(w->Fits());
    pp::test::DrawRecord record(w);
    record.Redraw();
    bool shortened = false;
    // rfind with position 0 matches at the start alone, so this asks whether some drawn text
    // begins with "..", the sign of a shortened title.
    for (const std::string& t : record.Texts()) shortened |= t.rfind("..", 0) == 0;
    EXPECT_TRUE(shortened);
}

TEST(DesignerExport, TheDialogRunsForTheExport) {
    AppFixture fx;
    kst::test::TempDir dir;
    const std::string path = dir.file("P.AMP");
    {
        // This object lives in its own block, so it is gone before the second xMAmp opens the file
        // it wrote.
        xMAmp a;
        a.DefineLayout(kst::fixture::Components({101}), kst::fixture::Record({1e-5f}), FloatMatrix(1, 1),
                       FloatMatrix(1, 1));
        kst::fixture::WriteFile(a, path, {{3, {std::vector<float>(18, 1.5f)}}});
    }
    InstallDragAndDropDesigner();
    pp::test::ModalScript script;
    // The script has to be in place before DumpInASCII, which does not return until the modal
    // dialog is closed. Sending Done accepts the opening pattern of one line.
    script.WhenTitle("Drag-And-Drop Dialog", [](CWindow* w) {
        auto* d = static_cast<xDDDialog*>(w);
        EXPECT_EQ(d->GetEditor()->GetNumberOfLines(), 1);
        w->DoCommand(kDoneCmd);
    });
    xMAmp a;
    ASSERT_TRUE(a.OpenPath(path.c_str()));
    ASSERT_TRUE(a.DumpInASCII(0, dir.file("P.DOC").c_str()));
    // Shows that the export really opened the designer, and did so once.
    EXPECT_EQ(script.Ran(), 1);
    // 3 is the line number given to WriteFile above.
    EXPECT_NE(kst::test::ReadText(dir.file("P.DOC")).find("Line      3"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.file("P_AMP.AFF")));
    // The designer is a global setting, so it is cleared for the tests that follow.
    SetPatternDesigner(nullptr);
}

} // namespace

namespace {

TEST_F(DesignerTest, ShiftMarksARangeAndTheHandCursorsFollowTheDrag) {
    for (const char* l : {"A", "B", "C"}) sink.append(new xItem(l, 0));
    sink.append(new xEOLItem);
    Open();
    // Shift on the first and on the third: the three are marked.
    pp::test::MouseDown(SinkView(0), CPoint(5, 5), 0, true, false);
    pp::test::MouseDown(SinkView(2), CPoint(5, 5), 0, true, false);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(SinkView(i)->IsSelected()) << i;
    EXPECT_FALSE(SinkView(3)->IsSelected());
    pp::test::MouseUp(SinkView(2), CPoint(5, 5), 0, true, false);

    WINDOW w = dialog->GetXVTWindow();
    pp::test::MouseDown(SourceView("A"), CPoint(5, 5));
    // Checked between press and release, since the closed hand and the highlight last only while
    // the item is held.
    EXPECT_EQ(xvt_win_get_cursor(w), static_cast<CURSOR>(kCursorClosedHand));
    EXPECT_TRUE(SourceView("A")->IsHighlighted());
    pp::test::MouseUp(SourceView("A"), CPoint(5, 5));
    EXPECT_EQ(xvt_win_get_cursor(w), static_cast<CURSOR>(0));
    EXPECT_FALSE(SourceView("A")->IsHighlighted());
    EXPECT_EQ(sink.entries(), 4u);   // released over its own source: nothing dropped
}

} // namespace
