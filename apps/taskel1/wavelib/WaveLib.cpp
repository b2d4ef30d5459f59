/*
 * Keeps a DAO library of waveforms: lists them for one domain, loads and saves their sample and
 * window grids, copies them to and from a descriptor and lays them out as chart columns.
 * PrepareDomain comes first, since it picks the time or frequency domain, makes the data sets and
 * fills the name list. Work then hangs on the selection: GetSelectedWaveformId turns the selected
 * name into a database ID, and the sample, window and amplitude queries take that ID as their
 * parameter. The methods share the data sets, and a set keeps its last query and parameters, so
 * each method sets its own before running. Saving replaces: old rows are deleted, then new ones
 * added.
 */
#include "apps/taskel1/wavelib/WaveLib.h"

#include "mfc/msgbox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

using namespace mfc;

namespace taskel1 {

namespace {

constexpr const char* kCouldNotUpdate = "Could not update connection";
constexpr const char* kBlankName = "Error:  can't save as a blank name";

// Orders names by their lower-case bytes and returns -1, 0 or 1. When one name is the start of the
// other the shorter comes first, so "Ramp" sorts before "ramp 2"; FindPrefix depends on that
// order.
int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // tolower is defined only for EOF and unsigned char values, so a char that may be negative
        // is cast first.
        const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A value that is not a string reads as empty text.
std::string Text(const COleVariant& v) { return v.vt == VT_BSTR ? v.bstrVal.str() : std::string(); }

// Grid cells carry five decimals: 0.1234567 is shown as 0.12346, and saving that grid stores the
// rounded number.
std::string Format5(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5f", v);
    return buf;
}

// A transaction on the set's database, begun unless one is open already;
// rolled back unless committed.
class Transaction {
public:
    // The database pointer is read once, here. With no database, or a closed one, the object does
    // nothing. Inside a transaction that is already open it stays passive too, so
    // DeleteQueryRecords called from a save joins the save's transaction and its own Commit ends
    // nothing.
    explicit Transaction(CGDaoData& set) : db_(set.GetDatabase()) {
        if (db_ && db_->IsOpen() && !db_->InTransaction()) {
            db_->BeginTrans();
            own_ = true;
        }
    }
    ~Transaction() {
        if (own_) db_->Rollback();
    }
    void Commit() {
        // own_ is cleared only after CommitTrans returns, so a commit that throws still ends in
        // the destructor's rollback.
        if (own_) db_->CommitTrans();
        own_ = false;
    }

private:
    CDaoDatabase* db_;
    bool own_ = false;
};

// The two-step insert: an empty record, then the last record completed.
void AddRecord(CDaoRecordset& rs, const std::vector<const char*>& fields, const std::vector<COleVariant>& values) {
    // The two lists run in parallel, so values needs at least as many entries as fields. The steps
    // depend on MoveLast landing on the record just added; Edit then opens it and the second
    // Update writes the field values.
    rs.AddNew();
    rs.Update();
    rs.MoveLast();
    rs.Edit();
    for (std::size_t i = 0; i < fields.size(); ++i) rs.SetFieldValue(fields[i], values[i]);
    rs.Update();
}

// BOF and EOF hold together only when the set has no records. Callers test this before moving,
// because MoveFirst and MoveLast throw on an empty DAO record set.
bool EmptyResult(CDaoRecordset& rs) { return rs.IsBOF() && rs.IsEOF(); }

} // namespace

// Reads a cell with the "C" locale, so "1.5" means one and a half whatever the user's locale is.
// Text with no leading number gives 0, "12abc" gives 12, and results that are not finite, as from
// "nan" or "1e999", become 0. The locale object is made once and kept for the life of the program.
double GridNumber(const std::string& text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const double v = strtod_l(text.c_str(), nullptr, c);
    return std::isfinite(v) ? v : 0.0;
}

// Types other than these four, including null and text, count as 0, so callers can't tell a
// missing number from a stored zero.
double FieldNumber(const COleVariant& v) {
    switch (v.vt) {
    case VT_I4: return v.lVal;
    case VT_R8: return v.dblVal;
    case VT_I2: return v.iVal;
    case VT_R4: return v.fltVal;
    default: return 0.0;
    }
}

// ------------------------------------------------------------ chart data

void ChartData::SetSize(int r, int c) {
    // Negative sizes are taken as 0.
    r = std::max(r, 0);
    c = std::max(c, 0);
    std::vector<double> v(static_cast<std::size_t>(r * c), 0.0);
    std::vector<char> n(static_cast<std::size_t>(r * c), 0);
    // Cells that lie in both sizes are copied while rows and cols still hold the old size, because
    // At and Index address the old layout. Growing from 2 to 4 columns puts cell (2,1) at offset
    // (2-1)*4+1-1 = 4 of the new array. Cells that are new start as 0 and not null.
    for (int i = 1; i <= std::min(r, rows); ++i)
        for (int j = 1; j <= std::min(c, cols); ++j) {
            v[static_cast<std::size_t>((i - 1) * c + j - 1)] = At(i, j);
            n[static_cast<std::size_t>((i - 1) * c + j - 1)] = null[Index(i, j)];
        }
    rows = r;
    cols = c;
    value = std::move(v);
    null = std::move(n);
    // Series are keyed by column, so the settings of columns past the new width go as well.
    // Settings for a column must therefore be made after the SetSize that creates it.
    std::erase_if(series, [&](const auto& s) { return s.first > cols; });
}

// Rows and columns count from 1, and a cell outside the chart is ignored. Storing a value also
// lifts the cell's null mark.
void ChartData::Set(int row, int col, double v) {
    if (row < 1 || row > rows || col < 1 || col > cols) return;
    value[Index(row, col)] = v;
    null[Index(row, col)] = 0;
}

// Only the mark changes; the number stays in value, so readers must ask IsNull before they use At.
void ChartData::SetNull(int row, int col) {
    if (row < 1 || row > rows || col < 1 || col > cols) return;
    null[Index(row, col)] = 1;
}

// Finds the column's series or appends one with default settings. As a later call may append,
// finish with one returned reference before asking for another column.
ChartData::Series& ChartData::SeriesAt(int col) {
    for (auto& s : series)
        if (s.first == col) return s.second;
    series.emplace_back(col, Series{});
    return series.back().second;
}

const ChartData::Series* ChartData::FindSeries(int col) const {
    for (const auto& s : series)
        if (s.first == col) return &s.second;
    return nullptr;
}

// --------------------------------------------------------------- library

WaveformLibrary::WaveformLibrary(std::string databasePath) : path_(std::move(databasePath)) {}

WaveformLibrary::~WaveformLibrary() = default;

// Takes the field count of the FreqDomain table as the sign of the library's version: four or more
// pass, fewer bring up the message and false. An engine error is shown but returns true, so false
// means only that the table was read and found too short. It opens a database object of its own
// and leaves the data sets untouched.
bool WaveformLibrary::CheckDatabaseVersion() {
    try {
        CDaoDatabase db;
        db.Open(path_.c_str(), FALSE, FALSE, "");
        CDaoTableDef def(&db);
        def.Open("FreqDomain");
        const int n = def.GetFieldCount();
        def.Close();
        db.Close();
        if (n >= 4) return true;
        AfxMessageBox("Old version of Orvath97.mdb Database is being used");
        return false;
    } catch (const CDaoException& e) {
        AfxMessageBox(e.m_pErrorInfo->m_strDescription);
        return true;
    }
}

void WaveformLibrary::PrepareDomain(bool frequencyDomain) {
    m_nDomainType = frequencyDomain ? kFreqDomainType : kTimeDomainType;
    // The sets are made only while missing, so a later call for the other domain reuses them and
    // changes just the domain type and the list.
    for (Set* s : {&m_pSampleSet, &m_pWindowSet, &m_pRealAmpSet, &m_pNominalAmpSet, &m_pListSet})
        if (!*s) {
            *s = std::make_unique<CGDaoData>(CString(path_.c_str()), CString(), 1);
            (*s)->SetDataAccessMode(1);
        }
    m_pListSet->SetQueryName("DescriptionAndTypeFromType");
    m_pListSet->SetQueryParameter(0, COleVariant(LONG{m_nDomainType}));
    FillWaveformList();
}

// Gives the set its query and parameters and runs it. An empty p1 leaves parameter 1 at its
// previous value. On false the set has no result and GetRecordset returns null, so callers must
// check before they dereference it.
bool WaveformLibrary::Run(CGDaoData& set, const char* query, const COleVariant& p0, const COleVariant& p1) {
    set.SetQueryName(query);
    set.SetQueryParameter(0, p0);
    if (p1.vt != VT_EMPTY) set.SetQueryParameter(1, p1);
    return set.UpdateConnection(0, 1) != 0;
}

void WaveformLibrary::FillWaveformList() {
    // Names and selection are cleared before the query runs, so a failure leaves an empty list
    // with nothing selected. Callers that need a selection afterwards must make it again, as
    // AddWaveform does.
    names_.clear();
    selected_ = -1;
    if (!m_pListSet) return;
    if (!Run(*m_pListSet, "DescriptionAndTypeFromType", COleVariant(LONG{m_nDomainType}))) return;
    CDaoRecordset& rs = *m_pListSet->GetRecordset();
    if (!EmptyResult(rs))
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) names_.push_back(Text(rs.GetFieldValue("Description")));
    // The list box sorts its entries without regard to case.
    std::stable_sort(names_.begin(), names_.end(),
                     [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
}

std::string WaveformLibrary::SelectedName() const {
    return selected_ >= 0 ? names_[static_cast<std::size_t>(selected_)] : std::string();
}

// Ignores case, so "ramp" finds "Ramp"; -1 means there is no such name.
int WaveformLibrary::FindName(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (CompareNoCase(names_[i], name) == 0) return static_cast<int>(i);
    return -1;
}

// Returns the first name that begins with the text. As names_ is sorted, an exact match comes
// before longer ones: "Ramp" is met before "Ramp 2". An empty text matches the first entry.
int WaveformLibrary::FindPrefix(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i].size() >= name.size() && CompareNoCase(names_[i].substr(0, name.size()), name) == 0)
            return static_cast<int>(i);
    return -1;
}

