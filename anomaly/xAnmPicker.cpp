/*
 * Runs anomaly picking on a survey, from the parameter record and its dialog to the windows, the
 * anomaly list and the report. The survey process loads the AMP data, restores the saved list and
 * places its symbols; the picker adds an RL file made from that data and picks line by line,
 * loading the line's profile, running a factory on it and showing the result. Both work with one
 * anomaly list and one type mask, which windows receive by command. Events may be handled in the
 * middle of the work, so windows are looked up again by id, and closing the process is held back
 * until a running pick has returned.
 */
#include "anomaly/xAnmPicker.h"

#include "anomaly/engine/xAnmFamily.h"
#include "anomaly/sign/xAnmSign.h"
#include "anomaly/xAnmDescView.h"
#include "anomaly/xAnmListWin.h"
#include "anomaly/xDlgSearch.h"
#include "anomaly/xRLProfileWin.h"
#include "core/xDoc.h"
#include "powerpp/button.h"
#include "powerpp/document.h"
#include "surveydata/windows/xStatTextWin.h"
#include "surveydata/xMLine.h"
#include "ui/FileDialog.h"
#include "ui/xLayoutView.h"
#include "ui/xNumTable.h"
#include "xvt/xvt_win.h"
#include "core/PathHelpers.h"
#include "xvt/xvt_fsys.h"
#include "core/xReport.h"
#include "powerpp/application.h"
#include "shell/project/xProject.h"
#include "shell/xPrsProgressDlg.h"
#include "surveydata/xMAmp.h"

#include <ctime>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace {
RWCString Number(float v) { return kst::Format("%g", static_cast<double>(v)).c_str(); }
constexpr long kPickingCmd = 1213;
constexpr long kPickCmd = 670;
constexpr long kPickLineCmd = 631;
constexpr long kClearAnomaliesCmd = 642;
constexpr long kBlinkCmd = 652;
constexpr long kRefreshRLCmd = 664;
constexpr long kAnomaliesChangedCmd = 636;
constexpr long kStatisticsWindowId = 603;
constexpr long kRedrawCmd = 38;
constexpr long kMapPickButtonId = 606;
constexpr std::int32_t kUserDefined = 0x10000;
// Whether the statistics window is to be shown (one flag for the program).
bool gStatisticsShown = false;
} // namespace

// --- the container -------------------------------------------------------------------

xAPCont::xAPCont(std::int32_t id) : xPrsCont(id | kCommonVersion3) {
    auto* record = new xAPParams;
    SetRecord(record);
    SetDefaults(*record);
    SetTitle("Anomaly Picker");
    SetInputFilter("*.AMP");
    SetOutputFilter("*.ANM");
}

void xAPCont::SetDefaults(xAPParams& params) {
    SetDefaultSelection(&params);
    const RWCString par = GetParFileName();
    // Runs after the default selection, so the name taken from the parameter file replaces the
    // default output name.
    if (!par.isNull()) params.outputName = GetFileBaseName(par) + ".ANM";
    // Assigns the xAPValues part of the record alone; the file names set above belong to the rest
    // and stay.
    static_cast<xAPValues&>(params) = xAPValues();
    SetDisplayOptions(1);
}

void xAPCont::WriteRecord() {
    xAPParams* p = GetParams();
    if (!p) return;
    xPrsCont::WriteRecord();
    // The three fields follow the common part in this order, 4 bytes each. ReadRecord must read
    // them in the same order and GetRecordSize must count them.
    WriteRaw(&p->mask, 4);
    WriteRaw(&p->averaging, 4);
    WriteRaw(&p->threshold, 4);
}

void xAPCont::ReadRecord() {
    xAPParams* p = GetParams();
    if (!p) return;
    xPrsCont::ReadRecord();
    // What a record does not hold reads as 0.
    if (!ReadRaw(&p->mask, 4)) p->mask = 0;
    if (!ReadRaw(&p->averaging, 4)) p->averaging = 0.0f;
    if (!ReadRaw(&p->threshold, 4)) p->threshold = 0.0f;
}

// The 12 stands for mask, averaging and threshold at 4 bytes each; a new field changes this number
// together with WriteRecord and ReadRecord.
std::int32_t xAPCont::GetRecordSize() { return GetParams() ? xPrsCont::GetRecordSize() + 12 : 0; }

std::int32_t xAPCont::EditParameters(std::int32_t startPlane) {
    xAPParams* r = GetParams();
    if (!r) return 0;
    SetInputFilter("*.AMP");
    SetOutputFilter("*.ANM");
    CApplication* app = CApplication::GetApplication();
    auto* dialog = new xDlgSearch(app ? app->GetTaskDocument() : nullptr, CRect(0, 0, 634, 458), GetTitle());
    SetUpFileSelection(dialog);
    xAnmFamily& family = TheAnmFamily();
    // The boxes read the mask as the process picks with it.
    const std::int32_t picked = ProcessMask(r->mask, family.GetFamily());
    const std::vector<NCheckBox*>& shapeBoxes = dialog->GetShapeBoxes();
    const std::vector<NCheckBox*>& rangeBoxes = dialog->GetTimeRangeBoxes();
    // The dialog is bound to the addresses of these elements, so the vectors get their full size
    // here and must not grow while it runs.
    std::vector<std::int16_t> shapes(shapeBoxes.size()), ranges(rangeBoxes.size());
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        shapes[k] = family.Matches(picked, family.ShapeCode(static_cast<std::int32_t>(k))) ? 1 : 0;
        dialog->BindCheck(&shapes[k], shapeBoxes[k]);
    }
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        ranges[k] = (picked & family.TimeRangeCode(static_cast<std::int32_t>(k))) ? 1 : 0;
        dialog->BindCheck(&ranges[k], rangeBoxes[k]);
    }
    // Averaging and threshold are bound to the record itself, unlike the boxes, whose values go
    // through the local vectors and reach the mask after the dialog.
    dialog->BindFloat(&r->averaging, dialog->GetAveragingField(), "%6.1f");
    dialog->BindFloat(&r->threshold, dialog->GetThresholdField(), "%4.1f");
    dialog->SetLayout(CPoint(10, 115), CPoint(150, 5));
    dialog->RunModal(&r->dialogResult, startPlane < 0 ? 0 : startPlane);
    if (r->dialogResult != -1) {
        // The mask is built anew from the boxes, so nothing of the old one survives; with every
        // box off it is 0.
        std::int32_t mask = 0;
        for (std::size_t k = 0; k < shapes.size(); ++k)
            if (shapes[k]) mask |= family.ShapeCode(static_cast<std::int32_t>(k));
        for (std::size_t k = 0; k < ranges.size(); ++k)
            if (ranges[k]) mask |= family.TimeRangeCode(static_cast<std::int32_t>(k));
        r->mask = mask;
    }
    if (r->dialogResult != 0)
        if (Display* display = GetDisplay()) display->Show(*this);
    // The added high bits leave the low byte, which the caller tests, as it is: 0 becomes
    // 0xC0000000 with a low byte of 0, 2 becomes 0xC0000002, and -1 stays -1 because its bits are
    // all set.
    return r->dialogResult | static_cast<std::int32_t>(0xC0000000u);
}

