/*
 * Runs SQL on an SQLite connection and serves query results from memory, turning engine failures
 * into CDaoException. CDaoDatabase owns the connection and a cache of prepared statements; the
 * table and record set classes borrow its handle, so it must be open before they are. A record
 * set's Open copies each row with its row id into rows_, and the moves shift pos_ over that copy.
 * Field changes gather in edit_ until Update writes them to the file and then to the copy; Delete
 * also goes to the file first. Rows restored by a rollback appear after the next Open.
 */
#include "mfc/dao.h"

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

namespace mfc {

namespace {

// A statement finalised when it goes out of scope.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    // Finalising a null statement does nothing, so a failed prepare needs no special case here.
    ~Stmt() { sqlite3_finalize(s); }
};

[[noreturn]] void Throw(sqlite3* db, int rc) {
    // The connection keeps the text of its latest failure, so it must be read before another call
    // on the same connection replaces it.
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw CDaoException(rc, CString(text ? text : "database error"));
}

void Check(sqlite3* db, int rc) {
    // SQLITE_ROW and SQLITE_DONE are how a step reports success, so they pass as SQLITE_OK does.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) Throw(db, rc);
}

// The caller's Stmt receives the statement and finalises it, also when a later bind or step
// throws.
void Prepare(sqlite3* db, const std::string& sql, Stmt& st) {
    if (!db) throw CDaoException(3420, "Object invalid or no longer set.");
    Check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st.s, nullptr));
}

void Bind(sqlite3* db, sqlite3_stmt* s, int index, const COleVariant& v) {
    int rc = SQLITE_OK;
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: rc = sqlite3_bind_null(s, index); break;
    case VT_I2: rc = sqlite3_bind_int(s, index, v.iVal); break;
    case VT_BOOL: rc = sqlite3_bind_int(s, index, v.boolVal); break;
    case VT_I4: rc = sqlite3_bind_int(s, index, v.lVal); break;
    case VT_UI1: rc = sqlite3_bind_int(s, index, v.bVal); break;
    case VT_I1: rc = sqlite3_bind_int(s, index, v.cVal); break;
    case VT_R4: rc = sqlite3_bind_double(s, index, v.fltVal); break;
    case VT_R8: rc = sqlite3_bind_double(s, index, v.dblVal); break;
    // The length is passed so that the text need not end at its first zero byte, and
    // SQLITE_TRANSIENT makes SQLite copy it, as v may be gone before the statement is stepped.
    case VT_BSTR: rc = sqlite3_bind_text(s, index, v.bstrVal, v.bstrVal.GetLength(), SQLITE_TRANSIENT); break;
    default: throw CDaoException(3464, "Data type mismatch in criteria expression.");
    }
    Check(db, rc);
}

COleVariant Column(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL: return COleVariant::Null();
    case SQLITE_INTEGER: {
        const sqlite3_int64 n = sqlite3_column_int64(s, i);
        // An integer beyond 32 bits becomes a double: 3000000000 comes back as VT_R8, while 7
        // stays VT_I4. Above 2^53 the double may be rounded.
        if (n >= INT32_MIN && n <= INT32_MAX) return COleVariant(static_cast<LONG>(n));
        return COleVariant(static_cast<double>(n));
    }
    case SQLITE_FLOAT: return COleVariant(sqlite3_column_double(s, i));
    // Texts land here, and so do blobs, which SQLite hands out as text.
    default: {
        const unsigned char* t = sqlite3_column_text(s, i);
        return COleVariant(CString(t ? reinterpret_cast<const char*>(t) : ""));
    }
    }
}

bool EqualNoCase(const CString& a, const char* b) {
    const std::size_t n = static_cast<std::size_t>(a.GetLength());
    // Equal lengths are what keep b[i] within b in the loop below.
    if (std::strlen(b) != n) return false;
    // The casts to unsigned char matter for Latin-1 bytes above 0x7F: tolower is undefined for a
    // negative char value.
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[static_cast<int>(i)])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

// Copies of the exception share one info block through info_, so the raw m_pErrorInfo stays valid
// for as long as one of them lives.
CDaoException::CDaoException(LONG code, const CString& description)
    : info_(std::make_shared<CDaoErrorInfo>()) {
    info_->m_lErrorCode = code;
    info_->m_strSource = "DAO.Database";
    info_->m_strDescription = description;
    m_pErrorInfo = info_.get();
    m_scode = code;
}

CDaoDatabase::~CDaoDatabase() { Close(); }

