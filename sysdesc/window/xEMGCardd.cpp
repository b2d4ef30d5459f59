/*
 * Shows one geometry's two sensors as icons and lets the user edit them in place. Most controls
 * carry an id that doubles as their command: DoCommand picks the handler, which reads the control
 * back by id, writes to the sensor and marks the document changed. An icon's sensor, axis and view
 * are fixed when it is built, so a new geometry, kind, position or view goes through RebuildIcon,
 * which replaces the icon. Conversions between pixels and metres share centre_, scale_ and plan_,
 * with the transmitter as origin. RebuildIcon reads the axis from selector_, so the selector has
 * to exist and hold the right component first.
 */
#include "sysdesc/window/xEMGCardd.h"

#include "numeric/FloatMatrix.h"
#include "numeric/xVector3.h"
#include "numeric/xWorldPoint.h"
#include "powerpp/draw.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "rw/collstr.h"
#include "sysdesc/window/CardHelpers.h"
#include "sysdesc/window/xComponentSelector.h"
#include "sysdesc/xEMGDesc.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xGridEdWin.h"

#include <cmath>
#include <string>

PP_DEFINE_TYPE(xEMSensorIcon, 23521, "xEMSensorIcon", CView::TypeInfo())
PP_DEFINE_TYPE(xEMGCardd, 23522, "xEMGCardd", xCard::TypeInfo())

namespace {
// The prompts have static storage because AddPromptItem is given their addresses, and RebuildIcon
// passes the same address again for every new icon.
CStringRWC gViewPrompt("Horizontal / Vertical view.\nToggle view between xy and xz planes (horizontal, vertical).\n"
                       "Origin of window coordinate system is controled by position of Tx, which is always maintained "
                       "in the centre of window\nby shifting the viewpoint.");
CStringRWC gOffsetButtonPrompt(
    "Receiver offset.\nEdit receiver offset (dx,dy,dz) relative to transmitter (in meters).");
CStringRWC gPositionButtonPrompt(
    "Transmitter position.\nxyz position of Tx must be specified in meters; make sure that Rx offset is also "
    "specified in meters.\nFor viewing purposes, Tx always occupies centre of window. Anytime Tx positionis "
    "changed,\nviewpoint is shifted to accomodate this requirement.");
CStringRWC gOffsetPrompt("Receiver offset.\nDisplay of current Rx offset relative to transmitter (in meters).");
CStringRWC gCursorPrompt(
    "Current cursor position.\nCurrent cursor position in units/coordinates of Tx position. You can toggle view "
    "between xy and xz planes\n(horizontal, vertical) using button at the bottom of the window. Origin of window "
    "coordinate system is controlled\nby position of Tx, which is always maintained in the centre of the window by "
    "shifting the viewpoint.");
CStringRWC gReceiverPrompt(
    "Receiver.\nDouble click receiver icon to edit Rx parameters (directional cosines in case of dipole,\nloop "
    "corner xyz positions in case of loop,end xyz points in case of bipole).");
CStringRWC gTransmitterPrompt(
    "Transmitter.\nDouble click transmitter icon to edit Tx parameters (directional cosines in case of dipole,\nloop "
    "corner xyz positions in case of loop, end xyz points in case of bipole).");

constexpr const char* kPlanTitle = "View Horizontal Plan (xy)";
constexpr const char* kSectionTitle = "View Vertical Section (xz)";
constexpr float kLineGap = 12;
constexpr std::size_t kMaxWord = 510;

CFont SmallFont() { return CFont("helvetica", XVT_FS_NONE, 8); }

CEnvironment TextEnvironment(COLOR color, const CFont& font = CFont()) {
    CEnvironment env;
    env.SetFont(font);
    env.SetForegroundColor(color);
    return env;
}

// The text becomes a child of the given parent. Most callers drop the returned pointer; the loop
// icon keeps it, because its two lines have to go before the card does.
CText* Label(CSubview* parent, const CPoint& at, const RWCString& text, COLOR color = COLOR_BLACK,
             const CFont& font = CFont()) {
    auto* t = new CText(parent, at, text);
    t->SetEnvironment(TextEnvironment(color, font), FALSE);
    return t;
}

// A whole number, cut toward zero, as decimal text.
RWCString Whole(float v) { return RWCString(std::to_string(static_cast<long>(std::trunc(v))).c_str()); }

// Asks XVT for the native button height, so the rows of lists and buttons follow the platform
// instead of a fixed number of pixels.
float ControlHeight() { return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_BUTTON_HEIGHT)); }

