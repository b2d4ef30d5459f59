// Property sheets on Qt: a dialog with a tab per page and a row of buttons.
#include "mfc/controls.h"
#include "mfc/qtbridge.h"
#include "mfc/seam.h"
#include "mfc/sheet.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mfc {

namespace {
// The modeless sheets, which get the idle message (WM_KICKIDLE) whenever
// the event loop is about to wait.
std::vector<CPropertySheet*>& idleSheets() {
    // Built at the first call. The list does not own the sheets: Create adds one and DestroyWindow
    // takes it out again.
    static std::vector<CPropertySheet*> v;
    return v;
}

void watchIdle() {
    // One connection serves all sheets. The flag is set only once a dispatcher was found, so a
    // call made too early is tried again by the next Create.
    static bool watching = false;
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
    if (watching || !d) return;
    watching = true;
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, []() {
        // Loops over a copy, since a sheet's idle handler may create or destroy sheets and so
        // change the list. Each pointer is looked up in the live list again before it is used, so
        // a sheet destroyed earlier in the same round is skipped.
        const std::vector<CPropertySheet*> sheets = idleSheets();
        for (CPropertySheet* s : sheets)
            if (std::find(idleSheets().begin(), idleSheets().end(), s) != idleSheets().end() && s->m_hWnd)
                s->SendMessage(WM_KICKIDLE);
    });
}
} // namespace

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
    // The mark is cleared after OnOK, so a SetModified(TRUE) made inside OnOK does not last. An
    // override that does not call this base must clear the mark itself, or updateApply leaves
    // Apply enabled.
    OnOK();
    modified_ = false;
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed) {
    modified_ = changed != FALSE;
    if (sheet_) sheet_->updateApply();
}

// The page index is stored unchecked; build falls back to page 0 when it is out of range.
CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : caption_(caption), parent_(parent), active_(static_cast<int>(selectPage)) {}

CPropertySheet::~CPropertySheet() {
    // DestroyWindow walks the page pointers, so while the window is up the pages must still exist
    // here.
    if (m_hWnd) DestroyWindow();
}

// The sheet keeps the pointer without owning the page, so the page must stay alive as long as it
// is listed. With the window already up only an empty tab is added; the page's own window is made
// when it is first shown.
void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page) return;
    page->sheet_ = this;
    pages_.push_back(page);
    if (m_hWnd) {
        auto* tabs = qt::WidgetOf(m_hWnd)->findChild<QTabWidget*>();
        const DialogTemplate* t = FindDialogTemplate(page->m_nIDHelp);
        const QSignalBlocker block(tabs);
        tabs->addTab(new QWidget, QString::fromLatin1(page->m_psp.pszTitle ? page->m_psp.pszTitle : (t ? t->caption : "")));
    }
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) return;
    CPropertyPage* page = pages_[static_cast<std::size_t>(index)];
    if (page->m_hWnd) page->DestroyWindow();
    page->sheet_ = nullptr;
    pages_.erase(pages_.begin() + index);
    if (m_hWnd) {
        auto* tabs = qt::WidgetOf(m_hWnd)->findChild<QTabWidget*>();
        // Deleting the holder widget also removes its tab, which can change the current tab; the
        // blocker keeps that from reaching the handler that calls SetActivePage.
        const QSignalBlocker block(tabs);
        delete tabs->widget(index);
    }
    if (active_ >= GetPageCount()) active_ = GetPageCount() - 1;
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(active_); }

// A page that is not in the sheet gives -1, which SetActivePage then refuses as out of range.
int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void CPropertySheet::SetTitle(const char* title) {
    caption_ = title;
    if (m_hWnd) qt::WidgetOf(m_hWnd)->setWindowTitle(QString::fromLatin1(title ? title : ""));
}

