/*
 * Builds, copies, prints, stores and restores the anomalies of a survey line, and lets a picked
 * anomaly tell its views of changes. An owning anomaly keeps its record, its value list and its
 * first points inside itself, while a sharing copy only points at those of its source, so what
 * adds or frees points looks at owns_ or at the point's address first. Storing writes the record,
 * the models if any, then the component values; restoring tries a quick read from the file's
 * buffer and otherwise goes field by field, replacing the old content only once all has been read.
 * The picked anomaly sends its notices to its dependants and to one window.
 */
#include "anomaly/engine/xAnomaly.h"

#include "anomaly/engine/xMParams.h"
#include "core/xDoc.h"
#include "core/xReport.h"
#include "rw/restore.h"
#include "rw/rwfile.h"
#include "surveydata/xSurveyCounters.h"
#include "sysdesc/xTRClasf.h"

#include <cmath>
#include <cstring>
#include <ostream>

namespace {
const RWInitializer registered(xAnomaly::kClassId, "xAnomaly", &xAnomaly::rwCreate);
} // namespace

xAnomaly::xAnomaly() : rec_(&ownRec_) {}

// The copy holds bare pointers into its source, so the source must outlive it. A list the source
// makes later is not seen by the copy. The id is not taken over and stays 0.
xAnomaly::xAnomaly(xAnomaly& other)
    : CNotifier(), RWCollectable(other), rec_(other.rec_), models_(other.models_), values_(other.values_), owns_(0) {}

xAnomaly::~xAnomaly() { Release(); }

void xAnomaly::Release() {
    // A sharing copy frees nothing, as all it points at belongs to its source.
    if (!owns_) return;
    if (models_) {
        models_->clearAndDestroy();
        delete models_;
        models_ = nullptr;
    }
    if (values_) {
        // The list itself is the member ownValues_, so only its points are destroyed and the
        // pointer is cleared; the model list was made with new and is deleted.
        DestroyPoints(*values_);
        values_ = nullptr;
    }
}

xWorldPointRWC* xAnomaly::NewPoint(float x, float y, float z) {
    // pointsInside_ is both the number of points in the room and the index of the next free slot.
    // That holds only while the inside points are destroyed together, as DestroyPoints does for a
    // whole list.
    if (pointsInside_ < kPointsInside) return ::new (pointRoom_[pointsInside_++]) xWorldPointRWC(x, y, z);
    return new xWorldPointRWC(x, y, z);
}

void xAnomaly::DestroyPoints(RWOrdered& points) {
    // The address tells how a point was made: one within pointRoom_ gets only its destructor call,
    // since its memory is part of the anomaly, and any other is deleted. Each inside point also
    // gives its slot back in the count.
    const auto* room = reinterpret_cast<const unsigned char*>(pointRoom_);
    for (RWCollectable* p : points) {
        const auto* at = reinterpret_cast<const unsigned char*>(p);
        if (at >= room && at < room + sizeof pointRoom_) {
            // Made there by NewPoint: a point of that very class.
            static_cast<xWorldPointRWC*>(p)->xWorldPointRWC::~xWorldPointRWC();
            --pointsInside_;
        } else {
            delete p;
        }
    }
    points.clear();
}

RWCollectable* xAnomaly::copy() const {
    auto* a = new xAnomaly;
    *a->rec_ = *rec_;
    if (models_) {
        a->models_ = new RWOrdered;
        // Each model is duplicated, since both anomalies destroy their own list.
        for (RWCollectable* m : *models_) a->models_->append(new xMParams(*static_cast<xMParams*>(m)));
    }
    return a;
}

std::int32_t xAnomaly::GetTimeRangeIndex() const {
    // Only a single time range bit matches: 1024 and 2048 set together give 3072, which falls to
    // 0.
    switch (GetTimeRange()) {
    case 1024: return 1;
    case 2048: return 2;
    case 4096: return 3;
    case 8192: return 4;
    default: return 0;
    }
}

float xAnomaly::GetWidth() const {
    // The straight distance from start to end, whatever the centre: an extent of 3 by 4 gives 5.
    const float dx = rec_->endX - rec_->startX, dy = rec_->endY - rec_->startY;
    return std::sqrt(dx * dx + dy * dy);
}

void xAnomaly::AddComponentValue(float x, float y, float z) {
    // The list holds its first points inside itself (one per component of
    // the searched file: mostly two), as a restored anomaly's does.
    if (!values_) values_ = &ownValues_;
    // A sharing copy adds to its source's list a point of its own.
    values_->append(owns_ && values_ == &ownValues_ ? NewPoint(x, y, z) : new xWorldPointRWC(x, y, z));
}

