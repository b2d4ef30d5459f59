/*
 * Keeps the conversion's parameters and file list, and moves them between the parameter file, the
 * dialog and the display rows. The container holds one xCnvParamsData record, created with
 * defaults in the constructor, and the other methods work on it through GetParams. WriteRecord and
 * ReadRecord go through the same fields in the same order with no tags between them, so a change
 * to one needs the same change in the other and in the size count. The dialog is bound directly to
 * the record's fields.
 */
#include "surveydata/conversion/xCnvParams.h"

#include "core/PathHelpers.h"
#include "core/xReport.h"
#include "powerpp/application.h"
#include "surveydata/conversion/xCnvParamsDlg.h"
#include "shell/project/xObject.h"
#include "sysdesc/xEMDesc.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Whole record: its head (flags, end offset) and the data after it.
constexpr std::size_t kRecordDataBytes = kParRecordSize - kParRecordHead;
// The fields after the common part without names: 4 checks, 4 limits, the
// destination, the manual selection, the count and the smoothing grade.
constexpr std::int32_t kOwnFixedBytes = 38;

RWCString ProjectBase() { return GetFileBaseName(GetParFileName()); }

RWCString Limit(float v) { return kst::Format("%5.2e", static_cast<double>(v)).c_str(); }
} // namespace

xCnvParams::xCnvParams() : xPrsCont(701 | kCommonVersion3) {
    auto* data = new xCnvParamsData;
    // GetParams casts the container's record back without a check, so the record set here must be
    // an xCnvParamsData.
    SetRecord(data);
    SetInputFilter("");
    SetOutputFilter("");
    SetDefaults(data);
    SetTitle("ASCII->Binary Conversion");
}

// The assignment resets the common part as well, so it has to come before the selection and output
// name are filled in. The file list is not part of the record structure and stays as it is.
void xCnvParams::SetDefaults(xCnvParamsData* d) {
    if (!d) return;
    *d = xCnvParamsData();
    SetDefaultSelection(d);
    d->outputName = ProjectBase() + ".BIN";
}

void xCnvParams::WriteRecord() {
    xCnvParamsData* d = GetParams();
    if (!d) return;
    xPrsCont::WriteRecord();
    WriteRaw(&d->checkX, 2);
    WriteRaw(&d->checkY, 2);
    WriteRaw(&d->checkAltitude, 2);
    WriteRaw(&d->checkFID, 2);
    WriteRaw(&d->limitX, 4);
    WriteRaw(&d->limitY, 4);
    WriteRaw(&d->limitAltitude, 4);
    WriteRaw(&d->limitFID, 4);
    WriteRaw(&d->destination, 4);
    WriteRaw(&d->selectLinesManually, 2);
    // The names that fit: the bytes so far, each name's length and text,
    // and the smoothing grade after them stay within the record.
    std::size_t used = RecordBytesWritten() + 4 + 4;
    std::vector<const RWCString*> names;
    for (const RWCString& name : files_) {
        const std::size_t len = name.length();
        // An overlong name is skipped and the search goes on, whereas the first name that does not
        // fit ends the list, even if a shorter one follows. With 500 bytes left, names of 200 and
        // 300 characters need 204 and 304, so only the first is kept.
        if (len > static_cast<std::size_t>(kMaxName)) continue;
        if (used + 4 + len > kRecordDataBytes) break;
        used += 4 + len;
        names.push_back(&name);
    }
    // The count precedes the names in the record and must match those really written, which is why
    // they are chosen in a first pass and written in a second.
    std::int32_t n = static_cast<std::int32_t>(names.size());
    WriteRaw(&n, 4);
    for (const RWCString* name : names) {
        std::int32_t len = static_cast<std::int32_t>(name->length());
        WriteRaw(&len, 4);
        WriteRaw(name->data(), static_cast<std::size_t>(len));
    }
    WriteRaw(&d->smoothingGrade, 4);
}

