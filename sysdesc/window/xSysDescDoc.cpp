/*
 * Ties the system descriptor to its card window: BuildWindow creates the window with its cards,
 * and the cards report back through DoCommand. Commands change the descriptor's items or data
 * format and bring the affected cards into line; cards are looked up by title, and absent ones are
 * skipped. The component selected in the base class is shared state: the waveform, frequency and
 * geometry cards show its records, so a new selection is followed by RefreshCards. In common mode
 * the current item's waveform and geometry are copied to the other items. Saving goes ahead once
 * CardsAgree has returned true.
 */
#include "sysdesc/window/xSysDescDoc.h"

#include "core/xCommands.h"
#include "powerpp/application.h"
#include "powerpp/document.h"
#include "powerpp/native.h"
#include "powerpp/window.h"
#include "rw/collstr.h"
#include "sysdesc/window/CardHelpers.h"
#include "sysdesc/window/xComponentSelector.h"
#include "sysdesc/window/xEMFCard.h"
#include "sysdesc/window/xEMFreqCard.h"
#include "sysdesc/window/xEMGCardd.h"
#include "sysdesc/window/xEMHCard.h"
#include "sysdesc/window/xEMWCard.h"
#include "sysdesc/xEMFDesc.h"
#include "sysdesc/xTRClasf.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_win.h"

#include <cstdint>
#include <vector>

namespace {
constexpr long kMenuBarId = 9001;

// Commands that carry a number put it in the pointer value itself, so the pointer is converted and
// must not be dereferenced.
std::int32_t Count(void* data) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(data)); }
} // namespace

// ---------------------------------------------------------------------------
xSysDescWin::xSysDescWin(xSysDescDoc* doc) : xDWin(doc, kMenuBarId, 1, 3, 5, 24) {}

xSysDescWin::~xSysDescWin() = default;

// Marks the document changed before the base class sees the key, so a typed character counts even
// when it alters no field.
void xSysDescWin::HandleEvent(const EVENT& ev) {
    if (ev.type == E_CHAR)
        if (CDocument* doc = GetDocument()) doc->SetSave(TRUE);
    xDWin::HandleEvent(ev);
}

// ---------------------------------------------------------------------------
xSysDescDoc::xSysDescDoc() = default;

xSysDescDoc::~xSysDescDoc() = default;

xEMHCard* xSysDescDoc::GetHeaderCard() const {
    return window_ ? dynamic_cast<xEMHCard*>(window_->FindCard(kHeaderCardTitle)) : nullptr;
}

xEMFCard* xSysDescDoc::GetDataFormatCard() const {
    return window_ ? dynamic_cast<xEMFCard*>(window_->FindCard(kDataFormatCardTitle)) : nullptr;
}

// The first item in the dictionary's hash order, which need not be the lowest component id.
// AddComponent uses it as its pattern.
xEMDescItem* xSysDescDoc::FirstItem() const {
    const RWHashDictionary& items = GetItems();
    return items.isEmpty() ? nullptr : static_cast<xEMDescItem*>(items.entryAt(0).second);
}

// ---------------------------------------------------------------------------
// Building the window

BOOLEAN xSysDescDoc::DoNew() {
    BuildWindow();
    return TRUE;
}

// window_ is set before the cards are added because the Add methods use it without a check.
// AddHeaderCard also appends the waveform or frequency cards, so these come before geometry and
// data format.
void xSysDescDoc::BuildWindow() {
    window_ = new xSysDescWin(this);
    AddHeaderCard();
    AddGeometryCard();
    AddDataFormatCard();
    pp::Windows().setTitle(window_, GetFileName());
    window_->GoToCard(0);
    CDesktop::Get()->SetFrontWindow(window_);
}

void xSysDescDoc::AddHeaderCard() {
    auto* card = new xEMHCard(&GetHeader(), window_, window_->GetCardArea());
    window_->AppendCard(card, kHeaderCardTitle);
    card->SetComponentBoxes(GetFormat().GetComponents());
    xEMWaveDesc* wave = GetCurrentWaveDesc();
    if (wave->IsFrequencyDomain()) {
        card->ToFrequencyDomain();
        AddFrequencyCard();
        return;
    }
    if (!wave->GetTxWaveformDesc().IsUndefined()) AddWaveformCard(kTxWaveformCardTitle);
    if (!wave->GetRxWaveformDesc().IsUndefined()) AddWaveformCard(kRxWaveformCardTitle);
}

