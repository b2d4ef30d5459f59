/*
 * Splits text paths at their last separator, joins folder and name again, and fills the toolkit's
 * directory and file records. The functions for name, directory, base and extension go back to
 * lastSeparator, directly or through GetFileName, so they agree on where a file name begins.
 * SetFileSpec builds on them: it copies the name, type and creator into fixed fields and leaves
 * the directory to DirectoryOfPath. MakePath goes the other way, from a record to a text.
 */
#include "core/PathHelpers.h"

#include "rw/filepath.h"
#include "xvt/xvt_fsys.h"

#include <cstring>

namespace {

std::size_t lastSeparator(const RWCString& path) {
    std::size_t pos = path.str().find_last_of("\\/");
    return pos == std::string::npos ? RW_NPOS : pos;
}

// Copies text into a field of size bytes, cut to fit, NUL-terminated.
template <std::size_t N> void copyField(char (&field)[N], const char* text) {
    // At most N - 1 characters are taken, so the clearing below writes at least one NUL and leaves
    // nothing of an earlier, longer text. A null text gives an empty field.
    std::size_t n = text ? strnlen(text, N - 1) : 0;
    std::memcpy(field, text ? text : "", n);
    std::memset(field + n, 0, N - n);
}

} // namespace

void AddTrailingBackslash(RWCString& path) {
    if (!path.isNull() && !kst::IsPathSeparator(path[path.length() - 1])) path += '\\';
}

void AddTrailingBackslash(char* path) {
    if (!path) return;
    std::size_t n = std::strlen(path);
    if (n > 0 && !kst::IsPathSeparator(path[n - 1])) {
        path[n] = '\\';
        path[n + 1] = '\0';
    }
}

RWCString GetFileName(const RWCString& path) {
    std::size_t pos = lastSeparator(path);
    return pos == RW_NPOS ? path : path(pos + 1, path.length() - pos - 1);
}

RWCString GetFileDirectory(const RWCString& path) {
    std::size_t pos = lastSeparator(path);
    return pos == RW_NPOS ? RWCString() : path(0, pos);
}

RWCString GetFileBaseName(const RWCString& path) {
    RWCString name = GetFileName(path);
    std::size_t dot = name.first('.');
    return dot == RW_NPOS ? name : name(0, dot);
}

RWCString GetFileExtension(const RWCString& path) {
    RWCString name = GetFileName(path);
    std::size_t dot = name.first('.');
    return dot == RW_NPOS ? RWCString() : name(dot + 1, name.length() - dot - 1);
}

RWCString ReplaceExtension(const RWCString& name, const RWCString& ext) {
    // A folder's dot counts too: run.1/a.txt with par gives run.par.
    std::size_t dot = name.first('.');
    RWCString out = dot == RW_NPOS ? name : name(0, dot);
    return out + "." + ext;
}

void DirectoryOfPath(DIRECTORY* dir, const RWCString& path) {
    if (!dir) return;
    std::memset(dir->path, 0, sizeof dir->path);
    RWCString folder = GetFileDirectory(path);
    // For "/survey.par" the text before the separator is empty, just as for a bare "survey.par";
    // the separator's position 0 tells the two apart.
    if (folder.isNull() && lastSeparator(path) == 0) folder = "/";
    if (folder.isNull() || !xvt_fsys_convert_str_to_dir(folder, dir)) xvt_fsys_get_dir(dir);
}

void SetFileSpec(FILE_SPEC* fs, const RWCString& path, const char* type, const char* creator) {
    if (!fs) return;
    copyField(fs->name, GetFileName(path));
    copyField(fs->type, type);
    copyField(fs->creator, creator);
    DirectoryOfPath(&fs->dir, path);
}

void SetFileSpecType(FILE_SPEC* fs, const char* type) {
    if (fs) copyField(fs->type, type);
}

RWCString JoinPath(const RWCString& folder, const RWCString& name) {
    if (folder.isNull()) return name;
    if (kst::IsPathSeparator(folder[folder.length() - 1])) return folder + name;
    return folder + "/" + name;
}

RWCString MakePath(const DIRECTORY* dir, const RWCString& name) {
    char text[4096];
    if (!xvt_fsys_convert_dir_to_str(dir, text, sizeof text)) return name;
    return JoinPath(text, name);
}
