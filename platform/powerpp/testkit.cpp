// Test helpers of the class library.
#include "powerpp/testkit.h"
#include "powerpp/document.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"

#include <algorithm>
#include <sstream>

namespace pp::test {

// The fixture owns the application, whether passed in or created here: the destructor deletes it.
AppFixture::AppFixture(CApplication* app, int menubarId) : app_(app ? app : new CApplication) {
    xvt::ResetAppDestroyed();
    app_->Initialize(0, nullptr, menubarId, "Kestrane");
}

AppFixture::~AppFixture() {
    app_->CloseAll();
    // The loop runs over a copy of the window list, so a window that leaves the desktop's list on
    // closing does not disturb it.
    for (CWindow* w : std::vector<CWindow*>(CDesktop::Get()->GetWindows())) w->Close();
    // Deferred deletes are flushed while the application still exists, and once more after the
    // last events, which may have queued others.
    pp::FlushDeferredDeletes();
    delete app_;
    xvt::test::DestroyAllWindows();
    xvt_app_process_pending_events();
    pp::FlushDeferredDeletes();
    xvt::ResetAppDestroyed();
}

void Pump(int passes) {
    // Deletes are flushed after each round of events. Further passes pick up events that an
    // earlier pass posted.
    for (int i = 0; i < passes; ++i) {
        xvt_app_process_pending_events();
        pp::FlushDeferredDeletes();
    }
}

namespace {
void Send(const CView* v, EVENT_TYPE t, const CPoint& local, short button, bool shift, bool control) {
    // The point arrives in the view's own coordinates, but the mouse event goes to the XVT window,
    // so it is converted first. Fractions are cut off by the cast.
    CPoint g = local.GetGlobal(v);
    xvt::test::Mouse(v->GetXVTWindow(), t, static_cast<int>(g.x), static_cast<int>(g.y), button, shift, control);
}
} // namespace

void MouseDown(const CView* v, const CPoint& p, short b, bool s, bool c) { Send(v, E_MOUSE_DOWN, p, b, s, c); }
void MouseUp(const CView* v, const CPoint& p, short b, bool s, bool c) { Send(v, E_MOUSE_UP, p, b, s, c); }
void MouseMove(const CView* v, const CPoint& p, bool s, bool c) { Send(v, E_MOUSE_MOVE, p, 0, s, c); }
void MouseDouble(const CView* v, const CPoint& p, short b, bool s, bool c) { Send(v, E_MOUSE_DBL, p, b, s, c); }

void Click(const CView* v) {
    // The middle of the view: a frame of 80 by 20 is clicked at (40, 10).
    CRect r = v->GetLocalFrame();
    Click(v, CPoint(r.Width() / 2, r.Height() / 2));
}

void Click(const CView* v, const CPoint& local) {
    MouseDown(v, local);
    MouseUp(v, local);
}

void Key(CWindow* w, int key, bool shift, bool control) { xvt::test::Key(w->GetOwnXVTWindow(), key, shift, control); }

void MenuCommand(CWindow* w, long tag, bool shift, bool control) {
    xvt::test::MenuCommand(w->GetOwnXVTWindow(), tag, shift, control);
}

void CloseBox(CWindow* w) { xvt::test::CloseBox(w->GetOwnXVTWindow()); }

ModalScript::ModalScript() {
    // The handler captures this object, so the script must stay at its address until the
    // destructor removes the handler.
    xvt::test::SetModalHandler([this](WINDOW win) {
        CWindow* w = CWindow::FromXVT(win);
        // Rules are tried in the order they were added, and each runs once at most. A rule is
        // marked used before its action, so a modal window opened from within that action goes on
        // to a later rule. A window that no rule takes is only counted.
        for (Rule& r : rules_) {
            if (r.used || !r.match(w)) continue;
            r.used = true;
            ++ran_;
            r.action(w);
            return;
        }
        ++unmatched_;
    });
}

ModalScript::~ModalScript() { xvt::test::SetModalHandler(nullptr); }

void ModalScript::When(std::function<bool(CWindow*)> match, std::function<void(CWindow*)> action) {
    rules_.push_back({std::move(match), std::move(action)});
}

void ModalScript::WhenTitle(const std::string& title, std::function<void(CWindow*)> action) {
    When([title](CWindow* w) { return w && std::string(w->GetTitle().data()) == title; }, std::move(action));
}

void ModalScript::Next(std::function<void(CWindow*)> action) {
    // Matches whatever comes, even a null window, which WhenTitle turns down.
    When([](CWindow*) { return true; }, std::move(action));
}

void Advance(long ms) { xvt::test::Advance(ms); }

bool Inked(XVT_IMAGE image, int top, int bottom) {
    short width = 0, height = 0;
    xvt_image_get_dimensions(image, &width, &height);
    // Rows run from top up to but not including bottom, cut to the image: -5 to 500 in an image
    // 100 high scans rows 0 to 99. The mask drops the high byte, so just the three colour bytes
    // decide whether a pixel is white.
    for (int y = std::max(0, top); y < std::min<int>(bottom, height); ++y)
        for (short x = 0; x < width; ++x)
            if ((xvt_image_get_pixel(image, PNT{static_cast<short>(y), x}) & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
}

bool GrabToPng(const CView* v, const std::string& path) {
    if (!v) return false;
    WINDOW w = v->GetXVTWindow();
    // Brings the window's drawing up to date before its pixels are read.
    xvt_dwin_update(w);
    if (v == v->GetWindow()) return xvt::test::GrabToPng(w, path);
    // A view inside a window is grabbed as its visible part only; the window itself is taken
    // whole.
    RCT r = v->GetClippedFrame().ToRCT();
    return xvt::test::GrabToPng(w, path, &r);
}

DrawRecord::DrawRecord(const CView* v) : view_(const_cast<CView*>(v)), win_(v->GetXVTWindow()) {
    // The recorder is given the address of ops_, so this object must stay in place until the
    // destructor stops the recording.
    xvt::test::StartRecording(win_, &ops_);
}

DrawRecord::~DrawRecord() { xvt::test::StopRecording(win_); }

const std::vector<xvt::test::DrawOp>& DrawRecord::Redraw() {
    // Clearing first leaves only the operations of this one draw. The returned reference is to the
    // member, so the next Redraw replaces its contents.
    ops_.clear();
    view_->DoDraw(MaxRect());
    return ops_;
}

std::vector<xvt::test::DrawOp> DrawRecord::OfKind(xvt::test::DrawOp::Kind k) const {
    std::vector<xvt::test::DrawOp> r;
    for (auto& op : ops_)
        if (op.kind == k) r.push_back(op);
    return r;
}

std::vector<std::string> DrawRecord::Texts() const {
    std::vector<std::string> r;
    for (auto& op : ops_)
        if (op.kind == xvt::test::DrawOp::Text) r.push_back(op.text);
    return r;
}

CRect LettersBox(const xvt::test::DrawOp& op) {
    const std::size_t first = op.text.find_first_not_of(' ');
    // Anything but a text, a text without a position and one made only of spaces all give an empty
    // box, which CutTexts skips.
    if (op.kind != xvt::test::DrawOp::Text || op.pts.empty() || first == std::string::npos) return CRect();
    const std::size_t last = op.text.find_last_not_of(' ');
    const CFont f(op.family.c_str(), op.style, op.size);
    int leading = 0, ascent = 0, descent = 0;
    f.GetMetrics(&leading, &ascent, &descent);
    // The box covers the letters without the spaces around them, with the recorded point as the
    // left end of the baseline. Take "  ab " at (10, 50), each character 6 wide, ascent 9, descent
    // 3: the left edge is 10 + 12 = 22, the right 22 + 12 = 34, the top 41 and the bottom 53.
    const float x = static_cast<float>(op.pts[0].h + f.GetTextWidth(op.text.substr(0, first).c_str()));
    const float y = op.pts[0].v;
    return CRect(x, y - static_cast<float>(ascent),
                 x + static_cast<float>(f.GetTextWidth(op.text.substr(first, last - first + 1).c_str())),
                 y + static_cast<float>(descent));
}

std::vector<std::string> CutTexts(const std::vector<xvt::test::DrawOp>& ops) {
    std::vector<std::string> cut;
    for (const auto& op : ops) {
        const CRect box = LettersBox(op);
        if (box.IsEmpty() || !op.clipped) continue;
        const CRect clip(op.clip.left, op.clip.top, op.clip.right, op.clip.bottom);
        // A box wholly inside the clip is unchanged by the intersection. One from 10 to 40 under a
        // clip ending at 30 shrinks to 10 to 30 and is reported.
        if (box.Intersect(clip) == box) continue;
        std::ostringstream s;
        s << '"' << op.text << "\" at " << box.left << ',' << box.top << ' ' << box.right << ',' << box.bottom
          << " cut by " << clip.left << ',' << clip.top << ' ' << clip.right << ',' << clip.bottom;
        cut.push_back(s.str());
    }
    return cut;
}

RCT ScreenRectOf(const CView* v) {
    RCT r{0, 0, 0, 0};
    if (!v) return r;
    const RCT win = xvt::test::ScreenRect(v->GetXVTWindow());
    CRect f = v->GetClippedFrame();
    // The clipped frame is relative to the window, so the window's screen position is added: 200
    // and 15.7 give 215.
    r.left = static_cast<short>(win.left + static_cast<int>(f.left));
    r.top = static_cast<short>(win.top + static_cast<int>(f.top));
    r.right = static_cast<short>(win.left + static_cast<int>(f.right));
    r.bottom = static_cast<short>(win.top + static_cast<int>(f.bottom));
    return r;
}

namespace {
std::vector<std::string> TextLines(const RWCString& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : std::string(text.data())) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The last line is added even when empty, so the result has at least one entry: "a\r\nb" gives
    // two lines, "a\n" gives "a" and an empty one.
    lines.push_back(line);
    return lines;
}

void CollectClipped(const CView* v, std::vector<std::string>& out) {
    // A hidden view ends the walk here, and its subviews are not looked at either.
    if (!v->IsShown()) return;
    if (auto* native = dynamic_cast<const CNativeView*>(v)) {
        std::string why = NativeTextClipping(native);
        if (!why.empty()) out.push_back(why);
    } else if (auto* text = dynamic_cast<const CText*>(v)) {
        // Measured against its own frame: a text that an enclosure cuts (a
        // list scrolled, a group moved out of sight) is not clipped by its
        // layout.
        if (v->GetClippedFrame().IsEmpty()) return;
        const CRect room = v->GetLocalFrame();
        const CFont& f = v->GetEnvironment()->GetFont();
        const auto lines = TextLines(text->GetText());
        int widest = 0;
        std::string widestLine;
        for (const std::string& l : lines) {
            const int w = f.GetTextWidth(l.c_str());
            // The comparison is strict, so when no line has any width widestLine stays empty and
            // the text counts as blank.
            if (w > widest) widest = w, widestLine = l;
        }
        const int high = f.GetLineHeight() * static_cast<int>(lines.size());
        const bool blank = widestLine.find_first_not_of(' ') == std::string::npos;
        // Half a pixel of overrun is allowed for fractional frames: a text 100 wide passes in 99.6
        // but 101 is reported in 100.
        if (!blank && (static_cast<float>(widest) > room.Width() + 0.5f || static_cast<float>(high) > room.Height() + 0.5f)) {
            std::ostringstream s;
            s << '"' << text->GetText().data() << "\": text " << widest << 'x' << high << " in " << room.Width() << 'x'
              << room.Height();
            out.push_back(s.str());
        }
    }
    // Not part of the chain above, so the subviews of a native or text view are walked too.
    if (auto* s = dynamic_cast<const CSubview*>(v))
        for (const CView* sub : s->GetSubviews()) CollectClipped(sub, out);
}
} // namespace

std::vector<std::string> ClippedTexts(const CView* root) {
    std::vector<std::string> out;
    if (!root) return out;
    if (auto* w = dynamic_cast<const CWindow*>(root)) {
        // Starts below the window, so whether the window itself is shown does not matter.
        for (const CView* v : w->GetSubviews()) CollectClipped(v, out);
    } else {
        CollectClipped(root, out);
    }
    return out;
}
} // namespace pp::test
