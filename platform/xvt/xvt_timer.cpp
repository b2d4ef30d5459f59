// Timers, the virtual clock of tests, and the test hooks of the window system.
#include "xvt/xvt_qt.h"

#include <QApplication>
#include <QTimer>

#include <map>

using namespace xvt::qt;

// Keeps the timers in one map by id and lets either Qt timers or a virtual clock drive them; both
// ways end in Fire, which sends E_TIMER to the owning window. With the virtual clock on, no QTimer
// exists and time moves when Advance is called, directly or through AdvanceForPass. The rest
// serves tests: synthetic events go through the same Dispatch as timer events, and pictures are
// read back through Picture. The state is global, so settings such as the clock and the modal
// handler last until they are changed.
std::vector<xvt::test::DrawOp>* xvt::qt::gPixmapRecorder = nullptr;

std::vector<WINDOW> xvt_test_windows();

namespace {

struct Timer {
    WINDOW win = nullptr;
    long interval = 1;
    long long due = 0;       // virtual clock
    QTimer* qt = nullptr;    // real clock
};

std::map<long, Timer> gTimers;
long gNextTimer = 0;
bool gVirtual = false;
long long gNow = 0;
long gPerPass = 0;
xvt::test::ModalHandler gModal;
long gHelpTopic = 0;

void Fire(long id) {
    auto it = gTimers.find(id);
    if (it == gTimers.end()) return;
    WINDOW win = it->second.win;
    // The owner was destroyed, so the timer is dropped instead of firing again.
    if (!Get(win)) {
        xvt_timer_destroy(id);
        return;
    }
    EVENT ev;
    ev.type = E_TIMER;
    ev.timer_id = id;
    // Stays the last step: the handler may destroy this very timer, which leaves the iterator
    // invalid.
    Dispatch(win, ev);
}

void StartReal(long id, Timer& t) {
    EnsureApp();
    t.qt = new QTimer;
    t.qt->setInterval(static_cast<int>(t.interval));
    // The lambda holds the id and not the Timer, so Fire finds nothing once the entry is erased.
    // With the QTimer as context, the connection ends when it is deleted.
    QObject::connect(t.qt, &QTimer::timeout, t.qt, [id] { Fire(id); });
    t.qt->start();
}

} // namespace

long xvt_timer_create(WINDOW win, long interval_ms) {
    // Ids start at 1, so 0 can mean that no timer was made.
    if (!Get(win)) return 0;
    long id = ++gNextTimer;
    Timer t;
    t.win = win;
    // At least 1 ms: with an interval of 0, Advance would find the same timer due again and never
    // finish.
    t.interval = interval_ms < 1 ? 1 : interval_ms;
    t.due = gNow + t.interval;
    // StartReal must get the entry in the map, not the local copy, or the QTimer pointer would be
    // lost to xvt_timer_destroy.
    auto& slot = gTimers[id] = t;
    if (!gVirtual) StartReal(id, slot);
    return id;
}

void xvt_timer_destroy(long id) {
    auto it = gTimers.find(id);
    if (it == gTimers.end()) return;
    if (it->second.qt) {
        it->second.qt->stop();
        // Deleted later, since this can run inside the QTimer's own timeout signal.
        it->second.qt->deleteLater();
    }
    gTimers.erase(it);
}