bool xSysDescDoc::AddWaveformCard(const RWCString& title) {
    // An existing card is kept with its contents, so a repeated request for the same waveform adds
    // no second tab.
    if (window_->HasCard(title)) return true;
    xEMWaveDesc* wave = GetCurrentWaveDesc();
    auto* card = new xEMWCard(wave, window_, window_->GetCardArea());
    card->AddComponentSelector(GetFormat().GetComponents());
    if (!window_->AppendCard(card, title)) return false;
    const xEMWaveform& form = title == kTxWaveformCardTitle ? wave->GetTxWaveformDesc() : wave->GetRxWaveformDesc();
    card->SetWaveform(form.GetSamples(), FALSE);
    card->SetUnitText(form.GetAmplitudeUnit());
    card->SetWindows(wave->GetWindowMatrix(), FALSE);
    if (IsCommon()) card->ShowComponentSelector(0);
    return false;
}

// Makes no check for an existing card, so the caller must make sure there is none. DoCommand does
// this by testing the in-phase/quadrature flag before it switches domain.
void xSysDescDoc::AddFrequencyCard() {
    xEMWaveDesc* wave = GetCurrentWaveDesc();
    auto* card = new xEMFreqCard(wave, window_, window_->GetCardArea());
    card->AddComponentSelector(GetFormat().GetComponents());
    if (!window_->AppendCard(card, kFrequencyCardTitle)) return;
    card->SetFrequencies(wave->GetFrequencyMatrix(), FALSE);
    if (IsCommon()) card->ShowComponentSelector(0);
}

void xSysDescDoc::AddGeometryCard() {
    auto* card = new xEMGCardd(GetCurrentGeometry(), window_, window_->GetCardArea(), GetFormat().GetComponents());
    if (!window_->AppendCard(card, kGeometryCardTitle)) return;
    if (IsCommon()) card->ShowComponentSelector(0);
}

void xSysDescDoc::AddDataFormatCard() {
    window_->AppendCard(new xEMFCard(&GetFormat(), window_, window_->GetCardArea()), kDataFormatCardTitle);
}

// ---------------------------------------------------------------------------
// Keeping the cards in step

void xSysDescDoc::ShowComponentSelectors(std::int16_t flag) {
    if (!window_) return;
    for (const char* title : {kTxWaveformCardTitle, kRxWaveformCardTitle})
        if (auto* c = dynamic_cast<xEMWCard*>(window_->FindCard(title))) c->ShowComponentSelector(flag);
    if (auto* c = dynamic_cast<xEMFreqCard*>(window_->FindCard(kFrequencyCardTitle))) c->ShowComponentSelector(flag);
    if (auto* c = dynamic_cast<xEMGCardd*>(window_->FindCard(kGeometryCardTitle))) c->ShowComponentSelector(flag);
}

void xSysDescDoc::RefreshCards() {
    if (!window_) return;
    // Reads the selection now in force, so SelectComponent has to run first; without this call the
    // cards would go on showing the previous component.
    const std::int32_t id = GetCurrentComponent();
    for (const char* title : {kTxWaveformCardTitle, kRxWaveformCardTitle})
        if (auto* c = dynamic_cast<xEMWCard*>(window_->FindCard(title))) c->SetDescriptor(GetCurrentWaveDesc(), id);
    if (auto* c = dynamic_cast<xEMFreqCard*>(window_->FindCard(kFrequencyCardTitle)))
        c->SetDescriptor(GetCurrentWaveDesc(), id);
    if (auto* c = dynamic_cast<xEMGCardd*>(window_->FindCard(kGeometryCardTitle))) c->SetGeometry(GetCurrentGeometry(), id);
}

void xSysDescDoc::CardsAddComponent(std::int32_t id) {
    if (!window_) return;
    for (const char* title : {kTxWaveformCardTitle, kRxWaveformCardTitle})
        if (auto* c = dynamic_cast<xEMWCard*>(window_->FindCard(title))) c->AddComponent(id);
    if (auto* c = dynamic_cast<xEMFreqCard*>(window_->FindCard(kFrequencyCardTitle))) c->AddComponent(id);
    if (auto* c = dynamic_cast<xEMGCardd*>(window_->FindCard(kGeometryCardTitle))) c->AddComponent(id);
}

