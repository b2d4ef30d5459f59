/*
 * Edits the frequency list of a waveform descriptor in a grid, with buttons for its amplitude
 * scale and response weights. The grid is a working copy: SetFrequencies fills it, and CanClose
 * writes it back to the descriptor. SetDescriptor and DeactivateMenus call CanClose just for that
 * write, so edits survive a change of descriptor or leaving the card. Changes in the number of
 * rows are reported to the document as a channel count.
 */
#include "sysdesc/window/xEMFreqCard.h"

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/document.h"
#include "powerpp/menu.h"
#include "powerpp/native.h"
#include "sysdesc/window/CardHelpers.h"
#include "sysdesc/window/xComponentSelector.h"
#include "sysdesc/xEMWaveDesc.h"
#include "ui/xSheetWin.h"

#include <cstdint>

PP_DEFINE_TYPE(xEMFreqCard, 23512, "xEMFreqCard", xCard::TypeInfo())

namespace {
CStringRWC gGridPrompt("Frequencies.\nSpecify range of frequencies used [Hz].");

} // namespace

xEMFreqCard::xEMFreqCard(xEMWaveDesc* desc, CWindow* window, const CRect& frame) : xCard(window, frame), desc_(desc) {
    new CText(this, CPoint(10, 10), "FREQUENCIES (Hz)");
    // Wide enough for the entry line to show a value beside the cell's name.
    grid_ = new xSheetWin(this, CRect(10, 30, 200, 250), 12, 1, kGridRows, 1);
    grid_->SetId(kGridId);
    grid_->SetTitle("Freq.");
    FloatMatrix f(desc_->GetFrequencyMatrix());
    grid_->SetData(&f, FALSE);
    // The prompt area is the grid frame shifted by the card's global origin: with an origin of
    // (100, 50), the frame (10, 30, 200, 250) becomes (110, 80, 300, 300).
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

    // Measured from the lower edge, so a card 400 high has the box from 370 to 392.
    const float bottom = frame.Height() - 30;
    auto* common = new NCheckBox(this, CRect(10, bottom, frame.Width() - 10, bottom + 22),
                                 RWCString("Make currently selected") + " frequencies/geometry common to all TR orientations.");
    common->SetId(kCommonBoxId);
    common->SetSelectCommand(kCommonOnCmd);
    common->SetDeselectCommand(kCommonOffCmd);
    for (CView* v : std::initializer_list<CView*>{grid_, scale, weights, common}) AddNavigableView(v);
}

xEMFreqCard::~xEMFreqCard() = default;

// Places the selector 20 below the weights button, at (210, 110) with the constructor's layout.
// Until this is called the card works without a selector, which is why the other methods test
// selector_ first.
void xEMFreqCard::AddComponentSelector(const xTRClasf& components) {
    const CRect w = weightsButton_->GetFrame();
    selector_ = new xComponentSelector(this, CPoint(w.left, w.bottom + 20), components);
}

// Changes the grid only; the descriptor keeps its old values until CanClose runs.
void xEMFreqCard::SetFrequencies(const FloatMatrix& m, BOOLEAN redraw) {
    FloatMatrix copy(m);
    grid_->SetData(&copy, redraw);
}

void xEMFreqCard::ReadFrequencyGrid(FloatMatrix& out) const { grid_->GetData(out); }

