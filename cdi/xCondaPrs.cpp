/*
 * Turns an amplitude file (*.AMP) into a CDI result file (CND, or CRS for cross components), and
 * stores, edits and lists the parameters that steer the run. SelectInput sets running_, then
 * Execute takes the project lock and makes one pass or two. A pass opens the amplitude file, opens
 * the result for replacement, builds a factory over both, feeds it line by line and then commits
 * or abandons the result. The parameter record is read at each step, and the static histogram
 * carries what the estimating pass found to the final one. Text output is written from the
 * finished result file.
 */
#include "cdi/xCondaPrs.h"

#include "core/xIniSettings.h"
#include "sysdesc/xEMDesc.h"
#include "cdi/engine/xCdiExport.h"
#include "cdi/engine/xCondaCrossFactory.h"
#include "cdi/engine/xGeosoftDbExport.h"
#include "cdi/xCDIUnitsWin.h"
#include "core/xSelectableItem.h"
#include "ui/xSelectItemListBox.h"
#include "powerpp/application.h"
#include "powerpp/window.h"
#include "ui/xGridEdWin.h"
#include "ui/xFloatNotifier.h"
#include "numeric/xWorldPoint.h"
#include "shell/xPrsProgressDlg.h"
#include "shell/project/xProject.h"
#include "surveydata/xMLine.h"
#include "xvt/xvt_type.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"

#include <cmath>
#include <cstdlib>
#include "core/NumberFormat.h"
#include "core/PathHelpers.h"
#include "core/xReport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

namespace {

// The button id also serves ShowLines as the test for whether the map already has its Exec button.
constexpr long kExecButtonId = 606;
constexpr long kExecCmd = 670;

RWCString Flag(std::int32_t v) { return v ? "TRUE" : "FALSE"; }
// Exponent form with two decimals, so 12.5 reads 1.25e+01; small and large conductivities keep the
// same width in a row.
RWCString Float(float v) { return FormatNumber("%5.2e", static_cast<double>(v)); }
RWCString Int(std::int32_t v) { return FormatNumber("%d", static_cast<long>(v)); }

// The bytes in a new temporary file beside path, written, closed and synced:
// its path, or empty (nothing left) when any of that failed.
std::string WriteBeside(const std::string& path, const std::string& bytes) {
    // The temporary file lies in the target's own directory, so that it can later take the
    // target's place by a rename.
    const std::string temp = kst::MakeTempBeside(path);
    if (temp.empty()) return temp;
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        // The earlier result stands last in each of the next two tests, so flush and close run
        // even after a short write and the handle is not leaked.
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = std::fflush(f) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    ok = ok && kst::SyncFile(temp);
    if (!ok) {
        // The error_code overload keeps a failed removal from throwing; the caller learns of the
        // failure from the empty path alone.
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        return std::string();
    }
    return temp;
}

} // namespace

// Attaches a new record and fills it with defaults, so the methods that go through
// GetCondaRecord() have usable values before any record is read.
xCondaParams::xCondaParams() : xPrsCont(704 | kCommonVersion3) {
    auto* record = new xCondaRecord;
    SetRecord(record);
    SetRecordSizeOfData(320);
    SetDefaults(*record);
    SetTitle("CDI");
    SetInputFilter("*.AMP");
    SetOutputFilter("*.CND");
}

// Derives the output name from the parameter file: a base name of DEMO gives DEMO.CND. Without a
// parameter file the name stays as SetDefaultSelection left it. The qualified call at the end
// fills just the xCondaValues part of the record.
void xCondaParams::SetDefaults(xCondaRecord& record) {
    SetDefaultSelection(&record);
    const RWCString par = GetParFileName();
    if (!par.isNull())
        record.outputName = GetFileBaseName(par) + ".CND";
    record.xCondaValues::SetDefaults();
}

// Refills the conductivity list when its ends differ from the range asked for, and tells whether
// it did. The ends are compared exactly; when both match, the values between them stay as they
// are. It needs an attached record with nConductivities of 1 or more, because elements 1 and n are
// read unchecked.
bool xCondaParams::EnsureConductivityRange(float minimum, float maximum) {
    xCondaRecord& r = *GetCondaRecord();
    const std::int32_t n = r.nConductivities;
    if (r.conductivities(1) == minimum && r.conductivities(n) == maximum)
        return false;
    FillLogSpacedN(r.conductivities, minimum, maximum, n);
    return true;
}

// Writes the fields in the fixed order in which ReadRecord reads them. The layout has no field
// tags, so a new field belongs at the end, with a higher kVersion and a matching version test in
// ReadRecord; a change in the middle would shift everything behind it.
void xCondaParams::WriteRecord() {
    xCondaRecord* r = GetCondaRecord();
    if (!r)
        return;
    // The version goes into bits 16 to 23 of the flags before the base class writes its part. A
    // version of 12 is stored as 0xC0000, and ReadRecord gets the 12 back by shifting right by 16.
    SetFlags((GetFlags() & ~0xFF0000) | (kVersion << 16));
    xPrsCont::WriteRecord();
    // The stored mode takes 2 bytes, so a narrowed copy is written instead of part of the record's
    // own field.
    const std::int16_t mode = static_cast<std::int16_t>(r->mode);
    WriteRaw(&r->maxAltitude, 4);
    WriteRaw(&r->maxDepth, 4);
    WriteRaw(&r->depthResolution, 4);
    WriteRaw(&r->useAllTaus, 2);
    WriteRaw(&r->firstTau, 4);
    WriteRaw(&r->lastTau, 4);
    WriteRaw(&r->cutOff, 4);
    WriteRaw(&mode, 2);
    WriteRaw(&r->forceToSurface, 2);
    WriteRaw(&r->shortTauCut, 2);
    WriteRaw(&r->shortTauPredict, 2);
    WriteRaw(&r->asciiOutput, 4);
    WriteRaw(&r->graphSelection, 4);
    WriteRaw(&r->layers, 4);
    // The clamped copy is both the stored count and the number of floats that follow, so the two
    // agree and the write stays inside the array.
    const std::int32_t n = std::clamp(r->nConductivities, 0, xCondaValues::kMaxConductivities);
    WriteRaw(&n, 4);
    WriteRaw(r->conductivities.GetData(), 4 * static_cast<std::size_t>(n));
    // 36 bytes are nine 4-byte weights, for the components 101 to 109.
    WriteRaw(r->weights.GetData(), 36);
    WriteRaw(&r->manualSelection, 2);
    WriteRaw(&r->penetration, 2);
    // 40 bytes are ten 4-byte entries, starting at entry 100 and ending with 109.
    WriteRaw(&r->crossComponents(100), 40);
    WriteRaw(&r->logDepths, 4);
    WriteRaw(&r->defineAutomatically, 2);
    WriteRaw(&r->topography, 2);
    // The path is stored as a 4-byte length and then its characters without a terminator; the
    // reader accepts lengths from 0 to kMaxPath.
    const std::int32_t length = static_cast<std::int32_t>(r->asciiPath.length());
    WriteRaw(&length, 4);
    WriteRaw(r->asciiPath.data(), static_cast<std::size_t>(length));
    WriteRaw(&r->background, 4);
    WriteRaw(&r->conductorsInAir, 4);
    WriteRaw(&r->layerBoundaries, 4);
    WriteRaw(&r->altitude, 2);
}