// Looks up the selected name and the domain type in the database and returns the ID, or -1 when
// nothing is selected, the query fails, no record matches or the field is not a long. It runs on
// the list set, so record sets taken from that set earlier must not be used after the call.
std::int32_t WaveformLibrary::GetSelectedWaveformId() {
    if (selected_ < 0 || !m_pListSet) return -1;
    CGDaoData& set = *m_pListSet;
    if (!Run(set, "IDFromDescrAndType", COleVariant(SelectedName().c_str()), COleVariant(LONG{m_nDomainType})))
        return -1;
    CDaoRecordset& rs = *set.GetRecordset();
    if (EmptyResult(rs)) return -1;
    rs.MoveFirst();
    const COleVariant id = rs.GetFieldValue("ID");
    // The list query runs again: the list set keeps its own query.
    set.SetQueryName("DescriptionAndTypeFromType");
    // Only the query's name and first parameter are put back; the query is not run, so the set's
    // result is still that of the ID lookup.
    set.SetQueryParameter(0, COleVariant(LONG{m_nDomainType}));
    return id.vt == VT_I4 ? id.lVal : -1;
}

// Deletes whatever the set's present query returns, so the caller must set the name and parameters
// first. False means the query or a deletion failed and the message was already shown; an empty
// result is a success.
bool WaveformLibrary::DeleteQueryRecords(CGDaoData& set) {
    if (set.UpdateConnection(0, 1) == 0) {
        AfxMessageBox(kCouldNotUpdate);
        return false;
    }
    try {
        Transaction t(set);
        CDaoRecordset& rs = *set.GetRecordset();
        // After Delete the record stays current though it is gone, and MoveNext must step off it
        // before the next Delete.
        if (!EmptyResult(rs))
            for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) rs.Delete();
        t.Commit();
        return true;
    } catch (const CDaoException& e) {
        AfxMessageBox(e.m_pErrorInfo->m_strDescription);
        return false;
    }
}

