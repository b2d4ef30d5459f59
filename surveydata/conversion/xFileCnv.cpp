#include "surveydata/conversion/xFileCnv.h"

#include "core/PathHelpers.h"
#include "core/xReport.h"
#include "powerpp/window.h"
#include "rw/filepath.h"
#include "shell/xPrsCont.h"
#include "shell/project/xProject.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "shell/survey/xSurveyInfo.h"
#include "shell/xPrsProgressDlg.h"
#include "surveydata/conversion/engine/xASCII2BinFactory.h"
#include "surveydata/conversion/engine/xCnvChecker.h"
#include "surveydata/conversion/xFileDialog.h"
#include "surveydata/xMData.h"
#include "surveydata/xSplineMLine.h"
#include "sysdesc/xEMDesc.h"
#include "ui/xNoteWin.h"
#include "ui/xSimpleTextEditor.h"
#include "graphs/xPrintPreviewGraphWin.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"

#include <filesystem>
#include <system_error>

xFileCnv::xFileCnv(CApplication* app, long id) : xSurveyPrs(app, id) {
    SetProcessDir("ASCII->BIN/");
    SetStatus(4);
    TakeParameters(new xCnvParams);   // loads the record from the project's parameter file
    descriptorOpen_ = OpenEMDescriptor();
    frequencyDomain_ = descriptorOpen_ && IsEMDescriptorFrequencyDomain();
}

xFileCnv::~xFileCnv() {
    if (descriptorOpen_) ReleaseEMDescriptor();
}

xCnvParamsData* xFileCnv::GetParams() {
    if (!GetParameters()) {
        TakeParameters(new xCnvParams);
        if (!GetParameters()) {
            kst::ReportError("%s", "xFileCnv: Error 1");
            return nullptr;
        }
        GetParameters()->LoadParameters("", &GetParDirectory());
    }
    return GetCnvParams()->GetParams();
}

RWCString xFileCnv::ProjectFileName(const char* extension) const {
    return GetProject().GetName() + GetFileNameInfix() + extension;
}

RWCString xFileCnv::ProjectFile(const char* extension) const {
    return MakePath(&GetProject().GetDirectory(), ProjectFileName(extension));
}

void xFileCnv::SetFileList(const std::vector<RWCString>& paths) { files_ = paths; }

std::int64_t xFileCnv::GetInputSize() const {
    std::int64_t total = 0;
    if (!files_) return 0;
    for (const RWCString& path : *files_) {
        std::error_code ec;
        auto n = std::filesystem::file_size(kst::ResolvePath(path.data()), ec);
        if (!ec) total += static_cast<std::int64_t>(n);
    }
    return total;
}

// --- choosing files ---------------------------------------------------------------

void xFileCnv::SelectInput(const RWCString&) {
    std::vector<RWCString> chosen;
    auto* dialog = new xFileDialog(this);
    const xEMDesc* desc = GetEMDescriptor();
    dialog->SetFilter(desc && desc->GetFormat().IsGeosoft() ? "*.xyz" : "*.asc");
    xvt_fsys_save_dir();
    xvt_fsys_set_dir(&GetProject().GetDirectory());
    dialog->SelectFiles(&chosen);
    xvt_fsys_restore_dir();
    files_ = chosen;
    if (xCnvParams* params = GetCnvParams(); params && !chosen.empty()) {
        params->SetFileList(chosen);
        if (xPrsCont::Display* display = xPrsCont::GetDisplay()) display->Show(*params);
    }
}

// --- the run ----------------------------------------------------------------------

void xFileCnv::Execute(int) {
    SetStatus(2);
    completed_ = false;
    const bool noFiles = !files_ || files_->empty();
    if (!noFiles) {
        // A check limit the checks cannot take ends the run before anything
        // is written, naming it.
        if (const xCnvParamsData* p = GetParams()) {
            const RWCString problem = p->Problem();
            if (!problem.isNull()) {
                kst::ReportError("ASCII->BIN: %s; nothing is converted. Correct it in the parameters.", problem.data());
                SetStatus(1);
                return;
            }
        }
        if (!descriptorOpen_ || !GetEMDescriptor()) {
            SetStatus(1);
            return;
        }
        // The project's lock for the whole run: a run of another program
        // on the same project is waited for, or this one writes nothing.
        xProjectLock lock;
        if (!lock.Take("ASCII->Binary")) {
            SetStatus(1);
            return;
        }
        SetRunningProcessName(GetProcessDir());
        if (CreateBinFile()) {
            Convert();
            if (completed_) completed_ = FinishOutput();
            CloseOutput();
            if (completed_) SetStatus(4);
        } else {
            // The previous survey stays as it was; nothing is smoothed.
            SetStatus(1);
        }
        SetRunningProcessName("");
    }
    if (!IsStopRequested()) ShowResults(noFiles);
}

