#include "anomaly/xAnmPicker.h"

#include "anomaly/engine/xAnmFamily.h"
#include "anomaly/xDlgSearch.h"
#include "core/PathHelpers.h"
#include "xvt/xvt_fsys.h"
#include "core/xReport.h"
#include "powerpp/application.h"
#include "shell/project/xProject.h"
#include "shell/xPrsProgressDlg.h"
#include "surveydata/xMAmp.h"

#include <ctime>
#include <filesystem>
#include <ostream>

namespace {
RWCString Number(float v) { return kst::Format("%g", static_cast<double>(v)).c_str(); }
constexpr long kPickingCmd = 1213;
constexpr long kPickCmd = 670;
constexpr long kPickLineCmd = 631;
constexpr long kClearAnomaliesCmd = 642;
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
    if (!par.isNull()) params.outputName = GetFileBaseName(par) + ".ANM";
    static_cast<xAPValues&>(params) = xAPValues();
    SetDisplayOptions(1);
}

void xAPCont::WriteRecord() {
    xAPParams* p = GetParams();
    if (!p) return;
    xPrsCont::WriteRecord();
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
    std::vector<std::int16_t> shapes(shapeBoxes.size()), ranges(rangeBoxes.size());
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        shapes[k] = family.Matches(picked, family.ShapeCode(static_cast<std::int32_t>(k))) ? 1 : 0;
        dialog->BindCheck(&shapes[k], shapeBoxes[k]);
    }
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        ranges[k] = (picked & family.TimeRangeCode(static_cast<std::int32_t>(k))) ? 1 : 0;
        dialog->BindCheck(&ranges[k], rangeBoxes[k]);
    }
    dialog->BindFloat(&r->averaging, dialog->GetAveragingField(), "%6.1f");
    dialog->BindFloat(&r->threshold, dialog->GetThresholdField(), "%4.1f");
    dialog->SetLayout(CPoint(10, 115), CPoint(150, 5));
    dialog->RunModal(&r->dialogResult, startPlane < 0 ? 0 : startPlane);
    if (r->dialogResult != -1) {
        std::int32_t mask = 0;
        for (std::size_t k = 0; k < shapes.size(); ++k)
            if (shapes[k]) mask |= family.ShapeCode(static_cast<std::int32_t>(k));
        for (std::size_t k = 0; k < ranges.size(); ++k)
            if (ranges[k]) mask |= family.TimeRangeCode(static_cast<std::int32_t>(k));
        r->mask = mask;
    }
    if (r->dialogResult != 0)
        if (Display* display = GetDisplay()) display->Show(*this);
    return r->dialogResult | static_cast<std::int32_t>(0xC0000000u);
}

std::vector<xParameterRow> xAPCont::GetParameterRows() const {
    std::vector<xParameterRow> rows;
    const xAPParams* r = GetParams();
    if (!r) return rows;
    rows.push_back({GetTitle(), "", true});
    xAnmFamily& family = TheAnmFamily();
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
    UpdateMask();
    BuildWindow();
    xAPParams* p = GetAPParams();
    auto* amp = new xMAmp;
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
    SaveAnomalyList();
    list_.clearAndDestroy();
}

void xAPPrs::RenumberAnomalies() { ::RenumberAnomalies(list_); }

void xAPPrs::PlaceAnomaliesOnLines() {
    for (RWCollectable* item : GetLines()) {
        auto* line = static_cast<xSurveyLine*>(item);
        xAnmListIterator it(list_);
        int hint = 0;
        while (xAPAnomaly* a = it.NextOnLine(line->GetItemData())) {
            auto* mark = new xWorldPointRWC(a->GetX(), a->GetY(), a->GetCentreFid());
            const int at = line->InsertByFid(mark, hint);
            if (at == 0)
                delete mark;
            else
                hint = at;
        }
    }
    UpdateMask();
}

void xAPPrs::DumpAnomalies(std::ostream& os, int flag) {
    if (!list_.isEmpty()) xAnomaly::WriteASCIIHeader(os);
    kst::ReportOnce once;
    xAnmListIterator it(list_);
    while (xAPAnomaly* a = it.NextMatching()) {
        a->WriteASCII(os);
        if (flag == 0) a->DumpModelParams(os, &once);
    }
}

