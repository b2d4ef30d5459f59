/*
 * Passes over a file's lines once, computes a sort key for each and inserts it into three parallel
 * arrays of keys, line numbers and file positions. The constructor runs Scan, which calls Key and
 * Insert per line; NextLine then walks the arrays from the end and rereads each line by its
 * position. The reference direction and the last slope are shared by all instances, and a Scan
 * with a file resets only the direction.
 */
#include "graphs/xLineDirectionScan.h"

#include "core/xIniSettings.h"
#include "surveydata/xMFile.h"
#include "surveydata/xMLine.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kFree = -32767.0f;
float gReferenceDirection = -32767.0f;
float gSlope = 0.0f;
} // namespace

float xLineDirectionScan::GetLastSlope() { return gSlope; }
float xLineDirectionScan::GetReferenceDirection() { return gReferenceDirection; }

// Without a file or lines the arrays still get one entry, so their bounds stay valid.
xLineDirectionScan::xLineDirectionScan(xMFile* file, std::int32_t mode)
    : lines_(file && file->GetNumberOfLines() > 0 ? file->GetNumberOfLines() : 1),
      keys_(0, file && file->GetNumberOfLines() > 0 ? file->GetNumberOfLines() - 1 : 0),
      order_(file && file->GetNumberOfLines() > 0 ? file->GetNumberOfLines() : 1), file_(file), mode_(mode) {
    if (mode == kLinesFromSettings) {
        xIniSettings* s = GetSettings();
        mode_ = s ? s->GetLinesOrder() : 0;
    }
    // Virtual calls made from here reach this class's own Key and Insert; an override takes effect
    // only in a later Scan.
    Scan();
}

xLineDirectionScan::~xLineDirectionScan() = default;

void xLineDirectionScan::Scan() {
    if (!file_) return;
    gReferenceDirection = -32767.0f;
    file_->Rewind();
    xMLine line(file_);
    scanned_ = 0;
    // The number of lines is known once the header has been read. The
    // lines are passed by their headers: a key reads only the rows it needs.
    bool more = file_->PassNextLine(line);
    const int n = std::max(1, static_cast<int>(file_->GetNumberOfLines()));
    lines_.Resize(n);
    order_.Resize(n);
    keys_.ResizeBounds(0, n - 1);
    // Insert stops at the first free key, so filled entries stay together from index 0.
    keys_.Fill(kFree);
    lines_.Fill(0);
    order_.Fill(-1);
    for (; more; more = file_->PassNextLine(line)) {
        // Insert stores scanned_ as the line's file position, so the count may rise only
        // afterwards.
        Insert(line);
        ++scanned_;
    }
    cursor_ = lines_.GetLast();
}

bool xLineDirectionScan::NextLine(xMLine& line) {
    if (!file_) return false;
    while (cursor_ >= lines_.GetFirst() && cursor_ <= lines_.GetLast()) {
        const int position = order_[cursor_];
        // The cursor moves before the read, so each entry is tried once.
        --cursor_;
        if (position < 0) continue;   // an entry that was never filled
        // The lines before it are passed over by their headers: reading
        // each of them whole made a walk of n lines read n^2 / 2 lines.
        return file_->ReadLineAt(position, line);
    }
    return false;
}

float xLineDirectionScan::Key(xMLine& line) {
    switch (mode_) {
    case kLinesIncreasingNumber: return 1.0f / (static_cast<float>(line.GetLineNumber()) + 0.1f);
    case kLinesDecreasingNumber: return static_cast<float>(line.GetLineNumber());
    case kLinesIncreasingOffset: return InverseOffset(line);
    default: return LineOffsetFromReference(line);
    }
}

void xLineDirectionScan::Insert(xMLine& line) {
    const float b = Key(line);
    const int first = keys_.GetFirst(), last = keys_.GetLast();
    for (int i = first; i <= last; ++i) {
        const float k = keys_[i];
        if (k == kFree) {
            keys_[i] = b;
            lines_[i] = line.GetLineNumber();
            order_[i] = scanned_;
            return;
        }
        // Negative keys are stored nearest zero first, then the others rising. Keys -1, -5, 2 and
        // 7 are therefore handed out as 7, 2, -5, -1. Of equal keys, the later line is stored
        // behind and comes out earlier.
        const bool before = (b < 0 && k < 0) ? b > k : b < k;
        if (!before) continue;
        // Shifts from the end downwards so that no entry is overwritten before it is copied.
        for (int j = last; j > i; --j) {
            keys_[j] = keys_[j - 1];
            lines_[j] = lines_[j - 1];
            order_[j] = order_[j - 1];
        }
        keys_[i] = b;
        lines_[i] = line.GetLineNumber();
        order_[i] = scanned_;
        return;
    }
}

float xLineDirectionScan::OffsetFromReference(const xMFile* file, xMLine& line) {
    const double minX = file ? file->GetMinX() : 0, minY = file ? file->GetMinY() : 0;
    const double a = line.GetFirstX() - minX, d = line.GetFirstY() - minY;
    const double dx = (line.GetLastX() - minX) - a, dy = (line.GetLastY() - minY) - d;
    double dist;
    if (std::fabs(dx) < 1e-10) {
        dist = -std::fabs(a);
    } else if (std::fabs(dy) < 1e-10) {
        dist = std::fabs(d);
    } else {
        const double g = dy / dx;
        gSlope = static_cast<float>(g);
        // Foot of the perpendicular from the origin to the line. From (0, 2) to (2, 0) the slope
        // is -1, the foot is (1, 1) and the distance 1.41.
        const double fx = (d - a * g) / (-dx / dy - g);
        const double fy = fx * (-dx / dy);
        dist = std::sqrt(fx * fx + fy * fy);
    }
    const float direction = static_cast<float>(std::atan2(dy, dx));
    // The first line measured after a reset fixes the direction for all later ones, including
    // calls made outside a scan.
    if (gReferenceDirection == -32767.0f) gReferenceDirection = direction;
    const float turn = std::fabs(gReferenceDirection - direction);
    // Turns of about 46 to 135 degrees count as crossing lines and become negative; a reversed
    // line, turned by about 180, keeps its sign.
    if (turn > 0.8f && turn < 2.35f) dist = -std::fabs(dist);
    return static_cast<float>(dist);
}

float xLineDirectionScan::InverseOffset(xMLine& line) {
    const float x = LineOffsetFromReference(line);
    // A zero offset gets a huge key and so comes out ahead of ordinary offsets.
    return x == 0 ? 1e10f : 1.0f / (x + 1e-10f);
}
