// Windows: the toolkit window's events as view calls; the desktop list;
// deferred deletion.
#include "powerpp/window.h"
#include "powerpp/application.h"
#include "powerpp/document.h"
#include "powerpp/menu.h"

#include <algorithm>
#include <set>

PP_DEFINE_TYPE(CWindow, 5000012, "CWindow", CSubview::TypeInfo())

// What documents do to their windows, and the event loop's posted calls.
struct CWindowCalls {
    static long Id(const CWindow* w) { return w->GetId(); }
    static BOOLEAN Close(CWindow* w) { return w->Close(); }
    static void Destroy(CWindow* w) { w->Destroy(); }
    static void DetachAndDestroy(CWindow* w) {
        // With the document cleared first, Destroy does not call back into its RemoveWindow.
        w->document_ = nullptr;
        w->SetSupervisor(nullptr);
        w->Destroy();
    }
    static void SetTitle(CWindow* w, const RWCString& title) { w->SetTitle(title); }
    static void EnableMenuItem(CMenuBar* bar, long tag, bool on) { bar->EnableItem(tag, on); }
    static void Post(void (*fn)(void*), void* data) { xvt::Post(fn, data); }
};

namespace pp {
void InstallWindowCalls() {
    // The entries must stand in the order of the members of WindowCalls. The table is static, so
    // the pointer handed over stays valid, and calling this for each new window installs the same
    // table again.
    static const WindowCalls calls = {&CWindowCalls::Id,       &CWindowCalls::Close,    &CWindowCalls::Destroy,
                                      &CWindowCalls::DetachAndDestroy, &CWindowCalls::SetTitle,
                                      &CWindowCalls::EnableMenuItem,   &CWindowCalls::Post};
    SetWindowCalls(&calls);
}
} // namespace pp

// ---------------------------------------------------------------------------
void CMouseManager::AddHandler(CMouseHandler* h) {
    // Null and repeated handlers are ignored. The order of adding is the order in which
    // DispatchMouse asks them.
    if (h && std::find(handlers_.begin(), handlers_.end(), h) == handlers_.end()) handlers_.push_back(h);
}

void CMouseManager::RemoveHandler(CMouseHandler* h) {
    handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), h), handlers_.end());
}

// ---------------------------------------------------------------------------
void CEnterLeaveHandler::Track(const CPoint& p) {
    CView* hit = window_->FindDeepSubview(p);
    CView* current = window_->GetViewUnderMouse();
    // Moving about within one view sends nothing; commands go out only when the deepest view under
    // the pointer changes.
    if (!hit || hit == current) return;
    CView* trap = window_->GetTrappingView();
    // The window itself gets no leave command when the pointer moves from its bare area onto a
    // view.
    if (current && current != window_) {
        // While a view traps the pointer both commands go to it, but the record still names the
        // view really left or entered.
        CEnterLeaveRecord left{current, p};
        (trap ? trap : current)->DoCommand(LEAVEcmd, &left);
    }
    CEnterLeaveRecord entered{hit, p};
    (trap ? trap : hit)->DoCommand(ENTERcmd, &entered);
    window_->SetViewUnderMouse(hit);
}

namespace {
BOOLEAN ToTrap(CWindow* w, const CPoint& p, void (CView::*call)(const CPoint&, short, BOOLEAN, BOOLEAN), short b,
               BOOLEAN s, BOOLEAN c) {
    CView* trap = w->GetTrappingView();
    // FALSE lets the dispatch go on; TRUE ends it, so that the trapping view does not get the same
    // call again from DispatchMouse.
    if (!trap) return FALSE;
    (trap->*call)(p - trap->GetGlobalOrigin(), b, s, c);
    return TRUE;
}
} // namespace

BOOLEAN CEnterLeaveHandler::MouseDown(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    Track(p);
    return ToTrap(window_, p, &CView::MouseDown, b, s, c);
}

BOOLEAN CEnterLeaveHandler::MouseUp(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    Track(p);
    // The release is not handed to the trapping view here: with FALSE, DispatchMouse goes on and
    // delivers it in its own trap branch.
    return FALSE;
}

BOOLEAN CEnterLeaveHandler::MouseDouble(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    Track(p);
    return ToTrap(window_, p, &CView::MouseDouble, b, s, c);
}

BOOLEAN CEnterLeaveHandler::MouseMove(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    Track(p);
    return ToTrap(window_, p, &CView::MouseMove, b, s, c);
}

