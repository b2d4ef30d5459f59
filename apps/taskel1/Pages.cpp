/*
 * Implements the pages of a property sheet that edits the application's descriptor record. The
 * pages reach each other through Sheet(), and the General page's domain and combination boxes
 * decide what the Normalisation and Geometry pages enable and show. The Geometry page edits one
 * slot of the record at a time: slot 0 is shared by all combinations and slot k belongs to
 * combination k, so each change of slot stores the old one before loading the new one. The General
 * page checks the whole for completeness, moves the sheet's values into the record and has the
 * application read or write the file.
 */
#include "apps/taskel1/Pages.h"

#include "apps/taskel1/ImportF.h"
#include "apps/taskel1/Resources.h"
#include "apps/taskel1/Taskel1App.h"
#include "apps/taskel1/WaveFormDef.h"
#include "apps/taskel1/desc/FieldFormat.h"
#include "mfc/msgbox.h"

#include <algorithm>

using namespace mfc;
using namespace taskel1;

// ------------------------------------------------------------------ pages

BOOL CTaskelPage::OnSetActive() {
    // On the first activation the dialog's initialisation has already filled the controls. Later
    // ones must reload them, because another page may have changed this page's members, as
    // OnBrowse and OnClear on the General page do.
    if (shown_) UpdateData(FALSE);
    shown_ = true;
    return CPropertyPage::OnSetActive();
}

CMainSheet* CTaskelPage::Sheet() const { return dynamic_cast<CMainSheet*>(GetSheet()); }

CMainSheet::CMainSheet(const char* caption, CWnd* parent, UINT selectPage) : CPropertySheet(caption, parent, selectPage) {}
CMainSheet::~CMainSheet() = default;

// ------------------------------------------------------------ description

CDescPage::CDescPage() : CTaskelPage(IDD_DESCRIPTION) {}

void CDescPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_DATE_DEFINED, m_strDateDefined);
    DDX_Text(pDX, IDC_DEFINED_BY, m_strDefinedBy);
    DDX_Text(pDX, IDC_VERSION, m_strVersion);
    DDX_Text(pDX, IDC_NAME, m_strName);
}

// ---------------------------------------------------------- normalisation

CNormPage::CNormPage() : CTaskelPage(IDD_NORMALISATION) {}

namespace {
// A drop-down list with its text: the first entry that begins with the
// stored text, ignoring case, is selected; while none is, the stored text
// stays as it is (a word of another editor's list, "week", is kept).
void DDX_Word(CDataExchange* pDX, int id, CString& value) {
    auto* box = static_cast<CComboBox*>(pDX->m_pDlgWnd->GetDlgItem(id));
    if (!box) return;
    if (!pDX->m_bSaveAndValidate) {
        // Starting at -1 searches the whole list from the top; a stored "msec" selects "mSec".
        box->SelectString(-1, value);
        return;
    }
    // Without a selection the member is not written, so reading the controls cannot blank a word
    // that the list lacks.
    const int i = box->GetCurSel();
    if (i != CB_ERR) box->GetLBText(i, value);
}
} // namespace

BOOL CNormPage::OnInitDialog() {
    auto fill = [this](int id, std::initializer_list<const char*> words) {
        auto* box = static_cast<CComboBox*>(GetDlgItem(id));
        for (const char* w : words) box->AddString(w);
    };
    // The lists must be filled before the base class call, whose first data exchange selects the
    // stored words in them.
    fill(IDC_NORMALIZED_BY, {"Total Field", "Component"});
    fill(IDC_PRIMARY_FIELD, {"Undefined", "Nominal", "Averaged", "Calibrated", "Other"});
    fill(IDC_TIME_UNITS, {"nSec", "microSec", "mSec", "sec", "min", "hour", "day"});
    return CTaskelPage::OnInitDialog();
}

void CNormPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Word(pDX, IDC_TIME_UNITS, m_strTimeUnits);
    DDX_Word(pDX, IDC_NORMALIZED_BY, m_strNormalizedBy);
    DDX_Word(pDX, IDC_PRIMARY_FIELD, m_strPrimaryField);
    DDX_Text(pDX, IDC_HALF_NOMINAL, m_dHalfPeriodNominal);
    DDX_Text(pDX, IDC_HALF_REAL, m_dHalfPeriodReal);
}

