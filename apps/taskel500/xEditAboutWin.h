// The two small modal windows of the descriptor editor: the About window
// with the editor's version line and copyright notice, and the start-up
// choice between a new and an existing descriptor.
#pragma once

#include "ui/xGridEdWin.h"

#include <cstdint>

class CRadioGroup;
class NRadioButton;

class xEditAboutWin : public xGridEdWin {
public:
    // Ids of the copyright text and of the choice window's radio group.
    enum : long { kCopyrightId = 1235, kChoiceGroupId = 1236 };
    // The command of the radio buttons, handled nowhere.
    static constexpr long kRadioCmd = 20003;
    static constexpr float kEditorVersion = 5.0f;
    static constexpr int kFileFormatVersion = 9;

    // A window of the rectangle's size for the task window's document,
    // centred on the screen and shown.
    explicit xEditAboutWin(const CRect& rect);
    ~xEditAboutWin() override;

    // "Taskel v. 5.00 (file v.9)".
    static RWCString VersionLine();
    // Where the window writes its result (the caller's integer).
    void SetResult(std::int32_t* result) { data_ = result; }
    // Enter is OK.
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
};

class xEditChoiceWin : public xEditAboutWin {
public:
    explicit xEditChoiceWin(const CRect& rect);
    ~xEditChoiceWin() override;

    // OK stores 32001 (new) or 32002 (open) in the result; then the grid
    // editor's handling.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

    CRadioGroup* GetGroup() const { return group_; }

private:
    CRadioGroup* group_ = nullptr;
    NRadioButton* newButton_ = nullptr;
    NRadioButton* openButton_ = nullptr;
};
