/*
 * Exercises the card that draws a transmitter and a receiver as icons and lets the user move them,
 * change their kind and edit their corners. Commands, list choices, mouse events and scripted
 * dialogs change the geometry, and the tests then compare the stored positions, the offset texts,
 * the icons and the document's save mark, which have to agree. One metre is one pixel. Screen y
 * grows downwards, so heights in the section and y in the plan change sign on the way to pixels.
 */
#include "sysdesc/window/xEMGCardd.h"

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/native.h"
#include "powerpp/powerpp.h"
#include "powerpp/shapes.h"
#include "powerpp/testkit.h"
#include "sysdesc/window/xComponentSelector.h"
#include "sysdesc/xEMGDesc.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xDWin.h"
#include "ui/xGridEdWin.h"
#include "ui/xMultiEditBox.h"
#include "ui/xSheetWin.h"

#include "recording_doc.h"
#include "testsupport.h"

#include <functional>
#include <string>
#include <vector>

using pp::test::AppFixture;
using pp::test::ModalScript;
using xvt::test::DrawOp;
namespace seam = xvt::seam;

namespace {

// The last letter names the receiver axis: the card draws 107 with axis 1 and 109 with axis 3.
constexpr std::int32_t kTzRx = 107, kTzRz = 109;

// A new geometry (a 10 m transmitter loop at the origin, a z dipole
// receiver at (-100, 0, -50)) on the card of a window that describes TzRz.
struct GeometryCardTest : testing::Test {
    AppFixture fx;
    xEMGDesc geometry;
    RecordingDoc* doc = new RecordingDoc(fx.app());
    xDWin* win = new xDWin(doc, 9001, 1, 3, 5, 24);
    xEMGCardd* card = nullptr;

    GeometryCardTest() { Build({kTzRz}); }
    ~GeometryCardTest() override {
        doc->SetSave(FALSE);
        if (!win->IsClosed()) win->Close();
        pp::test::Pump();
    }
    // Adds a card for the given components and selects it as the last one in the window. A test
    // that wants other components removes the first card before calling this again, and card then
    // points to the new one.
    void Build(std::vector<std::int32_t> ids) {
        seam::Reset();
        xTRClasf components;
        for (std::int32_t id : ids) components.Entry(id) = 1;
        card = new xEMGCardd(&geometry, win, win->GetCardArea(), components);
        win->AppendCard(card, "System Geometry");
        win->SelectCard(win->GetNumCards() - 1);
    }
    // Centres are compared, not corners, so the result does not depend on how large the frame of
    // each kind of icon is.
    CPoint IconCentre(long id) const {
        const CRect f = card->GetIcon(id)->GetFrame();
        return CPoint(f.left + f.Width() / 2, f.top + f.Height() / 2);
    }
    // Where the receiver icon stands from the transmitter's, in pixels.
    CPoint ReceiverFromTransmitter() const {
        const CPoint r = IconCentre(xEMGCardd::kReceiverIconId), t = IconCentre(xEMGCardd::kTransmitterIconId);
        return CPoint(r.x - t.x, r.y - t.y);
    }
    std::vector<std::string> Offsets() const {
        std::vector<std::string> v;
        for (long id : {xEMGCardd::kOffsetXId, xEMGCardd::kOffsetYId, xEMGCardd::kOffsetZId})
            v.emplace_back(card->GetText(id)->GetText().data());
        return v;
    }
    std::string Text(long id) const { return card->GetText(id)->GetText().data(); }
    static void Expect(const xWorldPoint& p, float x, float y, float z) {
        EXPECT_FLOAT_EQ(p.GetX(), x);
        EXPECT_FLOAT_EQ(p.GetY(), y);
        EXPECT_FLOAT_EQ(p.GetZ(), z);
    }
    // Picks a list entry by its word, as a user would. A failure here ends only this helper, and
    // the test that called it goes on.
    void Choose(long listId, const char* word) {
        auto* l = dynamic_cast<NListButton*>(card->FindSubview(listId));
        ASSERT_NE(l, nullptr);
        const auto items = l->GetAllItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == word) {
                l->ChooseItem(static_cast<int>(i));
                return;
            }
        FAIL() << word << " is not offered";
    }
    // Runs the position editor of the command with the values typed in.
    void EditPosition(long command, const char* title, float x, float y, float z, bool ok = true) {
        ModalScript script;
        // The step runs inside the DoCommand below, while the dialog is open, so capturing the
        // arguments by reference is fine. It has to end the dialog itself, with 1 for OK or 2 for
        // Cancel.
        script.WhenTitle(title, [&](CWindow* w) {
            auto* box = dynamic_cast<xMultipleBEditBox*>(w->FindSubview(kUserItemId));
            ASSERT_NE(box, nullptr);
            // The array is indexed from 1 to 3, for x, y and z.
            FloatArray v(1, 3);
            v[1] = x;
            v[2] = y;
            v[3] = z;
            box->SetValues(v, "");
            w->DoCommand(ok ? 1 : 2);
        });
        card->DoCommand(command);
        // Without this check a cancelled edit would pass even if the editor had never opened.
        EXPECT_EQ(script.Ran(), 1) << title;
    }
};

} // namespace

