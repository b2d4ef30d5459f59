#include "rw/replace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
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
} // namespace

bool SyncFile(const std::string& path) { return syncFile(path, O_RDONLY); }

bool FinishReplace(const std::string& temp, const std::string& target, bool ok) {
    std::error_code ec;
    if (ok) ok = syncFile(temp, O_RDONLY);
    if (ok) {
        fs::file_status old = fs::status(target, ec);
        fs::permissions(temp, !ec && fs::exists(old) ? old.permissions() : defaultPermissions(), ec);
        ec.clear();
        fs::rename(temp, target, ec);
        if (ec) errno = ec.value();
        ok = !ec;
    }
    if (!ok) {
        int saved = errno;
        fs::remove(temp, ec);
        errno = saved;
        return false;
    }
    // The new name reaches the disk with the folder.
    const std::size_t slash = target.find_last_of('/');
    syncFile(slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : target.substr(0, slash)),
             O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace kst
