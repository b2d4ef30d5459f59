/*
 * Holds the Deconvolution's parameters through their whole life: defaults taken from the project's
 * descriptor, the binary record in its several versions, editing in xDlgFit, and the rows of the
 * printed summary. A record is read into copies and taken over only when it is complete and passes
 * CanRun; otherwise the defaults return. WriteRecord, ReadRecord and GetRecordSize describe the
 * same byte layout, so a field added to one must be added to the others.
 */
#include "deconvolution/xFitParams.h"

#include "deconvolution/xDlgFit.h"
#include "powerpp/application.h"

#include "core/NumberFormat.h"
#include "core/PathHelpers.h"
#include "core/xReport.h"
#include "rw/filepath.h"
#include "numeric/xNumStr.h"
#include "shell/project/xObject.h"
#include "sysdesc/xEMDesc.h"
#include "sysdesc/xTRClasf.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

namespace {

// One set for all xFitParams objects, none of it stored in the record. The frequency-domain flag
// is set in SetDefaults when a descriptor can be opened, and keeps its last value otherwise.
struct Shared {
    FloatMatrix cumulative{1, 1};
    RWCString errorName;
    bool frequencyDomain = false;
};
// Made at the first call, so it exists even for a container constructed during static
// initialisation.
Shared& shared() {
    static Shared s;
    return s;
}

RWCString Float(float v) { return FormatNumber("%5.2e", static_cast<double>(v)); }
RWCString G(float v) { return FormatNumber("%g", static_cast<double>(v)); }

// The project's descriptor when it is open or its file is there; never a
// file dialog (containers are made while a project is being chosen).
bool OpenDescriptorQuietly() {
    // The file is looked for before OpenEMDescriptor is called, and a missing name or file ends
    // the attempt here.
    if (!GetEMDescriptor()) {
        const RWCString name = GetDescriptorFileName();
        if (name.isNull()) return false;
        // With an error code, exists() reports a failure as false and doesn't throw.
        std::error_code ec;
        if (!std::filesystem::exists(kst::ResolvePath(MakePath(&GetDescriptorDirectory(), name).str()), ec))
            return false;
    }
    // Each true result has to be matched by a ReleaseEMDescriptor, as both callers do.
    return OpenEMDescriptor();
}

constexpr const char* kDamaged = "xFitParams::ReadRecord() The Deconvolution parameter record is damaged; defaults are used.";

} // namespace

// The minimum for a record to be taken over. Smoothing and min. length need only be finite here,
// while Problem also holds them to 0 to 0.5: a smoothing of 0.7 can be read but is reported there.
// The algorithm must be exactly one known code, so 18, which is 2 and 16 together, is refused.
bool xFitValues::CanRun() const {
    const bool algorithmOk = algorithm == 2 || algorithm == 16 || algorithm == 32 || algorithm == 128 ||
                             algorithm == 2048;
    return std::isfinite(tolerance) && tolerance > 0.0f && (normalization == 1 || normalization == 2 ||
                                                           normalization == 4) &&
           algorithmOk && weighting >= 0 && weighting <= 3 && std::isfinite(weightingParameter) &&
           std::isfinite(smoothing) && std::isfinite(forceToSurface) && std::isfinite(minLength) &&
           std::isfinite(powerLaw);
}

// Names the first problem found, or returns an empty string when there is none. It doesn't look at
// the algorithm, normalization or weighting codes, which CanRun covers, so neither test replaces
// the other.
RWCString xFitValues::Problem() const {
    auto within = [](float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; };
    if (!std::isfinite(tolerance) || !(tolerance > 0.0f))
        return kst::Format("the error tolerance (%g) is not a positive number", double(tolerance)).c_str();
    if (!within(smoothing, 0.0f, 0.5f))
        return kst::Format("the smoothing (%g) is not a number from 0 to 0.5", double(smoothing)).c_str();
    if (!within(minLength, 0.0f, 0.5f))
        return kst::Format("the min. length (%g) is not a number from 0 to 0.5", double(minLength)).c_str();
    if (!std::isfinite(weightingParameter))
        return kst::Format("the weighting parameter (%g) is not a number", double(weightingParameter)).c_str();
    if (!std::isfinite(forceToSurface))
        return kst::Format("the force to surface (%g) is not a number", double(forceToSurface)).c_str();
    if (!std::isfinite(powerLaw))
        return kst::Format("the power law (%g) is not a number", double(powerLaw)).c_str();
    return RWCString();
}

