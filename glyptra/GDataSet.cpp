/*
 * Computes per-field statistics from a data source's records, keeps a selection of bookmarks and
 * writes records as text. The statistics are made on demand: ensureSized fits the vectors to the
 * field count, ensureBasic fills counts, extremes and averages, and ensureHistogram uses those
 * extremes to build the cumulative shares. The two Prepare methods turn the shares into cutoffs,
 * by which the matching value getters scale. Records are reached through virtual navigation and
 * field access, so the walks and PrintRecordset move the source's own cursor. CGDDataSetArray
 * stores data sets and, on loading, leaves the new ones to the caller.
 */
#include "glyptra/GDataSet.h"

#include "glyptra/GSerial.h"
#include "glyptra/GlyptraDLL.h"

#include "mfc/dc.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

using namespace mfc;

// The macro also supplies the CreateObject by which an archive, and the array's load below, makes
// a data set from its class. Its 0 is the MFC class schema, separate from the number
// SerializeSchema handles.
IMPLEMENT_SERIAL(CGDDataSet, CGDData, 0)
IMPLEMENT_SERIAL(CGDDataSetArray, CObArray, 0)

namespace {
// Has to equal the initial value of classes_ in the header: the constructors rely on that one,
// assignment sets this one.
constexpr int kClasses = 1024;
constexpr UINT kDataSetIcon = 139;

bool IsNumeric(VARTYPE vt) { return vt == VT_I2 || vt == VT_I4 || vt == VT_R4 || vt == VT_R8; }

// The result means something only for a type IsNumeric accepts; Tally ignores it for the others.
double NumericValue(const COleVariant& v) {
    switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_R4: return v.fltVal;
    default: return v.dblVal;
    }
}

// One field's counts, extremes and sum over a walk.
struct FieldTally {
    int valid = 0, nulls = 0, empties = 0;
    double lo = 0, hi = 0, sum = 0;
};

// One value into its field's tally by its variant type: x is the value of a
// numeric one as a double. Non-finite numbers count as valid but stay out of
// the extremes and the sum.
inline void Tally(FieldTally& t, VARTYPE vt, double x) {
    switch (vt) {
    case VT_EMPTY: ++t.empties; return;
    case VT_NULL: ++t.nulls; return;
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
        ++t.valid;
        if (std::isfinite(x)) {
            // Two separate tests, because the first value has to replace both reset extremes: 5
            // against 1.0e10 and -1.0e10 makes lo and hi both 5.
            if (x < t.lo) t.lo = x;
            if (x > t.hi) t.hi = x;
            t.sum += x;
        }
        return;
    // Other types, such as a date or a text, are counted nowhere, so the three counts can add up
    // to less than the number of records.
    default: return;
    }
}

// The histogram class of x: class 0 below the minimum or for a quotient that
// is not a number (a width of 0), the last class at or above the maximum.
inline int ClassOf(double x, double lo, double width, int classes) {
    // With lo 0 and width 0.5, 3.2 gives 6.4 and so class 6, while the maximum 512 gives 1024 and
    // is brought back to class 1023. The tests come before the cast because converting NaN or an
    // out-of-range double to int is undefined.
    const double q = (x - lo) / width;
    if (!std::isfinite(q) || q < 0.0) return 0;
    if (q >= classes) return classes - 1;
    return static_cast<int>(q);
}

// Values handed over per block read: the block buffers are made once per
// walk and stay small enough to stay in the cache.
constexpr int kBlockValues = 2048;

