// xLineAhead: the line after a given one of a walk through a multi-file,
// read ahead of the walk without moving it (the file's line count stays),
// so that work on the next line can start while the walk still writes the
// line before. It reads the next line record's header, checks it as the
// walk does (rows from 0, the file's width, rows within the file) and
// loads its first page into a line of its own. Nothing is reported when
// there is no such line or its record is not whole: the walk reports that
// when it gets there.
#pragma once

#include "surveydata/xMFile.h"
#include "surveydata/xMLine.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <memory>

class xLineAhead {
public:
    // The line after `line` in its file, read; false when none could be.
    bool ReadAfter(const xMLine& line) {
        valid_ = false;
        xMFile* file = line.GetMData();
        if (!file) return false;
        const std::int64_t cols = line.GetNCols();
        const std::int64_t pos = line.GetFileOffset() + line.GetHeaderSize() + std::int64_t(line.GetNRows()) * cols * 4;
        std::istream* in = file->GetInStream();
        if (!in || cols <= 0 || pos <= 0) return false;
        file->ClearState();
        file->SeekG(static_cast<long>(pos));
        unsigned char bytes[16] = {};
        if (!in->read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
            file->ClearState();
            return false;
        }
        std::int32_t head[4];
        for (int k = 0; k < 4; ++k)
            head[k] = static_cast<std::int32_t>(std::uint32_t(bytes[4 * k]) | std::uint32_t(bytes[4 * k + 1]) << 8 |
                                                std::uint32_t(bytes[4 * k + 2]) << 16 |
                                                std::uint32_t(bytes[4 * k + 3]) << 24);
        // Rows 0..last of exactly the line's width, all within the file.
        const std::int64_t rows = std::int64_t(head[1]) + 1;
        if (head[0] != 0 || head[2] != 0 || std::int64_t(head[3]) + 1 != cols || rows < 0) return false;
        const std::int64_t end = pos + line.GetHeaderSize() + rows * cols * 4;
        if (file->KnownFileSize(end) < end) return false;
        if (!line_ || line_->GetMData() != file) line_ = std::make_unique<xMLine>(file);
        if (!line_->OpenAt(pos)) return false;
        valid_ = true;
        return true;
    }
    // The line read, null when the last ReadAfter read none.
    xMLine* Line() const { return valid_ ? line_.get() : nullptr; }
    // Whether `line` stands where the line read ahead does, in the same file.
    bool IsAt(const xMLine& line) const {
        return valid_ && line.GetMData() == line_->GetMData() && line.GetFileOffset() == line_->GetFileOffset() &&
               line.GetNRows() == line_->GetNRows() && line.GetNCols() == line_->GetNCols();
    }
    void Forget() { valid_ = false; }

private:
    std::unique_ptr<xMLine> line_;
    bool valid_ = false;
};

// Prepares a line run's units while the run may take more: the current
// line's, and once they are all under way, the line after it, read ahead
// once (taken only when `takes` accepts it), and that line's units. The
// workers then compute while the walk writes the current line's end and
// moves on. `start` sets up a line's units, `prepare` the next unit of one.
//
// Units are prepared a batch at a time, once a batch's slots are free (or
// when the unit to take next is not prepared yet), so that the workers are
// woken once a batch rather than once a unit.
template <class Run, class RunLine, class Takes, class Start, class Prepare>
void PrepareLinesAhead(Run& run, RunLine& current, RunLine& next, xLineAhead& ahead, bool& nextSought,
                       xMLine& rows, Takes takes, Start start, Prepare prepare) {
    const std::int64_t batch = std::min<std::int64_t>(run.Threads(), run.Ahead() / 4);
    if (run.Prepared() > run.Next() && run.Prepared() + batch > run.Next() + run.Ahead()) return;
    while (run.MayPrepare()) {
        if (current.prepared < current.Units()) {
            prepare(current, rows);
            continue;
        }
        if (!nextSought) {
            nextSought = true;
            if (!current.ends && ahead.ReadAfter(rows) && takes(*ahead.Line()))
                start(next, *ahead.Line());
            else
                ahead.Forget();
        }
        xMLine* line = ahead.Line();
        if (!line || next.prepared >= next.Units()) break;
        prepare(next, *line);
    }
}
