// Native controls on Qt widgets.
#include "powerpp/native.h"
#include "powerpp/window.h"
#include "xvt/xvt_qt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

// Wraps Qt widgets as views, so that buttons, edits, lists and scroll bars take part in the view
// tree. CNativeView creates the widget for a control type; each derived constructor sets it up,
// connects its signals and then calls Place, which gives it a parent, geometry, clipping and
// visibility. Later frame and visibility changes go through Place again. A user's action runs from
// the Qt signal to NativeChanged, which sends a command, or to Scroll for scroll bars. Program
// changes run inside Quietly, whose flag makes the signal handlers return early. The last part
// measures widgets for tests.
PP_DEFINE_TYPE(CNativeView, 5000040, "CNativeView", CView::TypeInfo())
PP_DEFINE_TYPE(NButton, 5000041, "NButton", CNativeView::TypeInfo())
PP_DEFINE_TYPE(NCheckBox, 5000042, "NCheckBox", CNativeView::TypeInfo())
PP_DEFINE_TYPE(NEditControl, 5000043, "NEditControl", CNativeView::TypeInfo())
PP_DEFINE_TYPE(NLineText, 5000044, "NLineText", NEditControl::TypeInfo())
PP_DEFINE_TYPE(NTextEdit, 5000045, "NTextEdit", CNativeView::TypeInfo())
PP_DEFINE_TYPE(NListBox, 5000046, "NListBox", CNativeView::TypeInfo())
PP_DEFINE_TYPE(NListButton, 5000047, "NListButton", CNativeView::TypeInfo())
PP_DEFINE_TYPE(NScrollBar, 5000048, "NScrollBar", CNativeView::TypeInfo())
PP_DEFINE_TYPE(NScrollText, 5000049, "NScrollText", NTextEdit::TypeInfo())
PP_DEFINE_TYPE(NRadioButton, 5000050, "NRadioButton", CNativeView::TypeInfo())
PP_DEFINE_TYPE(CRadioGroup, 5000051, "CRadioGroup", CSubview::TypeInfo())

struct CNativeView::Impl {
    // A QPointer turns null when Qt deletes the widget, for instance together with its parent
    // canvas. Methods therefore test it before use, and the destructor cannot delete the widget
    // twice.
    QPointer<QWidget> widget;
    bool quiet = false;   // changes made by the program send no command
    QPointer<QObject> focusFilter;   // an edit control's focus notices
};