// Below lo or not a number: lo; above hi: hi.
double ClampTo(double v, double lo, double hi) {
    // The negated comparison is what catches NaN: v < lo would be false for it and let it through.
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

// A date as the user's locale shows it by default: the date, the time, or
// both (a date of day 0 shows the time alone, a time of midnight the date
// alone).
CString DateText(double date) {
    if (!std::isfinite(date) || std::fabs(date) > 2958465.0) return {};
    double days = std::floor(date);
    double fraction = date - days;
    // -1.25 means day -1 at 06:00, so ceil gives -1 and the fraction is 0.25; floor would have
    // given day -2 and 18:00.
    if (date < 0 && fraction != 0) {
        // Negative dates count days backwards and the time forwards.
        days = std::ceil(date);
        fraction = days - date;
    }
    long long seconds = std::llround(fraction * 86400.0);
    // Rounding to whole seconds can reach a full day, as 0.999999 does with 86399.9; that is
    // midnight of the next day, not hour 24.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    // Days from 30 December 1899 to a civil date.
    long long z = static_cast<long long>(days) - 25569 + 719468;   // to days since 1970, then the civil epoch
    // Integer division truncates towards zero, so a negative z is shifted first to get the floor.
    // The steps below count years from 1 March, which puts the leap day at the end of a year. Date
    // 25569 traces as z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which gives
    // 1/1/1970.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the year that began the March before, so they take the next
    // calendar year.
    y += m <= 2;
    CString dateText, timeText;
    dateText.Format("%lld/%lld/%lld", m, d, y);
    const long long h = seconds / 3600, mi = seconds / 60 % 60, s = seconds % 60;
    // Hours 0 and 12 both show as 12: a fraction of 0.5 gives 12:00:00 PM, and 0.75 gives 6:00:00
    // PM.
    timeText.Format("%lld:%02lld:%02lld %s", h % 12 == 0 ? 12 : h % 12, mi, s, h < 12 ? "AM" : "PM");
    // Day 0 at midnight fails this test and takes the next one, so 0.0 shows as 12/30/1899 and not
    // as an empty text.
    if (days == 0 && seconds != 0) return timeText;
    if (seconds == 0) return dateText;
    return dateText + " " + timeText;
}
} // namespace

// During construction GetFieldCount is the base's and answers 0, so the vectors start empty
// whatever the derived class is; ensureSized sizes them at first use.
CGDDataSet::CGDDataSet() { ClearStatistics(); }

CGDDataSet::CGDDataSet(const CGDDataSet& other)
    : CGDData(other), notify_(other.notify_), icon_(other.icon_) {
    // Statistics and validity are not copied: the copy starts not valid and has to be validated
    // before its records can be walked.
    ClearStatistics();
    for (POSITION p = other.selection_.GetHeadPosition(); p;) selection_.AddTail(other.selection_.GetNext(p));
}

CGDDataSet& CGDDataSet::operator=(const CGDDataSet& other) {
    if (this == &other) return *this;
    CGDData::operator=(other);
    notify_ = other.notify_;
    icon_ = other.icon_;
    // Matches the state a copy-constructed set starts in, so both ways of copying leave the target
    // not valid and without statistics.
    valid_ = 0;
    classes_ = kClasses;
    ClearStatistics();
    selection_.RemoveAll();
    for (POSITION p = other.selection_.GetHeadPosition(); p;) selection_.AddTail(other.selection_.GetNext(p));
    return *this;
}

CGDDataSet::~CGDDataSet() = default;

void CGDDataSet::Serialize(CArchive& ar) {
    const int schema = SerializeSchema(ar, GetSchemaVersion());
    CGDData::Serialize(ar);
    if (ar.IsStoring()) {
        selection_.Serialize(ar);
        // Only the low 16 bits are kept, so a flag from 0 to 65535 comes back unchanged, while -1
        // would come back as 65535.
        ar << static_cast<WORD>(notify_);
        return;
    }
    if (schema != 0) return;
    // Read into locals first: an archive exception part of the way through leaves the present
    // selection and notify flag as they were.
    VariantList selection;
    selection.Serialize(ar);
    WORD notify = 0;
    ar >> notify;
    selection_ = selection;
    notify_ = notify;
    // Dropped so that the next GetIcon asks LoadIconA again.
    icon_ = nullptr;
}

CGDData* CGDDataSet::CloneData() const { return new CGDDataSet(*this); }

HICON CGDDataSet::PublicIcon() {
    // One icon for every data set: copies share the handle.
    static const HICON icon = LoadIcon(GlyptraInstance(), kDataSetIcon);
    return icon;
}

