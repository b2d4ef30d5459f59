// Files: CFile (binary), CStdioFile (text), CMemFile (bytes in memory) and
// CFileException.
//
// Names go through kst::ResolvePath ("\" separates, case is looked up).
// A file created for writing (modeCreate without modeNoTruncate) is written
// through the project's replacement: the bytes go to a temporary file beside
// the target, renamed over it when the file is closed with every write
// done, and removed otherwise (an Abort, a failed write, or the file going
// out of scope while an exception unwinds); an existing target the user
// may not write (no write permission, or no owner write bit: read-only) is
// refused first as accessDenied and stays as it was. shareDenyWrite and
// shareExclusive hold the file's lock (kst::win32::FileLock) while it is
// open; a lock held elsewhere is a sharingViolation. A folder is refused as
// accessDenied, for reading too.
#pragma once

#include "mfc/object.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace mfc {

class CFileException : public CException {
public:
    DECLARE_DYNAMIC(CFileException)
    enum {
        none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile,
        removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull, endOfFile
    };
    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
    // The cause of an errno value.
    static int OsErrorToException(LONG osError);
    CString ErrorText() const override;
    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);

struct CFileStatus {
    std::time_t m_ctime = 0;
    std::time_t m_mtime = 0;
    std::time_t m_atime = 0;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;
    char m_szFullName[4096] = {};
};

class CFile : public CObject {
public:
    DECLARE_DYNAMIC(CFile)
    enum OpenFlags : UINT {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
        shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020, shareDenyRead = 0x0030,
        shareDenyNone = 0x0040, modeNoInherit = 0x0080, modeCreate = 0x1000, modeNoTruncate = 0x2000,
        typeText = 0x4000, typeBinary = 0x8000
    };
    enum Attribute : BYTE { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08,
                            directory = 0x10, archive = 0x20 };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    // Opens or throws the CFileException.
    CFile(const char* fileName, UINT openFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // False with the cause in *error (when given) on failure.
    virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    virtual UINT Read(void* data, UINT count);
    virtual void Write(const void* data, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG length);
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();
    // Closes; a replaced file reaches its name here (or throws when it
    // cannot, leaving the old file whole).
    virtual void Close();
    // Closes without throwing; a file being replaced is left as it was.
    virtual void Abort();
    BOOL IsOpen() const;

    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;
    CString GetFileTitle() const;

    // The status of a file by name: false when there is none. readOnly
    // when the owner may not write it, directory for a folder, system for
    // anything that is neither a folder nor a regular file.
    static BOOL GetStatus(const char* fileName, CFileStatus& status);
    static void Remove(const char* fileName);
    static void Rename(const char* oldName, const char* newName);

protected:
    [[noreturn]] void throwErrno(int err) const;
    std::FILE* file_ = nullptr;
    CString m_strFileName;

private:
    struct Lock;
    std::unique_ptr<Lock> lock_;
    std::string target_;    // the file replaced at Close; empty otherwise
    std::string temp_;
    bool failed_ = false;   // a write failed: the replacement is abandoned
    int unwinding_ = 0;     // exceptions in flight when opened
};

// A text file: WriteString writes "\n" as CR LF; ReadString keeps every byte
// of a line but its end (LF, CR LF).
class CStdioFile : public CFile {
public:
    DECLARE_DYNAMIC(CStdioFile)
    CStdioFile() = default;
    CStdioFile(const char* fileName, UINT openFlags) : CFile(fileName, openFlags) {}
    void WriteString(const char* text);
    // The next line without its end; false at the end of the file.
    BOOL ReadString(CString& line);
};

// A file held in memory, for archives of bytes at hand.
class CMemFile : public CFile {
public:
    DECLARE_DYNAMIC(CMemFile)
    CMemFile() = default;
    CMemFile(const void* data, std::size_t n) : bytes_(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + n) {}
    explicit CMemFile(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
    BOOL Open(const char*, UINT, CFileException* = nullptr) override { return FALSE; }
    UINT Read(void* data, UINT count) override;
    void Write(const void* data, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override { return bytes_.size(); }
    void SetLength(ULONGLONG length) override;
    ULONGLONG GetPosition() const override { return pos_; }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}
    const std::vector<BYTE>& Bytes() const { return bytes_; }
    std::vector<BYTE> Detach() { pos_ = 0; return std::move(bytes_); }

private:
    std::vector<BYTE> bytes_;
    std::size_t pos_ = 0;
};

} // namespace mfc
