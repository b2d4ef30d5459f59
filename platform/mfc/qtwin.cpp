// Windows, dialogs, data exchange and controls of the class framework on
// Qt Widgets.
#include "mfc/controls.h"
#include "mfc/dc.h"
#include "mfc/qtbridge.h"
#include "mfc/chart.h"
#include "mfc/grid.h"
#include "mfc/seam.h"
#include "mfc/testkit.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace mfc {

namespace {

// Text crosses to Qt as Latin-1, one byte to one character. A null pointer becomes an empty
// string, which is why the setters below need no null check of their own.
QString toQt(const char* s) { return QString::fromLatin1(s ? s : ""); }
// Goes back to Latin-1, so a character that has no Latin-1 code does not survive the trip from the
// widget to a CString.
CString fromQt(const QString& s) { return CString(s.toLatin1().toStdString()); }

// Maps a widget to the object that answers for it. Bind fills it, FromHandle reads it, and the
// entry must be gone before the object is: DestroyWindow, the CWnd destructor and the destroyed
// handler of Bind take it out. A widget with several objects still has one entry here.
std::unordered_map<QWidget*, CWnd*>& windows() {
    static std::unordered_map<QWidget*, CWnd*> m;
    return m;
}

// First in, first out: test::QueueModal appends and TakeModalScript takes from the front, so
// scripts must be queued in the order in which the dialogs will open.
std::deque<std::function<void(CWnd&)>>& modalScripts() {
    static std::deque<std::function<void(CWnd&)>> q;
    return q;
}

// QApplication keeps a reference to the count and uses the argument array as long as it lives, so
// these have static storage and cannot be locals of EnsureApplication.
int qtArgc = 1;
char qtArg0[] = "kestrane-mfc";
char* qtArgv[] = {qtArg0, nullptr};

bool startsWithNoCase(const QString& entry, const QString& text) { return entry.startsWith(text, Qt::CaseInsensitive); }

// The dialog widget: Enter and Escape, the close box and size changes reach
// the owner as messages.
class DialogWidget : public QDialog {
public:
    DialogWidget(CWnd* owner, QWidget* parent, bool child) : QDialog(parent, child ? Qt::Widget : Qt::Dialog), owner_(owner) {}
    // The base class is deliberately not called: it would close the dialog at once. The owner gets
    // IDCANCEL as a command instead, and the dialog closes when that leads to EndDialog. A handler
    // that does nothing therefore keeps it open.
    void reject() override {
        if (owner_) owner_->SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
    void accept() override {
        if (owner_) owner_->SendMessage(WM_COMMAND, IDOK, 0);
    }
    // Cuts the way back to the owner. Hiding and deleting the widget can still raise events, and
    // after this they no longer send messages to an object that is being torn down.
    void detach() { owner_ = nullptr; }
    // A move alone (the window system placing the dialog) drags no edge.
    void moveEvent(QMoveEvent* e) override {
        // When the size is unchanged, the remembered place follows the move, so a later resize is
        // compared with the new place. Without it, a dialog moved from x 0 to x 100 and then
        // widened at its right edge would be reported as dragged at the left. When the size
        // differs too, last_ is left alone for resizeEvent to compare.
        QDialog::moveEvent(e);
        if (last_.isValid() && last_.size() == size()) last_ = geometry();
    }
    // Finds the dragged edge by comparing the new geometry with last_, then sends WM_SIZING and
    // after it WM_SIZE. The first resize has no valid last_ to compare with, so it sends WM_SIZE
    // alone.
    void resizeEvent(QResizeEvent* e) override {
        QDialog::resizeEvent(e);
        if (!owner_) return;
        const QRect now = geometry();
        if (last_.isValid() && last_ != now) {
            // The edge that moved: left or right, top or bottom.
            const bool left = now.left() != last_.left(), top = now.top() != last_.top();
            // A size change says which axis was dragged, a changed left or top says which end of
            // it. From x 100, width 300 to x 80, width 320, both left and width differ, which
            // gives WMSZ_LEFT; had x stayed at 100, it would be WMSZ_RIGHT.
            const bool width = now.width() != last_.width(), height = now.height() != last_.height();
            UINT side = 0;
            if (width && height) side = top ? (left ? WMSZ_TOPLEFT : WMSZ_TOPRIGHT) : (left ? WMSZ_BOTTOMLEFT : WMSZ_BOTTOMRIGHT);
            else if (width) side = left ? WMSZ_LEFT : WMSZ_RIGHT;
            else if (height) side = top ? WMSZ_TOP : WMSZ_BOTTOM;
            // QRect::right() and bottom() name the last pixel inside, while a RECT ends one past
            // it. With left 80 and width 320, right() is 399 and the RECT gets 400.
            RECT r{now.left(), now.top(), now.right() + 1, now.bottom() + 1};
            if (side) owner_->SendMessage(WM_SIZING, side, reinterpret_cast<LPARAM>(&r));
        }
        // Stored before WM_SIZE goes out, so that a resize made by the owner's handler is compared
        // with this geometry and not with the one before it.
        last_ = now;
        owner_->SendMessage(WM_SIZE, SIZE_RESTORED, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(width()), static_cast<WORD>(height()))));
    }

private:
    CWnd* owner_;
    QRect last_;
};

// A child pane or property page: a plain widget inside its parent whose
// size changes reach the owner.
class PaneWidget : public QWidget {
public:
    PaneWidget(CWnd* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}
    void detach() { owner_ = nullptr; }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (owner_)
            owner_->SendMessage(WM_SIZE, SIZE_RESTORED,
                                static_cast<LPARAM>(MAKELONG(static_cast<WORD>(width()), static_cast<WORD>(height()))));
    }

private:
    CWnd* owner_;
};

// An owner-drawn button: its parent draws it (WM_DRAWITEM) whenever it is
// painted.
class OwnerDrawButton : public QPushButton {
public:
    OwnerDrawButton(CWnd* control, QWidget* parent) : QPushButton(parent), control_(control) {}
    // QPushButton's own painting is not called, so what appears is just what the parent draws
    // while handling WM_DRAWITEM. A button without a parent object draws nothing. The painter
    // lives for this call alone, and so does the CDC handed out in the item.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        CDC dc;
        dc.AttachPainter(&painter);
        DRAWITEMSTRUCT item;
        item.CtlID = static_cast<UINT>(control_->GetDlgCtrlID());
        // The bits add up: a pressed button that has the focus gives 0x11, a disabled one without
        // it 0x4.
        item.itemState = (isDown() ? 0x1u : 0u) | (isEnabled() ? 0u : 0x4u) | (hasFocus() ? 0x10u : 0u);
        item.hwndItem = control_->m_hWnd;
        item.pDC = &dc;
        item.rcItem = RECT{0, 0, width(), height()};
        if (control_->GetParent())
            control_->GetParent()->SendMessage(WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        // The CDC lets go of the painter while the painter still exists; both end with this
        // function.
        dc.AttachPainter(nullptr);
    }

private:
    CWnd* control_;
};

// Uses dynamic_cast because the two classes carry no Q_OBJECT macro, which qobject_cast depends
// on. Other widgets, and null, pass through untouched.
void detachWidget(QWidget* w) {
    if (auto* d = dynamic_cast<DialogWidget*>(w)) d->detach();
    if (auto* p = dynamic_cast<PaneWidget*>(w)) p->detach();
}

// Packs the control's id into the low word and the notification code into the high word, the
// layout that CWnd::OnCommand takes apart again. The send is direct: the parent's handler has run
// by the time this returns. A control without a parent notifies nobody.
void notify(CWnd* control, UINT code) {
    if (!control || !control->GetParent()) return;
    control->GetParent()->SendMessage(WM_COMMAND, MAKELONG(static_cast<WORD>(control->GetDlgCtrlID()), static_cast<WORD>(code)),
                                      reinterpret_cast<LPARAM>(control->m_hWnd));
}

// The caller sets hdr.code; the sender fields are filled here. Passing the header's own address
// lets a handler reach the larger structure it begins, as with the NMUPDOWN of a spin button. The
// handler's result comes back, and 0 stands for no parent or no handler.
LRESULT notifyWith(CWnd* control, NMHDR& hdr) {
    if (!control || !control->GetParent()) return 0;
    hdr.hwndFrom = control->m_hWnd;
    hdr.idFrom = static_cast<UINT_PTR>(control->GetDlgCtrlID());
    return control->GetParent()->SendMessage(WM_NOTIFY, static_cast<WPARAM>(control->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&hdr));
}