// Prompt areas are given in global co-ordinates, not in the view's own. The new rectangle goes
// straight to AddPromptItem and no pointer to it is kept here.
CRectRWC* GlobalArea(const CView* v) {
    const CRect g = v->GetGlobalFrame();
    return new CRectRWC(g.left, g.top, g.right, g.bottom);
}

// Each head stroke goes 5 back along the line and 5 to one side. For a line pointing right the
// unit vector is (1, 0), so the strokes end at (to.x - 5, to.y + 5) and (to.x - 5, to.y - 5).
void Arrow(CDrawingContext& dc, const CPoint& from, const CPoint& to) {
    dc.DrawLine(from, to);
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Without a length there is no direction, and the divisions below would be by zero.
    if (len == 0) return;
    const float ux = dx / len, uy = dy / len, head = 5;
    dc.DrawLine(to, CPoint(to.x - head * ux - head * uy, to.y - head * uy + head * ux));
    dc.DrawLine(to, CPoint(to.x - head * ux + head * uy, to.y - head * uy - head * ux));
}
} // namespace

// --- icons -------------------------------------------------------------------------------------
xEMSensorIcon::xEMSensorIcon(CSubview* card, const CPoint& centre, xEMSensorType* sensor, std::int32_t axis,
                             COLOR color, bool plan)
    : CView(card, CRect(centre.x - kSize / 2, centre.y - kSize / 2, centre.x + kSize / 2, centre.y + kSize / 2)),
      sensor_(sensor), axis_(axis), color_(color), plan_(plan) {}

xEMSensorIcon::~xEMSensorIcon() = default;

// Draws the common frame, then leaves the sensor's colour in the pen and a hollow brush for
// DrawInside. A subclass that wants a filled shape has to set its own brush. Co-ordinates are
// local to the icon, from 0 to 50.
void xEMSensorIcon::Draw(const CRect& clip) {
    CView::Draw(clip);
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CRect square(0, 0, kSize, kSize);
    dc.SetBrush(COLOR_WHITE);
    dc.SetPen(COLOR_LTGRAY, 2);
    dc.DrawRect(square);
    dc.SetPen(color_, 1);
    dc.SetBrush(color_, PAT_HOLLOW);
    DrawInside(dc, square);
}

// The icon is still used after the editor returns, for GetId(), so EditSensorPoints must not
// rebuild or delete it; it only invalidates it. The card's DoCommand has no case for the icon ids
// and passes them on to xCard.
void xEMSensorIcon::MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    CView::MouseDouble(p, button, shift, control);
    CSubview* card = GetEnclosure();
    if (auto* g = dynamic_cast<xEMGCardd*>(card)) g->EditSensorPoints(this);
    if (card) card->DoCommand(GetId(), this);
}

// Compares whole-number parts of the magnitudes with a strict "greater", so an earlier axis wins a
// tie. Cosines (0, 0, -1) give axis 3 with *cosine = -1: the sign is kept for the arrow's
// direction. When the sensor has no component for this axis, *cosine is left untouched.
std::int32_t xEMDipoleIcon::DominantAxis(float* cosine) const {
    float c[3];
    if (!GetSensor()->GetDipoleComponent(GetAxis(), c[0], c[1], c[2])) return 0;
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (std::trunc(std::fabs(c[k])) > std::trunc(std::fabs(c[best]))) best = k;
    if (cosine) *cosine = c[best];
    return best + 1;
}

void xEMDipoleIcon::DrawInside(CDrawingContext& dc, const CRect& square) {
    // With a 50 pixel square the circle runs from about 16.7 to 33.3 in both directions.
    const float third = square.Width() / 3;
    dc.DrawOval(CRect(square.left + third, square.top + third, square.right - third, square.bottom - third));
    float cosine = 0;
    const std::int32_t axis = DominantAxis(&cosine);
    if (axis == 0) return;
    const CPoint c(square.left + square.Width() / 2, square.top + square.Height() / 2);
    const std::int32_t normal = IsPlan() ? 3 : 2;   // the axis out of the view plane
    if (axis == normal) {
        // Draw left a hollow brush; the marker for a direction normal to the view is filled.
        dc.SetBrush(GetColor());
        dc.DrawRect(CRect(c.x - 2, c.y - 2, c.x + 2, c.y + 2));
        return;
    }
    // Half the square less a margin of 6: 25 - 6 = 19 pixels to either side of the centre. A
    // negative cosine swaps the two ends, so the head points the other way.
    const float reach = square.Width() / 2 - 6, sign = cosine < 0 ? -1.0f : 1.0f;
    if (axis == 1)
        Arrow(dc, CPoint(c.x - sign * reach, c.y), CPoint(c.x + sign * reach, c.y));
    else   // up on the screen is larger y (plan) or z (section)
        Arrow(dc, CPoint(c.x, c.y + sign * reach), CPoint(c.x, c.y - sign * reach));
}

