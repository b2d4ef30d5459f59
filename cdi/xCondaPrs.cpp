#include "cdi/xCondaPrs.h"

#include "shell/project/xProcessStub.h"
#include "core/xIniSettings.h"
#include "sysdesc/xEMDesc.h"
#include "core/NumberFormat.h"
#include "core/PathHelpers.h"
#include "core/xReport.h"

#include <algorithm>
#include <string>

namespace {

RWCString Flag(std::int32_t v) { return v ? "TRUE" : "FALSE"; }
RWCString Float(float v) { return FormatNumber("%5.2e", static_cast<double>(v)); }
RWCString Int(std::int32_t v) { return FormatNumber("%d", static_cast<long>(v)); }

} // namespace

xCondaParams::xCondaParams() : xPrsCont(704 | kCommonVersion3) {
    auto* record = new xCondaRecord;
    SetRecord(record);
    SetRecordSizeOfData(320);
    SetDefaults(*record);
    SetTitle("CDI");
    SetInputFilter("*.AMP");
    SetOutputFilter("*.CND");
}

void xCondaParams::SetDefaults(xCondaRecord& record) {
    SetDefaultSelection(&record);
    const RWCString par = GetParFileName();
    if (!par.isNull())
        record.outputName = GetFileBaseName(par) + ".CND";
    record.xCondaValues::SetDefaults();
}

bool xCondaParams::EnsureConductivityRange(float minimum, float maximum) {
    xCondaRecord& r = *GetCondaRecord();
    const std::int32_t n = r.nConductivities;
    if (r.conductivities(1) == minimum && r.conductivities(n) == maximum)
        return false;
    FillLogSpacedN(r.conductivities, minimum, maximum, n);
    return true;
}

void xCondaParams::WriteRecord() {
    xCondaRecord* r = GetCondaRecord();
    if (!r)
        return;
    SetFlags((GetFlags() & ~0xFF0000) | (kVersion << 16));
    xPrsCont::WriteRecord();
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
    const std::int32_t n = std::clamp(r->nConductivities, 0, xCondaValues::kMaxConductivities);
    WriteRaw(&n, 4);
    WriteRaw(r->conductivities.GetData(), 4 * static_cast<std::size_t>(n));
    WriteRaw(r->weights.GetData(), 36);
    WriteRaw(&r->manualSelection, 2);
    WriteRaw(&r->penetration, 2);
    WriteRaw(&r->crossComponents(100), 40);
    WriteRaw(&r->logDepths, 4);
    WriteRaw(&r->defineAutomatically, 2);
    WriteRaw(&r->topography, 2);
    const std::int32_t length = static_cast<std::int32_t>(r->asciiPath.length());
    WriteRaw(&length, 4);
    WriteRaw(r->asciiPath.data(), static_cast<std::size_t>(length));
    WriteRaw(&r->background, 4);
    WriteRaw(&r->conductorsInAir, 4);
    WriteRaw(&r->layerBoundaries, 4);
    WriteRaw(&r->altitude, 2);
}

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
    ok = ok && v.nConductivities >= 1 && v.nConductivities <= xCondaValues::kMaxConductivities;
    ok = ok && ReadRaw(v.conductivities.GetData(), 4 * static_cast<std::size_t>(v.nConductivities)) &&
         ReadRaw(v.weights.GetData(), 36) && ReadRaw(&v.manualSelection, 2) && ReadRaw(&v.penetration, 2);
    v.mode = mode >= 0 && mode <= 3 ? mode : 1;
    if (ok && version >= 1)
        ok = ReadRaw(&v.crossComponents(100), 40) && ReadRaw(&v.logDepths, 4);
    if (ok && version >= 2)
        ok = ReadRaw(&v.defineAutomatically, 2);
    if (ok && version >= 4) {
        std::int32_t length = 0;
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
    static_cast<xCondaValues&>(*record) = v;
}

std::vector<xParameterRow> xCondaParams::GetParameterRows() const {
    const xCondaRecord& r = *GetCondaRecord();
    std::vector<xParameterRow> rows;
    rows.push_back({GetTitle(), "", true});
    rows.push_back({"Discrete Conductivities (mSm):", "", true});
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
    if (xIniSettings* s = GetSettings()) deviationLevel_ = s->GetDeviationLevel();
}

void xCondaPrs::Execute(int) { ReportNotImplemented("xCondaPrs::Execute", "CDI"); }

long xCondaPrs::EditParameters(int, int plane) { return GetParameters()->EditParameters(plane); }

RWOrdered& xDlgCDI::GetItemNames() {
    static RWOrdered names;
    return names;
}

void xDlgCDI::ClearItemNames() { GetItemNames().clearAndDestroy(); }

void xDlgCDI::LoadItemNames() {
    RWOrdered& names = GetItemNames();
    if (!names.isEmpty()) return;
    if (!OpenEMDescriptor()) return;
    GetEMDescriptor()->GetDefinedItemNames(names);
    ReleaseEMDescriptor();
}
