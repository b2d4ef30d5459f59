/*
 * Creates waveform libraries as SQLite files and reads them through named queries and a movable
 * cursor. A caller picks a query and sets its parameters, then calls UpdateConnection, which looks
 * the name up in a fixed table, opens the database on first use and runs the query. The counting,
 * moving and reading methods then share that one recordset and its position, so some of them move
 * the cursor as a side effect. Database errors are caught here and come back as return values.
 */
#include "apps/taskel1/wavelib/GDaoData.h"

#include "rw/replace.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace taskel1 {

namespace {

using mfc::CDaoQueryDef;

// Built once on first use and never changed. Each entry gives the table, the columns, the filter
// and the sort column, empty for no order. The names are case-sensitive, and the Sorted variants
// leave out waveFormListIndex.
const std::map<std::string, CDaoQueryDef>& Queries() {
    static const std::map<std::string, CDaoQueryDef> q{
        {"DescriptionAndTypeFromType", {"WaveFormList", {"Description", "Type"}, "Type = ?1", ""}},
        {"IDFromDescrAndType", {"WaveFormList", {"ID"}, "Description = ?1 AND Type = ?2", ""}},
        {"timeOneCompAndIndexFromIndex", {"TimeOneComp", {"time", "comp1", "waveFormListIndex"}, "waveFormListIndex = ?1", ""}},
        {"timeOneCompAndIndexFromIndexSorted", {"TimeOneComp", {"time", "comp1"}, "waveFormListIndex = ?1", "time"}},
        {"Time1Time2AmpFAndIndexFromIndex",
         {"Time1Time2AmpF", {"time1", "time2", "amplitudeFactor", "waveFormListIndex"}, "waveFormListIndex = ?1", ""}},
        {"time1Time2AmpFAndIndexFromIndexSorted",
         {"Time1Time2AmpF", {"time1", "time2", "amplitudeFactor"}, "waveFormListIndex = ?1", "time1"}},
        {"time1Time2AndIndexFromIndexSorted", {"Time1Time2AmpF", {"time1", "time2"}, "waveFormListIndex = ?1", "time1"}},
        {"AllFreqDomainFromIndex", {"FreqDomain", {"freq", "txAngle", "waveFormListIndex"}, "waveFormListIndex = ?1", ""}},
        {"AllFreqDomainFromIndexSorted", {"FreqDomain", {"freq", "txAngle"}, "waveFormListIndex = ?1", "freq"}},
        {"RealAmpAndIndexFromIndex", {"RealAmp", {"realAmp", "waveFormListIndex"}, "waveFormListIndex = ?1", ""}},
        {"NominalAmpAndIndexFromIndex", {"NominalAmp", {"nominalAmp", "waveFormListIndex"}, "waveFormListIndex = ?1", ""}},
    };
    return q;
}

// NOCASE makes a search for "current" find "Current". AUTOINCREMENT never hands out a deleted ID
// again, so rows left in a data table under an old waveFormListIndex cannot attach themselves to a
// new waveform.
constexpr const char* kSchema =
    "CREATE TABLE WaveFormList(ID INTEGER PRIMARY KEY AUTOINCREMENT, Description TEXT COLLATE NOCASE, Type INTEGER);"
    "CREATE TABLE TimeOneComp(time REAL, comp1 REAL, waveFormListIndex INTEGER);"
    "CREATE TABLE Time1Time2AmpF(time1 REAL, time2 REAL, amplitudeFactor REAL, waveFormListIndex INTEGER);"
    "CREATE TABLE FreqDomain(ID INTEGER PRIMARY KEY AUTOINCREMENT, freq REAL, txAngle REAL, waveFormListIndex INTEGER);"
    "CREATE TABLE RealAmp(realAmp REAL, waveFormListIndex INTEGER);"
    "CREATE TABLE NominalAmp(nominalAmp REAL, waveFormListIndex INTEGER);"
    "CREATE INDEX WaveFormListByType ON WaveFormList(Type, Description);"
    "CREATE INDEX TimeOneCompByIndex ON TimeOneComp(waveFormListIndex);"
    "CREATE INDEX Time1Time2AmpFByIndex ON Time1Time2AmpF(waveFormListIndex);"
    "CREATE INDEX FreqDomainByIndex ON FreqDomain(waveFormListIndex);"
    "CREATE INDEX RealAmpByIndex ON RealAmp(waveFormListIndex);"
    "CREATE INDEX NominalAmpByIndex ON NominalAmp(waveFormListIndex);";

} // namespace

// The pointer leads into the static table and stays valid while the program runs; null means the
// name is unknown.
const CDaoQueryDef* FindWaveformQuery(const std::string& name) {
    const auto it = Queries().find(name);
    return it == Queries().end() ? nullptr : &it->second;
}

// The library is built in a temporary file that takes the place of path only once it is complete,
// so a failure midway leaves no half-made library there.
bool CreateWaveformLibrary(const std::string& path, std::string* error) {
    const std::string temp = kst::MakeTempBeside(path);
    if (temp.empty()) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    sqlite3* db = nullptr;
    // No create flag is needed: the temporary file already exists, and SQLite takes an empty file
    // as an empty database.
    bool ok = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        char* message = nullptr;
        // The chain stops at the first failure, and the transaction makes the tables and indexes
        // appear together or not at all.
        ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
             sqlite3_exec(db, kSchema, nullptr, nullptr, &message) == SQLITE_OK &&
             sqlite3_exec(db, "COMMIT", nullptr, nullptr, &message) == SQLITE_OK;
        // A failed BEGIN leaves message null, so the text then comes from the connection. It is
        // copied before the message is freed and the connection closed.
        if (!ok && error) *error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
    } else if (error) {
        *error = sqlite3_errmsg(db);
    }
    // The close comes first in the expression so that it runs after a failure too; SQLite needs it
    // even when the open failed.
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    return kst::FinishReplace(temp, path, ok) && ok;
}

} // namespace taskel1

