// The anomaly prepared for inversion and the models it keeps.
#include "InvFixture.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xInvAnom.h"
#include "inversion/engine/xRLoopPlate.h"

#include "anomaly/engine/xMParams.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

namespace {

using namespace kst::inv_test;

class InvAnomTest : public ::testing::Test {
protected:
    void SetUp() override {
        xvt::seam::Reset();
        AmpFile f({1.0f});
        // Line 5: FIDs 1001..1041 at 10 m, a bump at sample 21.
        f.Write(path, {{5, LineRecords(41, 10, 0, 0, 1, 0,
                                       [](int i) { return 10.0f / (1.0f + float((i - 21) * (i - 21)) / 9.0f); },
                                       [](int i) { return 20.0f / (1.0f + float((i - 21) * (i - 21)) / 9.0f); })}});
        ASSERT_TRUE(Open(amp, path));
    }
    // The two component points are the values the background test reads back as parameters 100 to
    // 103: 0.25 and -0.01 for the first component, 0.5 and 0.02 for the second.
    xAnomaly Anomaly(float start, float end, std::int32_t shape) {
        xAnomaly a;
        a.SetLineId(5);
        a.SetStartFid(start);
        a.SetEndFid(end);
        a.SetCentreFid((start + end) / 2);
        a.SetShape(shape);
        a.AddComponentValue(0.25f, -0.01f, 10);
        a.AddComponentValue(0.5f, 0.02f, 20);
        return a;
    }
    kst::test::TempDir dir;
    std::string path = dir.file("anom.AMP");
    xMAmp amp;
};

// Widening works on the FID span: 1016 to 1026 is 10 intervals, three times that is 30, so 31
// samples centred on 1021. A span that already covers the line can't grow past its 41 samples, so
// there only the flag tells the cases apart.
TEST_F(InvAnomTest, APickedAnomalyIsWidenedAndALineAnomalyIsNot) {
    struct Case {
        float start, end;
        std::int32_t shape;
        int samples;
        bool line;
    };
    const Case cases[] = {
        {1016, 1026, xInvAnom::kLineShape, 31, false},   // a picked Bodies anomaly: three times its width
        {1001, 1041, xInvAnom::kLineShape, 41, true},    // the whole line
        {1041, 1001, xInvAnom::kLineShape, 41, true},
        {1016, 1026, 0x1010000, 31, false},
        {1001, 1041, 0x1010000, 41, false},              // whole-line FIDs of another shape: widened, the line's ends
    };
    for (const auto& c : cases) {
        xAnomaly a = Anomaly(c.start, c.end, c.shape);
        xInvAnom inv(a, 0, -1, -1);
        // The flag stays false until Init has read the file, because only then can the FIDs be
        // compared with the ends of the line.
        EXPECT_FALSE(inv.IsLineAnomaly());
        ASSERT_TRUE(inv.Init(amp));
        EXPECT_EQ(inv.IsLineAnomaly(), c.line) << c.start;
        // The static form takes the file itself and has to agree with the flag that Init sets.
        EXPECT_EQ(xInvAnom::IsLineAnomaly(a, amp), c.line);
        EXPECT_EQ(inv.GetNSamples(), c.samples) << c.start << " " << c.shape;
    }
}

TEST_F(InvAnomTest, BackgroundStartsAtTheComponentPoints) {
    xAnomaly a = Anomaly(1011, 1031, xInvAnom::kLineShape);
    xInvAnom inv(a, 0, -1, -1);
    ASSERT_TRUE(inv.Init(amp));
    Model m(&inv, nullptr);
    m.AddBackground();
    const xBody& bg = *m.GetBodies()[0];
    EXPECT_EQ(bg.GetParamValue(100), 0.25f);
    EXPECT_EQ(bg.GetParamValue(101), -0.01f);
    EXPECT_EQ(bg.GetParamValue(102), 0.5f);
    EXPECT_EQ(bg.GetParamValue(103), 0.02f);
    // With 107 switched off, the background of a new model begins with the remaining component, so
    // parameter 100 now starts at 0.5 instead of 0.25.
    inv.SetComponentSelected(107, false);
    Model z(&inv, nullptr);
    z.AddBackground();
    EXPECT_EQ(z.GetBodies()[0]->GetParamValue(100), 0.5f);
}

TEST_F(InvAnomTest, ModelsRoundTripThroughTheirRecords) {
    xAnomaly a = Anomaly(1011, 1031, xInvAnom::kLineShape);
    xInvAnom inv(a, 1, -1, -1);
    ASSERT_TRUE(inv.Init(amp));
    Model m(&inv, nullptr);
    m.SetName("fit");
    m.SetStatus(2);
    auto plate = Model::NewBody(&m, 101);
    plate->SetParamValue(3, 42);
    plate->SetFitError(3.5f);
    m.AddBody(std::move(plate));
    m.AddBody(Model::NewBody(&m, 102));
    m.AddBackground();
    m.ErrorOfFit();
    EXPECT_EQ(inv.AddModel(m), 1);
    ASSERT_NE(a.FindModel("fit"), nullptr);   // kept with the source anomaly
    // This refers to the record kept in the anomaly and is not a copy. Use it only before the
    // rename and removal further down.
    const xMParams& r = *a.FindModel("fit");
    EXPECT_EQ(r.limitType, 1);
    EXPECT_EQ(r.GetNumberOfBodies(), 3u);
    EXPECT_EQ(r.GetBodyError(0), 3.5f);

    // The anomaly is set to the other limit type first, so the 1 expected after the rebuild can
    // only have come from the record.
    inv.SetLimitType(0);
    Model back(r, &inv, nullptr);
    EXPECT_EQ(inv.GetLimitType(), 1);   // the record's limit type reaches the anomaly
    EXPECT_EQ(back.GetName(), RWCString("fit"));
    EXPECT_EQ(back.GetStatus(), 2);
    ASSERT_EQ(back.GetBodies().size(), 3u);
    EXPECT_EQ(back.GetCurrentBody(), back.GetBodies()[0].get());
    EXPECT_TRUE(back.GetParameters() == m.GetParameters());
    EXPECT_TRUE(back.GetResponse() == m.GetResponse());
    inv.RenameModel("fit", "kept");
    EXPECT_NE(a.FindModel("kept"), nullptr);
    // The model m still carries the name "fit", so this stores it under that name again after the
    // earlier record was renamed.
    EXPECT_EQ(inv.SetModel(m), 1);
    inv.RemoveModel("fit");
    EXPECT_EQ(a.FindModel("fit"), nullptr);
}

TEST_F(InvAnomTest, RecordsThatDoNotFitAreRefused) {
    xAnomaly a = Anomaly(1011, 1031, xInvAnom::kLineShape);
    xInvAnom inv(a, 0, -1, -1);
    ASSERT_TRUE(inv.Init(amp));
    struct Case {
        std::vector<std::int32_t> codes;
        int parameters;
        std::size_t bodies;
        std::size_t errors;
    };
    // A body of code 101 takes nine parameters and one of code 108 takes four. Two plates
    // therefore need 18 values and 12 are too few, while 4 + 9 = 13 is an exact fit.
    const Case cases[] = {
        {{101, 120}, 9, 0, 1},         // a code outside 101..119
        {{101, 101}, 12, 0, 1},        // a short vector
        {{101, 106}, 9, 1, 2},         // an unsupported body: its two messages, the rest built
        {{108, 101}, 4 + 9, 2, 0},
    };
    for (const auto& c : cases) {
        // Messages are cleared for each case, so the error count below belongs to this record
        // alone.
        xvt::seam::ClearPosted();
        xMParams r;
        r.name = "r";
        for (auto code : c.codes)
            r.AddBody(code, -32767.0f);
        r.parameters.ResizeBounds(1, c.parameters);
        for (int i = 1; i <= c.parameters; ++i)
            r.parameters(i) = 1.0f;
        Model m(r, &inv, nullptr);
        EXPECT_EQ(m.GetBodies().size(), c.bodies) << c.codes[1];
        EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error).size(), c.errors) << c.codes[1];
        // A refused record keeps all its body codes; only the model built from it is short of
        // bodies.
        EXPECT_EQ(r.GetNumberOfBodies(), c.codes.size());
    }
}

} // namespace