// Focus changes of edits: EN_SETFOCUS and EN_KILLFOCUS.
class FocusFilter : public QObject {
public:
    // The filter is made a child of the object given as owner, here the watched widget, and so is
    // deleted along with it.
    FocusFilter(CWnd* control, UINT in, UINT out, QObject* owner) : QObject(owner), control_(control), in_(in), out_(out) {}
    // Only listens: the base class's answer lets the event go on to the widget. Returning true
    // would swallow the focus change and the edit would not show its cursor.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) notify(control_, in_);
        else if (e->type() == QEvent::FocusOut) notify(control_, out_);
        return QObject::eventFilter(o, e);
    }

private:
    CWnd* control_;
    UINT in_, out_;
};

// Null when the object has no window or its widget is of another kind. The control methods rest on
// this: a CButton that stands for a group box gets null for QAbstractButton, so GetCheck answers
// unchecked and SetCheck does nothing.
template <class T> T* widget(const CWnd* w) { return w && w->m_hWnd ? qobject_cast<T*>(qt::WidgetOf(w->m_hWnd)) : nullptr; }

// The entry of a sorted list that a new text goes before (ignoring case).
int sortedIndex(const QStringList& entries, const QString& text) {
    // Equal texts are passed over, so a duplicate goes behind those already there. In "apple",
    // "Pear" the text "banana" gets index 1 and "pear" gets 2. The result can equal the size,
    // meaning at the end. The entries must already be in this order.
    int i = 0;
    while (i < entries.size() && QString::compare(entries[i], text, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}

} // namespace

// --- the bridge -------------------------------------------------------------------

namespace qt {

void EnsureApplication() {
    // Creates the application just when there is none yet, so repeated calls are harmless. Nothing
    // here deletes it; it stays until the process ends.
    if (!QApplication::instance()) new QApplication(qtArgc, qtArgv);
}

// The latest object bound to a widget becomes its entry in the map; AttachWindow relies on that
// and puts the first one back afterwards.
void Bind(CWnd* object, QWidget* widget) {
    object->m_hWnd = HandleOf(widget);
    windows()[widget] = object;
    // Covers a widget that Qt deletes by itself, for example along with its parent. By then it is
    // no longer a full QWidget, so the pointer serves merely as a key. When DestroyWindow or the
    // destructor has already removed the entry, there is nothing left to do.
    QObject::connect(widget, &QObject::destroyed, [widget]() {
        auto it = windows().find(widget);
        if (it != windows().end()) {
            // The handle is cleared only if the object still refers to this widget; it may have
            // been bound to another since. Further objects attached to the same widget are not
            // reached here, DestroyWindow clears those.
            if (it->second->m_hWnd == HandleOf(widget)) it->second->m_hWnd = nullptr;
            windows().erase(it);
        }
    });
}

// A child becomes a pane without a frame, for which the modal flag has no meaning; otherwise the
// result is a QDialog, the kind ExecModal and EndModal work on.
QWidget* MakeDialogWidget(CWnd* owner, QWidget* parent, bool child, bool modal) {
    EnsureApplication();
    if (child) return new PaneWidget(owner, parent);
    auto* d = new DialogWidget(owner, parent, false);
    d->setModal(modal);
    return d;
}

// The script leaves the queue before it runs. A script that opens a second modal dialog therefore
// finds the next script at the front, not itself.
std::function<void(CWnd&)> TakeModalScript() {
    if (modalScripts().empty()) return {};
    auto s = std::move(modalScripts().front());
    modalScripts().pop_front();
    return s;
}

// Blocks in a nested event loop until done() is called. A widget that is no QDialog, or null,
// counts as cancelled.
int ExecModal(QWidget* dialog) {
    auto* d = qobject_cast<QDialog*>(dialog);
    return d ? d->exec() : IDCANCEL;
}

// Calls done() directly, since accept() and reject() of DialogWidget send a command to the owner
// rather than close the dialog.
void EndModal(QWidget* dialog, int result) {
    if (auto* d = qobject_cast<QDialog*>(dialog)) d->done(result);
}

// An empty or null face and a point size of 0 or less leave the application font's value in place.
// Dialog templates are measured in these units, so the same face and size must go to ApplyFont or
// the texts will not fit their controls.
void BaseUnits(const char* face, int pointSize, int& unitX, int& unitY) {
    EnsureApplication();
    QFont f = QApplication::font();
    if (face && *face) f.setFamily(toQt(face));
    if (pointSize > 0) f.setPointSize(pointSize);
    const QFontMetrics m(f);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The advance of the 52 letters divided by 26 is twice the average width; adding 1 and halving
    // rounds it to the nearest pixel. An advance of 364 gives 14 and then 7, one of 390 gives 15
    // and then 8. The lower bound of 1 keeps controls from collapsing to nothing.
    unitX = std::max(1, (m.horizontalAdvance(letters) / 26 + 1) / 2);
    unitY = std::max(1, m.height());
}

void ApplyFont(QWidget* w, const char* face, int pointSize) {
    QFont f = w->font();
    if (face && *face) f.setFamily(toQt(face));
    if (pointSize > 0) f.setPointSize(pointSize);
    w->setFont(f);
}

} // namespace qt

// --- message maps -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The entry with message 0 ends the table, and the map without a base ends the chain that
    // DispatchMessageMap walks.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

// Searches the maps from the object's own class up through its bases and stops at the first match,
// so an entry in a derived class hides the same one in a base. TRUE means that a handler ran,
// whatever it returned; without a match the result is left as it was.
BOOL CCmdTarget::DispatchMessageMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->entries; e->message; ++e) {
            if (e->message != message) continue;
            // Code and id narrow the match for commands and notifications alone, and both must be
            // equal. For other messages the message number is enough, and callers pass 0 for the
            // two.
            if ((message == WM_COMMAND || message == WM_NOTIFY) && (e->code != code || e->id != id)) continue;
            const LRESULT r = e->handler(this, wParam, lParam);
            if (result) *result = r;
            return TRUE;
        }
    }
    return FALSE;
}

// --- templates --------------------------------------------------------------------

namespace {
struct TemplateEntry {
    HINSTANCE module;
    const DialogTemplate* t;
};
// Built on first use, so a registration constructed during static initialization finds it ready
// whatever the order of the source files, and a static registration is destroyed before the table
// is.
std::vector<TemplateEntry>& templates() {
    static std::vector<TemplateEntry> v;
    return v;
}
} // namespace

DialogTemplateRegistration::DialogTemplateRegistration(const DialogTemplate* t) : template_(t) {
    templates().push_back({ModuleOf(t), t});
}

// Removes by the template's address, not by its id, so another module's template with the same id
// stays registered.
DialogTemplateRegistration::~DialogTemplateRegistration() {
    auto& v = templates();
    v.erase(std::remove_if(v.begin(), v.end(), [this](const TemplateEntry& e) { return e.t == template_; }), v.end());
}

// The search order of the modules is the outer loop and decides between equal ids: a module
// earlier in the chain wins even if its template was registered later. Within one module the first
// registered wins.
const DialogTemplate* FindDialogTemplate(UINT id) {
    for (HINSTANCE m : ResourceSearchOrder())
        for (const TemplateEntry& e : templates())
            if (e.module == m && e.t->id == id) return e.t;
    // A template of a module outside the chain is still found last.
    for (const TemplateEntry& e : templates())
        if (e.t->id == id) return e.t;
    return nullptr;
}

// --- windows -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// The map entry goes first, so that deleting the widget finds no object to update. A window
// without a parent object is detached and then deleted, because events raised on the way must not
// reach an object whose derived part is already gone.
CWnd::~CWnd() {
    if (m_hWnd) {
        QWidget* w = qt::WidgetOf(m_hWnd);
        windows().erase(w);
        // Controls belong to their dialog's widget; a window of its own goes.
        if (w && !m_pParentWnd) {
            detachWidget(w);
            delete w;
        }
        m_hWnd = nullptr;
    }
}

// Null for a handle that no object is bound to. For a control with members attached to it the
// answer is the object made from the template.
CWnd* CWnd::FromHandle(HWND h) {
    auto it = windows().find(qt::WidgetOf(h));
    return it == windows().end() ? nullptr : it->second;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

// Delivery waits until the event loop runs next. The widget is the context of the queued call and
// is checked again on arrival, so a message to a window destroyed in the meantime is dropped.
// FALSE means there was no window to post to.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    QPointer<QObject> alive = m_hWnd ? qt::WidgetOf(m_hWnd) : nullptr;
    if (!alive) return FALSE;
    QMetaObject::invokeMethod(
        alive.data(),
        [alive, this, message, wParam, lParam]() {
            if (alive) SendMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return TRUE;
}

// Commands go through OnCommand and notifications through OnNotify, both of which look in the
// message maps; other messages are looked up directly. What no entry takes ends in DefWindowProc.
// A handled command answers 0, while a notification answers with its handler's result, which the
// spin buttons read as a veto.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) return 0;
        return DefWindowProc(message, wParam, lParam);
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r)) return r;
        return DefWindowProc(message, wParam, lParam);
    }
    LRESULT r = 0;
    if (DispatchMessageMap(message, 0, 0, wParam, lParam, &r)) return r;
    return DefWindowProc(message, wParam, lParam);
}

