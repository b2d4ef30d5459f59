// The CDI on worker threads: the conductivity files, the conductance table,
// the histogram and the messages are the same at 1, 2 and 8 threads, for
// the plain and the cross-component factory, over lines longer and shorter
// than a unit of work; a stop mid-line leaves what a stop on one thread
// leaves.
#include "CdiFixture.h"

#include "cdi/engine/xCondaCrossFactory.h"
#include "core/xWorkerPool.h"
#include "testsupport.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

using kst::cdi_test::AmpRecord;
using kst::cdi_test::AmpWriter;
using kst::cdi_test::CdiRunner;
using kst::cdi_test::LogTaus;
using kst::test::TempDir;

namespace {

const std::vector<float> kTaus = LogTaus(16, 1e-5f, 1e-2f);

// Lines of varied decays: rising and falling altitudes, both signs, a few
// records of noise, angles on some records, so that levels are missing,
// classes and bins differ from record to record.
std::string WriteSurvey(TempDir& dir, const std::vector<int>& lengths) {
    AmpWriter w(kTaus);
    std::vector<std::pair<std::int32_t, std::vector<AmpRecord>>> lines;
    std::uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f - 0.5f;
    };
    int fid = 0;
    for (std::size_t l = 0; l < lengths.size(); ++l) {
        std::vector<AmpRecord> recs(static_cast<std::size_t>(lengths[l]));
        for (std::size_t i = 0; i < recs.size(); ++i) {
            AmpRecord& r = recs[i];
            r.fid = static_cast<float>(fid++);
            r.x = 10.0f * static_cast<float>(i);
            r.altitude = 30.0f + static_cast<float>((i * 7) % 90);
            r.z = 5.0f + static_cast<float>(i % 11);
            const float k = 1.0f + 0.5f * std::sin(0.05f * static_cast<float>(i));
            for (std::size_t j = 0; j < kTaus.size(); ++j) {
                float a = 0.2f * k * std::exp(-0.25f * static_cast<float>(j) / k);
                if (i % 13 == 5)
                    a = 0.02f * noise();
                r.a109.push_back(a);
                r.a107.push_back((i % 3 == 0 ? -0.05f : 0.05f) * std::exp(-0.3f * static_cast<float>(j)));
            }
            if (i % 17 == 3)
                r.angles = {5.0f, 2.0f, -3.0f, 1.0f, 0.5f, 0.0f};
        }
        lines.push_back({1010 + 10 * static_cast<std::int32_t>(l), std::move(recs)});
    }
    const std::string path = dir.file("S.AMP");
    w.Write(path, lines);
    return path;
}

struct Outcome {
    std::vector<unsigned char> bytes;
    std::string table;
    std::vector<float> histogram;
    std::vector<std::string> errors;
    bool ok = false;
};

// A run at several threads wrote what the one-thread run wrote: the CND's
// bytes, the table, the histogram and, where asked, the same errors.
void ExpectSameFiles(const Outcome& many, const Outcome& one, bool errors) {
    EXPECT_TRUE(many.bytes == one.bytes);
    EXPECT_TRUE(many.table == one.table);
    EXPECT_EQ(many.histogram, one.histogram);
    if (errors) {
        EXPECT_EQ(many.errors, one.errors);
    }
}

// Stops its factory after a number of records.
class StopAfter : public CBoss {
public:
    explicit StopAfter(int records) : left_(records) {}
    xCondaFactory* factory = nullptr;
    BOOLEAN DoCommand(long command, void*) override {
        if (command == 1205 && --left_ == 0 && factory)
            factory->SetStopped();
        return TRUE;
    }

private:
    int left_;
};

Outcome RunCdi(const std::string& amp, const std::string& out, int threads, bool cross, int stopAfter = 0) {
    kst::test::ThreadsSetting t(threads);
    StopAfter owner(stopAfter);
    CdiRunner run;
    std::unique_ptr<xCondaFactory> f;
    std::unique_ptr<xMCond> cnd;
    if (cross) {
        FloatArray classes(1, 3);
        classes(1) = 1;
        classes(2) = 10;
        classes(3) = 100;
        f = std::make_unique<xCondaCrossFactory>(&owner);
        cnd = std::make_unique<xMCondCross>(classes);
    } else {
        f = std::make_unique<xCondaFactory>(&owner);
    }
    owner.factory = f.get();
    Outcome o;
    if (!run.Start(amp, out, std::move(f), std::move(cnd)))
        return o;
    FloatArray scales(101, 109);
    scales.Fill(1.0f);
    scales(109) = 1.3f;
    run.factory->SetTauScaling(scales);
    run.factory->SetTauScalingEnabled(true);
    run.factory->SetTableEnabled(true);
    run.factory->SetConductanceTable(&o.table);
    xvt::seam::ClearPosted();
    o.ok = run.ProcessAll();
    o.bytes = kst::test::ReadBytes(out);
    for (int j = 1; j <= 40; ++j)
        o.histogram.push_back(run.histogram(1, j));
    o.errors = xvt::seam::Texts(xvt::Gravity::Error);
    return o;
}

// A run stopped after each of the given records, at one thread and at 8:
// both end stopped and leave the same files.
void ExpectStopsLeaveWhatOneThreadLeaves(const std::string& amp, TempDir& dir, std::initializer_list<int> stops,
                                         bool errors) {
    for (int stopAfter : stops) {
        SCOPED_TRACE(stopAfter);
        const Outcome one = RunCdi(amp, dir.file("ONE.CND"), 1, false, stopAfter);
        EXPECT_FALSE(one.ok);
        const Outcome many = RunCdi(amp, dir.file("MANY.CND"), 8, false, stopAfter);
        EXPECT_FALSE(many.ok);
        ExpectSameFiles(many, one, errors);
    }
}

} // namespace

