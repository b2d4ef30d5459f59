// Native controls: window-system widgets placed at their view's frame,
// shown, hidden and enabled with the view. Their changes arrive as the
// view's commands (or, for scroll bars, as the owner's HScroll/VScroll).
#pragma once

#include "powerpp/view.h"

#include <memory>
#include <vector>

// Toolkit control types.
enum CTL_TYPE { CTL_BUTTON = 11, CTL_RADIO = 13, CTL_CHECK = 14, CTL_TEXT = 15, CTL_EDIT = 17, CTL_TEXTEDIT = 18,
                CTL_LISTBOX = 19, CTL_LISTBUTTON = 20, CTL_HSCROLL = 21, CTL_VSCROLL = 22,
                CTL_TREE = 30, CTL_TABLE = 31 };

// Control attribute bits.
inline constexpr long CTL_FLAG_DEFAULT = 8;       // the default button
inline constexpr long CTL_FLAG_MULTIPLE = 1024;   // list box: several selected
inline constexpr long CTL_FLAG_READONLY = 16;     // edit control: read-only

class CNativeView : public CView {
    PP_DECLARE_TYPE(CNativeView)
public:
    CNativeView(CSubview* enclosure, const CRect& frame, CTL_TYPE type, long ctlAttrs = 0);
    ~CNativeView() override;

    CTL_TYPE GetControlType() const { return type_; }
    long GetControlAttributes() const { return attrs_; }
    void SetTitle(const RWCString& t) override;
    RWCString GetTitle() const override;
    void SetFont(const CFont& f);
    // Keyboard focus to the control.
    void SetFocus();

    void GlobalFrameChanged() override;
    void ShownChanged() override;
    void EnabledChanged() override;
    void SetEnvironment(const CEnvironment& env, BOOLEAN redraw = TRUE) override;

    // The widget (opaque: a QWidget*), for the platform's tests and helpers.
    void* GetNativeHandle() const;

    // Native controls lie above every drawn view. A control covered by a
    // drawn view in front of it (a plane of a dialog that overlaps another)
    // is marked occluded: its widget is not shown, while the view itself
    // stays shown and keeps its value.
    void SetOccluded(bool on);
    bool IsOccluded() const { return occluded_; }
    // Shown and not occluded: what the window system displays.
    bool IsDisplayed() const;

    struct Impl;

protected:
    Impl* impl() const { return impl_.get(); }
    void Place();
    // The control's own text changed (by the user): sends the command.
    virtual void NativeChanged();

private:
    std::unique_ptr<Impl> impl_;
    CTL_TYPE type_;
    long attrs_;
    bool occluded_ = false;
};

// A push button: its click sends the command with the button as data.
class NButton : public CNativeView {
    PP_DECLARE_TYPE(NButton)
public:
    NButton(CSubview* enclosure, const CRect& frame, const RWCString& title, long ctlAttrs = 0);
    // Presses the button (as a click would).
    void Click();
};

// A check box: checking sends the select command (or the command when no
// select command is set), unchecking the deselect command.
class NCheckBox : public CNativeView {
    PP_DECLARE_TYPE(NCheckBox)
public:
    NCheckBox(CSubview* enclosure, const CRect& frame, const RWCString& title, long ctlAttrs = 0);
    void Select(BOOLEAN on = TRUE);
    void Deselect() { Select(FALSE); }
    BOOLEAN IsSelected() const;
    void SetSelectCommand(long c) { selectCmd_ = c; }
    void SetDeselectCommand(long c) { deselectCmd_ = c; }
    void Click();

protected:
    void NativeChanged() override;

private:
    long selectCmd_ = NULLcmd;
    long deselectCmd_ = NULLcmd;
};

