/*
 * Keeps a node's state in one word of flags and turns clicks, double clicks and a process notice
 * into flag changes, a new look and a command to the window. The mark bit decides the border
 * widths and ShowReady fits the caption inside them, so the handlers change flags_ first, then
 * call ShowReady, then send the command, and a receiver sees the new state. BuildTitleView picks a
 * font size that suits the marked border, and Draw paints its bands from the same widths.
 */
#include "shell/xPrsNodeButton.h"

#include "powerpp/font.h"
#include "powerpp/window.h"

#include <algorithm>
#include <string>
#include <vector>

PP_DEFINE_TYPE(xPrsNodeButton, 21126, "xPrsNodeButton", xButton::TypeInfo())

namespace {
constexpr COLOR kBorderShade = 0x09808080;   // dark grey
// No caption is made smaller than this (points).
constexpr long kSmallestCaptionSize = 6;
} // namespace

void xPrsNodeButton::init() {
    flags_ = 0;
    GetState()->SetAltLabel("Not Ready");
}

xPrsNodeButton::xPrsNodeButton(CSubview* parent, const CRect& frame, unsigned long glue) : xButton(parent, frame, glue) {
    init();
}

xPrsNodeButton::xPrsNodeButton(CSubview* parent, const CPoint& origin, const RWCString& title, unsigned long glue)
    : xButton(parent, origin, title, glue) {
    init();
}

// Only flags_ is taken over; the cached caption colours start from their defaults, so the copy
// reads them from its own caption on its first ShowReady.
xPrsNodeButton::xPrsNodeButton(const xPrsNodeButton& o) : xButton(o) { flags_ = o.flags_; }

xPrsNodeButton& xPrsNodeButton::operator=(const xPrsNodeButton& o) {
    if (this == &o) return *this;
    xButton::operator=(o);
    flags_ = o.flags_;
    return *this;
}

// Chooses by the dynamic type: another node goes to the assignment above and brings its flags,
// while a plain xButton replaces the base part only and leaves flags_ as it is.
xPrsNodeButton& xPrsNodeButton::operator=(const xButton& o) {
    if (auto* node = dynamic_cast<const xPrsNodeButton*>(&o)) return *this = *node;
    xButton::operator=(o);
    return *this;
}

void xPrsNodeButton::send(long command) { DoCommand(command, this); }

// Does not look at HasParameters and sends no command; both are left to the caller.
void xPrsNodeButton::SetActive(bool on) {
    if (on) flags_ |= kActive;
    else flags_ &= ~kActive;
    ShowReady(on);
    if (CSubview* e = GetEnclosure()) e->InvalidateLocal(GetFrame());
    else Invalidate();
}

// The border widths come from flags_, not from the argument, so kActive must be updated before the
// call. In a frame 100 wide the caption spans 10 to 90 when marked (6 + 4) and 5 to 95 when not (3
// + 2).
void xPrsNodeButton::ShowReady(bool on) {
    CView* caption = FindById();
    if (caption) {
        // Read once, before the first exchange; reading them on each call would pick up colours
        // that are already swapped.
        if (!captionColoursKnown_) {
            const CEnvironment* env = caption->GetEnvironment();
            captionFore_ = env->GetForegroundColor();
            captionBack_ = env->GetBackgroundColor();
            captionColoursKnown_ = true;
        }
        int b = OuterBorder() + InnerBorder();
        CRect local = GetLocalFrame();
        caption->Size(CRect(b, b, local.Width() - b, local.Height() - b));
        CEnvironment env = *caption->GetEnvironment();
        env.SetForegroundColor(on ? captionBack_ : captionFore_);
        env.SetBackgroundColor(on ? captionFore_ : captionBack_);
        caption->SetEnvironment(env, FALSE);
    }
    GetState()->SetAltLabel(on ? "Ready to Execute" : "NOT Ready");
}

