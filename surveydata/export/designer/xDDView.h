// The "Drag-And-Drop Dialog": the export designer in which the user builds
// an ASCII export pattern. The upper panel (source) shows the items a file
// offers; the lower panel (sink) the pattern row by row, each row closed
// by an end-of-line item. Items are dragged from the source onto a sink
// item (they are inserted before it), edited by double click (a data
// item's number format, a text item's text), marked with Ctrl or Shift and
// deleted with the Delete key.
//
// Commands sent up from the item views: 1223 drop (target, drag group),
// 1225 delete the marked sink items, 1226 edit confirmed, 1227/1229/1230
// Shift releases and presses, 1228 range selection, 1231 the sink layout's
// new frame, 1232 redraw a source view.
#pragma once

#include "powerpp/native.h"
#include "powerpp/scroller.h"
#include "powerpp/view.h"
#include "ui/xDoneHelpWin.h"
#include "ui/xLayoutView.h"

#include <cstdint>
#include <functional>
#include <vector>

class RWOrdered;
class xItem;

inline constexpr long kDDDropCmd = 1223;
inline constexpr long kDDDeleteCmd = 1225;
inline constexpr long kDDEditDoneCmd = 1226;
inline constexpr long kDDShiftReleaseCmd = 1227;
inline constexpr long kDDRangeCmd = 1228;
inline constexpr long kDDShiftUpCmd = 1229;
inline constexpr long kDDShiftDragCmd = 1230;
inline constexpr long kDDLayoutFrameCmd = 1231;
inline constexpr long kDDRedrawCmd = 1232;

// The program's cursors of the designer.
inline constexpr int kCursorPointingHand = 102;
inline constexpr int kCursorOpenHand = 106;
inline constexpr int kCursorForbidden = 107;
inline constexpr int kCursorClosedHand = 108;

class xDDView : public CSubview {
    PP_DECLARE_TYPE(xDDView)
public:
    enum Role : std::uint32_t { kSink = 1, kSource = 2, kEndOfLine = 4 };
    using EditCallback = std::function<void(xDDView*)>;

    xDDView(CSubview* parent, const CRect& frame, xItem* item);
    ~xDDView() override;

    xItem* GetItem() const { return item_; }
    // Forgets the item when it is the view's own (the item is going).
    static void ForgetItem(xDDView* v, const xItem* item) {
        if (v->item_ == item) v->item_ = nullptr;
    }
    std::uint32_t GetRoles() const { return roles_; }
    void AddRole(std::uint32_t r) { roles_ |= r; }
    bool IsSelected() const { return selected_; }
    bool IsHighlighted() const { return highlight_; }
    bool Fits() const { return fits_; }
    void SetSelected(bool on, bool redraw);
    void SetHighlight(bool on, bool redraw);
    void SetAutoSize(bool on) { autoSize_ = on; }
    void SetSelectable(bool on) { selectable_ = on; }
    void SetEditable(bool on) { editable_ = on; }
    bool IsSelectable() const { return selectable_; }
    void SetEditCallback(EditCallback cb) { editCallback_ = std::move(cb); }
    NEditControl* GetEditField() const { return edit_; }

    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void BeginDrag();
    virtual void EndDrag();
    virtual void AcceptDrop(std::vector<xDDView*>& group);
    virtual void StartEdit();
    // Checks the edited text and takes it into the item (the default edit
    // callback); closes the edit field.
    void ValidateEditedItem();

    void SetTitle(const RWCString& t) override;
    void Draw(const CRect& clip) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN Key(int key, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

    // The class-wide drag group, in the order the views joined it.
    static std::vector<xDDView*>& DragGroup();
    static const CFont& ItemFont();

protected:
    void CloseEdit();
    void SetCursor(int c);

    xItem* item_ = nullptr;
    bool hover_ = false, highlight_ = false, selected_ = false;
    bool selectable_ = false, editable_ = false, autoSize_ = false, fits_ = true;
    std::uint32_t roles_ = 0;
    NEditControl* edit_ = nullptr;
    EditCallback editCallback_;
};

// An end-of-line item in the sink: it reaches from its predecessor to the
// end of the layout's row.
class xDDLineView : public xDDView {
public:
    xDDLineView(CSubview* parent, const CRect& frame, xItem* item);
    void SetTitle(const RWCString& t) override { CView::SetTitle(t); }
    // The frame on its row behind its predecessor (or on the row below
    // another end of line), to the layout's width less 10.
    void Place();
};

// The rows of a pattern: views 2 pixels apart, each end of line taking the
// rest of its row; the layout grows to hold its rows.
class xDDLayoutView : public xLayoutView {
public:
    xDDLayoutView(CSubview* parent, const CRect& frame);

protected:
    bool EndsRow(const CView* v) const override;
    float PlaceRowEnd(CView* v, float x, float y, float rowHeight) override;
};

// The two panels with their captions, layouts and scrollers.
class xPatternCreater : public xDDView {
public:
    xPatternCreater(CSubview* parent, const CRect& frame, const RWCString& sourceCaption,
                    const RWCString& sinkCaption);
    ~xPatternCreater() override;

    bool Init(RWOrdered* source, RWOrdered* sink);
    void DropItems(xDDView* target, const std::vector<xDDView*>& group);
    void RelayoutSink();
    void NumberLines();
    void DeleteSelected();
    void SelectRange(xDDView* view);

    xDDLayoutView* GetSourceLayout() const { return sourceLayout_; }
    xDDLayoutView* GetSinkLayout() const { return sinkLayout_; }
    int GetNumberOfLines() const { return lines_; }

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN Key(int key, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;

private:
    void BuildCaptions();
    void BuildSourcePanel();
    void BuildSinkPanel();
    xDDView* MakeView(xItem* item, xDDLayoutView* layout, bool sink);

    RWOrdered* source_ = nullptr;
    RWOrdered* sink_ = nullptr;
    xDDLayoutView* sourceLayout_ = nullptr;
    xDDLayoutView* sinkLayout_ = nullptr;
    CScroller* sourceScroller_ = nullptr;
    CScroller* sinkScroller_ = nullptr;
    CRect sourceFrame_, sinkFrame_;
    RWCString sourceCaptionText_, sinkCaptionText_;
    CView* sourceCaption_ = nullptr;
    CView* sinkCaption_ = nullptr;
    int lines_ = 0;
};

class xDDDialog : public xDoneHelpWin {
public:
    xDDDialog(CDocument* doc, const CRect& frame);
    bool Init(RWOrdered* source, RWOrdered* sink);
    xPatternCreater* GetEditor() const { return editor_; }
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    static const char* HelpText();

private:
    xPatternCreater* editor_ = nullptr;
};

// Installs the dialog as the designer of the ASCII exports.
void InstallDragAndDropDesigner();
