// Picking and inverting whole survey lines on an amplitude file made from
// the response of two loop plates.
#include "InvFixture.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xInvAnom.h"
#include "inversion/engine/xInvEngine.h"
#include "inversion/engine/xRLoopPlate.h"

#include "anomaly/engine/xAnmList.h"
#include "anomaly/engine/xMParams.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace kst::inv_test;

using Survey = TwoPlateSurvey;
constexpr float kSpacing = Survey::kSpacing;
constexpr float kPlateX[2] = {Survey::kPlateX[0], Survey::kPlateX[1]};

// Stands in for the program around the engine. It appends new anomalies to the same list the
// engine searches, so a picked line can be found again, and it records the progress calls for the
// tests.
struct Host : xInvEngineHost {
    explicit Host(xAnmList& l) : list(l) {}
    void AddAnomaly(xAPAnomaly* a) override { list.append(a); }
    void PlaceAnomaliesOnLines() override { ++placed; }
    // The engine calls this during an inversion, so the hook can look at the inverter while it
    // holds its working model, or stop the engine between steps.
    void ProgressStep() override {
        ++steps;
        if (onStep)
            onStep();
    }
    void ProgressCaption(const RWCString& c) override { captions.push_back(c.data()); }
    xAnmList& list;
    int placed = 0, steps = 0;
    std::vector<std::string> captions;
    std::function<void()> onStep;
};

class LinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        xvt::seam::Reset();
        Survey::Write(path);
        ASSERT_TRUE(Open(amp, path));
        engine.SetDataFile(&amp);
        values.amplitudeThreshold = 20.0f;
        engine.SetValues(values);
        // InvertLine starts inversions only while the engine is marked as running; the test of a
        // stopped inversion clears this again.
        engine.SetRunning(1);
    }
    // The list holds plain pointers and doesn't delete them by itself. This frees the anomalies
    // the engine added as well as those a test appended.
    void TearDown() override { list.clearAndDestroy(); }

    // The record belongs to the anomaly. Fetch it again after a pick or an inversion, as either
    // may replace it. The result is null when the line has no anomaly.
    const xMParams* LineModel(std::int32_t line) {
        xAPAnomaly* a = engine.FindLineAnomaly(line);
        return a ? a->GetFirstModel() : nullptr;
    }
    // The error of fit of the line's stored model on its data.
    float StoredError(std::int32_t line) {
        // The error is worked out again from the stored parameters and the file, independent of
        // the errorOfFit written in the record. The line must already have an anomaly with a
        // model.
        xAPAnomaly* a = engine.FindLineAnomaly(line);
        xInvAnom inv(*a, 0, -1, -1);
        EXPECT_TRUE(inv.Init(amp));
        Model m(*a->GetFirstModel(), &inv, nullptr);
        return m.ErrorOfFit();
    }

    kst::test::TempDir dir;
    std::string path = dir.file("lines.AMP");
    xMAmp amp;
    xAnmList list;
    Host host{list};
    // The engine is built from the list and the host, and the host from the list, so the three
    // have to stay declared in this order.
    xInvEngine engine{list, host};
    xInvValues values;
};

