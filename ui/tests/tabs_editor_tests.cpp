// The Done and Help window and the ASCII editor.
#include "ui/xDoneHelpWin.h"
#include "ui/xSimpleTextEditor.h"

#include "core/xDoc.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "ui/xButton.h"

#include "testsupport.h"

#include <sys/stat.h>

#include <cmath>
#include <functional>

#include <string>
#include <vector>

using pp::test::AppFixture;
using pp::test::ModalScript;

namespace {
struct DoneHelpTest : testing::Test {
    AppFixture fx;
};
} // namespace

// ---------------------------------------------------------------------------
TEST_F(DoneHelpTest, HelpGrowsTheWindowAndShrinksItBack) {
    auto* w = new xDoneHelpWin(fx.app()->GetTaskDocument(), CRect(100, 100, 500, 300), "Output Options");
    w->SetText("What the options mean.");
    EXPECT_EQ(w->GetWorkArea(), CRect(20, 20, 316, 180));
    ModalScript script;
    // The step runs while DoModal below is waiting, so it has to be queued first. It captures by
    // reference, which holds because the test is still inside DoModal when the step runs.
    script.Next([&](CWindow*) {
        RCT r{};
        // The frame is measured before the first click. Help must add exactly 200 to the height,
        // and the second click must bring back the identical rectangle, position included.
        const CRect before(*xvt_vobj_get_frame_rect(w->GetOwnXVTWindow(), &r));
        w->GetHelpBox()->Click();
        EXPECT_EQ(CRect(*xvt_vobj_get_frame_rect(w->GetOwnXVTWindow(), &r)).Height(), before.Height() + 200);
        EXPECT_EQ(w->GetHelpText()->GetText(), RWCString("What the options mean."));
        EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "done_help.png").string()));
        w->DoCommand(12345);   // ignored
        w->GetHelpBox()->Click();
        EXPECT_EQ(CRect(*xvt_vobj_get_frame_rect(w->GetOwnXVTWindow(), &r)), before);
        // Pressed last, to end the modal call that the test is waiting in.
        w->GetDoneButton()->Click();
    });
    w->DoModal();
    // Without this count a step that never ran would take its expectations with it and the test
    // would still pass.
    EXPECT_EQ(script.Ran(), 1);
    pp::test::Pump();
}

// ---------------------------------------------------------------------------
namespace {
// Each test starts with a fresh three-line file, already open. Members are built in the order
// declared, so dir must stay above path. The lines begin at offsets 0, 15 and 33, and the file is
// 48 bytes long.
struct EditorFileTest : testing::Test {
    AppFixture fx;
    kst::test::TempDir dir;
    std::string path = dir.file("L1010.asc");
    // The second line holds a byte above 127, so that offsets are seen to count it as one
    // character.
    const std::string lines = "1010 100.0 5.5\n1010 101.0 \xE9x 6.5\n1010 102.0 7.5\n";
    xDoc file;
    void SetUp() override {
        kst::test::WriteText(path, lines);
        file.SetPath(path.c_str());
        ASSERT_TRUE(file.OpenForInput());
    }
    // Opens the editor on the line at start and runs it; the action edits.
    xSimpleTextEditor* Edit(long start, long end, std::function<void(xSimpleTextEditor*)> action) {
        auto* e = new xSimpleTextEditor(&file);
        e->SetRange(start, end);
        ModalScript script;
        // The action runs before Close, so an answer it queues is ready when closing asks whether
        // to save. Checks on the editor belong inside the action, since Edit hands back no editor.
        script.Next([&](CWindow*) {
            action(e);
            e->Close();
        });
        e->DoModal();
        pp::test::Pump();
        return nullptr;
    }
};
} // namespace

