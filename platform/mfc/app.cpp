// The application, its profile and command line, the common dialogs,
// drawing, menus, cursors, icons, trees and lists on Qt.
#include "mfc/app.h"
#include "mfc/controls.h"
#include "mfc/dc.h"
#include "mfc/dialogs.h"
#include "mfc/qtbridge.h"
#include "mfc/seam.h"
#include "mfc/testkit.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>

namespace mfc {

namespace {

// Text crosses to Qt and back as Latin-1, one byte per character. A null pointer becomes an empty
// string here, so callers may pass optional text straight through.
QString toQt(const char* s) { return QString::fromLatin1(s ? s : ""); }
CString fromQt(const QString& s) { return CString(s.toLatin1().toStdString()); }

// The pointer lives inside a function so that it is ready even when a global application object is
// constructed before main.
CWinApp*& currentApp() {
    static CWinApp* app = nullptr;
    return app;
}

std::string& profileFolder() {
    static std::string folder;
    return folder;
}

// Commands queued by test::QueueMenuChoice; TrackPopupMenu takes one from the front for each menu
// shown while the seam is enabled.
std::deque<int>& menuChoices() {
    static std::deque<int> q;
    return q;
}

// While true, GetDeviceCaps answers its built-in numbers instead of asking the screen, so results
// do not depend on the machine.
bool& fixedCaps() {
    static bool fixed = false;
    return fixed;
}

QColor colourOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

} // namespace

// --- the application ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) {
    // The object constructed last becomes the one AfxGetApp answers.
    currentApp() = this;
    m_hInstance = AfxGetInstanceHandle();
    // The error_code form keeps an unreadable link from throwing; the name then falls back to
    // "program". Otherwise the stem is used, so "/opt/x/view.bin" gives "view". This name also
    // stands in for an empty application name and names the profile file.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    m_pszExeName = ec ? CString("program") : CString(exe.stem().string());
    if (m_pszAppName.IsEmpty()) m_pszAppName = m_pszExeName;
}

CWinApp::~CWinApp() {
    // An object that has since been replaced must not clear the pointer to its successor.
    if (currentApp() == this) currentApp() = nullptr;
}

CWinApp* AfxGetApp() { return currentApp(); }

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

namespace {
// Message boxes on Qt, installed when the application starts.
class QtMessageBoxes : public MessageBoxBackend {
public:
    int Show(const std::string& text, UINT type) override {
        // A message box can be asked for before any Qt application exists, and Qt widgets cannot
        // be made without one.
        qt::EnsureApplication();
        QMessageBox box;
        box.setWindowTitle(toQt(AfxGetApp() ? AfxGetApp()->m_pszAppName.GetString() : ""));
        box.setText(QString::fromLatin1(text.c_str()));
        switch (type & MB_ICONMASK) {
        case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        // Pairs each Qt button with the id the caller expects back. The order of the list matters:
        // its second entry is the one MB_DEFBUTTON2 selects, and its first is the last-resort
        // answer.
        struct B {
            QMessageBox::StandardButton q;
            int id;
        };
        std::vector<B> buttons;
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE: buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
        }
        QMessageBox::StandardButtons all;
        for (const B& b : buttons) all |= b.q;
        box.setStandardButtons(all);
        // MB_DEFBUTTON2 on a box with a single button falls back to that button, as index 1 would
        // lie outside the list.
        box.setDefaultButton(buttons[(type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0].q);
        const int pressed = box.exec();
        for (const B& b : buttons)
            if (b.q == pressed) return b.id;
        // Closed without a button: Cancel where there is one, else the first.
        for (const B& b : buttons)
            if (b.id == IDCANCEL) return IDCANCEL;
        return buttons.front().id;
    }
};
} // namespace

void InstallQtMessageBoxes() {
    // Static, so the address handed over stays valid after this function returns.
    static QtMessageBoxes boxes;
    SetMessageBoxBackend(&boxes);
}

int AfxWinMain(int argc, char** argv) {
    // QApplication keeps a reference to the argument count for its whole life, so the count must
    // not be a local that ends with this call.
    static int qtArgc = 0;
    qtArgc = argc;
    if (!QApplication::instance()) new QApplication(qtArgc, argv);
    InstallQtMessageBoxes();
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    // The arguments are stored before InitInstance runs, because that is where an application can
    // call ParseCommandLine, which reads m_args. The program name at index 0 is left out.
    app->m_args.clear();
    for (int i = 1; i < argc; ++i) app->m_args.emplace_back(argv[i]);
    app->InitInstance();
    return app->ExitInstance();
}

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL) {
    const CString p(param);
    if (flag) {
        // The comparison ignores case, and an unknown flag is dropped without a message.
        CString f = p;
        f.MakeLower();
        if (f == "p") m_nShellCommand = FilePrint;
        else if (f == "pt") {
            // The plain words after this flag are taken in order. With "/pt a.txt P D Q" the file
            // is a.txt, the printer P, the driver D and the port Q; a further word is ignored.
            m_nShellCommand = FilePrintTo;
            printToArgs_ = 0;
        } else if (f == "dde") m_nShellCommand = FileDDE;
        else if (f == "unregister" || f == "unregserver") m_nShellCommand = AppUnregister;
        else if (f == "embedding") m_bRunEmbedded = TRUE;
        else if (f == "automation") m_bRunAutomated = TRUE;
        else if (f == "nologo") m_bShowSplash = FALSE;
        return;
    }
    if (m_nShellCommand == FilePrintTo && !m_strFileName.IsEmpty()) {
        // After the file: printer, driver, port.
        CString* fields[] = {&m_strPrinterName, &m_strDriverName, &m_strPortName};
        if (printToArgs_ < 3) *fields[printToArgs_++] = p;
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = p;
        // Only the default command turns into an open. After "/p" the command is already
        // FilePrint, so the same file name is printed instead.
        if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        const CString& a = m_args[i];
        // "/" starts a flag only for the words the parser knows: on this
        // host an absolute path starts with it too.
        bool flag = a.GetLength() > 1 && a[0] == '-';
        if (a.GetLength() > 1 && a[0] == '/') {
            CString word = a.Mid(1);
            word.MakeLower();
            // "/PT" matches "pt" and goes on without its slash. "/home/a.gdb" matches nothing, so
            // it reaches ParseParam whole, as a file name. A new flag in ParseParam has to be
            // added to this list too, or its "/" form is read as a path.
            for (const char* known : {"p", "pt", "dde", "unregister", "unregserver", "embedding", "automation", "nologo"})
                flag = flag || word == CString(known);
        }
        info.ParseParam(flag ? a.Mid(1).GetString() : a.GetString(), flag, i + 1 == m_args.size());
    }
}

