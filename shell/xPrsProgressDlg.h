// xPrsProgressDlg: the "Process in Progress" window of a running process:
// the process name, a caption and the current item (for example "Line:" and
// the line being processed), a progress bar, an optional message line and a
// "Stop" button. It is a window of the process document, so the notices the
// process passes to its windows reach it:
//   649 a step (data: std::int32_t* steps, or none for one step)
//   650 a range 0..n (data: std::int32_t* n)
//   651 the item text (data: RWCString*)
//   1217 a message (data: RWCString*)
// Every step processes the pending toolkit events, which keeps the program
// live during a long run.
#pragma once

#include "powerpp/shapes.h"
#include "ui/xAppWin.h"

#include <cstdint>

class xButton;
class xPrsFactory;

inline constexpr long kProgressStepCmd = 649;
inline constexpr long kProgressRangeCmd = 650;
inline constexpr long kProgressItemCmd = 651;
inline constexpr long kProgressMessageCmd = 1217;
inline constexpr long kProgressStopCmd = 100000;
// The notice to views bound to the dialog when the user stops the run.
inline constexpr long kTerminateEvent = 20212;

class xPrsProgressDlg : public xDataWin {
public:
    explicit xPrsProgressDlg(CDocument* doc);

    void SetProcessName(const RWCString& text);
    void SetItemCaption(const RWCString& text);
    void SetItem(const RWCString& text);
    // position = lower = first; upper = second (lower + 1 when equal); the
    // bar becomes one unit wide.
    void SetRange(std::int32_t lower, std::int32_t upper);
    void SetPosition(std::int32_t n);
    void SetMessage(const RWCString& text);
    void SetFactory(xPrsFactory* factory) { factory_ = factory; }

    std::int32_t GetPosition() const { return position_; }
    std::int32_t GetLower() const { return lower_; }
    std::int32_t GetUpper() const { return upper_; }
    std::int32_t GetFullWidth() const { return fullWidth_; }
    int GetBarWidth() const;
    CRectangle* GetBar() const { return bar_; }
    CText* GetProcessNameView() const { return name_; }
    CText* GetItemCaptionView() const { return caption_; }
    CText* GetItemView() const { return item_; }
    CText* GetMessageView() const { return message_; }
    xButton* GetStopButton() const { return stop_; }
    xPrsFactory* GetFactory() const { return factory_; }

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void UpdateMenus(CMenuBar*) override {}
    void Draw(const CRect& clip) override;

private:
    void stop();
    void setText(CText* view, const RWCString& text);

    std::int32_t position_ = 0;
    std::int32_t lower_ = 0;
    std::int32_t upper_ = 1;
    std::int16_t itemChanged_ = 1;
    CRectangle* bar_ = nullptr;
    CText* name_ = nullptr;
    CText* caption_ = nullptr;
    CText* item_ = nullptr;
    CText* message_ = nullptr;
    xPrsFactory* factory_ = nullptr;
    std::int32_t fullWidth_ = 0;
    xButton* stop_ = nullptr;
};
