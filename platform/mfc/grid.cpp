// The grid control on a QTableWidget: a cell is a table item carrying its
// type, choices and border in item data; a delegate draws thick borders
// and edits drop-down cells in an editable combo box. The context menu
// goes through the framework's popup menu, the find and replace dialogs
// are framework dialogs of their own templates.
#include "mfc/grid.h"

#include "mfc/controls.h"
#include "mfc/dc.h"
#include "mfc/msgbox.h"
#include "mfc/qtbridge.h"
#include "mfc/testkit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <climits>

namespace mfc {

// Puts a Qt table behind the grid calls of a framework window and reports user actions to that
// window's parent. Calls on CGridCtrl look up their GridWidget afresh through Grid() and report
// failure or an empty value when there is none. Events travel the other way: GridWidget fills an
// NMGRID and sends it as WM_NOTIFY, and for typed keys and double clicks a nonzero answer replaces
// the default action. Row or column -1 addresses a heading. An edit starts in edit(), which
// records the cell, and ends in closeEditor(), which reports it. The functions at the end drive
// the same paths from tests.
IMPLEMENT_DYNAMIC(CGridCtrl, CWnd)

namespace {

// Numbered above Qt::UserRole, so these values never collide with the text, colour and alignment
// that Qt keeps in the same item.
enum Role { kTypeRole = Qt::UserRole + 1, kChoicesRole, kBorderRole, kReadOnlyRole };

// Text crosses between the framework and Qt as Latin-1, one byte to a character. A null pointer
// becomes an empty string, and a character outside Latin-1 does not survive fromQt().
QString toQt(const char* s) { return QString::fromLatin1(s ? s : ""); }
CString fromQt(const QString& s) { return CString(s.toLatin1().toStdString()); }

QColor ToColour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromColour(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Centre is tested before right, and whatever is neither becomes left. The vertical part is fixed
// at centre, whatever the other bits of a say.
Qt::Alignment ToAlignment(short a) {
    Qt::Alignment h = a & UG_ALIGNCENTER ? Qt::AlignHCenter : a & UG_ALIGNRIGHT ? Qt::AlignRight : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}
// Reverse of ToAlignment() for the horizontal part only. An item whose alignment was never set has
// neither flag and reads back as UG_ALIGNLEFT.
short FromAlignment(int a) {
    return a & Qt::AlignHCenter ? UG_ALIGNCENTER : a & Qt::AlignRight ? UG_ALIGNRIGHT : UG_ALIGNLEFT;
}

// Picks the look and the editor of a cell from the item data that SetCell() stored, so it keeps no
// state of its own and one object serves the whole table.
class Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class draws background and text first, so the thick lines lie on top of them.
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QStyledItemDelegate::paint(p, o, i);
        const int border = i.data(kBorderRole).toInt();
        if (border & (UG_BDR_LTHICK | UG_BDR_TTHICK | UG_BDR_RTHICK | UG_BDR_BTHICK)) {
            // The painter is shared with the cells drawn next, so the pen must be put back.
            p->save();
            p->setPen(QPen(Qt::black, 2));
            // A two pixel pen straddles its line, so the rectangle shrinks by one pixel on each
            // side to keep the stroke within the cell. A cell with corners (0,0) and (99,19) gets
            // its lines between (1,1) and (98,18).
            const QRect r = o.rect.adjusted(1, 1, -1, -1);
            if (border & UG_BDR_LTHICK) p->drawLine(r.topLeft(), r.bottomLeft());
            if (border & UG_BDR_TTHICK) p->drawLine(r.topLeft(), r.topRight());
            if (border & UG_BDR_RTHICK) p->drawLine(r.topRight(), r.bottomRight());
            if (border & UG_BDR_BTHICK) p->drawLine(r.bottomLeft(), r.bottomRight());
            p->restore();
        }
    }
    // Only UGCT_DROPLIST cells get the combo box. The box is editable, so a text outside the
    // choices can be entered, and NoInsert keeps such a text from joining the list.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        if (i.data(kTypeRole).toInt() != UGCT_DROPLIST) return QStyledItemDelegate::createEditor(parent, o, i);
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // Choices are one string separated by line feeds, and empty parts are dropped: "A\n\nB\n"
        // gives the two entries A and B.
        for (const QString& choice : i.data(kChoicesRole).toString().split('\n', Qt::SkipEmptyParts)) c->addItem(choice);
        return c;
    }
    // The cell's text goes into the edit field even when it is not among the choices, so opening
    // and committing an editor does not change such a cell.
    void setEditorData(QWidget* e, const QModelIndex& i) const override {
        if (auto* c = qobject_cast<QComboBox*>(e))
            c->setCurrentText(i.data(Qt::DisplayRole).toString());
        else
            QStyledItemDelegate::setEditorData(e, i);
    }
    // Must take the typed text rather than a list index, since the text may match no entry.
    void setModelData(QWidget* e, QAbstractItemModel* m, const QModelIndex& i) const override {
        if (auto* c = qobject_cast<QComboBox*>(e))
            m->setData(i, c->currentText(), Qt::DisplayRole);
        else
            QStyledItemDelegate::setModelData(e, m, i);
    }
};

