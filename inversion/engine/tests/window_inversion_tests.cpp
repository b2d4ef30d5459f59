// The inversions the inversion window starts, against a recording stand-in
// for the window.
#include "InvFixture.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xInvEngine.h"
#include "inversion/engine/xInverter.h"

#include "anomaly/engine/xAnmList.h"
#include "core/xEventPump.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kst::inv_test;

// Writes the calls that act on the window into one log, in order, so that a test can check
// sequence as well as number. The settings the engine reads are plain fields for a test to change,
// and onRedraw lets it look at the model, or throw, in the middle of a run.
struct RecordingWindow : xInvWindowLink {
    RecordingWindow(Model* m, xInvProfile* p) : model(m), profile(p) {}
    void ShowStatus(const RWCString& s) override { log.push_back("status " + std::string(s.data())); }
    void ShowIteration(int i) override { log.push_back("iteration " + std::to_string(i)); }
    void RedrawBodies() override {
        // Logged before the hook runs, so a hook that throws still leaves its entry.
        log.push_back("bodies");
        if (onRedraw)
            onRedraw();
    }
    void RefillCurves() override { log.push_back("curves"); }
    void DoEnable() override { log.push_back("enable"); }
    void DoDisable() override { log.push_back("disable"); }
    void BringToFront() override { log.push_back("front"); }
    float GetTolerance() const override { return tolerance; }
    std::int32_t GetMaxIterations() const override { return iterations; }
    std::int16_t GetInvertOnResponse() const override { return 1; }
    Model* GetCurrentModel() override { return model; }
    xInvProfile* GetInvAnomaly() override { return profile; }
    // Counts exact entries: "status Aborted" has to match the whole text.
    int Count(const std::string& s) const { return int(std::count(log.begin(), log.end(), s)); }

    Model* model;
    xInvProfile* profile;
    float tolerance = 1.0f;
    std::int32_t iterations = 30;
    std::vector<std::string> log;
    std::function<void()> onRedraw;
};

struct Host : xInvEngineHost {
    // The host is handed the anomaly to keep; this one has no use for it and deletes it.
    void AddAnomaly(xAPAnomaly* a) override { delete a; }
    void SetBusy(bool b) override { busy.push_back(b); }
    std::vector<bool> busy;
};

// Two plates far apart on a line, with responses of the order of 1, each
// started away from the data they made.
struct TwoPlates {
    // The line runs from 0 to 2400, with the plates at 600 and 1800. Their own response becomes
    // the profile's data, so the exact answer is known to exist, and moving them afterwards gives
    // the inversions an error to reduce.
    TwoPlates() : profile(241, 10, 0, 0, 1, 0, {107, 109}, 110.0f), model(&profile, nullptr) {
        for (float x : {600.0f, 1800.0f}) {
            auto body = Model::NewBody(&model, 101);
            body->SetParamValue(1, x);
            body->SetParamValue(3, 40.0f);
            body->SetParamValue(4, 70.0f);
            body->SetParamValue(9, 1.0e9f);
            model.AddBody(std::move(body));
        }
        const FloatArray r(model.GetResponse());
        const int N = profile.GetNSamples();
        // The response holds one component after the other: component k, from 0, starts at k * N +
        // 1, here 1 and 242.
        profile.SetValues([&](int k, int i) { return r(k * N + i); });
        Move(0, 660, 50, 80);
        Move(1, 1750, 32, 60);
    }
    void Move(int k, float x, float depth, float dip) {
        xBody& b = *model.GetBodies()[std::size_t(k)];
        b.SetParamValue(1, x);
        b.SetParamValue(3, depth);
        b.SetParamValue(4, dip);
        // Setting values does not move the body's centre sample, so the window has to be brought
        // to the new position here.
        b.UpdateCentre();
    }
    // Declared before the model, which keeps a pointer to it: the profile is thus built first and
    // destroyed last.
    TestProfile profile;
    Model model;
};