// Adds a name under the current domain type unless the fresh list query already has it. existsText
// is the message for that case, and null keeps it silent. names_ is not touched, so callers refill
// the list afterwards. The list set must exist.
bool WaveformLibrary::AddListEntry(const std::string& name, const char* existsText) {
    if (!Run(*m_pListSet, "DescriptionAndTypeFromType", COleVariant(LONG{m_nDomainType}))) return false;
    CDaoRecordset& rs = *m_pListSet->GetRecordset();
    if (rs.FindFirst(name.c_str())) {
        if (existsText) AfxMessageBox(existsText);
        return false;
    }
    try {
        AddRecord(rs, {"Description", "Type"}, {COleVariant(name.c_str()), COleVariant(LONG{m_nDomainType})});
        return true;
    } catch (const CDaoException& e) {
        AfxMessageBox(e.m_pErrorInfo->m_strDescription);
        return false;
    }
}

// Takes a slot's amplitudes into the members and, for a waveform without a library name, stores
// its data under the name "Current", replacing the earlier entry of that name. Amplitude units
// come over in the time domain only.
void WaveformLibrary::StoreCurrentWaveform(const DescriptorData& d, int slot, const std::string& geometryName) {
    if (slot < 0 || slot >= kSlots) return;
    const auto k = static_cast<std::size_t>(slot);
    const bool freq = FrequencyDomain();
    if (!freq && d.pTime) {
        m_strAmpUnits = d.pTime->amplitudeUnits[k];
        m_dRealAmp = d.pTime->realAmplitude[k];
        m_dNominalAmp = d.pTime->nominalAmplitude[k];
    } else if (freq && d.pFreq) {
        m_dRealAmp = d.pFreq->realAmplitude[k];
        m_dNominalAmp = d.pFreq->nominalAmplitude[k];
    }
    if (!HasDataSets()) return;
    // A geometry that names a library waveform needs no copy; only the name is noted and the
    // database is left alone.
    if (!geometryName.empty() && geometryName != "Current") {
        m_strSelectedName = geometryName;
        return;
    }
    const COleVariant type(LONG{m_nDomainType});
    m_pListSet->SetQueryName("IDFromDescrAndType");
    m_pListSet->SetQueryParameter(0, COleVariant("Current"));
    m_pListSet->SetQueryParameter(1, type);
    // The old entry is deleted before the list is queried again, so finding "Current" afterwards
    // means the deletion did not take effect, and the method stops there.
    DeleteQueryRecords(*m_pListSet);
    if (Run(*m_pListSet, "DescriptionAndTypeFromType", type)) {
        CDaoRecordset& rs = *m_pListSet->GetRecordset();
        if (rs.FindFirst("Current")) {
            AfxMessageBox("Current already exists");
            m_strSelectedName.clear();
            FillWaveformList();
            return;
        }
        AddListEntry("Current", nullptr);
    }
    FillWaveformList();
    // The new entry's ID is read back by query because AddListEntry returns only success or
    // failure. The sample and window rows need it as their link to the entry.
    std::int32_t id = -1;
    if (Run(*m_pListSet, "IDFromDescrAndType", COleVariant("Current"), type)) {
        CDaoRecordset& rs = *m_pListSet->GetRecordset();
        if (!EmptyResult(rs)) {
            rs.MoveFirst();
            const COleVariant v = rs.GetFieldValue("ID");
            if (v.vt == VT_I4) id = v.lVal;
        }
    }
    if (id >= 0) {
        const COleVariant idv(LONG{id});
        // Replaces the rows of one query in one set. The last item of each row is a placeholder:
        // {time, current, 0} has the same length as its three field names, and the 0 is
        // overwritten with the ID. A failed deletion returns early and the Transaction's
        // destructor undoes what it began.
        auto store = [&](CGDaoData& set, const char* query, const std::vector<const char*>& fields,
                         const std::vector<std::vector<double>>& rows) {
            set.SetQueryName(query);
            set.SetQueryParameter(0, idv);
            try {
                Transaction t(set);
                if (!DeleteQueryRecords(set)) return;
                // The query runs again after the deletion, so records are added to a fresh result
                // without the deleted ones.
                if (set.UpdateConnection(0, 1)) {
                    CDaoRecordset& rs = *set.GetRecordset();
                    std::vector<COleVariant> values(fields.size());
                    for (const auto& r : rows) {
                        for (std::size_t i = 0; i < r.size(); ++i) values[i] = COleVariant(r[i]);
                        values.back() = idv;
                        AddRecord(rs, fields, values);
                    }
                }
                t.Commit();
                set.UpdateConnection(0, 1);
            } catch (const CDaoException& e) {
                AfxMessageBox(e.m_pErrorInfo->m_strDescription);
            }
        };
        if (!freq && d.pTime) {
            std::vector<std::vector<double>> pts, wins;
            for (const auto& p : d.pTime->waveform[k]) pts.push_back({p.time, p.current, 0});
            for (const auto& w : d.pTime->windows[k]) wins.push_back({w.start, w.end, w.weight, 0});
            store(*m_pSampleSet, "timeOneCompAndIndexFromIndex", {"time", "comp1", "waveFormListIndex"}, pts);
            store(*m_pWindowSet, "Time1Time2AmpFAndIndexFromIndex",
                  {"time1", "time2", "amplitudeFactor", "waveFormListIndex"}, wins);
        } else if (freq && d.pFreq) {
            std::vector<std::vector<double>> fs;
            for (const auto& f : d.pFreq->frequencies[k]) fs.push_back({f.frequency, f.txAngle, 0});
            store(*m_pSampleSet, "AllFreqDomainFromIndex", {"freq", "txAngle", "waveFormListIndex"}, fs);
        }
    }
    m_strSelectedName = "Current";
}