// Reads what WriteRecord wrote, taking each later group of fields only if the record's version has
// it. A version 9 record, for example, gives everything up to conductorsInAir, while
// layerBoundaries and altitude keep the values they had. Once a read fails, ok stays false and the
// remaining groups are skipped.
void xCondaParams::ReadRecord() {
    xCondaRecord* record = GetCondaRecord();
    if (!record)
        return;
    xPrsCont::ReadRecord();
    const std::int32_t version = GetDataVersion(GetRecordFlags()) >> 16;
    // Read into a copy: a damaged record leaves the defaults.
    xCondaValues v = *record;
    std::int16_t mode = 1;
    bool ok = ReadRaw(&v.maxAltitude, 4) && ReadRaw(&v.maxDepth, 4) && ReadRaw(&v.depthResolution, 4) &&
              ReadRaw(&v.useAllTaus, 2) && ReadRaw(&v.firstTau, 4) && ReadRaw(&v.lastTau, 4) &&
              ReadRaw(&v.cutOff, 4) && ReadRaw(&mode, 2) && ReadRaw(&v.forceToSurface, 2) &&
              ReadRaw(&v.shortTauCut, 2) && ReadRaw(&v.shortTauPredict, 2) && ReadRaw(&v.asciiOutput, 4) &&
              ReadRaw(&v.graphSelection, 4) && ReadRaw(&v.layers, 4) && ReadRaw(&v.nConductivities, 4);
    // The count comes from the file and sets the size of the next read, so it is checked first; a
    // larger one would run past the conductivity array.
    ok = ok && v.nConductivities >= 1 && v.nConductivities <= xCondaValues::kMaxConductivities;
    ok = ok && ReadRaw(v.conductivities.GetData(), 4 * static_cast<std::size_t>(v.nConductivities)) &&
         ReadRaw(v.weights.GetData(), 36) && ReadRaw(&v.manualSelection, 2) && ReadRaw(&v.penetration, 2);
    // A mode outside 0 to 3 becomes 1 and does not reject the record, unlike a bad count or path
    // length.
    v.mode = mode >= 0 && mode <= 3 ? mode : 1;
    if (ok && version >= 1)
        ok = ReadRaw(&v.crossComponents(100), 40) && ReadRaw(&v.logDepths, 4);
    if (ok && version >= 2)
        ok = ReadRaw(&v.defineAutomatically, 2);
    if (ok && version >= 4) {
        std::int32_t length = 0;
        // The length is checked before the string is sized with it, so a damaged value cannot ask
        // for a huge or negative allocation.
        ok = ReadRaw(&v.topography, 2) && ReadRaw(&length, 4) && length >= 0 && length <= kMaxPath;
        if (ok) {
            std::string path(static_cast<std::size_t>(length), '\0');
            ok = ReadRaw(path.data(), path.size());
            v.asciiPath = RWCString(path.c_str(), path.size());
        }
    }
    if (ok && version >= 8)
        ok = ReadRaw(&v.background, 4);
    if (ok && version >= 9)
        ok = ReadRaw(&v.conductorsInAir, 4);
    if (ok && version >= 10) {
        // Version 10 stored this field in 2 bytes, later versions in 4. The value is dropped, but
        // its exact width has to be consumed or the altitude flag behind it would be read from the
        // wrong place.
        if (version == 10) {
            std::int16_t b = 0;
            ok = ReadRaw(&b, 2);
        } else {
            std::uint32_t b = 0;
            ok = ReadRaw(&b, 4);
        }
        // Both layer-boundary curves start off after every load.
        v.layerBoundaries = 0;
    }
    if (ok && version >= 12)
        ok = ReadRaw(&v.altitude, 2);
    if (!ok) {
        kst::ReportError("xCondaParams::ReadRecord() The CDI parameter record is damaged; defaults are used.");
        return;
    }
    // Assigns just the xCondaValues part, so the rest of the record stays as the base class read
    // it.
    static_cast<xCondaValues&>(*record) = v;
}

