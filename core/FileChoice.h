// The program's one file-selection routine without views: window-free code
// (file documents, the settings file) asks for a file through it, and the
// views' FileDialog (ui/FileDialog.h) is it with the owner view's window.
#pragma once

#include "xvt/xvt_type.h"

// What FileDialog answers.
enum FileDialogResult {
    kFileDialogError = 0,      // a message was shown
    kFileDialogCancelled = 1,  // the specification is exactly as it was
    kFileDialogChosen = 2,     // the specification holds the chosen folder and name
};

namespace kst {

// Shows the open or save dialog in the specification's folder with the
// filter "Open file <type>" / "*.type"; title null gives the window
// system's own title; the owner window (when given) owns the dialog. A
// chosen name with several dots keeps only its last extension in save mode
// (a.b.c is stored as a.c, and the user is told); in open mode such a name
// is reported and refused, so no other file is opened.
int ChooseFile(FILE_SPEC* fs, const char* title, bool open, WINDOW owner = NULL_WIN);
// The save form; a chosen file that exists is replaced only when the user
// answers "Yes" to the question, otherwise the answer is "cancelled".
int ChooseFileToSave(FILE_SPEC* fs, const char* title, WINDOW owner = NULL_WIN);

} // namespace kst
