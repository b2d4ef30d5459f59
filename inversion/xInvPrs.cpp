/*
 * Keeps the inversion parameters, stores and edits them, and runs picking and inversion over
 * survey lines or from an inversion window. The container holds the plain values in one struct and
 * the body types in a separate list; GetEngineValues joins the two. PrepareEngine copies that
 * result, the data file and the EM description into the engine before a run. The engine's running
 * flag is the shared state: StartRun sets it, an abort or a confirmed close clears it, and
 * RunLines looks at it between lines.
 */
#include "inversion/xInvPrs.h"

#include "anomaly/xAnmListWin.h"
#include "core/xReport.h"
#include "graphs/xPlot.h"
#include "inversion/xDlgPicker.h"
#include "powerpp/application.h"
#include "graphs/xPrintPreviewGraphWin.h"
#include "rw/collstr.h"
#include "surveydata/xMData.h"
#include "surveydata/xMFile.h"
#include "shell/project/xProject.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"

#include <exception>
#include <vector>

namespace {

constexpr long kPickButton = 606;
constexpr long kInvertButton = 607;
constexpr long kPickOneLineCmd = 682;
constexpr long kLineAnomalyCmd = 631;
constexpr long kAnomalyCmd = 641;
constexpr long kIgnoredCmd = 1100011;

} // namespace

// --- the container -------------------------------------------------------------------

xInvCont::xInvCont(std::int32_t id) : xAPCont(id) {
    // Bits 16 to 23 of the flags hold the data version. They are cleared first, so version 1
    // leaves exactly 0x010000 there and the other bits are untouched.
    SetFlags((GetFlags() & ~0xFF0000) | (kDataVersion << 16));
    SetTitle("Inverter");
    SetDefaultValues();
}

// The list holds pointers and does not delete them by itself, so the integers are destroyed here.
xInvCont::~xInvCont() { bodyTypes_.clearAndDestroy(); }

void xInvCont::SetDefaultValues() {
    values_ = xInvValues();
    // Needs the fresh values_ from the line above, since its body types fill the list.
    SetBodyTypes(values_.bodyTypes);
    if (xAPParams* p = GetParams())
        p->mask = kMask;
}

void xInvCont::SetBodyTypes(const std::vector<std::int32_t>& codes) {
    bodyTypes_.clearAndDestroy();
    for (std::int32_t c : codes)
        bodyTypes_.append(new RWCollectableInt(c));
}

// The list decides the body types: the dialog changes it without touching values_.bodyTypes, so
// that vector is replaced in the copy. Items that are not integer collectables are skipped.
xInvValues xInvCont::GetEngineValues() const {
    xInvValues v = values_;
    v.bodyTypes.clear();
    for (std::size_t i = 0; i < bodyTypes_.entries(); ++i)
        if (auto* c = dynamic_cast<const RWCollectableInt*>(bodyTypes_[i]))
            v.bodyTypes.push_back(c->value());
    return v;
}

void xInvCont::WriteRecord() {
    if (!GetParams())
        return;
    SetFlags((GetFlags() & ~0xFF0000) | (kDataVersion << 16));
    xPrsCont::WriteRecord();
    // Order and widths from here on must match ReadRecord, as the fields carry no names or tags.
    const xInvValues v = GetEngineValues();
    WriteRaw(&v.firstTau, 4);
    WriteRaw(&v.lastTau, 4);
    WriteRaw(&v.invertOn, 4);
    WriteRaw(&v.maxIterations, 4);
    WriteRaw(&v.convergence, 4);
    WriteRaw(&v.removalThreshold, 4);
    WriteRaw(&v.pickDistance, 4);
    WriteRaw(&v.amplitudeThreshold, 4);
    const std::int32_t n = static_cast<std::int32_t>(v.bodyTypes.size());
    WriteRaw(&n, 4);
    for (std::int32_t c : v.bodyTypes)
        WriteRaw(&c, 4);
}

