// The modal dialog every process parameter dialog is built on. Its
// controls are grouped on planes: overlapping, cascaded rectangles of which
// one, the current plane, lies in front; clicking a registered part of a
// plane behind brings that plane to the front. The dialog binds its
// controls to the caller's variables (integers, floats, doubles, strings,
// check flags, radio and list selections): binding shows the variable's
// value in the control, and OK reads every control back into its variable
// and records in the caller's result word which planes and controls
// changed. Cancel leaves every variable as it was and sets the word to −1.
#pragma once

#include "ui/xAppWin.h"

#include "powerpp/native.h"
#include "powerpp/shapes.h"

#include <cstdint>
#include <memory>
#include <vector>

// Commands of the dialog.
inline constexpr long kPlaneOkCmd = 18;
inline constexpr long kPlaneCancelCmd = 77;
inline constexpr long kPlaneSelectCmd = 49;

// One plane of a multi-plane dialog.
class xPlaneFrame : public CRectangle {
    PP_DECLARE_TYPE(xPlaneFrame)
public:
    xPlaneFrame(CSubview* enclosure, const CRect& frame);
    ~xPlaneFrame() override;
    std::int32_t GetIndex() const { return index_; }
    void SetIndex(std::int32_t i) { index_ = i; }

private:
    std::int32_t index_ = 0;
};

// One bound control and the caller's variable it reads back into.
struct xDataBinding {
    std::int32_t boundPosition = 0;   // the list position selected at bind time (BindListString)
    std::int32_t* radio = nullptr;
    std::int32_t* intValue = nullptr;
    std::int32_t* longValue = nullptr;
    float* floatValue = nullptr;
    double* doubleValue = nullptr;
    RWCString* text = nullptr;   // the caller's string, or the text a number was shown as
    bool ownsText = false;
    std::int16_t* check = nullptr;
    CView* control = nullptr;

    xDataBinding() = default;
    xDataBinding(const xDataBinding&) = delete;
    xDataBinding& operator=(const xDataBinding&) = delete;
    ~xDataBinding() {
        if (ownsText) delete text;
    }
};

class xPlaneDlg : public xDataWin {
    PP_DECLARE_TYPE(xPlaneDlg)
public:
    // A modal dialog centred on the screen; the wait cursor shows until
    // RunModal.
    xPlaneDlg(CDocument* doc, const CRect& frame, const RWCString& title);
    ~xPlaneDlg() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN Close() override;

    // Binding: the control shows the variable; OK reads it back.
    virtual void BindString(RWCString* value, CView* control);
    virtual void BindDouble(double* value, CView* control, const RWCString& format);
    virtual void BindFloat(float* value, CView* control, const RWCString& format);
    virtual void BindLong(std::int32_t* value, CView* control, const RWCString& format);
    virtual void BindInt(std::int32_t* value, CView* control, const RWCString& format);
    virtual void BindCheck(std::int16_t* value, NCheckBox* box);
    virtual BOOLEAN BindRadio(std::int32_t* value, CRadioGroup* group);
    // Fills the list when items are given; selects the variable's position
    // and answers the position selected.
    virtual int BindListIndex(std::int32_t* value, NListButton* list, const std::vector<RWCString>* items = nullptr);
    // Selects the variable's string among the items (the first item when it
    // is not among them) and answers its position.
    virtual int BindListString(RWCString* value, NListButton* list, const std::vector<RWCString>* items = nullptr);

    // Hooks for the controls of derived dialogs; they do nothing here.
    virtual BOOLEAN OnEditCommand(long command, CView* control);
    virtual BOOLEAN OnCheckCommand(long command, CView* control);
    virtual BOOLEAN OnRadioCommand(long command, CView* control);
    virtual BOOLEAN OnListButtonCommand(long command, CView* control);
    virtual BOOLEAN OnListBoxCommand(long command, CView* control);
    virtual BOOLEAN OnPlaneSelected(long command, xPlaneFrame* plane);
    // Reads every bound control into its variable, marking what changed.
    virtual void Apply();
    // A bound number the dialog takes only when it is finite and lies in
    // low..high (read as the binding reads it): OK refuses another, telling
    // the message (PostRefusal), showing the value the control had when it
    // was bound and selecting it. A hidden or disabled control is not
    // checked.
    void LimitValue(CView* control, double low, double high, const RWCString& message);
    // True when every limited control holds a number it may take; else the
    // first that does not is refused as above.
    bool CheckLimits();

    void AddPlane(xPlaneFrame* plane);
    // A click on the view (inside a plane) brings its plane to the front.
    void RegisterItem(CView* view);
    // Cascades the planes from first (the first plane's top-left corner)
    // to last (the last plane's).
    void SetLayout(const CPoint& first, const CPoint& last);
    // Runs the dialog with plane start in front; the result word is 0 after
    // OK without changes, the changed planes' and controls' ids after OK,
    // −1 after Cancel.
    void RunModal(std::int32_t* result, std::int32_t start);
    void ShowPlane(xPlaneFrame* plane);
    void ShowPlaneIndex(std::int32_t k);
    void PreviousPlane();
    void NextPlane();
    xPlaneFrame* GetCurrentPlane() const { return planes_.empty() ? nullptr : planes_.back(); }
    void SetFlags(std::int32_t bits);

    const std::vector<xPlaneFrame*>& GetPlanes() const { return planes_; }
    const std::vector<CView*>& GetItems() const { return items_; }
    const std::vector<CPoint>& GetPositions() const { return positions_; }
    const std::vector<std::unique_ptr<xDataBinding>>& GetBindings() const { return bindings_; }

protected:
    // The plane the view lies in; null when it lies in none.
    xPlaneFrame* PlaneOf(CView* view) const;
    // How a refused value is told: an error dialog. A dialog that tells its
    // user otherwise overrides it.
    virtual void PostRefusal(const RWCString& message);

private:
    class ItemClicks;
    xDataBinding& NewBinding(CView* control);
    void PutText(const RWCString& text, CView* control);
    void ReadText(xDataBinding& b, const RWCString& text);
    void MarkChanged(CView* control);
    bool IsPlane(const CView* v) const;
    bool IsItem(const CView* v) const;
    bool IsOwnView(const void* p) const;
    // Hides the native controls of each plane where a plane in front of it covers them.
    void UpdateOcclusion();

    struct Limit {
        CView* control;
        double low, high;
        RWCString message;
    };
    std::vector<Limit> limits_;
    CPoint layoutFirst_;
    CPoint layoutLast_;
    std::vector<std::unique_ptr<xDataBinding>> bindings_;
    std::vector<xPlaneFrame*> planes_;
    std::vector<CView*> items_;
    std::vector<CPoint> positions_;
    std::int32_t* result_ = nullptr;
    std::int16_t savedCursor_ = 0;
    std::int16_t layoutSet_ = 0;
    std::unique_ptr<ItemClicks> clicks_;
};