BOOL CPropertySheet::CreatePage(CPropertyPage* page) {
    // Tabs and pages_ are kept in the same order, so the page's index also finds the holder widget
    // that hosts it.
    const int index = GetPageIndex(page);
    auto* tabs = qt::WidgetOf(m_hWnd)->findChild<QTabWidget*>();
    page->m_hHost = qt::HandleOf(tabs->widget(index));
    page->m_nModalResult = -1;
    if (!page->CreateFromTemplate(this, true)) return FALSE;
    qt::WidgetOf(page->m_hWnd)->show();
    page->OnInitDialog();
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(int index) {
    // Without a window only the choice is noted; build opens the sheet on it.
    if (!m_hWnd) {
        if (index < 0 || index >= GetPageCount()) return FALSE;
        active_ = index;
        return TRUE;
    }
    if (index < 0 || index >= GetPageCount()) return FALSE;
    CPropertyPage* current = GetActivePage();
    if (index == active_ && current && current->m_hWnd) return TRUE;
    // The page being left is asked first, then the new page's window is made, and only then does
    // the tab move. A refusal or a failure thus leaves active_ and the visible tab as they were.
    if (current && current->m_hWnd && !current->OnKillActive()) return FALSE;
    CPropertyPage* page = pages_[static_cast<std::size_t>(index)];
    if (!page->m_hWnd && !CreatePage(page)) return FALSE;
    auto* tabs = qt::WidgetOf(m_hWnd)->findChild<QTabWidget*>();
    {
        // Without the blocker setCurrentIndex would emit currentChanged and enter this method
        // again through the handler set up in build.
        const QSignalBlocker block(tabs);
        tabs->setCurrentIndex(index);
    }
    active_ = index;
    // Called after active_ is set, so that GetActivePage already answers with this page. The
    // return value is not used.
    page->OnSetActive();
    updateApply();
    return TRUE;
}

BOOL CPropertySheet::build(CWnd* parent, bool modeless) {
    if (m_hWnd || pages_.empty()) return FALSE;
    QWidget* qparent = parent && parent->m_hWnd ? qt::WidgetOf(parent->m_hWnd) : nullptr;
    // Without a usable parent window the main window is taken, unless the sheet itself is the main
    // window.
    if (!qparent && AfxGetMainWnd() && AfxGetMainWnd()->m_hWnd && AfxGetMainWnd() != this)
        qparent = qt::WidgetOf(AfxGetMainWnd()->m_hWnd);
    QWidget* w = qt::MakeDialogWidget(this, qparent, false, !modeless);
    w->setWindowTitle(QString::fromLatin1(caption_.GetString()));
    qt::Bind(this, w);
    modeless_ = modeless;
    auto* layout = new QVBoxLayout(w);
    auto* tabs = new QTabWidget(w);
    layout->addWidget(tabs);
    {
        auto object = std::make_unique<CWnd>();
        qt::Bind(object.get(), tabs);
        AdoptChild(AFX_IDC_TAB_CONTROL, std::move(object));
    }
    int width = 0, height = 0;
    for (CPropertyPage* page : pages_) {
        const DialogTemplate* t = FindDialogTemplate(page->m_nIDHelp);
        if (!t) {
            DestroyWindow();
            return FALSE;
        }
        int ux = 0, uy = 0;
        // Template sizes are in dialog units: quarters of the horizontal base unit and eighths of
        // the vertical one. With base units 6 and 13, a 200 by 100 template needs 300 by 162
        // pixels. The largest width and the largest height are kept separately, so that every page
        // fits.
        qt::BaseUnits(t->font, t->pointSize, ux, uy);
        width = std::max(width, t->cx * ux / 4);
        height = std::max(height, t->cy * uy / 8);
        auto* holder = new QWidget;
        tabs->addTab(holder, QString::fromLatin1(page->m_psp.pszTitle ? page->m_psp.pszTitle : t->caption));
    }
    tabs->setMinimumSize(width + 8, height + 32);
    auto* row = new QHBoxLayout;
    row->addStretch();
    layout->addLayout(row);
    // The flags are read here only, so they must be set before DoModal or Create.
    struct Button {
        int id;
        const char* text;
        bool shown;
    } buttons[] = {{IDOK, "OK", true},
                   {IDCANCEL, "Cancel", true},
                   {ID_APPLY_NOW, "&Apply", !(m_psh.dwFlags & PSH_NOAPPLYNOW)},
                   {IDHELP, "Help", (m_psh.dwFlags & PSH_HASHELP) != 0}};
    for (const Button& b : buttons) {
        if (!b.shown) continue;
        auto* p = new QPushButton(QString::fromLatin1(b.text), w);
        // Without auto-default a button that gets the focus does not take the default role from
        // OK.
        p->setAutoDefault(false);
        p->setDefault(b.id == IDOK);
        row->addWidget(p);
        auto object = std::make_unique<CButton>();
        // The plain pointer is taken before the object moves into the sheet, because the click
        // handler needs it afterwards.
        CWnd* self = object.get();
        qt::Bind(self, p);
        AdoptChild(b.id, std::move(object));
        QObject::connect(p, &QPushButton::clicked, p, [this, self]() {
            SendMessage(WM_COMMAND, MAKELONG(static_cast<WORD>(self->GetDlgCtrlID()), BN_CLICKED), reinterpret_cast<LPARAM>(self->m_hWnd));
        });
        if (b.id == ID_APPLY_NOW) p->setEnabled(false);
    }
    // Qt has already switched the tab when this runs. The tab is put back to active_ and
    // SetActivePage then decides: on a click from tab 0 to tab 2, a FALSE from page 0's
    // OnKillActive leaves tab 0 showing. Connected after the tabs are added, since adding the
    // first one emits the signal too.
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this, tabs](int index) {
        const int wanted = index;
        {
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(active_);
        }
        SetActivePage(wanted);
    });
    const int first = active_ >= 0 && active_ < GetPageCount() ? active_ : 0;
    // With no active page SetActivePage asks nobody to leave and makes the first page in full.
    active_ = -1;
    if (!SetActivePage(first)) {
        DestroyWindow();
        return FALSE;
    }
    OnInitDialog();
    return TRUE;
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