namespace {
// Watches a line edit's events on behalf of its view. It holds a plain pointer to the view, so it
// must be gone before the view is; ~NEditControl sees to that.
class FocusFilter : public QObject {
public:
    explicit FocusFilter(NEditControl* v, QObject* parent) : QObject(parent), v_(v) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // Focus events are only reported: they fall through to the base class below, so the line
        // edit still handles them itself.
        if (e->type() == QEvent::FocusIn) v_->FocusEvent(true);
        else if (e->type() == QEvent::FocusOut) v_->FocusEvent(false);
        else if (e->type() == QEvent::KeyPress && v_->ArrowKeysToEnclosure() && v_->GetEnclosure()) {
            // The event type was tested above, which is what makes this cast valid.
            const auto* k = static_cast<QKeyEvent*>(e);
            int key = 0;
            switch (k->key()) {
            case Qt::Key_Up: key = K_UP; break;
            case Qt::Key_Down: key = K_DOWN; break;
            case Qt::Key_Left: key = K_LEFT; break;
            case Qt::Key_Right: key = K_RIGHT; break;
            default: break;
            }
            if (key) {
                const bool shift = k->modifiers() & Qt::ShiftModifier, control = k->modifiers() & Qt::ControlModifier;
                v_->GetEnclosure()->DoKey(key, shift, control);
                // Returning true consumes the key, so the cursor in the line edit does not move as
                // well. Keys other than the four arrows leave key at 0 and reach the edit as
                // usual.
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    NEditControl* v_;
};

// Runs f with the control's commands held back.
template <class F> void Quietly(CNativeView::Impl* impl, F f) {
    // The old value is put back rather than false, so that a nested call does not end the outer
    // one's silence: with quiet already true, the inner call leaves it true.
    bool was = impl->quiet;
    impl->quiet = true;
    f();
    impl->quiet = was;
}
} // namespace

CNativeView::CNativeView(CSubview* enclosure, const CRect& frame, CTL_TYPE type, long ctlAttrs)
    : CView(enclosure, frame), impl_(std::make_unique<Impl>()), type_(type), attrs_(ctlAttrs) {
    xvt::qt::EnsureApp();
    // The widget starts without a parent and stays null for a type not listed below. Place
    // attaches it to the canvas later, once the derived constructor has set it up.
    QWidget* w = nullptr;
    switch (type) {
    case CTL_BUTTON: w = new QPushButton; break;
    case CTL_RADIO: w = new QRadioButton; break;
    case CTL_CHECK: w = new QCheckBox; break;
    case CTL_TEXT: w = new QLabel; break;
    case CTL_EDIT: w = new QLineEdit; break;
    case CTL_TEXTEDIT: w = new QPlainTextEdit; break;
    case CTL_LISTBOX: w = new QListWidget; break;
    case CTL_LISTBUTTON: w = new QComboBox; break;
    case CTL_HSCROLL: w = new QScrollBar(Qt::Horizontal); break;
    case CTL_VSCROLL: w = new QScrollBar(Qt::Vertical); break;
    case CTL_TREE: w = new QTreeWidget; break;
    case CTL_TABLE: w = new QTableWidget; break;
    }
    impl_->widget = w;
    if (w) w->setFont(xvt::qt::ToQFont(XvtFont{GetEnvironment()->GetFont().GetFamily().data(),
                                               GetEnvironment()->GetFont().GetStyle(),
                                               GetEnvironment()->GetFont().GetSize()}));
}

CNativeView::~CNativeView() {
    if (QWidget* w = impl_->widget) {
        // The signal handlers capture this view, whose derived part is already destroyed here.
        // Deleting a widget can still emit signals, so its connections and those of its direct
        // children are cut first.
        QObject::disconnect(w, nullptr, nullptr, nullptr);
        for (QObject* c : w->children()) QObject::disconnect(c, nullptr, nullptr, nullptr);
        delete w;
    }
}

void* CNativeView::GetNativeHandle() const { return impl_->widget.data(); }

// Brings the widget in line with the view: parent, geometry, mask and visibility, in that order.
// It can be called at any time and again, since it works everything out afresh from the view's
// current state.
void CNativeView::Place() {
    QWidget* w = impl_->widget;
    if (!w) return;
    QWidget* canvas = xvt::qt::CanvasOf(GetXVTWindow());
    if (!canvas) {
        // A widget without a parent would show as a window of its own, so it stays hidden until
        // there is a canvas.
        w->hide();
        return;
    }
    // Qt hides a widget when its parent changes; the setVisible at the end of this method shows it
    // again.
    if (w->parentWidget() != canvas) w->setParent(canvas);
    CRect g = GetGlobalFrame();
    // Each edge is rounded down by itself and the size taken from the rounded edges, so neighbours
    // that share an edge meet without a gap. A frame from 10.6 to 20.4 starts at 10 and is 20 - 10
    // = 10 wide.
    int l = static_cast<int>(std::floor(g.left)), t = static_cast<int>(std::floor(g.top));
    int h = static_cast<int>(std::floor(g.bottom)) - t;
    // A drop-down list's frame includes the height of its dropped list; the
    // closed control keeps its own height.
    if (type_ == CTL_LISTBUTTON) h = std::min(h, w->sizeHint().height());
    w->setGeometry(l, t, static_cast<int>(std::floor(g.right)) - l, h);
    // Only the part that lies within its enclosures shows, as a drawn view
    // would be clipped.
    const CRect c = GetClippedFrame();
    // The clipped frame is moved into the widget's own co-ordinates, which masks use. A widget
    // from x = 10 to 110 whose enclosure ends at 60 gets a visible part from 0, 50 wide.
    const QRect inside(static_cast<int>(std::floor(c.left)) - l, static_cast<int>(std::floor(c.top)) - t,
                       static_cast<int>(std::floor(c.right) - std::floor(c.left)),
                       static_cast<int>(std::floor(c.bottom) - std::floor(c.top)));
    // A mask is set only when something is really cut off. An empty clip needs none, because the
    // widget is hidden below, and clearing it removes a mask left from an earlier placement.
    if (c.IsEmpty() || inside.contains(QRect(QPoint(0, 0), w->size()))) w->clearMask();
    else w->setMask(QRegion(inside));
    w->setVisible(IsDisplayed() && !c.IsEmpty());
}

// Occlusion is kept apart from the view's own shown state, so lifting it does not show a view that
// was hidden meanwhile. Geometry and mask are untouched; only visibility is worked out again, by
// the same rule as in Place.
void CNativeView::SetOccluded(bool on) {
    if (occluded_ == on) return;
    occluded_ = on;
    if (QWidget* w = impl_->widget) w->setVisible(IsDisplayed() && !GetClippedFrame().IsEmpty());
}

bool CNativeView::IsDisplayed() const { return IsShown() && !occluded_; }

void CNativeView::GlobalFrameChanged() { Place(); }
void CNativeView::ShownChanged() { Place(); }

void CNativeView::EnabledChanged() {
    QWidget* w = impl_->widget;
    if (!w) return;
    // A read-only text shown in a view that is disabled only so that the
    // mouse reaches its enclosure (a button's title) keeps its look.
    if (auto* t = qobject_cast<QPlainTextEdit*>(w); t && t->isReadOnly()) {
        // The widget itself stays enabled, since Qt would draw a disabled one greyed. Mouse events
        // pass through it instead while the view is disabled.
        w->setAttribute(Qt::WA_TransparentForMouseEvents, !IsEnabled());
        // Setting the unchanged attributes runs Apply again, which picks the title look by
        // IsEnabled and so has to follow each change of it.
        if (auto* te = dynamic_cast<NTextEdit*>(this)) te->SetAttributes(te->GetAttributes());
        return;
    }
    w->setEnabled(IsEnabled());
}

void CNativeView::SetEnvironment(const CEnvironment& env, BOOLEAN redraw) {
    CView::SetEnvironment(env, redraw);
    SetFont(env.GetFont());
    QWidget* w = impl_->widget;
    if (!w) return;
    QPalette pal = w->palette();
    // An unset colour leaves the palette's present one alone. Base is the background of text and
    // list widgets and Window that of the others, so both are set.
    if (env.GetBackgroundColor() != COLOR_UNSET) {
        pal.setColor(QPalette::Base, xvt::qt::ToQColor(env.GetBackgroundColor()));
        pal.setColor(QPalette::Window, xvt::qt::ToQColor(env.GetBackgroundColor()));
    }
    if (env.GetForegroundColor() != COLOR_UNSET) {
        pal.setColor(QPalette::Text, xvt::qt::ToQColor(env.GetForegroundColor()));
        pal.setColor(QPalette::WindowText, xvt::qt::ToQColor(env.GetForegroundColor()));
        pal.setColor(QPalette::ButtonText, xvt::qt::ToQColor(env.GetForegroundColor()));
    }
    w->setPalette(pal);
}

void CNativeView::SetFont(const CFont& f) {
    if (QWidget* w = impl_->widget)
        w->setFont(xvt::qt::ToQFont(XvtFont{f.GetFamily().data(), f.GetStyle(), f.GetSize()}));
}

void CNativeView::SetFocus() {
    if (QWidget* w = impl_->widget) w->setFocus();
}

// The text is stored in the view and also shown by widgets that have one; for lists and scroll
// bars it is only stored. It is read as Latin-1, the same encoding GetTitle converts back to.
void CNativeView::SetTitle(const RWCString& t) {
    CView::SetTitle(t);
    QWidget* w = impl_->widget;
    if (!w) return;
    QString s = QString::fromLatin1(t.data());
    // setPlainText emits textChanged, which would otherwise send a command as if the user had
    // typed.
    Quietly(impl_.get(), [&] {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(s);
        else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(s);
        else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(s);
        else if (auto* te = qobject_cast<QPlainTextEdit*>(w)) te->setPlainText(s);
    });
}

// Edits are asked for their live text, because the title stored by SetTitle does not follow the
// user's typing. Characters outside Latin-1 are lost in the conversion. Without a widget the casts
// give null and the stored title is returned.
RWCString CNativeView::GetTitle() const {
    QWidget* w = impl_->widget;
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toLatin1().toStdString();
    if (auto* te = qobject_cast<QPlainTextEdit*>(w)) return te->toPlainText().toLatin1().toStdString();
    return CView::GetTitle();
}

void CNativeView::NativeChanged() {
    if (GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
}

// ---------------------------------------------------------------------------
NButton::NButton(CSubview* enclosure, const CRect& frame, const RWCString& title, long ctlAttrs)
    : CNativeView(enclosure, frame, CTL_BUTTON, ctlAttrs) {
    auto* b = static_cast<QPushButton*>(impl()->widget.data());
    b->setDefault(ctlAttrs & CTL_FLAG_DEFAULT);
    // Otherwise a button inside a QDialog becomes auto-default, and Enter would press it whenever
    // it has the focus.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [this] {
        if (!impl()->quiet) NativeChanged();
    });
    SetTitle(title);
    Place();
}

void NButton::Click() {
    // Goes through Qt's own click, so the clicked signal sends the command just as it does for the
    // user's mouse.
    if (auto* b = qobject_cast<QPushButton*>(impl()->widget.data()); b && IsEnabled()) b->click();
}

NCheckBox::NCheckBox(CSubview* enclosure, const CRect& frame, const RWCString& title, long ctlAttrs)
    : CNativeView(enclosure, frame, CTL_CHECK, ctlAttrs) {
    auto* c = static_cast<QCheckBox*>(impl()->widget.data());
    // toggled is also emitted when the program calls setChecked, hence the quiet test here and the
    // Quietly in Select.
    QObject::connect(c, &QCheckBox::toggled, c, [this](bool) {
        if (!impl()->quiet) NativeChanged();
    });
    SetTitle(title);
    Place();
}

void NCheckBox::Select(BOOLEAN on) {
    auto* c = qobject_cast<QCheckBox*>(impl()->widget.data());
    if (c) Quietly(impl(), [&] { c->setChecked(on); });
}

BOOLEAN NCheckBox::IsSelected() const {
    auto* c = qobject_cast<QCheckBox*>(impl()->widget.data());
    return (c && c->isChecked()) ? TRUE : FALSE;
}

void NCheckBox::Click() {
    if (auto* c = qobject_cast<QCheckBox*>(impl()->widget.data()); c && IsEnabled()) c->click();
}

void NCheckBox::NativeChanged() {
    // Only selecting falls back on the general command. Deselecting sends deselectCmd_ or nothing,
    // so a box with just a general command reports being checked but not being unchecked.
    long cmd = IsSelected() ? (selectCmd_ != NULLcmd ? selectCmd_ : GetCommand()) : deselectCmd_;
    if (cmd != NULLcmd) DoCommand(cmd, this);
}

NEditControl::NEditControl(CSubview* enclosure, const CRect& frame, const RWCString& text, long ctlAttrs)
    : CNativeView(enclosure, frame, CTL_EDIT, ctlAttrs) {
    auto* e = static_cast<QLineEdit*>(impl()->widget.data());
    e->setReadOnly(ctlAttrs & CTL_FLAG_READONLY);
    // Qt emits textEdited for the user's edits but not for setText, which is why TypeText has to
    // report its change itself.
    QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString&) {
        if (!impl()->quiet) NativeChanged();
    });
    // The filter is a child of the line edit, so it also goes when Qt deletes the widget;
    // focusFilter then turns null.
    impl()->focusFilter = new FocusFilter(this, e);
    e->installEventFilter(impl()->focusFilter);
    SetTitle(text);
    Place();
}

