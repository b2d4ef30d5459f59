// The processing steps (conversion, basis functions, deconvolution, CDI)
// run headless on a copy of the demo project while the file system fails
// under them: for every write, sync, rename and close of a run on the
// project's files (a sample of them unless the exhaustive sweep is asked
// for), made to fail with ENOSPC or EIO or to stop the process, every
// output is byte for byte the one before the run or the one of a clean run,
// a failure is reported, the parameter file is whole, and no temporary file
// is left (after a stop, once the next start has cleared them).
#include "surveydata/conversion/tests/Demo.h"

#include "cdi/engine/xCondaValues.h"
#include "cdi/xCondaPrs.h"
#include "deconvolution/FitTau.h"
#include "deconvolution/xWaveBasis.h"

#include "faultfs.h"
#include "shell/project/xObject.h"
#include "shell/xPrsCont.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
namespace fault = kst::test::fault;

namespace {

using Files = std::map<std::string, std::vector<unsigned char>>;

Files Snapshot(const fs::path& dir) {
    Files f;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) f[e.path().filename().string()] = kst::test::ReadBytes(e.path().string());
    return f;
}

// Only the files that differ are written again: the others keep their
// times (the basis functions file records the descriptor's).
void Restore(const fs::path& dir, const Files& files) {
    const Files now = Snapshot(dir);
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!files.count(name) || !now.count(name) || now.at(name) != files.at(name)) fs::remove_all(e.path());
    }
    for (const auto& [name, bytes] : files)
        if (!now.count(name) || now.at(name) != bytes) kst::test::WriteBytes((dir / name).string(), bytes);
}

bool IsTemporary(const std::string& name) { return name.find(".kst-") != std::string::npos; }

// What the child answers: bit 0, an error was reported; bit 1, the call
// chosen to fail was reached; bit 2, the program ended on a fatal error
// (reported, and its temporary files are left for the next start).
constexpr int kReported = 1, kInjected = 2, kFatal = 4;

// The checker's problem log starts with the time of its run.
bool IsTimed(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".err"; }