class GridWidget : public QTableWidget {
public:
    // Sets up the table and ties its signals to notifications. Every connection has this widget as
    // its context, so Qt drops them when the widget goes.
    GridWidget(CGridCtrl* owner, QWidget* parent) : QTableWidget(parent), owner_(owner) {
        setItemDelegate(new Delegate(this));
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
        setSelectionMode(QAbstractItemView::SingleSelection);
        // A cell shows one line of text, cut at its edge.
        setWordWrap(false);
        setTextElideMode(Qt::ElideNone);
        verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        // Also fires when code moves the current cell, so a GotoCell() to another cell sends
        // GN_CELLCHANGE as a user's move does. Qt passes row before column, and -1 stands for no
        // cell on either the new or the old side.
        connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int oldRow, int oldCol) {
            NMGRID nm;
            nm.hdr.code = GN_CELLCHANGE;
            nm.col = col;
            nm.row = row;
            nm.oldCol = oldCol;
            nm.oldRow = oldRow;
            Send(nm);
        });
        connect(this, &QTableWidget::cellPressed, this, [this](int row, int col) { Click(col, row); });
        // A press on a column heading is reported as a click in row -1.
        connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int col) { Click(col, -1); });
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The headers are widgets of their own with their own co-ordinates. This policy makes them
        // emit a signal for a menu request, which is answered here with the section the pointer
        // was on.
        for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
            h->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(h, &QWidget::customContextMenuRequested, this, [this, h](const QPoint& at) {
                // Gives -1 for a point beyond the last section, and that value is passed on in the
                // notification.
                const int i = h->logicalIndexAt(at);
                if (h == horizontalHeader())
                    ShowMenu(i, -1, UG_TOPHEADING, h->mapToGlobal(at));
                else
                    ShowMenu(-1, i, UG_SIDEHEADING, h->mapToGlobal(at));
            });
        }
    }
    // Prefers the window object known for this handle and falls back on the object that created
    // the widget, so notifications have a sender even when the lookup finds nothing.
    CWnd* Self() const {
        CWnd* self = CWnd::FromHandle(qt::HandleOf(const_cast<GridWidget*>(this)));
        return self ? self : owner_;
    }
    // Fills in the sender, so callers set only the code and the fields of their own event. Without
    // a parent the result is 0, which callers read as not handled, and the default action goes on.
    // The record lives on the caller's stack: a handler must copy what it wants to keep.
    LRESULT Send(NMGRID& nm) {
        CWnd* self = Self();
        if (!self || !self->GetParent()) return 0;
        nm.hdr.hwndFrom = qt::HandleOf(this);
        nm.hdr.idFrom = static_cast<UINT_PTR>(self->GetDlgCtrlID());
        return self->GetParent()->SendMessage(WM_NOTIFY, static_cast<WPARAM>(self->GetDlgCtrlID()),
                                              reinterpret_cast<LPARAM>(&nm));
    }
    // Builds the menu anew at each request, so changes to menu_ show the next time it opens. An
    // entry with empty text becomes a separator.
    void ShowMenu(int col, int row, int section, const QPoint& global) {
        if (!menuOn_ || menu_.empty()) return;
        CMenu m;
        m.CreatePopupMenu();
        for (const auto& [command, text] : menu_)
            m.AppendMenu(text.IsEmpty() ? MF_SEPARATOR : MF_STRING, static_cast<UINT_PTR>(command), text);
        // TPM_RETURNCMD hands back the chosen command instead of sending it as WM_COMMAND. Zero
        // means the menu was dismissed, so an entry with command 0 would never be reported.
        const int command = m.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, global.x(), global.y(), Self());
        if (command == 0) return;
        NMGRID nm;
        nm.hdr.code = GN_MENUCOMMAND;
        nm.col = col;
        nm.row = row;
        nm.section = section;
        nm.command = command;
        Send(nm);
    }
    using QTableWidget::edit;
    // Commits the editor's text and closes it.
    void FinishEditor(QWidget* editor) {
        // The order matters: closeEditor() reads the text for GN_EDITFINISH from the cell, so the
        // commit has to come first. NoHint marks the edit as kept, not cancelled.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // The open editor, null when none.
    QWidget* Editor() const { return editing_.isValid() ? indexWidget(editing_) : nullptr; }

    // Off until EnableMenu(), and then a menu still needs at least one entry to appear.
    bool menuOn_ = false;
    // Pairs of command and text in the order shown.
    std::vector<std::pair<int, CString>> menu_;

protected:
    // Sends GN_EDITSTART once for each editor opened. The base class can return true without
    // opening one, so the state before and after the call decides, not the result alone.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        const bool was = Editing();
        const bool ok = QTableWidget::edit(index, trigger, event);
        if (ok && !was && Editing()) {
            // Recorded before the notification, so that Editor() already works inside the parent's
            // handler and for StartEdit(int) right after the call.
            editing_ = index;
            NMGRID nm;
            nm.hdr.code = GN_EDITSTART;
            nm.col = index.column();
            nm.row = index.row();
            Send(nm);
        }
        return ok;
    }
    // Sends GN_EDITFINISH before the editor goes. On a commit the cell already holds the new text;
    // on Escape the hint is RevertModelCache, so cancelled is set and the text is the old one.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        const QPersistentModelIndex index = editing_;
        // Cleared before anything else runs, so a nested close during the handler sends no second
        // notification. It must also precede the base call, which may open the next cell's editor
        // after Tab and record a new index; clearing later would wipe that out.
        editing_ = QPersistentModelIndex();
        if (index.isValid()) {
            NMGRID nm;
            nm.hdr.code = GN_EDITFINISH;
            nm.col = index.column();
            nm.row = index.row();
            nm.cancelled = hint == QAbstractItemDelegate::RevertModelCache;
            nm.text = fromQt(index.data(Qt::DisplayRole).toString());
            Send(nm);
        }
        // Until this call the view still counts as editing, so in a GN_EDITFINISH handler
        // IsEditing() is true although Editor() already gives null.
        QTableWidget::closeEditor(editor, hint);
    }
    // Offers each printable character to the parent before the table sees it. A nonzero answer
    // swallows the key; otherwise the base class gets it and may open the editor, as AnyKeyPressed
    // is among the triggers.
    void keyPressEvent(QKeyEvent* e) override {
        const QString t = e->text();
        // Control characters, delete (0x7F) and combinations with Ctrl, Alt or Meta skip the
        // notification and go straight to the table.
        if (!Editing() && currentIndex().isValid() && t.size() == 1 && t[0].unicode() >= 0x20 && t[0].unicode() != 0x7F &&
            !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            NMGRID nm;
            nm.hdr.code = GN_CHARDOWN;
            nm.col = currentColumn();
            nm.row = currentRow();
            // The key field carries Latin-1 only: U+00E9 is sent as 0xE9, while U+20AC becomes a
            // question mark.
            nm.key = t[0].unicode() <= 0xFF ? t[0].unicode() : '?';
            if (Send(nm)) {
                e->accept();
                return;
            }
        }
        QTableWidget::keyPressEvent(e);
    }
    // A nonzero answer from the parent keeps the double click from opening an editor. Double
    // clicks outside the cells are not reported.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        const QModelIndex i = indexAt(e->position().toPoint());
        if (i.isValid()) {
            NMGRID nm;
            nm.hdr.code = GN_DCLICKED;
            nm.col = i.column();
            nm.row = i.row();
            if (Send(nm)) {
                e->accept();
                return;
            }
        }
        QTableWidget::mouseDoubleClickEvent(e);
    }
    // Handles the cell area only, as the headers have their own signal. With the menu off the
    // event is left unaccepted, so Qt can offer it to the parent widget.
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (!menuOn_) {
            e->ignore();
            return;
        }
        ShowMenu(columnAt(e->pos().x()), rowAt(e->pos().y()), UG_GRID, e->globalPos());
        e->accept();
    }

