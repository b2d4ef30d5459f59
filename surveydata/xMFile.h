// xMFile: the base of every binary multi-file: a fixed header with the
// component layout and the per-column statistics, then one line record per
// survey line (xMLine), one after the other.
//
// Header, little-endian, as written (version 13):
//   0    int32 version          4  int32 set components   8  int32 default channel count
//   12   int32 flight          16  int32 lines            20  int32 records
//   24   float noise level
//   28   1020-byte block: int32 extra items, channels per component (int32
//        first id, int32 last id, one int32 per id), int16 reserved, filler
//   1048 minimum per column (int32 first, int32 last, floats)
//   ..   maximum per column, same form
//   ..   components (int32 100, int32 109, ten int32)
//   ..   the subclass's extension, then the line records.
// Version 6 files keep only the extra items in the block, and every set
// component 101..109 has the default channel count. Older files are refused.
//
// Record columns: the file type's standard items, then per set component
// (ids 101..109 in order) its per-component items and its channels, then
// the extra items, then the orientation items (versions 7 and later).
//
// Every count and bound read from the file is checked against the file's
// size before anything is allocated or read from it.
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/LongArray.h"
#include "core/xDoc.h"
#include "sysdesc/xTRClasf.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

class FloatMatrix;
class RWOrdered;
class xEMDesc;
class xMLine;

class xMFile : public xDoc {
public:
    static constexpr std::int32_t kWriteVersion = 13;
    static constexpr std::int32_t kMinVersion = 6;
    static constexpr int kBlockSize = 1020;
    // Offset of the per-column minimum: the seven leading fields and the block.
    static constexpr int kFixedSize = 28 + kBlockSize;

    xMFile();
    ~xMFile() override;
    xMFile(const xMFile&) = delete;
    xMFile& operator=(const xMFile&) = delete;

    // Folds a finished line's statistics into the header's.
    virtual void UpdateRanges(xMLine& line);
    // Writes the header at the start of the file; a failed stream ends the
    // program.
    virtual void WriteHeader();
    // Reads and checks the header; false (after an error dialog) when the
    // version is too old or the header cannot be read.
    virtual bool ReadHeader();
    virtual std::int32_t GetNumberOfStandardItems() const { return 0; }
    virtual std::int32_t GetItemsPerComponent() const { return 0; }
    // Columns of the per-component area of a record: the items per
    // component for every set component (a conductivity file keeps one
    // area for all of them).
    virtual std::int64_t ComponentAreaWidth() const {
        return static_cast<std::int64_t>(GetItemsPerComponent()) * nSetComponents_;
    }
    // Orientation angles behind every record of a file of that version.
    virtual std::int32_t OrientationItemsOf(std::int32_t version) const { return version >= 7 ? 6 : 0; }
    // The bytes WriteHeader writes.
    virtual std::int32_t HeaderSize() const;

    // Rewinds and reads the version at offset 0 (0 when unreadable).
    std::int32_t ReadVersion();
    // Takes flight, counts, noise level, extra items, the fiducial, X, Y, Z
    // and altitude statistics and the components of another file.
    void CopyHeaderFrom(const xMFile& other);
    // Sizes both statistics arrays to the record length, all 0, and lets the
    // next UpdateRanges start afresh.
    void ResetRanges();
    // Sizes both statistics arrays to the record length, keeping the values
    // they hold (new columns 0). A file laid out before it took the extra
    // items of another is sized so before its first header is written, so
    // that the header written at the end has the same size.
    void FitRangesToRecord();

    // Line access. The line must have been constructed on this file; the
    // same line is passed for every call of one walk.
    bool ReadNextLine(xMLine& line);
    // The next line of a walk by its header alone: its rows are read when
    // they are asked for.
    bool PassNextLine(xMLine& line);
    bool FindLine(std::int32_t lineNumber, xMLine& line);
    // The file's own line object placed on line lineNumber by its header
    // alone (number, statistics, rows), no page of records read; null when
    // the file has no such line. Every call reuses the one object, so its
    // page buffer is made once; a row asked of it is read then.
    xMLine* PlaceOnLine(std::int32_t lineNumber);
    // Rows r1..r2 (r1 <= r2, inside the line) of the line that line stands
    // on, read into p in one read: r2 - r1 + 1 records of the line's width
    // one after the other; false when the file ends first.
    bool ReadLineRows(const xMLine& line, std::int32_t r1, std::int32_t r2, float* p);
    // The line at a 0-based position in file order: the lines before it
    // are passed over by their headers alone, its first page is loaded;
    // false when the file has no such line.
    bool ReadLineAt(std::int32_t position, xMLine& line);
    void Rewind();