std::vector<xParameterRow> xAPCont::GetParameterRows() const {
    std::vector<xParameterRow> rows;
    const xAPParams* r = GetParams();
    if (!r) return rows;
    rows.push_back({GetTitle(), "", true});
    xAnmFamily& family = TheAnmFamily();
    // The same conversion as in the dialog, so the listed "On" and "Off" agree with the boxes.
    const std::int32_t picked = ProcessMask(r->mask, family.GetFamily());
    rows.push_back({"Shape Selection :", "", true});
    for (std::int32_t k = 0; k < family.GetNumberOfShapes(); ++k) {
        const std::int32_t s = family.ShapeCode(k);
        rows.push_back({AnomalyTypeName(s) + ":", family.Matches(picked, s) ? "On" : "Off", false});
    }
    rows.push_back({"RL Selection :", "", true});
    for (std::int32_t k = 0; k < family.GetNumberOfTimeRanges(); ++k) {
        const std::int32_t t = family.TimeRangeCode(k);
        rows.push_back({AnomalyTypeName(t) + ":", (picked & t) ? "On" : "Off", false});
    }
    rows.push_back({"Amplitude treshold(%):", Number(r->threshold), false});
    rows.push_back({"Avaraging (m):", Number(r->averaging), false});
    return rows;
}

// --- the survey-map picking process ------------------------------------------------------

xAPPrs::xAPPrs(CApplication* app, long id) : xSurveyPrs(app, id) { list_.SetClient(&GetCounters()); }

xAPPrs::~xAPPrs() {
    // Saves and empties the list while the counters are still its client; they are detached
    // afterwards.
    ClearAnomalies();
    list_.SetClient(nullptr);
}

xAPParams* xAPPrs::GetAPParams() const {
    auto* c = dynamic_cast<xAPCont*>(GetParameters());
    return c ? c->GetParams() : nullptr;
}

void xAPPrs::UpdateMask() {
    if (xAPParams* p = GetAPParams()) mask_ = ProcessMask(p->mask, TheAnmFamily().GetFamily());
}

bool xAPPrs::IsReady() { return CheckInputFiles("*.AMP", "Anomalies"); }

void xAPPrs::Execute(int) {
    // The order matters. The mask comes first because the window builds its legend from it, the
    // data comes before the restore because the list file is read with the data's file name, and
    // the symbols come last because they need both the window and the list.
    UpdateMask();
    BuildWindow();
    xAPParams* p = GetAPParams();
    auto* amp = new xMAmp;
    // The object is freed here if the file does not open or is not accepted; once accepted, it is
    // marked as owned by the process.
    if (p && OpenInputFile(amp, p->inputEntry, "Open AMP file", false) && SetSurveyData(amp))
        SetOwnsData(true);
    else
        delete amp;
    RestoreAnomalyList();
    PlaceAnomaliesOnLines();
}

bool xAPPrs::SetSurveyData(xMData* data) {
    if (data) list_.SetName(data->GetFileName());
    return xSurveyPrs::SetSurveyData(data);
}

RWCString xAPPrs::GetAnomalyFilePath() const {
    xAPParams* p = GetAPParams();
    RWCString name = p ? RWCString(p->outputName) : RWCString();
    // Without an output name the project's name is used, so project "demo" gives "demo.ANM" in the
    // project's folder. If the folder cannot be turned into text, the bare name is returned.
    if (name.isNull()) name = GetProject().GetName() + ".ANM";
    char folder[1025] = {};
    if (!xvt_fsys_convert_dir_to_str(&GetProject().GetDirectory(), folder, sizeof folder)) return name;
    return (std::filesystem::path(folder) / name.data()).string().c_str();
}

void xAPPrs::RestoreAnomalyList() {
    RWCString dataName;
    if (GetSurveyData()) dataName = GetSurveyData()->GetFileName();
    file_.Restore(GetAnomalyFilePath().data(), list_, GetSurveyData() ? &dataName : nullptr);
}

void xAPPrs::SaveAnomalyList() { file_.Save(GetAnomalyFilePath().data(), list_); }

void xAPPrs::ClearAnomalies() {
    // Saved before the list is emptied; the other way round the file would be overwritten with an
    // empty list.
    SaveAnomalyList();
    list_.clearAndDestroy();
}

// The :: reaches the free function, which the member of the same name hides.
void xAPPrs::RenumberAnomalies() { ::RenumberAnomalies(list_); }

void xAPPrs::PlaceAnomaliesOnLines() {
    for (RWCollectable* item : GetLines()) {
        auto* line = static_cast<xSurveyLine*>(item);
        xAnmListIterator it(list_);
        // The place of the last mark, handed to the next insertion as its starting point. It
        // begins at 0 again for each line.
        int hint = 0;
        while (xAPAnomaly* a = it.NextOnLine(line->GetItemData())) {
            SendToWindows(kShowAnomalyCmd, a);
            auto* mark = new xWorldPointRWC(a->GetX(), a->GetY(), a->GetCentreFid());
            const int at = line->InsertByFid(mark, hint);
            // A result of 0 means the line did not take the mark, so it is freed here; a mark that
            // was taken stays with the line.
            if (at == 0)
                delete mark;
            else
                hint = at;
        }
    }
    UpdateMask();
    // User-defined anomalies always show.
    UpdateSelection(mask_ | kUserDefined, false);
    SendToWindows(kGraphRedrawCmd, this);
}

