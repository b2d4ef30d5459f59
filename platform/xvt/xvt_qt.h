// Private to the platform's .cpp files: how toolkit windows sit on Qt.
// Never include this from a header that system code includes.
#pragma once

#include "xvt/xvt_image.h"
#include "xvt/xvt_test.h"
#include "xvt/xvt_win.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QEventLoop;

struct XvtFont {
    std::string family = "system";
    unsigned style = 0;
    long size = 9;
};

namespace xvt::qt {
class Canvas;
}

// One toolkit window. The client area is a Canvas widget that shows the
// window's surface (everything drawn on the window) with the native
// controls as its child widgets; the frame around it is a desktop
// sub-window (inside the task window), a top-level widget, or, for the task
// window, the main window with its menu bar.
struct XvtWindow {
    WIN_TYPE type = W_DOC;
    long attrs = 0;
    EVENT_MASK mask = EM_ALL;
    xvt::EventHandler* handler = nullptr;
    long data = 0;
    WINDOW parent = nullptr;
    std::string title;
    MENU_TREE menu;
    bool in_desktop = false;           // a sub-window of the task window's desktop
    QPointer<QWidget> top;             // the frame widget
    QPointer<xvt::qt::Canvas> canvas;  // the client area
    QImage surface;
    COLOR background = COLOR_WHITE;
    DRAW_CTOOLS tools;
    XvtFont font;
    bool clipped = false;
    RCT clip;
    PNT pos;
    QRegion invalid;
    bool update_queued = false;
    bool repaint_asked = false;        // the canvas was asked to show the surface again (cleared when it paints)
    CURSOR cursor = CURSOR_ARROW;
    bool alive = true;
    QEventLoop* modal_loop = nullptr;
    std::vector<xvt::test::DrawOp>* recorder = nullptr;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<QPainter> print_painter;   // a print window draws on the printer's pages
    QSize print_size;                          // a print window's page
    double print_sx = 1, print_sy = 1;         // a print window: its device's pixels per screen pixel (text measures)
    double draw_sx = 1, draw_sy = 1;           // a pixmap drawn reduced or enlarged: its pixels per drawn one
    long seq = 0;                      // creation order
    bool pixmap = false;               // an offscreen pixmap: a surface without widgets
    std::uintptr_t handle = 0;         // what WINDOW holds: never given twice
    XvtWindow();
    ~XvtWindow();
    XvtWindow(const XvtWindow&) = delete;
    XvtWindow& operator=(const XvtWindow&) = delete;
};

namespace xvt::qt {

// The client area of a window: shows the surface and turns Qt's input into
// toolkit events.
class Canvas : public QWidget {
public:
    Canvas(XvtWindow* w, QWidget* parent);
    XvtWindow* win() const { return w_; }
    // Hands a pending invalid area to the owner as E_UPDATE.
    void RunUpdate();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void mouse(EVENT_TYPE t, QMouseEvent* e);
    XvtWindow* w_;
};

// Creates the Qt application when there is none yet.
void EnsureApp();
// Where new pixmaps record their drawing (null: they do not).
extern std::vector<xvt::test::DrawOp>* gPixmapRecorder;
XvtWindow* Get(WINDOW win);             // null for a destroyed or unknown window
QWidget* CanvasOf(WINDOW win);          // the parent of native controls
QWidget* TopOf(WINDOW win);
QFont ToQFont(const XvtFont& f);
QColor ToQColor(COLOR c);
COLOR FromQColor(const QColor& c);
// Finishes drawing on the window's surface (before it is read).
void EndPainting(XvtWindow* w);
// The window's picture: its surface with its native controls.
QImage Picture(WINDOW win);
void Dispatch(WINDOW win, const EVENT& ev);
// An RGB toolkit image holding a copy of the picture.
XVT_IMAGE ImageOf(const QImage& picture);

} // namespace xvt::qt