public:
    // The parent's answer is not looked at, so a handler cannot stop the press from selecting the
    // cell.
    void Click(int col, int row) {
        NMGRID nm;
        nm.hdr.code = GN_LCLICKED;
        nm.col = col;
        nm.row = row;
        nm.down = TRUE;
        Send(nm);
    }
    // The item of a cell, made when missing; null outside the grid.
    QTableWidgetItem* Item(int col, long row, bool make) {
        // With 5 columns and 10 rows, (2,-1) is the third column's heading and (-1,4) the fifth
        // row's; the corner (-1,-1) and column 5 give null. The test runs on the long row, so the
        // narrowing casts below are in range.
        if (col < -1 || row < -1 || col >= columnCount() || row >= rowCount() || (col < 0 && row < 0)) return nullptr;
        if (row < 0) {
            QTableWidgetItem* h = horizontalHeaderItem(col);
            // The table takes ownership of the item here and below, so callers must not delete
            // what they get.
            if (!h && make) setHorizontalHeaderItem(col, h = new QTableWidgetItem(QString()));
            return h;
        }
        if (col < 0) {
            QTableWidgetItem* h = verticalHeaderItem(static_cast<int>(row));
            if (!h && make) setVerticalHeaderItem(static_cast<int>(row), h = new QTableWidgetItem(QString()));
            return h;
        }
        QTableWidgetItem* i = item(static_cast<int>(row), col);
        if (!i && make) {
            setItem(static_cast<int>(row), col, i = new QTableWidgetItem());
            // Set outright, so the text of a new cell does not follow the palette's text colour.
            i->setForeground(Qt::black);
        }
        return i;
    }

    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    // A cell without an item counts as writable. The order here is column then row, the reverse of
    // Qt's item().
    bool ReadOnly(int col, int row) const {
        const QTableWidgetItem* i = item(row, col);
        return i && i->data(kReadOnlyRole).toBool();
    }

private:
    // Not owned; used by Self() when the handle lookup finds no object.
    CGridCtrl* owner_;
    // The cell being edited, invalid when none. Being persistent, it follows the cell when rows
    // are inserted above it and turns invalid when the cell is removed, in which case no
    // GN_EDITFINISH is sent.
    QPersistentModelIndex editing_;
};

// Null for a null pointer, for a window not created yet and for a widget of another kind. The
// public methods rely on this one test.
GridWidget* Grid(const CWnd* w) { return w && w->m_hWnd ? dynamic_cast<GridWidget*>(qt::WidgetOf(w->m_hWnd)) : nullptr; }

} // namespace

// Creates the pair: the window object is returned and its widget goes out through the second
// argument. The first argument must really be a QWidget or null, as the cast from void cannot
// check it.
CWnd* CGridCtrl::Make(void* parentWidget, void** widget) {
    auto* object = new CGridCtrl;
    auto* g = new GridWidget(object, static_cast<QWidget*>(parentWidget));
    *widget = g;
    return object;
}

// Gives the parent its chance to fill the grid. The answer is ignored, and without a widget
// nothing is sent.
void CGridCtrl::SendSetup() {
    if (GridWidget* g = Grid(this)) {
        NMGRID nm;
        nm.hdr.code = GN_SETUP;
        g->Send(nm);
    }
}

// Shrinking discards the cells and headings of the dropped columns.
int CGridCtrl::SetNumberCols(int n) {
    GridWidget* g = Grid(this);
    if (!g || n < 0) return UG_ERROR;
    const int old = g->columnCount();
    g->setColumnCount(n);
    // Headings are empty until written.
    for (int c = old; c < n; ++c) g->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    return UG_SUCCESS;
}
int CGridCtrl::GetNumberCols() const { return Grid(this) ? Grid(this)->columnCount() : 0; }
// The bound is checked before the cast, as Qt counts rows in int while long may be wider.
int CGridCtrl::SetNumberRows(long n) {
    GridWidget* g = Grid(this);
    if (!g || n < 0 || n > INT_MAX) return UG_ERROR;
    const int old = g->rowCount();
    g->setRowCount(static_cast<int>(n));
    for (int r = old; r < n; ++r) g->setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
    return UG_SUCCESS;
}
long CGridCtrl::GetNumberRows() const { return Grid(this) ? Grid(this)->rowCount() : 0; }