TEST_F(LinesTest, PickPlacesAPlateUnderEachPlantedOne) {
    engine.PickLine(10);
    xAPAnomaly* a = engine.FindLineAnomaly(10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetShape(), 0x2020000);
    EXPECT_EQ(a->GetTimeRange(), 1024);
    EXPECT_EQ(a->GetStartFid(), 1001.0f);
    EXPECT_EQ(a->GetEndFid(), 1400.0f);
    EXPECT_EQ(a->GetComponentList()->entries(), 2u);
    EXPECT_EQ(host.placed, 1);
    // The window is 1000 m in samples, cut to a whole number. The mean spacing is the line length
    // over the number of records, 399 intervals over 400. With a spacing of 10 m that would be
    // 1000 / 9.975, cut to 100.
    EXPECT_EQ(engine.GetPickWindow(), int(1000.0f / (399.0f * kSpacing / 400.0f)));

    const xMParams* m = LineModel(10);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, RWCString("10"));
    ASSERT_EQ(m->GetNumberOfBodies(), 2u);
    xInvAnom inv(*a, 0, -1, -1);
    ASSERT_TRUE(inv.Init(amp));
    Model model(*m, &inv, nullptr);
    // A picked position is only as good as the pick window, so that width in metres is the
    // tolerance.
    const float window = float(engine.GetPickWindow()) * kSpacing;
    for (int k = 0; k < 2; ++k) {
        const xBody& b = *model.GetBodies()[std::size_t(k)];
        EXPECT_EQ(b.GetType(), 101u);
        EXPECT_NEAR(b.GetParamValue(1), kPlateX[k], window) << k;
        // Depth and dip from the look-up table.
        const float depths[] = {1, 20, 40, 60, 80, 100}, dips[] = {30, 60, 90, 120, 150};
        // The depth and dip must be exactly one of the table's entries, because a pick chooses an
        // entry and doesn't interpolate between them.
        EXPECT_NE(std::find(std::begin(depths), std::end(depths), b.GetParamValue(3)), std::end(depths));
        EXPECT_NE(std::find(std::begin(dips), std::end(dips), b.GetParamValue(4)), std::end(dips));
    }
    // The table holds the test plate's peaks.
    EXPECT_GT(engine.GetZTable()(1, 1), engine.GetZTable()(6, 1));
    // Row 0 holds the dips and column 0 the depths, both starting at index 1: the third dip is 90
    // and the fourth depth is 60.
    EXPECT_EQ(engine.GetStartTable()(0, 3), 90.0f);
    EXPECT_EQ(engine.GetStartTable()(4, 0), 60.0f);
}

TEST_F(LinesTest, ASecondPickAsksOnlyForTheLineAnomaly) {
    // An anomaly the Anomaly Picker found on the line: Bodies peak too, but
    // not the whole line.
    auto* picked = new xAPAnomaly(10);
    // This is the same shape as a line anomaly, but FIDs 1090 to 1110 cover only a small part of
    // 1001 to 1400, so it must not count as the anomaly of the line.
    picked->SetShape(0x2020000);
    picked->SetStartFid(1090);
    picked->SetEndFid(1110);
    list.append(picked);

    engine.PickLine(10);
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Ask).empty());
    ASSERT_NE(LineModel(10), nullptr);
    // Kept to compare identity: after a No the very same object has to be in the list. Once the
    // Yes below has replaced it, the pointer must not be used.
    xAPAnomaly* first = engine.FindLineAnomaly(10);

    // No: nothing changes; Yes: only the line anomaly is replaced.
    xvt::seam::QueueAnswer(1);
    engine.PickLine(10);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Ask),
              std::vector<std::string>{"Anomaly for line 10 already exists. Do you want to replace it?"});
    EXPECT_EQ(engine.FindLineAnomaly(10), first);
    EXPECT_EQ(list.entries(), 2u);
    // The answers count the buttons from 0, so 0 is Yes and the 1 queued before was No.
    xvt::seam::QueueAnswer(0);
    engine.PickLine(10);
    EXPECT_EQ(list.entries(), 2u);
    // The anomaly from the Anomaly Picker keeps its place; the replacement removes only the line's
    // own one.
    EXPECT_EQ(list.At(0), picked);
    ASSERT_NE(LineModel(10), nullptr);
}

TEST_F(LinesTest, LinesWithoutPeaksOrSpacingLeaveNoAnomaly) {
    for (std::int32_t line : {20, 30, 40, 99}) {
        xvt::seam::ClearPosted();
        engine.PickLine(line);
        EXPECT_EQ(engine.FindLineAnomaly(line), nullptr) << line;
        EXPECT_EQ(list.entries(), 0u) << line;
        const std::vector<std::string> notes = xvt::seam::Texts(xvt::Gravity::Note);
        if (line == 20 || line == 30)
            EXPECT_EQ(notes, std::vector<std::string>{"No bodies picked on line " + std::to_string(line) +
                                                      ", you may want to modify picking parameters."});
        else if (line == 40)
            EXPECT_EQ(notes, std::vector<std::string>{"Line 40 has no sample spacing; it is not picked."});
        else
            EXPECT_TRUE(notes.empty());
    }
}

