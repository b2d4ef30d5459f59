// The window system's file-selection dialog: an open or a save dialog with
// one filter, a default extension, a starting folder and a proposed name.
#pragma once

#include "xvt/xvt_type.h"

#include <optional>
#include <string>

namespace xvt {

struct FileDialogRequest {
    bool open = true;                // open (true) or save dialog
    std::string title;               // empty: the window system's own title
    std::string filterDescription;   // the filter's text, "Open file <par>"
    std::string pattern;             // the filter's pattern, "*.par"
    std::string defaultExtension;    // added to a typed name that has none
    std::string directory;           // the folder the dialog opens in
    std::string name;                // the proposed file name
    WINDOW owner = NULL_WIN;         // the window the dialog belongs to
};

// Shows the dialog and answers the full path of the chosen file, or nullopt
// when the user cancelled. With the test seam on, the answer comes from its
// file queue and the request is recorded.
std::optional<std::string> RunFileDialog(const FileDialogRequest& request);

// What shows the dialog; the windowed layer installs Qt's. Answers the
// previous one.
using FileDialogRunner = std::optional<std::string> (*)(const FileDialogRequest& request);
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);
// Qt's dialog (xvt_fdlgqt.cpp).
std::optional<std::string> RunQtFileDialog(const FileDialogRequest& request);

} // namespace xvt