// Replaces everything the cell holds, making its item when missing. Row or column -1 writes a
// heading.
int CGridCtrl::SetCell(int col, long row, const CUGCell* cell) {
    GridWidget* g = Grid(this);
    QTableWidgetItem* i = g && cell ? g->Item(col, row, true) : nullptr;
    if (!i) return UG_ERROR;
    i->setText(toQt(cell->GetText()));
    i->setForeground(ToColour(cell->GetTextColor()));
    i->setTextAlignment(ToAlignment(cell->GetAlignment()));
    i->setData(kTypeRole, cell->GetCellType());
    i->setData(kChoicesRole, toQt(cell->GetLabelText()));
    i->setData(kBorderRole, cell->GetBorder());
    // Read-only is kept twice: as data, which GetCell(), Paste() and the replace functions
    // consult, and below as the absence of ItemIsEditable, which stops Qt from opening an editor.
    i->setData(kReadOnlyRole, static_cast<bool>(cell->GetReadOnly()));
    // Headings keep their own flags; only real cells are made editable or not.
    if (row >= 0 && col >= 0) {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!cell->GetReadOnly()) f |= Qt::ItemIsEditable;
        i->setFlags(f);
    }
    return UG_SUCCESS;
}

// A cell within the grid that was never written is no error: the caller gets a cleared cell and
// UG_SUCCESS. The corner (-1,-1) passes the range test too and ends the same way.
int CGridCtrl::GetCell(int col, long row, CUGCell* cell) const {
    GridWidget* g = Grid(this);
    if (!g || !cell || col < -1 || row < -1 || col >= g->columnCount() || row >= g->rowCount()) return UG_ERROR;
    cell->ClearAll();
    QTableWidgetItem* i = g->Item(col, row, false);
    if (!i) return UG_SUCCESS;
    cell->SetText(fromQt(i->text()));
    cell->SetTextColor(FromColour(i->foreground().color()));
    cell->SetAlignment(FromAlignment(i->textAlignment()));
    cell->SetCellType(i->data(kTypeRole).toInt());
    cell->SetLabelText(fromQt(i->data(kChoicesRole).toString()));
    cell->SetBorder(static_cast<short>(i->data(kBorderRole).toInt()));
    cell->SetReadOnly(i->data(kReadOnlyRole).toBool());
    return UG_SUCCESS;
}

// Changes the text alone and keeps colour, type and border. It writes read-only cells as well,
// since that mark binds the user's edits and not this call.
int CGridCtrl::QuickSetText(int col, long row, const char* text) {
    GridWidget* g = Grid(this);
    QTableWidgetItem* i = g ? g->Item(col, row, true) : nullptr;
    if (!i) return UG_ERROR;
    i->setText(toQt(text));
    return UG_SUCCESS;
}

// An empty result can mean an empty cell, a cell never written or a position outside the grid.
CString CGridCtrl::QuickGetText(int col, long row) const {
    GridWidget* g = Grid(this);
    QTableWidgetItem* i = g ? g->Item(col, row, false) : nullptr;
    return i ? fromQt(i->text()) : CString();
}

int CGridCtrl::QuickSetTextColor(int col, long row, COLORREF colour) {
    GridWidget* g = Grid(this);
    QTableWidgetItem* i = g ? g->Item(col, row, true) : nullptr;
    if (!i) return UG_ERROR;
    i->setForeground(ToColour(colour));
    return UG_SUCCESS;
}

int CGridCtrl::DeleteCell(int col, long row) {
    GridWidget* g = Grid(this);
    if (!g || col < 0 || row < 0 || col >= g->columnCount() || row >= g->rowCount()) return UG_ERROR;
    // takeItem() hands the item back to the caller, who must delete it; null for an unwritten cell
    // is harmless to delete. The type, border and read-only mark go with it, so the cell is
    // writable afterwards.
    delete g->takeItem(static_cast<int>(row), col);
    return UG_SUCCESS;
}

// A row outside the grid yields the default height, and a missing widget yields 0.
int CGridCtrl::GetRowHeight(long row) const {
    GridWidget* g = Grid(this);
    return g && row >= 0 && row < g->rowCount() ? g->verticalHeader()->sectionSize(static_cast<int>(row))
                                                 : (g ? g->verticalHeader()->defaultSectionSize() : 0);
}

int CGridCtrl::SetRowHeight(long row, int height) {
    GridWidget* g = Grid(this);
    if (!g || row < 0 || height < 1) return UG_ERROR;
    // A row not made yet keeps the height once it is.
    if (row >= g->rowCount()) return UG_ERROR;
    g->verticalHeader()->resizeSection(static_cast<int>(row), height);
    return UG_SUCCESS;
}