// Turns a query's records into rows of text and appends one blank row for typing a new entry, so
// three records give four rows. That blank row is there even when the query fails or finds
// nothing, and SaveGridToDatabase relies on it by leaving out the last row.
GridRows WaveformLibrary::FillGridFromQuery(const char* query, std::int32_t id, const std::vector<const char*>& fields,
                                             CGDaoData& set) {
    GridRows rows;
    if (!Run(set, query, COleVariant(LONG{id}))) {
        AfxMessageBox(kCouldNotUpdate);
    } else {
        CDaoRecordset& rs = *set.GetRecordset();
        if (!EmptyResult(rs))
            for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
                std::vector<std::string> row;
                for (const char* f : fields) row.push_back(Format5(FieldNumber(rs.GetFieldValue(f))));
                rows.push_back(std::move(row));
            }
    }
    rows.emplace_back(fields.size());
    return rows;
}

// Each domain has its own query and fields, but both load through the sample set.
GridRows WaveformLibrary::LoadWaveformGrid() {
    if (!HasDataSets()) return {};
    const std::int32_t id = GetSelectedWaveformId();
    return FrequencyDomain() ? FillGridFromQuery("AllFreqDomainFromIndexSorted", id, {"freq", "txAngle"}, *m_pSampleSet)
                             : FillGridFromQuery("timeOneCompAndIndexFromIndexSorted", id, {"time", "comp1"}, *m_pSampleSet);
}

GridRows WaveformLibrary::LoadWindowGrid() {
    if (!HasDataSets()) return {};
    return FillGridFromQuery("time1Time2AmpFAndIndexFromIndexSorted", GetSelectedWaveformId(),
                             {"time1", "time2", "amplitudeFactor"}, *m_pWindowSet);
}