HICON CGDDataSet::GetIcon() {
    // LoadIconA is virtual, so a derived class can put its own icon here; the result is held in
    // icon_ and asked for again only while it is null.
    if (!icon_) LoadIconA();
    return icon_;
}

BOOL CGDDataSet::LoadIconA() {
    icon_ = PublicIcon();
    return icon_ != nullptr;
}

void CGDDataSet::Select(int position, int select) { Select(GetBookMark(position), select); }

void CGDDataSet::Select(const CString& filter, int select) {
    // Find has to put the cursor on the match, since the bookmark is taken from the current
    // record, and FindNext goes on from there. The caller's cursor position is not restored.
    for (BOOL found = Find(filter, FindFirst); found; found = Find(filter, FindNext)) Select(GetBookMark(), select);
}

void CGDDataSet::Select(const COleVariant& bookmark, int select) {
    // The search by value keeps a bookmark in the list at most once through this method. It is
    // linear, so selecting many records one by one gets slower as the list grows.
    const POSITION at = selection_.Find(bookmark);
    if (at && select == 0) {
        selection_.RemoveAt(at);
    } else if (!at && select == 1) {
        selection_.AddTail(bookmark);
    }
}

void CGDDataSet::ClearSelection() { selection_.RemoveAll(); }

BOOL CGDDataSet::IsSelected(int position) { return IsSelected(GetBookMark(position)); }

BOOL CGDDataSet::IsSelected(const COleVariant& bookmark) { return selection_.Find(bookmark) != nullptr; }

int CGDDataSet::GetAbsPos(const COleVariant& bookmark) {
    if (bookmark.vt == VT_EMPTY || bookmark.vt == VT_NULL) return -1;
    // The inverse of GetBookMark(position): position 7 becomes a 32-bit variant of 7 and comes
    // back as 7. The type is not tested, so a data source with another kind of bookmark has to
    // override both.
    return bookmark.lVal;
}

COleVariant CGDDataSet::GetBookMark(int position) {
    if (position < 0) return COleVariant::Null();
    return COleVariant(static_cast<LONG>(position));
}

double CGDDataSet::GetFieldValue_DBL(int field, int record) {
    const COleVariant v = GetFieldValue(field, record);
    switch (v.vt) {
    case VT_EMPTY:
    // A stored -2.0e10 cannot be told from a missing value here; where that matters, read the
    // variant.
    case VT_NULL: return -2.0e10;
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_R4: return v.fltVal;
    // Dates are answered as their day number here, although the statistics leave them out.
    case VT_DATE: return v.date;
    default: return v.dblVal;
    }
}

// --- statistics --------------------------------------------------------------------

void CGDDataSet::ClearStatistics() {
    // Every per-field vector gets the same length here, which is why ensureSized can compare just
    // one of them with the field count.
    const auto n = static_cast<std::size_t>(std::max(GetFieldCount(), 0));
    basicDone_ = 0;
    histDone_.assign(n, 0);
    validCount_.assign(n, 0);
    nullCount_.assign(n, 0);
    emptyCount_.assign(n, 0);
    // The extremes start the wrong way round so that the first value replaces both. A field
    // without a finite number keeps them, and its minimum then reads 1.0e10 and its maximum
    // -1.0e10.
    min_.assign(n, 1.0e10);
    max_.assign(n, -1.0e10);
    avg_.assign(n, 0.0);
    width_.assign(n, 0.0);
    cum_.assign(n, {});
    linCut_.assign(n, Cutoff{});
    histCut_.assign(n, Cutoff{});
}

void CGDDataSet::ensureSized() {
    // Only a changed number of fields is noticed. A data source that changes records, or swaps
    // fields for as many others, has to call ClearStatistics itself.
    if (static_cast<int>(histDone_.size()) != std::max(GetFieldCount(), 0)) ClearStatistics();
}

void CGDDataSet::ensureBasic() {
    ensureSized();
    if (!basicDone_) ComputeBasicStats();
}

void CGDDataSet::ensureHistogram(int field) {
    // Comes first because it may resize histDone_, and because the classes are laid between the
    // basic extremes. The field is used as an index untested, so callers check IsValidField
    // beforehand.
    ensureBasic();
    if (!histDone_[static_cast<std::size_t>(field)]) ComputeHistogramStats(field);
}

