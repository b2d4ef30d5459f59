// Survey lines with their track points, the line list that keeps its
// counters informed, the selected-line iterator and the counters.
#include "surveydata/xSurveyCounters.h"
#include "surveydata/xSurveyLine.h"

#include "numeric/xWorldPoint.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"

#include "Fixtures.h"
#include "testsupport.h"

#include <memory>
#include <string>
#include <vector>

using kst::fixture::Components;
using kst::fixture::Rows;
using kst::test::TempDir;

namespace {

constexpr int kWidth = 13;   // component 109 with one channel

// n records: fiducial 1000 + i, East 10 i, North 20 i.
Rows Track(int n) {
    // East and North are fixed multiples of the row index, and so is the fiducial after taking off
    // 1000. Any track point can therefore be traced back to its record. With n = 0 the line has no
    // records.
    Rows rows;
    for (int i = 0; i < n; ++i) {
        std::vector<float> r(kWidth, 0.0f);
        r[0] = 1000.0f + static_cast<float>(i);
        r[1] = 10.0f * static_cast<float>(i);
        r[2] = 20.0f * static_cast<float>(i);
        rows.push_back(r);
    }
    return rows;
}

// All lines are read into the one xMLine held here, so each call of Line overwrites what the
// reference from an earlier call shows.
struct SurveyFile {
    TempDir dir;
    xMData file;
    std::unique_ptr<xMLine> line;

    explicit SurveyFile(const std::vector<kst::fixture::LineSpec>& lines) {
        xMData w;
        w.DefineUniformLayout(1, Components({109}), 0);
        kst::fixture::WriteFile(w, dir.file("S.BIN"), lines);
        file.OpenPath(dir.file("S.BIN").c_str());
        line = std::make_unique<xMLine>(&file);
    }
    xMLine& Line(std::int32_t number) {
        // A failed search is reported but does not stop the test; the reference is returned all
        // the same. The fatal ASSERT form cannot be used in a function that returns a value.
        EXPECT_TRUE(file.FindLine(number, *line));
        return *line;
    }
};

// The record index of every track point (its fiducial less 1000), after
// checking that x and y are that record's.
std::vector<int> TrackRows(const xSurveyLine& l) {
    // The Z of a track point holds the fiducial of its record, not a height, which is why the row
    // index can be taken from it.
    std::vector<int> rows;
    for (RWCollectable* c : l.GetPoints()) {
        auto* p = static_cast<xWorldPointRWC*>(c);
        const int row = static_cast<int>(p->GetZ()) - 1000;
        EXPECT_EQ(p->GetX(), 10.0f * row);
        EXPECT_EQ(p->GetY(), 20.0f * row);
        rows.push_back(row);
    }
    return rows;
}

// Records what reaches it as "event value".
struct Recorder : CNotifier {
    std::vector<std::string> got;
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        got.push_back(std::to_string(event) + " " + std::string(v->ToString().data()));
        return TRUE;
    }
};

using Events = std::vector<std::string>;

} // namespace

TEST(SurveyLine, TrackPointsStartAtTheFirstRecordAndEndAtTheLast) {
    SurveyFile f({{1, Track(1)}, {17, Track(17)}, {100, Track(100)}, {9, Track(0)}});
    // A line with records gives ten points, however few records it has. With 100 records the
    // points go in steps of 12 up to 96, and the tenth is the last record, 99. With 17 the steps
    // already end on 16, so that record appears twice.
    struct Case {
        std::int32_t line;
        std::vector<int> rows;
    } cases[] = {
        {1, std::vector<int>(10, 0)},
        {17, {0, 2, 4, 6, 8, 10, 12, 14, 16, 16}},
        {100, {0, 12, 24, 36, 48, 60, 72, 84, 96, 99}},
        {9, {}},   // no records, no track
    };
    for (const Case& c : cases) {
        xSurveyLine l(f.Line(c.line));
        EXPECT_EQ(l.GetItemData(), c.line);
        EXPECT_EQ(l.IsSelected(), 0);
        EXPECT_EQ(TrackRows(l), c.rows) << c.line;
    }
}