void CGridCtrl::EnableUpdate(BOOL on) {
    if (GridWidget* g = Grid(this)) {
        g->setUpdatesEnabled(on);
        // Nothing is painted while updates are off, so turning them on asks for one repaint of the
        // whole cell area.
        if (on) g->viewport()->update();
    }
}
void CGridCtrl::RedrawAll() {
    if (GridWidget* g = Grid(this)) g->viewport()->update();
}
void CGridCtrl::RedrawRow(long row) {
    if (GridWidget* g = Grid(this))
        if (row >= 0 && row < g->rowCount())
            g->viewport()->update(QRect(0, g->rowViewportPosition(static_cast<int>(row)), g->viewport()->width(),
                                        g->rowHeight(static_cast<int>(row))));
}
// Showing means as needed: the bar still stays away while all rows fit.
void CGridCtrl::ShowVScroll(BOOL show) {
    if (GridWidget* g = Grid(this)) g->setVerticalScrollBarPolicy(show ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
// Reports the policy set by ShowVScroll(), not whether a bar is on screen at the moment.
BOOL CGridCtrl::IsVScrollShown() const {
    GridWidget* g = Grid(this);
    return g && g->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}
long CGridCtrl::GetTopRow() const {
    GridWidget* g = Grid(this);
    if (!g || g->rowCount() == 0) return 0;
    const int r = g->rowAt(0);
    return r < 0 ? 0 : r;
}
// A partly visible row counts. When the rows end above the lower edge, rowAt() gives -1 and the
// last row is meant: 5 rows of 20 pixels in a view 300 high give row 4.
long CGridCtrl::GetBottomRow() const {
    GridWidget* g = Grid(this);
    if (!g || g->rowCount() == 0) return 0;
    const int r = g->rowAt(g->viewport()->height() - 1);
    return r < 0 ? g->rowCount() - 1 : r;
}
int CGridCtrl::GotoCell(int col, long row) {
    GridWidget* g = Grid(this);
    if (!g || col < 0 || row < 0 || col >= g->columnCount() || row >= g->rowCount()) return UG_ERROR;
    g->setCurrentCell(static_cast<int>(row), col);
    return UG_SUCCESS;
}
int CGridCtrl::GetCurrentCol() const { return Grid(this) ? Grid(this)->currentColumn() : -1; }
long CGridCtrl::GetCurrentRow() const { return Grid(this) ? Grid(this)->currentRow() : -1; }
// Edits the current cell, making its item first because editItem() needs one.
int CGridCtrl::StartEdit() {
    GridWidget* g = Grid(this);
    if (!g || g->currentRow() < 0 || g->currentColumn() < 0) return UG_ERROR;
    QTableWidgetItem* i = g->Item(g->currentColumn(), g->currentRow(), true);
    // Tested beforehand, since editItem() returns nothing that would tell of a refusal.
    if (!(i->flags() & Qt::ItemIsEditable)) return UG_ERROR;
    g->editItem(i);
    return UG_SUCCESS;
}
BOOL CGridCtrl::IsEditing() const {
    GridWidget* g = Grid(this);
    return g && g->Editing();
}
void CGridCtrl::SetDefFontFace(const char* face) {
    if (GridWidget* g = Grid(this)) {
        // Changes a copy of the present font, so size and weight stay as they were.
        QFont f = g->font();
        f.setFamily(toQt(face));
        g->setFont(f);
    }
}
CString CGridCtrl::GetDefFontFace() const { return Grid(this) ? fromQt(Grid(this)->font().family()) : CString(); }


// Column -1 sets the width of the side headings, which the user then cannot drag.
int CGridCtrl::SetColWidth(int col, int width) {
    GridWidget* g = Grid(this);
    if (!g || col < -1 || col >= g->columnCount() || width < 0) return UG_ERROR;
    if (col < 0)
        g->verticalHeader()->setFixedWidth(width);
    else
        g->setColumnWidth(col, width);
    return UG_SUCCESS;
}

int CGridCtrl::GetColWidth(int col) const {
    GridWidget* g = Grid(this);
    if (!g || col < -1 || col >= g->columnCount()) return 0;
    if (col >= 0) return g->columnWidth(col);
    // The width the table gives its side headings.
    const QHeaderView* h = g->verticalHeader();
    if (h->isHidden()) return 0;
    // After setFixedWidth(40) minimum and maximum are both 40, so the result is 40 whatever the
    // size hint says. Without a fixed width the hint decides within the bounds.
    return std::min(std::max(h->minimumWidth(), h->sizeHint().width()), h->maximumWidth());
}

// Row may equal the row count, which appends. The limit is tested by subtraction, as adding count
// to the row count first could overflow.
int CGridCtrl::InsertRows(long row, long count) {
    GridWidget* g = Grid(this);
    if (!g || row < 0 || row > g->rowCount() || count < 0 || count > INT_MAX - g->rowCount()) return UG_ERROR;
    if (count == 0) return UG_SUCCESS;
    const int at = static_cast<int>(row), n = static_cast<int>(count);
    g->model()->insertRows(at, n);
    // Inserted rows get empty headings for the same reason as in SetNumberRows(): Qt would number
    // them.
    for (int r = at; r < at + n; ++r) g->setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
    return UG_SUCCESS;
}
int CGridCtrl::InsertRow(long row) { return InsertRows(row, 1); }
// Without a widget the position is 0, and InsertRows() then returns the error itself.
int CGridCtrl::AppendRow() { return InsertRows(GetNumberRows(), 1); }
int CGridCtrl::DeleteRow(long row) {
    GridWidget* g = Grid(this);
    if (!g || row < 0 || row >= g->rowCount()) return UG_ERROR;
    g->removeRow(static_cast<int>(row));
    return UG_SUCCESS;
}

// Opens the editor as if the key had been typed, the character replacing the whole old text.
// GN_EDITSTART goes out before that, so its handler still sees the old text in the editor.
int CGridCtrl::StartEdit(int key) {
    GridWidget* g = Grid(this);
    if (!g || g->Editing() || StartEdit() != UG_SUCCESS) return UG_ERROR;
    // Only the low byte counts, taken as Latin-1: 65 gives "A".
    const QString text(QChar(static_cast<char16_t>(key & 0xFF)));
    if (auto* c = qobject_cast<QComboBox*>(g->Editor()))
        c->setCurrentText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(g->Editor()))
        e->setText(text);
    return UG_SUCCESS;
}

// Commits as the user would, so the parent receives GN_EDITFINISH with cancelled unset. UG_ERROR
// means no editor was open.
int CGridCtrl::EndEdit() {
    GridWidget* g = Grid(this);
    QWidget* editor = g && g->Editing() ? g->Editor() : nullptr;
    if (!editor) return UG_ERROR;
    g->FinishEditor(editor);
    return UG_SUCCESS;
}

// Looks at the selection only; a current cell that is not selected gives FALSE, although
// CopySelected() would take it when nothing is selected.
BOOL CGridCtrl::IsSelected(int col, long row) const {
    GridWidget* g = Grid(this);
    if (!g || col < 0 || row < 0 || col >= g->columnCount() || row >= g->rowCount()) return FALSE;
    return g->selectionModel()->isSelected(g->model()->index(static_cast<int>(row), col));
}

// Adds to the present selection and leaves the current cell where it is; call ClearSelections()
// first to replace the selection.
int CGridCtrl::SelectRange(int startCol, long startRow, int endCol, long endRow) {
    GridWidget* g = Grid(this);
    if (!g) return UG_ERROR;
    // The corners may come in either order and are clipped to the grid. With 4 columns, 6 and 2
    // become 2 to 3. A range wholly outside ends with left above right and is refused below.
    const int left = std::max(0, std::min(startCol, endCol)), right = std::min(g->columnCount() - 1, std::max(startCol, endCol));
    const long top = std::max(0L, std::min(startRow, endRow)), bottom = std::min<long>(g->rowCount() - 1, std::max(startRow, endRow));
    if (left > right || top > bottom) return UG_ERROR;
    g->setRangeSelected(QTableWidgetSelectionRange(static_cast<int>(top), left, static_cast<int>(bottom), right), true);
    return UG_SUCCESS;
}

void CGridCtrl::ClearSelections() {
    if (GridWidget* g = Grid(this)) g->clearSelection();
}

namespace {

// The bounds of the selected cells, or the current cell; false without
// either.
bool SelectionBounds(GridWidget* g, int& top, int& left, int& bottom, int& right) {
    const QList<QTableWidgetSelectionRange> ranges = g->selectedRanges();
    if (ranges.isEmpty()) {
        if (g->currentRow() < 0 || g->currentColumn() < 0) return false;
        top = bottom = g->currentRow();
        left = right = g->currentColumn();
        return true;
    }
    // Start values that the first range is certain to replace. Ranges of rows 1-2, columns 0-1 and
    // of row 5, column 3 give rows 1-5, columns 0-3. That box also covers cells that are not
    // selected, so callers must ask CellChosen() for each one.
    top = left = INT_MAX;
    bottom = right = -1;
    for (const auto& r : ranges) {
        top = std::min(top, r.topRow());
        left = std::min(left, r.leftColumn());
        bottom = std::max(bottom, r.bottomRow());
        right = std::max(right, r.rightColumn());
    }
    return true;
}

// Falls back on the current cell exactly when SelectionBounds() does; the two must stay in step.
bool CellChosen(GridWidget* g, int col, int row) {
    return g->selectedRanges().isEmpty() ? (row == g->currentRow() && col == g->currentColumn())
                                         : g->selectionModel()->isSelected(g->model()->index(row, col));
}

} // namespace

// Writes tabs between columns and a line feed after each row. Cells of the box that are not chosen
// stay as empty fields, so the others keep their places: "a" at the top left and "b" at the lower
// right of a 2 by 2 box give "a\t\n\tb\n".
int CGridCtrl::CopySelected() {
    GridWidget* g = Grid(this);
    int top, left, bottom, right;
    if (!g || !SelectionBounds(g, top, left, bottom, right)) return UG_ERROR;
    QString text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (c > left) text += '\t';
            if (CellChosen(g, c, r))
                if (const QTableWidgetItem* i = g->item(r, c)) text += i->text();
        }
        text += '\n';
    }
    QApplication::clipboard()->setText(text);
    return UG_SUCCESS;
}

