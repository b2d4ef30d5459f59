// xAnomaly: one anomaly found along a survey line: the start, centre
// (peak) and end of it as positions and fiducials of three records of the
// line, a 32-bit type word, a (background, 0, amplitude) point per EM
// component of the searched file, in ascending component order, and an
// optional list of fitted models (xMParams). A collectable, class id 202.
//
// Type word: bits 0-3 rating, 8-9 blank state (256 Blank, 512 Unblank),
// 10-13 time range (1024 Total, 2048 Early, 4096 Middle, 8192 Late), 14
// Galvanic, 15 Vortex, 16-23 shape, 24-27 family; the shape code is the
// word AND 0x0FFF0000.
//
// Stored form on an RWFile: the 48-byte record (int32 type word, int32
// line id, float32 X start, end, centre, Y start, end, centre, FID start,
// end, centre, and a 4-byte model-list field that is non-zero exactly when
// a model list follows); the model list (int32 count, each a stored
// xMParams) when there is one; the component values (int32 count, each a
// stored xWorldPointRWC).
//
// xAPAnomaly adds what the Anomaly Picker keeps: selection, the component
// and filter value it was found with; it tells its dependants (the survey
// counters) when it is added to a list (709), removed (707) or selected
// (708).
#pragma once

#include "core/xSelectFlag.h"
#include "core/xSlabPool.h"
#include "numeric/FloatArray.h"
#include "numeric/xWorldPoint.h"
#include "powerpp/tdi.h"
#include "rw/collect.h"
#include "rw/cstring.h"
#include "rw/ordcltn.h"

#include <cstdint>
#include <iosfwd>

class xMParams;
class xTRClasf;
namespace kst {
class ReportOnce;
}

// The stored record of an anomaly (the model list as its own member).
struct xAnomalyRecord {
    std::int32_t type = 0;
    std::int32_t lineId = 0;
    float startX = 0, endX = 0, centreX = 0;
    float startY = 0, endY = 0, centreY = 0;
    float startFid = 0, endFid = 0, centreFid = 0;
};

class xAnomaly : public CNotifier, public RWCollectable {
public:
    static constexpr RWClassID kClassId = 202;
    static constexpr int kRecordBytes = 48;