// A one-line edit field; its title is its text. Typing sends the text
// command; gaining and losing the focus send the focus commands.
class NEditControl : public CNativeView {
    PP_DECLARE_TYPE(NEditControl)
public:
    NEditControl(CSubview* enclosure, const CRect& frame, const RWCString& text, long ctlAttrs = 0);
    // Stops the focus notices first: the widget goes later, with the view's
    // base, and may lose the focus then.
    ~NEditControl() override;
    void SetTextCommand(long c) { textCmd_ = c; }
    long GetTextCommand() const { return textCmd_; }
    void SetFocusCommands(long gained, long lost) { focusIn_ = gained; focusOut_ = lost; }
    long GetKeyFocusCommand() const { return focusIn_; }
    long GetLoseFocusCommand() const { return focusOut_; }
    void SetReadOnly(BOOLEAN on);
    void SetLimit(int chars);
    // Selects the whole text.
    void SelectAll();
    // The four arrow keys go to the enclosure's DoKey instead of moving the
    // cursor in the text (a spreadsheet's entry line moves the selection).
    void SetArrowKeysToEnclosure(BOOLEAN on) { arrowsOut_ = on; }
    BOOLEAN ArrowKeysToEnclosure() const { return arrowsOut_; }
    // As typed by the user (sends the text command).
    void TypeText(const RWCString& text);
    void FocusEvent(bool gained);

protected:
    void NativeChanged() override;

private:
    long textCmd_ = NULLcmd;
    long focusIn_ = NULLcmd;
    long focusOut_ = NULLcmd;
    BOOLEAN arrowsOut_ = FALSE;
};

class NLineText : public NEditControl {
    PP_DECLARE_TYPE(NLineText)
public:
    using NEditControl::NEditControl;
    void SetText(const RWCString& t) { SetTitle(t); }
    RWCString GetText() const { return GetTitle(); }
};

// Text-edit attribute bits.
inline constexpr long TX_READONLY = 1;
inline constexpr long TX_WRAP = 2;
inline constexpr long TX_ENABLED = 16;      // editable
inline constexpr long TX_BORDER = 2048;

// A multi-line text edit with a right margin (pixels) and a limit
// (characters).
class NTextEdit : public CNativeView {
    PP_DECLARE_TYPE(NTextEdit)
public:
    NTextEdit(CSubview* enclosure, const CRect& frame, long txAttrs = TX_ENABLED | TX_BORDER, int margin = 1000,
              int limit = 32000);
    void SetText(const RWCString& t) { SetTitle(t); }
    RWCString GetText() const { return GetTitle(); }
    void AppendParagraph(const RWCString& t);
    void Reset() { SetTitle(""); }
    int GetNumLines() const;   // 0 when empty
    void SetAttributes(long txAttrs);
    long GetAttributes() const { return txAttrs_; }
    // Switches attribute bits on or off.
    void SetAttribute(long bits, BOOLEAN on);
    void SetMargin(int px);
    int GetMargin() const { return margin_; }
    void SetLimit(int chars);
    int GetLimit() const { return limit_; }
    void SelectText(long from, long to);
    void SetTextCommand(long c) { textCmd_ = c; }

protected:
    void NativeChanged() override;

private:
    void Apply();
    long txAttrs_;
    int margin_;
    int limit_;
    long textCmd_ = NULLcmd;
};

// A list box of text items; selecting sends the command, a double click
// the double command.
class NListBox : public CNativeView {
    PP_DECLARE_TYPE(NListBox)
public:
    NListBox(CSubview* enclosure, const CRect& frame, long ctlAttrs = 0);
    void IListBox(const std::vector<RWCString>& items);
    void AddItem(const RWCString& item);
    void Clear();
    int GetCount() const;
    RWCString GetItem(int i) const;
    void SelectItem(int i, BOOLEAN on = TRUE);
    void SelectAll(BOOLEAN on = TRUE);
    bool IsSelected(int i) const;
    // The first selected position, −1 when none.
    int GetFirstSelectedItem() const;
    std::vector<int> GetSelectedItems() const;
    // As the user would (sends the command).
    void ClickItem(int i);
    void DoubleClickItem(int i);
};