void xInvCont::ReadRecord() {
    if (!GetParams())
        return;
    xPrsCont::ReadRecord();
    // Files up to 3.12 hold the common part only.
    if (!(GetParVersionRead() > 3.12f))
        return;
    // Everything is read into a local copy, so a record that fails halfway leaves the container as
    // it was.
    xInvValues v;
    std::int32_t n = 0;
    // The chain stops at the first failed read, which leaves ok false and the remaining fields at
    // their defaults.
    bool ok = ReadRaw(&v.firstTau, 4) && ReadRaw(&v.lastTau, 4) && ReadRaw(&v.invertOn, 4) &&
              ReadRaw(&v.maxIterations, 4) && ReadRaw(&v.convergence, 4) && ReadRaw(&v.removalThreshold, 4) &&
              ReadRaw(&v.pickDistance, 4) && ReadRaw(&v.amplitudeThreshold, 4) && ReadRaw(&n, 4);
    // A record written with the common part alone reads its fill: zeros
    // throughout and no data version.
    const bool commonOnly = GetDataVersion(GetRecordFlags()) == 0 && v.firstTau == 0 && v.lastTau == 0 &&
                            v.invertOn == 0 && v.maxIterations == 0 && v.convergence == 0.0f &&
                            v.removalThreshold == 0.0f && v.pickDistance == 0.0f && v.amplitudeThreshold == 0.0f &&
                            n == 0;
    // Such a record is not damaged, so the values are kept without a report.
    if (ok && commonOnly)
        return;
    // The count is checked before the loop relies on it: with 20 bytes left, at most 5 codes are
    // accepted. A negative count is refused before the cast would make it huge.
    ok = ok && n >= 0 && static_cast<std::size_t>(n) <= RecordBytesLeft() / 4;
    v.bodyTypes.clear();
    for (std::int32_t i = 0; ok && i < n; ++i) {
        std::int32_t code = 0;
        // One code outside 101 to 119 ends the loop and rejects the whole record; the code is
        // still appended, but to a copy that is then dropped.
        ok = ReadRaw(&code, 4) && code >= 101 && code <= 119;
        v.bodyTypes.push_back(code);
    }
    if (!ok) {
        kst::ReportError("%s", "xInvCont::ReadRecord() The Inverter parameter record is damaged; defaults are used.");
        return;
    }
    values_ = v;
    SetBodyTypes(v.bodyTypes);
}

std::int32_t xInvCont::GetRecordSize() {
    if (!GetParams())
        return 0;
    // The 36 bytes are eight values and the count, 4 bytes each. Three body types make it 36 + 12
    // = 48 on top of the common part.
    return xPrsCont::GetRecordSize() + 36 + 4 * static_cast<std::int32_t>(bodyTypes_.entries());
}

std::int32_t xInvCont::EditParameters(std::int32_t startPlane) {
    xAPParams* r = GetParams();
    if (!r) return 0;
    SetInputFilter("*.AMP");
    SetOutputFilter("*.ANM");
    CApplication* app = CApplication::GetApplication();
    auto* dialog = new xDlgPicker(app ? app->GetTaskDocument() : nullptr, CRect(0, 0, 634, 458), GetTitle());
    SetUpFileSelection(dialog);
    // The dialog edits its own copy of the body types.
    RWOrdered types;
    for (std::size_t i = 0; i < bodyTypes_.entries(); ++i)
        if (auto* c = dynamic_cast<const RWCollectableInt*>(bodyTypes_[i])) types.append(new RWCollectableInt(c->value()));
    // The dialog gets pointers straight into values_, unlike the body types, which it edits in the
    // local list. That list has to live until RunModal returns.
    dialog->BindPickerFields(&values_.pickDistance, &values_.amplitudeThreshold, &values_.firstTau, &values_.lastTau);
    dialog->BindInversionFields(&values_.invertOn, &values_.maxIterations, &values_.convergence,
                                &values_.removalThreshold, &types);
    dialog->SetLayout(CPoint(10, 115), CPoint(150, 5));
    dialog->RunModal(&r->dialogResult, startPlane < 0 ? 0 : startPlane);
    if (r->dialogResult != -1) {
        bodyTypes_.clearAndDestroy();
        for (std::size_t i = 0; i < types.entries(); ++i) bodyTypes_.append(types[i]);
        // The integers now belong to bodyTypes_, so the pointers are just dropped; clearAndDestroy
        // here would delete objects still in use.
        types.clear();
    } else {
        types.clearAndDestroy();
    }
    // Sets the top two bits: a result of 1 becomes 0xC0000001, while -1 already has all bits set.
    return r->dialogResult | static_cast<std::int32_t>(0xC0000000u);
}