FloatArray xAnomaly::GetComponentValues() const {
    const int n = values_ ? static_cast<int>(values_->entries()) : 0;
    // Bounds run from 1, two per point: the second point (i = 1) fills elements 3 and 4. Without
    // points the range is 1..0. The z values are left out.
    FloatArray a(1, 2 * n);
    for (int i = 0; i < n; ++i) {
        auto* p = static_cast<xWorldPointRWC*>((*values_)[static_cast<std::size_t>(i)]);
        a(2 * i + 1) = p->GetX();
        a(2 * i + 2) = p->GetY();
    }
    return a;
}

float xAnomaly::GetComponentAmplitude(const xTRClasf& components, std::int32_t component) const {
    // The points carry no component number, so the component's rank among the selected ones is the
    // index into the list. This needs the points to have been added in that same order.
    const std::int32_t k = components.SelectedIndex(component);
    if (k < 0 || !values_ || static_cast<std::size_t>(k) >= values_->entries()) return 0.0f;
    return static_cast<xWorldPointRWC*>((*values_)[static_cast<std::size_t>(k)])->GetZ();
}

void xAnomaly::AddModel(xMParams* model) {
    if (!models_) models_ = new RWOrdered;
    // The pointer itself is kept, and an owning anomaly destroys the model in Release, so the
    // caller must not delete it.
    models_->append(model);
}

xMParams* xAnomaly::FindModel(const RWCString& name) const {
    if (!models_) return nullptr;
    // With two models of the same name the earlier one is returned.
    for (RWCollectable* m : *models_)
        if (static_cast<xMParams*>(m)->name == name) return static_cast<xMParams*>(m);
    return nullptr;
}

xMParams* xAnomaly::GetFirstModel() const { return models_ ? static_cast<xMParams*>(models_->first()) : nullptr; }

bool xAnomaly::ListBodyPositions(RWOrdered& list) const {
    xMParams* m = GetFirstModel();
    return m ? m->ListBodyPositions(list) : false;
}

void xAnomaly::DumpModelParams(std::ostream&, kst::ReportOnce* once) const {
    static const char* text = "xAnomaly::DumpModelParams() not implemented yet.";
    if (once)
        once->Post(kst::Severity::Note, text);
    else
        kst::Report(kst::Severity::Note, text);
}

void xAnomaly::WriteASCIIHeader(std::ostream& os) {
    // Ten labels for the ten values of WriteASCII, in the same order; a column added to one needs
    // its partner in the other.
    for (const char* label : {"Anomaly ID", "Line", "FID", "X(m)", "Y(m)", "Width(m)", "Shape ", "RL Int ", "Type",
                              "Rate(1-10)"}) {
        ParseFormatSpec("12s", os);
        os << label;
    }
    os << "\n";
}

void xAnomaly::WriteASCII(std::ostream& os) const {
    ParseFormatSpec("12L", os);
    // The id is not part of the stored record, so a row shows what SetId last gave, or 0.
    os << static_cast<long>(id_);
    ParseFormatSpec("12L", os);
    os << static_cast<long>(rec_->lineId);
    ParseFormatSpec("12f3", os);
    os << rec_->centreFid;
    ParseFormatSpec("12f1", os);
    os << rec_->centreX;
    ParseFormatSpec("12f1", os);
    os << rec_->centreY;
    ParseFormatSpec("12f3", os);
    os << GetWidth();
    ParseFormatSpec("12s", os);
    os << AnomalyShapeName(rec_->type);
    ParseFormatSpec("12s", os);
    os << AnomalyTimeRangeName(rec_->type);
    ParseFormatSpec("12s", os);
    os << AnomalyBlankName(rec_->type);
    ParseFormatSpec("12L", os);
    os << static_cast<long>(GetRating());
    os << "\n";
}

RWspace xAnomaly::binaryStoreSize() const {
    // The 4 is the count of component values, which is written even when there is no list. A
    // list's own size includes that count, so it is taken off again below.
    RWspace s = kRecordBytes + 4;
    if (models_) s += models_->binaryStoreSize();
    if (values_) s += values_->binaryStoreSize() - 4;
    return s;
}

