// The line selection dialog.
#include "ui/xLineSelDlg.h"

#include "core/xException.h"
#include "core/xSelectableItem.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "rw/ordcltn.h"
#include "ui/xButton.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <string>

namespace {
constexpr float kListWidth = 120, kButtonWidth = 120, kMargin = 4, kButtonHeight = 25;

CDocument* TaskDocument() {
    CApplication* app = CApplication::GetApplication();
    return app ? app->GetTaskDocument() : nullptr;
}
WINDOW TaskWindow() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

// The label is the item data as decimal text, so 17 gives "17". SetLines and Apply must build it
// the same way, because labels are the only link between the list boxes and the lines.
RWCString LabelOf(const xSelectableItem& line) { return RWCString(std::to_string(line.GetItemData()).c_str()); }

// Takes out the first match only and tells whether there was one; Apply relies on this to use up
// each label once.
bool Remove(std::vector<RWCString>& names, const RWCString& label) {
    auto it = std::find(names.begin(), names.end(), label);
    if (it == names.end()) return false;
    names.erase(it);
    return true;
}
} // namespace

xLineSelDlg::xLineSelDlg(const RWCString& title, std::int32_t* result)
    : xDataWin(TaskDocument(), CRect(20, 100, 500, 450), title, 2048, W_MODAL, 9001, TaskWindow()), result_(result) {
    SetId(kLineSelWindowId);
    // The result starts as 0, the same value Cancel gives, so only a completed Done reads as -1.
    // The caller owns the integer, which must outlive the dialog.
    if (result_) *result_ = 0;
    // The default look (white brush, black pen) on light grey.
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    SetEnvironment(env, FALSE);

    // The width comes to 2 * 120 + 120 + 3 * 4 = 372, enough for the right-hand list, which ends
    // at 368.
    const float minW = 2 * kListWidth + kButtonWidth + 3 * kMargin;
    const float minH = 6 * kButtonHeight + 3 * kMargin;
    CRect f = GetFrame();
    if (f.Width() < minW || f.Height() < minH) {
        f.right = f.left + std::max(f.Width(), minW);
        f.bottom = f.top + std::max(f.Height(), minH);
        Size(f);
    }
    // The lists reach down to 29 pixels above the window's bottom edge.
    const float B = GetLocalFrame().bottom;
    auto makeList = [&](float left, long command) {
        auto* l = new NListBox(this, CRect(left, 29, left + kListWidth, B - 29), CTL_FLAG_MULTIPLE);
        l->SetCommand(command);
        // Works on a copy of the control's own environment, so that only the background colour
        // differs.
        CEnvironment le = *l->GetEnvironment();
        le.SetBackgroundColor(0x00DCDCFF);
        l->SetEnvironment(le, FALSE);
        l->SetGlue(0xFF00FF);
        return l;
    };
    deselectedList_ = makeList(4, kDeselectedListCmd);
    selectedList_ = makeList(248, kSelectedListCmd);
    // Copied after makeList has set the background, so the selected list keeps that colour and
    // gains blue text.
    CEnvironment blue = *selectedList_->GetEnvironment();
    blue.SetForegroundColor(COLOR_BLUE);
    selectedList_->SetEnvironment(blue, FALSE);
    for (auto [left, text] : {std::pair<float, const char*>{248, "Selected"}, {4, "Deselected"}}) {
        auto* t = new CText(this, CRect(left, 4, left + kListWidth, 29), text);
        CEnvironment te = *t->GetEnvironment();
        te.SetBackgroundColor(COLOR_LTGRAY);
        te.SetForegroundColor(COLOR_WHITE);
        t->SetEnvironment(te, FALSE);
        t->SetPlacement(PLACE_CENTER);
        t->SetGlue(0xFF0000);
    }
    auto makeButton = [&](float top, const char* title, long command, unsigned long glue) {
        // The button column fits between the lists with 2 pixels on either side: the left list
        // ends at 124 and the right one starts at 248.
        auto* b = new xButton(this, CRect(126, top, 246, top + kButtonHeight), glue);
        b->SetTitle(title);
        b->SetCommand(command);
        // The title shows in the button's title view, made for this title.
        b->BuildTitleView(title);
        return b;
    };
    select_ = makeButton(33, "->   Select   ->", kSelectCmd, 0xFF0000);
    selectAll_ = makeButton(58, "-> Select All ->", kSelectAllCmd, 0xFF0000);
    deselect_ = makeButton(86, "<-  Deselect  <-", kDeselectCmd, 0xFF0000);
    deselectAll_ = makeButton(111, "<- DeselectAll <-", kDeselectAllCmd, 0xFF0000);
    done_ = makeButton(161, "Done", kDoneCmd, 255);
    cancel_ = makeButton(186, "Cancel", kCancelCmd, 255);
    // Done and Cancel are enabled once here, since UpdateButtons handles only the four moving
    // buttons.
    done_->SetEnabledLook(TRUE, TRUE);
    cancel_->SetEnabledLook(TRUE, TRUE);
    Invalidate();
}

xLineSelDlg::~xLineSelDlg() = default;

xButton* xLineSelDlg::GetButton(long command) const {
    for (xButton* b : {done_, cancel_, selectAll_, deselectAll_, select_, deselect_})
        if (b && b->GetCommand() == command) return b;
    return nullptr;
}