void xEMFreqCard::SetDescriptor(xEMWaveDesc* desc, std::int32_t component) {
    RWCString ignored;
    // Must come before desc_ is replaced, because CanClose writes the grid to desc_; afterwards it
    // would put the old frequencies into the new descriptor. Its verdict is ignored, so undefined
    // frequencies don't stop the switch.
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

// Writes first and judges afterwards, so the edits are in the descriptor even when the result is
// FALSE.
BOOLEAN xEMFreqCard::CanClose(RWCString& message) {
    FloatMatrix edited(1, 1);
    ReadFrequencyGrid(edited);
    bool changed = false;
    if (!SameValues(edited, desc_->GetFrequencyMatrix())) {
        desc_->GetFrequencyMatrix() = edited;
        changed = true;
    }
    // Keeps one weight per frequency row, even if the frequencies themselves are unchanged: 5 rows
    // against 3 weights resizes the weights to 5.
    if (edited.GetNRows() != desc_->GetWeights().GetLength()) {
        desc_->ResizeWeights(edited.GetNRows());
        changed = true;
    }
    // The document is told only after both frequencies and weights are stored, so it finds them
    // matching in length.
    if (changed) {
        MarkDocumentChanged(this);
        SendToDocument(this, kDescriptorWrittenCmd, desc_);
    }
    if (desc_->HasSingleChannel()) {
        message = "Undefined frequencies.";
        return FALSE;
    }
    return TRUE;
}

BOOLEAN xEMFreqCard::ActivateMenus() {
    if (selector_) selector_->EnsureCurrentPresent();
    // Reloads after the selector has settled its component, and replaces whatever the grid showed.
    SetFrequencies(desc_->GetFrequencyMatrix(), TRUE);
    return xCard::ActivateMenus();
}

void xEMFreqCard::DeactivateMenus() {
    RWCString ignored;
    CanClose(ignored);
    xCard::DeactivateMenus();
}

void xEMFreqCard::AddMenus(CMenuBar* bar) {
    AddClipboardSubmenu(bar, "Frequency", kMenuTag);
    if (bar) bar->Update();
}

BOOLEAN xEMFreqCard::UpdateMenus(CMenuBar* bar) { return UpdateClipboardSubmenus(bar, {kMenuTag}); }

void xEMFreqCard::RemoveMenus(CMenuBar* bar) {
    RemoveClipboardSubmenu(bar, kMenuTag);
    if (bar) bar->Update();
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
        // The copy has to be taken before the grid is overwritten with a one-row matrix.
        CopyFrequencies();
        FloatMatrix zero(1, 1);
        SetFrequencies(zero, TRUE);
        // The count travels as the pointer value itself, not as an address, so the receiver must
        // not dereference it.
        SendToDocument(this, kChannelCountCmd, reinterpret_cast<void*>(std::intptr_t{1}));
        return TRUE;
    }
    case kPasteTag: {
        // Taken before the paste replaces the rows; the document hears of a paste only if the
        // count differs, so 6 rows pasted over 6 send nothing.
        const long before = grid_->GetRowsInUse();
        FloatMatrix m(1, 1);
        if (PasteSamples(m)) {
            SetFrequencies(m, TRUE);
            if (m.GetNRows() != before)
                SendToDocument(this, kChannelCountCmd, reinterpret_cast<void*>(static_cast<std::intptr_t>(m.GetNRows())));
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
    float real = desc_->GetRealFDAmplitude(), nominal = desc_->GetNominalFDAmplitude();
    // The dialog edits local copies, so when it returns false the descriptor and the document's
    // changed state stay as they were.
    if (!EditValuePair(this, "Amplitude scaling", 250, "real amplitude", "nominal amplitude ", real, nominal)) return;
    desc_->SetRealFDAmplitude(real);
    desc_->SetNominalFDAmplitude(nominal);
    MarkDocumentChanged(this);
}

BOOLEAN xEMFreqCard::DoCommand(long command, void* data) {
    switch (command) {
    case kScaleCmd:
        EditScaling();
        return TRUE;
    case kWeightsCmd:
        if (EditResponseWeights(this, *desc_)) MarkDocumentChanged(this);
        return TRUE;
    // Passes on only the new row count; the frequencies themselves wait in the grid for CanClose.
    case kGridRowsChangedCmd:
        SendToDocument(this, kChannelCountCmd, reinterpret_cast<void*>(static_cast<std::intptr_t>(grid_->GetRowsInUse())));
        return TRUE;
    default:
        return xCard::DoCommand(command, data);
    }
}