// --- the process ---------------------------------------------------------------------

xInvPrs::xInvPrs(CApplication* app, long id) : xAnmPicker(app, id), engine_(list_, *this) {
    TakeParameters(new xInvCont(706));
    SetProcessDir("Inverter/");
    UpdateMask();
    // The outcome is remembered so that the destructor releases the descriptor only if it was
    // opened, and the engine gets null without it.
    descriptorOpen_ = OpenEMDescriptor();
    if (!descriptorOpen_) {
        xvt_dm_post_error("xInvPrs() : Failed to open EM descriptor.");
        DoCommand(kQuitCmd, this);
    }
}

// The loop walks a copy of the window list, because closing a window may change the list itself.
xInvPrs::~xInvPrs() {
    engine_.SetRunning(0);
    // The inversion windows go while the anomalies they show are still in
    // the list (the picker's part destroys them).
    for (CWindow* w : std::vector<CWindow*>(GetWindows()))
        if (dynamic_cast<xInvWin*>(w))
            w->Close();
    if (descriptorOpen_)
        ReleaseEMDescriptor();
}

xInvCont* xInvPrs::GetInvCont() const { return dynamic_cast<xInvCont*>(GetParameters()); }

// Called again before each run, so parameters edited since the last one take effect. The data file
// becomes null when the survey data is not an xMFile.
void xInvPrs::PrepareEngine() {
    if (xInvCont* c = GetInvCont())
        engine_.SetValues(c->GetEngineValues());
    engine_.SetDataFile(dynamic_cast<xMFile*>(GetSurveyData()));
    engine_.SetDescription(descriptorOpen_ ? GetEMDescriptor() : nullptr);
}

void xInvPrs::Execute(int flag) {
    // No file named yet: the newest amplitude file of the project.
    xAPParams* p = GetAPParams();
    if (p && RWCString(p->inputEntry).isNull()) {
        RWCString found;
        // The search pattern has no path, so the project directory is made current first. An input
        // name already given is never replaced.
        xvt_fsys_set_dir(&GetProject().GetDirectory());
        if (FindLatestFile(found, "*.AMP"))
            p->inputEntry = RWCollectableString(found);
    }
    // The list and the map; the lines are picked only on the user's word.
    xAPPrs::Execute(flag);
    // The map keeps the range its lines were laid out on.
    if (xAnmListWin* map = GetMapWindow())
        if (xPlot* graph = map->GetMapGraph())
            graph->SetAutoRange(0);
    CreateRLFile();
    PrepareEngine();
}

void xInvPrs::BuildWindow() {
    xAnmPicker::BuildWindow();
    // The plain survey map while the picker has none of its own.
    if (!FindWindow(kSurveyMapWindowId))
        xSurveyPrs::BuildWindow();
    AddMapButton(kPickButton, "Pick", "Pick selected survey lines.", kPickCmd);
    AddMapButton(kInvertButton, "Invert", "Invert selected survey lines.", kInvertCmd);
    PutLegendBelowButtons();
    ShowMapNote("Pick and Invert selected survey lines.");
}

// Disables all the map's subviews, then enables the map and its close button again, so the user
// can still stop the run. The running flag is set even without a map window.
void xInvPrs::StartRun() {
    if (auto* map = dynamic_cast<xPrintPreviewGraphWin*>(FindWindow(kSurveyMapWindowId))) {
        for (CView* v : map->GetSubviews())
            v->DoDisable();
        map->Enable();
        if (CView* close = map->FindToolbarControl(kGraphCloseCmd)) {
            close->DoEnable();
            close->SetTitle("Stop");
        }
        map->Invalidate();
    }
    engine_.SetRunning(1);
}

