#include "sysdesc/window/xEMFreqCard.h"

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/document.h"
#include "powerpp/menu.h"
#include "powerpp/native.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "sysdesc/window/xComponentSelector.h"
#include "sysdesc/xEMWaveDesc.h"
#include "ui/xGridEdWin.h"
#include "ui/xSheetWin.h"

#include <cstdint>

PP_DEFINE_TYPE(xEMFreqCard, 23512, "xEMFreqCard", xCard::TypeInfo())

namespace {
CStringRWC gGridPrompt("Frequencies.\nSpecify range of frequencies used [Hz].");

// Same shape and the same values, whatever the index bases.
bool SameValues(const FloatMatrix& a, const FloatMatrix& b) {
    if (a.GetNRows() != b.GetNRows() || a.GetNCols() != b.GetNCols()) return false;
    for (int i = 0; i < a.GetNRows(); ++i)
        for (int j = 0; j < a.GetNCols(); ++j)
            if (a(a.GetRowFirst() + i, a.GetColFirst() + j) != b(b.GetRowFirst() + i, b.GetColFirst() + j)) return false;
    return true;
}
} // namespace

xEMFreqCard::xEMFreqCard(xEMWaveDesc* desc, CWindow* window, const CRect& frame) : xCard(window, frame), desc_(desc) {
    new CText(this, CPoint(10, 10), "FREQUENCIES (Hz)");
    grid_ = new xSheetWin(this, CRect(10, 30, 190, 250), 12, 1, kGridRows, 1);
    grid_->SetId(kGridId);
    grid_->SetTitle("Freq.");
    FloatMatrix f(desc_->GetFrequencyMatrix());
    grid_->SetData(&f, FALSE);
    const CPoint o = GetGlobalOrigin();
    const CRect g = grid_->GetFrame();
    AddPromptItem(new CRectRWC(o.x + g.left, o.y + g.top, o.x + g.right, o.y + g.bottom), &gGridPrompt);

    auto* scale = new NButton(this, CRect(210, 30, 470, 56), "EDIT WAVEFORM AMPLITUDE SCALE");
    scale->SetId(kScaleButtonId);
    scale->SetCommand(kScaleCmd);
    auto* weights = new NButton(this, CRect(210, 64, 470, 90), "EDIT FREQUENCY AMPLITUDE FACTORS");
    weights->SetId(kWeightsButtonId);
    weights->SetCommand(kWeightsCmd);
    weightsButton_ = weights;

    const float bottom = frame.Height() - 30;
    auto* common = new NCheckBox(this, CRect(10, bottom, frame.Width() - 10, bottom + 22),
                                 RWCString("Make currently selected") + " frequencies/geometry common to all TR orientations.");
    common->SetId(kCommonBoxId);
    common->SetSelectCommand(kCommonOnCmd);
    common->SetDeselectCommand(kCommonOffCmd);
    for (CView* v : std::initializer_list<CView*>{grid_, scale, weights, common}) AddNavigableView(v);
}

xEMFreqCard::~xEMFreqCard() = default;

void xEMFreqCard::AddComponentSelector(const xTRClasf& components) {
    const CRect w = weightsButton_->GetFrame();
    selector_ = new xComponentSelector(this, CPoint(w.left, w.bottom + 20), components);
}

void xEMFreqCard::SetFrequencies(const FloatMatrix& m, BOOLEAN redraw) {
    FloatMatrix copy(m);
    grid_->SetData(&copy, redraw);
}

void xEMFreqCard::ReadFrequencyGrid(FloatMatrix& out) const { grid_->GetData(out); }

void xEMFreqCard::SetDescriptor(xEMWaveDesc* desc, std::int32_t component) {
    RWCString ignored;
    CanClose(ignored);
    desc_ = desc;
    SetFrequencies(desc_->GetFrequencyMatrix(), TRUE);
    if (selector_) selector_->SetCurrent(component);
}

void xEMFreqCard::ShowComponentSelector(std::int16_t flag) {
    if (selector_) selector_->ShowSelector(flag);
}
void xEMFreqCard::AddComponent(std::int32_t id) {
    if (selector_) selector_->MarkComponent(id);
}
void xEMFreqCard::RemoveComponent(std::int32_t id, std::int32_t replacement) {
    if (selector_) selector_->UnmarkComponent(id, replacement);
}

void xEMFreqCard::MarkChanged() {
    if (CWindow* w = GetWindow(); w && w->GetDocument()) w->GetDocument()->SetSave(TRUE);
}

void xEMFreqCard::SendToDocument(long command, void* data) {
    if (CWindow* w = GetWindow(); w && w->GetDocument()) w->GetDocument()->DoCommand(command, data);
}

BOOLEAN xEMFreqCard::CanClose(RWCString& message) {
    FloatMatrix edited(1, 1);
    ReadFrequencyGrid(edited);
    bool changed = false;
    if (!SameValues(edited, desc_->GetFrequencyMatrix())) {
        desc_->GetFrequencyMatrix() = edited;
        changed = true;
    }
    if (edited.GetNRows() != desc_->GetWeights().GetLength()) {
        desc_->ResizeWeights(edited.GetNRows());
        changed = true;
    }
    if (changed) {
        MarkChanged();
        SendToDocument(kDescriptorWrittenCmd, desc_);
    }
    if (desc_->HasSingleChannel()) {
        message = "Undefined frequencies.";
        return FALSE;
    }
    return TRUE;
}

