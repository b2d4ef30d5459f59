/*
 * Reads and changes the process's current directory, converts paths to and from fixed-size
 * DIRECTORY buffers, lists the current directory and deletes files. Paths enter a DIRECTORY
 * through one helper that refuses what doesn't fit and leave through another that never reads past
 * the buffer. Three things last for the whole run: the directory at launch, a replaceable start-up
 * folder and a stack of saved directories, from which a restore takes the latest save. A directory
 * change acts on the whole process, so it also decides what later listings and relative paths
 * refer to.
 */
#include "xvt/xvt_fsys.h"

#include "rw/filepath.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Answers an empty string on failure, for instance when the directory has been deleted; callers
// take empty as failure.
std::string currentPath() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

std::string programFolder() {
    std::error_code ec;
    // On Linux this link names the running executable, wherever it was started from.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return currentPath();
    return exe.parent_path().string();
}

// Taken when the program starts, before anything can change directory.
const std::string g_defaultDir = currentPath();
// Worked out at the first call and then kept; the reference lets SetStartupDir replace it.
std::string& startupDir() {
    static std::string dir = programFolder();
    return dir;
}
std::vector<std::string>& savedDirs() {
    static std::vector<std::string> saved;
    return saved;
}

bool fill(DIRECTORY* dirp, const std::string& path) {
    // A path as long as the buffer is refused too, since the terminator needs a byte. On failure
    // dirp is left untouched.
    if (!dirp || path.empty() || path.size() >= sizeof dirp->path) return false;
    std::memset(dirp->path, 0, sizeof dirp->path);
    std::memcpy(dirp->path, path.data(), path.size());
    return true;
}

std::string text(const DIRECTORY* dirp) {
    if (!dirp) return {};
    return std::string(dirp->path, strnlen(dirp->path, sizeof dirp->path));
}

// Folds ASCII letters only, so matching and sorting don't depend on the locale.
char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool lessNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = foldCase(a[i]), y = foldCase(b[i]);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Names that differ only in case fall back to byte order, "LINE1" before "line1", which keeps
    // the sorted order definite.
    return a < b;
}

bool equalNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (foldCase(*a) != foldCase(*b)) return false;
    return *a == *b;
}

} // namespace

namespace xvt::fsys {

std::string StartupDir() { return startupDir(); }
void SetStartupDir(const std::string& path) { startupDir() = path; }

bool MatchesPattern(const char* name, const char* pattern) {
    if (!pattern || !*pattern) return true;
    // Iterative wildcard match with one back-tracking point for the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && foldCase(*pattern) == foldCase(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // On a mismatch the last star swallows one more character and matching resumes behind
            // it. With "*.bin" and "a.b.bin", the first ".b" matches, "." against "i" fails, and
            // the star grows until the final ".bin" fits.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

} // namespace xvt::fsys

BOOLEAN xvt_fsys_get_dir(DIRECTORY* dirp) { return fill(dirp, currentPath()) ? TRUE : FALSE; }

BOOLEAN xvt_fsys_set_dir(const DIRECTORY* dirp) {
    std::string path = text(dirp);
    if (path.empty()) return FALSE;
    return ::chdir(kst::ResolvePath(path).c_str()) == 0 ? TRUE : FALSE;
}

BOOLEAN xvt_fsys_set_dir_startup() {
    const std::string& dir = startupDir();
    return !dir.empty() && ::chdir(dir.c_str()) == 0 ? TRUE : FALSE;
}

BOOLEAN xvt_fsys_get_default_dir(DIRECTORY* dirp) { return fill(dirp, g_defaultDir) ? TRUE : FALSE; }

// Saves even an empty path when the directory can't be read, so saves and restores stay paired;
// that restore then answers FALSE.
void xvt_fsys_save_dir() { savedDirs().push_back(currentPath()); }

BOOLEAN xvt_fsys_restore_dir() {
    auto& saved = savedDirs();
    if (saved.empty()) return FALSE;
    std::string dir = std::move(saved.back());
    // Removed before the change is tried, so a failed restore uses up its entry as well.
    saved.pop_back();
    return !dir.empty() && ::chdir(dir.c_str()) == 0 ? TRUE : FALSE;
}

BOOLEAN xvt_fsys_convert_dir_to_str(const DIRECTORY* dirp, char* path, int sz_path) {
    if (!path || sz_path <= 0) return FALSE;
    // From here on, a failure leaves the caller an empty string.
    path[0] = '\0';
    std::string t = text(dirp);
    if (t.empty() || t.size() >= static_cast<std::size_t>(sz_path)) return FALSE;
    std::memcpy(path, t.c_str(), t.size() + 1);
    return TRUE;
}

BOOLEAN xvt_fsys_convert_str_to_dir(const char* path, DIRECTORY* dirp) {
    if (!path || !*path || !dirp) return FALSE;
    // A Windows drive ("C:\data") names nothing on this host; callers fall
    // back to the current directory, where a moved project's files are.
    if (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':') return FALSE;
    fs::path p(kst::ResolvePath(path));
    if (p.is_relative()) p = fs::path(currentPath()) / p;
    // Works on the text alone, without following symbolic links: "/data/a/../b/" becomes
    // "/data/b/", and the loop below drops the last slash but keeps a lone "/".
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    std::error_code ec;
    // A path that doesn't exist yet is accepted; only an existing non-directory is refused.
    if (fs::exists(s, ec) && !fs::is_directory(s, ec)) return FALSE;
    return fill(dirp, s) ? TRUE : FALSE;
}

std::vector<std::string> xvt_fsys_list_files(const char* type, const char* pattern, BOOLEAN dirs) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code sec;
        const bool isDir = it->is_directory(sec);
        // When folders are asked for, type and pattern are ignored.
        if (dirs) {
            if (isDir) names.push_back(std::move(name));
            continue;
        }
        if (isDir || !xvt::fsys::MatchesPattern(name.c_str(), pattern)) continue;
        if (type && *type) {
            // The type is what follows the last dot: "a.tar.gz" counts as "gz", and a name without
            // a dot never matches.
            std::size_t dot = name.rfind('.');
            if (dot == std::string::npos || !equalNoCase(name.c_str() + dot + 1, type)) continue;
        }
        names.push_back(std::move(name));
    }
    // The file system lists entries in no particular order.
    std::sort(names.begin(), names.end(), lessNoCase);
    return names;
}

BOOLEAN xvt_fsys_rem_file(const FILE_SPEC* fs) {
    if (!fs || !fs->name[0]) return FALSE;
    std::string dir = text(&fs->dir);
    std::string name(fs->name, strnlen(fs->name, sizeof fs->name));
    // Without a folder the name is taken relative to the current directory.
    std::string path = dir.empty() ? name : dir + "/" + name;
    return ::unlink(kst::ResolvePath(path).c_str()) == 0 ? TRUE : FALSE;
}