void WaveformLibrary::SaveGridToDatabase(const char* query, const std::vector<const char*>& fields, CGDaoData& set,
                                         const GridRows& grid) {
    // The ID lookup uses the list set, so it does not disturb the query set on the next lines.
    // With no ID nothing is deleted or written.
    const std::int32_t id = GetSelectedWaveformId();
    if (id == -1) return;
    const COleVariant idv(LONG{id});
    set.SetQueryName(query);
    set.SetQueryParameter(0, idv);
    try {
        // The old rows go and the new ones come in one transaction: a
        // failure part-way leaves the waveform as it was.
        Transaction t(set);
        if (!DeleteQueryRecords(set)) return;
        if (set.UpdateConnection(0, 1)) {
            CDaoRecordset& rs = *set.GetRecordset();
            std::vector<const char*> names = fields;
            names.push_back("waveFormListIndex");
            std::vector<COleVariant> values(names.size());
            // The last row is the blank entry row and is not stored: a grid of four rows writes
            // three records. An empty grid writes none, which DeleteSelected uses to clear a
            // waveform's data.
            const std::size_t n = grid.empty() ? 0 : grid.size() - 1;
            for (std::size_t r = 0; r < n; ++r) {
                // A short row is filled up with zeros, and cells that are not numbers become 0
                // through GridNumber.
                for (std::size_t i = 0; i < fields.size(); ++i)
                    values[i] = COleVariant(i < grid[r].size() ? GridNumber(grid[r][i]) : 0.0);
                values.back() = idv;
                AddRecord(rs, names, values);
            }
        }
        t.Commit();
        // After the commit the query runs once more, so the set's result holds the rows just
        // stored.
        set.UpdateConnection(0, 1);
    } catch (const CDaoException& e) {
        // The Transaction is destroyed while the exception unwinds, so its rollback is done before
        // the message box opens.
        AfxMessageBox(e.m_pErrorInfo->m_strDescription);
    }
}

void WaveformLibrary::SaveWaveformGrid(const GridRows& grid) {
    if (!HasDataSets()) return;
    if (FrequencyDomain())
        SaveGridToDatabase("AllFreqDomainFromIndex", {"freq", "txAngle"}, *m_pSampleSet, grid);
    else
        SaveGridToDatabase("timeOneCompAndIndexFromIndex", {"time", "comp1"}, *m_pSampleSet, grid);
}

void WaveformLibrary::SaveWindowGrid(GridRows& grid) {
    if (!HasDataSets()) return;
    // A blank amplitude factor means 1.0. It is written into the caller's grid, the trailing blank
    // row included, so the caller sees the filled cells.
    for (auto& row : grid) {
        if (row.size() < 3) row.resize(3);
        if (row[2].empty()) row[2] = "1.0";
    }
    SaveGridToDatabase("Time1Time2AmpFAndIndexFromIndex", {"time1", "time2", "amplitudeFactor"}, *m_pWindowSet, grid);
}

void WaveformLibrary::SaveGrids(const GridRows& waveform, GridRows& windows) {
    SaveWaveformGrid(waveform);
    SaveWindowGrid(windows);
}

// Keeps one amplitude record per waveform by deleting the old ones for the ID before adding the
// new. The query, field and set must belong together, as the two callers below pair them.
void WaveformLibrary::SaveAmplitude(const char* query, const char* field, CGDaoData& set, double value) {
    const std::int32_t id = GetSelectedWaveformId();
    if (id == -1) return;
    const COleVariant idv(LONG{id});
    set.SetQueryName(query);
    set.SetQueryParameter(0, idv);
    try {
        Transaction t(set);
        if (!DeleteQueryRecords(set)) return;
        if (set.UpdateConnection(0, 1))
            AddRecord(*set.GetRecordset(), {field, "waveFormListIndex"}, {COleVariant(value), idv});
        t.Commit();
        set.UpdateConnection(0, 1);
    } catch (const CDaoException& e) {
        AfxMessageBox(e.m_pErrorInfo->m_strDescription);
    }
}

void WaveformLibrary::SaveRealAmplitude() {
    if (HasDataSets()) SaveAmplitude("RealAmpAndIndexFromIndex", "realAmp", *m_pRealAmpSet, m_dRealAmp);
}

void WaveformLibrary::SaveNominalAmplitude() {
    if (HasDataSets()) SaveAmplitude("NominalAmpAndIndexFromIndex", "nominalAmp", *m_pNominalAmpSet, m_dNominalAmp);
}

// Checks a name against a fresh query of the database, not names_. False covers a blank name,
// missing data sets and a failed query as well as a duplicate; the failed query and the missing
// sets give no message here.
bool WaveformLibrary::IsNewNameValid(const std::string& name) {
    if (name.empty()) {
        AfxMessageBox(kBlankName);
        return false;
    }
    if (!HasDataSets() || !Run(*m_pListSet, "DescriptionAndTypeFromType", COleVariant(LONG{m_nDomainType})))
        return false;
    if (m_pListSet->GetRecordset()->FindFirst(name.c_str())) {
        AfxMessageBox(("\" " + name + " \", already exists in waveForm Name List").c_str());
        return false;
    }
    return true;
}