    // Record windows of one line, between or around fiducials.
    std::int32_t CountRecordsBetween(std::int32_t lineNumber, float fid1, float fid2);
    bool ReadRecordsBetween(std::int32_t lineNumber, float fid1, float fid2, FloatMatrix& m);
    bool ReadRecordsAround(std::int32_t lineNumber, float fid, std::int32_t count, FloatMatrix& m);

    std::int32_t GetVersion() const { return version_; }
    std::int32_t GetFlight() const { return flight_; }
    std::int32_t GetNumberOfLines() const { return nLines_; }
    std::int32_t GetNumberOfRecords() const { return nRecords_; }
    float GetNoiseLevel() const { return noiseLevel_; }
    // Taken into the header at its next write.
    void SetNoiseLevel(float v) { noiseLevel_ = v; }
    std::int32_t GetNumberOfSetComponents() const { return nSetComponents_; }
    std::int32_t GetNumberOfExtraItems() const { return extraItems_; }
    std::int32_t GetNumberOfOrientationItems() const { return orientationItems_; }

    // Header statistics: entries 0 (fiducial), 1 (X), 2 (Y), 3 (Z),
    // 4 (altitude) of the per-column minimum and maximum.
    float GetMinFiducial() const { return StatOf(min_, 0); }
    float GetMaxFiducial() const { return StatOf(max_, 0); }
    float GetMinX() const { return StatOf(min_, 1); }
    float GetMaxX() const { return StatOf(max_, 1); }
    float GetMinY() const { return StatOf(min_, 2); }
    float GetMaxY() const { return StatOf(max_, 2); }
    float GetMinTopography() const { return StatOf(min_, 3); }
    float GetMaxZ() const { return StatOf(max_, 3); }
    float GetMinAltitude() const { return StatOf(min_, 4); }
    float GetMaxAltitude() const { return StatOf(max_, 4); }
    const FloatArray& GetColumnMinima() const { return min_; }
    const FloatArray& GetColumnMaxima() const { return max_; }
    // Records carry a background value after each component's amplitudes.
    bool HasBackground() const { return version_ > 8; }

    bool HasComponent(std::int32_t id) const;
    xTRClasf GetComponents() const { return components_; }
    // Channels stored for a component id (0 for ids the table lacks).
    std::int32_t GetNumberOfChannels(std::int32_t id) const;
    LongArray GetChannelCounts() const { return channels_; }
    // Entry n of the channel counts (0 for ids the table lacks).
    std::int32_t GetBlockWidth(std::int32_t n) const { return GetNumberOfChannels(n); }
    // Standard items + per-component items x set components + all channels
    // + extra items + orientation items: the width of every line record.
    std::int32_t GetRecordLength() const;
    // The record length without the extra and orientation items.
    std::int32_t GetNumberOfColumns() const;

    // "FID", "East", "North", "Z", "Altitude", "Distance", "Error", "RL",
    // "IL", "TSC", "ASC", "FitDepth", "M1", "M2", "Permittivity" for codes
    // 0..14; empty text for any other code.
    static RWCString ColumnName(std::int32_t code);