// Binds the record's fields to the dialog's controls, runs it and copies back what went through
// locals. Returns the dialog result, a set of bits that ActOnEditedParameters evaluates, or -1
// when the dialog was cancelled. Returns 0 when there is no record.
std::int32_t xCondaParams::EditParameters(std::int32_t startPlane) {
    xCondaRecord* r = GetCondaRecord();
    if (!r) return 0;
    SetInputFilter("*.AMP");
    SetOutputFilter("*.CND");
    CApplication* app = CApplication::GetApplication();
    auto* dialog = new xDlgCDI(app ? app->GetTaskDocument() : nullptr, CRect(0, 0, 634, 458), GetTitle());
    xPrsDlg::Controls& common = dialog->xPrsDlg::GetControls();
    if (common.inputList) {
        // Under the input list, within the input group: right of the list
        // the card has no room for it.
        const CRect& f = common.inputList->GetFrame();
        const float top = f.top + 28;
        auto* manual = new NCheckBox(common.inputList->GetEnclosure(), CRect(f.left, top, f.left + 230, top + 18),
                                     "Select lines to process manually");
        dialog->BindCheck(&r->manualSelection, manual);
    }
    SetUpFileSelection(dialog);
    xDlgCDI::Controls& k = dialog->GetControls();

    // The discrete conductivities.
    const std::int32_t n = std::clamp<std::int32_t>(r->nConductivities, 1, xCondaValues::kMaxConductivities);
    // n was clamped to at least 1 because elements 1 and n are bound as the two ends of the range,
    // whatever count the record holds.
    dialog->BindInt(&r->nConductivities, k.count, "%3d");
    dialog->BindFloat(&r->conductivities(1), k.from, "%10.4f");
    dialog->BindFloat(&r->conductivities(n), k.to, "%10.4f");
    const std::vector<NEditControl*>& boxes = dialog->GetConductivityBoxes();
    // The boxes count from 0 and the conductivities from 1, so box 0 edits conductivity 1.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        dialog->BindFloat(&r->conductivities(static_cast<std::int32_t>(i) + 1), boxes[i], "%10.4f");
    dialog->SetConductivityCount(n);
    dialog->SetPreviousMinimum(r->conductivities(1));
    dialog->SetPreviousMaximum(r->conductivities(n));
    dialog->BindCheck(&r->defineAutomatically, k.defineAutomatically);
    dialog->ShowConductivityBoxes();
    dialog->DoCommand(xDlgCDI::kDefineAutoCmd);

    // The processing parameters.
    dialog->BindLong(&r->maxAltitude, k.maxAltitude, "%4d");
    dialog->BindLong(&r->depthResolution, k.depthResolution, "%4d");
    dialog->BindLong(&r->maxDepth, k.maxDepth, "%4d");
    dialog->BindFloat(&r->cutOff, k.cutOff, "%5.2f");
    dialog->BindCheck(&r->forceToSurface, k.forceToSurface);
    dialog->BindCheck(&r->shortTauCut, k.cut);
    dialog->BindCheck(&r->shortTauPredict, k.predict);
    dialog->BindCheck(&r->useAllTaus, k.useAllTaus);
    dialog->BindLong(&r->firstTau, k.firstTau, "%4d");
    dialog->BindLong(&r->lastTau, k.lastTau, "%4d");
    dialog->LimitValue(k.cutOff, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                       "Time cut off must be a number.");
    // Component ids 101 to 109 map to the control indexes 0 to 8. A component may have no weight
    // box, hence the test for null.
    for (std::int32_t id = 101; id <= 109; ++id)
        if (NEditControl* e = k.weights[id - 101]) {
            dialog->BindFloat(&r->weights(id), e, "%4g");
            dialog->LimitValue(e, 0.0, std::numeric_limits<float>::max(),
                               "Component weights must be numbers of 0 or more.");
        }
    // With all taus in use the range fields have no say: OpenAmpFile overwrites firstTau and
    // lastTau with the limits of the amplitude file.
    if (r->useAllTaus) k.tauGroup->SetEnabled(FALSE, TRUE);
    for (CView* v : std::initializer_list<CView*>{k.maxAltitude, k.depthResolution, k.maxDepth, k.cutOff, k.firstTau,
                                                  k.lastTau, k.forceToSurface, k.cut, k.predict, k.useAllTaus,
                                                  k.fullCdi})
        v->SetId(xDlgCDI::kDataEntryId);
    // The shared kDataEntryId is what ActOnEditedParameters looks for in the dialog result: on the
    // display and discrete planes it decides between a new run and a mere update of the output.
    for (NEditControl* e : k.weights)
        if (e) e->SetId(xDlgCDI::kDataEntryId);
    // The line drawing order redraws the sections; the other display
    // options are applied by the open windows themselves.
    for (CView* v : std::initializer_list<CView*>{common.lineOrder, common.reverse})
        if (v) v->SetId(xDlgCDI::kDisplayPlaneId | xDlgCDI::kRedrawId);

    // Lists through local copies; the output path and the depth flag at once.
    std::int32_t ascii = r->asciiOutput - kCdiUserDefined;
    std::int32_t mode = r->mode;
    std::int32_t background = r->background;
    dialog->BindListIndex(&ascii, k.saveAscii);
    dialog->BindListIndex(&mode, k.mode);
    dialog->BindListIndex(&background, k.fullCdi);
    dialog->SetOutputPath(&r->asciiPath);
    dialog->SetLogDepthsFlag(&r->logDepths);

    // The graph selection.
    std::int16_t graphs[4] = {};
    // The selection packs one bit for each graph, while a check box binds to a 16-bit flag of its
    // own, so the bits are spread out here and packed again after the dialog. A selection of 0x5
    // ticks the first and third box.
    const std::uint32_t graphBits[4] = {0x1, 0x2, 0x4, 0x8};
    NCheckBox* graphBoxes[4] = {k.discrete, k.layered, k.conductivitiesGraph, k.fittedDepth};
    for (int i = 0; i < 4; ++i) {
        graphs[i] = (r->graphSelection & graphBits[i]) ? 1 : 0;
        dialog->BindCheck(&graphs[i], graphBoxes[i]);
    }
    if (k.penetration) dialog->BindCheck(&r->penetration, k.penetration);
    dialog->BindCheck(&r->topography, k.topography);
    dialog->BindCheck(&r->altitude, k.altitude);
    std::int16_t boundaries[2] = {static_cast<std::int16_t>(r->layerBoundaries & 0x1 ? 1 : 0),
                                  static_cast<std::int16_t>(r->layerBoundaries & 0x2 ? 1 : 0)};
    dialog->BindCheck(&boundaries[0], k.boundariesComponents);
    dialog->BindCheck(&boundaries[1], k.boundariesTotal);
    dialog->BindLong(&r->layers, k.layers, "%ld");
    // The entries are shared with the dialog, and this pointer keeps them alive so that they can
    // be read after RunModal.
    auto entries = std::make_shared<xDlgCDI::Entries>();
    const std::size_t names = xDlgCDI::GetItemNames().entries();
    for (std::size_t i = 0; i < names; ++i) {
        auto entry = std::make_unique<xSelectableItem>(static_cast<std::int32_t>(i));
        // A bit of 0 marks a list name without a place in the selection; its entry starts
        // unselected and adds nothing afterwards.
        const std::uint32_t bit = xDlgCDI::GraphListBit(i);
        if (bit && (r->graphSelection & bit)) entry->SetSelected(1);
        entries->push_back(std::move(entry));
    }
    dialog->SetGraphEntries(entries);

    // The cross-component choice and the conductors in air.
    std::int16_t cross[9] = {};
    for (std::int32_t id = 101; id <= 109; ++id) {
        cross[id - 101] = r->crossComponents.Entry(id) != 0 ? 1 : 0;
        if (NCheckBox* b = k.crossComponents[id - 101]) dialog->BindCheck(&cross[id - 101], b);
    }
    std::int32_t inAir = r->conductorsInAir;
    dialog->BindListIndex(&inAir, k.conductorsInAir);

    dialog->SetLayout(CPoint(10, 115), CPoint(150, 5));
    dialog->UpdateModeControls();
    // The dialog holds the addresses of the locals bound above, so they have to stay in scope
    // until this call returns. A negative start plane opens plane 0.
    dialog->RunModal(&r->dialogResult, startPlane < 0 ? 0 : startPlane);

    // The locals changed only when the dialog was accepted; the graph list
    // changes its entries as the user clicks, so a cancelled dialog keeps
    // the selection the record had.
    r->conductorsInAir = inAir;
    // The list counts from 0 and the record from kCdiUserDefined; the offset taken off before the
    // dialog is put back here.
    r->asciiOutput = ascii + kCdiUserDefined;
    r->mode = mode;
    r->background = background;
    for (std::int32_t id = 101; id <= 109; ++id) r->crossComponents.Entry(id) = cross[id - 101];
    // Both masks are rebuilt from zero, so a bit that no box or list entry stands for is dropped.
    // The first two boxes ticked give 0x3, and each selected list entry adds its own bit.
    if (r->dialogResult != -1) {
        std::uint32_t selection = 0;
        for (int i = 0; i < 4; ++i)
            if (graphs[i]) selection |= graphBits[i];
        for (std::size_t i = 0; i < entries->size(); ++i)
            if ((*entries)[i]->IsSelected()) selection |= xDlgCDI::GraphListBit(i);
        r->graphSelection = selection;
        r->layerBoundaries = (boundaries[0] ? 0x1u : 0u) | (boundaries[1] ? 0x2u : 0u);
    }

    // The field accepts negative numbers and the sign is dropped here, so -0.5 becomes 0.5. A
    // factor above 1.0 brings a message but is kept.
    r->cutOff = std::fabs(r->cutOff);
    if (r->cutOff > 1.0f)
        xvt_dm_post_message("%s%s", "Selected Cut-Off Factor > 1.0 defines an EM system which accepts data at later ",
                            "times than the specified system. Reduce the Cut-Off Factor.");
    if (r->dialogResult != 0)
        if (Display* display = GetDisplay()) display->Show(*this);
    return r->dialogResult;
}

// Builds the parameter listing as rows of label, value and a flag that is true for headings. Needs
// an attached record.
std::vector<xParameterRow> xCondaParams::GetParameterRows() const {
    const xCondaRecord& r = *GetCondaRecord();
    std::vector<xParameterRow> rows;
    rows.push_back({GetTitle(), "", true});
    rows.push_back({"Discrete Conductivities (mSm):", "", true});
    // Five values to a row, with an underscore for each place beyond the count. With 7
    // conductivities the second row shows two numbers and three underscores, and unused array
    // elements are not read.
    for (std::int32_t i = 1; i <= xCondaValues::kMaxConductivities; i += 5) {
        RWCString line;
        for (std::int32_t k = i; k < i + 5; ++k) {
            if (k > i)
                line += "  ";
            line += k <= r.nConductivities ? Float(r.conductivities(k)) : RWCString("_");
        }
        rows.push_back({"", line, false});
    }
    rows.push_back({"Time CutOff:", Float(r.cutOff), false});
    rows.push_back({"Max Depth(m):", Int(r.maxDepth), false});
    rows.push_back({"Depth Resolution(m):", Int(r.depthResolution), false});
    rows.push_back({"Force conductors at the surface:", Flag(r.forceToSurface), false});
    rows.push_back({"Number of layers:", FormatNumber("%ld", static_cast<long>(r.layers)), false});
    rows.push_back({"Allow short TAUs correction:", "", true});
    rows.push_back({"Cut", Flag(r.shortTauCut), false});
    rows.push_back({"Predict", Flag(r.shortTauPredict), false});
    rows.push_back({"Use all TAUs:", Flag(r.useAllTaus), false});
    // The tau range is listed just when it limits the run.
    if (!r.useAllTaus) {
        rows.push_back({"from:", Int(r.firstTau), false});
        rows.push_back({"to", Int(r.lastTau), false});
    }
    rows.push_back({"Component Weighting:", "", true});
    for (std::int32_t c = 101; c <= 109; ++c)
        rows.push_back({RWCString(xTRClasf::ComponentName(c)) + ":", Float(r.weights(c)), false});
    return rows;
}