void NEditControl::SetReadOnly(BOOLEAN on) {
    if (auto* e = qobject_cast<QLineEdit*>(impl()->widget.data())) e->setReadOnly(on);
}

NEditControl::~NEditControl() {
    // This has to happen before the base destructor deletes the widget: losing the focus at that
    // point would call FocusEvent on a view already partly destroyed.
    if (QObject* f = impl()->focusFilter) {
        if (QWidget* w = impl()->widget) w->removeEventFilter(f);
        delete f;
    }
}

void NEditControl::SetLimit(int chars) {
    if (auto* e = qobject_cast<QLineEdit*>(impl()->widget.data())) e->setMaxLength(chars);
}

void NEditControl::SelectAll() {
    if (auto* e = qobject_cast<QLineEdit*>(impl()->widget.data())) e->selectAll();
}

// Acts as if the user had typed the text: the stored title, the widget and the command are all
// updated, and the command goes out even when the text is the same as before.
void NEditControl::TypeText(const RWCString& text) {
    CView::SetTitle(text);
    if (auto* e = qobject_cast<QLineEdit*>(impl()->widget.data())) {
        e->setText(QString::fromLatin1(text.data()));
        NativeChanged();
    }
}

void NEditControl::FocusEvent(bool gained) {
    long cmd = gained ? focusIn_ : focusOut_;
    if (cmd != NULLcmd) DoCommand(cmd, this);
}