// Unpacks what the widgets packed and calls the matching virtual method. A map entry for WM_SIZE
// thus comes before OnSize, and OnSize runs only if there is no such entry or the handler passes
// the message on. A size of 640 by 480 travels as 640 in the low word and 480 in the high one.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<UINT_PTR>(lParam)), HIWORD(static_cast<UINT_PTR>(lParam))); break;
    case WM_SIZING: OnSizing(static_cast<UINT>(wParam), reinterpret_cast<LPRECT>(lParam)); break;
    case WM_DRAWITEM: OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    default: break;
    }
    return 0;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    LRESULT r = 0;
    return DispatchMessageMap(WM_COMMAND, HIWORD(wParam), LOWORD(wParam), wParam, 0, &r);
}

// The id is read from the header, not from wParam, so whoever sends WM_NOTIFY must fill idFrom as
// notifyWith does. A null header counts as not handled.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!hdr) return FALSE;
    return DispatchMessageMap(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom), 0, lParam, result);
}

void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnSizing(UINT, LPRECT) {}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {}

// Looks among this window's direct controls alone. Those with the id IDC_STATIC cannot be found
// this way.
CWnd* CWnd::GetDlgItem(int id) const {
    auto it = children_.find(id);
    return it == children_.end() ? nullptr : it->second;
}

// Takes ownership. Of several controls with the same id the first stays the one GetDlgItem finds;
// the others, like those with IDC_STATIC, are kept alive in owned_ without an index entry. The raw
// pointer has to be read before the move.
void CWnd::AdoptChild(int id, std::unique_ptr<CWnd> child) {
    child->m_pParentWnd = this;
    child->m_nID = id;
    if (id != IDC_STATIC && !children_.count(id)) children_[id] = child.get();
    owned_.push_back(std::move(child));
}

// The kind of widget decides what its text is; a dialog or pane falls through to the window title.
// Setting an edit's text to something new raises EN_CHANGE just as typing does, so a handler that
// sets its own control's text must expect to be entered again.
void CWnd::SetWindowText(const char* text) {
    QWidget* w = m_hWnd ? qt::WidgetOf(m_hWnd) : nullptr;
    if (!w) return;
    const QString t = toQt(text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(t);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A drop-down list without an edit ignores the text; its entry is chosen with SetCurSel or
        // SelectString.
        if (c->isEditable()) c->setEditText(t);
    } else w->setWindowTitle(t);
}

void CWnd::GetWindowText(CString& text) const { text = GetWindowText(); }

CString CWnd::GetWindowText() const {
    QWidget* w = m_hWnd ? qt::WidgetOf(m_hWnd) : nullptr;
    if (!w) return CString();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return fromQt(e->text());
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return fromQt(p->toPlainText());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return fromQt(b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) return fromQt(l->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return fromQt(g->title());
    if (auto* c = qobject_cast<QComboBox*>(w)) return fromQt(c->currentIndex() < 0 && !c->isEditable() ? QString() : c->currentText());
    return fromQt(w->windowTitle());
}

int CWnd::GetWindowTextLength() const { return GetWindowText().GetLength(); }

void CWnd::SetDlgItemText(int id, const char* text) {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

UINT CWnd::GetDlgItemText(int id, CString& text) const {
    CWnd* c = GetDlgItem(id);
    text = c ? c->GetWindowText() : CString();
    return static_cast<UINT>(text.GetLength());
}

// The flag decides how the same 32 bits are written: 4294967295 appears as "-1" when signed and as
// "4294967295" when not.
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    CString s;
    if (isSigned) s.Format("%d", static_cast<int>(value));
    else s.Format("%u", value);
    SetDlgItemText(id, s);
}

// Text that is no integer and a true 0 both return 0; just the translated flag tells them apart. A
// negative entry comes back as its unsigned bit pattern, so "-5" gives 4294967291, and the caller
// casts to int.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL) const {
    CString s;
    GetDlgItemText(id, s);
    int v = 0;
    const bool ok = ParseInt(s, v);
    if (translated) *translated = ok;
    return ok ? static_cast<UINT>(v) : 0;
}

void CWnd::CheckDlgButton(int id, UINT check) {
    if (auto* b = dynamic_cast<CButton*>(GetDlgItem(id))) b->SetCheck(static_cast<int>(check));
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    auto* b = dynamic_cast<CButton*>(GetDlgItem(id));
    return b ? static_cast<UINT>(b->GetCheck()) : 0;
}

// Relies on consecutive ids from first to last. Ids in between that are missing or no buttons are
// skipped by CheckDlgButton, and no click is reported for the changes.
void CWnd::CheckRadioButton(int first, int last, int check) {
    for (int id = first; id <= last; ++id) CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

int CWnd::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id)) return id;
    return 0;
}

// Returns whether the window was disabled before, not whether the call worked. A control inside a
// disabled parent counts as disabled too, since Qt's isEnabled takes the parents into account.
BOOL CWnd::EnableWindow(BOOL enable) {
    QWidget* w = m_hWnd ? qt::WidgetOf(m_hWnd) : nullptr;
    if (!w) return FALSE;
    const bool was = !w->isEnabled();
    w->setEnabled(enable != FALSE);
    return was;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && qt::WidgetOf(m_hWnd)->isEnabled(); }

// Returns whether the window was visible before. Commands other than SW_HIDE simply show it; none
// of them changes its size or state here.
BOOL CWnd::ShowWindow(int command) {
    QWidget* w = m_hWnd ? qt::WidgetOf(m_hWnd) : nullptr;
    if (!w) return FALSE;
    const bool was = w->isVisible();
    w->setVisible(command != SW_HIDE);
    return was;
}

BOOL CWnd::IsWindowVisible() const { return m_hWnd && qt::WidgetOf(m_hWnd)->isVisible(); }

namespace {
// Takes the widget out of the layout (or a layout nested in it) that places
// it; true when one did.
bool takeOutOfLayout(QLayout* layout, QWidget* w) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) {
            // takeAt hands over the layout's item and deleting it frees just that; the widget
            // itself stays a child of its parent.
            delete layout->takeAt(i);
            return true;
        }
        if (item->layout() && takeOutOfLayout(item->layout(), w)) return true;
    }
    return false;
}
} // namespace

// A child is placed in its parent's coordinates, a window of its own on the screen. Negative sizes
// are raised to 0, which handlers reach easily when they subtract margins from a small window.
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
    if (!m_hWnd) return;
    QWidget* w = qt::WidgetOf(m_hWnd);
    // A child placed by a layout is placed where it is put from now on.
    if (!w->isWindow() && w->parentWidget()) takeOutOfLayout(w->parentWidget()->layout(), w);
    w->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
}

// In screen coordinates, with right and bottom one past the window: a 300 by 200 window at (100,
// 50) gives {100, 50, 400, 250}. Without a window the result is all zeros, so callers do not read
// stale values.
void CWnd::GetWindowRect(LPRECT r) const {
    if (!r) return;
    *r = RECT{};
    if (!m_hWnd) return;
    QWidget* w = qt::WidgetOf(m_hWnd);
    // A window's place is where MoveWindow puts it; a child's is mapped.
    const QPoint at = w->isWindow() ? w->geometry().topLeft() : w->mapToGlobal(QPoint(0, 0));
    *r = RECT{at.x(), at.y(), at.x() + w->width(), at.y() + w->height()};
}

void CWnd::GetClientRect(LPRECT r) const {
    if (!r) return;
    *r = RECT{};
    if (m_hWnd) *r = RECT{0, 0, qt::WidgetOf(m_hWnd)->width(), qt::WidgetOf(m_hWnd)->height()};
}

