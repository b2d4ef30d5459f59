// Makes the demo project in a folder: the descriptor DEMO.DSC of the demo
// system (tools/DemoSystem.h), written by the descriptor classes, and the
// parameter file DEMO.PAR, made by the program's own new-project path (the
// Project Selection window's "New Project..." with its fields filled in and
// "OK") followed by the loading of every process container, as project
// selection does. The descriptor path kept in the parameter file is then
// made relative ("DEMO.DSC"), so the project can be moved with its folder.
// Last, the survey and its lines (L1010.asc .. L1040.asc, when they are in
// the folder) are registered in the survey information database DEMO.SDB,
// as a conversion registers them, with the binary data file named DEMO.BIN.
// The Anomaly Picker's record averages over 100 m, a scale the demo's
// 3 km lines can hold; the deconvolution's record has it estimate the
// lines' background.
//
//   make_demo_project <folder>
#include "tools/DemoSystem.h"

#include "powerpp/powerpp.h"
#include "rw/filepath.h"
#include "anomaly/xAnmPicker.h"
#include "deconvolution/xFitParams.h"
#include "inversion/xInvPrs.h"
#include "apps/kestrane/xProjectApp.h"
#include "shell/project/xProjectSelectionWin.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "shell/survey/xSurveyInfo.h"
#include "shell/project/xStartupView.h"
#include "shell/xPrsCont.h"
#include "sysdesc/xEMDesc.h"
#include "ui/xFileField.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

bool writeDescriptor(const std::string& folder) {
    xEMDesc desc;
    xEMSysHeader& h = desc.GetHeader();
    h.SetSystemName("Kestrane demo time-domain system");
    h.SetVersion("1");
    h.SetDefinedBy("Kestrane demo");
    h.SetDateDefined("2026-12-16");
    h.SetWaveformType("halfperiod");
    h.SetTimeUnit("mSec");
    h.SetRealHalfPeriod(static_cast<float>(demo::kHalfPeriod));
    h.SetNominalHalfPeriod(static_cast<float>(demo::kHalfPeriod));
    h.SetHalfPeriodCopy(static_cast<float>(demo::kHalfPeriod));

    xEMFDesc& f = desc.GetFormat();
    f.SetCommentLines(demo::kCommentLines);
    f.SetItemsPerRecord(demo::kItems);
    f.SetPosition(xEMFDesc::kLine, 1);
    f.SetPosition(xEMFDesc::kFID, 2);
    f.SetPosition(xEMFDesc::kEast, 3);
    f.SetPosition(xEMFDesc::kNorth, 4);
    f.SetPosition(xEMFDesc::kZTopo, 5);
    f.SetPosition(xEMFDesc::kAltitude, 6);
    f.SetSampleFileName("L1010.asc");
    xTRClasf components;
    components.Entry(107) = demo::kWindows;
    components.Entry(109) = demo::kWindows;
    f.SetComponents(components);
    f.ResizePositions(demo::kWindows);
    f.ClearPositions(100);
    for (int j = 1; j <= demo::kWindows; ++j) {
        f.GetChannelPositions()(107, j) = static_cast<float>(demo::kFirstTzRx + j - 1);
        f.GetChannelPositions()(109, j) = static_cast<float>(demo::kFirstTzRz + j - 1);
    }
    f.AppendUserItem(demo::kMagnetometerTitle, demo::kMagnetometer);
    f.AppendUserItem(demo::kBaroAltitudeTitle, demo::kBaroAltitude);

    for (std::int32_t id : {107, 109}) {
        xEMWaveDesc wave;
        wave.SetHeader(&h);
        FloatMatrix windows(1, demo::kWindows, 0, 1);
        for (int j = 0; j < demo::kWindows; ++j) {
            windows(j + 1, 0) = static_cast<float>(demo::WindowStart(j));
            windows(j + 1, 1) = static_cast<float>(demo::WindowEnd(j));
        }
        wave.GetWindowMatrix() = windows;
        wave.ResizeWeights(demo::kWindows);
        // The receiver's primary field over a half period.
        const int points = static_cast<int>(demo::kRxWaveform.size());
        FloatMatrix samples(points, 3);
        for (int i = 0; i < points; ++i) {
            samples(i, 0) = static_cast<float>(demo::kRxWaveform[static_cast<std::size_t>(i)].time);
            samples(i, 1) = static_cast<float>(demo::kRxWaveform[static_cast<std::size_t>(i)].value);
        }
        wave.GetRxWaveformDesc().SetSamples(samples);
        xEMGDesc geometry;
        geometry.GetTransmitter().SetKindDipole();
        geometry.GetTransmitter().AddComponent(3);
        geometry.GetTransmitter().SetPosition(0.0f, 0.0f, 0.0f);
        geometry.GetReceiver().SetPosition(static_cast<float>(demo::kRxOffsetX), 0.0f,
                                           static_cast<float>(demo::kRxOffsetZ));
        geometry.SetComponentAxes(id);
        desc.StoreItem(new xEMDescItem(wave, geometry, id));
    }
    desc.RemoveItem(101);
    std::string path = folder + "/DEMO.DSC";
    std::filesystem::remove(path);
    desc.SetPath(path.c_str());
    return desc.Store();
}