BOOL CGDDataSet::IsHistogramStatsDone(int field) const { return histDone_[static_cast<std::size_t>(field)]; }

int CGDDataSet::ReadFieldBlock(int, int, int, double*, VARTYPE*) { return -1; }

void CGDDataSet::ComputeBasicStats() {
    ensureSized();
    const auto n = histDone_.size();
    // A data set that is not valid is not walked; its statistics stay at their reset values.
    if (GetRecordCount() >= 1 && IsValid()) {
        if (!(IsBOF() && IsEOF())) {
            // The walk counts in locals and stores them once at its end.
            std::vector<FieldTally> tally(n);
            for (std::size_t i = 0; i < n; ++i) {
                tally[i].valid = validCount_[i];
                tally[i].nulls = nullCount_[i];
                tally[i].empties = emptyCount_[i];
                tally[i].lo = min_[i];
                tally[i].hi = max_[i];
            }
            MoveFirst();
            if (n > 0) {
                // Blocks of records while the data source hands them over;
                // each field's values are still taken in record order, so the
                // sums are those of the per-record walk.
                const int fields = static_cast<int>(n);
                // Five fields give 409 records and 2045 values per block. Beyond 2048 fields the
                // quotient is 0, and the maximum keeps one whole record per block.
                const int per = std::max(1, kBlockValues / fields);
                std::vector<double> values(static_cast<std::size_t>(per) * n);
                std::vector<VARTYPE> types(values.size());
                for (;;) {
                    // Capped at the buffer's size, so a reader that answers too large a count
                    // cannot take the loop below past the end.
                    const int got = std::min(ReadFieldBlock(0, fields, per, values.data(), types.data()), per);
                    if (got <= 0) break;
                    for (std::size_t i = 0; i < n; ++i) {
                        FieldTally t = tally[i];
                        // Values lie record by record, so field i starts at offset i and its next
                        // value is n further on: with 5 fields, field 3 of record 2 is at 13.
                        const double* x = values.data() + i;
                        const VARTYPE* vt = types.data() + i;
                        for (int r = 0; r < got; ++r, x += n, vt += n) Tally(t, *vt, *x);
                        tally[i] = t;
                    }
                }
            }
            // Record by record through the field access from wherever the
            // blocks stopped (from the first record where there were none).
            COleVariant value;
            // Only IsEOF ends this loop. The base answers FALSE, so a data source that has records
            // must override it along with MoveNext. After a reader that took every record it is
            // already true and nothing is counted twice.
            while (!IsEOF()) {
                for (std::size_t i = 0; i < n; ++i) {
                    GetFieldValue(value, static_cast<int>(i), -1);
                    Tally(tally[i], value.vt, value.vt == VT_R8 ? value.dblVal : NumericValue(value));
                }
                MoveNext();
            }
            for (std::size_t i = 0; i < n; ++i) {
                validCount_[i] = tally[i].valid;
                nullCount_[i] = tally[i].nulls;
                emptyCount_[i] = tally[i].empties;
                min_[i] = tally[i].lo;
                max_[i] = tally[i].hi;
                // Holds the sum for the moment; the loop below divides it by the valid count.
                avg_[i] = tally[i].sum;
            }
        }
        for (std::size_t i = 0; i < avg_.size(); ++i)
            if (validCount_[i] > 0) avg_[i] /= validCount_[i];
    }
    // Set even when nothing was walked, so the reset values are answered until ClearStatistics
    // runs.
    basicDone_ = 1;
}

void CGDDataSet::GetFieldHistClassIndex(const int& field, const double& x, int& index) const {
    const auto i = static_cast<std::size_t>(field);
    index = ClassOf(x, min_[i], width_[i], classes_);
}