TEST_F(GeometryCardTest, ANewGeometryInTheSection) {
    EXPECT_FALSE(card->IsPlanView());
    EXPECT_EQ(IconCentre(xEMGCardd::kTransmitterIconId), card->GetCentre());
    // The section plots x against z: an offset of (-100, 0, -50) becomes 100 pixels to the left
    // and 50 down, and y plays no part.
    EXPECT_EQ(ReceiverFromTransmitter(), CPoint(-100, 50));   // 100 m behind, 50 m below
    EXPECT_EQ(Offsets(), (std::vector<std::string>{"-100", "0", "-50"}));
    EXPECT_EQ(Text(xEMGCardd::kCursorXId), "x : 0");
    EXPECT_EQ(Text(xEMGCardd::kCursorVId), "z : 0");
    EXPECT_NE(dynamic_cast<xEMLoopIcon*>(card->GetIcon(xEMGCardd::kTransmitterIconId)), nullptr);
    EXPECT_NE(dynamic_cast<xEMDipoleIcon*>(card->GetIcon(xEMGCardd::kReceiverIconId)), nullptr);
    EXPECT_EQ(card->GetIcon(xEMGCardd::kReceiverIconId)->GetAxis(), 3);
    EXPECT_EQ(card->FindSubview(xEMGCardd::kViewButtonId)->GetTitle(), RWCString("View Horizontal Plan (xy)"));
    EXPECT_EQ(card->GetSelector()->GetCurrent(), kTzRz);

    // The z dipole points up in the section; the key says x and z.
    pp::test::DrawRecord icon(card->GetIcon(xEMGCardd::kReceiverIconId));
    icon.Redraw();
    bool vertical = false;
    // Looks for a blue line whose two ends have the same horizontal place and whose second end
    // lies more than 20 pixels higher, which is the dipole's arrow pointing up.
    for (const DrawOp& op : icon.OfKind(DrawOp::Line))
        if (op.pen.color == COLOR_BLUE && op.pts[0].h == op.pts[1].h && op.pts[1].v < op.pts[0].v - 20) vertical = true;
    EXPECT_TRUE(vertical);
    pp::test::DrawRecord key(card->GetAxisKey());
    key.Redraw();
    EXPECT_EQ(key.Texts(), (std::vector<std::string>{"x", "z"}));

    const auto path = kst::test::OutputDir() / "geometry_card.png";
    EXPECT_TRUE(pp::test::GrabToPng(win, path.string()));
    // Building, selecting and drawing the card must not count as a change.
    EXPECT_FALSE(doc->NeedsSaving());
}

