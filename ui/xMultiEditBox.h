// Columns of labelled edit boxes, one row per value of an array, that give
// the values back as an array. xMultipleBEditBox's rows are plain edit
// boxes; xMultiFloatEditBox's rows carry a check box at their right end,
// and the box can keep at most a given number of rows ticked.
//
// Row i (from 1) has the view id i. A row is 23 pixels high; rows stand
// 23 + gap apart and the box ends 8 pixels below the last one.
#pragma once

#include "ui/xEditBox.h"

class FloatArray;
class LongArray;
class RWOrdered;

class xMultipleBEditBox : public CSubview {
    PP_DECLARE_TYPE(xMultipleBEditBox)
public:
    xMultipleBEditBox(CSubview* parent, const CRect& frame, const LongArray& values, const RWOrdered& labels,
                      float labelWidth, float gap, const RWCString& format);
    xMultipleBEditBox(CSubview* parent, const CRect& frame, const FloatArray& values, const RWOrdered& labels,
                      float labelWidth, float gap, const RWCString& format);
    ~xMultipleBEditBox() override;

    long GetNumRows() const { return rows_; }
    xEditBox* GetRow(long i) const;
    // Row i shows value i; a non-empty format replaces the stored one.
    void SetValues(const FloatArray& values, const RWCString& format);
    // 1 .. rows, row i's value at i.
    void GetValues(FloatArray& values) const;
    void SetRowFont(const CFont& font);
    void MakeItemPermanentlyDisable(long row);
    // Hides the row; the rows below move up to close the gap.
    void HideItem(long row);

private:
    long rows_ = 0;
    RWCString format_;
};

class xMultiFloatEditBox : public CSubview {
    PP_DECLARE_TYPE(xMultiFloatEditBox)
public:
    xMultiFloatEditBox(CSubview* parent, const CRect& frame, const FloatArray& values, const LongArray& ticks,
                       const RWOrdered& labels, float labelWidth, float gap, const RWCString& format);
    xMultiFloatEditBox(CSubview* parent, const CRect& frame, const LongArray& values, const LongArray& ticks,
                       const RWOrdered& labels, float labelWidth, float gap, const RWCString& format);
    ~xMultiFloatEditBox() override;

    long GetNumRows() const { return rows_; }
    long GetTickLimit() const { return limit_; }
    xCheckEditBox* GetRow(long i) const;
    void SetValues(const FloatArray& values, const RWCString& format);
    // 1 .. max(rows, 1).
    void GetValues(FloatArray& values) const;
    void SetTickedValue(float v);
    void SetUntickedValue(float v);
    // Not 0: at most one row ticked.
    void SetSingleChoice(short on);
    void GetTicks(LongArray& ticks) const;
    void GetUnticks(LongArray& unticks) const;
    void SetTicks(const LongArray& ticks);
    void SetUnticks(const LongArray& unticks);
    void ToggleTick(long row);
    void SetRowFont(const CFont& font);

    // A row ticked (9984, or 10028 as the rows report it) keeps the ticked
    // rows within the limit; 9986 becomes the box's own command when it has
    // one; everything goes on to the parent.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    void ApplyTickLimit(xCheckEditBox* sender);
    long rows_ = 0;
    long limit_ = 0;
    RWCString format_;
    float tickedValue_ = 0;
    float untickedValue_ = 0;
    bool tickedSet_ = false;
    bool untickedSet_ = false;
};
