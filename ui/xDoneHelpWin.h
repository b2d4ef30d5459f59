// xDoneHelpWin: the base of small modal windows with their content in a
// work area on the left, "Done" (command 18) at the top right and a "Help"
// check box below it. Checking "Help" makes the window 200 pixels taller
// and shows the help text in the band that appears at the bottom;
// unchecking hides it and shrinks the window again.
#pragma once

#include "powerpp/native.h"
#include "powerpp/window.h"

inline constexpr long kDoneCmd = 18;
inline constexpr long kHelpOnCmd = 100;
inline constexpr long kHelpOffCmd = 101;

class xDoneHelpWin : public CWindow {
public:
    xDoneHelpWin(CDocument* doc, const CRect& frame, const RWCString& title);
    ~xDoneHelpWin() override;

    // The help text that "Help" shows.
    void SetText(const RWCString& text);
    // Where subclasses put their content: (20, 20, W − 84, H − 20).
    const CRect& GetWorkArea() const { return workArea_; }
    NScrollText* GetHelpText() const { return helpText_; }
    NButton* GetDoneButton() const { return done_; }
    NCheckBox* GetHelpBox() const { return help_; }

    // 18 closes, 100 and 101 show and hide the help; other commands are
    // ignored.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    void Grow(float d);
    NScrollText* helpText_ = nullptr;
    NButton* done_ = nullptr;
    NCheckBox* help_ = nullptr;
    CRect workArea_;
};
