// Input from the window system itself (Qt events on the window's client
// area), not injected toolkit events.
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "xvt/xvt_qt.h"

#include "testsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

using pp::test::AppFixture;

namespace {
// Notes each command that gets as far as the document, then lets CDocument handle it as usual.
struct Recorder : CDocument {
    using CDocument::CDocument;
    std::vector<long> got;
    BOOLEAN DoCommand(long c, void* d) override {
        got.push_back(c);
        return CDocument::DoCommand(c, d);
    }
};

// Delivers one left-button event synchronously, so its effects can be checked on return. A release
// reports no button as still held, which is how Qt describes the state after the event.
void SendMouse(QWidget* w, QEvent::Type t, QPoint p) {
    QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST(QtInput, AClickOnTheClientAreaPressesTheButtonUnderIt) {
    AppFixture fx;
    auto* doc = new Recorder(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(10, 10, 210, 110), "Click");
    auto* b = new CButton(w, CRect(20, 20, 100, 44));
    b->SetCommand(4242);
    QWidget* canvas = xvt::qt::CanvasOf(w->GetXVTWindow());
    ASSERT_NE(canvas, nullptr);
    SendMouse(canvas, QEvent::MouseButtonPress, QPoint(30, 30));
    SendMouse(canvas, QEvent::MouseButtonRelease, QPoint(30, 30));
    // The first pair, at (30, 30), falls inside the button's (20, 20, 100, 44); this one misses
    // it, so the command must be counted once and not twice.
    SendMouse(canvas, QEvent::MouseButtonPress, QPoint(150, 80));
    SendMouse(canvas, QEvent::MouseButtonRelease, QPoint(150, 80));
    EXPECT_EQ(std::count(doc->got.begin(), doc->got.end(), 4242L), 1);
}

TEST(QtInput, KeysReachTheKeyFocusView) {
    struct Keys : CView {
        using CView::CView;
        std::vector<int> keys;
        BOOLEAN Key(int k, BOOLEAN, BOOLEAN) override {
            keys.push_back(k);
            return TRUE;
        }
    };
    AppFixture fx;
    auto* doc = new CDocument(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(10, 10, 210, 110), "Keys");
    auto* v = new Keys(w, CRect(0, 0, 10, 10));
    w->SetKeyFocus(v);
    QWidget* canvas = xvt::qt::CanvasOf(w->GetXVTWindow());
    // The letter is expected as 'a', which is the event's text, since Qt::Key_A is the code of the
    // capital. Escape and Left carry no text and must be mapped from their key codes.
    for (auto [key, text] : {std::pair{Qt::Key_A, QString("a")}, std::pair{Qt::Key_Return, QString("\r")},
                             std::pair{Qt::Key_Escape, QString()}, std::pair{Qt::Key_Left, QString()}}) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        // The events go to the window's canvas, not to the view; only the key focus set above
        // directs them to it.
        QApplication::sendEvent(canvas, &e);
    }
    EXPECT_EQ(v->keys, (std::vector<int>{'a', K_ENTER, K_ESC, K_LEFT}));
}

namespace {
struct KeyPanel : CSubview {
    using CSubview::CSubview;
    std::vector<int> keys;
    // Records the keys the edit field passes up and reports them as handled.
    BOOLEAN DoKey(int key, BOOLEAN, BOOLEAN) override {
        keys.push_back(key);
        return TRUE;
    }
};
} // namespace

TEST(QtInput, AnEditFieldCanHandItsArrowKeysToItsEnclosure) {
    AppFixture fx;
    auto* doc = new Recorder(fx.app(), 1);
    auto* w = new CWindow(doc, CRect(10, 10, 210, 110), "Keys");
    auto* panel = new KeyPanel(w, CRect(0, 0, 200, 100));
    auto* edit = new NEditControl(panel, CRect(10, 10, 150, 33), "12.5");
    // Keys are sent straight to the field's own widget, not to the window's canvas as in the tests
    // above.
    auto* widget = static_cast<QWidget*>(edit->GetNativeHandle());
    auto press = [&](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
    };
    press(Qt::Key_Down);
    EXPECT_TRUE(panel->keys.empty());   // the field keeps its keys
    edit->SetArrowKeysToEnclosure(TRUE);
    press(Qt::Key_Down);
    press(Qt::Key_Left);
    // A letter is not an arrow key, so it must be missing from the panel's list even with the
    // switch on.
    press(Qt::Key_A);
    EXPECT_EQ(panel->keys, (std::vector<int>{K_DOWN, K_LEFT}));
    w->Close();
    pp::test::Pump();
}
