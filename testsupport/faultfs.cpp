#include "faultfs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kst::test::fault {
namespace {

// Only Arm writes folder, ops, failAt and effect, and they have no lock, so arm at a point where
// no other thread is making file calls.
struct State {
    std::atomic<bool> armed{false};
    std::string folder;   // with a trailing '/'
    unsigned ops = 0;
    long failAt = 0;
    Effect effect = Effect::NoSpace;
    std::atomic<long> count{0};
    std::atomic<bool> injected{false};
    std::mutex traceLock;
    std::vector<std::string> trace;
    // Descriptors written to since they were opened: only their close can
    // lose data, so only theirs is counted.
    std::mutex writtenLock;
    std::set<int> written;
};

State& state() {
    static State s;
    return s;
}

// The C library's own function of that name.
template <class F> F real(const char* name) {
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) std::abort();
    return reinterpret_cast<F>(p);
}

std::string fdPath(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    // readlink adds no terminating zero, so the length has to come from n. Pipes and sockets give
    // text such as "pipe:[123]", which cannot begin with an absolute folder path and so is never
    // counted.
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::string absolute(const char* path) {
    if (!path) return std::string();
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    // Normalises the text only and follows no symbolic links, whereas fdPath yields the kernel's
    // resolved name. The folder given to Arm therefore has to be a resolved path for descriptors
    // to match it.
    return ec ? std::string(path) : p.lexically_normal().string();
}

const char* kindName(unsigned op) {
    switch (op) {
    case kWrite: return "write";
    case kSync: return "sync";
    case kRename: return "rename";
    default: return "close";
    }
}

// What the call numbered now does: nothing special, fail, or stop.
enum class Verdict { Pass, Fail, Kill };

Verdict count(unsigned op, const std::string& path) {
    State& s = state();
    if (!s.armed.load(std::memory_order_relaxed) || !(s.ops & op)) return Verdict::Pass;
    // The folder's trailing slash keeps "/tmp/a/" from matching "/tmp/ab/file".
    if (path.compare(0, s.folder.size(), s.folder) != 0) return Verdict::Pass;
    const long n = ++s.count;
    {
        std::lock_guard<std::mutex> g(s.traceLock);
        // Recorded before the verdict, so the call that fails or kills is in the trace too. With
        // calls made one at a time, call n is entry n - 1, which CallsToFail relies on.
        s.trace.push_back(std::string(kindName(op)) + " " + path.substr(path.find_last_of('/') + 1));
    }
    // Numbers start at 1, so a failAt of 0 matches no call and the run is only counted.
    if (n != s.failAt) return Verdict::Pass;
    s.injected = true;
    if (s.effect == Effect::Kill) return Verdict::Kill;
    // Set last, since the string and trace work above may itself change errno.
    errno = s.effect == Effect::NoSpace ? ENOSPC : EIO;
    return Verdict::Fail;
}

// Whether the descriptor was written to (and, when forget, forgets it).
bool wasWritten(int fd, bool forget) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.writtenLock);
    auto it = s.written.find(fd);
    if (it == s.written.end()) return false;
    // The system reuses descriptor numbers, so a kept entry would make a later file that is only
    // read look written.
    if (forget) s.written.erase(it);
    return true;
}

Verdict countFd(unsigned op, int fd) {
    State& s = state();
    if (!s.armed.load(std::memory_order_relaxed)) return Verdict::Pass;
    // Closing a descriptor that saw no write passes uncounted. The entry is dropped even when
    // closes are not among the counted kinds.
    if (op == kClose && !wasWritten(fd, true)) return Verdict::Pass;
    // Noted before the filter on ops, so that a run armed for kClose alone still knows which
    // descriptors were written to.
    if (op == kWrite) {
        std::lock_guard<std::mutex> g(s.writtenLock);
        s.written.insert(fd);
    }
    if (!(s.ops & op)) return Verdict::Pass;
    return count(op, fdPath(fd));
}

Verdict countFile(unsigned op, FILE* f) {
    // A null stream, as in fflush(nullptr) for all streams, passes uncounted.
    if (!f || !state().armed.load(std::memory_order_relaxed)) return Verdict::Pass;
    return countFd(op, fileno(f));
}

[[noreturn]] void stop() {
    // SIGKILL cannot be caught, so no destructor, exit handler or buffer flush runs. The _exit
    // code is the same 128 + 9 that RunInChildProcess reports for the signal.
    std::raise(SIGKILL);
    _exit(137);
}

} // namespace

