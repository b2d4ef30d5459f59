// Units: the screen and printer mappings chosen by the output switch, the
// global slot that applying fills, font sizes under a screen mapping, and
// drawing contexts that take points, rectangles and clips through their
// view's units (never font sizes).
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include <gtest/gtest.h>

#include <memory>

using pp::test::AppFixture;
using xvt::test::DrawOp;

TEST(Units, TheOutputSwitchChoosesTheMapping) {
    CUnits u(0.5f, 0.25f, 6.25f, 4.0f);
    EXPECT_EQ(u.GetOutput(), CUnits::kScreen);
    EXPECT_FLOAT_EQ(u.HLogicalToPhysical(100), 50);
    EXPECT_FLOAT_EQ(u.VLogicalToPhysical(100), 25);
    EXPECT_FLOAT_EQ(u.HPhysicalToLogical(50), 100);
    u.SetOutput(CUnits::kPrinter);
    EXPECT_FLOAT_EQ(u.HLogicalToPhysical(100), 625);
    EXPECT_FLOAT_EQ(u.VLogicalToPhysical(100), 400);
    EXPECT_FLOAT_EQ(u.VPhysicalToLogical(400), 100);
    EXPECT_EQ(u.LogicalToPhysical(CRect(2, 3, 4, 5)), CRect(12.5f, 12, 25, 20));
    // Pens wider than 1 keep their logical width; the thinnest stays so.
    EXPECT_EQ(u.PenWidth(1), 1);
    EXPECT_EQ(u.PenWidth(2), 13);
    u.SetOutput(CUnits::kScreen);
    EXPECT_EQ(u.PenWidth(3), 2);
    // A mapping of 0 leaves physical values as they are instead of dividing.
    CUnits zero(0, 0);
    EXPECT_FLOAT_EQ(zero.HPhysicalToLogical(7), 7);
}

TEST(Units, FontSizesFollowTheScreenMappingOnlyAndNeverFallBelowThree) {
    struct Case {
        float hScreen, vScreen, hPrinter;
        long size, h, v;
    };
    const Case cases[] = {
        {1, 1, 6.25f, 8, 8, 8},      // printing: points need no scaling
        {0.4f, 0.3f, 1, 10, 4, 3},   // a preview: truncated
        {0.2f, 0.1f, 1, 8, 3, 3},    // never below 3
        {2, 1.5f, 1, 8, 16, 12},
    };
    for (const Case& c : cases) {
        CUnits u(c.hScreen, c.vScreen, c.hPrinter, c.hPrinter);
        u.SetOutput(CUnits::kPrinter);   // the output does not matter
        EXPECT_EQ(u.FontSize(c.size), c.h) << c.hScreen;
        EXPECT_EQ(u.VFontSize(c.size), c.v) << c.vScreen;
    }
}

TEST(Units, ApplyFillsTheGlobalSlotUntilTheUnitsGo) {
    SetGlobalUnits(nullptr);
    {
        CUnits a, b;
        a.Apply();
        EXPECT_EQ(GetGlobalUnits(), &a);
        b.Apply();
        EXPECT_EQ(GetGlobalUnits(), &b);
        CUnits copy(b);   // a copy is not applied
        EXPECT_EQ(GetGlobalUnits(), &b);
    }
    EXPECT_EQ(GetGlobalUnits(), nullptr);
}

TEST(Units, ADrawingContextMapsPointsRectanglesAndClipsButNotFonts) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app());
    auto* win = new CWindow(doc, CRect(20, 20, 620, 520), "units");
    struct Marks : CView {
        using CView::CView;
        void Draw(const CRect&) override {
            CDrawingContext dc(this);
            dc.SetPen(COLOR_BLACK, 3);
            dc.DrawLine(CPoint(0, 0), CPoint(40, 20));
            dc.DrawRect(CRect(5, 5, 15, 25));
            dc.SetFont(CFont("helvetica", 0, 10));
            dc.DrawTextBaseline(CPoint(10, 30), "text");
        }
    };
    auto* view = new Marks(win, CRect(100, 50, 200, 150));
    const auto record = [&] {
        pp::test::DrawRecord rec(view);
        return std::vector<DrawOp>(rec.Redraw());
    };
    const auto line = [](const std::vector<DrawOp>& ops) {
        for (const DrawOp& op : ops)
            if (op.kind == DrawOp::Line) return op;
        return DrawOp{};
    };

    // Without units: window co-ordinates as they are.
    std::vector<DrawOp> plain = record();
    DrawOp l = line(plain);
    ASSERT_EQ(l.pts.size(), 2u);
    EXPECT_EQ(l.pts[1].h, 140);
    EXPECT_EQ(l.pts[1].v, 70);
    EXPECT_EQ(l.pen.width, 3);

    // Printer mapping (2, 2) switched on: every point and the clip twice as
    // far, the font as it was.
    CUnits units(1, 1, 2, 2);
    units.SetOutput(CUnits::kPrinter);
    win->SetUnits(&units);
    std::vector<DrawOp> ops = record();
    l = line(ops);
    ASSERT_EQ(l.pts.size(), 2u);
    EXPECT_EQ(l.pts[0].h, 200);
    EXPECT_EQ(l.pts[0].v, 100);
    EXPECT_EQ(l.pts[1].h, 280);
    EXPECT_EQ(l.pts[1].v, 140);
    EXPECT_EQ(l.pen.width, 6);
    EXPECT_TRUE(l.clipped);
    EXPECT_EQ(l.clip.left, 200);
    EXPECT_EQ(l.clip.bottom, 300);
    bool rect = false, text = false;
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Rect) {
            rect = true;
            EXPECT_EQ(op.rect.left, 210);
            EXPECT_EQ(op.rect.bottom, 150);
        }
        if (op.kind == DrawOp::Text) {
            text = true;
            EXPECT_EQ(op.size, 10);
            EXPECT_EQ(op.pts[0].h, 220);
            EXPECT_EQ(op.pts[0].v, 160);
        }
    }
    EXPECT_TRUE(rect);
    EXPECT_TRUE(text);

    // The screen output of the same units: 1 : 1 again.
    units.SetOutput(CUnits::kScreen);
    l = line(record());
    EXPECT_EQ(l.pts[1].h, 140);

    // Owned units go with the view; setting others drops them.
    auto owned = std::make_unique<CUnits>(3, 3);
    CUnits* raw = owned.get();
    win->AdoptUnits(std::move(owned));
    EXPECT_EQ(view->GetUnits(), raw);
    l = line(record());
    EXPECT_EQ(l.pts[1].h, 420);
    win->SetUnits(nullptr);
    EXPECT_EQ(view->GetUnits(), nullptr);
    win->Close();
    pp::test::Pump();
}
