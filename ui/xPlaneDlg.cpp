/*
 * Runs a modal dialog of overlapping planes and carries values between the caller's variables and
 * the controls. Planes, items, bindings and limits are registered first; RunModal then orders the
 * planes, records their positions and starts the modal loop. The planes_ list runs from back to
 * front, and ShowPlaneIndex changes the front plane by rotating it and moving each plane to the
 * recorded position for its place. DoCommand receives the clicks: OK checks the limits, applies
 * the bindings and closes, while Cancel stores -1. Changes found by Apply are collected as bits in
 * the caller's result.
 */
#include "ui/xPlaneDlg.h"

#include "core/NumberFormat.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

PP_DEFINE_TYPE(xPlaneFrame, 23110, "xPlaneFrame", CRectangle::TypeInfo())
PP_DEFINE_TYPE(xPlaneDlg, 23109, "xPlaneDlg", CWindow::TypeInfo())

namespace {

// The window-system event mask that holds back redrawing and input while
// the planes are rearranged.
constexpr EVENT_MASK kRearrangeMask = 1472;
// Texts read from list buttons are cut to this length.
constexpr std::size_t kMaxListText = 510;

WINDOW TaskWindow() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

// The leading whole number of the text as the runtime's atoi reads it
// (blanks, a sign, digits; 0 without digits), held to 32 bits.
std::int32_t LeadingInt(const RWCString& text) {
    errno = 0;
    // On overflow strtol returns the nearest limit of long, so the comparisons below also hold
    // where long has 64 bits: "3000000000" gives 2147483647, and "12abc" gives 12.
    long v = std::strtol(text.data(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// Visits the view itself first, then its subviews at all depths.
void ForEachNative(CView* v, const std::function<void(CNativeView*)>& f) {
    if (auto* n = dynamic_cast<CNativeView*>(v)) f(n);
    if (auto* s = dynamic_cast<CSubview*>(v))
        for (CView* c : s->GetSubviews()) ForEachNative(c, f);
}

// Compares addresses only and never dereferences p, so p may be a pointer of unknown kind. The
// starting subview itself is not counted as contained.
bool Contains(const CSubview* s, const void* p) {
    for (const CView* v : s->GetSubviews()) {
        if (v == p) return true;
        if (auto* sub = dynamic_cast<const CSubview*>(v); sub && Contains(sub, p)) return true;
    }
    return false;
}

} // namespace

xPlaneFrame::xPlaneFrame(CSubview* enclosure, const CRect& frame) : CRectangle(enclosure, frame) {}

xPlaneFrame::~xPlaneFrame() = default;

// ---------------------------------------------------------------------------

// A click on a registered item or on a plane itself sends its command (49).
class xPlaneDlg::ItemClicks : public CMouseHandler {
public:
    explicit ItemClicks(xPlaneDlg* dlg) : dlg_(dlg) {}
    BOOLEAN MouseDown(const CPoint& p, short, BOOLEAN, BOOLEAN) override {
        CView* hit = dlg_->FindDeepSubview(p);
        // The view goes along as the command's data, from which DoCommand finds the plane to bring
        // forward.
        if (hit && hit != dlg_ && (dlg_->IsItem(hit) || dlg_->IsPlane(hit)) && hit->GetCommand() != NULLcmd)
            hit->DoCommand(hit->GetCommand(), hit);
        return FALSE;
    }

private:
    // Not owned. The dialog holds this handler and unregisters it in its destructor, so the
    // pointer stays valid while clicks can arrive.
    xPlaneDlg* dlg_;
};

// Shows the wait cursor until RunModal restores the saved one, and centres the frame on the
// screen. On a 1024 by 768 screen, a 400 by 300 frame gets left 312, top 234, right 713 and bottom
// 535.
xPlaneDlg::xPlaneDlg(CDocument* doc, const CRect& frame, const RWCString& title)
    : xDataWin(doc, frame, title, 2064, W_MODAL, 9001, TaskWindow()) {
    savedCursor_ = static_cast<std::int16_t>(xvt_win_get_cursor(GetXVTWindow()));
    xvt_win_set_cursor(GetXVTWindow(), CURSOR_WAIT);
    clicks_ = std::make_unique<ItemClicks>(this);
    GetMouseManager()->AddHandler(clicks_.get());

    const long cx = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH) / 2;
    const long cy = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT) / 2;
    const float w = GetFrame().Width(), h = GetFrame().Height();
    Size(CRect(static_cast<float>(cx) - w / 2, static_cast<float>(cy) - h / 2, static_cast<float>(cx) + w / 2 + 1,
               static_cast<float>(cy) + h / 2 + 1));
}

xPlaneDlg::~xPlaneDlg() {
    // Must come before the members are destroyed, because clicks_ then frees the handler that the
    // mouse manager still refers to.
    GetMouseManager()->RemoveHandler(clicks_.get());
    bindings_.clear();
}

BOOLEAN xPlaneDlg::Close() { return xDataWin::Close(); }

bool xPlaneDlg::IsPlane(const CView* v) const {
    return std::find(planes_.begin(), planes_.end(), v) != planes_.end();
}

bool xPlaneDlg::IsItem(const CView* v) const { return std::find(items_.begin(), items_.end(), v) != items_.end(); }

// False for null and for the dialog itself; only views nested in it count.
bool xPlaneDlg::IsOwnView(const void* p) const { return p && Contains(this, p); }

// Climbs from the view itself through its enclosures, so a plane is its own answer. Reaching a
// window first, or starting from null, gives null.
xPlaneFrame* xPlaneDlg::PlaneOf(CView* view) const {
    for (CView* v = view; v; v = v->GetEnclosure()) {
        if (dynamic_cast<CWindow*>(v)) return nullptr;
        if (IsPlane(v)) return static_cast<xPlaneFrame*>(v);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Set-up

void xPlaneDlg::AddPlane(xPlaneFrame* plane) {
    // Null and repeated planes are refused, so planes_ holds no null and no duplicates. The index
    // is the registration number, 0 for the first plane; it stays with the plane while its place
    // in the list changes, and ShowPlaneIndex searches by it.
    if (!plane || IsPlane(plane)) return;
    const auto n = static_cast<std::int32_t>(planes_.size());
    plane->SetCommand(kPlaneSelectCmd);
    plane->SetId(n);
    plane->SetIndex(n);
    planes_.push_back(plane);
}

// Replaces the view's command, so that a click on it selects its plane. Repeated registration has
// no effect.
void xPlaneDlg::RegisterItem(CView* view) {
    if (!view || IsItem(view)) return;
    view->SetCommand(kPlaneSelectCmd);
    items_.push_back(view);
}

// Only stores the corners; RunModal reads them once, so call this before it.
void xPlaneDlg::SetLayout(const CPoint& first, const CPoint& last) {
    layoutFirst_ = first;
    layoutLast_ = last;
    layoutSet_ = 1;
}

// Works only after RunModal has set result_, which also clears the value.
void xPlaneDlg::SetFlags(std::int32_t bits) {
    if (result_) *result_ |= bits;
}

// ---------------------------------------------------------------------------
// Binding

xDataBinding& xPlaneDlg::NewBinding(CView* control) {
    // Bindings are separate heap objects, so the returned reference survives later growth of the
    // vector.
    bindings_.push_back(std::make_unique<xDataBinding>());
    bindings_.back()->control = control;
    return *bindings_.back();
}

void xPlaneDlg::PutText(const RWCString& text, CView* control) {
    if (!control) return;
    if (auto* edit = dynamic_cast<NEditControl*>(control)) {
        edit->SetTitle(text);
        // Tells the dialog as a real focus event would.
        edit->DoCommand(edit->GetKeyFocusCommand(), edit);
    } else if (auto* t = dynamic_cast<NTextEdit*>(control)) {
        t->SetText(text);
    } else {
        control->SetTitle(text);
    }
}

// The binding points at the caller's own string, which Apply overwrites, so the string must live
// as long as the dialog can apply. The value pointer must not be null.
void xPlaneDlg::BindString(RWCString* value, CView* control) {
    xDataBinding& b = NewBinding(control);
    b.text = value;
    PutText(*value, control);
}

// Keeps its own formatted copy of the number. CheckLimits puts that text back after a refused
// entry, while Apply compares the numbers.
void xPlaneDlg::BindDouble(double* value, CView* control, const RWCString& format) {
    xDataBinding& b = NewBinding(control);
    b.doubleValue = value;
    b.text = new RWCString(FormatNumber(format, *value));
    b.ownsText = true;
    PutText(*b.text, control);
}

void xPlaneDlg::BindFloat(float* value, CView* control, const RWCString& format) {
    xDataBinding& b = NewBinding(control);
    b.floatValue = value;
    b.text = new RWCString(FormatNumber(format, static_cast<double>(*value)));
    b.ownsText = true;
    PutText(*b.text, control);
}

void xPlaneDlg::BindLong(std::int32_t* value, CView* control, const RWCString& format) {
    xDataBinding& b = NewBinding(control);
    b.longValue = value;
    b.text = new RWCString(FormatNumber(format, static_cast<long>(*value)));
    b.ownsText = true;
    PutText(*b.text, control);
}

// BindListIndex also fills intValue; Apply tells the two uses apart by the control's type, as text
// to parse or as a list position.
void xPlaneDlg::BindInt(std::int32_t* value, CView* control, const RWCString& format) {
    xDataBinding& b = NewBinding(control);
    b.intValue = value;
    b.text = new RWCString(FormatNumber(format, static_cast<long>(*value)));
    b.ownsText = true;
    PutText(*b.text, control);
}

// A zero value leaves the box as it is, so the box must start unselected.
void xPlaneDlg::BindCheck(std::int16_t* value, NCheckBox* box) {
    xDataBinding& b = NewBinding(box);
    b.check = value;
    if (box && *value) box->Select(TRUE);
}

BOOLEAN xPlaneDlg::BindRadio(std::int32_t* value, CRadioGroup* group) {
    xDataBinding& b = NewBinding(group);
    b.radio = value;
    return group ? group->SetSelectedButton(*value) : FALSE;
}

// Without items the list keeps its present entries. Answers the position the list reports after
// the selection, or -1 without a list.
int xPlaneDlg::BindListIndex(std::int32_t* value, NListButton* list, const std::vector<RWCString>* items) {
    xDataBinding& b = NewBinding(list);
    b.intValue = value;
    if (!list) return -1;
    if (items) list->IListButton(*items);
    list->SelectItem(*value);
    return list->GetSelectPosition();
}

// Selects the entry equal to the string and remembers its position, against which Apply detects a
// change. Among "A", "B", "C" the value "B" gives 1; a string not in the list gives 0.
int xPlaneDlg::BindListString(RWCString* value, NListButton* list, const std::vector<RWCString>* items) {
    xDataBinding& b = NewBinding(list);
    b.text = value;
    if (!list) return -1;
    if (items) list->IListButton(*items);
    const std::vector<RWCString> present = items ? *items : list->GetAllItems();
    auto it = std::find(present.begin(), present.end(), *value);
    b.boundPosition = it == present.end() ? 0 : static_cast<std::int32_t>(it - present.begin());
    list->SelectItem(b.boundPosition);
    return b.boundPosition;
}

// ---------------------------------------------------------------------------
// Reading back

void xPlaneDlg::MarkChanged(CView* control) {
    // Adds the plane's id and the control's id to the result bits: ids 2 and 16 give 18. If the
    // control's id is 0 and no bit is set so far, 1 is stored, so that a change still differs from
    // 0. The control must not be null.
    if (!result_) return;
    if (xPlaneFrame* plane = PlaneOf(control)) *result_ |= static_cast<std::int32_t>(plane->GetId());
    if (control->GetId() != 0)
        *result_ |= static_cast<std::int32_t>(control->GetId());
    else if (*result_ == 0)
        *result_ = 1;
}

void xPlaneDlg::ReadText(xDataBinding& b, const RWCString& t) {
    // The number pointers are tested before text, because number bindings also carry a text, their
    // formatted copy.
    if (b.intValue || b.longValue) {
        std::int32_t* var = b.intValue ? b.intValue : b.longValue;
        const std::int32_t v = LeadingInt(t);
        if (v != *var) MarkChanged(b.control);
        *var = v;
    } else if (b.floatValue) {
        // Narrowed to float before the comparison: 0.1 as a double does not equal 0.1 as a float
        // and would count as a change.
        const float v = static_cast<float>(std::atof(t.data()));
        if (v != *b.floatValue) MarkChanged(b.control);
        *b.floatValue = v;
    } else if (b.doubleValue) {
        const double v = std::atof(t.data());
        if (v != *b.doubleValue) MarkChanged(b.control);
        *b.doubleValue = v;
    } else if (b.text) {
        if (t != *b.text) MarkChanged(b.control);
        *b.text = t;
    }
}

// Both bounds are allowed values. Limits are checked in the order in which they were added.
void xPlaneDlg::LimitValue(CView* control, double low, double high, const RWCString& message) {
    if (control) limits_.push_back({control, low, high, message});
}

// The message is passed as an argument rather than as the format, so a percent sign in it is
// printed as it stands.
void xPlaneDlg::PostRefusal(const RWCString& message) { xvt_dm_post_error("%s", message.data()); }

// Stops at the first refused value, so the user gets one message at a time and the focus goes to
// that control.
bool xPlaneDlg::CheckLimits() {
    for (const Limit& limit : limits_) {
        CView* control = limit.control;
        // Hidden or disabled controls cannot be corrected by the user, so they do not block OK.
        if (!control->IsShown() || !control->IsEnabled()) continue;
        const xDataBinding* b = nullptr;
        // There is no break, so if a control was bound more than once the last binding counts.
        for (const auto& bp : bindings_)
            if (bp->control == control) b = bp.get();
        const RWCString text = control->GetTitle();
        // The number as Apply would read it.
        const double v = b && (b->intValue || b->longValue) ? static_cast<double>(LeadingInt(text))
                         : b && b->floatValue                 ? static_cast<double>(static_cast<float>(std::atof(text.data())))
                                                              : std::atof(text.data());
        // atof accepts "inf" and "nan", which isfinite rejects. Text without a number reads as 0
        // and passes if 0 lies within the limits.
        if (std::isfinite(v) && v >= limit.low && v <= limit.high) continue;
        PostRefusal(limit.message);
        // The plane comes forward before the focus is set, so that the refused control is not left
        // behind another plane.
        if (xPlaneFrame* plane = PlaneOf(control); plane && plane != GetCurrentPlane()) ShowPlane(plane);
        // Restores the text of the binding: the number as formatted when it was bound, or the
        // caller's string. An unbound control keeps what was typed.
        if (b && b->text) PutText(*b->text, control);
        if (auto* edit = dynamic_cast<NEditControl*>(control)) {
            edit->SetFocus();
            edit->SelectAll();
        }
        return false;
    }
    return true;
}

// Writes the controls back and marks those whose value differs. It does not look at the limits, so
// CheckLimits has to succeed first, as DoCommand arranges.
void xPlaneDlg::Apply() {
    for (auto& bp : bindings_) {
        xDataBinding& b = *bp;
        CView* control = b.control;
        // The Bind methods also record a binding for a null control; it is skipped here.
        if (!control) continue;
        auto* native = dynamic_cast<CNativeView*>(control);
        const int type = native ? native->GetControlType() : 0;
        if (type == CTL_CHECK) {
            auto* box = static_cast<NCheckBox*>(control);
            const std::int16_t s = box->IsSelected() ? 1 : 0;
            if (b.check && s != *b.check) {
                *b.check = s;
                MarkChanged(control);
            }
        } else if (type == CTL_EDIT) {
            ReadText(b, control->GetTitle());
        } else if (type == CTL_LISTBUTTON) {
            auto* list = static_cast<NListButton*>(control);
            const int p = list->GetSelectPosition();
            if (b.intValue) {
                if (p != *b.intValue) {
                    *b.intValue = p;
                    MarkChanged(control);
                }
            } else if (b.text) {
                // The change is judged by position and not by text, so shortening the text below
                // does not count as one.
                if (p != b.boundPosition) MarkChanged(control);
                RWCString chosen = list->GetSelectedText();
                if (chosen.length() > kMaxListText) chosen = chosen(0, kMaxListText);
                *b.text = chosen;
            }
        } else if (auto* group = dynamic_cast<CRadioGroup*>(control)) {
            const std::int32_t sel = group->GetSelectedButton();
            if (b.radio && sel != *b.radio) {
                *b.radio = sel;
                MarkChanged(control);
            }
        } else if (type == CTL_TEXTEDIT) {
            ReadText(b, control->GetTitle());
        }
    }
}

// ---------------------------------------------------------------------------
// Running

void xPlaneDlg::RunModal(std::int32_t* result, std::int32_t start) {
    // The pointer is kept and written until the dialog closes, so the variable must outlive it. It
    // starts at 0 because MarkChanged only adds bits; a null result is allowed and switches the
    // reporting off.
    result_ = result;
    if (result_) *result_ = 0;
    if (!planes_.empty()) {
        // Every view between a registered item and its plane selects the plane too.
        for (std::size_t i = 0; i < items_.size(); ++i) {
            // items_ grows inside this loop, which is why it is walked by index: push_back may
            // move the elements and invalidate iterators.
            for (CView* e = items_[i]->GetEnclosure(); e && !IsPlane(e); e = e->GetEnclosure()) {
                if (dynamic_cast<CWindow*>(e)) break;
                e->SetCommand(kPlaneSelectCmd);
                items_.push_back(e);
            }
        }
        // The planes take the order in which they were made in the window.
        std::size_t k = 0;
        // The first k places are already settled, and each plane found is swapped into place k.
        // Registered as A, B, C but lying as C, A, B in the window, the list becomes C, B, A and
        // then C, A, B.
        for (CView* v : GetSubviews()) {
            if (!IsPlane(v)) continue;
            auto at = std::find(planes_.begin(), planes_.end(), v);
            std::iter_swap(planes_.begin() + static_cast<std::ptrdiff_t>(k), at);
            ++k;
        }
        const auto n = static_cast<std::int32_t>(planes_.size());
        if (layoutSet_) {
            float stepX = 0, stepY = 0;
            if (n > 1) {
                // Steps are cut to whole pixels, so the last plane can fall short of the given
                // corner: from x 10 to 110 with four planes the step is 33 and the last x is 109.
                // The test for n > 1 avoids a division by zero.
                stepX = std::trunc((layoutLast_.x - layoutFirst_.x) / static_cast<float>(n - 1));
                stepY = std::trunc((layoutLast_.y - layoutFirst_.y) / static_cast<float>(n - 1));
            }
            for (std::int32_t i = 0; i < n; ++i) {
                xPlaneFrame* p = planes_[static_cast<std::size_t>(i)];
                CRect f = p->GetFrame();
                const float x = layoutFirst_.x + static_cast<float>(i) * stepX;
                const float y = layoutFirst_.y + static_cast<float>(i) * stepY;
                // Only the position changes; the plane keeps its width and height.
                p->DoSize(CRect(x, y, x + f.Width(), y + f.Height()));
            }
        }
        // These positions belong to places in the list, not to particular planes. They must be
        // taken after the layout, and ShowPlaneIndex does nothing until there is one for each
        // plane.
        positions_.clear();
        for (xPlaneFrame* p : planes_) positions_.push_back(p->GetFrame().GetTopLeft());
        for (xPlaneFrame* p : planes_) {
            p->DoHide();
            p->Show();
        }
        for (CView* v : items_) v->Show();
        GetCurrentPlane()->DoShow();
    }
    // A negative start means index 0.
    ShowPlaneIndex(std::max<std::int32_t>(start, 0));
    Show();
    CDesktop::Get()->SetFrontWindow(this);
    // Ends the wait cursor set by the constructor before the modal loop takes over.
    xvt_win_set_cursor(GetXVTWindow(), savedCursor_);
    DoModal();
}

// Brings the plane with index k to the front and keeps the cyclic order of the others. Does
// nothing before RunModal has recorded the positions.
void xPlaneDlg::ShowPlaneIndex(std::int32_t k) {
    if (planes_.empty() || positions_.size() != planes_.size()) return;
    const WINDOW win = GetXVTWindow();
    // The old mask is put back at the end, so a return added in between would have to restore it
    // as well.
    const EVENT_MASK saved = xvt_win_get_event_mask(win);
    xvt_win_set_event_mask(win, kRearrangeMask);
    // Moves the front plane to the back until index k is last: for k = 0, the indices 0 1 2 become
    // 2 0 1 and then 1 2 0. The turn count stops an unknown k after one full round, which leaves
    // the order as it was.
    for (std::size_t turn = 0; turn < planes_.size() && planes_.back()->GetIndex() != k; ++turn) {
        xPlaneFrame* last = planes_.back();
        planes_.pop_back();
        planes_.insert(planes_.begin(), last);
    }
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        xPlaneFrame* p = planes_[i];
        const CRect f = p->GetFrame();
        // The right and bottom edges move by the same offset as the corner, which keeps the size:
        // a plane from 43 to 243 that goes to 10 has dx 33 and ends at 210.
        const float dx = std::trunc(f.left - positions_[i].x);
        const float dy = std::trunc(f.top - positions_[i].y);
        p->DoHide();
        p->DoSize(CRect(positions_[i].x, positions_[i].y, f.right - dx, f.bottom - dy));
        // Going from back to front, each plane is put on top of the ones before it, so the last in
        // the list ends in front.
        PlaceTopSubview(p);
        p->Show();
    }
    for (CView* v : items_) v->Show();
    GetCurrentPlane()->DoShow();
    // Needs the final frames and order, so it follows the loop above and precedes the redraw.
    UpdateOcclusion();
    DoDraw(GetGlobalFrame());
    xvt_win_set_event_mask(win, saved);
}

void xPlaneDlg::UpdateOcclusion() {
    xPlaneFrame* front = GetCurrentPlane();
    if (!front) return;
    // The planes lie back to front in the list: a control is hidden where
    // any plane in front of its own covers it.
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        // A partial overlap is enough to hide a control. For the front plane the inner loop has
        // nothing to test, so its controls are not occluded.
        ForEachNative(planes_[i], [&](CNativeView* n) {
            const CRect f = n->GetGlobalFrame();
            bool covered = false;
            for (std::size_t j = i + 1; j < planes_.size() && !covered; ++j)
                covered = f.Intersects(planes_[j]->GetGlobalFrame());
            n->SetOccluded(covered);
        });
    }
}

// Null, unregistered and already current planes are ignored.
void xPlaneDlg::ShowPlane(xPlaneFrame* plane) {
    if (IsPlane(plane) && plane != GetCurrentPlane()) ShowPlaneIndex(plane->GetIndex());
}

// Brings forward the plane just behind the front one: indices 0 1 2 become 2 0 1.
void xPlaneDlg::PreviousPlane() {
    if (planes_.size() < 2) return;
    ShowPlane(planes_[planes_.size() - 2]);
}

// Brings the rearmost plane forward: indices 0 1 2 become 1 2 0. With a single plane that is the
// current one, and nothing happens.
void xPlaneDlg::NextPlane() {
    if (planes_.empty()) return;
    ShowPlane(planes_.front());
}

// ---------------------------------------------------------------------------
// Commands

BOOLEAN xPlaneDlg::OnEditCommand(long, CView*) { return FALSE; }
// Like the other control hooks here, answers FALSE for a command it does not handle; DoCommand
// passes that answer on to the sender.
BOOLEAN xPlaneDlg::OnCheckCommand(long, CView*) { return FALSE; }
BOOLEAN xPlaneDlg::OnRadioCommand(long, CView*) { return FALSE; }
BOOLEAN xPlaneDlg::OnListButtonCommand(long, CView*) { return FALSE; }
BOOLEAN xPlaneDlg::OnListBoxCommand(long, CView*) { return FALSE; }
// Called after the plane has come forward, and also when it was already in front. The plane can be
// null, and DoCommand ignores the answer.
BOOLEAN xPlaneDlg::OnPlaneSelected(long, xPlaneFrame*) { return FALSE; }

BOOLEAN xPlaneDlg::DoCommand(long command, void* data) {
    switch (command) {
    case kPlaneOkCmd:
        // A refused value keeps the dialog open, yet the command counts as handled.
        if (!CheckLimits()) return TRUE;
        Apply();
        Close();
        return TRUE;
    case kPlaneCancelCmd:
        // Replaces the change bits. As -1 has all bits set, the caller must test for it before
        // testing single bits.
        if (result_) *result_ = -1;
        Close();
        return TRUE;
    case kPlaneSelectCmd: {
        // Commands carry their view as data; only the dialog's own views count.
        CView* view = IsOwnView(data) ? static_cast<CView*>(data) : nullptr;
        xPlaneFrame* plane = PlaneOf(view);
        if (plane && plane != GetCurrentPlane()) ShowPlane(plane);
        OnPlaneSelected(command, plane);
        return TRUE;
    }
    default: break;
    }
    // These commands, and those without data, end here and reach neither the hooks nor the base
    // class.
    if ((command >= 20000 && command <= 20013) || !data || command == 1000) return FALSE;
    if (IsOwnView(data)) {
        // The cast from void* relies on IsOwnView having found this very address among the
        // dialog's views, so the two must stay together. Native controls of other types, and views
        // that are not native, go on to the base class.
        if (auto* native = dynamic_cast<CNativeView*>(static_cast<CView*>(data))) {
            switch (native->GetControlType()) {
            case CTL_RADIO: return OnRadioCommand(command, native);
            case CTL_CHECK: return OnCheckCommand(command, native);
            case CTL_EDIT: return OnEditCommand(command, native);
            case CTL_LISTBOX: return OnListBoxCommand(command, native);
            case CTL_LISTBUTTON: return OnListButtonCommand(command, native);
            default: break;
            }
        }
    }
    return xDataWin::DoCommand(command, data);
}