BOOL CNormPage::OnSetActive() {
    // Evaluated at each activation because the domain can change on the General page in between.
    // The primary field and time scaling controls are usable in the time domain only; the
    // normalisation choice is left enabled for both.
    const bool time = Sheet() && Sheet()->m_general.m_nDomain == 0;
    for (int id : {IDC_PRIMARY_LABEL, IDC_PRIMARY_FIELD, IDC_TIME_SCALING_BOX, IDC_REAL_LABEL, IDC_HALF_REAL,
                   IDC_NOMINAL_LABEL, IDC_HALF_NOMINAL, IDC_UNITS_LABEL, IDC_TIME_UNITS})
        if (CWnd* c = GetDlgItem(id)) c->EnableWindow(time);
    return CTaskelPage::OnSetActive();
}

// --------------------------------------------------------------- geometry

BEGIN_MESSAGE_MAP(CGeomPage, CPropertyPage)
ON_BN_CLICKED(IDC_DEFINE_WAVEFORM, OnDefineWaveform)
ON_BN_CLICKED(IDC_SAME_FOR_ALL, OnSameForAll)
ON_BN_CLICKED(1035, OnShowCombination)
ON_BN_CLICKED(1036, OnShowCombination)
ON_BN_CLICKED(1037, OnShowCombination)
ON_BN_CLICKED(1038, OnShowCombination)
ON_BN_CLICKED(1039, OnShowCombination)
ON_BN_CLICKED(1040, OnShowCombination)
ON_BN_CLICKED(1041, OnShowCombination)
ON_BN_CLICKED(1042, OnShowCombination)
ON_BN_CLICKED(1043, OnShowCombination)
END_MESSAGE_MAP()

CGeomPage::CGeomPage() : CTaskelPage(IDD_GEOMETRY) {}

// The positions and the waveform name are those of the one slot on show. m_nShown is the
// zero-based radio index, so index i stands for slot i + 1, and -1 means that no button is
// selected.
void CGeomPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_TX_X, m_dTxX);
    DDX_Text(pDX, IDC_TX_Y, m_dTxY);
    DDX_Text(pDX, IDC_TX_Z, m_dTxZ);
    DDX_Text(pDX, IDC_RX_X, m_dRxX);
    DDX_Text(pDX, IDC_RX_Y, m_dRxY);
    DDX_Text(pDX, IDC_RX_Z, m_dRxZ);
    DDX_Text(pDX, IDC_WAVEFORM, m_strWaveform);
    DDX_Check(pDX, IDC_SAME_FOR_ALL, m_bSameForAll);
    DDX_Radio(pDX, IDC_FIRST_SHOWN, m_nShown);
}

// Loads slot k of the record into the members and controls and replaces what they held, so unsaved
// edits must go through StoreSlot first. It also brings the enabled state of the combination
// buttons up to date.
void CGeomPage::ShowSlot(int k) {
    CMainSheet* sheet = Sheet();
    CTaskel1App* app = TaskelApp();
    if (!sheet || !app) return;
    const auto& checked = sheet->m_general.m_bCombination;
    for (int i = 0; i < kCombinations; ++i)
        if (CWnd* b = GetDlgItem(kShownIds[i])) b->EnableWindow(!m_bSameForAll && checked[static_cast<std::size_t>(i)]);
    // A slot whose combination is not checked falls back to slot 0. With combination 3 unchecked,
    // k = 3 becomes 0 and, unless all share one setting, m_nShown becomes -1.
    if (k >= 1 && k <= kCombinations && !checked[static_cast<std::size_t>(k - 1)]) k = 0;
    // In shared mode m_nShown is left alone, so that clearing the shared box can return to the
    // combination shown before.
    if (m_bSameForAll)
        k = 0;
    else
        m_nShown = k - 1;
    const DescriptorData& d = app->m_desc;
    m_dTxX = d.txX[k];
    m_dTxY = d.txY[k];
    m_dTxZ = d.txZ[k];
    m_dRxX = d.rxDX[k];
    m_dRxY = d.rxDY[k];
    m_dRxZ = d.rxDZ[k];
    m_strWaveform = sheet->m_general.m_nDomain != 0 ? d.pFreq->waveformName[k] : d.pTime->waveformName[k];
    UpdateData(FALSE);
}