void NEditControl::NativeChanged() {
    // The text command takes precedence; the view's general command is sent only when none is set.
    long cmd = textCmd_ != NULLcmd ? textCmd_ : GetCommand();
    if (cmd != NULLcmd) DoCommand(cmd, this);
}

// ---------------------------------------------------------------------------
NTextEdit::NTextEdit(CSubview* enclosure, const CRect& frame, long txAttrs, int margin, int limit)
    : CNativeView(enclosure, frame, CTL_TEXTEDIT, 0), txAttrs_(txAttrs), margin_(margin), limit_(limit) {
    auto* t = static_cast<QPlainTextEdit*>(impl()->widget.data());
    QObject::connect(t, &QPlainTextEdit::textChanged, t, [this] {
        // Text set by the program returns here, before the limit is looked at, so only a user's
        // edit is cut to the limit. A limit of 0 or less means none.
        if (impl()->quiet) return;
        auto* te = qobject_cast<QPlainTextEdit*>(impl()->widget.data());
        if (te && limit_ > 0 && te->toPlainText().size() > limit_) {
            // setPlainText emits textChanged again, so the cut is made quietly; the user's edit
            // then leads to one command, not two. With a limit of 5, "abcdefg" becomes "abcde".
            Quietly(impl(), [&] { te->setPlainText(te->toPlainText().left(limit_)); });
        }
        NativeChanged();
    });
    Apply();
    Place();
}