using namespace mfc;

// Only the path is kept; the database is opened by the first UpdateConnection.
CGDaoData::CGDaoData(const CString& databasePath, const CString&, int) : path_(databasePath) {}

CGDaoData::~CGDaoData() = default;

// Index 0 fills ?1 and index 1 fills ?2; any other index is ignored. A new value takes effect at
// the next UpdateConnection.
void CGDaoData::SetQueryParameter(int index, const COleVariant& value) {
    if (index == 0 || index == 1) params_[static_cast<std::size_t>(index)] = value;
}

int CGDaoData::UpdateConnection(int, int) {
    ok_ = false;
    try {
        const CDaoQueryDef* q = taskel1::FindWaveformQuery(query_.str());
        // Thrown inside the try block, so an unknown query name takes the same path as a database
        // error: error text set, result 0.
        if (!q) throw CDaoException(3265, "Item not found in this collection: '" + query_ + "'.");
        if (!db_ || !db_->IsOpen()) {
            db_ = std::make_unique<CDaoDatabase>();
            db_->Open(path_);
        }
        if (!set_) set_ = std::make_unique<CDaoRecordset>(db_.get());
        // Both parameters are passed even to queries that use only ?1.
        set_->Open(*q, {params_[0], params_[1]});
        ok_ = true;
        // A fresh result: the statistics are computed again on first use.
        ClearStatistics();
        Validate();
        return 1;
    } catch (const CDaoException& e) {
        error_ = e.m_pErrorInfo->m_strDescription;
        // Closing the recordset keeps rows of the previous query from being read as the result of
        // the failed one.
        if (set_) set_->Close();
        ClearStatistics();
        Invalidate();
        return 0;
    }
}

int CGDaoData::GetRecordCount() {
    CDaoRecordset* rs = GetRecordset();
    // Being at the end and at the beginning at once means there are no records, and moving to the
    // last one is avoided.
    if (!rs || (rs->IsEOF() && rs->IsBOF())) return 0;
    try {
        // A DAO recordset counts the records visited so far, so the last one has to be reached
        // first. The cursor ends on the first record, wherever it was before.
        rs->MoveLast();
        const int n = static_cast<int>(rs->GetRecordCount());
        rs->MoveFirst();
        return n;
    } catch (const CDaoException&) {
        return 0;
    }
}

int CGDaoData::GetFieldCount() { return GetRecordset() ? GetRecordset()->GetFieldCount() : 0; }

CString CGDaoData::GetFieldName(int field) { return GetRecordset() ? GetRecordset()->GetFieldName(field) : CString(); }

// The comparison is exact, and -1 means no such field or no recordset.
int CGDaoData::GetFieldIndex(const CString& name) {
    for (int i = 0; i < GetFieldCount(); ++i)
        if (GetFieldName(i) == name) return i;
    return -1;
}

// This counts the records, so it also puts the cursor back on the first one; inside a reading
// loop, IsEOF is the test to use.
BOOL CGDaoData::IsEmpty() { return GetRecordCount() == 0; }

// The move methods swallow database errors and do nothing without a recordset; callers learn where
// they are from IsEOF and IsBOF.
void CGDaoData::MoveFirst() {
    try {
        if (GetRecordset()) GetRecordset()->MoveFirst();
    } catch (const CDaoException&) {
    }
}
void CGDaoData::MoveNext() {
    try {
        if (GetRecordset()) GetRecordset()->MoveNext();
    } catch (const CDaoException&) {
    }
}
void CGDaoData::MovePrev() {
    try {
        if (GetRecordset()) GetRecordset()->MovePrev();
    } catch (const CDaoException&) {
    }
}
void CGDaoData::MoveLast() {
    try {
        if (GetRecordset()) GetRecordset()->MoveLast();
    } catch (const CDaoException&) {
    }
}
// Without a recordset both ends report TRUE, so a loop that runs until IsEOF stops at once.
BOOL CGDaoData::IsEOF() { return GetRecordset() ? GetRecordset()->IsEOF() : TRUE; }
BOOL CGDaoData::IsBOF() { return GetRecordset() ? GetRecordset()->IsBOF() : TRUE; }

// A negative record keeps the current position. Otherwise the walk starts at the first record, so
// MoveTo(2) makes two steps, and it stops at the end if there are fewer records.
void CGDaoData::MoveTo(int record) {
    if (record < 0) return;
    MoveFirst();
    for (int i = 0; i < record && !IsEOF(); ++i) MoveNext();
}

// The cursor stays on the record that was read. An error or a missing recordset gives an empty
// variant.
COleVariant CGDaoData::GetFieldValue(const CString& name, int record) {
    try {
        MoveTo(record);
        return GetRecordset() ? GetRecordset()->GetFieldValue(name) : COleVariant();
    } catch (const CDaoException&) {
        return {};
    }
}

// The number is turned into a name first; an empty name gives an empty variant and leaves the
// cursor alone.
COleVariant CGDaoData::GetFieldValue(int field, int record) {
    const CString name = GetFieldName(field);
    return name.IsEmpty() ? COleVariant() : GetFieldValue(name, record);
}

// Only VT_EMPTY counts as no value, so a VT_NULL variant would still return TRUE.
BOOL CGDaoData::GetFieldValue(COleVariant& value, const CString& name, int record) {
    value = GetFieldValue(name, record);
    return value.vt != VT_EMPTY;
}

BOOL CGDaoData::GetFieldValue(COleVariant& value, int field, int record) {
    value = GetFieldValue(field, record);
    return value.vt != VT_EMPTY;
}