TEST_F(GeometryCardTest, ThePlanShowsXAndY) {
    // The button turns the same card to the other view. With y now on the vertical axis and the
    // receiver at y = 0, both icons stand at the same height.
    card->DoCommand(xEMGCardd::kViewButtonId);
    EXPECT_TRUE(card->IsPlanView());
    EXPECT_EQ(card->FindSubview(xEMGCardd::kViewButtonId)->GetTitle(), RWCString("View Vertical Section (xz)"));
    EXPECT_EQ(ReceiverFromTransmitter(), CPoint(-100, 0));
    pp::test::DrawRecord key(card->GetAxisKey());
    key.Redraw();
    EXPECT_EQ(key.Texts(), (std::vector<std::string>{"x", "y"}));
    // The z dipole is normal to the plan: a small square.
    pp::test::DrawRecord icon(card->GetIcon(xEMGCardd::kReceiverIconId));
    icon.Redraw();
    bool square = false;
    // The filled area to look for is 4 by 4 pixels; other rectangles that the icon may draw are
    // passed over.
    for (const DrawOp& op : icon.OfKind(DrawOp::Rect))
        if (op.rect.right - op.rect.left == 4 && op.rect.bottom - op.rect.top == 4) square = true;
    EXPECT_TRUE(square);

    geometry.GetReceiver().SetY(30);
    // Setting y on the sensor does not move its icon, so the icon has to be rebuilt. This only
    // redraws, and the document stays unmarked.
    card->RebuildIcon(&geometry.GetReceiver(), xEMGCardd::kReceiverIconId);
    EXPECT_EQ(ReceiverFromTransmitter(), CPoint(-100, -30));   // 30 pixels above
    EXPECT_FALSE(doc->NeedsSaving());
}

TEST_F(GeometryCardTest, TheReadoutFollowsTheMouse) {
    const CPoint c = card->GetCentre();
    // The fraction is cut off, so 7.5 reads as 7. The mouse is 20 pixels below the centre, which
    // reads as z = -20.
    pp::test::MouseMove(card, CPoint(c.x + 7.5f, c.y + 20));
    EXPECT_EQ(Text(xEMGCardd::kCursorXId), "x : 7");
    EXPECT_EQ(Text(xEMGCardd::kCursorVId), "z : -20");
    card->DoCommand(xEMGCardd::kViewButtonId);
    // The change of view also resets the readout: the -20 from the section must not turn up as a y
    // value.
    EXPECT_EQ(Text(xEMGCardd::kCursorVId), "y : 0");
    pp::test::MouseMove(card, CPoint(c.x - 30, c.y + 20));
    EXPECT_EQ(Text(xEMGCardd::kCursorXId), "x : -30");
    EXPECT_EQ(Text(xEMGCardd::kCursorVId), "y : -20");
}

TEST_F(GeometryCardTest, MovingTheTransmitterKeepsTheOffset) {
    // Moving the transmitter by (10, 0, 5) carries the receiver along, from (-100, 0, -50) to
    // (-90, 0, -45). The offset and the distance between the icons therefore stay as they were.
    EditPosition(xEMGCardd::kTxPositionButtonId, "Edit Tx xyz Position", 10, 0, 5);
    Expect(geometry.GetTransmitter().GetPosition(), 10, 0, 5);
    Expect(geometry.GetReceiver().GetPosition(), -90, 0, -45);
    EXPECT_EQ(Offsets(), (std::vector<std::string>{"-100", "0", "-50"}));
    EXPECT_EQ(ReceiverFromTransmitter(), CPoint(-100, 50));
    EXPECT_TRUE(doc->NeedsSaving());

    // The editor takes an offset, while the geometry stores absolute positions: -120 + 10 gives x
    // = -110, and -40 + 5 gives z = -35.
    EditPosition(xEMGCardd::kRxOffsetButtonId, "Edit Rx xyz Offset", -120, 0, -40);
    Expect(geometry.GetReceiver().GetPosition(), -110, 0, -35);
    EXPECT_EQ(Offsets(), (std::vector<std::string>{"-120", "0", "-40"}));
    EXPECT_EQ(ReceiverFromTransmitter(), CPoint(-120, 40));

    // Cancelled or unchanged: nothing moves, nothing is marked.
    doc->SetSave(FALSE);
    EditPosition(xEMGCardd::kTxPositionButtonId, "Edit Tx xyz Position", 50, 50, 50, false);
    // Confirming the values already in place counts as no change, just like Cancel, so the mark
    // stays off.
    EditPosition(xEMGCardd::kRxOffsetButtonId, "Edit Rx xyz Offset", -120, 0, -40);
    Expect(geometry.GetTransmitter().GetPosition(), 10, 0, 5);
    Expect(geometry.GetReceiver().GetPosition(), -110, 0, -35);
    EXPECT_FALSE(doc->NeedsSaving());
}