xCondaPrs::xCondaPrs(CApplication* app, long id) : xSurveyPrs(app, id) {
    TakeParameters(new xCondaParams);
    SetProcessDir("CDI/");
    // Without settings the member's own initial level stays in force; CheckAmplitudeScale uses it
    // as its tolerance.
    if (xIniSettings* s = GetSettings()) deviationLevel_ = s->GetDeviationLevel();
    scales_.Fill(1.0f);
    // The first call builds the shared histogram; making it here has the matrix ready before any
    // pass.
    GetHistogram();
}

// A result still held here belongs to a pass that did not commit, so its replacement is abandoned
// and the earlier result file stays.
xCondaPrs::~xCondaPrs() {
    factory_.reset();
    if (result_) result_->AbandonReplace();
    result_.reset();
}

// One matrix for every object of this class, built on first use. Row 1 holds the amount in each of
// 40 columns and row 2 the conductivity edges, log-spaced from 0.0001 to 100000. That is nine
// decades in 39 steps, so each edge is about 1.7 times the one before.
FloatMatrix& xCondaPrs::GetHistogram() {
    static FloatMatrix histogram = [] {
        FloatMatrix h(1, 2, 1, 40);
        FloatArray edges(1, 40);
        FillLogSpacedN(edges, 0.0001f, 100000.0f, 40);
        for (int j = 1; j <= 40; ++j) h(2, j) = edges(j);
        return h;
    }();
    return histogram;
}

bool xCondaPrs::Initialize() {
    // The input check gets a bare file pattern, so the project directory is made current first.
    xvt_fsys_set_dir(&GetProject().GetDirectory());
    return CheckInputFiles("*.AMP", "CDI");
}

// Prepares a run and says through running_ whether Execute may start at once. Drawing an existing
// result needs no amplitude file. Otherwise the file is opened as survey data, and either all
// lines are selected or, with manual selection, the map is shown with an Exec button and running_
// stays false.
void xCondaPrs::SelectInput(const RWCString&) {
    if (IsDrawExisting()) {
        running_ = true;
        return;
    }
    // The lines of the amplitude file, every one selected.
    ReleaseSurveyData();
    auto* amp = new xMAmp;
    DetachFromApplication(amp);
    xPrsParams* params = GetFileParams();
    if (RWCString(params->inputEntry).isNull()) {
        // With no input named, the newest amplitude file in the project is taken and remembered in
        // the parameters, so OpenAmpFile later opens the same one.
        RWCString found;
        xvt_fsys_set_dir(&GetProject().GetDirectory());
        if (FindLatestFile(found, "*.AMP")) params->inputEntry = RWCollectableString(found);
    }
    amp->SetFile(RWCString(params->inputEntry), &GetProject().GetDirectory(), "AMP");
    SetOwnsData(true);
    const bool manual = Record().manualSelection != 0;
    if (manual) {
        BuildWindow();
        if (CWindow* map = FindWindow(kSurveyMapWindowId)) map->SetTitle("Select(blue)/Deselect lines to build CDI");
        AddMapButton(kExecButtonId, "Exec", "process selected(blue) lines", kExecCmd);
        ShowMapNote("Select/Deselect lines to build CDIs and click 'Exec' button.");
    } else if (CWindow* map = FindWindow(kSurveyMapWindowId)) {
        map->Close();
    }
    // With no amplitude file in the project there is nothing to open here;
    // the run's own input check tells the user so, once.
    const bool named = !RWCString(params->inputEntry).isNull();
    if (named && amp->OpenForInput() && SetSurveyData(amp)) {
        if (!manual) SelectAllLines(true);
    } else if (!GetSurveyData()) {
        // Deleted just when the presenter holds no survey data; if it holds some, that may be this
        // very object.
        delete amp;
    }
    running_ = !manual;
}

CWindow* xCondaPrs::ShowLines(const xWorldRect* rect) {
    CWindow* map = xSurveyPrs::ShowLines(rect);
    // The test for the button keeps a repeated call from adding a second button and note to the
    // same map.
    if (map && !map->FindSubview(kExecButtonId)) {
        AddMapButton(kExecButtonId, "Exec", "process selected lines", kExecCmd);
        ShowMapNote("Select/Deselect lines to build CDIs and click 'Exec' button.");
    }
    return map;
}

// Reduces the mode to 3 for the two cross-component modes and 1 for the others. Callers compare
// with 3 to choose classes, titles and depth levels.
std::int32_t xCondaPrs::GetCDIMode() {
    const std::int32_t m = Record().mode;
    return m == kCdiDrawCross || m == kCdiProcessCross ? 3 : 1;
}

// Splits the modes the other way from GetCDIMode(): drawing a result already on disk, or computing
// a new one.
bool xCondaPrs::IsDrawExisting() const {
    const std::int32_t m = Record().mode;
    return m == kCdiDrawExisting || m == kCdiDrawCross;
}

RWCString xCondaPrs::GetResultExtension() const {
    const std::int32_t m = Record().mode;
    return m == kCdiDrawCross || m == kCdiProcessCross ? "CRS" : "CND";
}

RWCString xCondaPrs::GetResultFileName() const {
    RWCString name = Record().outputName;
    const std::size_t dot = name.last('.');
    if (dot != RW_NPOS) name = name(0, dot);
    return name + "." + GetResultExtension();
}

// Does nothing unless SelectInput, or another caller, has set running_. The lock is a local, so it
// is held through FinishPass and any output written there, and is let go on return.
void xCondaPrs::Execute(int) {
    if (!running_) return;
    drawingStopped_ = false;
    // The project's lock for the whole run and its output: a run of another
    // program on the same project is waited for, or this one writes nothing.
    xProjectLock lock;
    // Drawing an existing result takes no lock here; SaveOutput takes one of its own before it
    // writes. A refused lock counts as a failed pass, so no result is shown or exported.
    if (!IsDrawExisting() && !lock.Take(GetCDIMode() == 3 ? "CrossComponent Analysis" : "CDI")) {
        passFailed_ = true;
        running_ = false;
        return;
    }
    if (Record().defineAutomatically)
        ProcessTwoPass();
    else
        Process();
    GetCDIMode();
    FinishPass();
    running_ = false;
}

void xCondaPrs::FinishPass() {
    // A failed or stopped pass writes nothing. Open result windows hold
    // the output back until the last of them closes; without any it is
    // written now.
    outputPending_ = false;
    // The flag is copied and then cleared, so a stopped drawing holds back the output of this run
    // but not of the next.
    const bool stopped = drawingStopped_;
    drawingStopped_ = false;
    if (passFailed_ || stopped || IsStopRequested()) return;
    if (Record().showDisplay && GetOpenResultWindows() != 0)
        outputPending_ = true;
    else
        SaveOutput();
}

// Makes a single pass with the conductivities as they stand in the record. In the drawing modes
// RunCDI returns true without computing, so this comes down to ShowResults.
void xCondaPrs::Process() {
    // Set first, so that each early return leaves the pass marked as failed; success alone clears
    // it.
    passFailed_ = true;
    // PrepareCdiRun opens the descriptor again inside this pair, so each open has its own release
    // on every path.
    if (!OpenEMDescriptor()) {
        SetStatus(1);
        return;
    }
    passFailed_ = !RunCDI("-Final stage..");
    if (!passFailed_) ShowResults();
    ReleaseEMDescriptor();
}