// Carries the attribute bits and the view's enabled state over to the widget. It has to run after
// either of them changes, as SetAttributes and EnabledChanged arrange.
void NTextEdit::Apply() {
    auto* t = qobject_cast<QPlainTextEdit*>(impl()->widget.data());
    if (!t) return;
    // Both conditions count: text is editable only when TX_ENABLED is set and TX_READONLY is not.
    bool editable = (txAttrs_ & TX_ENABLED) && !(txAttrs_ & TX_READONLY);
    t->setReadOnly(!editable);
    t->setLineWrapMode((txAttrs_ & TX_WRAP) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // A disabled read-only text is a title (a button's): it cannot be
    // scrolled, so it shows no scroll bars, and it uses all its room.
    const bool title = !editable && !IsEnabled();
    t->setFrameShape((txAttrs_ & TX_BORDER) && !title ? QFrame::StyledPanel : QFrame::NoFrame);
    t->document()->setDocumentMargin(title ? 1 : 4);
    const Qt::ScrollBarPolicy policy = title ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    t->setHorizontalScrollBarPolicy(policy);
    t->setVerticalScrollBarPolicy(policy);
}

void NTextEdit::AppendParagraph(const RWCString& text) {
    if (auto* t = qobject_cast<QPlainTextEdit*>(impl()->widget.data()))
        Quietly(impl(), [&] { t->appendPlainText(QString::fromLatin1(text.data())); });
}

// Counts paragraphs, not the lines that wrapping produces. An empty document still has one block
// in Qt, so empty text is answered separately with 0.
int NTextEdit::GetNumLines() const {
    auto* t = qobject_cast<QPlainTextEdit*>(impl()->widget.data());
    if (!t || t->toPlainText().isEmpty()) return 0;
    return t->document()->blockCount();
}

void NTextEdit::SetAttributes(long txAttrs) {
    txAttrs_ = txAttrs;
    Apply();
}

void NTextEdit::SetAttribute(long bits, BOOLEAN on) { SetAttributes(on ? (txAttrs_ | bits) : (txAttrs_ & ~bits)); }

void NTextEdit::SetMargin(int px) { margin_ = px; }

// Text already there is not cut; the new limit applies from the user's next edit.
void NTextEdit::SetLimit(int chars) { limit_ = chars; }

void NTextEdit::SelectText(long from, long to) {
    auto* t = qobject_cast<QPlainTextEdit*>(impl()->widget.data());
    if (!t) return;
    // Qt counts a closing paragraph separator as a character, so the last valid position is one
    // less: "abc" has a count of 4 and positions 0 to 3.
    const long end = t->document()->characterCount() - 1;
    QTextCursor c = t->textCursor();
    c.setPosition(static_cast<int>(std::clamp(from, 0L, std::max(end, 0L))));
    // KeepAnchor leaves the anchor at from and moves only the cursor, which makes the selection. A
    // from greater than to selects backwards.
    c.setPosition(static_cast<int>(std::clamp(to, 0L, std::max(end, 0L))), QTextCursor::KeepAnchor);
    t->setTextCursor(c);
}

namespace {
// Turns a paragraph and a character within it into a document position, pulling both into range.
// In "ab\ncde", paragraph 1 starts at 3 and has 3 characters, so character 9 gives 3 + 3 = 6. A
// paragraph past the end means the last one, a negative one the first.
int PositionIn(QPlainTextEdit* t, long par, long ch) {
    QTextBlock b = t->document()->findBlockByNumber(static_cast<int>(std::max(par, 0L)));
    if (!b.isValid()) b = t->document()->lastBlock();
    const long len = b.length() - 1;   // without the block's end
    return b.position() + static_cast<int>(std::clamp(ch, 0L, std::max(len, 0L)));
}
} // namespace

// The unnamed parameters are ignored: only the paragraph and the character of each end count.
void NScrollText::SelectSomeText(long par1, long, long ch1, long par2, long, long ch2) {
    auto* t = qobject_cast<QPlainTextEdit*>(impl()->widget.data());
    if (!t) return;
    QTextCursor c = t->textCursor();
    c.setPosition(PositionIn(t, par1, ch1));
    c.setPosition(PositionIn(t, par2, ch2), QTextCursor::KeepAnchor);
    t->setTextCursor(c);
}

long NScrollText::GetSelectionStart() const {
    auto* t = qobject_cast<QPlainTextEdit*>(impl()->widget.data());
    return t ? t->textCursor().selectionStart() : 0;
}

long NScrollText::GetSelectionEnd() const {
    auto* t = qobject_cast<QPlainTextEdit*>(impl()->widget.data());
    return t ? t->textCursor().selectionEnd() : 0;
}

void NScrollText::ScrollHorizontally(int px) {
    if (auto* t = qobject_cast<QPlainTextEdit*>(impl()->widget.data())) {
        QScrollBar* bar = t->horizontalScrollBar();
        // Qt limits a value to the bar's range, so the range is widened first when the text is too
        // narrow to scroll that far. With a maximum of 0 and px = 40, the range must reach 40 for
        // the value to hold.
        if (bar->maximum() < px) bar->setRange(bar->minimum(), px);
        bar->setValue(px);
        // The requested offset is kept, and GetHorizontalScroll returns this rather than the bar's
        // value.
        hScroll_ = px;
    }
}

int NScrollText::GetHorizontalScroll() const { return hScroll_; }

void NTextEdit::NativeChanged() {
    // Unlike an edit control, a text edit does not fall back on the general command: without a
    // text command nothing is sent.
    long cmd = textCmd_ != NULLcmd ? textCmd_ : NULLcmd;
    if (cmd != NULLcmd) DoCommand(cmd, this);
}

// ---------------------------------------------------------------------------
NListBox::NListBox(CSubview* enclosure, const CRect& frame, long ctlAttrs)
    : CNativeView(enclosure, frame, CTL_LISTBOX, ctlAttrs) {
    auto* l = static_cast<QListWidget*>(impl()->widget.data());
    l->setSelectionMode((ctlAttrs & CTL_FLAG_MULTIPLE) ? QAbstractItemView::MultiSelection
                                                        : QAbstractItemView::SingleSelection);
    // Fires for changes by the program as well as by the user, so the methods that fill or select
    // run inside Quietly.
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] {
        if (!impl()->quiet) NativeChanged();
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [this](QListWidgetItem*) {
        if (!impl()->quiet && GetDoubleCommand() != NULLcmd) DoCommand(GetDoubleCommand(), this);
    });
    Place();
}

namespace {
QListWidget* List(CNativeView::Impl* i) { return qobject_cast<QListWidget*>(i->widget.data()); }
QComboBox* Combo(CNativeView::Impl* i) { return qobject_cast<QComboBox*>(i->widget.data()); }
} // namespace

void NListBox::IListBox(const std::vector<RWCString>& items) {
    Clear();
    for (auto& i : items) AddItem(i);
}

