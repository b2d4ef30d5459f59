/*
 * Keeps the lines of one survey and feeds the windows through commands. SetSurveyData reads the
 * header and announces the survey, then ScanSurvey reads the lines one by one, sending each to the
 * windows and storing it in lines_. Selection lives in those stored objects, which the dialog, the
 * map and the record count share. The data object has a single read position, so the passes over
 * it rewind first. The map window is looked up by its id at each use, so the code copes with its
 * absence.
 */
#include "shell/project/xSurveyPrs.h"

#include "core/xException.h"
#include "core/xReport.h"
#include "surveydata/xMData.h"
#include "surveydata/windows/xSurveyMapWin.h"
#include "surveydata/xMLine.h"
#include "ui/xLineSelDlg.h"

#include "powerpp/window.h"

xSurveyPrs::xSurveyPrs(CApplication* app, long id) : xObject(app, id) { lines_.SetClient(&counters_); }

xSurveyPrs::~xSurveyPrs() {
    // The counters are detached before the lines are destroyed, so the list no longer refers to
    // them while it empties; their counts are then reset directly.
    lines_.SetClient(nullptr);
    lines_.clearAndDestroy();
    counters_.ResetLineCounts();
    ReleaseSurveyData();
    CloseNdfFile();
}

void xSurveyPrs::ReleaseSurveyData() {
    // Data is deleted only when this object owns it, but the pointer is cleared either way, which
    // makes a second call harmless.
    if (ownsData_) delete data_;
    data_ = nullptr;
    ownsData_ = false;
    ready_ = 0;
}

long xSurveyPrs::EditParameters(int, int) {
    kst::ReportError("%s", "Close process and invoke dialog from the SHELL!");
    return 0;
}

bool xSurveyPrs::SetSurveyData(xMData* data) {
    // ready_ stays 0 until the scan has finished, so a null argument or an unreadable header
    // leaves the object not ready.
    ready_ = 0;
    if (!data) return false;
    data_ = data;
    if (!data_->ReadHeader()) return false;
    SendToWindows(kNewSurveyCmd, data_);
    SendToWindows(kSurveySetCmd, nullptr);
    if (CWindow* map = FindWindow(kSurveyMapWindowId))
        map->SetTitle(GetProcessDir() + kst::Format("Survey Flight: %ld", static_cast<long>(data_->GetFlight())).c_str());
    ScanSurvey();
    ready_ = 1;
    return true;
}

void xSurveyPrs::ScanSurvey() {
    if (!data_) return;
    xMLine line(data_);
    std::int32_t count = data_->GetNumberOfLines();
    // The windows receive the address of a local variable, here and for the status text, so they
    // must use it during the call and not keep it.
    SendToWindows(kProgressRangeCmd, &count);
    RWCString status = "STATUS: Scanning Survey";
    SendToWindows(kProgressItemCmd, &status);
    // This deletes the line objects of the previous scan; pointers to them obtained earlier, for
    // example from FindSurveyLine, are invalid from here on.
    lines_.clearAndDestroy();
    data_->Rewind();
    while (data_->ReadNextLine(line)) {
        auto* s = new xSurveyLine(line);
        // The line is sent before it is appended, so FindSurveyLine cannot find it yet while the
        // windows handle this command.
        SendToWindows(kSurveyLineCmd, s);
        SendToWindows(kProgressStepCmd, nullptr);
        lines_.append(s);
    }
    // The first range came from the data's own line count; this one is what was really read. With
    // 120 announced and 118 read, the range goes from 120 to 118.
    count = static_cast<std::int32_t>(lines_.entries());
    SendToWindows(kProgressRangeCmd, &count);
    status = " ";
    SendToWindows(kProgressItemCmd, &status);
}

void xSurveyPrs::BuildWindow() {
    // The old map is closed first, so that the id leads to the new window. Buttons added to the
    // old map must be added again.
    if (CWindow* old = FindWindow(kSurveyMapWindowId)) old->Close();
    auto* map = new xSurveyMapWin(this, &counters_, CRect(1, 30, 600, 400), "", 0, W_DOC, 9001);
    map->SetId(kSurveyMapWindowId);
    map->SetTitle(GetProcessDir() + "Survey Map");
}

void xSurveyPrs::AddMapButton(long id, const RWCString& caption, const RWCString& help, long command) {
    auto* map = dynamic_cast<xSurveyMapWin*>(FindWindow(kSurveyMapWindowId));
    // A second call with the same id does nothing, so callers need not check whether the button is
    // already there.
    if (map && !map->FindToolbarControl(id)) map->AddButton(id, caption, help, command, TRUE);
}

void xSurveyPrs::BindMapButtonToSelection(long id) {
    if (auto* map = dynamic_cast<xSurveyMapWin*>(FindWindow(kSurveyMapWindowId))) map->SetSelectionButton(id);
}