// Sorts the lines' labels into the two vectors by their current state. The collection is kept by
// pointer and not owned; Apply reads it again, so it must still exist when Done is pressed. A null
// collection throws.
void xLineSelDlg::SetLines(RWOrdered* lines) {
    if (!selectedList_ || !deselectedList_ || !lines) throw xException(this, "Illegal layout.");
    lines_ = lines;
    selected_.clear();
    deselected_.clear();
    for (std::size_t i = 0; i < lines->entries(); ++i) {
        auto* line = dynamic_cast<xSelectableItem*>(lines->at(i));
        // Entries of another type are passed over here and in Apply alike.
        if (!line) continue;
        // A label is listed once; a second line with the same label is
        // then not found by Done.
        const RWCString label = LabelOf(*line);
        if (std::find(selected_.begin(), selected_.end(), label) != selected_.end() ||
            std::find(deselected_.begin(), deselected_.end(), label) != deselected_.end())
            continue;
        (line->IsSelected() ? selected_ : deselected_).push_back(label);
    }
    RefreshLists();
    UpdateButtons();
}

// Row i of each list box must show element i of its vector, because Move turns highlighted rows
// into vector positions. Call this after each change to the vectors.
void xLineSelDlg::RefreshLists() {
    deselectedList_->IListBox(deselected_);
    selectedList_->IListBox(selected_);
}

// The two "all" buttons depend on whether there is anything to move, the other two on a
// highlighted row; a negative first item means none is highlighted.
void xLineSelDlg::UpdateButtons() {
    selectAll_->SetEnabledLook(!deselected_.empty(), TRUE);
    select_->SetEnabledLook(deselectedList_->GetFirstSelectedItem() >= 0, TRUE);
    deselectAll_->SetEnabledLook(!selected_.empty(), TRUE);
    deselect_->SetEnabledLook(selectedList_->GetFirstSelectedItem() >= 0, TRUE);
}

// Moves the highlighted labels to the end of the other vector; the lines themselves stay unchanged
// until Apply. With "3", "7", "9" deselected and rows 0 and 2 highlighted, "3" and "9" are
// appended to the selected labels and "7" remains.
void xLineSelDlg::Move(bool toSelected) {
    NListBox* from = toSelected ? deselectedList_ : selectedList_;
    std::vector<RWCString>& source = toSelected ? deselected_ : selected_;
    std::vector<RWCString>& target = toSelected ? selected_ : deselected_;
    // The labels are gathered before anything is erased, since each erase shifts the rows behind
    // it and the remaining indices would point at the wrong labels.
    std::vector<RWCString> moving;
    for (int i : from->GetSelectedItems())
        if (i >= 0 && static_cast<std::size_t>(i) < source.size()) moving.push_back(source[static_cast<std::size_t>(i)]);
    for (const RWCString& label : moving) {
        target.push_back(label);
        Remove(source, label);
    }
    RefreshLists();
    UpdateButtons();
}

void xLineSelDlg::Apply() {
    if (!lines_) return;
    // Every label is matched before any state changes, so a label that
    // cannot be found leaves all the lines as they were.
    std::vector<RWCString> sel = selected_, desel = deselected_;
    std::vector<std::pair<xSelectableItem*, std::int16_t>> states;
    for (std::size_t i = 0; i < lines_->entries(); ++i) {
        auto* line = dynamic_cast<xSelectableItem*>(lines_->at(i));
        if (!line) continue;
        const RWCString label = LabelOf(*line);
        // Each match is removed from the working copy, so a label serves one line only; the
        // dialog's own vectors stay intact if a later line fails.
        if (Remove(sel, label)) states.emplace_back(line, 1);
        else if (Remove(desel, label)) states.emplace_back(line, 0);
        else throw xException(this, "Line label could not be found among neither selected nor deselected items.");
    }
    // Reached only when every line has found its label.
    for (auto& [line, state] : states) line->SetState(state);
    UpdateButtons();
}

BOOLEAN xLineSelDlg::DoCommand(long command, void* data) {
    switch (command) {
    case kSelectCmd: Move(true); return TRUE;
    case kSelectAllCmd:
        // Move acts on highlighted rows, so moving everything means highlighting everything first.
        deselectedList_->SelectAll(TRUE);
        Move(true);
        return TRUE;
    case kDeselectCmd: Move(false); return TRUE;
    case kDeselectAllCmd:
        selectedList_->SelectAll(TRUE);
        Move(false);
        return TRUE;
    case kSelectedListCmd:
        // Choosing in one list clears the highlight in the other, so Select and Deselect are not
        // both offered; the buttons are updated after that, as they read the highlights.
        deselectedList_->SelectAll(FALSE);
        UpdateButtons();
        return TRUE;
    case kDeselectedListCmd:
        selectedList_->SelectAll(FALSE);
        UpdateButtons();
        return TRUE;
    case kDoneCmd:
        // A label that cannot be found abandons "Done": the message is
        // shown and the dialog stays open with every line unchanged.
        try {
            Apply();
        } catch (const xException& e) {
            xvt_dm_post_error("%s", e.GetMessage().data());
            return TRUE;
        }
        // Set only after Apply has succeeded, and before the window closes.
        if (result_) *result_ = -1;
        Close();
        return TRUE;
    case kCancelCmd:
        // No line needs restoring, because the moves so far have changed only the label vectors.
        if (result_) *result_ = 0;
        Close();
        return TRUE;
    default: return xAppWin::DoCommand(command, data);
    }
}

BOOLEAN xLineSelDlg::Close() { return xDataWin::Close(); }
