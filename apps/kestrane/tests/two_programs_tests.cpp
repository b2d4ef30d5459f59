// Two programs running steps on one project at once (two real processes):
// a step holds the project's lock for its whole run, so the second run
// waits for the first and the outputs are those of one run; a run that
// cannot have the lock within the wait is refused, says which file is in
// use, and writes nothing.
#include "apps/kestrane/tests/AppRun.h"
#include "surveydata/conversion/tests/Demo.h"

#include "cdi/engine/xCondaValues.h"
#include "cdi/xCondaPrs.h"
#include "deconvolution/FitTau.h"
#include "deconvolution/xWaveBasis.h"
#include "faultfs.h"
#include "platform/win32/win32.h"
#include "shell/project/xObject.h"
#include "shell/xPrsCont.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::vector<unsigned char>>;

Files Snapshot(const fs::path& dir) {
    Files f;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) f[e.path().filename().string()] = kst::test::ReadBytes(e.path().string());
    return f;
}

void Restore(const fs::path& dir, const Files& files) {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    for (const auto& [name, bytes] : files) kst::test::WriteBytes((dir / name).string(), bytes);
}

struct Project : kst::test::Demo {
    Project() {
        DIRECTORY d{};
        xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d);
        SetProjectName("DEMO");
        SetProjectDirectory(d);
    }
    // The deconvolution of every line; true when it completed without an
    // error.
    bool Deconvolve() {
        xvt::seam::ClearPosted();
        auto* fit = new FitTau(fx.app(), 703);
        fit->GetFitParams()->inputEntry = RWCollectableString("DEMO.AOT");
        fit->GetFitParams()->selectLines = 0;
        fit->GetFitParams()->showDisplay = 0;
        bool ok = fit->Initialize();
        if (ok) {
            fit->SelectInput(" ");
            fit->Execute(1);
            ok = fit->LastRunCompleted();
        }
        delete fit;
        return ok && xvt::seam::Texts(xvt::Gravity::Error).empty();
    }
};

} // namespace

TEST(TwoPrograms, TwoDeconvolutionsAtOnceWriteWhatOneRunWrites) {
    Project p;
    // Every run in a process of its own: this one draws nothing (the
    // drawing threads of a process do not live on in its children).
    ASSERT_EQ(kst::test::fault::RunInChildProcess([&] {
                  p.Convert();
                  xWaveBasis basis(p.fx.app(), 702);
                  basis.Execute(1);
                  return 0;
              }),
              0);
    ASSERT_TRUE(fs::exists(p.dir.file("DEMO.AOT")));
    const Files before = Snapshot(p.dir.path());
    ASSERT_EQ(kst::test::fault::RunInChildProcess([&] { return p.Deconvolve() ? 0 : 1; }), 0);
    const Files one = Snapshot(p.dir.path());
    ASSERT_TRUE(one.count("FIT_AVERAGE.TXT"));
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        Restore(p.dir.path(), before);
        // Each run completes, or (when the other took longer than the wait)
        // is refused.
        EXPECT_TRUE(kst::test::AtOnceInChildProcesses(2, [&](int) {
            if (p.Deconvolve()) return true;
            const auto errors = xvt::seam::Texts(xvt::Gravity::Error);
            return errors.size() == 1 && errors[0].find("in use by another program") != std::string::npos;
        }));
        const Files both = Snapshot(p.dir.path());
        for (const auto& [name, bytes] : both) {
            ASSERT_TRUE(one.count(name)) << name << " is not written by one run";
            // The parameter file holds each run's record of its own (the
            // second run's is saved over the first's): it stays whole.
            if (name == "DEMO.PAR") {
                EXPECT_EQ(bytes.size(), one.at(name).size());
                continue;
            }
            EXPECT_TRUE(one.at(name) == bytes) << name << " differs from one run's (" << bytes.size() << " bytes, "
                                               << one.at(name).size() << " from one run)";
        }
        if (HasFailure()) break;
    }
}