xFitParams::xFitParams() : xPrsCont(703 | 0x30000 | kCommonVersion3) {
    auto* record = new xFitRecord;
    SetRecord(record);
    SetDefaults(*record);
    SetTitle("Deconvolution");
    SetInputFilter("*.AOT");
    SetOutputFilter("*.AMP");
    SetDisplayOptions(0);
}

xFitParams::~xFitParams() = default;

// Sets the plain values first, so that they hold even when no descriptor can be opened; in that
// case the weight matrices stay as they were. Otherwise the matrices are made anew for the
// components the descriptor lists, and edited weights are lost.
void xFitParams::SetDefaults(xFitRecord& record) {
    SetDefaultSelection(&record);
    const RWCString par = GetParFileName();
    if (!par.isNull()) record.outputName = GetFileBaseName(par) + ".AMP";
    // Assigns only the xFitValues part, which leaves the file selection and output name set just
    // above in place.
    static_cast<xFitValues&>(record) = xFitValues();
    if (!OpenDescriptorQuietly()) return;
    xEMDesc& d = *GetEMDescriptor();
    shared().frequencyDomain = d.IsFrequencyDomain();
    const xTRClasf comps = d.GetComponents();
    matrices_.Clear();
    for (std::int32_t id = 101; id <= 109; ++id) {
        if (!comps.IsSet(id)) continue;
        // Frequency-domain data needs a weight for the in-phase and one for the quadrature part of
        // each frequency: 10 frequencies give 20 columns, time-domain data with 10 channels gives
        // 10. A component without channels gets no matrix.
        const int n = d.GetNumberOfChannels(id) * (shared().frequencyDomain ? 2 : 1);
        if (n < 1) continue;
        FloatMatrix m(0, 0, 1, n);
        // Equal weights, so no channel is favoured until the user edits them.
        m.Fill(1.0f);
        matrices_.Set(id, m);
    }
    ReleaseEMDescriptor();
    LabelComponentMatrices();
}

// Labels the columns the weighting tables show. Time-domain matrices make their own labels;
// frequency-domain ones get a list in the order of their columns, all in-phase entries first. With
// 3 frequencies it runs from "Fq 1 (InPh)" to "Fq 3 (InPh)" and then from "Fq 1 (Q)" to "Fq 3
// (Q)". Without a descriptor the labels stay as they are.
void xFitParams::LabelComponentMatrices() {
    if (!OpenDescriptorQuietly()) return;
    xEMDesc& d = *GetEMDescriptor();
    const bool fd = d.IsFrequencyDomain();
    const xTRClasf comps = d.GetComponents();
    for (std::int32_t id = 101; id <= 109; ++id) {
        xLabelledMatrix* m = matrices_.Find(id);
        if (!comps.IsSet(id) || !m) continue;
        if (!fd) {
            m->RebuildLabels();
            continue;
        }
        const int n = d.GetNumberOfChannels(id);
        CTdiListValue* labels = m->GetLabels();
        labels->Clear();
        for (const char* part : {" (InPh)", " (Q)"})
            for (int k = 1; k <= n; ++k)
                labels->Append(new CTdiStringValue("Fq" + xNumStr(k, "%2d") + part, nullptr, NULLcmd));
        labels->GoTo(0);
    }
    ReleaseEMDescriptor();
}

void xFitParams::WriteRecord() {
    xFitRecord* r = GetFitRecord();
    if (!r) return;
    // Set before the base class writes its part, since ReadRecord chooses the layout by the
    // version in the upper half of the flags.
    SetFlags(GetFlags() | (kVersion << 16));
    xPrsCont::WriteRecord();
    WriteRaw(&r->tolerance, 4);
    WriteRaw(&r->normalization, 4);
    WriteRaw(&r->algorithm, 4);
    WriteRaw(&r->selectLines, 2);
    WriteRaw(&r->primaryFit, 2);
    WriteRaw(&r->weighting, 4);
    WriteRaw(&r->weightingParameter, 4);
    WriteRaw(&r->saveAscii, 2);
    std::ostringstream os;
    // Gathered in memory first, because the matrices write to a stream while the record takes raw
    // bytes. Their length varies with the components and channels, so GetRecordSize asks for it
    // separately.
    matrices_.Write(os, true);
    const std::string m = os.str();
    WriteRaw(m.data(), m.size());
    WriteRaw(&r->smoothing, 4);
    WriteRaw(&r->background, 2);
    WriteRaw(&r->forceToSurface, 4);
    WriteRaw(&r->minLength, 4);
    WriteRaw(&r->powerLaw, 4);
    WriteRaw(&r->primaryPercent, 4);
    WriteRaw(&r->conditioning, 4);
}