BOOLEAN xEMFreqCard::ActivateMenus() {
    if (selector_) selector_->EnsureCurrentPresent();
    SetFrequencies(desc_->GetFrequencyMatrix(), TRUE);
    return xCard::ActivateMenus();
}

void xEMFreqCard::DeactivateMenus() {
    RWCString ignored;
    CanClose(ignored);
    xCard::DeactivateMenus();
}

void xEMFreqCard::AddMenus(CMenuBar* bar) {
    CSubmenu* edit = bar ? bar->FindSubmenu(kEditMenuTag) : nullptr;
    if (!edit || edit->FindItem(kMenuTag)) return;
    auto* sub = new CSubmenu("Frequency", kMenuTag);
    sub->AppendItem(new CMenuItem("Cut", kCutTag));
    sub->AppendItem(new CMenuItem("Copy", kCopyTag));
    sub->AppendItem(new CMenuItem("Paste", kPasteTag));
    edit->AppendItem(sub);
}

BOOLEAN xEMFreqCard::UpdateMenus(CMenuBar* bar) {
    if (!bar) return FALSE;
    RWCString text;
    const bool hasText = GetClipboardText(text);
    bar->EnableItem(kCutTag, true);
    bar->EnableItem(kCopyTag, true);
    bar->EnableItem(kPasteTag, hasText);
    bar->EnableItem(kShowClipboardCmd, hasText);
    bar->Update();
    return TRUE;
}

void xEMFreqCard::RemoveMenus(CMenuBar* bar) {
    if (CSubmenu* edit = bar ? bar->FindSubmenu(kEditMenuTag) : nullptr) edit->RemoveItem(kMenuTag);
}

void xEMFreqCard::CopyFrequencies() {
    FloatMatrix m(1, 1);
    ReadFrequencyGrid(m);
    CopySamples(m);
    UpdateMenus(GetWindow() ? GetWindow()->GetMenuBar() : nullptr);
}

BOOLEAN xEMFreqCard::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    switch (tag) {
    case kCopyTag:
        CopyFrequencies();
        return TRUE;
    case kCutTag: {
        CopyFrequencies();
        FloatMatrix zero(1, 1);
        SetFrequencies(zero, TRUE);
        SendToDocument(kChannelCountCmd, reinterpret_cast<void*>(std::intptr_t{1}));
        return TRUE;
    }
    case kPasteTag: {
        const long before = grid_->GetRowsInUse();
        FloatMatrix m(1, 1);
        if (PasteSamples(m)) {
            SetFrequencies(m, TRUE);
            if (m.GetNRows() != before)
                SendToDocument(kChannelCountCmd, reinterpret_cast<void*>(static_cast<std::intptr_t>(m.GetNRows())));
        }
        return TRUE;
    }
    case kShowClipboardCmd:
        ReadClipboard();
        return TRUE;
    default:
        return xCard::DoMenuCommand(tag, shift, control);
    }
}

void xEMFreqCard::EditScaling() {
    FloatArray values(1, 2);
    values(1) = desc_->GetRealFDAmplitude();
    values(2) = desc_->GetNominalFDAmplitude();
    RWOrdered labels;
    RWCollectableString real("real amplitude"), nominal("nominal amplitude ");
    labels.insert(&real);
    labels.insert(&nominal);
    const CRect f = GetWindow()->GetFrame();
    auto* w = new xWaveGridEdWin(GetWindow()->GetDocument(), CPoint(f.left + f.Width() / 2, f.top + f.Height() / 2),
                                 "Amplitude scaling", "", 250);
    w->SetUpUserItem(&values, labels);
    w->DoModal();
    labels.clear();
    if (xGridEdWin::GetCancelled()) return;
    if (values(1) != desc_->GetRealFDAmplitude() || values(2) != desc_->GetNominalFDAmplitude()) {
        desc_->SetRealFDAmplitude(values(1));
        desc_->SetNominalFDAmplitude(values(2));
        MarkChanged();
    }
}

void xEMFreqCard::EditWeights() {
    const FloatArray& weights = desc_->GetWeights();
    const int n = weights.GetLength();
    FloatMatrix m(n, 1);
    for (int k = 0; k < n; ++k) m(k, 0) = weights(weights.GetFirst() + k);
    const CRect f = GetWindow()->GetFrame();
    auto* w = new xBipoleGridEdWin(GetWindow()->GetDocument(), CPoint(f.left + f.Width() / 2, f.top + f.Height() / 2),
                                   "Edit Response Weights");
    w->SetMinRows(n);
    w->SetMinCols(1);
    w->SetVisibleRows(n < 5 ? n : 5);
    w->SetVisibleCols(1);
    w->SetUpUserItem(&m);
    w->DoModal();
    if (xGridEdWin::GetCancelled()) return;
    bool changed = false;
    FloatArray& target = desc_->GetWeights();
    for (int k = 0; k < n && k < m.GetNRows(); ++k) {
        const float v = m(m.GetRowFirst() + k, m.GetColFirst());
        if (v != target(target.GetFirst() + k)) {
            target(target.GetFirst() + k) = v;
            changed = true;
        }
    }
    if (changed) MarkChanged();
}

BOOLEAN xEMFreqCard::DoCommand(long command, void* data) {
    switch (command) {
    case kScaleCmd:
        EditScaling();
        return TRUE;
    case kWeightsCmd:
        EditWeights();
        return TRUE;
    case kGridRowsChangedCmd:
        SendToDocument(kChannelCountCmd, reinterpret_cast<void*>(static_cast<std::intptr_t>(grid_->GetRowsInUse())));
        return TRUE;
    default:
        return xCard::DoCommand(command, data);
    }
}
