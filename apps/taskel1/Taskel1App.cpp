/*
 * Runs the program as one modal property sheet and moves data between it and the descriptor
 * m_desc. InitInstance prepares the paths, fills m_desc with a new descriptor or one read from the
 * command line's file, copies it to the pages and shows the sheet. TransferToSheet and
 * TransferFromSheet are the two directions of that copy and must stay matched field by field. The
 * file dialogs only choose m_strDescriptorPath, which ReadDescriptor and WriteDescriptor then use.
 */
#include "apps/taskel1/Taskel1App.h"

#include "apps/taskel1/Pages.h"
#include "apps/taskel1/desc/DscFile.h"
#include "mfc/dialogs.h"
#include "mfc/msgbox.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace taskel1 {
// Declared here because Resources.h holds only ids.
void LinkTemplates();
}

using namespace mfc;

IMPLEMENT_DYNAMIC(CTaskel1App, CWinApp)
BEGIN_MESSAGE_MAP(CTaskel1App, CWinApp)
END_MESSAGE_MAP()

namespace {

const char* const kSection = "DefaultDirectory";
const char* const kFilter = "Kestrane Descriptor Files (*.DSC)|*.DSC|All Files (*.*)|*.*||";

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char such as '\xB5' can have.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

CTaskel1App* TaskelApp() { return dynamic_cast<CTaskel1App*>(AfxGetApp()); }

CTaskel1App::CTaskel1App() { taskel1::LinkTemplates(); }

CTaskel1App::~CTaskel1App() = default;

// Returns FALSE on every path, even after a normal session: the sheet's modal loop has already
// done the work, and TRUE would start the main message loop.
BOOL CTaskel1App::InitInstance() {
    // The waveform database lives in the folder the program starts in.
    char folder[256] = {};
    // The added name has 11 characters, so a folder of up to 244 still fits with its terminator.
    // If the check fails, the user is told and the program goes on.
    if (::getcwd(folder, sizeof folder) && std::strlen(folder) + std::strlen("/Taskel.mdb") < sizeof folder)
        m_strDatabasePath = CString(folder) + "/Taskel.mdb";
    else
        AfxMessageBox("Error: Couldn't get full path of database");

    // Must come before the profile calls, which look under this key.
    SetRegistryKey("Morvane");
    m_strDscFolder = GetProfileString(kSection, "DSC", "");
    m_strDataFolder = GetProfileString(kSection, "Data", "");
    NewDescriptor();
    m_bFromCommandLine = false;

    CCommandLineInfo info;
    ParseCommandLine(info);
    CMainSheet sheet("Taskel 2.1.5", nullptr, 0);
    if (info.m_nShellCommand == CCommandLineInfo::FileOpen) {
        m_strDescriptorPath = info.m_strFileName;
        if (!ReadDescriptor()) return FALSE;
        m_bFromCommandLine = true;
    } else if (info.m_nShellCommand != CCommandLineInfo::FileNew && info.m_nShellCommand != CCommandLineInfo::FileNothing) {
        return FALSE;
    }

    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    for (CPropertyPage* p : sheet.Pages()) p->m_psp.dwFlags &= ~PSP_HASHELP;
    // No page has a window yet, so this only sets members, which the pages show once they are
    // created.
    TransferToSheet(sheet);
    // A descriptor read from its file shows its data format as Browse does.
    sheet.m_general.m_strDataFormat = m_desc.posLine >= 1 || m_desc.posFid >= 1 ? "Current" : "";
    for (CPropertyPage* p : sheet.Pages()) sheet.AddPage(p);

    m_pMainWnd = &sheet;
    sheet.DoModal();
    // The sheet is a local object, so the pointer must not outlive it.
    m_pMainWnd = nullptr;
    m_desc.pTime.reset();
    m_desc.pFreq.reset();
    return FALSE;
}

void CTaskel1App::NewDescriptor() { taskel1::NewDescriptor(m_desc); }

// Any waveform type but 1 counts as frequency domain, and pTime is then left alone.
void CTaskel1App::TransferToSheet(CMainSheet& sheet) {
    sheet.m_general.m_strFile = m_strDescriptorPath;
    if (m_desc.waveformType != 1) {
        sheet.m_general.m_nDomain = 1;
        sheet.m_norm.m_strTimeUnits = "sec";
    } else {
        sheet.m_general.m_nDomain = 0;
        sheet.m_norm.m_strPrimaryField = m_desc.pTime->primaryField;
        sheet.m_norm.m_dHalfPeriodNominal = m_desc.pTime->halfPeriod;
        sheet.m_norm.m_dHalfPeriodReal = m_desc.halfPeriodReal;
        sheet.m_norm.m_strTimeUnits = m_desc.timeUnits == "\xB5sec" ? std::string("microSec") : m_desc.timeUnits;
    }
    sheet.m_norm.m_strNormalizedBy = m_desc.normalizedBy;
    sheet.m_desc.m_strDateDefined = m_desc.dateDefined;
    sheet.m_desc.m_strDefinedBy = m_desc.definedBy;
    sheet.m_desc.m_strName = m_desc.systemName;
    sheet.m_desc.m_strVersion = m_desc.systemVersion;
    sheet.m_geom.m_bSameForAll = m_desc.combination[0] ? 1 : 0;
    // Element 0 of combination is the "same for all" flag, so the check boxes are shifted by one:
    // box 3, TyRx, is combination[4].
    for (int k = 0; k < taskel1::kCombinations; ++k) sheet.m_general.m_bCombination[k] = m_desc.combination[k + 1] ? 1 : 0;
    // Pages already made show the new values.
    for (CPropertyPage* p : sheet.Pages())
        if (p->m_hWnd) p->UpdateData(FALSE);
}

// Reads the pages' members, not their windows, so edits must have been stored with
// UpdateData(TRUE) first.
void CTaskel1App::TransferFromSheet(CMainSheet& sheet) {
    m_desc.systemName = sheet.m_desc.m_strName.str();
    m_desc.systemVersion = sheet.m_desc.m_strVersion.str();
    m_desc.definedBy = sheet.m_desc.m_strDefinedBy.str();
    m_desc.dateDefined = sheet.m_desc.m_strDateDefined.str();
    m_desc.normalizedBy = Lower(sheet.m_norm.m_strNormalizedBy.str());
    if (sheet.m_general.m_nDomain != 0) {
        m_desc.halfPeriodReal = 1.0;
        m_desc.halfPeriodNominal = 1.0;
        m_desc.timeUnits = "sec";
        m_desc.waveformType = 2;
    } else {
        const CNormPage& n = sheet.m_norm;
        // An unchanged save keeps a nominal time scaling that differs from
        // the waveform's half period.
        if (n.m_dHalfPeriodReal != m_desc.halfPeriodReal || n.m_dHalfPeriodNominal != m_desc.pTime->halfPeriod) {
            // A change to either value stores both. With a stored nominal of 10 and a waveform
            // half period of 4, the page shows 4; editing only the real value therefore also turns
            // the 10 into 4.
            m_desc.halfPeriodReal = n.m_dHalfPeriodReal;
            m_desc.halfPeriodNominal = n.m_dHalfPeriodNominal;
            m_desc.pTime->halfPeriod = n.m_dHalfPeriodNominal;
        }
        m_desc.timeUnits = Lower(n.m_strTimeUnits.str());
        m_desc.waveformType = 1;
        m_desc.pTime->primaryField = Lower(n.m_strPrimaryField.str());
    }
    m_desc.combination[0] = sheet.m_geom.m_bSameForAll ? 1 : 0;
    for (int k = 0; k < taskel1::kCombinations; ++k) m_desc.combination[k + 1] = sheet.m_general.m_bCombination[k] ? 1 : 0;
}

bool CTaskel1App::ReadDescriptor() { return taskel1::ReadDescriptor(m_desc, m_strDescriptorPath.str(), m_nLine); }

bool CTaskel1App::WriteDescriptor() { return taskel1::WriteDescriptor(m_desc, m_strDescriptorPath.str()); }

namespace {

// Returns true only after OK; a cancel leaves path and folder unchanged. No descriptor is read or
// written here, so the caller must do that next.
bool RunDescriptorDialog(CTaskel1App& app, bool open) {
    CFileDialog dlg(open ? TRUE : FALSE, open ? nullptr : "DSC", app.m_strDescriptorPath,
                    open ? (OFN_HIDEREADONLY | OFN_FILEMUSTEXIST) : (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), kFilter);
    dlg.m_ofn.lpstrTitle = open ? "Browse" : "Save As";
    if (!app.m_strDscFolder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = app.m_strDscFolder;
    if (dlg.DoModal() != IDOK) return false;
    app.m_strDescriptorPath = dlg.GetPathName();
    const CString folder = dlg.GetFolderPath();
    if (!folder.IsEmpty()) {
        app.m_strDscFolder = folder;
        app.WriteProfileString(kSection, "DSC", folder);
    }
    return true;
}

} // namespace

bool CTaskel1App::BrowseDescriptor() { return RunDescriptorDialog(*this, true); }

bool CTaskel1App::SaveDescriptorAs() { return RunDescriptorDialog(*this, false); }

// Accepts both kinds of slash: "/data/a.dsc" gives "/data", and a bare file name gives an empty
// string.
std::string CTaskel1App::DescriptorFolder() const {
    const std::string& p = m_strDescriptorPath.str();
    const std::size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}
