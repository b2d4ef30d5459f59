// Views: light objects with float frames in their enclosure's co-ordinates,
// drawn by their window's paint pass and hit-tested by the window.
//
// A CView is a leaf; a CSubview encloses an ordered list of views (the last
// one is on top). Commands a view does not handle go to its enclosure, up to
// the window, its document and the application.
#pragma once

#include "powerpp/draw.h"
#include "powerpp/geometry.h"
#include "powerpp/tdi.h"
#include "rw/cstring.h"

#include <memory>
#include <vector>

class CSubview;
class CWindow;

// Glue: how a view follows its enclosure's edges when the enclosure is
// resized. One byte per edge; a glued edge keeps its distance to the same
// edge of the enclosure. Glued left and right: the view stretches; glued
// right only: it moves with the right edge; neither: it keeps its distance
// to the left edge (the same vertically with top and bottom).
inline constexpr unsigned long GLUE_LEFT = 0xFF000000ul;
inline constexpr unsigned long GLUE_TOP = 0x00FF0000ul;
inline constexpr unsigned long GLUE_RIGHT = 0x0000FF00ul;
inline constexpr unsigned long GLUE_BOTTOM = 0x000000FFul;
inline constexpr unsigned long NOSTICKY = 0;
inline constexpr unsigned long TOPLEFTSTICKY = GLUE_LEFT | GLUE_TOP;
inline constexpr unsigned long ALLSTICKY = 0xFFFFFFFFul;

// Commands the library sends when the pointer enters or leaves a view; the
// data is a CEnterLeaveRecord.
inline constexpr long ENTERcmd = 20012;
inline constexpr long LEAVEcmd = 20013;
struct CEnterLeaveRecord {
    CView* view = nullptr;
    CPoint where;
};

class CView : public CNotifier {
    PP_DECLARE_TYPE(CView)
public:
    // Adds the view on top of the enclosure's views (enclosure may be null).
    CView(CSubview* enclosure, const CRect& frame);
    ~CView() override;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    long GetId() const { return id_; }
    void SetId(long id) { id_ = id; }
    long GetCommand() const { return command_; }
    virtual void SetCommand(long c) { command_ = c; }
    long GetDoubleCommand() const { return doubleCommand_; }
    virtual void SetDoubleCommand(long c) { doubleCommand_ = c; }
    virtual void SetTitle(const RWCString& t) { title_ = t; }
    virtual RWCString GetTitle() const { return title_; }

    CSubview* GetEnclosure() const { return enclosure_; }
    virtual CWindow* GetWindow() const;
    // The toolkit window drawn on (the window's, which may redirect it).
    virtual WINDOW GetXVTWindow() const;

    // Frames: in the enclosure's co-ordinates; local (origin 0, 0); global
    // (the window's co-ordinates); clipped (global, cut by the enclosures).
    const CRect& GetFrame() const { return frame_; }
    CRect GetLocalFrame() const { return frame_.Localized(); }
    CRect GetGlobalFrame() const;
    virtual CPoint GetGlobalOrigin() const;
    CRect GetClippedFrame() const;
    // Resizes and moves the view (virtual hook); DoSize does the work.
    virtual void Size(const CRect& frame);
    void DoSize(const CRect& frame);
    // Moves the view by an offset.
    virtual void SetOrigin(const CPoint& offset);
    unsigned long GetGlue() const { return glue_; }
    void SetGlue(unsigned long g) { glue_ = g; }
    // Follows the enclosure's change of size (old and new local frames).
    virtual void DoGlue(const CRect& oldEnclosure, const CRect& newEnclosure);

    virtual void Show();
    virtual void Hide();
    virtual void DoShow();
    virtual void DoHide();
    BOOLEAN IsVisible() const { return visible_; }
    // Visible with all its enclosures.
    bool IsShown() const;

    virtual void Enable();
    virtual void Disable();
    virtual void DoEnable();
    virtual void DoDisable();
    virtual void SetEnabled(BOOLEAN on, BOOLEAN redraw);
    BOOLEAN IsEnabled() const { return enabled_; }

    virtual void Activate();
    virtual void Deactivate();
    virtual void DoActivate();
    virtual void DoDeactivate();
    BOOLEAN IsActive() const { return active_; }

