/*
 * Fits the records of a survey's selected lines against the tau tables and writes the amplitudes,
 * an average report and, on request, an ASCII dump. SelectInput supplies the survey data and,
 * unless the user picks, the line selection, and Execute does the rest: it loads and checks the
 * tables, opens the replacement file, builds the factory, reads lines from bin_ and passes them to
 * the factory with amp_ behind the output line. Windows steer a run through DoCommand, which turns
 * commands into factory states. factory_ exists during the fitting and doubles as the running
 * flag; executing_ outlasts it.
 */
#include "deconvolution/FitTau.h"

#include "cdi/engine/xBackgroundEstimator.h"
#include "core/PathHelpers.h"
#include "core/xReport.h"
#include "deconvolution/engine/xFitFactory.h"
#include "deconvolution/xDeconvMonitorWin.h"
#include "shell/xPrsCont.h"
#include "shell/project/xProcessStub.h"
#include "shell/xPrsProgressDlg.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"
#include "sysdesc/xTRClasf.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"

#include <cmath>
#include <string>
#include <utility>

namespace {
constexpr const char* kNoAmp = "Deconvolution WARNING: There is no AMP file to save in ASCII!";
constexpr const char* kReportName = "FIT_AVERAGE.TXT";
} // namespace

FitTau::FitTau(CApplication* app, long id) : xSurveyPrs(app, id) {
    DetachFromApplication(&tables_);
    TakeParameters(new xFitParams);
    SetProcessDir("Deconvolution/");
}

// The factory was given this object and tables_, so it goes first. A replacement still open is
// dropped before the AMP object goes, which leaves an earlier file in place.
FitTau::~FitTau() {
    factory_.reset();
    if (amp_ && amp_->IsReplacing()) amp_->AbandonReplace();
    amp_.reset();
}

xFitParams* FitTau::GetFitContainer() const { return static_cast<xFitParams*>(GetParameters()); }

xFitRecord* FitTau::GetFitParams() const {
    xFitParams* c = GetFitContainer();
    return c ? c->GetFitRecord() : nullptr;
}

RWCString FitTau::ProjectPath(const RWCString& name) const {
    return MakePath(&GetProjectDirectory(), name);
}

bool FitTau::Initialize() {
    xvt_fsys_set_dir(const_cast<DIRECTORY*>(&GetProjectDirectory()));
    if (!CheckInputFiles("*.AOT", "Fit of Taus")) return false;
    if (!FileExistsInProject(GetProjectName() + ".BIN")) {
        xvt_dm_post_message("%s", ("Cannot find the binary file " + GetProjectName() +
                                   ".BIN required for Picker/Inverter.")
                                      .data());
        return false;
    }
    return true;
}

// Without line picking, all lines are selected and the run is allowed at once. With picking, the
// map window and its button are made before the data is handed over, and executionAllowed_ is left
// for kExecSelectedCmd to set.
void FitTau::SelectInput(const RWCString&) {
    xMData* data = OpenRawData();
    if (!data) return;
    SetOwnsData(true);
    const xFitRecord* r = GetFitParams();
    const bool pick = r && r->selectLines;
    if (pick) {
        // The user picks the lines on the map; its "Exec" runs them.
        BuildWindow();
        AddMapButton(kRunButtonId, "Exec", "Deconvolve selected lines", kExecSelectedCmd);
        BindMapButtonToSelection(kRunButtonId);
        ShowMapNote("Select/Deselect lines to deconvolve and click 'Exec' button.");
    }
    if (!SetSurveyData(data)) return;
    bin_ = data;
    if (pick) return;
    SelectAllLines(true);
    executionAllowed_ = true;
}

long FitTau::EditParameters(int, int plane) { return GetParameters()->EditParameters(plane); }

void FitTau::SelectLine(std::int32_t line, bool on) {
    if (xSurveyLine* s = FindSurveyLine(line)) s->SetSelected(on ? 1 : 0);
}

bool FitTau::AnyLineSelected() {
    for (std::size_t i = 0; i < GetLines().entries(); ++i)
        if (static_cast<xSurveyLine*>(GetLines()[i])->IsSelected()) return true;
    return false;
}

void FitTau::SendToWindows(long command, void* data) {
    // The list is copied, so a change to the process's window list during a command does not
    // disturb the loop.
    const auto windows = GetWindows();
    for (CWindow* w : windows) w->DoCommand(command, data);
}

