// The application: CWinApp, its command line and its profile.
//
// A program defines one CWinApp object; AfxWinMain makes the Qt application,
// runs InitInstance once and ends the program when it returns (with
// ExitInstance's result). The profile (GetProfileString, WriteProfileInt
// and their kin) is kept in QSettings: the organisation is the registry key
// given to SetRegistryKey, the application the program's base name.
#pragma once

#include "mfc/wnd.h"

namespace mfc {

class CCommandLineInfo : public CObject {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };
    CCommandLineInfo() = default;
    // One argument of the command line; flags start with "/" or "-".
    virtual void ParseParam(const char* param, BOOL flag, BOOL last);
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;

private:
    int printToArgs_ = 0;
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    // The arguments AfxWinMain was given, without the program's own name.
    void ParseCommandLine(CCommandLineInfo& info);
    void SetRegistryKey(const char* key);
    CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
    BOOL WriteProfileInt(const char* section, const char* entry, int value);

    CWnd* m_pMainWnd = nullptr;
    CString m_pszAppName;
    CString m_pszExeName;       // the program's base name
    CString m_pszRegistryKey;
    CString m_pszProfileName;
    std::vector<CString> m_args;
    HINSTANCE m_hInstance = nullptr;
};

CWinApp* AfxGetApp();
// Shows message boxes as Qt message boxes from now on (AfxWinMain does).
void InstallQtMessageBoxes();
// Makes the Qt application when there is none, runs the application's
// InitInstance once and answers ExitInstance's result.
int AfxWinMain(int argc, char** argv);

} // namespace mfc