// ---------------------------------------------------------------------------
class CWindow::Handler : public xvt::EventHandler {
public:
    explicit Handler(CWindow* w) : w_(w) {}
    // The toolkit calls this object, which holds a plain pointer to the window; the handler must
    // therefore be taken off the toolkit window before the CWindow goes.
    void OnEvent(WINDOW, const EVENT& ev) override { w_->HandleEvent(ev); }

private:
    CWindow* w_;
};

namespace {
WINDOW TaskWindow() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }
} // namespace

CWindow::CWindow(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                 int menubarId, WINDOW parent)
    : CSubview(nullptr, frame), handler_(std::make_unique<Handler>(this)), document_(doc), type_(type),
      attrs_(wattrs) {
    // The table has to be in place before Init hands the window to its document.
    pp::InstallWindowCalls();
    SetSupervisor(doc);
    // Only stores the title; the toolkit window does not exist yet and receives it on creation.
    CView::SetTitle(title);
    if (!parent) parent = TaskWindow();
    RCT r = frame.ToRCT();
    win_ = xvt_win_create(type, &r, title.data(), 0, parent, wattrs, EM_ALL, nullptr, 0);
    // Views use local frames from here on: the window's own frame is its
    // client rectangle in the parent's co-ordinates.
    Init(menubarId);
}

CWindow::CWindow(CDocument* doc, WINDOW existing, int menubarId)
    : CSubview(nullptr, CRect()), handler_(std::make_unique<Handler>(this)), document_(doc), win_(existing),
      type_(xvt_vobj_get_type(existing)), attrs_(xvt_vobj_get_attrs(existing)), wrapped_(true) {
    // A wrapped toolkit window belongs to someone else: this object takes over its events, title
    // and frame, but neither Destroy nor the destructor destroys it.
    pp::InstallWindowCalls();
    SetSupervisor(doc);
    CView::SetTitle(xvt_vobj_get_title(existing).c_str());
    RCT r;
    xvt_vobj_get_frame_rect(existing, &r);
    frame_ = CRect(r);
    Init(menubarId);
}

void CWindow::Init(int menubarId) {
    // FromXVT reads this pointer back, so the data of the toolkit window must not be used for
    // anything else.
    xvt_vobj_set_data(win_, reinterpret_cast<long>(this));
    xvt_win_set_handler(win_, handler_.get());
    if (menubarId) {
        menubar_ = std::make_unique<CMenuBar>(this, menubarId);
        menubar_->Update();
    }
    // The window owns this handler through a plain pointer, and deletes it in the destructor or
    // when SetEnterLeaveHandler replaces it.
    enterLeave_ = new CEnterLeaveHandler(this);
    mouse_.AddHandler(enterLeave_);
    // The task window stays off the desktop list, so CDesktop::FindWindow does not find it.
    if (type_ != W_TASK) CDesktop::Get()->Add(this);
    // Comes last, so the document is given a window whose menu bar and mouse handlers are ready.
    if (document_) document_->AddWindow(this);
}

CWindow::~CWindow() {
    // Destroy may have queued this window for deletion; without the cancel, a direct delete would
    // be followed by a second one.
    pp::CancelDeferredDelete(this);
    // Views may reach back into the window (its mouse handlers) as they go,
    // so they go while the window's own members are still there.
    DeleteSubviews();
    if (document_) document_->RemoveWindow(this);
    CDesktop::Get()->Remove(this);
    // Three cases: a window still open and created here is destroyed with its toolkit window, a
    // wrapped one only loses its handler, and one already closed needs neither.
    if (!closed_ && win_ && !wrapped_) {
        // Set before the toolkit call so that HandleEvent drops any event still arriving.
        closed_ = true;
        xvt_win_set_handler(win_, nullptr);
        xvt_vobj_destroy(win_);
    } else if (win_ && wrapped_) {
        xvt_win_set_handler(win_, nullptr);
    }
    mouse_.RemoveHandler(enterLeave_);
    delete enterLeave_;
    enterLeave_ = nullptr;
    trapping_ = selected_ = keyFocus_ = underMouse_ = nullptr;
}

CWindow* CWindow::FromXVT(WINDOW w) {
    // An invalid handle gives null; otherwise the data is taken to be the pointer stored by Init.
    if (!xvt_vobj_is_valid(w)) return nullptr;
    return reinterpret_cast<CWindow*>(xvt_vobj_get_data(w));
}

void CWindow::SetTitle(const RWCString& t) {
    CView::SetTitle(t);
    if (win_) xvt_vobj_set_title(win_, t.data());
}

