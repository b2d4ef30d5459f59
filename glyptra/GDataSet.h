// CGDDataSet: a record-and-field data set over variant values. The base
// behaves as an empty data set (no records, no fields); a data source
// derives from it and overrides navigation and field access, and gets the
// selection (a list of bookmarks), validity, notification, the icon,
// per-field statistics and text reports from the base.
//
// A bookmark is a variant that names a record to its data source; the base
// makes them from absolute positions (a 32-bit integer variant, null for a
// negative position).
//
// Stored form, after the object's class: a 32-bit schema number (0), the
// CGDData part, the selection (a count, then each bookmark variant), the
// notify flag as a 16-bit word. A stored schema number other than 0 stops
// the load after the CGDData part.
#pragma once

#include "glyptra/GData.h"

#include "mfc/collect.h"
#include "mfc/file.h"
#include "mfc/variant.h"
#include "mfc/wnd.h"

#include <vector>

class CGDDataSet : public CGDData {
    DECLARE_SERIAL(CGDDataSet)
public:
    enum FindMode { FindFirst = 0, FindNext = 1 };
    enum ReportFormat { ReportColumns = 0, ReportCommaSeparated = 1 };
    using VariantList = mfc::CList<mfc::COleVariant, const mfc::COleVariant&>;

    CGDDataSet();
    CGDDataSet(const CGDDataSet& other);
    CGDDataSet& operator=(const CGDDataSet& other);
    ~CGDDataSet() override;

    void Serialize(mfc::CArchive& ar) override;
    CGDData* CloneData() const override;

    virtual mfc::HICON GetIcon();
    // Holds the library's icon 139; whether there is one.
    virtual mfc::BOOL LoadIconA();
    virtual mfc::BOOL Connect() { return FALSE; }
    virtual void DisConnect() {}
    virtual int GetNotify() const { return notify_; }
    virtual void SetNotify(int notify) { notify_ = notify; }
    // The selection itself: callers may read and change it.
    virtual VariantList& GetSelection() { return selection_; }
    virtual void Select(int position, int select);
    // Every record Find matches.
    virtual void Select(const mfc::CString& filter, int select);
    // 1 appends an absent bookmark, 0 removes a present one; nothing else
    // changes the selection.
    virtual void Select(const mfc::COleVariant& bookmark, int select);
    virtual void ClearSelection();
    virtual mfc::BOOL IsSelected(int position);
    virtual mfc::BOOL IsSelected(const mfc::COleVariant& bookmark);
    virtual void Invalidate() { valid_ = 0; }
    virtual void Validate() { valid_ = 1; }
    virtual mfc::BOOL IsValid() const { return valid_; }
    virtual int GetRecordCount() { return 0; }
    virtual int GetFieldCount() { return 0; }
    virtual int GetChannelCount() { return 1; }
    // The bookmark's 32-bit integer; -1 for an empty or null variant.
    virtual int GetAbsPos(const mfc::COleVariant& bookmark);
    // The current record's bookmark; the base has none (an empty variant).
    virtual mfc::COleVariant GetBookMark() { return {}; }
    virtual mfc::COleVariant GetBookMark(int position);
    virtual mfc::BOOL IsEmpty() { return TRUE; }
    virtual mfc::BOOL NotEmpty() { return !IsEmpty(); }
    virtual void MoveFirst() {}
    virtual void MoveNext() {}
    virtual void MovePrev() {}
    virtual void MoveLast() {}
    virtual void MoveToBookMark(const mfc::COleVariant&) {}
    virtual void MoveToAbsPos(int) {}
    // A data source puts the cursor on the match and answers non-zero.
    virtual mfc::BOOL Find(const mfc::CString&, FindMode) { return FALSE; }
    virtual mfc::BOOL IsEOF() { return FALSE; }
    virtual mfc::BOOL IsBOF() { return FALSE; }
    virtual int GetFieldType(int) { return -1; }
    virtual mfc::CString GetFieldName(int) { return {}; }
    virtual int GetFieldIndex(const mfc::CString&) { return -1; }
    // Field values: the record -1 is the current record.
    virtual mfc::BOOL GetFieldValue(mfc::COleVariant&, const mfc::CString&, int) { return FALSE; }
    virtual mfc::BOOL GetFieldValue(mfc::COleVariant&, int, int) { return FALSE; }
    virtual mfc::COleVariant GetFieldValue(const mfc::CString&, int) { return {}; }
    virtual mfc::COleVariant GetFieldValue(int, int) { return {}; }
    virtual void SetFieldValue(const mfc::CString&, const mfc::COleVariant&, int, int) {}
    virtual void SetFieldValue(int, const mfc::COleVariant&, int, int) {}
    // The value as a double: -2.0e10 for an empty or null value.
    virtual double GetFieldValue_DBL(int field, int record);

