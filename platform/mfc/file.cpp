/*
 * Implements disk files over a C stdio stream, text lines on top of them, and a memory file that
 * overrides the same calls to work on a byte vector. Open checks the path, takes the lock if
 * asked, then opens either the target itself or a temporary file; reads, writes and seeks share
 * that one stream. A failed write or flush sets a flag that stays until the next Open, and Close
 * and the destructor consult it before letting a temporary file replace its target. System errors
 * travel as errno values, are mapped to a cause and are thrown as CFileException pointers.
 */
#include "mfc/file.h"

#include "rw/filepath.h"
#include "rw/replace.h"
#include "win32/win32.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace mfc {

IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

int CFileException::OsErrorToException(LONG osError) {
    // Values not listed give genericException; that includes the EBADF which Read, Write, Seek and
    // SetLength raise when no file is open.
    switch (osError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return accessDenied;
    case EIO: return hardIO;
    case EWOULDBLOCK: return sharingViolation;
    case ENOLCK:
    case EDEADLK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return directoryFull;
    case ESPIPE:
    case EINVAL: return badSeek;
    default: return genericException;
    }
}

CString CFileException::ErrorText() const {
    const char* what = "An unexpected error occurred while accessing";
    switch (m_cause) {
    case fileNotFound: what = "Cannot find"; break;
    case badPath: what = "The path is invalid for"; break;
    case tooManyOpenFiles: what = "Too many files are open to open"; break;
    case accessDenied: what = "Access was denied to"; break;
    case hardIO: what = "A hardware error occurred while accessing"; break;
    case sharingViolation: what = "A sharing violation occurred while accessing"; break;
    case lockViolation: what = "A locking violation occurred while accessing"; break;
    case directoryFull:
    case diskFull: what = "The disk is full while accessing"; break;
    case endOfFile: what = "An attempt was made to access past the end of"; break;
    case badSeek: what = "An error occurred while seeking in"; break;
    default: break;
    }
    CString s = what;
    s += " ";
    s += m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName;
    s += ".";
    return s;
}

// The exception is thrown as a heap pointer, so whoever catches it without rethrowing must call
// Delete on it, as the CFile destructor does.
void AfxThrowFileException(int cause, LONG osError, const char* fileName) {
    throw new CFileException(cause, osError, fileName);
}

// Defined here so that the header needs only a forward declaration and does not pull in the win32
// lock type.
struct CFile::Lock {
    kst::win32::FileLock lock;
};

CFile::CFile() = default;

