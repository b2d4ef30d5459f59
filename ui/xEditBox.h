// A labelled one-line entry field bound to a data-binding value (a string,
// an integer or a float). The label stands left of the field or above it;
// numbers are shown with the box's format. Leaving the field converts the
// text back into the bound value and tells the value's listeners what
// happened; values the bound value announces are shown. xCheckEditBox adds
// a check box at the right end that switches the field between two stored
// values and can protect (grey out) the field.
#pragma once

#include "powerpp/native.h"
#include "powerpp/shapes.h"

#include <cstdint>
#include <memory>
#include <optional>

// Commands of the field and events announced to the bound value's listeners.
inline constexpr long kEditFocusCmd = 9980;      // the field got the keyboard focus
inline constexpr long kEditChangedCmd = 9982;    // its text changed
inline constexpr long kEditCheckCmd = 9984;      // the check box was checked
inline constexpr long kEditUncheckCmd = 9985;    // ... unchecked
inline constexpr long kEditLeaveCmd = 9986;      // the field lost the focus
inline constexpr long kStringValueEvent = 10020; // a string value was set / is to be shown
inline constexpr long kFloatValueEvent = 10026;  // a float value was set / is to be shown
inline constexpr long kFloatShowEvent = 10027;   // a value to show as a float
inline constexpr long kCheckedEvent = 10028;     // checked (announced and passed on)
inline constexpr long kUncheckedEvent = 10029;   // unchecked

class xEditBox : public CSubview {
    PP_DECLARE_TYPE(xEditBox)
public:
    enum Kind : std::int32_t { kString = 0, kInteger = 1, kFloat = 2 };
    static constexpr float kEditHeight = 23;
    static constexpr float kLabelHeight = 23;

    // A string box; the label goes above the field when labelAbove is not 0.
    xEditBox(CSubview* parent, const CRect& frame, float editWidth, const RWCString& text,
             const RWCString& label, const RWCString& format, int labelAbove);
    // An integer box, label to the left.
    xEditBox(CSubview* parent, const CRect& frame, float editWidth, long value, const RWCString& label,
             const RWCString& format);
    xEditBox(CSubview* parent, const CRect& frame, float editWidth, int value, const RWCString& label,
             const RWCString& format)
        : xEditBox(parent, frame, editWidth, static_cast<long>(value), label, format) {}
    // A float box, label to the left.
    xEditBox(CSubview* parent, const CRect& frame, float editWidth, float value, const RWCString& label,
             const RWCString& format);
    ~xEditBox() override;

    Kind GetKind() const { return kind_; }
    CText* GetLabel() const { return label_; }
    NEditControl* GetEdit() const { return edit_; }
    CTdiValue* GetBoundValue() const { return value_.get(); }
    const RWCString& GetFormat() const { return format_; }

    void SetTitle(const RWCString& text) override;
    void SetLabelFont(const CFont& font);
    void SetEditFont(const CFont& font);

    // Shows the text (the bound value is not changed).
    void SetText(const RWCString& text);
    void GetText(RWCString& text) const;
    // Shows a number in a numeric box with the format (a non-empty format
    // becomes the box's format); a misuse is reported in a note.
    void SetValue(long value, const RWCString& format = RWCString());
    void SetValue(float value, const RWCString& format = RWCString());
    // Read the text as a number; a box of the wrong kind, or an integer out
    // of the 32-bit range, is reported in a note and the target is left alone.
    void GetInt(int* value) const;
    void GetLong(long* value) const;
    void GetFloat(float* value) const;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    // The field follows the box.
    void DoEnable() override;
    void DoDisable() override;

protected:
    // Builds the label and the field in the box's present frame.
    void BuildControls(float editWidth, const RWCString& text, const RWCString& label, bool labelAbove);

private:
    Kind kind_;
    CText* label_ = nullptr;
    NEditControl* edit_ = nullptr;
    RWCString textAtFocus_;
    std::unique_ptr<CTdiValue> value_;
    RWCString format_;
};

class xCheckEditBox : public xEditBox {
    PP_DECLARE_TYPE(xCheckEditBox)
public:
    static constexpr float kCheckWidth = 23;

    // An integer, float or string box in the frame less the check box's
    // strip at the right; the box starts checked when checked is not 0.
    xCheckEditBox(CSubview* parent, const CRect& frame, float editWidth, long value, std::int16_t checked,
                  const RWCString& label, const RWCString& format);
    xCheckEditBox(CSubview* parent, const CRect& frame, float editWidth, float value, std::int16_t checked,
                  const RWCString& label, const RWCString& format);
    xCheckEditBox(CSubview* parent, const CRect& frame, float editWidth, const RWCString& text,
                  std::int16_t checked, const RWCString& label, const RWCString& format);
    ~xCheckEditBox() override;

    NCheckBox* GetCheckBox() const { return check_; }
    // The values that checking and unchecking put into the field (read as a
    // float in a float box, as an integer in an integer box).
    void SetCheckedValue(std::int32_t value);
    void SetUncheckedValue(std::int32_t value);
    void SetCheckedValue(float value);
    void SetUncheckedValue(float value);
    void Check() { SetChecked(1); }
    void Uncheck() { SetChecked(0); }
    void SetChecked(std::int32_t flag);
    std::int32_t IsChecked();
    // Protected: disabled, no check box, a grey field.
    void SetProtected(std::int32_t flag);
    std::int32_t IsProtected() const { return protected_; }

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    void DoShow() override;
    void DoEnable() override;

private:
    void BuildCheckBox(std::int16_t checked);
    // Puts a stored value into the field; a value never set changes nothing.
    void PutStored(const std::optional<double>& v);

    NCheckBox* check_ = nullptr;
    std::int32_t checked_ = 0;
    std::optional<double> checkedValue_;
    std::optional<double> uncheckedValue_;
    std::int32_t protected_ = 0;
};