void Arm(const std::string& folder, unsigned ops, long failAt, Effect effect) {
    State& s = state();
    // Switched off during the reset and on again as the last step, so that no call is judged
    // against half-changed settings.
    s.armed = false;
    s.folder = absolute(folder.c_str());
    if (s.folder.empty() || s.folder.back() != '/') s.folder += '/';
    s.ops = ops;
    s.failAt = failAt;
    s.effect = effect;
    s.count = 0;
    s.injected = false;
    {
        std::lock_guard<std::mutex> g(s.writtenLock);
        s.written.clear();
    }
    {
        std::lock_guard<std::mutex> g(s.traceLock);
        s.trace.clear();
    }
    s.armed = true;
}

void Disarm() { state().armed = false; }
long Count() { return state().count; }
bool Injected() { return state().injected; }

std::vector<std::string> Trace() {
    std::lock_guard<std::mutex> g(state().traceLock);
    return state().trace;
}

int RunInChildProcess(const std::function<int()>& body) {
    // Empties the stdio buffers first; otherwise the child would inherit a copy of pending output
    // and could print it a second time.
    std::fflush(nullptr);
    // The child works on a copy of memory: what it counts or traces never reaches the parent's
    // State, so body must pass on anything needed through a file or its exit code.
    const pid_t child = fork();
    if (child == 0) {
        // Nothing leaves the child but its exit code: an exception would
        // run the rest of the test program in it.
        int code = 97;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child process: %s\n", e.what());
            code = 98;
        } catch (...) {
            code = 98;
        }
        Disarm();
        // Ends the child without exit handlers or stdio flushes. Only the low eight bits arrive,
        // so an answer of 256 would read as 0.
        _exit(code);
    }
    if (child < 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    // A child stopped by SIGKILL gives 128 + 9 = 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ExhaustiveSweep() {
    const char* v = std::getenv("KESTRANE_FAULT_SWEEP");
    // Unset, empty and "0" mean no; any other text, even "no", means yes.
    return v && *v && std::strcmp(v, "0") != 0;
}

std::vector<long> CallsToFail(long count, const std::vector<std::string>& trace) {
    std::vector<long> calls;
    if (ExhaustiveSweep()) {
        for (long n = 1; n <= count; ++n) calls.push_back(n);
        return calls;
    }
    // Every call that is not a write (the syncs, renames and closes of the
    // commits), the first and the last write, and writes spread between.
    std::vector<long> writes;
    for (long n = 1; n <= count && n <= static_cast<long>(trace.size()); ++n) {
        // Tests for a prefix, and depends on the word kindName gives for writes.
        if (trace[static_cast<std::size_t>(n - 1)].rfind("write ", 0) == 0)
            writes.push_back(n);
        else
            calls.push_back(n);
    }
    const std::size_t spread = 12;
    if (!writes.empty()) {
        // Integer division: up to 23 writes give step 1 and all are taken. For 30 writes the step
        // is 2, which takes 15 of them, and the last write is added as the sixteenth.
        const std::size_t step = writes.size() > spread ? writes.size() / spread : 1;
        for (std::size_t k = 0; k < writes.size(); k += step) calls.push_back(writes[k]);
        calls.push_back(writes.back());
    }
    std::sort(calls.begin(), calls.end());
    // The last write may have been picked already by the stepping; unique removes such repeats
    // only because the list is sorted.
    calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
    return calls;
}

} // namespace kst::test::fault

using kst::test::fault::countFd;
using kst::test::fault::countFile;
using kst::test::fault::kClose;
using kst::test::fault::kRename;
using kst::test::fault::kSync;
using kst::test::fault::kWrite;
using kst::test::fault::real;
using kst::test::fault::Verdict;

// The stand-ins. Each counts its call and either passes it on, fails it
// (nothing done, errno set), or stops the process.
extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    switch (countFd(kWrite, fd)) {
    case Verdict::Pass: return next(fd, buf, n);
    case Verdict::Fail: return -1;
    // Leaves a torn write behind: of 9 bytes, 4 reach the file before the process stops.
    case Verdict::Kill: next(fd, buf, n / 2); kst::test::fault::stop();
    }
    return -1;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    switch (countFd(kWrite, fd)) {
    case Verdict::Pass: return next(fd, buf, n, at);
    case Verdict::Fail: return -1;
    case Verdict::Kill: next(fd, buf, n / 2, at); kst::test::fault::stop();
    }
    return -1;
}