// Writes the members, not the controls, so callers run UpdateData(TRUE) first. The waveform name
// goes to the table of the domain now selected on the General page.
void CGeomPage::StoreSlot(int k) {
    CMainSheet* sheet = Sheet();
    CTaskel1App* app = TaskelApp();
    if (!sheet || !app || k < 0 || k >= kSlots) return;
    DescriptorData& d = app->m_desc;
    d.txX[k] = m_dTxX;
    d.txY[k] = m_dTxY;
    d.txZ[k] = m_dTxZ;
    d.rxDX[k] = m_dRxX;
    d.rxDY[k] = m_dRxY;
    d.rxDZ[k] = m_dRxZ;
    (sheet->m_general.m_nDomain != 0 ? d.pFreq->waveformName[k] : d.pTime->waveformName[k]) = m_strWaveform.str();
}

// Gives the slot to start with: 0 in shared mode or with nothing checked, otherwise the lowest
// checked combination. With 4 and 7 checked it returns 4, found at index 3. CheckCompleteness
// relies on it while this page has no window.
int CGeomPage::FirstSlot() const {
    CMainSheet* sheet = Sheet();
    if (m_bSameForAll || !sheet) return 0;
    for (int k = 1; k <= kCombinations; ++k)
        if (sheet->m_general.m_bCombination[static_cast<std::size_t>(k - 1)]) return k;
    return 0;
}

BOOL CGeomPage::OnInitDialog() {
    CTaskelPage::OnInitDialog();
    int first = 0;
    // Shared mode needs no test here, since ShowSlot turns any slot into 0 in that case.
    if (CMainSheet* sheet = Sheet())
        for (int k = 1; k <= kCombinations && !first; ++k)
            if (sheet->m_general.m_bCombination[static_cast<std::size_t>(k - 1)]) first = k;
    ShowSlot(first);
    return TRUE;
}

BOOL CGeomPage::OnSetActive() {
    CMainSheet* sheet = Sheet();
    const auto& checked = sheet->m_general.m_bCombination;
    // The shown combination may have been unchecked on the General page since the last visit.
    if (m_nShown >= 0 && m_nShown < kCombinations && !checked[static_cast<std::size_t>(m_nShown)]) m_nShown = -1;
    const bool none = std::none_of(checked.begin(), checked.end(), [](int c) { return c != 0; });
    if (none) {
        m_nShown = -1;
        // With no combination checked, slot 0 is all there is to edit, so shared mode is forced
        // and its box locked until a combination is checked.
        m_bSameForAll = 1;
        ShowSlot(0);
        GetDlgItem(IDC_SAME_FOR_ALL)->EnableWindow(FALSE);
    } else {
        // Picks the first checked combination when none is selected: with 2 and 5 checked,
        // m_nShown becomes 1 and slot 2 is shown.
        if (m_nShown < 0)
            for (int i = 0; i < kCombinations; ++i)
                if (checked[static_cast<std::size_t>(i)]) {
                    m_nShown = i;
                    break;
                }
        ShowSlot(m_nShown + 1);
        GetDlgItem(IDC_SAME_FOR_ALL)->EnableWindow(TRUE);
    }
    // The members are shown already; the page's own activation follows.
    return CPropertyPage::OnSetActive();
}

BOOL CGeomPage::OnKillActive() {
    // The slot is determined before UpdateData, which overwrites the members that tell what is
    // shown. If a field cannot be read, FALSE keeps the user on the page and the record stays as
    // it was.
    const int slot = ShownSlot();
    if (!UpdateData(TRUE)) return FALSE;
    StoreSlot(slot);
    return CPropertyPage::OnKillActive();
}

void CGeomPage::OnSameForAll() {
    // The controls still hold the values of the slot shown before the click, so that slot is noted
    // before UpdateData brings in the new state of the box. The values are stored there, and only
    // then is the other slot loaded.
    const int slot = ShownSlot();
    if (!UpdateData(TRUE)) return;
    StoreSlot(slot);
    ShowSlot(m_nShown + 1);
}

void CGeomPage::OnShowCombination() {
    // m_nShown still has the old button until UpdateData reads the radio group. If it is 1 and the
    // fifth button is clicked, the fields go to slot 2, m_nShown becomes 4 and slot 5 is loaded.
    // Shared mode needs no case here, as ShowSlot disables these buttons then.
    const int slot = m_nShown + 1;
    if (!UpdateData(TRUE)) return;
    StoreSlot(slot);
    ShowSlot(m_nShown + 1);
}

