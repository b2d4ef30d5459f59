// taskel1, the second descriptor editor: a modal property sheet over one
// descriptor record. The application object starts the program, keeps two
// default folders in the user's profile, opens the descriptor named on the
// command line or sets up a new one, and runs the sheet; the program ends
// when the sheet closes.
#pragma once

#include "apps/taskel1/desc/DescriptorData.h"

#include "mfc/app.h"

#include <cstdint>
#include <string>

class CMainSheet;

class CTaskel1App : public mfc::CWinApp {
    DECLARE_DYNAMIC(CTaskel1App)
    DECLARE_MESSAGE_MAP()
public:
    CTaskel1App();
    ~CTaskel1App() override;

    // Answers FALSE in every case: the program ends when it returns.
    mfc::BOOL InitInstance() override;

    mfc::CString m_strDscFolder;
    mfc::CString m_strDataFolder;
    mfc::CString m_strDatabasePath;
    mfc::CString m_strDescriptorPath;
    bool m_bFromCommandLine = false;
    std::int32_t m_nLine = 0;
    taskel1::DescriptorData m_desc;

    void NewDescriptor();
    void TransferToSheet(CMainSheet& sheet);
    void TransferFromSheet(CMainSheet& sheet);
    // The reader and writer on m_strDescriptorPath (their messages shown).
    bool ReadDescriptor();
    bool WriteDescriptor();
    // The file dialogs: true when the user chose a file, which is then
    // m_strDescriptorPath; its folder becomes the profile's "DSC" folder.
    bool BrowseDescriptor();
    bool SaveDescriptorAs();
    // The folder of the descriptor's file (empty without one).
    std::string DescriptorFolder() const;
};

// The application object, when the current application is taskel1's.
CTaskel1App* TaskelApp();