// Sets taus_, basisType_ and primaryFlag_ on success alone. OpenAmpFile, CreateFactory and
// OpenMonitorWindow use them, so this has to come first.
bool FitTau::OpenAofTau() {
    xFitRecord* r = GetFitParams();
    if (RWCString(r->inputEntry).isNull()) {
        // No file named yet (a new project): the newest amplitude-of-tau
        // file of the project, as the wave basis just wrote it.
        RWCString found;
        xvt_fsys_set_dir(const_cast<DIRECTORY*>(&GetProjectDirectory()));
        // The name found is stored in the parameters, so the next run uses this file again and
        // does not look for a newer one.
        if (FindLatestFile(found, "*.AOT")) r->inputEntry = RWCollectableString(found);
    }
    const RWCString name = RWCString(r->inputEntry);
    if (xEMDesc* d = GetEMDescriptor()) tables_.SetDescriptor(d->GetFileName(), d->GetFileDate());
    tables_.SetPath(ProjectPath(name));
    if (name.isNull() || !tables_.FileExists() || !tables_.Load()) {
        kst::ReportError("Deconvolution Erorr: Cannot open %s file", name.data());
        return false;
    }
    taus_ = tables_.GetTaus();
    basisType_ = tables_.GetBasisType();
    primaryFlag_ = r->primaryFit;
    return true;
}

// Every component of the survey needs a table with one column for each channel: 20 channels of
// component 109 against a 16-column table end the run. Components found in the tables alone are
// not looked at.
bool FitTau::CheckTablesAgainstSurvey() {
    const xFitRecord* r = GetFitParams();
    bool anyFitter = false;
    for (std::int32_t id = 101; id <= 109; ++id) {
        if (!bin_->HasComponent(id)) continue;
        const RWCString name = xTRClasf::ComponentName(id);
        const FloatMatrix* m = tables_.GetAmplitudeCoefficients(id);
        if (!tables_.HasComponent(id) || !m) {
            kst::ReportError("Deconvolution Error: the amplitude-of-tau file %s has no basis of component %s, which "
                             "the survey data holds.",
                             tables_.GetFileName().data(), name.data());
            return false;
        }
        const std::int32_t channels = bin_->GetNumberOfChannels(id);
        if (m->GetNCols() != channels) {
            kst::ReportError("Deconvolution Error: the amplitude-of-tau file %s has %d windows of component %s; the "
                             "survey data has %d channels.",
                             tables_.GetFileName().data(), m->GetNCols(), name.data(), channels);
            return false;
        }
        if (xFitFactory::MakeFitter(r->algorithm, id)) anyFitter = true;
    }
    if (!anyFitter) {
        kst::ReportError("Deconvolution Error: the fitting algorithm (%d) fits no component of the survey data. "
                         "Choose an algorithm in the Fitting Parameters.",
                         r->algorithm);
        return false;
    }
    return true;
}

// Comes after OpenAofTau, whose taus and basis type go into the layout. The output is opened as a
// replacement, so an existing AMP stays until CommitReplace in CloseAmpFile.
bool FitTau::OpenAmpFile() {
    if (!bin_) {
        kst::ReportError("FitTau: Attempt open AMP file when BIN file is closed.");
        return false;
    }
    amp_ = std::make_unique<xMAmp>();
    DetachFromApplication(amp_.get());
    amp_->DefineLayout(bin_->GetComponents(), taus_, ampMatrix_, ampMatrix_);
    amp_->CopyHeaderFrom(*bin_);
    amp_->SetApproximation(basisType_);
    amp_->SetPath(ProjectPath(RWCString(GetFitParams()->outputName)));
    if (!amp_->OpenForReplace()) {
        // With amp_ empty, neither the destructor nor CloseAmpFile tries to drop a replacement
        // that was not opened.
        amp_.reset();
        return false;
    }
    amp_->WriteHeader();
    return true;
}