void xSysDescDoc::CardsRemoveComponent(std::int32_t id) {
    if (!window_) return;
    const std::int32_t current = GetCurrentComponent();
    for (const char* title : {kTxWaveformCardTitle, kRxWaveformCardTitle})
        if (auto* c = dynamic_cast<xEMWCard*>(window_->FindCard(title))) c->RemoveComponent(id, current);
    if (auto* c = dynamic_cast<xEMFreqCard*>(window_->FindCard(kFrequencyCardTitle))) c->RemoveComponent(id, current);
    if (auto* c = dynamic_cast<xEMGCardd*>(window_->FindCard(kGeometryCardTitle))) c->RemoveComponent(id, current);
}

void xSysDescDoc::DataFormatChanged() {
    if (xEMFCard* card = GetDataFormatCard()) card->SetRebuildNeeded(1);
}

// ---------------------------------------------------------------------------
// Components, domains, counts

void xSysDescDoc::AddComponent(std::int32_t id) {
    xEMDescItem* first = FirstItem();
    // Refused without a message when there is no item to copy, when id lies outside 101 to 109, or
    // when the component is already described.
    if (!first || id <= xTRClasf::kFirst || id > xTRClasf::kLast || FindItem(id)) return;
    // The new component starts as a copy of the first item, so if that has 20 channels it also
    // gets 20. The copied geometry has the source's axes until SetComponentAxes replaces them.
    xEMWaveDesc wave(first->GetWaveDesc());
    xEMGDesc geometry(first->GetGeometry());
    geometry.SetComponentAxes(id);
    StoreItem(new xEMDescItem(wave, geometry, id));
    GetFormat().ResetComponent(id, 1);
    GetFormat().SetChannelCount(wave.GetNumberOfChannels(), id);
    DataFormatChanged();
    CardsAddComponent(id);
    SetSave(TRUE);
}

bool xSysDescDoc::RemoveComponent(std::int32_t id, CView* sender) {
    xEMFDesc& format = GetFormat();
    // The click has already cleared the box, so it is ticked again. sender may be null; the cast
    // then gives null and this step is skipped.
    if (format.GetComponents().GetNumberOfComponents() == 1) {
        xvt_dm_post_warning("At least one Transmitter/Receiver orientation has to remain selected at all times.");
        if (auto* box = dynamic_cast<NCheckBox*>(sender)) box->Select(TRUE);
        return false;
    }
    if (!FindItem(id)) return false;
    // The selection must leave a component before it is deleted: with 109 current and 101
    // remaining, 101 is selected and the cards are refreshed while the records of 109 still exist.
    if (id == GetCurrentComponent()) {
        const std::int32_t replacement = format.GetComponents().OtherComponent(id);
        // In common mode the current item holds the latest shared values, so they are copied to
        // the others before this item is deleted.
        if (IsCommon()) {
            CopyWaveformToAll(GetCurrentWaveDesc());
            CopyGeometryToAll(GetCurrentGeometry());
        }
        SelectComponent(replacement);
        RefreshCards();
    }
    format.ResetComponent(id, 0);
    format.SetChannelCount(0, id);
    DataFormatChanged();
    CardsRemoveComponent(id);
    // Comes after the cards have been told to drop the component, since it deletes the waveform
    // and geometry records.
    RemoveItem(id);
    SetSave(TRUE);
    return true;
}

void xSysDescDoc::ResetFormatComponents(bool frequencyDomain) {
    GetFormat().SetComponents(GetItemChannelCounts());
    GetFormat().SetInPhaseQuadrature(frequencyDomain);
    DataFormatChanged();
    // A card in view with a sample loaded is redrawn now; otherwise just the flag set by
    // DataFormatChanged is left.
    if (xEMFCard* card = GetDataFormatCard(); card && window_->IsCurrentCard(card) && card->IsSampleLoaded())
        card->Refresh();
}

void xSysDescDoc::ToFrequencyDomain() {
    window_->RemoveCard(kRxWaveformCardTitle);
    window_->RemoveCard(kTxWaveformCardTitle);
    if (xEMHCard* header = GetHeaderCard()) header->ToFrequencyDomain();
    ResetFormatComponents(true);
    AddFrequencyCard();
}

void xSysDescDoc::ToTimeDomain() {
    window_->RemoveCard(kFrequencyCardTitle);
    if (xEMHCard* header = GetHeaderCard()) header->ToTimeDomain();
    xEMWaveDesc* wave = GetCurrentWaveDesc();
    if (!wave->GetTxWaveformDesc().IsUndefined()) AddWaveformCard(kTxWaveformCardTitle);
    if (!wave->GetRxWaveformDesc().IsUndefined()) AddWaveformCard(kRxWaveformCardTitle);
    ResetFormatComponents(false);
}

