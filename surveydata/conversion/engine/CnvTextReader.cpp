/*
 * Reads a file through a sliding window: buf_ holds len_ bytes starting at file offset bufStart_,
 * and pos_ is the next byte to take. The token, line and peek calls walk the window and call More
 * when it runs out; More drops the bytes already used, shifts the rest to the front and appends
 * what pread gives. Each pread names its own offset, so the descriptor's file position plays no
 * part; that lets ReadAt work beside the main reading and Seek merely move the window.
 */
#include "surveydata/conversion/engine/CnvTextReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kst::cnv {

CnvTextReader::CnvTextReader(std::size_t bufferSize) : buf_(bufferSize < 64 ? 64 : bufferSize) {}

CnvTextReader::~CnvTextReader() { Close(); }

bool CnvTextReader::Open(const std::string& path) {
    Close();
    path_ = path;
    return Reopen(0);
}

// Nothing is read here: the window is left empty at offset, and the next More reads from there.
bool CnvTextReader::Reopen(std::int64_t offset) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    error_ = false;
    bufStart_ = offset;
    len_ = pos_ = 0;
    eof_ = false;
    if (fd_ < 0) return false;
    struct stat st {};
    // A directory can be opened read-only, so the open alone does not rule one out.
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        Close();
        return false;
    }
    return true;
}

void CnvTextReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    len_ = pos_ = 0;
    bufStart_ = 0;
    eof_ = true;
}

std::int64_t CnvTextReader::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

void CnvTextReader::Seek(std::int64_t offset) {
    // The window's end counts as inside. With bufStart_ 1000 and len_ 500, offsets 1000 to 1500
    // only move pos_; 999 or 1501 empties the window and clears eof_ so that More reads again.
    if (offset >= bufStart_ && offset <= bufStart_ + static_cast<std::int64_t>(len_)) {
        pos_ = static_cast<std::size_t>(offset - bufStart_);
        return;
    }
    bufStart_ = offset;
    len_ = pos_ = 0;
    eof_ = false;
}

// pos_ and bufStart_ move by the same amount, so Tell does not change, but indexes and pointers a
// caller holds into buf_ must be worked out again. keep must not exceed pos_.
bool CnvTextReader::More(std::size_t keep) {
    if (eof_ || fd_ < 0) return false;
    // Bytes before keep are no longer needed; with the buffer full of needed
    // bytes nothing more fits.
    if (keep > 0) {
        std::memmove(buf_.data(), buf_.data() + keep, len_ - keep);
        bufStart_ += static_cast<std::int64_t>(keep);
        len_ -= keep;
        pos_ -= keep;
    }
    // A full buffer answers false with eof_ still clear, which is how NextTokenSlow tells an
    // overlong token from the end of the file.
    if (len_ == buf_.size()) return false;
    for (;;) {
        ssize_t n = ::pread(fd_, buf_.data() + len_, buf_.size() - len_, bufStart_ + static_cast<std::int64_t>(len_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error_ = true;
        // A read error ends the reading just as the end of the file does; only Good tells them
        // apart.
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        len_ += static_cast<std::size_t>(n);
        return true;
    }
}

bool CnvTextReader::AtEnd() {
    if (pos_ < len_) return false;
    return !More(pos_);
}

int CnvTextReader::PeekNonBlank(bool& lineEndBefore) {
    lineEndBefore = false;
    for (;;) {
        while (pos_ < len_) {
            unsigned char c = static_cast<unsigned char>(buf_[pos_]);
            if (!IsBlank(c)) return c;
            if (c == '\n' || c == '\r') lineEndBefore = true;
            ++pos_;
        }
        if (!More(pos_)) return -1;
    }
}

bool CnvTextReader::NextTokenSlow(Token& t) {
    bool lineEnd = false;
    if (PeekNonBlank(lineEnd) < 0) return false;
    t.afterLineEnd = lineEnd;
    t.truncated = false;
    std::size_t start = pos_;
    for (;;) {
        while (pos_ < len_ && !IsBlank(static_cast<unsigned char>(buf_[pos_]))) ++pos_;
        if (pos_ < len_) break;
        // The token runs to the end of the buffer: keep it whole.
        const std::size_t had = pos_ - start;
        const bool more = More(start);
        // More may or may not have shifted the window, so start is worked out from pos_, which
        // moves with the bytes.
        start = pos_ - had;
        if (more) continue;
        if (eof_) break;   // it ends with the file
        // Longer than the whole buffer: no number is that long. Skip the
        // rest of it and hand out a token that no number reader accepts.
        t.offset = bufStart_;
        // Each round adds the dropped bytes to bufStart_ before emptying the window, so later
        // offsets stay true.
        for (;;) {
            bufStart_ += static_cast<std::int64_t>(len_);
            len_ = pos_ = 0;
            if (!More(0)) break;
            while (pos_ < len_ && !IsBlank(static_cast<unsigned char>(buf_[pos_]))) ++pos_;
            if (pos_ < len_) break;
        }
        static const char kMarker[] = "?";
        t.begin = kMarker;
        t.end = kMarker + 1;
        t.truncated = true;
        return true;
    }
    t.offset = bufStart_ + static_cast<std::int64_t>(start);
    t.begin = buf_.data() + start;
    t.end = buf_.data() + pos_;
    return true;
}

CnvTextReader::LineEnd CnvTextReader::ReadLine(std::string& text) {
    text.clear();
    for (;;) {
        while (pos_ < len_) {
            char c = buf_[pos_++];
            if (c == '\n') return LineEnd::LF;
            if (c == '\r') {
                // A CR in the last buffered byte may be half of a CRLF, so the next byte is
                // fetched before deciding.
                if (pos_ == len_) More(pos_);
                if (pos_ < len_ && buf_[pos_] == '\n') {
                    ++pos_;
                    return LineEnd::CRLF;
                }
                return LineEnd::CR;
            }
            text.push_back(c);
        }
        if (!More(pos_)) return LineEnd::None;
    }
}

void CnvTextReader::SkipLine() {
    for (;;) {
        while (pos_ < len_) {
            char c = buf_[pos_++];
            if (c == '\n') return;
            if (c == '\r') {
                if (pos_ == len_) More(pos_);
                if (pos_ < len_ && buf_[pos_] == '\n') ++pos_;
                return;
            }
        }
        if (!More(pos_)) return;
    }
}

std::int64_t CnvTextReader::ReadAt(std::int64_t offset, char* to, std::size_t n) const {
    std::size_t done = 0;
    // pread may give fewer bytes than asked for, so only a zero counts as the end.
    while (done < n) {
        const ssize_t r = ::pread(fd_, to + done, n - done, offset + static_cast<std::int64_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<std::int64_t>(done);
}

} // namespace kst::cnv
