// The grid control on a QTableWidget: a cell is a table item carrying its
// type, choices and border in item data; a delegate draws thick borders
// and edits drop-down cells in an editable combo box.
#include "mfc/grid.h"

#include "mfc/qtbridge.h"
#include "mfc/testkit.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <climits>

namespace mfc {

IMPLEMENT_DYNAMIC(CGridCtrl, CWnd)

namespace {

enum Role { kTypeRole = Qt::UserRole + 1, kChoicesRole, kBorderRole, kReadOnlyRole };

QString toQt(const char* s) { return QString::fromLatin1(s ? s : ""); }
CString fromQt(const QString& s) { return CString(s.toLatin1().toStdString()); }

QColor ToColour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromColour(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

Qt::Alignment ToAlignment(short a) {
    Qt::Alignment h = a & UG_ALIGNCENTER ? Qt::AlignHCenter : a & UG_ALIGNRIGHT ? Qt::AlignRight : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}
short FromAlignment(int a) {
    return a & Qt::AlignHCenter ? UG_ALIGNCENTER : a & Qt::AlignRight ? UG_ALIGNRIGHT : UG_ALIGNLEFT;
}

class Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QStyledItemDelegate::paint(p, o, i);
        const int border = i.data(kBorderRole).toInt();
        if (border & (UG_BDR_LTHICK | UG_BDR_TTHICK | UG_BDR_RTHICK | UG_BDR_BTHICK)) {
            p->save();
            p->setPen(QPen(Qt::black, 2));
            const QRect r = o.rect.adjusted(1, 1, -1, -1);
            if (border & UG_BDR_LTHICK) p->drawLine(r.topLeft(), r.bottomLeft());
            if (border & UG_BDR_TTHICK) p->drawLine(r.topLeft(), r.topRight());
            if (border & UG_BDR_RTHICK) p->drawLine(r.topRight(), r.bottomRight());
            if (border & UG_BDR_BTHICK) p->drawLine(r.bottomLeft(), r.bottomRight());
            p->restore();
        }
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        if (i.data(kTypeRole).toInt() != UGCT_DROPLIST) return QStyledItemDelegate::createEditor(parent, o, i);
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        for (const QString& choice : i.data(kChoicesRole).toString().split('\n', Qt::SkipEmptyParts)) c->addItem(choice);
        return c;
    }
    void setEditorData(QWidget* e, const QModelIndex& i) const override {
        if (auto* c = qobject_cast<QComboBox*>(e))
            c->setCurrentText(i.data(Qt::DisplayRole).toString());
        else
            QStyledItemDelegate::setEditorData(e, i);
    }
    void setModelData(QWidget* e, QAbstractItemModel* m, const QModelIndex& i) const override {
        if (auto* c = qobject_cast<QComboBox*>(e))
            m->setData(i, c->currentText(), Qt::DisplayRole);
        else
            QStyledItemDelegate::setModelData(e, m, i);
    }
};

class GridWidget : public QTableWidget {
public:
    GridWidget(CGridCtrl* owner, QWidget* parent) : QTableWidget(parent), owner_(owner) {
        setItemDelegate(new Delegate(this));
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
        setSelectionMode(QAbstractItemView::SingleSelection);
        // A cell shows one line of text, cut at its edge.
        setWordWrap(false);
        setTextElideMode(Qt::ElideNone);
        verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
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
        connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int col) { Click(col, -1); });
    }
    void Send(NMGRID& nm) {
        CWnd* self = CWnd::FromHandle(qt::HandleOf(this));
        if (!self) self = owner_;
        if (!self || !self->GetParent()) return;
        nm.hdr.hwndFrom = qt::HandleOf(this);
        nm.hdr.idFrom = static_cast<UINT_PTR>(self->GetDlgCtrlID());
        self->GetParent()->SendMessage(WM_NOTIFY, static_cast<WPARAM>(self->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
    }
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
        if (col < -1 || row < -1 || col >= columnCount() || row >= rowCount() || (col < 0 && row < 0)) return nullptr;
        if (row < 0) {
            QTableWidgetItem* h = horizontalHeaderItem(col);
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
            i->setForeground(Qt::black);
        }
        return i;
    }

    bool Editing() const { return state() == QAbstractItemView::EditingState; }

private:
    CGridCtrl* owner_;
};

