// The toolkit's file system: the current, start-up and default directories,
// directory records and their texts, file listing and removal.
//
// A DIRECTORY holds the absolute path of a folder in the host's form
// ("/home/ann/survey"). Texts given to the toolkit may use "\" or "/" and may
// differ from the names on disk in case; they are resolved through
// kst::ResolvePath. The start-up directory is the folder of the running
// program; the default directory is the current directory when the program
// started.
#pragma once

#include "xvt/xvt_type.h"

#include <string>
#include <vector>

// The current directory of the process.
BOOLEAN xvt_fsys_get_dir(DIRECTORY* dirp);
// Makes dirp the current directory; FALSE when it cannot.
BOOLEAN xvt_fsys_set_dir(const DIRECTORY* dirp);
// Makes the start-up directory the current directory.
BOOLEAN xvt_fsys_set_dir_startup();
// The directory that was current when the program started.
BOOLEAN xvt_fsys_get_default_dir(DIRECTORY* dirp);
// Remembers the current directory (nestable); restore_dir makes the most
// recently remembered one current again and forgets it.
void xvt_fsys_save_dir();
BOOLEAN xvt_fsys_restore_dir();

// The directory's path as text into path (room for sz_path bytes with the
// NUL). FALSE, with path empty, when the record is empty or the text does
// not fit.
BOOLEAN xvt_fsys_convert_dir_to_str(const DIRECTORY* dirp, char* path, int sz_path);
// The directory record of a text path, relative paths taken from the
// current directory. FALSE for an empty text, a Windows drive path
// ("C:\data"), a path too long for the record, or one that names something
// other than a folder. A folder that does not exist yet is accepted.
BOOLEAN xvt_fsys_convert_str_to_dir(const char* path, DIRECTORY* dirp);

// The names in the current directory, sorted without regard to case: with
// dirs FALSE the files whose names match pattern (a wildcard pattern with
// "*" and "?", matched without regard to case; null or empty matches every
// name) and, when type is neither null nor empty, whose extension (after the
// last dot) equals type without regard to case; with dirs TRUE every
// sub-directory except "." and "..".
std::vector<std::string> xvt_fsys_list_files(const char* type, const char* pattern, BOOLEAN dirs);

// Removes the file that the specification names; FALSE when it cannot.
BOOLEAN xvt_fsys_rem_file(const FILE_SPEC* fs);

namespace xvt::fsys {

// The start-up directory's path; the program (or a test) may set another.
std::string StartupDir();
void SetStartupDir(const std::string& path);

// True when name matches the wildcard pattern ("*" any run, "?" any one
// character) without regard to ASCII case.
bool MatchesPattern(const char* name, const char* pattern);

} // namespace xvt::fsys
