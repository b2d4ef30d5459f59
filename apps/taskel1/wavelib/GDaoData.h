// CGDaoData: a data set whose records come from one of the waveform
// library's named queries. Made with the library's path, it opens the
// database at the first run; each UpdateConnection runs the query named
// last with the parameters set last, afresh, and the result stays in the
// record set (GetRecordset) until the next run. Navigation and field reads
// work on that result, so the data set's statistics and reports work on a
// query's result.
//
// The queries are a fixed table in the code (name -> table, fields,
// condition on the parameters ?1 and ?2, order); the library's tables are
// those CreateWaveformLibrary makes.
#pragma once

#include "glyptra/GDataSet.h"

#include "mfc/cstring.h"
#include "mfc/dao.h"
#include "mfc/variant.h"

#include <array>
#include <memory>
#include <string>

namespace taskel1 {

// The query of that name, or null.
const mfc::CDaoQueryDef* FindWaveformQuery(const std::string& name);

// Writes an empty waveform library at the path, replacing the file only
// when the whole library was written; false (with errno or the engine's
// text in *error) on failure.
bool CreateWaveformLibrary(const std::string& path, std::string* error = nullptr);

} // namespace taskel1

class CGDaoData : public CGDDataSet {
public:
    CGDaoData(const mfc::CString& databasePath, const mfc::CString& connect, int options);
    CGDaoData(const CGDaoData&) = delete;
    CGDaoData& operator=(const CGDaoData&) = delete;
    ~CGDaoData() override;

    void SetDataAccessMode(int mode) { mode_ = mode; }
    int GetDataAccessMode() const { return mode_; }
    void SetQueryName(const mfc::CString& name) { query_ = name; }
    mfc::CString GetQueryName() const { return query_; }
    // Parameter 0 or 1; other indexes are ignored.
    void SetQueryParameter(int index, const mfc::COleVariant& value);
    // Runs the query: nonzero on success. A failure leaves no result.
    int UpdateConnection(int, int);
    // The last successful run's record set, null before one.
    mfc::CDaoRecordset* GetRecordset() { return ok_ ? set_.get() : nullptr; }
    mfc::CDaoDatabase* GetDatabase() { return db_.get(); }
    // The engine's text of the last failure.
    const mfc::CString& LastError() const { return error_; }

    // The data set's view of the result.
    int GetRecordCount() override;
    int GetFieldCount() override;
    mfc::CString GetFieldName(int field) override;
    int GetFieldIndex(const mfc::CString& name) override;
    mfc::BOOL IsEmpty() override;
    void MoveFirst() override;
    void MoveNext() override;
    void MovePrev() override;
    void MoveLast() override;
    mfc::BOOL IsEOF() override;
    mfc::BOOL IsBOF() override;
    // Record -1 is the current one; another moves there first.
    mfc::COleVariant GetFieldValue(const mfc::CString& name, int record) override;
    mfc::COleVariant GetFieldValue(int field, int record) override;
    mfc::BOOL GetFieldValue(mfc::COleVariant& value, const mfc::CString& name, int record) override;
    mfc::BOOL GetFieldValue(mfc::COleVariant& value, int field, int record) override;

private:
    void MoveTo(int record);

    mfc::CString path_;
    int mode_ = 0;
    mfc::CString query_;
    std::array<mfc::COleVariant, 2> params_;
    std::unique_ptr<mfc::CDaoDatabase> db_;
    std::unique_ptr<mfc::CDaoRecordset> set_;
    bool ok_ = false;
    mfc::CString error_;
};