TEST_F(GeometryCardTest, OffsetsAreCutToWholeMetres) {
    // The values show that the texts are cut towards zero. Rounding or rounding down would give
    // -101 for the first and -50 for the last.
    geometry.GetReceiver().SetPosition(-100.7f, 0.9f, -49.99f);
    card->SetGeometry(&geometry, kTzRz);
    EXPECT_EQ(Offsets(), (std::vector<std::string>{"-100", "0", "-49"}));
}

TEST_F(GeometryCardTest, AReceiverDraggedToAPointMovesThere) {
    const CPoint o = card->GetGlobalOrigin(), c = card->GetCentre();
    // The drop point is passed in global coordinates, so the card's origin is added to the centre.
    // From there it is 60 pixels to the left and 25 down, which gives x = -60 and z = -25. The
    // section cannot tell y, which keeps its 0.
    CPoint at(o.x + c.x - 60, o.y + c.y + 25);
    card->DoCommand(xEMGCardd::kMoveReceiverCmd, &at);
    Expect(geometry.GetReceiver().GetPosition(), -60, 0, -25);
    EXPECT_EQ(Offsets(), (std::vector<std::string>{"-60", "0", "-25"}));
    EXPECT_EQ(ReceiverFromTransmitter(), CPoint(-60, 25));
    EXPECT_TRUE(doc->NeedsSaving());
}

TEST_F(GeometryCardTest, KindAndMotionWordsFromTheLists) {
    // The first card was built for TzRz alone, so it is replaced by one that describes TzRx.
    win->RemoveCard("System Geometry");
    Build({kTzRx});
    EXPECT_EQ(card->GetSelector()->GetCurrent(), kTzRx);

    Choose(xEMGCardd::kRxKindId, "dipole");   // the same word: nothing
    EXPECT_FALSE(doc->NeedsSaving());

    Choose(xEMGCardd::kRxKindId, "large loop");
    xEMSensorType& rx = geometry.GetReceiver();
    EXPECT_TRUE(rx.IsLargeLoop());
    FloatMatrix loop(1, 1);
    // Changing the kind gives the receiver a default loop with four corners, for the axis of the
    // current component only. The second column is y, and its 5 in the first corner is half of a
    // 10 m side. Axis 3 gets nothing.
    ASSERT_TRUE(rx.GetLoopComponent(1, loop));   // an x loop for TzRx
    EXPECT_EQ(loop.GetNRows(), 4);
    EXPECT_FLOAT_EQ(loop(loop.GetRowFirst(), loop.GetColFirst() + 1), 5.0f);
    EXPECT_FALSE(rx.HasComponent(3));
    EXPECT_NE(dynamic_cast<xEMLoopIcon*>(card->GetIcon(xEMGCardd::kReceiverIconId)), nullptr);
    // Both loops carry their two lines, once each, also after a rebuild.
    auto count = [&](const char* line) {
        int n = 0;
        for (CView* v : card->GetSubviews())
            if (auto* t = dynamic_cast<CText*>(v); t && t->GetText() == line) ++n;
        return n;
    };
    card->DoCommand(xEMGCardd::kViewButtonId);
    EXPECT_EQ(count("Double click icon to edit loop corner positions"), 2);
    EXPECT_EQ(count("(with respect to Transmitter position)"), 2);
    EXPECT_TRUE(doc->NeedsSaving());

    // A file's "fixed" is not offered; choosing "moving" replaces it.
    doc->SetSave(FALSE);
    geometry.GetTransmitter().SetFixed();
    Choose(xEMGCardd::kTxMotionId, "moving");
    EXPECT_TRUE(geometry.GetTransmitter().IsMoving());
    EXPECT_TRUE(doc->NeedsSaving());
}