void CDaoDatabase::Open(const char* lpszName, BOOL, BOOL bReadOnly, const char*) {
    Close();
    const std::string path = lpszName ? lpszName : "";
    if (path.empty()) throw CDaoException(3024, "Could not find file ''.");
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file fails with SQLITE_CANTOPEN and is not created.
    // NOMUTEX leaves out the connection's own lock, so two threads must not use one database
    // object at the same time.
    const int flags = (bReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed all
        // the same.
        sqlite3_close(db);
        if (rc == SQLITE_CANTOPEN) throw CDaoException(3024, CString("Could not find file '") + path.c_str() + "'.");
        throw CDaoException(rc, sqlite3_errstr(rc));
    }
    // A lock held elsewhere is retried for up to about 250 ms before the call fails.
    sqlite3_busy_timeout(db, 250);
    sqlite3_extended_result_codes(db, 0);
    // An empty file or one that is not a database is refused here rather
    // than at the first query.
    Stmt st;
    // Opening alone does not read the file; this query makes SQLite read the header and schema.
    // step holds the code of whichever call failed first.
    int step = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st.s, nullptr);
    if (step == SQLITE_OK) step = sqlite3_step(st.s);
    if (step != SQLITE_ROW) {
        // The order counts here: the text is copied while the connection lives, then the statement
        // is finalised, as sqlite3_close refuses a connection with open statements. Clearing st.s
        // keeps the destructor from finalising it twice.
        const CString text = sqlite3_errmsg(db);
        sqlite3_finalize(st.s);
        st.s = nullptr;
        sqlite3_close(db);
        throw CDaoException(step, CString("Unrecognized database format '") + path.c_str() + "': " + text);
    }
    if (sqlite3_column_int(st.s, 0) == 0) {
        sqlite3_finalize(st.s);
        st.s = nullptr;
        sqlite3_close(db);
        throw CDaoException(3343, CString("Unrecognized database format '") + path.c_str() + "'.");
    }
    // Members are set after every check has passed, so a failed Open leaves the object closed.
    db_ = db;
    name_ = path.c_str();
}

sqlite3_stmt* CDaoDatabase::Statement(const std::string& sql) {
    if (!db_) throw CDaoException(3420, "Object invalid or no longer set.");
    // s refers to the slot in the map, so a prepare below fills the cache directly; a text not
    // seen before starts with a null slot.
    sqlite3_stmt*& s = statements_[sql];
    if (s) {
        sqlite3_reset(s);
        // A reset keeps the old bindings, so they are cleared separately; otherwise a parameter
        // left unbound would carry the last row's value.
        sqlite3_clear_bindings(s);
        return s;
    }
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
    if (rc != SQLITE_OK) {
        // Drops the slot made above for a text that did not compile. s dangles from here on and
        // must not be used.
        statements_.erase(sql);
        Throw(db_, rc);
    }
    return s;
}

