// Operating-system services without a window: the free space of the current
// drive, the start of another program and the program's heap.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::win32 {

// Results of a program start, in the operating system's numbering: above 31
// the program started; 2 the program file was not found; 3 its folder was
// not found; other values are other failures.
inline constexpr unsigned kFileNotFound = 2;
inline constexpr unsigned kPathNotFound = 3;
inline constexpr unsigned kAccessDenied = 5;
inline constexpr unsigned kBadFormat = 11;
inline constexpr unsigned kStarted = 33;

// Bytes free for this user on the drive of the current directory, or
// nothing when the system cannot tell.
std::optional<double> FreeDiskSpace();

// Splits a command line into its words: blanks and tabs separate words
// outside double quotes, quotes group and are removed, "\" is an ordinary
// character (paths use it). No shell sees the command.
std::vector<std::string> SplitCommandLine(std::string_view cmd);

// Starts argv[0] with the arguments argv[1..] and does not wait for it. A
// name without a folder is looked for in the running program's folder and
// then on the search path (never in the current directory); a name with a
// folder is resolved like every file name (kst::ResolvePath). Where the
// name ends in ".exe" and is not found, it is looked for without that
// ending. Answers kStarted, or kFileNotFound, kPathNotFound, kAccessDenied,
// kBadFormat, or 0 for any other failure.
unsigned StartProgram(const std::vector<std::string>& argv);

// An exclusive advisory lock of a whole file, held until Unlock or the end
// of the object. Other programs (and other objects of this one) that lock
// the same file wait; readers and writers that do not lock are not held
// back. The lock belongs to the file under the name when it was taken: a
// file renamed over the name while waiting is locked in its stead.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { Unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock of the file at path (a host path), trying for at most
    // waitMs milliseconds. False when the file cannot be opened (errno says
    // why) or another holder kept it that long (errno EWOULDBLOCK).
    bool Lock(const std::string& path, int waitMs);
    void Unlock();
    bool IsLocked() const { return fd_ >= 0; }
    // Whether the locked file is still the one under the name (not replaced
    // by a rename since).
    bool IsOn(const std::string& path) const;

private:
    int fd_ = -1;
};

// The heap policy of the programs, set first thing in their main: memory
// they free stays theirs for their next use (up to 64 MB of free heap), and
// only blocks of 32 MB and more are mapped on their own. The C library's
// default gives freed heap back to the system once more than 128 kB of it
// is free at the top, and maps every block of 128 kB and more on its own;
// it moves both limits up by itself as a program frees large mapped
// blocks, as far as these values. A program that opens, picks and saves
// lists of 10^5 objects makes and drops megabytes of small objects again
// and again: with the default, every page of the next list was faulted in
// afresh from the system, which cost more than reading its file. These are
// the limits the library settles on anyway in a long session; set from the
// start, the first lists behave like the later ones.
void UseProgramHeap();

// Replaceable sources, for tests: an empty function restores the system's.
void SetFreeDiskSpaceSource(std::function<std::optional<double>()> source);
void SetProgramStarter(std::function<unsigned(const std::vector<std::string>&)> starter);

} // namespace kst::win32

inline constexpr int SW_SHOW = 5;

// Starts the command line (program and arguments, split by
// kst::win32::SplitCommandLine) without waiting; the show mode is ignored.
// The result is that of kst::win32::StartProgram.
unsigned WinExec(const char* cmdLine, int show);