// A drop-down list; choosing sends the command.
class NListButton : public CNativeView {
    PP_DECLARE_TYPE(NListButton)
public:
    NListButton(CSubview* enclosure, const CRect& frame, long ctlAttrs = 0);
    void IListButton(const std::vector<RWCString>& items, int selected = 0);
    void AddItem(const RWCString& item);
    void Clear();
    std::vector<RWCString> GetAllItems() const;
    void SelectItem(int i);
    int GetSelectPosition() const;   // −1 when none
    RWCString GetSelectedText() const;
    void ChooseItem(int i);          // as the user would
};

// A multi-line text with its own scroll bars, for long texts shown in a
// window (the clipboard's text, help texts).
class NScrollText : public NTextEdit {
    PP_DECLARE_TYPE(NScrollText)
public:
    using NTextEdit::NTextEdit;
    // Selects from character ch1 of paragraph par1 to character ch2 of
    // paragraph par2 (paragraphs are lines; the line numbers inside a
    // paragraph are 0 for text that does not wrap). Positions beyond a
    // paragraph's end are taken at its end.
    void SelectSomeText(long par1, long line1, long ch1, long par2, long line2, long ch2);
    // The selection as positions in the whole text.
    long GetSelectionStart() const;
    long GetSelectionEnd() const;
    // Scrolls the text left by px pixels from its start.
    void ScrollHorizontally(int px);
    int GetHorizontalScroll() const;

private:
    int hScroll_ = 0;
};

// A radio button; its group (CRadioGroup) keeps one button of the group
// selected. Choosing it sends its command with the button as data.
class NRadioButton : public CNativeView {
    PP_DECLARE_TYPE(NRadioButton)
public:
    NRadioButton(CSubview* enclosure, const CRect& frame, const RWCString& title, long ctlAttrs = 0);
    void Select(BOOLEAN on = TRUE);
    BOOLEAN IsSelected() const;
    // As the user would.
    void Click();

protected:
    void NativeChanged() override;
};

// A group of radio buttons, numbered from 0 in the order they are added:
// selecting one deselects the others. A button the user chooses sends its
// own command (when it has one) and then the group's, with the group as data.
class CRadioGroup : public CSubview {
    PP_DECLARE_TYPE(CRadioGroup)
public:
    CRadioGroup(CSubview* enclosure, const CRect& frame);
    // A button at the frame (in the group's co-ordinates).
    NRadioButton* AddButton(const CRect& frame, const RWCString& title);
    int GetNumButtons() const { return static_cast<int>(buttons_.size()); }
    NRadioButton* GetButton(int i) const;
    // Selects button i alone; FALSE (nothing changed) when there is none.
    BOOLEAN SetSelectedButton(int i);
    // The selected button's number, −1 when none is selected.
    int GetSelectedButton() const;

private:
    friend class NRadioButton;
    void Chosen(NRadioButton* b);
    std::vector<NRadioButton*> buttons_;
};

// A scroll bar whose events go to its owner's HScroll or VScroll.
class NScrollBar : public CNativeView {
    PP_DECLARE_TYPE(NScrollBar)
public:
    enum Direction { Horizontal, Vertical };
    NScrollBar(CSubview* enclosure, const CRect& frame, Direction dir, CView* owner = nullptr, long ctlAttrs = 0);
    void SetOwner(CView* v) { owner_ = v; }
    void SetRange(int min, int max);
    int GetMin() const;
    int GetMax() const;
    void SetPosition(int pos);
    int GetPosition() const;
    void SetIncrements(int line, int page);
    int GetLineIncrement() const;
    int GetPageIncrement() const;
    Direction GetDirection() const { return dir_; }
    // As the user would: an event (SC_*) with its position.
    void Scroll(int event, int position);

private:
    friend struct CNativeView::Impl;
    Direction dir_;
    CView* owner_;
};