void CDaoDatabase::Close() {
    if (!db_) return;
    // The cached statements go before the connection, and callers must not keep a pointer from
    // Statement beyond this point.
    for (auto& [sql, s] : statements_) sqlite3_finalize(s);
    statements_.clear();
    if (inTrans_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTrans_ = FALSE;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void CDaoDatabase::Execute(const char* sql) {
    if (!db_) throw CDaoException(3420, "Object invalid or no longer set.");
    Check(db_, sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

void CDaoDatabase::BeginTrans() {
    // IMMEDIATE asks for the write lock now, so a busy file fails here and not at the first
    // change. If it throws, inTrans_ stays FALSE.
    Execute("BEGIN IMMEDIATE");
    inTrans_ = TRUE;
}

void CDaoDatabase::CommitTrans() {
    // When COMMIT fails, inTrans_ stays TRUE, so Rollback or Close can still undo the changes.
    Execute("COMMIT");
    inTrans_ = FALSE;
}

// Does nothing without a transaction and ignores the engine's answer. Open record sets keep their
// rows as they were, so they need a new Open to match the file.
void CDaoDatabase::Rollback() {
    if (db_ && inTrans_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTrans_ = FALSE;
}

void CDaoTableDef::Open(const char* name) {
    Close();
    Stmt st;
    Prepare(db_ ? db_->Handle() : nullptr, "SELECT count(*) FROM pragma_table_info(?1)", st);
    sqlite3_bind_text(st.s, 1, name, -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW) Throw(db_->Handle(), rc);
    const int n = sqlite3_column_int(st.s, 0);
    if (n == 0) throw CDaoException(3265, CString("Item not found in this collection: '") + name + "'.");
    fields_ = static_cast<short>(n);
    open_ = TRUE;
}

void CDaoRecordset::Open(const CDaoQueryDef& query, const std::vector<COleVariant>& parameters) {
    Close();
    sqlite3* db = db_ ? db_->Handle() : nullptr;
    // The row id is column 0, so field i is read from column i + 1. A query for time and comp1
    // ordered by time becomes SELECT rowid, "time", "comp1" ... ORDER BY time, rowid.
    std::string sql = "SELECT rowid";
    fields_.clear();
    for (const char* f : query.fields) {
        sql += std::string(", \"") + f + "\"";
        fields_.emplace_back(f);
    }
    sql += std::string(" FROM \"") + query.table + "\"";
    if (query.condition && *query.condition) sql += std::string(" WHERE ") + query.condition;
    sql += " ORDER BY ";
    // The row id breaks ties, so rows with equal order values come out in the same sequence each
    // time.
    sql += query.order && *query.order ? std::string(query.order) + ", rowid" : std::string("rowid");
    Stmt st;
    Prepare(db, sql, st);
    // This is the highest parameter number in the SQL: a condition using ?1 and ?2 wants 2.
    // Surplus parameters are ignored, missing ones throw.
    const int wanted = sqlite3_bind_parameter_count(st.s);
    for (int i = 0; i < wanted; ++i) {
        if (static_cast<std::size_t>(i) >= parameters.size())
            throw CDaoException(3061, "Too few parameters. Expected " + CString(std::to_string(wanted).c_str()) + ".");
        Bind(db, st.s, i + 1, parameters[static_cast<std::size_t>(i)]);
    }
    for (;;) {
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            // A result cut off by an error is dropped whole; open_ is still FALSE from Close.
            rows_.clear();
            Throw(db, rc);
        }
        Row r;
        r.rowid = sqlite3_column_int64(st.s, 0);
        r.values.reserve(fields_.size());
        for (std::size_t i = 0; i < fields_.size(); ++i) r.values.push_back(Column(st.s, static_cast<int>(i) + 1));
        rows_.push_back(std::move(r));
    }
    table_ = query.table;
    pos_ = 0;
    visited_ = 0;
    editMode_ = 0;
    open_ = TRUE;
}

void CDaoRecordset::Close() {
    rows_.clear();
    fields_.clear();
    open_ = FALSE;
    editMode_ = 0;
    pos_ = 0;
    visited_ = 0;
}

void CDaoRecordset::MoveFirst() {
    if (rows_.empty()) throw CDaoException(3021, "No current record.");
    pos_ = 0;
}

void CDaoRecordset::MoveNext() {
    if (IsEOF()) throw CDaoException(3021, "No current record.");
    ++pos_;
    // pos_ may run one past the last row, but visited_ stops at the last index. With 3 rows,
    // moving from 2 to 3 leaves visited_ at 2 and the record count at 3.
    visited_ = std::max(visited_, std::min(pos_, static_cast<long>(rows_.size()) - 1));
    visited_ = std::max(visited_, 0L);
}

void CDaoRecordset::MovePrev() {
    // Stepping back from the first row is allowed and gives pos_ -1, which is BOF; the next step
    // back throws.
    if (IsBOF()) throw CDaoException(3021, "No current record.");
    --pos_;
}

void CDaoRecordset::MoveLast() {
    if (rows_.empty()) throw CDaoException(3021, "No current record.");
    pos_ = static_cast<long>(rows_.size()) - 1;
    visited_ = pos_;
}

// Searches from the first row whatever the current position. NULL descriptions do not match, a
// failed search leaves the position alone, and a query without the Description field throws.
BOOL CDaoRecordset::FindFirst(const char* description) {
    const int f = FieldIndex("Description");
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const COleVariant& v = rows_[i].values[static_cast<std::size_t>(f)];
        if (v.vt == VT_BSTR && EqualNoCase(v.bstrVal, description ? description : "")) {
            pos_ = static_cast<long>(i);
            visited_ = std::max(visited_, pos_);
            return TRUE;
        }
    }
    return FALSE;
}

int CDaoRecordset::FieldIndex(const char* name) const {
    // Field names must match the query's spelling exactly, including case.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == name) return static_cast<int>(i);
    throw CDaoException(3265, CString("Item not found in this collection: '") + name + "'.");
}

const CDaoRecordset::Row& CDaoRecordset::Current() const {
    if (!open_ || pos_ < 0 || pos_ >= static_cast<long>(rows_.size())) throw CDaoException(3021, "No current record.");
    return rows_[static_cast<std::size_t>(pos_)];
}

COleVariant CDaoRecordset::GetFieldValue(const char* name) const {
    const int f = FieldIndex(name);
    // Between AddNew or Edit and Update, reads see the pending values, not the stored row.
    if (editMode_) return edit_.values[static_cast<std::size_t>(f)];
    return Current().values[static_cast<std::size_t>(f)];
}

void CDaoRecordset::SetFieldValue(const char* name, const COleVariant& value) {
    if (!editMode_) throw CDaoException(3020, "Update or CancelUpdate without AddNew or Edit.");
    edit_.values[static_cast<std::size_t>(FieldIndex(name))] = value;
}

void CDaoRecordset::AddNew() {
    if (!open_) throw CDaoException(3420, "Object invalid or no longer set.");
    edit_ = Row{};
    // Fields not set before Update are written as NULL, which lets SQLite number an INTEGER
    // PRIMARY KEY. The position does not move.
    edit_.values.assign(fields_.size(), COleVariant::Null());
    editMode_ = 1;
}

void CDaoRecordset::Edit() {
    // The copy carries the row id that Update puts in its WHERE clause. Current throws before the
    // mode changes if there is no row.
    edit_ = Current();
    editMode_ = 2;
}

void CDaoRecordset::Update() {
    if (!editMode_) throw CDaoException(3020, "Update or CancelUpdate without AddNew or Edit.");
    sqlite3* db = db_ ? db_->Handle() : nullptr;
    std::string sql;
    if (editMode_ == 1) {
        std::string names, marks;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            names += (i ? ", \"" : "\"") + fields_[i] + "\"";
            marks += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        sql = "INSERT INTO \"" + table_ + "\" (" + names + ") VALUES (" + marks + ")";
    } else {
        std::string sets;
        for (std::size_t i = 0; i < fields_.size(); ++i)
            sets += (i ? ", \"" : "\"") + fields_[i] + "\" = ?" + std::to_string(i + 1);
        // The row id takes the number after the fields: with three fields they are ?1 to ?3 and
        // the row id is ?4. The text depends on table and fields alone, so each later update of
        // this query reuses one cached statement.
        sql = "UPDATE \"" + table_ + "\" SET " + sets + " WHERE rowid = ?" + std::to_string(fields_.size() + 1);
    }
    if (!db) throw CDaoException(3420, "Object invalid or no longer set.");
    sqlite3_stmt* st = db_->Statement(sql);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // The row id's own field ("ID") is the database's to give.
        const COleVariant& v = edit_.values[i];
        Bind(db, st, static_cast<int>(i) + 1, v);
    }
    if (editMode_ == 2) Check(db, sqlite3_bind_int64(st, static_cast<int>(fields_.size()) + 1, edit_.rowid));
    const int rc = sqlite3_step(st);
    // Reset before the check, so that a failed write does not leave the cached statement active.
    // The edit mode also survives a failure, so the caller may retry or cancel.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) Throw(db, rc);
    if (editMode_ == 1) {
        // The new row id is kept so that a later Edit or Delete of this row finds it in the file.
        edit_.rowid = sqlite3_last_insert_rowid(db);
        rows_.push_back(edit_);
    } else {
        // The file row is picked by edit_.rowid but the copy by pos_, so the position must not
        // move between Edit and Update.
        rows_[static_cast<std::size_t>(pos_)] = edit_;
    }
    editMode_ = 0;
}

void CDaoRecordset::Delete() {
    // r points into rows_ and is valid until the erase below, so the row id is bound first.
    const Row& r = Current();
    sqlite3* db = db_->Handle();
    if (!db) throw CDaoException(3420, "Object invalid or no longer set.");
    sqlite3_stmt* st = db_->Statement("DELETE FROM \"" + table_ + "\" WHERE rowid = ?1");
    Check(db, sqlite3_bind_int64(st, 1, r.rowid));
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) Throw(db, rc);
    // With three rows and pos_ 0, two rows remain and pos_ becomes -1; MoveNext then gives 0, the
    // former second row.
    rows_.erase(rows_.begin() + pos_);
    // The deleted row stays current in name: MoveNext reaches the one that
    // followed it.
    --pos_;
}

CString CDaoRecordset::GetFieldName(int i) const {
    return i >= 0 && i < GetFieldCount() ? CString(fields_[static_cast<std::size_t>(i)].c_str()) : CString();
}

long CDaoRecordset::GetRowId() const { return static_cast<long>(Current().rowid); }

} // namespace mfc