RWCString xCnvParamsData::Problem() const {
    const std::int16_t checks[4] = {checkX, checkY, checkAltitude, checkFID};
    const float limits[4] = {limitX, limitY, limitAltitude, limitFID};
    const char* names[4] = {"X", "Y", "altitude", "FID"};
    // A limit whose check is off is ignored: with X off at -5 and Y on at -1, the text names Y.
    // NaN fails the test through the negated condition, and infinity through isfinite.
    for (int i = 0; i < 4; ++i)
        if (checks[i] && !(std::isfinite(limits[i]) && limits[i] >= 0.0f))
            return kst::Format("the %s check limit (%g) is not a number of 0 or more", names[i], double(limits[i]))
                .c_str();
    return RWCString();
}

void xCnvParams::ReadRecord() {
    xCnvParamsData* d = GetParams();
    if (!d) return;
    // Reading goes into a copy, so a record that breaks off halfway never leaves a mixture of old
    // and new fields.
    xCnvParamsData read = *d;
    // The common part goes into the container's record; its own fields are
    // taken only when the whole record reads back.
    xPrsCont::ReadRecord();
    // The base class has just read the common part into *d. It is copied across here because the
    // final assignment of the whole structure would otherwise put the old common part back.
    static_cast<xPrsParams&>(read) = *static_cast<xPrsParams*>(d);
    // The chain stops at the first failed read, so no later field is taken from a wrong position.
    bool ok = ReadRaw(&read.checkX, 2) && ReadRaw(&read.checkY, 2) && ReadRaw(&read.checkAltitude, 2) &&
              ReadRaw(&read.checkFID, 2) && ReadRaw(&read.limitX, 4) && ReadRaw(&read.limitY, 4) &&
              ReadRaw(&read.limitAltitude, 4) && ReadRaw(&read.limitFID, 4) && ReadRaw(&read.destination, 4) &&
              ReadRaw(&read.selectLinesManually, 2);
    std::int32_t n = 0;
    ok = ok && ReadRaw(&n, 4) && n >= 0;
    std::vector<RWCString> names;
    // A huge count cannot keep the loop running, since each round needs at least four more bytes
    // and ends it when a read fails.
    for (std::int32_t i = 0; ok && i < n; ++i) {
        std::int32_t len = 0;
        // The length is checked before any text is read: it must fit the buffer below and leave
        // four bytes in the record for the smoothing grade.
        ok = ReadRaw(&len, 4) && len >= 0 && len <= kMaxName &&
             RecordBytesRead() + static_cast<std::size_t>(len) + 4 <= kRecordDataBytes;
        if (!ok) break;
        char buffer[kMaxName + 1] = {};
        ok = ReadRaw(buffer, static_cast<std::size_t>(len));
        // An empty name is read past but not kept, so the list can be shorter than n.
        if (ok && len > 0) names.emplace_back(buffer, static_cast<std::size_t>(len));
    }
    ok = ok && ReadRaw(&read.smoothingGrade, 4);
    if (!ok) {
        kst::ReportError("xCnvParams: The conversion's record in the parameter file %s is damaged; the default "
                         "parameters are used.",
                         GetFullPath().data());
        // This also discards the common part that was read successfully, so the defaults apply as
        // a whole.
        SetDefaults(d);
        files_.clear();
        return;
    }
    *d = read;
    files_ = std::move(names);
}

std::int32_t xCnvParams::GetRecordSize() {
    // The sum is 64-bit so that a long file list cannot overflow it before the cap below. A name
    // of 5 characters adds 9 bytes, its length field included.
    std::int64_t size = xPrsCont::GetRecordSize() + kOwnFixedBytes;
    for (const RWCString& name : files_) size += 4 + static_cast<std::int64_t>(name.length());
    return size > kParRecordSize - 1 ? kParRecordSize : static_cast<std::int32_t>(size);
}