TEST(SurveyLine, AnomalyMarksGoBetweenThePointsThatBracketTheirFiducial) {
    SurveyFile f({{5, Track(17)}});   // points at fiducials 1000, 1002, ..., 1016, 1016
    xSurveyLine l(f.Line(5));
    auto mark = [](float fid) { return new xWorldPointRWC(0, 0, fid); };

    // A mark is refused when it falls exactly on a point or lies outside the track. The result is
    // then 0 and the line does not take the mark over, so the test keeps ownership of these three.
    std::unique_ptr<xWorldPointRWC> onAPoint(mark(1004));
    EXPECT_EQ(l.InsertByFid(onAPoint.get(), 0), 0);
    std::unique_ptr<xWorldPointRWC> before(mark(999));
    EXPECT_EQ(l.InsertByFid(before.get(), 0), 0);
    std::unique_ptr<xWorldPointRWC> after(mark(1016.5f));
    EXPECT_EQ(l.InsertByFid(after.get(), 0), 0);
    EXPECT_EQ(l.GetPoints().entries(), 10u);

    // Marks of one line in fiducial order, each search starting where the
    // last one went in.
    int at = l.InsertByFid(mark(1003), 0);
    EXPECT_EQ(at, 2);
    at = l.InsertByFid(mark(1003.5f), at);
    EXPECT_EQ(at, 3);
    at = l.InsertByFid(mark(1011), at);
    EXPECT_EQ(at, 8);
    std::vector<float> fids;
    for (RWCollectable* c : l.GetPoints()) fids.push_back(static_cast<xWorldPointRWC*>(c)->GetZ());
    EXPECT_EQ(fids, (std::vector<float>{1000, 1002, 1003, 1003.5f, 1004, 1006, 1008, 1010, 1011, 1012, 1014, 1016,
                                        1016}));
}

TEST(SurveyLineList, CountersFollowLinesAddedToggledAndRemoved) {
    xSurveyCounters counters;
    Recorder window;
    CTdiConnection follow(&counters, &window);
    xSurveyLineList list;
    // The client must be set before lines are added; the list binds and counts a line only if it
    // has one at that moment.
    list.SetClient(&counters);

    auto* a = new xSelectableItem(1);
    auto* b = new xSelectableItem(2);
    // Selected before it joins the list, so adding it has to raise both the total and the selected
    // count.
    b->SetState(1);
    list.append(a);
    list.insert(b);
    EXPECT_EQ(list.entries(), 2u);
    EXPECT_EQ(counters.GetTotalLines(), 2);
    EXPECT_EQ(counters.GetSelectedLines(), 1);
    // Each change sends two events, and both carry the number of selected lines, not the total: 0
    // after the first line, 1 after the second.
    EXPECT_EQ(window.got, (Events{"712 0", "1215 0", "712 1", "1215 1"}));

    window.got.clear();
    a->SetState(1);
    a->SetState(1);   // no change: no event, no count
    EXPECT_EQ(counters.GetSelectedLines(), 2);
    EXPECT_EQ(window.got, (Events{"712 2", "1215 2"}));

    // A look-alike of line 2 takes the listed line out; the listed line is
    // what the counters hear about.
    xSelectableItem lookAlike(2);
    // The match goes by line number, not by address, and the result is the listed object. It is no
    // longer the list's, so the test deletes it below.
    RWCollectable* removed = list.RemoveItem(&lookAlike);
    EXPECT_EQ(removed, b);
    EXPECT_EQ(counters.GetTotalLines(), 1);
    EXPECT_EQ(counters.GetSelectedLines(), 1);
    EXPECT_EQ(list.RemoveItem(&lookAlike), nullptr);   // no longer listed: no count
    EXPECT_EQ(counters.GetTotalLines(), 1);
    delete removed;

    // Removes, counts and deletes in one step; the pointer a must not be used after this.
    list.DestroyItem(a);
    EXPECT_EQ(counters.GetTotalLines(), 0);
    EXPECT_EQ(counters.GetSelectedLines(), 0);
    EXPECT_TRUE(list.isEmpty());

    // clearAndDestroy resets the line counts wholesale.
    for (int n : {3, 4}) list.append(new xSelectableItem(n));
    EXPECT_EQ(counters.GetTotalLines(), 2);
    list.clearAndDestroy();
    EXPECT_EQ(counters.GetTotalLines(), 0);
    EXPECT_TRUE(list.isEmpty());
}