RWCString CWindow::GetTitle() const { return CView::GetTitle(); }

void CWindow::Size(const CRect& frame) {
    if (closed_) return;
    RCT r = frame.ToRCT();
    // A window the user has just resized already has the frame.
    RCT now;
    xvt_vobj_get_frame_rect(win_, &now);
    // The toolkit window is moved only if its frame differs. While it moves, sizing_ makes
    // HandleEvent ignore the size event, since the frame and the glue are dealt with below.
    if (CRect(now) != frame) {
        // The earlier value is put back rather than FALSE, so a nested call does not end the outer
        // one's guard.
        const bool was = sizing_;
        sizing_ = true;
        xvt_vobj_move(win_, &r);
        sizing_ = was;
    }
    // Taken before frame_ is replaced, as the subviews move by the difference between the two
    // sizes.
    CRect old = GetLocalFrame();
    frame_ = frame;
    GlueSubviews(old, GetLocalFrame());
    GlobalFrameChanged();
}

void CWindow::SizeWindow(int width, int height) {
    // The top left stays; only the right and bottom edges move.
    CRect f = frame_;
    f.SetWidth(static_cast<float>(width));
    f.SetHeight(static_cast<float>(height));
    Size(f);
}

void CWindow::DoShow() {
    // The flag and the subviews are updated first, so they already count as shown when the toolkit
    // window appears.
    CView::DoShow();
    if (win_ && !closed_) xvt_vobj_set_visible(win_, TRUE);
}

void CWindow::DoHide() {
    CView::DoHide();
    if (win_ && !closed_) xvt_vobj_set_visible(win_, FALSE);
}

void CWindow::Draw(const CRect& clip) {
    if (!win_) return;
    const CEnvironment* env = GetEnvironment();
    // The background is painted only if the window itself has an environment with a colour set; an
    // inherited or default one paints nothing.
    if (!HasOwnEnvironment() || env->GetBackgroundColor() == COLOR_UNSET) return;
    RCT r = ToDevice(GetUnits(), GetLocalFrame().Intersect(clip));
    // The drawing tools belong to the toolkit window and are shared with the views drawn next, so
    // they are restored at the end.
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win_, &saved);
    CPEN pen;
    pen.pat = PAT_HOLLOW;
    CBRUSH brush;
    brush.color = env->GetBackgroundColor();
    xvt_dwin_set_cpen(win_, &pen);
    xvt_dwin_set_cbrush(win_, &brush);
    xvt_dwin_set_draw_mode(win_, M_COPY);
    xvt_dwin_draw_rect(win_, &r);
    xvt_dwin_set_draw_ctools(win_, &saved);
}

BOOLEAN CWindow::Close() {
    // TRUE means the window is closed or already was; FALSE means it may not be closed. With a
    // document, the document decides the answer.
    if (closed_) return TRUE;
    if (!IsClosable()) return FALSE;
    if (document_) return document_->CloseWindow(this);
    Destroy();
    return TRUE;
}

void CWindow::Destroy() {
    if (closed_) return;
    // Set first, so that a call coming back from the document or the toolkit returns at once
    // instead of closing the window twice.
    closed_ = true;
    if (CView* t = trapping_) {
        (void)t;
        // The pointer is given back while the toolkit window still exists.
        ReleasePointer();
    }
    if (document_) document_->RemoveWindow(this);
    if (!wrapped_) {
        // The window is no longer the document's: the document may go
        // before the window's deferred deletion.
        document_ = nullptr;
        SetSupervisor(nullptr);
    }
    // For a wrapped window the work ends here: it leaves the lists and ignores further events, but
    // both the object and the toolkit window stay.
    CDesktop::Get()->Remove(this);
    if (!wrapped_) {
        xvt_win_set_handler(win_, nullptr);
        xvt_vobj_destroy(win_);
        // The object is not deleted on the spot because the call may come from one of its own
        // methods, as when HandleEvent closes the window on E_CLOSE.
        pp::DeferDelete(this);
    }
}

void CWindow::DoModal() {
    if (closed_) return;
    xvt::RunModal(win_);
}

void CWindow::DoActivateWindow() {
    activeWindow_ = TRUE;
    // Keeps the desktop list in order of activation, with the active window last.
    CDesktop::Get()->MoveToFront(this);
    if (menubar_) UpdateMenus(menubar_.get());
}

void CWindow::DoDeactivateWindow() { activeWindow_ = FALSE; }