    // --- ASCII export ---
    // The designer export: output file (the given name, else the save
    // dialog), the pattern from the pattern file or the file's standard
    // items, the designer, the pattern saved again, then the header block,
    // the column-label line and every record through the pattern. The
    // output is written beside the chosen file and renamed over it when
    // complete, so a failed export leaves that file as it was. False when
    // nothing was written (every failure reported).
    virtual bool DumpInASCII(std::int32_t option, const RWCString& fileName);
    // The file type's own column items (none for the base).
    virtual void AddStandardItems(std::int32_t option, RWOrdered& list);
    // Puts "Text" and "EOL" at the front of the list.
    virtual void AddTextItems(RWOrdered& list);
    // One item per user item of the descriptor's data format when their
    // number equals the file's extra items, with codes from the first
    // extra column; nothing without a descriptor.
    void AddDataItems(RWOrdered& list, const xEMDesc* descriptor);
    // The header block: a rule, the version, flight, line count, fiducial,
    // X, Y, Z and altitude ranges and the noise level, a rule.
    virtual void WriteAsciiHeader(std::ostream& os) const;
    // Applies a column format to a stream (see xColumnFormat.h); true.
    static bool ParseFormatDefinition(const RWCString& format, std::ostream& os);
    // A plain dump: header block, then per line its header block and its
    // records, every value in a field of 14.
    bool SaveAsAscii(const RWCString& fileName = RWCString());
    // The pattern file of the export; by default <base>_<type>.AFF beside
    // the multi-file (the project's files carry the project's name).
    void SetPatternFile(const RWCString& path) { patternFile_ = path; }
    RWCString GetPatternFile() const;
    // The body of the export without dialogs: the header block, the label
    // line and the records through the pattern; false on a failed stream.
    bool WriteAsciiBody(const RWOrdered& pattern, std::ostream& os);

    // Size of the open file, -1 when it cannot be told; the read position
    // is kept.
    std::int64_t FileSizeNow();
    // The size measured when the header was read while that reaches `end`;
    // otherwise (a file that grew since) measured again. The line walk
    // checks every record against it without asking the file each time.
    std::int64_t KnownFileSize(std::int64_t end);

protected:
    static float StatOf(const FloatArray& a, int i) { return a.IsValidIndex(i) ? a(i) : 0.0f; }
    // Folds a line's minima and maxima into the header statistics; a reset
    // either takes copies of the line's arrays or copies their elements
    // into the file's own arrays.
    void FoldRanges(const xMLine& line, bool elementwiseReset);
    // Posts "<cls>::Error reading header from file < name >" and answers false.
    bool ReadError(const char* cls);
    [[noreturn]] void WriteError(const char* cls);
    // A header that did not reach the file: a replacement is left to its
    // commit, which keeps the old file and reports the failure naming the
    // file; any other file ends the program (WriteError).
    void HeaderWriteFailed(const char* cls);
    // Writes bytes at the current output position; false on a failed stream.
    bool WriteOut(const void* p, std::size_t n);
    // The line cached for the record windows, created on first use.
    xMLine& CachedLine();
    // Reads rows r1..r2 of the line the cached walk stands on into m.
    bool ReadRows(xMLine& line, std::int32_t r1, std::int32_t r2, FloatMatrix& m);

    // The header fields, in the order of the data model.
    std::int32_t lineCounter_ = 0;
    std::int32_t nSetComponents_ = 0;
    std::int32_t extraItems_ = 0;
    std::int32_t orientationItems_ = 6;
    std::int32_t flight_ = 0;
    std::int32_t nLines_ = 0;
    std::int32_t version_ = kWriteVersion;
    std::int32_t nRecords_ = 0;
    float noiseLevel_ = 0.0f;
    FloatArray min_;
    FloatArray max_;
    char reserved_[kBlockSize] = {};
    std::unique_ptr<xMLine> cachedLine_;
    xTRClasf components_;
    LongArray channels_;
    std::int16_t rangesReset_ = 1;
    std::int16_t reservedField_ = 0;
    std::int32_t defaultChannels_ = 0;
    // Size of the file while its header is read, for the checks.
    std::int64_t readLimit_ = 0;
    // The size last measured, -1 when none.
    std::int64_t knownSize_ = -1;
    RWCString patternFile_;

private:
    std::int64_t RecordLength64() const;
    bool CheckLineRecord(xMLine& line, std::int64_t pos);
    bool CheckLineRecordWithin(xMLine& line, std::int64_t pos, std::int64_t size);
    // Places line on the next line record; its first page is loaded only
    // when loadPage is set.
    bool StepToNextLine(xMLine& line, bool loadPage);
};