// Finds the conductivity range from the data before the real run. The first pass computes with the
// current list and keeps just its histogram, EstimateCondRange turns that into a new list in the
// record, and the second pass computes with it. If either pass fails, passFailed_ stays true and
// nothing is shown.
void xCondaPrs::ProcessTwoPass() {
    GetCDIMode();
    passFailed_ = false;
    if (IsDrawExisting()) {
        ShowResults();
        return;
    }
    passFailed_ = true;
    if (!OpenEMDescriptor()) {
        SetStatus(1);
        return;
    }
    if (RunCDI("-Estimating conductivity range..", false)) {
        EstimateCondRange();
        passFailed_ = !RunCDI("-Final stage..");
        if (!passFailed_) ShowResults();
    }
    ReleaseEMDescriptor();
}

// Makes one pass over the amplitude file. With final false the result is written and then
// discarded, which leaves the histogram as its product.
bool xCondaPrs::RunCDI(const RWCString& stage, bool final) {
    if (IsDrawExisting()) return true;
    // A new pass starts without the stop of the last one.
    SetStatus(GetStatus() & ~1);
    if (!PrepareCdiRun(stage)) return false;
    // From here on the files, factory, progress dialog and descriptor are open, and ComputeCDI is
    // what closes them. A return added between these two points would leave them open.
    const xCondaRecord& r = Record();
    factory_->SetTauScalingEnabled(r.forceToSurface != 0);
    if (r.forceToSurface) {
        std::vector<float> list;
        // The estimate comes back as scales by component and as a plain list for the grid. If the
        // user cancels the grid, the estimated scales are used unchanged.
        scales_ = factory_->EstimateTauScaling(list, 0);
        EditTauScaling(list, scales_);
        factory_->SetTauScaling(scales_);
    } else if (xIniSettings* s = GetSettings(); s && s->GetInspectAmplitudes()) {
        CheckAmplitudeScale();
    }
    return ComputeCDI(final);
}

// Opens the input of the pass and fits the tau range to it. Where it reports a missing, unreadable
// or tau-less file, amp_ is reset as well.
bool xCondaPrs::OpenAmpFile() {
    amp_ = std::make_unique<xMAmp>();
    xPrsParams* params = GetFileParams();
    if (RWCString(params->inputEntry).isNull()) {
        // No file named yet: the newest amplitude file of the project.
        RWCString found;
        xvt_fsys_set_dir(&GetProject().GetDirectory());
        if (!FindLatestFile(found, "*.AMP")) {
            xvt_dm_post_message("%s", "There are no input file(s) for CDI.  Please run the previous process to create one.");
            amp_.reset();
            return false;
        }
        params->inputEntry = RWCollectableString(found);
    }
    if (!OpenInputFile(amp_.get(), params->inputEntry, "Open AMP file", false) || !amp_->ReadHeader()) {
        amp_.reset();
        kst::ReportError("CDI ERROR: Cannot read the amplitude file < %s >.", RWCString(params->inputEntry).data());
        return false;
    }
    taus_ = amp_->GetTaus();
    if (taus_.GetLength() < 1) {
        // The message takes the name from amp_, so the reset comes after it.
        kst::ReportError("CDI ERROR: The amplitude file < %s > holds no taus.", amp_->GetFileName().data());
        amp_.reset();
        return false;
    }
    xCondaRecord& r = Record();
    const std::int32_t lo = taus_.GetFirst(), hi = taus_.GetLast();
    if (r.useAllTaus) {
        r.firstTau = lo;
        r.lastTau = hi;
    } else {
        // Fits a range of the user's into the file's taus and writes it back to the record. With
        // taus 1 to 20, a range of 0 to 25 becomes 1 to 20 and 30 to 25 becomes 20 to 20; a
        // reversed 5 to 3 becomes 5 to 5. The order of the tests matters, as the last one relies
        // on a firstTau already in range.
        if (r.firstTau < lo) r.firstTau = lo;
        if (hi < r.firstTau) r.firstTau = hi;
        if (hi < r.lastTau) r.lastTau = hi;
        if (r.lastTau < r.firstTau) r.lastTau = r.firstTau;
    }
    return CheckDataFile(amp_.get());
}

// Checks the record, builds the depth levels and opens the result with a first header. OpenAmpFile
// has to succeed before it, since the layout and the header items come from amp_.
bool xCondaPrs::CreateCondFile() {
    const xCondaRecord& r = Record();
    // Values that cannot make a file are refused before anything is sized.
    if (r.maxDepth < 0) {
        kst::ReportError("CDI ERROR: Max Depth < %d > cannot make a CDI file.", r.maxDepth);
        return false;
    }
    if (r.depthResolution < 0) {
        kst::ReportError("CDI ERROR: Depth Resolution < %d > cannot make a CDI file.", r.depthResolution);
        return false;
    }
    if (r.layers < 0 || r.layers > 1000) {
        kst::ReportError("CDI ERROR: Number of layers < %d > cannot make a CDI file.", r.layers);
        return false;
    }
    if (!std::isfinite(r.cutOff)) {
        kst::ReportError("CDI ERROR: Time CutOff < %g > cannot make a CDI file.", static_cast<double>(r.cutOff));
        return false;
    }
    if (r.nConductivities < 1 || r.nConductivities > xCondaValues::kMaxConductivities) {
        kst::ReportError("CDI ERROR: Number of conductivity values < %d > cannot make a CDI file.", r.nConductivities);
        return false;
    }
    // Each conductivity in use has to be finite and above 0; a weight, checked below, may also be
    // 0.
    for (std::int32_t i = 1; i <= r.nConductivities; ++i)
        if (!std::isfinite(r.conductivities(i)) || !(r.conductivities(i) > 0.0f)) {
            kst::ReportError("CDI ERROR: Conductivity value %d < %g > cannot make a CDI file.", i,
                             static_cast<double>(r.conductivities(i)));
            return false;
        }
    for (std::int32_t id = 101; id <= 109; ++id)
        if (!std::isfinite(r.weights(id)) || r.weights(id) < 0.0f) {
            kst::ReportError("CDI ERROR: Weight of %s < %g > cannot make a CDI file.",
                             xTRClasf::ComponentName(id).data(), static_cast<double>(r.weights(id)));
            return false;
        }
    const bool cross = GetCDIMode() == 3;
    // Log-spaced depths apply in the cross modes alone; in the plain mode the flag is ignored.
    depths_ = MakeDepthLevels(r.maxDepth, r.depthResolution, cross && r.logDepths);
    if (depths_.GetLength() > 100000) {
        kst::ReportError("CDI ERROR: %d depth levels cannot make a CDI file.", depths_.GetLength());
        return false;
    }
    if (cross)
        result_ = std::make_unique<xMCondCross>(r.conductivities);
    else
        result_ = std::make_unique<xMCond>();
    DetachFromApplication(result_.get());
    result_->SetBackground(r.background);
    result_->SetNumberOfLayers(r.layers);
    // The file gets the levels with their sign turned, so a depth of 10 m goes in as -10, while
    // depths_ keeps the positive values. CloseCondFile shifts the stored ones later.
    FloatArray stored = depths_;
    for (std::int32_t i = stored.GetFirst(); i <= stored.GetLast(); ++i) stored(i) = -stored(i);
    result_->SetFile(GetResultFileName(), &GetProject().GetDirectory(), GetResultExtension());
    // The new file is built apart from the old result, which keeps its place until CommitReplace.
    if (!result_->OpenForReplace()) {
        result_.reset();
        return false;
    }
    result_->SetLayout(stored, amp_->GetComponents());
    result_->SetComponentWeights(r.weights);
    result_->CopyHeaderFrom(*amp_);
    // The amplitude file's extra items (user items) widen every record: the
    // ranges take that width now, as the lines will give it, so the header
    // written at the end is as long as this one and ends where the first
    // line record starts.
    result_->FitRangesToRecord();
    result_->SetHistogram(GetHistogram());
    // This header reserves its place ahead of the line records. CloseCondFile writes it again with
    // the final histogram and depths.
    result_->WriteHeader();
    return true;
}