    // Reports into an open text file.
    virtual mfc::BOOL PrintRecord(mfc::CStdioFile* file, int format);
    virtual int PrintHeader(mfc::CStdioFile* file, int width, const mfc::CString& title, int format);
    virtual mfc::BOOL PrintRecordset(mfc::CStdioFile* file, int width, int header, int format);

    // Statistics over every record (computed on first use, kept until
    // ClearStatistics).
    virtual double GetFieldMinimum(int field);
    virtual double GetFieldMaximum(int field);
    virtual double GetFieldAverage(int field);

    static mfc::HICON PublicIcon();
    // One value as report text, padded with blanks to the width when pad is
    // non-zero (one blank at least after a text that fills it).
    static mfc::CString FormatVariant(const mfc::COleVariant& value, int width, int pad, int quote);

    // Sizes every statistic to GetFieldCount and resets it.
    void ClearStatistics();
    int GetFieldValidRecordCount(int field);
    int GetFieldNullRecordCount(int field);
    int GetFieldEmptyRecordCount(int field);
    double GetFieldLinearValue(int field, double x);
    void PrepareFieldLinearCutoff(int field, double low, double high);
    double GetFieldLinearCutoffValue(int field, double x);
    double GetFieldCumHistogramValue(int field, double x);
    void PrepareFieldHistCutoff(int field, double low, double high);
    double GetFieldCumHistogramCutoffValue(int field, double x);

    int GetHistogramClassCount() const { return classes_; }
    double GetFieldClassWidth(int field) const;

protected:
    virtual void ComputeBasicStats();
    // The field is not tested here: callers test it.
    virtual void ComputeHistogramStats(int field);
    // The statistics' walks read through this where a data source can hand
    // over several records at once (one held in memory, say): from the
    // current record on, the values of the fields firstField ..
    // firstField + fields - 1 of at most `records` records, record by
    // record, into values (a numeric value as its double) and types (each
    // value's variant type, as GetFieldValue would give it), the cursor
    // moved past them as that many MoveNext calls would move it. Answers the
    // number of records read, 0 at the end. The base answers -1: the data
    // source is read one record at a time through GetFieldValue, and so is
    // whatever a block reader leaves unread when it answers 0 or -1 before
    // the end.
    virtual int ReadFieldBlock(int firstField, int fields, int records, double* values, mfc::VARTYPE* types);
    mfc::BOOL IsBasicStatsDone() const { return basicDone_; }
    mfc::BOOL IsHistogramStatsDone(int field) const;
    mfc::BOOL IsValidField(int field) { return field >= 0 && field < GetFieldCount(); }
    void GetFieldHistClassIndex(const int& field, const double& x, int& index) const;

private:
    struct Cutoff {
        int prepared = 0;
        double low = 0, high = 0, range = 0;
    };
    int GetSchemaVersion() const { return 0; }
    // The statistics sized to the fields there are now; a data source that
    // changed its fields without clearing them gets them cleared here.
    void ensureSized();
    void ensureBasic();
    void ensureHistogram(int field);
    int longestName();

    VariantList selection_;
    int valid_ = 0;
    int notify_ = 1;
    mfc::HICON icon_ = nullptr;

    int basicDone_ = 0;
    int classes_ = 1024;
    std::vector<int> histDone_;
    std::vector<int> validCount_, nullCount_, emptyCount_;
    std::vector<double> min_, max_, avg_, width_;
    std::vector<std::vector<double>> cum_;
    std::vector<Cutoff> linCut_, histCut_;
};

// A storable array of data sets; it owns none of them.
class CGDDataSetArray : public mfc::CTypedPtrArray<mfc::CObArray, CGDDataSet*>, public CGClassManagerHolder {
    DECLARE_SERIAL(CGDDataSetArray)
public:
    CGDDataSetArray() = default;
    ~CGDDataSetArray() override = default;
    // A schema number (0), the count, then for each data set its class name
    // and the data set as an object. Loading asks the class manager to load
    // a class it does not find.
    void Serialize(mfc::CArchive& ar) override;

private:
    int GetSchemaVersion() const { return 0; }
};
