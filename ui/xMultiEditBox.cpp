// Columns of labelled edit boxes.
#include "ui/xMultiEditBox.h"

#include "numeric/FloatArray.h"
#include "numeric/LongArray.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "xvt/xvt_dm.h"

#include <algorithm>

PP_DEFINE_TYPE(xMultipleBEditBox, 23120, "xMultipleBEditBox", CSubview::TypeInfo())
PP_DEFINE_TYPE(xMultiFloatEditBox, 23121, "xMultiFloatEditBox", CSubview::TypeInfo())

namespace {
constexpr float kRowHeight = 23;
constexpr float kBottomGap = 8;

// An element that is not an RWCString yields an empty label instead of stopping the build, so the
// rows after it keep their numbers.
RWCString LabelAt(const RWOrdered& labels, std::size_t i) {
    if (auto* s = dynamic_cast<const RWCString*>(labels.at(i))) return *s;
    return RWCString();
}

// Builds one row per label with make(rowFrame, i); the box then ends 8
// pixels below the last row.
template <class Make> long BuildRows(CSubview* box, const RWOrdered& labels, float gap, Make make) {
    const float w = box->GetFrame().Width();
    float top = 0;
    long n = static_cast<long>(labels.entries());
    for (long i = 1; i <= n; ++i) {
        // Row numbers start at 1, to serve as view ids and value indexes, while the label
        // collection counts from 0; hence i - 1.
        CView* row = make(CRect(0, top, w, top + kRowHeight), i, LabelAt(labels, static_cast<std::size_t>(i - 1)));
        row->SetId(i);
        top += kRowHeight + gap;
    }
    CRect f = box->GetFrame();
    // top has also counted the gap after the last row: three rows with a gap of 4 leave it at 81,
    // so the box becomes 81 + 8 = 89 high. Without labels it shrinks to 8. The top edge stays
    // where it was.
    f.bottom = f.top + top + kBottomGap;
    box->Size(f);
    return n;
}

// A 200 wide row with an 80 wide label leaves 120 for the edit part; a label wider than the row
// leaves 0 and not a negative width.
float EditWidth(float rowWidth, float labelWidth) { return std::max(rowWidth - labelWidth, 0.0f); }

// Element i of an array (a float or a whole number), 0 outside its range.
float FloatAt(const FloatArray& a, long i) { return i >= a.GetFirst() && i <= a.GetLast() ? a[static_cast<int>(i)] : 0.0f; }
// Returning long here, not float, is what makes the row builders' auto v a whole number, so the
// same template passes a long to the row's constructor and to SetValue.
long FloatAt(const LongArray& a, long i) { return i >= a.GetFirst() && i <= a.GetLast() ? a[static_cast<int>(i)] : 0; }

// Rows of plain edit boxes, of the values' kind.
template <class Values>
long BuildEditRows(CSubview* box, const Values& values, const RWOrdered& labels, float labelWidth, float gap,
                   const RWCString& format) {
    return BuildRows(box, labels, gap, [&](const CRect& r, long i, const RWCString& label) {
        const auto v = FloatAt(values, i);
        auto* row = new xEditBox(box, r, EditWidth(r.Width(), labelWidth), v, label, format);
        row->SetValue(v, format);
        return row;
    });
}

// Rows of edit boxes with check boxes, ticked by the flags.
template <class Values>
long BuildCheckRows(CSubview* box, const Values& values, const LongArray& ticks, const RWOrdered& labels,
                    float labelWidth, float gap, const RWCString& format) {
    return BuildRows(box, labels, gap, [&](const CRect& r, long i, const RWCString& label) {
        const auto v = FloatAt(values, i);
        // Flags count as ticked when they are not 0, so 5 gives 1. A row beyond the flags' range
        // reads 0 and starts unticked.
        const std::int16_t t = FloatAt(ticks, i) != 0 ? 1 : 0;
        // The check box takes its width from the row first and the label takes its own from the
        // rest; what remains, at least 0, is the edit part.
        auto* row = new xCheckEditBox(box, r, EditWidth(r.Width() - xCheckEditBox::kCheckWidth, labelWidth), v, t,
                                      label, format);
        row->SetValue(v, format);
        return row;
    });
}
} // namespace

