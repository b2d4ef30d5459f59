// xLayoutView: a view that places its subviews in rows, in their list's
// order, as a toolbar does: the first row starts at the border, views on a
// row are the horizontal spacing apart, rows the vertical spacing apart; a
// view that does not fit on its row starts the next one, and a separator
// (AppendSeparator) always ends the row before it. On request the view
// grows, or fits, its height to its rows.
#pragma once

#include "powerpp/view.h"

#include <cstddef>

// A separator of a layout: a view of no height on a row of its own.
class xLayoutSeparator : public CView {
    PP_DECLARE_TYPE(xLayoutSeparator)
public:
    explicit xLayoutSeparator(CSubview* layout) : CView(layout, CRect(0, 0, 0, 0)) {}
};

class xLayoutView : public CSubview {
    PP_DECLARE_TYPE(xLayoutView)
public:
    enum AutoSize { kNoAutoSize = 0, kGrowHeight = 1, kFitHeight = 2 };

    // A layout with border 2 and spacing 5 both ways.
    xLayoutView(CSubview* parent, const CRect& frame, unsigned long glue = NOSTICKY);

    void SetBorder(float border) { border_ = border; }
    float GetBorder() const { return border_; }
    void SetSpacing(float h, float v) { hSpace_ = h, vSpace_ = v; }
    void GetSpacing(float& h, float& v) const { h = hSpace_, v = vSpace_; }
    void SetAutoSize(AutoSize mode) { autoSize_ = mode; }
    AutoSize GetAutoSize() const { return autoSize_; }

    xLayoutSeparator* AppendSeparator();
    // Places the views (and sizes the layout as its auto-size says).
    void Arrange();
    // Moves a subview to the position in the list.
    void MoveTo(CView* v, std::size_t index);
    // The position of a subview in the list (-1 as size_t: not there).
    std::size_t IndexOf(const CView* v) const;
    // The height the rows take, borders included (after Arrange).
    float GetRowsHeight() const { return rowsHeight_; }

protected:
    // A view that ends its row: separators, and whatever a subclass adds.
    virtual bool EndsRow(const CView* v) const;
    // Places a view that ends its row at (x, y), the row so far rowHeight
    // high; answers the height of that row. Separators take no height.
    virtual float PlaceRowEnd(CView* v, float x, float y, float rowHeight);

private:
    float border_ = 2;
    float hSpace_ = 5, vSpace_ = 5;
    AutoSize autoSize_ = kNoAutoSize;
    float rowsHeight_ = 0;
};
