// CStatusBar: a bar of text fields side by side, each a sunken box of a
// fixed width with its own font, found by its id.
#pragma once

#include "powerpp/font.h"
#include "powerpp/shapes.h"
#include "powerpp/view.h"

#include <vector>

class CStatusBar : public CSubview {
    PP_DECLARE_TYPE(CStatusBar)
public:
    CStatusBar(CSubview* enclosure, const CRect& frame, unsigned long glue = NOSTICKY);

    // Appends a field (its text view carries the id); answers the view.
    CText* AddField(long id, float width, const CFont& font, const RWCString& text);
    CText* GetField(long id) const;
    int GetFieldCount() const;
    // Sets the field's text and redraws it; false when there is no such field.
    bool SetFieldText(long id, const RWCString& text);
    RWCString GetFieldText(long id) const;
    // Places the fields from the left, 2 pixels apart, as high as the bar.
    void Arrange();

    void Draw(const CRect& clip) override;

private:
    static constexpr float kGap = 2;
    struct Field {
        CText* view;
        float width;
    };
    std::vector<Field> fields_;
};