GridWidget* Grid(const CWnd* w) { return w && w->m_hWnd ? dynamic_cast<GridWidget*>(qt::WidgetOf(w->m_hWnd)) : nullptr; }

} // namespace

CWnd* CGridCtrl::Make(void* parentWidget, void** widget) {
    auto* object = new CGridCtrl;
    auto* g = new GridWidget(object, static_cast<QWidget*>(parentWidget));
    *widget = g;
    return object;
}

void CGridCtrl::SendSetup() {
    if (GridWidget* g = Grid(this)) {
        NMGRID nm;
        nm.hdr.code = GN_SETUP;
        g->Send(nm);
    }
}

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
int CGridCtrl::SetNumberRows(long n) {
    GridWidget* g = Grid(this);
    if (!g || n < 0 || n > INT_MAX) return UG_ERROR;
    const int old = g->rowCount();
    g->setRowCount(static_cast<int>(n));
    for (int r = old; r < n; ++r) g->setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
    return UG_SUCCESS;
}
long CGridCtrl::GetNumberRows() const { return Grid(this) ? Grid(this)->rowCount() : 0; }

int CGridCtrl::SetCell(int col, long row, const CUGCell* cell) {
    GridWidget* g = Grid(this);
    QTableWidgetItem* i = g && cell ? g->Item(col, row, true) : nullptr;
    if (!i) return UG_ERROR;
    i->setText(toQt(cell->GetText()));
    i->setForeground(ToColour(cell->GetTextColor()));
    i->setTextAlignment(static_cast<int>(ToAlignment(cell->GetAlignment())));
    i->setData(kTypeRole, cell->GetCellType());
    i->setData(kChoicesRole, toQt(cell->GetLabelText()));
    i->setData(kBorderRole, cell->GetBorder());
    i->setData(kReadOnlyRole, static_cast<bool>(cell->GetReadOnly()));
    if (row >= 0 && col >= 0) {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!cell->GetReadOnly()) f |= Qt::ItemIsEditable;
        i->setFlags(f);
    }
    return UG_SUCCESS;
}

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

int CGridCtrl::QuickSetText(int col, long row, const char* text) {
    GridWidget* g = Grid(this);
    QTableWidgetItem* i = g ? g->Item(col, row, true) : nullptr;
    if (!i) return UG_ERROR;
    i->setText(toQt(text));
    return UG_SUCCESS;
}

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
    delete g->takeItem(static_cast<int>(row), col);
    return UG_SUCCESS;
}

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
void CGridCtrl::ShowVScroll(BOOL show) {
    if (GridWidget* g = Grid(this)) g->setVerticalScrollBarPolicy(show ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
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
int CGridCtrl::StartEdit() {
    GridWidget* g = Grid(this);
    if (!g || g->currentRow() < 0 || g->currentColumn() < 0) return UG_ERROR;
    QTableWidgetItem* i = g->Item(g->currentColumn(), g->currentRow(), true);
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
        QFont f = g->font();
        f.setFamily(toQt(face));
        g->setFont(f);
    }
}
CString CGridCtrl::GetDefFontFace() const { return Grid(this) ? fromQt(Grid(this)->font().family()) : CString(); }

} // namespace mfc

namespace mfc::test {

namespace {
GridWidget* GridOf(CWnd& parent, int id) { return Grid(parent.GetDlgItem(id)); }
} // namespace

bool EditGridCell(CWnd& parent, int id, int col, long row, const std::string& text) {
    GridWidget* g = GridOf(parent, id);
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
    emit d->commitData(editor);
    emit d->closeEditor(editor);
    return true;
}

std::vector<std::string> GridEditorChoices(CWnd& parent, int id) {
    std::vector<std::string> out;
    GridWidget* g = GridOf(parent, id);
    if (!g) return out;
    auto* c = qobject_cast<QComboBox*>(g->indexWidget(g->currentIndex()));
    if (!c) return out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toLatin1().toStdString());
    return out;
}

} // namespace mfc::test
