// xStatTextWin: the survey statistics window: a row of toggle buttons at
// the top, one per item, and below them the items' texts, whose numbers
// follow a survey process's selection counters.
//
// An item's text is markup: plain characters and tags "#", a letter and a
// digit d: B column (x = 100 d + 10), C colour, F font family, L line
// break (y + sizes[d], x = 10), N number field marker, S size, T style.
// A tag's font, size, style and colour apply to the text after it; a
// column or line break moves the cursor before the text in front of it. A
// number field is "#Nd__#Nd"; SetNumber replaces what stands between the
// markers. An unknown tag (or a digit outside its table) is skipped, and a
// "#" among the last two characters ends the item.
#pragma once

#include "numeric/LongArray.h"
#include "powerpp/button.h"
#include "powerpp/font.h"
#include "ui/xAppWin.h"

#include <string>
#include <vector>

class xSurveyCounters;

class xStatTextWin : public xDataWin {
public:
    // A data window whose attributes gain 2; empty items.
    xStatTextWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type, int menubarId,
                 WINDOW parent);
    ~xStatTextWin() override;

    // A toggle button for a new item; its index, -1 when no button was made.
    int AddItem(const RWCString& title);
    void SetItemText(std::size_t index, const RWCString& markup);
    const std::string& GetItemText(std::size_t index) const { return texts_.at(index); }
    std::size_t GetNumberOfItems() const { return texts_.size(); }
    CButton* GetButton(std::size_t i) const { return i < buttons_.size() ? buttons_[i] : nullptr; }
    // Replaces the value of the number field tag ("#N" and a digit) of the
    // item; a bad index or tag, or a tag not in the text, changes nothing.
    void SetNumber(std::size_t item, const RWCString& tag, const RWCString& value);
    void UpdateCounts(const xSurveyCounters& counters);

    void Draw(const CRect& clip) override;
    void DrawItems(const CRect& area);
    void DrawItem(const std::string& markup);
    // The rectangle the texts are drawn in.
    CRect TextArea() const;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN Close() override;

private:
    // Applies the tag at k (the text holds k + 2); false for an unknown one.
    bool ApplyTag(char letter, int d);

    std::vector<CButton*> buttons_;
    std::vector<std::string> texts_;
    std::vector<RWCString> fonts_;
    LongArray styles_{1, 8};
    LongArray colours_{1, 8};
    LongArray sizes_{1, 8};
    CPoint cursor_;
    CFont font_;
    COLOR textColour_ = 0x07000000;
};