TEST(WindowInversion, RunsDisabledBusyAndEndsOnTheFullRange) {
    xvt::seam::Reset();
    TwoPlates t;
    t.model.SetErrorWindow(100, 200);
    t.model.SetMargin(5);
    RecordingWindow w(&t.model, &t.profile);
    w.tolerance = 2.0f;
    xAnmList list;
    Host host;
    xInvEngine engine(list, host);
    bool fitAround = false;
    w.onRedraw = [&] {
        // The error window 100 to 200 widened by the margin of 5 on both sides. It is looked at
        // during a redraw because the run puts the full range back before it returns.
        fitAround = t.model.GetFitFirst() == 95 && t.model.GetFitLast() == 205;
    };
    const float before = t.model.ErrorOfFit();
    engine.RunWindowInversion(w, xInvEngine::Kind::Marquardt);
    EXPECT_TRUE(fitAround);
    // The window's tolerance is in millionths: 2 becomes 2e-6 in the inverter.
    EXPECT_FLOAT_EQ(engine.GetInverter()->GetTolerance(), 2.0f / 1000000.0f);
    EXPECT_EQ(w.log.front(), "disable");
    // The closing order matters: the final status and curves come before the window is enabled and
    // brought to the front.
    EXPECT_EQ(std::vector<std::string>(w.log.end() - 4, w.log.end()),
              (std::vector<std::string>{"status " + std::string(t.model.GetStatusName().data()), "curves", "enable",
                                        "front"}));
    EXPECT_EQ(host.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(t.model.GetFitFirst(), 1);
    EXPECT_EQ(t.model.GetFitLast(), 241);
    EXPECT_LT(t.model.ErrorOfFit(), before);
}

TEST(WindowInversion, AnAbortShowsAbortedAndAFaultStillEndsTheRun) {
    xvt::seam::Reset();
    TwoPlates t;
    RecordingWindow w(&t.model, &t.profile);
    xAnmList list;
    Host host;
    xInvEngine engine(list, host);
    // A static, so that the pump below can reach the model without capturing anything.
    static Model* model = nullptr;
    model = &t.model;
    // The pump sets status 6 whenever it is called, which ends the run as aborted. The old pump is
    // put back before the second run, which would otherwise be aborted too.
    const kst::EventPump old = kst::SetEventPump([](bool) { model->SetStatus(6); });
    engine.RunWindowInversion(w, xInvEngine::Kind::Moments);
    kst::SetEventPump(old);
    EXPECT_EQ(t.model.GetStatus(), 6);
    EXPECT_EQ(w.Count("status Aborted"), 1);
    EXPECT_EQ(w.log.back(), "front");
    EXPECT_EQ(host.busy.back(), false);

    // Any other fault inside the inversion: reported, the window enabled
    // again, the name cleared, a running Pick/Invert ended.
    w.log.clear();
    engine.SetRunning(1);
    // Thrown from within the window's redraw. The engine has to catch it and still go through its
    // closing steps.
    w.onRedraw = [] { throw std::runtime_error("the picture failed"); };
    engine.RunWindowInversion(w, xInvEngine::Kind::Marquardt);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error), std::vector<std::string>{"the picture failed"});
    EXPECT_EQ(w.log.back(), "front");
    EXPECT_EQ(w.Count("enable"), 1);
    EXPECT_EQ(host.busy, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(engine.IsRunning(), 0);
    // The status is 5 after the fault, not the 6 left by the aborted run.
    EXPECT_EQ(t.model.GetStatus(), 5);
}

TEST(WindowInversion, BodyByBodyMatchesEachBodysOwnInversionOnItsWindow) {
    xvt::seam::Reset();
    xAnmList list;
    Host host;
    // One body after the other with the engine's own inversion, each on
    // the fit window of its body.
    TwoPlates own;
    xInvEngine reference(list, host);
    xInvValues v;
    v.convergence = 10.0f;
    v.maxIterations = 30;
    reference.SetValues(v);
    // Reaches far past both ends of the line, so it puts no limit of its own on the fits.
    own.model.SetErrorWindow(-1000000, 1000000);
    // The order counts: the second body is fitted with the first already in its new place, as in
    // the run compared below.
    for (int k = 0; k < 2; ++k) {
        xBody& b = *own.model.GetBodies()[std::size_t(k)];
        b.UpdateCentre();
        own.model.FitToBody(b);
        reference.InvertModel(own.model);
        own.model.FitFullRange();
    }

    // The window's body-by-body run with the same tolerance and limit.
    TwoPlates t;
    // Differs from the reference's window, so the checks at the end can tell that the run put it
    // back.
    t.model.SetErrorWindow(50, 60);
    const LongArray flags(t.model.GetFreeFlags());
    RecordingWindow w(&t.model, &t.profile);
    w.tolerance = 1.0f;
    w.iterations = 30;
    xInvEngine engine(list, host);
    engine.RunBodyByBody(w);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    const FloatArray a(t.model.GetParameters()), b(own.model.GetParameters());
    ASSERT_EQ(a.GetLength(), b.GetLength());
    // One part in a thousand, but not less than 0.001 for small values: a dip of 70 may differ by
    // 0.07, a parameter of 1e9 by 1e6.
    for (int i = 1; i <= a.GetLength(); ++i)
        EXPECT_NEAR(a(i), b(i), 1e-3f * std::max(1.0f, std::fabs(b(i)))) << i;
    // The error window and free flags are put back; each body reported once
    // with its bodies drawn.
    EXPECT_EQ(t.model.GetErrorFirst(), 50);
    EXPECT_EQ(t.model.GetErrorLast(), 60);
    EXPECT_EQ(LongArray(t.model.GetFreeFlags()), flags);
    // One redraw for each of the two bodies.
    EXPECT_EQ(w.Count("bodies"), 2);
}

} // namespace