// Maps the top left corner and shifts both corners by the same amount, which keeps the size. With
// the client area at (100, 50), {110, 60, 210, 160} maps its corner to (10, 10), the shift is -100
// and -50, and the result is {10, 10, 110, 110}.
void CWnd::ScreenToClient(LPRECT r) const {
    if (!r || !m_hWnd) return;
    const QPoint at = qt::WidgetOf(m_hWnd)->mapFromGlobal(QPoint(r->left, r->top));
    const LONG dx = at.x() - r->left, dy = at.y() - r->top;
    *r = RECT{r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
}

void CWnd::ClientToScreen(LPRECT r) const {
    if (!r || !m_hWnd) return;
    const QPoint at = qt::WidgetOf(m_hWnd)->mapToGlobal(QPoint(r->left, r->top));
    const LONG dx = at.x() - r->left, dy = at.y() - r->top;
    *r = RECT{r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
}

void CWnd::SetFocus() {
    if (m_hWnd) qt::WidgetOf(m_hWnd)->setFocus();
}

// Schedules a repaint for the next turn of the event loop, and several calls may be merged into
// one; UpdateWindow paints before it returns.
void CWnd::Invalidate(BOOL) {
    if (m_hWnd) qt::WidgetOf(m_hWnd)->update();
}

void CWnd::UpdateWindow() {
    if (m_hWnd) qt::WidgetOf(m_hWnd)->repaint();
}

// The order matters. WM_DESTROY goes out while the handle and the controls still work. Then the
// map entry and the handle go, so a nested call returns FALSE and the destroyed handler finds
// nothing, and the widget is detached before hiding it can send messages.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    SendMessage(WM_DESTROY);
    QWidget* w = qt::WidgetOf(m_hWnd);
    windows().erase(w);
    m_hWnd = nullptr;
    detachWidget(w);
    w->hide();
    // The controls go with the widget; their objects and the members bound
    // to them lose their handles.
    delete w;
    // The objects in owned_ are about to be deleted and must not hold the handle of a dead widget,
    // or their destructors would use it. Those in attached_ belong to others and live on without a
    // window; DDX_Control can attach them again when the dialog is opened next.
    for (auto& c : owned_) c->m_hWnd = nullptr;
    for (CWnd* c : attached_) c->m_hWnd = nullptr;
    attached_.clear();
    children_.clear();
    owned_.clear();
    // Comes last because an override may delete the object, as modeless dialogs commonly do.
    // Nothing after this line may touch a member.
    PostNcDestroy();
    return TRUE;
}

// Horizontal dialog units are quarters of the average character width, vertical ones eighths of
// the height, here of the application's font. With units of 7 and 16, {4, 8, 50, 14} becomes {7,
// 16, 87, 28}; fractions are cut off.
void CWnd::MapDialogRect(LPRECT r) const {
    if (!r) return;
    int ux = 0, uy = 0;
    qt::BaseUnits(nullptr, 0, ux, uy);
    *r = RECT{r->left * ux / 4, r->top * uy / 8, r->right * ux / 4, r->bottom * uy / 8};
}

void CWnd::DoDataExchange(CDataExchange*) {}

IMPLEMENT_DYNAMIC(CUserException, CException)

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    // One DoDataExchange serves both directions: TRUE reads the controls into the variables, FALSE
    // writes the variables to the controls. The first failing field throws and ends the pass, so
    // variables exchanged before it already hold their new values when this returns FALSE.
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// Gives a widget that already has its template object a second one, usually a member of the
// dialog. Bind makes the new object the map's entry, and the next step puts the first back. The
// list attached_ does not own the object; it lets DestroyWindow clear its handle.
void AttachWindow(CWnd& object, HWND window, int id, CWnd* parent) {
    qt::Bind(&object, qt::WidgetOf(window));
    // The first object stays the one FromHandle answers.
    if (CWnd* first = parent ? parent->GetDlgItem(id) : nullptr) windows()[qt::WidgetOf(window)] = first;
    object.m_nID = id;
    object.m_pParentWnd = parent;
    if (parent) parent->attached_.push_back(&object);
}

// --- controls from templates -----------------------------------------------------

CWnd* CWnd::CreateControl(const DialogItem& item, int ux, int uy) {
    // The dialog's widget becomes the parent in Qt, so the control is deleted with it. This window
    // must therefore be bound before its controls are made.
    QWidget* parent = m_hWnd ? qt::WidgetOf(m_hWnd) : nullptr;
    // Class names are compared in upper case, so a template may spell them in either case.
    const QString kind = QString::fromLatin1(item.kind).toUpper();
    const QString caption = toQt(item.caption);
    const DWORD style = item.style;
    std::unique_ptr<CWnd> object;
    QWidget* w = nullptr;
    if (kind == "BUTTON") {
        const DWORD type = style & BS_TYPEMASK;
        auto button = std::make_unique<CButton>();
        CWnd* self = button.get();
        if (type == BS_GROUPBOX) {
            w = new QGroupBox(caption, parent);
        } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
            auto* c = new QCheckBox(caption, parent);
            c->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
            w = c;
        } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            auto* r = new QRadioButton(caption, parent);
            // Qt would treat the radio buttons of one parent as a single group. Templates can hold
            // several groups in one dialog, so that is switched off and the click handler below
            // keeps a group exclusive.
            r->setAutoExclusive(false);
            w = r;
        } else if (type == BS_OWNERDRAW) {
            w = new OwnerDrawButton(self, parent);
        } else {
            auto* p = new QPushButton(caption, parent);
            p->setDefault(type == BS_DEFPUSHBUTTON);
            // Without this, push buttons in a QDialog take over as the default when they get the
            // focus, and Enter would press them instead of the template's BS_DEFPUSHBUTTON.
            p->setAutoDefault(false);
            w = p;
        }
        // A group box is no QAbstractButton, so it gets no click handler and sends no
        // notification.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            QObject::connect(b, &QAbstractButton::clicked, b, [self, type]() {
                // An automatic radio button unchecks the others of its group.
                if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
                    CWnd* parent = self->GetParent();
                    if (type == BS_RADIOBUTTON) static_cast<CButton*>(self)->SetCheck(BST_CHECKED);
                    if (parent) {
                        auto* me = qt::WidgetOf(self->m_hWnd);
                        // Unchecks the siblings with the same group number, which
                        // CreateFromTemplate sets after the control is made. setChecked raises no
                        // clicked signal, so the others do not notify the parent.
                        for (auto* r : me->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                            if (r != me && r->property("mfcGroup") == me->property("mfcGroup")) r->setChecked(false);
                    }
                }
                // Sent after the group is settled, so a handler that calls GetCheckedRadioButton
                // or UpdateData sees the new choice.
                notify(self, BN_CLICKED);
            });
        }
        object = std::move(button);
    } else if (kind == "EDIT") {
        auto edit = std::make_unique<CEdit>();
        CWnd* self = edit.get();
        if (style & ES_MULTILINE) {
            auto* p = new QPlainTextEdit(caption, parent);
            p->setReadOnly(style & ES_READONLY);
            QObject::connect(p, &QPlainTextEdit::textChanged, p, [self]() { notify(self, EN_CHANGE); });
            w = p;
        } else {
            auto* e = new QLineEdit(caption, parent);
            e->setReadOnly(style & ES_READONLY);
            // Limits what can be typed to digits: no sign and no decimal point. Empty text passes,
            // so reading the field can still fail.
            if (style & ES_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
            // textChanged also fires when the program sets the text, so EN_CHANGE follows
            // SetWindowText as well. The caption went in through the constructor, before the
            // connection, and raises nothing.
            QObject::connect(e, &QLineEdit::textChanged, e, [self]() { notify(self, EN_CHANGE); });
            w = e;
        }
        w->installEventFilter(new FocusFilter(self, EN_SETFOCUS, EN_KILLFOCUS, w));
        object = std::move(edit);
    } else if (kind == "STATIC") {
        auto* l = new QLabel(caption, parent);
        if ((style & 0xF) == SS_CENTER) l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if ((style & 0xF) == SS_RIGHT) l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // An icon or picture static names its picture as "#id".
        if (((style & 0xF) == SS_ICON || (style & 0xF) == SS_BITMAP) && caption.startsWith('#')) {
            bool ok = false;
            // A caption "#128" yields the id 128. If the rest is no number or the picture cannot
            // be loaded, the label keeps the caption as its text.
            const UINT pictureId = caption.mid(1).toUInt(&ok);
            if (HICON picture = ok ? LoadIcon(nullptr, pictureId) : nullptr) {
                l->setText(QString());
                // The picture handle is the address of a QImage. The pixmap gets its own copy of
                // the pixels, so the picture can be destroyed right after.
                l->setPixmap(QPixmap::fromImage(*reinterpret_cast<QImage*>(picture)));
                DestroyIcon(picture);
            }
        }
        w = l;
        object = std::make_unique<CStatic>();
    } else if (kind == "LISTBOX") {
        auto list = std::make_unique<CListBox>();
        CWnd* self = list.get();
        auto* l = new QListWidget(parent);
        // Reports selections made by the user. SetCurSel and the methods that delete entries block
        // the widget's signals, so changes made by the program stay silent.
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [self, l]() {
            if (!l->signalsBlocked()) notify(self, LBN_SELCHANGE);
        });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [self]() { notify(self, LBN_DBLCLK); });
        w = l;
        object = std::move(list);
    } else if (kind == "COMBOBOX") {
        auto combo = std::make_unique<CComboBox>();
        CWnd* self = combo.get();
        auto* c = new QComboBox(parent);
        c->setEditable((style & 0x3) == CBS_DROPDOWN || (style & 0x3) == CBS_SIMPLE);
        // Keeps Enter in the edit from adding the typed text to the list, which is Qt's default
        // for an editable box.
        c->setInsertPolicy(QComboBox::NoInsert);
        // activated comes from a choice by the user and not from setCurrentIndex, so filling the
        // box or calling SetCurSel sends no CBN_SELCHANGE. In the same way textEdited below
        // reports typing but not setEditText.
        QObject::connect(c, &QComboBox::activated, c, [self]() {
            notify(self, CBN_SELCHANGE);
            notify(self, CBN_SELENDOK);
        });
        if (c->lineEdit())
            QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [self]() { notify(self, CBN_EDITCHANGE); });
        w = c;
        object = std::move(combo);
    } else if (kind == "MSCTLS_UPDOWN32") {
        auto spin = std::make_unique<CSpinButtonCtrl>();
        CSpinButtonCtrl* self = spin.get();
        // A spin control is a plain widget with two arrow buttons stacked in a layout. The
        // position lives in the CSpinButtonCtrl, not in a widget. The object name "up" is what
        // test::Click looks for.
        auto* box = new QWidget(parent);
        auto* up = new QToolButton(box);
        auto* down = new QToolButton(box);
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        up->setObjectName("up");
        down->setObjectName("down");
        auto* arrows = new QVBoxLayout(box);
        arrows->setContentsMargins(0, 0, 0, 0);
        arrows->setSpacing(0);
        for (QToolButton* b : {up, down}) {
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            arrows->addWidget(b);
        }
        // The step is copied into a capture of its own because a structured binding cannot be
        // captured by name before C++20.
        for (auto [b, delta] : {std::pair{up, 1}, std::pair{down, -1}})
            QObject::connect(b, &QToolButton::clicked, b, [self, step = delta]() {
                NMUPDOWN nm;
                nm.hdr.code = UDN_DELTAPOS;
                nm.iPos = self->GetPos();
                nm.iDelta = step;
                // The parent is asked before the position moves: at 5, the up arrow offers iPos 5
                // and iDelta 1, and a result of 0 moves it to 6, within the range. A nonzero
                // result leaves the position as it was. The step is read back from the structure,
                // so a handler can change it.
                if (notifyWith(self, nm.hdr) == 0) self->SetPos(nm.iPos + nm.iDelta);
            });
        w = box;
        object = std::move(spin);
    } else if (kind == "SYSTREEVIEW32") {
        auto tree = std::make_unique<CTreeCtrl>();
        CWnd* self = tree.get();
        auto* t = new QTreeWidget(parent);
        t->setHeaderHidden(true);
        t->setColumnCount(1);
        t->setProperty("mfcCheckBoxes", (style & TVS_CHECKBOXES) != 0);
        QObject::connect(t, &QTreeWidget::currentItemChanged, t, [self, t]() {
            if (t->signalsBlocked()) return;
            NMHDR h;
            h.code = TVN_SELCHANGED;
            notifyWith(self, h);
        });
        QObject::connect(t, &QTreeWidget::itemClicked, t, [self]() {
            NMHDR h;
            h.code = NM_CLICK;
            notifyWith(self, h);
        });
        QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [self]() {
            NMHDR h;
            h.code = NM_DBLCLK;
            notifyWith(self, h);
        });
        w = t;
        object = std::move(tree);
    } else if (kind == "SYSLISTVIEW32") {
        auto list = std::make_unique<CListCtrl>();
        CWnd* self = list.get();
        auto* t = new QTreeWidget(parent);
        t->setRootIsDecorated(false);
        // A new QTreeWidget has one column; the list starts without, so that columns added later
        // count from 0.
        t->setColumnCount(0);
        t->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
        t->setSelectionMode(style & LVS_SINGLESEL ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
        QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [self, t]() {
            if (t->signalsBlocked()) return;
            NMHDR h;
            h.code = LVN_ITEMCHANGED;
            notifyWith(self, h);
        });
        w = t;
        object = std::move(list);
    } else if (kind == "KSTGRID") {
        void* made = nullptr;
        // The object is returned and its widget comes through the void pointer. The cast back
        // below holds only if Make stored a QWidget pointer there; the same goes for the chart.
        object.reset(CGridCtrl::Make(parent, &made));
        w = static_cast<QWidget*>(made);
    } else if (kind == "KSTCHART") {
        void* made = nullptr;
        object.reset(CChartCtrl::Make(parent, &made, item.caption));
        w = static_cast<QWidget*>(made);
    } else {
        // A class name not listed above becomes an empty widget with a plain CWnd, so the rest of
        // the dialog still opens and the id can be found.
        w = new QWidget(parent);
        object = std::make_unique<CWnd>();
    }
    // A combo box's height in a template includes its dropped list.
    const int height = qobject_cast<QComboBox*>(w) ? w->sizeHint().height() : std::max(1, item.cy * uy / 8);
    // Template units become pixels by the rule of MapDialogRect, with the units of the dialog's
    // font. With 7 and 16, an item at (10, 20) sized 50 by 14 lands at (17, 40) with 87 by 28
    // pixels. Width and height are at least 1.
    w->setGeometry(item.x * ux / 4, item.y * uy / 8, std::max(1, item.cx * ux / 4), height);
    w->setEnabled(!(style & WS_DISABLED));
    // Kept for later: AddString of list and combo boxes reads the sort flag from here.
    object->m_dwStyle = style;
    CWnd* raw = object.get();
    qt::Bind(raw, w);
    AdoptChild(item.id, std::move(object));
    // Comes last, when the grid has its handle, its parent and its id.
    if (auto* grid = dynamic_cast<CGridCtrl*>(raw)) grid->SendSetup();
    return raw;
}