TEST_F(LinesTest, InvertKeepsTheBestTypePerBodyAndLowersTheError) {
    engine.PickLine(10);
    // Taken now, because the inversion writes its result into the line's stored model.
    const float before = StoredError(10);
    values.bodyTypes = {101, 106, 102};
    engine.SetValues(values);
    host.steps = 0;
    engine.InvertLine(10);
    // 106 makes no body and has no template.
    ASSERT_EQ(engine.GetTemplates().size(), 2u);
    // Each of the two bodies is tried with each of the two templates, so there are 2 * 2 = 4
    // steps.
    EXPECT_EQ(host.steps, 4);
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Error).empty());
    const xMParams* m = LineModel(10);
    ASSERT_EQ(m->GetNumberOfBodies(), 2u);
    EXPECT_LT(m->errorOfFit, before);
    // Checks the stored parameters themselves, since the record's own error could be low while the
    // parameters didn't match it.
    EXPECT_LT(StoredError(10), before);
    EXPECT_EQ(host.captions[host.captions.size() - 2], "Line : 10, line inversion");
}

// Templates keep the order of bodyTypes, so 102 comes first. At 3.0 each the first one stays; a
// later template wins only with a strictly smaller error, as 2.0 does below. With the argument 1
// the answer is 102 although 101 has the smaller error.
TEST_F(LinesTest, BestTemplateKeepsTheEarlierTypeOnATie) {
    TestProfile p(41, 10, 0, 0, 1, 0, {107, 109});
    Model m(&p, nullptr);
    values.bodyTypes = {102, 101};
    engine.SetValues(values);
    engine.CreateTemplates(m);
    ASSERT_EQ(engine.GetTemplates().size(), 2u);
    engine.GetTemplates()[0]->SetFitError(3.0f);
    engine.GetTemplates()[1]->SetFitError(3.0f);
    EXPECT_EQ(engine.BestTemplate()->GetType(), 102u);
    engine.GetTemplates()[1]->SetFitError(2.0f);
    EXPECT_EQ(engine.BestTemplate()->GetType(), 101u);
    EXPECT_EQ(engine.BestTemplate(1)->GetType(), 102u);
}

TEST_F(LinesTest, AStoppedInversionLeavesTheRecordAsPicked) {
    engine.PickLine(10);
    // This has to be a copy, since the inversion changes the line's stored record.
    xMParams before(*LineModel(10));
    // Stop during the first inversion: it ends, nothing else starts.
    host.steps = 0;
    // Running is cleared within the first step. That inversion still finishes and its result is
    // kept, but the second type and the second body are never started.
    host.onStep = [&] { engine.SetRunning(0); };
    values.bodyTypes = {101, 102};
    engine.SetValues(values);
    engine.InvertLine(10);
    EXPECT_EQ(host.steps, 1);
    const xMParams* after = LineModel(10);
    ASSERT_EQ(after->GetNumberOfBodies(), 2u);
    // The first body is the inverted one, the second stays as picked.
    EXPECT_NE(after->parameters(after->parameters.GetFirst()), before.parameters(before.parameters.GetFirst()));
    // A plate has nine parameters, so 10 to 18 are those of the second body. They are read
    // relative to the first index, as the vector needn't start at 1.
    for (int i = 10; i <= 18; ++i)
        EXPECT_EQ(after->parameters(after->parameters.GetFirst() + i - 1),
                  before.parameters(before.parameters.GetFirst() + i - 1)) << i;

    // Nothing inverted at all: the same parameters, the record untouched.
    xMParams kept(*LineModel(10));
    // An impossible error of fit serves as a marker: any store by the next call would overwrite
    // it.
    kept.errorOfFit = 12345.0f;
    *const_cast<xMParams*>(LineModel(10)) = kept;
    // Running is still 0 from the hook above, so this call inverts nothing.
    engine.InvertLine(10);
    EXPECT_EQ(LineModel(10)->errorOfFit, 12345.0f);
}

