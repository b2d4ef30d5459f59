// What a real display shows, for tests that run the windows on one (Qt's
// xcb platform on a virtual X server): the screen's own picture, the place
// of a window on it, and a wait until the shown windows are on it.
#include "xvt/xvt_qt.h"
#include "xvt/xvt_test.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

using namespace xvt::qt;

namespace xvt::test {

// Turns what the display and the windows show into plain pixel arrays that tests can compare. The
// grabbing functions get a QImage from the screen or from a window and pass it through FromImage,
// so their pixels share one format, 0xRRGGBB without alpha. ShownFraction joins the pieces: it
// takes the window's own picture, cuts its client area out of a screen grab and counts the equal
// pixels. A grab does not wait for painting, so SettleScreen belongs before it once windows were
// shown or changed.
std::uint32_t Screenshot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

// The rectangle is first cut to the picture, right and bottom being exclusive: in a picture 100
// wide, left -10 and right 30 give columns 0 to 29. Without any overlap the result is an empty 0 x
// 0 picture, which SavePng refuses.
Screenshot Screenshot::Crop(const RCT& r) const {
    Screenshot s;
    const int left = std::max<int>(0, r.left), top = std::max<int>(0, r.top);
    const int right = std::min<int>(width, r.right), bottom = std::min<int>(height, r.bottom);
    if (right <= left || bottom <= top) return s;
    s.width = right - left;
    s.height = bottom - top;
    s.pixels.reserve(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) s.pixels.push_back(At(x, y));
    return s;
}

bool Screenshot::SavePng(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    // The stored pixels have no alpha, so the loop sets the top byte back to 0xFF, as RGB32
    // expects.
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.setPixel(x, y, 0xFF000000u | At(x, y));
    return img.save(QString::fromStdString(path), "PNG");
}

namespace {
Screenshot FromImage(const QImage& source) {
    // The conversion makes each scan line an array of 32-bit QRgb values, which the cast in the
    // loop relies on.
    QImage img = source.convertToFormat(QImage::Format_RGB32);
    Screenshot s;
    s.width = img.width();
    s.height = img.height();
    s.pixels.reserve(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
    for (int y = 0; y < s.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < s.width; ++x) s.pixels.push_back(line[x] & 0xFFFFFFu);
    }
    return s;
}
} // namespace

bool OnRealDisplay() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void SettleScreen() {
    // Mapping, exposing and painting a window are round trips with the
    // server: run the events until every shown top-level window is exposed
    // and a few passes have found nothing more to paint.
    int quiet = 0;
    // Ends after three passes in a row with the visible windows exposed; one unexposed window sets
    // the count back to 0. After 500 rounds, at least 2.5 seconds of sleeping, it stops waiting
    // and does not tell the caller.
    for (int round = 0; round < 500 && quiet < 3; ++round) {
        QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::sendPostedEvents();
        bool exposed = true;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowHandle() && !w->windowHandle()->isExposed()) exposed = false;
        }
        quiet = exposed ? quiet + 1 : 0;
        QThread::msleep(5);
    }
    QApplication::processEvents(QEventLoop::AllEvents);
}

Screenshot GrabScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return FromImage(screen->grabWindow(0).toImage());
}

Screenshot OwnPicture(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w || !w->canvas) return {};
    return FromImage(Picture(win));
}

Screenshot DrawnPicture(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w || !w->canvas) return {};
    Picture(win);   // runs the queued drawing
    return FromImage(w->surface);
}

RCT ScreenRect(WINDOW win) {
    RCT r{0, 0, 0, 0};
    XvtWindow* w = Get(win);
    if (!w || !w->canvas) return r;
    const QPoint o = w->canvas->mapToGlobal(QPoint(0, 0));
    r.left = static_cast<short>(o.x());
    r.top = static_cast<short>(o.y());
    r.right = static_cast<short>(o.x() + w->canvas->width());
    r.bottom = static_cast<short>(o.y() + w->canvas->height());
    return r;
}

RCT FrameScreenRect(WINDOW win) {
    RCT r{0, 0, 0, 0};
    XvtWindow* w = Get(win);
    if (!w || !w->top) return r;
    const QRect g(w->top->mapToGlobal(QPoint(0, 0)), w->top->size());
    r.left = static_cast<short>(g.left());
    r.top = static_cast<short>(g.top());
    // Left plus width, because QRect::right() is one less than the exclusive edge an RCT holds.
    r.right = static_cast<short>(g.left() + g.width());
    r.bottom = static_cast<short>(g.top() + g.height());
    return r;
}

double ShownFraction(WINDOW win) {
    const Screenshot own = OwnPicture(win);
    const RCT r = ScreenRect(win);
    const Screenshot shown = GrabScreen().Crop(r);
    if (own.width == 0 || own.height == 0) return 0;
    long same = 0, all = 0;
    for (int y = 0; y < own.height; ++y) {
        for (int x = 0; x < own.width; ++x) {
            ++all;
            // Pixels beyond the cut-out count as different. With 5000 of 20000 pixels hidden under
            // other colours the share is 0.75.
            if (x < shown.width && y < shown.height && shown.At(x, y) == own.At(x, y)) ++same;
        }
    }
    return static_cast<double>(same) / static_cast<double>(all);
}

} // namespace xvt::test