xEMLoopIcon::xEMLoopIcon(CSubview* card, const CPoint& centre, xEMSensorType* sensor, std::int32_t axis,
                         COLOR color, bool plan)
    : xEMSensorIcon(card, centre, sensor, axis, color, plan) {
    // The help lines are children of the card, not of the icon, since they lie below its frame.
    // Deleting the icon alone would leave them on the card, which is why RebuildIcon calls
    // RemoveCompanions first.
    const CRect f = GetFrame();
    lines_[0] = Label(card, CPoint(f.left, f.bottom + 4), "Double click icon to edit loop corner positions",
                      COLOR_BLACK, SmallFont());
    lines_[1] = Label(card, CPoint(f.left, f.bottom + 4 + kLineGap), "(with respect to Transmitter position)",
                      COLOR_BLACK, SmallFont());
}

void xEMLoopIcon::RemoveCompanions() {
    // Iterates by reference so that each pointer is cleared after its delete; a second call then
    // finds nothing to do. Invalidate comes first, while the view still exists to name the area to
    // repaint.
    for (CText*& t : lines_) {
        if (!t) continue;
        t->Invalidate();
        delete t;
        t = nullptr;
    }
}

void xEMLoopIcon::DrawInside(CDrawingContext& dc, const CRect& square) {
    if (IsPlan()) {
        dc.DrawRect(CRect(square.left + 4, square.top + 4, square.right - 4, square.bottom - 4));
        return;
    }
    const float m = square.top + square.Height() / 2;
    // A parallelogram that suggests a flat loop seen at a slant. In a 50 pixel square m is 25 and
    // the points are (4, 31), (16, 19), (46, 19), (34, 31); the fifth repeats the first to close
    // the outline.
    const CPoint side[] = {{square.left + 4, m + 6}, {square.left + 16, m - 6}, {square.right - 4, m - 6},
                           {square.right - 16, m + 6}, {square.left + 4, m + 6}};
    dc.DrawPolyline(side, 5);
}

void xEMBipoleIcon::DrawInside(CDrawingContext& dc, const CRect& square) {
    const float y = square.top + 6;
    // Two arrows from the middle outward give one line with a head at each end: from x = 25 to 46
    // and from 25 to 4, at y = 6.
    Arrow(dc, CPoint(square.left + square.Width() / 2, y), CPoint(square.right - 4, y));
    Arrow(dc, CPoint(square.left + square.Width() / 2, y), CPoint(square.left + 4, y));
}

void xEMAxisKey::Draw(const CRect& clip) {
    CView::Draw(clip);
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    // Drawing is local to the view, so only the frame's size is used, not its position. For 80 x
    // 80 the axes start at (4, 76) and end at (76, 76) and (4, 4).
    const CRect f(0, 0, GetFrame().Width(), GetFrame().Height());
    dc.SetPen(COLOR_BLACK, 1);
    dc.SetBrush(COLOR_WHITE);
    dc.DrawRect(f);
    const CPoint o(f.left + 4, f.bottom - 4);
    const CPoint right(f.right - 4, o.y), up(o.x, f.top + 4);
    Arrow(dc, o, right);
    Arrow(dc, o, up);
    dc.SetFont(SmallFont());
    dc.DrawTextBaseline(CPoint(right.x - 8 - 6, right.y - 4), "x");
    dc.DrawTextBaseline(CPoint(up.x + 4, up.y + 8 + 6), plan_ ? "y" : "z");
}