void xSysDescDoc::UpdateChannelCount(std::int32_t n) {
    xEMWaveDesc* wave = GetCurrentWaveDesc();
    xEMFDesc& format = GetFormat();
    wave->ResizeWeights(n);
    if (IsCommon()) {
        CopyWaveformToAll(wave);
        xTRClasf& table = format.GetComponents();
        table.UpdateCount();
        // c starts at 0, below the first component, and NextComponent moves it through the set
        // ones. With n = 20 and components 101 and 109, both get 20 channels; outside common mode
        // just the current one does.
        for (std::int32_t c = 0; table.NextComponent(c);) {
            format.SetChannelCount(n, c);
            format.ClearPositions(c);
        }
    } else {
        format.SetChannelCount(n, GetCurrentComponent());
        format.ClearPositions(GetCurrentComponent());
    }
    format.FitPositionsToComponents();
    DataFormatChanged();
}

void xSysDescDoc::SetCommonMode(bool on) {
    SetCommon(on);
    // Switching off copies nothing back: each item keeps the values it has and can then be edited
    // on its own.
    if (!on) {
        ShowComponentSelectors(1);
        return;
    }
    // Switching on overwrites the other components with the current one's values. If 101 has 15
    // channels and the current 109 has 20, both have 20 afterwards, and the format's counts are
    // set to match.
    CopyWaveformToAll(GetCurrentWaveDesc());
    CopyGeometryToAll(GetCurrentGeometry());
    const std::int32_t n = GetCurrentWaveDesc()->GetNumberOfChannels();
    xEMFDesc& format = GetFormat();
    xTRClasf& table = format.GetComponents();
    table.UpdateCount();
    for (std::int32_t c = 0; table.NextComponent(c);) {
        format.SetChannelCount(n, c);
        format.ClearPositions(c);
    }
    format.FitPositionsToComponents();
    ShowComponentSelectors(0);
}

void xSysDescDoc::CopyWaveformToAll(const xEMWaveDesc* wave) {
    if (!wave) return;
    const RWHashDictionary& items = GetItems();
    for (std::size_t i = 0; i < items.entries(); ++i) {
        auto* item = static_cast<xEMDescItem*>(items.entryAt(i).second);
        // wave may itself belong to an item, which is then skipped. Assigning into the existing
        // record keeps its address, so pointers to it stay valid.
        if (&item->GetWaveDesc() != wave) item->GetWaveDesc() = *wave;
    }
}

void xSysDescDoc::CopyGeometryToAll(const xEMGDesc* geometry) {
    if (!geometry) return;
    const RWHashDictionary& items = GetItems();
    for (std::size_t i = 0; i < items.entries(); ++i) {
        auto* item = static_cast<xEMDescItem*>(items.entryAt(i).second);
        if (&item->GetGeometry() == geometry) continue;
        item->GetGeometry() = *geometry;
        // The assignment also brought the source's axes, so each copy is turned back to its own
        // component's orientation.
        item->GetGeometry().SetComponentAxes(item->GetComponent());
    }
}

void xSysDescDoc::SetSensorKindForAll(const RWCString& kind, long which) {
    const xEMGDesc* current = GetCurrentGeometry();
    const RWHashDictionary& items = GetItems();
    for (std::size_t i = 0; i < items.entries(); ++i) {
        auto* item = static_cast<xEMDescItem*>(items.entryAt(i).second);
        if (&item->GetGeometry() == current) continue;
        const bool receiver = which == kRxSensorKindCmd;
        xEMSensorType& sensor = receiver ? item->GetGeometry().GetReceiver() : item->GetGeometry().GetTransmitter();
        // A sensor that already has this kind keeps its components. After a change of kind it is
        // reduced to the one orientation that its component id implies.
        if (sensor.GetKind() == kind) continue;
        sensor.SetKind(kind);
        sensor.RemoveAllComponents();
        const std::int32_t id = item->GetComponent();
        sensor.AddComponent(receiver ? xTRClasf::RxOrientation(id) : xTRClasf::TxOrientation(id));
    }
}

// ---------------------------------------------------------------------------
// Commands