bool xFileCnv::CreateBinFile() {
    bin_ = std::make_unique<xMData>();
    DetachFromApplication(bin_.get());
    bin_->SetPath(ProjectFile(".BIN"));
    // The new file is written beside the old one and replaces it only when
    // the conversion is complete; OpenForReplace reports a failure.
    if (bin_->OpenForReplace()) return true;
    bin_.reset();
    return false;
}

bool xFileCnv::ShowProgressFor(std::int64_t total, const RWCString& caption) {
    ShowProgress("ASCII->Binary");
    xPrsProgressDlg* progress = GetProgressDlg();
    if (!progress) return false;
    progress->SetItemCaption(caption);
    const int shift = xASCII2BinFactory::ProgressShift(total);
    progress->SetRange(0, static_cast<std::int32_t>(total >> shift));
    return true;
}

bool xFileCnv::SetUpChecks() {
    xCnvParamsData* p = GetParams();
    if (!p) return false;
    checker_ = std::make_unique<xCnvChecker>();
    checker_->SetChecks((p->checkX ? xCnvChecker::kX : 0) | (p->checkY ? xCnvChecker::kY : 0) |
                        (p->checkAltitude ? xCnvChecker::kAltitude : 0) | (p->checkFID ? xCnvChecker::kFID : 0));
    // The problem log lies in the project folder, whatever folder is current.
    checker_->SetLogPath(kst::ResolvePath(ProjectFile(".err").data()));
    const std::int32_t modes[] = {xCnvChecker::kScreen, xCnvChecker::kFile, xCnvChecker::kScreen | xCnvChecker::kFile};
    checker_->SetReportMode(p->destination >= 0 && p->destination <= 2 ? modes[p->destination] : 0);
    checker_->SetDefaultLimits(bin_ ? bin_->xMFile::GetRecordLength() : 16);
    checker_->SetLimit(xCnvChecker::kX, p->limitX);
    checker_->SetLimit(xCnvChecker::kY, p->limitY);
    checker_->SetLimit(xCnvChecker::kAltitude, p->limitAltitude);
    checker_->SetLimit(xCnvChecker::kFID, p->limitFID);
    return true;
}

void xFileCnv::Convert() {
    const std::int64_t total = GetInputSize();
    if (!ShowProgressFor(total, "Converting:")) kst::ReportError("%s", "ASCII->BIN: progress bar turned off");
    if (!SetUpChecks()) kst::ReportError("%s", "ASCII->BIN: testing turned off");
    auto factory = std::make_unique<xASCII2BinFactory>(this);
    factory_ = factory.get();
    if (xPrsProgressDlg* progress = GetProgressDlg()) progress->SetFactory(factory_);
    factory->SetChecker(checker_.get());
    factory->SetOutput(bin_.get());
    factory->SetDescriptor(GetEMDescriptor());
    factory->SetFileList(*files_);
    factory->SetFileType(xFileDialog::GetFileType(), xFileDialog::GetFileTypeName());
    factory->SetProgressShift(xASCII2BinFactory::ProgressShift(total));
    factory->SetAskBadValue([](const std::string& text, short* skipAll) {
        return static_cast<int>(ShowNoteSkipAll(text.c_str(), skipAll, "Terminate", "Text Editor", "Skip record"));
    });
    // "Text Editor": the "ASCII Editor" on the file, from the record's start
    // to the value that could not be read; the record is then read again.
    factory->SetTextEditor([](const std::string& path, std::int64_t from, std::int64_t to) {
        xDoc file;
        DetachFromApplication(&file);
        file.SetBinary(0);
        file.SetPath(path.c_str());
        if (!file.OpenForInput()) return;
        auto* editor = new xSimpleTextEditor(&file);
        long start = static_cast<long>(from), end = static_cast<long>(to);
        editor->SetRange(start, end);
        editor->DoModal();
    });
    // A stop request (the progress window's Stop) reaches the factory
    // through DoCommand while it runs.
    factory->ConvertFiles();
    if (factory->IsSet(xPrsFactory::Stop)) SetStatus(1);
    completed_ = factory->IsComplete();
    checker_.reset();   // tells the user when the log holds problems
    if (xPrsProgressDlg* progress = GetProgressDlg()) progress->SetFactory(nullptr);
    CloseProgress();
    xFileDialog::ReleaseLists();
    factory_ = nullptr;
}