// --- card ----------------------------------------------------------------------------------------
xEMGCardd::xEMGCardd(xEMGDesc* geometry, CWindow* window, const CRect& frame, const xTRClasf& components)
    : xCard(window, frame), geometry_(geometry), centre_(frame.Width() / 2, frame.Height() / 2) {
    const float W = frame.Width(), H = frame.Height();
    // Four lists a sixth of the width each, two per half. With W = 900 they are 150 wide and start
    // at 10, 160, 460 and 610.
    const float listW = W / 6, ctl = ControlHeight();
    auto list = [&](float left, long id, const RWOrdered& words, const RWCString& current) {
        // The id is passed twice, as the view's id and as its command: DoCommand switches on the
        // command, and SelectedText later finds the list by the same number.
        auto* l = MakeWordList(this, CRect(left, 20, left + listW, 20 + ctl), id, words, current, id);
        AddNavigableView(l);
        return l;
    };
    xEMSensorType& rx = geometry_->GetReceiver();
    xEMSensorType& tx = geometry_->GetTransmitter();
    list(10, kRxMotionId, geometry_->GetMotionChoices(), rx.GetMotion());
    list(10 + listW, kRxKindId, geometry_->GetKindChoices(), rx.GetKind());
    list(W / 2 + 10, kTxMotionId, geometry_->GetMotionChoices(), tx.GetMotion());
    list(W / 2 + 10 + listW, kTxKindId, geometry_->GetKindChoices(), tx.GetKind());

    Label(this, CPoint(10 + 2 * listW + 5, 24), "Receiver", COLOR_BLUE);
    Label(this, CPoint(W / 2 + 10 + 2 * listW + 5, 24), "Transmitter", COLOR_RED);
    const char* notes[] = {
        "Coordinate system used to describe Transmitter/Receiver positions is a right hand",
        "coordinate system centered on survey point (east,north,elevation + flight altitude)",
        "with x increasing alongside the survey (flight) direction.", "All distances should be in meters."};
    for (int k = 0; k < 4; ++k) Label(this, CPoint(W / 3 + 10, 50 + k * kLineGap), notes[k], COLOR_BLACK, SmallFont());

    // Child views are placed in card co-ordinates but prompt areas in global ones, so the card's
    // origin is added to each prompt rectangle.
    const CPoint o = GetGlobalOrigin();
    auto button = [&](const CRect& r, long id, const char* title, CStringRWC* prompt) {
        auto* b = new NButton(this, r, title);
        b->SetId(id);
        b->SetCommand(id);
        AddPromptItem(new CRectRWC(o.x + r.left, o.y + r.top, o.x + r.right, o.y + r.bottom), prompt);
        AddNavigableView(b);
        return b;
    };
    const float buttonTop = H - 30 - ctl;
    button(CRect(10 + listW, buttonTop, 10 + 2 * listW, H - 30), kRxOffsetButtonId, "Edit Rx Offset",
           &gOffsetButtonPrompt);
    Label(this, CPoint(10 + listW, H - 28), "(with respect to Tx)", COLOR_BLACK, SmallFont());
    button(CRect(W / 2 + 10 + listW, buttonTop, W / 2 + 10 + 2 * listW, H - 30), kTxPositionButtonId,
           "Edit Tx Position", &gPositionButtonPrompt);
    Label(this, CPoint(W / 2 + 10 + listW, H - 28), "(with respect to survey position as", COLOR_BLACK, SmallFont());
    Label(this, CPoint(W / 2 + 10 + listW, H - 28 + kLineGap - 2), "determined by east,north,(elev+alt))", COLOR_BLACK,
          SmallFont());

    // The title names the view a click leads to, not the one shown. plan_ starts at 0, the
    // section, so the button first offers the plan.
    viewButton_ = button(CRect(W / 2 - 78, H - 10 - ctl, W / 2 + 97, H - 10), kViewButtonId, kPlanTitle, &gViewPrompt);

    // Right of the view button's start by a quarter of the width, above the
    // row of edit buttons.
    selector_ = new xComponentSelector(this, CPoint(W / 2 - 78 + W / 4, buttonTop - xComponentSelector::kHeight - 6),
                                       components);

    // Has to follow the selector's creation, because RebuildIcon asks it for the axis. No icon
    // exists yet, so these first calls only build.
    RebuildIcon(&rx, kReceiverIconId);
    RebuildIcon(&tx, kTransmitterIconId);

    // The offset display under "Tx/Rx Offset", the cursor display under
    // "Current Position".
    Label(this, CPoint(10, 50), "Tx/Rx Offset");
    const char* axes[] = {"dx : ", "dy : ", "dz : "};
    for (int k = 0; k < 3; ++k) {
        Label(this, CPoint(14, 66 + k * 14), axes[k]);
        auto* t = new CText(this, CRect(44, 66 + k * 14, 110, 66 + k * 14 + 14), "");
        // Relies on the three offset ids being consecutive, in the order x, y, z. ShowOffsets
        // counts through them the same way.
        t->SetId(kOffsetXId + k);
    }
    AddPromptItem(new CRectRWC(o.x + 10, o.y + 50, o.x + 110, o.y + 66 + 3 * 14), &gOffsetPrompt);
    // Finds the texts by id, so it has to come after the loop that creates them.
    ShowOffsets();
    const float cursorTop = H / 2.5f;
    Label(this, CPoint(10, cursorTop), "Current Position");
    for (int k = 0; k < 2; ++k) {
        auto* t = new CText(this, CRect(14, cursorTop + 16 + k * 14, 110, cursorTop + 30 + k * 14), "");
        // Relies on kCursorVId directly following kCursorXId; the second text shows y or z
        // depending on the view.
        t->SetId(kCursorXId + k);
    }
    AddPromptItem(new CRectRWC(o.x + 10, o.y + cursorTop, o.x + 110, o.y + cursorTop + 44), &gCursorPrompt);
    ShowCursorPosition(CPoint(0, 0));

    axisKey_ = new xEMAxisKey(this, CRect(10, H - 40 - 80, 90, H - 40));
    axisKey_->SetId(kAxisKeyId);
}

