// xPrintPreviewGraphWin: the base of the graph windows. Inside its frame it
// lays out a title box, a content box holding a scrolling print area with a
// sketch pad on which subclasses place their graphs, a toolbar of buttons and
// text lines along the right edge, a progress bar and a two-field status bar
// along the bottom, and a transient yellow note panel. It prints the print
// area, previews it page by page, saves the picture as a BMP file, runs the
// rubber-band zoom selection on the sketch pad, reports progress and status
// texts, and answers the commands and menu commands every graph window
// shares. Subclasses call SetLayout, which creates the views, then fill the
// sketch pad and add their buttons with the toolbar operations.
#pragma once

#include "powerpp/statusbar.h"
#include "ui/xAppWin.h"
#include "ui/xButton.h"
#include "ui/xLayoutView.h"

#include <cstdint>
#include <vector>

class CRectangle;
class CSubmenu;
class xPrintWin;
class xSketchPad;
class xPrintPreviewGraphWin;

// Commands of the graph windows.
inline constexpr long kGraphCloseCmd = 18;
inline constexpr long kGraphRedrawCmd = 632;
inline constexpr long kAdvanceProgressCmd = 649;
inline constexpr long kStartProgressCmd = 650;
inline constexpr long kSketchDoneCmd = 655;
inline constexpr long kGraphPrintFileCmd = 665;
inline constexpr long kGraphEditCmd = 666;
inline constexpr long kEnableRunButtonCmd = 669;
inline constexpr long kGraphRunCmd = 670;
inline constexpr long kGraphCloseWindowCmd = 676;
inline constexpr long kRedrawContentCmd = 678;
inline constexpr long kZoomInCmd = 680;
inline constexpr long kRestoreZoomCmd = 681;
inline constexpr long kGraphStatusTextCmd = 1206;
inline constexpr long kGraphSetCursorCmd = 1213;
inline constexpr long kGraphRestoreCursorCmd = 1214;
// The process's run button that subclasses add.
inline constexpr long kRunButtonId = 606;
// Status fields.
inline constexpr long kStatusInfoField = 1211;
inline constexpr long kStatusTextField = 1212;
// Menu items.
inline constexpr long kPrintPreviewTag = 106;
inline constexpr long kUsePaletteTag = 107;
inline constexpr long kSaveBitmapTag = 112;
inline constexpr long kGraphViewMenuTag = 600;
inline constexpr long kZoomInTag = 682;
inline constexpr long kZoomMenuTag = 684;
inline constexpr long kRestoreZoomTag = 685;
inline constexpr long kShowToolbarTag = 1209;
inline constexpr long kBalloonHelpTag = 1210;
// The default toolbar width.
inline constexpr std::uint32_t kGraphToolbarSize = 65;
// How long a note stays (ms) and its colour.
inline constexpr long kNoteMilliseconds = 5000;
inline constexpr COLOR kNoteYellow = 0x00FFFF96;

// A window that follows graph windows (the legend palette): a graph window
// that closes detaches itself from it.
class xGraphDependent {
public:
    virtual ~xGraphDependent() = default;
    virtual void Detach(xPrintPreviewGraphWin* graphWin) = 0;
};