int CGridCtrl::CutSelected() {
    GridWidget* g = Grid(this);
    int top, left, bottom, right;
    // The copy comes first, as the text is gone after the loop. Read-only cells are copied but not
    // emptied.
    if (!g || CopySelected() != UG_SUCCESS || !SelectionBounds(g, top, left, bottom, right)) return UG_ERROR;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (CellChosen(g, c, r) && !g->ReadOnly(c, r))
                if (QTableWidgetItem* i = g->item(r, c)) i->setText(QString());
    return UG_SUCCESS;
}

// Writes from the current cell to the right and down, or from the first cell when there is none.
// Text that would fall outside the grid is dropped; the grid does not grow.
int CGridCtrl::Paste() {
    GridWidget* g = Grid(this);
    if (!g) return UG_ERROR;
    QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return UG_ERROR;
    text.remove('\r');
    QStringList lines = text.split('\n');
    // CopySelected() ends its last row with a line feed, and the split turns that into an extra
    // empty line, which would blank a cell below the pasted block.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    const int top = std::max(g->currentRow(), 0), left = std::max(g->currentColumn(), 0);
    for (int i = 0; i < lines.size() && top + i < g->rowCount(); ++i) {
        const QStringList cells = lines[i].split('\t');
        // A read-only cell keeps its text but still uses up its field, so later fields stay in
        // their columns. Empty fields do overwrite.
        for (int j = 0; j < cells.size() && left + j < g->columnCount(); ++j)
            if (!g->ReadOnly(left + j, top + i)) g->Item(left + j, top + i, true)->setText(cells[j]);
    }
    return UG_SUCCESS;
}

namespace {

// "Find" and "Replace": from the cell after the current one, row by row,
// round to the start; a cell matches when its text holds the text sought.
class GridFindDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    GridFindDialog(CGridCtrl* grid, bool replace)
        : CDialog(replace ? IDD_GRID_REPLACE : IDD_GRID_FIND, grid->GetParent()), grid_(grid) {}

    // Does not call the base class, which would end the dialog, so it stays open for further
    // searches until Cancel.
    void OnOK() override { FindNext(true); }
    void OnReplace() {
        GridWidget* g = Grid(grid_);
        if (!g || What().isEmpty()) return;
        const int r = g->currentRow(), c = g->currentColumn();
        // Replaces only when the current cell matches, so a first press on another cell merely
        // moves to a match, and the next press changes it.
        if (r >= 0 && c >= 0 && Matches(c, r) && !g->ReadOnly(c, r)) ReplaceIn(g->Item(c, r, true));
        FindNext(true);
    }
    // Visits each cell once, so a replacement that contains the text sought, such as "a" by "aa",
    // cannot go on for ever.
    void OnReplaceAll() {
        GridWidget* g = Grid(grid_);
        if (!g || What().isEmpty()) return;
        int count = 0;
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 0; c < g->columnCount(); ++c)
                if (Matches(c, r) && !g->ReadOnly(c, r)) {
                    ReplaceIn(g->Item(c, r, true));
                    ++count;
                }
        if (count == 0) NotFound();
    }

