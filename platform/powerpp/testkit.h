// Helpers for testing windows headless: an application without its event
// loop, synthetic mouse, keys, menu commands, scripted modal windows, the
// virtual clock, pictures of windows and views, and records of a view's
// drawing calls.
#pragma once

#include "powerpp/application.h"
#include "powerpp/window.h"
#include "xvt/xvt_image.h"
#include "xvt/xvt_test.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CNativeView;

namespace pp::test {

// The application of one test: initialized (task window, menu bar 9001)
// but without its event loop; closes everything and deletes it at the end.
class AppFixture {
public:
    explicit AppFixture(CApplication* app = nullptr, int menubarId = 9001);
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;
    CApplication* app() const { return app_; }

private:
    CApplication* app_;
};

// Runs the pending events (posted calls, queued redraws, deferred deletes).
void Pump(int passes = 1);

// Mouse events at a point local to the view, delivered to its window as the
// window system would (hit testing, handlers, capture included).
void MouseDown(const CView* v, const CPoint& local, short button = 0, bool shift = false, bool control = false);
void MouseUp(const CView* v, const CPoint& local, short button = 0, bool shift = false, bool control = false);
void MouseMove(const CView* v, const CPoint& local, bool shift = false, bool control = false);
void MouseDouble(const CView* v, const CPoint& local, short button = 0, bool shift = false, bool control = false);
// Down and up at the view's centre (or the given local point).
void Click(const CView* v);
void Click(const CView* v, const CPoint& local);
void Key(CWindow* w, int key, bool shift = false, bool control = false);
void MenuCommand(CWindow* w, long tag, bool shift = false, bool control = false);
void CloseBox(CWindow* w);

// Scripted modal windows: each rule runs once, for the first modal window
// that matches it, inside the window's modal loop. A modal window that no
// rule matches is closed and counted.
class ModalScript {
public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    void When(std::function<bool(CWindow*)> match, std::function<void(CWindow*)> action);
    void WhenTitle(const std::string& title, std::function<void(CWindow*)> action);
    // Any modal window.
    void Next(std::function<void(CWindow*)> action);
    int Ran() const { return ran_; }
    int Unmatched() const { return unmatched_; }

private:
    struct Rule {
        std::function<bool(CWindow*)> match;
        std::function<void(CWindow*)> action;
        bool used = false;
    };
    std::vector<Rule> rules_;
    int ran_ = 0;
    int unmatched_ = 0;
};

// The virtual clock (on in tests): fires the timers that fall due.
void Advance(long ms);

// Pictures: the window, or the view's visible area, as a PNG file.
bool GrabToPng(const CView* v, const std::string& path);
// Whether any pixel of the image's rows top to bottom - 1 is not white
// (something was drawn there: a printed page's text, a footer).
bool Inked(XVT_IMAGE image, int top, int bottom);

// The drawing calls a view makes when it draws (its subviews included).
class DrawRecord {
public:
    explicit DrawRecord(const CView* v);
    ~DrawRecord();
    // Draws the view now and returns what it drew.
    const std::vector<xvt::test::DrawOp>& Redraw();
    // Records whatever is drawn on the view's window meanwhile.
    const std::vector<xvt::test::DrawOp>& Ops() const { return ops_; }
    std::vector<xvt::test::DrawOp> OfKind(xvt::test::DrawOp::Kind k) const;
    std::vector<std::string> Texts() const;
    void Clear() { ops_.clear(); }

private:
    CView* view_;
    WINDOW win_;
    std::vector<xvt::test::DrawOp> ops_;
};

// Where the letters of a recorded text lie (blanks around them left out),
// measured with the font it was drawn in: from its baseline point, the
// font's ascent up and descent down.
CRect LettersBox(const xvt::test::DrawOp& text);
// The recorded texts that their clip cuts, each named with where its
// letters lie.
std::vector<std::string> CutTexts(const std::vector<xvt::test::DrawOp>& ops);

// On a real display.
// The view's visible area in screen co-ordinates.
RCT ScreenRectOf(const CView* v);
// The texts of the shown views of the window or view that do not fit where they
// show, measured with their own fonts: drawn texts (each line within
// its frame, when any of it shows) and native controls (their text within the
// room their style leaves for it). Each entry names the text and the
// shortfall.
std::vector<std::string> ClippedTexts(const CView* root);
// One native control's clipped text ("" when it fits or has none).
std::string NativeTextClipping(const CNativeView* v);
// Where the native control's widget lies on the screen (a drop-down list:
// closed).
RCT NativeScreenRect(const CNativeView* v);
// Whether the native control's widget is shown on the display.
bool NativeShown(const CNativeView* v);
} // namespace pp::test