class xPrintPreviewGraphWin : public xDataWin {
public:
    // The window is a child of the task window.
    xPrintPreviewGraphWin(CDocument* doc, const CRect& frame, const RWCString& title,
                          long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xPrintPreviewGraphWin() override;

    virtual void SetLayout(std::int16_t hScroll, std::int16_t vScroll, std::int16_t zoomAllowed, std::int16_t rebuildMenus,
                           std::uint32_t toolbarSize, std::int32_t leftMargin, std::int32_t rightMargin);
    virtual void SetStatusText(const RWCString& text);
    virtual void SetStatusInfo(const RWCString& text);
    virtual void AdvanceProgress(std::int32_t step);
    virtual void Print();
    virtual void ShowPrintPreview();
    virtual void GetBitmapFrame(CRect& frame) const;
    virtual BOOLEAN SaveAsBitmap(const CRect& frame);
    virtual void CreateViews();
    virtual void Zoom(const CRect& region);
    virtual void SetPlotRect(const CRect& r) { plotRect_ = r; }
    virtual void StartZoomSelection();
    virtual void RestoreZoom();
    virtual void RemoveDependentWindow(CWindow* w);

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void DoTimer(long id) override;
    void Draw(const CRect& clip) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN Close() override;
    void SizeWindow(int width, int height) override;
    void DoActivateWindow() override;
    void AddViewMenuItems(long viewMenuTag) override;

    void SetCursor(std::int16_t cursor);
    void SetWindowTitle(const RWCString& title);
    const RWCString& GetWindowTitle() const { return title_; }
    CText* AddTextLine(const RWCString& text, BOOLEAN newGroup);
    xButton* AddButton(long id, const RWCString& caption, const RWCString& description, long command, BOOLEAN arrangeNow);
    xButton* AddPictureButton(long id, const CImage& picture, const RWCString& description, long command,
                              BOOLEAN arrangeNow);
    // A toolbar button with a caption or a picture that starts active or
    // inactive; the toolbar is laid out again at once.
    xButton* AddCheckBox(long id, const RWCString& caption, const RWCString& description, long command,
                         BOOLEAN enabled);
    xButton* AddCheckBox(long id, const CImage& picture, const RWCString& description, long command,
                         BOOLEAN enabled);
    void AddButtonPair(const RWCString& title, xButton** first, const RWCString& caption1, const RWCString& description1,
                       long id1, BOOLEAN state1, xButton** second, const RWCString& caption2,
                       const RWCString& description2, long id2, BOOLEAN state2);
    void AddPictureButtonPair(const RWCString& title, xButton** first, const CImage& picture1,
                              const RWCString& description1, long id1, BOOLEAN state1, xButton** second,
                              const CImage& picture2, const RWCString& description2, long id2, BOOLEAN state2);
    void AddSubmenuPair(const RWCString& title, long menuTag, long submenuTag, const RWCString& text1, long tag1,
                        char mnemonic1, const RWCString& text2, long tag2, char mnemonic2);
    void AddControlGroup(const RWCString& title, xButton** first, const RWCString& caption1,
                         const RWCString& description1, long id1, BOOLEAN state1, xButton** second,
                         const RWCString& caption2, const RWCString& description2, long id2, BOOLEAN state2,
                         long menuTag, long submenuTag, const RWCString& text1, long tag1, char mnemonic1,
                         const RWCString& text2, long tag2, char mnemonic2);
    void AddZoomButtons();
    void AddZoomMenuItems(CSubmenu* submenu);
    CView* FindControl(long id) const;
    CView* FindToolbarControl(long id) const;
    void SetZoomAllowed(std::int16_t flag);
    void ShowNotePanel(const RWCString& text);
    void CloseNotePanel();
    void StartProgress(std::int32_t maximum);
    void SetToolbarSize(std::uint32_t size) { toolbarSize_ = size; }
    void Relayout();
    bool HasPrintSelection() const;
    void ClearPrintSelection();
    void AddDependentWindow(CWindow* w);
    CWindow* FindDependentWindow(long id) const;
    void ComputeLayout();

    xSketchPad* GetSketchPad() const { return sketchPad_; }
    xPrintWin* GetPrintArea() const { return printArea_; }
    xLayoutView* GetToolbar() const { return toolbar_; }
    CStatusBar* GetStatusBar() const { return statusBar_; }
    const CRect& GetPlotRect() const { return plotRect_; }
    std::int16_t GetZoomedFlag() const { return zoomed_; }
    void SetZoomedFlag(std::int16_t f) { zoomed_ = f; }
    std::int16_t GetZoomAllowed() const { return zoomAllowed_; }
    CRectangle* GetNotePanel() const { return note_; }
    long GetNoteTimer() const { return noteTimer_; }
    const std::vector<CWindow*>& GetDependentWindows() const { return dependents_; }
    const CRect& GetProgressFill() const { return progressFill_; }
    const CRect& GetProgressBox() const { return progressBox_; }
    const CRect& GetTitleBox() const { return titleBox_; }
    const CRect& GetContentBox() const { return contentBox_; }
    const CRect& GetStatusBox() const { return statusBox_; }
    const CRect& GetToolbarBox() const { return toolbarBox_; }
    const CRect& GetMessageStrip() const { return messageStrip_; }
    const CRect& GetMinimumSize() const { return minSize_; }
    std::uint32_t GetToolbarSize() const { return toolbarSize_; }
    std::int32_t GetProgressCount() const { return progressCount_; }
    std::int32_t GetProgressMaximum() const { return progressMax_; }
    std::int16_t GetCurrentCursor() const { return cursor_; }
    std::int16_t GetSavedCursor() const { return savedCursor_; }
    xButton* GetZoomButton() const { return zoomButton_; }
    xButton* GetRestoreZoomButton() const { return restoreButton_; }

protected:
    // Ends a zoom selection (command 655): zooms to the sketched region.
    void EndZoomSelection();
    // The sketch pad's frame inside the print area (or the content box).
    CRect SketchPadFrame() const;
    // What of the print area shows, less its scroll bars and shrunk by 2:
    // the room a sketch pad that fills the window takes.
    CRect PadRoom() const;
    // Whether the views on a sketch pad that fills its window grow and
    // shrink with the window (graphs scaled to their share of the pad and
    // arranged again). A window whose document lays its graphs out on a
    // page of its own answers false: its pad only grows to cover what
    // shows.
    virtual bool GraphsFollowWindowSize() const { return true; }
    // After the window took a new size: the boxes, the print area and the
    // sketch pad follow it (room: the pad's room before).
    void FollowWindowSize(const CRect& room);
    void DrawProgressFill();
    // Command, width, description and id of a new toolbar button.
    xButton* PlaceButton(xButton* b, long id, const RWCString& description, long command, BOOLEAN arrangeNow,
                         bool picture);
    // A check box's first look, and the toolbar laid out again.
    xButton* FinishCheckBox(xButton* b, BOOLEAN enabled);
    // The states and out-pointers of a pair of buttons.
    static void FinishPair(xButton* a, BOOLEAN stateA, xButton** outA, xButton* b, BOOLEAN stateB, xButton** outB);
    // Computes the layout and fits the toolbar and the status bar to it.
    void PlaceBars();

    xSketchPad* sketchPad_ = nullptr;
    xPrintWin* printArea_ = nullptr;
    xLayoutView* toolbar_ = nullptr;
    CStatusBar* statusBar_ = nullptr;
    CRect plotRect_;
    std::int16_t vScroll_ = 0;
    std::int16_t hScroll_ = 1;
    std::int16_t zoomAllowed_ = 1;
    std::int16_t zoomed_ = 0;
    CRectangle* note_ = nullptr;
    std::vector<CWindow*> dependents_;
    CRect progressFill_, progressBox_, titleBox_, contentBox_, statusBox_, toolbarBox_, messageStrip_, minSize_;
    std::uint32_t toolbarSize_ = kGraphToolbarSize;
    std::int32_t leftMargin_ = 5;
    std::int32_t rightMargin_ = 5;
    std::int32_t progressCount_ = 0;
    std::int32_t progressMax_ = 0;
    RWCString title_;
    std::int16_t cursor_ = 0;
    std::int16_t savedCursor_ = 0;
    xButton* zoomButton_ = nullptr;
    xButton* restoreButton_ = nullptr;
    // The note's timer: each window has its own.
    long noteTimer_ = 0;
};