bool WaveformLibrary::AddWaveform(const std::string& name, const GridRows& waveform, GridRows& windows) {
    // A blank name must stop here, since FindPrefix would match it to the first entry and the
    // grids would be saved there.
    if (name.empty()) {
        AfxMessageBox(kBlankName);
        return false;
    }
    if (!HasDataSets()) return false;
    AddListEntry(name, ("\" " + name + " \", already exists in waveForm List Box").c_str());
    // The refill brings the new name into the sorted list and clears the selection. The entry must
    // then be selected before SaveGrids, which finds its ID through the selection.
    FillWaveformList();
    selected_ = FindPrefix(name);
    if (selected_ < 0) {
        AfxMessageBox("Unsuccessfull Save As ");
        return false;
    }
    SaveGrids(waveform, windows);
    return true;
}

// Saving under the selected entry's own name overwrites its grids, and as FindName ignores case,
// "ramp" saves into a selected "Ramp" without renaming it. A name not in the list becomes a new
// entry. Without a selection nothing is saved.
bool WaveformLibrary::SaveAs(const std::string& name, const GridRows& waveform, GridRows& windows) {
    if (selected_ < 0) return false;
    const int found = FindName(name);
    if (found == selected_) {
        SaveGrids(waveform, windows);
        return true;
    }
    if (found >= 0) {
        // Another entry's name: storing into the selected entry would leave
        // the named one unchanged without a word.
        AfxMessageBox(("\" " + name + " \", already exists in waveForm Name List").c_str());
        return false;
    }
    return IsNewNameValid(name) && AddWaveform(name, waveform, windows);
}

bool WaveformLibrary::DeleteSelected() {
    if (selected_ < 0 || !HasDataSets()) return false;
    const int at = selected_;
    const std::string name = SelectedName();
    GridRows none;
    // Empty grids remove the sample and window rows. This must come before the list entry is
    // deleted, because the saves look up the ID through that entry.
    SaveGrids(none, none);
    // The ID lookups inside SaveGrids put the list set back to its list query, so the query for
    // the single entry is set only now.
    m_pListSet->SetQueryName("IDFromDescrAndType");
    m_pListSet->SetQueryParameter(0, COleVariant(name.c_str()));
    m_pListSet->SetQueryParameter(1, COleVariant(LONG{m_nDomainType}));
    DeleteQueryRecords(*m_pListSet);
    names_.erase(names_.begin() + at);
    // The selection stays at the same index, which is now the following entry. Deleting index 4 of
    // five leaves four names, so the selection goes to 0; an emptied list gives -1.
    selected_ = names_.empty() ? -1 : (at < static_cast<int>(names_.size()) ? at : 0);
    return true;
}

// Copies the selected waveform and the current amplitudes into one slot of the descriptor. The
// query's result replaces the slot's old points; a query that fails leaves them as they were.
void WaveformLibrary::CopyToDescriptor(DescriptorData& d, int slot, std::string& geometryName) {
    if (slot < 0 || slot >= kSlots) return;
    const auto k = static_cast<std::size_t>(slot);
    const bool freq = FrequencyDomain();
    // With nothing selected the slot keeps its waveform, windows, position
    // tables and name; only the amplitudes are copied.
    const std::int32_t id = HasDataSets() ? GetSelectedWaveformId() : -1;
    const std::string name = SelectedName();
    // Keeps the position tables as long as the slot's windows or frequencies. Slot 0 resizes all
    // tables, but only when combination[0] is set; a later slot has its own, so slot 2 uses
    // tables[1]. Positions that remain are kept and added ones are 0.
    auto resize = [&](PerCombination<std::vector<std::int32_t>>& tables, std::size_t n) {
        if (d.combination[0] && slot == 0)
            for (auto& t : tables) t.resize(n, 0);
        else if (slot >= 1)
            tables[k - 1].resize(n, 0);
    };
    if (!freq && d.pTime) {
        TimeDomainData& t = *d.pTime;
        if (id != -1) {
            if (Run(*m_pSampleSet, "timeOneCompAndIndexFromIndexSorted", COleVariant(LONG{id}))) {
                CDaoRecordset& rs = *m_pSampleSet->GetRecordset();
                t.waveform[k].clear();
                if (!EmptyResult(rs))
                    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
                        t.waveform[k].push_back({FieldNumber(rs.GetFieldValue("time")), FieldNumber(rs.GetFieldValue("comp1")), 0.0});
            }
            if (Run(*m_pWindowSet, "time1Time2AmpFAndIndexFromIndexSorted", COleVariant(LONG{id}))) {
                CDaoRecordset& rs = *m_pWindowSet->GetRecordset();
                t.windows[k].clear();
                if (!EmptyResult(rs))
                    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
                        t.windows[k].push_back({FieldNumber(rs.GetFieldValue("time1")), FieldNumber(rs.GetFieldValue("time2")),
                                                FieldNumber(rs.GetFieldValue("amplitudeFactor"))});
                // The table length follows the windows just read, so this comes after the loop.
                resize(t.channelPos, t.windows[k].size());
                geometryName = name;
                t.waveformName[k] = name;
            }
        }
        t.amplitudeUnits[k] = m_strAmpUnits;
        t.realAmplitude[k] = m_dRealAmp;
        t.nominalAmplitude[k] = m_dNominalAmp;
    } else if (freq && d.pFreq) {
        FreqDomainData& f = *d.pFreq;
        if (id != -1 && Run(*m_pSampleSet, "AllFreqDomainFromIndexSorted", COleVariant(LONG{id}))) {
            CDaoRecordset& rs = *m_pSampleSet->GetRecordset();
            f.frequencies[k].clear();
            if (!EmptyResult(rs))
                for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
                    f.frequencies[k].push_back({FieldNumber(rs.GetFieldValue("freq")), FieldNumber(rs.GetFieldValue("txAngle"))});
            resize(f.inPhasePos, f.frequencies[k].size());
            resize(f.quadraturePos, f.frequencies[k].size());
            geometryName = name;
            f.waveformName[k] = name;
        }
        f.realAmplitude[k] = m_dRealAmp;
        f.nominalAmplitude[k] = m_dNominalAmp;
    }
}