// --- dialogs -----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialog, CWnd)
BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

CDialog::~CDialog() {
    // Inside a destructor virtual calls stop at this class, so overrides of a derived dialog, such
    // as its PostNcDestroy, are no longer reached. A dialog that needs them must be destroyed
    // before its destructor runs.
    if (m_hWnd) DestroyWindow();
}

// Builds the widget and its controls, shared by DoModal and Create. FALSE means no template has
// the id, and then nothing has been created.
BOOL CDialog::CreateFromTemplate(CWnd* parent, bool child) {
    const DialogTemplate* t = FindDialogTemplate(m_nIDHelp);
    if (!t) return FALSE;
    // The host window has priority over the parent given. If neither has a widget, a top-level
    // dialog takes the main window, unless it is the main window itself, so that it stays in front
    // of the application.
    QWidget* qparent = m_hHost ? qt::WidgetOf(m_hHost) : (parent && parent->m_hWnd ? qt::WidgetOf(parent->m_hWnd) : nullptr);
    if (!qparent && !child && AfxGetMainWnd() && AfxGetMainWnd()->m_hWnd && AfxGetMainWnd() != this)
        qparent = qt::WidgetOf(AfxGetMainWnd()->m_hWnd);
    QWidget* w = qt::MakeDialogWidget(this, qparent, child, !child);
    // Set before the controls are made, because they inherit the font from the dialog; the units
    // below come from the same font.
    qt::ApplyFont(w, t->font, t->pointSize);
    int ux = 0, uy = 0;
    qt::BaseUnits(t->font, t->pointSize, ux, uy);
    w->setWindowTitle(toQt(t->caption));
    w->resize(std::max(1, t->cx * ux / 4), std::max(1, t->cy * uy / 8));
    if (child) w->setAutoFillBackground(true);
    // A top-level dialog records no parent object even when it was given one. The CWnd destructor
    // uses this to tell a window of its own from a control.
    m_pParentWnd = child ? parent : nullptr;
    qt::Bind(this, w);
    // Radio buttons form groups from one with WS_GROUP to the next.
    int group = 0;
    for (const DialogItem& item : t->items) {
        if (item.style & WS_GROUP) ++group;
        CWnd* c = CreateControl(item, ux, uy);
        // Each control gets the number of its group, not just radio buttons. With WS_GROUP on the
        // first and third of four items, they get 1, 1, 2, 2; items ahead of the first WS_GROUP
        // get 0. DDX_Radio and the click handler compare these numbers.
        qt::WidgetOf(c->m_hWnd)->setProperty("mfcGroup", group);
    }
    return TRUE;
}