void xAPPrs::PlaceLineAnomalies(std::int32_t lineNumber) {
    xAnmListIterator it(list_);
    while (xAPAnomaly* a = it.NextOnLine(lineNumber)) SendToWindows(kShowAnomalyCmd, a);
}

void xAPPrs::UpdateSelection(std::int32_t mask, bool notify) {
    xAnmFamily& family = TheAnmFamily();
    // The symbols change without drawing, and the windows are drawn again
    // once: a symbol drawing itself as it hides redraws its graph under it,
    // which for every symbol of a large list costs the square of their
    // number.
    for (std::size_t i = 0; i < list_.entries(); ++i) {
        xAPAnomaly* a = list_.At(i);
        // The time range is compared in the low 16 bits alone. Range 0x0002 under mask 0x04060003
        // gives 2 and passes, provided that the shape matches as well.
        if (family.Matches(mask, a->GetShape()) && (mask & a->GetTimeRange() & 0xFFFF) != 0)
            a->ShowViews(0);
        else
            a->HideViews(0);
    }
    SendToWindows(kGraphRedrawCmd, this);
    if (notify) SendToWindows(kAnomaliesChangedCmd, nullptr);
}

xAnmListWin* xAPPrs::GetMapWindow() const { return dynamic_cast<xAnmListWin*>(FindWindow(kSurveyMapWindowId)); }

void xAPPrs::BuildWindow() {
    // An earlier map is closed first, so that the id finds one map window.
    if (CWindow* old = FindWindow(kSurveyMapWindowId)) old->Close();
    auto* map = new xAnmListWin(this, &GetCounters(), CRect(1, 30, 600, 480), "Survey Map",
                                WSF_DECORATED | WSF_CLOSE | WSF_SIZE, W_DOC, 9001);
    // Replaces the id the window gave itself in its constructor; FindWindow and GetMapWindow look
    // for this one.
    map->SetId(kSurveyMapWindowId);
    map->DoCommand(kTypeMaskCmd, &mask_);
}

CWindow* xAPPrs::ShowLines(const xWorldRect* rect) {
    CWindow* map = xSurveyPrs::ShowLines(rect);
    if (!map) return nullptr;
    // Builds a legend if the window has none; a window that still has its legend ignores the
    // command. Anomalies sent again below keep symbols that already stand in the right place.
    map->DoCommand(kTypeMaskCmd, &mask_);
    xAnmListIterator it(list_);
    while (xAPAnomaly* a = it.NextMatching()) map->DoCommand(kShowAnomalyCmd, a);
    UpdateSelection(mask_, true);
    return map;
}

bool xAPPrs::IsStatisticsShown() { return gStatisticsShown; }

void xAPPrs::ShowStatistics() {
    // An existing window is switched between hidden and shown, and its items are not built again.
    if (CWindow* w = FindWindow(kStatisticsWindowId)) {
        if (w->IsVisible()) {
            w->Hide();
        } else {
            w->Show();
            if (WINDOW x = w->GetXVTWindow()) xvt_vobj_raise(x);
        }
        return;
    }
    auto* stats = new xStatTextWin(this, CRect(20, 50, 320, 350), "Survey Statistics",
                                   WSF_DECORATED | WSF_CLOSE | WSF_SIZE, W_DOC, 9001, NULL_WIN);
    stats->SetId(kStatisticsWindowId);
    stats->AddItem("Lines");
    stats->SetItemText(0, "#F2#S3#T2#C2Lines #T3#C7#L4Total:#T1#C2#B2#N0__#N0#T3#C7#L4Selected:#T1#C2#B2#N1__#N1");
    stats->AddItem("Anomalies");
    stats->SetItemText(1, "#F2#S3#T2#C2#L4Anomalies#T3#C7#L4Total:#T1#C2#B2#N0__#N0#T3#C7#L4Selected:#T1#C1#B2#N1__"
                          "#N1");
    stats->AddItem("Types");
    xAnmFamily& family = TheAnmFamily();
    const std::int32_t n = family.GetNumberOfShapes();
    RWCString types = "#F2#S3#T2#C2#L4Anomaly Types Total";
    int j = 1;
    for (std::int32_t k = 0; k < n; ++k, ++j) {
        const RWCString tag = kst::Format("%d", j).c_str();
        types += "#T3#C7#L4  " + AnomalyTypeName(family.ShapeCode(k)) + ":" + "#T1#C5#B2#N" + tag + "__#N" + tag;
    }
    types += "#F2#S3#T2#C2#L4Anomaly Types Selected";
    // The field number runs on from the totals: with 4 shapes the totals use 1 to 4 and the
    // selected counts 5 to 8. Whoever fills the fields depends on this order.
    for (std::int32_t k = 0; k < n; ++k, ++j) {
        const RWCString tag = kst::Format("%d", j).c_str();
        types += "#T3#C7#L4  " + AnomalyTypeName(family.ShapeCode(k)) + ":" + "#T1#C5#B2#N" + tag + "__#N" + tag;
    }
    stats->SetItemText(2, types);
    stats->Invalidate();
    // Connected before the counters are told to notify, so that the new window gets the current
    // numbers at once.
    CTdiConnection(&GetCounters(), stats);
    // The family is shared by the whole program, so its index is kept and put back after the
    // notification.
    const std::int32_t walk = family.SetIndex(0);
    GetCounters().NotifyTypeChange(-1);
    family.SetIndex(walk);
}