// From the first assignment IsRunning() is true and DoCommand passes states to the factory.
// CreateFitters comes after all the settings.
bool FitTau::CreateFactory() {
    const xFitRecord& r = *GetFitParams();
    factory_ = std::make_unique<xFitFactory>(this);
    factory_->SetDescriptor(GetEMDescriptor());
    factory_->SetAofTau(tables_, r.normalization, r.conditioning);
    factory_->SetAlgorithm(r.algorithm);
    factory_->SetTolerance(r.tolerance);
    // The percentage becomes a fraction: 25 is passed as 0.25.
    factory_->SetPrimaryFieldTerm(r.primaryFit != 0, r.primaryPercent / 100.0f);
    factory_->SetErrorWeighting(GetFitContainer()->GetComponentMatrices(), r.weighting, r.weightingParameter);
    // The ratio of the first two taus raised to powerLaw: taus 1 and 2 with a power of 2 give
    // 0.25. With fewer than two taus, or a second tau of 0 that would divide by zero, it stays 1.
    float ratio = 1.0f;
    if (taus_.GetLength() >= 2 && taus_.GetData()[1] != 0.0f)
        ratio = static_cast<float>(std::pow(double(taus_.GetData()[0]) / taus_.GetData()[1], double(r.powerLaw)));
    // Three settings go in squared, so a smoothing of 3 is passed as 9 and the sign of a setting
    // has no effect.
    factory_->SetConstraints(r.smoothing * r.smoothing, ratio, r.forceToSurface * r.forceToSurface,
                             r.minLength * r.minLength);
    factory_->CreateFitters();
    return true;
}

// executing_ is tested first because a run also has stretches without a factory, before
// CreateFactory and after the reset. The close is then only noted; Done in Execute carries it out
// when the run's objects are gone.
void FitTau::LastWindowClosed() {
    if (executing_) {
        closeAfterRun_ = true;
        if (IsRunning()) factory_->SetState(xPrsFactory::Stop);
        return;
    }
    xSurveyPrs::LastWindowClosed();
}

xDeconvMonitorWin* FitTau::OpenMonitorWindow() {
    // A monitor left from an earlier run is used again. The factory is new for each run, so the
    // addresses below are set in both cases.
    auto* w = dynamic_cast<xDeconvMonitorWin*>(FindWindow(xDeconvMonitorWin::kWindowId));
    if (!w) {
        const xEMDesc* d = GetEMDescriptor();
        if (!d) return nullptr;
        const CRect frame(0, static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT)), 600, 400);
        if (d->IsFrequencyDomain()) {
            auto* fd = new xDeconvMonitorWinFD(this, frame, "Deconvolution");
            // Version 13 of the survey data gives 2 parts, version 14 gives 3.
            fd->SetPartCount(bin_->GetVersion() > 13 ? 3 : 2);
            w = fd;
        } else {
            w = new xDeconvMonitorWin(this, frame, "Deconvolution");
        }
        w->SetTitle("Deconvolution   <" + GetProjectName() + ">");
        w->SetWindowTitle(w->GetTitle());
        w->SetId(xDeconvMonitorWin::kWindowId);
    }
    w->SetPrimaryFieldFlag(primaryFlag_);
    w->SetData(&factory_->GetWorkMatrix());
    w->SetAmplitudes(&factory_->GetAmplitudes());
    w->SetLevelAddress(factory_->GetLevelPtr());
    w->SetFiducialAddress(factory_->GetCurrentFidPtr());
    w->SetErrorAddress(factory_->GetCurrentErrorPtr());
    w->SetAlgorithmAddress(factory_->GetAlgorithmPtr());
    w->SetRMSTable(&factory_->GetComponentErrors());
    std::vector<RWCString> names;
    xTRClasf components = bin_->GetComponents();
    components.UpdateCount();
    for (std::int32_t id = 100; components.NextComponent(id);) names.push_back(xTRClasf::ComponentName(id));
    w->SetComponentList(names, 0);
    // Choosing the first component asks to fit the record again; no record
    // has been fitted yet.
    factory_->ClearState(xPrsFactory::Repeat);
    w->BuildViews();
    w->Show();
    w->Invalidate();
    return w;
}