private:
    // Reads the field at every use, so changes made between two presses take effect at once.
    QString Text(int id) {
        CString t;
        GetDlgItemText(id, t);
        return toQt(t);
    }
    QString What() { return Text(IDC_GRID_FIND_WHAT); }
    Qt::CaseSensitivity Case() { return IsDlgButtonChecked(IDC_GRID_MATCH_CASE) ? Qt::CaseSensitive : Qt::CaseInsensitive; }
    // Callers must have checked the grid and refused an empty search text: the pointer is used
    // untested, and an empty text is contained in every cell. A cell without an item never
    // matches.
    bool Matches(int c, int r) {
        const QTableWidgetItem* i = Grid(grid_)->item(r, c);
        return i && i->text().contains(What(), Case());
    }
    // Changes every occurrence within the cell, not just the first, under the same case rule as
    // the search.
    void ReplaceIn(QTableWidgetItem* i) { i->setText(i->text().replace(What(), Text(IDC_GRID_REPLACE_WITH), Case())); }
    void NotFound() { AfxMessageBox(fromQt("Cannot find \"" + What() + "\".")); }
    bool FindNext(bool tell) {
        GridWidget* g = Grid(grid_);
        if (!g || What().isEmpty()) return false;
        const long cols = g->columnCount(), cells = cols * g->rowCount();
        // Cells are numbered row by row. Without a current cell the start is -1, so the first one
        // tried is cell 0.
        const long from = g->currentRow() < 0 ? -1 : g->currentRow() * cols + std::max(g->currentColumn(), 0);
        for (long k = 1; k <= cells; ++k) {
            // In a grid of 3 columns and 4 rows with the last cell current, from is 11: k = 1
            // gives cell 0, and k = 12 comes back to 11, so the current cell is tried last. An
            // empty grid never enters the loop, which keeps the division from a zero.
            const long at = ((from + k) % cells + cells) % cells;
            const int r = static_cast<int>(at / cols), c = static_cast<int>(at % cols);
            if (Matches(c, r)) {
                // Makes the match the current cell, where OnReplace() and the next search pick it
                // up.
                grid_->GotoCell(c, r);
                g->scrollToItem(g->Item(c, r, true));
                return true;
            }
        }
        if (tell) NotFound();
        return false;
    }

    // The control searched, not owned by the dialog.
    CGridCtrl* grid_;
};

// Only the extra buttons need entries; Find Next carries IDOK and reaches OnOK().
BEGIN_MESSAGE_MAP(GridFindDialog, CDialog)
ON_BN_CLICKED(IDC_GRID_REPLACE, OnReplace)
ON_BN_CLICKED(IDC_GRID_REPLACE_ALL, OnReplaceAll)
END_MESSAGE_MAP()

constexpr DWORD kEditStyle = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kButtonStyle = BS_PUSHBUTTON | WS_TABSTOP;

