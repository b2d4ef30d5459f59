/*
 * Checks where reports go: to the XVT message dialogs, which the seam records, or to a sink
 * installed in their place. The last test drives WaitWhilePaused with a pump of its own instead of
 * real events.
 */
#include "core/xEventPump.h"
#include "core/xPrsFactory.h"
#include "core/xReport.h"

#include "testsupport.h"
#include "xvt/xvt_seam.h"

TEST(Report, GoesToTheMessageDialogsByGravityAndOnceWhereAsked) {
    kst::ReportError("Cannot open %s", "a.bin");
    kst::ReportWarning("w");
    kst::ReportOnce once;
    for (int i = 0; i < 3; ++i) once.Error("square: division by 0");
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error),
              (std::vector<std::string>{"Cannot open a.bin", "square: division by 0"}));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Warning, "w"));
    // Queued before the call, so Ask finds its answer without a user.
    xvt::seam::QueueAnswer(1);
    EXPECT_EQ(kst::Ask("Yes", "No", nullptr, "Strip?"), 1);
    EXPECT_THROW(kst::ReportFatal("xArray: Out of memory!"), xvt::seam::FatalExit);
}

TEST(Report, AnInstalledSinkTakesEveryReport) {
    struct Sink : kst::ReportSink {
        std::vector<std::string> got;
        void Post(kst::Severity, const std::string& t) override { got.push_back(t); }
        [[noreturn]] void Fatal(const std::string& t) override { throw std::runtime_error(t); }
        int Ask(const std::string&, const char*, const char*, const char*) override { return 2; }
    } sink;
    kst::ReportSink* old = kst::SetReportSink(&sink);
    kst::ReportNote("n%d", 1);
    EXPECT_EQ(kst::Ask("a", "b", "c", "q"), 2);
    // Put back before sink goes out of scope, or later reports would reach a destroyed object.
    kst::SetReportSink(old);
    EXPECT_EQ(sink.got, std::vector<std::string>{"n1"});
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

namespace {
// The pump below captures nothing and reaches the factory and its count through these.
xPrsFactory* gPaused = nullptr;
int gPumps = 0;
} // namespace

TEST(xPrsFactory, APausedLoopPumpsWaitingUntilAnotherFlagIsSet) {
    xPrsFactory f;
    gPaused = &f;
    gPumps = 0;
    auto old = kst::SetEventPump([](bool wait) {
        EXPECT_TRUE(wait);
        // The third wait sets a flag, which ends the loop; without it WaitWhilePaused would not
        // return.
        if (++gPumps == 3) gPaused->SetState(xPrsFactory::StepForward);
    });
    f.WaitWhilePaused();   // not paused: returns at once
    EXPECT_EQ(gPumps, 0);
    f.SetState(xPrsFactory::Pause);
    f.WaitWhilePaused();
    kst::SetEventPump(old);
    EXPECT_EQ(gPumps, 3);
    EXPECT_TRUE(f.IsSet(xPrsFactory::StepForward));
}
