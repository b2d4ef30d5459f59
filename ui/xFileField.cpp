/*
 * Couples an edit field with a file dialog through one FILE_SPEC. The constructor fills the spec
 * with type, name and directory; the browse command hands it to the dialog and writes an accepted
 * choice into the edit as a full path. The getters read the edit and not the spec, so a path typed
 * by hand counts too, though only a browsed one is checked for its extension.
 */
#include "ui/xFileField.h"

#include "powerpp/window.h"
#include "ui/FileDialog.h"
#include "core/PathHelpers.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"

#include <cstring>

PP_DEFINE_TYPE(xFileField, 23113, "xFileField", CSubview::TypeInfo())

namespace {

// Text of size or more characters is cut to size - 1; the cleared buffer supplies the terminating
// zero that strncpy leaves out in that case.
void CopyField(char* to, std::size_t size, const RWCString& text) {
    std::memset(to, 0, size);
    std::strncpy(to, text.data(), size - 1);
}

// The directory's text with a trailing separator, then the name.
RWCString PathIn(const DIRECTORY& dir, const char* name) {
    char text[1025];
    if (!xvt_fsys_convert_dir_to_str(&dir, text, sizeof text)) text[0] = '\0';
    RWCString path(text);
    AddTrailingBackslash(path);
    return path + name;
}

// The chosen name must end in the extension with at least one character
// before it (compared without regard to case): myproj.par and myprojpar
// pass for "par", par alone and myproj.dsc do not.
bool HasExtension(const RWCString& name, const RWCString& extension) {
    const std::string n = toLower(name).str();
    const std::string e = toLower(extension).str();
    return n.size() > e.size() && n.compare(n.size() - e.size(), e.size(), e) == 0;
}

} // namespace

xFileField::xFileField(CSubview* enclosure, const CPoint& topLeft, const RWCString& title,
                       const RWCString& extension, const RWCString& proposedName)
    : CSubview(enclosure, CRect(topLeft, topLeft + CPoint(392, 30))), title_(title), extension_(extension) {
    edit_ = new NEditControl(this, CRect(0, 0, 300, 25), "");
    browse_ = new NButton(this, CRect(305, 0, 380, 25), "Browse...");
    browse_->SetCommand(kBrowseCmd);
    SetFileSpecType(&spec_, extension.data());
    CopyField(spec_.name, sizeof spec_.name, proposedName);
    xvt_fsys_get_default_dir(&spec_.dir);
    // PathIn needs the directory fetched just before. The extension goes into the edit only: for
    // out and par the spec keeps out, while the edit ends in out.par.
    if (!proposedName.isNull()) edit_->SetTitle(PathIn(spec_.dir, spec_.name) + "." + extension);
}

xFileField::~xFileField() = default;

void xFileField::SetDirectory(const DIRECTORY& dir) { spec_.dir = dir; }

// The leading :: reaches the free function, which this method's name would otherwise hide.
RWCString xFileField::GetFileName() const { return ::GetFileName(edit_->GetTitle()); }

RWCString xFileField::GetDirectory() const { return GetFileDirectory(edit_->GetTitle()); }

RWCString xFileField::GetPath() {
    path_ = edit_->GetTitle();
    return path_;
}

BOOLEAN xFileField::DoCommand(long command, void* data) {
    if (command != kBrowseCmd) return CSubview::DoCommand(command, data);
    const int result = saveMode_ ? FileSaveDialog(&spec_, title_.data(), GetWindow())
                                 : FileOpenDialog(&spec_, title_.data(), GetWindow());
    // Any other result leaves the edit alone and is still passed on below. A wrong extension
    // returns early, so the edit keeps its text and the command goes no further.
    if (result == kFileDialogChosen) {
        if (!HasExtension(spec_.name, extension_)) {
            xvt_dm_post_error("Wrong file selection! <***.%s> file has to be selected. Please try again.",
                              extension_.data());
            return TRUE;
        }
        edit_->SetTitle(PathIn(spec_.dir, spec_.name));
    }
    return CSubview::DoCommand(kBrowseCmd, this);
}
