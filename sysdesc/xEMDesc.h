// The EM system descriptor: header, per-component waveform descriptor and
// geometry, and the data format of the survey's ASCII files, kept in the
// project's .DSC text file. Every processing step asks it questions by
// component id (101 "TxRx" .. 109 "TzRz").
#pragma once

#include "sysdesc/xEMFDesc.h"
#include "sysdesc/xEMGDesc.h"
#include "sysdesc/xEMSysHeader.h"
#include "sysdesc/xEMWaveDesc.h"
#include "sysdesc/xTRClasf.h"

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/xWorldPoint.h"
#include "rw/collect.h"
#include "rw/hashdict.h"
#include "rw/ordcltn.h"
#include "core/xDoc.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

// One described component: its waveform descriptor, its geometry and its id.
class xEMDescItem : public RWCollectable {
    RWDECLARE_COLLECTABLE(xEMDescItem)
public:
    xEMDescItem();
    xEMDescItem(const xEMWaveDesc& wave, const xEMGDesc& geometry, std::int32_t id);
    xEMDescItem(const xEMDescItem& o);
    ~xEMDescItem() override;

    xEMWaveDesc& GetWaveDesc() { return wave_; }
    const xEMWaveDesc& GetWaveDesc() const { return wave_; }
    xEMGDesc& GetGeometry() { return geometry_; }
    const xEMGDesc& GetGeometry() const { return geometry_; }
    std::int32_t GetComponent() const { return id_; }

    // The parts have no binary form of their own (their lasting form is the
    // .DSC text): the base part and the parts' (empty) forms.
    RWspace binaryStoreSize() const override;
    void saveGuts(RWFile& f) const override;
    void restoreGuts(RWFile& f) override;
    void saveGuts(RWvostream& s) const override;
    void restoreGuts(RWvistream& s) override;

private:
    xEMWaveDesc wave_;
    xEMGDesc geometry_;
    std::int32_t id_ = 100;
};

class xEMDesc : public xDoc {
public:
    // One component, 109 "TzRz", with default sections; file "untitled.DSC"
    // in text mode.
    xEMDesc();
    ~xEMDesc() override;
    xEMDesc(const xEMDesc&) = delete;
    xEMDesc& operator=(const xEMDesc&) = delete;

    // The plain descriptor has no window.
    void BuildWindow() override {}
    // Read and write the .DSC text through the document's streams.
    bool Read() override;
    bool Write() override;
    // The .DSC text on any stream: versions 5 to 9 read, version 9 written.
    // A file that cannot be read (cut short, a number that is not one, an
    // unknown component) is reported in an error dialog and answers false;
    // the descriptor is then a new one again. A failed write is reported
    // the same way and answers false.
    bool ReadFrom(std::istream& is);
    bool WriteTo(std::ostream& os);

    // --- component selection ---
    // Makes the component's item current; false (nothing changes) when the
    // descriptor has no item for it.
    bool SelectComponent(std::int32_t id);
    std::int32_t GetCurrentComponent() const { return current_; }
    xEMWaveDesc* GetCurrentWaveDesc() { return curWave_; }
    xEMGDesc* GetCurrentGeometry() { return curGeom_; }

    // --- component-keyed getters (each selects the component first) ---
    std::int32_t GetNumberOfChannels(std::int32_t id);
    float GetHorizontalSeparation(std::int32_t id);
    float GetVerticalSeparation(std::int32_t id);
    float GetRxOffsetX(std::int32_t id);
    float GetRxOffsetY(std::int32_t id);
    float GetRxOffsetZ(std::int32_t id);
    bool GetRxPosition(xWorldPoint& out, std::int32_t id);
    bool GetTxPosition(xWorldPoint& out, std::int32_t id);
    xEMGDesc* GetGeometry(std::int32_t id);
    // The primary field for the component's transmitter axis at the point.
    bool PrimaryField(std::int32_t id, float x, float y, float z, FloatArray& out);
    bool GetChannelPositions(FloatMatrix& out, std::int32_t id);
    bool GetQuadraturePositions(FloatMatrix& out, std::int32_t id);
    bool GetInPhasePositions(FloatMatrix& out, std::int32_t id);
    bool GetFrequencyArray(FloatArray& out, std::int32_t id);
    bool GetFrequencies(FloatMatrix& out, std::int32_t id);
    bool GetWindows(FloatMatrix& out, std::int32_t id);
    bool GetWindowsInSeconds(FloatMatrix& out, std::int32_t id);
    bool GetTxWaveform(FloatMatrix& out, std::int32_t id);
    bool GetRxPrimaryField(FloatMatrix& out, std::int32_t id);
    bool GetWindowWeights(FloatArray& out, std::int32_t id);

