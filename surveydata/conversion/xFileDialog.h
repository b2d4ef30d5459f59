// xFileDialog: the modal "ASCII File Conversion" window in which the user
// chooses the survey files to convert: walking directories, narrowing the
// names with a pattern, moving names between "Available" and "Files to
// convert", choosing ASCII or BINARY, and ending with Convert or Cancel.
// After Convert the caller's list holds the full path of every chosen file
// (the folder and the name joined with "\", which every file opener
// resolves); after Cancel it is empty.
//
// Folders are host paths. The directory list holds the current folder's
// sub-folders, the current folder and its parents up to, not including,
// the root (offered only when it is the current folder); the drive list
// holds the root "/".
//
// The file type list ("ASCII", "BINARY"), the pattern list and the chosen
// file type outlive the window for the conversion to read.
#pragma once

#include "ui/xAppWin.h"

#include "powerpp/native.h"
#include "powerpp/shapes.h"

#include <cstdint>
#include <vector>

class xButton;
class xObject;

class xFileDialog : public xDataWin {
public:
    enum : long {
        kConvertCmd = 18,
        kCancelCmd = 77,
        kRemoveAllCmd = 40,
        kAddAllCmd = 41,
        kRemoveCmd = 85,
        kAddCmd = 100,
        kAvailableSelectCmd = 105,
        kChosenSelectCmd = 106,
        kDriveCmd = 107,
        kDirectoryCmd = 108,
        kAvailableDoubleCmd = 109,
        kChosenDoubleCmd = 110,
        kPatternCmd = 121,
        kFileTypeCmd = 122,
        kBrowseCmd = 123
    };

    explicit xFileDialog(xObject* process);
    ~xFileDialog() override;

    // Makes the pattern current and selects it in the pattern list (entry
    // 0 when it is not there; the pattern stays current all the same).
    void SetFilter(const RWCString& pattern);
    // Runs the window modally; the result list carries the answer.
    void SelectFiles(std::vector<RWCString>* result);

    static std::int32_t GetFileType();
    static RWCString GetFileTypeName();
    static void ReleaseLists();
    static const std::vector<RWCString>& GetPatterns();

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    void UpdateMenus(CMenuBar*) override {}
    void Draw(const CRect& clip) override;

    // For the dialog's users and tests.
    NListBox* GetAvailableList() const { return available_; }
    NListBox* GetChosenList() const { return chosen_; }
    NListButton* GetDirectoryList() const { return directories_; }
    NListButton* GetDriveList() const { return drives_; }
    NListButton* GetPatternList() const { return patterns_; }
    NListButton* GetFileTypeList() const { return fileTypes_; }
    CText* GetAvailableLabel() const { return availableLabel_; }
    xButton* GetButton(long command) const;
    const RWCString& GetCurrentDirectory() const { return currentDir_; }
    const std::vector<RWCString>& GetDirectoryEntries() const { return dirEntries_; }

private:
    void ListNames(std::vector<RWCString>& target, bool directories);
    void BuildDirectoryList();
    void BuildDriveList();
    void RefreshAvailable();
    void ShowLists();
    void ChangeDirectory(const RWCString& path);
    void ChangeDrive(const RWCString& drive);
    void Add(bool all);
    void Remove(bool all);
    void Browse();
    void Finish(bool cancel);
    void EnableButton(long command, bool on);
    bool IsListed(const RWCString& name) const;

    NListBox* available_ = nullptr;
    NListBox* chosen_ = nullptr;
    NListButton* directories_ = nullptr;
    NListButton* drives_ = nullptr;
    NListButton* patterns_ = nullptr;
    NListButton* fileTypes_ = nullptr;
    CText* availableLabel_ = nullptr;
    std::vector<xButton*> buttons_;

    std::vector<RWCString> dirEntries_;
    std::vector<RWCString> availableNames_;
    std::vector<RWCString> listedNames_;
    std::vector<RWCString> chosenNames_;
    std::vector<RWCString> driveNames_;
    std::vector<RWCString>* result_ = nullptr;
    RWCString currentDir_;
    RWCString currentDrive_;
    RWCString currentPattern_ = "*.asc";
    std::int32_t dirIndex_ = 0;
};