// Reads the layout that the version calls for. Seven leading fields are common to all versions; 1
// to 14 then hold a single weight matrix, and 31 and up one for each component. Any other version
// matches neither branch, so the remaining fields and the matrices keep their present values.
void xFitParams::ReadRecord() {
    xFitRecord* record = GetFitRecord();
    if (!record) return;
    xPrsCont::ReadRecord();
    const std::int32_t v = GetDataVersion(GetRecordFlags()) >> 16;
    // Into copies: a damaged record changes nothing.
    xFitValues f = *record;
    xComponentMatrices matrices = matrices_;
    auto reader = [this](void* p, std::size_t n) { return ReadRaw(p, n); };
    // The order of the && chain is the order of the bytes, and the first short read stops the
    // rest.
    bool ok = ReadRaw(&f.tolerance, 4) && ReadRaw(&f.normalization, 4) && ReadRaw(&f.algorithm, 4) &&
              ReadRaw(&f.selectLines, 2) && ReadRaw(&f.primaryFit, 2) && ReadRaw(&f.weighting, 4) &&
              ReadRaw(&f.weightingParameter, 4);
    if (ok && v >= 1 && v <= 14) {
        // Versions 3 to 14 have no ASCII flag, so reading one would shift everything after it by
        // two bytes.
        if (v <= 2) ok = ReadRaw(&f.saveAscii, 2);
        // One weight matrix for every component.
        std::int32_t b[4] = {0, 0, 0, 0};
        // First and last row, then first and last column, both inclusive: 0, 0, 1, 20 means 1 row
        // of 20 weights, or 80 bytes.
        ok = ok && ReadRaw(b, 16);
        // Worked out in 64 bits, because the difference of two extreme 32-bit bounds would
        // overflow an int.
        const std::int64_t rows = std::int64_t(b[1]) - b[0] + 1, cols = std::int64_t(b[3]) - b[2] + 1;
        const auto left = static_cast<std::int64_t>(RecordBytesLeft());
        // The size is held against the bytes left before anything is allocated, so damaged bounds
        // can't ask for a matrix larger than the record could fill. Reversed bounds give a count
        // below 1 and fail too.
        ok = ok && rows >= 1 && cols >= 1 && rows <= left && cols <= left && rows * cols * 4 <= left;
        if (ok) {
            FloatMatrix one(b[0], b[1], b[2], b[3]);
            ok = ReadRaw(one.GetData(), static_cast<std::size_t>(rows * cols * 4));
            // The components come from the present matrices, as this layout names none. If the
            // read failed, these copies are dropped with the rest.
            for (const auto& [id, m] : matrices_.Entries()) matrices.Set(id, one);
        }
        ok = ok && ReadRaw(&f.smoothing, 4);
    } else if (ok && v >= 31) {
        ok = ReadRaw(&f.saveAscii, 2) &&
             matrices.Read(reader, static_cast<std::int64_t>(RecordBytesLeft()), true) ==
                 xComponentMatrices::ReadResult::Read &&
             ReadRaw(&f.smoothing, 4) && ReadRaw(&f.background, 2);
        // Later versions only append fields. A version 63 record ends with primaryPercent, so its
        // conditioning stays what it was before reading.
        if (ok && v >= 63)
            ok = ReadRaw(&f.forceToSurface, 4) && ReadRaw(&f.minLength, 4) && ReadRaw(&f.powerLaw, 4) &&
                 ReadRaw(&f.primaryPercent, 4);
        if (ok && v >= 127) ok = ReadRaw(&f.conditioning, 4);
    }
    // Read above to step over its bytes, then set to zero whatever was stored.
    f.primaryPercent = 0.0f;
    // A short read and a value refused by CanRun end the same way, with defaults throughout and
    // not a mixture of read and default fields.
    if (!ok || !f.CanRun()) {
        kst::ReportError("%s", kDamaged);
        SetDefaults(*record);
        record->primaryPercent = 0.0f;
        return;
    }
    // Replaces the fit values alone; the part that xPrsCont::ReadRecord filled stays.
    static_cast<xFitValues&>(*record) = f;
    matrices_.Clear();
    matrices_ = matrices;
    // The matrices were just replaced, so their column labels are set again from the descriptor.
    LabelComponentMatrices();
}

