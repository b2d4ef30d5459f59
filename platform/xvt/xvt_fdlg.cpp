#include "xvt/xvt_fdlg.h"

#include "xvt/xvt_seam.h"

namespace xvt {

std::optional<std::string> RunFileDialog(const FileDialogRequest& request) {
    if (seam::Enabled()) return seam::TakeFile(request);
    // Without a window system nobody can choose: the dialog is cancelled.
    return std::nullopt;
}

} // namespace xvt