void xAnomaly::saveGuts(RWFile& f) const {
    RWCollectable::saveGuts(f);
    // The anomaly's bytes are put together in a few blocks: the record (its
    // model-list field last), the models when there are some, then the
    // component values as the list would store its points, each point's
    // data put here (the list holds points only). A block goes straight
    // into the file's buffer when it has room for the longest it can be.
    constexpr std::size_t kPointBytes = 6 + 12;   // the longest tag, x, y, z
    constexpr std::size_t kMostPoints = 8;
    char local[kRecordBytes + 4 + kMostPoints * kPointBytes];
    const std::size_t n = values_ ? values_->entries() : 0;
    // An upper bound, with 18 bytes a point: two points give 48 + 4 + 36 = 88, though two whole
    // points fill only 80, since a whole point takes a 2-byte tag and 12 bytes of data.
    const std::size_t most = kRecordBytes + 4 + n * kPointBytes;
    // With models the list writes itself to the file in the middle of the record's data, so the
    // bytes cannot be one block in the buffer and the local one is used.
    char* room = !models_ && n <= kMostPoints ? f.Room(most) : nullptr;
    char* block = room ? room : local;
    const std::int32_t models = models_ ? 1 : 0;
    const float values[9] = {rec_->startX, rec_->endX,     rec_->centreX, rec_->startY,   rec_->endY,
                             rec_->centreY, rec_->startFid, rec_->endFid, rec_->centreFid};
    static_assert(8 + sizeof values + 4 == kRecordBytes);
    // The nine floats stand in the order of the record's members, on which both ways of restoring
    // rely; the model field ends the record at offset 44.
    std::memcpy(block, &rec_->type, 4);
    std::memcpy(block + 4, &rec_->lineId, 4);
    std::memcpy(block + 8, values, sizeof values);
    std::memcpy(block + 8 + sizeof values, &models, 4);
    std::size_t used = kRecordBytes;
    if (models_) {
        // The record must be in the file before the models write themselves; the block then starts
        // again at 0 for the count and points.
        f.Write(block, used);
        used = 0;
        models_->saveGuts(f);
    }
    const auto count = static_cast<std::int32_t>(n);
    std::memcpy(block + used, &count, 4);
    used += 4;
    if (values_) {
        // Numbered as storing each point would: one met before in this
        // store (a point shared with a sharing copy) as its reference.
        kst::PointerNumbers* numbers = n ? rwSaveNumbers() : nullptr;
        for (const RWCollectable* p : *values_) {
            // Flushes while the longest point might not fit. Without models the block of 196 bytes
            // takes the count and ten whole points (192 bytes), and the eleventh causes a write.
            if (!room && used + kPointBytes > sizeof local) {
                f.Write(block, used);
                used = 0;
            }
            // A number of 0 or more means the point was stored before, and only tag and number
            // follow. With -1 a point is written whole, and a null pointer is its tag alone.
            const long long known = p && numbers ? numbers->FindOrAdd(p) : -1;
            const std::uint16_t tag = !p ? kRWNilTag : known >= 0 ? kRWRefTag : p->isA();
            std::memcpy(block + used, &tag, 2);
            used += 2;
            if (known >= 0) {
                const auto number = static_cast<std::uint32_t>(known);
                std::memcpy(block + used, &number, 4);
                used += 4;
            } else if (p) {
                const auto* point = static_cast<const xWorldPointRWC*>(p);
                const float xyz[3] = {point->GetX(), point->GetY(), point->GetZ()};
                std::memcpy(block + used, xyz, sizeof xyz);
                used += sizeof xyz;
            }
        }
    }
    // In the file's own buffer the bytes are already in place and only their number is passed on,
    // which may be less than the room asked for.
    if (room)
        f.Put(used);
    else
        f.Write(block, used);
}

namespace {
// A count of stored objects that each take at least min bytes.
bool ReadCount(RWFile& f, std::int32_t& n, long min) {
    // Checked before anything is sized by the count: with a least size of 14, a count of 100 needs
    // 1400 bytes left in the file. The product is taken in 64 bits so that a huge count cannot
    // wrap.
    if (!f.Read(n) || n < 0 || static_cast<std::int64_t>(n) * min > f.Size() - f.CurOffset()) {
        f.SetError();
        return false;
    }
    return true;
}
} // namespace

namespace {
// Taken once from a temporary, so that checking a stored tag needs no point.
const RWClassID kPointClass = xWorldPointRWC().isA();
} // namespace

