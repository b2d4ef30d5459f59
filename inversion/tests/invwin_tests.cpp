// The inversion window headless, on an AMP written in the test: its modes,
// its layout, the model list by identity, the markers, drags, the scale,
// the two text files and closing with the questions about unsaved models.
#include "inversion/xInvWin.h"

#include "inversion/engine/tests/InvFixture.h"

#include "anomaly/engine/xMParams.h"
#include "core/xReport.h"
#include "ui/xEditBox.h"
#include "ui/xMultiEditBox.h"
#include "ui/xEdGrid.h"
#include "ui/xGridEdWin.h"
#include "inversion/engine/xSCBody.h"
#include "powerpp/menu.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "rw/ordcltn.h"
#include "testsupport.h"
#include "xvt/xvt_seam.h"
#include "xvt/xvt_win.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <list>
#include <sstream>

namespace {

using namespace kst::inv_test;
namespace seam = xvt::seam;

// Stands in for the process that owns the inversion windows. The tests set inverting by hand and
// read placed as a count of the PlaceAnomalies() calls. The copied parameters live here rather
// than in a window, so two windows given the same Process can pass them to each other.
struct Process : xInvWinProcess {
    bool inverting = false;
    int placed = 0;
    xBody::ParamList copied;
    bool IsInverting() const override { return inverting; }
    void PlaceAnomalies() override { ++placed; }
    // Null means that nothing has been copied, so an empty list and no list look the same to the
    // window; the pointer stays owned by this object.
    const xBody::ParamList* GetCopiedParameters() const override { return copied.empty() ? nullptr : &copied; }
    void SetCopiedParameters(xBody::ParamList list) override { copied = std::move(list); }
};

// Sets up a survey file, a document and a process, and lets a test fill an anomaly, open one
// window on it and drive it through commands and queued dialog answers. The member order matters:
// path is built from dir and doc from fx. The destructor body runs before any member goes, so the
// window closes while amp, process and kept are still alive.
struct InvWinTest : testing::Test {
    pp::test::AppFixture fx;
    kst::test::TempDir dir;
    std::string path = dir.file("anom.AMP");
    xMAmp amp;
    CDocument* doc = new CDocument(fx.app());
    Process process;
    // A list, because the window is given a reference to its anomaly and a test may add another
    // one later; a list does not move its elements when it grows.
    std::list<xAnomaly> kept;
    // The window that the destructor closes. A test that has closed it itself sets this to null,
    // so that the destructor does not call into a closed window.
    xInvWin* win = nullptr;

    InvWinTest() {
        // Answers, files and messages left in the seam by an earlier test would otherwise be taken
        // up by this one.
        seam::Reset();
        AmpFile f({1.0f});
        f.Write(path, {{5, LineRecords(41, 10, 1000, 2000, 1, 0,
                                       [](int i) { return 10.0f / (1.0f + float((i - 21) * (i - 21)) / 9.0f); },
                                       [](int i) { return 20.0f / (1.0f + float((i - 21) * (i - 21)) / 9.0f); })}});
        // The qualified name is needed because the fixture's own Open() hides the helper of that
        // name. EXPECT is used because gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(kst::inv_test::Open(amp, path));
    }
    // Closes a window that the test left open, answering 1, do not save, to the questions about
    // unsaved models. The last Pump() lets pending events run while the fixture's members still
    // exist.
    ~InvWinTest() override {
        if (win && !win->IsClosed()) {
            // One answer per model covers the case in which each of them is unsaved; Close() would
            // otherwise ask a question with no answer waiting.
            for (int i = 0; i < win->CountModels(); ++i)
                seam::QueueAnswer(1);
            win->Close();
        }
        pp::test::Pump();
    }
    // An anomaly that lives as long as the test's window.
    xAnomaly& Anomaly(float start, float end, std::int32_t shape) {
        xAnomaly& a = kept.emplace_back();
        a.SetLineId(5);
        a.SetStartFid(start);
        a.SetEndFid(end);
        a.SetCentreFid((start + end) / 2);
        // Follows the file's geometry, x = 1000 + 10 * (FID - 1001). For 1016 to 1026 the centre
        // is FID 1021, so x = 1000 + 10 * 20 = 1200, right under the peak of the bells.
        a.SetCentreXY(1000 + 10 * ((start + end) / 2 - 1001), 2000);
        a.SetShape(shape);
        a.AddComponentValue(0.25f, -0.01f, 10);
        a.AddComponentValue(0.5f, 0.02f, 20);
        return a;
    }
    // Opens the window on the anomaly and remembers it in win for the destructor. A second call
    // replaces win, so a test must close the first window before it, or build its second window
    // itself.
    xInvWin* Open(xAnomaly& a, float scale = 10000.0f) {
        xInvWinSettings s;
        s.dataFileName = "anom.AMP";
        s.horizontalScale = scale;
        win = new xInvWin(doc, a, amp, s, &process);
        // Lets the events of the new window run before the test looks at its layout, curves or
        // menus.
        pp::test::Pump(2);
        return win;
    }
    void Grab(const char* name) {
        pp::test::Pump(2);
        EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / name).string()));
    }
    // Stores a model of one plate at the sample (a plate at each of the
    // samples), named.
    void StoreModel(xAnomaly& a, const char* name, int sample, std::initializer_list<int> more = {},
                    std::int32_t type = 101) {
        xInvAnom inv(a, 0, -1, -1);
        ASSERT_TRUE(inv.Init(amp));
        Model m(&inv, nullptr);
        // Sample numbers count from 1 within the anomaly's own window, not along the line. For
        // 1016 to 1026 the window starts at FID 1006, x 1050, so sample 10 lies at x = 1040 + 10 *
        // 10 = 1140.
        std::vector<int> samples{sample};
        samples.insert(samples.end(), more.begin(), more.end());
        for (int k : samples) {
            auto b = Model::NewBody(&m, type);
            // Parameters 1 and 2 are x and y. They are set before UpdateCentre() and Init() so
            // that both work from the sample's position and not from the defaults of a new body.
            b->SetParamValue(1, inv.GetX()(k));
            b->SetParamValue(2, inv.GetY()(k));
            b->UpdateCentre();
            b->Init();
            m.AddBody(std::move(b));
        }
        m.SetName(name);
        // The anomaly gets a record made from the model, not the model itself, since m and inv end
        // with this function.
        a.AddModel(NewModelParams(m));
    }
};