void CWindow::UpdateMenus(CMenuBar* bar) {
    // The document sets the state of its items before the bar is brought up to date.
    if (document_) document_->UpdateMenus(bar);
    if (bar) bar->Update();
}

BOOLEAN CWindow::DoCommand(long command, void* data) {
    // NULLcmd is what a view has until a command is set; it counts as handled here and goes no
    // further up to the document.
    if (command == NULLcmd) return TRUE;
    return CSubview::DoCommand(command, data);
}

void CWindow::DoTimer(long id) {
    // Timers go to the selected view alone. If the window itself is selected it is left out, as
    // the call would otherwise repeat without end.
    if (selected_ && selected_ != this) selected_->DoTimer(id);
}

void CWindow::TrapPointer(CView* v) {
    trapping_ = v;
    if (win_) xvt_win_trap_pointer(win_);
}

void CWindow::ReleasePointer() {
    // The view is forgotten in any case, but the toolkit's trap is released only if this window
    // holds it, so another window's trap survives.
    trapping_ = nullptr;
    if (xvt_win_get_trapped() == win_) xvt_win_release_pointer();
}

void CWindow::SetEnterLeaveHandler(CMouseHandler* h) {
    // The window takes ownership of the new handler and deletes the old one. Null leaves none, and
    // enter and leave commands are then no longer sent.
    if (enterLeave_) {
        mouse_.RemoveHandler(enterLeave_);
        delete enterLeave_;
    }
    enterLeave_ = h;
    if (h) mouse_.AddHandler(h);
}

void CWindow::ViewDestroyed(CView* v) {
    // Called from a view's destructor and from RemoveSubview, so that none of the four remembered
    // views outlives its place in the window.
    if (trapping_ == v) ReleasePointer();
    if (selected_ == v) selected_ = nullptr;
    if (keyFocus_ == v) keyFocus_ = nullptr;
    if (underMouse_ == v) underMouse_ = nullptr;
    // A view deep inside the one going away is forgotten too.
    auto inside = [v](CView* x) {
        // Climbs from the remembered view to the top. This matters for RemoveSubview, where a
        // focus field nested in the removed view is still alive but no longer in this window.
        for (CView* e = x; e; e = e->GetEnclosure())
            if (e == v) return true;
        return false;
    };
    if (trapping_ && inside(trapping_)) ReleasePointer();
    if (selected_ && inside(selected_)) selected_ = nullptr;
    if (keyFocus_ && inside(keyFocus_)) keyFocus_ = nullptr;
    if (underMouse_ && inside(underMouse_)) underMouse_ = nullptr;
}

void CWindow::DispatchMouse(const EVENT& ev) {
    CPoint p(ev.where);
    short b = ev.button;
    BOOLEAN s = ev.shift, c = ev.control;
    // A handler may add or remove handlers while it runs, so a copy is walked and each one is
    // looked up in the live list before it is called.
    std::vector<CMouseHandler*> handlers = mouse_.GetHandlers();
    for (CMouseHandler* h : handlers) {
        if (std::find(mouse_.GetHandlers().begin(), mouse_.GetHandlers().end(), h) == mouse_.GetHandlers().end())
            continue;
        BOOLEAN done = FALSE;
        switch (ev.type) {
        case E_MOUSE_DOWN: done = h->MouseDown(p, b, s, c); break;
        case E_MOUSE_UP: done = h->MouseUp(p, b, s, c); break;
        case E_MOUSE_DBL: done = h->MouseDouble(p, b, s, c); break;
        case E_MOUSE_MOVE: done = h->MouseMove(p, b, s, c); break;
        default: break;
        }
        // A handler that took the event ends the dispatch, and so does one that closed the window.
        if (done || closed_) return;
    }
    // A trapping view gets the event wherever the pointer is, so its local point may lie outside
    // its frame or be negative.
    if (CView* trap = trapping_) {
        CPoint local = p - trap->GetGlobalOrigin();
        switch (ev.type) {
        case E_MOUSE_DOWN: trap->MouseDown(local, b, s, c); break;
        case E_MOUSE_UP: trap->MouseUp(local, b, s, c); break;
        case E_MOUSE_DBL: trap->MouseDouble(local, b, s, c); break;
        case E_MOUSE_MOVE: trap->MouseMove(local, b, s, c); break;
        default: break;
        }
        return;
    }
    switch (ev.type) {
    // With no trap, CSubview's routing finds the deepest view under the point.
    case E_MOUSE_DOWN: DoMouseDown(p, b, s, c); break;
    case E_MOUSE_UP: DoMouseUp(p, b, s, c); break;
    case E_MOUSE_DBL: DoMouseDouble(p, b, s, c); break;
    case E_MOUSE_MOVE: DoMouseMove(p, b, s, c); break;
    default: break;
    }
}