void FitTau::Execute(int) {
    if (!executionAllowed_ || !bin_ || !IsDataReady() || IsRunning()) return;
    // Cleared before the checks below, so a run they refuse does not keep the result of the run
    // before.
    completed_ = false;
    // A value the fitting cannot take ends the run before anything is
    // written, naming it.
    const RWCString problem = GetFitParams()->Problem();
    if (!problem.isNull()) {
        kst::ReportError("Deconvolution Error: %s. Correct it in the Fitting Parameters.", problem.data());
        return;
    }
    executing_ = true;
    // Declared before the descriptor and lock guards and so destroyed after them: the base's
    // LastWindowClosed runs once both are gone. The close flag is cleared even when a window has
    // been opened meanwhile, and in that case the process stays.
    struct Done {
        FitTau& p;
        ~Done() {
            p.executing_ = false;
            if (std::exchange(p.closeAfterRun_, false) && p.GetNumWindows() == 0) p.xSurveyPrs::LastWindowClosed();
        }
    } done{*this};
    if (!OpenEMDescriptor()) return;
    // Stands after the successful open, so later returns release the descriptor, but a failed open
    // does not.
    struct Release {
        ~Release() { ReleaseEMDescriptor(); }
    } release;
    // The project's lock for the whole run: a run of another program on
    // the same project is waited for, or this one writes nothing.
    xProjectLock lock;
    if (!lock.Take("Deconvolution")) return;
    // The order matters: the check needs the loaded tables, and the AMP is opened only when both
    // steps have passed.
    if (!OpenAofTau() || !CheckTablesAgainstSurvey() || !OpenAmpFile()) return;
    CreateFactory();
    reconstruction_ = 0;

    xDeconvMonitorWin* monitor = GetFitParams()->showDisplay ? OpenMonitorWindow() : nullptr;
    // The monitor shows every record's fit as it is made: one thread then.
    factory_->SetWorkersAllowed(monitor == nullptr);
    // The map's Exec and Edit wait for the run's end; the map then shows
    // the run instead of the progress dialog.
    const bool onMap = MapControls(false);
    if (monitor) {
        if (CView* edit = monitor->FindControl(kEditParametersCmd2)) edit->Disable();
        monitor->SetProcessRunning(1);
    } else if (!onMap) {
        ShowProgress("Deconvolving");
        if (xPrsProgressDlg* p = GetProgressDlg()) {
            p->SetFactory(factory_.get());
            p->SetItemCaption("Line:");
        }
    }
    std::int32_t total = CountSelectedRecords();
    SendToWindows(kProgressRangeCmd, &total);

    SetRunningProcessName(GetProcessDir());
    // A second Exec on the same data has to start from the first line again.
    bin_->Rewind();
    xMLine input(bin_);
    xMLine output(amp_.get());
    bool ok = true;
    bool writeFailed = false;
    while (ok && bin_->ReadNextLine(input)) {
        const RWCString number = input.GetLineNumberText();
        SetProgressItem(number);
        if (!IsLineSelected(input.GetLineNumber())) continue;
        // Both windows are looked up again for each line, so a window closed during the run is not
        // written to.
        if (auto* m = dynamic_cast<xDeconvMonitorWin*>(FindWindow(xDeconvMonitorWin::kWindowId)))
            m->SetStatusInfo("Line: " + number);
        if (auto* map = dynamic_cast<xPrintPreviewGraphWin*>(FindWindow(kSurveyMapWindowId)))
            map->SetStatusInfo("Line: " + number);
        ok = factory_->ProcessLine(input, output);
        // A failed write sets Stop, so the end of the run treats it as a stopped one; writeFailed
        // keeps it apart from a stop by the user, which still gets a report.
        if (!amp_->IsGood()) {
            factory_->SetState(xPrsFactory::Stop);
            ok = false;
            writeFailed = true;
        }
    }
    // The workers' run for a line read ahead ends before the files change.
    factory_->EndLines();
    xFitParams::SetLastCumulativeError(factory_->GetWorkMatrix());
    factory_->DeleteFitters();
    const bool stopped = factory_->IsSet(xPrsFactory::Stop);
    const std::string reportLines = factory_->GetReportLines();
    if (stopped) {
        // Only the file of this run is dropped: one from an earlier run
        // stays, and the message says so.
        const bool previous = amp_ && amp_->FileExists();
        kst::ReportMessage("%s", previous ? "The process is not completed. Current amplitude file will be deleted! "
                                            "The previous amplitude file is kept."
                                          : "The process is not completed. Current amplitude file will be deleted!");
    }
    std::int32_t one = 1;
    SendToWindows(kProgressRangeCmd, &one);
    CloseProgress();
    if (auto* map = dynamic_cast<xPrintPreviewGraphWin*>(FindWindow(kSurveyMapWindowId))) map->SetStatusInfo("Done");
    // After a whole run the monitor stays with the last record until the
    // user closes it (the chain waits for it meanwhile); a stopped run
    // takes it away.
    if (auto* m = dynamic_cast<xDeconvMonitorWin*>(FindWindow(xDeconvMonitorWin::kWindowId))) {
        if (!stopped) m->RunEnded();
        else m->Close();
    }
    // The monitor was given addresses inside the factory, so it is told of the end before this.
    // From here IsRunning() is false while executing_ is still set.
    factory_.reset();
    reconstruction_ = 0;
    CloseAmpFile(stopped, writeFailed, reportLines);
    if (completed_) SaveAmpAsASCII();
    // No return lies between MapControls(false) and this call; one added there would leave the
    // buttons disabled.
    MapControls(true);
    SetRunningProcessName("");
}

