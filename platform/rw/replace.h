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

#include <memory>
#include <string>

namespace kst {
std::string MakeTempBeside(const std::string& target);
bool FinishReplace(const std::string& temp, const std::string& target, bool ok);
// Syncs the file at path to the disk; false (errno set) when it fails.
bool SyncFile(const std::string& path);

// Writes an open file's bytes to the disk behind its writer. Told after
// every few megabytes written to the descriptor (Step), a thread of its
// own starts the system writing what the file holds and, every
// kStepsPerSync steps (once for all the steps it is behind, when it is),
// waits until that reached the disk through the device's cache
// (fdatasync), so that the sync before a replacing rename is left only the
// last of the file rather than the whole of it. No thread is started
// before the first step. The descriptor must stay open until Finish or
// Abandon.
class WriteBehind {
public:
    static constexpr int kStepsPerSync = 2;
    explicit WriteBehind(int fd);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    void Step();
    // Waits until every step asked so far is done and ends the thread:
    // 0, or errno of the first sync that failed. A failure seen here may not
    // show again at a later sync of the file, so the caller reports it.
    int Finish();
    // Ends the thread after the call under way, leaving the steps not begun.
    void Abandon();

private:
    struct Worker;
    int fd_;
    std::unique_ptr<Worker> worker_;
};
} // namespace kst