// Builds the factory for the mode, hands it the open files and parameters, checks geometry and
// altitudes, and computes the tables. Needs amp_, result_ and the descriptor. On false,
// PrepareCdiRun drops the half-built pass.
bool xCondaPrs::CreateFactory() {
    xCondaRecord& r = Record();
    factory_.reset();
    if (GetCDIMode() == 3) {
        auto cross = std::make_unique<xCondaCrossFactory>(this);
        cross->SetCrossComponents(r.crossComponents);
        factory_ = std::move(cross);
    } else {
        factory_ = std::make_unique<xCondaFactory>(this);
        factory_->SetComponentWeights(result_->GetComponentWeights());
        factory_->SetBasisType(amp_->GetApproximation());
        // The result records the same basis type that the factory computes with, so the two are
        // set together.
        result_->SetBasisType(amp_->GetApproximation());
    }
    xEMDesc* desc = GetEMDescriptor();
    factory_->SetInputFile(amp_.get());
    factory_->SetOutputFile(result_.get());
    factory_->SetTaus(taus_);
    factory_->SetFirstTau(r.firstTau);
    factory_->SetLastTau(r.lastTau);
    factory_->SetCutOffFactor(r.cutOff);
    factory_->SetDescriptor(desc);
    // The count goes along with the array because just its first nConductivities elements are in
    // use.
    factory_->SetConductivities(r.conductivities, r.nConductivities);
    factory_->SetHistogram(&GetHistogram());
    factory_->SetShortTauOptions(r.shortTauCut != 0, r.shortTauPredict != 0);
    factory_->SetNumberOfLayers(r.layers);
    if (xIniSettings* s = GetSettings())
        factory_->SetSpreadSettings(s->GetNumberOfExtraTaus(), s->GetApproximation(amp_->GetApproximation()));
    if (xPrsProgressDlg* p = GetProgressDlg()) p->SetFactory(factory_.get());

    // Geometry: no transmitter or receiver below the ground at the lowest
    // altitude.
    const float a = amp_->GetMinAltitude();
    for (std::int32_t c = 101; c <= 109; ++c) {
        xWorldPoint p;
        const RWCString name = xTRClasf::ComponentName(c);
        // The position is relative to the flight altitude: at a minimum altitude of 30, a
        // transmitter with a Z of -35 would be at -5, below the ground, and the run is refused.
        // Components the descriptor has no position for are passed over.
        if (desc->GetTxPosition(p, c) && a + p.GetZ() <= 0.0f) {
            kst::ReportError("%s", (RWCString("CDI WARNING:According to System Geometry there are readings when ") + name +
                                    " transmitter must be located beneath the surface!?" +
                                    " Check altitudes in the ASC file & transmitter position in the DSC file.").data());
            return false;
        }
        if (desc->GetRxPosition(p, c) && a + p.GetZ() <= 0.0f) {
            kst::ReportError("%s", (RWCString("CDI WARNING:According to System Geometry there are readings when") + name +
                                    " receiver must be located beneath the surface!?" +
                                    " Check altitudes in RawData file & receiver vertical position in the DSC file.").data());
            return false;
        }
    }
    // The added 1 makes up for the fraction lost in the cast: a highest altitude of 119.5 gives
    // 120.5 and is stored as 120, still above the data. The cap of 1.0e6 keeps the value within
    // the integer's range.
    const float m = amp_->GetMaxAltitude() + 1.0f;
    if (static_cast<float>(r.maxAltitude) < m) {
        kst::ReportError("%s", "CDI WARNING: Max flight altitude for this survey detected to be higher "
                               "specified in CDI dialog box. The biggest value will be used...");
        r.maxAltitude = static_cast<std::int32_t>(std::min(m, 1.0e6f));
    }
    // Summed in 64 bits, so two large settings cannot overflow before the range check. An altitude
    // of 120 and a depth of 400 give tables of 520 rows.
    const std::int64_t rows = static_cast<std::int64_t>(r.maxAltitude) + r.maxDepth;
    if (rows < 3 || rows > 1000000) {
        kst::ReportError("CDI ERROR: Max Altitude + Max Depth < %lld > m cannot size the amplitude tables.",
                         static_cast<long long>(rows));
        return false;
    }
    // Table building can take long, so a stop request is looked for after each table and ends the
    // preparation with false.
    if (!factory_->BuildAmplitudeTables(1, static_cast<std::int32_t>(rows)) || IsStopRequested()) return false;
    factory_->BuildGradientTable(1, static_cast<std::int32_t>(rows));
    if (IsStopRequested()) return false;
    return factory_->Prepare();
}

// Opens everything a pass needs, in order of dependence: descriptor, amplitude file, result,
// progress dialog, factory. On true they stay open for ComputeCDI to close; on false the
// descriptor is released again and no result is left open.
bool xCondaPrs::PrepareCdiRun(const RWCString& stage) {
    const RWCString title = (GetCDIMode() == 3 ? RWCString("CrossComponent Analysis") : RWCString("CDI")) + stage;
    if (!OpenEMDescriptor()) {
        SetStatus(1);
        return false;
    }
    if (!OpenAmpFile() || !CreateCondFile()) {
        ReleaseEMDescriptor();
        return false;
    }
    ShowProgress(title);
    if (xPrsProgressDlg* p = GetProgressDlg()) p->SetProcessName("Preparing data for CDI...");
    if (!CreateFactory()) {
        // The result file already has its header at this point, so it is abandoned together with
        // the factory.
        DropPass();
        ReleaseEMDescriptor();
        CloseProgress();
        return false;
    }
    return true;
}

// Runs the lines through the factory and then closes whatever PrepareCdiRun opened. Failures are
// carried in ok and not returned early, because the closing steps at the end have to run in every
// case.
bool xCondaPrs::ComputeCDI(bool final) {
    bool ok = !IsStopRequested();
    if (ok) {
        const bool selection = IsDataReady();
        if (xPrsProgressDlg* p = GetProgressDlg()) {
            // The progress windows get the number of records that will really be computed, so a
            // manual selection still reaches the end of the bar.
            std::int32_t count = selection ? CountSelectedRecords() : amp_->GetNumberOfRecords();
            SendToWindows(650, &count);
            p->SetProcessName("Calculating CDI Matrix");
        }
        // Both line objects are tied to the open files and live just in this block, so they are
        // gone before CloseCondFile resets the result.
        xMLine in(amp_.get()), out(result_.get());
        amp_->Rewind();
        table_.clear();
        tablePath_.clear();
        // The table goes with the pass whose result is kept.
        if (tableWanted_ && final) {
            // The table's file, chosen by the user; the run goes on without
            // it when none is chosen.
            xDoc doc;
            DetachFromApplication(&doc);
            doc.SetBinary(0);
            doc.SetFile("", &GetProject().GetDirectory(), "TXT");
            if (doc.ChooseSaveFile("Select ASCII file for Conductance Table")) {
                tablePath_ = doc.GetDirectoryText().data();
                tablePath_ += "/";
                tablePath_ += doc.GetFileName().data();
                table_ = kst::cdi::ConductanceTableHeader(*result_);
                factory_->SetTableEnabled(true);
                // The factory gets the address of table_, which already holds the header text. The
                // table is gathered in memory and reaches the disk in CloseCondFile, together with
                // the result.
                factory_->SetConductanceTable(&table_);
            } else {
                kst::ReportError("Cannot open a file to store ASCII conductance table.");
            }
        }
        // ok is tested before the read, so no further line is taken after a failure. Unselected
        // lines are still read, since the file is passed through in sequence.
        while (ok && amp_->ReadNextLine(in)) {
            if (selection && !IsLineSelected(in.GetLineNumber()))
                continue;
            if (!factory_->ProcessLine(in, out)) {
                SetStatus(1);
                ok = false;
            }
        }
        // The workers' run for a line read ahead ends before the files change.
        factory_->EndLines();
    }
    ok = ok && !IsStopRequested() && !factory_->IsStopped();
    // The factory gives up the pointer to table_ before the text is written out and cleared.
    if (!tablePath_.empty()) factory_->SetConductanceTable(nullptr);
    // The call stands before ok, so the file is closed after a failed or stopped pass too, and is
    // then abandoned.
    ok = CloseCondFile(ok, final) && ok;
    tablePath_.clear();
    table_.clear();
    CloseProgress();
    factory_.reset();
    ReleaseEMDescriptor();
    return ok;
}