TEST_F(LinesTest, InvertOnILFitsTheILProfile) {
    engine.PickLine(10);
    values.invertOn = 1;
    engine.SetValues(values);
    xAPAnomaly* a = engine.FindLineAnomaly(10);
    // The same anomaly prepared twice, with limit type 1 for IL and 0 for RL, gives the two
    // profiles the inverter's data are compared with.
    xInvAnom il(*a, 1, -1, -1), rl(*a, 0, -1, -1);
    ASSERT_TRUE(il.Init(amp));
    ASSERT_TRUE(rl.Init(amp));
    // Each inversion's data are the IL profile over its fit window.
    int checked = 0;
    host.onStep = [&] {
        const FloatArray& data = engine.GetInverter()->GetData();
        const Model* work = engine.GetInverter()->GetModel();
        EXPECT_EQ(work->GetLimitType(), 1);
        EXPECT_EQ(data, il.GetData(work->GetFitFirst(), work->GetFitLast()));
        // The two profiles have to differ over the window; otherwise the check above would pass
        // for either of them.
        EXPECT_NE(data, rl.GetData(work->GetFitFirst(), work->GetFitLast()));
        ++checked;
    };
    engine.InvertLine(10);
    // Two bodies with one body type make two steps. The count also proves that the checks in the
    // hook did run.
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(LineModel(10)->limitType, 1);
}

TEST_F(LinesTest, TheListFileHoldsThePickedModels) {
    engine.PickLine(10);
    const std::string anm = dir.file("lines.ANM");
    ASSERT_TRUE(kst::anm::WriteList(anm, list));
    xAnmList back;
    ASSERT_EQ(kst::anm::ReadList(anm, back), kst::anm::ReadResult::Whole);
    ASSERT_EQ(back.entries(), 1u);
    ASSERT_NE(back.At(0)->GetFirstModel(), nullptr);
    EXPECT_TRUE(back.At(0)->GetFirstModel()->IsSameParameters(*LineModel(10)));
    // The list read back owns separate anomalies that TearDown doesn't know about.
    back.clearAndDestroy();
}

// The Inverter's tau range is the RL window of the whole run: the line
// matrix, the look-up's scale and the inverted data all come from it. Here
// the planted plates are in tau 1 and a third, late tau holds a large
// disturbance that dominates the resistive limit over all taus.
TEST_F(LinesTest, PickAndInvertSeeOnlyTheTauRangeOfTheRecord) {
    // The response holds the 107 values for all records first and then the 109 values, hence the
    // offset of kRecords for a109 below.
    const std::vector<float> r = Survey::Response();
    AmpFile f({1.0f, 2.0f, 30.0f});
    std::vector<Rec> recs;
    float peak = 0.0f;
    for (float v : r)
        peak = std::max(peak, std::fabs(v));
    for (int i = 1; i <= Survey::kRecords; ++i) {
        Rec rec;
        rec.fid = float(1000 + i);
        rec.x = Survey::kX0 + kSpacing * float(i - 1);
        rec.y = Survey::kY0;
        rec.distance = kSpacing * float(i - 1);
        // The disturbance swings between 0 and twice the largest planted response, so a profile
        // that let in the third tau would no longer look like the plates.
        const float late = peak * (1.0f + std::sin(0.37f * float(i)));
        rec.a107 = {r[std::size_t(i - 1)], 0.0f, late};
        rec.a109 = {r[std::size_t(Survey::kRecords + i - 1)], 0.0f, late};
        recs.push_back(rec);
    }
    const std::string late = dir.file("late.AMP");
    f.Write(late, {{10, recs}});
    xMAmp file;
    ASSERT_TRUE(Open(file, late));
    engine.SetDataFile(&file);
    // Taus 1 and 2 are used: the plates and an empty window. The third is left out.
    values.firstTau = 1;
    values.lastTau = 2;
    engine.SetValues(values);

    engine.PickLine(10);
    xAPAnomaly* a = engine.FindLineAnomaly(10);
    ASSERT_NE(a, nullptr);
    // Prepared from the file with the same tau range as the run, this is the reference for both
    // the picked model and the data of each inversion.
    xInvAnom picked(*a, 0, 1, 2);
    ASSERT_TRUE(picked.Init(file));
    {
        Model m(*a->GetFirstModel(), &picked, nullptr);
        ASSERT_EQ(m.CountBodies(), 2);
        for (int k = 0; k < 2; ++k) {
            const xBody& b = *m.GetBodies()[std::size_t(k)];
            // The look-up compares the profile in its own scale: the planted
            // plates are 30 m deep and dip 60 degrees.
            EXPECT_EQ(b.GetParamValue(4), 60.0f) << k;
            // The planted depth of 30 lies midway between two table entries, so either is right.
            // The dip of 60 is an entry itself and has to be met exactly.
            EXPECT_TRUE(b.GetParamValue(3) == 20.0f || b.GetParamValue(3) == 40.0f) << b.GetParamValue(3);
        }
    }
    // Every inversion fits the profile of the record's taus.
    int checked = 0;
    host.onStep = [&] {
        const Model* work = engine.GetInverter()->GetModel();
        EXPECT_EQ(engine.GetInverter()->GetData(), picked.GetData(work->GetFitFirst(), work->GetFitLast()));
        ++checked;
    };
    engine.InvertLine(10);
    EXPECT_EQ(checked, 2);
    Model m(*a->GetFirstModel(), &picked, nullptr);
    ASSERT_EQ(m.CountBodies(), 2);
    for (int k = 0; k < 2; ++k) {
        const xBody& b = *m.GetBodies()[std::size_t(k)];
        // After the inversion the plates are no longer tied to the table: position has to be
        // within one sample, depth and dip within ten percent of the planted 30 and 60.
        EXPECT_NEAR(b.GetParamValue(1), kPlateX[k], kSpacing) << k;
        EXPECT_NEAR(b.GetParamValue(3), 30.0f, 3.0f) << k;
        EXPECT_NEAR(b.GetParamValue(4), 60.0f, 6.0f) << k;
    }
    EXPECT_LT(LineModel(10)->errorOfFit, 2.0f);
}

