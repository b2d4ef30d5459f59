// RWFile: a binary file of fixed-width little-endian numbers.
//
// Every stored number has the same width on every platform: short 2 bytes,
// long 4 bytes (the C++ type is std::int32_t; `long` is never written),
// float 4 and double 8 bytes, all little-endian.
#pragma once

#include "rw/defs.h"

#include <cstdio>
#include <memory>
#include <string>

class RWFile {
public:
    RWFile() = default;
    // Opens name for reading and writing, creating it when it does not
    // exist; an existing file is not truncated. mode "rb" opens read-only,
    // "wb+" truncates. A file opened read-only or truncated is read or
    // written through from its start, as a whole: its stream has a buffer
    // of 64 kB, sixteen times the usual, for as many times fewer calls to
    // the system.
    explicit RWFile(const char* name, const char* mode = nullptr);
    ~RWFile();
    RWFile(const RWFile&) = delete;
    RWFile& operator=(const RWFile&) = delete;

    bool open(const char* name, const char* mode = nullptr);
    // False when the file's last data could not be written out.
    bool close();
    bool isValid() const { return fp_ != nullptr; }
    const char* GetName() const { return name_.c_str(); }
    // True after a failed read or write (sticky until ClearErr).
    bool Error() const { return error_; }
    // True after any write (or flush) failed since the file was opened;
    // ClearErr leaves it.
    bool WriteFailed() const { return writeFailed_; }
    bool Eof();
    void ClearErr();
    void SetError() { error_ = true; }
    bool IsEmpty();

    bool Flush();
    long CurOffset();
    bool SeekTo(long offset);
    bool SeekToBegin() { return SeekTo(0); }
    bool SeekToEnd();
    // The file's size, what is buffered included. A file opened for reading
    // only answers the size it had when it was opened (readers bound their
    // counts by the bytes left, once per stored object).
    long Size();
    // Cuts the file at the current position.
    bool Truncate();
    // Writes the bytes at offset straight to the file, after everything
    // buffered. When they do not all reach it (a full disk), a file they
    // were to lengthen is cut back to its old length, and false is answered.
    bool WriteThrough(long offset, const void* p, std::size_t n);

    bool Read(char& c);
    bool Read(bool& b);
    bool Read(std::int16_t& v);
    bool Read(std::uint16_t& v);
    bool Read(std::int32_t& v);
    bool Read(std::uint32_t& v);
    bool Read(float& v);
    bool Read(double& v);
    bool Read(char* p, std::size_t n);
    bool Read(std::int16_t* p, std::size_t n);
    bool Read(std::int32_t* p, std::size_t n);
    bool Read(float* p, std::size_t n);
    bool Read(double* p, std::size_t n);
    // Reads up to and including a NUL byte.
    bool Read(std::string& s);

    bool Write(char c);
    bool Write(bool b);
    bool Write(std::int16_t v);
    bool Write(std::uint16_t v);
    bool Write(std::int32_t v);
    bool Write(std::uint32_t v);
    bool Write(float v);
    bool Write(double v);
    bool Write(const char* p, std::size_t n);
    bool Write(const std::int16_t* p, std::size_t n);
    bool Write(const std::int32_t* p, std::size_t n);
    bool Write(const float* p, std::size_t n);
    bool Write(const double* p, std::size_t n);
    // Writes the text and its terminating NUL.
    bool Write(const char* s);

    // The next n bytes of a file opened read-only, in place, when its
    // stream's buffer holds them all and they lie within the size the file
    // had when opened; null otherwise (the caller then reads them field by
    // field, as it would have). Nothing is taken: Skip takes them. A reader
    // of many small records checks a record's bounds once this way instead
    // of once per field.
    const char* Peek(std::size_t n) const {
#ifdef __GLIBC__
        if (!fp_ || readPos_ < 0 || readPos_ > readOnlySize_ ||
            n > static_cast<std::size_t>(readOnlySize_ - readPos_) ||
            static_cast<std::size_t>(fp_->_IO_read_end - fp_->_IO_read_ptr) < n)
            return nullptr;
        return fp_->_IO_read_ptr;
#else
        (void)n;
        return nullptr;
#endif
    }
    // Takes n bytes that Peek answered.
    void Skip(std::size_t n) {
#ifdef __GLIBC__
        fp_->_IO_read_ptr += n;
        readPos_ += static_cast<long>(n);
#else
        (void)n;
#endif
    }
    // Room for the next n bytes to write, in place in the stream's buffer,
    // when it has that much left; null otherwise (the caller then writes
    // them with Write). Put tells how many of them the caller wrote there.
    char* Room(std::size_t n) const {
#ifdef __GLIBC__
        if (!fp_ || static_cast<std::size_t>(fp_->_IO_write_end - fp_->_IO_write_ptr) < n) return nullptr;
        return fp_->_IO_write_ptr;
#else
        (void)n;
        return nullptr;
#endif
    }
    void Put(std::size_t n) {
#ifdef __GLIBC__
        fp_->_IO_write_ptr += n;
        pending_ = true;
#else
        (void)n;
#endif
    }

    static bool Exists(const char* name, int mode = 0);

    std::FILE* handle() const { return fp_; }

private:
    bool rawRead(void* p, std::size_t n);
    bool rawWrite(const void* p, std::size_t n);

    std::FILE* fp_ = nullptr;
    // The stream's buffer when it is larger than the C library's own.
    std::unique_ptr<char[]> buffer_;
    std::string name_;
    bool error_ = false;
    bool writeFailed_ = false;
    // Bytes written since the stream was last flushed or positioned.
    bool pending_ = false;
    // A file opened for reading only ("rb"): its size as it was opened.
    long readOnlySize_ = -1;
    // Its position while known (reads and seeks keep it), else -1.
    long readPos_ = -1;
};