bool xFileCnv::FinishOutput() {
    // Every file of the run is finished beside the old one first (the BIN
    // smoothed, its residuals in the NDF, the survey database rebuilt);
    // only then are they renamed over the old ones, one after another, the
    // small database last. A kill leaves each file old or new, and never a
    // new BIN beside an old NDF written before the renames began.
    xCnvParamsData* p = GetParams();
    const bool smoothing = p && p->smoothingGrade != 0;
    xMData ndf;
    DetachFromApplication(&ndf);
    ndf.SetPath(ProjectFile(".NDF"));
    bin_->Flush();
    if (smoothing && !SmoothLines(ndf)) {
        SetStatus(1);
        return false;
    }
    HoldSurveyDatabaseCommit(true);
    RegisterSurvey();
    // A registration that stopped part way leaves the new database open.
    bool finished = !IsSurveyDatabaseOpen() || CloseSurveyDatabase();
    HoldSurveyDatabaseCommit(false);
    finished = finished && bin_->PrepareCommit() && (!ndf.IsReplacing() || ndf.PrepareCommit());
    if (!finished) {
        AbandonSurveyDatabase();
        SetStatus(1);
        return false;
    }
    bool ok = bin_->CommitReplace();
    if (ndf.IsReplacing()) {
        ok = ndf.CommitReplace() && ok;
    } else {
        // An NDF of an earlier BIN no longer belongs to the new one.
        std::error_code ec;
        std::filesystem::remove(kst::ResolvePath(ProjectFile(".NDF").data()), ec);
    }
    ok = CommitSurveyDatabase() && ok;
    if (!ok) SetStatus(1);
    return ok;
}

void xFileCnv::CloseOutput() {
    if (!bin_) return;
    bin_->AbandonReplace();   // a replacement not committed
    bin_->Close();
    bin_.reset();
    CloseNdfFile();
}

bool xFileCnv::SmoothLines(xMData& ndf) {
    xCnvParamsData* p = GetParams();
    xMData& bin = *bin_;
    bin.Rewind();
    if (!bin.ReadHeader()) return true;
    xSplineMLine line(&bin);
    line.SetSmoothingMode(p->smoothingGrade);
    ShowProgressFor(bin.GetNumberOfRecords(), "Smoothing:");
    const bool writing = ndf.OpenForReplace();
    if (writing) {
        ndf.SetUpFrom(bin);
        ndf.CopyHeaderFrom(bin);
        ndf.ResetRanges();
        ndf.WriteHeader();
    }
    bin.Rewind();
    bool stopped = false;
    while (bin.ReadNextLine(line)) {
        if (IsStopRequested()) {
            stopped = true;
            break;
        }
        SetProgressItem("LINE  " + line.GetLineNumberText());
        if (!writing) {
            line.SmoothAll();
            continue;
        }
        xBufMLine residual(&ndf);
        residual.Create(ndf.SeekToEnd(), bin.xMFile::GetRecordLength(), 0, 0);
        residual.SetLineNumber(line.GetLineNumber());
        residual.SetState(1);
        line.GetSpline().AddDependent(&residual);
        line.SmoothAll();
        line.GetSpline().RemoveDependent(&residual);
        residual.Flush();
        ndf.UpdateRanges(residual);
    }
    CloseProgress();
    if (stopped) {
        ndf.AbandonReplace();
        return false;
    }
    if (writing) {
        ndf.WriteHeader();
        ndf.Flush();
    }
    bin.Flush();
    return true;
}

void xFileCnv::RegisterSurvey() {
    // The new BIN, not yet in place, under its own name.
    xGSurveyDispatcher* dispatcher = GetDispatcher();
    if (!dispatcher || !bin_) return;
    bin_->Rewind();
    if (!bin_->ReadHeader()) return;
    dispatcher->ClearLists();
    dispatcher->RegisterSurveyInfo(*bin_);
    bin_->Flush();
}

void xFileCnv::ShowResults(bool noFiles) {
    xCnvParamsData* p = GetParams();
    if (!p || !p->showDisplay) return;
    // One name for the file written and the file looked for.
    if (!FileExistsInProject(ProjectFileName(".BIN"))) {
        kst::ReportError("PROCESS: ASCII->Binary Conversion\nWARNING: File \"%s.BIN\" does not exist. ",
                         GetProject().GetName().data());
        return;
    }
    if (!noFiles || xvt_dm_post_ask("Yes", "No", nullptr,
                                    "There were no ASCII files selected, but there is binary file created before. "
                                    "Do you want to draw this file?") == 0)
        DrawBinFile();
}

long xFileCnv::EditParameters(int, int) {
    xCnvParams* params = GetCnvParams();
    if (!params) return 0;
    params->SetChecksEditable(false);
    const std::int32_t answer = params->EditParameters(0);
    params->SetChecksEditable(true);
    const std::int32_t word = answer & 0x3FFFFFFF;
    if (answer == 0 || answer == -1 || word == 0x3FFFFFFF) return answer;
    // A changed selection or scale draws the lines again (once there are
    // lines to draw); other changes reach the open windows.
    if (!(word & 2) || (word & 0x80)) {
        if (GetSurveyData()) DoCommand(kGraphRunCmd, nullptr);
    } else {
        SendToWindows(38, nullptr);
    }
    return answer;
}