// Stored models are loaded in the order in which they were added, and the last one becomes current
// both in the window and in the list, whose positions count from 0.
TEST_F(InvWinTest, ThreeStoredModelsOpenWithTheLastCurrent) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    StoreModel(a, "one", 10);
    StoreModel(a, "two", 15);
    StoreModel(a, "three", 20);
    Open(a);
    ASSERT_EQ(win->CountModels(), 3);
    EXPECT_EQ(win->GetCurrentModel(), win->GetModel(2));
    EXPECT_EQ(win->GetCurrentModel()->GetName(), RWCString("three"));
    ASSERT_NE(win->GetModelList(), nullptr);
    EXPECT_EQ(win->GetModelList()->GetSelectPosition(), 2);
    EXPECT_EQ(win->GetTitle(), RWCString("FILE : anom.AMP   LINE : 5"));
    EXPECT_FALSE(win->IsWholeLineMode());
    // One curve per component, filled from the model's response.
    ASSERT_EQ(win->GetCurves().size(), 2u);
    const int n = win->GetInvAnomaly()->GetNSamples();
    const FloatArray& r = win->GetCurrentModel()->GetResponse();
    // The response holds the components one after the other, counted from 1: 1 to n for the first
    // and n + 1 to 2n for the second. The fourth point of the second curve is therefore r(n + 4),
    // while the curve's array starts at its own first index.
    EXPECT_FLOAT_EQ((*win->GetCurves()[1]->GetYArray())(win->GetCurves()[1]->GetYArray()->GetFirst() + 3), r(n + 4));
    Grab("inversion_window_models.png");
}

// With nothing stored the window makes a model itself: one body of type 101 whose x is that of the
// anomaly's centre.
TEST_F(InvWinTest, AnAnomalyWithoutModelsGetsOnePlateAtItsCentre) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a);
    ASSERT_EQ(win->CountModels(), 1);
    Model* m = win->GetCurrentModel();
    ASSERT_EQ(m->GetBodies().size(), 1u);
    const xBody& b = *m->GetBodies()[0];
    EXPECT_EQ(b.GetType(), 101u);
    EXPECT_FLOAT_EQ(b.GetParamValue(1), a.GetX());
    // The model made on opening has no record in the anomaly yet, which is why closing asks about
    // it.
    EXPECT_EQ(win->GetStoredRecord(0), nullptr);
    // One ordinary body: "<<", ">>" and "Del" are disabled, "Add" is not.
    EXPECT_FALSE(win->FindSubview(xInvWin::kPrevId)->IsEnabled());
    EXPECT_FALSE(win->FindSubview(xInvWin::kDelId)->IsEnabled());
    EXPECT_FALSE(win->FindSubview(xInvWin::kNextId)->IsEnabled());
    EXPECT_TRUE(win->FindSubview(xInvWin::kAddId)->IsEnabled());
    // The plate is drawn black (selected) in the section.
    auto* pic = dynamic_cast<xSectionPicture*>(b.GetPicture());
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->GetColor(), COLOR_BLACK);
    Grab("inversion_window_plate.png");
}

// The anomaly spans all 41 samples and has the shape kLineShape. The window then works on one
// model for the line, so there is no list and the commands that manage models are off.
TEST_F(InvWinTest, WholeLineModeHasNoModelListAndItsOwnCheckBox) {
    xAnomaly& a = Anomaly(1001, 1041, xInvAnom::kLineShape);
    Open(a);
    EXPECT_TRUE(win->IsWholeLineMode());
    EXPECT_EQ(win->GetModelList(), nullptr);
    EXPECT_EQ(win->FindSubview(xInvWin::kCheckBoxId)->GetTitle(), RWCString("Invert the whole line."));
    CMenuBar* bar = win->GetMenuBar();
    // New, rename, delete and duplicate are disabled, but writing the response file (5721) stays
    // available.
    for (long tag : {5717L, 5718L, 5719L, 5720L})
        EXPECT_FALSE(bar->FindItem(tag)->IsEnabled()) << tag;
    EXPECT_TRUE(bar->FindItem(5721)->IsEnabled());
    EXPECT_FALSE(bar->HasItem(32450));
    Grab("inversion_window_line.png");
}

// Recomputes the layout from the client area and the control heights of the platform, so the
// expected frames hold whatever size the window gets.
TEST_F(InvWinTest, LayoutFollowsTheClientSize) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a);
    const CRect c = win->GetLocalFrame();
    const float Wc = c.Width(), Hc = c.Height();
    const float B = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_BUTTON_HEIGHT));
    const float T = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_STATIC_TEXT_HEIGHT));
    // The height shared by the graphs and the section after margins, text lines and buttons. With
    // Hc = 700, T = 16 and B = 24 it is 700 - 143.2 = 556.8, which gives the raw graph 0.41 *
    // 556.8 = 228.3 and the section 0.18 * 556.8 = 100.2.
    const float A = Hc - (16 + 1.7f * T + 2 * T + 1.5f * B + 2 * T);
    EXPECT_FLOAT_EQ(win->GetGridRect().right, Wc / 2.5f);
    // Whole-number arithmetic is part of the expected value: a height of 700 gives 3500 / 6 = 583,
    // not 583.33.
    EXPECT_FLOAT_EQ(win->GetGridRect().bottom, static_cast<float>((5 * static_cast<long>(Hc)) / 6));
    EXPECT_FLOAT_EQ(win->GetRawRect().left, Wc / 2.5f + 8);
    EXPECT_FLOAT_EQ(win->GetRawRect().right, 0.9f * Wc);
    EXPECT_NEAR(win->GetRawRect().Height(), 0.41f * A, 1e-3);
    EXPECT_NEAR(win->GetRlilRect().top, win->GetRawRect().bottom + 1.7f * T, 1e-3);
    EXPECT_NEAR(win->GetPictureRect().Height(), 0.18f * A, 1e-3);
    EXPECT_FLOAT_EQ(win->GetRlilPort()->GetFrame().left, win->GetRlilRect().left);
    // Two components: the legend is 8 + 2 T high.
    EXPECT_FLOAT_EQ(win->GetLegendPanel()->GetFrame().Height(), 8 + 2 * T);
    EXPECT_EQ(win->GetLegendTexts().size(), 2u);
    // 400 m of line fit the frame at this scale: no scrolling.
    EXPECT_FALSE(win->HasScrollBinding());
    EXPECT_EQ(win->GetScaleLabel()->GetText(), RWCString("500 m"));
}