// ---------------------------------------------------------------------------
xMultipleBEditBox::xMultipleBEditBox(CSubview* parent, const CRect& frame, const LongArray& values,
                                     const RWOrdered& labels, float labelWidth, float gap, const RWCString& format)
    : CSubview(parent, frame), format_(format) {
    // The labels decide how many rows there are: a label without a value gets a row showing 0, and
    // a value without a label gets no row.
    rows_ = BuildEditRows(this, values, labels, labelWidth, gap, format_);
}

xMultipleBEditBox::xMultipleBEditBox(CSubview* parent, const CRect& frame, const FloatArray& values,
                                     const RWOrdered& labels, float labelWidth, float gap, const RWCString& format)
    : CSubview(parent, frame), format_(format) {
    rows_ = BuildEditRows(this, values, labels, labelWidth, gap, format_);
}

xMultipleBEditBox::~xMultipleBEditBox() = default;

// Null when no subview has the id or when it is of another type. The loops below test for this and
// pass over such a row.
xEditBox* xMultipleBEditBox::GetRow(long i) const { return dynamic_cast<xEditBox*>(FindSubview(i)); }

// Values are matched to rows by array index, not by position: an array with bounds 3 to 5 changes
// rows 3, 4 and 5 and leaves the others as they are.
void xMultipleBEditBox::SetValues(const FloatArray& values, const RWCString& format) {
    if (!format.isNull()) format_ = format;
    for (long i = 1; i <= rows_; ++i) {
        xEditBox* row = GetRow(i);
        if (!row || i < values.GetFirst() || i > values.GetLast()) continue;
        const float v = values[static_cast<int>(i)];
        // A whole-number row gets the value cut towards zero, so 2.9 shows as 2 and -2.9 as -2.
        // Without the cast the float overload would be called on it.
        if (row->GetKind() == xEditBox::kInteger) row->SetValue(static_cast<long>(v), format_);
        else row->SetValue(v, format_);
    }
}

void xMultipleBEditBox::GetValues(FloatArray& values) const {
    // The caller's array takes new bounds whatever it had before, because each row then writes
    // straight into the element with its own number.
    values.ResizeBounds(1, static_cast<int>(rows_));
    for (long i = 1; i <= rows_; ++i)
        if (xEditBox* row = GetRow(i)) row->GetFloat(&values[static_cast<int>(i)]);
}

void xMultipleBEditBox::SetRowFont(const CFont& font) {
    for (long i = 1; i <= rows_; ++i)
        if (xEditBox* row = GetRow(i)) row->SetEditFont(font);
}

void xMultipleBEditBox::MakeItemPermanentlyDisable(long row) {
    xEditBox* r = GetRow(row);
    if (!r) {
        xvt_dm_post_warning("xMultipleBEditBox::MakeItemPermanentlyDisable - Attempt to disable non-existent item.");
        return;
    }
    if (NEditControl* e = r->GetEdit()) {
        e->SetReadOnly(TRUE);
        // Works on a copy of the control's environment, so that its font and other colours survive
        // the change of background.
        CEnvironment env = *e->GetEnvironment();
        env.SetBackgroundColor(COLOR_LTGRAY);
        e->SetEnvironment(env);
    }
    r->Disable();
}