BOOLEAN xAPPrs::DoCommand(long command, void* data) {
    switch (command) {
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
    case 605: SelectMatching(all, true, 1); return TRUE;
    case 606: SelectMatching(all, false, 1); return TRUE;
    case 665: SelectMatching(all, true, 0); return TRUE;
    case 666: SelectMatching(all, false, 0); return TRUE;
    default: break;
    }
    // Per shape k of the family: all of it (k up to n, which matches
    // nothing), or on the selected lines (k below n).
    for (long k = 0; k <= n; ++k) {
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
    UpdateMask();
}

xAnmPicker::~xAnmPicker() {
    if (factory_) factory_->SetState(xPrsFactory::Stop);
    rl_.reset();
}

void xAnmPicker::SelectInput(const RWCString&) {
    if (xAPParams* p = GetAPParams()) noDisplay_ = p->showDisplay == 0;
}

bool xAnmPicker::CreateRLFile() {
    auto* amp = dynamic_cast<xMAmp*>(GetSurveyData());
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
    // Display or not, the lines are picked unattended.
    ShowProgress("");
    if (xPrsProgressDlg* d = GetProgressDlg()) d->SetProcessName("Anomaly Picking");
    SelectAllLines(true);
    PickLines(nullptr);
    CloseProgress();
}

bool xAnmPicker::CreateRLProfile(std::int32_t lineNumber) {
    BusyMark busy(GetProcessDir());
    if (rl_ && !rl_->LoadLine(lineNumber)) {
        kst::ReportError("Anm.Picker Error: Cannot create RL profile for line %ld", static_cast<long>(lineNumber));
        return false;
    }
    return rl_ != nullptr;
}

void xAnmPicker::PickLine(std::int32_t lineNumber) {
    BusyMark busy(GetProcessDir());
    ProgressItem(RWCString("Line ") + kst::Format("%ld", static_cast<long>(lineNumber)).c_str());
    xAPParams* p = GetAPParams();
    xMLine* line = rl_ ? rl_->LoadLine(lineNumber) : nullptr;
    if (p && line && (mask_ & 0x0FFF0000) != 0) {
        std::int32_t picking = 4;
        SendToWindows(kPickingCmd, &picking);
        averaging_ = kst::rl::AveragingRecords(line->GetNRecords(), p->averaging, line->GetMinX(), line->GetMaxX(),
                                               line->GetMinY(), line->GetMaxY());
        // The line's anomalies of the family give way, but for user-defined
        // ones and those that hold fitted models.
        list_.RemoveAndDestroyIf([&](xAPAnomaly& a) {
            return a.GetLineId() == lineNumber && !a.HasModels() && xAnmListIterator::Passes(0x0FFE0000, a.GetTypeWord());
        });
        xAnmFactory factory(this);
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
        if (IsStopRequested()) factory.SetState(xPrsFactory::Stop);
        factory.Run();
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
    if (GetRunningProcessName() == GetProcessDir()) {
        kst::ReportNote("%s", "The process is in use. Terminate it first.");
        return;
    }
    BusyMark busy(GetProcessDir());
    SetStatus(2);
    if (line) {
        ProcessLine(line->GetItemData());
    } else {
        for (RWCollectable* item : GetLines()) {
            if (IsStopRequested()) break;
            auto* s = static_cast<xSurveyLine*>(item);
            if (s->IsSelected()) ProcessLine(s->GetItemData());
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
    const long r = GetParameters()->EditParameters(plane);
    SelectInput(" ");
    UpdateMask();
    return r;
}

BOOLEAN xAnmPicker::DoCommand(long command, void* data) {
    switch (command) {
    case kCloseCmd:
        if (factory_) {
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
    case kPickLineCmd: PickLines(static_cast<const xSurveyLine*>(data)); return TRUE;
    case kPickCmd: PickLines(nullptr); return TRUE;
    case 636: case 646: case 668: case 679: return TRUE;
    default: return xAPPrs::DoCommand(command, data);
    }
}

BOOLEAN xAnmPicker::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    xAnmFamily& family = TheAnmFamily();
    const std::int32_t fam = family.GetFamily();
    const std::int32_t automatic = (fam & static_cast<std::int32_t>(0xFF00FFFF)) | 0x00FE0000;
    const long n = family.GetNumberOfShapes();
    switch (tag) {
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
    xAPPrs::DumpAnomalies(os, flag);
}