namespace {
std::unique_ptr<QSettings> settingsOf(const CWinApp& app) {
    qt::EnsureApplication();
    // The registry key serves as the organisation, which is a folder level in the path; without a
    // key the program name takes its place.
    const QString org = toQt(app.m_pszRegistryKey.IsEmpty() ? app.m_pszExeName.GetString() : app.m_pszRegistryKey.GetString());
    // A folder set by test::SetProfileFolder redirects the profile to
    // folder/organisation/program.conf and leaves the user's own settings alone.
    if (!profileFolder().empty()) {
        const QString file = QString::fromStdString(profileFolder()) + "/" + org + "/" + toQt(app.m_pszExeName) + ".conf";
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, org, toQt(app.m_pszExeName));
}
// QSettings reads the slash as a group separator, so a section is a group and WriteProfileString
// can remove it with all its entries by naming the section alone.
QString keyOf(const char* section, const char* entry) { return toQt(section) + "/" + toQt(entry); }
} // namespace

void CWinApp::SetRegistryKey(const char* key) { m_pszRegistryKey = key; }

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) {
    auto s = settingsOf(*this);
    const QVariant v = s->value(keyOf(section, entry));
    // An entry stored as empty text is still valid and is returned as empty; the default is only
    // for an entry that does not exist.
    return v.isValid() ? fromQt(v.toString()) : CString(defaultValue);
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
    auto s = settingsOf(*this);
    // A null entry removes the whole section and a null value removes the one entry.
    if (!entry) s->remove(toQt(section));
    else if (!value) s->remove(keyOf(section, entry));
    else s->setValue(keyOf(section, entry), toQt(value));
    // QSettings may delay its writes. Syncing first makes the status below tell whether the file
    // could be written.
    s->sync();
    return s->status() == QSettings::NoError;
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
    // The lookup passes no default text, so both a missing entry and one that ParseInt refuses end
    // in defaultValue.
    const CString text = GetProfileString(section, entry, nullptr);
    int v = 0;
    return static_cast<UINT>(ParseInt(text, v) ? v : defaultValue);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
    return WriteProfileString(section, entry, FormatC("%d", value).c_str());
}

// --- common dialogs --------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CDialog)
IMPLEMENT_DYNAMIC(CPageSetupDialog, CDialog)

CFileDialog::CFileDialog(BOOL open, const char* defaultExtension, const char* fileName, DWORD flags, const char* filter, CWnd* parent)
    : CDialog(0, parent), open_(open != FALSE), defExt_(defaultExtension), fileName_(fileName), filter_(filter) {
    m_ofn.Flags = flags;
}

// Makes a file pattern match either case on a file system that tells cases apart: "*.gdb" becomes
// "*.[gG][dD][bB]". Characters without two cases, such as "*", "." and digits, are copied as they
// are.
CString CFileDialog::AnyCasePattern(const char* pattern) {
    CString out;
    for (const char* p = pattern ? pattern : ""; *p; ++p) {
        const char c = *p;
        // The cast to unsigned char is needed because tolower and toupper are undefined for
        // negative values, which a plain char above 127 can be.
        const char lo = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (lo != up) {
            out += '[';
            out += lo;
            out += up;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// Takes the path from the seam when it is enabled, otherwise from Qt's own dialog. Cancelling
// leaves path_ as it was; the default extension is applied to either source.
INT_PTR CFileDialog::DoModal() {
    std::optional<std::string> chosen;
    const std::string title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (open_ ? "Open" : "Save As");
    if (seam::Enabled()) {
        chosen = seam::TakeFile(open_ ? "file open" : "file save", title);
    } else {
        qt::EnsureApplication();
        QFileDialog dialog(m_pParent && m_pParent->m_hWnd ? qt::WidgetOf(m_pParent->m_hWnd) : nullptr, toQt(title.c_str()),
                           toQt(m_ofn.lpstrInitialDir));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(open_ && (m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // Qt asks before overwriting unless told not to, so the flag is inverted here.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.Flags & OFN_OVERWRITEPROMPT));
        dialog.setOption(QFileDialog::ReadOnly, false);
        QStringList filters;
        // The filter is a list of name and pattern pairs split by "|" and ended by an empty name.
        // "Text|*.txt;*.asc||" gives the name "Text" with two patterns, and the loop stops at the
        // empty third part.
        const QStringList parts = toQt(filter_).split('|');
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].isEmpty()) break;
            QStringList patterns;
            for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts))
                patterns << toQt(AnyCasePattern(p.trimmed().toLatin1().constData()));
            filters << parts[i] + " (" + patterns.join(' ') + ")";
        }
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // nFilterIndex counts from 1. An index of 0 or one past the end selects the first
            // filter.
            dialog.selectNameFilter(filters.value(static_cast<int>(m_ofn.nFilterIndex) - 1, filters.first()));
        }
        if (!defExt_.IsEmpty()) dialog.setDefaultSuffix(toQt(defExt_));
        if (!fileName_.IsEmpty()) dialog.selectFile(toQt(fileName_));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first().toLatin1().toStdString();
    }
    if (!chosen) return IDCANCEL;
    path_ = CString(*chosen);
    // A name typed without an extension gets the default one.
    if (!defExt_.IsEmpty() && GetFileExt().IsEmpty()) path_ += CString(".") + defExt_;
    return IDOK;
}