// Has to agree with WriteRecord: the base part, the single fields, which take 52 bytes there, and
// the matrices at their present size. With no record the size is 0.
std::int32_t xFitParams::GetRecordSize() {
    if (!GetRecord()) return 0;
    const std::int32_t n = xPrsCont::GetRecordSize() + kFixedSize + static_cast<std::int32_t>(matrices_.StoredSize(true));
    SetRecordSizeOfData(n);
    return n;
}

// Binds the record's fields to the dialog and runs it modally. The algorithm, normalization and
// weighting go through local variables, because their controls work with positions and not with
// stored codes; the dialog keeps the addresses of these locals, so it must be finished before the
// method returns. The caller gets the dialog's result word, or 0 without a record.
std::int32_t xFitParams::EditParameters(std::int32_t startPlane) {
    xFitRecord* r = GetFitRecord();
    if (!r) return 0;
    SetInputFilter("*.AOT");
    SetOutputFilter("*.AMP");
    CApplication* app = CApplication::GetApplication();
    auto* dialog = new xDlgFit(app ? app->GetTaskDocument() : nullptr, CRect(0, 0, 634, 458), "Deconvolution");
    SetUpFileSelection(dialog);
    xDlgFit::FitControls& k = dialog->GetFitControls();
    dialog->BindFloat(&r->tolerance, k.tolerance, "%8.1e");
    dialog->BindCheck(&r->primaryFit, k.primary);
    dialog->BindCheck(&r->saveAscii, k.ascii);
    dialog->BindCheck(&r->background, k.background);
    dialog->BindCheck(&r->selectLines, k.selectLines);
    dialog->BindFloat(&r->smoothing, k.smoothing, "%g");
    dialog->BindFloat(&r->minLength, k.minLength, "%g");
    // The lower limit is the smallest normal positive float, which keeps zero out.
    dialog->LimitValue(k.tolerance, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                       "Invalid error tolerance value. Should be a positive number.");
    dialog->LimitValue(k.smoothing, 0.0, 0.5, "Invalid smoothing value. Should be within (0-0.5).");
    dialog->LimitValue(k.minLength, 0.0, 0.5, "Invalid min. length value. Should be within (0-0.5).");
    // The algorithm as the position of its button; a stored algorithm no
    // button shows (2048, 32) selects none and is kept unless the user
    // picks one.
    std::int32_t button = -1;
    for (int i = 0; i < 3; ++i)
        if (r->algorithm == xDlgFit::kButtonCodes[i]) button = i;
    dialog->BindRadio(&button, k.algorithm);
    // Comes after the radio binding, since it acts on the button selected in the group. Code 16 is
    // button 1, whose command closes the smoothing, min. length and primary field.
    dialog->ApplyAlgorithmButton();
    // Codes 1 and 2 become list positions 0 and 1. Code 4 becomes 3, which has no entry.
    std::int32_t normalization = r->normalization - 1;
    dialog->BindListIndex(&normalization, k.normalization);
    std::int32_t weighting = r->weighting;
    dialog->BindListIndex(&weighting, k.weighting);
    dialog->SetWeightParameterRef(&r->weightingParameter);
    dialog->SetComponentMatricesRef(&matrices_);
    dialog->SetLayout(CPoint(20, 100), CPoint(100, 20));
    dialog->RunModal(&r->dialogResult, startPlane < 0 ? 0 : startPlane);
    // Cancel (-1) and OK without changes (0) leave the record as it was.
    if (r->dialogResult != 0 && r->dialogResult != -1) {
        // Positions without an entry are ignored, so a stored normalization of 4 survives unless
        // the user picks another; the same holds for a button of -1 and the stored algorithm.
        if (normalization == 0 || normalization == 1) r->normalization = normalization + 1;
        if (weighting >= 0 && weighting <= 3) r->weighting = weighting;
        if (button >= 0 && button < 3) r->algorithm = xDlgFit::kButtonCodes[button];
        if (Display* display = GetDisplay()) display->Show(*this);
    }
    return r->dialogResult;
}