// The misfit adds two squares: the difference of the ratios, 0.25 squared = 0.0625, and the
// difference of the larger values relative to the greater one, (4 - 2) / 4 = 0.5 squared = 0.25.
TEST(LinesMisfit, ComparesRatiosAndTheLargerValues) {
    EXPECT_FLOAT_EQ(xInvEngine::Misfit(1, 2, 1, 2), 0.0f);
    // a/b - c/d = 0.5 - 0.25; m1 = 2, m2 = 4.
    EXPECT_FLOAT_EQ(xInvEngine::Misfit(1, 2, 1, 4), 0.0625f + 0.25f);
}

} // namespace

namespace {

// Without TzRx the look-up table is not built: plates keep the depth and
// dip of their type and are not shifted.
TEST(LinesWithoutXZ, PlatesKeepTheirTypesStartingDepthAndDip) {
    xvt::seam::Reset();
    kst::test::TempDir dir;
    const std::string path = dir.file("z.AMP");
    const std::vector<float> r = TwoPlateSurvey::Response();
    // The file is written with component 109 alone, so the engine can't offer both X and Z.
    AmpFile f({1.0f}, {109});
    std::vector<Rec> recs;
    for (int i = 1; i <= TwoPlateSurvey::kRecords; ++i) {
        Rec rec;
        rec.fid = float(1000 + i);
        rec.x = TwoPlateSurvey::kX0 + TwoPlateSurvey::kSpacing * float(i - 1);
        rec.y = TwoPlateSurvey::kY0;
        rec.distance = TwoPlateSurvey::kSpacing * float(i - 1);
        // The Z part is the second half of the survey response, behind the kRecords values of X.
        rec.a109 = {r[std::size_t(TwoPlateSurvey::kRecords + i - 1)]};
        recs.push_back(rec);
    }
    f.Write(path, {{10, recs}});
    xMAmp amp;
    ASSERT_TRUE(Open(amp, path));
    xAnmList list;
    Host host{list};
    xInvEngine engine{list, host};
    engine.SetDataFile(&amp);
    EXPECT_FALSE(engine.IsXZAvailable());
    xInvValues v;
    v.amplitudeThreshold = 20.0f;
    engine.SetValues(v);
    engine.SetRunning(1);
    engine.PickLine(10);
    xAPAnomaly* a = engine.FindLineAnomaly(10);
    ASSERT_NE(a, nullptr);
    xInvAnom inv(*a, 0, -1, -1);
    ASSERT_TRUE(inv.Init(amp));
    Model m(*a->GetFirstModel(), &inv, nullptr);
    // At least one body is required, or the loop below would pass without checking anything.
    ASSERT_GE(m.CountBodies(), 1);
    for (const auto& b : m.GetBodies()) {
        // Neither a depth of 10 nor a dip of 45 is an entry of the look-up table, so these values
        // can only be the starting ones of the body type.
        EXPECT_EQ(b->GetParamValue(3), 10.0f);
        EXPECT_EQ(b->GetParamValue(4), 45.0f);
    }
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Error).empty());
    list.clearAndDestroy();
}

} // namespace
