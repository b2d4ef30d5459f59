// The program's one file-selection routine, in its open and save forms.
#pragma once

#include "core/FileChoice.h"
#include "xvt/xvt_type.h"

class CView;

// Shows the open (open non-zero) or save dialog in the specification's
// folder with the filter "Open file <type>" / "*.type"; title null gives the
// window system's own title; the owner's window (when given) owns the
// dialog. A chosen name with several dots keeps only its last extension in
// save mode (a.b.c is stored as a.c, and the user is told); in open mode
// such a name is reported and refused, so no other file is opened.
int FileDialog(FILE_SPEC* fs, const char* title, int open, CView* owner);
int FileOpenDialog(FILE_SPEC* fs, const char* title, CView* owner);
// The save form; a chosen file that exists is replaced only when the user
// answers "Yes" to the question, otherwise the answer is "cancelled".
int FileSaveDialog(FILE_SPEC* fs, const char* title, CView* owner);
