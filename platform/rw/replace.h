// The steps of every whole-file replacement, shared by the file-backed
// documents and the class framework's files. MakeTempBeside creates a new,
// uniquely named, empty file in the folder of target and answers its path
// (empty, with errno set, on failure). FinishReplace takes the closed
// temporary file: when ok, it syncs it to the disk, gives it the target's
// permissions (a new file gets the usual ones) and renames it over the
// target; it removes it when anything failed. Both keep errno of the step
// that failed.
//
// A large old file is held open through the rename and let go by a thread
// of its own afterwards: the system frees a file's cached pages and its
// blocks when its last name and its last holder go, which would otherwise
// happen inside the rename, on the committing thread.
#pragma once

#include <string>

namespace kst {
std::string MakeTempBeside(const std::string& target);
bool FinishReplace(const std::string& temp, const std::string& target, bool ok);
// Syncs the file at path to the disk; false (errno set) when it fails.
bool SyncFile(const std::string& path);
} // namespace kst