void xAPPrs::SaveAnomaliesAsASCII() {
    FILE_SPEC fs{};
    xvt_fsys_get_default_dir(&fs.dir);
    std::snprintf(fs.name, sizeof fs.name, "%s", "*.doc");
    std::snprintf(fs.type, sizeof fs.type, "%s", "TEXT");
    if (FileSaveDialog(&fs, "Save Anomalies in ASCII file as:", nullptr) != kFileDialogChosen) return;
    char dir[1025] = {};
    // If the folder cannot be converted, the path is the bare file name.
    if (!xvt_fsys_convert_dir_to_str(&fs.dir, dir, sizeof dir)) dir[0] = '\0';
    const std::string path = (std::filesystem::path(dir) / fs.name).string();
    // The whole text is made in memory first, so the file is written in one go from finished
    // bytes.
    std::ostringstream text;
    DumpAnomalies(text, 0);
    const std::string bytes = text.str();
    if (!WriteFileReplacing(path, bytes.data(), bytes.size()))
        kst::ReportError("File %s could not be written.", path.c_str());
}

void xAPPrs::DumpAnomalies(std::ostream& os, int flag) {
    // An empty list writes nothing, not even the column header.
    if (!list_.isEmpty()) xAnomaly::WriteASCIIHeader(os);
    // One object for the whole walk, handed to each anomaly, so that a repeated report is held
    // back across anomalies and not just within one.
    kst::ReportOnce once;
    xAnmListIterator it(list_);
    while (xAPAnomaly* a = it.NextMatching()) {
        a->WriteASCII(os);
        if (flag == 0) a->DumpModelParams(os, &once);
    }
}

BOOLEAN xAPPrs::DoCommand(long command, void* data) {
    switch (command) {
    case kCloseCmd:
    case kQuitCmd:
        // The statistics window does not outlast the last other window.
        if (GetNumWindows() == 2)
            if (CWindow* stats = FindWindow(kStatisticsWindowId); stats && data != stats) stats->Close();
        return xSurveyPrs::DoCommand(command, data);
    case kLegendCmd:
        if (data) {
            // The value is copied before anything is sent, since data may point into the window
            // that sent it. It goes into the record too, so the dialog opens with the choice made
            // in the legend.
            mask_ = *static_cast<const std::int32_t*>(data);
            if (xAPParams* p = GetAPParams()) p->mask = mask_;
            SendToWindows(kMaskChangedCmd, &mask_);
            UpdateSelection(mask_, true);
        }
        return TRUE;
    case kEditParametersCmd2: EditParameters(1, 2); return TRUE;
    case 613: case 614: case 615: case 616: case 617: case 618: case 619: case 620: case 621: case 622: case 623:
    case 628: case 634: case 677: case 20003: return TRUE;
    case 641: kst::ReportError("%s", "Anomaly has been double clicked"); return TRUE;
    case kClearAnomaliesCmd: ClearAnomalies(); return TRUE;
    default: return xSurveyPrs::DoCommand(command, data);
    }
}

void xAPPrs::SelectMatching(std::int32_t filter, bool selectedLines, std::int16_t state) {
    xAnmListIterator it(list_);
    it.SetFilter(filter);
    while (xAPAnomaly* a = it.NextMatching())
        if (!selectedLines || IsLineSelected(a->GetLineId())) a->SetSelectedState(state);
}

std::size_t xAPPrs::DeleteMatching(std::int32_t filter, bool selectedLines, bool selectedOnly) {
    return list_.RemoveAndDestroyIf([&](xAPAnomaly& a) {
        // All conditions must hold together: the type passes the filter, the line is selected if
        // that is asked for, and the anomaly is selected if that is asked for.
        return xAnmListIterator::Passes(filter, a.GetTypeWord()) && (!selectedLines || IsLineSelected(a.GetLineId())) &&
               (!selectedOnly || a.IsSelected());
    });
}

BOOLEAN xAPPrs::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    constexpr std::int32_t all = 0x0FFF0000;
    xAnmFamily& family = TheAnmFamily();
    const long n = family.GetNumberOfShapes();
    switch (tag) {
    case 20003: return TRUE;
    case 32004: SaveAnomalyList(); return TRUE;
    case 32005: SaveAnomaliesAsASCII(); return TRUE;
    case kStatisticsTag: {
        gStatisticsShown = !gStatisticsShown;
        std::int16_t shown = gStatisticsShown ? 1 : 0;
        SendToWindows(kLinesMarkCmd, &shown);
        ShowStatistics();
        return TRUE;
    }
    case 605: SelectMatching(all, true, 1); return TRUE;
    case 606: SelectMatching(all, false, 1); return TRUE;
    case 665: SelectMatching(all, true, 0); return TRUE;
    case 666: SelectMatching(all, false, 0); return TRUE;
    default: break;
    }
    // Per shape k of the family: all of it (k up to n, which matches
    // nothing), or on the selected lines (k below n).
    for (long k = 0; k <= n; ++k) {
        // Tags advance by 3 per shape: 614 selects shape 2 on the selected lines and 615 selects
        // it on all lines, while 674 and 675 deselect it in the same way.
        const std::int32_t code = family.ShapeCode(static_cast<std::int32_t>(k));
        if (tag == 609 + 3 * k) return SelectMatching(code, false, 1), TRUE;
        if (tag == 669 + 3 * k) return SelectMatching(code, false, 0), TRUE;
        if (k < n && tag == 608 + 3 * k) return SelectMatching(code, true, 1), TRUE;
        if (k < n && tag == 668 + 3 * k) return SelectMatching(code, true, 0), TRUE;
    }
    return xSurveyPrs::DoMenuCommand(tag, shift, control);
}

// --- the picker ----------------------------------------------------------------------------

xAnmPicker::BusyMark::BusyMark(const RWCString& name) : old(GetRunningProcessName()) { SetRunningProcessName(name); }
xAnmPicker::BusyMark::~BusyMark() { SetRunningProcessName(old); }

xAnmPicker::xAnmPicker(CApplication* app, long id) : xAPPrs(app, id) {
    if (id == 705) TakeParameters(new xAPCont(705));
    SetProcessDir("Anm.Picker/");
    // Reads the record, so it has to follow TakeParameters.
    UpdateMask();
}

xAnmPicker::~xAnmPicker() {
    if (factory_) factory_->SetState(xPrsFactory::Stop);
    rl_.reset();
}

