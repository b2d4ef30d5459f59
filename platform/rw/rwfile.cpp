#include "rw/rwfile.h"

#include "rw/filepath.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "stored forms are little-endian; a big-endian host needs byte swapping here");

RWFile::RWFile(const char* name, const char* mode) { open(name, mode); }

RWFile::~RWFile() { close(); }

bool RWFile::open(const char* name, const char* mode) {
    close();
    name_ = name ? name : "";
    error_ = false;
    writeFailed_ = false;
    pending_ = false;
    readOnlySize_ = -1;
    readPos_ = -1;
    const std::string path = kst::ResolvePath(name_);
    if (mode) {
        fp_ = std::fopen(path.c_str(), mode);
    } else {
        fp_ = std::fopen(path.c_str(), "rb+");
        if (!fp_) fp_ = std::fopen(path.c_str(), "wb+");
    }
    const bool whole = mode && (mode[0] == 'w' || (mode[0] == 'r' && !std::strchr(mode, '+')));
    if (fp_ && whole) {
        constexpr std::size_t kBuffer = std::size_t{1} << 16;
        buffer_.reset(new char[kBuffer]);
        if (setvbuf(fp_, buffer_.get(), _IOFBF, kBuffer) != 0) buffer_.reset();
    }
    if (fp_ && mode && mode[0] == 'r' && !std::strchr(mode, '+')) {
        struct stat st{};
        if (fstat(fileno(fp_), &st) == 0) {
            readOnlySize_ = static_cast<long>(st.st_size);
            readPos_ = 0;
        }
    }
    return fp_ != nullptr;
}

bool RWFile::close() {
    const bool ok = !fp_ || (std::fclose(fp_) == 0 && !writeFailed_);
    fp_ = nullptr;
    buffer_.reset();
    return ok;
}

bool RWFile::Eof() {
    if (!fp_) return true;
    int c = std::fgetc(fp_);
    if (c == EOF) return true;
    std::ungetc(c, fp_);
    return false;
}

void RWFile::ClearErr() {
    error_ = false;
    if (fp_) std::clearerr(fp_);
}

bool RWFile::IsEmpty() { return Size() == 0; }

bool RWFile::Flush() {
    const bool ok = fp_ && std::fflush(fp_) == 0;
    if (fp_ && !ok) writeFailed_ = true;
    pending_ = false;
    return ok;
}

long RWFile::CurOffset() {
    if (!fp_) return -1;
    if (readPos_ >= 0) return readPos_;
    return std::ftell(fp_);
}

bool RWFile::SeekTo(long offset) {
    // Positioning writes out what is buffered first.
    const bool ok = fp_ && std::fseek(fp_, offset, SEEK_SET) == 0;
    if (fp_ && !ok) writeFailed_ = true;
    pending_ = false;
    if (readOnlySize_ >= 0) readPos_ = ok ? offset : -1;
    return ok;
}

bool RWFile::SeekToEnd() {
    readPos_ = -1;
    return fp_ && std::fseek(fp_, 0, SEEK_END) == 0;
}