// The corner editor stores what it gives back, unless it gives back no
// complete corner: then the loop keeps its corners.
TEST_F(GeometryCardTest, TheCornerEditorKeepsTheLoopWithoutACompleteRow) {
    xEMSensorIcon* icon = card->GetIcon(xEMGCardd::kTransmitterIconId);
    // Opens the corner editor by a double click on the icon, lets the caller type into its sheet
    // and closes it with OK or Cancel. The sheet has at least 30 rows, so there is room to add
    // corners below the existing ones.
    auto edit = [&](std::function<void(xSheetWin*)> typing, bool ok = true) {
        ModalScript script;
        script.WhenTitle("Edit Loop Corners", [&](CWindow* w) {
            auto* sheet = static_cast<xBipoleGridEdWin*>(w)->GetSheet();
            ASSERT_NE(sheet, nullptr);
            EXPECT_GE(sheet->GetGrid()->GetMatrix()->GetNRows(), 30);
            typing(sheet);
            w->DoCommand(ok ? 1 : 2);
        });
        pp::test::MouseDouble(icon, CPoint(25, 25));
        EXPECT_EQ(script.Ran(), 1);
    };
    auto corners = [&] {
        FloatMatrix m(1, 1);
        EXPECT_TRUE(geometry.GetTransmitter().GetLoopComponent(3, m));
        return m;
    };
    const FloatMatrix square = corners();
    // Setting the entry's text is not enough: the commit command for the current cell is what
    // moves it into the sheet.
    auto type = [](xSheetWin* s, int r, int c, const char* text) {
        s->SelectCell(r, c);
        s->GetEntry()->SetText(text);
        s->DoCommand(kCellCommitCmd, s->GetGrid()->GetCurrent());
    };

    // The cell is committed to the sheet before Cancel, so this shows that the sheet works on a
    // copy and the loop itself is untouched.
    edit([&](xSheetWin* s) { type(s, 0, 0, "7"); }, false);
    EXPECT_TRUE(corners() == square);
    EXPECT_FALSE(doc->NeedsSaving());

    // Every cell of the first corner emptied: no complete row is left.
    edit([&](xSheetWin* s) {
        // Only the first corner is emptied. The three below it still stand in the sheet, and even
        // so the loop keeps all its corners and the document is not marked.
        for (int c = 0; c < 3; ++c) type(s, 0, c, "");
    });
    EXPECT_TRUE(corners() == square);
    EXPECT_FALSE(doc->NeedsSaving());

    // A fifth corner.
    edit([&](xSheetWin* s) {
        // Rows count from 0, so row 4 follows directly on the four existing corners. All three
        // cells are filled, since a row counts as a corner only when it is complete.
        type(s, 4, 0, "6");
        type(s, 4, 1, "0");
        type(s, 4, 2, "0");
    });
    const FloatMatrix five = corners();
    EXPECT_EQ(five.GetNRows(), 5);
    EXPECT_EQ(five.GetNCols(), 3);
    EXPECT_FLOAT_EQ(five(five.GetRowFirst() + 4, five.GetColFirst()), 6.0f);
    EXPECT_TRUE(doc->NeedsSaving());
}

