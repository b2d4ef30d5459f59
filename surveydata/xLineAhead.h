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
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <utility>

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

// A line read ahead of the walk for a line run, and its units: the line,
// whether it was looked for, and the run's state of its units.
template <class RunLine>
struct LineReadAhead {
    RunLine units;
    xLineAhead line;
    bool sought = false;
};

// The lines a line run reads ahead of the walk: while the workers compute
// the lines ahead, the walk writes the current line's end and moves on, so
// a walk that is held up (a line's end to write, a core it waits for) does
// not leave the workers without work after one line.
constexpr int kLinesReadAhead = 2;
template <class RunLine>
using LinesReadAhead = std::array<LineReadAhead<RunLine>, kLinesReadAhead>;

// The walk has moved on to the first line read ahead: it becomes the
// current line (its units under way) and the others move up one place.
template <class RunLine>
void MoveToLineAhead(RunLine& current, LinesReadAhead<RunLine>& ahead) {
    current = std::move(ahead[0].units);
    for (std::size_t k = 0; k + 1 < ahead.size(); ++k) {
        ahead[k].units = std::move(ahead[k + 1].units);
        std::swap(ahead[k].line, ahead[k + 1].line);
        ahead[k].sought = ahead[k + 1].sought;
    }
    ahead.back().units = RunLine();
    ahead.back().line.Forget();
    ahead.back().sought = false;
}

// Prepares a line run's units while the run may take more: the current
// line's, and once they are all under way, the line after it, read ahead
// once (taken only when `takes` accepts it), and that line's units, then
// the line after that one in the same way. The workers then compute while
// the walk writes the current line's end and moves on. `start` sets up a
// line's units, `prepare` the next unit of one. A line that is not read
// (none, not whole, not taken) ends the reading ahead.
//
// Units are prepared a batch at a time, once a batch's slots are free (or
// when the unit to take next is not prepared yet), so that the workers are
// woken once a batch rather than once a unit.
template <class Run, class RunLine, class Takes, class Start, class Prepare>
void PrepareLinesAhead(Run& run, RunLine& current, LinesReadAhead<RunLine>& ahead, xMLine& rows, Takes takes,
                       Start start, Prepare prepare) {
    const std::int64_t batch = std::min<std::int64_t>(run.Threads(), run.Ahead() / 4);
    if (run.Prepared() > run.Next() && run.Prepared() + batch > run.Next() + run.Ahead()) return;
    while (run.MayPrepare()) {
        if (current.prepared < current.Units()) {
            prepare(current, rows);
            continue;
        }
        // The first line ahead with units left to prepare, each read once
        // the one before it is all under way.
        const RunLine* before = &current;
        xMLine* beforeRows = &rows;
        bool more = false;
        for (LineReadAhead<RunLine>& a : ahead) {
            if (!a.sought) {
                a.sought = true;
                if (!before->ends && a.line.ReadAfter(*beforeRows) && takes(*a.line.Line()))
                    start(a.units, *a.line.Line());
                else
                    a.line.Forget();
            }
            xMLine* line = a.line.Line();
            if (!line) break;
            if (a.units.prepared < a.units.Units()) {
                prepare(a.units, *line);
                more = true;
                break;
            }
            before = &a.units;
            beforeRows = line;
        }
        if (!more) break;
    }
}
