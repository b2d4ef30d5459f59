/*
 * Shows text items written in a small tag markup below a row of toggle buttons, where button i
 * switches text i. A counters event reaches DoUpdateModel, which has UpdateCounts write the
 * numbers into the markup and redraw the text area. DrawItems resets font, colour and cursor once
 * and then runs DrawItem over the items, so each item goes on from the state the one before it
 * left.
 */
#include "surveydata/windows/xStatTextWin.h"

#include "powerpp/document.h"
#include "powerpp/draw.h"
#include "surveydata/xShapeFamily.h"
#include "surveydata/xSurveyCounters.h"

#include <cstdio>

namespace {
constexpr COLOR kBlack = 0x07000000;
constexpr COLOR kLightGrey = 0x0AC0C0C0;
constexpr COLOR kDarkGrey = 0x09808080;
constexpr COLOR kWhite = 0x0BFFFFFF;
constexpr long kIgnoredCmd = 634;
constexpr long kStatisticsClosedCmd = 601;

std::string Number(long v) {
    // The longest 64-bit value takes 20 characters with its sign, plus the terminator.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%ld", v);
    return buf;
}
} // namespace

xStatTextWin::xStatTextWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                           int menubarId, WINDOW parent)
    : xDataWin(doc, frame, title, wattrs + 2, type, menubarId, parent) {
    // The font table counts from 0, the other three from 1 to match their tag digits: #F2 is
    // helvetica, #S3 is size 10. Styles 5 to 8 are 0, like style 1.
    fonts_ = {"system", "system", "helvetica", "courier", "fixed", "times"};
    const long styles[] = {0, 1, 2, 16};
    for (int i = 1; i <= 8; ++i) styles_[i] = i <= 4 ? styles[i - 1] : 0;
    const long colours[] = {0x01FF0000, 0x030000FF, 0x0200FF00, 0x06FFFF00,
                            0x05FF00FF, 0x0400FFFF, 0x07000000, 0x0BFFFFFF};
    const long sizes[] = {6, 8, 10, 12, 14, 16, 20, 24};
    for (int i = 1; i <= 8; ++i) {
        colours_[i] = colours[i - 1];
        sizes_[i] = sizes[i - 1];
    }
}

xStatTextWin::~xStatTextWin() = default;

// Returns the item's index from 0, while the button's command counts from 1, as DoCommand expects.
// Each button starts at the right edge of the one before.
int xStatTextWin::AddItem(const RWCString& title) {
    CPoint at(6, 6);
    if (!buttons_.empty()) {
        const CRect& f = buttons_.back()->GetFrame();
        at = CPoint(f.right, f.top);
    }
    auto* b = new CButton(this, at, title);
    b->SetTogglable(TRUE);
    buttons_.push_back(b);
    b->SetCommand(static_cast<long>(buttons_.size()));
    return static_cast<int>(buttons_.size()) - 1;
}

// An index past the end appends at the next free place, not at that index, so items have to be set
// in order to stay matched to their buttons.
void xStatTextWin::SetItemText(std::size_t index, const RWCString& markup) {
    if (index < texts_.size())
        texts_[index] = markup.data();
    else
        texts_.emplace_back(markup.data());
}

void xStatTextWin::SetNumber(std::size_t item, const RWCString& tag, const RWCString& value) {
    if (item >= texts_.size() || tag.length() != 3) return;
    const std::string t = tag.data();
    if (t.find("#N") == std::string::npos) return;
    std::string& text = texts_[item];
    const std::size_t at = text.find(t);
    if (at == std::string::npos) return;
    const std::size_t b = at + t.size();
    // The value runs up to the next #N, or to the end of the text if there is none. Both tags stay
    // in place, so a field can be set again: #N017#N0 becomes #N023#N0.
    std::size_t e = text.find("#N", b);
    if (e == std::string::npos) e = text.size();
    text.replace(b, e - b, value.data());
}

void xStatTextWin::UpdateCounts(const xSurveyCounters& c) {
    SetNumber(0, "#N0", Number(c.GetTotalLines()).c_str());
    SetNumber(0, "#N1", Number(c.GetSelectedLines()).c_str());
    SetNumber(1, "#N0", Number(c.GetTotalAnomalies()).c_str());
    SetNumber(1, "#N1", Number(c.GetSelectedAnomalies()).c_str());
    const xShapeFamily* family = GetShapeFamily();
    const int shapes = family ? family->GetNumberOfShapes() : 0;
    int q = 1;
    // Fields beyond 9 have no tag of one digit and keep their placeholder.
    for (int k = 0; k < shapes; ++k, ++q)
        SetNumber(2, ("#N" + Number(q)).c_str(), Number(c.GetTotalAnomalies(k)).c_str());
    // q runs on from the first loop, so with two shapes the totals fill #N1 and #N2 and the
    // selected counts #N3 and #N4.
    for (int k = 0; k < shapes; ++k, ++q)
        SetNumber(2, ("#N" + Number(q)).c_str(), Number(c.GetSelectedAnomalies(k)).c_str());
    DrawItems(TextArea());
}

CRect xStatTextWin::TextArea() const {
    const CRect& f = GetFrame();
    return CRect(5, 40, f.Width() - 5, f.Height() - 5);
}

