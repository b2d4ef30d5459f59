// Tree views on a Qt tree widget.
#include "powerpp/tree.h"

#include "xvt/xvt_qt.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

PP_DEFINE_TYPE(CTreeView, 5000072, "CTreeView", CNativeView::TypeInfo())
PP_DEFINE_TYPE(NText, 5000073, "NText", CNativeView::TypeInfo())

// ---------------------------------------------------------------------------
void CTabSet::AddTab(int type, float position) { tabs_.push_back({type, position}); }

// Names are unique: adding one again replaces its image. Only the pointer is stored, so the image
// must outlive its use here.
void CTabSet::AddImage(const RWCString& name, const CImage* image) {
    for (auto& [n, i] : images_)
        if (n == name) {
            i = image;
            return;
        }
    images_.emplace_back(name, image);
}

const CImage* CTabSet::FindImage(const RWCString& name) const {
    for (auto& [n, i] : images_)
        if (n == name) return i;
    return nullptr;
}

// Empty pieces are kept, so n separators give n + 1 columns and an empty text gives one empty
// column. The result is never empty, which lets callers take front() unchecked.
std::vector<RWCString> CTabSet::Split(const RWCString& text) {
    std::vector<RWCString> out;
    const std::string& s = text.str();
    const std::string sep = GetSeparator();
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(sep, start);
        if (at == std::string::npos) {
            out.emplace_back(s.substr(start).c_str());
            return out;
        }
        out.emplace_back(s.substr(start, at - start).c_str());
        start = at + sep.size();
    }
}

RWCString CTabSet::Join(const std::vector<RWCString>& columns) {
    RWCString out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) out += GetSeparator();
        out += columns[i];
    }
    return out;
}

// Compares the first columns only. Descending order swaps the operands instead of negating the
// result, so equal keys are before each other in neither direction, as std::stable_sort requires.
bool CTreeStringSorter::Before(const CTreeItem::Info& a, const CTreeItem::Info& b) const {
    const RWCString ka = CTabSet::Split(a.text).front(), kb = CTabSet::Split(b.text).front();
    return ascending_ ? ka.str() < kb.str() : kb.str() < ka.str();
}

// ---------------------------------------------------------------------------
CTreeItem::CTreeItem(CTreeView* tree, CTreeItem* parent, const Info& info) : tree_(tree), parent_(parent), info_(info) {}

// The children go first, while this item's row still exists. Deleting a QTreeWidgetItem deletes
// the rows below it, so in the other order the children would be left with dangling row pointers.
CTreeItem::~CTreeItem() {
    children_.clear();
    if (tree_) tree_->ItemDestroyed(this);
}

void CTreeItem::SetText(const RWCString& text) {
    info_.text = text;
    if (tree_) tree_->InvalidateItem(this);
}

// ---------------------------------------------------------------------------
struct CTreeView::TreeImpl {
    QTreeWidget* widget = nullptr;
    // Set while the code itself changes the widget: the signal handlers then return at once, and
    // ItemDestroyed leaves the rows for the widget to delete.
    bool quiet = false;
};

namespace {
// Copies the image pixel by pixel, reading red from bits 16 to 23, green from 8 to 15 and blue
// from 0 to 7: 0xFF8000 becomes (255, 128, 0). A null or invalid image gives an empty icon, which
// clears the one shown.
QIcon IconOf(const CImage* image) {
    if (!image || !image->IsValid()) return QIcon();
    short w = 0, h = 0;
    image->GetDimensions(w, h);
    QImage q(w, h, QImage::Format_RGB32);
    for (short y = 0; y < h; ++y)
        for (short x = 0; x < w; ++x) {
            PNT p;
            p.h = x;
            p.v = y;
            const COLOR c = xvt_image_get_pixel(image->GetXVTImage(), p);
            q.setPixel(x, y, qRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        }
    return QIcon(QPixmap::fromImage(q));
}

} // namespace

CTreeView::CTreeView(CSubview* enclosure, const CRect& frame)
    : CNativeView(enclosure, frame, CTL_TREE, 0), tree_(std::make_unique<TreeImpl>()) {
    tree_->widget = static_cast<QTreeWidget*>(GetNativeHandle());
    QTreeWidget* t = tree_->widget;
    t->setColumnCount(1);
    t->setHeaderHidden(false);
    t->setRootIsDecorated(true);
    // Column 0 of every row carries its CTreeItem pointer under Qt::UserRole, which leads from a
    // Qt signal back to the item.
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [this](QTreeWidgetItem* q) {
        if (tree_->quiet) return;
        if (auto* item = static_cast<CTreeItem*>(q->data(0, Qt::UserRole).value<void*>())) Expand(item);
    });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [this](QTreeWidgetItem* q) {
        if (tree_->quiet) return;
        if (auto* item = static_cast<CTreeItem*>(q->data(0, Qt::UserRole).value<void*>())) item->expanded_ = false;
    });
    QObject::connect(t, &QTreeWidget::itemClicked, t, [this](QTreeWidgetItem* q, int column) {
        if (tree_->quiet) return;
        if (auto* item = static_cast<CTreeItem*>(q->data(0, Qt::UserRole).value<void*>())) Clicked(item, column);
    });
    Place();
}