namespace xvt::test {

void UseVirtualClock(bool on) {
    if (on == gVirtual) return;
    gVirtual = on;
    for (auto& [id, t] : gTimers) {
        if (on) {
            if (t.qt) {
                t.qt->stop();
                t.qt->deleteLater();
                t.qt = nullptr;
            }
            // A whole interval starts afresh; what had already passed on the real clock does not
            // count.
            t.due = gNow + t.interval;
        } else {
            StartReal(id, t);
        }
    }
}

bool VirtualClock() { return gVirtual; }
long long Now() { return gNow; }

// Fires one timer per round and searches the map anew each time, because a handler may create or
// destroy timers. From 0, Advance(25) fires a 10 ms timer at 10 and 20, ends at 25 and leaves it
// due at 30. A negative ms counts as 0.
void Advance(long ms) {
    long long target = gNow + (ms < 0 ? 0 : ms);
    for (;;) {
        long next = 0;
        long long due = 0;
        for (auto& [id, t] : gTimers) {
            // The strict comparison lets the lower id go first when two timers fall due together.
            if (t.due <= target && (next == 0 || t.due < due)) {
                next = id;
                due = t.due;
            }
        }
        if (!next) break;
        gNow = due;
        // The next due time is set before firing, as the handler may erase the entry.
        gTimers[next].due = due + gTimers[next].interval;
        Fire(next);
    }
    gNow = target;
}

void SetAdvancePerPass(long ms) { gPerPass = ms; }

void AdvanceForPass() {
    if (gVirtual && gPerPass > 0) Advance(gPerPass);
}

std::vector<TimerInfo> Timers() {
    std::vector<TimerInfo> r;
    for (auto& [id, t] : gTimers) r.push_back({id, t.win, t.interval});
    return r;
}

void SetModalHandler(ModalHandler h) { gModal = std::move(h); }
bool HasModalHandler() { return static_cast<bool>(gModal); }
ModalHandler CurrentModalHandler() { return gModal; }

void StartRecording(WINDOW win, std::vector<DrawOp>* into) {
    if (XvtWindow* w = Get(win)) w->recorder = into;
}

void StopRecording(WINDOW win) {
    if (XvtWindow* w = Get(win)) w->recorder = nullptr;
}

void RecordNewPixmaps(std::vector<DrawOp>* into) { gPixmapRecorder = into; }

void Mouse(WINDOW win, EVENT_TYPE type, int x, int y, short button, bool shift, bool control) {
    EVENT ev;
    ev.type = type;
    ev.where.h = static_cast<short>(x);
    ev.where.v = static_cast<short>(y);
    ev.button = button;
    ev.shift = shift;
    ev.control = control;
    WINDOW trapped = xvt_win_get_trapped();
    // While another window has trapped the pointer, it gets the event, with the point carried over
    // through screen co-ordinates into its own client area.
    if (trapped && trapped != win && Get(trapped)) {
        QWidget* from = CanvasOf(win);
        QWidget* to = CanvasOf(trapped);
        if (from && to) {
            QPoint g = to->mapFromGlobal(from->mapToGlobal(QPoint(x, y)));
            ev.where.h = static_cast<short>(g.x());
            ev.where.v = static_cast<short>(g.y());
        }
        win = trapped;
    }
    Dispatch(win, ev);
}

void Key(WINDOW win, int key, bool shift, bool control) {
    EVENT ev;
    ev.type = E_CHAR;
    ev.key = key;
    ev.shift = shift;
    ev.control = control;
    Dispatch(win, ev);
}

void MenuCommand(WINDOW win, long tag, bool shift, bool control) {
    EVENT ev;
    ev.type = E_COMMAND;
    ev.tag = tag;
    ev.shift = shift;
    ev.control = control;
    Dispatch(win, ev);
}

void CloseBox(WINDOW win) {
    EVENT ev;
    ev.type = E_CLOSE;
    Dispatch(win, ev);
}

bool GrabToPng(WINDOW win, const std::string& path, const RCT* r) {
    QImage img = Picture(win);
    // A whole desktop window is shown with its frame and title bar.
    if (!r) {
        if (XvtWindow* w = Get(win); w && w->in_desktop && w->top) img = w->top->grab().toImage();
    }
    if (img.isNull()) return false;
    if (r) img = img.copy(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
    return img.save(QString::fromStdString(path), "PNG");
}

COLOR PixelAt(WINDOW win, int x, int y) {
    QImage img = Picture(win);
    // A point outside the picture gives 0, the same value as black without a tag.
    if (img.isNull() || !img.valid(x, y)) return 0;
    return FromQColor(QColor(img.pixel(x, y)));
}

long LastHelpTopic() { return gHelpTopic; }
void SetLastHelpTopic(long t) { gHelpTopic = t; }

std::vector<WINDOW> Windows() { return xvt_test_windows(); }

void DestroyAllWindows() {
    // The list is a copy, so destroying windows does not disturb the loop. A window that an
    // earlier handler already destroyed is skipped by xvt_vobj_destroy.
    for (WINDOW w : xvt_test_windows()) xvt_vobj_destroy(w);
    xvt_win_release_pointer();
}

} // namespace xvt::test
