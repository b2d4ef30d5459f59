/*
 * Runs the descriptor editor from its command line to its windows, with dialogs and questions
 * answered from queues and the messages recorded. EditorRun initializes the application with the
 * arguments; the test then calls StartUp, which opens a named descriptor or shows the choice
 * window. Answers and modal scripts have to be queued before the call that needs them, because
 * that call returns only after the window or dialog is gone. Results are read from the
 * application's documents, the recorded texts and the flag that tells whether the program has
 * ended. The last test needs no editor and checks the settings file.
 */
#include "apps/taskel500/xEdit2App.h"
#include "apps/taskel500/xEditAboutWin.h"

#include "core/xIniSettings.h"

#include "powerpp/menu.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "powerpp/testkit.h"
#include "sysdesc/window/xEMHCard.h"
#include "sysdesc/window/xSysDescDoc.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"
#include "xvt/xvt_test.h"
#include "xvt/xvt_win.h"

#include "testsupport.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using testing::ElementsAre;
using xvt::seam::Texts;
using G = xvt::Gravity;
using Titles = std::vector<std::string>;

namespace {

// The editor's application under the class library's test fixture,
// initialized again with a command line.
class EditorRun {
public:
    // Although only store_ is named here, fx_ and app_ are initialized before it, in the order of
    // declaration. argv_ points into the strings of store_, so store_ must not change after the
    // loop, and a copy of this object would point into the original's strings.
    explicit EditorRun(const std::vector<std::string>& args = {}) : store_(args) {
        argv_.push_back(const_cast<char*>("taskel500"));
        for (std::string& a : store_) argv_.push_back(a.data());
        app_->Initialize(static_cast<int>(argv_.size()), argv_.data(), 9001, kEditorTaskTitle);
    }
    xEdit2App* app() const { return app_; }
    // Documents of other kinds are skipped, so an empty result means no descriptor, not
    // necessarily no document.
    std::vector<xSysDescDoc*> Descriptors() const {
        std::vector<xSysDescDoc*> docs;
        for (CDocument* d : app_->GetDocuments())
            if (auto* s = dynamic_cast<xSysDescDoc*>(d)) docs.push_back(s);
        return docs;
    }
    // Gives null unless there is exactly one descriptor, and records a failure in that case. Tests
    // still have to check for null before they use the result.
    xSysDescDoc* Only() const {
        const auto docs = Descriptors();
        EXPECT_EQ(docs.size(), 1u);
        return docs.size() == 1 ? docs.front() : nullptr;
    }

private:
    // Has to stay above app_, whose initializer asks the fixture for the application. The cast
    // holds because the fixture was given an xEdit2App.
    pp::test::AppFixture fx_{new xEdit2App};
    xEdit2App* app_ = static_cast<xEdit2App*>(fx_.app());
    std::vector<std::string> store_;
    std::vector<char*> argv_;
};

// Gives an empty list for a missing document or window, so the caller's comparison fails instead
// of crashing.
Titles CardTitles(xSysDescDoc* doc) {
    Titles t;
    for (int i = 0; doc && doc->GetWindow() && i < doc->GetWindow()->GetNumCards(); ++i)
        t.push_back(doc->GetWindow()->GetTab(i)->GetTitleText().str());
    return t;
}

// Checks only that the picture could be written; its contents are not compared with anything.
void Png(const CView* v, const std::string& name) {
    EXPECT_TRUE(pp::test::GrabToPng(v, (kst::test::OutputDir() / name).string()));
}

// Each test works on its own copy of the demo descriptor, which lets a test overwrite it. dir
// stands before demo because demo's path is taken from it.
struct Taskel500 : testing::Test {
    kst::test::TempDir dir;
    std::string demo = dir.file("DEMO.DSC");
    Taskel500() { fs::copy_file(KST_DEMO_DIR "/DEMO.DSC", demo); }
};

} // namespace

TEST_F(Taskel500, ADescriptorNamedOnTheCommandLineOpensWithoutAChoice) {
    // The absolute path as kestrane passes it, and its "\" form.
    for (const std::string& name : {demo, dir.path().string() + "\\DEMO.DSC"}) {
        EditorRun run({name});
        run.app()->StartUp();
        xSysDescDoc* doc = run.Only();
        ASSERT_NE(doc, nullptr) << name;
        ASSERT_NE(doc->GetWindow(), nullptr);
        // The title is the bare file name in both rounds, so the path has to be cut at "\" as well
        // as at "/".
        EXPECT_EQ(doc->GetWindow()->GetTitle(), RWCString("DEMO.DSC"));
        EXPECT_EQ(doc->GetSystemName(), RWCString("Kestrane demo time-domain system"));
        EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    }
}