// Finishes the result of a pass and decides its fate. For the final pass true means the file has
// replaced the old one; for the estimating pass it means the file could be written, although it is
// then discarded.
bool xCondaPrs::CloseCondFile(bool ok, bool final) {
    if (!result_) return false;
    FloatArray d = result_->GetDepths();
    const std::int32_t last = d.GetLast();
    // Moves the negative depths up by the file's highest Z, which makes them elevations: with a
    // highest Z of 250, -10 becomes 240. This is done when the last two levels lie less than 100
    // apart; a single level or a wider spacing is left as it is.
    if (d.GetLength() >= 2 && std::fabs(d(last) - d(last - 1)) < 100.0f) {
        const float z = result_->GetMaxZ();
        for (std::int32_t i = d.GetFirst(); i <= last; ++i) d(i) += z;
        result_->SetDepths(d);
    }
    // The pass has filled the histogram since the first header was written, so the header is
    // written once more with it.
    result_->SetHistogram(GetHistogram());
    result_->WriteHeader();
    if (!ok || !final) {
        // The estimating pass keeps only its histogram; a file it could not
        // write fails it all the same (reported naming the file), as the
        // final pass would fail on it.
        const bool written = ok && result_->PrepareCommit();
        result_->AbandonReplace();
        result_.reset();
        return written;
    }
    // Every file of the pass is finished (written, closed, synced) before
    // any of them replaces its old one; then the result file is renamed,
    // the table after it. A table that cannot be written is reported and
    // the result is kept all the same.
    const bool ready = result_->PrepareCommit();
    std::string table;
    if (ready && !tablePath_.empty()) {
        table = WriteBeside(tablePath_, table_);
        if (table.empty()) kst::ReportError("Cannot write ASCII file <%s>", tablePath_.c_str());
    }
    const bool committed = ready && result_->CommitReplace();
    if (!committed) result_->AbandonReplace();
    result_.reset();
    // Called even when the commit failed, so that the temporary table does not stay behind; the
    // flag tells whether it takes its place. Its failure is reported just when the result itself
    // was kept.
    if (!table.empty() && !kst::FinishReplace(table, tablePath_, committed) && committed)
        kst::ReportError("Cannot write ASCII file <%s>", tablePath_.c_str());
    return committed;
}

// Undoes a pass that failed before ComputeCDI took it over. It can be called with either member
// empty.
void xCondaPrs::DropPass() {
    if (result_) result_->AbandonReplace();
    result_.reset();
    factory_.reset();
}

// Takes the range from the outermost histogram columns that hold at least 1 percent of the fullest
// one. With a peak of 500, columns below 5 are ignored as stray values. A histogram of zeros gives
// a threshold of 0, so every column qualifies and the whole range from 0.0001 to 100000 is used.
void xCondaPrs::EstimateCondRange() {
    if (IsDrawExisting()) return;
    FloatMatrix& h = GetHistogram();
    const std::int32_t first = h.GetColFirst(), last = h.GetColLast();
    float most = 0.0f;
    for (std::int32_t j = first; j <= last; ++j) most = std::max(most, h(1, j));
    const float t = 0.01f * most;
    float low = 0.0f, high = 0.0f;
    for (std::int32_t i = first; i <= last; ++i)
        if (h(1, i) >= t) {
            // The low end goes one edge further down, while the high end takes the edge of its own
            // column. If columns 10 and 25 are the outermost, the range runs from edge 9 to edge
            // 25.
            low = i == first ? h(2, i) : h(2, i - 1);
            break;
        }
    for (std::int32_t j = last; j >= first; --j)
        if (h(1, j) >= t) {
            high = h(2, j);
            break;
        }
    // When no column qualified both ends are still 0, and the outermost edges are used instead.
    if (!(low > 0.0f) || !(high > low)) low = h(2, first);
    if (!(high > 0.0f)) high = h(2, last);
    // The new list goes into the record, where CreateCondFile and CreateFactory of the next pass
    // pick it up.
    static_cast<xCondaParams*>(GetParameters())->EnsureConductivityRange(low, high);
}

// Looks at the estimated scales without applying them, and asks once at the first one out of
// tolerance. With a level of 4, anything above 4 or below 0.25 in size brings the question.
void xCondaPrs::CheckAmplitudeScale() {
    if (!factory_) return;
    std::vector<float> list;
    factory_->EstimateTauScaling(list, 200);
    const float level = deviationLevel_;
    for (float s : list) {
        if (std::fabs(s) > level || std::fabs(s) < 1.0f / level) {
            const int answer = kst::Ask("Terminate", "Continue", nullptr, "%s",
                                        "CDI module detected a possibility that input data "
                                        "was incorrectly calibrated. You could terminate CDI, correct "
                                        "calibration and try again or continue with current data.");
            // Any answer but Continue stops the run: the status and the factory are both marked,
            // and ComputeCDI then closes the pass without reading a line.
            if (answer != 1) {
                SetStatus(1);
                factory_->SetStopped();
            }
            return;
        }
    }
}

// Lets the user adjust the estimated scales, one for each input component. Returns true when the
// scales were changed over to the grid's values; false leaves them untouched, also when the list
// does not match the components.
bool xCondaPrs::EditTauScaling(const std::vector<float>& list, FloatArray& scales) {
    const std::vector<std::int32_t>& components = factory_->GetInputComponents();
    if (components.empty() || list.size() != components.size()) return false;
    const RWOrdered labels = amp_->GetComponents().SelectedNames();
    // A cancelled grid is offered again, at most as many times as there are components, and each
    // offer starts afresh from the estimates.
    for (std::size_t offer = 0; offer < components.size(); ++offer) {
        FloatArray values(1, static_cast<int>(list.size()));
        for (std::size_t k = 0; k < list.size(); ++k) values(static_cast<int>(k) + 1) = list[k];
        auto* w = new xWaveGridEdWin(this, CPoint(100, 100), "Tau contribution",
                                     RWCString("Tau contribution will be reduced by the number \n") +
                                         "shown for each component. You can adjust these numbers...",
                                     250);
        w->SetUpUserItem(&values, labels);
        w->DoModal();
        // The cancelled state belongs to the class and not to this window, so it is read right
        // after the grid closes.
        if (!xGridEdWin::GetCancelled()) {
            // Grid values go by position and scales by component id: with components 101 and 103,
            // the second value goes to scales(103).
            for (std::size_t k = 0; k < components.size(); ++k) scales(components[k]) = values(static_cast<int>(k) + 1);
            return true;
        }
    }
    return false;
}