void NListBox::AddItem(const RWCString& item) {
    if (auto* l = List(impl())) Quietly(impl(), [&] { l->addItem(QString::fromLatin1(item.data())); });
}

void NListBox::Clear() {
    if (auto* l = List(impl())) Quietly(impl(), [&] { l->clear(); });
}

int NListBox::GetCount() const {
    auto* l = List(impl());
    return l ? l->count() : 0;
}

RWCString NListBox::GetItem(int i) const {
    auto* l = List(impl());
    if (!l || i < 0 || i >= l->count()) return RWCString();
    return l->item(i)->text().toLatin1().toStdString();
}

void NListBox::SelectItem(int i, BOOLEAN on) {
    auto* l = List(impl());
    if (!l || i < 0 || i >= l->count()) return;
    Quietly(impl(), [&] {
        // In a single-selection list the current row moves along, so that keyboard steps start
        // from the chosen item. In a multiple-selection list only the item's mark changes.
        if (on && l->selectionMode() == QAbstractItemView::SingleSelection) l->setCurrentRow(i);
        l->item(i)->setSelected(on);
    });
}

void NListBox::SelectAll(BOOLEAN on) {
    auto* l = List(impl());
    if (!l) return;
    Quietly(impl(), [&] {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(on);
    });
}

bool NListBox::IsSelected(int i) const {
    auto* l = List(impl());
    return l && i >= 0 && i < l->count() && l->item(i)->isSelected();
}

int NListBox::GetFirstSelectedItem() const {
    auto* l = List(impl());
    if (!l) return -1;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->isSelected()) return i;
    return -1;
}

std::vector<int> NListBox::GetSelectedItems() const {
    std::vector<int> r;
    auto* l = List(impl());
    if (!l) return r;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->isSelected()) r.push_back(i);
    return r;
}

// Plays a user's click, so it is deliberately not quiet: the selection signal sends the command. A
// multiple-selection list toggles the item; a single one moves to it, and choosing the item
// already selected sends nothing.
void NListBox::ClickItem(int i) {
    auto* l = List(impl());
    if (!l || i < 0 || i >= l->count()) return;
    if (l->selectionMode() == QAbstractItemView::MultiSelection) l->item(i)->setSelected(!l->item(i)->isSelected());
    else l->setCurrentRow(i);
}

void NListBox::DoubleClickItem(int i) {
    auto* l = List(impl());
    if (!l || i < 0 || i >= l->count()) return;
    // The click comes first, as with a real mouse, so the selection command goes out before the
    // double-click command.
    ClickItem(i);
    emit l->itemDoubleClicked(l->item(i));
}

// ---------------------------------------------------------------------------
NListButton::NListButton(CSubview* enclosure, const CRect& frame, long ctlAttrs)
    : CNativeView(enclosure, frame, CTL_LISTBUTTON, ctlAttrs) {
    auto* c = static_cast<QComboBox*>(impl()->widget.data());
    // activated comes from the user's choice and not from setCurrentIndex, so the same item chosen
    // twice is reported twice.
    QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [this](int) {
        if (!impl()->quiet) NativeChanged();
    });
    Place();
}

// An index out of range is ignored by SelectItem, which leaves the selection as filling the list
// made it.
void NListButton::IListButton(const std::vector<RWCString>& items, int selected) {
    Clear();
    for (auto& i : items) AddItem(i);
    SelectItem(selected);
}

void NListButton::AddItem(const RWCString& item) {
    if (auto* c = Combo(impl())) Quietly(impl(), [&] { c->addItem(QString::fromLatin1(item.data())); });
}

void NListButton::Clear() {
    if (auto* c = Combo(impl())) Quietly(impl(), [&] { c->clear(); });
}

std::vector<RWCString> NListButton::GetAllItems() const {
    std::vector<RWCString> r;
    if (auto* c = Combo(impl()))
        for (int i = 0; i < c->count(); ++i) r.emplace_back(c->itemText(i).toLatin1().toStdString());
    return r;
}

void NListButton::SelectItem(int i) {
    auto* c = Combo(impl());
    // -1 is allowed here and means that no item is selected.
    if (c && i >= -1 && i < c->count()) Quietly(impl(), [&] { c->setCurrentIndex(i); });
}

int NListButton::GetSelectPosition() const {
    auto* c = Combo(impl());
    return c ? c->currentIndex() : -1;
}

RWCString NListButton::GetSelectedText() const {
    auto* c = Combo(impl());
    return c ? RWCString(c->currentText().toLatin1().toStdString()) : RWCString();
}

void NListButton::ChooseItem(int i) {
    auto* c = Combo(impl());
    if (!c || i < 0 || i >= c->count()) return;
    SelectItem(i);
    // SelectItem is quiet and setCurrentIndex does not emit activated, so the signal is sent by
    // hand to run the same handler as a user's choice.
    emit c->activated(i);
}