// Shares the ids of the search field and the case box with the replace template, which lets one
// class serve both dialogs.
const DialogTemplate kFindTemplate = {
    IDD_GRID_FIND, "Find", 236, 48, "MS Sans Serif", 8,
    {{IDC_STATIC, "STATIC", "Find what:", 7, 9, 44, 8, 0},
     {IDC_GRID_FIND_WHAT, "EDIT", "", 55, 7, 115, 12, kEditStyle},
     {IDC_GRID_MATCH_CASE, "BUTTON", "Match case", 7, 28, 70, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
     {IDOK, "BUTTON", "Find Next", 179, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
     {IDCANCEL, "BUTTON", "Cancel", 179, 25, 50, 14, kButtonStyle}}};

// The only template with the replacement field and its two buttons, so their handlers run only in
// this dialog.
const DialogTemplate kReplaceTemplate = {
    IDD_GRID_REPLACE, "Replace", 236, 82, "MS Sans Serif", 8,
    {{IDC_STATIC, "STATIC", "Find what:", 7, 9, 44, 8, 0},
     {IDC_GRID_FIND_WHAT, "EDIT", "", 55, 7, 115, 12, kEditStyle},
     {IDC_STATIC, "STATIC", "Replace with:", 7, 27, 46, 8, 0},
     {IDC_GRID_REPLACE_WITH, "EDIT", "", 55, 25, 115, 12, kEditStyle},
     {IDC_GRID_MATCH_CASE, "BUTTON", "Match case", 7, 46, 70, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
     {IDOK, "BUTTON", "Find Next", 179, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
     {IDC_GRID_REPLACE, "BUTTON", "Replace", 179, 25, 50, 14, kButtonStyle},
     {IDC_GRID_REPLACE_ALL, "BUTTON", "Replace All", 179, 43, 50, 14, kButtonStyle},
     {IDCANCEL, "BUTTON", "Cancel", 179, 61, 50, 14, kButtonStyle}}};

// Built at program start, after the templates above, which they point to. The constructor of
// GridFindDialog passes only an id.
DialogTemplateRegistration findRegistration(&kFindTemplate), replaceRegistration(&kReplaceTemplate);

} // namespace

// Modal, so it returns once the user closes the dialog. UG_SUCCESS means it was shown, not that
// anything was found.
int CGridCtrl::FindDialog() {
    if (!Grid(this)) return UG_ERROR;
    GridFindDialog dlg(this, false);
    dlg.DoModal();
    return UG_SUCCESS;
}

int CGridCtrl::ReplaceDialog() {
    if (!Grid(this)) return UG_ERROR;
    GridFindDialog dlg(this, true);
    dlg.DoModal();
    return UG_SUCCESS;
}

// Leaves the entries alone, so the menu can be switched off and on without filling it again.
void CGridCtrl::EnableMenu(BOOL on) {
    if (GridWidget* g = Grid(this)) g->menuOn_ = on != FALSE;
}
// Appends at the end; a null or empty text makes a separator.
int CGridCtrl::AddMenuItem(int command, const char* text) {
    GridWidget* g = Grid(this);
    if (!g) return UG_ERROR;
    g->menu_.emplace_back(command, CString(text ? text : ""));
    return UG_SUCCESS;
}
void CGridCtrl::EmptyMenu() {
    if (GridWidget* g = Grid(this)) g->menu_.clear();
}
// Returns a copy, so changing it does not change the menu.
std::vector<std::pair<int, CString>> CGridCtrl::GetMenuItems() const {
    GridWidget* g = Grid(this);
    return g ? g->menu_ : std::vector<std::pair<int, CString>>{};
}

} // namespace mfc

namespace mfc::test {

namespace {
GridWidget* GridOf(CWnd& parent, int id) { return Grid(parent.GetDlgItem(id)); }
} // namespace

// Goes through a whole edit as a user would: move to the cell, open its editor, replace the text,
// commit and close. False when the cell is outside the grid, read-only or gets no editor.
bool EditGridCell(CWnd& parent, int id, int col, long row, const std::string& text) {
    GridWidget* g = GridOf(parent, id);
    // This cast is unchecked; the object is used only after g has shown that the id belongs to a
    // grid.
    auto* grid = static_cast<CGridCtrl*>(parent.GetDlgItem(id));
    if (!g || grid->GotoCell(col, row) != UG_SUCCESS) return false;
    const QModelIndex index = g->model()->index(static_cast<int>(row), col);
    if (!g->indexWidget(index) && grid->StartEdit() != UG_SUCCESS) return false;
    QWidget* editor = g->indexWidget(index);
    if (!editor) return false;
    if (auto* c = qobject_cast<QComboBox*>(editor))
        c->setCurrentText(toQt(text.c_str()));
    else if (auto* e = qobject_cast<QLineEdit*>(editor))
        e->setText(toQt(text.c_str()));
    QAbstractItemDelegate* d = g->itemDelegate();
    // The delegate's own signals, which the view answers with a commit and then closeEditor(), so
    // the parent gets the usual GN_EDITFINISH with the new text.
    emit d->commitData(editor);
    emit d->closeEditor(editor);
    return true;
}

// Needs an open drop-down editor on the current cell; otherwise the list is empty.
std::vector<std::string> GridEditorChoices(CWnd& parent, int id) {
    std::vector<std::string> out;
    GridWidget* g = GridOf(parent, id);
    if (!g) return out;
    auto* c = qobject_cast<QComboBox*>(g->indexWidget(g->currentIndex()));
    if (!c) return out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toLatin1().toStdString());
    return out;
}

bool GridKey(CWnd& parent, int id, char key) {
    GridWidget* g = GridOf(parent, id);
    if (!g) return false;
    // Sends the key where it would be typed: into the open editor, or to the grid, where
    // GN_CHARDOWN comes first.
    QWidget* target = g->Editing() && g->Editor() ? g->Editor() : static_cast<QWidget*>(g);
    // The step through unsigned char matters where char is signed: 0xE9 would otherwise widen to
    // 0xFFE9.
    const QString text(QChar(static_cast<char16_t>(static_cast<unsigned char>(key))));
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
    return true;
}

// The first press also raises GN_LCLICKED, so the parent sees that before GN_DCLICKED, as with a
// real mouse.
bool GridDoubleClick(CWnd& parent, int id, int col, long row) {
    GridWidget* g = GridOf(parent, id);
    if (!g || col < 0 || row < 0 || col >= g->columnCount() || row >= g->rowCount()) return false;
    const QRect r = g->visualRect(g->model()->index(static_cast<int>(row), col));
    const QPointF at = r.center();
    // As the window system delivers it: press, release, double click, release.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        // On a release no button is held any more, though the left one still caused the event.
        const bool down = t != QEvent::MouseButtonRelease;
        QMouseEvent e(t, at, g->viewport()->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &e);
    }
    return true;
}

// Row -1 asks for the menu of a column heading, column -1 for that of a row heading. True means
// that the request was delivered, not that a menu was shown.
bool GridContextMenu(CWnd& parent, int id, int col, long row) {
    GridWidget* g = GridOf(parent, id);
    if (!g) return false;
    if (row < 0 || col < 0) {
        QHeaderView* h = row < 0 ? g->horizontalHeader() : g->verticalHeader();
        const int i = row < 0 ? col : static_cast<int>(row);
        // Two pixels inside the section, so that logicalIndexAt() finds this one and not its
        // neighbour.
        const QPoint at = row < 0 ? QPoint(h->sectionViewportPosition(i) + 2, 2) : QPoint(2, h->sectionViewportPosition(i) + 2);
        emit h->customContextMenuRequested(at);
        return true;
    }
    const QRect r = g->visualRect(g->model()->index(static_cast<int>(row), col));
    // A cell gets a real event through the viewport, which ends in contextMenuEvent(), while the
    // headers above are reached by their signal.
    QContextMenuEvent e(QContextMenuEvent::Mouse, r.center(), g->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(g->viewport(), &e);
    return true;
}

// The text as it stands in the editor, not yet committed to the cell; empty when no editor is
// open.
std::string GridEditorText(CWnd& parent, int id) {
    GridWidget* g = GridOf(parent, id);
    QWidget* e = g ? g->Editor() : nullptr;
    if (auto* c = qobject_cast<QComboBox*>(e)) return c->currentText().toLatin1().toStdString();
    if (auto* l = qobject_cast<QLineEdit*>(e)) return l->text().toLatin1().toStdString();
    return {};
}

} // namespace mfc::test
