/*
 * Gives pattern items their values, formats and stored form, and keeps whole patterns in files;
 * two independent numeric routines stand at the end. An item hands its code and the record to its
 * callback, an object it does not delete, so another callback changes the value without a new item
 * class. SaveItemPattern writes through the stream overload of saveGuts and LoadItemPattern reads
 * through the RWFile overload of restoreGuts, so the two forms must agree byte for byte. Loaded
 * items have the default callback, and a caller needing another must set it again.
 */
#include "surveydata/export/xItem.h"

#include "core/xDoc.h"
#include "core/xReport.h"
#include "numeric/FloatArray.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"

#include <memory>
#include <vector>

RWDEFINE_COLLECTABLE(xItemCallback, xItemCallback::kClassId)
RWDEFINE_COLLECTABLE(xItemCallbackFD_corrected, xItemCallbackFD_corrected::kClassId)
RWDEFINE_COLLECTABLE(xItemCallbackFD_lineLabel, xItemCallbackFD_lineLabel::kClassId)
RWDEFINE_COLLECTABLE(xItem, xItem::kClassId)

namespace {
// Averaging groups in the pattern writer compare with this value exactly, so the constant there
// has to match.
constexpr float kMissing = -32767.0f;
}

// --- callbacks ---------------------------------------------------------------

float xItemCallback::GetValue(std::int32_t code, const FloatArray& record) const {
    // A stale or damaged code must not read outside the record.
    return record.IsValidIndex(code) ? record(code) : kMissing;
}

xItemCallback* xItemCallback::Default() {
    static xItemCallback shared;
    return &shared;
}

float xItemCallbackFD_corrected::GetValue(std::int32_t code, const FloatArray& record) const {
    // With 120 in the column and a fit depth of 35 the answer is 155; with a depth of 0 or below,
    // or a record too short to hold one, it stays 120.
    const float v = xItemCallback::GetValue(code, record);
    if (!record.IsValidIndex(kFitDepthColumn)) return v;
    const float depth = record(kFitDepthColumn);
    return depth > 0.0f ? v + depth : v;
}

xItemCallbackFD_corrected* xItemCallbackFD_corrected::Shared() {
    static xItemCallbackFD_corrected shared;
    return &shared;
}

// The number set beforehand is answered for every record, so SetLineNumber must be called before a
// line's records are written. Shared gives out a single object: a new number shows in all items
// that use it.
float xItemCallbackFD_lineLabel::GetValue(std::int32_t, const FloatArray&) const {
    return static_cast<float>(label_);
}

xItemCallbackFD_lineLabel* xItemCallbackFD_lineLabel::Shared() {
    static xItemCallbackFD_lineLabel shared;
    return &shared;
}

// --- items -------------------------------------------------------------------

const char* xItem::DefaultFormat(std::int32_t code) {
    switch (code) {
    case kEOL:
    case kText: return "14S";
    case kGroupEnd:
    case kGroupStart: return "";
    default: return "14f6";
    }
}

const char* xItem::DroppedFormat(std::int32_t code) {
    switch (code) {
    case kText: return "14S";
    case kEOL:
    case kGroupEnd:
    case kGroupStart: return "";
    default: return "14f6";
    }
}

xItem::xItem(const RWCString& label, std::int32_t code)
    : label_(label), format_(DefaultFormat(code)), code_(code), callback_(xItemCallback::Default()) {}

RWspace xItem::binaryStoreSize() const {
    // The label "X" with the format "14f2" takes 4 + 4 + 1 + 4 + 4 = 17 bytes. The sum has to
    // follow what saveGuts writes; the class tag is not part of it.
    return static_cast<RWspace>(4 + 4 + label_.length() + 4 + format_.length());
}

void xItem::saveGuts(RWFile& f) const {
    f.Write(code_);
    label_.saveOn(f);
    format_.saveOn(f);
}

void xItem::saveGuts(RWvostream& s) const {
    s.put(code_);
    label_.saveOn(s);
    format_.saveOn(s);
}

xItem::~xItem() {
    if (view_ && forgetView) forgetView(view_, this);
}

void xItem::restoreGuts(RWFile& f) {
    f.Read(code_);
    label_.restoreFrom(f);
    format_.restoreFrom(f);
    view_ = nullptr;
    callback_ = xItemCallback::Default();
}

void xItem::restoreGuts(RWvistream& s) {
    s.get(code_);
    label_.restoreFrom(s);
    format_.restoreFrom(s);
    view_ = nullptr;
    callback_ = xItemCallback::Default();
}

// --- pattern files -------------------------------------------------------------