// Both slash kinds end a folder part, and the later one wins. Without a slash the position is -1,
// so Mid(0) returns the whole path. For "/tmp/a.b.gdb" the name is "a.b.gdb", the extension "gdb",
// the title "a.b" and the folder "/tmp".
CString CFileDialog::GetFileName() const {
    const int slash = std::max(path_.ReverseFind('/'), path_.ReverseFind('\\'));
    return path_.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
    const int slash = std::max(path_.ReverseFind('/'), path_.ReverseFind('\\'));
    return slash < 0 ? CString() : path_.Left(slash);
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : CDialog(0, parent) {
    m_cc.rgbResult = initial;
    m_cc.Flags = flags;
}

INT_PTR CColorDialog::DoModal() {
    std::optional<COLORREF> chosen;
    if (seam::Enabled()) {
        chosen = seam::TakeColor();
    } else {
        qt::EnsureApplication();
        const QColor c = QColorDialog::getColor(colourOf(m_cc.rgbResult), nullptr, "Color", QColorDialog::DontUseNativeDialog);
        // Qt returns an invalid colour when the dialog is cancelled; rgbResult then keeps the
        // initial colour.
        if (c.isValid()) chosen = RGB(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
    }
    if (!chosen) return IDCANCEL;
    m_cc.rgbResult = *chosen;
    return IDOK;
}

CFontDialog::CFontDialog(const LOGFONT* initial, DWORD flags, void*, CWnd* parent) : CDialog(0, parent) {
    if (initial) m_lf = *initial;
    m_cf.Flags = flags;
    // The point size is in tenths of a point, worked out at 96 dots per inch: a height of -16
    // gives 16 * 720 / 96 = 120, which is 12 points. The sign of the height is dropped, and a
    // height of 0 starts at 10 points.
    m_cf.iPointSize = m_lf.lfHeight ? std::abs(m_lf.lfHeight) * 72 * 10 / 96 : 100;
}

INT_PTR CFontDialog::DoModal() {
    std::optional<seam::FontAnswer> chosen;
    if (seam::Enabled()) {
        chosen = seam::TakeFont();
    } else {
        qt::EnsureApplication();
        bool ok = false;
        // Qt needs a positive point size, so anything under one point is raised to 1.
        QFont start(toQt(m_lf.lfFaceName), std::max(1, m_cf.iPointSize / 10));
        start.setBold(m_lf.lfWeight >= 700);
        start.setItalic(m_lf.lfItalic);
        const QFont f = QFontDialog::getFont(&ok, start, nullptr, "Font", QFontDialog::DontUseNativeDialog);
        // Qt's font dialog offers no colour, so the colour already set is handed through
        // unchanged.
        if (ok) chosen = seam::FontAnswer{f.family().toLatin1().toStdString(), static_cast<int>(std::lround(f.pointSizeF() * 10)),
                                          f.bold(), f.italic(), m_cf.rgbColors};
    }
    if (!chosen) return IDCANCEL;
    // The array is cleared first and at most 31 characters are copied, which leaves a terminator
    // and no remains of a longer old name.
    std::fill(std::begin(m_lf.lfFaceName), std::end(m_lf.lfFaceName), '\0');
    std::copy_n(chosen->face.begin(), std::min<std::size_t>(chosen->face.size(), 31), m_lf.lfFaceName);
    m_cf.iPointSize = chosen->pointSize10;
    m_cf.rgbColors = chosen->colour;
    // Characters of that size at 96 dots per inch.
    m_lf.lfHeight = -static_cast<LONG>(std::lround(chosen->pointSize10 * 96.0 / 720.0));
    m_lf.lfWeight = chosen->bold ? 700 : 400;
    m_lf.lfItalic = chosen->italic ? 1 : 0;
    return IDOK;
}

CPageSetupDialog::CPageSetupDialog(DWORD flags, CWnd* parent) : CDialog(0, parent) { m_psd.Flags = flags; }

namespace {
// A4 in the dialog's unit.
POINT a4(DWORD flags) {
    // A4 is 210 x 297 mm, so 21000 x 29700 in hundredths of a millimetre, and 210 / 25.4 = 8.268
    // inches gives 8268 in thousandths of an inch.
    if (flags & PSD_INTHOUSANDTHSOFINCHES) return POINT{8268, 11693};
    return POINT{21000, 29700};
}
} // namespace

INT_PTR CPageSetupDialog::DoModal() {
    if (m_psd.Flags & PSD_RETURNDEFAULT) {
        // No printer is set up for the framework: the default page is A4,
        // and the flags say in which units.
        if (!(m_psd.Flags & (PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS)))
            m_psd.Flags |= PSD_INHUNDREDTHSOFMILLIMETERS;
        // The unit flag has to be settled before this call, since a4() chooses its numbers by it
        // and the caller reads the flags to interpret them.
        m_psd.ptPaperSize = a4(m_psd.Flags);
        return IDOK;
    }
    std::optional<seam::PageAnswer> chosen;
    if (seam::Enabled()) chosen = seam::TakePage();
    else chosen = seam::PageAnswer{a4(m_psd.Flags).x, a4(m_psd.Flags).y, m_psd.rtMargin.left, m_psd.rtMargin.top,
                                   m_psd.rtMargin.right, m_psd.rtMargin.bottom};
    if (!chosen) return IDCANCEL;
    m_psd.ptPaperSize = POINT{chosen->width, chosen->height};
    m_psd.rtMargin = RECT{chosen->left, chosen->top, chosen->right, chosen->bottom};
    return IDOK;
}

void CPageSetupDialog::GetMargins(LPRECT margins, LPRECT minMargins) const {
    if (margins) *margins = m_psd.rtMargin;
    if (minMargins) *minMargins = m_psd.rtMinMargin;
}

// path is both the folder the dialog starts in and the place for the answer; when nothing is
// chosen it is left alone and FALSE is returned.
BOOL BrowseForFolder(CWnd* parent, const char* title, CString& path) {
    std::optional<std::string> chosen;
    if (seam::Enabled()) {
        chosen = seam::TakeFolder(title ? title : "");
    } else {
        qt::EnsureApplication();
        const QString dir = QFileDialog::getExistingDirectory(parent && parent->m_hWnd ? qt::WidgetOf(parent->m_hWnd) : nullptr,
                                                              toQt(title), toQt(path), QFileDialog::DontUseNativeDialog);
        if (!dir.isEmpty()) chosen = dir.toLatin1().toStdString();
    }
    if (!chosen) return FALSE;
    path = CString(*chosen);
    return TRUE;
}

// --- drawing ---------------------------------------------------------------------------

CDC::CDC() = default;
CDC::~CDC() = default;

int CDC::GetDeviceCaps(int index) const {
    // The fallback numbers agree with each other: 1280 pixels at 96 per inch are 338.7 mm and 1024
    // pixels are 270.9 mm, cut to whole millimetres. They also stay in force when Qt reports no
    // primary screen.
    int dpiX = 96, dpiY = 96, w = 1280, h = 1024, mmW = 338, mmH = 270;
    if (!fixedCaps()) {
        qt::EnsureApplication();
        if (QScreen* s = QApplication::primaryScreen()) {
            dpiX = static_cast<int>(std::lround(s->logicalDotsPerInchX()));
            dpiY = static_cast<int>(std::lround(s->logicalDotsPerInchY()));
            w = s->geometry().width();
            h = s->geometry().height();
            mmW = static_cast<int>(std::lround(s->physicalSize().width()));
            mmH = static_cast<int>(std::lround(s->physicalSize().height()));
        }
    }
    switch (index) {
    case LOGPIXELSX: return dpiX;
    case LOGPIXELSY: return dpiY;
    case HORZRES: return w;
    case VERTRES: return h;
    case HORZSIZE: return mmW;
    case VERTSIZE: return mmH;
    default: return 0;
    }
}

int CDC::SetMapMode(int mode) {
    const int old = mapMode_;
    mapMode_ = mode;
    return old;
}

namespace {
// Logical units per inch of the map modes; 0 for device units.
double unitsPerInch(int mode) {
    // An inch is 25.4 mm, so units of 0.1 mm give 254 per inch and units of 0.01 mm give 2540. The
    // English modes count hundredths and thousandths of an inch.
    switch (mode) {
    case MM_LOMETRIC: return 254.0;
    case MM_HIMETRIC: return 2540.0;
    case MM_LOENGLISH: return 100.0;
    case MM_HIENGLISH: return 1000.0;
    default: return 0.0;
    }
}
} // namespace

// Converts in place. In a device-unit mode the factor is 0 and the points stay as they are. At 96
// dots per inch in MM_LOENGLISH, the point (96, 96) becomes (100, -100): these modes count y
// upwards while device rows count downwards.
void CDC::DPtoLP(LPPOINT points, int count) const {
    const double u = unitsPerInch(mapMode_);
    if (!points || u == 0) return;
    const double sx = u / GetDeviceCaps(LOGPIXELSX), sy = u / GetDeviceCaps(LOGPIXELSY);
    for (int i = 0; i < count; ++i) {
        points[i].x = static_cast<LONG>(std::lround(points[i].x * sx));
        points[i].y = static_cast<LONG>(std::lround(-points[i].y * sy));
    }
}

void CDC::DPtoLP(LPRECT rect) const {
    if (!rect) return;
    // The two corners are converted as points, so in the metric and English modes the sign of y
    // flips and bottom ends up numerically below top: (0, 0, 96, 96) becomes (0, 0, 100, -100) in
    // MM_LOENGLISH.
    POINT p[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    DPtoLP(p, 2);
    *rect = RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

// The inverse of DPtoLP, with the same flip of y. Both round to whole units, so a round trip
// through a coarser unit may differ slightly from the start.
void CDC::LPtoDP(LPPOINT points, int count) const {
    const double u = unitsPerInch(mapMode_);
    if (!points || u == 0) return;
    const double sx = GetDeviceCaps(LOGPIXELSX) / u, sy = GetDeviceCaps(LOGPIXELSY) / u;
    for (int i = 0; i < count; ++i) {
        points[i].x = static_cast<LONG>(std::lround(points[i].x * sx));
        points[i].y = static_cast<LONG>(std::lround(-points[i].y * sy));
    }
}

// The painter is only borrowed: nothing here deletes it, so it must outlive the drawing done
// through this object. While none is attached, the drawing calls keep their state but paint
// nothing.
void CDC::AttachPainter(void* painter) { painter_ = painter; }

void CDC::FillSolidRect(LPCRECT r, COLORREF colour) {
    if (r) FillSolidRect(r->left, r->top, r->right - r->left, r->bottom - r->top, colour);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    // The fill colour also becomes the background colour, even without a painter, so the next
    // SetBkColor returns it as the old one.
    back_ = colour;
    if (auto* p = static_cast<QPainter*>(painter_)) p->fillRect(x, y, cx, cy, colourOf(colour));
}

// The pen's colour, width and style are copied into the painter at this moment. The previous pen
// is returned so that the caller can select it again. A null pen or PS_NULL draws no outline, and
// a width below 1 is drawn as 1.
CPen* CDC::SelectObject(CPen* pen) {
    CPen* old = pen_;
    pen_ = pen;
    if (auto* p = static_cast<QPainter*>(painter_)) {
        if (!pen || pen->style_ == PS_NULL) p->setPen(Qt::NoPen);
        else p->setPen(QPen(colourOf(pen->colour_), std::max(1, pen->width_),
                            pen->style_ == PS_DASH ? Qt::DashLine : (pen->style_ == PS_DOT ? Qt::DotLine : Qt::SolidLine)));
    }
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* old = brush_;
    brush_ = brush;
    // A null brush becomes Qt's empty brush, which leaves shapes unfilled.
    if (auto* p = static_cast<QPainter*>(painter_)) p->setBrush(brush ? QBrush(colourOf(brush->colour_)) : QBrush());
    return old;
}

void CDC::MoveTo(int x, int y) { at_ = CPoint(x, y); }

void CDC::LineTo(int x, int y) {
    if (auto* p = static_cast<QPainter*>(painter_)) p->drawLine(at_.x, at_.y, x, y);
    // The position moves even without a painter, so a chain of LineTo calls stays consistent.
    at_ = CPoint(x, y);
}

void CDC::Rectangle(int l, int t, int r, int b) {
    // The right and bottom edges are exclusive, while Qt's outline reaches one pixel past the
    // given width. For l = 0 and r = 10 the width passed is 9, which draws columns 0 to 9.
    if (auto* p = static_cast<QPainter*>(painter_)) p->drawRect(l, t, r - l - 1, b - t - 1);
}

void CDC::Polygon(const POINT* points, int count) {
    auto* p = static_cast<QPainter*>(painter_);
    if (!p || !points || count < 2) return;
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    // With the odd-even rule, an area the outline encloses twice stays unfilled.
    p->drawPolygon(poly, Qt::OddEvenFill);
}

void CDC::TextOut(int x, int y, const char* text) {
    auto* p = static_cast<QPainter*>(painter_);
    if (!p) return;
    // Text takes its colour from the painter's pen, so the pen is changed between save and
    // restore; otherwise later lines would be drawn in the text colour.
    p->save();
    p->setPen(colourOf(text_));
    // y is the top of the text here, but Qt places text by its baseline, so the font's ascent is
    // added.
    p->drawText(QPoint(x, y + p->fontMetrics().ascent()), toQt(text));
    p->restore();
}

COLORREF CDC::SetTextColor(COLORREF colour) {
    const COLORREF old = text_;
    text_ = colour;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
    const COLORREF old = back_;
    back_ = colour;
    return old;
}

// --- menus ------------------------------------------------------------------------------

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

BOOL CMenu::CreatePopupMenu() {
    items_.clear();
    created_ = true;
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
    // Items are accepted only between CreatePopupMenu and DestroyMenu.
    if (!created_) return FALSE;
    items_.push_back({flags, id, CString(text)});
    return TRUE;
}

UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(items_.size()); }

UINT CMenu::GetMenuItemID(int position) const {
    if (position < 0 || position >= static_cast<int>(items_.size())) return static_cast<UINT>(-1);
    const Item& i = items_[static_cast<std::size_t>(position)];
    // A submenu has no command: its id field carries the address of another CMenu, so -1 is
    // answered, the same as for a position out of range. A separator answers 0.
    return (i.flags & MF_POPUP) ? static_cast<UINT>(-1) : ((i.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(i.id));
}

namespace {
void fill(QMenu* q, const CMenu& m) {
    for (const CMenu::Item& i : m.Items()) {
        if (i.flags & MF_SEPARATOR) {
            q->addSeparator();
        } else if (i.flags & MF_POPUP) {
            QMenu* sub = q->addMenu(toQt(i.text));
            // The id is the address of the submenu's CMenu, which must therefore still exist when
            // the menu is shown. The recursion handles deeper levels the same way.
            fill(sub, *reinterpret_cast<const CMenu*>(i.id));
        } else {
            QAction* a = q->addAction(toQt(i.text));
            // The command travels with the action, so TrackPopupMenu can read it from whichever
            // action exec() returns, at any depth.
            a->setData(QVariant::fromValue<qulonglong>(i.id));
            a->setEnabled(!(i.flags & (MF_GRAYED | MF_DISABLED)));
            a->setCheckable(i.flags & MF_CHECKED);
            a->setChecked(i.flags & MF_CHECKED);
        }
    }
}
} // namespace

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* window, LPCRECT) {
    int command = 0;
    if (seam::Enabled()) {
        // With the seam enabled nobody can click, so an empty queue throws instead of blocking or
        // inventing a choice.
        if (menuChoices().empty()) throw seam::UnansweredDialog("no choice queued for a popup menu");
        command = menuChoices().front();
        menuChoices().pop_front();
    } else {
        qt::EnsureApplication();
        QMenu q;
        fill(&q, *this);
        if (QAction* a = q.exec(QPoint(x, y))) command = static_cast<int>(a->data().toULongLong());
    }
    // With TPM_RETURNCMD the command itself is the result and no message is sent. Otherwise the
    // window gets WM_COMMAND, unless TPM_NONOTIFY is set, and the result only says whether
    // something was chosen. 0 stands for a dismissed menu.
    if (flags & TPM_RETURNCMD) return command;
    if (command && window && !(flags & TPM_NONOTIFY)) window->SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
    return command != 0;
}

BOOL CMenu::DestroyMenu() {
    items_.clear();
    created_ = false;
    return TRUE;
}

// --- cursors and icons -----------------------------------------------------------------

HCURSOR LoadStandardCursor(const char* name) {
    qt::EnsureApplication();
    static const struct {
        const char* name;
        Qt::CursorShape shape;
    } cursors[] = {{"arrow", Qt::ArrowCursor},         {"wait", Qt::WaitCursor},         {"cross", Qt::CrossCursor},
                   {"ibeam", Qt::IBeamCursor},         {"size", Qt::SizeAllCursor},      {"sizeall", Qt::SizeAllCursor},
                   {"sizenwse", Qt::SizeFDiagCursor},  {"sizenesw", Qt::SizeBDiagCursor}, {"sizewe", Qt::SizeHorCursor},
                   {"sizens", Qt::SizeVerCursor},      {"no", Qt::ForbiddenCursor},      {"hand", Qt::PointingHandCursor},
                   {"appstarting", Qt::BusyCursor}};
    for (const auto& c : cursors)
        if (CString(name).CompareNoCase(c.name) == 0) {
            // A handle is the address of a slot in this static array, so it stays valid for the
            // rest of the program, the same name answers the same handle, and the caller has
            // nothing to free.
            static QCursor made[sizeof cursors / sizeof cursors[0]];
            const std::size_t i = static_cast<std::size_t>(&c - cursors);
            made[i] = QCursor(c.shape);
            return reinterpret_cast<HCURSOR>(&made[i]);
        }
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    static HCURSOR current = nullptr;
    const HCURSOR old = current;
    current = cursor;
    if (cursor && QApplication::instance()) {
        // Qt keeps override cursors on a stack. Removing the top one before adding the next keeps
        // repeated calls from piling up entries.
        QApplication::restoreOverrideCursor();
        QApplication::setOverrideCursor(*reinterpret_cast<QCursor*>(cursor));
    }
    return old;
}

namespace {
// One registered picture with the module it belongs to, so the same id can exist in several
// modules.
struct PictureEntry {
    HINSTANCE module;
    const PictureResource* p;
};
// Kept inside a function because registrations may be made by static objects before main, in an
// order that is not fixed between source files.
std::vector<PictureEntry>& pictures() {
    static std::vector<PictureEntry> v;
    return v;
}
} // namespace

PictureRegistration::PictureRegistration(const PictureResource* p) : picture_(p) { pictures().push_back({ModuleOf(p), p}); }

PictureRegistration::~PictureRegistration() {
    auto& v = pictures();
    // Removing the entry by its address keeps LoadIcon from following a pointer to a picture whose
    // registration has ended.
    v.erase(std::remove_if(v.begin(), v.end(), [this](const PictureEntry& e) { return e.p == picture_; }), v.end());
}

HICON LoadIcon(HINSTANCE module, UINT id) {
    // A given module is searched alone; a null module searches all modules of ResourceSearchOrder,
    // and the first one with the id wins.
    const std::vector<HINSTANCE> order = module ? std::vector<HINSTANCE>{module} : ResourceSearchOrder();
    for (HINSTANCE m : order)
        for (const PictureEntry& e : pictures())
            if (e.module == m && e.p->id == id) {
                qt::EnsureApplication();
                QImage image;
                // A picture that cannot be decoded ends the search with null; later modules are
                // not tried.
                if (!image.loadFromData(e.p->bytes, static_cast<int>(e.p->size))) return nullptr;
                // The icon handle is a QImage on the heap that the caller owns and releases with
                // DestroyIcon.
                return reinterpret_cast<HICON>(new QImage(std::move(image)));
            }
    return nullptr;
}

BOOL DestroyIcon(HICON icon) {
    delete reinterpret_cast<QImage*>(icon);
    return icon != nullptr;
}

// --- image lists, trees and lists --------------------------------------------------------

struct CImageList::Impl {
    int cx = 16, cy = 16;
    std::vector<QImage> images;
};

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
    // Creating again starts a fresh list and drops the images of the old one.
    impl_ = std::make_unique<Impl>();
    impl_->cx = cx;
    impl_->cy = cy;
    return TRUE;
}

int CImageList::Add(HICON icon) { return Replace(-1, icon); }

int CImageList::Replace(int index, HICON icon) {
    if (!impl_ || !icon) return -1;
    // The list keeps its own scaled copy, so the icon may be destroyed right after the call. Qt's
    // default scaling fills the whole cell and does not keep the proportions.
    const QImage image = reinterpret_cast<QImage*>(icon)->scaled(impl_->cx, impl_->cy);
    if (index < 0) {
        impl_->images.push_back(image);
        return static_cast<int>(impl_->images.size()) - 1;
    }
    if (index >= static_cast<int>(impl_->images.size())) return -1;
    impl_->images[static_cast<std::size_t>(index)] = image;
    return index;
}

int CImageList::GetImageCount() const { return impl_ ? static_cast<int>(impl_->images.size()) : 0; }

BOOL CImageList::DeleteImageList() {
    impl_.reset();
    return TRUE;
}

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {
// Trees and lists both sit on a QTreeWidget, so both classes use this. It answers null when there
// is no window yet or when the widget is of another kind.
QTreeWidget* treeOf(const CWnd* w) { return w && w->m_hWnd ? qobject_cast<QTreeWidget*>(qt::WidgetOf(w->m_hWnd)) : nullptr; }
QTreeWidgetItem* itemOf(HTREEITEM h) {
    // The TVI_ constants are markers, not addresses, and must never be followed as pointers.
    // Mapping them to null lets callers treat them as "no item", which as a parent means the top
    // level.
    return h == TVI_ROOT || h == TVI_FIRST || h == TVI_LAST || h == TVI_SORT ? nullptr : reinterpret_cast<QTreeWidgetItem*>(h);
}
HTREEITEM handleOf(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }
// Roles above Qt::UserRole are free for applications, so these values do not collide with the
// text, icon and check state Qt stores on the same item.
constexpr int kImageRole = Qt::UserRole + 1, kSelectedImageRole = Qt::UserRole + 2, kDataRole = Qt::UserRole + 3;
} // namespace

namespace {
// The item shows the picture of its image index from the tree's image list.
void showImage(QTreeWidget* t, QTreeWidgetItem* item) {
    // The tree holds the address of its image list as a number in a property. The list is not
    // owned, so it must outlive the tree's use of it.
    auto* list = reinterpret_cast<CImageList*>(t->property("mfcImages").value<qulonglong>());
    if (!list || !list->impl()) return;
    const int i = item->data(0, kImageRole).toInt();
    if (i >= 0 && i < static_cast<int>(list->impl()->images.size()))
        item->setIcon(0, QIcon(QPixmap::fromImage(list->impl()->images[static_cast<std::size_t>(i)])));
}
} // namespace

HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
    QTreeWidget* t = treeOf(this);
    if (!t) return nullptr;
    // Signals are held back while the program changes the tree, so handlers connected to it do not
    // take the change for one made by the user.
    const QSignalBlocker block(t);
    QTreeWidgetItem* p = itemOf(parent);
    auto* item = new QTreeWidgetItem(QStringList{toQt(text)});
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    if (t->property("mfcCheckBoxes").toBool()) item->setCheckState(0, Qt::Unchecked);
    const int count = p ? p->childCount() : t->topLevelItemCount();
    int at = count;
    if (after == TVI_FIRST) at = 0;
    else if (after == TVI_SORT) {
        // The first child that sorts after the new text marks the place, ignoring case; equal
        // texts keep their order of insertion. Adding "Beta" to "alpha" and "gamma" stops at
        // "gamma" and gives position 1. This relies on the siblings being sorted already.
        at = 0;
        while (at < count && QString::compare((p ? p->child(at) : t->topLevelItem(at))->text(0), toQt(text), Qt::CaseInsensitive) <= 0) ++at;
    } else if (QTreeWidgetItem* a = itemOf(after)) {
        const int i = p ? p->indexOfChild(a) : t->indexOfTopLevelItem(a);
        // An "after" item that is not a child of this parent is not found, and the new item goes
        // last, as it does for TVI_LAST.
        if (i >= 0) at = i + 1;
    }
    if (p) p->insertChild(at, item);
    else t->insertTopLevelItem(at, item);
    showImage(t, item);
    return handleOf(item);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM h) {
    QTreeWidget* t = treeOf(this);
    if (!t) return FALSE;
    if (h == TVI_ROOT) return DeleteAllItems();
    const QSignalBlocker block(t);
    // Deleting a QTreeWidgetItem takes it out of the tree and deletes its children with it, so
    // handles to any of them are invalid from here on.
    delete itemOf(h);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    QTreeWidget* t = treeOf(this);
    if (!t) return FALSE;
    const QSignalBlocker block(t);
    t->clear();
    return TRUE;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM h) const {
    QTreeWidgetItem* i = itemOf(h);
    // A top-level item has no parent, so the answer is null, not TVI_ROOT.
    return i ? handleOf(i->parent()) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM h) const {
    QTreeWidget* t = treeOf(this);
    if (!t) return nullptr;
    QTreeWidgetItem* i = itemOf(h);
    // TVI_ROOT and null both mean the top level, whose first item is returned, or null for an
    // empty tree. GetRootItem relies on this.
    if (!i) return handleOf(t->topLevelItem(0));
    return i->childCount() ? handleOf(i->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM h) const {
    QTreeWidget* t = treeOf(this);
    QTreeWidgetItem* i = itemOf(h);
    if (!t || !i) return nullptr;
    QTreeWidgetItem* p = i->parent();
    const int at = p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i);
    // Qt answers null for an index past the end, which ends a walk over the siblings.
    return handleOf(p ? p->child(at + 1) : t->topLevelItem(at + 1));
}

HTREEITEM CTreeCtrl::GetRootItem() const { return GetChildItem(TVI_ROOT); }

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    QTreeWidget* t = treeOf(this);
    return t ? handleOf(t->currentItem()) : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM h) {
    QTreeWidget* t = treeOf(this);
    if (!t) return FALSE;
    // Unlike insertion and deletion, this does not hold back signals, so handlers for a changed
    // selection run.
    t->setCurrentItem(itemOf(h));
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM h) const {
    QTreeWidgetItem* i = itemOf(h);
    return i ? fromQt(i->text(0)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM h, const char* text) {
    QTreeWidgetItem* i = itemOf(h);
    if (!i) return FALSE;
    i->setText(0, toQt(text));
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM h, int image, int selectedImage) {
    QTreeWidgetItem* i = itemOf(h);
    if (!i) return FALSE;
    i->setData(0, kImageRole, image);
    i->setData(0, kSelectedImageRole, selectedImage);
    if (QTreeWidget* t = i->treeWidget()) showImage(t, i);
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM h, int& image, int& selectedImage) const {
    QTreeWidgetItem* i = itemOf(h);
    if (!i) return FALSE;
    image = i->data(0, kImageRole).toInt();
    selectedImage = i->data(0, kSelectedImageRole).toInt();
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM h, DWORD_PTR data) {
    QTreeWidgetItem* i = itemOf(h);
    if (!i) return FALSE;
    // Stored as a 64-bit number, which is wide enough for the pointers callers often keep here.
    // What it points to is not owned by the item.
    i->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM h) const {
    QTreeWidgetItem* i = itemOf(h);
    return i ? static_cast<DWORD_PTR>(i->data(0, kDataRole).toULongLong()) : 0;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM h) const {
    QTreeWidgetItem* i = itemOf(h);
    return i && i->checkState(0) == Qt::Checked;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM h, BOOL check) {
    QTreeWidgetItem* i = itemOf(h);
    if (!i) return FALSE;
    const QSignalBlocker block(treeOf(this));
    i->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM h) {
    QTreeWidget* t = treeOf(this);
    QTreeWidgetItem* i = itemOf(h);
    if (!t || !i) return FALSE;
    // Every ancestor is opened first, as an item in a closed branch has no place on screen to
    // scroll to.
    for (QTreeWidgetItem* p = i->parent(); p; p = p->parent()) p->setExpanded(true);
    t->scrollToItem(i);
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM h, UINT code) {
    QTreeWidgetItem* i = itemOf(h);
    if (!i) return FALSE;
    i->setExpanded(code == TVE_EXPAND);
    return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM h, LPRECT rect, BOOL textOnly) const {
    QTreeWidget* t = treeOf(this);
    QTreeWidgetItem* i = itemOf(h);
    if (!t || !i || !rect) return FALSE;
    QRect r = t->visualItemRect(i);
    // Qt gives an empty rectangle for an item that is not laid out, such as one in a closed
    // branch; the caller's rectangle is then left alone.
    if (r.isEmpty()) return FALSE;
    if (textOnly) r.setWidth(t->fontMetrics().horizontalAdvance(i->text(0)) + 4);
    // Qt's rectangle is relative to the scrolled area inside the frame and is mapped to the whole
    // widget, the coordinates the caller works in. Right and bottom are exclusive.
    const QPoint at = t->viewport()->mapTo(t, r.topLeft());
    *rect = RECT{at.x(), at.y(), at.x() + r.width(), at.y() + r.height()};
    return TRUE;
}

UINT CTreeCtrl::GetCount() const {
    QTreeWidget* t = treeOf(this);
    if (!t) return 0;
    UINT n = 0;
    // The iterator visits every level, so children in closed branches count as well.
    for (QTreeWidgetItemIterator it(t); *it; ++it) ++n;
    return n;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int) {
    QTreeWidget* t = treeOf(this);
    if (!t) return nullptr;
    auto* old = reinterpret_cast<CImageList*>(t->property("mfcImages").value<qulonglong>());
    t->setProperty("mfcImages", QVariant::fromValue<qulonglong>(reinterpret_cast<qulonglong>(list)));
    if (list && list->impl()) {
        // Items may have been inserted before the list was set, so their stored image indexes are
        // turned into pictures now. An index outside the list leaves the item's icon as it is.
        for (QTreeWidgetItemIterator it(t); *it; ++it) {
            const int i = (*it)->data(0, kImageRole).toInt();
            if (i >= 0 && i < static_cast<int>(list->impl()->images.size()))
                (*it)->setIcon(0, QIcon(QPixmap::fromImage(list->impl()->images[static_cast<std::size_t>(i)])));
        }
    }
    return old;
}

int CListCtrl::InsertColumn(int column, const char* heading, int, int width) {
    QTreeWidget* t = treeOf(this);
    if (!t) return -1;
    const int n = t->columnCount();
    t->setColumnCount(n + 1);
    t->headerItem()->setText(std::min(column, n), toQt(heading));
    if (width > 0) t->setColumnWidth(std::min(column, n), width);
    return std::min(column, n);
}

int CListCtrl::InsertItem(int index, const char* text) {
    QTreeWidget* t = treeOf(this);
    if (!t) return -1;
    if (t->columnCount() == 0) t->setColumnCount(1);
    const QSignalBlocker block(t);
    // An index outside the list appends the row, and the returned position tells where it really
    // went. With 3 rows, index 10 gives 3.
    const int at = index < 0 || index > t->topLevelItemCount() ? t->topLevelItemCount() : index;
    t->insertTopLevelItem(at, new QTreeWidgetItem(QStringList{toQt(text)}));
    return at;
}

BOOL CListCtrl::SetItemText(int index, int column, const char* text) {
    QTreeWidget* t = treeOf(this);
    QTreeWidgetItem* i = t ? t->topLevelItem(index) : nullptr;
    if (!i || column < 0 || column >= std::max(1, t->columnCount())) return FALSE;
    i->setText(column, toQt(text));
    return TRUE;
}

CString CListCtrl::GetItemText(int index, int column) const {
    QTreeWidget* t = treeOf(this);
    QTreeWidgetItem* i = t ? t->topLevelItem(index) : nullptr;
    return i ? fromQt(i->text(column)) : CString();
}

int CListCtrl::GetItemCount() const {
    QTreeWidget* t = treeOf(this);
    return t ? t->topLevelItemCount() : 0;
}

BOOL CListCtrl::DeleteItem(int index) {
    QTreeWidget* t = treeOf(this);
    if (!t || index < 0 || index >= t->topLevelItemCount()) return FALSE;
    const QSignalBlocker block(t);
    // Taking the row out passes its ownership to this code, so it has to be deleted here.
    delete t->takeTopLevelItem(index);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    QTreeWidget* t = treeOf(this);
    if (!t) return FALSE;
    const QSignalBlocker block(t);
    t->clear();
    return TRUE;
}

int CListCtrl::GetNextItem(int start, int) const {
    QTreeWidget* t = treeOf(this);
    if (!t) return -1;
    // Starting at -1 and passing each answer back in visits the selected rows from top to bottom
    // until -1 is returned.
    for (int i = start + 1; i < t->topLevelItemCount(); ++i)
        if (t->topLevelItem(i)->isSelected()) return i;
    return -1;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    QTreeWidget* t = treeOf(this);
    QTreeWidgetItem* i = t ? t->topLevelItem(index) : nullptr;
    if (!i) return FALSE;
    const QSignalBlocker block(t);
    // mask says which state bits the caller means to change; a bit outside it keeps its present
    // state.
    if (mask & LVIS_SELECTED) i->setSelected(state & LVIS_SELECTED);
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) t->setCurrentItem(i);
    return TRUE;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
    QTreeWidget* t = treeOf(this);
    QTreeWidgetItem* i = t ? t->topLevelItem(index) : nullptr;
    if (!i) return FALSE;
    i->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
    QTreeWidget* t = treeOf(this);
    QTreeWidgetItem* i = t ? t->topLevelItem(index) : nullptr;
    return i ? static_cast<DWORD_PTR>(i->data(0, kDataRole).toULongLong()) : 0;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL) {
    QTreeWidget* t = treeOf(this);
    QTreeWidgetItem* i = t ? t->topLevelItem(index) : nullptr;
    if (!i) return FALSE;
    t->scrollToItem(i);
    return TRUE;
}

// Adds one entry to Qt's stack of override cursors and the destructor removes one, so nested
// objects keep the wait cursor until the outermost ends.
CWaitCursor::CWaitCursor() {
    qt::EnsureApplication();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() { QApplication::restoreOverrideCursor(); }

void CWaitCursor::Restore() {
    // One entry is removed before one is added, so the depth stays the same and the destructor's
    // single removal still balances.
    QApplication::restoreOverrideCursor();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

// --- test helpers ----------------------------------------------------------------------

namespace test {

bool GrabToPng(CWnd& window, const std::string& path) {
    if (!window.m_hWnd) return false;
    QWidget* w = qt::WidgetOf(window.m_hWnd);
    // The window is shown and its pending events are handled first, so that layout and size are
    // settled before the picture is taken.
    w->show();
    QApplication::processEvents();
    return w->grab().save(QString::fromStdString(path), "PNG");
}

void SetProfileFolder(const std::string& folder) { profileFolder() = folder; }
void QueueMenuChoice(int command) { menuChoices().push_back(command); }
void FixDeviceCaps(bool fixed) { fixedCaps() = fixed; }

} // namespace test

} // namespace mfc
