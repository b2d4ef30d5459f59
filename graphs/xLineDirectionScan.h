// Walks every line of a multi-file once, gives each a sort key by a
// line-order mode, and hands the lines out one by one in that order (from
// the last entry to the first).
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/LongArray.h"

#include <cstdint>

class xMFile;
class xMLine;

// Line orders.
inline constexpr std::int32_t kLinesFromOrigin = 0;
inline constexpr std::int32_t kLinesIncreasingNumber = 1;
inline constexpr std::int32_t kLinesDecreasingNumber = 2;
inline constexpr std::int32_t kLinesFromSettings = 3;
inline constexpr std::int32_t kLinesIncreasingOffset = 4;

class xLineDirectionScan {
public:
    // Mode 3 takes the settings file's "Lines Order" (0 without settings).
    xLineDirectionScan(xMFile* file, std::int32_t mode);
    virtual ~xLineDirectionScan();

    void Scan();
    // The next line in key order into line; false when all were handed out.
    bool NextLine(xMLine& line);
    virtual float Key(xMLine& line);
    virtual void Insert(xMLine& line);

    // The line's distance from the file's minimum X and Y, negative for a
    // line turned away from the first line's direction.
    float LineOffsetFromReference(xMLine& line) { return OffsetFromReference(file_, line); }
    // The same with the given file's minimum X and Y as the origin (none: 0).
    static float OffsetFromReference(const xMFile* file, xMLine& line);
    float InverseOffset(xMLine& line);

    const LongArray& GetLines() const { return lines_; }
    const FloatArray& GetKeys() const { return keys_; }
    std::int32_t GetMode() const { return mode_; }

    // The slope of the line measured last (the section plot reads it) and
    // the reference direction (−32767 until a line was measured).
    static float GetLastSlope();
    static float GetReferenceDirection();

private:
    LongArray lines_;
    FloatArray keys_;
    // The position in file order of each entry's line, so that every
    // scanned line is handed out once even when two share a number.
    LongArray order_;
    xMFile* file_;
    int cursor_ = -1;
    std::int32_t mode_;
    int scanned_ = 0;
};