void xAnmPicker::SelectInput(const RWCString&) {
    // The project's BIN gives the measured curves; the process works
    // without it.
    auto data = std::make_unique<xMData>();
    DetachFromApplication(data.get());
    // data_ is set only if the file opens and its header reads; otherwise the description view
    // falls back to the survey data and the RL windows to the picking parameters.
    if (OpenInputFile(data.get(), GetProjectName() + ".BIN", "Open BIN file", false) && data->ReadHeader())
        data_ = std::move(data);
    if (xAPParams* p = GetAPParams()) noDisplay_ = p->showDisplay == 0;
}

bool xAnmPicker::CreateRLFile() {
    auto* amp = dynamic_cast<xMAmp*>(GetSurveyData());
    // The old file is dropped before anything can fail, so rl_ is either null or a file that was
    // created successfully. The other methods test nothing more than the pointer.
    rl_.reset();
    if (!amp) return false;
    rl_ = std::make_unique<xRLFile>(*amp, this);
    if (!rl_->Create()) {
        rl_.reset();
        return false;
    }
    return true;
}

void xAnmPicker::Execute(int flag) {
    xAPPrs::Execute(flag);
    if (!CreateRLFile()) return;
    // With the display the user picks from the windows.
    if (!noDisplay_) return;
    ShowProgress("");
    if (xPrsProgressDlg* d = GetProgressDlg()) d->SetProcessName("Anomaly Picking");
    // Without a display nobody can select lines, and PickLines takes the selected ones, so all are
    // selected first.
    SelectAllLines(true);
    PickLines(nullptr);
    CloseProgress();
}

bool xAnmPicker::CreateRLProfile(std::int32_t lineNumber) {
    BusyMark busy(GetProcessDir());
    // A line that cannot be loaded is reported; a missing RL file just gives false, since
    // CreateRLFile has failed earlier.
    if (rl_ && !rl_->LoadLine(lineNumber)) {
        kst::ReportError("Anm.Picker Error: Cannot create RL profile for line %ld", static_cast<long>(lineNumber));
        return false;
    }
    if (rl_ && !noDisplay_) ShowRLWindows(lineNumber);
    return rl_ != nullptr;
}

// --- the windows ----------------------------------------------------------------------------

void xAnmPicker::BuildWindow() {
    if (noDisplay_) return;
    xAPPrs::BuildWindow();
    if (GetId() == 705) {
        if (CWindow* map = FindWindow(kSurveyMapWindowId)) map->DoCommand(kAddDeleteMenuCmd, nullptr);
        AddMapButton(kMapPickButtonId, "Pick", "Pick anomalies on selected lines", kPickCmd);
    }
    PutLegendBelowButtons();
}

void xAnmPicker::PutLegendBelowButtons() {
    if (xAnmListWin* map = GetMapWindow())
        if (xLayoutView* bar = map->GetToolbar(); bar && map->GetLegend()) {
            // The last position among the toolbar's subviews; with 3 of them the index is 2. It
            // must run after the Pick button is added, or the button would end up below the
            // legend.
            bar->MoveTo(map->GetLegend(), bar->GetSubviews().size() - 1);
            bar->Arrange();
        }
}

CWindow* xAnmPicker::ShowLines(const xWorldRect* rect) {
    CWindow* map = xAPPrs::ShowLines(rect);
    auto* m = dynamic_cast<xAnmListWin*>(map);
    // The button stands for the whole set-up: a map that has it keeps it, and one built anew by
    // the base gets the Delete menu and the button here.
    if (m && !m->FindToolbarControl(kMapPickButtonId)) {
        m->DoCommand(kAddDeleteMenuCmd, nullptr);
        AddMapButton(kMapPickButtonId, "Pick", "Pick anomalies on selected lines", kPickCmd);
    }
    return map;
}

xRLProfileWin* xAnmPicker::GetRLWindow(std::int32_t lineNumber, std::int32_t c) {
    // One window per component, its id being the base plus the component number. LoadProfileData
    // subtracts the base again to find the component.
    const long id = kRLWindowBaseId + c;
    auto* w = dynamic_cast<xRLProfileWin*>(FindWindow(id));
    if (!w) {
        // Each component's window is shifted by 5: component 101 starts at (5, 30), component 103
        // has k = 10 and starts at (15, 40).
        const float k = static_cast<float>(c - 101) * 5;
        const CRect frame(5 + k, 30 + k, 5 + k + 600, 30 + k + 380);
        try {
            w = new xRLProfileWin(this, &GetCounters(), frame, "", WSF_DECORATED | WSF_CLOSE | WSF_SIZE, W_DOC, 9001);
        } catch (const std::bad_alloc&) {
            w = nullptr;
        }
        if (!w) {
            kst::ReportError("%s", "Anomaly Picker: Cannot create RL Profile Window");
            return nullptr;
        }
        w->SetId(id);
        if (GetId() == 705) w->AddButton(kRunButtonId, "Auto", "Pick anomalies on this line", kPickCmd, TRUE);
        w->SetUpdateFlag(1);
        w->DoCommand(kTypeMaskCmd, &mask_);
        w->DoCommand(kAddDeleteMenuCmd, nullptr);
        w->AddVertScaleMenu("V scale");
        w->SetVertLogScale(0, 0);
    }
    // Outside the creation block, so that a window already open is reused for the new line.
    w->SetLineNumber(lineNumber);
    w->SetTitle("Line " + RWCString(kst::Format("%ld", static_cast<long>(lineNumber)).c_str()) + " (Component " +
                GetComponentName(c) + ") [F=" + RWCString(kst::Format("%ld", static_cast<long>(averaging_)).c_str()) +
                "]");
    ProgressItem("Creating a RL profile");
    return w;
}

void xAnmPicker::ShowRLWindows(std::int32_t lineNumber) {
    if (!rl_ || noDisplay_) return;
    for (std::int32_t c = 101; c <= 109; ++c) {
        if (!rl_->GetFile().HasComponent(c)) continue;
        if (!GetRLWindow(lineNumber, c)) continue;
        // The window may close while events are passed on.
        if (!RefreshRLWindow(kRLWindowBaseId + c)) continue;
    }
}

