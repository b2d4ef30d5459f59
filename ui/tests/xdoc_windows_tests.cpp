// A file-backed document with windows: the window part of the library
// gives it its windows' closing, titles and File-menu states.
#include "core/xDoc.h"

#include "powerpp/menu.h"
#include "powerpp/testkit.h"
#include "testsupport.h"

using kst::test::ReadText;
using kst::test::TempDir;
using xvt::seam::WasPosted;
using G = xvt::Gravity;

namespace {

// A document whose body is one text, written whole.
class TextDoc : public xDoc {
public:
    std::string body;
    bool Write() override {
        *GetStream() << body;
        return true;
    }
};

// A document that reads one line and wants "good"; it counts its windows.
class PickyDoc : public xDoc {
public:
    int windows = 0;
    bool Read() override { return ReadLine() == "good"; }
    void BuildWindow() override { ++windows; }
};

} // namespace

TEST(xDocWindows, OpenBuildsAWindowOnlyForAFileThatReads) {
    TempDir t;
    pp::test::AppFixture app;
    kst::test::WriteText(t.file("bad.txt"), "bad\n");
    kst::test::WriteText(t.file("good.txt"), "good\n");
    auto* doc = new PickyDoc;
    xvt::seam::QueueFile(t.file("bad.txt"));
    EXPECT_FALSE(doc->DoOpen());
    EXPECT_EQ(doc->windows, 0);
    xvt::seam::QueueFile(t.file("good.txt"));
    EXPECT_TRUE(doc->DoOpen());
    EXPECT_EQ(doc->windows, 1);
    xvt::seam::QueueFile(std::nullopt);
    EXPECT_FALSE(doc->DoOpen());
}

TEST(xDocWindows, ClosingAndSavingWithWindows) {
    TempDir t;
    pp::test::AppFixture app;
    auto* doc = new TextDoc;   // the application owns its documents
    EXPECT_EQ(app.app()->FindDocument(doc->GetId()), doc);
    auto* w1 = new CWindow(doc, CRect(0, 0, 100, 100), "one");
    auto* w2 = new CWindow(doc, CRect(0, 0, 100, 100), "two");
    doc->SetSave(TRUE);
    EXPECT_TRUE(w1->Close());   // another window stays: no question
    EXPECT_EQ(doc->GetNumWindows(), 1);

    xvt::seam::QueueAnswer(2);   // Cancel
    EXPECT_FALSE(w2->Close());
    EXPECT_TRUE(WasPosted(G::Ask, " has changed, save before closing?"));
    EXPECT_EQ(doc->GetNumWindows(), 1);

    // Save As retitles the windows before the file is written.
    doc->body = "text";
    xvt::seam::QueueFile(t.file("report.txt"));
    EXPECT_TRUE(doc->DoSaveAs());
    EXPECT_EQ(w2->GetTitle(), "report.txt");
    EXPECT_EQ(ReadText(t.file("report.txt")), "text");
    EXPECT_FALSE(doc->NeedsSaving());

    CMenuBar bar(w2, 0);
    auto* file = new CSubmenu("File", 1);
    for (long tag : {32004L, 32005L, 32007L, 32008L}) file->AppendItem(new CMenuItem("x", tag));
    bar.AppendSubmenu(file);
    doc->SetBinary(0);
    doc->SetSave(TRUE);
    doc->UpdateMenus(&bar);
    for (long tag : {32004L, 32005L, 32007L, 32008L}) EXPECT_TRUE(bar.FindItem(tag)->IsEnabled()) << tag;
    doc->SetBinary(1);
    doc->SetSave(FALSE);
    doc->UpdateMenus(&bar);
    for (long tag : {32004L, 32005L, 32007L, 32008L}) EXPECT_FALSE(bar.FindItem(tag)->IsEnabled()) << tag;

    doc->SetSave(TRUE);
    EXPECT_TRUE(doc->CloseAll());   // no question
    EXPECT_EQ(doc->GetNumWindows(), 0);
    EXPECT_EQ(xvt::seam::PendingAnswers(), 0u);
}