// The task window is titled after the windows it holds, not after the
// application's class.
TEST_F(Taskel500, TheTaskWindowIsTitledSystemDescription) {
    EditorRun run({demo});
    run.app()->StartUp();
    EXPECT_EQ(xvt_vobj_get_title(run.app()->GetTaskWindow()->GetXVTWindow()), "System Description");
}

namespace {
// Visits the view first and then everything below it. Children are followed below hidden views
// too, so the callback has to test visibility itself.
void ForEachView(CView* v, const std::function<void(CView*)>& f) {
    f(v);
    if (auto* s = dynamic_cast<CSubview*>(v))
        for (CView* sub : s->GetSubviews()) ForEachView(sub, f);
}
// The comparisons are strict, so frames that only touch do not overlap: one that ends at 10 and
// one that begins at 10 are apart.
bool Overlap(const CRect& a, const CRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
} // namespace

// Every label of the header card shows its whole text in the program's
// font: within its own frame, and with no control drawn over any of it
// ("TRANSMITTER CURRENT WAVEF" was cut, and the half-period fields covered
// "(real time)" and "(nominal time)").
TEST_F(Taskel500, TheHeaderCardsLabelsShowTheirWholeTexts) {
    // Declared before the editor, so that it is in place while the card is built and is destroyed
    // only after the editor.
    xvt::test::RealFontMetrics real;
    EditorRun run({demo});
    run.app()->StartUp();
    xSysDescDoc* doc = run.Only();
    ASSERT_NE(doc, nullptr);
    xEMHCard* card = doc->GetHeaderCard();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->IsShown());
    Png(doc->GetWindow(), "taskel500_header_card.png");
    // Adds one failure for each clipped text and goes on, so a single run names them all.
    for (const std::string& c : pp::test::ClippedTexts(card)) ADD_FAILURE() << c;

    std::vector<CView*> controls;
    std::vector<std::pair<CText*, CRect>> labels;
    ForEachView(card, [&](CView* v) {
        if (!v->IsShown()) return;
        if (dynamic_cast<CNativeView*>(v)) controls.push_back(v);
        if (auto* t = dynamic_cast<CText*>(v)) {
            // Where the text is drawn: from the frame's left as wide as the
            // font makes it.
            const CRect f = t->GetGlobalFrame();
            const CFont& font = t->GetEnvironment()->GetFont();
            // The rectangle comes from the text's own width and height and not from the label's
            // frame, since the frame may be larger than the text and reach under a control without
            // harm.
            labels.emplace_back(t, CRect(f.left, f.top, f.left + static_cast<float>(font.GetTextWidth(t->GetText())),
                                         f.top + static_cast<float>(font.GetLineHeight())));
        }
    });
    std::vector<std::string> texts;
    for (const auto& [t, drawn] : labels) {
        texts.push_back(t->GetText().data());
        for (CView* c : controls) {
            // A text field's edit control is named by its box.
            const long id = c->GetId() ? c->GetId() : c->GetEnclosure()->GetId();
            EXPECT_FALSE(Overlap(drawn, c->GetGlobalFrame())) << '"' << t->GetText().data() << "\" runs under " << id;
        }
    }
    // Without this check the loops above would pass on a card where no label was found at all.
    for (const char* l : {"TRANSMITTER CURRENT WAVEFORM", "RECEIVER PRIMARY FIELD", "HALFPERIOD (real time)",
                          "HALFPERIOD (nominal time)", "WAVEFORM NORMALIZED BY"})
        EXPECT_THAT(texts, testing::Contains(std::string(l)));
}

TEST_F(Taskel500, NamesThatAreNoDescriptorsOpenNothing) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> errors;
    };
    kst::test::WriteText(dir.file("sys.txt"), "text");
    // The name ends in the letters "dsc" but has no dot before them.
    kst::test::WriteText(dir.file("reportdsc"), "text");
    // A wrong ending is refused with a message, while a missing file with the right ending opens
    // nothing and gives no error text.
    const Case cases[] = {
        {{dir.file("sys.txt")}, {"Wrong file selection! <***.DSC> file has to be selected. Please try again."}},
        {{dir.file("missing.dsc")}, {}},
        {{demo, demo}, {}},   // joined with a blank: no such file
    };
    for (const Case& c : cases) {
        // The recorded texts are compared as a whole list, so those of the round before must be
        // gone.
        xvt::seam::ClearPosted();
        EditorRun run(c.args);
        run.app()->StartUp();
        EXPECT_TRUE(run.Descriptors().empty()) << c.args[0];
        EXPECT_EQ(Texts(G::Error), c.errors) << c.args[0];
        // A refused name leaves the program running without a descriptor.
        EXPECT_FALSE(xvt::AppDestroyed());
    }
    // reportdsc passes the name test: it is read, as a foreign file that
    // does not read, and gets no window.
    xvt::seam::ClearPosted();
    EditorRun run({dir.file("reportdsc")});
    run.app()->StartUp();
    EXPECT_TRUE(run.Descriptors().empty());
    EXPECT_FALSE(Texts(G::Error).empty());
}