void CWindow::HandleEvent(const EVENT& ev) {
    if (closed_) return;
    switch (ev.type) {
    case E_UPDATE: {
        CRect& current = pp::CurrentDrawClip();
        // The clip starts at its widest for this paint and is restored afterwards, so an update
        // arriving during other drawing is not cut by that drawing's clip.
        CRect saved = current;
        current = MaxRect();
        DoDraw(CRect(ev.rct));
        current = saved;
        break;
    }
    case E_SIZE: {
        RCT r;
        xvt_vobj_get_frame_rect(win_, &r);
        CRect nf(r);
        // Skips the events caused by Size itself and those that bring no change.
        if (sizing_ || nf == frame_) break;
        if (type_ != W_TASK && (nf.Width() != frame_.Width() || nf.Height() != frame_.Height())) {
            // Resized by the user: the window follows through SizeWindow,
            // from where it now lies.
            frame_ = CRect(nf.left, nf.top, nf.left + frame_.Width(), nf.top + frame_.Height());
            // frame_ has the new position but still the old size, so Size can see the difference:
            // from 300 to 340 wide, the subviews are glued by 40. The toolkit window already has
            // the frame and is not moved again.
            SizeWindow(static_cast<int>(nf.Width()), static_cast<int>(nf.Height()));
            break;
        }
        {
            // Reached by a mere move, where the glue finds no change of size, and by the task
            // window for moves and resizes alike.
            CRect old = GetLocalFrame();
            frame_ = nf;
            GlueSubviews(old, GetLocalFrame());
            GlobalFrameChanged();
        }
        break;
    }
    case E_CLOSE:
        // Closing the task window is the menu's Exit.
        if (type_ == W_TASK) {
            if (CApplication* app = CApplication::GetApplication()) app->DoMenuCommand(32009, FALSE, FALSE);
        } else {
            Close();
        }
        break;
    case E_FOCUS:
        if (ev.active) DoActivateWindow();
        else DoDeactivateWindow();
        break;
    case E_MOUSE_DOWN:
    case E_MOUSE_UP:
    case E_MOUSE_MOVE:
    case E_MOUSE_DBL: DispatchMouse(ev); break;
    case E_CHAR:
        // A key the focus view does not take goes to the window (Return
        // and Escape in a dialog's edit field confirm or cancel it).
        if (!(keyFocus_ && keyFocus_ != this && keyFocus_->DoKey(ev.key, ev.shift, ev.control)))
            DoKey(ev.key, ev.shift, ev.control);
        break;
    case E_COMMAND: DoMenuCommand(ev.tag, ev.shift, ev.control); break;
    case E_TIMER: DoTimer(ev.timer_id); break;
    case E_DESTROY:
        // The toolkit window went away without Close (the application ended).
        closed_ = true;
        // With closed_ set, the destructor does not destroy a toolkit window created here a second
        // time. The object is not queued for deletion at this point.
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
CDesktop* CDesktop::Get() {
    static CDesktop d;
    return &d;
}

CDesktop* CGlobalClassLib::GetDesktop() { return CDesktop::Get(); }

void CDesktop::Add(CWindow* w) {
    // A new window goes to the end, which is the front; one already listed keeps its place.
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) windows_.push_back(w);
}

void CDesktop::Remove(CWindow* w) { windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end()); }

void CDesktop::MoveToFront(CWindow* w) {
    auto it = std::find(windows_.begin(), windows_.end(), w);
    // A window not in the list is not added, so the task window and closed windows stay out.
    if (it == windows_.end()) return;
    windows_.erase(it);
    windows_.push_back(w);
}

void CDesktop::SetFrontWindow(CWindow* w) {
    // Destroy has taken a closed window off the list, and it must not be raised again.
    if (!w || w->IsClosed()) return;
    MoveToFront(w);
    xvt_vobj_raise(w->GetOwnXVTWindow());
}

CWindow* CDesktop::FindWindow(long id) const {
    // Searches from the back of the desktop to the front, so of several windows with the same id
    // the rearmost is found.
    for (CWindow* w : windows_)
        if (w->GetId() == id) return w;
    return nullptr;
}