void xPrsNodeButton::BuildTitleView(const RWCString& title) {
    xButton::BuildTitleView(title);
    CView* caption = FindById();
    if (!caption) return;
    // Starts with one empty line, so an empty title still counts as one line high. "A\r\nB" gives
    // two lines, since the carriage return is dropped.
    std::vector<std::string> lines(1);
    for (const char* c = title.data(); *c; ++c) {
        if (*c == '\n') lines.emplace_back();
        else if (*c != '\r') lines.back() += *c;
    }
    // The caption's own margin inside its box: a pixel on each side, and
    // one more for the text edit's frame.
    constexpr int kCaptionMargin = 2;
    // Uses the marked widths even for an unmarked node: 2 * (6 + 4 + 2) = 24, so a node of 100 by
    // 50 leaves 76 by 26 for the text.
    const int inset = 2 * (kMarkedOuter + kMarkedInner + kCaptionMargin);
    const CRect local = GetLocalFrame();
    const float wide = local.Width() - static_cast<float>(inset), high = local.Height() - static_cast<float>(inset);
    CEnvironment env = *caption->GetEnvironment();
    CFont font = env.GetFont();
    const long original = font.GetSize();
    // Stops at the first size at which the widest line and the height of all lines fit. The
    // smallest size is accepted without a test, and a font already that small is left alone.
    for (; font.GetSize() > kSmallestCaptionSize; font.SetSize(font.GetSize() - 1)) {
        int widest = 0;
        for (const std::string& l : lines) widest = std::max(widest, font.GetTextWidth(l.c_str()));
        if (static_cast<float>(widest) <= wide &&
            static_cast<float>(font.GetLineHeight() * static_cast<int>(lines.size())) <= high)
            break;
    }
    if (font.GetSize() == original) return;
    env.SetFont(font);
    caption->SetEnvironment(env, FALSE);
}

void xPrsNodeButton::DoUpAction() {
    if (!inDouble_ && IsEnabled()) {
        // A marked node can be unmarked whether or not its parameters are still set; only marking
        // asks for them.
        if (IsActive()) {
            flags_ &= ~kActive;
            ShowReady(false);
            send(kNodeUnmarkedCmd);
        } else if (HasParameters()) {
            flags_ |= kActive;
            ShowReady(true);
            send(kNodeMarkedCmd);
        } else {
            send(kNodeHintCmd);
        }
    }
    xButton::DoUpAction();
}

void xPrsNodeButton::MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    DoCommand(kNodeDoubleClickCmd, nullptr);
    if (IsEnabled()) {
        flags_ |= kDoubleClicked;
        send(kNodeEditCmd);
        // Tested after the edit command has returned, so a receiver that calls MarkParametersSet
        // or MarkParametersUnset while handling it decides whether the node is marked now.
        if (HasParameters()) {
            flags_ |= kActive;
            ShowReady(true);
            send(kNodeMarkedCmd);
        }
    }
    // The button's own double click ends the press it starts; that release
    // is part of the double click, not a click that would unmark the node.
    inDouble_ = true;
    xButton::MouseDouble(p, button, shift, control);
    inDouble_ = false;
}

BOOLEAN xPrsNodeButton::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    BOOLEAN b = FALSE;
    // The notice is consumed only when it carries a boolean; otherwise it goes on to xButton.
    if (event == kProcessGoneEvent && value && value->GetBoolean(b)) {
        if (IsEnabled()) SetActive(b != 0);
        send(kNodeUnmarkedCmd);
        return TRUE;
    }
    return xButton::DoUpdateModel(controllerId, event, value);
}

void xPrsNodeButton::Draw(const CRect& clip) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CEnvironment* env = GetEnvironment();
    CRect r = GetLocalFrame();
    // Border sizes are pixels; views with units take them in their units.
    float sx = 1, sy = 1;
    if (CUnits* u = GetUnits()) {
        sx = u->HPhysicalToLogical(1);
        sy = u->VPhysicalToLogical(1);
    }
    dc.SetPen(env->GetPenColor());
    dc.SetBrush(env->GetBrushColor());
    dc.DrawRect(r);
    // Raised: light top and left, dark bottom and right, the outer band
    // first, then the inner band in the opposite shading.
    auto band = [&](CRect& area, int width, COLOR light, COLOR dark) {
        for (int i = 0; i < width; ++i) {
            // The area shrinks before each line and is passed by reference, so the inner band
            // continues where the outer one stopped. Unmarked and in pixels, the left lines fall
            // at 1, 2 and 3, then at 4 and 5; 0 keeps the outline of the rectangle.
            area = CRect(area.left + sx, area.top + sy, area.right - sx, area.bottom - sy);
            dc.SetPen(light);
            dc.DrawLine(CPoint(area.left, area.bottom - sy), CPoint(area.left, area.top));
            dc.DrawLine(CPoint(area.left, area.top), CPoint(area.right - sx, area.top));
            dc.SetPen(dark);
            dc.DrawLine(CPoint(area.right - sx, area.top), CPoint(area.right - sx, area.bottom - sy));
            dc.DrawLine(CPoint(area.right - sx, area.bottom - sy), CPoint(area.left, area.bottom - sy));
        }
    };
    CRect area = r;
    band(area, OuterBorder(), COLOR_WHITE, kBorderShade);
    band(area, InnerBorder(), kBorderShade, COLOR_WHITE);
    (void)clip;
}