// The result tells Execute whether the map is there to show the run. A button the map lacks is
// skipped.
bool FitTau::MapControls(bool on) {
    auto* map = dynamic_cast<xPrintPreviewGraphWin*>(FindWindow(kSurveyMapWindowId));
    if (!map) return false;
    for (long id : {kRunButtonId, kEditParametersCmd2})
        if (CView* c = map->FindControl(id)) c->SetEnabled(on ? TRUE : FALSE, TRUE);
    return true;
}

// Three outcomes are possible: a whole run commits the AMP and then the report, a stop by the user
// commits the report alone, and a failed write commits neither.
void FitTau::CloseAmpFile(bool stopped, bool writeFailed, const std::string& reportLines) {
    if (!amp_) return;
    // The new AMP is finished (its background calculated into it) before
    // it replaces the old one, and the report goes with it: both are
    // finished first and renamed one after the other, the small report
    // last. A stopped run drops the new AMP and keeps the old one; the
    // report of the records fitted before a Stop is written all the same,
    // but not when the run stopped because the AMP could not be written,
    // nor when the new AMP does not replace the old one.
    bool ready = false;
    if (stopped) {
        // The replacement's own check names the file and the reason.
        if (writeFailed && amp_->PrepareCommit())
            kst::ReportError("%s: the file could not be written.", amp_->GetFileName().data());
        amp_->AbandonReplace();
    } else {
        // Written before the background step, since CalculateBackground reads the header back.
        amp_->WriteHeader();
        ready = CalculateBackground(*amp_) && amp_->PrepareCommit();
    }
    const bool withReport = stopped ? !writeFailed : ready;
    xDoc report;
    DetachFromApplication(&report);
    report.SetBinary(0);
    report.SetPath(ProjectPath(kReportName));
    bool reportReady = withReport && report.OpenForReplace();
    if (reportReady) {
        // Needs the descriptor still open, which the Release guard in Execute ensures.
        const std::string text = xFitFactory::FitAverageHeader(*bin_, *GetEMDescriptor()) + reportLines;
        report.WriteBytes(text.data(), text.size());
        reportReady = report.PrepareCommit();
    }
    if (ready) completed_ = amp_->CommitReplace();
    // If the AMP's commit fails, completed_ is false and the report is dropped too, so the old
    // pair stays together.
    if (reportReady && (stopped || completed_)) report.CommitReplace();
    else report.AbandonReplace();
    amp_.reset();
}

// True also means that there was nothing to do: no background wanted, or a header that cannot be
// read back, which gives just a warning. The AMP can then still be committed.
bool FitTau::CalculateBackground(xMAmp& file) {
    const xFitRecord* r = GetFitParams();
    if (!r || !r->background) return true;
    // Records still in the buffer have to reach the file before it is read back.
    file.Flush();
    file.Rewind();
    if (!file.ReadHeader()) {
        kst::ReportWarning("%s", kNoAmp);
        return true;
    }
    xBackgroundEstimator estimator(3, 5);
    ShowProgress("Calculating background...");
    xPrsProgressDlg* dialog = GetProgressDlg();
    if (dialog) {
        std::int64_t channels = 0;
        for (std::int32_t id = 101; id <= 109; ++id)
            if (file.HasComponent(id)) channels += file.GetNumberOfChannels(id);
        // With orders adding up to 8, 1000 records and 40 channels, 8 * 1000 * 0.5 * 40 / 100
        // gives a range of 1600.
        const double range = (estimator.GetFirstOrder() + estimator.GetSecondOrder()) *
                             double(file.GetNumberOfRecords()) * 0.5 * double(channels) / 100.0;
        dialog->SetRange(0, static_cast<std::int32_t>(range));
        dialog->SetItemCaption("Line:");
        // The two are linked both ways, and estimator is a local, so both links have to be undone
        // before the return.
        dialog->AddDependent(&estimator);
        estimator.AddDependent(dialog);
    }
    bool ok = true;
    xBufMLine line(&file);
    file.Rewind();
    while (file.ReadNextLine(line)) {
        SetProgressItem(line.GetLineNumberText());
        for (std::int32_t id = 101; id <= 109; ++id)
            if (file.HasComponent(id)) estimator.Calculate(line, id);
        line.Flush();
        if (!file.IsGood()) {
            kst::ReportError("Deconvolution Error: the background of line %d could not be written to %s.",
                             line.GetLineNumber(), file.GetFileName().data());
            ok = false;
            break;
        }
        // A stop by the user leaves ok true: the lines done so far keep their background and the
        // AMP can still be committed.
        if (estimator.GetStatus() == xBackgroundEstimator::UserStop) break;
    }
    if ((dialog = GetProgressDlg())) {
        dialog->RemoveDependent(&estimator);
        estimator.RemoveDependent(dialog);
    }
    CloseProgress();
    file.Flush();
    return ok && file.IsGood();
}