CTreeView::~CTreeView() {
    // Quiet stays on for good here. The items are released while tree_ still exists, because their
    // destructors call ItemDestroyed, which reads it.
    tree_->quiet = true;
    root_.reset();
}

void CTreeView::ITreeView(CTreeSource* source, COLOR textColor) {
    source_ = source;
    CEnvironment env = *GetEnvironment();
    env.SetForegroundColor(textColor);
    SetEnvironment(env, FALSE);
}

// The title must be stored first, as GetHeadings reads it back and splits it into one label per
// column.
void CTreeView::SetTitle(const RWCString& title) {
    CView::SetTitle(title);
    QStringList labels;
    for (const RWCString& h : GetHeadings()) labels << QString::fromLatin1(h.data());
    tree_->widget->setColumnCount(std::max<int>(static_cast<int>(labels.size()), 1));
    tree_->widget->setHeaderLabels(labels);
}

std::vector<RWCString> CTreeView::GetHeadings() const {
    std::vector<RWCString> out;
    for (RWCString h : CTabSet::Split(CView::GetTitle())) {
        std::string s = h.str();
        // Only one leading bar is removed: "|Name" becomes "Name", "||Name" becomes "|Name".
        if (!s.empty() && s[0] == '|') s.erase(0, 1);
        out.emplace_back(s.c_str());
    }
    return out;
}

// Destroys the earlier items, so pointers to them become invalid. The tree owns the item it
// returns.
CTreeItem* CTreeView::SetRoot(const CTreeItem::Info& info) {
    Clear();
    root_ = std::make_unique<CTreeItem>(this, nullptr, info);
    Show(root_.get());
    return root_.get();
}

void CTreeView::Clear() {
    tree_->quiet = true;
    // Under quiet the items only forget their rows; clear() then deletes all the rows together, so
    // none is deleted twice.
    root_.reset();
    tree_->widget->clear();
    tree_->quiet = false;
}

void CTreeView::ItemDestroyed(CTreeItem* item) {
    // The widget item goes with its parent's (or with clear); forget it.
    if (auto* q = static_cast<QTreeWidgetItem*>(item->native_)) {
        if (!tree_->quiet) delete q;
        item->native_ = nullptr;
    }
}

// Creates the row on the first call and only refreshes it later. A child is nested only if its
// parent already has a row, so parents must be shown first.
void CTreeView::Show(CTreeItem* item) {
    QTreeWidgetItem* q = nullptr;
    if (!item->native_) {
        if (item->parent_ && item->parent_->native_)
            q = new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(item->parent_->native_));
        else
            q = new QTreeWidgetItem(tree_->widget);
        q->setData(0, Qt::UserRole, QVariant::fromValue<void*>(item));
        item->native_ = q;
    }
    InvalidateItem(item);
}

void CTreeView::InvalidateItem(CTreeItem* item) {
    auto* q = item ? static_cast<QTreeWidgetItem*>(item->native_) : nullptr;
    if (!q) return;
    // The earlier value is restored at the end, so a call made while quiet is already on does not
    // switch it off.
    bool was = tree_->quiet;
    tree_->quiet = true;
    const std::vector<RWCString> columns = item->GetColumns();
    if (static_cast<int>(columns.size()) > tree_->widget->columnCount())
        tree_->widget->setColumnCount(static_cast<int>(columns.size()));
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        // A column whose text is the name of an image in the tab set shows that image instead of
        // the text. Column 0 always keeps its text, since its icon is chosen below from the item's
        // state.
        const CImage* picture = item->info_.tabs ? item->info_.tabs->FindImage(columns[static_cast<std::size_t>(c)]) : nullptr;
        if (c > 0 && picture) {
            q->setText(c, QString());
            q->setIcon(c, IconOf(picture));
            q->setData(c, Qt::UserRole + 1, true);
        } else {
            q->setText(c, QString::fromLatin1(columns[static_cast<std::size_t>(c)].data()));
            q->setIcon(c, QIcon());
            q->setData(c, Qt::UserRole + 1, false);
        }
    }
    const CImage* image = item->info_.terminal ? item->info_.image
                          : item->expanded_     ? (item->info_.expandedImage ? item->info_.expandedImage : item->info_.image)
                                                : (item->info_.collapsedImage ? item->info_.collapsedImage : item->info_.image);
    q->setIcon(0, IconOf(image));
    // The indicator is forced on for items that can open, because their children are not loaded
    // until the first Expand and Qt would otherwise show none.
    q->setChildIndicatorPolicy(item->info_.terminal ? QTreeWidgetItem::DontShowIndicator
                                                    : QTreeWidgetItem::ShowIndicator);
    tree_->quiet = was;
}