void CGDDataSet::ComputeHistogramStats(int field) {
    // Repeated from ensureHistogram because a derived class can call this directly, and it has to
    // come before the reference to cum_ is taken, since resizing replaces the vectors.
    ensureBasic();
    const auto i = static_cast<std::size_t>(field);
    std::vector<double>& cum = cum_[i];
    cum.assign(static_cast<std::size_t>(classes_), 0.0);
    std::vector<int> counts(static_cast<std::size_t>(classes_), 0);
    // A field whose values are all equal gets width 0, and ClassOf then puts each of them in class
    // 0.
    width_[i] = (max_[i] - min_[i]) / classes_;
    if (!(IsEOF() && IsBOF())) {
        // Taken once the basic statistics are there, and restored after the walk, so counting the
        // classes does not itself move the cursor for the caller. This relies on the source's
        // GetBookMark and MoveToBookMark.
        const COleVariant mark = GetBookMark();
        const double lo = min_[i], width = width_[i];
        const int classes = classes_;
        int* count = counts.data();
        MoveFirst();
        // Blocks while the data source hands them over, then record by
        // record from wherever they stopped.
        std::vector<double> values(static_cast<std::size_t>(kBlockValues));
        std::vector<VARTYPE> types(values.size());
        for (;;) {
            const int got = std::min(ReadFieldBlock(field, 1, kBlockValues, values.data(), types.data()), kBlockValues);
            if (got <= 0) break;
            for (int r = 0; r < got; ++r) {
                const double x = values[static_cast<std::size_t>(r)];
                // The same filter as in the record loop below, so it makes no difference to the
                // counts where the blocks stop.
                if (IsNumeric(types[static_cast<std::size_t>(r)]) && std::isfinite(x)) ++count[ClassOf(x, lo, width, classes)];
            }
        }
        COleVariant value;
        while (!IsEOF()) {
            GetFieldValue(value, field, -1);
            if (IsNumeric(value.vt)) {
                const double x = NumericValue(value);
                if (std::isfinite(x)) ++count[ClassOf(x, lo, width, classes)];
            }
            MoveNext();
        }
        MoveToBookMark(mark);
    }
    const int valid = validCount_[i];
    long long running = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        running += counts[k];
        // Each entry is the share of valid values up to and including its class: counts of 1, 1
        // and 2 among 4 values give 0.25, 0.5 and 1. Non-finite numbers are valid but in no class,
        // so one NaN among four values leaves the last entry at 0.75.
        cum[k] = valid > 0 ? static_cast<double>(running) / valid : 0.0;
    }
    histDone_[i] = 1;
}

int CGDDataSet::GetFieldValidRecordCount(int field) {
    // Runs before the field is tested, so even a call with a bad field can start the walk and move
    // the cursor. The getters below do the same.
    ensureBasic();
    return IsValidField(field) ? validCount_[static_cast<std::size_t>(field)] : 0;
}

int CGDDataSet::GetFieldNullRecordCount(int field) {
    ensureBasic();
    return IsValidField(field) ? nullCount_[static_cast<std::size_t>(field)] : 0;
}

int CGDDataSet::GetFieldEmptyRecordCount(int field) {
    ensureBasic();
    return IsValidField(field) ? emptyCount_[static_cast<std::size_t>(field)] : 0;
}

double CGDDataSet::GetFieldMinimum(int field) {
    ensureBasic();
    return IsValidField(field) ? min_[static_cast<std::size_t>(field)] : 0.0;
}

double CGDDataSet::GetFieldMaximum(int field) {
    ensureBasic();
    return IsValidField(field) ? max_[static_cast<std::size_t>(field)] : 0.0;
}

double CGDDataSet::GetFieldAverage(int field) {
    ensureBasic();
    return IsValidField(field) ? avg_[static_cast<std::size_t>(field)] : 0.0;
}

double CGDDataSet::GetFieldClassWidth(int field) const {
    // Computes nothing: the width is 0 until the field's histogram has been built.
    return field >= 0 && field < static_cast<int>(width_.size()) ? width_[static_cast<std::size_t>(field)] : 0.0;
}

