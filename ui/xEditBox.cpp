/*
 * Labelled edit fields tied to a typed value object, with a variant that adds a check box. The
 * constructors fix the kind of value, create the value object and then build the controls. The
 * edit control reports focus, leaving and changes to DoCommand, which compares the text with the
 * one at focus, updates the value object, notifies through TdiNotify and passes the command to the
 * enclosure. DoUpdateModel works the other way and writes an incoming value into the control. The
 * check box variant turns clicks into its own events before using the same path.
 */
#include "ui/xEditBox.h"

#include "core/NumberFormat.h"
#include "xvt/xvt_dm.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

PP_DEFINE_TYPE(xEditBox, 23106, "xEditBox", CSubview::TypeInfo())
PP_DEFINE_TYPE(xCheckEditBox, 23107, "xCheckEditBox", xEditBox::TypeInfo())

namespace {

// The formats numbers are shown with when the box has none.
const char* const kDefaultLongFormat = "%ld";
const char* const kDefaultFloatFormat = "%5.2e";

// Returns a copy, or a default environment when the view has none, so callers can change it
// freely; the view changes when they hand the copy to SetEnvironment.
CEnvironment EnvironmentOf(const CView* v) {
    const CEnvironment* env = v->GetEnvironment();
    return env ? *env : CEnvironment();
}

// The leading whole number of the text as the runtime's atol reads it, held
// to the range of a 32-bit long as the program's stored values are.
long LeadingLong(const RWCString& text) {
    // Out-of-range numbers are held at the limits: "3000000000" gives 2147483647. A text without a
    // leading number gives 0.
    long v = std::strtol(text.data(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return v;
}

} // namespace

xEditBox::xEditBox(CSubview* parent, const CRect& frame, float editWidth, const RWCString& text,
                   const RWCString& label, const RWCString& format, int labelAbove)
    : CSubview(parent, frame), kind_(kString), format_(format) {
    value_ = std::make_unique<CTdiStringValue>(text, this, NULLcmd);
    BuildControls(editWidth, text, label, labelAbove != 0);
}

xEditBox::xEditBox(CSubview* parent, const CRect& frame, float editWidth, long value, const RWCString& label,
                   const RWCString& format)
    : CSubview(parent, frame), kind_(kInteger), format_(format) {
    value_ = std::make_unique<CTdiIntegerValue>(value, this, NULLcmd);
    BuildControls(editWidth, FormatNumber(kDefaultLongFormat, value), label, false);
}

xEditBox::xEditBox(CSubview* parent, const CRect& frame, float editWidth, float value, const RWCString& label,
                   const RWCString& format)
    : CSubview(parent, frame), kind_(kFloat), format_(format) {
    value_ = std::make_unique<CTdiFloatValue>(value, this, NULLcmd);
    // The first text uses the default format, so 0.5 appears as 5.00e-01; format_ comes into use
    // with a later SetValue.
    BuildControls(editWidth, FormatNumber(kDefaultFloatFormat, static_cast<double>(value)), label, false);
}

xEditBox::~xEditBox() = default;

void xEditBox::BuildControls(float editWidth, const RWCString& text, const RWCString& label, bool labelAbove) {
    const float w = GetFrame().Width();
    CRect editFrame;
    if (labelAbove) {
        // With the label above, the field takes the full width and editWidth is not used.
        editFrame = CRect(0, kLabelHeight, w, kLabelHeight + kEditHeight);
        label_ = new CText(this, CPoint(0, 0), label);
    } else {
        // The field keeps to the right edge: in a box 200 wide with editWidth 80 it runs from 120
        // to 200.
        editFrame = CRect(w - editWidth, 0, w, kEditHeight);
        label_ = new CText(this, CPoint(4, 4), label);
    }
    edit_ = new NEditControl(this, editFrame, text);
    CEnvironment env = EnvironmentOf(this);
    env.SetBackgroundColor(COLOR_WHITE);
    env.SetFont(CFont("courier", XVT_FS_NONE, 8));
    edit_->SetEnvironment(env);
    // These commands bring the control's events to DoCommand, which relies on the focus command to
    // know the text before editing.
    edit_->SetFocusCommands(kEditFocusCmd, kEditLeaveCmd);
    edit_->SetTextCommand(kEditChangedCmd);
}

void xEditBox::SetTitle(const RWCString& text) {
    CSubview::SetTitle(text);
    // The title is the label; the edited text is set with SetText.
    if (label_) label_->SetText(text);
}

void xEditBox::SetLabelFont(const CFont& font) {
    if (!label_) return;
    CEnvironment env = EnvironmentOf(label_);
    env.SetFont(font);
    label_->SetEnvironment(env);
}

void xEditBox::SetEditFont(const CFont& font) {
    if (!edit_) return;
    edit_->SetFont(font);
}

void xEditBox::SetText(const RWCString& text) {
    // An equal text is left alone, which saves a redraw. The value object is not touched here, so
    // setting a text does not by itself send a notification.
    if (edit_ && edit_->GetTitle() != text) {
        edit_->SetTitle(text);
        edit_->Invalidate();
    }
}

void xEditBox::GetText(RWCString& text) const {
    if (edit_) text = edit_->GetTitle();
}

void xEditBox::SetValue(long value, const RWCString& format) {
    // A given format replaces the kept one for later calls too, and does so before the kind is
    // checked. A null format means keep the present one.
    if (!format.isNull()) format_ = format;
    // A float box also accepts a whole number; a string box posts a note and keeps its text.
    if (kind_ == kInteger || kind_ == kFloat)
        SetText(FormatNumber(format_.isNull() ? RWCString(kDefaultLongFormat) : format_, value));
    else
        xvt_dm_post_note("Attempt to set illegal value, xEditBox.");
}

void xEditBox::SetValue(float value, const RWCString& format) {
    if (!format.isNull()) format_ = format;
    // Unlike the overload for long, this one refuses an integer box.
    if (kind_ == kFloat)
        SetText(FormatNumber(format_.isNull() ? RWCString(kDefaultFloatFormat) : format_,
                             static_cast<double>(value)));
    else
        xvt_dm_post_note("Attempt to set illegal value, xEditBox.");
}

void xEditBox::GetInt(int* value) const {
    if (!edit_) return;
    if (kind_ != kInteger) {
        xvt_dm_post_note("Attempt to get int from illegal xEditBox.");
        return;
    }
    const long v = std::strtol(edit_->GetTitle().data(), nullptr, 10);
    // Callers should set *value beforehand, because a refused box or number leaves it unchanged.
    // The lower limit is -2147483647, so -2147483648 is refused as well.
    if (v < -2147483647L || v > 2147483647L) {
        xvt_dm_post_note("Value in long xEditBox box too large to be converted to integer.");
        return;
    }
    *value = static_cast<int>(v);
}

// Differs from GetInt in that a number out of range is held to the nearest 32-bit limit instead of
// being refused.
void xEditBox::GetLong(long* value) const {
    if (!edit_) return;
    if (kind_ != kInteger) {
        xvt_dm_post_note("Attempt to get long from illegal xEditBox.");
        return;
    }
    *value = LeadingLong(edit_->GetTitle());
}

void xEditBox::GetFloat(float* value) const {
    if (!edit_) return;
    // Integer boxes can be read as float too. A text that starts with no number gives 0.
    if (kind_ != kInteger && kind_ != kFloat) {
        xvt_dm_post_note("Attempt to get float from illegal xEditBox.");
        return;
    }
    *value = static_cast<float>(std::atof(edit_->GetTitle().data()));
}

BOOLEAN xEditBox::DoCommand(long command, void* data) {
    // The event for TdiNotify is kept apart from the command: a finished edit can be announced as
    // a value event while the enclosure still receives the original leave command.
    long event = command;
    if (edit_ && command == kEditFocusCmd) {
        textAtFocus_ = edit_->GetTitle();
    } else if (edit_ && command == kEditLeaveCmd) {
        const RWCString text = edit_->GetTitle();
        if (text != textAtFocus_) {
            // Remembering the new text keeps a second leave command without a new focus from
            // reporting the same edit again.
            textAtFocus_ = text;
            if (kind_ == kString) {
                static_cast<CTdiStringValue*>(value_.get())->SetValue(text);
                event = kStringValueEvent;
            } else if (kind_ == kFloat) {
                auto* f = static_cast<CTdiFloatValue*>(value_.get());
                const float v = static_cast<float>(std::atof(text.data()));
                // Changing 1.0 to 1.00 alters the text but not the number, so no value event is
                // raised and the leave command itself is notified.
                if (v != static_cast<float>(f->GetValue())) {
                    f->SetValue(v);
                    event = kFloatValueEvent;
                }
            }
        }
    }
    // Observers are notified before the enclosure acts, so the value object is already up to date
    // when the enclosure handles the command. The box keeps ownership of that object.
    TdiNotify(event, value_.get());
    return GetEnclosure() ? GetEnclosure()->DoCommand(command, data) : FALSE;
}

BOOLEAN xEditBox::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (value) {
        switch (event) {
        case kStringValueEvent:
            SetText(value->ToString());
            return TRUE;
        case kFloatValueEvent:
        case kFloatShowEvent:
            // The null format makes SetValue use the box's own format_. On a box that is not a
            // float box this posts a note and changes nothing.
            SetValue(value->ToFloat(), RWCString());
            return TRUE;
        }
    }
    return CSubview::DoUpdateModel(controllerId, event, value);
}

void xEditBox::DoEnable() {
    CSubview::DoEnable();
    // The edit control has its own enabled state, which must follow the box.
    if (edit_) edit_->Enable();
}

void xEditBox::DoDisable() {
    CSubview::DoDisable();
    if (edit_) edit_->Disable();
}

// ---------------------------------------------------------------------------

namespace {
CRect LessCheckStrip(const CRect& frame) {
    CRect r = frame;
    r.right -= xCheckEditBox::kCheckWidth;
    return r;
}
} // namespace

xCheckEditBox::xCheckEditBox(CSubview* parent, const CRect& frame, float editWidth, long value,
                             std::int16_t checked, const RWCString& label, const RWCString& format)
    : xEditBox(parent, LessCheckStrip(frame), editWidth, value, label, format) {
    DoSize(frame);
    BuildCheckBox(checked);
}

xCheckEditBox::xCheckEditBox(CSubview* parent, const CRect& frame, float editWidth, float value,
                             std::int16_t checked, const RWCString& label, const RWCString& format)
    : xEditBox(parent, LessCheckStrip(frame), editWidth, value, label, format) {
    DoSize(frame);
    BuildCheckBox(checked);
}

xCheckEditBox::xCheckEditBox(CSubview* parent, const CRect& frame, float editWidth, const RWCString& text,
                             std::int16_t checked, const RWCString& label, const RWCString& format)
    : xEditBox(parent, LessCheckStrip(frame), editWidth, text, label, format, 0) {
    DoSize(frame);
    BuildCheckBox(checked);
}

xCheckEditBox::~xCheckEditBox() = default;

void xCheckEditBox::BuildCheckBox(std::int16_t checked) {
    checked_ = checked;
    const float w = GetFrame().Width();
    check_ = new NCheckBox(this, CRect(w - 19, 0, w, kEditHeight), "");
    CEnvironment env = EnvironmentOf(this);
    env.SetBackgroundColor(COLOR_LTGRAY);
    check_->SetEnvironment(env);
    check_->SetSelectCommand(kEditCheckCmd);
    check_->SetDeselectCommand(kEditUncheckCmd);
    if (checked) check_->Select(TRUE);
}

// The whole-number and float overloads fill the same stored value, which PutStored converts to the
// kind of the box.
void xCheckEditBox::SetCheckedValue(std::int32_t value) { checkedValue_ = value; }
void xCheckEditBox::SetUncheckedValue(std::int32_t value) { uncheckedValue_ = value; }
void xCheckEditBox::SetCheckedValue(float value) { checkedValue_ = value; }
void xCheckEditBox::SetUncheckedValue(float value) { uncheckedValue_ = value; }

void xCheckEditBox::SetChecked(std::int32_t flag) {
    checked_ = flag;
    if (check_) check_->Select(flag != 0);
}

std::int32_t xCheckEditBox::IsChecked() {
    // A click does not update checked_, so the state is read from the control here. It also turns
    // any nonzero flag given to SetChecked into 1.
    if (check_) checked_ = check_->IsSelected() ? 1 : 0;
    return checked_;
}

void xCheckEditBox::SetProtected(std::int32_t flag) {
    // The flag must be set before Enable is called below, because DoEnable does nothing while
    // protected_ is set.
    protected_ = flag;
    if (NEditControl* e = GetEdit()) {
        CEnvironment env = EnvironmentOf(e);
        env.SetBackgroundColor(flag ? COLOR_LTGRAY : COLOR_WHITE);
        e->SetEnvironment(env);
    }
    if (flag) {
        Disable();
        if (check_) check_->Hide();
    } else {
        Enable();
        if (check_) check_->Show();
    }
}

void xCheckEditBox::PutStored(const std::optional<double>& v) {
    // With no stored value, checking or unchecking leaves the text as it is.
    if (!v) return;
    if (GetKind() == kFloat)
        SetValue(static_cast<float>(*v), RWCString());
    else if (GetKind() == kInteger)
        SetValue(static_cast<long>(*v), RWCString());
}

BOOLEAN xCheckEditBox::DoCommand(long command, void* data) {
    if (command == kEditCheckCmd) {
        // The number is put in before the event goes out, so whoever handles it finds the new
        // text. Since command itself is replaced, both the observers and the enclosure see the
        // checked event, with this box as data.
        PutStored(checkedValue_);
        command = kCheckedEvent;
        data = this;
    } else if (command == kEditUncheckCmd) {
        PutStored(uncheckedValue_);
        command = kUncheckedEvent;
        data = this;
    }
    return xEditBox::DoCommand(command, data);
}

BOOLEAN xCheckEditBox::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    // The check events are handled before the base class because they carry their meaning in the
    // event number and need no value.
    if (event == kCheckedEvent) {
        Check();
        return TRUE;
    }
    if (event == kUncheckedEvent) {
        Uncheck();
        return TRUE;
    }
    return xEditBox::DoUpdateModel(controllerId, event, value);
}

void xCheckEditBox::DoShow() {
    xEditBox::DoShow();
    // Showing the box may bring its check box back, so a protected box hides it again.
    if (protected_ && check_) check_->Hide();
}

void xCheckEditBox::DoEnable() {
    // Enabling from outside, for instance along with an enclosing view, does not open a protected
    // box; SetProtected(0) does.
    if (!protected_) xEditBox::DoEnable();
}