TEST(TwoPrograms, ARunThatCannotHaveTheProjectSaysWhichFileIsInUseAndWritesNothing) {
    Project p;
    const std::string par = p.dir.file("DEMO.PAR");
    // An amplitude file for the deconvolution's and the CDI's runs (made
    // in a process of its own, as this one draws nothing).
    ASSERT_EQ(kst::test::fault::RunInChildProcess([&] {
                  p.Convert();
                  xWaveBasis basis(p.fx.app(), 702);
                  basis.Execute(1);
                  return p.Deconvolve() ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(fs::exists(p.dir.file("DEMO.AMP")));
    const struct {
        const char* step;   // as the refusal names it
        std::function<void()> run;
    } steps[] = {
        {"ASCII->Binary", [&] { p.Convert(); }},
        {"Basis Functions",
         [&] {
             xWaveBasis basis(p.fx.app(), 702);
             basis.Execute(1);
         }},
        {"Deconvolution", [&] { p.Deconvolve(); }},
        {"CDI",
         [&] {
             auto* cdi = new xCondaPrs(p.fx.app(), 704);
             cdi->Record().inputEntry = RWCollectableString("DEMO.AMP");
             cdi->Record().showDisplay = 0;
             cdi->Record().asciiOutput = kCdiSimpleXyz;
             cdi->Record().asciiPath = p.dir.file("cdi.xyz").c_str();
             cdi->SelectInput("");
             cdi->Execute(1);
             // The output on its own asks for the project too.
             cdi->SaveOutput();
             delete cdi;
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const Files before = Snapshot(p.dir.path());
        // Another program's run holds the project.
        kst::win32::FileLock other;
        ASSERT_TRUE(other.Lock(par, 0));
        const int code = kst::test::fault::RunInChildProcess([&] {
            xPrsCont::SetLockWait(50);
            xvt::seam::ClearPosted();
            step.run();
            const std::string refusal = std::string(step.step) + ": The parameter file " + par +
                                        " is in use by another program's run; nothing has been written.";
            int refused = 0;
            for (const std::string& m : xvt::seam::Texts(xvt::Gravity::Error)) refused += m == refusal;
            return refused;
        });
        other.Unlock();
        EXPECT_EQ(code, std::string(step.step) == "CDI" ? 2 : 1) << "the refusal names the parameter file in use";
        EXPECT_TRUE(Snapshot(p.dir.path()) == before) << "the refused run wrote something";
    }
}

// A killed run's temporary files (and only files of their pattern) go when
// the program next starts on the project, unless another program's run
// holds the project then.
TEST(TwoPrograms, TheNextStartRemovesAKilledRunsTemporaryFilesWhenNoProgramHoldsTheProject) {
    kst::test::AmpleFreeSpace space;
    kst::test::TempDir dir;
    kst::test::CopyDemoProject(dir);
    const std::vector<std::string> leftovers = {"DEMO.BIN.kst-a1B2c3", "DEMO.SDB.kst-Zz09xY",
                                                "DEMO.gdb.kst-q1w2e3-journal"};
    const std::vector<std::string> kept = {"DEMO.kst-notes.txt", "DEMO.BIN.kst-a1B2c", "kst-a1B2c3",
                                            "DEMO.BIN.kst-a1B2c3.old"};
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "free");
        for (const auto& n : leftovers) kst::test::WriteText(dir.file(n), "x");
        for (const auto& n : kept) kst::test::WriteText(dir.file(n), "x");
        kst::win32::FileLock other;
        if (held) { ASSERT_TRUE(other.Lock(dir.file("DEMO.PAR"), 0)); }
        // The parameters cannot be read meanwhile either: no long waits.
        xPrsCont::SetLockWait(held ? 10 : 5000);
        {
            kst::test::AppRun run({dir.file("DEMO.PAR")});
            run.StartUp();
        }
        xPrsCont::SetLockWait(5000);
        for (const auto& n : leftovers) EXPECT_EQ(fs::exists(dir.file(n)), held) << n;
        for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir.file(n))) << n;
    }
}