bool SaveItemPattern(const RWCString& path, const RWOrdered* pattern) {
    if (!pattern || path.isNull()) return false;
    // Gathered first so that the count written ahead of the items leaves out other objects in the
    // collection; the loader refuses any tag but xItem's.
    std::vector<const xItem*> items;
    for (const RWCollectable* c : *pattern)
        if (auto* item = dynamic_cast<const xItem*>(c)) items.push_back(item);
    xDoc doc;
    doc.SetBinary(1);
    doc.SetPath(path);
    if (!doc.OpenForReplace()) return false;
    std::ostream* os = doc.GetStream();
    if (!os) {
        doc.AbandonReplace();
        return false;
    }
    RWbostream out(*os);
    out.put(static_cast<std::uint16_t>(RWID_ORDERED));
    out.put(static_cast<std::int32_t>(items.size()));
    for (const xItem* item : items) {
        out.put(static_cast<std::uint16_t>(xItem::kClassId));
        item->saveGuts(out);
    }
    if (!out.good()) {
        kst::ReportError("%s: the pattern could not be written", path.data());
        doc.AbandonReplace();
        return false;
    }
    return doc.CommitReplace();
}

bool LoadItemPattern(const RWCString& path, RWOrdered* pattern) {
    if (!pattern || path.isNull() || !RWFile::Exists(path.data())) return false;
    RWFile f(path.data(), "rb");
    if (!f.isValid()) return false;
    // The collection's own framing first; only a collection of items is a
    // pattern. The items are read here one by one, so that nothing nested
    // or foreign in a damaged file is ever created.
    std::uint16_t tag = 0;
    std::int32_t n = 0;
    if (!f.Read(tag) || tag != RWID_ORDERED || !f.Read(n) || n < 0) return false;
    // Every stored item takes at least its tag, code and two string lengths.
    constexpr long kMinItem = 2 + 4 + 4 + 4;
    const long left = f.Size() - f.CurOffset();
    // Checked before reserve, so a damaged count cannot ask for huge memory. With 40 bytes left,
    // 40 / 14 = 2 and a count of 3 is refused.
    if (left < 0 || static_cast<long>(n) > left / kMinItem) return false;
    std::vector<std::unique_ptr<xItem>> items;
    items.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        if (!f.Read(tag) || tag != xItem::kClassId) return false;
        auto item = std::make_unique<xItem>();
        item->restoreGuts(f);
        if (f.Error()) return false;
        items.push_back(std::move(item));
    }
    // Until this point the items belong to the vector, so an early return frees them and leaves
    // pattern as it was.
    for (auto& item : items) pattern->append(item.release());
    return true;
}

RWCString PatternFilePath(const std::string& projectDir, const RWCString& projectName, const RWCString& fileType) {
    std::string name = std::string(projectName.data()) + "_" + fileType.data() + ".AFF";
    if (projectDir.empty()) return RWCString(name.c_str());
    std::string p = projectDir;
    if (p.back() != '/') p += '/';
    return RWCString((p + name).c_str());
}

// --- numeric routines ------------------------------------------------------------

std::int32_t FitStraightLine(const FloatArray& x, const FloatArray& y, float& intercept, float& slope) {
    const std::int32_t n = x.GetLength();
    if (n <= 0) {
        intercept = slope = 0.0f;
        return n;
    }
    float sx = 0.0f, sy = 0.0f;
    for (std::int32_t i = x.GetFirst(); i <= x.GetLast(); ++i) {
        sx += x(i);
        sy += y.IsValidIndex(i) ? y(i) : 0.0f;
    }
    // For x = 0, 1, 2 and y = 1, 3, 5 the mean is 1, sdd 2 and sdy -1 + 0 + 5 = 4, so the slope is
    // 2 and the intercept (9 - 3 * 2) / 3 = 1.
    const float mean = sx / static_cast<float>(n);
    float sdd = 0.0f, sdy = 0.0f;
    for (std::int32_t i = x.GetFirst(); i <= x.GetLast(); ++i) {
        const float d = x(i) - mean;
        sdd += d * d;
        sdy += d * (y.IsValidIndex(i) ? y(i) : 0.0f);
    }
    slope = sdd != 0.0f ? sdy / sdd : 0.0f;
    intercept = (sy - sx * slope) / static_cast<float>(n);
    return n;
}

void SmoothThreePoint(FloatArray& result, const FloatArray& v, std::int32_t first, std::int32_t last) {
    if (first == 0 && last == 0) {
        first = v.GetFirst();
        last = v.GetLast();
    }
    if (last < first || !v.IsValidIndex(first) || !v.IsValidIndex(last)) {
        result.ResizeBounds(0, -1);
        return;
    }
    // result must not be v itself: the resize and the writes would change values still to be read.
    result.ResizeBounds(first, last);
    if (first == last) {
        result(first) = v(first);
        return;
    }
    // The values 2, 4, 8 become 3, 4.5, 6. Neighbours outside first..last are not used even when v
    // has them.
    result(first) = (v(first) + v(first + 1)) / 2.0f;
    result(last) = (v(last) + v(last - 1)) / 2.0f;
    for (std::int32_t i = first + 1; i < last; ++i) result(i) = 0.25f * v(i - 1) + 0.5f * v(i) + 0.25f * v(i + 1);
}