// Needed besides pwrite because programs built for 64-bit file offsets may bind to this name
// instead.
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    switch (countFd(kWrite, fd)) {
    case Verdict::Pass: return next(fd, buf, n, at);
    case Verdict::Fail: return -1;
    case Verdict::Kill: next(fd, buf, n / 2, at); kst::test::fault::stop();
    }
    return -1;
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    static auto next = real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    switch (countFd(kWrite, fd)) {
    case Verdict::Pass: return next(fd, iov, count);
    case Verdict::Fail: return -1;
    case Verdict::Kill:
        // Half of the first buffer reaches the file.
        if (count > 0) {
            // Fetches the library's write, so that this partial output is not counted as a call of
            // its own.
            static auto one = real<ssize_t (*)(int, const void*, size_t)>("write");
            one(fd, iov[0].iov_base, iov[0].iov_len / 2);
        }
        kst::test::fault::stop();
    }
    return -1;
}

size_t fwrite(const void* buf, size_t size, size_t n, FILE* f) {
    static auto next = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    switch (countFile(kWrite, f)) {
    case Verdict::Pass: return next(buf, size, n, f);
    // Nothing enters the stream's buffer, and 0 tells the caller that no item was written.
    case Verdict::Fail: return 0;
    case Verdict::Kill:
        next(buf, size, n / 2, f);
        std::fflush(f);
        kst::test::fault::stop();
    }
    return 0;
}

int fflush(FILE* f) {
    static auto next = real<int (*)(FILE*)>("fflush");
    switch (countFile(kWrite, f)) {
    case Verdict::Pass: return next(f);
    // The buffered bytes stay in the stream, so a later flush or fclose can still write them.
    case Verdict::Fail: return EOF;
    case Verdict::Kill: kst::test::fault::stop();
    }
    return EOF;
}

int fsync(int fd) {
    static auto next = real<int (*)(int)>("fsync");
    switch (countFd(kSync, fd)) {
    case Verdict::Pass: return next(fd);
    case Verdict::Fail: return -1;
    // Bytes written earlier survive this stop, since they are already with the kernel; it imitates
    // a killed process, not a power cut.
    case Verdict::Kill: kst::test::fault::stop();
    }
    return -1;
}

int fdatasync(int fd) {
    static auto next = real<int (*)(int)>("fdatasync");
    switch (countFd(kSync, fd)) {
    case Verdict::Pass: return next(fd);
    case Verdict::Fail: return -1;
    case Verdict::Kill: kst::test::fault::stop();
    }
    return -1;
}

int rename(const char* from, const char* to) {
    static auto next = real<int (*)(const char*, const char*)>("rename");
    if (!kst::test::fault::state().armed.load(std::memory_order_relaxed)) return next(from, to);
    // The target alone decides: a rename into the folder counts, one that moves a file out of it
    // does not.
    switch (kst::test::fault::count(kRename, kst::test::fault::absolute(to))) {
    case Verdict::Pass: return next(from, to);
    case Verdict::Fail: return -1;
    case Verdict::Kill: kst::test::fault::stop();
    }
    return -1;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    if (!kst::test::fault::state().armed.load(std::memory_order_relaxed)) return next(fromDir, from, toDir, to);
    // An absolute target ignores toDir; a relative one is completed from the current directory or
    // from the directory behind toDir.
    std::string target = to && to[0] == '/' ? std::string(to)
                         : toDir == AT_FDCWD ? kst::test::fault::absolute(to)
                                             : kst::test::fault::fdPath(toDir) + "/" + (to ? to : "");
    switch (kst::test::fault::count(kRename, target)) {
    case Verdict::Pass: return next(fromDir, from, toDir, to);
    case Verdict::Fail: return -1;
    case Verdict::Kill: kst::test::fault::stop();
    }
    return -1;
}

// A failed close has closed the file all the same (as on Linux); only the
// answer reports the failure.
int close(int fd) {
    static auto next = real<int (*)(int)>("close");
    switch (countFd(kClose, fd)) {
    case Verdict::Pass: return next(fd);
    case Verdict::Fail: {
        // The real close may change errno, so the injected error is saved and put back.
        const int e = errno;
        next(fd);
        errno = e;
        return -1;
    }
    case Verdict::Kill: kst::test::fault::stop();
    }
    return -1;
}

int fclose(FILE* f) {
    static auto next = real<int (*)(FILE*)>("fclose");
    switch (countFile(kClose, f)) {
    case Verdict::Pass: return next(f);
    case Verdict::Fail: {
        const int e = errno;
        // Still flushes and frees the stream, so the caller must not touch f again in spite of the
        // EOF.
        next(f);
        errno = e;
        return EOF;
    }
    case Verdict::Kill: kst::test::fault::stop();
    }
    return EOF;
}

} // extern "C"
