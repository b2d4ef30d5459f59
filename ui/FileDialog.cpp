/*
 * Passes the three dialog calls on to the shared choosers, with the owner view turned into its
 * window; FileSaveDialog uses ChooseFileToSave, while FileDialog with open zero stays with
 * ChooseFile.
 */
#include "ui/FileDialog.h"

#include "powerpp/view.h"

namespace {
WINDOW OwnerWindow(CView* owner) { return owner ? owner->GetXVTWindow() : NULL_WIN; }
} // namespace

int FileDialog(FILE_SPEC* fs, const char* title, int open, CView* owner) {
    return kst::ChooseFile(fs, title, open != 0, OwnerWindow(owner));
}

int FileOpenDialog(FILE_SPEC* fs, const char* title, CView* owner) {
    return kst::ChooseFile(fs, title, true, OwnerWindow(owner));
}

int FileSaveDialog(FILE_SPEC* fs, const char* title, CView* owner) {
    return kst::ChooseFileToSave(fs, title, OwnerWindow(owner));
}