xEMGCardd::~xEMGCardd() = default;

// Null when there is no view with that id or it is of another type. A sensor whose kind has no
// icon gives null here too.
xEMSensorIcon* xEMGCardd::GetIcon(long id) const { return dynamic_cast<xEMSensorIcon*>(FindSubview(id)); }
CText* xEMGCardd::GetText(long id) const { return dynamic_cast<CText*>(FindSubview(id)); }

void xEMGCardd::MarkChanged() { MarkDocumentChanged(this); }

// The inverse of MoveReceiver. scale_ is metres per pixel, and the vertical difference is
// transmitter minus receiver because screen y grows downward: with scale 1, a receiver 30 m
// further in x and 20 m higher in z is drawn in the section 30 pixels right of and 20 above the
// centre.
CPoint xEMGCardd::ReceiverPoint() const {
    const xWorldPoint tx = geometry_->GetTransmitter().GetPosition();
    const xWorldPoint rx = geometry_->GetReceiver().GetPosition();
    const float v = plan_ ? tx.GetY() - rx.GetY() : tx.GetZ() - rx.GetZ();
    return CPoint(centre_.x + (rx.GetX() - tx.GetX()) / scale_, centre_.y + v / scale_);
}

// Removes the old icon with its companions and prompt area, then builds one whose class follows
// the sensor's kind. The sensor's kind and position, the selector's component and plan_ all have
// to be up to date before the call, as the new icon takes them over once and does not follow later
// changes.
void xEMGCardd::RebuildIcon(xEMSensorType* sensor, long id) {
    if (CView* old = FindSubview(id)) {
        old->Invalidate();
        if (auto* icon = dynamic_cast<xEMSensorIcon*>(old)) icon->RemoveCompanions();
        // The prompt item is looked up by a point, the centre of the old icon, so the frame has to
        // be read before the delete. The receiver's new place may differ, and the new frame would
        // not find the old area.
        const CRect g = old->GetGlobalFrame();
        RemovePromptItem(CPoint(g.left + g.Width() / 2, g.top + g.Height() / 2));
        delete old;
    }
    const bool receiver = id == kReceiverIconId;
    const CPoint at = receiver ? ReceiverPoint() : centre_;
    const std::int32_t axis = receiver ? selector_->GetRxAxis() : selector_->GetTxAxis();
    const COLOR color = receiver ? COLOR_BLUE : COLOR_RED;
    xEMSensorIcon* icon = nullptr;
    if (sensor->IsDipole())
        icon = new xEMDipoleIcon(this, at, sensor, axis, color, plan_ != 0);
    else if (sensor->IsLargeLoop())
        icon = new xEMLoopIcon(this, at, sensor, axis, color, plan_ != 0);
    else if (sensor->IsElBipole())
        icon = new xEMBipoleIcon(this, at, sensor, axis, color, plan_ != 0);
    // A kind that is none of the three leaves the place empty. The next rebuild then finds no old
    // view and skips the removal.
    if (!icon) return;
    icon->SetId(id);
    AddPromptItem(GlobalArea(icon), receiver ? &gReceiverPrompt : &gTransmitterPrompt);
    icon->Invalidate();
}

