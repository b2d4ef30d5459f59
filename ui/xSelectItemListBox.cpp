// The list box of selectable items.
#include "ui/xSelectItemListBox.h"

#include "anomaly/sign/xAnmSign.h"
#include "core/xSelectableItem.h"
#include "rw/ordcltn.h"
#include "xvt/xvt_dm.h"

#include <cmath>

PP_DEFINE_TYPE(xSelectItemListBox, 23133, "xSelectItemListBox", xNumTable::TypeInfo())

namespace {
CScroller* MakeScroller(CSubview* enclosure, const CRect& frame) {
    auto* s = new CScroller(enclosure, frame, 0, 0);
    s->SetThumbTracking(TRUE);
    s->SetVIncrements(10, 50);
    return s;
}
} // namespace

// The scroller is made while the base class is being initialized and becomes the table's
// enclosure, which is why scroller_ can be read back from GetEnclosure afterwards.
xSelectItemListBox::xSelectItemListBox(CSubview* enclosure, const CRect& frame)
    : xNumTable(MakeScroller(enclosure, frame), CPoint(1, 1)), scroller_(static_cast<CScroller*>(GetEnclosure())) {
    SetCommand(kBaseCommand);
}

// The connections go before the models they join.
xSelectItemListBox::~xSelectItemListBox() {
    links_.clear();
    own_.clear();
}

// Null for a row out of range, which GetState turns into 0.
xAnmSign* xSelectItemListBox::GetCheck(int row) const {
    return row >= 0 && row < static_cast<int>(checks_.size()) ? checks_[static_cast<std::size_t>(row)] : nullptr;
}

std::int16_t xSelectItemListBox::GetState(int row) const {
    xAnmSign* c = GetCheck(row);
    return c ? c->GetState() : 0;
}

// One connection for each direction; both live in links_, so clearing that list undoes the whole
// binding.
void xSelectItemListBox::Bind(xAnmSign* view, CNotifier* model) {
    links_.push_back(std::make_unique<CTdiConnection>(view, model));
    links_.push_back(std::make_unique<CTdiConnection>(model, view));
}

void xSelectItemListBox::SetItems(const RWOrdered& strings) {
    for (std::size_t i = 0; i < strings.entries(); ++i) {
        // An element that is not a string still gets a row, with a blank label, so that row i and
        // list index i stay the same.
        auto* s = dynamic_cast<const RWCString*>(strings.at(i));
        AddRow(RWCString("  ") + (s ? *s : RWCString()));
    }
    for (std::size_t i = 0; i < strings.entries(); ++i) {
        auto* view = new xAnmSignItem(this, CPoint(0, 8));
        own_.push_back(std::make_unique<xCheckModel>());
        xCheckModel* model = own_.back().get();
        Bind(view, model);
        model->SetSelected(0);
        InsertCell(static_cast<int>(i), view);
        checks_.push_back(view);
        items_.push_back(model);
    }
    scroller_->EnlargeToFit(GetFrame());
    CView* first = GetRow(0);
    // Without rows the step is 3, so the divisor below is not zero.
    const float line = (first ? first->GetFrame().Height() : 0) + 3;
    if (line > 0) scroller_->SetVIncrements(line, std::floor(GetFrame().Width() / line) * line);
}

void xSelectItemListBox::SetMask(RWOrdered& items) {
    // The length is checked before anything is touched, so a refused list leaves the old binding
    // working.
    if (items.entries() != checks_.size()) {
        xvt_dm_post_error("xSelectItemListBox Error: Inappropriate mask list length.");
        return;
    }
    // The check models go: nothing can reach them once the rows are bound
    // to the caller's items.
    links_.clear();
    items_.clear();
    own_.clear();
    for (std::size_t i = 0; i < items.entries(); ++i) {
        auto* item = dynamic_cast<xSelectableItem*>(items.at(i));
        // A null is stored too, to keep the index equal to the row; the check of such a row still
        // toggles but has nothing bound to it.
        items_.push_back(item);
        if (!item) continue;
        // The check takes the item's state before the two are joined, so the caller's value is the
        // one that counts.
        checks_[i]->SetState(item->IsSelected());
        Bind(checks_[i], item);
    }
    masked_ = 1;
}

void xSelectItemListBox::SetStates(const RWOrdered& items) {
    if (items.entries() != items_.size()) {
        xvt_dm_post_error("xSelectItemListBox Error: Inappropriate mask list length.");
        return;
    }
    for (std::size_t i = 0; i < items.entries(); ++i) {
        auto* from = dynamic_cast<xSelectableItem*>(items.at(i));
        if (!from) continue;
        // The qualified call bypasses any override in the model, which sets the flag without the
        // override's side effects. Where the bound object is not a check model, only the check
        // view changes.
        if (auto* model = dynamic_cast<xCheckModel*>(items_[i])) model->xSelectFlag::SetSelected(from->IsSelected());
        checks_[i]->SetState(from->IsSelected());
    }
}

BOOLEAN xSelectItemListBox::DoCommand(long command, void* data) {
    // Row from command: with base 10, command 13 gives 13 - 10 - 1 = 2, the third row.
    const long i = command - GetCommand() - 1;
    if (i >= 0 && i < static_cast<long>(items_.size()) && i < static_cast<long>(checks_.size())) {
        xAnmSign* check = checks_[static_cast<std::size_t>(i)];
        auto* view = static_cast<CView*>(data);
        // A check that sent the command itself has already changed, and a second toggle would put
        // it back.
        if (!(view && PPCanCast<xAnmSign>(view))) check->SetState(check->GetState() ? 0 : 1);
        check->SendSelectCommand();
        // A selectable item takes the state itself (it hears 711, not 702).
        if (auto* item = dynamic_cast<xSelectableItem*>(items_[static_cast<std::size_t>(i)]))
            item->SetState(check->GetState());
        check->Invalidate();
        return TRUE;
    }
    // Goes straight to CView, so the handlers of the classes in between do not see other commands.
    return CView::DoCommand(command, data);
}