TEST_F(GeometryCardTest, TheBipoleEditorNeedsBothEndPoints) {
    auto* kind = dynamic_cast<NListButton*>(card->FindSubview(xEMGCardd::kTxKindId));
    EXPECT_EQ(kind->GetAllItems(), (std::vector<RWCString>{"dipole", "large loop"}));
    // Not offered in the list, but a file may hold it.
    geometry.GetTransmitter().SetKindElBipole();
    // The kind was changed on the sensor directly, so the card is given the geometry again to put
    // a bipole icon in place of the loop.
    card->SetGeometry(&geometry, kTzRz);
    xEMSensorIcon* icon = card->GetIcon(xEMGCardd::kTransmitterIconId);
    ASSERT_NE(dynamic_cast<xEMBipoleIcon*>(icon), nullptr);

    // The same editor window as for loops opens here under another title, and each inner list is
    // one row of its sheet. Empty texts are committed as well, so they clear their cells.
    auto edit = [&](std::vector<std::vector<const char*>> rows) {
        ModalScript script;
        script.WhenTitle("Edit Bipole End Points", [&](CWindow* w) {
            auto* s = static_cast<xBipoleGridEdWin*>(w)->GetSheet();
            for (std::size_t r = 0; r < rows.size(); ++r)
                for (std::size_t c = 0; c < rows[r].size(); ++c) {
                    s->SelectCell(static_cast<int>(r), static_cast<int>(c));
                    s->GetEntry()->SetText(rows[r][c]);
                    s->DoCommand(kCellCommitCmd, s->GetGrid()->GetCurrent());
                }
            w->DoCommand(1);
        });
        pp::test::MouseDouble(icon, CPoint(25, 25));
        EXPECT_EQ(script.Ran(), 1);
    };
    // A bipole needs two complete rows. With one, nothing is stored for axis 3; with both, the
    // result has two rows and ends in 6, the z of the second point.
    edit({{"1", "2", "3"}, {"", "", ""}});   // one end point only
    EXPECT_FALSE(geometry.GetTransmitter().HasComponent(3));
    edit({{"1", "2", "3"}, {"4", "5", "6"}});
    FloatMatrix ends(1, 1);
    ASSERT_TRUE(geometry.GetTransmitter().GetBipoleComponent(3, ends));
    EXPECT_EQ(ends.GetNRows(), 2);
    EXPECT_FLOAT_EQ(ends(ends.GetRowLast(), ends.GetColLast()), 6.0f);
}

TEST_F(GeometryCardTest, ANewGeometryForAnotherComponent) {
    xEMGDesc other;
    other.GetReceiver().SetPosition(-30, 0, -10);
    other.GetReceiver().SetKind("large loop");
    other.GetReceiver().AddComponent(1);
    // The card was built for TzRz only, so the component is added first; the selector can then
    // switch to it when the geometry is set.
    card->AddComponent(kTzRx);
    card->SetGeometry(&other, kTzRx);
    EXPECT_EQ(card->GetGeometry(), &other);
    EXPECT_EQ(card->GetSelector()->GetCurrent(), kTzRx);
    EXPECT_EQ(Offsets(), (std::vector<std::string>{"-30", "0", "-10"}));
    // The new geometry's transmitter is at the origin, so the receiver's position is also its
    // offset, and z = -10 is drawn 10 pixels below.
    EXPECT_EQ(ReceiverFromTransmitter(), CPoint(-30, 10));
    EXPECT_EQ(card->GetIcon(xEMGCardd::kReceiverIconId)->GetAxis(), 1);
    auto* kind = dynamic_cast<NListButton*>(card->FindSubview(xEMGCardd::kRxKindId));
    EXPECT_EQ(kind->GetSelectedText(), RWCString("large loop"));

    // A kind word the card does not know has no icon.
    other.GetReceiver().SetKind("coil");
    // The old icon is removed and none takes its place, so code that calls GetIcon has to be ready
    // for null.
    card->RebuildIcon(&other.GetReceiver(), xEMGCardd::kReceiverIconId);
    EXPECT_EQ(card->GetIcon(xEMGCardd::kReceiverIconId), nullptr);
    card->ShowComponentSelector(0);
    EXPECT_FALSE(card->GetSelector()->IsSelectorVisible());
}