// The ranges of one line's records (or of all) in the demo ASCII files:
// line fid east north z_topo altitude, then the channels.
struct LineStats {
    xSurveyRanges r;
    long records = 0;
    double distance = 0, lastEast = 0, lastNorth = 0;
    void Add(double fid, double east, double north, double topo, double altitude) {
        if (records > 0) distance += std::hypot(east - lastEast, north - lastNorth);
        lastEast = east;
        lastNorth = north;
        auto take = [&](double& mn, double& mx, double v) {
            mn = records == 0 ? v : std::min(mn, v);
            mx = records == 0 ? v : std::max(mx, v);
        };
        take(r.fiducialMin, r.fiducialMax, fid);
        take(r.xMin, r.xMax, east);
        take(r.yMin, r.yMax, north);
        take(r.distanceMin, r.distanceMax, distance);
        take(r.topographyMin, r.topographyMax, topo);
        take(r.altitudeMin, r.altitudeMax, altitude);
        ++records;
    }
};

void Widen(xSurveyRanges& all, const xSurveyRanges& r, bool first) {
    auto take = [&](double& mn, double& mx, double lo, double hi) {
        mn = first ? lo : std::min(mn, lo);
        mx = first ? hi : std::max(mx, hi);
    };
    take(all.fiducialMin, all.fiducialMax, r.fiducialMin, r.fiducialMax);
    take(all.xMin, all.xMax, r.xMin, r.xMax);
    take(all.yMin, all.yMax, r.yMin, r.yMax);
    take(all.distanceMin, all.distanceMax, r.distanceMin, r.distanceMax);
    take(all.topographyMin, all.topographyMax, r.topographyMin, r.topographyMax);
    take(all.altitudeMin, all.altitudeMax, r.altitudeMin, r.altitudeMax);
}