// Works on the committed file through an object of its own, since CloseAmpFile has reset amp_. A
// failure here gives a warning and leaves completed_ as it is.
void FitTau::SaveAmpAsASCII() {
    const xFitRecord* r = GetFitParams();
    if (!r || !r->saveAscii) return;
    xMAmp file;
    DetachFromApplication(&file);
    file.SetPath(ProjectPath(RWCString(r->outputName)));
    if (!file.FileExists() || !file.OpenForInput() || !file.ReadHeader()) {
        kst::ReportWarning("%s", kNoAmp);
        return;
    }
    // The pattern of the export is the project's: <project>_AMP.AFF.
    file.SetPatternFile(ProjectPath(GetProjectName() + "_" + file.GetFileType() + ".AFF"));
    file.DumpInASCII(0, RWCString());
    file.Close();
}

BOOLEAN FitTau::DoCommand(long command, void* data) {
    switch (command) {
    case kCloseCmd:
    case kQuitCmd:
        // While the fitting runs, a close just asks the factory to stop and is then used up; the
        // command has to come again to close.
        if (IsRunning()) {
            factory_->SetState(xPrsFactory::Stop);
            return TRUE;
        }
        return xSurveyPrs::DoCommand(command, data);
    case kExecSelectedCmd: {
        if (!AnyLineSelected()) {
            xvt_dm_post_message("No lines have been selected.");
            return TRUE;
        }
        executionAllowed_ = true;
        Execute(1);
        return TRUE;
    }
    case kMonitorFittedNotice: SendToWindows(kMonitorFittedCmd, data); return TRUE;
    case kRecordDoneNotice: SendToWindows(kRecordDoneCmd, data); return TRUE;
    case kStopRequestCmd:
        if (IsRunning()) factory_->SetState(xPrsFactory::Stop);
        return TRUE;
    case kStepForwardCmd:
        if (IsRunning()) factory_->SetState(xPrsFactory::StepForward);
        return TRUE;
    case kStepBackCmd:
        if (IsRunning()) factory_->SetState(xPrsFactory::StepBack);
        return TRUE;
    case kPauseCmd:
    case kPauseCmd2:
        // Works as a toggle: a paused run goes on, another one pauses.
        if (IsRunning()) factory_->SetState(factory_->IsSet(xPrsFactory::Pause) ? xPrsFactory::Run : xPrsFactory::Pause);
        return TRUE;
    case kMonitorComponentCmd:
        if (IsRunning() && data) {
            const RWCString name = *static_cast<RWCString*>(data);
            xFitParams::SetLastErrorName(name);
            factory_->SetMonitorComponent(xTRClasf::ComponentId(name));
            // Repeat comes last, so the record is fitted again with the new component already set.
            factory_->SetState(xPrsFactory::Repeat);
        }
        return TRUE;
    case kReconstructionCmd:
        if (data) reconstruction_ = *static_cast<std::int32_t*>(data);
        return TRUE;
    case NULLcmd:
    case kMonitorFittedCmd:
    case 30018:
    case kRecordDoneCmd: return TRUE;
    default: return xSurveyPrs::DoCommand(command, data);
    }
}
