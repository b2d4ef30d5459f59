/*
 * Keeps one wave basis record and moves it between the parameter file, the dialog and the rows of
 * the display. The constructor creates the record with usable defaults, and the other methods
 * reach it through GetWavRecord, whose cast relies on the record being an xWavRecord. WriteRecord,
 * ReadRecord and GetRecordSize describe the same byte layout, so a new field has to be added to
 * all three, along with a higher data version.
 */
#include "deconvolution/xWavParams.h"

#include "deconvolution/xDlgWB.h"
#include "numeric/xNumStr.h"
#include "powerpp/application.h"
#include "xvt/xvt_dm.h"

// The data version sits in bits 16 to 23 of the flags, above the process number: version 7 adds
// 0x70000.
xWavParams::xWavParams() : xPrsCont(702 | kCommonVersion3 | (kDataVersion << 16)) {
    auto* record = new xWavRecord;
    SetRecord(record);
    SetDefaults(*record);
    SetTitle("Wave Basis");
}

void xWavParams::SetDefaults(xWavRecord& record) {
    SetInputFilter("");
    SetOutputFilter("*.AOT");
    SetDisplayOptions(0);
    SetDefaultSelection(&record);
    RWCString project = GetParFileName();
    // The name is cut at its first dot, not its last: "line.12.par" gives "line.AOT". A name
    // without a dot is kept whole.
    const std::size_t dot = project.first('.');
    if (dot != RW_NPOS) project = project(0, dot);
    record.outputName = project + ".AOT";
    record.xWavFields::SetDefaults();
}

void xWavParams::WriteRecord() {
    xWavRecord* r = GetWavRecord();
    if (!r) return;
    // The full current layout is written whatever version was read, so the old version bits are
    // replaced first. A container that came from a version 2 record goes out as version 7.
    SetFlags((GetFlags() & ~0xFF0000) | (kDataVersion << 16));
    xPrsCont::WriteRecord();
    // No field is tagged in the file, so the order and the byte counts from here on must match
    // those in ReadRecord.
    WriteRaw(&r->numberOfTaus, 4);
    WriteRaw(&r->earlyTau, 4);
    WriteRaw(&r->lateTau, 4);
    WriteRaw(&r->eigenvectors, 4);
    WriteRaw(&r->defined, 2);
    WriteRaw(&r->automatic, 2);
    WriteRaw(&r->automaticDone, 2);
    WriteRaw(&r->earlyError, 4);
    WriteRaw(&r->lateError, 4);
    WriteText(r->timeUnit);
    WriteRaw(&r->stripping, 2);
    WriteRaw(&r->approximation, 4);
    WriteRaw(&r->total, 2);
}

void xWavParams::ReadRecord() {
    xWavRecord* r = GetWavRecord();
    if (!r) return;
    xPrsCont::ReadRecord();
    ReadRaw(&r->numberOfTaus, 4);
    ReadRaw(&r->earlyTau, 4);
    ReadRaw(&r->lateTau, 4);
    ReadRaw(&r->eigenvectors, 4);
    ReadRaw(&r->defined, 2);
    ReadRaw(&r->automatic, 2);
    ReadRaw(&r->automaticDone, 2);
    ReadRaw(&r->earlyError, 4);
    ReadRaw(&r->lateError, 4);
    // The version comes from the record's flags, so the common part has to be read first. Fields
    // that an older record lacks keep the values they had before the read, which are the defaults
    // in a new container.
    const std::int32_t version = GetDataVersion(GetRecordFlags()) >> 16;
    if (version >= 1) {
        RWCString unit;
        if (ReadText(unit)) r->timeUnit = unit;
    }
    if (version >= 2) ReadRaw(&r->stripping, 2);
    if (version >= 3) ReadRaw(&r->approximation, 4);
    if (version >= 4) ReadRaw(&r->total, 2);
    // Checked once all fields are in. Only the wave basis fields are reset on a problem; the
    // common part, with the output name, stays as read.
    const RWCString problem = r->Problem();
    if (!problem.isNull()) {
        xvt_dm_post_warning("The wave basis parameters of the parameter file cannot be used: %s The defaults are "
                            "taken.",
                            problem.data());
        r->xWavFields::SetDefaults();
    }
}

std::int32_t xWavParams::GetRecordSize() {
    xWavRecord* r = GetWavRecord();
    if (!r) return 0;
    // The 4 is the byte count stored before the time unit's text. With the unit "ms" the own part
    // takes 4 + 2 + 38 = 44 bytes.
    const std::int32_t size = xPrsCont::GetRecordSize() + 4 + static_cast<std::int32_t>(r->timeUnit.length()) +
                              kOwnFixedBytes;
    SetRecordSizeOfData(size);
    return size;
}