// Fills a window for its current line; false means that no RL window has this id, at the start or
// after events were handled. The pointer is fetched anew after each step that may close the
// window.
bool xAnmPicker::RefreshRLWindow(long id) {
    auto* w = dynamic_cast<xRLProfileWin*>(FindWindow(id));
    if (!w) return false;
    if (xAPParams* p = GetAPParams()) {
        xProfileAxisType axis(p->xAxisColumn);
        axis.ParseName();
        w->SetProfileAxisType(axis);
    }
    if (WINDOW x = w->GetXVTWindow()) xvt_vobj_raise(x);
    w->SetStatusText("Creating Zoom RL profile..");
    xvt_app_process_pending_events();
    // Looked up again: it may have closed meanwhile.
    w = dynamic_cast<xRLProfileWin*>(FindWindow(id));
    if (!w) return false;
    // Read from the window after the events, as it may have been given another line meanwhile.
    const std::int32_t lineNumber = w->GetLineNumber();
    LoadProfileData(w, lineNumber);
    w = dynamic_cast<xRLProfileWin*>(FindWindow(id));
    if (!w) return false;
    xAnmListIterator it(list_);
    while (xAPAnomaly* a = it.NextOnLine(lineNumber)) w->DoCommand(kShowAnomalyCmd, a);
    w->SetStatusText("");
    return true;
}

void xAnmPicker::LoadProfileData(xRLProfileWin* w, std::int32_t lineNumber) {
    const long id = w->GetId();
    const std::int32_t c = static_cast<std::int32_t>(id - kRLWindowBaseId);
    xMLine* line = rl_ ? rl_->LoadLine(lineNumber) : nullptr;
    if (!line) {
        // The window keeps what it shows, without a status.
        w->SetStatusText("");
        return;
    }
    const std::int32_t first = rl_->GetFile().GetFirstChannel(c);
    // Shows four channels, from the component's first to the third after it.
    w->SetDataKindAndRange(c, first, first + 3);
    w->ShowProfile(line, 1);
    if (!(w = dynamic_cast<xRLProfileWin*>(FindWindow(id)))) return;
    xMLine* data = GetDataLine(lineNumber);
    // A line can only have come from data_, so data_ needs no test of its own here.
    if (data && data_->HasComponent(c)) {
        const std::int32_t dfirst = data_->GetFirstChannel(c);
        // The BIN file numbers its channels on its own, so the range is switched for the raw plot
        // and then set back. If the RL file starts at 5 and the BIN at 9, the raw plot uses 9 to
        // 12 and the window ends on 5 to 8 again.
        w->SetDataKindAndRange(c, dfirst, dfirst + 3);
        w->CreateRawDataPlot(data);
        w->SetDataKindAndRange(c, first, first + 3);
    } else {
        w->CreatePickingParameterPlot(line);
    }
    if (!(w = dynamic_cast<xRLProfileWin*>(FindWindow(id)))) return;
    w->Invalidate();
}

xMLine* xAnmPicker::GetDataLine(std::int32_t lineNumber) {
    if (!data_) return nullptr;
    // One line is kept. Asking for another replaces it, so a pointer from an earlier call is valid
    // only until a different line is read; a failed search leaves the kept line in place.
    if (dataLine_ && dataLine_->GetLineNumber() == lineNumber) return dataLine_.get();
    auto line = std::make_unique<xMLine>(data_.get());
    if (!data_->FindLine(lineNumber, *line)) return nullptr;
    dataLine_ = std::move(line);
    return dataLine_.get();
}

void xAnmPicker::ShowDescription(xAPAnomaly* anomaly) {
    if (!anomaly) return;
    // An anomaly has one description at a time: if its window is open, it is raised and nothing is
    // built.
    if (auto* view = dynamic_cast<xAnmDescView*>(anomaly->GetWindow())) {
        if (WINDOW x = view->GetXVTWindow()) xvt_vobj_raise(x);
        return;
    }
    auto* view = new xAnmDescView(this, anomaly);
    if (xAPParams* p = GetAPParams()) view->SetProfileAxisType(xProfileAxisType(p->xAxisColumn));
    view->SetReferenceFile(GetSurveyData());
    // The measured curves are preferred and the survey data stands in without them. The casts give
    // both branches the same type, which the conditional needs.
    view->SetData(data_ ? static_cast<xMFile*>(data_.get()) : static_cast<xMFile*>(GetSurveyData()));
}

void xAnmPicker::SetAnomalyFromRecords(xAPAnomaly& a, std::int32_t lineNumber, std::int32_t s, std::int32_t c,
                                       std::int32_t e) {
    xMLine* line = rl_ ? rl_->LoadLine(lineNumber) : nullptr;
    if (!line) return;
    auto in = [&](std::int32_t r) { return r >= line->GetRowFirst() && r <= line->GetRowLast(); };
    // All three records are checked before the first change, so an anomaly is set completely or
    // left untouched.
    if (!in(s) || !in(c) || !in(e)) return;
    xMLine& l = *line;
    // Columns 1 and 2 of a record are X and Y, and column 0 is the fid.
    a.SetStartXY(l(s, 1), l(s, 2));
    a.SetStartFid(l(s, 0));
    a.SetCentreXY(l(c, 1), l(c, 2));
    a.SetCentreFid(l(c, 0));
    a.SetEndXY(l(e, 1), l(e, 2));
    a.SetEndFid(l(e, 0));
    for (std::int32_t k = 101; k <= 109; ++k) {
        if (!rl_->GetFile().HasComponent(k)) continue;
        const std::int32_t ch = rl_->GetFile().GetFirstChannel(k);
        // The background is the mean of the two ends and the amplitude the distance of the centre
        // from it. Ends of 10 and 14 with a centre of 30 give 12 and 18; a centre of 2 gives 10,
        // the sign being dropped.
        const float background = (l(s, ch) + l(e, ch)) * 0.5f;
        a.AddComponentValue(background, 0.0f, std::fabs(l(c, ch) - background));
    }
}

void xAnmPicker::SetAnomalyFromValues(xAPAnomaly& a, std::int32_t lineNumber, float start, float centre, float end,
                                      std::int32_t column) {
    xMLine* line = rl_ ? rl_->LoadLine(lineNumber) : nullptr;
    if (!line) return;
    // A drag past the line's ends takes the end records.
    SetAnomalyFromRecords(a, lineNumber, line->FindNearest(start, column), line->FindNearest(centre, column),
                          line->FindNearest(end, column));
}