long RWFile::Size() {
    if (!fp_) return -1;
    if (readOnlySize_ >= 0) return readOnlySize_;
    // Flushing a stream that is being read would drop what it has read
    // ahead: only written bytes are flushed.
    if (pending_) {
        if (std::fflush(fp_) != 0) writeFailed_ = true;
        pending_ = false;
    }
    struct stat st{};
    if (fstat(fileno(fp_), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

bool RWFile::Truncate() {
    if (!fp_) return false;
    long pos = CurOffset();
    if (std::fflush(fp_) != 0) writeFailed_ = true;
    return pos >= 0 && ftruncate(fileno(fp_), pos) == 0;
}

bool RWFile::WriteThrough(long offset, const void* p, std::size_t n) {
    if (!fp_ || offset < 0 || std::fflush(fp_) != 0) {
        error_ = true;
        writeFailed_ = fp_ != nullptr;
        return false;
    }
    const int fd = fileno(fp_);
    struct stat st{};
    const long before = fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : -1;
    const char* at = static_cast<const char*>(p);
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = pwrite(fd, at + done, n - done, static_cast<off_t>(offset + static_cast<long>(done)));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    // The stream's position and read buffer are stale now.
    std::fseek(fp_, offset + static_cast<long>(done), SEEK_SET);
    if (done == n) return true;
    const int why = errno;
    if (before >= 0 && offset >= before) (void)ftruncate(fd, static_cast<off_t>(before));
    errno = why;
    error_ = true;
    writeFailed_ = true;
    return false;
}

namespace {
// A stored number is a few bytes, and a file is read or written a number
// at a time: the bytes are taken from or put into the stream's buffer
// where it holds them or has room for them, as getc_unlocked and
// putc_unlocked do byte by byte; anything else (a buffer to fill or to
// write out, a switch between reading and writing, an error) is left to
// fread and fwrite. The C library's call per field cost more than the
// field's bytes.
bool takeBuffered(std::FILE* fp, void* p, std::size_t n) {
#ifdef __GLIBC__
    if (static_cast<std::size_t>(fp->_IO_read_end - fp->_IO_read_ptr) < n) return false;
    std::memcpy(p, fp->_IO_read_ptr, n);
    fp->_IO_read_ptr += n;
    return true;
#else
    return false;
#endif
}
bool putBuffered(std::FILE* fp, const void* p, std::size_t n) {
#ifdef __GLIBC__
    if (static_cast<std::size_t>(fp->_IO_write_end - fp->_IO_write_ptr) < n) return false;
    std::memcpy(fp->_IO_write_ptr, p, n);
    fp->_IO_write_ptr += n;
    return true;
#else
    return false;
#endif
}
} // namespace

// Inlined into each reader and writer of a field, where the field's width
// is known: a field in the buffer is then a plain copy.
[[gnu::always_inline]] inline bool RWFile::rawRead(void* p, std::size_t n) {
    if (!fp_) {
        error_ = true;
        return false;
    }
    if (n == 0) return true;
    if (takeBuffered(fp_, p, n)) {
        if (readPos_ >= 0) readPos_ += static_cast<long>(n);
        return true;
    }
    // One program's stream: the unlocked calls, without a lock per field.
    if (fread_unlocked(p, 1, n, fp_) != n) {
        error_ = true;
        readPos_ = -1;
        return false;
    }
    if (readPos_ >= 0) readPos_ += static_cast<long>(n);
    return true;
}

[[gnu::always_inline]] inline bool RWFile::rawWrite(const void* p, std::size_t n) {
    if (!fp_) {
        error_ = true;
        return false;
    }
    if (n == 0) return true;
    pending_ = true;
    if (putBuffered(fp_, p, n)) return true;
    if (fwrite_unlocked(p, 1, n, fp_) != n) {
        error_ = true;
        writeFailed_ = true;
        return false;
    }
    return true;
}

bool RWFile::Read(char& c) { return rawRead(&c, 1); }
bool RWFile::Read(bool& b) {
    char c = 0;
    bool ok = rawRead(&c, 1);
    b = c != 0;
    return ok;
}
bool RWFile::Read(std::int16_t& v) { return rawRead(&v, 2); }
bool RWFile::Read(std::uint16_t& v) { return rawRead(&v, 2); }
bool RWFile::Read(std::int32_t& v) { return rawRead(&v, 4); }
bool RWFile::Read(std::uint32_t& v) { return rawRead(&v, 4); }
bool RWFile::Read(float& v) { return rawRead(&v, 4); }
bool RWFile::Read(double& v) { return rawRead(&v, 8); }
bool RWFile::Read(char* p, std::size_t n) { return rawRead(p, n); }
bool RWFile::Read(std::int16_t* p, std::size_t n) { return rawRead(p, 2 * n); }
bool RWFile::Read(std::int32_t* p, std::size_t n) { return rawRead(p, 4 * n); }
bool RWFile::Read(float* p, std::size_t n) { return rawRead(p, 4 * n); }
bool RWFile::Read(double* p, std::size_t n) { return rawRead(p, 8 * n); }

bool RWFile::Read(std::string& s) {
    s.clear();
    char c;
    while (rawRead(&c, 1)) {
        if (c == '\0') return true;
        s.push_back(c);
    }
    return false;
}

bool RWFile::Write(char c) { return rawWrite(&c, 1); }
bool RWFile::Write(bool b) { return Write(static_cast<char>(b ? 1 : 0)); }
bool RWFile::Write(std::int16_t v) { return rawWrite(&v, 2); }
bool RWFile::Write(std::uint16_t v) { return rawWrite(&v, 2); }
bool RWFile::Write(std::int32_t v) { return rawWrite(&v, 4); }
bool RWFile::Write(std::uint32_t v) { return rawWrite(&v, 4); }
bool RWFile::Write(float v) { return rawWrite(&v, 4); }
bool RWFile::Write(double v) { return rawWrite(&v, 8); }
bool RWFile::Write(const char* p, std::size_t n) { return rawWrite(p, n); }
bool RWFile::Write(const std::int16_t* p, std::size_t n) { return rawWrite(p, 2 * n); }
bool RWFile::Write(const std::int32_t* p, std::size_t n) { return rawWrite(p, 4 * n); }
bool RWFile::Write(const float* p, std::size_t n) { return rawWrite(p, 4 * n); }
bool RWFile::Write(const double* p, std::size_t n) { return rawWrite(p, 8 * n); }
bool RWFile::Write(const char* s) { return rawWrite(s, std::strlen(s) + 1); }

bool RWFile::Exists(const char* name, int mode) {
    if (!name) return false;
    int m = F_OK;
    if (mode & 2) m |= W_OK;
    if (mode & 4) m |= R_OK;
    return access(kst::ResolvePath(name).c_str(), m) == 0;
}