// Builds the window, runs it to its end and destroys it, so the object can be run again. Returns
// -1 if it is already open or has no template. Variables filled by UpdateData outlive the window,
// its controls do not.
INT_PTR CDialog::DoModal() {
    if (m_hWnd) return -1;
    if (!CreateFromTemplate(m_pParent, false)) return -1;
    ended_ = false;
    m_nModalResult = IDCANCEL;
    running_ = true;
    auto finish = [this]() {
        running_ = false;
        DestroyWindow();
    };
    // With the seam enabled a queued script plays the user and no event loop runs. A missing
    // script is an error, thrown after the window is gone, instead of a dialog that waits for
    // input nobody gives.
    if (seam::Enabled()) {
        auto script = qt::TakeModalScript();
        if (!script) {
            finish();
            throw seam::UnansweredDialog("no script queued for the modal dialog " + std::to_string(m_nIDHelp));
        }
        try {
            OnInitDialog();
            qt::WidgetOf(m_hWnd)->show();
            script(*this);
        } catch (...) {
            finish();
            throw;
        }
        if (!ended_) m_nModalResult = IDCANCEL;
    } else {
        OnInitDialog();
        // OnInitDialog may already have ended the dialog. The done() call it led to came before
        // exec() and would not stop it, so the loop must not be entered then.
        if (!ended_) qt::ExecModal(qt::WidgetOf(m_hWnd));
    }
    // Read before finish, because the teardown sends messages and calls virtual methods that could
    // still change the member.
    const int result = m_nModalResult;
    finish();
    return result;
}

// With a parent the dialog becomes a pane inside it, without one a window of its own. No event
// loop is run: the call returns once OnInitDialog is done.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    if (m_hWnd) return FALSE;
    m_nIDHelp = templateId;
    if (!CreateFromTemplate(parent, parent != nullptr)) return FALSE;
    OnInitDialog();
    return TRUE;
}

// Records the result and, in a running modal loop, ends it; DoModal destroys the window
// afterwards. Under a script the flag alone tells DoModal that the dialog was answered. On a
// dialog made with Create it closes nothing.
void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    ended_ = true;
    if (running_ && !seam::Enabled() && m_hWnd) qt::EndModal(qt::WidgetOf(m_hWnd), result);
}

// Fills the controls from the variables, and through DDX_Control binds the member controls. An
// override must call this before it uses such members.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// If a field is refused, the dialog stays open with the focus on that field.
void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The message maps come first, so an entry for IDOK or IDCANCEL replaces the call of OnOK or
// OnCancel. Without an entry the two ids work even if the template has no such buttons, since
// closing the dialog sends the same command.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        OnOK();
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::DestroyWindow() { return CWnd::DestroyWindow(); }

// --- data exchange ------------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int id) {
    // Remembers the control for Fail, which puts the focus there. The handle is null when the
    // dialog has no such control, and Fail then moves no focus.
    CWnd* c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    m_hWndLastControl = c ? c->m_hWnd : nullptr;
    m_bEditLastControl = FALSE;
    return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return h;
}

// Does not return. The code after a refusal in the DDX functions relies on that: it would
// otherwise store the value that was just refused. UpdateData catches the exception and deletes
// it.
void CDataExchange::Fail() {
    if (m_hWndLastControl) {
        QWidget* w = qt::WidgetOf(m_hWndLastControl);
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    }
    throw new CUserException;
}

namespace {

CString controlText(CDataExchange* pDX, int id) {
    CString s;
    if (pDX->m_pDlgWnd) pDX->m_pDlgWnd->GetDlgItemText(id, s);
    return s;
}

void refuse(CDataExchange* pDX, const char* message) {
    // The message box comes first, so that the focus Fail sets is not taken away again by the box.
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    pDX->Fail();
}

template <class T> T* control(CDataExchange* pDX, int id) { return pDX->m_pDlgWnd ? dynamic_cast<T*>(pDX->m_pDlgWnd->GetDlgItem(id)) : nullptr; }

} // namespace

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) value = controlText(pDX, id);
    else if (pDX->m_pDlgWnd) pDX->m_pDlgWnd->SetDlgItemText(id, value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        // Parsed into a local, so a refused entry leaves the variable with its old value.
        int v = 0;
        if (!ParseInt(controlText(pDX, id), v)) refuse(pDX, "Please enter an integer.");
        value = v;
    } else if (pDX->m_pDlgWnd) {
        pDX->m_pDlgWnd->SetDlgItemText(id, CString(FormatC("%d", value)));
    }
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
    pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        int v = 0;
        // The minus sign parses, so negatives are sorted out by the second test; 0 is accepted.
        if (!ParseInt(controlText(pDX, id), v) || v < 0) refuse(pDX, "Please enter a positive integer.");
        value = static_cast<UINT>(v);
    } else if (pDX->m_pDlgWnd) {
        pDX->m_pDlgWnd->SetDlgItemText(id, CString(FormatC("%u", value)));
    }
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        double v = 0;
        if (!ParseDouble(controlText(pDX, id), v)) refuse(pDX, "Please enter a number.");
        value = v;
    } else if (pDX->m_pDlgWnd) {
        // Fifteen digits show a double as it was typed: 0.1 appears as "0.1", where 17 digits
        // would give 0.10000000000000001.
        pDX->m_pDlgWnd->SetDlgItemText(id, CString(FormatC("%.15g", value)));
    }
}

void DDX_Text(CDataExchange* pDX, int id, float& value) {
    pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        double v = 0;
        // The limit is the largest float. A double beyond it has no defined conversion to float,
        // so the check must come before the cast.
        if (!ParseDouble(controlText(pDX, id), v) || std::fabs(v) > 3.402823466e38) refuse(pDX, "Please enter a number.");
        value = static_cast<float>(v);
    } else if (pDX->m_pDlgWnd) {
        pDX->m_pDlgWnd->SetDlgItemText(id, CString(FormatC("%.7g", static_cast<double>(value))));
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    pDX->PrepareCtrl(id);
    auto* b = control<CButton>(pDX, id);
    if (!b) return;
    if (pDX->m_bSaveAndValidate) value = b->GetCheck();
    else b->SetCheck(value);
}

