#include "rw/replace.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kst {

std::string MakeTempBeside(const std::string& target) {
    std::string pattern = target + ".kst-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return std::string();
    ::close(fd);
    return pattern;
}

namespace {
// The permissions a new file gets: all read and write bits less the umask.
fs::perms defaultPermissions() {
    static const mode_t mask = [] {
        mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return static_cast<fs::perms>(0666 & ~mask);
}

bool syncFile(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

// Smaller old files are freed inside the rename: it costs less than a
// thread.
constexpr off_t kHeldBytes = off_t(1) << 20;

// The old file at target, held (O_PATH: no right to read it is needed)
// when it is a large regular file with no other name, so that the rename
// over it does not free it; -1 otherwise. Holding is only a way of timing
// the freeing: when the file cannot be held, the rename frees it as usual.
int holdOld(const std::string& target) {
    const int saved = errno;
    struct stat st{};
    int fd = -1;
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size >= kHeldBytes)
        fd = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    errno = saved;
    return fd;
}

// Lets a held file go on a thread of its own, which then frees it; a crash
// before leaves nothing behind, as the system frees a file without a name
// once nobody holds it (or, after a power loss, when the disk is mounted).
void letGo(int fd) {
    if (fd < 0) return;
    const int saved = errno;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (...) {
        ::close(fd);
    }
    errno = saved;
}
} // namespace

bool SyncFile(const std::string& path) { return syncFile(path, O_RDONLY); }

bool FinishReplace(const std::string& temp, const std::string& target, bool ok) {
    std::error_code ec;
    if (ok) ok = syncFile(temp, O_RDONLY);
    int held = -1;
    if (ok) {
        fs::file_status old = fs::status(target, ec);
        fs::permissions(temp, !ec && fs::exists(old) ? old.permissions() : defaultPermissions(), ec);
        ec.clear();
        held = holdOld(target);
        fs::rename(temp, target, ec);
        if (ec) errno = ec.value();
        ok = !ec;
    }
    if (!ok) {
        int saved = errno;
        if (held >= 0) ::close(held);
        fs::remove(temp, ec);
        errno = saved;
        return false;
    }
    // The new name reaches the disk with the folder; the old file is freed
    // after that, so that the folder's sync does not wait for it.
    const std::size_t slash = target.find_last_of('/');
    syncFile(slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : target.substr(0, slash)),
             O_RDONLY | O_DIRECTORY);
    letGo(held);
    return true;
}

// --- writing behind the writer ----------------------------------------------

struct WriteBehind::Worker {
    std::mutex lock;
    std::condition_variable wake;
    long asked = 0, done = 0;   // steps
    bool finish = false, abandon = false;
    int error = 0;
    std::thread thread;

    void Run(int fd) {
        std::unique_lock<std::mutex> g(lock);
        for (;;) {
            wake.wait(g, [&] { return asked > done || finish; });
            if (abandon || asked == done) return;
            const long from = done, to = asked;
            const bool failed = error != 0;
            g.unlock();
            int err = 0;
            if (!failed) {
                // One request starts writing whatever the file holds that
                // is not on its way yet. A sync falls due every
                // kStepsPerSync steps; a thread behind by more makes one
                // for all of them, as each sync waits for the device to
                // empty its cache, whatever it holds.
                if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0) err = errno;
                if (err == 0 && to / kStepsPerSync > from / kStepsPerSync && ::fdatasync(fd) != 0) err = errno;
            }
            g.lock();
            if (err != 0 && error == 0) error = err;
            done = to;
        }
    }
};

WriteBehind::WriteBehind(int fd) : fd_(fd) {}

WriteBehind::~WriteBehind() { Abandon(); }

void WriteBehind::Step() {
    if (fd_ < 0) return;
    if (!worker_) {
        auto w = std::make_unique<Worker>();
        try {
            w->thread = std::thread(&Worker::Run, w.get(), fd_);
        } catch (...) {
            return;   // the commit's sync writes it all
        }
        worker_ = std::move(w);
    }
    {
        std::lock_guard<std::mutex> g(worker_->lock);
        ++worker_->asked;
    }
    worker_->wake.notify_one();
}

int WriteBehind::Finish() {
    if (!worker_) return 0;
    {
        std::lock_guard<std::mutex> g(worker_->lock);
        worker_->finish = true;
    }
    worker_->wake.notify_one();
    worker_->thread.join();
    const int error = worker_->error;
    worker_.reset();
    return error;
}

void WriteBehind::Abandon() {
    if (!worker_) return;
    {
        std::lock_guard<std::mutex> g(worker_->lock);
        worker_->finish = worker_->abandon = true;
    }
    worker_->wake.notify_one();
    worker_->thread.join();
    worker_.reset();
}

} // namespace kst