// Each later row takes the frame its predecessor had. Hiding row 2 of 4 moves row 3 to row 2's
// place and row 4 to row 3's old place. Ids do not change, so GetValues still reports the hidden
// row under its own number, and the box keeps its height.
void xMultipleBEditBox::HideItem(long row) {
    xEditBox* r = GetRow(row);
    if (!r) {
        xvt_dm_post_warning("xMultipleBEditBox::HideItem - Attempt to hide non-existent item.");
        return;
    }
    r->Hide();
    CRect place = r->GetFrame();
    for (long j = row + 1; j <= rows_; ++j) {
        xEditBox* next = GetRow(j);
        if (!next) {
            xvt_dm_post_warning("xMultipleBEditBox::HideItem - Attempt to move non-existent item.");
            // place is left as it was, so the free slot goes to the next row that is found.
            continue;
        }
        // The old frame must be saved before Size overwrites it, since the following row moves
        // there.
        const CRect old = next->GetFrame();
        next->Size(place);
        place = old;
    }
}

// ---------------------------------------------------------------------------
xMultiFloatEditBox::xMultiFloatEditBox(CSubview* parent, const CRect& frame, const FloatArray& values,
                                       const LongArray& ticks, const RWOrdered& labels, float labelWidth, float gap,
                                       const RWCString& format)
    : CSubview(parent, frame), format_(format) {
    rows_ = BuildCheckRows(this, values, ticks, labels, labelWidth, gap, format_);
    // A limit equal to the number of rows means no limit; ApplyTickLimit returns at once in that
    // case.
    limit_ = rows_;
}

xMultiFloatEditBox::xMultiFloatEditBox(CSubview* parent, const CRect& frame, const LongArray& values,
                                       const LongArray& ticks, const RWOrdered& labels, float labelWidth, float gap,
                                       const RWCString& format)
    : CSubview(parent, frame), format_(format) {
    rows_ = BuildCheckRows(this, values, ticks, labels, labelWidth, gap, format_);
    limit_ = rows_;
}

xMultiFloatEditBox::~xMultiFloatEditBox() = default;

xCheckEditBox* xMultiFloatEditBox::GetRow(long i) const { return dynamic_cast<xCheckEditBox*>(FindSubview(i)); }

void xMultiFloatEditBox::SetValues(const FloatArray& values, const RWCString& format) {
    if (!format.isNull()) format_ = format;
    for (long i = 1; i <= rows_; ++i) {
        xCheckEditBox* row = GetRow(i);
        if (!row || i < values.GetFirst() || i > values.GetLast()) continue;
        const float v = values[static_cast<int>(i)];
        if (row->GetKind() == xEditBox::kInteger) row->SetValue(static_cast<long>(v), format_);
        else row->SetValue(v, format_);
    }
}

void xMultiFloatEditBox::GetValues(FloatArray& values) const {
    // Even a box without rows gives back one element, and the fill makes it 0. A row that cannot
    // be found reads 0 as well.
    values.ResizeBounds(1, static_cast<int>(std::max(rows_, 1L)));
    values.Fill(0.0f);
    for (long i = 1; i <= rows_; ++i)
        if (xCheckEditBox* row = GetRow(i)) row->GetFloat(&values[static_cast<int>(i)]);
}

void xMultiFloatEditBox::SetTickedValue(float v) {
    tickedValue_ = v;
    tickedSet_ = true;
    for (long i = 1; i <= rows_; ++i)
        if (xCheckEditBox* row = GetRow(i)) row->SetCheckedValue(v);
}

void xMultiFloatEditBox::SetUntickedValue(float v) {
    untickedValue_ = v;
    // Records that a value was given, so ApplyTickLimit can tell a chosen value of 0 from none at
    // all.
    untickedSet_ = true;
    for (long i = 1; i <= rows_; ++i)
        if (xCheckEditBox* row = GetRow(i)) row->SetUncheckedValue(v);
}

// Zero leaves the present limit alone. Setting the limit unticks nothing by itself; rows already
// ticked are dealt with when ApplyTickLimit next runs.
void xMultiFloatEditBox::SetSingleChoice(short on) {
    if (on) limit_ = 1;
}

// The caller's array is replaced by one with bounds 1 to the number of rows, or a single 0 when
// there are no rows.
void xMultiFloatEditBox::GetTicks(LongArray& ticks) const {
    const int n = static_cast<int>(std::max(rows_, 1L));
    ticks = LongArray(1, n);
    for (int i = 1; i <= n; ++i) {
        xCheckEditBox* row = GetRow(i);
        ticks[i] = row && row->IsChecked() ? 1 : 0;
    }
}

