/*
 * Implements the shared steps between the cards, their window's document, the Edit menu and the
 * modal grid editors. The two editors work on a copy of the values: they fill it, run the window
 * modally, ask whether it was cancelled and only then write back what differs. Their result tells
 * the caller whether anything changed, so an edit that changes nothing need not mark the document.
 */
#include "sysdesc/window/CardHelpers.h"

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/document.h"
#include "powerpp/menu.h"
#include "powerpp/native.h"
#include "powerpp/window.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "sysdesc/xEMWaveDesc.h"
#include "ui/xCard.h"
#include "ui/xGridEdWin.h"

#include <algorithm>

// The view must already belong to a window, because its frame is read at once.
CPoint WindowCentre(const CView* v) {
    const CRect f = v->GetWindow()->GetFrame();
    return CPoint(f.left + f.Width() / 2, f.top + f.Height() / 2);
}

void MarkDocumentChanged(const CView* v) {
    if (CWindow* w = v->GetWindow(); w && w->GetDocument()) w->GetDocument()->SetSave(TRUE);
}

void SendToDocument(const CView* v, long command, void* data) {
    if (CWindow* w = v->GetWindow(); w && w->GetDocument()) w->GetDocument()->DoCommand(command, data);
}

bool SameValues(const FloatMatrix& a, const FloatMatrix& b) {
    // The shape is compared first, since the loops take their limits from a alone.
    if (a.GetNRows() != b.GetNRows() || a.GetNCols() != b.GetNCols()) return false;
    for (int i = 0; i < a.GetNRows(); ++i)
        for (int j = 0; j < a.GetNCols(); ++j)
            if (a(a.GetRowFirst() + i, a.GetColFirst() + j) != b(b.GetRowFirst() + i, b.GetColFirst() + j)) return false;
    return true;
}

std::vector<RWCString> Words(const RWOrdered& list) {
    std::vector<RWCString> words;
    // The cast is unchecked: the list may hold nothing but RWCollectableString objects.
    for (std::size_t i = 0; i < list.entries(); ++i) words.emplace_back(*static_cast<const RWCollectableString*>(list[i]));
    return words;
}

NListButton* MakeWordList(CSubview* parent, const CRect& frame, long id, const RWOrdered& list, const RWCString& current,
                          long command) {
    auto* l = new NListButton(parent, frame);
    const auto words = Words(list);
    const auto it = std::find(words.begin(), words.end(), current);
    // The selection is the position from 0, so the third word gives 2; with repeated words the
    // first match is selected.
    l->IListButton(words, it == words.end() ? -1 : static_cast<int>(it - words.begin()));
    l->SetId(id);
    if (command != NULLcmd) l->SetCommand(command);
    return l;
}

void AddClipboardSubmenu(CMenuBar* bar, const RWCString& title, long tag) {
    CSubmenu* edit = bar ? bar->FindSubmenu(kEditMenuTag) : nullptr;
    // An existing submenu with this tag is left as it is, so repeated calls do not add a second
    // one.
    if (!edit || edit->FindItem(tag)) return;
    auto* sub = new CSubmenu(title, tag);
    // The three items take tag + 1 to tag + 3, so the tags of different submenus must lie at least
    // 4 apart.
    sub->AppendItem(new CMenuItem("Cut", tag + 1));
    sub->AppendItem(new CMenuItem("Copy", tag + 2));
    sub->AppendItem(new CMenuItem("Paste", tag + 3));
    edit->AppendItem(sub);
}

void RemoveClipboardSubmenu(CMenuBar* bar, long tag) {
    if (CSubmenu* edit = bar ? bar->FindSubmenu(kEditMenuTag) : nullptr) edit->RemoveItem(tag);
}

bool UpdateClipboardSubmenus(CMenuBar* bar, const std::vector<long>& tags) {
    if (!bar) return false;
    RWCString text;
    // The clipboard is asked once, so all Paste items and the viewer item agree.
    const bool hasText = xCard::GetClipboardText(text);
    for (long tag : tags) {
        bar->EnableItem(tag + 1, true);
        bar->EnableItem(tag + 2, true);
        bar->EnableItem(tag + 3, hasText);
    }
    bar->EnableItem(kShowClipboardCmd, hasText);
    bar->Update();
    return true;
}

bool EditValuePair(const CView* v, const RWCString& title, float width, const RWCString& firstLabel,
                   const RWCString& secondLabel, float& first, float& second) {
    FloatArray values(1, 2);
    values(1) = first;
    values(2) = second;
    RWOrdered labels;
    // The labels live on the stack and the list holds only their addresses, so both must last
    // until the modal editor is done.
    RWCollectableString a(firstLabel), b(secondLabel);
    labels.insert(&a);
    labels.insert(&b);
    auto* w = new xWaveGridEdWin(v->GetWindow()->GetDocument(), WindowCentre(v), title, "", width);
    w->SetUpUserItem(&values, labels);
    w->DoModal();
    // clear() empties the list without deleting its items, which matters because they are local
    // variables.
    labels.clear();
    // The cancel state belongs to the class, not to one window, so it is read right after
    // DoModal(), before another grid editor can change it.
    if (xGridEdWin::GetCancelled() || (values(1) == first && values(2) == second)) return false;
    first = values(1);
    second = values(2);
    return true;
}

bool EditResponseWeights(const CView* v, xEMWaveDesc& desc) {
    FloatArray& weights = desc.GetWeights();
    const int n = weights.GetLength();
    FloatMatrix m(n, 1);
    // The weights may start at any index, while the matrix is filled from row 0.
    for (int k = 0; k < n; ++k) m(k, 0) = weights(weights.GetFirst() + k);
    auto* w = new xBipoleGridEdWin(v->GetWindow()->GetDocument(), WindowCentre(v), "Edit Response Weights");
    w->SetMinRows(n);
    w->SetMinCols(1);
    // At most five rows show at once: 3 weights show 3 rows, 12 show 5.
    w->SetVisibleRows(n < 5 ? n : 5);
    w->SetVisibleCols(1);
    w->SetUpUserItem(&m);
    w->DoModal();
    if (xGridEdWin::GetCancelled()) return false;
    bool changed = false;
    // The editor may return a different number of rows. The loop stops at the shorter length, so
    // extra rows are ignored and weights without a row keep their value.
    for (int k = 0; k < n && k < m.GetNRows(); ++k) {
        const float value = m(m.GetRowFirst() + k, m.GetColFirst());
        if (value != weights(weights.GetFirst() + k)) {
            weights(weights.GetFirst() + k) = value;
            changed = true;
        }
    }
    return changed;
}