// Open fills the local exception, and its fields are copied into a new heap one because the local
// dies with this frame.
CFile::CFile(const char* fileName, UINT openFlags) {
    CFileException e;
    if (!Open(fileName, openFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
    if (!file_) return;
    // A file being replaced reaches its name only when it was written
    // through: not after a failed write, nor while an exception unwinds.
    if (!temp_.empty() && (failed_ || std::uncaught_exceptions() > unwinding_)) {
        Abort();
        return;
    }
    // Close can throw when the flush or the replacement fails, and an exception leaving a
    // destructor would end the program. Code that needs to know whether the file was saved must
    // call Close itself.
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    }
}

BOOL CFile::IsOpen() const { return file_ != nullptr; }

BOOL CFile::Open(const char* fileName, UINT flags, CFileException* error) {
    // Opening again on an object still in use discards a replacement in progress; call Close first
    // to keep it.
    if (file_) Abort();
    m_strFileName = fileName ? fileName : "";
    const std::string path = kst::ResolvePath(fileName ? fileName : "");
    // Common exit for failures: it releases a lock already taken, then restores errno, which the
    // release may have changed, so callers can read the cause there too.
    auto refuse = [&](int err) {
        if (error) {
            error->m_cause = CFileException::OsErrorToException(err);
            error->m_lOsError = err;
            error->m_strFileName = m_strFileName;
        }
        lock_.reset();
        errno = err;
        return FALSE;
    };
    if (path.empty()) return refuse(ENOENT);
    // The low two bits hold the access mode. For example modeCreate | modeWrite is 0x1001: access
    // is 1, create is set and truncate is true; adding modeNoTruncate (0x3001) makes truncate
    // false.
    const UINT access = flags & 3;
    const bool writing = access != modeRead;
    const bool create = (flags & modeCreate) != 0;
    const bool truncate = create && !(flags & modeNoTruncate);

    struct stat st{};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return refuse(errno);
    if (exists && S_ISDIR(st.st_mode)) return refuse(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) return refuse(EACCES);
    if (!exists && !create) return refuse(ENOENT);
    // Replacing by rename needs write permission on the folder, not on the file, so the file's own
    // permission must be tested here. The owner's write bit is tested as well because access()
    // lets root write to a read-only file.
    if (exists && writing && (::access(path.c_str(), W_OK) != 0 || !(st.st_mode & S_IWUSR)))
        return refuse(errno == EROFS ? EROFS : EACCES);

    const UINT share = flags & 0x70;
    // Only a file that already exists is locked. This comes before any temporary file is made, so
    // a refused lock leaves nothing to remove.
    if (exists && (share == shareExclusive || share == shareDenyWrite || share == shareDenyRead)) {
        lock_ = std::make_unique<Lock>();
        if (!lock_->lock.Lock(path, 0)) return refuse(errno);
    }

    temp_.clear();
    target_.clear();
    if (writing && truncate) {
        temp_ = kst::MakeTempBeside(path);
        if (temp_.empty()) return refuse(errno);
        file_ = std::fopen(temp_.c_str(), access == modeReadWrite ? "w+b" : "wb");
        if (!file_) {
            // Saved before the clean-up, which may change errno; the error_code form of remove
            // does not throw for a file system error.
            const int err = errno;
            std::error_code ec;
            std::filesystem::remove(temp_, ec);
            temp_.clear();
            return refuse(err);
        }
        target_ = path;
    } else {
        // "w+b" would empty an existing file, so it is used only when there is none; an existing
        // one is opened with "r+b", which keeps its contents.
        const char* mode = !writing ? "rb" : (exists ? "r+b" : "w+b");
        file_ = std::fopen(path.c_str(), mode);
        if (!file_) return refuse(errno);
    }
    failed_ = false;
    // The destructor compares against this count rather than zero, so a file used wholly inside
    // clean-up code during unwinding is still saved: opened at 1 and destroyed at 1 it closes,
    // opened at 0 and destroyed at 1 it aborts.
    unwinding_ = std::uncaught_exceptions();
    return TRUE;
}

void CFile::throwErrno(int err) const {
    AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
}

UINT CFile::Read(void* data, UINT count) {
    if (!file_) throwErrno(EBADF);
    // A short count without a stream error is the end of the file and is returned as it is, down
    // to 0.
    const std::size_t n = std::fread(data, 1, count, file_);
    if (n < count && std::ferror(file_)) throwErrno(errno ? errno : EIO);
    return static_cast<UINT>(n);
}

void CFile::Write(const void* data, UINT count) {
    if (!file_) throwErrno(EBADF);
    if (std::fwrite(data, 1, count, file_) != count) {
        failed_ = true;
        throwErrno(errno ? errno : EIO);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (!file_) throwErrno(EBADF);
    // Values other than end and current count from the beginning.
    const int whence = from == end ? SEEK_END : (from == current ? SEEK_CUR : SEEK_SET);
    if (::fseeko(file_, static_cast<off_t>(offset), whence) != 0) throwErrno(errno);
    return GetPosition();
}

ULONGLONG CFile::GetPosition() const {
    if (!file_) return 0;
    const off_t at = ::ftello(file_);
    return at < 0 ? 0 : static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const {
    if (!file_) return 0;
    // Bytes still in the stream's buffer are not in the size fstat reports, so they are pushed out
    // first.
    std::fflush(file_);
    struct stat st{};
    if (::fstat(::fileno(file_), &st) != 0) return 0;
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG length) {
    if (!file_) throwErrno(EBADF);
    // Flushed first, or buffered bytes could be written after the cut and lengthen the file again.
    std::fflush(file_);
    if (::ftruncate(::fileno(file_), static_cast<off_t>(length)) != 0) throwErrno(errno);
}

void CFile::Flush() {
    if (file_ && std::fflush(file_) != 0) {
        failed_ = true;
        throwErrno(errno);
    }
}

void CFile::Close() {
    if (!file_) return;
    bool ok = std::fflush(file_) == 0 && !failed_;
    int err = ok ? 0 : (errno ? errno : EIO);
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // The stream is gone even when fclose fails, so it must not be used or closed again.
    file_ = nullptr;
    if (!temp_.empty()) {
        // The members are cleared before the replacement is tried, so if this call throws the
        // object is already closed and the destructor does nothing more.
        const std::string temp = temp_, target = target_;
        temp_.clear();
        target_.clear();
        if (!kst::FinishReplace(temp, target, ok) && ok) {
            ok = false;
            err = errno;
        }
    }
    // Released only after the replacement, so the lock covers the rename, and before the throw, so
    // a failure does not keep it.
    lock_.reset();
    if (!ok) throwErrno(err ? err : EIO);
}

// Only a replacement is undone. A file opened in place keeps what was written to it, since fclose
// flushes the buffer.
void CFile::Abort() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
    temp_.clear();
    target_.clear();
    lock_.reset();
}

CString CFile::GetFileName() const {
    const std::string& s = m_strFileName.str();
    const auto slash = s.find_last_of("/\\");
    return CString(slash == std::string::npos ? s : s.substr(slash + 1));
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    // A dot in first place does not start an extension: ".profile" stays whole, while "a.tar.gz"
    // gives "a.tar".
    return dot > 0 ? name.Left(dot) : name;
}

BOOL CFile::GetStatus(const char* fileName, CFileStatus& status) {
    status = CFileStatus{};
    const std::string path = kst::ResolvePath(fileName ? fileName : "");
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return FALSE;
    status.m_ctime = st.st_ctime;
    status.m_mtime = st.st_mtime;
    status.m_atime = st.st_atime;
    status.m_size = static_cast<ULONGLONG>(st.st_size);
    if (S_ISDIR(st.st_mode)) status.m_attribute |= directory;
    else if (!S_ISREG(st.st_mode)) status.m_attribute |= system;
    if (!(st.st_mode & S_IWUSR) || ::access(path.c_str(), W_OK) != 0) status.m_attribute |= readOnly;
    char full[PATH_MAX];
    const char* abs = ::realpath(path.c_str(), full);
    // The status was zeroed above, so copying at most one byte less than the array leaves the name
    // terminated.
    std::strncpy(status.m_szFullName, abs ? abs : path.c_str(), sizeof status.m_szFullName - 1);
    return TRUE;
}

void CFile::Remove(const char* fileName) {
    const std::string path = kst::ResolvePath(fileName ? fileName : "");
    if (::unlink(path.c_str()) != 0)
        AfxThrowFileException(CFileException::OsErrorToException(errno), errno, fileName);
}

void CFile::Rename(const char* oldName, const char* newName) {
    const std::string from = kst::ResolvePath(oldName ? oldName : "");
    const std::string to = kst::ResolvePath(newName ? newName : "");
    // POSIX rename replaces an existing file at the new name without asking; a failure is reported
    // under the old name.
    if (std::rename(from.c_str(), to.c_str()) != 0)
        AfxThrowFileException(CFileException::OsErrorToException(errno), errno, oldName);
}

// --- text files ----------------------------------------------------------------

void CStdioFile::WriteString(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        // Each LF gains a CR whatever precedes it, so "a\r\n" is written as CR CR LF; pass lines
        // with a bare LF.
        if (*p == '\n') out += '\r';
        out += *p;
    }
    Write(out.data(), static_cast<UINT>(out.size()));
}

BOOL CStdioFile::ReadString(CString& line) {
    if (!file_) throwErrno(EBADF);
    std::string s;
    int c;
    // Tells an empty line from the end of the file: "a\n\nb" gives "a", "" and "b", then false.
    bool any = false;
    while ((c = std::getc(file_)) != EOF) {
        any = true;
        if (c == '\n') break;
        s += static_cast<char>(c);
    }
    if (std::ferror(file_)) throwErrno(errno ? errno : EIO);
    // A CR is dropped only when an LF ended the line; a last line "b\r" without LF keeps it.
    if (!s.empty() && s.back() == '\r' && c == '\n') s.pop_back();
    line = CString(std::move(s));
    return any ? TRUE : FALSE;
}

// --- memory files --------------------------------------------------------------

UINT CMemFile::Read(void* data, UINT count) {
    // The position may lie past the end, where the subtraction would wrap, so that case gives 0.
    // With 10 bytes and the position at 8, asking for 5 gives 2.
    const std::size_t n = std::min<std::size_t>(count, pos_ < bytes_.size() ? bytes_.size() - pos_ : 0);
    if (n) std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* data, UINT count) {
    const auto* in = static_cast<const BYTE*>(data);
    if (pos_ == bytes_.size()) {
        // Appending: no zero fill before the copy.
        bytes_.insert(bytes_.end(), in, in + count);
    } else {
        // Overwrites in place and grows only as needed; a gap left by seeking past the end is
        // filled with zeros. With 4 bytes, position 6 and count 2, the size becomes 8 and bytes 4
        // and 5 are zero.
        if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count);
        if (count) std::memcpy(bytes_.data() + pos_, in, count);
    }
    pos_ += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    const LONGLONG base = from == end ? static_cast<LONGLONG>(bytes_.size())
                                      : (from == current ? static_cast<LONGLONG>(pos_) : 0);
    // Positions before the start are refused and leave the old one in place; positions past the
    // end are allowed, and the vector grows only on a later write.
    if (base + offset < 0) AfxThrowFileException(CFileException::badSeek, EINVAL);
    pos_ = static_cast<std::size_t>(base + offset);
    return pos_;
}

void CMemFile::SetLength(ULONGLONG length) {
    bytes_.resize(static_cast<std::size_t>(length));
    // Cutting pulls the position back to the new end; growing adds zeros and leaves it where it
    // was.
    if (pos_ > bytes_.size()) pos_ = bytes_.size();
}

} // namespace mfc