void xMultiFloatEditBox::GetUnticks(LongArray& unticks) const {
    GetTicks(unticks);
    // Inverts the ticks in place: 1, 0, 0 becomes 0, 1, 1. Without rows, the single 0 from
    // GetTicks turns into 1.
    for (int i = unticks.GetFirst(); i <= unticks.GetLast(); ++i) unticks[i] = unticks[i] ? 0 : 1;
}

// Rows outside the array's bounds keep their present tick, so a shorter array changes part of the
// column.
void xMultiFloatEditBox::SetTicks(const LongArray& ticks) {
    for (long i = 1; i <= rows_; ++i)
        if (xCheckEditBox* row = GetRow(i); row && i >= ticks.GetFirst() && i <= ticks.GetLast())
            row->SetChecked(ticks[static_cast<int>(i)] != 0 ? 1 : 0);
}

// The flags have the opposite sense to SetTicks: 0 ticks the row, and anything else unticks it.
void xMultiFloatEditBox::SetUnticks(const LongArray& unticks) {
    for (long i = 1; i <= rows_; ++i)
        if (xCheckEditBox* row = GetRow(i); row && i >= unticks.GetFirst() && i <= unticks.GetLast())
            row->SetChecked(unticks[static_cast<int>(i)] == 0 ? 1 : 0);
}

void xMultiFloatEditBox::ToggleTick(long row) {
    if (row < 1 || row > rows_) return;
    if (xCheckEditBox* r = GetRow(row)) r->SetChecked(r->IsChecked() ? 0 : 1);
}

void xMultiFloatEditBox::SetRowFont(const CFont& font) {
    for (long i = 1; i <= rows_; ++i)
        if (xCheckEditBox* row = GetRow(i)) row->SetEditFont(font);
}

void xMultiFloatEditBox::ApplyTickLimit(xCheckEditBox* sender) {
    if (limit_ == rows_) return;
    // With a limit of 1 the rows act like radio buttons: the sender keeps its tick and any other
    // ticked row loses it. That row also gets the unticked value if one was set, cut to a whole
    // number where the row holds integers.
    if (limit_ == 1) {
        for (long i = 1; i <= rows_; ++i) {
            xCheckEditBox* row = GetRow(i);
            if (!row || row == sender || !row->IsChecked()) continue;
            row->Uncheck();
            if (untickedSet_) {
                if (row->GetKind() == xEditBox::kInteger) row->SetValue(static_cast<long>(untickedValue_));
                else row->SetValue(untickedValue_);
            }
        }
        return;
    }
    long ticked = 0;
    for (long i = 1; i <= rows_; ++i)
        if (xCheckEditBox* row = GetRow(i); row && row->IsChecked()) ++ticked;
    if (ticked >= limit_ && ticked > 0 && sender) sender->Uncheck();
}

BOOLEAN xMultiFloatEditBox::DoCommand(long command, void* data) {
    if (command == kEditCheckCmd || command == kCheckedEvent) {
        // data must have been passed as a CView pointer, as a void pointer carries no type to
        // convert from. The dynamic_cast then filters out senders that are not check rows.
        auto* sender = static_cast<CView*>(data);
        auto* row = sender ? dynamic_cast<xCheckEditBox*>(sender) : nullptr;
        // Commands can also come up from views nested deeper; a row whose direct parent is another
        // box must not change the ticks here.
        if (row && row->GetEnclosure() == this) ApplyTickLimit(row);
    } else if (command == kEditLeaveCmd && GetCommand() != NULLcmd) {
        // Only the leave command is renumbered, so the parent can tell which box was left; tick
        // commands go up with their own number.
        command = GetCommand();
    }
    return GetEnclosure() ? GetEnclosure()->DoCommand(command, data) : FALSE;
}