// Adds the pixel distance to the transmitter's position, with y negated since it grows downward.
// In the section, with the transmitter at z = 40 and scale 1, a point 15 pixels above the centre
// (p.y = -15) reads "z : 55".
void xEMGCardd::ShowCursorPosition(const CPoint& p) {
    const xWorldPoint tx = geometry_->GetTransmitter().GetPosition();
    CText* x = GetText(kCursorXId);
    CText* v = GetText(kCursorVId);
    if (!x || !v) return;
    x->SetText(RWCString("x : ") + Whole(tx.GetX() + p.x * scale_));
    if (plan_)
        v->SetText(RWCString("y : ") + Whole(tx.GetY() - p.y * scale_));
    else
        v->SetText(RWCString("z : ") + Whole(tx.GetZ() - p.y * scale_));
    x->Invalidate();
    v->Invalidate();
}

void xEMGCardd::ShowOffsets() {
    const float offsets[] = {geometry_->RxOffsetX(), geometry_->RxOffsetY(), geometry_->RxOffsetZ()};
    for (int k = 0; k < 3; ++k)
        if (CText* t = GetText(kOffsetXId + k)) {
            t->SetText(Whole(offsets[k]));
            t->Invalidate();
        }
}

// Brings the lists in line with the geometry's words. Only the selection changes; the choices stay
// those the constructor put in.
void xEMGCardd::SelectWords() {
    xEMSensorType& rx = geometry_->GetReceiver();
    xEMSensorType& tx = geometry_->GetTransmitter();
    const std::pair<long, const RWCString*> lists[] = {{kRxMotionId, &rx.GetMotion()},
                                                       {kRxKindId, &rx.GetKind()},
                                                       {kTxMotionId, &tx.GetMotion()},
                                                       {kTxKindId, &tx.GetKind()}};
    for (auto [id, word] : lists) {
        auto* l = dynamic_cast<NListButton*>(FindSubview(id));
        if (!l) continue;
        const auto items = l->GetAllItems();
        // Stays -1 when the list does not hold the sensor's word, and SelectItem is then given
        // that -1. If the word occurs twice, the later entry is taken.
        int at = -1;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == *word) at = static_cast<int>(i);
        l->SelectItem(at);
    }
}

// The order matters: geometry_ comes first because ReceiverPoint reads it, and the selector's
// component before the icons because it decides their axis. Rebuilding also replaces the sensor
// pointers of the old icons, which belonged to the previous geometry. The document is not marked
// changed, since nothing was edited.
void xEMGCardd::SetGeometry(xEMGDesc* geometry, std::int32_t component) {
    geometry_ = geometry;
    selector_->SetCurrent(component);
    SelectWords();
    RebuildIcon(&geometry_->GetReceiver(), kReceiverIconId);
    RebuildIcon(&geometry_->GetTransmitter(), kTransmitterIconId);
    ShowOffsets();
}

void xEMGCardd::AddComponent(std::int32_t id) { selector_->MarkComponent(id); }
void xEMGCardd::RemoveComponent(std::int32_t id, std::int32_t replacement) {
    selector_->UnmarkComponent(id, replacement);
}
void xEMGCardd::ShowComponentSelector(std::int16_t flag) { selector_->ShowSelector(flag); }

BOOLEAN xEMGCardd::ActivateMenus() {
    selector_->EnsureCurrentPresent();
    return xCard::ActivateMenus();
}

void xEMGCardd::MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    // Here p is in card co-ordinates, so subtracting the centre is enough. MoveReceiver gets a
    // window point and has to take off the card's origin as well.
    ShowCursorPosition(CPoint(p.x - centre_.x, p.y - centre_.y));
    xCard::MouseMove(p, button, shift, control);
}

// Gives an empty string when the list is not found, and at most kMaxWord characters otherwise.
RWCString xEMGCardd::SelectedText(long listId) const {
    auto* l = dynamic_cast<NListButton*>(FindSubview(listId));
    RWCString text = l ? l->GetSelectedText() : RWCString();
    if (text.length() > kMaxWord) text = RWCString(text.data(), kMaxWord);
    return text;
}

void xEMGCardd::ChangeMotion(xEMSensorType& sensor, long listId) {
    const RWCString word = SelectedText(listId);
    // Choosing the word that is already set must not mark the document changed.
    if (word == sensor.GetMotion()) return;
    sensor.SetMotion(word);
    MarkChanged();
}

void xEMGCardd::ChangeKind(xEMSensorType& sensor, long listId, long iconId) {
    const RWCString word = SelectedText(listId);
    if (word == sensor.GetKind()) return;
    sensor.SetKind(word);
    // The component is added for the same axis that RebuildIcon then gives the new icon. Both
    // calls come after SetKind, because the kind decides the icon's class.
    sensor.AddComponent(iconId == kReceiverIconId ? selector_->GetRxAxis() : selector_->GetTxAxis());
    RebuildIcon(&sensor, iconId);
    MarkChanged();
}