// Applies one tag to the shared font, colour or cursor and tells whether it was valid. #B sets a
// column at 100 * d + 10, so #B2 is x = 210; #L4 moves down by 12 and back to x = 10. #N changes
// nothing and only separates text.
bool xStatTextWin::ApplyTag(char letter, int d) {
    const bool inTable = d >= 1 && d <= 8;
    switch (letter) {
    case 'B': cursor_.x = 100.0f * static_cast<float>(d) + 10.0f; return d >= 0 && d <= 9;
    case 'C':
        if (!inTable) return false;
        textColour_ = static_cast<COLOR>(colours_[d]);
        return true;
    case 'F':
        if (d < 0 || d > 5) return false;
        font_.SetFamily(fonts_[static_cast<std::size_t>(d)]);
        return true;
    case 'L':
        if (!inTable) return false;
        cursor_.y += static_cast<float>(sizes_[d]);
        cursor_.x = 10;
        return true;
    case 'N': return d >= 0 && d <= 9;
    case 'S':
        if (!inTable) return false;
        font_.SetSize(sizes_[d]);
        return true;
    case 'T':
        if (!inTable) return false;
        font_.SetStyle(static_cast<unsigned>(styles_[d]));
        return true;
    default: return false;
    }
}

void xStatTextWin::DrawItem(const std::string& markup) {
    if (markup.empty()) return;
    CDrawingContext dc(this);
    // These copies keep the look from before the tag being read, because ApplyTag runs before the
    // text in front of that tag is drawn. The cursor has no such copy, so a #B or #L right after a
    // text already moves that text.
    CFont dcFont = font_;
    COLOR dcColour = textColour_;
    auto draw = [&](const std::string& segment) {
        if (segment.empty()) return;
        dc.SetFont(dcFont);
        dc.SetForeColor(dcColour);
        dc.DrawTextBaseline(cursor_, segment.c_str());
        cursor_.x += static_cast<float>(dcFont.GetTextWidth(segment.c_str()));
    };
    const std::size_t n = markup.size();
    std::size_t p = 0;
    while (p < n) {
        const std::size_t k = markup.find('#', p);
        if (k == std::string::npos) {
            draw(markup.substr(p));
            break;
        }
        const std::string segment = markup.substr(p, k - p);
        // A "#" among the last two characters ends the item.
        if (k + 2 >= n) {
            draw(segment);
            break;
        }
        const char d = markup[k + 2];
        const bool known = d >= '0' && d <= '9' && ApplyTag(markup[k + 1], d - '0');
        draw(segment);
        if (known) {
            dcFont = font_;
            dcColour = textColour_;
        }
        // Skips the hash, letter and digit, whether or not the tag was known.
        p = k + 3;
    }
}

void xStatTextWin::DrawItems(const CRect& area) {
    {
        CDrawingContext dc(this);
        dc.SetPen(kWhite);
        dc.SetBrush(kWhite);
        dc.DrawRect(area);
    }
    cursor_ = CPoint(10, 55);
    textColour_ = kBlack;
    font_ = CFont();
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const CButton* b = GetButton(i);
        // Toggle state 0 means shown. A text without a button is not drawn.
        if (!b || b->GetToggleState() == 0) DrawItem(texts_[i]);
    }
}

void xStatTextWin::Draw(const CRect& clip) {
    xDataWin::Draw(clip);
    {
        CDrawingContext dc(this);
        const CRect f = GetLocalFrame();
        // Buttons start at y = 6, so adding 12 to their height leaves 6 above and below. The inner
        // bevel runs one unit outside the buttons.
        const float h = buttons_.empty() ? 35.0f : buttons_.back()->GetFrame().Height() + 12.0f;
        const CRect bar(f.left, f.top, f.right, f.top + h);
        dc.SetPen(kLightGrey);
        dc.SetBrush(kLightGrey);
        dc.DrawRect(bar);
        auto bevel = [&dc](const CRect& r) {
            dc.SetPen(kWhite);
            dc.DrawLine(CPoint(r.left, r.bottom), CPoint(r.left, r.top));
            dc.DrawLine(CPoint(r.left, r.top), CPoint(r.right, r.top));
            dc.SetPen(kDarkGrey);
            dc.DrawLine(CPoint(r.right, r.top), CPoint(r.right, r.bottom));
            dc.DrawLine(CPoint(r.right, r.bottom), CPoint(r.left, r.bottom));
        };
        bevel(CRect(bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1));
        if (!buttons_.empty()) {
            const CRect& last = buttons_.back()->GetFrame();
            bevel(CRect(5, 5, last.right + 1, last.Height() + 7));
        }
    }
    DrawItems(TextArea());
}

BOOLEAN xStatTextWin::DoCommand(long command, void* data) {
    if (command >= 1 && command <= static_cast<long>(buttons_.size())) {
        // DrawItems reads every toggle state itself, so it does not matter which button sent the
        // command.
        DrawItems(TextArea());
        return TRUE;
    }
    if (command == kIgnoredCmd) return TRUE;
    return xDataWin::DoCommand(command, data);
}

BOOLEAN xStatTextWin::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    // The cast gives null for any other originator, and the event is then ignored.
    if (controllerId == 0 && value && event == kAnomalyCountsEvent)
        if (auto* counters = dynamic_cast<xSurveyCounters*>(value->GetOriginator())) UpdateCounts(*counters);
    return TRUE;
}

BOOLEAN xStatTextWin::Close() {
    // With the texts gone, a redraw while closing finds no items. The document is told before the
    // base class closes the window.
    texts_.clear();
    if (CDocument* doc = GetDocument()) doc->DoMenuCommand(kStatisticsClosedCmd, FALSE, FALSE);
    return xDataWin::Close();
}