TEST(SurveyLineList, WithoutAClientLinesAreNeitherBoundNorCounted) {
    xSurveyCounters counters;
    xSurveyLineList list;
    xSelectableItem line(7);
    list.append(&line);
    EXPECT_FALSE(line.HasDependents());
    line.SetState(1);
    EXPECT_EQ(counters.GetTotalLines(), 0);
    EXPECT_EQ(counters.GetSelectedLines(), 0);
    // The line is a local object, so the list only lets go of it here; clearAndDestroy would
    // delete it. It is also destroyed before the list, which would otherwise be left with a
    // dangling pointer.
    list.clear();
}

TEST(SurveyLineList, IteratorWalksOnlyTheSelectedLines) {
    xSurveyLineList list;
    std::vector<std::unique_ptr<xSelectableItem>> lines;
    for (int n : {10, 20, 30, 40}) {
        lines.push_back(std::make_unique<xSelectableItem>(n));
        list.append(lines.back().get());
    }
    xSurveyLineIterator none(list);
    EXPECT_EQ(none.NextSelected(), nullptr);

    lines[1]->SetState(1);
    lines[3]->SetState(1);
    // A fresh iterator starts from the head of the list, since the one above has already run to
    // the end. It passes over 10 and 30 and stops at 20 and 40.
    xSurveyLineIterator it(list);
    EXPECT_EQ(it.NextSelected(), lines[1].get());
    EXPECT_EQ(it.NextSelected(), lines[3].get());
    EXPECT_EQ(it.NextSelected(), nullptr);
    list.clear();
}

TEST(SurveyCounters, IgnoresWhatDoesNotFitAndTellsShapeChanges) {
    xSurveyCounters counters;
    EXPECT_EQ(counters.GetTotalAnomalies(), 0);
    for (int k = 0; k < xSurveyCounters::kShapes; ++k) EXPECT_EQ(counters.GetTotalAnomalies(k), 0);

    xSelectableItem line(1);
    CNotifier stranger;
    // The second argument is the originator. Only the first value names a line; the others have
    // none or a notifier of another kind, and the counters turn both away.
    CTdiIntegerValue fromLine(713, &line), noOriginator(713), fromStranger(713, &stranger);
    // Five refusals in a row: a first argument other than 0, no originator, an originator that is
    // no line, no value at all and an unknown event. Each returns false, and the total stays 0.
    EXPECT_FALSE(counters.DoUpdateModel(1, 712, &fromLine));
    EXPECT_FALSE(counters.DoUpdateModel(0, 712, &noOriginator));
    EXPECT_FALSE(counters.DoUpdateModel(0, 712, &fromStranger));
    EXPECT_FALSE(counters.DoUpdateModel(0, 712, nullptr));
    EXPECT_FALSE(counters.DoUpdateModel(0, 999, &fromLine));
    EXPECT_EQ(counters.GetTotalLines(), 0);
    EXPECT_TRUE(counters.DoUpdateModel(0, 712, &fromLine));
    EXPECT_EQ(counters.GetTotalLines(), 1);
    counters.ResetLineCounts();
    EXPECT_EQ(counters.GetTotalLines(), 0);

    Recorder window;
    counters.NotifyTypeChange(-1);   // no dependants: nothing to tell
    CTdiConnection follow(&counters, &window);
    counters.NotifyTypeChange(2);
    counters.NotifyTypeChange(-1);
    // The change sent before the connection was made is not delivered later, so only two events
    // arrive.
    EXPECT_EQ(window.got, (Events{"706 2", "706 -1"}));
}