void CGeomPage::OnDefineWaveform() {
    // The shown positions reach the record when the slot changes or the
    // page is left; the dialog writes the slot's waveform, name and
    // amplitudes on OK.
    CWaitCursor wait;
    UpdateData(TRUE);
    CMainSheet* sheet = Sheet();
    CTaskel1App* app = TaskelApp();
    if (!sheet || !app) return;
    CWaveFormDef dlg(app->m_strDatabasePath.str(), app->m_desc, sheet->m_general.m_nDomain != 0, m_strWaveform.str(),
                     sheet->m_norm.m_strTimeUnits.str(), this);
    // Must be set before DoModal, because the dialog writes its results to this slot.
    dlg.m_nSlot = ShownSlot();
    if (dlg.DoModal() == IDOK && dlg.m_strGeometryName != m_strWaveform.str()) {
        m_strWaveform = dlg.m_strGeometryName.c_str();
        UpdateData(FALSE);
    }
}

// ---------------------------------------------------------------- general

BEGIN_MESSAGE_MAP(CGeneralPage, CPropertyPage)
ON_BN_CLICKED(IDC_CLEAR, OnClear)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_SAVE_AS, OnSaveAs)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_TIME_DOMAIN, OnDomain)
ON_BN_CLICKED(IDC_FREQ_DOMAIN, OnDomain)
ON_BN_CLICKED(IDC_DEFINE_FORMAT, OnDefineFormat)
MFC_ENTRY(WM_COMMAND, BN_CLICKED, 1032, self->OnCombination(1); return 0)
MFC_ENTRY(WM_COMMAND, BN_CLICKED, 1033, self->OnCombination(2); return 0)
MFC_ENTRY(WM_COMMAND, BN_CLICKED, 1034, self->OnCombination(3); return 0)
MFC_ENTRY(WM_COMMAND, BN_CLICKED, 1035, self->OnCombination(4); return 0)
MFC_ENTRY(WM_COMMAND, BN_CLICKED, 1036, self->OnCombination(5); return 0)
MFC_ENTRY(WM_COMMAND, BN_CLICKED, 1037, self->OnCombination(6); return 0)
MFC_ENTRY(WM_COMMAND, BN_CLICKED, 1038, self->OnCombination(7); return 0)
MFC_ENTRY(WM_COMMAND, BN_CLICKED, 1039, self->OnCombination(8); return 0)
MFC_ENTRY(WM_COMMAND, BN_CLICKED, 1040, self->OnCombination(9); return 0)
END_MESSAGE_MAP()

CGeneralPage::CGeneralPage() : CTaskelPage(IDD_GENERAL) {}

void CGeneralPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Radio(pDX, IDC_TIME_DOMAIN, m_nDomain);
    DDX_Text(pDX, IDC_FILE, m_strFile);
    DDX_Text(pDX, IDC_DATA_FORMAT, m_strDataFormat);
    // The check boxes need consecutive control ids, in the order of the combinations; index k
    // belongs to combination k + 1.
    for (int k = 0; k < kCombinations; ++k) DDX_Check(pDX, IDC_FIRST_COMBINATION + k, m_bCombination[static_cast<std::size_t>(k)]);
}

BOOL CGeneralPage::OnInitDialog() {
    CTaskelPage::OnInitDialog();
    // A descriptor given on the command line is fixed for the session, so no other file can be
    // opened from here.
    if (CTaskel1App* app = TaskelApp(); app && app->m_bFromCommandLine) GetDlgItem(IDC_BROWSE)->EnableWindow(FALSE);
    return TRUE;
}

// The page cannot be left without a checked combination. The transfer also updates the domain and
// the check marks that the Normalisation and Geometry pages read when they are activated.
BOOL CGeneralPage::OnKillActive() {
    if (!UpdateData(TRUE)) return FALSE;
    if (std::none_of(m_bCombination.begin(), m_bCombination.end(), [](int c) { return c != 0; })) {
        AfxMessageBox("Please select at least one\ntransmitter/receiver combination");
        return FALSE;
    }
    return TRUE;
}