// ---------------------------------------------------------------------------
NScrollBar::NScrollBar(CSubview* enclosure, const CRect& frame, Direction dir, CView* owner, long ctlAttrs)
    : CNativeView(enclosure, frame, dir == Horizontal ? CTL_HSCROLL : CTL_VSCROLL, ctlAttrs), dir_(dir),
      owner_(owner) {
    auto* s = static_cast<QScrollBar*>(impl()->widget.data());
    QObject::connect(s, &QScrollBar::actionTriggered, s, [this, s](int action) {
        if (impl()->quiet) return;
        int ev = SC_NONE;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: ev = SC_LINE_UP; break;
        case QAbstractSlider::SliderSingleStepAdd: ev = SC_LINE_DOWN; break;
        case QAbstractSlider::SliderPageStepSub: ev = SC_PAGE_UP; break;
        case QAbstractSlider::SliderPageStepAdd: ev = SC_PAGE_DOWN; break;
        case QAbstractSlider::SliderMove: ev = SC_THUMBTRACK; break;
        // Other actions, such as a jump to either end of the range, are not passed on.
        default: return;
        }
        // While this signal is being sent, Qt has already moved sliderPosition but not yet value,
        // so value would give the old place.
        Scroll(ev, s->sliderPosition());
    });
    QObject::connect(s, &QScrollBar::sliderReleased, s, [this, s] {
        // Dragging reports SC_THUMBTRACK for each move and then a single SC_THUMB when the thumb
        // is let go, so an owner can follow the drag or wait for its end.
        if (!impl()->quiet) Scroll(SC_THUMB, s->sliderPosition());
    });
    Place();
}

namespace {
QScrollBar* Bar(CNativeView::Impl* i) { return qobject_cast<QScrollBar*>(i->widget.data()); }
} // namespace

// Qt pulls the position into the new range, so set the range before a position that lies outside
// the old one.
void NScrollBar::SetRange(int min, int max) {
    if (auto* s = Bar(impl())) Quietly(impl(), [&] { s->setRange(min, max); });
}
int NScrollBar::GetMin() const { return Bar(impl()) ? Bar(impl())->minimum() : 0; }
int NScrollBar::GetMax() const { return Bar(impl()) ? Bar(impl())->maximum() : 0; }
void NScrollBar::SetPosition(int pos) {
    if (auto* s = Bar(impl())) Quietly(impl(), [&] { s->setValue(pos); });
}
int NScrollBar::GetPosition() const { return Bar(impl()) ? Bar(impl())->value() : 0; }
void NScrollBar::SetIncrements(int line, int page) {
    if (auto* s = Bar(impl())) {
        s->setSingleStep(line);
        s->setPageStep(page);
    }
}
int NScrollBar::GetLineIncrement() const { return Bar(impl()) ? Bar(impl())->singleStep() : 0; }
int NScrollBar::GetPageIncrement() const { return Bar(impl()) ? Bar(impl())->pageStep() : 0; }

void NScrollBar::Scroll(int event, int position) {
    // Without an explicit owner the enclosure is the one that scrolls; with neither, the event is
    // dropped.
    CView* owner = owner_ ? owner_ : GetEnclosure();
    if (!owner) return;
    if (dir_ == Horizontal) owner->HScroll(event, position);
    else owner->VScroll(event, position);
}

// ---------------------------------------------------------------------------
NRadioButton::NRadioButton(CSubview* enclosure, const CRect& frame, const RWCString& title, long ctlAttrs)
    : CNativeView(enclosure, frame, CTL_RADIO, ctlAttrs) {
    auto* r = static_cast<QRadioButton*>(impl()->widget.data());
    // Every group keeps its own buttons exclusive (the canvas holds many groups).
    r->setAutoExclusive(false);
    QObject::connect(r, &QRadioButton::clicked, r, [this](bool) {
        if (!impl()->quiet) NativeChanged();
    });
    SetTitle(title);
    Place();
}

void NRadioButton::Select(BOOLEAN on) {
    if (auto* r = qobject_cast<QRadioButton*>(impl()->widget.data())) Quietly(impl(), [&] { r->setChecked(on); });
}

BOOLEAN NRadioButton::IsSelected() const {
    auto* r = qobject_cast<QRadioButton*>(impl()->widget.data());
    return (r && r->isChecked()) ? TRUE : FALSE;
}

void NRadioButton::Click() {
    if (auto* r = qobject_cast<QRadioButton*>(impl()->widget.data()); r && IsEnabled()) r->click();
}

