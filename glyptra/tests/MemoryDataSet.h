// A data source in memory for the tests: rows of variant fields under a
// cursor, with bookmarks of absolute positions.
#pragma once

#include "glyptra/GDataSet.h"

#include <string>
#include <vector>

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
    mfc::COleVariant GetBookMark() override { return CGDDataSet::GetBookMark(at_); }
    mfc::BOOL IsEOF() override { return at_ >= static_cast<int>(rows_.size()); }
    mfc::BOOL IsBOF() override { return at_ < 0 || rows_.empty(); }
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
        GetFieldValue(v, f, r);
        return v;
    }
    int Position() const { return at_; }

private:
    std::vector<std::string> names_;
    std::vector<std::vector<mfc::COleVariant>> rows_;
    int at_ = 0;
};