// The id names a button of the group and the value is the index of the checked one: with the third
// checked, it is 2. The buttons are counted in the order of the parent's children, which is the
// order of the template, so moving a radio button there changes the stored numbers.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    pDX->PrepareCtrl(id);
    CWnd* first = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!first || !first->m_hWnd) return;
    QWidget* fw = qt::WidgetOf(first->m_hWnd);
    const QVariant group = fw->property("mfcGroup");
    std::vector<CButton*> buttons;
    for (QObject* o : fw->parentWidget()->children()) {
        auto* r = qobject_cast<QRadioButton*>(o);
        if (!r || r->property("mfcGroup") != group) continue;
        if (auto* b = dynamic_cast<CButton*>(CWnd::FromHandle(qt::HandleOf(r)))) buttons.push_back(b);
    }
    if (pDX->m_bSaveAndValidate) {
        // Stays -1 when no button is checked. Writing -1 back matches no index and unchecks the
        // whole group.
        value = -1;
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->GetCheck() == BST_CHECKED) value = static_cast<int>(i);
    } else {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->SetCheck(static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    pDX->PrepareCtrl(id);
    auto* c = control<CComboBox>(pDX, id);
    if (!c) return;
    if (pDX->m_bSaveAndValidate) index = c->GetCurSel();
    else c->SetCurSel(index);
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value) {
    pDX->PrepareCtrl(id);
    auto* c = control<CComboBox>(pDX, id);
    if (!c) return;
    if (pDX->m_bSaveAndValidate) {
        value = c->GetWindowText();
    } else {
        auto* box = widget<QComboBox>(c);
        // Selects the first entry that begins with the text, ignoring case, so "Can" picks
        // "Canada". Without a match the selection is cleared, and an editable box then shows the
        // text itself.
        if (c->SelectString(-1, value) == CB_ERR && box && box->isEditable()) box->setEditText(toQt(value));
    }
}

void DDX_CBStringExact(CDataExchange* pDX, int id, CString& value) {
    pDX->PrepareCtrl(id);
    auto* c = control<CComboBox>(pDX, id);
    if (!c) return;
    if (pDX->m_bSaveAndValidate) {
        value = c->GetWindowText();
    } else {
        // Unlike DDX_CBString this needs the whole text to match, though still ignoring case:
        // "Can" does not pick "Canada".
        const int i = c->FindStringExact(-1, value);
        c->SetCurSel(i);
        auto* box = widget<QComboBox>(c);
        if (i < 0 && box && box->isEditable()) box->setEditText(toQt(value));
    }
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index) {
    pDX->PrepareCtrl(id);
    auto* l = control<CListBox>(pDX, id);
    if (!l) return;
    if (pDX->m_bSaveAndValidate) index = l->GetCurSel();
    else l->SetCurSel(index);
}

void DDX_LBString(CDataExchange* pDX, int id, CString& value) {
    pDX->PrepareCtrl(id);
    auto* l = control<CListBox>(pDX, id);
    if (!l) return;
    if (pDX->m_bSaveAndValidate) {
        const int i = l->GetCurSel();
        // With nothing selected the variable becomes empty rather than keeping its old text.
        value.Empty();
        if (i >= 0) l->GetText(i, value);
    } else {
        l->SelectString(-1, value);
    }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& object) {
    // Binds on the first pass and does nothing on later ones, in either direction. DestroyWindow
    // clears the handle, so the member is bound anew when the dialog is opened again.
    if (object.m_hWnd) return;
    CWnd* c = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (c && c->m_hWnd) AttachWindow(object, c->m_hWnd, id, pDX->m_pDlgWnd);
}

// Checks on the way out of the controls alone. Call it straight after the DDX function of the same
// control, because Fail returns the focus to the control prepared last. The variable already holds
// the refused value when this throws.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int min, int max) {
    if (pDX->m_bSaveAndValidate && (value < min || value > max))
        refuse(pDX, FormatC("Please enter an integer between %d and %d.", min, max).c_str());
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT min, UINT max) {
    if (pDX->m_bSaveAndValidate && (value < min || value > max))
        refuse(pDX, FormatC("Please enter an integer between %u and %u.", min, max).c_str());
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double min, double max) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (pDX->m_bSaveAndValidate && !(value >= min && value <= max))
        refuse(pDX, FormatC("Please enter a number between %.15g and %.15g.", min, max).c_str());
}

void DDV_MinMaxFloat(CDataExchange* pDX, float value, float min, float max) {
    if (pDX->m_bSaveAndValidate && !(value >= min && value <= max))
        refuse(pDX, FormatC("Please enter a number between %.7g and %.7g.", static_cast<double>(min), static_cast<double>(max)).c_str());
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int count) {
    if (pDX->m_bSaveAndValidate && value.GetLength() > count)
        refuse(pDX, FormatC("Enter no more than %d characters.", count).c_str());
}

// --- controls ------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

int CButton::GetCheck() const {
    auto* b = widget<QAbstractButton>(this);
    if (!b) return BST_UNCHECKED;
    // A partly checked box is asked for first, since isChecked() would count it as checked.
    if (auto* c = qobject_cast<QCheckBox*>(b); c && c->checkState() == Qt::PartiallyChecked) return BST_INDETERMINATE;
    return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
    auto* b = widget<QAbstractButton>(this);
    if (!b) return;
    // Signals are blocked so that a state set by the program is not reported as a change. The
    // indeterminate state exists just for check boxes; other buttons become unchecked by it.
    const QSignalBlocker block(b);
    if (auto* c = qobject_cast<QCheckBox*>(b); c && check == BST_INDETERMINATE) c->setCheckState(Qt::PartiallyChecked);
    else b->setChecked(check == BST_CHECKED);
}

void CEdit::SetReadOnly(BOOL readOnly) {
    if (auto* e = widget<QLineEdit>(this)) e->setReadOnly(readOnly);
    if (auto* p = widget<QPlainTextEdit>(this)) p->setReadOnly(readOnly);
}

BOOL CEdit::IsReadOnly() const {
    if (auto* e = widget<QLineEdit>(this)) return e->isReadOnly();
    if (auto* p = widget<QPlainTextEdit>(this)) return p->isReadOnly();
    return FALSE;
}

void CEdit::LimitText(int count) {
    // A count of 0 or less restores QLineEdit's default limit. Multi-line edits have no such limit
    // and are left as they are.
    if (auto* e = widget<QLineEdit>(this)) e->setMaxLength(count > 0 ? count : 32767);
}

// Turns start and end into Qt's start and length: (2, 4) selects 2 characters, and (0, -1) selects
// the whole text. A negative start removes the selection. Multi-line edits are not affected.
void CEdit::SetSel(int start, int end) {
    if (auto* e = widget<QLineEdit>(this)) {
        if (start < 0) e->deselect();
        else e->setSelection(start, (end < 0 ? e->text().size() : end) - start);
    }
}

void CEdit::ReplaceSel(const char* text) {
    if (auto* e = widget<QLineEdit>(this)) e->insert(toQt(text));
    if (auto* p = widget<QPlainTextEdit>(this)) p->insertPlainText(toQt(text));
}

// List boxes.
namespace {
QStringList entriesOf(QListWidget* l) {
    QStringList s;
    for (int i = 0; i < l->count(); ++i) s << l->item(i)->text();
    return s;
}
QStringList entriesOf(QComboBox* c) {
    QStringList s;
    for (int i = 0; i < c->count(); ++i) s << c->itemText(i);
    return s;
}
// Starts behind the given index and wraps round, so the start entry is tried last: with 4 entries
// and start 2 the order is 3, 0, 1, 2. A start of -1 begins at 0, and start must not be less than
// that. An empty list skips the loop and its division.
int findIn(const QStringList& entries, int start, const QString& text, bool exact) {
    const int n = static_cast<int>(entries.size());
    for (int k = 0; k < n; ++k) {
        const int i = (start + 1 + k) % n;
        const bool match = exact ? QString::compare(entries[i], text, Qt::CaseInsensitive) == 0 : startsWithNoCase(entries[i], text);
        if (match) return i;
    }
    return -1;
}
} // namespace

// Returns the place the entry got, which in a sorted list need not be the end. Use that index for
// SetItemData; indexes noted earlier may have shifted.
int CListBox::AddString(const char* text) {
    auto* l = widget<QListWidget>(this);
    if (!l) return LB_ERR;
    const int at = (m_dwStyle & LBS_SORT) ? sortedIndex(entriesOf(l), toQt(text)) : l->count();
    l->insertItem(at, toQt(text));
    return at;
}

int CListBox::InsertString(int index, const char* text) {
    auto* l = widget<QListWidget>(this);
    if (!l) return LB_ERR;
    // An index out of range appends. The sort flag is not looked at, so an insert can break the
    // order that AddString expects.
    const int at = index < 0 || index > l->count() ? l->count() : index;
    l->insertItem(at, toQt(text));
    return at;
}

int CListBox::DeleteString(int index) {
    auto* l = widget<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    const QSignalBlocker block(l);
    // takeItem removes the item and hands over its ownership, so it has to be deleted here. The
    // result is the number of entries left.
    delete l->takeItem(index);
    return l->count();
}

void CListBox::ResetContent() {
    if (auto* l = widget<QListWidget>(this)) {
        const QSignalBlocker block(l);
        l->clear();
    }
}

int CListBox::GetCount() const {
    auto* l = widget<QListWidget>(this);
    return l ? l->count() : LB_ERR;
}

int CListBox::GetCurSel() const {
    auto* l = widget<QListWidget>(this);
    if (!l) return LB_ERR;
    // Goes by the selection and not by Qt's current row, which can exist without being selected.
    const auto sel = l->selectedItems();
    return sel.isEmpty() ? LB_ERR : l->row(sel.first());
}

// The old selection is cleared first, so one entry at most is selected afterwards. An index of -1
// clears on purpose and returns 0; an index past the end clears as well but returns LB_ERR.
int CListBox::SetCurSel(int index) {
    auto* l = widget<QListWidget>(this);
    if (!l) return LB_ERR;
    const QSignalBlocker block(l);
    l->clearSelection();
    if (index < 0 || index >= l->count()) {
        l->setCurrentRow(-1);
        return index < 0 ? 0 : LB_ERR;
    }
    l->setCurrentRow(index);
    l->item(index)->setSelected(true);
    return index;
}

int CListBox::GetText(int index, CString& text) const {
    auto* l = widget<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    text = fromQt(l->item(index)->text());
    return text.GetLength();
}