// Returns false only when the user chooses to fix the listed problems. Answering No accepts an
// incomplete descriptor and lets the save go on.
bool CGeneralPage::CheckCompleteness() {
    CMainSheet* sheet = Sheet();
    CTaskel1App* app = TaskelApp();
    CompletenessInput in;
    in.freqDomain = m_nDomain != 0;
    in.shared = sheet->m_geom.m_bSameForAll != 0;
    in.checked = m_bCombination;
    in.hasDataFormat = !m_strDataFormat.IsEmpty();
    const CGeomPage& g = sheet->m_geom;
    // Once the Geometry page has a window, its members are used, since they can be newer than the
    // record.
    if (g.IsMade()) {
        in.geometry = {g.m_dTxX, g.m_dTxY, g.m_dTxZ, g.m_dRxX, g.m_dRxY, g.m_dRxZ};
    } else {
        // The page was never shown: the values of the slot it would show
        // first are those of the record.
        const int k = g.FirstSlot();
        const DescriptorData& d = app->m_desc;
        in.geometry = {d.txX[k], d.txY[k], d.txZ[k], d.rxDX[k], d.rxDY[k], d.rxDZ[k]};
    }
    const std::string problems = CompletenessProblems(app->m_desc, in);
    if (!problems.empty()) {
        const std::string q = "The information required is incomplete:\r" + problems + "\r\rDo you wish to fix these problems?";
        if (AfxMessageBox(q.c_str(), MB_YESNO) == IDYES) return false;
    }
    CPropertyPage::OnOK();
    return true;
}

BOOL CGeneralPage::OnApply() {
    CTaskel1App* app = TaskelApp();
    if (!CheckCompleteness()) return FALSE;
    // A descriptor without a path needs one before anything is transferred; cancelling that dialog
    // leaves the record unchanged.
    if (app->m_strDescriptorPath.IsEmpty() && !app->SaveDescriptorAs()) return FALSE;
    CWaitCursor wait;
    // Must come before WriteDescriptor, which takes no values of its own and writes what the
    // application's record holds.
    app->TransferFromSheet(*Sheet());
    // A file that could not be written keeps the sheet open with the edits.
    if (!app->WriteDescriptor()) return FALSE;
    return CPropertyPage::OnApply();
}

void CGeneralPage::OnSave() {
    CTaskel1App* app = TaskelApp();
    // For a command-line descriptor the file field is left as it is after the save.
    if (!OnApply() || app->m_bFromCommandLine) return;
    m_strFile = app->m_strDescriptorPath;
    UpdateData(FALSE);
}

void CGeneralPage::OnSaveAs() {
    CTaskel1App* app = TaskelApp();
    if (!CheckCompleteness()) return;
    // Kept because SaveDescriptorAs replaces the application's path, which may have to be put back
    // below.
    const CString previous = app->m_strDescriptorPath;
    if (!app->SaveDescriptorAs()) return;
    // Done after the path is chosen, so that a cancelled dialog leaves the record alone.
    app->TransferFromSheet(*Sheet());
    const bool written = app->WriteDescriptor();
    if (app->m_bFromCommandLine || !written) {
        // A copy of a command-line descriptor, or a failed write: the path
        // and the field stay as they were.
        app->m_strDescriptorPath = previous;
        return;
    }
    m_strFile = app->m_strDescriptorPath;
    UpdateData(FALSE);
}

void CGeneralPage::OnBrowse() {
    CTaskel1App* app = TaskelApp();
    CMainSheet* sheet = Sheet();
    // The descriptor is set up afresh only once a file was chosen: a
    // cancelled dialog changes nothing.
    if (!app->BrowseDescriptor()) return;
    app->NewDescriptor();
    // Reading into a fresh record keeps values of the previous descriptor from mixing with those
    // of the new file.
    if (app->ReadDescriptor()) {
        app->TransferToSheet(*sheet);
        m_strFile = app->m_strDescriptorPath;
        // A line or fiducial position of at least 1 counts as a defined format. An empty text here
        // is what CheckCompleteness later reports as having no data format.
        m_strDataFormat = app->m_desc.posLine >= 1 || app->m_desc.posFid >= 1 ? "Current" : "";
    } else {
        app->NewDescriptor();
        // The file that was refused is not the one a save writes.
        app->m_strDescriptorPath = "";
        m_strFile = "";
        sheet->m_geom.m_strWaveform = "";
        m_strDataFormat = "";
        // The Geometry page has controls to refresh only after it has been shown once.
        if (sheet->m_geom.IsMade()) sheet->m_geom.UpdateData(FALSE);
    }
    UpdateData(FALSE);
}

void CGeneralPage::OnClear() {
    CWaitCursor wait;
    CTaskel1App* app = TaskelApp();
    CMainSheet* sheet = Sheet();
    app->NewDescriptor();
    // A command-line descriptor keeps its path, so a later save still goes to that file; otherwise
    // the next save asks for a name.
    if (!app->m_bFromCommandLine) app->m_strDescriptorPath = "";
    sheet->m_geom.m_strWaveform = "";
    m_strDataFormat = "";
    app->TransferToSheet(*sheet);
    // Refreshes this page alone; the other pages reload their controls when they are next
    // activated.
    UpdateData(FALSE);
}

