// The first card of the System Description window, "System Description":
// edits the descriptor's header (names, waveform type, normalisation,
// amplitude kinds, half periods, time unit) and ticks the transmitter/
// receiver components the descriptor describes. The waveform type and the
// two amplitude kinds reach beyond the header: the card hands them to the
// document as commands, which switch between time and frequency domain and
// add or remove the waveform cards.
#pragma once

#include "powerpp/powerpp.h"
#include "ui/xCard.h"

#include <vector>

class xEMSysHeader;
class xEditBox;
class xTRClasf;

// Commands the header card sends to the document (data: the window).
inline constexpr long kTxWaveformOnCmd = 9345;
inline constexpr long kTxWaveformOffCmd = 9346;
inline constexpr long kRxWaveformOnCmd = 9347;
inline constexpr long kRxWaveformOffCmd = 9348;
inline constexpr long kToFrequencyDomainCmd = 9349;
inline constexpr long kToTimeDomainCmd = 9350;
// Sent when a component box is ticked or cleared (data: the check box).
inline constexpr long kComponentAddedCmd = 9354;
inline constexpr long kComponentRemovedCmd = 9355;

class xEMHCard : public xCard {
    PP_DECLARE_TYPE(xEMHCard)
public:
    // Control ids.
    enum : long {
        kSystemNameId = 5000,
        kVersionId = 5001,
        kDefinedById = 5002,
        kDateId = 5003,
        kWaveformTypeId = 5004,
        kTxKindId = 5005,
        kTxKindLabelId = 5006,
        kRxKindId = 5007,
        kRxKindLabelId = 5008,
        kTimeUnitId = 5009,
        kNormalizationLabelId = 5011,
        kNormalizationId = 5012,
        kRealHalfPeriodId = 5013,
        kNominalHalfPeriodId = 5019,
        kFirstComponentBoxId = 5500,
    };
    // Commands of the three lists that reach beyond the header.
    static constexpr long kTxKindCmd = 3002;
    static constexpr long kRxKindCmd = 3003;
    static constexpr long kWaveformTypeCmd = 3004;

    xEMHCard(xEMSysHeader* header, CWindow* window, const CRect& frame);
    ~xEMHCard() override;

    // Ticks the box of every component present in the table.
    void SetComponentBoxes(const xTRClasf& table);
    // Hide and bring back the controls that only a time-domain system has.
    void ToFrequencyDomain();
    void ToTimeDomain();

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void DoShow() override;
    // Writes every control back into the header; false, with the reason,
    // while a time-domain half period is 0.
    BOOLEAN CanClose(RWCString& message) override;
    BOOLEAN FirstActivation() { return TRUE; }

    CView* GetControl(long id) const { return FindSubview(id); }
    NCheckBox* GetComponentBox(std::int32_t component) const;

private:
    void MarkChanged();
    void SendToDocument(long command);
    // Stores the list's text into the field when it differs (marking the
    // document changed); true when it did.
    bool StoreWord(long listId, const RWCString& current, void (xEMSysHeader::*set)(const RWCString&));
    void StoreText(long boxId, const RWCString& current, void (xEMSysHeader::*set)(const RWCString&));
    RWCString SelectedText(long listId) const;
    bool InNavigation(CView* v) const;
    void InvalidateTimeDomainArea();

    xEMSysHeader* header_;
    std::vector<CView*> controls_;
    std::vector<CView*> timeDomain_;
};
