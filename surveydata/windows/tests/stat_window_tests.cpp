// The survey statistics window: its markup drawn (positions, colours,
// fonts), number fields, toggled items, damaged tags and the counters.
#include "surveydata/windows/xStatTextWin.h"

#include "powerpp/testkit.h"
#include "surveydata/xShapeFamily.h"
#include "surveydata/xSurveyCounters.h"
#include "testsupport.h"

namespace {

using xvt::test::DrawOp;

// Opens a statistics window in a fresh app for each test. The destructor body runs before the
// members are destroyed, so the window is closed and the events pumped while fx still exists.
struct StatWindow : testing::Test {
    pp::test::AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    xStatTextWin* win = new xStatTextWin(doc, CRect(20, 50, 320, 350), "Survey Statistics", 0, W_DOC, 9001, NULL_WIN);
    ~StatWindow() override {
        win->Close();
        pp::test::Pump();
    }
    // Draws one item on its own and returns its text operations in drawing order. DrawItem does
    // not reset font, colour or cursor, so a second call carries on from where the first ended.
    std::vector<DrawOp> Texts(const std::string& markup) {
        pp::test::DrawRecord record(win);
        win->DrawItem(markup);
        std::vector<DrawOp> t;
        for (const DrawOp& op : record.Ops())
            if (op.kind == DrawOp::Text) t.push_back(op);
        return t;
    }
};

// Each number sits between two equal tags, as in #N0__#N0, and SetNumber replaces what lies
// between them. A tag has a single digit, so #N023#N0 reads as field 0 holding 23.
const char* kLines = "#F2#S3#T2#C2Lines #T3#C7#L4Total:#T1#C2#B2#N0__#N0#T3#C7#L4Selected:#T1#C2#B2#N1__#N1";

TEST_F(StatWindow, MarkupPlacesEachSegmentWithTheTagsBeforeIt) {
    win->AddItem("Lines");
    win->SetItemText(0, kLines);
    win->SetNumber(0, "#N0", "17");
    win->SetNumber(0, "#N0", "23");   // replaces the 17
    win->SetNumber(0, "#N1", "5");
    EXPECT_EQ(win->GetItemText(0).find("#N023#N0") != std::string::npos, true) << win->GetItemText(0);
    pp::test::DrawRecord record(win);
    win->DrawItems(win->TextArea());
    std::vector<DrawOp> t;
    for (const DrawOp& op : record.Ops())
        if (op.kind == DrawOp::Text) t.push_back(op);
    ASSERT_EQ(t.size(), 5u);
    struct Want {
        const char* text;
        COLOR colour;
        unsigned style;
    };
    // From the window's tables: #T2 gives style 1, #T3 style 2 and #T1 style 0, while #C2 is
    // 0x030000FF and #C7 is 0x07000000. The top byte of a colour is masked off before comparing.
    const Want want[] = {{"Lines ", 0x030000FF, 1}, {"Total:", 0x07000000, 2}, {"23", 0x030000FF, 0},
                         {"Selected:", 0x07000000, 2}, {"5", 0x030000FF, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t[i].text, want[i].text);
        EXPECT_EQ(t[i].fore & 0xFFFFFF, want[i].colour & 0xFFFFFF) << t[i].text;
        EXPECT_EQ(t[i].style, want[i].style) << t[i].text;
        EXPECT_EQ(t[i].family, "helvetica") << t[i].text;
        EXPECT_EQ(t[i].size, 10) << t[i].text;
    }
    // Numbers in column 2; the line breaks move down by size 4 (12).
    EXPECT_EQ(t[2].pts.at(0).h - win->GetGlobalOrigin().x, 210) << "number column";
    EXPECT_EQ(t[4].pts.at(0).h - win->GetGlobalOrigin().x, 210);
    EXPECT_EQ(t[3].pts.at(0).v - t[1].pts.at(0).v, 12);
    EXPECT_EQ(t[1].pts.at(0).v - t[0].pts.at(0).v, 12);
}

TEST_F(StatWindow, DamagedTagsAreSkippedAndATrailingHashEndsTheItem) {
    struct Case {
        const char* markup;
        std::vector<std::string> texts;
    };
    // A damaged tag still uses up three characters, so ab#Cxcd loses #Cx and keeps cd. A hash with
    // fewer than two characters after it stops the parse, which drops the C of abc#C.
    const Case cases[] = {
        {"ab#Q1cd#C2ef", {"ab", "cd", "ef"}},   // unknown letter
        {"ab#C9cd", {"ab", "cd"}},              // digit outside the table
        {"ab#Cxcd", {"ab", "cd"}},              // no digit
        {"abc#", {"abc"}},
        {"abc#C", {"abc"}},
        {"#", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const DrawOp& op : Texts(c.markup)) got.push_back(op.text);
        EXPECT_EQ(got, c.texts) << c.markup;
    }
}

TEST_F(StatWindow, BadNumberTagsChangeNothing) {
    win->SetItemText(0, "#N0__#N0");
    // #N and #N01 fail the length of three, #C0 contains no #N, and #N5 does not occur in the
    // text. The call after the loop names item 3 when only item 0 exists.
    for (const char* tag : {"#N", "#N01", "#C0", "#N5"}) win->SetNumber(0, tag, "9");
    win->SetNumber(3, "#N0", "9");
    EXPECT_EQ(win->GetItemText(0), "#N0__#N0");
}

// UpdateCounts asks the family only for its number of shapes. Two shapes make four fields in item
// 2: #N1 and #N2 for the totals, #N3 and #N4 for the selected.
struct TwoShapes : xShapeFamily {
    std::int32_t GetNumberOfShapes() const override { return 2; }
    std::int32_t ShapeCode(std::int32_t i) const override { return i + 1; }
    bool Matches(std::int32_t mask, std::int32_t code) const override { return mask == code; }
};

TEST_F(StatWindow, CountersFillEveryFieldAndAToggledItemIsLeftOut) {
    TwoShapes family;
    // The family is shared by the whole program and this one is a local object, so the previous
    // one is kept and put back at the end.
    xShapeFamily* before = SetShapeFamily(&family);
    for (const char* t : {"Lines", "Anomalies", "Types"}) win->AddItem(t);
    EXPECT_EQ(win->GetButton(1)->GetFrame().left, win->GetButton(0)->GetFrame().right);
    win->SetItemText(0, kLines);
    win->SetItemText(1, "#F2#S3#T2#C2#L4Anomalies#T3#C7#L4Total:#T1#C2#B2#N0__#N0#T3#C7#L4Selected:#T1#C1#B2#N1__#N1");
    // As the Anomaly Picker writes it for two shapes.
    std::string types = "#F2#S3#T2#C2#L4Anomaly Types Total";
    int q = 1;
    for (const char* shape : {"A", "B"}) types += std::string("#T3#C7#L4  ") + shape + ":#T1#C5#B2#N" + std::to_string(q) + "__#N" + std::to_string(q), ++q;
    types += "#F2#S3#T2#C2#L4Anomaly Types Selected";
    for (const char* shape : {"A", "B"}) types += std::string("#T3#C7#L4  ") + shape + ":#T1#C5#B2#N" + std::to_string(q) + "__#N" + std::to_string(q), ++q;
    win->SetItemText(2, types.c_str());
    xSurveyCounters counters;
    counters.AddDependent(win);
    counters.NotifyTypeChange(-1);
    // Nothing has been counted, so the fields read 0: #N00#N0 is the tag, the value 0 and the tag
    // again. Checking #N4 shows that the fields for selected shapes were reached too.
    EXPECT_NE(win->GetItemText(0).find("#N00#N0"), std::string::npos) << win->GetItemText(0);
    EXPECT_NE(win->GetItemText(2).find("#N40#N4"), std::string::npos) << win->GetItemText(2);
    counters.RemoveDependent(win);

    pp::test::Pump(2);
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "survey_statistics.png").string()));
    // Toggling "Lines" off leaves its text out: the anomalies come first.
    pp::test::Click(win->GetButton(0));
    pp::test::DrawRecord record(win);
    win->DrawItems(win->TextArea());
    std::vector<std::string> texts;
    for (const DrawOp& op : record.Ops())
        if (op.kind == DrawOp::Text) texts.push_back(op.text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Anomalies");
    SetShapeFamily(before);
}

} // namespace
