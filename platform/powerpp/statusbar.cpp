/*
 * Lays out text views in a row from the left and draws a sunken edge around each. AddField appends
 * to the field list and calls Arrange, which derives each view's frame from the running widths.
 * Draw works back from those frames to the edges, so the insets in the two methods must stay equal
 * and opposite.
 */
#include "powerpp/statusbar.h"

PP_DEFINE_TYPE(CStatusBar, 5000120, "CStatusBar", CSubview::TypeInfo())

CStatusBar::CStatusBar(CSubview* enclosure, const CRect& frame, unsigned long glue) : CSubview(enclosure, frame) {
    SetGlue(glue);
}

CText* CStatusBar::AddField(long id, float width, const CFont& font, const RWCString& text) {
    auto* field = new CText(this, CRect(0, 0, width, GetFrame().Height()), text);
    field->SetId(id);
    CEnvironment env;
    env.SetFont(font);
    env.SetForegroundColor(COLOR_BLACK);
    field->SetEnvironment(env, FALSE);
    fields_.push_back({field, width});
    Arrange();
    return field;
}

CText* CStatusBar::GetField(long id) const {
    // The first field with the id wins, so a later duplicate can't be reached by id.
    for (const Field& f : fields_)
        if (f.view->GetId() == id) return f.view;
    return nullptr;
}

int CStatusBar::GetFieldCount() const { return static_cast<int>(fields_.size()); }

bool CStatusBar::SetFieldText(long id, const RWCString& text) {
    CText* f = GetField(id);
    if (!f) return false;
    f->SetText(text);
    Invalidate();
    return true;
}

RWCString CStatusBar::GetFieldText(long id) const {
    CText* f = GetField(id);
    return f ? f->GetText() : RWCString();
}

void CStatusBar::Arrange() {
    const float h = GetFrame().Height();
    float x = 0;
    for (const Field& f : fields_) {
        // The text sits inside the field's sunken edge.
        f.view->Size(CRect(x + 2, 1, x + f.width - 2, h - 1));
        // Widths 100 and 50 in a bar 20 high give the frames (2, 1, 98, 19) and (104, 1, 150, 19).
        x += f.width + kGap;
    }
}

void CStatusBar::Draw(const CRect& clip) {
    (void)clip;
    CDrawingContext dc(this);
    for (const Field& field : fields_) {
        const CRect& f = field.view->GetFrame();
        dc.DrawInsetFrame(CRect(f.left - 2, f.top - 1, f.right + 2, f.bottom + 1), 1, COLOR_GRAY, COLOR_WHITE);
    }
}
