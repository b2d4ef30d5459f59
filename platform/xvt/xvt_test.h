// Hooks of the window system for headless tests: measured text that does not
// depend on the machine's fonts, a virtual clock that fires timers without
// waiting, scripted modal windows, a record of drawing calls, synthetic
// events and window pictures.
#pragma once

#include "xvt/xvt_seam.h"
#include "xvt/xvt_win.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xvt::test {

// Text widths and font metrics from a formula of the font size alone
// (character width (3 * size + 2) / 4, ascent size + size / 4, descent
// (size + 2) / 4, leading 0), so layouts are the same on every machine.
void SetFixedFontMetrics(bool on);
bool FixedFontMetrics();
// Real font metrics while it lives (for pictures meant to be looked at).
class RealFontMetrics {
public:
    RealFontMetrics() : was_(FixedFontMetrics()) { SetFixedFontMetrics(false); }
    ~RealFontMetrics() { SetFixedFontMetrics(was_); }
    RealFontMetrics(const RealFontMetrics&) = delete;
    RealFontMetrics& operator=(const RealFontMetrics&) = delete;

private:
    bool was_;
};

// The window records allocated now: the live windows, the screen and the
// destroyed ones whose widgets the event loop has not deleted yet.
long WindowRecords();

// The virtual clock: while on, timers never fire by themselves; Advance
// moves the clock and fires every timer that falls due, in time order.
void UseVirtualClock(bool on);
bool VirtualClock();
long long Now();
void Advance(long ms);
// Each pass of xvt_app_process_pending_events also advances the clock by ms
// (0: it does not), so code that waits in a loop of passes for a timer ends.
void SetAdvancePerPass(long ms);
// The timers that run: (id, window, interval).
struct TimerInfo {
    long id;
    WINDOW win;
    long interval;
};
std::vector<TimerInfo> Timers();

// Modal windows: the handler runs inside the modal loop right after the
// window is shown. Without a handler, a modal window in a test throws
// xvt::seam::UnansweredDialog before it is shown (it is destroyed first).
using ModalHandler = std::function<void(WINDOW)>;
void SetModalHandler(ModalHandler h);
bool HasModalHandler();

// Drawing record.
struct DrawOp {
    enum Kind { Line, Polyline, Polygon, Rect, RoundRect, Oval, Arc, Text, Image, Scroll } kind = Line;
    std::vector<PNT> pts;   // Line: from, to; Polyline/Polygon: the points
    RCT rect;               // Rect, RoundRect, Oval, Arc, Image (destination), Scroll
    std::string text;       // Text
    std::string family;     // Text: the font
    long size = 0;
    unsigned style = 0;
    CPEN pen;
    CBRUSH brush;
    int mode = M_COPY;
    COLOR fore = COLOR_BLACK;
    bool clipped = false;
    RCT clip;
};
// Records every drawing call on the window until stopped (one recorder per
// window; the calls are still carried out).
void StartRecording(WINDOW win, std::vector<DrawOp>* into);
void StopRecording(WINDOW win);
// Records the drawing calls on every pixmap made from now on, such as the
// pictures a view draws itself on (null: new pixmaps record nothing).
void RecordNewPixmaps(std::vector<DrawOp>* into);

// Synthetic input, delivered as the window system would deliver it.
void Mouse(WINDOW win, EVENT_TYPE type, int x, int y, short button = 0, bool shift = false,
           bool control = false);
void Key(WINDOW win, int key, bool shift = false, bool control = false);
void MenuCommand(WINDOW win, long tag, bool shift = false, bool control = false);
void CloseBox(WINDOW win);   // the user pressed the window's close box

// Pictures: the window (or the part r of it) with its controls, as PNG; a
// whole desktop window with its frame and title bar.
bool GrabToPng(WINDOW win, const std::string& path, const RCT* r = nullptr);
// The colour of one pixel of what the window shows (controls included).
COLOR PixelAt(WINDOW win, int x, int y);

// Drops the attribute values set with xvt_vobj_set_attr (the screen's size
// a test fixed), so the window system answers again.
void ClearAttrOverrides();

// What the window system was asked to do, for assertions.
long LastHelpTopic();
// Every window that exists, in creation order (task and screen excluded).
std::vector<WINDOW> Windows();
// Destroys every window but the task window (between tests).
void DestroyAllWindows();

// On a real display (Qt's xcb platform, for the tests that look at the
// screen).
bool OnRealDisplay();
// Runs the events until every shown top-level window is mapped, exposed and
// painted on the display.
void SettleScreen();
// A picture as 0xRRGGBB pixels, row by row.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const;   // 0 outside
    Screenshot Crop(const RCT& r) const;
    bool SavePng(const std::string& path) const;
};
// What the display shows now, every program's windows included.
Screenshot GrabScreen();
// What the window itself draws (its controls included), as it shows when
// nothing covers it.
Screenshot OwnPicture(WINDOW win);
// What the window's drawing made of its client area, without its controls.
Screenshot DrawnPicture(WINDOW win);
// The window's client area, and its whole frame, in screen co-ordinates.
RCT ScreenRect(WINDOW win);
RCT FrameScreenRect(WINDOW win);
// The share of the window's client area whose pixels on the display are
// the window's own (1: nothing covers it).
double ShownFraction(WINDOW win);
} // namespace xvt::test
