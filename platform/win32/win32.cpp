/*
 * Reads free disk space, splits and starts command lines, and takes whole-file locks, all through
 * POSIX calls. WinExec splits its text and passes the words to StartProgram, which calls the
 * installed starter if there is one and otherwise spawn; spawn finds the file with locate and runs
 * it with posix_spawn. The replacement functions sit in statics shared by the whole process
 * without synchronisation, so they are to be set while no other thread calls in.
 */
#include "win32/win32.h"

#include "rw/filepath.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kst::win32 {

void UseProgramHeap() {
#ifdef __GLIBC__
    // Setting either limit also turns off glibc's own adjustment of both, so the values stay as
    // given here.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

namespace {

// Returns the slot itself, so the setter assigns through the reference. Being local to the
// function, it is built on first use and does not depend on the order of static initialisation.
std::function<std::optional<double>()>& freeSpaceSource() {
    static std::function<std::optional<double>()> f;
    return f;
}
std::function<unsigned(const std::vector<std::string>&)>& programStarter() {
    static std::function<unsigned(const std::vector<std::string>&)> f;
    return f;
}

bool isDirectory(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Anything that exists and is not a directory counts, devices included. stat follows links, so a
// dangling link does not count.
bool isFile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string programFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// Compares in ASCII only, whatever the locale. The name ".exe" alone passes too and shortens to an
// empty name; its candidate path is then the folder itself, which isFile rejects.
bool endsWithExe(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".exe";
}

// The program file for name, or an empty string with code set to why not.
std::string locate(const std::string& name, unsigned& code) {
    code = kFileNotFound;
    if (name.empty()) return {};
    const bool hasFolder = name.find_first_of("/\\") != std::string::npos;
    std::vector<std::string> names{name};
    // The full name stays first, so a real "ed.exe" wins over "ed" in the same folder.
    if (endsWithExe(name)) names.push_back(name.substr(0, name.size() - 4));

    if (hasFolder) {
        for (const auto& n : names) {
            std::string p = ResolvePath(n);
            // Execute permission is not tested here, unlike in the search below, so that a file
            // without it reaches posix_spawn and is reported as kAccessDenied instead of not
            // found.
            if (isFile(p)) return p;
        }
        std::string p = ResolvePath(name);
        std::size_t slash = p.rfind('/');
        // For "/prog" the slash is at 0 and the part before it would be empty, so the root is
        // named explicitly.
        std::string folder = slash == 0 ? "/" : p.substr(0, slash);
        if (!isDirectory(folder)) code = kPathNotFound;
        return {};
    }

    std::vector<std::string> folders;
    if (std::string own = programFolder(); !own.empty()) folders.push_back(own);
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (true) {
            std::size_t colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            if (!dir.empty()) folders.emplace_back(dir);   // an empty entry would mean "."
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // Both spellings are tried in one folder before the next, so "ed" in the program's own folder
    // wins over "ed.exe" further down the path.
    for (const auto& folder : folders)
        for (const auto& n : names)
            if (std::string p = folder + "/" + n; isFile(p) && ::access(p.c_str(), X_OK) == 0)
                return p;
    return {};
}

// ENOENT can still come after locate has found the file, for instance when a script names an
// interpreter that does not exist.
unsigned codeOf(int err) {
    switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM: return kAccessDenied;
    case ENOEXEC: return kBadFormat;
    default: return 0;
    }
}

unsigned spawn(const std::vector<std::string>& argv) {
    if (argv.empty()) return kFileNotFound;
    unsigned code = 0;
    std::string program = locate(argv[0], code);
    if (program.empty()) return code;

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The program receives its resolved path as argv[0], not the name as it was typed.
    args.push_back(program.data());
    // posix_spawn wants writable char pointers, so the arguments are copied; program and rest must
    // live until the call returns because args only points into them.
    std::vector<std::string> rest(argv.begin() + 1, argv.end());
    for (auto& a : rest) args.push_back(a.data());
    args.push_back(nullptr);

    // The child starts with no signals blocked, whatever this thread blocks.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // The error arrives as the return value, not in errno.
    int err = posix_spawn(&pid, program.c_str(), nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) return codeOf(err);

    // Nobody waits for the program; a detached thread collects its exit
    // status so that it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return kStarted;
}

} // namespace

std::optional<double> FreeDiskSpace() {
    if (auto& source = freeSpaceSource()) return source();
    struct statvfs st;
    if (::statvfs(".", &st) != 0) return std::nullopt;
    // f_bavail counts units of f_frsize. Both are converted before multiplying, so the product
    // cannot overflow an integer type.
    return static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize);
}

// inWord is kept apart from the word's text so that an empty pair of quotes still yields a word:
// for prog "" the quotes set inWord, nothing is appended, and the end pushes "". A quote left open
// runs to the end of the text.
std::vector<std::string> SplitCommandLine(std::string_view cmd) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : cmd) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

unsigned StartProgram(const std::vector<std::string>& argv) {
    if (auto& starter = programStarter()) return starter(argv);
    return spawn(argv);
}

void SetFreeDiskSpaceSource(std::function<std::optional<double>()> source) {
    freeSpaceSource() = std::move(source);
}

void SetProgramStarter(std::function<unsigned(const std::vector<std::string>&)> starter) {
    programStarter() = std::move(starter);
}

} // namespace kst::win32

// A null command line is treated as an empty one, which splits into no words; spawn answers that
// with kFileNotFound.
unsigned WinExec(const char* cmdLine, int) {
    return kst::win32::StartProgram(kst::win32::SplitCommandLine(cmdLine ? cmdLine : ""));
}

namespace kst::win32 {

namespace {
// Device and inode together identify a file, so a new file renamed over the path compares unequal
// although the name is the same. A path that no longer exists gives false.
bool sameFile(int fd, const std::string& path) {
    struct stat held{}, named{};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}
} // namespace

bool FileLock::Lock(const std::string& path, int waitMs) {
    // flock locks belong to the open file, so a second Lock on the same path would otherwise wait
    // for this object's own descriptor. It also means that a failed call leaves the object
    // unlocked.
    Unlock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // The file is opened anew in every round to pick up one renamed into place meanwhile.
        // O_CLOEXEC keeps a started program from inheriting the descriptor and with it the lock.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int r;
        do r = ::flock(fd, LOCK_EX | LOCK_NB);
        while (r != 0 && errno == EINTR);
        if (r == 0) {
            // Still the file under the name? One renamed over it while we
            // waited is the one to lock.
            if (sameFile(fd, path)) {
                fd_ = fd;
                return true;
            }
            ::close(fd);
            continue;
        }
        // Saved first because close may overwrite errno, which the caller reads.
        const int why = errno;
        ::close(fd);
        // The deadline is tested after the attempt, so a waitMs of 0 still makes one try.
        if (why != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            errno = why;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool FileLock::IsOn(const std::string& path) const { return fd_ >= 0 && sameFile(fd_, path); }

void FileLock::Unlock() {
    if (fd_ < 0) return;
    ::close(fd_);   // closing the only descriptor of the lock releases it
    fd_ = -1;
}

} // namespace kst::win32