// At 500 the line is wider than the frame, so the virtual frame outgrows the visible one and
// scrolling is bound. The bar's text is compared exactly: "100m" has no space, while the longer
// bar reads "500 m".
TEST_F(InvWinTest, ASmallScaleScrollsAndLabelsTheBar100m) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a, 500.0f);
    EXPECT_TRUE(win->HasScrollBinding());
    EXPECT_EQ(win->GetScaleLabel()->GetText(), RWCString("100m"));
    EXPECT_GT(win->GetRlilPort()->GetVirtualFrame().Width(), win->GetRlilRect().Width());
}

// Command 5678 lowers the scale by 5000 and 5677 raises it by 5000. From 10000 the first step
// gives 5000; the next would give 0 and is dropped, leaving the scale at 5000.
TEST_F(InvWinTest, TheScaleNeverShrinksToZero) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a, 10000.0f);
    win->DoCommand(5678);
    EXPECT_FLOAT_EQ(win->GetHorizontalScale(), 5000);
    win->DoCommand(5678);
    EXPECT_FLOAT_EQ(win->GetHorizontalScale(), 5000);
    win->DoCommand(5677);
    EXPECT_FLOAT_EQ(win->GetHorizontalScale(), 10000);
}

// Only the sign is checked, so the default scale can change without breaking this test.
TEST_F(InvWinTest, ANonPositiveScaleTakesTheDefault) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a, 0.0f);
    EXPECT_GT(win->GetHorizontalScale(), 0);
}

// Sends marker positions to the window as a moved marker would. Positions count samples from 0 and
// the model's error window from 1, so 4 and 12 become 5 and 13.
TEST_F(InvWinTest, MarkersSetTheErrorWindowClampedAndOrdered) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a);
    Model* m = win->GetCurrentModel();
    CTdiFloatValue first(4, nullptr, kst::inv::kSetErrorFirst);
    win->DoUpdateModel(0, kst::inv::kSetErrorFirst, &first);
    CTdiFloatValue last(12, nullptr, kst::inv::kSetErrorLast);
    win->DoUpdateModel(0, kst::inv::kSetErrorLast, &last);
    EXPECT_EQ(m->GetErrorFirst(), 5);
    EXPECT_EQ(m->GetErrorLast(), 13);
    // Past the end of the data: the last sample is clamped to the number of samples, the highest
    // valid index.
    CTdiFloatValue beyond(500, nullptr, kst::inv::kSetErrorLast);
    win->DoUpdateModel(0, kst::inv::kSetErrorLast, &beyond);
    EXPECT_EQ(m->GetErrorLast(), win->GetInvAnomaly()->GetNSamples());
    // Below the start and below the first marker at once. The test asks only that the window stays
    // ordered and starts at 1 or later, not which of the two markers gives way.
    CTdiFloatValue crossed(-10, nullptr, kst::inv::kSetErrorLast);
    win->DoUpdateModel(0, kst::inv::kSetErrorLast, &crossed);
    EXPECT_LE(m->GetErrorFirst(), m->GetErrorLast());
    EXPECT_GE(m->GetErrorFirst(), 1);
}

// Drags are given in pixels of the section. Its virtual width stands for the 300 m between the
// first and last sample, so 50 m is a sixth of the width.
TEST_F(InvWinTest, DraggingThePlateMovesItAlongTheLineAndRecomputes) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a);
    xBody* b = win->GetCurrentModel()->GetCurrentBody();
    const float x0 = b->GetParamValue(1);
    const long before = win->GetCalcCount();
    const float width = win->GetPicturePort()->GetVirtualFrame().Width();
    const float span = 300.0f;   // 31 samples 10 m apart
    win->DragCurrentBody(50.0f / span * width, 0);
    // The tolerance is one sample spacing, 10 m.
    EXPECT_NEAR(b->GetParamValue(1), x0 + 50.0f, 10.0f);
    // The limits of x must still enclose a valid range after the body has moved.
    EXPECT_LE(b->FindParam(1)->GetLower(), b->FindParam(1)->GetUpper());
    EXPECT_GT(win->GetCalcCount(), before);
    const float z0 = b->GetParamValue(3);
    // Depth uses the same pixels per metre as the horizontal direction, hence width here too; a
    // positive vertical drag makes parameter 3 larger, which puts the plate deeper.
    win->DragCurrentBody(0, 20.0f / span * width);
    EXPECT_NEAR(b->GetParamValue(3), z0 + 20.0f, 0.5f);
}