int CListBox::GetTextLen(int index) const {
    CString s;
    return GetText(index, s);
}

int CListBox::FindStringExact(int start, const char* text) const {
    auto* l = widget<QListWidget>(this);
    return l ? findIn(entriesOf(l), start, toQt(text), true) : LB_ERR;
}

int CListBox::FindString(int start, const char* text) const {
    auto* l = widget<QListWidget>(this);
    return l ? findIn(entriesOf(l), start, toQt(text), false) : LB_ERR;
}

// Without a match the old selection stays, unlike in a combo box, where it is cleared.
int CListBox::SelectString(int start, const char* text) {
    const int i = FindString(start, text);
    if (i >= 0) SetCurSel(i);
    return i;
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    auto* l = widget<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    // Kept as a 64-bit number, wide enough for a pointer. The list does not own what it points to.
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    auto* l = widget<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return static_cast<DWORD_PTR>(LB_ERR);
    // An entry without data answers 0, a missing entry LB_ERR cast to the unsigned type.
    return static_cast<DWORD_PTR>(l->item(index)->data(Qt::UserRole).toULongLong());
}

// Combo boxes.
int CComboBox::AddString(const char* text) {
    auto* c = widget<QComboBox>(this);
    if (!c) return CB_ERR;
    const QSignalBlocker block(c);
    const int at = (m_dwStyle & CBS_SORT) ? sortedIndex(entriesOf(c), toQt(text)) : c->count();
    // QComboBox selects an entry by itself when the first one is added, so the former state is put
    // back: nothing selected stays so, and the selected entry keeps its text. With 2 selected, an
    // insert at 1 gives 3, an insert at 3 leaves 2.
    const int cur = c->currentIndex();
    c->insertItem(at, toQt(text));
    c->setCurrentIndex(cur < 0 ? -1 : (cur >= at ? cur + 1 : cur));
    return at;
}

int CComboBox::InsertString(int index, const char* text) {
    auto* c = widget<QComboBox>(this);
    if (!c) return CB_ERR;
    const QSignalBlocker block(c);
    const int at = index < 0 || index > c->count() ? c->count() : index;
    const int cur = c->currentIndex();
    c->insertItem(at, toQt(text));
    c->setCurrentIndex(cur < 0 ? -1 : (cur >= at ? cur + 1 : cur));
    return at;
}

int CComboBox::DeleteString(int index) {
    auto* c = widget<QComboBox>(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    const QSignalBlocker block(c);
    c->removeItem(index);
    return c->count();
}

void CComboBox::ResetContent() {
    if (auto* c = widget<QComboBox>(this)) {
        const QSignalBlocker block(c);
        c->clear();
        if (c->isEditable()) c->setEditText(QString());
    }
}

int CComboBox::GetCount() const {
    auto* c = widget<QComboBox>(this);
    return c ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* c = widget<QComboBox>(this);
    if (!c) return CB_ERR;
    // The edit of a drop-down may differ from the entry last chosen.
    if (c->isEditable() && c->currentIndex() >= 0 && c->currentText() != c->itemText(c->currentIndex())) return CB_ERR;
    return c->currentIndex();
}

int CComboBox::SetCurSel(int index) {
    auto* c = widget<QComboBox>(this);
    if (!c) return CB_ERR;
    const QSignalBlocker block(c);
    // An index out of range, -1 included, clears the selection and the edit and returns CB_ERR, so
    // that result is normal when clearing.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        if (c->isEditable()) c->setEditText(QString());
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

void CComboBox::GetLBText(int index, CString& text) const {
    auto* c = widget<QComboBox>(this);
    text = c && index >= 0 && index < c->count() ? fromQt(c->itemText(index)) : CString();
}

int CComboBox::GetLBTextLen(int index) const {
    CString s;
    GetLBText(index, s);
    return s.GetLength();
}

int CComboBox::FindStringExact(int start, const char* text) const {
    auto* c = widget<QComboBox>(this);
    return c ? findIn(entriesOf(c), start, toQt(text), true) : CB_ERR;
}

int CComboBox::FindString(int start, const char* text) const {
    auto* c = widget<QComboBox>(this);
    return c ? findIn(entriesOf(c), start, toQt(text), false) : CB_ERR;
}

int CComboBox::SelectString(int start, const char* text) {
    const int i = FindString(start, text);
    // Called even without a match: the -1 then clears the box. DDX_CBString relies on this for
    // texts that are not in the list.
    SetCurSel(i);
    return i;
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    auto* c = widget<QComboBox>(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    c->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    auto* c = widget<QComboBox>(this);
    if (!c || index < 0 || index >= c->count()) return static_cast<DWORD_PTR>(CB_ERR);
    return static_cast<DWORD_PTR>(c->itemData(index).toULongLong());
}

// Spin buttons.
void CSpinButtonCtrl::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    // Brings the current position into the new range at once.
    SetPos(pos_);
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    lower = lower_;
    upper = upper_;
}

int CSpinButtonCtrl::SetPos(int pos) {
    const int old = pos_;
    // The bounds may be given in either order, as in SetRange(100, 0), but std::clamp requires the
    // lower one first. The old position is returned and no notification is sent.
    const int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
    pos_ = std::clamp(pos, lo, hi);
    return old;
}

int CSpinButtonCtrl::GetPos() const { return pos_; }

// --- test helpers -----------------------------------------------------------------------

namespace test {

// The script runs inside DoModal, after OnInitDialog, and gets the dialog. It should end it
// through a command or EndDialog; if it just returns, the result is IDCANCEL.
void QueueModal(std::function<void(CWnd&)> script) { modalScripts().push_back(std::move(script)); }
std::size_t PendingModals() { return modalScripts().size(); }
void ClearModals() { modalScripts().clear(); }

void Click(CWnd& parent, int id) {
    CWnd* c = parent.GetDlgItem(id);
    if (!c || !c->m_hWnd) throw std::runtime_error("no control " + std::to_string(id) + " to click");
    QWidget* w = qt::WidgetOf(c->m_hWnd);
    // A disabled control swallows the click without an error, as it would for a user; a missing
    // one throws.
    if (!w->isEnabled()) return;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
    else if (auto* t = w->findChild<QToolButton*>("up")) t->click();
}

void Type(CWnd& parent, int id, const std::string& text) {
    CWnd* c = parent.GetDlgItem(id);
    if (!c || !c->m_hWnd) throw std::runtime_error("no control " + std::to_string(id) + " to type into");
    QWidget* w = qt::WidgetOf(c->m_hWnd);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(QString::fromLatin1(text.c_str()));
        // Setting the text has raised EN_CHANGE if it differs; this adds the leaving of the field,
        // on which handlers often take over the value.
        notify(c, EN_KILLFOCUS);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(QString::fromLatin1(text.c_str()));
    } else if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->lineEdit()) {
        cb->lineEdit()->setText(QString::fromLatin1(text.c_str()));
        // setText does not emit textEdited, the signal that CBN_EDITCHANGE hangs on, so it is
        // emitted by hand.
        emit cb->lineEdit()->textEdited(cb->lineEdit()->text());
    }
}

void Choose(CWnd& parent, int id, int index) {
    CWnd* c = parent.GetDlgItem(id);
    if (!c || !c->m_hWnd) throw std::runtime_error("no control " + std::to_string(id) + " to choose in");
    QWidget* w = qt::WidgetOf(c->m_hWnd);
    if (auto* l = qobject_cast<QListWidget*>(w)) {
        {
            // Changing row and selection would notify more than once. Blocked, the list sends
            // nothing, and the single LBN_SELCHANGE follows by hand.
            const QSignalBlocker block(l);
            l->clearSelection();
            l->setCurrentRow(index);
            if (index >= 0 && index < l->count()) l->item(index)->setSelected(true);
        }
        notify(c, LBN_SELCHANGE);
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        cb->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, so the user's choice is imitated here and
        // leads to CBN_SELCHANGE and CBN_SELENDOK.
        emit cb->activated(index);
    }
}

void Idle(CWnd& window) { window.SendMessage(WM_KICKIDLE); }

// Runs what is waiting: posted messages, repaints and deferred deletions. Call it after
// PostMessage, whose delivery otherwise waits for an event loop.
void Pump() {
    qt::EnsureApplication();
    QApplication::processEvents();
    // processEvents leaves out objects marked with deleteLater, so their deletion is asked for
    // separately.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The loop has nothing more to do: it would wait now.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) emit d->aboutToBlock();
}

} // namespace test

} // namespace mfc
