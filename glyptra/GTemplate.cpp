/*
 * Saves and restores a document's template details and runs the dialog in which the user picks a
 * template file. SelectTemplate hands the holder's extension to the dialog and, on OK, takes back
 * one full path. Inside the dialog, directory, name and extension are the shared state: opening or
 * browsing refills the list, a click sets the name, OK reads the edit fields, and UpdateFullPath
 * then joins the parts again. An empty name gives an empty path, which stands for the default
 * template.
 */
#include "glyptra/GTemplate.h"

#include "glyptra/GResources.h"
#include "glyptra/GSerial.h"
#include "glyptra/GlyptraDLL.h"

#include "mfc/controls.h"
#include "mfc/dc.h"
#include "mfc/dialogs.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <string>
#include <system_error>
#include <vector>

using namespace mfc;

// --- the holder ------------------------------------------------------------------------

void CGTemplateHolder::SerializeTemplateInfo(CArchive& ar) {
    SerializeSchema(ar, 0);
    // Both branches must keep the same order, or a string would land in the wrong member. The
    // serial mode is not stored.
    if (ar.IsStoring()) ar << path_ << name_ << extension_ << description_;
    else ar >> path_ >> name_ >> extension_ >> description_;
    preview_.DoSerialize(ar);
}

int CGTemplateHolder::SelectTemplate(int offerDefault) {
    CGlyptraResourceScope resources;
    CTemplateSelectDlg dlg;
    dlg.m_strExtension = GetTemplateExtension();
    dlg.m_bNoDefault = offerDefault ? 0 : 1;
    // Cancel leaves the holder's path as it was; OK overwrites it, with an empty string when the
    // default entry was chosen.
    if (dlg.DoModal() != IDOK) return 0;
    SetTemplatePath(dlg.m_strFullPath);
    return 1;
}

// --- the selection dialog -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTemplateSelectDlg, CDialog)
ON_BN_CLICKED(IDC_TEMPLATE_BROWSE, OnBrowse)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_TEMPLATE_LIST, OnItemChanged)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CTemplateSelectDlg::CTemplateSelectDlg(CWnd* parent) : CDialog(IDD_TEMPLATE_SELECT, parent) {}

CString CTemplateSelectDlg::ListedName(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    // report.v2.tpl is listed as report.v2. A leading dot does not count as the start of an
    // extension, so .tpl keeps its whole name instead of becoming an empty entry.
    if (dot == std::string::npos || dot == 0) return CString(fileName);
    return CString(fileName.substr(0, dot));
}

BOOL CTemplateSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* dir = static_cast<CEdit*>(GetDlgItem(IDC_TEMPLATE_DIRECTORY))) dir->SetReadOnly(TRUE);
    if (!m_bNoDefault)
        for (int id : {IDC_TEMPLATE_NAME, IDC_TEMPLATE_DESCRIPTION})
            if (auto* e = static_cast<CEdit*>(GetDlgItem(id))) e->SetReadOnly(TRUE);
    // Without a preset directory the dialog starts in the process's working directory, cut to 255
    // bytes.
    if (m_strDirectory.IsEmpty()) {
        std::error_code ec;
        std::string here = std::filesystem::current_path(ec).string();
        if (here.size() > 255) here.resize(255);
        m_strDirectory = CString(here);
    }
    SetDlgItemText(IDC_TEMPLATE_DIRECTORY, m_strDirectory);
    if (auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_TEMPLATE_LIST))) list->InsertColumn(0, "Name", 0, 520);
    FillList();
    return TRUE;
}

void CTemplateSelectDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TEMPLATE_DIRECTORY, m_strDirectory);
    DDX_Text(pDX, IDC_TEMPLATE_NAME, m_strName);
    DDX_Text(pDX, IDC_TEMPLATE_DESCRIPTION, m_strDescription);
}

void CTemplateSelectDlg::OnOK() {
    // Brings typed text into m_strName, so the path must be joined after it; if the exchange
    // fails, the dialog stays open.
    if (!UpdateData(TRUE)) return;
    UpdateFullPath();
    EndDialog(IDOK);
}

void CTemplateSelectDlg::FillList() {
    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_TEMPLATE_LIST));
    if (!list) return;
    list->DeleteAllItems();
    int at = 0;
    if (!m_bNoDefault) list->InsertItem(at++, m_strDefault);
    // Files of the directory whose names match "*." and the extension ("*"
    // takes every file), listed by name.
    const std::string extension = m_strExtension.str();
    const std::string pattern = "*." + extension;
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that cannot be opened yields no names, and an error on the way ends the loop
    // with the names found so far. The type check has its own error code, so an entry that cannot
    // be examined is skipped without stopping the rest.
    for (std::filesystem::directory_iterator it(m_strDirectory.str(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string name = it->path().filename().string();
        if (extension == "*" || fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) list->InsertItem(at++, ListedName(name));
    // The old name may not exist in the new list, so name and path are cleared together.
    m_strName.Empty();
    SetDlgItemText(IDC_TEMPLATE_NAME, m_strName);
    UpdateFullPath();
}

void CTemplateSelectDlg::UpdateFullPath() {
    if (m_strName.IsEmpty()) {
        m_strFullPath.Empty();
        return;
    }
    // C:\Docs, Plan and tpl give C:/Docs/Plan.tpl.
    std::string path = m_strDirectory.str() + "/" + m_strName.str() + "." + m_strExtension.str();
    std::replace(path.begin(), path.end(), '\\', '/');
    m_strFullPath = CString(path);
}

void CTemplateSelectDlg::OnItemChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_TEMPLATE_LIST));
    // The notification also arrives when a row loses its selection; with nothing selected the last
    // name stays.
    const int index = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (index < 0) return;
    // The default entry stands for no file: the default template.
    m_strName = !m_bNoDefault && index == 0 ? CString() : list->GetItemText(index, 0);
    SetDlgItemText(IDC_TEMPLATE_NAME, m_strName);
    UpdateFullPath();
}

void CTemplateSelectDlg::OnBrowse() {
    CString chosen = m_strDirectory;
    if (!BrowseForFolder(this, "Select a template directory", chosen)) return;
    m_strDirectory = chosen;
    SetDlgItemText(IDC_TEMPLATE_DIRECTORY, m_strDirectory);
    FillList();
}

void CTemplateSelectDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    if (id == IDC_TEMPLATE_PREVIEW && item && item->pDC) {
        const CRect r(item->rcItem);
        item->pDC->FillSolidRect(&r, RGB(191, 191, 191));
    }
    CDialog::OnDrawItem(id, item);
}
