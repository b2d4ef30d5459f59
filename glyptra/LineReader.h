// Reads a text file in lines as the C library's fgets does with a buffer of
// 512: a piece ends after its line feed or after 511 bytes, so a very long
// line comes in pieces and binary bytes pass through.
#pragma once

#include "mfc/file.h"

#include <string>
#include <vector>

class CGLineReader {
public:
    explicit CGLineReader(mfc::CFile& file) : file_(file), buffer_(65536) {}
    // The next piece (with its line feed when it has one); false at the end.
    bool Next(std::string& piece);

    static constexpr std::size_t kPiece = 511;

private:
    mfc::CFile& file_;
    std::vector<char> buffer_;
    std::size_t at_ = 0, end_ = 0;
};