void xInvPrs::EndRun() {
    if (auto* map = dynamic_cast<xPrintPreviewGraphWin*>(FindWindow(kSurveyMapWindowId))) {
        for (CView* v : map->GetSubviews())
            v->DoEnable();
        if (CView* close = map->FindToolbarControl(kGraphCloseCmd))
            close->SetTitle("Close");
        map->Invalidate();
    }
    engine_.SetRunning(0);
}

void xInvPrs::RunLines(bool invert) {
    // A second Pick or Invert command arriving during a run is dropped here.
    if (IsRunning())
        return;
    PrepareEngine();
    StartRun();
    try {
        for (RWCollectable* item : GetLines()) {
            // Tested before each line, so a stop takes effect between lines at the latest, and
            // lines already done keep their results.
            if (!IsRunning() || IsStopRequested())
                break;
            auto* line = static_cast<xSurveyLine*>(item);
            if (!line->IsSelected())
                continue;
            const std::int32_t id = line->GetItemData();
            if (!invert) {
                engine_.PickLine(id);
                continue;
            }
            if (!engine_.FindLineAnomaly(id))
                engine_.PickLine(id);
            // The pick just above may have been interrupted, in which case the line must not go on
            // to inversion.
            if (IsRunning())
                engine_.InvertLine(id);
        }
    } catch (const std::exception& e) {
        kst::ReportError("%s", e.what());
    } catch (const RWCString& s) {
        kst::ReportError("%s", s.data());
    }
    // Reached after a stop or a caught exception too, so the anomalies are renumbered and the
    // map's controls come back.
    RenumberAnomalies();
    EndRun();
}

namespace {

// The inversion window as the engine reaches it.
struct WindowLink : xInvWindowLink {
    explicit WindowLink(xInvWin& w) : win(w) {}
    // The text is dropped, since the window's own ShowStatus takes no argument.
    void ShowStatus(const RWCString&) override { win.ShowStatus(); }
    void ShowIteration(int i) override { win.ShowIteration(i); }
    void RedrawBodies() override { win.RedrawBodies(); }
    void RefillCurves() override { win.RefillCurves(); }
    void DoEnable() override { win.DoEnable(); }
    void DoDisable() override { win.DoDisable(); }
    float GetTolerance() const override { return win.GetTolerance(); }
    std::int32_t GetMaxIterations() const override { return win.GetMaxIterations(); }
    std::int16_t GetInvertOnResponse() const override { return win.GetInvertOnResponse(); }
    Model* GetCurrentModel() override { return win.GetCurrentModel(); }
    xInvProfile* GetInvAnomaly() override { return win.GetInvAnomaly(); }
    xInvWin& win;
};

} // namespace

void xInvPrs::OpenInversionWindow(xAnomaly* anomaly) {
    auto* amp = dynamic_cast<xMFile*>(GetSurveyData());
    if (!anomaly || !amp)
        return;
    xInvWinSettings settings;
    const xInvValues v = GetInvCont() ? GetInvCont()->GetEngineValues() : xInvValues();
    settings.tolerance = v.convergence;
    settings.maxIterations = v.maxIterations;
    settings.limitType = v.invertOn;
    settings.firstTau = v.firstTau;
    settings.lastTau = v.lastTau;
    if (const xAPParams* p = GetAPParams())
        settings.horizontalScale = static_cast<float>(p->horizontalScale);
    settings.description = descriptorOpen_ ? GetEMDescriptor() : nullptr;
    settings.dataFileName = amp->GetFileName();
    // The window takes the raw channels of its anomaly from the project's
    // survey file; without one (after its warning) it shows none.
    std::unique_ptr<xMData> raw(OpenRawData());
    // The raw file is freed when this method returns, so the window may use this pointer only
    // during its construction.
    settings.rawFile = raw.get();
    new xInvWin(this, *anomaly, *amp, settings, this);
}