// Duplicating X twice gives two models of the same name, so neither the list nor saving may tell
// models apart by name.
TEST_F(InvWinTest, DuplicatesKeepTheirNamesAndTheirOwnRecords) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    StoreModel(a, "X", 15);
    Open(a);
    pp::test::MenuCommand(win, 5720);
    // Duplicating makes the copy current; X is chosen again so that the second copy is also named
    // "copy of X" and not after the first copy.
    win->GetModelList()->ChooseItem(0);
    pp::test::MenuCommand(win, 5720);
    ASSERT_EQ(win->CountModels(), 3);
    EXPECT_EQ(win->GetModel(1)->GetName(), RWCString("copy of X"));
    EXPECT_EQ(win->GetModel(2)->GetName(), RWCString("copy of X"));
    EXPECT_EQ(win->GetCurrentModel(), win->GetModel(2));
    // The list chooses by position: the first copy can be chosen.
    win->GetModelList()->ChooseItem(1);
    EXPECT_EQ(win->GetCurrentModel(), win->GetModel(1));
    // Move the first copy's plate so that the two copies differ.
    win->GetCurrentModel()->GetCurrentBody()->SetParamValue(3, 77);
    // Close: the stored X is unchanged; both copies are saved, apart.
    seam::QueueAnswer(0);
    seam::QueueAnswer(0);
    Model* copy1 = win->GetModel(1);
    (void)copy1;
    EXPECT_TRUE(win->Close());
    const RWOrdered* stored = a.GetModels();
    ASSERT_EQ(stored->entries(), 3u);
    auto* r1 = static_cast<xMParams*>((*stored)[1]);
    auto* r2 = static_cast<xMParams*>((*stored)[2]);
    EXPECT_EQ(r1->name, RWCString("copy of X"));
    EXPECT_EQ(r2->name, RWCString("copy of X"));
    // One copy was moved to depth 77 and the other kept its values. Equal parameters here would
    // mean that one copy had been saved over the other.
    EXPECT_FALSE(r1->IsSameParameters(*r2));
    EXPECT_EQ(process.placed, 2);
    // The window is closed; the destructor must not touch it.
    win = nullptr;
}

// Both models carry the same name, so a delete that searched by name would take the first record
// instead of the current model's own.
TEST_F(InvWinTest, DeleteRemovesTheModelsOwnRecordAndKeepsTheLast) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    StoreModel(a, "same", 10);
    StoreModel(a, "same", 20);
    Open(a);
    ASSERT_EQ(win->CountModels(), 2);
    // The record pointers are taken before the delete, since they identify the records afterwards.
    // They are only compared, not followed, because the second record may be gone by then.
    xMParams* second = win->GetStoredRecord(1);
    xMParams* first = win->GetStoredRecord(0);
    seam::QueueAnswer(0);
    pp::test::MenuCommand(win, 5719);   // the current one: the second
    ASSERT_EQ(win->CountModels(), 1);
    ASSERT_EQ(a.GetModels()->entries(), 1u);
    EXPECT_EQ((*a.GetModels())[0], first);
    EXPECT_NE((*a.GetModels())[0], second);
    seam::ClearPosted();
    // No answer is queued here: with one model left the command is refused with a note before
    // anything is deleted.
    pp::test::MenuCommand(win, 5719);
    EXPECT_TRUE(seam::WasPosted(xvt::Gravity::Note,
                                "xInvWin::DoMenuCommand() At least one model has to be available at all times."));
    EXPECT_EQ(win->CountModels(), 1);
}

// Three entries answer one rename of the current model "two": "one" is taken, the empty name is
// blank, and each refusal asks again until "three" is accepted. The new name must reach the model,
// its stored record and the list together.
TEST_F(InvWinTest, RenameRefusesTakenAndBlankNames) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    StoreModel(a, "one", 10);
    StoreModel(a, "two", 20);
    Open(a);
    seam::QueueString(std::string("one"));
    seam::QueueString(std::string(""));
    seam::QueueString(std::string("three"));
    pp::test::MenuCommand(win, 5718);
    EXPECT_EQ(win->GetCurrentModel()->GetName(), RWCString("three"));
    EXPECT_EQ(win->GetStoredRecord(1)->name, RWCString("three"));
    EXPECT_EQ(win->GetModelList()->GetSelectedText(), RWCString("three"));
    // An empty optional stands for Cancel, which leaves the name as it was.
    seam::QueueString(std::nullopt);
    pp::test::MenuCommand(win, 5718);
    EXPECT_EQ(win->GetCurrentModel()->GetName(), RWCString("three"));
}

// A running inversion stops the close before any question is asked, so no answer is needed for the
// first attempt. Once it has ended, answer 2, Cancel, to the question about the unsaved model
// keeps the window open and stores nothing.
TEST_F(InvWinTest, CloseIsRefusedWhileInvertingAndCancelKeepsTheWindow) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a);
    process.inverting = true;
    EXPECT_FALSE(win->Close());
    EXPECT_TRUE(seam::WasPosted(xvt::Gravity::Error,
                                "Inverter is still running. Abort iterations before closing the window."));
    process.inverting = false;
    seam::QueueAnswer(2);
    EXPECT_FALSE(win->Close());
    EXPECT_FALSE(win->IsClosed());
    // GetModels() can be null while the anomaly has no stored model; that counts as no records.
    EXPECT_EQ(a.GetModels() ? a.GetModels()->entries() : 0u, 0u);
}

TEST_F(InvWinTest, ScaleAbortAndFixAll) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a);
    // Command 10051 puts the current model into status 6.
    win->DoCommand(10051);
    EXPECT_EQ(win->GetCurrentModel()->GetStatus(), 6);
    xBody* b = win->GetCurrentModel()->GetCurrentBody();
    // Held as a value so that the command cannot change it. With a single body, which is the
    // current one, 10068 must leave each of its free flags as it was.
    const LongArray before = b->GetFreeFlags();
    win->DoCommand(10068);
    const LongArray after = b->GetFreeFlags();
    for (int i = before.GetFirst(); i <= before.GetLast(); ++i)
        EXPECT_EQ(before(i), after(i));
}

TEST_F(InvWinTest, TheModelsAndResponseFilesAreWrittenWholeOrNotAtAll) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a);
    const std::string models = dir.file("untitled.ASC"), response = dir.file("response.ASC");
    // The queued path answers the next file dialog, so it has to be set just before the command
    // that opens one.
    seam::QueueFile(models);
    pp::test::MenuCommand(win, 32005);
    seam::QueueFile(response);
    pp::test::MenuCommand(win, 5721);
    const std::string text = kst::test::ReadText(models);
    EXPECT_NE(text.find("MODEL : "), std::string::npos);
    // Lines end in a bare line feed, on which the exact text comparisons below also depend.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(kst::test::ReadText(response).find("FID"), std::string::npos);
    // A failed write leaves the old file as it was.
    {
        // The limit cuts the write short after 16 bytes. It lives in its own block so that it has
        // ended before the file is read again.
        kst::test::FileSizeLimit limit(16);
        EXPECT_FALSE(win->WriteModelsFile(models));
    }
    EXPECT_EQ(kst::test::ReadText(models), text);
}