const std::vector<RWCString>& xWavParams::ApproximationWords() {
    // The position in the list is the code stored in the record, so the order must stay as it is
    // and agree with GetApproximationName. The list is static because the dialog is given its
    // address.
    static const std::vector<RWCString> words{"Exponent", "ThinSheet", "HalfSpace"};
    return words;
}

const std::vector<RWCString>& xWavParams::StrippingWords() {
    static const std::vector<RWCString> words{"No stripping", "Geotem", "Spectrem", "Questem"};
    return words;
}

RWCString xWavParams::GetApproximationName(std::int32_t code) {
    switch (code) {
    case 0: return "Exponential";
    case 1: return "Thin Sheet";
    case 2: return "Half Space";
    default: return "Undefined";
    }
}

std::int32_t xWavParams::EditParameters(std::int32_t startPlane) {
    xWavRecord* r = GetWavRecord();
    if (!r) return 0;
    SetOutputFilter("*.AOT");
    CApplication* app = CApplication::GetApplication();
    // The controls are bound to the record's own fields by address, so the record must stay in
    // place until RunModal returns.
    auto* dialog = new xDlgWB(app ? app->GetTaskDocument() : nullptr, CRect(0, 0, 634, 458), "Wave Basis");
    SetUpFileSelection(dialog);
    dialog->SetValidTauCount(r->numberOfTaus);
    xDlgWB::TauControls& k = dialog->GetTauControls();
    dialog->BindInt(&r->numberOfTaus, k.tauCount, "%d");
    dialog->BindFloat(&r->earlyTau, k.earlyTau, "%g");
    dialog->BindFloat(&r->lateTau, k.lateTau, "%g");
    dialog->BindInt(&r->eigenvectors, k.eigenvectors, "%d");
    dialog->BindLong(&r->earlyError, k.earlyError, "%ld");
    dialog->BindLong(&r->lateError, k.lateError, "%ld");
    dialog->BindCheck(&r->automatic, k.automatic);
    dialog->SetTimeUnit(&r->timeUnit);
    dialog->BindCheck(&r->total, k.total);
    dialog->DoCommand(r->automatic ? xDlgWB::kAutomaticOnCmd : xDlgWB::kAutomaticOffCmd);
    // The list binding takes a 32-bit index but the record holds 16 bits, so a local stands in for
    // the field and is copied back after the dialog has run.
    std::int32_t stripping = r->stripping;
    dialog->BindListIndex(&stripping, k.stripping, &StrippingWords());
    dialog->BindListIndex(&r->approximation, k.approximation, &ApproximationWords());
    dialog->SetLayout(CPoint(20, 100), CPoint(100, 20));
    dialog->RunModal(&r->dialogResult, startPlane < 0 ? 2 : startPlane);
    // An error of 0 or less is raised to 1 percent whatever the dialog's result.
    if (r->earlyError < 1) r->earlyError = 1;
    if (r->lateError < 1) r->lateError = 1;
    r->stripping = static_cast<std::int16_t>(stripping);
    if (r->dialogResult != 0) {
        r->defined = 1;
        if (Display* display = GetDisplay()) display->Show(*this);
    }
    return r->dialogResult;
}

std::vector<xParameterRow> xWavParams::GetParameterRows() const {
    std::vector<xParameterRow> rows = CommonRows();
    const xWavRecord* r = GetWavRecord();
    if (!r) return rows;
    rows.push_back({"Create Basis Functions", RWCString(), true});
    const RWCString unit = r->timeUnit;
    const RWCString count = xNumStr(static_cast<int>(r->numberOfTaus), "");
    const RWCString early = xNumStr(r->earlyTau, ""), late = xNumStr(r->lateTau, "");
    // In automatic mode the count and the tau limits are listed only once automaticDone is set;
    // until then just the two data errors appear. In user mode the count and limits are listed
    // without the errors.
    if (r->automatic) {
        rows.push_back({"TAU Selection :", "AUTOMATIC"});
        if (r->automaticDone) rows.push_back({"Number of TAUs:", count});
        rows.push_back({"Early Data Error(%):", xNumStr(static_cast<long>(r->earlyError), "")});
        if (r->automaticDone) rows.push_back({"TAU min(" + unit + "):", early});
        rows.push_back({"Late Data Error(%):", xNumStr(static_cast<long>(r->lateError), "")});
        if (r->automaticDone) rows.push_back({"TAU max(" + unit + "):", late});
    } else {
        rows.push_back({"TAU Selection :", "USER"});
        rows.push_back({"Number of TAUs:", count});
        rows.push_back({"TAU min(" + unit + "):", early});
        rows.push_back({"TAU max(" + unit + "):", late});
    }
    // Any stripping code other than 0 reads as TRUE, so the rows do not tell which entry of
    // StrippingWords was chosen.
    rows.push_back({"Prim.Field Correction-", r->stripping != 0 ? "TRUE" : "FALSE"});
    rows.push_back({"Approximation", GetApproximationName(r->approximation)});
    return rows;
}