void CPropertySheet::updateApply() {
    // There is no such control when PSH_NOAPPLYNOW left the button out.
    CWnd* apply = GetDlgItem(ID_APPLY_NOW);
    if (!apply) return;
    bool any = false;
    for (CPropertyPage* p : pages_) any = any || (p->m_hWnd && p->IsModified());
    apply->EnableWindow(any);
}

// Applies the made pages in order and stops at the first refusal; pages before it stay applied.
// The refusing page becomes the active one.
bool CPropertySheet::apply() {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        CPropertyPage* page = pages_[i];
        if (!page->m_hWnd) continue;
        if (!page->OnApply()) {
            if (static_cast<int>(i) != active_) {
                // The page that refused is shown; it is not asked to leave.
                CPropertyPage* current = GetActivePage();
                (void)current;
                auto* tabs = qt::WidgetOf(m_hWnd)->findChild<QTabWidget*>();
                const QSignalBlocker block(tabs);
                tabs->setCurrentIndex(static_cast<int>(i));
                active_ = static_cast<int>(i);
                page->OnSetActive();
            }
            updateApply();
            return false;
        }
    }
    updateApply();
    return true;
}

void CPropertySheet::OnOK() {
    CPropertyPage* page = GetActivePage();
    if (page && page->m_hWnd && !page->OnKillActive()) return;
    if (!apply()) return;
    // A modeless sheet stays open after OK, with its pages applied.
    if (!modeless_) EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
    for (CPropertyPage* p : pages_)
        if (p->m_hWnd) p->OnReset();
    if (modeless_) DestroyWindow();
    else EndDialog(IDCANCEL);
}

// TRUE means that the command was sent, not that the pages accepted it. Back, Next, Finish and
// Help are not handled and give FALSE.
BOOL CPropertySheet::PressButton(int button) {
    if (!m_hWnd) return FALSE;
    switch (button) {
    case PSBTN_OK: SendMessage(WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0); return TRUE;
    case PSBTN_CANCEL: SendMessage(WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0); return TRUE;
    case PSBTN_APPLYNOW: SendMessage(WM_COMMAND, MAKELONG(ID_APPLY_NOW, BN_CLICKED), 0); return TRUE;
    default: return FALSE;
    }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The base class goes first, so a command it reports as handled does not reach the sheet's own
    // OK, Cancel and Apply.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    case ID_APPLY_NOW: apply(); return TRUE;
    default: return FALSE;
    }
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return CWnd::WindowProc(message, wParam, lParam); }

void CPropertySheet::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    // With the seam on, DoModal runs a script instead of a Qt modal loop, so there is no loop to
    // end and only the result is noted. The window itself is destroyed by DoModal.
    if (running_ && !seam::Enabled() && m_hWnd) qt::EndModal(qt::WidgetOf(m_hWnd), result);
}

BOOL CPropertySheet::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    // Taken off the idle list before any window goes, so that watchIdle sends nothing to a sheet
    // being torn down. The pages' windows go before the sheet's, whose tabs host them.
    auto& idle = idleSheets();
    idle.erase(std::remove(idle.begin(), idle.end(), this), idle.end());
    for (CPropertyPage* p : pages_)
        if (p->m_hWnd) p->DestroyWindow();
    return CWnd::DestroyWindow();
}

INT_PTR CPropertySheet::DoModal() {
    ended_ = false;
    // The answer when the modal loop ends without a call of EndDialog.
    result_ = IDCANCEL;
    if (!build(parent_, false)) return -1;
    running_ = true;
    // Used on each way out once build has succeeded, exceptions included, so that no window is
    // left behind.
    auto finish = [this]() {
        running_ = false;
        DestroyWindow();
    };
    if (seam::Enabled()) {
        auto script = qt::TakeModalScript();
        if (!script) {
            finish();
            throw seam::UnansweredDialog("no script queued for the property sheet \"" + caption_.str() + "\"");
        }
        try {
            qt::WidgetOf(m_hWnd)->show();
            script(*this);
        } catch (...) {
            finish();
            throw;
        }
        if (!ended_) result_ = IDCANCEL;
    } else {
        qt::ExecModal(qt::WidgetOf(m_hWnd));
    }
    const int result = result_;
    finish();
    return result;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD, DWORD) {
    m_psh.dwFlags |= PSH_MODELESS;
    if (!build(parent ? parent : parent_, true)) return FALSE;
    qt::WidgetOf(m_hWnd)->show();
    // Listed only after build succeeded, so a sheet that could not be made gets no idle messages.
    idleSheets().push_back(this);
    watchIdle();
    return TRUE;
}

} // namespace mfc