std::vector<xParameterRow> xCnvParams::GetParameterRows() const {
    std::vector<xParameterRow> rows = CommonRows();
    const xCnvParamsData* d = GetParams();
    if (!d) return rows;
    rows.push_back({"ASCII->Binary", "", true});
    rows.push_back({"Generate Warning when:", "", true});
    // A limit is listed only while its check is on; 20 appears as "2.00e+01".
    rows.push_back({"abs(X2-X1)  >", d->checkX ? Limit(d->limitX) : RWCString("Off"), false});
    rows.push_back({"abs(Y2-Y1)  >", d->checkY ? Limit(d->limitY) : RWCString("Off"), false});
    rows.push_back({"abs(Z2-Z1)  >", d->checkAltitude ? Limit(d->limitAltitude) : RWCString("Off"), false});
    rows.push_back({"abs(FID2-FID1)  >", d->checkFID ? Limit(d->limitFID) : RWCString("Off"), false});
    // Grades 1 and 2 both show as "On".
    rows.push_back({"Smoothing", d->smoothingGrade != 0 ? "On" : "Off", false});
    rows.push_back({"ASCII files:", "", true});
    for (const RWCString& name : files_) rows.push_back({"", name, false});
    return rows;
}

void xCnvParams::BindChecks(xPrsDlg* dialog, xCnvParamsData* d) {
    // Any other kind of dialog is left untouched.
    auto* dlg = dynamic_cast<xCnvParamsDlg*>(dialog);
    if (!dlg || !d) return;
    xCnvParamsDlg::CheckControls& k = dlg->GetCheckControls();
    // The four arrays run in parallel, in the order X, Y, altitude, FID, which the dialog's check
    // and limit controls must share. The dialog receives pointers into the data, so the data must
    // stay alive as long as the bindings are used.
    std::int16_t* checks[4] = {&d->checkX, &d->checkY, &d->checkAltitude, &d->checkFID};
    float* limits[4] = {&d->limitX, &d->limitY, &d->limitAltitude, &d->limitFID};
    const char* formats[4] = {"%5.0f", "%5.0f", "%5.0f", "%10.3f"};
    const char* refusals[4] = {"Invalid X check limit. Should be a number of 0 or more.",
                               "Invalid Y check limit. Should be a number of 0 or more.",
                               "Invalid altitude check limit. Should be a number of 0 or more.",
                               "Invalid FID check limit. Should be a number of 0 or more."};
    for (int i = 0; i < 4; ++i) {
        dlg->BindCheck(checks[i], k.check[i]);
        dlg->BindFloat(limits[i], k.limit[i], formats[i]);
        // The range from 0 to the largest float shuts out negative and infinite entries, in line
        // with what Problem() accepts.
        dlg->LimitValue(k.limit[i], 0.0, std::numeric_limits<float>::max(), refusals[i]);
    }
    dlg->BindListIndex(&d->destination, k.destination, nullptr);
    // The smoothing control can be absent, and then the grade keeps its value.
    if (k.smoothing) dlg->BindListIndex(&d->smoothingGrade, k.smoothing, nullptr);
    dlg->ApplyCheckRule();
}

std::int32_t xCnvParams::EditParameters(std::int32_t startPlane) {
    xCnvParamsData* d = GetParams();
    if (!d) return 0;
    CApplication* app = CApplication::GetApplication();
    auto* dialog = new xCnvParamsDlg(app ? app->GetTaskDocument() : nullptr, GetTitle(), ProjectBase());
    dialog->BindCheck(&d->selectLinesManually, dialog->GetCheckControls().selectManually);
    SetUpFileSelection(dialog);
    BindChecks(dialog, d);
    dialog->SetLayout(CPoint(100, 20), CPoint(20, 100));
    // A negative start plane becomes 2 and 2 becomes 1; other values pass unchanged.
    std::int32_t plane = startPlane < 0 ? 2 : startPlane == 2 ? 1 : startPlane;
    if (!checksEditable_) dialog->DisableChecks();
    // The dialog pointer is not used after this call; the outcome is read from the record.
    dialog->RunModal(&d->dialogResult, plane);
    if (d->dialogResult != 0)
        if (Display* display = GetDisplay()) display->Show(*this);
    // The top two bits are set whatever the result, so a result of 1 returns 0xC0000001 and even 0
    // differs from the plain 0 returned when there is no record.
    return d->dialogResult | static_cast<std::int32_t>(0xC0000000u);
}