// The grid and the current body are bound both ways: an edited row sets its
// parameter and recomputes that body alone; a parameter set elsewhere shows
// in its row; the fix boxes fix and free, and the last free parameter stays.
TEST_F(InvWinTest, TheGridAndTheBodyFollowEachOther) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    StoreModel(a, "two", 10, {20});
    Open(a);
    Model* m = win->GetCurrentModel();
    ASSERT_EQ(m->GetBodies().size(), 2u);
    xBody* b0 = m->GetBodies()[0].get();
    xBody* b1 = m->GetBodies()[1].get();
    win->SelectBody(b0);
    // Each parameter is linked to its row three times, so a body with 9 parameters has 27 links. A
    // higher count after a change of body would show that old links were left behind.
    EXPECT_EQ(win->CountParamLinks(), 3u * static_cast<std::size_t>(b0->GetNParams()));
    // Brings the response up to date first; otherwise the counts read next would leave out a
    // pending computation and the edit would seem to cost more than one.
    m->GetResponse();
    const long n0 = b0->GetComputeCount(), n1 = b1->GetComputeCount(), calc = win->GetCalcCount();

    // Row 3 carries the third parameter: typed and left, it sets it.
    xTdiBodyParam* p = b0->ParamAt(2);
    xCheckEditBox* row = win->GetParamBox()->GetRow(3);
    const float v = p->GetValue() + 5.0f;
    // The value is applied when the field loses the focus, not while it is typed, so the text has
    // to stand between the two focus events.
    row->GetEdit()->FocusEvent(true);
    row->GetEdit()->TypeText(kst::Format("%.2f", static_cast<double>(v)).c_str());
    row->GetEdit()->FocusEvent(false);
    EXPECT_FLOAT_EQ(p->GetValue(), v);
    EXPECT_EQ(b0->GetComputeCount(), n0 + 1);
    // The other body must keep its computed result: an edit recomputes the edited body and not the
    // whole model.
    EXPECT_EQ(b1->GetComputeCount(), n1);
    EXPECT_GT(win->GetCalcCount(), calc);
    const FloatArray* y = win->GetCurves()[0]->GetYArray();
    EXPECT_FLOAT_EQ((*y)(y->GetFirst() + 9), m->GetResponse()(10));

    // Set elsewhere, the value shows in the row.
    p->SetValueNotify(v + 1.0f, 0);
    float shown = 0;
    row->GetFloat(&shown);
    EXPECT_NEAR(shown, v + 1.0f, 0.01f);

    // The fix box fixes and frees.
    row->GetCheckBox()->Click();
    EXPECT_FALSE(p->IsFree());
    row->GetCheckBox()->Click();
    EXPECT_TRUE(p->IsFree());

    // Everything fixed but that parameter: its box cannot fix it.
    LongArray none = m->GetFreeFlags();
    none.Fill(0);
    m->SetFreeFlags(none);
    p->SetFree(1);
    win->SelectBody(b0);
    seam::ClearPosted();
    row->GetCheckBox()->Click();
    EXPECT_TRUE(p->IsFree());
    // A selected box means fixed. The refused click must also be undone on screen, or the box
    // would disagree with the parameter.
    EXPECT_FALSE(row->GetCheckBox()->IsSelected());
    EXPECT_TRUE(seam::WasPosted(xvt::Gravity::Note, "At least one model parameter has to remain free at all times."));

    // On body moments, freeing a parameter of a second body switches back.
    pp::test::MenuCommand(win, 5725);
    ASSERT_EQ(win->GetInvertOnResponse(), 0);
    win->SelectBody(b1);
    // The row has to leave the parameter of the old body when another is selected; a link left
    // behind would let an edit reach both bodies.
    EXPECT_FALSE(p->HasDependent(row));
    EXPECT_TRUE(b1->ParamAt(2)->HasDependent(row));
    // Everything in b1 was fixed, so this click frees its third parameter. Now two bodies have
    // free parameters, which moments cannot serve, and the window goes back to inverting on the
    // response.
    row->GetCheckBox()->Click();
    EXPECT_TRUE(b1->ParamAt(2)->IsFree());
    EXPECT_EQ(win->GetInvertOnResponse(), 1);
    EXPECT_TRUE(seam::WasPosted(xvt::Gravity::Note,
                                "You can only invert using IL/RL now, because more than one body are free."));

    // The body goes; the grid binds the one left.
    win->DoCommand(10059);
    ASSERT_EQ(m->GetBodies().size(), 1u);
    EXPECT_EQ(win->CountParamLinks(), 3u * static_cast<std::size_t>(m->GetBodies()[0]->GetNParams()));
}