TEST(CdiThreads, EveryThreadCountWritesTheSameBytes) {
    TempDir dir;
    const std::string amp = WriteSurvey(dir, {1000, 37, 5, 16, 3001});
    for (bool cross : {false, true}) {
        SCOPED_TRACE(cross ? "cross" : "plain");
        const Outcome one = RunCdi(amp, dir.file("ONE.CND"), 1, cross);
        ASSERT_TRUE(one.ok);
        ASSERT_GT(one.bytes.size(), 4000u * 100u);
        ASSERT_GT(one.table.size(), 4000u * 20u);
        float counted = 0;
        for (float h : one.histogram)
            counted += h;
        EXPECT_GT(counted, 0.0f);
        for (int threads : {2, 8}) {
            SCOPED_TRACE(threads);
            const Outcome many = RunCdi(amp, dir.file("MANY.CND"), threads, cross);
            EXPECT_TRUE(many.ok);
            ExpectSameFiles(many, one, true);
        }
    }
}

// A stop during the long line: the same records are written, the run
// answers false, and the records before the stop are those of one thread.
TEST(CdiThreads, StopMidLineLeavesWhatOneThreadLeaves) {
    TempDir dir;
    const std::string amp = WriteSurvey(dir, {1000, 3001});
    ExpectStopsLeaveWhatOneThreadLeaves(amp, dir, {1, 17, 1500}, false);
}

// Long lines one after the other: the workers compute the next line's
// records while a line ends. The same files at every thread count, and a
// stop anywhere, at a line's first record or its last, leaves what one
// thread leaves.
TEST(CdiThreads, LinesComputedAheadGiveTheSameBytesAndStops) {
    TempDir dir;
    const std::string amp = WriteSurvey(dir, {1000, 700, 65, 80, 5, 300, 129});
    for (bool cross : {false, true}) {
        SCOPED_TRACE(cross ? "cross" : "plain");
        const Outcome one = RunCdi(amp, dir.file("ONE.CND"), 1, cross);
        ASSERT_TRUE(one.ok);
        for (int threads : {2, 8}) {
            SCOPED_TRACE(threads);
            const Outcome many = RunCdi(amp, dir.file("MANY.CND"), threads, cross);
            EXPECT_TRUE(many.ok);
            ExpectSameFiles(many, one, true);
        }
    }
    ExpectStopsLeaveWhatOneThreadLeaves(amp, dir, {1000, 1001, 1700, 1701, 1765, 1850, 2100}, true);
}

// One factory over the survey three times into one CND: then with other
// tau scales, then with other histogram edges. The workers' copies kept
// from the lines before must not serve after a change.
TEST(CdiThreads, APassAfterAChangeUsesTheChangedSettings) {
    TempDir dir;
    const std::string amp = WriteSurvey(dir, {1000, 300});
    auto runPasses = [&](int threads, const std::string& out) {
        kst::test::ThreadsSetting t(threads);
        CdiRunner run;
        Outcome o;
        if (!run.Start(amp, out))
            return o;
        run.factory->SetTableEnabled(true);
        run.factory->SetConductanceTable(&o.table);
        run.factory->SetTauScalingEnabled(true);
        FloatArray scales(101, 109);
        scales.Fill(1.0f);
        run.factory->SetTauScaling(scales);
        auto pass = [&] {
            xMLine in(&run.amp), line(run.cnd.get());
            run.amp.Rewind();
            bool ok = true;
            while (ok && run.amp.ReadNextLine(in))
                ok = run.factory->ProcessLine(in, line);
            return ok;
        };
        o.ok = pass();
        scales(109) = 1.7f;
        scales(107) = 0.6f;
        run.factory->SetTauScaling(scales);
        o.ok = pass() && o.ok;
        for (int j = 1; j <= 40; ++j)
            run.histogram(2, j) *= 30.0f;
        o.ok = pass() && o.ok;
        run.cnd->SetHistogram(run.histogram);
        run.cnd->WriteHeader();
        run.cnd->Close();
        o.bytes = kst::test::ReadBytes(out);
        for (int j = 1; j <= 40; ++j)
            o.histogram.push_back(run.histogram(1, j));
        return o;
    };
    const Outcome one = runPasses(1, dir.file("ONE.CND"));
    ASSERT_TRUE(one.ok);
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        const Outcome many = runPasses(threads, dir.file("MANY.CND"));
        EXPECT_TRUE(many.ok);
        ExpectSameFiles(many, one, false);
    }
}

// The setting: the environment first, then Kestrane.INI's, then the cores.
TEST(CdiThreads, ThreadCountSetting) {
    const int cores = kst::MachineCores();
    EXPECT_GE(cores, 1);
    const int keep = kst::GetWorkerThreadsSetting();
    kst::test::ThreadsSetting restore(1);
    setenv("KESTRANE_THREADS", "3", 1);
    kst::SetWorkerThreadsSetting(5);
    EXPECT_EQ(kst::WorkerThreads(), 3);
    for (const char* bad : {"0", "-2", "x", "4x", ""}) {
        setenv("KESTRANE_THREADS", bad, 1);
        EXPECT_EQ(kst::WorkerThreads(), 5) << bad;
    }
    unsetenv("KESTRANE_THREADS");
    EXPECT_EQ(kst::WorkerThreads(), 5);
    kst::SetWorkerThreadsSetting(0);
    EXPECT_EQ(kst::WorkerThreads(), cores);
    kst::SetWorkerThreadsSetting(keep);
}