// The icons hold their view as a constant, so they are rebuilt rather than told. The readout goes
// back to the centre, which shows the transmitter's own position, because its second line changes
// between y and z.
void xEMGCardd::SwitchView() {
    plan_ = plan_ ? 0 : 1;
    viewButton_->SetTitle(plan_ ? kSectionTitle : kPlanTitle);
    viewButton_->Invalidate();
    axisKey_->SetPlan(plan_ != 0);
    axisKey_->Invalidate();
    RebuildIcon(&geometry_->GetReceiver(), kReceiverIconId);
    RebuildIcon(&geometry_->GetTransmitter(), kTransmitterIconId);
    ShowCursorPosition(CPoint(0, 0));
}

// Turns a window point into metres from the transmitter. With scale 1, a drop 30 pixels right of
// and 20 above the centre gives p = (30, -20): x becomes tx + 30 and, in the section, z becomes tx
// + 20. The co-ordinate normal to the view keeps its value.
void xEMGCardd::MoveReceiver(const CPoint& windowPoint) {
    const CPoint o = GetGlobalOrigin();
    const CPoint p(windowPoint.x - o.x - centre_.x, windowPoint.y - o.y - centre_.y);
    const xWorldPoint tx = geometry_->GetTransmitter().GetPosition();
    xEMSensorType& rx = geometry_->GetReceiver();
    rx.SetX(tx.GetX() + p.x * scale_);
    if (CText* t = GetText(kOffsetXId)) t->SetText(Whole(p.x * scale_));
    if (plan_) {
        rx.SetY(tx.GetY() - p.y * scale_);
        if (CText* t = GetText(kOffsetYId)) t->SetText(Whole(-p.y * scale_));
    } else {
        rx.SetZ(tx.GetZ() - p.y * scale_);
        if (CText* t = GetText(kOffsetZId)) t->SetText(Whole(-p.y * scale_));
    }
    RebuildIcon(&rx, kReceiverIconId);
    ShowOffsets();
    MarkChanged();
}

namespace {
// The three values in a position editor; true when the user confirmed
// and one of them changed.
bool EditPoint(const CView* v, const RWCString& title, xVector3& point) {
    // The editor works on a copy, so a cancel leaves the caller's point as it was.
    xVector3 edited = point;
    auto* w = new xPosGridEdWin(v->GetWindow()->GetDocument(), WindowCentre(v), title);
    w->SetUpUserItem(&edited);
    w->DoModal();
    // Cancellation is asked of the class, not of this window, so it has to be read right after
    // DoModal, before another grid editor runs.
    if (xGridEdWin::GetCancelled()) return false;
    if (edited.x == point.x && edited.y == point.y && edited.z == point.z) return false;
    point = edited;
    return true;
}
} // namespace

// Returns false, with sensor, icon and document untouched, when the user cancels or confirms the
// same values.
bool xEMGCardd::EditSensorPosition(xEMSensorType& sensor, long iconId) {
    const xWorldPoint p = sensor.GetPosition();
    xVector3 v(p.GetX(), p.GetY(), p.GetZ());
    if (!EditPoint(this, iconId == kReceiverIconId ? "Edit Rx xyz Position" : "Edit Tx xyz Position", v)) return false;
    sensor.SetPosition(v.x, v.y, v.z);
    RebuildIcon(&sensor, iconId);
    MarkChanged();
    return true;
}

void xEMGCardd::EditTransmitterPosition() {
    xEMSensorType& tx = geometry_->GetTransmitter();
    xEMSensorType& rx = geometry_->GetReceiver();
    // A copy taken before the edit; the comparison below finds out from it whether, and by how
    // much, the transmitter moved.
    const xWorldPoint before = tx.GetPosition();
    EditSensorPosition(tx, kTransmitterIconId);
    const xWorldPoint after = tx.GetPosition();
    if (after.GetX() != before.GetX() || after.GetY() != before.GetY() || after.GetZ() != before.GetZ()) {
        // The receiver moves with it: the offset stays.
        const xWorldPoint r = rx.GetPosition();
        // Example: the transmitter goes from (0, 0, 0) to (10, 0, 5), so a receiver at (100, 0, 0)
        // goes to (110, 0, 5). Its distance from the centre stays the same, so its icon need not
        // be rebuilt.
        rx.SetPosition(r.GetX() + after.GetX() - before.GetX(), r.GetY() + after.GetY() - before.GetY(),
                       r.GetZ() + after.GetZ() - before.GetZ());
    }
    ShowOffsets();
}

