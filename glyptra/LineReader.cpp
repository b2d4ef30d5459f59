/*
 * Cuts pieces from a block buffer that is refilled whenever it runs out, so one piece may span two
 * reads.
 */
#include "glyptra/LineReader.h"

bool CGLineReader::Next(std::string& piece) {
    piece.clear();
    while (piece.size() < kPiece) {
        if (at_ == end_) {
            at_ = 0;
            end_ = file_.Read(buffer_.data(), static_cast<mfc::UINT>(buffer_.size()));
            if (end_ == 0) break;
        }
        const char c = buffer_[at_++];
        piece += c;
        if (c == '\n') break;
    }
    return !piece.empty();
}