    // The environment: the view's own, else its enclosure's.
    const CEnvironment* GetEnvironment() const;
    bool HasOwnEnvironment() const { return env_ != nullptr; }
    virtual void SetEnvironment(const CEnvironment& env, BOOLEAN redraw = TRUE);
    // The units: the view's own, else its enclosure's (null: none).
    CUnits* GetUnits() const;
    // Units the view does not own (null: none of its own).
    void SetUnits(CUnits* u) {
        units_ = u;
        if (ownUnits_.get() != u) ownUnits_.reset();
    }
    // Units the view owns from now on.
    void AdoptUnits(std::unique_ptr<CUnits> u) {
        units_ = u.get();
        ownUnits_ = std::move(u);
    }

    // The view's own drawing; clip in the window's co-ordinates.
    virtual void Draw(const CRect& clip);
    // Draws the view (and its subviews) where it meets clip.
    virtual void DoDraw(const CRect& clip = MaxRect());
    // Queues a redraw of the view's area.
    void Invalidate() const;
    void InvalidateLocal(const CRect& local) const;
    // Redraws the view's area at once.
    void Redraw();

    // Whether the point (in the enclosure's co-ordinates) hits the view.
    virtual BOOLEAN HitTest(const CPoint& p) const;
    // Mouse calls, the point in the view's local co-ordinates, button 0 left.
    virtual void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    virtual void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    virtual void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    virtual void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    // Dispatch: a leaf view receives the call itself.
    virtual void DoMouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    virtual void DoMouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    virtual void DoMouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    virtual void DoMouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);

    // Scroll-bar events of the scroll bars this view owns (SCROLL_CONTROL).
    virtual void HScroll(int event, int position) { (void)event; (void)position; }
    virtual void VScroll(int event, int position) { (void)event; (void)position; }

    virtual BOOLEAN Key(int key, BOOLEAN shift, BOOLEAN control);
    virtual BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control);

    // Called when the view's global frame or shown state changed (native
    // controls follow their views through these).
    virtual void GlobalFrameChanged() {}
    virtual void ShownChanged() {}
    virtual void EnabledChanged() {}

protected:
    friend class CSubview;
    void Detach();   // leaves the enclosure without deleting

    CSubview* enclosure_ = nullptr;
    CRect frame_;

private:
    long id_ = 0;
    long command_ = NULLcmd;
    long doubleCommand_ = NULLcmd;
    RWCString title_;
    unsigned long glue_ = NOSTICKY;
    BOOLEAN visible_ = TRUE;
    BOOLEAN enabled_ = TRUE;
    BOOLEAN active_ = TRUE;
    std::unique_ptr<CEnvironment> env_;
    CUnits* units_ = nullptr;
    std::unique_ptr<CUnits> ownUnits_;
};

class CSubview : public CView {
    PP_DECLARE_TYPE(CSubview)
public:
    CSubview(CSubview* enclosure, const CRect& frame);
    // Deletes the enclosed views.
    ~CSubview() override;

    void ISubview(BOOLEAN visible, unsigned long glue);

    void AddSubview(CView* v);
    // Takes the view out (it is not deleted).
    void RemoveSubview(CView* v);
    const std::vector<CView*>& GetSubviews() const { return subviews_; }
    void PlaceTopSubview(CView* v);
    void PlaceBottomSubview(CView* v);
    // The first view with the id, searching enclosed views depth-first.
    CView* FindSubview(long id) const;
    // The deepest shown and enabled view under the point (local
    // co-ordinates), this view when no enclosed view is hit.
    CView* FindDeepSubview(const CPoint& p);
    // The top enclosed view hit by the point, or this view.
    virtual CView* FindEventTarget(const CPoint& p);

    void DoDraw(const CRect& clip = MaxRect()) override;
    void DoMouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void DoMouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void DoMouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void DoMouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void GlobalFrameChanged() override;
    void ShownChanged() override;

protected:
    // Deletes the enclosed views, last first.
    void DeleteSubviews();
    // Sizes the subviews by their glue after this view changed size.
    void GlueSubviews(const CRect& oldLocal, const CRect& newLocal);
    friend class CView;

private:
    std::vector<CView*> subviews_;
};