double CGDDataSet::GetFieldLinearValue(int field, double x) {
    if (!IsValidField(field)) return -1.0;
    ensureBasic();
    const auto i = static_cast<std::size_t>(field);
    // Values outside the extremes are held at 0 and 1. With a minimum of 10 and a maximum of 30,
    // 15 gives 0.25.
    if (x < min_[i]) return 0.0;
    if (x > max_[i]) return 1.0;
    const double span = max_[i] - min_[i];
    // A field whose values are all equal, asked for that value.
    if (span == 0.0) return 0.0;
    return (x - min_[i]) / span;
}

void CGDDataSet::PrepareFieldLinearCutoff(int field, double low, double high) {
    if (!IsValidField(field)) return;
    ensureHistogram(field);
    const auto f = static_cast<std::size_t>(field);
    const std::vector<double>& cum = cum_[f];
    // The first class whose share exceeds the lower bound becomes the low end, the last class
    // still below the upper bound the high end. For 1024 values, one per class of width 1 from 0,
    // bounds of 0.1 and 0.9 give classes 102 and 920, so the cutoff runs from 102 to 920.
    const double a = ClampTo(low, 0.01, 0.999);
    int i = 0;
    while (i < classes_ - 1 && !(cum[static_cast<std::size_t>(i)] > a)) ++i;
    // An upper bound below the lower one is raised to it.
    const double t = std::max(a, ClampTo(high, 0.001, 0.999));
    int j = classes_ - 1;
    while (j > 0 && !(cum[static_cast<std::size_t>(j)] < t)) --j;
    Cutoff& c = linCut_[f];
    c.prepared = 1;
    c.low = min_[f] + i * width_[f];
    c.high = min_[f] + j * width_[f];
    c.range = c.high - c.low;
}

double CGDDataSet::GetFieldLinearCutoffValue(int field, double x) {
    if (!IsValidField(field)) return -1.0;
    // Done before the reference is taken. If the number of fields has changed, this clears the
    // cutoff, and the answer is 0 until it is prepared again.
    ensureSized();
    const Cutoff& c = linCut_[static_cast<std::size_t>(field)];
    if (!c.prepared || x <= c.low) return 0.0;
    if (x >= c.high) return 1.0;
    // Reached only with x strictly between low and high, so range is above 0 even if the two ends
    // met or crossed. With the cutoff from 102 to 920, 511 gives 409 / 818 = 0.5.
    return (x - c.low) / c.range;
}

double CGDDataSet::GetFieldCumHistogramValue(int field, double x) {
    if (!IsValidField(field)) return -1.0;
    ensureHistogram(field);
    int k = 0;
    // Each x in one class gets the same answer, so the result rises in steps of a class width and
    // not smoothly.
    GetFieldHistClassIndex(field, x, k);
    return cum_[static_cast<std::size_t>(field)][static_cast<std::size_t>(k)];
}

void CGDDataSet::PrepareFieldHistCutoff(int field, double low, double high) {
    if (!IsValidField(field)) return;
    ensureHistogram(field);
    const auto f = static_cast<std::size_t>(field);
    const std::vector<double>& cum = cum_[f];
    const double a = ClampTo(low, 0.001, 0.999);
    int i = 0;
    while (i < classes_ - 1 && !(cum[static_cast<std::size_t>(i)] > a)) ++i;
    const double t = std::max(a, ClampTo(high, 0.001, 0.999));
    int j = classes_ - 1;
    while (j > 0 && !(cum[static_cast<std::size_t>(j)] < t)) --j;
    Cutoff& c = histCut_[f];
    c.prepared = 1;
    // Unlike the linear cutoff, this one keeps shares and not field values. For one value in each
    // of the 1024 classes, bounds of 0.1 and 0.9 give 103/1024 and 921/1024.
    c.low = cum[static_cast<std::size_t>(i)];
    c.high = cum[static_cast<std::size_t>(j)];
    c.range = c.high - c.low;
}