// A sender that matches a window wins at once. Otherwise a single open inversion window is taken;
// with two open and an unknown sender the result is null.
xInvWin* xInvPrs::FindInversionWindow(void* sender) const {
    xInvWin* only = nullptr;
    int count = 0;
    for (CWindow* w : GetWindows()) {
        auto* iw = dynamic_cast<xInvWin*>(w);
        if (!iw)
            continue;
        if (static_cast<void*>(iw) == sender || static_cast<void*>(w) == sender)
            return iw;
        only = iw;
        ++count;
    }
    return count == 1 ? only : nullptr;
}

void xInvPrs::SetParameterClipboard(RWOrdered* list) {
    // Takes over the new list. The old items are destroyed first, because deleting the list alone
    // would leave them behind; null just empties the clipboard.
    if (clipboard_)
        clipboard_->clearAndDestroy();
    clipboard_.reset(list);
}

void xInvPrs::AddAnomaly(xAPAnomaly* anomaly) {
    if (!anomaly)
        return;
    // Appended before the windows are told, so a window that looks in the list on this command
    // finds the anomaly.
    GetAnomalyList().append(anomaly);
    SendToWindows(kShowAnomalyCmd, anomaly);
}

void xInvPrs::ProgressRange(std::int32_t n) { DoCommand(kFactoryRangeCmd, &n); }

void xInvPrs::ProgressCaption(const RWCString& text) {
    // DoCommand takes a non-const pointer, so it gets a local copy, valid only during the call.
    RWCString t = text;
    DoCommand(kFactoryItemCmd, &t);
}

void xInvPrs::ProgressStep() { DoCommand(kFactoryStepCmd, nullptr); }

void xInvPrs::SetBusy(bool busy) { SetRunningProcessName(busy ? GetProcessDir() : RWCString()); }

BOOLEAN xInvPrs::DoCommand(long command, void* data) {
    switch (command) {
    case kPickCmd:
        RunLines(false);
        return TRUE;
    case kInvertCmd:
        RunLines(true);
        return TRUE;
    case kInvertResponseCmd:
    case kInvertMomentsCmd:
    case kInvertBodiesCmd:
        // Without a matching window, or while another window inversion is under way, the command
        // counts as handled and does nothing.
        if (xInvWin* window = FindInversionWindow(data); window && !inverting_) {
            PrepareEngine();
            WindowLink link(*window);
            // Stays set for the whole inversion, blocking a nested one and letting windows ask
            // through IsInverting.
            inverting_ = true;
            if (command == kInvertBodiesCmd)
                engine_.RunBodyByBody(link);
            else
                engine_.RunWindowInversion(link, command == kInvertMomentsCmd ? xInvEngine::Kind::Moments
                                                                              : xInvEngine::Kind::Marquardt);
            inverting_ = false;
        }
        return TRUE;
    case kAbortCmd:
        SetRunningProcessName(RWCString());
        engine_.SetRunning(0);
        return TRUE;
    case kCloseCmd:
    case kQuitCmd:
        if (IsRunning()) {
            // Answer 0 is "Yes". It only ends the run: the close request is used up either way,
            // and closing takes another request once nothing is running.
            if (kst::Ask("Yes", "No", nullptr, "%s", "Terminate anomaly picking / inversion?") == 0)
                engine_.SetRunning(0);
            return TRUE;
        }
        return xAnmPicker::DoCommand(command, data);
    case kAddAnomalyCmd:
        AddAnomaly(static_cast<xAPAnomaly*>(data));
        return TRUE;
    case kLineAnomalyCmd:
        if (data)
            OpenInversionWindow(engine_.FindLineAnomaly(static_cast<const xSurveyLine*>(data)->GetItemData()));
        return TRUE;
    case kAnomalyCmd:
        OpenInversionWindow(static_cast<xAnomaly*>(data));
        return TRUE;
    case kPickOneLineCmd:
        // Goes to the picker's own search and not through the engine, so the running flag is not
        // set here.
        if (data)
            PickLines(static_cast<const xSurveyLine*>(data));
        return TRUE;
    case kIgnoredCmd:
        return TRUE;
    default:
        return xAnmPicker::DoCommand(command, data);
    }
}