// Brings m_nDomain up to date at once, since the other pages and handlers read the member and not
// the buttons.
void CGeneralPage::OnDomain() { UpdateData(TRUE); }

// k counts from 1: it is the slot number, while the check mark is at index k - 1. A newly checked
// combination without a waveform name starts as a copy of slot 0. One that has a name keeps its
// own values, so unchecking and checking it again loses nothing.
void CGeneralPage::OnCombination(int k) {
    if (!UpdateData(TRUE)) return;
    if (!m_bCombination[static_cast<std::size_t>(k - 1)]) return;
    DescriptorData& d = TaskelApp()->m_desc;
    const bool freq = m_nDomain != 0;
    const std::string& name = freq ? d.pFreq->waveformName[k] : d.pTime->waveformName[k];
    if (name.empty()) CopySlot(d, 0, k, freq);
}

void CGeneralPage::OnDefineFormat() {
    CTaskel1App* app = TaskelApp();
    CMainSheet* sheet = Sheet();
    DescriptorData& d = app->m_desc;
    CImportF dlg;
    dlg.m_strFileName = d.sampleFileName;
    dlg.m_bGeosoft = d.geosoft ? 1 : 0;
    // The field stays blank for a count of -1, whereas 0 is a real count and is shown. The item
    // count below is passed on only from 2 upwards.
    if (d.commentLines > -1) dlg.m_strCommentLines.Format("%d", static_cast<int>(d.commentLines));
    if (d.itemsPerRecord > 1) dlg.m_strItems.Format("%d", static_cast<int>(d.itemsPerRecord));
    if (UpdateData(TRUE)) {
        const bool freq = m_nDomain != 0;
        const bool shared = sheet->m_geom.m_bSameForAll != 0;
        // Number of channels in a slot: frequencies or receiver windows, depending on the domain
        // chosen on this page.
        auto count = [&](int slot) {
            return static_cast<int>(freq ? d.pFreq->frequencies[slot].size() : d.pTime->windows[slot].size());
        };
        std::string missing;
        // In shared mode slot 0 alone matters and the text just ends with a full stop. Otherwise
        // each checked combination without channels adds a line; with 2 and 5 checked and only 5
        // empty, the message names combination 5.
        if (shared) {
            if (count(0) == 0) missing = ".";
        } else {
            for (int k = 1; k <= kCombinations; ++k)
                if (m_bCombination[static_cast<std::size_t>(k - 1)] && count(k) == 0)
                    missing += std::string("\r- for ") + CombinationName(k);
        }
        bool go = true;
        if (!missing.empty()) {
            const std::string q = std::string(freq ? "There are no frequencies defined" : "There are no receiver windows defined") +
                                  "\rin the Waveform Definition dialog" + missing + "\rContinue anyway?";
            go = AfxMessageBox(q.c_str(), MB_YESNO) == IDYES;
        }
        // Asked only if the first question did not already end the matter.
        if (go && std::none_of(m_bCombination.begin(), m_bCombination.end(), [](int c) { return c != 0; }))
            go = AfxMessageBox("There are no T/R combinations defined\nContinue anyway?", MB_YESNO) == IDYES;
        if (go) {
            std::array<int, kCombinations> counts{};
            // Unchecked combinations keep a count of 0. In shared mode with 20 windows in slot 0
            // and combinations 1 and 3 checked, the counts begin 20, 0, 20.
            for (int k = 1; k <= kCombinations; ++k)
                if (m_bCombination[static_cast<std::size_t>(k - 1)]) counts[static_cast<std::size_t>(k - 1)] = count(shared ? 0 : k);
            // The position tables hold one entry for each channel the
            // dialog may name.
            const std::int32_t type = d.waveformType;
            // FitPositionTables gets no domain argument, so the record's type is set to the domain
            // selected on this page for the call and then put back. The selection may not have
            // reached the record yet.
            d.waveformType = freq ? 2 : 1;
            FitPositionTables(d, counts);
            d.waveformType = type;
            dlg.m_bShared = shared;
            // The result is not needed: on OK the dialog has written the format to the record
            // itself, and the text below is worked out from the record either way.
            dlg.Run(freq, counts);
        }
    }
    m_strDataFormat = d.posLine >= 1 || d.posFid >= 1 ? "Current" : "";
    UpdateData(FALSE);
}