// A step run in a child process on the demo copy, with the fault armed.
int RunStep(const kst::test::Demo& demo, const std::function<void()>& step, long failAt, fault::Effect effect,
            std::vector<std::string>* trace = nullptr) {
    int fd[2];
    if (trace && pipe(fd) != 0) return -1;
    const int code = fault::RunInChildProcess([&] {
        xvt::seam::ClearPosted();
        fault::Arm(demo.dir.path().string(), fault::kAnyOp, failAt, effect);
        bool fatal = false;
        try {
            step();
        } catch (const xvt::seam::FatalExit&) {
            fatal = true;
        }
        fault::Disarm();
        if (std::getenv("KST_SWEEP_DEBUG"))
            for (const auto& m : xvt::seam::PostedMessages()) std::fprintf(stderr, "posted %d: %s\n", int(m.gravity), m.text.c_str());
        int answer = (xvt::seam::Texts(xvt::Gravity::Error).empty() && !fatal ? 0 : kReported) |
                     (fault::Injected() ? kInjected : 0) | (fatal ? kFatal : 0);
        if (trace) {
            std::string all;
            for (const std::string& t : fault::Trace()) all += t + "\n";
            if (::write(fd[1], all.data(), all.size()) != static_cast<ssize_t>(all.size())) answer = 99;
        }
        return answer;
    });
    if (trace) {
        ::close(fd[1]);
        std::string all;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd[0], buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
        ::close(fd[0]);
        trace->clear();
        for (std::size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
            trace->push_back(all.substr(at, nl - at));
    }
    return code;
}

// Sweeps the step: before is the project as the run finds it.
void Sweep(kst::test::Demo& demo, const std::function<void()>& step, const std::function<void()>& afterStop = {},
           std::initializer_list<fault::Effect> effects = {fault::Effect::NoSpace, fault::Effect::IoError,
                                                           fault::Effect::Kill}) {
    const Files before = Snapshot(demo.dir.path());
    std::vector<std::string> trace;
    ASSERT_EQ(RunStep(demo, step, 0, fault::Effect::NoSpace, &trace), 0) << "a clean run reports no error";
    const Files after = Snapshot(demo.dir.path());
    for (const auto& [name, bytes] : after) ASSERT_FALSE(IsTemporary(name)) << name;
    const long calls = static_cast<long>(trace.size());
    ASSERT_GT(calls, 0);
    bool changed = false;
    for (const auto& [name, bytes] : after) changed = changed || !before.count(name) || before.at(name) != bytes;
    ASSERT_TRUE(changed) << "the run writes something new";

    for (fault::Effect effect : effects) {
        const std::vector<long> points = fault::CallsToFail(calls, trace);
        for (long n : points) {
            // EIO takes a few points only unless the whole sweep runs: it
            // goes the same way as ENOSPC.
            if (effect == fault::Effect::IoError && !fault::ExhaustiveSweep() && n % 5 != 0) continue;
            const char* kind = effect == fault::Effect::NoSpace ? "ENOSPC" : effect == fault::Effect::IoError ? "EIO" : "kill";
            SCOPED_TRACE(std::string(kind) + " at call " + std::to_string(n) + ": " + trace[std::size_t(n - 1)]);
            Restore(demo.dir.path(), before);
            const int code = RunStep(demo, step, n, effect);
            if (effect == fault::Effect::Kill) {
                EXPECT_EQ(code, 128 + SIGKILL);
                if (afterStop) afterStop();
            } else {
                ASSERT_GE(code, 0);
                ASSERT_LT(code, 8) << "the child answered " << code;
                EXPECT_TRUE(code & kInjected);
                EXPECT_TRUE(code & kReported) << "the failure is reported";
                if ((code & kFatal) && afterStop) afterStop();
            }
            const Files now = Snapshot(demo.dir.path());
            for (const auto& [name, bytes] : now) {
                EXPECT_FALSE(IsTemporary(name)) << name << " is left";
                if (IsTemporary(name) || IsTimed(name)) continue;
                const bool isOld = before.count(name) && before.at(name) == bytes;
                const bool isNew = after.count(name) && after.at(name) == bytes;
                EXPECT_TRUE(isOld || isNew) << name << " is neither the old file nor the new one";
            }
            for (const auto& [name, bytes] : before)
                if (!now.count(name) && after.count(name)) ADD_FAILURE() << name << " is gone";
        }
    }
}

// What the next run's start does after a stop: with the project's lock
// taken, the temporary files of the stopped run go.
void NextStart() {
    xProjectLock lock;
    EXPECT_TRUE(lock.Take("next run"));
}

void MakeProject(kst::test::Demo& demo) {
    DIRECTORY d{};
    xvt_fsys_convert_str_to_dir(demo.dir.path().string().c_str(), &d);
    SetProjectName("DEMO");
    SetProjectDirectory(d);
}

} // namespace

TEST(FaultSweep, TheConversionKeepsTheOldSurveyOrWritesTheNewOne) {
    kst::test::Demo demo;
    MakeProject(demo);
    // The old survey: three of the four lines, smoothed.
    ASSERT_EQ(fault::RunInChildProcess([&] {
                  xFileCnv* p = demo.Process(2);
                  p->GetParams()->showDisplay = 0;
                  std::vector<RWCString> three = demo.Lines();
                  three.pop_back();
                  p->SetFileList(three);
                  p->Execute(1);
                  delete p;
                  return 0;
              }),
              0);
    ASSERT_TRUE(fs::exists(demo.dir.file("DEMO.BIN")));
    Sweep(demo, [&] {
        xFileCnv* p = demo.Process(2);
        p->GetParams()->showDisplay = 0;
        p->SetFileList(demo.Lines());
        p->Execute(1);
        delete p;
    }, NextStart);
}

TEST(FaultSweep, TheDeconvolutionKeepsTheOldAmpOrWritesTheNewOneWithItsBackground) {
    kst::test::Demo demo;
    MakeProject(demo);
    auto deconvolve = [&](std::int16_t background) {
        auto* fit = new FitTau(demo.fx.app(), 703);
        fit->GetFitParams()->inputEntry = RWCollectableString("DEMO.AOT");
        fit->GetFitParams()->selectLines = 0;   // every line, without the map
        fit->GetFitParams()->showDisplay = 0;
        fit->GetFitParams()->background = background;
        if (fit->Initialize()) {
            fit->SelectInput(" ");
            fit->Execute(1);
        }
        delete fit;
    };
    // The survey, its basis functions and an old AMP without background,
    // each run in a process of its own (this one draws nothing).
    ASSERT_EQ(fault::RunInChildProcess([&] {
                  demo.Convert();
                  xWaveBasis basis(demo.fx.app(), 702);
                  basis.Execute(1);
                  deconvolve(0);
                  return 0;
              }),
              0);
    ASSERT_TRUE(fs::exists(demo.dir.file("DEMO.AMP")));
    Sweep(demo, [&] { deconvolve(1); }, NextStart);
}