// The models file: the anomaly's row, then each model between its dash
// lines, a model of two plates with two body blocks; the response file: a
// column per component of the response and of the data.
TEST_F(InvWinTest, TheModelsAndResponseFilesHoldTheirGoldenTexts) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    StoreModel(a, "one", 15);
    StoreModel(a, "two", 10, {20});
    Open(a);
    const std::string models = dir.file("untitled.ASC"), response = dir.file("response.ASC");
    ASSERT_TRUE(win->WriteModelsFile(models));
    // Compares the whole text, so widths, blank lines and number formats all count. The positions
    // follow from the samples: 15 gives x = 1040 + 150 = 1190, and 10 and 20 give 1140 and 1240.
    // The first row carries the anomaly's centre, FID 1021 at x 1200.
    EXPECT_EQ(kst::test::ReadText(models),
        "           0           5    1021.000      1200.0      2000.0       0.000     Unknown     Unknown     Unknown"
        "           0\n"
        "-----------------------------------------------------------\n"
        "     MODEL : one\n"
        "\n"
        "\n"
        "     BODY : Rect. Loop Plate\n"
        "\n"
        "            X (east)   :   1190\n"
        "           Y (north)   :   2000\n"
        "        Depth to Top   :   10\n"
        "                 Dip   :   45\n"
        "        Depth Extent   :   200\n"
        "       Strike Length   :   400\n"
        "              Strike   :   0\n"
        "         Conductance   :   39788.7\n"
        "           Amplitude   :   1\n"
        "-----------------------------------------------------------\n"
        "-----------------------------------------------------------\n"
        "     MODEL : two\n"
        "\n"
        "\n"
        "     BODY : Rect. Loop Plate\n"
        "\n"
        "            X (east)   :   1140\n"
        "           Y (north)   :   2000\n"
        "        Depth to Top   :   10\n"
        "                 Dip   :   45\n"
        "        Depth Extent   :   200\n"
        "       Strike Length   :   400\n"
        "              Strike   :   0\n"
        "         Conductance   :   39788.7\n"
        "           Amplitude   :   1\n"
        "\n"
        "     BODY : Rect. Loop Plate\n"
        "\n"
        "            X (east)   :   1240\n"
        "           Y (north)   :   2000\n"
        "        Depth to Top   :   10\n"
        "                 Dip   :   45\n"
        "        Depth Extent   :   200\n"
        "       Strike Length   :   400\n"
        "              Strike   :   0\n"
        "         Conductance   :   39788.7\n"
        "           Amplitude   :   1\n"
        "-----------------------------------------------------------\n");

    // The response: FID, x, y, the model per component, the data per
    // component (the test's bell curves, 10 and 20 at FID 1021).
    auto rows = [&] {
        std::vector<std::vector<std::string>> out;
        std::istringstream in(kst::test::ReadText(response));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            out.emplace_back();
            for (std::string w; words >> w;)
                out.back().push_back(w);
        }
        return out;
    };
    const int n = win->GetInvAnomaly()->GetNSamples();
    ASSERT_TRUE(win->WriteResponseFile(response));
    std::vector<std::vector<std::string>> r = rows();
    ASSERT_EQ(r.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(r[0], (std::vector<std::string>{"FID", "x", "y", "M", "TzRx", "M", "TzRz", "A", "TzRx", "A", "TzRz"}));
    const FloatArray& m = win->GetCurrentModel()->GetResponse();
    // Row 0 is the header, so the row number i is also the sample number, counted from 1 as in the
    // response.
    for (int i = 1; i <= n; ++i) {
        const float fid = std::stof(r[i][0]);
        // Recomputes the file's bell curve from the FID: 10 at 1021 and 10 / (1 + 9 / 9) = 5 at
        // 1024. The second component is twice that.
        const float bell = 10.0f / (1.0f + (fid - 1021.0f) * (fid - 1021.0f) / 9.0f);
        EXPECT_FLOAT_EQ(fid, 1005.0f + static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(std::stof(r[i][1]), 1040.0f + 10.0f * static_cast<float>(i)) << i;
        // The tolerance grows with the value, because the text keeps a limited number of digits
        // and small responses would pass any fixed tolerance.
        EXPECT_NEAR(std::stof(r[i][3]), m(i), 1e-5f * std::fabs(m(i))) << i;
        EXPECT_NEAR(std::stof(r[i][4]), m(n + i), 1e-5f * std::fabs(m(n + i))) << i;
        EXPECT_NEAR(std::stof(r[i][5]), bell, 1e-5f * bell) << i;
        EXPECT_NEAR(std::stof(r[i][6]), 2 * bell, 2e-5f * bell) << i;
    }
    // One component: five columns.
    win->DoCommand(10063, win->GetLegendTexts()[0]);
    ASSERT_TRUE(win->WriteResponseFile(response));
    r = rows();
    ASSERT_EQ(r.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(r[0], (std::vector<std::string>{"FID", "x", "y", "M", "TzRz", "A", "TzRz"}));
    EXPECT_EQ(r[1].size(), 5u);
}

// The raw-data toggle: the RL/IL graph takes the raw graph's room less 100
// pixels, the picture grows 100 upwards, the item is retitled; and back.
TEST_F(InvWinTest, TheRawDataToggleMovesTheFramesAndBack) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a);
    // Copies taken before the toggle; the frames below are checked against these starting
    // positions.
    const CRect raw = win->GetRawRect(), rlil = win->GetRlilRect(), picture = win->GetPictureRect();
    CMenuBar* bar = win->GetMenuBar();
    EXPECT_EQ(bar->FindItem(5615)->GetTitle(), RWCString("Hide raw data display"));
    pp::test::MenuCommand(win, 5615);
    EXPECT_FALSE(win->GetRawPort()->IsVisible());
    // The graph starts where the raw graph did and ends 100 higher than before, exactly the room
    // that the picture gains at its top.
    EXPECT_EQ(win->GetRlilPort()->GetFrame(), CRect(raw.left, raw.top, rlil.right, rlil.bottom - 100));
    EXPECT_EQ(win->GetPicturePort()->GetFrame(), CRect(picture.left, picture.top - 100, picture.right, picture.bottom));
    EXPECT_FALSE(win->FindSubview(xInvWin::kFlightTextId)->IsVisible());
    EXPECT_EQ(bar->FindItem(5615)->GetTitle(), RWCString("Show raw data display"));
    Grab("inversion_window_no_raw.png");
    pp::test::MenuCommand(win, 5615);
    EXPECT_TRUE(win->GetRawPort()->IsVisible());
    // The frames must return exactly; any rounding lost on the way would add up over repeated
    // toggles.
    EXPECT_EQ(win->GetRlilPort()->GetFrame(), rlil);
    EXPECT_EQ(win->GetPicturePort()->GetFrame(), picture);
    EXPECT_EQ(bar->FindItem(5615)->GetTitle(), RWCString("Hide raw data display"));
}

