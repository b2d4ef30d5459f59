// The common dialogs: files, colours, fonts, page setup and folders. Each
// asks the framework's seam first when it is on (answers queued by the
// test, each request recorded), else shows Qt's dialog. The framework never
// changes the process's current folder: GetFolderPath answers the chosen
// file's folder.
#pragma once

#include "mfc/gdi.h"
#include "mfc/wnd.h"

namespace mfc {

enum : DWORD {
    OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
    OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000, OFN_EXPLORER = 0x80000
};
enum : DWORD { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_ANYCOLOR = 0x100, CC_SOLIDCOLOR = 0x80 };
enum : DWORD { CF_SCREENFONTS = 0x1, CF_EFFECTS = 0x100, CF_INITTOLOGFONTSTRUCT = 0x40 };

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // filter: "Descriptors (*.DSC)|*.DSC|All Files (*.*)|*.*||"; patterns
    // match names in any case.
    CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr, CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    CString GetPathName() const { return path_; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    struct {
        DWORD Flags = 0;
        const char* lpstrInitialDir = nullptr;
        const char* lpstrTitle = nullptr;
        DWORD nFilterIndex = 1;
    } m_ofn;

    // The patterns of a filter, each pattern matching names in any case:
    // "*.DSC" gives "*.[dD][sS][cC]".
    static CString AnyCasePattern(const char* pattern);

private:
    bool open_;
    CString defExt_, fileName_, filter_, path_;
};

class CColorDialog : public CDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    struct {
        COLORREF rgbResult = 0;
        DWORD Flags = 0;
    } m_cc;
};

class CFontDialog : public CDialog {
    DECLARE_DYNAMIC(CFontDialog)
public:
    explicit CFontDialog(const LOGFONT* initial = nullptr, DWORD flags = CF_SCREENFONTS | CF_EFFECTS, void* printerDC = nullptr,
                         CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    void GetCurrentFont(LOGFONT* font) const { if (font) *font = m_lf; }
    CString GetFaceName() const { return CString(m_lf.lfFaceName); }
    // In tenths of a point.
    int GetSize() const { return m_cf.iPointSize; }
    COLORREF GetColor() const { return m_cf.rgbColors; }
    BOOL IsBold() const { return m_lf.lfWeight >= 700; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }
    LOGFONT m_lf;
    struct {
        int iPointSize = 0;
        COLORREF rgbColors = 0;
        DWORD Flags = 0;
    } m_cf;
};

class CPageSetupDialog : public CDialog {
    DECLARE_DYNAMIC(CPageSetupDialog)
public:
    explicit CPageSetupDialog(DWORD flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS, CWnd* parent = nullptr);
    // With PSD_RETURNDEFAULT no dialog is shown: the default printer's page
    // (A4 when no printer is set) is answered.
    INT_PTR DoModal() override;
    CSize GetPaperSize() const { return CSize(m_psd.ptPaperSize.x, m_psd.ptPaperSize.y); }
    void GetMargins(LPRECT margins, LPRECT minMargins) const;
    PAGESETUPDLG m_psd;
};

// The shell's folder browser: true with the chosen folder in path.
BOOL BrowseForFolder(CWnd* parent, const char* title, CString& path);

} // namespace mfc