// ----------------------------------------------------------------- chart

namespace {

constexpr double kBound = 9999999999.99;
constexpr double kTwoPi = 6.283185307179586;

// Spread between the lowest and highest y value. Columns go in x, y pairs, so only the even ones
// are looked at, and null cells are skipped. Values from -5 to 10 give 15.
double ChartYRange(const ChartData& c) {
    double lo = kBound, hi = -kBound;
    for (int r = 1; r <= c.rows; ++r)
        for (int col = 2; col <= c.cols; col += 2)
            if (!c.IsNull(r, col)) {
                lo = std::min(lo, c.At(r, col));
                hi = std::max(hi, c.At(r, col));
            }
    return std::fabs(hi - lo);
}

} // namespace

// Fills the chart with column pairs of x and y. In the time domain columns 1 and 2 hold the signal
// and 3 and 4 the windows; in the frequency domain each frequency has a pair and the sum, when
// asked for, takes the last one.
void WaveformLibrary::PlotWaveform(ChartData& chart, bool plotIndividual, bool plotSum, const std::string& timeUnits,
                                   int chartWidth, int chartHeight) {
    const std::int32_t id = HasDataSets() ? GetSelectedWaveformId() : -1;
    chart.series.clear();
    // Sets series by the x column of their pair, reading chart.cols, so it runs after the last
    // SetSize. Three frequencies with the sum make 8 columns: n is 6, f1 to f3 go to columns 1, 3
    // and 5, and the sum to 7. With individual curves the legend is shown for up to seven
    // frequencies.
    auto format = [&] {
        chart.plotRight = static_cast<float>(chartWidth) * 11.175f;
        chart.plotBottom = static_cast<float>(chartHeight) * 14.9f;
        if (FrequencyDomain()) {
            if (plotIndividual) {
                const int n = chart.cols - (plotSum ? 2 : 0);
                chart.legend = n / 2 <= 7;
                for (int c = 1, i = 1; c < n; c += 2, ++i) {
                    auto& s = chart.SeriesAt(c);
                    s.legend = "f" + std::to_string(i);
                    s.penWidth = 5;
                }
            }
            if (plotSum && chart.cols >= 2) {
                if (!plotIndividual) chart.legend = true;
                auto& s = chart.SeriesAt(chart.cols - 1);
                s.legend = "Sum Of Freq";
                s.penWidth = 40;
                s.black = true;
            }
        } else {
            auto& w = chart.SeriesAt(3);
            w.legend = "Windows (" + timeUnits + ")";
            w.penWidth = 30;
            auto& s = chart.SeriesAt(1);
            s.legend = "Signal (" + m_strAmpUnits + ")";
            s.penWidth = 30;
        }
    };
    if (!FrequencyDomain()) {
        // The signal.
        chart.SetSize(chart.rows, 2);
        const bool ran = HasDataSets() && Run(*m_pSampleSet, "timeOneCompAndIndexFromIndexSorted", COleVariant(LONG{id}));
        if (!ran) {
            AfxMessageBox(kCouldNotUpdate);
            chart.Clear();
        } else {
            CDaoRecordset& rs = *m_pSampleSet->GetRecordset();
            if (EmptyResult(rs)) {
                chart.Clear();
            } else {
                // A DAO record set counts only the records visited so far, so the move to the end
                // is needed before GetRecordCount gives the full number.
                rs.MoveLast();
                chart.SetSize(static_cast<int>(rs.GetRecordCount()), 2);
                int r = 1;
                for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext(), ++r) {
                    chart.Set(r, 1, FieldNumber(rs.GetFieldValue("time")));
                    chart.Set(r, 2, FieldNumber(rs.GetFieldValue("comp1")));
                }
            }
        }
        // The windows.
        const double range = ChartYRange(chart);
        // Windows are drawn at 7 percent of the signal's range: a range of 15 gives about 1.05. A
        // flat signal has range 0 and uses 10.
        const double h = range > 0 ? static_cast<double>(0.07f) * range : 10.0;
        const int m = chart.rows;
        chart.SetSize(m, 4);
        int n = 0;
        if (!HasDataSets() || !Run(*m_pWindowSet, "time1Time2AndIndexFromIndexSorted", COleVariant(LONG{id}))) {
            AfxMessageBox(kCouldNotUpdate);
        } else {
            CDaoRecordset& rs = *m_pWindowSet->GetRecordset();
            if (!EmptyResult(rs)) {
                rs.MoveLast();
                n = static_cast<int>(rs.GetRecordCount());
                // Each window takes three rows: its start, its end and a null row that breaks the
                // line before the next window. With 4 signal rows and 2 windows the chart has 10
                // rows, the windows in rows 1 to 6.
                chart.SetSize(m + 3 * n, 4);
                int k = 0;
                for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext(), ++k) {
                    // Neighbouring windows alternate below and above zero, the first below, which
                    // keeps them apart on the chart.
                    const double y = k % 2 == 0 ? -h : h;
                    chart.Set(3 * k + 1, 3, FieldNumber(rs.GetFieldValue("time1")));
                    chart.Set(3 * k + 1, 4, y);
                    chart.Set(3 * k + 2, 3, FieldNumber(rs.GetFieldValue("time2")));
                    chart.Set(3 * k + 2, 4, y);
                    chart.SetNull(3 * k + 3, 3);
                    chart.SetNull(3 * k + 3, 4);
                }
            }
        }
        // The pairs differ in length, so the unused cells are marked null or they would plot as
        // zeros. In the example of 4 signal rows and 2 windows, columns 1 and 2 are null from row
        // 5 and columns 3 and 4 from row 7.
        for (int r = m + 1; r <= chart.rows; ++r) {
            chart.SetNull(r, 1);
            chart.SetNull(r, 2);
        }
        for (int r = 3 * n + 1; r <= chart.rows; ++r) {
            chart.SetNull(r, 3);
            chart.SetNull(r, 4);
        }
        format();
        return;
    }
    // Frequencies.
    if (!plotIndividual && !plotSum) {
        chart.Clear();
        return;
    }
    chart.SetSize(100, chart.cols);
    double x[100], s[100];
    x[0] = 0;
    // The 100 points run from 0 to about 0.99 in periods of the base frequency, so the base makes
    // one cycle across the chart.
    for (int i = 1; i < 100; ++i) x[i] = x[i - 1] + 0.01;
    std::fill(s, s + 100, 0.0);
    int read = 0, pairs = 0;
    if (!HasDataSets() || !Run(*m_pSampleSet, "AllFreqDomainFromIndexSorted", COleVariant(LONG{id}))) {
        AfxMessageBox(kCouldNotUpdate);
    } else {
        CDaoRecordset& rs = *m_pSampleSet->GetRecordset();
        double f0 = 0;
        if (!EmptyResult(rs))
            for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext(), ++read) {
                const double f = FieldNumber(rs.GetFieldValue("freq"));
                // The first frequency that is not zero becomes the base for the rest: with 30
                // first, 90 has the ratio 3 and draws three cycles. Zero frequencies before it
                // give a flat line and add nothing to the sum.
                if (f0 == 0) f0 = f;
                if (plotSum && f0 != 0)
                    for (int i = 0; i < 100; ++i) s[i] += std::sin(kTwoPi * (f / f0) * x[i]);
                if (plotIndividual) {
                    const int j = pairs++;
                    // The width grows by one pair per record, and SetSize keeps the curves already
                    // written. The first record cuts the chart to two columns.
                    chart.SetSize(100, 2 * j + 2);
                    for (int i = 0; i < 100; ++i) {
                        chart.Set(i + 1, 2 * j + 1, x[i]);
                        chart.Set(i + 1, 2 * j + 2, f0 != 0 ? std::sin(kTwoPi * (f / f0) * x[i]) : 0.0);
                    }
                }
            }
    }
    if (plotSum) {
        // The sum goes after the individual pairs, or in columns 1 and 2 when there are none.
        chart.SetSize(100, 2 * pairs + 2);
        if (read > 0)
            for (int i = 0; i < 100; ++i) {
                chart.Set(i + 1, 2 * pairs + 1, x[i]);
                // Dividing by the number of records read keeps the curve between -1 and 1 however
                // many frequencies there are.
                chart.Set(i + 1, 2 * pairs + 2, s[i] / read);
            }
    }
    format();
    if (read == 0) chart.Clear();
}

} // namespace taskel1