double CGDDataSet::GetFieldCumHistogramCutoffValue(int field, double x) {
    if (!IsValidField(field)) return -1.0;
    ensureSized();
    const auto f = static_cast<std::size_t>(field);
    const Cutoff& c = histCut_[f];
    if (!c.prepared) return 0.0;
    // The cutoff alone is not enough: the share of x is looked up in cum_, so the histogram has to
    // be there as well.
    ensureHistogram(field);
    int k = 0;
    GetFieldHistClassIndex(field, x, k);
    const double v = cum_[f][static_cast<std::size_t>(k)];
    if (v <= c.low) return 0.0;
    if (v >= c.high) return 1.0;
    // With shares from 103/1024 to 921/1024, an x in class 511 has 512/1024 and gives 409 / 818 =
    // 0.5. The two tests above keep a zero range from being divided by.
    return (v - c.low) / c.range;
}

// --- reports ----------------------------------------------------------------------

CString CGDDataSet::FormatVariant(const COleVariant& value, int width, int pad, int quote) {
    CString s;
    switch (value.vt) {
    case VT_I2: s.Format("%d", value.iVal); break;
    case VT_I4: s.Format("%d", value.lVal); break;
    case VT_R4: s.Format("%.8g", static_cast<double>(value.fltVal)); break;
    // Eight significant digits: 1234567.891 prints as 1234567.9.
    case VT_R8: s.Format("%.8g", value.dblVal); break;
    case VT_DATE: s = DateText(value.date); break;
    case VT_BSTR:
        if (quote) s.Format("\"%s\"", value.bstrVal.GetString());
        else s = value.bstrVal;
        break;
    case VT_BOOL: s = value.boolVal ? "Y" : "N"; break;
    case VT_CY:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_UI1: s = "N/S"; break;
    // Empty and null values end here with no text, so a comma separated line has nothing between
    // its commas for them.
    default: break;
    }
    if (pad) {
        // A text that fills the width still gets one blank, so neighbouring columns do not run
        // together: at width 5, "abc" gets two blanks and "abcde" one. Nothing is cut off.
        if (s.GetLength() >= width) s += ' ';
        while (s.GetLength() < width) s += ' ';
    }
    return s;
}

int CGDDataSet::longestName() {
    int longest = 0;
    for (int f = 0; f < GetFieldCount(); ++f) longest = std::max(longest, GetFieldName(f).GetLength());
    return longest;
}

namespace {
CString NameCell(const CString& name, int width) {
    // Adds no blank to a name that fills the width; callers pass at least the longest name plus 1.
    CString s = name;
    while (s.GetLength() < width) s += ' ';
    return s;
}
} // namespace

BOOL CGDDataSet::PrintRecord(CStdioFile* file, int format) {
    if (!file || !IsValid() || IsEmpty() || GetFieldCount() == 0) return FALSE;
    const int n = GetFieldCount();
    if (format == ReportColumns) {
        // One width serves names and values: a longest name of 20 letters gives 21, short names
        // give 16.
        const int w = std::max(16, longestName() + 1);
        for (int f = 0; f < n; ++f) {
            // Record -1 is the current one, so the caller positions the cursor first and it stays
            // there.
            const CString line = NameCell(GetFieldName(f), w) + FormatVariant(GetFieldValue(f, -1), w, 1, 0) + "\n";
            file->WriteString(line);
        }
    } else if (format == ReportCommaSeparated) {
        for (int f = 0; f < n; ++f) {
            const CString line =
                "\"" + GetFieldName(f) + "\"," + FormatVariant(GetFieldValue(f, -1), 16, 0, 1) + "\n";
            file->WriteString(line);
        }
    }
    if (format == ReportColumns || format == ReportCommaSeparated) file->WriteString("\n\n");
    return TRUE;
}

int CGDDataSet::PrintHeader(CStdioFile* file, int width, const CString& title, int format) {
    if (!file || !IsValid() || IsEmpty() || GetFieldCount() == 0 || GetRecordCount() == 0) return -1;
    const int n = GetFieldCount();
    if (format == ReportColumns) {
        // Widened to fit the longest name and returned, so that PrintRecordset can set the values
        // under their names.
        const int w = std::max(width, longestName() + 1);
        // The title shares the line with the names and goes in front of the first one.
        CString line = title;
        for (int f = 0; f < n; ++f) line += NameCell(GetFieldName(f), w);
        file->WriteString(line + "\n");
        return w;
    }
    if (format == ReportCommaSeparated) {
        CString line = title;
        for (int f = 0; f < n; ++f) {
            line += "\"" + GetFieldName(f) + "\"";
            if (f + 1 < n) line += ",";
        }
        file->WriteString(line + "\n");
    }
    return width;
}

