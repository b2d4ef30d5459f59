// CnvTextReader: the buffered reader of the ASCII survey files. It reads a
// file of any size through one fixed buffer (64-bit offsets throughout),
// hands out whitespace-separated tokens in place, without copying, and can
// go back to any earlier offset (cheaply while it is still in the buffer).
// Other threads may read parts of the open file with ReadAt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kst::cnv {

class CnvTextReader {
public:
    enum class LineEnd { None, CRLF, LF, CR };

    struct Token {
        const char* begin = nullptr;   // valid until the next call
        const char* end = nullptr;
        std::int64_t offset = 0;       // of its first byte
        bool afterLineEnd = false;     // a CR or LF lay between it and the position it was looked for from
        bool truncated = false;        // longer than the buffer: cut, and the rest skipped
    };

    explicit CnvTextReader(std::size_t bufferSize = std::size_t(1) << 20);
    ~CnvTextReader();
    CnvTextReader(const CnvTextReader&) = delete;
    CnvTextReader& operator=(const CnvTextReader&) = delete;

    // Opens a host path for reading; false when it cannot be opened.
    bool Open(const std::string& path);
    // Opens the same path again (after an editor replaced the file) at the
    // given offset.
    bool Reopen(std::int64_t offset);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& GetPath() const { return path_; }
    std::int64_t Size() const;

    std::int64_t Tell() const { return bufStart_ + static_cast<std::int64_t>(pos_); }
    void Seek(std::int64_t offset);
    // No byte left.
    bool AtEnd();
    // False after a read error of the file.
    bool Good() const { return !error_; }

    // The next token (C-locale white space separates); false at the end.
    // The usual case, a token wholly inside the buffer, is taken here.
    bool NextToken(Token& t) {
        const char* b = buf_.data();
        std::size_t p = pos_;
        bool lineEnd = false;
        while (p < len_ && IsBlank(static_cast<unsigned char>(b[p]))) {
            lineEnd |= b[p] == '\n' || b[p] == '\r';
            ++p;
        }
        std::size_t q = p;
        while (q < len_ && !IsBlank(static_cast<unsigned char>(b[q]))) ++q;
        if (q == len_) return NextTokenSlow(t);
        t.begin = b + p;
        t.end = b + q;
        t.offset = bufStart_ + static_cast<std::int64_t>(p);
        t.afterLineEnd = lineEnd;
        t.truncated = false;
        pos_ = q;
        return true;
    }
    // The next byte that is not white space, without taking it; -1 at the end.
    int PeekNonBlank(bool& lineEndBefore);
    // Takes the text up to the end of the current line and that end.
    LineEnd ReadLine(std::string& text);
    // Skips past the end of the current line.
    void SkipLine();
    // Reads up to n bytes at an offset of the file into to, without moving
    // the reading position or touching the buffer, so any thread may call it
    // while the file is open. Answers the bytes read (fewer only at the
    // file's end), or -1 after a read error.
    std::int64_t ReadAt(std::int64_t offset, char* to, std::size_t n) const;

    static bool IsBlank(unsigned char c) { return c <= ' ' && (c == ' ' || (c >= '\t' && c <= '\r')); }
    static bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

private:
    // A token that reaches the end of the buffer, or none left in it.
    bool NextTokenSlow(Token& t);
    // Makes room by dropping the bytes before keep and reads more; false
    // when nothing more could be read.
    bool More(std::size_t keep);

    std::vector<char> buf_;
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
    std::int64_t bufStart_ = 0;
    bool eof_ = false;
    bool error_ = false;
    int fd_ = -1;
    std::string path_;
};

} // namespace kst::cnv