const char* xFitParams::GetNormalizationName(std::int32_t code) {
    switch (code) {
    case 1: return "by Global Max";
    case 2: return "by Earliest Channel";
    case 4: return "by Primary Field";
    default: return "Unknown";
    }
}

const char* xFitParams::GetWeightingName(std::int32_t code) {
    switch (code) {
    case 0: return "No weighting";
    case 1: return "Power % time or 1/Power % frequency";
    case 2: return "Noise Dependent";
    case 3: return "User Defined";
    default: return "Unknown";
    }
}

// Tests a single bit: with algorithm 16, asking for 16 gives "On" and for 2 or 128 "Off". A
// missing record also reads "Off".
const char* xFitParams::GetAlgorithmState(std::int32_t bit) const {
    const xFitRecord* r = GetFitRecord();
    return r && (r->algorithm & bit) ? "On" : "Off";
}

// The last cumulative error belongs to no single container: what one sets, all of them return, and
// it isn't written with the parameters.
void xFitParams::SetLastCumulativeError(const FloatMatrix& m) { shared().cumulative = m; }
const FloatMatrix& xFitParams::GetLastCumulativeError() { return shared().cumulative; }
void xFitParams::SetLastErrorName(const RWCString& name) { shared().errorName = name; }
const RWCString& xFitParams::GetLastErrorName() { return shared().errorName; }
bool xFitParams::IsFrequencyDomain() { return shared().frequencyDomain; }

// Lists the parameters as label and value; a row whose third member is true is a heading with no
// value. Without a record the list is empty.
std::vector<xParameterRow> xFitParams::GetParameterRows() const {
    std::vector<xParameterRow> rows;
    const xFitRecord* r = GetFitRecord();
    if (!r) return rows;
    rows.push_back({GetTitle(), "", true});
    rows.push_back({"ThreshHold(norm):", Float(r->tolerance), false});
    rows.push_back({"Normalization:", GetNormalizationName(r->normalization), false});
    rows.push_back({"Error Weighting:", GetWeightingName(r->weighting), false});
    rows.push_back({"Parameter:", Float(r->weightingParameter), false});
    const bool fd = shared().frequencyDomain;
    for (const auto& [id, m] : matrices_.Entries()) {
        rows.push_back({"Error Weighting Coefficients (" + RWCString(xTRClasf::ComponentName(id)) + ")", "", true});
        const int first = m->GetColFirst(), n = m->GetNCols();
        for (int c = first; c <= m->GetColLast(); ++c) {
            const int k = c - first;
            // In frequency-domain data the numbering starts again at the second half. With 20
            // columns, k = 9 is "Ch10 (InPh)" and k = 10 is "Ch1 (Quard)"; time-domain channels
            // simply run from 1 to n.
            RWCString label = "Ch" + xNumStr(fd && k >= n / 2 ? k - n / 2 + 1 : k + 1, "%d");
            if (fd) label += k < n / 2 ? " (InPh)" : " (Quard)";
            rows.push_back({label, Float((*m)(m->GetRowFirst(), c)), false});
        }
    }
    rows.push_back({"Algorithm:", "", true});
    rows.push_back({"PLS all taus", GetAlgorithmState(128), false});
    rows.push_back({"L1Norm MinErr(1:10)", GetAlgorithmState(2), false});
    rows.push_back({"L1Norm MinErrPos", GetAlgorithmState(16), false});
    rows.push_back({"Smoothing", G(r->smoothing), false});
    rows.push_back({"Primary/Mu", r->primaryFit ? "TRUE" : "FALSE", false});
    rows.push_back({"%", Float(r->primaryPercent), false});
    rows.push_back({"Force to surface", Float(r->forceToSurface), false});
    rows.push_back({"Min Length", Float(r->minLength), false});
    rows.push_back({"Power Law", Float(r->powerLaw), false});
    rows.push_back({"PLS(x),SVD(z)", GetAlgorithmState(32), false});
    rows.push_back({"Condition by", r->normalization == 1 ? "Channel" : "Tau", false});
    // Shown as one less than the stored number: 5 appears as 4.
    rows.push_back({"Chan/Tau", FormatNumber("%d", static_cast<long>(r->conditioning - 1)), false});
    // Only the heading, with the name last set; the figures are to be had from
    // GetLastCumulativeError.
    rows.push_back({"Cumulative Error(" + shared().errorName + ")", "", true});
    return rows;
}