void NRadioButton::NativeChanged() {
    // Within a group, the group decides: it clears the other buttons and sends the button's
    // command itself. Returning here keeps that command from being sent twice.
    if (auto* group = dynamic_cast<CRadioGroup*>(GetEnclosure())) {
        group->Chosen(this);
        return;
    }
    if (GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
}

CRadioGroup::CRadioGroup(CSubview* enclosure, const CRect& frame) : CSubview(enclosure, frame) {}

NRadioButton* CRadioGroup::AddButton(const CRect& frame, const RWCString& title) {
    auto* b = new NRadioButton(this, frame, title);
    // The order of adding gives the index used by GetButton and SetSelectedButton.
    buttons_.push_back(b);
    return b;
}

NRadioButton* CRadioGroup::GetButton(int i) const {
    return i >= 0 && i < GetNumButtons() ? buttons_[static_cast<std::size_t>(i)] : nullptr;
}

// An invalid index leaves the selection as it was. Select is quiet, so choosing a button this way
// sends no command, unlike a click.
BOOLEAN CRadioGroup::SetSelectedButton(int i) {
    if (!GetButton(i)) return FALSE;
    for (int k = 0; k < GetNumButtons(); ++k) buttons_[static_cast<std::size_t>(k)]->Select(k == i);
    return TRUE;
}

int CRadioGroup::GetSelectedButton() const {
    for (int k = 0; k < GetNumButtons(); ++k)
        if (buttons_[static_cast<std::size_t>(k)]->IsSelected()) return k;
    return -1;
}

void CRadioGroup::Chosen(NRadioButton* b) {
    for (NRadioButton* o : buttons_)
        if (o != b) o->Select(FALSE);
    // With Qt's exclusivity off, clicking a checked button unchecks it. Selecting it again keeps
    // the group from ending up with no choice.
    b->Select(TRUE);
    // The selection is complete before any command goes out, so a handler that asks
    // GetSelectedButton gets the new answer. The button's own command precedes the group's.
    if (b->GetCommand() != NULLcmd) b->DoCommand(b->GetCommand(), b);
    if (GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
}

// ---------------------------------------------------------------------------
// Test helpers that need the control's widget.
#include "powerpp/testkit.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <sstream>

namespace pp::test {

namespace {
// Returns an empty string when the text fits, otherwise a message with both sizes. Text of 60 by
// 14 in room of 50 by 16 is reported for its width alone; an equal size counts as fitting.
std::string Shortfall(const QString& text, const QRect& room, int width, int height) {
    if (width <= room.width() && height <= room.height()) return {};
    std::ostringstream s;
    s << '"' << text.toStdString() << "\": text " << width << 'x' << height << " in " << room.width() << 'x'
      << room.height();
    return s.str();
}
} // namespace

// Describes how the shown text exceeds the room the style leaves for it. The result is empty when
// it fits, and also for a null view, a widget that is not visible, empty text or a kind of widget
// not handled here.
std::string NativeTextClipping(const CNativeView* v) {
    QWidget* w = v ? static_cast<QWidget*>(v->GetNativeHandle()) : nullptr;
    if (!w || !w->isVisible()) return {};
    const QFontMetrics fm(w->font());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return {};
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        // Check boxes and radio buttons are QAbstractButtons too, but their indicator takes up
        // room, so each has its own element to ask the style for.
        QStyle::SubElement room = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(w)) room = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton*>(w)) room = QStyle::SE_RadioButtonContents;
        const QRect r = w->style()->subElementRect(room, &opt, w);
        // With TextShowMnemonic the "&" before a mnemonic is not measured, as it is not drawn
        // either.
        const QSize need = fm.size(Qt::TextShowMnemonic, b->text());
        return Shortfall(b->text(), r, need.width(), need.height());
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty()) return {};
        const QSize need = fm.size(0, l->text());
        return Shortfall(l->text(), l->contentsRect(), need.width(), need.height());
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->currentText().isEmpty()) return {};
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        // The edit field leaves out the arrow and the frame, so this is the width the current text
        // really has.
        const QRect r = w->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, w);
        return Shortfall(c->currentText(), r, fm.horizontalAdvance(c->currentText()), fm.height());
    }
    if (auto* t = qobject_cast<QPlainTextEdit*>(w); t && t->isReadOnly()) {
        // A read-only text (a button's title): its lines within the box.
        const QString text = t->toPlainText();
        if (text.trimmed().isEmpty()) return {};
        int widest = 0, lines = 0;
        for (const QString& l : text.split('\n')) {
            widest = std::max(widest, fm.horizontalAdvance(l));
            ++lines;
        }
        // The document margin lies inside the viewport on all four sides and is taken off before
        // comparing. Apply sets it to 1 for a title, so a viewport 100 wide leaves 98.
        const int margin = static_cast<int>(std::ceil(t->document()->documentMargin()));
        const QRect room = t->viewport()->rect().adjusted(margin, margin, -margin, -margin);
        return Shortfall(text, room, widest, lines * fm.lineSpacing());
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Only the height: a longer text scrolls in its box.
        if (e->text().isEmpty()) return {};
        QStyleOptionFrame opt;
        opt.initFrom(e);
        const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        // A width of 0 fits any room, which leaves only the height to be tested.
        return Shortfall(e->text(), r, 0, fm.height());
    }
    return {};
}

RCT NativeScreenRect(const CNativeView* v) {
    QWidget* w = v ? static_cast<QWidget*>(v->GetNativeHandle()) : nullptr;
    if (!w) return RCT{0, 0, 0, 0};
    const QPoint o = w->mapToGlobal(QPoint(0, 0));
    // The fields run top, left, bottom, right, with bottom and right just past the widget. A
    // widget of 80 by 20 at x = 100, y = 50 gives 50, 100, 70, 180.
    return RCT{static_cast<short>(o.y()), static_cast<short>(o.x()), static_cast<short>(o.y() + w->height()),
               static_cast<short>(o.x() + w->width())};
}

bool NativeShown(const CNativeView* v) {
    QWidget* w = v ? static_cast<QWidget*>(v->GetNativeHandle()) : nullptr;
    // Qt calls a widget visible only when its ancestors are shown as well, so a control in a
    // hidden window gives false even if its view is shown.
    return w && w->isVisible();
}

} // namespace pp::test