TEST_F(Taskel500, ADamagedDescriptorGivesTheReadersMessageAndNoWindow) {
    std::string text = kst::test::ReadText(demo);
    // Half of the file is kept so that reading starts well and fails part of the way through; the
    // added line cannot be read as a number either.
    text.resize(text.size() / 2);
    text += "\r\nnot a number\r\n";
    kst::test::WriteText(demo, text);
    EditorRun run({demo});
    run.app()->StartUp();
    EXPECT_TRUE(run.Descriptors().empty());
    EXPECT_FALSE(Texts(G::Error).empty());
    // The file is left as it was.
    EXPECT_EQ(kst::test::ReadText(demo), text);
}

TEST_F(Taskel500, WithoutANameTheChoiceWindowOffersANewDescriptor) {
    EditorRun run;
    pp::test::ModalScript script;
    // Queues what to do with the next modal window. StartUp shows that window and returns only
    // once it is closed, so the script has to be in place first.
    script.Next([](CWindow* w) {
        auto* group = static_cast<CRadioGroup*>(w->FindSubview(xEditAboutWin::kChoiceGroupId));
        ASSERT_NE(group, nullptr);
        // The first choice is already selected, so Enter alone creates a new descriptor.
        EXPECT_EQ(group->GetSelectedButton(), 0);
        EXPECT_EQ(group->GetButton(0)->GetTitle(), RWCString("Create new .DSC descriptor file"));
        EXPECT_EQ(group->GetButton(1)->GetTitle(), RWCString("Open existing .DSC descriptor file"));
        Png(w, "taskel500_choice.png");
        pp::test::Key(w, 13);   // Enter is OK
    });
    run.app()->StartUp();
    xSysDescDoc* doc = run.Only();
    ASSERT_NE(doc, nullptr);
    // A new descriptor gets these four cards, in the order of their tabs.
    EXPECT_THAT(CardTitles(doc), ElementsAre("System Description", "Rx Waveform", "System Geometry", "Data Format"));
    EXPECT_EQ(doc->GetWindow()->GetTitle(), RWCString("untitled.DSC"));
    Png(doc->GetWindow(), "taskel500_new.png");
}

TEST_F(Taskel500, TheSecondChoiceShowsTheOpenDialogAndQuitEndsTheProgram) {
    EditorRun run;
    pp::test::ModalScript script;
    script.Next([](CWindow* w) {
        static_cast<CRadioGroup*>(w->FindSubview(xEditAboutWin::kChoiceGroupId))->GetButton(1)->Click();
        // Command 1 is OK; the second button has to be clicked first, since OK acts on the choice
        // as it stands.
        w->DoCommand(1, nullptr);
    });
    // The two queues are used up in turn: the first cancelled dialog leads to the question, "Try
    // again" brings the dialog back, and the second cancel leads to the question again, where 0
    // quits. That makes two dialogs and two questions.
    xvt::seam::QueueFile(std::nullopt);   // the dialog cancelled
    xvt::seam::QueueAnswer(1);            // Try again
    xvt::seam::QueueFile(std::nullopt);
    xvt::seam::QueueAnswer(0);            // Quit
    run.app()->StartUp();
    EXPECT_EQ(xvt::seam::FileDialogs().size(), 2u);
    EXPECT_THAT(Texts(G::Ask), ElementsAre("You have to select a DSC file at this stage.",
                                           "You have to select a DSC file at this stage."));
    EXPECT_TRUE(run.Descriptors().empty());
    EXPECT_TRUE(xvt::AppDestroyed());
}

TEST_F(Taskel500, AChoiceWindowClosedOtherwiseOpensNothingAndTheProgramWaits) {
    EditorRun run;
    pp::test::ModalScript script;
    // The close box is neither OK nor Cancel: nothing is opened, no file dialog appears, and the
    // program goes on running.
    script.Next([](CWindow* w) { pp::test::CloseBox(w); });
    run.app()->StartUp();
    EXPECT_FALSE(xvt::AppDestroyed());
    EXPECT_TRUE(run.Descriptors().empty());
    EXPECT_TRUE(xvt::seam::FileDialogs().empty());
}

TEST_F(Taskel500, CancelInTheChoiceWindowEndsTheProgram) {
    EditorRun run;
    pp::test::ModalScript script;
    // Command 2 is Cancel, which ends the program where the close box does not.
    script.Next([](CWindow* w) { w->DoCommand(2, nullptr); });
    run.app()->StartUp();
    EXPECT_TRUE(xvt::AppDestroyed());
    EXPECT_TRUE(run.Descriptors().empty());
}

