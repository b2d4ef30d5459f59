// The file dialog's front: the test seam answers it, otherwise the window
// system's dialog that the windowed layer installs; without one, nobody can
// choose and the dialog is cancelled.
#include "xvt/xvt_fdlg.h"

#include "xvt/xvt_seam.h"

namespace xvt {

namespace {
FileDialogRunner gRunner = nullptr;
} // namespace

FileDialogRunner SetFileDialogRunner(FileDialogRunner runner) {
    FileDialogRunner old = gRunner;
    gRunner = runner;
    return old;
}

std::optional<std::string> RunFileDialog(const FileDialogRequest& request) {
    if (seam::Enabled()) return seam::TakeFile(request);
    if (!gRunner) return std::nullopt;
    return gRunner(request);
}

} // namespace xvt
