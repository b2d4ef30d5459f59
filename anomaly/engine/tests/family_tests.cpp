/*
 * Checks how a family object maps indices to shape and time-range codes, and how the survey
 * counters tally anomalies by that mapping. The first test reuses one local object, so its
 * expectations depend on the family set just before. The second sends notices from anomaly to
 * counters to listener and relies on the shared family object.
 */
#include "anomaly/engine/xAnmFamily.h"
#include "surveydata/xSurveyCounters.h"

#include "testsupport.h"

#include <vector>

using xvt::Gravity;

TEST(AnmFamily, ShapesTimeRangesAndMatching) {
    xAnmFamily f;   // Bodies
    std::vector<std::int32_t> walk;
    for (std::int32_t c = f.Next(); c != 0; c = f.Next()) walk.push_back(c);
    EXPECT_EQ(walk, (std::vector<std::int32_t>{0x10000, 0x2020000}));
    // The end of the walk holds: after the 0 that ended the loop, another call does not start over
    // at 0x10000.
    EXPECT_EQ(f.Next(), 0);
    f.SetFamily(xAnmFamily::kShapes);
    EXPECT_EQ(f.GetNumberOfShapes(), 5);
    EXPECT_EQ(f.ShapeCode(0), 0x10000);
    EXPECT_EQ(f.ShapeCode(4), 0x100000);
    EXPECT_EQ(f.ShapeCode(5), 0);
    EXPECT_EQ(f.TimeRangeCode(1), 2048);
    // Moves the walk, so that the next call gives the shape at index 3.
    EXPECT_EQ(f.SetIndex(3), 0);
    EXPECT_EQ(f.Next(), 0x80000);
    f.SetFamily(xAnmFamily::kModels);
    EXPECT_EQ(f.ShapeCode(3), 0x1080000);
    EXPECT_EQ(f.GetNumberOfTimeRanges(), 1);
    f.SetFamily(xAnmFamily::kBodies);
    EXPECT_EQ(f.TimeRangeCode(1), 0);
    EXPECT_EQ(f.NextTimeRange(), 1024);
    EXPECT_EQ(f.NextTimeRange(), 0);

    // Family bits must be equal and a shape bit shared, here 0x20000; the mask's extra time-range
    // bits 0xC00 do not hinder the match.
    EXPECT_TRUE(f.Matches(0x2020C00, 0x2020000));
    EXPECT_FALSE(f.Matches(0x0020C00, 0x2020000));   // families differ
    EXPECT_TRUE(f.Matches(0x0010000, 0x10000));
    EXPECT_TRUE(f.Matches(0x2010000, 0x10000));      // UserDef whatever the family
    EXPECT_FALSE(f.Matches(0x2040000, 0x2020000));   // no common shape bit

    f.SetFamily(0x3000000);
    EXPECT_EQ(f.GetNumberOfShapes(), 0);
    EXPECT_EQ(f.Next(), 0);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error).front(), "Unknown anomaly family");

    EXPECT_EQ(AnomalyTypeName(0x20000), "Peak     ");
    EXPECT_EQ(AnomalyTypeName(1024), "Total ");
    EXPECT_EQ(AnomalyTypeName(0x2020000), "Bodies ");
    EXPECT_EQ(AnomalyTypeName(3), "Unknown");
}

namespace {
// A dependant that records the counters' anomaly notices.
struct Listener : CNotifier {
    std::vector<long> shapes;
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        if (event == kAnomalyCountsEvent) shapes.push_back(v->ToLong());
        return TRUE;
    }
};
} // namespace

TEST(SurveyCounters, AnomaliesAreCountedPerShapeOfAFiveShapeFamily) {
    xAnmFamily& family = TheAnmFamily();
    family.SetFamily(xAnmFamily::kShapes);
    xSurveyCounters counters;
    Listener listener;
    counters.AddDependent(&listener);
    CNotifier anomaly;
    anomaly.AddDependent(&counters);
    auto tell = [&](long notice, std::int32_t type, bool selected) {
        xTdiItemValue v(notice, type, selected ? 1 : 0, &anomaly);
        anomaly.TdiNotify(kAnomalyCountsEvent, &v);
    };
    tell(kAnomalyAddedNotice, 0x20000 | 1024, true);    // Peak, selected
    tell(kAnomalyAddedNotice, 0x20000 | 2048, false);   // Peak
    tell(kAnomalyAddedNotice, 0x100000 | 1024, false);  // ~XOver
    tell(kAnomalyAddedNotice, 0x2020000, true);         // Bodies: no shape of this family
    tell(kAnomalyStateNotice, 0x100000, true);          // ~XOver selected
    tell(kAnomalyRemovedNotice, 0x20000, false);        // the unselected Peak goes
    // Two Peaks less the removed one, plus one ~XOver; the Bodies anomaly adds nothing although it
    // shares bit 0x20000 with Peak.
    EXPECT_EQ(counters.GetTotalAnomalies(), 2);
    EXPECT_EQ(counters.GetSelectedAnomalies(), 2);
    EXPECT_EQ(counters.GetTotalAnomalies(1), 1);
    EXPECT_EQ(counters.GetSelectedAnomalies(1), 1);
    EXPECT_EQ(counters.GetTotalAnomalies(4), 1);
    EXPECT_EQ(counters.GetSelectedAnomalies(4), 1);
    EXPECT_EQ(counters.GetTotalAnomalies(0), 0);
    // One entry per notice, the shape's index in the family; the Bodies anomaly is passed on as
    // -1.
    EXPECT_EQ(listener.shapes, (std::vector<long>{1, 1, 4, -1, 4, 1}));
    // A value that is not an anomaly's is ignored.
    CTdiIntegerValue plain(kAnomalyAddedNotice, &anomaly);
    anomaly.TdiNotify(kAnomalyCountsEvent, &plain);
    EXPECT_EQ(counters.GetTotalAnomalies(), 2);
    // The family is shared, and xAnmFactory::Run finds a searcher for Bodies alone, so Shapes left
    // set would break later searches in this process.
    family.SetFamily(xAnmFamily::kBodies);
}