// All checks work on peeked bytes, before the anomaly or the file position changes. So after false
// RestoreFields can start at the same place.
bool xAnomaly::RestoreInPlace(RWFile& f) {
    // A new anomaly only; its record and up to kPointsInside points in the
    // stream's buffer, without a model list (else nothing is taken).
    if (!owns_ || values_ || models_ || pointsInside_ != 0) return false;
    // Points are taken to be whole here, 2 + 12 bytes each; a null or reference tag fails the
    // check below and goes to the other way.
    constexpr std::size_t kHead = kRecordBytes + 4, kPointBytes = 2 + 12;
    const char* b = f.Peek(kHead);
    if (!b) return false;
    std::int32_t models = 0, n = 0;
    std::memcpy(&models, b + kRecordBytes - 4, 4);
    std::memcpy(&n, b + kRecordBytes, 4);
    if (models != 0 || n < 0 || n > kPointsInside) return false;
    const std::size_t bytes = kHead + kPointBytes * static_cast<std::size_t>(n);
    // Peeked again for the full length, as the first call asked only for the 52 bytes up to the
    // count; two points make it 80.
    if (!(b = f.Peek(bytes))) return false;
    // Each point a new object of the point's class, as restoring it asks.
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint16_t tag = 0;
        std::memcpy(&tag, b + kHead + kPointBytes * static_cast<std::size_t>(i), 2);
        if (tag != kPointClass) return false;
    }
    std::int32_t words[2];
    float values[9];
    std::memcpy(words, b, sizeof words);
    std::memcpy(values, b + sizeof words, sizeof values);
    ownRec_ = {words[0],  words[1],  values[0], values[1], values[2], values[3],
               values[4], values[5], values[6], values[7], values[8]};
    rec_ = &ownRec_;
    for (std::int32_t i = 0; i < n; ++i) {
        float xyz[3];
        std::memcpy(xyz, b + kHead + kPointBytes * static_cast<std::size_t>(i) + 2, sizeof xyz);
        ownValues_.append(NewPoint(xyz[0], xyz[1], xyz[2]));
    }
    values_ = &ownValues_;
    // The points take their numbers in stored order, so that references later in the store, which
    // saveGuts writes for shared points, find the right object.
    if (std::vector<RWCollectable*>* numbers = rwRestoreNumbers())
        for (RWCollectable* p : ownValues_) numbers->push_back(p);
    f.Skip(bytes);
    return true;
}

bool xAnomaly::Restore(RWFile& f, float fileVersion) {
    RWCollectable::restoreGuts(f);
    // The second way runs only when the first has taken nothing.
    return RestoreInPlace(f) || RestoreFields(f, fileVersion);
}

// Everything is read into locals first, so a failure leaves the anomaly's present record, models
// and values as they were.
bool xAnomaly::RestoreFields(RWFile& f, float fileVersion) {
    std::int32_t words[2] = {};
    float values[9] = {};
    std::int32_t models = 0;
    char block[kRecordBytes];
    if (!f.Read(block, sizeof block)) return false;
    std::memcpy(words, block, sizeof words);
    std::memcpy(values, block + 8, sizeof values);
    std::memcpy(&models, block + 8 + sizeof values, 4);
    // The model list only when the record has one; each list made with room
    // for the count read.
    std::unique_ptr<RWOrdered> models2;
    RWOrdered points{std::size_t{0}};
    // Frees what has been read so far, also giving back any slots the new points took.
    auto drop = [&] {
        if (models2) models2->clearAndDestroy();
        DestroyPoints(points);
        f.SetError();
        return false;
    };
    std::int32_t n = 0;
    if (models != 0) {
        // A stored model takes at least 30 bytes: with 300 left a count of 10 passes and 11 is
        // refused.
        if (!ReadCount(f, n, 2 + 4 + 24)) return drop();
        models2 = std::make_unique<RWOrdered>(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            auto* m = static_cast<xMParams*>(getRWFactory()->create(xMParams::kClassId));
            std::uint16_t tag = 0;
            if (!m || !f.Read(tag) || tag != xMParams::kClassId) {
                // Not in the list yet, so drop would not reach it. Once appended, a model that
                // fails to restore is destroyed by drop.
                delete m;
                return drop();
            }
            models2->append(m);
            if (!m->Restore(f, fileVersion)) return drop();
        }
    }
    if (!ReadCount(f, n, 2 + 12)) return drop();
    points.reserve(static_cast<std::size_t>(n));
    // Each point a new object of its own class, made here rather than by
    // the factory: inside the anomaly while its room is free (the points it
    // has now, if any, go below).
    const bool roomFree = pointsInside_ == 0;
    for (std::int32_t i = 0; i < n; ++i) {
        xWorldPointRWC* p = roomFree ? NewPoint() : new xWorldPointRWC;
        points.append(p);
        if (!rwRestoreInto(f, *p)) return drop();
    }
    // The old content goes before the new is put in. For a sharing copy this does nothing, and the
    // next lines turn it into an owner, leaving its source untouched.
    Release();
    owns_ = 1;
    rec_ = &ownRec_;
    *rec_ = {words[0], words[1], values[0], values[1], values[2], values[3], values[4],
             values[5], values[6], values[7], values[8]};
    models_ = models2.release();
    // Only the pointers move; the points stay at their addresses, on which DestroyPoints relies.
    ownValues_ = std::move(points);
    values_ = &ownValues_;
    return true;
}

