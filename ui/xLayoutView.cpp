/*
 * Flows subviews into rows and, on request, resizes the view to their height. Arrange walks the
 * subview list once with a running position, and leaves views that break a row to EndsRow and
 * PlaceRowEnd, which subclasses can override. MoveTo and AppendSeparator only change the list, so
 * Arrange has to run afterwards.
 */
#include "ui/xLayoutView.h"

#include <algorithm>

PP_DEFINE_TYPE(xLayoutSeparator, 23140, "xLayoutSeparator", CView::TypeInfo())
PP_DEFINE_TYPE(xLayoutView, 23141, "xLayoutView", CSubview::TypeInfo())

xLayoutView::xLayoutView(CSubview* parent, const CRect& frame, unsigned long glue) : CSubview(parent, frame) {
    SetGlue(glue);
}

xLayoutSeparator* xLayoutView::AppendSeparator() { return new xLayoutSeparator(this); }

bool xLayoutView::EndsRow(const CView* v) const { return dynamic_cast<const xLayoutSeparator*>(v) != nullptr; }

// With border 2, spacing 5 and a row 20 high at y 2, the separator lies at 27 and 25 is returned;
// Arrange then starts the next row at 32 instead of 27.
float xLayoutView::PlaceRowEnd(CView* v, float x, float y, float rowHeight) {
    // A separator ends a row that holds views and then lies on a row of its
    // own, so groups stand a little further apart than rows.
    const float top = x > border_ ? y + rowHeight + vSpace_ : y;
    v->Size(CRect(border_, top, border_, top));
    return top - y;
}

void xLayoutView::Arrange() {
    const float width = GetFrame().Width();
    float x = border_, y = border_, rowHeight = 0;
    for (CView* v : GetSubviews()) {
        const CRect& f = v->GetFrame();
        if (EndsRow(v)) {
            const float h = PlaceRowEnd(v, x, y, rowHeight);
            x = border_;
            y += h + vSpace_;
            rowHeight = 0;
            continue;
        }
        // The first test keeps a view wider than the layout on the row it starts, instead of
        // leaving an empty row above it.
        if (x > border_ && x + f.Width() > width) {
            x = border_;
            y += rowHeight + vSpace_;
            rowHeight = 0;
        }
        v->Size(CRect(x, y, x + f.Width(), y + f.Height()));
        x += f.Width() + hSpace_;
        rowHeight = std::max(rowHeight, f.Height());
    }
    rowsHeight_ = y + rowHeight + border_;
    const CRect& me = GetFrame();
    // Growing never shrinks the view, while fitting sets the height either way.
    if ((autoSize_ == kGrowHeight && rowsHeight_ > me.Height()) || autoSize_ == kFitHeight)
        Size(CRect(me.left, me.top, me.right, me.top + rowsHeight_));
}

void xLayoutView::MoveTo(CView* v, std::size_t index) {
    std::vector<CView*> views = GetSubviews();
    // The list is emptied and refilled in the new order. The index counts without the moved view:
    // A, B, C, D with A moved to 2 gives B, C, A, D; a larger index puts it last.
    for (CView* s : views) RemoveSubview(s);
    views.erase(std::remove(views.begin(), views.end(), v), views.end());
    views.insert(views.begin() + static_cast<long>(std::min(index, views.size())), v);
    for (CView* s : views) AddSubview(s);
}

std::size_t xLayoutView::IndexOf(const CView* v) const {
    const auto& s = GetSubviews();
    const auto it = std::find(s.begin(), s.end(), v);
    return it == s.end() ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(it - s.begin());
}
