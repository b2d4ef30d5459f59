// The demo project copied into a fresh folder and made the program's
// project, with the conversion process on it.
#pragma once

#include "powerpp/testkit.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "surveydata/conversion/xFileCnv.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace kst::test {

// The demo project copied into a fresh folder, made the program's project.
struct Demo {
    pp::test::AppFixture fx;
    kst::test::TempDir dir;
    Demo() {
        CopyDemoProjectFiles(KST_DEMO_DIR, dir.path());
        DIRECTORY d{};
        xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d);
        xvt_fsys_set_dir(&d);
        SetParDirectory(d);
        SetParFileName("DEMO.PAR");
        SetDescriptorDirectory(d);
        SetDescriptorFileName("DEMO.DSC");
        CreateSurveyDispatcher();
    }
    ~Demo() {
        DeleteSurveyDispatcher();
        CloseEMDescriptor();
    }
    std::vector<RWCString> Lines() const {
        std::vector<RWCString> v;
        for (const char* n : {"L1010.asc", "L1020.asc", "L1030.asc", "L1040.asc"}) v.emplace_back(dir.file(n).c_str());
        return v;
    }
    xFileCnv* Process(int smoothing = 0) {
        auto* p = new xFileCnv(fx.app(), 701);
        p->SetDispatcher(GetSurveyDispatcher());
        p->GetParams()->smoothingGrade = smoothing;
        p->GetParams()->destination = 1;
        return p;
    }
    // DEMO.BIN (and DEMO.NDF with smoothing) from the four lines, nothing
    // drawn.
    void Convert(int smoothing = 0) {
        xFileCnv* p = Process(smoothing);
        p->GetParams()->showDisplay = 0;
        p->SetFileList(Lines());
        p->Execute(1);
        delete p;
    }
    // Files in the folder other than the given ones (temporary files left).
    std::string Others(std::initializer_list<std::string> known) const {
        std::vector<std::string> extra;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            std::string n = e.path().filename().string();
            if (std::find(known.begin(), known.end(), n) == known.end()) extra.push_back(n);
        }
        std::string text;
        for (const auto& n : extra) text += n + " ";
        return text;
    }
};

} // namespace kst::test