BOOL CGDDataSet::PrintRecordset(CStdioFile* file, int width, int header, int format) {
    if (!file || !IsValid() || IsEmpty()) return FALSE;
    // The -1 by which PrintHeader refuses is not used as a width: no fields or no records also end
    // this method two lines further on.
    const int w = header ? PrintHeader(file, width, "", format) : width;
    const int n = GetFieldCount();
    if (n == 0 || GetRecordCount() == 0) return FALSE;
    // Starts at the first record whatever the cursor was on, and leaves it past the last one.
    MoveFirst();
    CString line;
    while (!IsEOF()) {
        line.Empty();
        for (int f = 0; f < n; ++f) {
            if (format == ReportColumns) {
                line += FormatVariant(GetFieldValue(f, -1), w, 1, 0);
            } else if (format == ReportCommaSeparated) {
                line += FormatVariant(GetFieldValue(f, -1), w, 0, 1);
                if (f + 1 < n) line += ",";
            }
        }
        line += "\n";
        file->WriteString(line);
        MoveNext();
    }
    return TRUE;
}

// --- arrays of data sets ----------------------------------------------------------------

void CGDDataSetArray::Serialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(GetSize()));
        for (int i = 0; i < GetSize(); ++i) {
            CGDDataSet* set = GetAt(i);
            // Written ahead of the object so that loading can have the class manager bring the
            // class in before the archive has to find it.
            ar << CString(set ? set->GetRuntimeClass()->m_lpszClassName : "");
            ar << static_cast<const CObject*>(set);
        }
        return;
    }
    // Each entry takes at least its name's length and an object tag.
    const DWORD n = ar.ReadCount(6);
    // made owns the sets created here until the load succeeds; loaded keeps the entries in order,
    // including nulls and repeats.
    std::vector<std::unique_ptr<CGDDataSet>> made;
    std::vector<CGDDataSet*> loaded;
    loaded.reserve(n);
    {
        for (DWORD i = 0; i < n; ++i) {
            CString name;
            ar >> name;
            if (CGClassManager* manager = GetClassManager())
                if (!manager->FindClass(name)) manager->LoadClass(name);
            // The object read here, as the archive reads objects; the ones
            // made here are kept apart so that a failed load frees them.
            DWORD tag = 0;
            UINT schema = 0;
            CRuntimeClass* c = ar.ReadClass(RUNTIME_CLASS(CGDDataSet), &schema, &tag);
            // No class means the entry is null or an object the archive has read before. A set
            // stored twice thus comes back as one object in both places, and made holds it once,
            // so a failed load deletes it once.
            if (!c) {
                CObject* known = tag == 0xFFFFFFFF ? nullptr : ar.GetLoadedObject(tag);
                if (known && !known->IsKindOf(RUNTIME_CLASS(CGDDataSet)))
                    AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
                loaded.push_back(static_cast<CGDDataSet*>(known));
                continue;
            }
            // Owned as a plain CObject until its type is known, so one of the wrong class is freed
            // when the exception is thrown.
            std::unique_ptr<CObject> object(c->CreateObject());
            auto* set = dynamic_cast<CGDDataSet*>(object.get());
            if (!set) AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
            object.release();
            made.emplace_back(set);
            // Has to come before Serialize: the object takes its number ahead of anything read
            // inside it, as in storing, and references back to it can be resolved.
            ar.MapObject(set);
            set->Serialize(ar);
            loaded.push_back(set);
        }
    }
    // The array is changed only after every entry has been read, so a failed read leaves its old
    // contents. Old pointers are replaced without being deleted.
    SetSize(static_cast<int>(loaded.size()));
    for (std::size_t i = 0; i < loaded.size(); ++i) SetAt(static_cast<int>(i), loaded[i]);
    // Given up last, because SetSize can still throw while made is able to free the sets. From
    // here on they are the caller's to delete.
    for (auto& m : made) (void)m.release();
}
