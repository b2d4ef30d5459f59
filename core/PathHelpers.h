// Taking paths apart and moving between text paths and the toolkit's file
// specification.
//
// The separator is "\" as in the program's files; "/" separates as well, so
// the host's own paths split the same way. Paths made here from a folder
// and a name are in the host's own form (JoinPath). The extension is everything
// after the FIRST dot of the file name: survey.line1.bin has the base name
// "survey" and the extension "line1.bin". No case, separator or repeated
// separator is normalised here; file openers resolve names with
// kst::ResolvePath.
#pragma once

#include "rw/cstring.h"
#include "xvt/xvt_type.h"

// Appends "\" to a non-empty text that does not end in a separator. The
// buffer form needs room for one more byte.
void AddTrailingBackslash(RWCString& path);
void AddTrailingBackslash(char* path);

// The text after the last separator (the whole path when there is none).
RWCString GetFileName(const RWCString& path);
// The text before the last separator (empty when there is none).
RWCString GetFileDirectory(const RWCString& path);
// The file name up to its first dot.
RWCString GetFileBaseName(const RWCString& path);
// The file name after its first dot (empty without a dot).
RWCString GetFileExtension(const RWCString& path);
// name cut at its first dot anywhere, then "." and ext: a.b.c, txt gives a.txt.
RWCString ReplaceExtension(const RWCString& name, const RWCString& ext);

// The directory record of the path's directory part; the current
// directory when the path has none or it cannot be converted. A path whose
// only separator leads it ("/survey.par") lies in the root folder.
void DirectoryOfPath(DIRECTORY* dir, const RWCString& path);

// Fills the specification: the name from the path, type and creator as
// given, the directory from DirectoryOfPath. Texts longer than their fields
// are cut to fit.
void SetFileSpec(FILE_SPEC* fs, const RWCString& path, const char* type, const char* creator);
void SetFileSpecType(FILE_SPEC* fs, const char* type);

// The folder and the name joined by the host's separator "/", as the
// toolkit gives folders as text (no second separator after a folder that
// ends in one; the name alone after an empty folder).
RWCString JoinPath(const RWCString& folder, const RWCString& name);
// The directory as text joined to the name (JoinPath); the name alone when
// the directory cannot be converted.
RWCString MakePath(const DIRECTORY* dir, const RWCString& name);