void xSurveyPrs::ShowMapNote(const RWCString& text) {
    if (auto* map = dynamic_cast<xSurveyMapWin*>(FindWindow(kSurveyMapWindowId))) map->ShowNotePanel(text);
}

void xSurveyPrs::SelectAllLines(bool on) {
    for (std::size_t i = 0; i < lines_.entries(); ++i)
        if (auto* s = dynamic_cast<xSelectableItem*>(lines_[i])) s->SetState(on);
}

CWindow* xSurveyPrs::ShowLines(const xWorldRect* rect) {
    CWindow* map = FindWindow(kSurveyMapWindowId);
    if (!rect || !map) return nullptr;
    // The order matches a scan: start, then the lines, then the end command. Here it goes to the
    // map alone and uses the stored lines, without reading the data again.
    map->DoCommand(kStartMapCmd, const_cast<xWorldRect*>(rect));
    // The windows take the line itself, as the scan sends it (not the
    // list's collectable, which lies elsewhere in the object).
    for (std::size_t i = 0; i < lines_.entries(); ++i)
        map->DoCommand(kSurveyLineCmd, static_cast<xSurveyLine*>(lines_[i]));
    map->DoCommand(kSurveySetCmd, this);
    return map;
}

BOOLEAN xSurveyPrs::DoCommand(long command, void* data) {
    switch (command) {
    case kShowLinesCmd:
        if (data_) ShowLines(static_cast<const xWorldRect*>(data));
        return TRUE;
    case kEditParametersCmd2:
        EditParameters(1, 0);
        return TRUE;
    // These commands are reported as handled without any action, which keeps them from the base
    // class.
    case 669:
    case 20003:
    case 610:
    case 613:
        return TRUE;
    default:
        return xObject::DoCommand(command, data);
    }
}

BOOLEAN xSurveyPrs::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == kSelectLinesMenuCmd || tag == kStartMapCmd) {
        SelectLinesDialog(true);
        return TRUE;
    }
    return xObject::DoMenuCommand(tag, shift, control);
}

bool xSurveyPrs::IsLineSelected(std::int32_t lineNumber) const {
    xSurveyLine* s = FindSurveyLine(lineNumber);
    // A number that is not in the list counts as not selected.
    return s && s->IsSelected();
}

xSurveyLine* xSurveyPrs::FindSurveyLine(std::int32_t lineNumber) const {
    for (std::size_t i = 0; i < lines_.entries(); ++i) {
        auto* s = static_cast<xSurveyLine*>(lines_[i]);
        // The first match wins if a line number occurs twice.
        if (s->GetItemData() == lineNumber) return s;
    }
    return nullptr;
}

std::int32_t xSurveyPrs::CountSelectedRecords() {
    if (!data_) return 0;
    // Reads the whole survey again and leaves the read position at its end. With lines of 500, 300
    // and 200 records and the second deselected, the result is 700.
    data_->Rewind();
    xMLine line(data_);
    std::int32_t n = 0;
    while (data_->ReadNextLine(line))
        if (IsLineSelected(line.GetLineNumber())) n += line.GetNRecords();
    return n;
}

void xSurveyPrs::SelectLinesDialog(bool) {
    CWindow* existing = FindWindow(kLineSelWindowId);
    auto* dialog = dynamic_cast<xLineSelDlg*>(existing);
    // An open dialog is reused and given the current list again; a new one is made only when none
    // is found.
    if (!dialog) {
        dialog = new xLineSelDlg("Select/Deselect Survey Lines");
        dialog->SetId(kLineSelWindowId);
    }
    try {
        dialog->SetLines(&lines_);
    } catch (const xException& e) {
        kst::ReportError("xLineListControl Error: %s", e.GetMessage().data());
        // The dialog is closed only if it raised the exception itself; in either case it is not
        // run.
        if (e.GetOrigin() == dialog) dialog->Close();
        return;
    }
    dialog->DoModal();
}

xMData* xSurveyPrs::OpenNdfFile() {
    // Replacing ndf_ destroys the object of an earlier call. The returned pointer stays owned here
    // and is valid until the next open, CloseNdfFile or destruction.
    ndf_ = std::make_unique<xMData>();
    DetachFromApplication(ndf_.get());
    if (!OpenInputFile(ndf_.get(), GetProjectName() + GetFileNameInfix() + ".NDF", "", false)) {
        CloseNdfFile();
        return nullptr;
    }
    if (!ndf_->ReadHeader()) {
        CloseNdfFile();
        return nullptr;
    }
    ndf_->Rewind();
    return ndf_.get();
}

void xSurveyPrs::CloseNdfFile() { ndf_.reset(); }