// Parameters copied in one window of the process are pasted into the
// current body of another; Paste is offered only once something is copied.
TEST_F(InvWinTest, CopyInOneWindowAndPasteInAnother) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    StoreModel(a, "deep", 15);
    Open(a);
    xInvWin* first = win;
    xBody* source = first->GetCurrentModel()->GetCurrentBody();
    // A depth that the other window's own plate does not have, so a paste that did nothing would
    // show.
    source->SetParamValue(3, 77.0f);
    xAnomaly& other = Anomaly(1010, 1020, 0x1010000);
    // Built here rather than with Open(), so that win keeps pointing to the first window and the
    // destructor closes it. Both windows get the same process, which carries the copied parameters
    // across.
    auto* second = new xInvWin(doc, other, amp, xInvWinSettings(), &process);
    pp::test::Pump(2);
    // Refreshes the menu state by hand, since the copy happens in the other window and the item's
    // state is read directly.
    second->UpdateMenus(nullptr);
    EXPECT_FALSE(second->GetMenuBar()->FindItem(5606)->IsEnabled());
    pp::test::MenuCommand(first, 5605);
    second->UpdateMenus(nullptr);
    EXPECT_TRUE(second->GetMenuBar()->FindItem(5606)->IsEnabled());
    xBody* target = second->GetCurrentModel()->GetCurrentBody();
    const long calc = second->GetCalcCount();
    pp::test::MenuCommand(second, 5606);
    EXPECT_FLOAT_EQ(target->GetParamValue(3), 77.0f);
    EXPECT_GT(second->GetCalcCount(), calc);
    float shown = 0;
    // The pasted value must reach the grid as well as the body; the tolerance allows for the
    // rounding of the shown text.
    second->GetParamBox()->GetRow(3)->GetFloat(&shown);
    EXPECT_NEAR(shown, 77.0f, 0.01f);
    // The second window's model is unsaved, so closing asks; the answer 1 discards it.
    seam::QueueAnswer(1);
    second->Close();
    pp::test::Pump();
}

// The legend's texts switch their components; the last one stays. Body
// moments need a single body with free parameters.
TEST_F(InvWinTest, ComponentsAndInvertingOnMomentsKeepWhatTheyNeed) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    StoreModel(a, "two", 10, {20});
    Open(a);
    const std::vector<CText*>& legend = win->GetLegendTexts();
    ASSERT_EQ(legend.size(), 2u);
    EXPECT_EQ(legend[0]->GetText(), RWCString("___   TzRx"));
    win->DoCommand(10063, legend[0]);
    // The line mark gives way to as many blanks, so the component names stay aligned.
    EXPECT_EQ(legend[0]->GetText(), RWCString("      TzRx"));
    EXPECT_EQ(win->GetCurves().size(), 1u);
    seam::ClearPosted();
    // The only component left on: the click is refused with a warning, and both its text and its
    // curve stay.
    win->DoCommand(10063, legend[1]);
    EXPECT_EQ(legend[1]->GetText(), RWCString("___   TzRz"));
    EXPECT_EQ(win->GetCurves().size(), 1u);
    EXPECT_TRUE(seam::WasPosted(xvt::Gravity::Warning, "At least one TR orientation has to remain selected at all times."));
    win->DoCommand(10063, legend[0]);
    EXPECT_EQ(win->GetCurves().size(), 2u);

    // Two bodies with free parameters: moments refused, response kept.
    seam::ClearPosted();
    // Both plates have free parameters, so the switch to moments is refused and the check mark
    // stays on the response item, 5724.
    pp::test::MenuCommand(win, 5725);
    EXPECT_EQ(win->GetInvertOnResponse(), 1);
    EXPECT_TRUE(seam::WasPosted(xvt::Gravity::Note, "You can only invert using moments rather than IL/RL when all but "
                                                     "one body parameters are fixed."));
    EXPECT_TRUE(win->GetMenuBar()->FindItem(5724)->IsChecked());
    EXPECT_FALSE(win->GetMenuBar()->FindItem(5725)->IsChecked());
}

// The ranges dialog: one row per parameter; a row with a NaN, a minimum
// above its maximum or an increment not above 0 is refused and the body
// keeps its table; Cancel keeps it too.
TEST_F(InvWinTest, TheRangesDialogTakesOnlySoundRows) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a);
    xBody* b = win->GetCurrentModel()->GetCurrentBody();
    // A copy of the table to compare with after each case. Its columns are the minimum, the
    // maximum and the increment, and the third row is that of the third parameter.
    const FloatMatrix old = b->GetParamTable();
    const int r0 = old.GetRowFirst(), c0 = old.GetColFirst();
    const float hi = old(r0 + 2, c0 + 1);
    struct Case {
        int row, col;
        std::string text;
        bool ok;  // OK pressed
        bool taken;
    } cases[] = {
        {2, 0, "nan", true, false},
        {2, 0, kst::Format("%g", static_cast<double>(hi + 10)), true, false},
        {2, 2, "0", true, false},
        {2, 2, "-1", true, false},
        {2, 1, kst::Format("%g", static_cast<double>(hi + 10)), false, false},
        {2, 1, kst::Format("%g", static_cast<double>(hi + 10)), true, true},
    };
    for (const Case& k : cases) {
        seam::ClearPosted();
        pp::test::ModalScript script;
        // The step runs while the command waits in its modal dialog, and so has to be queued
        // before the command is sent.
        script.Next([&](CWindow* w) {
            auto* d = dynamic_cast<xMtGridEdWin*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->GetTitle(), RWCString("Model Parameters Min/Max"));
            ASSERT_NE(d->GetGrid(), nullptr);
            EXPECT_EQ(d->GetGrid()->GetNumRows(), b->GetNParams());
            d->GetGrid()->GetCell(k.row, k.col)->TypeText(k.text.c_str());
            // Subview 1 is OK and 2 is Cancel.
            static_cast<NButton*>(d->FindSubview(k.ok ? 1 : 2))->Click();
        });
        pp::test::MenuCommand(win, 5609);
        // Without this count a dialog that failed to open would go unnoticed, because the checks
        // inside the step would not run.
        EXPECT_EQ(script.Ran(), 1);
        const FloatMatrix now = b->GetParamTable();
        if (k.taken) {
            EXPECT_FLOAT_EQ(now(r0 + 2, c0 + 1), hi + 10) << k.text;
        } else {
            EXPECT_TRUE(now == old) << k.row << " " << k.col << " " << k.text;
        }
        // One error for a bad row confirmed with OK; none for an accepted row or for Cancel.
        EXPECT_EQ(seam::Texts(xvt::Gravity::Error).size(), k.ok && !k.taken ? 1u : 0u) << k.text;
    }
}

