// xItem: one element of an ASCII export pattern: a record column (code 0
// and above) or a text element (negative codes), with the label shown in
// the export designer, the number format of its output field and the
// callback that fetches its value from a record.
//
// Codes: >= 0 a record column, -1 end of an output line ("EOL"), -2 a text
// written as commentary ("Text"), -3 end and -4 start of an averaging
// group ("}" and "{"). Formats given at construction: "14f6" for columns
// (and codes below -4), "14S" for "EOL" and "Text", none for the brackets.
//
// A pattern is an RWOrdered of xItem, kept in a pattern file (.AFF): the
// collection's stored pointer form (uint16 RWOrdered id, int32 count) and
// per item uint16 1777, int32 code, label and format as stored strings
// (uint32 byte count, bytes). Views, the reserved word and callbacks are
// not stored.
#pragma once

#include "rw/collect.h"
#include "rw/cstring.h"
#include "rw/ordcltn.h"

#include <cstdint>
#include <string>

class FloatArray;
class xDDView;

// The value of an item for a record. The base answers the record's value
// at the item's column, -32767 for a column outside the record.
class xItemCallback : public RWCollectable {
    RWDECLARE_COLLECTABLE(xItemCallback)
public:
    static constexpr RWClassID kClassId = 46650;
    virtual float GetValue(std::int32_t code, const FloatArray& record) const;
    // The shared default callback of every item.
    static xItemCallback* Default();
};

// Adds the record's fit depth (column 11) when it is above 0.
class xItemCallbackFD_corrected : public xItemCallback {
    RWDECLARE_COLLECTABLE(xItemCallbackFD_corrected)
public:
    static constexpr RWClassID kClassId = 7749;
    static constexpr std::int32_t kFitDepthColumn = 11;
    float GetValue(std::int32_t code, const FloatArray& record) const override;
    static xItemCallbackFD_corrected* Shared();
};

// Answers the line label set last, whatever the column and the record.
class xItemCallbackFD_lineLabel : public xItemCallback {
    RWDECLARE_COLLECTABLE(xItemCallbackFD_lineLabel)
public:
    static constexpr RWClassID kClassId = 7750;
    float GetValue(std::int32_t code, const FloatArray& record) const override;
    void SetLineNumber(std::int32_t n) { label_ = n; }
    std::int32_t GetLineNumber() const { return label_; }
    static xItemCallbackFD_lineLabel* Shared();

private:
    std::int32_t label_ = 0;
};

class xItem : public RWCollectable {
    RWDECLARE_COLLECTABLE(xItem)
public:
    static constexpr RWClassID kClassId = 1777;
    enum Code : std::int32_t { kEOL = -1, kText = -2, kGroupEnd = -3, kGroupStart = -4 };

    xItem() : xItem(RWCString(), 0) {}
    xItem(const RWCString& label, std::int32_t code);
    xItem(const xItem&) = default;
    xItem& operator=(const xItem&) = default;
    ~xItem() override;

    // Tells an item's view that the item is going; set by the designer,
    // whose views point back at their items.
    static inline void (*forgetView)(xDDView* view, const xItem* item) = nullptr;

    // The format an item of this code starts with; a dropped item in the
    // designer starts with DroppedFormat (none for "EOL").
    static const char* DefaultFormat(std::int32_t code);
    static const char* DroppedFormat(std::int32_t code);

    std::int32_t GetCode() const { return code_; }
    RWCString GetLabel() const { return label_; }
    RWCString GetFormat() const { return format_; }
    const RWCString& Label() const { return label_; }
    const RWCString& Format() const { return format_; }
    xDDView* GetView() const { return view_; }
    xItemCallback* GetCallback() const { return callback_; }
    void SetLabel(const RWCString& s) { label_ = s; }
    void SetFormat(const RWCString& s) { format_ = s; }
    void SetCode(std::int32_t c) { code_ = c; }
    void SetView(xDDView* v) { view_ = v; }
    // Null restores the default callback.
    void SetCallback(xItemCallback* c) { callback_ = c ? c : xItemCallback::Default(); }

    float GetValue(const FloatArray& record) const { return callback_->GetValue(code_, record); }

    // Hooks for subclasses.
    virtual bool Test() const { return false; }
    virtual std::int32_t Query() const { return 0; }
    virtual void Reset() { reserved_ = 0; }

    RWspace binaryStoreSize() const override;
    void saveGuts(RWFile& f) const override;
    void saveGuts(RWvostream& s) const override;
    void restoreGuts(RWFile& f) override;
    void restoreGuts(RWvistream& s) override;

private:
    std::int32_t reserved_ = 0;
    xDDView* view_ = nullptr;
    RWCString label_;
    RWCString format_;
    std::int32_t code_ = 0;
    xItemCallback* callback_ = nullptr;
};

// An end-of-line item; stored and restored as a plain xItem with code -1.
class xEOLItem : public xItem {
public:
    xEOLItem() : xItem("EOL", kEOL) {}
};

// Writes the pattern file through the replacing writer: the old file
// stays whole unless the new one is complete. False without a collection
// or when the file cannot be written (reported naming the file).
bool SaveItemPattern(const RWCString& path, const RWOrdered* pattern);
// Appends the stored items to the collection; false (collection untouched)
// when the file is missing, unreadable, damaged or not a pattern file.
bool LoadItemPattern(const RWCString& path, RWOrdered* pattern);
// <project>_<file type>.AFF in the project's folder (a host path).
RWCString PatternFilePath(const std::string& projectDir, const RWCString& projectName, const RWCString& fileType);

// Least-squares straight line through (x[i], y[i]) over x's index range
// (y shares it): slope = Sdy / Sdd with d = x - mean(x), intercept =
// (Sy - Sx * slope) / n. Answers n; with every x equal (no slope) the
// slope is 0 and the intercept the mean of y.
std::int32_t FitStraightLine(const FloatArray& x, const FloatArray& y, float& intercept, float& slope);
// 1/4-1/2-1/4 smoothing of v over first..last (both 0: v's whole range),
// the two ends averaged with their one neighbour; result takes the range
// first..last. A range of one value is copied; an empty or invalid range
// leaves result empty.
void SmoothThreePoint(FloatArray& result, const FloatArray& v, std::int32_t first, std::int32_t last);
