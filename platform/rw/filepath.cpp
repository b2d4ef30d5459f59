/*
 * Finds the file on disk that a path means when its separators or letter case differ. The path is
 * first tried with only its separators changed; if that fails it is rebuilt in out, component by
 * component, each lookup reading the folder resolved so far. "Data\Run.TXT" thus becomes
 * "data/run.txt" when that is what the disk holds.
 */
#include "rw/filepath.h"

#include <dirent.h>
#include <sys/stat.h>

namespace kst {
namespace {

// Uses lstat, so a symbolic link counts as existing even when its target does not.
bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

// The entry of folder whose name equals name without regard to case (the
// smallest in byte order when several do), or an empty string.
std::string findNoCase(const std::string& folder, std::string_view name) {
    // An empty folder is the start of a relative path, hence the current directory.
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return {};
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (equalNoCase(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    ::closedir(d);
    return best;
}

void appendComponent(std::string& path, std::string_view component) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += component;
}

} // namespace

std::string ResolvePath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.empty() || exists(p)) return p;

    std::string out = p.front() == '/' ? "/" : "";
    std::size_t pos = 0;
    bool found = true;
    while (pos < p.size()) {
        std::size_t end = p.find('/', pos);
        if (end == std::string::npos) end = p.size();
        std::string_view comp(p.data() + pos, end - pos);
        pos = end + 1;
        if (comp.empty()) continue;   // repeated separators
        if (found && comp != "." && comp != "..") {
            std::string candidate = out;
            appendComponent(candidate, comp);
            if (!exists(candidate)) {
                std::string match = findNoCase(out, comp);
                if (match.empty()) {
                    // From here on components are copied unchecked, since there is no resolved
                    // folder left to search.
                    found = false;
                } else {
                    appendComponent(out, match);
                    continue;
                }
            }
        }
        appendComponent(out, comp);
    }
    // The loop drops a closing separator, so it is put back here.
    if (p.back() == '/' && !out.empty() && out.back() != '/') out += '/';
    return out;
}

} // namespace kst