void xEMGCardd::EditReceiverOffset() {
    xVector3 offset(geometry_->RxOffsetX(), geometry_->RxOffsetY(), geometry_->RxOffsetZ());
    if (EditPoint(this, "Edit Rx xyz Offset", offset)) {
        if (geometry_->GetVersion() > 6) {
            const xWorldPoint tx = geometry_->GetTransmitter().GetPosition();
            // Sensors store positions, not offsets, so the offset is added to the transmitter:
            // (10, 0, 5) with offset (100, 0, 0) gives (110, 0, 5).
            geometry_->GetReceiver().SetPosition(tx.GetX() + offset.x, tx.GetY() + offset.y, tx.GetZ() + offset.z);
        }
        RebuildIcon(&geometry_->GetReceiver(), kReceiverIconId);
        MarkChanged();
    }
    ShowOffsets();
}

void xEMGCardd::EditSensorPoints(xEMSensorIcon* icon) {
    xEMSensorType& sensor = *icon->GetSensor();
    const std::int32_t axis = icon->GetAxis();
    const bool loop = sensor.IsLargeLoop();
    // A dipole has no points to edit, so a double click on its icon opens no editor.
    if (!loop && !sensor.IsElBipole()) return;
    // A bipole starts with rows 1 to 2 and columns 1 to 3, one row for each end point. A loop's
    // number of corners is not known yet, so its matrix starts at the smallest size.
    FloatMatrix points = loop ? FloatMatrix(1, 1) : FloatMatrix(1, 2, 1, 3);
    if (loop && !sensor.GetLoopComponent(axis, points)) {
        xvt_dm_post_error("xEMGCardd::Failed to extract a loop from xEMGDesc.");
        points = FloatMatrix(1, 1);
    }
    if (!loop) sensor.GetBipoleComponent(axis, points);
    // Taken after the sensor's points are read, so that confirming without a change is recognised
    // below and does not mark the document changed.
    const FloatMatrix before = points;

    const CRect f = icon->GetGlobalFrame();
    const CRect w = GetWindow()->GetFrame();
    // Opens below and to the right of the icon, 65 pixels past its corner, so the icon stays
    // visible.
    auto* editor = new xBipoleGridEdWin(GetWindow()->GetDocument(), CPoint(w.left + f.right + 65, w.top + f.bottom + 65),
                                        loop ? "Edit Loop Corners" : "Edit Bipole End Points");
    editor->SetMinRows(loop ? 30 : 2);
    editor->SetMinCols(3);
    editor->SetVisibleRows(loop ? 5 : 2);
    editor->SetUpUserItem(&points);
    editor->DoModal();
    if (xGridEdWin::GetCancelled() || SameValues(points, before)) return;
    // The editor gives back its leading complete rows; without one (or
    // without both end points) the sensor keeps its points.
    if (points.GetNCols() != 3 || (loop ? points.GetNRows() < 1 : points.GetNRows() != 2)) return;
    if (loop)
        sensor.SetLoopComponent(axis, points);
    else
        sensor.SetBipoleComponent(axis, points);
    MarkChanged();
    icon->Invalidate();
}

// Handles the card's own commands and then passes every command on to xCard, handled or not. For
// kMoveReceiverCmd, data has to point to a CPoint in window co-ordinates; a null pointer is
// ignored.
BOOLEAN xEMGCardd::DoCommand(long command, void* data) {
    xEMSensorType& rx = geometry_->GetReceiver();
    xEMSensorType& tx = geometry_->GetTransmitter();
    switch (command) {
    case kRxMotionId: ChangeMotion(rx, kRxMotionId); break;
    case kTxMotionId: ChangeMotion(tx, kTxMotionId); break;
    case kRxKindId: ChangeKind(rx, kRxKindId, kReceiverIconId); break;
    case kTxKindId: ChangeKind(tx, kTxKindId, kTransmitterIconId); break;
    case kViewButtonId: SwitchView(); break;
    case kMoveReceiverCmd:
        if (data) MoveReceiver(*static_cast<const CPoint*>(data));
        break;
    case kRxOffsetButtonId: EditReceiverOffset(); break;
    case kTxPositionButtonId: EditTransmitterPosition(); break;
    default: break;
    }
    return xCard::DoCommand(command, data);
}