    // A list file holds anomalies by the hundred thousand: they are
    // allocated on slabs (core/xSlabPool.h), each class by its own size.
    static void* operator new(std::size_t bytes) { return kst::slab::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { kst::slab::Free(p, bytes); }

    xAnomaly();
    // The sharing copy: the same record, models and component values, owned
    // by the source.
    xAnomaly(xAnomaly& other);
    ~xAnomaly() override;
    xAnomaly& operator=(const xAnomaly&) = delete;

    // The duplicate: an owning anomaly with its own copy of the record and
    // of every model; no component values, id 0.
    RWCollectable* copy() const override;
    RWCollectable* newSpecies() const override { return new xAnomaly; }
    RWClassID isA() const override { return kClassId; }
    static RWCollectable* rwCreate() { return new xAnomaly; }

    // --- the type word ---
    void SetShape(std::int32_t code) { rec_->type = (rec_->type & ~0x0FFF0000) | (code & 0x0FFF0000); }
    void SetTimeRange(std::int32_t bits) { rec_->type = (rec_->type & ~0x3C00) | bits; }
    void SetTypeWord(std::int32_t t) { rec_->type = t; }
    std::int32_t GetShape() const { return rec_->type & 0x0FFF0000; }
    std::int32_t GetTimeRange() const { return rec_->type & 0x3C00; }
    std::int32_t GetBlank() const { return rec_->type & 0x300; }
    std::int32_t GetRating() const { return rec_->type & 0xF; }
    std::int32_t GetTypeWord() const { return rec_->type; }
    // 1 Total, 2 Early, 3 Middle, 4 Late, 0 for any other time range.
    std::int32_t GetTimeRangeIndex() const;

    // --- positions ---
    void SetStartXY(float x, float y) { rec_->startX = x, rec_->startY = y; }
    void SetEndXY(float x, float y) { rec_->endX = x, rec_->endY = y; }
    void SetCentreXY(float x, float y) { rec_->centreX = x, rec_->centreY = y; }
    void SetStartFid(float f) { rec_->startFid = f; }
    void SetEndFid(float f) { rec_->endFid = f; }
    void SetCentreFid(float f) { rec_->centreFid = f; }
    float GetStartFid() const { return rec_->startFid; }
    float GetEndFid() const { return rec_->endFid; }
    float GetCentreFid() const { return rec_->centreFid; }
    float GetX() const { return rec_->centreX; }
    float GetY() const { return rec_->centreY; }
    std::int32_t GetLineId() const { return rec_->lineId; }
    void SetLineId(std::int32_t n) { rec_->lineId = n; }
    xWorldPoint GetStartPoint() const { return {rec_->startX, rec_->startY, 0.0f}; }
    xWorldPoint GetEndPoint() const { return {rec_->endX, rec_->endY, 0.0f}; }
    xWorldPoint GetCentrePoint() const { return {rec_->centreX, rec_->centreY, 0.0f}; }
    xWorldPoint GetExtent() const { return GetEndPoint() - GetStartPoint(); }
    float GetWidth() const;
    std::int32_t GetId() const { return id_; }
    void SetId(std::int32_t n) { id_ = n; }
    const xAnomalyRecord& GetRecord() const { return *rec_; }

    // --- component values ---
    void AddComponentValue(float x, float y, float z);
    // x1, y1, x2, y2 ... of the points, bounds 1..2n.
    FloatArray GetComponentValues() const;
    // z of the point at the component's rank among the classification's
    // components; 0 when it holds no such component or point.
    float GetComponentAmplitude(const xTRClasf& components, std::int32_t component) const;
    const RWOrdered* GetComponentList() const { return values_; }

    // --- models ---
    // Takes the model into the model list (made on first use).
    void AddModel(xMParams* model);
    bool HasModels() const { return models_ && !models_->isEmpty(); }
    const RWOrdered* GetModels() const { return models_; }
    xMParams* FindModel(const RWCString& name) const;
    xMParams* GetFirstModel() const;
    bool ListBodyPositions(RWOrdered& list) const;
    // Posts "xAnomaly::DumpModelParams() not implemented yet." (once per
    // dump through once) and writes nothing.
    void DumpModelParams(std::ostream& os, kst::ReportOnce* once = nullptr) const;

    // --- ASCII report rows ---
    static void WriteASCIIHeader(std::ostream& os);
    void WriteASCII(std::ostream& os) const;

    // --- stored form ---
    RWspace binaryStoreSize() const override;
    void saveGuts(RWFile& f) const override;
    void restoreGuts(RWFile& f) override { Restore(f, 4.0f); }
    // The stored form of a list file of the version; false on damage (the
    // file marked failed), what was read then being dropped.
    bool Restore(RWFile& f, float fileVersion);
    using RWCollectable::restoreGuts;
    using RWCollectable::saveGuts;

private:
    // Restore's way for a new anomaly whose stored form lies whole in the
    // file's buffer and needs nothing but its record and the points inside
    // it: read in place, with the same outcome as reading it field by
    // field. False, nothing taken, for anything else.
    bool RestoreInPlace(RWFile& f);
    // Restore's way for anything else: field by field.
    [[gnu::noinline]] bool RestoreFields(RWFile& f, float fileVersion);
    void Release();
    // A new point for an owning anomaly's component values: in the room
    // inside it while there is some, else on its own.
    xWorldPointRWC* NewPoint(float x = 0, float y = 0, float z = 0);
    // Destroys the points of the list (made by NewPoint) and empties it.
    void DestroyPoints(RWOrdered& points);
    // An owning anomaly's record and component values live in it (rec_ and
    // values_ point at them); a sharing copy points at its source's.
    xAnomalyRecord ownRec_;
    RWOrdered ownValues_{std::size_t{0}};
    xAnomalyRecord* rec_;
    std::int32_t id_ = 0;
    RWOrdered* models_ = nullptr;
    RWOrdered* values_ = nullptr;
    std::int16_t owns_ = 1;
    // The first points of an owning anomaly (one per component of the
    // searched file: mostly two) live inside it, made and gone with it.
    static constexpr int kPointsInside = 2;
    std::int16_t pointsInside_ = 0;
    alignas(xWorldPointRWC) unsigned char pointRoom_[kPointsInside][sizeof(xWorldPointRWC)];
};

// Notices of the picked anomaly.
inline constexpr long kAnomalyViewNotice = 700;
inline constexpr long kAnomalyGoneNotice = 701;
inline constexpr long kAnomalySelectEvent = 702;
inline constexpr long kAnomalySelectedEvent = 703;
inline constexpr long kAnomalyHideEvent = 704;
inline constexpr long kAnomalyShowEvent = 705;

class xAPAnomaly : public xAnomaly, public xSelectFlag {
public:
    explicit xAPAnomaly(std::int32_t lineId = 0);
    ~xAPAnomaly() override;

    // A new state is kept and told (708; 703 to the dependants).
    void SetSelectedState(std::int16_t state);
    // Tells the dependants the notice with an xTdiItemValue (event 706).
    void Notify(long code);
    void HideViews(long value);
    void ShowViews(long value);
    // Three times hidden and shown again.
    void Blink();
    // 702 from a symbol: its state becomes the selection when it differs;
    // 700 with 0 from a symbol: it leaves (no more connections either way).
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    // The window that describes the anomaly (not owned; null for none). It
    // is told 701 with the symbols when the anomaly goes.
    void SetWindow(CNotifier* w) { window_ = w; }
    CNotifier* GetWindow() const { return window_; }
    void SetComponent(std::int32_t c) { component_ = c; }
    std::int32_t GetComponent() const { return component_; }
    void SetValue(float v) { value_ = v; }
    float GetValue() const { return value_; }

private:
    CNotifier* window_ = nullptr;
    std::int32_t component_ = 100;
    float value_ = 0.0f;
};

// Names of the type word's fields ("UserDef.", "Peak" ...; "Total" ...;
// "Blank", "Unblank"; "Unknown" for anything else).
RWCString AnomalyShapeName(std::int32_t typeWord);
RWCString AnomalyTimeRangeName(std::int32_t typeWord);
RWCString AnomalyBlankName(std::int32_t typeWord);