    // --- whole-descriptor getters ---
    // Per described component its channel count, doubled in the frequency
    // domain (in-phase and quadrature); selects each component in turn.
    xTRClasf GetChannelCounts();
    // Per item its channel count (not doubled); the current component stays.
    xTRClasf GetItemChannelCounts() const;
    // The largest channel count of the items of other components; 0 when none.
    std::int32_t MaxChannelsExcept(std::int32_t id) const;
    void GetChannelCounts(xTRClasf& out) { out = GetChannelCounts(); }
    xTRClasf GetComponents() const { return format_->GetComponents(); }
    void GetComponents(xTRClasf& out) const { out = format_->GetComponents(); }
    // Appends new copies of the titles (positions) of the user items whose
    // position is above 0; the caller owns them.
    void GetDefinedItemNames(RWOrdered& out) const;
    void GetDefinedItemPositions(RWOrdered& out) const;
    std::int32_t GetZPosition() const { return format_->GetPosition(xEMFDesc::kZTopo); }
    std::int32_t GetZASLPosition() const { return format_->GetZASLPosition(); }
    // Mean horizontal and vertical separations of the described components
    // with the given transmitter axis; middle is 0.
    void GetMeanSeparations(std::int32_t txAxis, float& horizontal, float& middle,
                            float& vertical);
    float ComponentSign(std::int32_t id);
    bool IsFrequencyDomain() const { return header_->IsFrequencyDomain(); }
    RWCString GetSystemName() const { return header_->GetSystemName(); }
    // 0, then 1 for "geotem", 2 for "spectrem", 3 for "questem" anywhere in
    // the name (any case); a later match wins.
    void SetSystemKind(const RWCString& systemName);
    std::int32_t GetSystemKind() const { return systemKind_; }
    // The current component's frequency-domain base frequency and the unit
    // of its receiver primary field.
    float GetBaseFrequency() const;
    RWCString GetChannelLabel() const;
    // The current component's frequency-domain amplitude scaling: the first
    // value of its pair divided by the second.
    float GetAmplitudeScaling() const {
        return curWave_->GetNominalFDAmplitude() / curWave_->GetRealFDAmplitude();
    }
    // The header's half period in its time unit, and that unit's word.
    float GetHalfPeriod() const { return header_->GetRealHalfPeriod(); }
    const RWCString& GetTimeUnitName() const { return header_->GetTimeUnit(); }
    // Whether the data format's positions all fit a record (see
    // xEMFDesc::FindPositionOutOfRange); the reader reports those that do not.
    bool HasPositionsInRange() const;

    // --- parts ---
    xEMSysHeader& GetHeader() { return *header_; }
    const xEMSysHeader& GetHeader() const { return *header_; }
    xEMFDesc& GetFormat() { return *format_; }
    const xEMFDesc& GetFormat() const { return *format_; }
    // Items by component name (collectable strings) to xEMDescItem, owned.
    RWHashDictionary& GetItems() { return items_; }
    const RWHashDictionary& GetItems() const { return items_; }
    xEMDescItem* FindItem(std::int32_t id) const;
    // Stores the item under its component's name, replacing (and deleting)
    // an item of the same component; the descriptor takes the item.
    void StoreItem(xEMDescItem* item);
    // Removes and deletes the component's item; when it was current, the
    // first remaining item becomes current.
    void RemoveItem(std::int32_t id);
    void ClearItems();
    // One waveform descriptor and geometry describe every component while set.
    bool IsCommon() const { return common_ != 0; }
    void SetCommon(bool on) { common_ = on ? 1 : 0; }

private:
    void makeDefault();
    void useTemporaries();
    void dropTemporaries();
    bool readVersion5(std::istream& is, std::int32_t version);
    bool readVersion7(std::istream& is);
    bool readVersion89(std::istream& is, std::int32_t version);
    void selectFirstOf(const xTRClasf& table);
    void checkPositions() const;

    std::unique_ptr<xEMSysHeader> header_;
    xEMWaveDesc* curWave_ = nullptr;
    xEMGDesc* curGeom_ = nullptr;
    std::unique_ptr<xEMFDesc> format_;
    RWHashDictionary items_;
    std::int32_t current_ = 109;
    std::int16_t common_ = 0;
    std::int32_t systemKind_ = 4;
    // The temporary waveform descriptor and geometry that are current while
    // a file is read, and after a read that found no component.
    std::unique_ptr<xEMWaveDesc> tempWave_;
    std::unique_ptr<xEMGDesc> tempGeom_;
    RWCString readError_;
};