xAnmPicker::PickScope::PickScope(xAnmPicker& p) : picker(p) { ++picker.picks_; }

xAnmPicker::PickScope::~PickScope() {
    // Scopes may nest; the last to end carries out a close that was put off. The call names the
    // base class because the picker's own version is virtual and is meant to delay.
    if (--picker.picks_ == 0 && picker.leftDuringPick_) {
        picker.leftDuringPick_ = false;
        // The pick has returned: the process may go now.
        picker.xAPPrs::LastWindowClosed();
    }
}

void xAnmPicker::LastWindowClosed() {
    // During a pick the code on the stack still uses this object, so the close is noted, the
    // factory is told to stop, and PickScope finishes the job.
    if (picks_ > 0) {
        leftDuringPick_ = true;
        SetStatus(GetStatus() | 1);
        if (factory_) factory_->SetState(xPrsFactory::Stop);
        return;
    }
    xAPPrs::LastWindowClosed();
}

void xAnmPicker::PickLine(std::int32_t lineNumber) {
    BusyMark busy(GetProcessDir());
    ProgressItem(RWCString("Line ") + kst::Format("%ld", static_cast<long>(lineNumber)).c_str());
    xAPParams* p = GetAPParams();
    xMLine* line = rl_ ? rl_->LoadLine(lineNumber) : nullptr;
    // Without any shape or family bit in the mask there is nothing to look for, and the line's
    // present anomalies are kept.
    if (p && line && (mask_ & 0x0FFF0000) != 0) {
        std::int32_t picking = 4;
        SendToWindows(kPickingCmd, &picking);
        // Turns the averaging length of the parameters into a number of records, from the line's
        // record count and its extent in X and Y. The factory's group size and the RL window
        // titles use the result.
        averaging_ = kst::rl::AveragingRecords(line->GetNRecords(), p->averaging, line->GetMinX(), line->GetMaxX(),
                                               line->GetMinY(), line->GetMaxY());
        // The line's anomalies of the family give way, but for user-defined
        // ones and those that hold fitted models.
        list_.RemoveAndDestroyIf([&](xAPAnomaly& a) {
            // The filter 0x0FFE0000 leaves out bit 0x10000, the user-defined one, which is how
            // such anomalies stay.
            return a.GetLineId() == lineNumber && !a.HasModels() && xAnmListIterator::Passes(0x0FFE0000, a.GetTypeWord());
        });
        xAnmFactory factory(this);
        // Clears factory_ on every way out, an exception included. Being declared after the
        // factory it ends before it, so factory_ does not point at a dead object. DoCommand takes
        // a non-null factory_ as "picking is running".
        struct Running {
            xAnmFactory*& slot;
            ~Running() { slot = nullptr; }
        } running{factory_};
        factory_ = &factory;
        factory.SetLine(line);
        factory.SetAnomalyList(&list_);
        factory.SetSelectionMask(&mask_);
        factory.SetThreshold(p->threshold);
        factory.SetGroupSize(averaging_);
        // Passes on a stop that was requested before this factory existed.
        if (IsStopRequested()) factory.SetState(xPrsFactory::Stop);
        factory.Run();
        // Carries the stop from the factory to the process, so that it outlives the factory and
        // PickLines can end its loop.
        if (factory.IsSet(xPrsFactory::Stop)) SetStatus(GetStatus() | 1);
        picking = 0;
        SendToWindows(kPickingCmd, &picking);
    }
    ProgressItem(" ");
}

void xAnmPicker::ProcessLine(std::int32_t lineNumber) {
    if (CreateRLProfile(lineNumber)) PickLine(lineNumber);
}

void xAnmPicker::PickLines(const xSurveyLine* line) {
    // Events are handled during a pick, so the user can press Pick again; this refuses the second
    // run.
    if (GetRunningProcessName() == GetProcessDir()) {
        kst::ReportNote("%s", "The process is in use. Terminate it first.");
        return;
    }
    // Declared before the busy mark and so destroyed after it: the process may go when this scope
    // ends, and nothing here may touch it afterwards.
    PickScope scope(*this);
    if (CWindow* w = FindWindow(605)) w->Close();
    BusyMark busy(GetProcessDir());
    // Replaces the whole status, so a stop bit (1) left by an earlier pick does not end this one
    // at once.
    SetStatus(2);
    auto one = [&](std::int32_t n) {
        ProcessLine(n);
        // After the last window has closed there is nowhere left to place symbols.
        if (!leftDuringPick_) PlaceLineAnomalies(n);
    };
    if (line) {
        one(line->GetItemData());
    } else {
        for (RWCollectable* item : GetLines()) {
            // Checked before each line: a line during which the stop came is still placed, and the
            // following ones are left alone.
            if (IsStopRequested() || leftDuringPick_) break;
            auto* s = static_cast<xSurveyLine*>(item);
            if (s->IsSelected()) one(s->GetItemData());
        }
    }
    RenumberAnomalies();
}

long xAnmPicker::EditParameters(int, int plane) {
    if (!GetParameters()) return 0;
    if (GetRunningProcessName() == GetProcessDir()) {
        kst::ReportNote("%s", "The process is in use. To change parameters terminate it first.");
        return 0;
    }
    xAPParams* p = GetAPParams();
    // A copy from before the dialog, which is compared below to see whether the axis was changed.
    const RWCString axis = p ? p->xAxisColumn : RWCString();
    const long r = GetParameters()->EditParameters(plane);
    // A low byte of 0 or a result of -1 ends here, before the mask or the windows are touched.
    if ((r & 0xFF) == 0 || r == -1) return r;
    if (p && (r & 0x02)) {
        xMLine* line = rl_ ? rl_->GetLine() : nullptr;
        // With bit 0x80 the RL windows are built again if a line is loaded and the axis column
        // differs; without that bit a redraw is enough.
        if ((r & 0x80) && line && axis != p->xAxisColumn) {
            // The RL windows of the line are built again.
            const std::int32_t n = line->GetLineNumber();
            ShowRLWindows(n);
        } else if (!(r & 0x80)) {
            SendToWindows(kRedrawCmd, nullptr);
        }
    }
    if (p) noDisplay_ = p->showDisplay == 0;
    const std::int32_t old = mask_;
    UpdateMask();
    // The windows hear about the mask only if it changed, which spares a pass over all symbols.
    if (mask_ != old) {
        SendToWindows(kMaskChangedCmd, &mask_);
        UpdateSelection(mask_, true);
    }
    return r;
}

