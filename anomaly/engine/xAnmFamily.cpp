/*
 * Turns a family code and an index into anomaly type bits, and walks those bits for callers. Next
 * and NextTimeRange lean on ShapeCode and TimeRangeCode, whose 0 for an index out of range marks
 * the end of a walk. Both indexes live in the object TheAnmFamily shares, so a caller must Reset
 * before walking and not start a second walk inside the first.
 */
#include "anomaly/engine/xAnmFamily.h"

#include "core/xReport.h"

namespace {
bool Known(std::int32_t family) {
    return family == xAnmFamily::kShapes || family == xAnmFamily::kModels || family == xAnmFamily::kBodies;
}
} // namespace

void xAnmFamily::SetFamily(std::int32_t code) {
    family_ = code;
    Reset();
}

std::int32_t xAnmFamily::SetIndex(std::int32_t i) {
    const std::int32_t old = shapeIndex_;
    shapeIndex_ = i;
    return old;
}

std::int32_t xAnmFamily::SetTimeRangeIndex(std::int32_t i) {
    const std::int32_t old = timeRangeIndex_;
    timeRangeIndex_ = i;
    return old;
}

std::int32_t xAnmFamily::Next() {
    const std::int32_t code = ShapeCode(shapeIndex_);
    // The index stays put at the end, so further calls keep answering 0 until it is set back.
    if (code != 0) ++shapeIndex_;
    return code;
}

std::int32_t xAnmFamily::NextTimeRange() {
    const std::int32_t bit = TimeRangeCode(timeRangeIndex_);
    if (bit != 0) ++timeRangeIndex_;
    return bit;
}

std::int32_t xAnmFamily::GetNumberOfShapes() const {
    switch (family_) {
    case kShapes: return 5;
    case kModels: return 4;
    case kBodies: return 2;
    default: kst::ReportError("%s", "Unknown anomaly family"); return 0;
    }
}

std::int32_t xAnmFamily::GetNumberOfTimeRanges() const {
    if (!Known(family_)) {
        kst::ReportError("%s", "Unknown anomaly family");
        return 0;
    }
    return family_ == kShapes ? 4 : 1;
}

std::int32_t xAnmFamily::ShapeCode(std::int32_t i) const {
    // An unknown family counts 0 shapes, so its walk ends at once, after the error report.
    if (i < 0 || i >= GetNumberOfShapes()) return 0;
    // For kModels and i = 2 this is 0x40000 + 0x1000000 = 0x1040000, which AnomalyTypeName calls
    // "CurLine".
    return i == 0 ? 0x10000 : (0x10000 << i) + family_;
}

std::int32_t xAnmFamily::TimeRangeCode(std::int32_t i) const {
    if (i < 0 || i >= GetNumberOfTimeRanges()) return 0;
    return 1024 << i;
}

bool xAnmFamily::Matches(std::int32_t mask, std::int32_t code) const {
    const std::int32_t maskFamily = mask & 0x0F000000, codeFamily = code & 0x0F000000;
    const std::int32_t maskShape = mask & 0x00FF0000, codeShape = code & 0x00FF0000;
    // UserDef codes carry no family bits, so mask 0x2030000 still matches code 0x10000 through the
    // shared shape bit.
    const bool family = maskFamily == codeFamily || codeShape == 0x010000;
    return family && (maskShape & codeShape) != 0;
}

xAnmFamily& TheAnmFamily() {
    static xAnmFamily family(xAnmFamily::kBodies);
    // A static initialiser runs once, so the address is registered a single time, after family is
    // constructed.
    static const bool installed = (SetShapeFamily(&family), true);
    (void)installed;
    return family;
}

RWCString AnomalyTypeName(std::int32_t value) {
    switch (value) {
    case 256: return "Blank";
    case 512: return "Unblank";
    case 1024: return "Total ";
    case 2048: return "Early ";
    case 4096: return "Middle";
    case 8192: return "Late  ";
    case 0x4000: return "Galvanic";
    case 0x8000: return "Vortex";
    case 0x10000: return "UserDef";
    case 0x20000: return "Peak     ";
    case 0x40000: return "Trough";
    case 0x80000: return "XOver  ";
    case 0x100000: return "~XOver";
    case 0x200000: return "Plate  ";
    case 0x1020000: return "VPlate  ";
    case 0x1040000: return "CurLine";
    case 0x1080000: return "Sphere ";
    case 0x2020000: return "Bodies ";
    default: return "Unknown";
    }
}