// Registers the demo survey and its lines in folder/DEMO.SDB; false when
// no line file is there or the database cannot be written.
bool registerSurvey(const std::string& folder) {
    std::map<long, LineStats> lines;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 5 || name[0] != 'L' || entry.path().extension() != ".asc") continue;
        std::ifstream in(entry.path());
        std::string text;
        while (std::getline(in, text)) {
            if (text.empty() || text[0] == '/') continue;
            std::istringstream fields(text);
            double line = 0, fid = 0, east = 0, north = 0, topo = 0, altitude = 0;
            if (fields >> line >> fid >> east >> north >> topo >> altitude)
                lines[static_cast<long>(line)].Add(fid, east, north, topo, altitude);
        }
    }
    if (lines.empty()) return false;
    xSurveyRanges all;
    long records = 0;
    bool first = true;
    for (const auto& [number, stats] : lines) {
        Widen(all, stats.r, first);
        records += stats.records;
        first = false;
    }
    const std::string sdb = folder + "/DEMO.SDB";
    SetSurveyDatabaseName(sdb.c_str());
    xGSurveyDispatcher* d = CreateSurveyDispatcher();
    const RWCString bin = "DEMO.BIN";
    if (!d->RegisterSurvey(bin, SurveySummaryText(bin, 1, static_cast<long>(lines.size()), records, all), bin))
        return false;
    for (const auto& [number, stats] : lines)
        if (!d->RegisterLine(number, LineSummaryText(number, stats.r), bin)) return false;
    const bool ok = FlushSurveyDatabase();
    CloseSurveyDatabase();
    DeleteSurveyDispatcher();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_project <folder>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string folder = std::filesystem::absolute(argv[1]).lexically_normal().string();
    // Messages are collected and reported, never shown.
    xvt::seam::Enable();

    xProjectApp app;
    app.Initialize(argc, argv, 9001, "make_demo_project");
    int status = 0;
    if (!writeDescriptor(folder)) {
        std::fprintf(stderr, "make_demo_project: cannot write %s/DEMO.DSC\n", folder.c_str());
        status = 1;
    }
    std::string par = folder + "/DEMO.PAR";
    std::filesystem::remove(par);
    if (status == 0) {
        RWCString parName, descName;
        DIRECTORY parDir{}, descDir{};
        auto* win = new xProjectSelectionWin(app.GetTaskDocument(), CRect(10, 10, 460, 270));
        win->SetProjectNameOut(&parName);
        win->SetDescriptorNameOut(&descName);
        win->SetParSpecOut(&parDir);
        win->SetDescriptorSpecOut(&descDir);
        std::int16_t cancel = 1;
        win->DoCommand(kNewProjectCmd, win);
        xNewProjectView* view = win->GetNewProjectView();
        view->GetNewParField()->GetEdit()->SetTitle(par.c_str());
        view->GetDescriptorField()->GetEdit()->SetTitle((folder + "/DEMO.DSC").c_str());
        win->SetCancelFlag(&cancel);
        win->DoCommand(kNewProjectOkCmd, win);
        if (cancel != 0) {
            status = 1;
        } else {
            SetParFileName(parName);
            SetParDirectory(parDir);
            SetDescriptorFileName(descName);
            SetDescriptorDirectory(descDir);
            app.ReadParameterFiles();
            // The demo's lines are 3 km of 301 records: the anomaly picker
            // averages over 100 m (10 records), so that a window of 61
            // records fits on a line.
            xAPCont picker(705);
            if (!picker.LoadParameters(GetParFileName(), &GetParDirectory())) picker.SetDefaults(*picker.GetParams());
            picker.GetParams()->averaging = 100.0f;
            if (!picker.SaveParameters()) status = 1;
            // The deconvolution estimates each line's background (the host
            // half-space under the whole survey), so that the resistive
            // limits of the picker and the Inverter show the conductor
            // alone.
            xFitParams fit;
            fit.LoadParameters(GetParFileName(), &GetParDirectory());
            fit.GetFitRecord()->background = 1;
            if (!fit.SaveParameters()) status = 1;
            // The Inverter picks on taus 7..9 of the demo's basis, where the
            // conductor's 3 ms decay stands out; the latest taus carry
            // mostly the fit's noise.
            xInvCont inverter(706);
            if (!inverter.LoadParameters(GetParFileName(), &GetParDirectory())) inverter.SetDefaultValues();
            inverter.GetValues().firstTau = 7;
            inverter.GetValues().lastTau = 9;
            if (!inverter.SaveParameters()) status = 1;
            xProjectSelectionWin::WriteDescriptorPath(par.c_str(), DIRECTORY{}, "DEMO.DSC");
        }
    }
    if (status == 0 && !registerSurvey(folder))
        std::fprintf(stderr, "make_demo_project: no survey registered in %s/DEMO.SDB\n", folder.c_str());
    for (const auto& m : xvt::seam::PostedMessages()) {
        std::fprintf(stderr, "make_demo_project: %s\n", m.text.c_str());
        if (m.gravity == xvt::Gravity::Error || m.gravity == xvt::Gravity::Fatal) status = 1;
    }
    app.CloseAll();
    pp::FlushDeferredDeletes();
    if (status == 0) std::printf("%s\n%s/DEMO.DSC\n", par.c_str(), folder.c_str());
    return status;
}
