#include "core/FileChoice.h"

#include "core/FileHelpers.h"
#include "core/xReport.h"
#include "xvt/xvt_fdlg.h"
#include "xvt/xvt_fsys.h"

#include <cstring>
#include <string>

namespace {

// The limits of the buffers the dialog works with: the returned full path,
// the dialog title and the filter text.
constexpr std::size_t kFileBuffer = 513;
constexpr std::size_t kTextBuffer = 500;

// Everything of the name from its first dot up to (not including) its last
// dot removed: a.b.c becomes a.c.
std::string KeepLastExtension(const std::string& name) {
    const std::size_t first = name.find('.');
    const std::size_t last = name.rfind('.');
    if (first == std::string::npos || first == last) return name;
    return name.substr(0, first) + name.substr(last);
}

// Restores the current directory when the dialog ends, whichever way.
class CurrentDirectoryKeeper {
public:
    CurrentDirectoryKeeper() { xvt_fsys_get_dir(&saved_); }
    ~CurrentDirectoryKeeper() { xvt_fsys_set_dir(&saved_); }
    CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
    CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;

private:
    DIRECTORY saved_;
};

} // namespace

namespace kst {

int ChooseFile(FILE_SPEC* fs, const char* title, bool open, WINDOW owner) {
    if (!fs) {
        ReportError("FileDialog: Empty file specification.");
        return kFileDialogError;
    }
    CurrentDirectoryKeeper keeper;
    xvt_fsys_set_dir(&fs->dir);
    const FILE_SPEC before = *fs;

    xvt::FileDialogRequest request;
    request.open = open;
    if (title) request.title = std::string(title, strnlen(title, kTextBuffer - 1));
    const std::string type(fs->type, strnlen(fs->type, sizeof fs->type));
    request.filterDescription = "Open file <" + type + ">";
    request.pattern = "*." + type;
    if (request.filterDescription.size() + 10 >= kTextBuffer) {
        ReportError("FileDialog: A combine length of file filter description exceeds 500");
        return kFileDialogError;
    }
    request.defaultExtension = "txt";
    char dir[1025];
    if (xvt_fsys_convert_dir_to_str(&fs->dir, dir, sizeof dir)) request.directory = dir;
    if (!open) request.name = std::string(fs->name, strnlen(fs->name, sizeof fs->name));
    request.owner = owner;

    const std::optional<std::string> chosen = xvt::RunFileDialog(request);
    // A path the file buffer cannot hold fails the dialog like a cancel.
    if (!chosen || chosen->empty() || chosen->size() >= kFileBuffer) {
        *fs = before;
        return kFileDialogCancelled;
    }

    const std::string& path = *chosen;
    const std::size_t slash = path.find_last_of("/\\");
    const std::string returnedTitle = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (slash == 0) directory = path.substr(0, 1);   // a file in the root folder

    std::string name = KeepLastExtension(returnedTitle);
    if (name != returnedTitle) {
        if (open) {
            // Opening another file than the one the user picked would read
            // the wrong data: the choice is refused.
            ReportError("File name cannot contain multiple extensions. Only the last extension "
                              "is valid.\nThe file %s cannot be opened.",
                              returnedTitle.c_str());
            *fs = before;
            return kFileDialogError;
        }
        ReportError("File name cannot contain multiple extensions. Only the last extension is "
                          "valid.\nCorrected file name is: %s",
                          name.c_str());
    }
    if (name.size() >= sizeof fs->name) {
        *fs = before;
        return kFileDialogCancelled;
    }
    std::memset(fs->name, 0, sizeof fs->name);
    std::memcpy(fs->name, name.data(), name.size());
    if (directory.empty() || !xvt_fsys_convert_str_to_dir(directory.c_str(), &fs->dir)) {
        ReportError("FileDialog: Cannon convert selected directory path.");
        return kFileDialogError;
    }
    return kFileDialogChosen;
}

int ChooseFileToSave(FILE_SPEC* fs, const char* title, WINDOW owner) {
    int result = ChooseFile(fs, title, false, owner);
    if (result == kFileDialogChosen && FileSpecStat(fs, kStatIsFile) >= 0) {
        if (Ask("Yes", "No", nullptr, "Replace existing file %s", fs->name) == 1) result = kFileDialogCancelled;
    }
    return result;
}

} // namespace kst
