// A data source in memory for the tests: rows of variant fields under a
// cursor, with bookmarks of absolute positions.
#pragma once

#include "glyptra/GDataSet.h"

#include <algorithm>
#include <string>
#include <vector>

// Serves rows held in memory through one cursor, which record moves, searches, bookmarks and block
// reads all share. The cursor is a plain row index that moves without a bounds check; reading a
// field or a block tests it instead. Block reads are off until ReadInBlocks sets a size.
class MemoryDataSet : public CGDDataSet {
public:
    MemoryDataSet() = default;
    MemoryDataSet(std::vector<std::string> names, std::vector<std::vector<mfc::COleVariant>> rows)
        : names_(std::move(names)), rows_(std::move(rows)) {
        ClearStatistics();
        Validate();
    }
    int GetRecordCount() override { return static_cast<int>(rows_.size()); }
    int GetFieldCount() override { return static_cast<int>(names_.size()); }
    mfc::CString GetFieldName(int f) override { return names_[static_cast<std::size_t>(f)]; }
    mfc::BOOL IsEmpty() override { return rows_.empty(); }
    void MoveFirst() override { at_ = 0; }
    void MoveNext() override { ++at_; }
    void MoveToBookMark(const mfc::COleVariant& b) override { at_ = GetAbsPos(b); }
    // The base class must be named, because this override hides its overload that takes a
    // position.
    mfc::COleVariant GetBookMark() override { return CGDDataSet::GetBookMark(at_); }
    mfc::BOOL IsEOF() override { return at_ >= static_cast<int>(rows_.size()); }
    // An empty set is at its beginning and its end at once.
    mfc::BOOL IsBOF() override { return at_ < 0 || rows_.empty(); }
    // The filter is no expression: it is compared whole with the string in field 0. Modes other
    // than FindFirst start after the cursor, so from row 2 the search begins at row 3. A miss
    // leaves the cursor where it was.
    mfc::BOOL Find(const mfc::CString& filter, FindMode mode) override {
        for (int i = mode == FindFirst ? 0 : at_ + 1; i < static_cast<int>(rows_.size()); ++i)
            if (rows_[static_cast<std::size_t>(i)][0].bstrVal == filter) {
                at_ = i;
                return TRUE;
            }
        return FALSE;
    }
    mfc::BOOL GetFieldValue(mfc::COleVariant& out, int f, int) override {
        if (IsEOF() || at_ < 0) return FALSE;
        out = rows_[static_cast<std::size_t>(at_)][static_cast<std::size_t>(f)];
        return TRUE;
    }
    mfc::COleVariant GetFieldValue(int f, int r) override {
        mfc::COleVariant v;
        // Off the rows the call leaves the variant as constructed, and that is what the caller
        // gets.
        GetFieldValue(v, f, r);
        return v;
    }
    // Hands over at most `records` records per block read, and only those
    // before `upTo` (the rest go record by record); 0 records: no block
    // reads (the default).
    void ReadInBlocks(int records, int upTo = 1 << 30) {
        blockRecords_ = records;
        blockEnd_ = upTo;
    }
    int ReadFieldBlock(int first, int fields, int records, double* values, mfc::VARTYPE* types) override {
        if (blockRecords_ <= 0 || at_ < 0 || at_ >= blockEnd_) return -1;
        // With 10 rows and ReadInBlocks(4, 6), successive reads asking for 4 or more records give
        // 4 rows, then 2, then -1.
        const int end = std::min({at_ + std::min(records, blockRecords_), blockEnd_, GetRecordCount()});
        // A cursor past the last row would make the difference negative; it counts as 0 rows.
        const int n = std::max(0, end - at_);
        for (int r = 0; r < n; ++r)
            for (int f = 0; f < fields; ++f) {
                // Values and types are written record by record, with the fields of one record
                // side by side. A type other than the three tested is read as a double.
                const mfc::COleVariant& v = rows_[static_cast<std::size_t>(at_ + r)][static_cast<std::size_t>(first + f)];
                *types++ = v.vt;
                *values++ = v.vt == mfc::VT_I2 ? v.iVal : v.vt == mfc::VT_I4 ? v.lVal : v.vt == mfc::VT_R4 ? v.fltVal : v.dblVal;
            }
        at_ += n;
        // Only reads that handed over rows are counted.
        blocks_ += n > 0;
        return n;
    }
    int Position() const { return at_; }
    int BlocksRead() const { return blocks_; }

private:
    std::vector<std::string> names_;
    std::vector<std::vector<mfc::COleVariant>> rows_;
    int at_ = 0;
    int blockRecords_ = 0, blockEnd_ = 0, blocks_ = 0;
};