TEST_F(EditorFileTest, LongerAndShorterLinesKeepTheRestOfTheFile) {
    // The first line has 14 characters and a line break, so the second starts at offset 15.
    const long second = 15;
    // The end offset is 27, which is 12 into the line: the x after the accented byte. The editor
    // must select just that character, from 12 to 13.
    Edit(second, second + 12, [](xSimpleTextEditor* e) {
        EXPECT_EQ(e->GetLoadedText(), RWCString("1010 101.0 \xE9x 6.5"));
        EXPECT_EQ(e->GetTextEdit()->GetSelectionStart(), 12);
        EXPECT_EQ(e->GetTextEdit()->GetSelectionEnd(), 13);
        // The expected scroll is the drawn width of the 12 characters ahead of the selection,
        // which brings the selected one to the left edge.
        const int w = xvt_dwin_get_text_width(e->GetOwnXVTWindow(), "1010 101.0 \xE9", 12);
        EXPECT_EQ(e->GetTextEdit()->GetHorizontalScroll(), w);
        e->GetTextEdit()->SetText("1010 101.0 99999.25 6.5");
        xvt::seam::QueueAnswer(0);   // "Yes"
    });
    // The new line has 23 characters in place of 17, so the third line must move 6 bytes on
    // without losing any of its text.
    EXPECT_EQ(kst::test::ReadText(path), "1010 100.0 5.5\n1010 101.0 99999.25 6.5\n1010 102.0 7.5\n");
    // The document reads on from the line, in the new bytes.
    EXPECT_EQ(file.ReadLine(), RWCString("1010 101.0 99999.25 6.5"));
    EXPECT_EQ(file.ReadLine(), RWCString("1010 102.0 7.5"));

    Edit(0, 0, [](xSimpleTextEditor* e) {
        EXPECT_EQ(e->GetTextEdit()->GetSelectionStart(), 0);
        EXPECT_EQ(e->GetTextEdit()->GetHorizontalScroll(), 0);
        // The opposite case: 14 characters become 1, so the rest moves 13 bytes back and no old
        // bytes may remain at the end of the file.
        e->GetTextEdit()->SetText("1");
        xvt::seam::QueueAnswer(0);
    });
    EXPECT_EQ(kst::test::ReadText(path), "1\n1010 101.0 99999.25 6.5\n1010 102.0 7.5\n");
}

TEST_F(EditorFileTest, NoSaveWithoutChangesNoOrAReadOnlyFile) {
    Edit(15, 10, [](xSimpleTextEditor*) {});   // end before start: nothing asked
    Edit(15, 16, [](xSimpleTextEditor* e) {
        e->GetTextEdit()->SetText("changed");
        xvt::seam::QueueAnswer(1);   // "No"
    });
    EXPECT_EQ(kst::test::ReadText(path), lines);
    // Offset 5000 lies far past the 48 bytes of the file. The editor opens empty, and as nothing
    // is changed no answer is queued.
    Edit(5000, 5001, [](xSimpleTextEditor* e) { EXPECT_EQ(e->GetLoadedText(), RWCString("")); });

    // The document is closed and opened again so that it is opened under the read-only mode.
    file.Close();
    ::chmod(path.c_str(), 0444);
    ASSERT_TRUE(file.OpenForInput());
    Edit(0, 1, [](xSimpleTextEditor* e) {
        e->GetTextEdit()->SetText("x");
        // The answer is "Yes", so it is the file's mode and not the user that stops the save.
        xvt::seam::QueueAnswer(0);
    });
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "xSimpleTextEditor Error: Cannot save, the file is read only."));
    EXPECT_EQ(kst::test::ReadText(path), lines);
    ::chmod(path.c_str(), 0644);
}

TEST_F(EditorFileTest, AMegabyteLineIsEditedWhole) {
    // 1 << 20 is 1,048,576 characters, all on one line.
    std::string big(1 << 20, 'a');
    kst::test::WriteText(path, "head\n" + big + "\ntail\n");
    // The file was rewritten underneath the open document, so it is reopened before editing.
    file.Close();
    ASSERT_TRUE(file.OpenForInput());
    // The line starts at offset 5, after "head" and its line break. The end offset is only 100
    // characters in, yet the whole line must be loaded and replaced.
    Edit(5, 5 + 100, [&](xSimpleTextEditor* e) {
        EXPECT_EQ(e->GetLoadedText().length(), big.size());
        e->GetTextEdit()->SetText("short");
        xvt::seam::QueueAnswer(0);
    });
    EXPECT_EQ(kst::test::ReadText(path), "head\nshort\ntail\n");
}