BOOLEAN xSysDescDoc::DoCommand(long command, void* data) {
    // The meaning of data depends on the command: a number in the pointer value, a CView or a
    // waveform descriptor. A void pointer carries no type, so the sender must pass the right one.
    switch (command) {
    case kComponentChosenCmd:
        SelectComponent(Count(data));
        RefreshCards();
        return TRUE;
    case kRxSensorKindCmd:
    case kTxSensorKindCmd:
        if (auto* list = dynamic_cast<NListButton*>(static_cast<CView*>(data))) {
            RWCString kind = list->GetSelectedText();
            if (kind.length() > 510) kind = RWCString(kind.str().substr(0, 510));
            SetSensorKindForAll(kind, command);
        }
        return TRUE;
    case kTxWaveformOnCmd: AddWaveformCard(kTxWaveformCardTitle); return TRUE;
    case kTxWaveformOffCmd:
        if (window_) window_->RemoveCard(kTxWaveformCardTitle);
        return TRUE;
    case kRxWaveformOnCmd: AddWaveformCard(kRxWaveformCardTitle); return TRUE;
    case kRxWaveformOffCmd:
        if (window_) window_->RemoveCard(kRxWaveformCardTitle);
        return TRUE;
    case kToFrequencyDomainCmd:
        if (!GetFormat().IsInPhaseQuadrature()) ToFrequencyDomain();
        return TRUE;
    case kToTimeDomainCmd:
        if (GetFormat().IsInPhaseQuadrature()) ToTimeDomain();
        return TRUE;
    case kComponentAddedCmd:
    case kComponentRemovedCmd:
        if (auto* box = static_cast<CView*>(data)) {
            // The id comes from the check box's title, so the titles must be component names that
            // ComponentId knows.
            const std::int32_t id = xTRClasf::ComponentId(box->GetTitle());
            if (command == kComponentAddedCmd) AddComponent(id);
            else RemoveComponent(id, box);
        }
        return TRUE;
    case kChannelCountCmd: UpdateChannelCount(Count(data)); return TRUE;
    case kCommonOnCmd: SetCommonMode(true); return TRUE;
    case kCommonOffCmd: SetCommonMode(false); return TRUE;
    case kDescriptorWrittenCmd:
        if (IsCommon()) CopyWaveformToAll(static_cast<const xEMWaveDesc*>(data));
        return TRUE;
    default: return CDocument::DoCommand(command, data);
    }
}

BOOLEAN xSysDescDoc::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    switch (tag) {
    // TRUE says that the command was handled, not that the file was saved or closed.
    case kFileCloseTag: DoClose(); return TRUE;
    case kFileSaveTag: DoSave(); return TRUE;
    case kFileSaveAsTag: DoSaveAs(); return TRUE;
    default: return CDocument::DoMenuCommand(tag, shift, control);
    }
}

void xSysDescDoc::UpdateMenus(CMenuBar* bar) {
    if (bar) {
        const pp::WindowCalls& w = pp::Windows();
        w.enableMenuItem(bar, kFileSaveAsTag, true);
        // Save needs both a change and an existing file, so a new descriptor is first stored
        // through Save As.
        w.enableMenuItem(bar, kFileSaveTag, NeedsSaving() && FileExists());
        w.enableMenuItem(bar, kFilePrintSetupTag, false);
        w.enableMenuItem(bar, kFilePrintTag, false);
    }
    CDocument::UpdateMenus(bar);
}

// ---------------------------------------------------------------------------
// Saving and closing

bool xSysDescDoc::CardsAgree() {
    RWCString reason;
    if (window_->CanCloseCards(reason)) return true;
    xvt_dm_post_note("Cannot save the file - %s", reason.data());
    return false;
}

BOOLEAN xSysDescDoc::DoSave() {
    if (!window_ || !CardsAgree()) return FALSE;
    return xDoc::DoSave();
}

BOOLEAN xSysDescDoc::DoSaveAs() {
    if (!window_ || !CardsAgree()) return FALSE;
    return xDoc::DoSaveAs();
}

BOOLEAN xSysDescDoc::DoClose() {
    if (NeedsSaving()) {
        switch (xvt_dm_post_ask("Save", "Discard", "Cancel", "%s has changed, save before closing?",
                                GetFileName().data())) {
        case 0: DoSave(); break;
        case 1: SetSave(FALSE); break;
        case 2: return FALSE;
        default: xvt_dm_post_error("Invalid return from ask."); break;
        }
    }
    // Loops over a copy of the window list, because a window that closes can drop out of the
    // document's own list. The first window that refuses ends the closing.
    for (CWindow* w : std::vector<CWindow*>(CDocument::GetWindows()))
        if (!w->Close()) return FALSE;
    return TRUE;
}

void xSysDescDoc::LastWindowClosed() {
    // The pointer is cleared first, and DeleteDocument comes last because it may end this object;
    // no member may be used after it.
    window_ = nullptr;
    if (CApplication* app = GetApplication()) app->DeleteDocument(this);
}