// Loads the children on first use, then opens the row. Both a user's click on the indicator,
// through itemExpanded, and a direct call come here.
void CTreeView::Expand(CTreeItem* item) {
    if (!item) return;
    if (!item->asked_ && !item->info_.terminal) {
        // Set before the source is asked, so each item asks at most once, even if the source
        // reports no children.
        item->asked_ = true;
        std::vector<CTreeItem::Info> children;
        if (source_ && source_->GetChildren(*item, children)) {
            if (sorter_)
                std::stable_sort(children.begin(), children.end(),
                                 [&](const CTreeItem::Info& a, const CTreeItem::Info& b) { return sorter_->Before(a, b); });
            for (const CTreeItem::Info& info : children) {
                item->children_.push_back(std::make_unique<CTreeItem>(this, item, info));
                Show(item->children_.back().get());
            }
        }
    }
    item->expanded_ = true;
    if (auto* q = static_cast<QTreeWidgetItem*>(item->native_)) {
        bool was = tree_->quiet;
        // Without this, setExpanded would emit itemExpanded and enter Expand again.
        tree_->quiet = true;
        q->setExpanded(true);
        tree_->quiet = was;
    }
    InvalidateItem(item);
}

// The children stay loaded, so a later Expand shows the same items without asking the source.
void CTreeView::Collapse(CTreeItem* item) {
    if (!item) return;
    item->expanded_ = false;
    if (auto* q = static_cast<QTreeWidgetItem*>(item->native_)) {
        bool was = tree_->quiet;
        tree_->quiet = true;
        q->setExpanded(false);
        tree_->quiet = was;
    }
    InvalidateItem(item);
}

// Only the sorter's address is kept, so it must stay alive as long as Expand may load children; it
// orders them as they are loaded.
void CTreeView::SortChildren(CTreeItem*, const CTreeStringSorter& sorter) { sorter_ = &sorter; }

// The event lives on the stack, so a handler must copy what it needs before DoCommand returns.
void CTreeView::Clicked(CTreeItem* item, int column) {
    CTreeEvent ev;
    ev.item = item;
    ev.type = column == 0 ? TREE_ITEM_EVENT : TREE_TAB_EVENT;
    ev.column = column;
    DoCommand(TREE_EVENTcmd, &ev);
}

// Emits the widget's own signal, so a simulated click takes the same path through the connected
// handler to Clicked as a real one. An item without a row is ignored.
void CTreeView::ClickItem(CTreeItem* item, int column) {
    auto* q = item ? static_cast<QTreeWidgetItem*>(item->native_) : nullptr;
    if (!q) return;
    tree_->widget->setCurrentItem(q, column);
    emit tree_->widget->itemClicked(q, column);
}

// Reads the row, not the item's info, so a column showing a picture gives an empty string.
RWCString CTreeView::GetDisplayedText(const CTreeItem* item, int column) const {
    auto* q = item ? static_cast<QTreeWidgetItem*>(item->native_) : nullptr;
    return q ? RWCString(q->text(column).toLatin1().toStdString()) : RWCString();
}

bool CTreeView::ShowsPicture(const CTreeItem* item, int column) const {
    auto* q = item ? static_cast<QTreeWidgetItem*>(item->native_) : nullptr;
    return q && q->data(column, Qt::UserRole + 1).toBool();
}

// ---------------------------------------------------------------------------
NText::NText(CSubview* enclosure, const CRect& frame, const RWCString& text)
    : CNativeView(enclosure, frame, CTL_TEXT, 0) {
    SetTitle(text);
    Place();
}