// The basis functions of another approximation: the .AOT is the old one or
// the new one.
TEST(FaultSweep, TheBasisFunctionsKeepTheOldFileOrWriteTheNewOne) {
    kst::test::Demo demo;
    MakeProject(demo);
    auto basis = [&](std::int32_t approximation, bool run) {
        xWaveBasis b(demo.fx.app(), 702);
        b.GetWBParams()->approximation = approximation;
        if (run) b.Execute(1);
    };
    ASSERT_EQ(fault::RunInChildProcess([&] {
                  basis(0, true);
                  basis(1, false);   // the user's setting, saved before the run
                  return 0;
              }),
              0);
    ASSERT_TRUE(fs::exists(demo.dir.file("DEMO.AOT")));
    Sweep(demo, [&] { basis(1, true); }, NextStart);
}

// The CDI with "Define automatically" (an estimating pass whose file is
// dropped, then the final pass), the conductance table and the Simple XYZ
// output beside the project's files: the CND, the table and every XYZ file
// are the old ones or the new ones.
TEST(FaultSweep, TheCdiKeepsTheOldResultOrWritesTheNewOneWithItsTable) {
    kst::test::Demo demo;
    MakeProject(demo);
    const std::string table = demo.dir.file("DEMO-table.txt");
    auto settings = [&](xCondaPrs* p, int twoPasses, std::int32_t resolution) {
        xCondaRecord& r = p->Record();
        r.inputEntry = RWCollectableString("DEMO.AMP");
        r.outputName = "DEMO.CND";
        r.showDisplay = 0;
        r.defineAutomatically = twoPasses;
        r.depthResolution = resolution;
        r.asciiOutput = kCdiSimpleXyz;
        r.asciiPath = demo.dir.file("cdi.xyz").c_str();
    };
    auto cdi = [&](int twoPasses, std::int32_t resolution) {
        auto* p = new xCondaPrs(demo.fx.app(), 704);
        settings(p, twoPasses, resolution);
        // Menu 32004: the run with the conductance table, into the file
        // the save dialog answers.
        xvt::seam::QueueFile(table);
        if (fs::exists(table)) xvt::seam::QueueAnswer(0);   // replace it
        p->DoMenuCommand(xCondaPrs::kConductanceTableMenu, FALSE, FALSE);
        delete p;
    };
    // The survey, its basis functions, an AMP and an old result of one pass
    // at other depths, each run in a process of its own.
    ASSERT_EQ(fault::RunInChildProcess([&] {
                  demo.Convert();
                  xWaveBasis basis(demo.fx.app(), 702);
                  basis.Execute(1);
                  auto* fit = new FitTau(demo.fx.app(), 703);
                  fit->GetFitParams()->inputEntry = RWCollectableString("DEMO.AOT");
                  fit->GetFitParams()->selectLines = 0;
                  fit->GetFitParams()->showDisplay = 0;
                  if (fit->Initialize()) {
                      fit->SelectInput(" ");
                      fit->Execute(1);
                  }
                  delete fit;
                  cdi(0, 20);
                  // The user's settings of the new run are saved before
                  // it: the run itself changes only the conductivities
                  // its estimating pass respaces.
                  auto* p = new xCondaPrs(demo.fx.app(), 704);
                  settings(p, 1, 10);
                  delete p;
                  return 0;
              }),
              0);
    ASSERT_TRUE(fs::exists(demo.dir.file("DEMO.CND")));
    ASSERT_TRUE(fs::exists(table));
    ASSERT_TRUE(fs::exists(demo.dir.file("cdi-1040.xyz")));
    Sweep(demo, [&] { cdi(1, 10); }, NextStart);
}