// Writes the text or database output the record asks for. It opens the result file from disk as a
// new object, because result_ is already gone after a pass; the same path therefore serves results
// computed earlier.
void xCondaPrs::SaveOutput() {
    const xCondaRecord& r = Record();
    const std::int32_t code = r.asciiOutput;
    // Codes outside the known range, and the one for no output, end here before the lock is taken.
    if (code < kCdiUserDefined || code > kCdiDatabase || code == kCdiNoOutput) return;
    // The output is written under the project's lock too (the run's own
    // when it follows the run).
    xProjectLock lock;
    if (!lock.Take(GetCDIMode() == 3 ? "CrossComponent Analysis" : "CDI")) return;
    std::unique_ptr<xMCond> file;
    if (GetCDIMode() == 3)
        file = std::make_unique<xMCondCross>(r.conductivities);
    else
        file = std::make_unique<xMCond>();
    if (!OpenInputFile(file.get(), GetResultFileName(), "Open CND file for sections.", false) || !file->ReadHeader())
        return;
    const bool air = r.conductorsInAir == 1;
    kst::cdi::xCdiExport e(*file, air);
    RWCString extension = "DOC";
    if (xIniSettings* s = GetSettings()) extension = s->GetCdiAsciiExtension();
    // Without a name the files proposed start with the result file's base
    // name (DEMO-1010.DOC beside DEMO.CND).
    std::string base = GetResultFileName().data();
    if (const std::size_t slash = base.find_last_of("/\\"); slash != std::string::npos) base.erase(0, slash + 1);
    // Cut at the first dot, unlike GetResultFileName(): DEMO.V2.CND gives DEMO. A name without a
    // dot is kept whole.
    base = base.substr(0, base.find('.'));
    e.SetName(r.asciiPath, extension, GetProject().GetDirectory().path, base);
    // Asks for a file name, starting from the one proposed; an empty string means that the user
    // chose none.
    e.SetChooser([file = file.get()](const std::string& preset) -> std::string {
        xDoc doc;
        DetachFromApplication(&doc);
        doc.SetBinary(0);
        doc.SetPath(preset.c_str());
        if (!doc.ChooseSaveFile("Save CDI in ASCII file as:")) return std::string();
        const std::string chosen = std::string(doc.GetDirectoryText().data()) + "/" + doc.GetFileName().data();
        (void)file;
        return chosen;
    });
    switch (code) {
    case kCdiGeosoftLine: e.GeosoftLines(1); break;
    case kCdiSimpleXyz: e.SimpleXYZ(); break;
    case kCdiDepthGrid:
        if (r.asciiPath.isNull()) {
            // Without a name the user says where the images align.
            char buf[101] = {};
            // The proposed elevation is the highest Z without its fraction, so 251.7 is offered as
            // 251.
            const std::string preset = std::to_string(static_cast<long>(file->GetMaxZ()));
            if (xvt_dm_post_string_prompt("Define the elevation to align CDIs?", preset.c_str(), buf, 100))
                file->SetGridTop(static_cast<std::int32_t>(std::strtol(buf, nullptr, 10)));
        }
        e.DepthGrid();
        break;
    case kCdiGeosoftSurvey: e.GeosoftSurvey(1); break;
    case kCdiDbLine: e.GeosoftLines(2); break;
    case kCdiDbSurvey: e.GeosoftSurvey(2); break;
    case kCdiUserDefined: {
        // The designer offers the levels of the sections chosen for display,
        // or those the user names now.
        std::int32_t blocks = static_cast<std::int32_t>(r.graphSelection);
        // Bits 0x1 and 0x2 stand for the discrete and layered sections. The question is asked when
        // neither is set; after None, both stay clear.
        if (!(blocks & 0x3)) {
            const int answer = kst::Ask("Descrete", "Layered", "None", "%s",
                                        "CDI ASCII output may contain Descrete or/and Layered approximations "
                                        "of CDI sections if you chose those to display. None has been selected."
                                        " Which CDI approximation you'd like to add to ASCII output?");
            if (answer == 0) blocks = 1;
            else if (answer == 1) blocks = 2;
        }
        // The descriptor is optional here: if it cannot be opened the dump goes ahead with a null
        // pointer, and the release is skipped.
        const bool described = OpenEMDescriptor();
        file->DumpUserDefined(blocks, r.asciiPath, air, described ? GetEMDescriptor() : nullptr);
        if (described) ReleaseEMDescriptor();
        break;
    }
    case kCdiDatabase: {
        // The units chosen in "Select DB output"; the database user of the
        // settings, no password.
        std::int32_t units = 1;
        auto* w = new xCDIUnitsWin(this, CRect(50, 50, 350, 150), "Select DB output");
        w->Bind(&units);
        w->DoModal();
        xGeosoftDbExport db(r.asciiPath);
        db.SetUnits(units);
        xIniSettings* s = GetSettings();
        db.SetAccount(s ? s->GetDatabaseUser().str() : std::string("SUPER"), "");
        if (!db.Export(*file)) kst::ReportError("Saving In Geosoft database failed.");
        break;
    }
    default: break;
    }
}

// Runs the parameter dialog and acts on its result. After a cancel, or when the input check fails,
// nothing is started and the result is just passed back.
long xCondaPrs::EditParameters(int, int plane) {
    xPrsCont* container = GetParameters();
    if (!container) return 0;
    xvt_fsys_set_dir(&GetProject().GetDirectory());
    const std::int32_t r = container->EditParameters(plane);
    if (r == -1 || !Initialize()) return r;
    ActOnEditedParameters(r);
    return r;
}

// Picks the least work that brings the output up to date with the edited parameters. The tests run
// from the widest effect to the narrowest, and the first match wins: a change of file or
// processing means a new run, a change of display may need just a redraw or a message to the open
// windows.
void xCondaPrs::ActOnEditedParameters(long r) {
    // SelectInput comes first because Execute returns at once while running_ is false.
    auto newRun = [this] {
        SelectInput("");
        Execute(1);
    };
    if (r & (xDlgCDI::kFilePlaneId | xDlgCDI::kProcessingPlaneId)) {
        newRun();
    } else if (r & xDlgCDI::kDiscretePlaneId) {
        // On this plane a changed data field needs a new computation. Any other change concerns
        // the output, which is written here at once if no result windows are in use.
        if (r & xDlgCDI::kDataEntryId)
            newRun();
        else if (!Record().showDisplay)
            SaveOutput();
    } else if ((r & xDlgCDI::kDisplayPlaneId) && (r & xDlgCDI::kDataEntryId)) {
        newRun();
    } else if ((r & xDlgCDI::kDisplayPlaneId) && (r & xDlgCDI::kRedrawId)) {
        // The line order affects how sections are drawn and not what was computed, so the existing
        // result is shown again without a run.
        ShowResults();
    } else if (!(r & xDlgCDI::kGraphPlaneId) && (Record().graphSelection & 0xF) == GetOpenResultWindows()) {
        // The same windows: they apply the display options again.
        SendToWindows(kApplyDisplayOptionsCmd, nullptr);
    } else {
        ShowResults();
    }
}

// Result windows use their graph bit as window id, so the mask compares directly with the low four
// bits of graphSelection. Windows 1 and 4 open give 0x5.
std::uint32_t xCondaPrs::GetOpenResultWindows() const {
    std::uint32_t open = 0;
    for (std::uint32_t bit : {1u, 2u, 4u, 8u})
        if (FindWindow(static_cast<long>(bit))) open |= bit;
    return open;
}

// A single value shared by every object of this class, created at 0 on first use; GetHighLimit()
// works the same way for the upper limit.
xFloatNotifier& xCondaPrs::GetLowLimit() {
    static xFloatNotifier low(0.0f);
    return low;
}

xFloatNotifier& xCondaPrs::GetHighLimit() {
    static xFloatNotifier high(0.0f);
    return high;
}

// Handles the histogram window and the conductance table here and leaves other tags to the base
// class.
BOOLEAN xCondaPrs::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == 109) {   // "Conductivity Histogram"
        OpenRangeWindow();
        return TRUE;
    }
    if (tag != kConductanceTableMenu) return xSurveyPrs::DoMenuCommand(tag, shift, control);
    SelectInput("");
    // Set just for this run: ComputeCDI looks at it in the final pass and asks for the table's
    // file. Clearing it afterwards keeps ordinary runs from asking.
    tableWanted_ = true;
    Execute(1);
    tableWanted_ = false;
    return TRUE;
}