TEST_F(Taskel500, QuitAfterALaterOpenAsksAboutEveryChangedDescriptor) {
    EditorRun run({demo});
    run.app()->StartUp();
    xSysDescDoc* doc = run.Only();
    ASSERT_NE(doc, nullptr);
    // Marks the descriptor as changed without an edit, so that quitting has something to ask
    // about.
    doc->SetSave(TRUE);
    xvt::seam::QueueFile(std::nullopt);
    xvt::seam::QueueAnswer(0);   // Quit
    xvt::seam::QueueAnswer(2);   // Cancel: keep the changed descriptor
    // The Open command ends in the same question as at the start when its dialog is cancelled.
    // Quit then asks about the changed descriptor, and Cancel there stops the quitting.
    pp::test::MenuCommand(run.app()->GetTaskWindow(), 32002);
    EXPECT_THAT(Texts(G::Ask), ElementsAre("You have to select a DSC file at this stage.",
                                           "DEMO.DSC has changed, save before closing?"));
    EXPECT_FALSE(xvt::AppDestroyed());
    // The same document object is still open, with its change mark and its window; a document
    // opened again from the file would not do.
    EXPECT_EQ(run.Only(), doc);
    EXPECT_TRUE(doc->NeedsSaving());
    EXPECT_FALSE(doc->GetWindow()->IsClosed());
}

TEST_F(Taskel500, TheAboutWindowShowsTheVersionLine) {
    EditorRun run({demo});
    run.app()->StartUp();
    pp::test::ModalScript script;
    // The checks on the window run inside the script. If no window came up they would be skipped
    // without a failure, so this flag shows that the script ran.
    bool shown = false;
    script.Next([&](CWindow* w) {
        bool found = false;
        // The version line is searched for by its text among the window's direct subviews; it has
        // to match exactly.
        for (CView* v : w->GetSubviews())
            if (auto* t = dynamic_cast<CText*>(v); t && t->GetText() == "Taskel v. 5.00 (file v.9)") found = true;
        EXPECT_TRUE(found);
        EXPECT_NE(w->FindSubview(xEditAboutWin::kCopyrightId), nullptr);
        Png(w, "taskel500_about.png");
        shown = true;
        pp::test::Key(w, 13);
    });
    // Returns after the script has closed the window with Enter, so the flag below is already set.
    EXPECT_TRUE(run.app()->DoMenuCommand(32010, FALSE, FALSE));
    EXPECT_TRUE(shown);
}

TEST_F(Taskel500, TheMenusHaveNoFontOrHelpAndNewAndOpenStayEnabled) {
    EditorRun run({demo});
    run.app()->StartUp();
    CMenuBar* bar = run.app()->GetTaskWindow()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (long tag : {32050L, 32350L, 32450L}) EXPECT_EQ(bar->FindSubmenu(tag), nullptr) << tag;
    // Both commands stay enabled while a descriptor is open, so a further one can be created or
    // opened beside it.
    for (long tag : {32001L, 32002L}) EXPECT_TRUE(bar->FindItem(tag)->IsEnabled()) << tag;
    // The import command does nothing but post this note.
    run.app()->DoMenuCommand(kImportTag, FALSE, FALSE);
    EXPECT_THAT(Texts(G::Note), ElementsAre("xEdit2App::DoMenuCommand() Import of old format descriptors not supported."));
}

TEST(EditorSettings, TheSettingsFileTheBuildPlacesNamesTaskel500AndReadsWhole) {
    kst::test::TempDir dir;
    // The startup directory is shared by the whole test process, so it is kept here and put back
    // at the end. The checks in between are EXPECTs, which do not leave the test, so a failed one
    // cannot skip that.
    const std::string saved = xvt::fsys::StartupDir();
    // Has to come before CreateSettings, which reads Kestrane.INI from this directory.
    xvt::fsys::SetStartupDir(dir.path().string());
    const std::string text = kst::test::ReadText(KST_EDITOR_SETTINGS);
    kst::test::WriteText(dir.file("Kestrane.INI"), text);
    CreateSettings();
    // The blank at the end belongs to the value.
    EXPECT_EQ(EditorCommand(), RWCString("taskel500 "));
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    // Written back as it was: the file is in the settings' own form.
    DeleteSettings();
    EXPECT_EQ(kst::test::ReadText(dir.file("Kestrane.INI")), text);
    // The command is set through a reference and outlives the settings object, so tests that run
    // later in the process would otherwise see the value read here.
    EditorCommand() = "taskel400.exe ";
    xvt::fsys::SetStartupDir(saved);
}
