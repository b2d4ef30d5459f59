// The System Description document: an EM system descriptor that is also the
// document of the "System Description" card window. The window shows one
// card per part of the descriptor (header, waveforms or frequencies,
// geometry, data format); the cards edit the descriptor's records in place
// and send the document the changes that reach beyond their own card (a
// component added or removed, time and frequency domain, a new channel
// count, one waveform and geometry common to all components). The document
// keeps the descriptor's parts and the cards in step and saves the .DSC
// file once every card agrees.
#pragma once

#include "sysdesc/xEMDesc.h"
#include "ui/xDWin.h"

#include <cstdint>

class xEMFCard;
class xEMHCard;
class xSysDescDoc;

// The card titles, exact: the document finds and removes cards by title.
inline constexpr const char* kHeaderCardTitle = "System Description";
inline constexpr const char* kTxWaveformCardTitle = "Tx Waveform";
inline constexpr const char* kRxWaveformCardTitle = "Rx Waveform";
inline constexpr const char* kFrequencyCardTitle = "Frequencies";
inline constexpr const char* kGeometryCardTitle = "System Geometry";
inline constexpr const char* kDataFormatCardTitle = "Data Format";

// Commands of the geometry card's sensor kind lists (data: the list).
inline constexpr long kRxSensorKindCmd = 3411;
inline constexpr long kTxSensorKindCmd = 3412;

// The card window: help line on, three tabs per row, at most five cards,
// tabs 24 high. Every key marks the document changed.
class xSysDescWin : public xDWin {
public:
    explicit xSysDescWin(xSysDescDoc* doc);
    ~xSysDescWin() override;
    void HandleEvent(const EVENT& ev) override;
};

class xSysDescDoc : public xEMDesc {
public:
    // A new descriptor ("untitled.DSC", one component TzRz) without a window.
    xSysDescDoc();
    ~xSysDescDoc() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // File > Close, Save and Save As are the document's; the rest goes on.
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // Builds the window of a new descriptor.
    BOOLEAN DoNew() override;
    void BuildWindow() override;
    // Asks whether to save a changed descriptor, then closes its windows.
    BOOLEAN DoClose() override;
    // Every card writes its edits back first; a card that refuses stops
    // the save with "Cannot save the file - " and its reason.
    BOOLEAN DoSave() override;
    BOOLEAN DoSaveAs() override;
    void UpdateMenus(CMenuBar* bar) override;
    // The document goes when its last window has closed.
    void LastWindowClosed() override;

    xSysDescWin* GetWindow() const { return window_; }

    void AddComponent(std::int32_t id);
    // False (with the warning, the box ticked again) for the last component.
    bool RemoveComponent(std::int32_t id, CView* sender = nullptr);
    void ToFrequencyDomain();
    void ToTimeDomain();
    void AddHeaderCard();
    // True when a card of the title exists already (nothing is done then).
    bool AddWaveformCard(const RWCString& title);
    void AddFrequencyCard();
    void AddGeometryCard();
    void AddDataFormatCard();
    void CopyWaveformToAll(const xEMWaveDesc* wave);
    void CopyGeometryToAll(const xEMGDesc* geometry);
    void SetSensorKindForAll(const RWCString& kind, long which);
    void ShowComponentSelectors(std::int16_t flag);
    void RefreshCards();
    void CardsAddComponent(std::int32_t id);
    void CardsRemoveComponent(std::int32_t id);
    xEMDescItem* FirstItem() const;

    xEMHCard* GetHeaderCard() const;
    xEMFCard* GetDataFormatCard() const;

private:
    void UpdateChannelCount(std::int32_t n);
    void SetCommonMode(bool on);
    void DataFormatChanged();
    void ResetFormatComponents(bool frequencyDomain);
    bool CardsAgree();

    xSysDescWin* window_ = nullptr;
};