// --- the picked anomaly ---------------------------------------------------------

xAPAnomaly::xAPAnomaly(std::int32_t lineId) { SetLineId(lineId); }

xAPAnomaly::~xAPAnomaly() {
    CTdiIntegerValue gone(1, this);
    // The symbols leave their graphs, the description closes.
    if (HasDependents()) TdiNotify(kAnomalyGoneNotice, &gone);
    // The window is told directly only when it is not a dependant, or it would hear the notice
    // twice.
    if (window_ && !HasDependent(window_)) window_->DoUpdateModel(0, kAnomalyGoneNotice, &gone);
}

void xAPAnomaly::SetSelectedState(std::int16_t state) {
    if (state == selected_) return;
    // Set before anyone is told, so the notices carry the new state and a dependant that answers
    // with the same state causes no second round.
    selected_ = state;
    Notify(kAnomalyStateNotice);
    if (HasDependents()) {
        CTdiIntegerValue v(state, this);
        TdiNotify(kAnomalySelectedEvent, &v);
    }
}

void xAPAnomaly::Notify(long code) {
    if (!HasDependents()) return;
    // The code travels inside the value, while the event sent is the same for every code.
    xTdiItemValue v(code, GetShape(), selected_, this, kAnomalyCountsEvent);
    TdiNotify(kAnomalyCountsEvent, &v);
}

void xAPAnomaly::HideViews(long value) {
    if (!HasDependents()) return;
    CTdiIntegerValue v(value, this);
    TdiNotify(kAnomalyHideEvent, &v);
}

void xAPAnomaly::ShowViews(long value) {
    if (!HasDependents()) return;
    CTdiIntegerValue v(value, this);
    TdiNotify(kAnomalyShowEvent, &v);
}

void xAPAnomaly::Blink() {
    // Each round ends with a show, so the views are left visible.
    for (int k = 0; k < 3; ++k) {
        HideViews(1);
        ShowViews(1);
    }
}

BOOLEAN xAPAnomaly::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId != 0 || !value) return TRUE;
    if (event == kAnomalySelectEvent) {
        const std::int16_t state = value->ToBoolean() ? 1 : 0;
        // Only events with controller id 0 and a value get this far.
        if (state != selected_) SetSelectedState(state);
    } else if (event == kAnomalyViewNotice && value->ToLong() == 0) {
        if (CNotifier* view = value->GetOriginator()) {
            // The link is cut on both sides, and a leaving window is forgotten so that the
            // destructor does not notify it.
            RemoveDependent(view);
            view->RemoveDependent(this);
            if (view == window_) window_ = nullptr;
        }
    }
    return TRUE;
}

// --- names ------------------------------------------------------------------------

RWCString AnomalyShapeName(std::int32_t typeWord) {
    // Shape and family bits are matched together: 0x20000 alone is Peak, but 0x1020000 is VPlate.
    // Rating, blank and time range bits are masked off.
    switch (typeWord & 0x0FFF0000) {
    case 0x10000: return "UserDef.";
    case 0x20000: return "Peak";
    case 0x40000: return "Trough";
    case 0x80000: return "XOver";
    case 0x100000: return "InvXOver";
    case 0x200000: return "Plate";
    case 0x1020000: return "VPlate";
    case 0x1040000: return "CurLine";
    case 0x1080000: return "Sphere";
    case 0x2020000: return "Bodies";
    default: return "Unknown";
    }
}

RWCString AnomalyTimeRangeName(std::int32_t typeWord) {
    // 2048 shifted by 10 is 2, Early; a word with several of these bits set gives Unknown.
    switch ((typeWord >> 10) & 0xF) {
    case 1: return "Total";
    case 2: return "Early";
    case 4: return "Middle";
    case 8: return "Late";
    default: return "Unknown";
    }
}

RWCString AnomalyBlankName(std::int32_t typeWord) {
    // 512 shifted by 8 is 2, Unblank; both bits set give 3, Unknown.
    switch ((typeWord >> 8) & 0x3) {
    case 1: return "Blank";
    case 2: return "Unblank";
    default: return "Unknown";
    }
}
