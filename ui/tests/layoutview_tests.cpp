// The layout view: rows with a border and spacing, wrapping, separators
// and auto-size.
#include "ui/xLayoutView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Layout : testing::Test {
    xLayoutView* layout = new xLayoutView(nullptr, CRect(10, 10, 75, 400));
    ~Layout() override { delete layout; }
    CView* Add(float w, float h) { return new CView(layout, CRect(0, 0, w, h)); }
};

} // namespace

TEST_F(Layout, RowsWrapWhereAViewDoesNotFitAndSeparatorsStartRows) {
    // Width 65, border 2, spacing 5: two views of 29 fit on a row (2..31, 36..65).
    CView* a = Add(29, 20);
    CView* b = Add(29, 24);
    CView* c = Add(29, 20);       // no room left: next row
    layout->AppendSeparator();
    CView* d = Add(59, 20);
    CView* e = Add(29, 20);       // after a full-width view: next row
    layout->AppendSeparator();
    layout->AppendSeparator();    // a separator on an empty row adds only its spacing
    CView* f = Add(29, 20);
    layout->Arrange();
    EXPECT_EQ(a->GetFrame(), CRect(2, 2, 31, 22));
    EXPECT_EQ(b->GetFrame(), CRect(36, 2, 65, 26));
    EXPECT_EQ(c->GetFrame(), CRect(2, 31, 31, 51));
    // The separator lies on a row of its own, one spacing below: 51 + 5.
    EXPECT_EQ(d->GetFrame(), CRect(2, 61, 61, 81));
    EXPECT_EQ(e->GetFrame(), CRect(2, 86, 31, 106));
    EXPECT_EQ(f->GetFrame(), CRect(2, 121, 31, 141));
    EXPECT_FLOAT_EQ(layout->GetRowsHeight(), 143);
    EXPECT_EQ(layout->GetFrame(), CRect(10, 10, 75, 400));   // no auto-size
}

TEST_F(Layout, AutoSizeGrowsOrFitsTheHeight) {
    Add(40, 30);
    Add(40, 30);
    layout->SetAutoSize(xLayoutView::kGrowHeight);
    layout->Arrange();
    EXPECT_FLOAT_EQ(layout->GetFrame().Height(), 390);   // tall enough already
    layout->SetAutoSize(xLayoutView::kFitHeight);
    layout->Arrange();
    EXPECT_FLOAT_EQ(layout->GetFrame().Height(), 2 + 30 + 5 + 30 + 2);
    layout->SetSpacing(1, 1);
    layout->SetBorder(0);
    layout->Size(CRect(10, 10, 90, 11));
    layout->SetAutoSize(xLayoutView::kGrowHeight);
    layout->Arrange();
    EXPECT_EQ(layout->GetSubviews()[1]->GetFrame(), CRect(0, 31, 40, 61));   // 41 + 40 > 80: wraps
    EXPECT_FLOAT_EQ(layout->GetFrame().Height(), 30 + 1 + 30);
}

TEST_F(Layout, MoveToReordersTheViews) {
    CView* a = Add(10, 10);
    CView* b = Add(10, 10);
    CView* c = Add(10, 10);
    layout->MoveTo(c, 0);
    EXPECT_EQ(layout->GetSubviews(), (std::vector<CView*>{c, a, b}));
    EXPECT_EQ(layout->IndexOf(b), 2u);
    layout->MoveTo(c, 99);
    EXPECT_EQ(layout->IndexOf(c), 2u);
    EXPECT_EQ(layout->IndexOf(nullptr), static_cast<std::size_t>(-1));
}