// The number editors and the body selection open and go on their own:
// a tolerance that is not positive and finite is refused; Add and New take
// the chosen body type.
TEST_F(InvWinTest, TheSmallEditorsAnswerAndGo) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    Open(a);
    // Makes a dialog step that types the text and presses OK. The text is captured by value
    // because the step runs after this function has returned.
    auto type = [](const char* text) {
        return [text](CWindow* w) {
            auto* box = dynamic_cast<xEditBox*>(w->FindSubview(kUserItemId));
            ASSERT_NE(box, nullptr);
            box->GetEdit()->TypeText(text);
            static_cast<NButton*>(w->FindSubview(1))->Click();
        };
    };
    // The valid entry comes last, so each refused one is checked against the untouched tolerance
    // of 1.
    for (const char* text : {"0", "-1", "nan", "inf", "0.5"}) {
        seam::ClearPosted();
        pp::test::ModalScript script;
        script.Next(type(text));
        pp::test::MenuCommand(win, 5607);
        EXPECT_EQ(script.Ran(), 1);
        const bool taken = std::string(text) == "0.5";
        EXPECT_FLOAT_EQ(win->GetTolerance(), taken ? 0.5f : 1.0f) << text;
        EXPECT_EQ(seam::Texts(xvt::Gravity::Error).size(), taken ? 0u : 1u) << text;
    }
    {
        pp::test::ModalScript script;
        script.Next(type("40"));
        pp::test::MenuCommand(win, 5608);
        EXPECT_EQ(win->GetMaxIterations(), 40);
    }
    // Makes a step that picks a body type by its position in the list, counted from 0, and presses
    // OK.
    auto choose = [](int index) {
        return [index](CWindow* w) {
            auto* list = dynamic_cast<NListButton*>(w->FindSubview(kSelListId));
            ASSERT_NE(list, nullptr);
            list->SelectItem(index);
            static_cast<NButton*>(w->FindSubview(1))->Click();
        };
    };
    {
        pp::test::ModalScript script;
        script.Next(choose(1));   // "Rect. Loop Prism"
        // Add puts the new body into the current model and makes it the current body, so the model
        // count stays the same.
        win->DoCommand(10058);
        EXPECT_EQ(script.Ran(), 1);
        ASSERT_EQ(win->GetCurrentModel()->GetBodies().size(), 2u);
        EXPECT_EQ(win->GetCurrentModel()->GetCurrentBody()->GetType(), 102u);
    }
    {
        pp::test::ModalScript script;
        script.Next(choose(0));
        // New makes a whole model with one body of the chosen type and makes that model current,
        // leaving the first one in place.
        pp::test::MenuCommand(win, 5717);
        EXPECT_EQ(script.Ran(), 1);
        ASSERT_EQ(win->CountModels(), 2);
        EXPECT_EQ(win->GetCurrentModel(), win->GetModel(1));
        EXPECT_EQ(win->GetCurrentModel()->GetCurrentBody()->GetType(), 101u);
    }
}

// 5611 asks a surface-current body for its cells (at least one) and
// recomputes; a loop plate has none to give.
TEST_F(InvWinTest, TheCellCountOfASurfaceCurrentBody) {
    xAnomaly& a = Anomaly(1016, 1026, 0x1010000);
    StoreModel(a, "sc", 15, {}, 103);
    Open(a);
    // Type 103 is a body of this class; the cell count is not part of the plain body interface,
    // hence the cast.
    auto* b = dynamic_cast<xSCBody*>(win->GetCurrentModel()->GetCurrentBody());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(win->GetMenuBar()->FindItem(5611)->IsEnabled());
    const int before = b->GetRequestedCells();
    // The refused counts come first and are compared with the count from before the loop; 12
    // changes it and so comes last.
    for (const char* text : {"0", "-3", "12"}) {
        seam::ClearPosted();
        pp::test::ModalScript script;
        script.Next([&](CWindow* w) {
            auto* box = dynamic_cast<xEditBox*>(w->FindSubview(kUserItemId));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetLabel()->GetText(), RWCString("Number of cells to divide the body into:"));
            box->GetEdit()->TypeText(text);
            static_cast<NButton*>(w->FindSubview(1))->Click();
        });
        const long calc = win->GetCalcCount();
        pp::test::MenuCommand(win, 5611);
        EXPECT_EQ(script.Ran(), 1);
        if (std::string(text) == "12") {
            EXPECT_EQ(b->GetRequestedCells(), 12);
            EXPECT_GT(win->GetCalcCount(), calc);
            EXPECT_TRUE(seam::Texts(xvt::Gravity::Error).empty());
        } else {
            EXPECT_EQ(b->GetRequestedCells(), before) << text;
            EXPECT_EQ(seam::Texts(xvt::Gravity::Error).size(), 1u) << text;
        }
    }
    // A loop plate: the item is off.
    seam::QueueAnswer(1);
    win->Close();
    // Open() sets win again below; null in between keeps the destructor off the closed window if
    // the test stops early.
    win = nullptr;
    pp::test::Pump();
    xAnomaly& plate = Anomaly(1016, 1026, 0x1010000);
    Open(plate);
    EXPECT_FALSE(win->GetMenuBar()->FindItem(5611)->IsEnabled());
}

} // namespace