BOOLEAN xAnmPicker::DoCommand(long command, void* data) {
    switch (command) {
    case kCloseCmd:
        if (factory_) {
            // Either answer keeps the process open. "Yes" asks the factory to stop, and closing
            // can be requested again once the pick has ended.
            if (kst::Ask("Yes", "No", nullptr, "%s", "Terminate anomaly picking?") == 0) {
                factory_->SetState(xPrsFactory::Stop);
                SetStatus(GetStatus() | 1);
            }
            return TRUE;
        }
        return xAPPrs::DoCommand(command, data);
    case kStopRequestCmd:
        if (factory_) factory_->SetState(xPrsFactory::Stop);
        return xAPPrs::DoCommand(command, data);
    case kPickLineCmd:
        // The line's number, from a map line's double click or a profile.
        if (data)
            if (xSurveyLine* s = FindSurveyLine(*static_cast<const std::int32_t*>(data))) PickLines(s);
        return TRUE;
    case kPickCmd: PickLines(nullptr); return TRUE;
    case kDescribeAnomalyCmd:
        // The sender passes the anomaly as a CNotifier, so the pointer is first taken as that and
        // then cast dynamically; going from void* straight to xAPAnomaly could give a wrong
        // address.
        if (auto* n = static_cast<CNotifier*>(data)) ShowDescription(dynamic_cast<xAPAnomaly*>(n));
        return TRUE;
    case kBlinkCmd:
        if (auto* n = static_cast<CNotifier*>(data))
            if (auto* a = dynamic_cast<xAPAnomaly*>(n)) a->Blink();
        return TRUE;
    case kUserAnomalyCmd:
        if (data) {
            auto* a = static_cast<xAPAnomaly*>(data);
            // From here on the anomaly belongs to the list, which destroys it when it is deleted
            // or cleared.
            list_.append(a);
            SendToWindows(kShowAnomalyCmd, a);
        }
        return TRUE;
    case kRefreshRLCmd:
        if (auto* w = dynamic_cast<CWindow*>(static_cast<CBoss*>(data))) RefreshRLWindow(w->GetId());
        return TRUE;
    case kEditParametersCmd2: EditParameters(1, 2); return TRUE;
    case 636: case 646: case 668: case 679: return TRUE;
    default: return xAPPrs::DoCommand(command, data);
    }
}

BOOLEAN xAnmPicker::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    xAnmFamily& family = TheAnmFamily();
    const std::int32_t fam = family.GetFamily();
    // Sets the shape bits except 0x10000: family 0x04000000 gives 0x04FE0000. Deleting with it
    // spares user-defined anomalies, while the deletion of selected ones below uses 0x00FF0000 and
    // includes them.
    const std::int32_t automatic = (fam & static_cast<std::int32_t>(0xFF00FFFF)) | 0x00FE0000;
    const long n = family.GetNumberOfShapes();
    switch (tag) {
    // These are menu tags, counted from the Delete menu's 632, and have nothing to do with the
    // commands of the same numbers in DoCommand.
    case 635:
        DeleteMatching(automatic, true, false);
        SendToWindows(636, nullptr);
        return TRUE;
    case 636:
        if (kst::Ask("Yes", "No", nullptr, "%s",
                     "Sure you want to delete all (user defined amonalies excluded) anomalies?") == 0)
            DeleteMatching(automatic, false, false);
        SendToWindows(636, nullptr);
        return TRUE;
    case 649:
        if (GetCounters().GetSelectedAnomalies() == 0)
            kst::ReportMessage("%s", "No anomalies have been selected..");
        else if (kst::Ask("Yes", "No", nullptr, "%s", "Sure you want to delete selected anomalies?") == 0)
            DeleteMatching(fam | 0x00FF0000, false, true);
        return TRUE;
    default: break;
    }
    for (long k = 0; k <= n; ++k) {
        const std::int32_t code = family.ShapeCode(static_cast<std::int32_t>(k));
        // For shape 1 the tag 642 deletes it on all lines and 641 on the selected lines, matching
        // the items UpdateDeleteMenu enables. At k equal to n the first test alone applies.
        if (tag == 639 + 3 * k) return DeleteMatching(code, false, false), TRUE;
        if (k < n && tag == 638 + 3 * k) return DeleteMatching(code, true, false), TRUE;
    }
    return xAPPrs::DoMenuCommand(tag, shift, control);
}

void xAnmPicker::WriteReport(std::ostream& os, int flag) {
    static const char* rule = "     # --------------------------------------------------------";
    char date[64] = {};
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%x", std::localtime(&now));
    xSurveyCounters& counters = GetCounters();
    os << rule << "\n";
    os << "     # Program       : Kestrane Software V" << kst::Format("%5.2f", 3.3) << "\n";
    os << "     # Module        : /" << GetProcessDir() << "\n";
    os << "     # Date          : " << date << "\n";
    os << "     # " << "\n";
    os << "     # Project       : " << GetProjectName() << "\n";
    os << "     # File Searched : " << (GetSurveyData() ? GetSurveyData()->GetFileName() : RWCString()) << "\n";
    os << "     # Anomalies     : " << counters.GetTotalAnomalies() << "\n";
    xAnmFamily& family = TheAnmFamily();
    for (std::int32_t k = 0; k < family.GetNumberOfShapes(); ++k)
        os << "     #   " << AnomalyTypeName(family.ShapeCode(k)) << "\t: " << counters.GetTotalAnomalies(k) << "\n";
    os << rule << "\n\n";
    // The flag is passed through: 0 adds the model parameters after each anomaly, any other value
    // writes the anomalies alone.
    xAPPrs::DumpAnomalies(os, flag);
}
