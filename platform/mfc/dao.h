// The framework's database classes over an SQLite file, without windows.
//
// CDaoDatabase opens an existing file for reading and writing (it never
// creates one; another program holding the file is waited for briefly).
// CDaoTableDef reads a table's field count. CDaoRecordset runs one query
// (a table, its fields, a condition on the parameters ?1 and ?2 and an
// order) and keeps the rows with their row ids in memory: moving, finding
// by "Description" (compared in memory without regard to case) and reading
// fields work on that copy; AddNew/Edit/Update and Delete write the file at
// once (an added row joins the end of the open result). Every failure
// throws a CDaoException with the engine's description text.
//
// Table, field and order names come from the caller's own fixed queries;
// values from outside reach SQL only as bound parameters.
#pragma once

#include "mfc/cstring.h"
#include "mfc/variant.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace mfc {

struct CDaoErrorInfo {
    LONG m_lErrorCode = 0;
    CString m_strSource;
    CString m_strDescription;
};

class CDaoException {
public:
    CDaoException(LONG code, const CString& description);
    CDaoErrorInfo* m_pErrorInfo;
    LONG m_scode = 0;
    // The description text.
    CString GetErrorMessage() const { return m_pErrorInfo->m_strDescription; }
    void Delete() {}

private:
    std::shared_ptr<CDaoErrorInfo> info_;
};

class CDaoDatabase {
public:
    CDaoDatabase() = default;
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;
    ~CDaoDatabase();

    // Opens the existing database file; bExclusive and lpszConnect are
    // accepted and not used; bReadOnly opens it for reading only.
    void Open(const char* lpszName, BOOL bExclusive = FALSE, BOOL bReadOnly = FALSE, const char* lpszConnect = "");
    void Close();
    BOOL IsOpen() const { return db_ != nullptr; }
    CString GetName() const { return name_; }

    // A transaction: changes made until CommitTrans reach the file together;
    // Rollback drops them.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    BOOL InTransaction() const { return inTrans_; }

    // Runs SQL text of the caller's own (never text from outside).
    void Execute(const char* sql);

    sqlite3* Handle() const { return db_; }
    // The prepared statement of that SQL text, kept until Close, reset and
    // without bindings; a record set's writes reuse theirs row after row.
    sqlite3_stmt* Statement(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    CString name_;
    BOOL inTrans_ = FALSE;
};

class CDaoTableDef {
public:
    explicit CDaoTableDef(CDaoDatabase* db) : db_(db) {}
    // Throws when the table is missing.
    void Open(const char* name);
    void Close() { open_ = FALSE; fields_ = 0; }
    BOOL IsOpen() const { return open_; }
    short GetFieldCount() const { return fields_; }

private:
    CDaoDatabase* db_;
    BOOL open_ = FALSE;
    short fields_ = 0;
};

// A stored query: rows of table with the named fields, those meeting the
// condition (SQL over ?1 and ?2, empty for every row), in the order given
// (empty: row-id order). The row id is always fetched as well.
struct CDaoQueryDef {
    const char* table;
    std::vector<const char*> fields;
    const char* condition;
    const char* order;
};

class CDaoRecordset {
public:
    explicit CDaoRecordset(CDaoDatabase* db) : db_(db) {}

    // Runs the query with its parameters (32-bit integers or texts).
    void Open(const CDaoQueryDef& query, const std::vector<COleVariant>& parameters);
    void Close();
    BOOL IsOpen() const { return open_; }

    void MoveFirst();
    void MoveNext();
    void MovePrev();
    void MoveLast();
    BOOL IsBOF() const { return pos_ < 0 || rows_.empty(); }
    BOOL IsEOF() const { return pos_ >= static_cast<long>(rows_.size()); }
    // The rows reached so far; after MoveLast, all of them.
    long GetRecordCount() const { return static_cast<long>(rows_.empty() ? 0 : std::min<std::size_t>(rows_.size(), static_cast<std::size_t>(visited_ + 1))); }
    // The first row whose "Description" equals the criterion without
    // regard to case: it becomes current. The criterion is a value, not an
    // expression.
    BOOL FindFirst(const char* description);

    // The current row's field: NULL as VT_NULL, integers as 32 bits (VT_I4)
    // when they fit, other numbers as VT_R8, texts as VT_BSTR.
    COleVariant GetFieldValue(const char* name) const;
    void GetFieldValue(const char* name, COleVariant& value) const { value = GetFieldValue(name); }
    void SetFieldValue(const char* name, const COleVariant& value);
    void SetFieldValueNull(const char* name) { SetFieldValue(name, COleVariant::Null()); }

    // AddNew starts a new row (every field NULL), Edit changes the current
    // one; Update writes it. A new row joins the end of the result.
    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate() { editMode_ = 0; }
    // Deletes the current row from the file and from the result; the
    // current position then lies on the row that followed.
    void Delete();

    int GetFieldCount() const { return static_cast<int>(fields_.size()); }
    CString GetFieldName(int i) const;
    long GetRowId() const;

private:
    struct Row {
        long long rowid = 0;
        std::vector<COleVariant> values;
    };
    int FieldIndex(const char* name) const;
    const Row& Current() const;

    CDaoDatabase* db_;
    std::string table_;
    std::vector<std::string> fields_;
    // A deque: the rows of a query deleted from the first on go one by one
    // without moving the rest.
    std::deque<Row> rows_;
    long pos_ = 0;
    long visited_ = 0;
    BOOL open_ = FALSE;
    int editMode_ = 0;   // 0 none, 1 adding, 2 editing
    Row edit_;
};

} // namespace mfc
