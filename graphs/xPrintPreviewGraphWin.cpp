/*
 * Runs a graph window: a titled content box with a scrollable print area and a sketch pad in it, a
 * toolbar on the right, and progress, status and notes along the bottom. The constructor makes
 * only the bars; CreateViews adds the print area and the pad, so other methods test for them.
 * ComputeLayout derives the boxes from the window's frame and must run before views are sized to
 * them. Buttons, menu items and keys lead to DoCommand and DoMenuCommand, which start zooming,
 * printing, preview and bitmap saving. Enabling the pad starts a zoom selection, and its done
 * command ends it.
 */
#include "graphs/xPrintPreviewGraphWin.h"

#include "graphs/xGraph.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSketchPad.h"

#include "core/FileChoice.h"
#include "core/PathHelpers.h"
#include "core/xDoc.h"
#include "powerpp/application.h"
#include "powerpp/menu.h"
#include "powerpp/shapes.h"
#include "xvt/xvt_dm.h"
#include "rw/filepath.h"
#include "ui/FileDialog.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_image.h"
#include "xvt/xvt_print.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

WINDOW TaskWindow() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

CRect Shrunk(const CRect& r, float by) { return CRect(r.left + by, r.top + by, r.right - by, r.bottom - by); }

// The same inset frame looks raised or sunken depending on which of its two colours, white or
// grey, comes first.
void RaisedFrame(CDrawingContext& dc, const CRect& r) { dc.DrawInsetFrame(r, 1, COLOR_WHITE, COLOR_GRAY); }
void SunkenFrame(CDrawingContext& dc, const CRect& r) { dc.DrawInsetFrame(r, 1, COLOR_GRAY, COLOR_WHITE); }

} // namespace

xPrintPreviewGraphWin::xPrintPreviewGraphWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs,
                                             WIN_TYPE type, int menubarId)
    : xDataWin(doc, frame, title, wattrs, type, menubarId, TaskWindow()) {
    // The size the window opens with is the smallest that SizeWindow accepts later.
    minSize_ = CRect(0, 0, GetFrame().Width(), GetFrame().Height());

    CEnvironment env;
    env.SetBrushColor(COLOR_WHITE);
    env.SetPenColor(COLOR_BLACK);
    env.SetFont(CFont());
    SetEnvironment(env, FALSE);

    if (CMenuBar* bar = GetMenuBar()) {
        for (long tag : {32025L, 32050L, 32350L}) bar->RemoveSubmenu(tag);
        bar->EnableItem(32008);
        if (CSubmenu* file = bar->FindSubmenu(32000)) {
            // The new items are inserted in front of existing ones, so each is added only if its
            // neighbour is in the menu bar.
            if (bar->HasItem(32007)) {
                bar->EnableItem(32007);
                file->InsertItemBefore(new CMenuItem("PrintPreview", kPrintPreviewTag, 'V', MENU_ENABLED), 32007);
            }
            if (bar->HasItem(32005))
                file->InsertItemBefore(new CMenuItem("Save as a bitmap", kSaveBitmapTag, 'B', MENU_ENABLED), 32005);
        }
        bar->Update();
    }

    // The toolbar and the status bar are created from the boxes computed here.
    ComputeLayout();
    title_ = "";

    toolbar_ = new xLayoutView(this, toolbarBox_, GLUE_RIGHT);
    toolbar_->SetBorder(2);
    toolbar_->SetSpacing(5, 5);
    CEnvironment tenv;
    tenv.SetBackgroundColor(COLOR_WHITE);
    // Captions are black on an active button and grey on an inactive one.
    tenv.SetForegroundColor(COLOR_BLACK);
    tenv.SetBrushColor(COLOR_LTGRAY);
    tenv.SetPenColor(COLOR_GRAY);
    toolbar_->SetEnvironment(tenv, FALSE);
    // With a size of 0 the toolbar is hidden but still exists: buttons can be added to it, and the
    // Show Toolbar command can bring it out.
    if (toolbarSize_ == 0) toolbar_->Hide();
    // FALSE puts off arranging, which is done once after both buttons and the separator are in.
    AddButton(kGraphCloseCmd, "Close", "Process completed", kGraphCloseCmd, FALSE);
    AddButton(kGraphEditCmd, "Edit", "Change parameters", kGraphEditCmd, FALSE);
    toolbar_->AppendSeparator();
    toolbar_->Arrange();

    statusBar_ = new CStatusBar(this, statusBox_, GLUE_RIGHT | GLUE_BOTTOM);
    statusBar_->AddField(kStatusInfoField, 100, CFont("helvetica", 0, 10), "  ");
    statusBar_->AddField(kStatusTextField, 200, CFont("helvetica", 2, 10), "  ");
    statusBar_->Arrange();
}

xPrintPreviewGraphWin::~xPrintPreviewGraphWin() {
    // Stops a timer still running when the window is destroyed without Close, which would have
    // ended it with the note.
    if (noteTimer_) xvt_timer_destroy(noteTimer_);
    noteTimer_ = 0;
}

// --- layout ----------------------------------------------------------------------------------

void xPrintPreviewGraphWin::ComputeLayout() {
    const CRect f = GetLocalFrame();
    const float t = static_cast<float>(toolbarSize_);
    const float l = static_cast<float>(leftMargin_);
    const float r = static_cast<float>(rightMargin_);
    // The space kept on the right is the larger of the right margin and the toolbar with 6 pixels
    // of air. A toolbar of 60 with a margin of 10 keeps 66, with a margin of 80 it keeps 80; with
    // no toolbar the margin alone counts.
    const float reserve = (toolbarSize_ == 0 || t + 6 < r) ? r : t + 6;
    // The 35 pixels above leave room for the title box, the 37 below for the progress, message and
    // status boxes. A frame of 800 x 600 with a left margin of 10 and a reserve of 66 gives (10,
    // 35, 734, 563).
    contentBox_ = CRect(f.left + l, f.top + 35, f.right - reserve, f.bottom - 37);
    titleBox_ = CRect(f.left + l, f.top + 5, f.right - reserve, f.top + 30);
    progressBox_ = CRect(f.left + 10, f.bottom - 17, f.left + 110, f.bottom - 7);
    // The fill keeps its width and follows the box.
    const float fill = std::max(0.0f, progressFill_.Width());
    progressFill_ = CRect(progressBox_.left + 1, progressBox_.top + 1, progressBox_.left + 1 + fill, progressBox_.bottom - 1);
    statusBox_ = CRect((f.left + f.right) / 2, f.bottom - 26, f.right - 10, f.bottom - 5);
    // Lies between the progress box, which ends at 110, and the status box, which starts at the
    // middle: from 115 to 395 in a window 800 wide.
    messageStrip_ = CRect(f.left + 115, contentBox_.bottom + 2, statusBox_.left - 5, f.bottom - 5);
    toolbarBox_ = CRect(f.right - t - 3, contentBox_.top, f.right - 3, contentBox_.bottom);
    // Relative to the content box's own corner, unlike the boxes above, which are in the window's
    // co-ordinates.
    plotRect_ = CRect(1, 1, contentBox_.Width() - 2, contentBox_.Height() - 2);
}

void xPrintPreviewGraphWin::SetLayout(std::int16_t hScroll, std::int16_t vScroll, std::int16_t zoomAllowed,
                                      std::int16_t rebuildMenus, std::uint32_t toolbarSize, std::int32_t leftMargin,
                                      std::int32_t rightMargin) {
    hScroll_ = hScroll;
    vScroll_ = vScroll;
    zoomAllowed_ = zoomAllowed;
    toolbarSize_ = toolbarSize;
    leftMargin_ = leftMargin;
    rightMargin_ = rightMargin;
    zoomed_ = 0;
    // The menu items are made from zoomAllowed_ and toolbarSize_, so both must hold their new
    // values by now.
    if (rebuildMenus) AddViewMenuItems(kGraphViewMenuTag);
    // The boxes follow the new sizes before the views are placed in them.
    PlaceBars();
    // CreateViews takes the virtual frame of an existing print area from its frame, so the area is
    // sized first.
    if (printArea_) printArea_->Size(Shrunk(contentBox_, 2));
    CreateViews();
}

CRect xPrintPreviewGraphWin::SketchPadFrame() const {
    if (!printArea_) return Shrunk(contentBox_, 2);
    CRect v = printArea_->GetVirtualFrame();
    // A vertical bar costs width and a horizontal one height; a bar that is not used costs
    // nothing.
    if (vScroll_) v.right -= static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VERT_SBAR_WIDTH));
    if (hScroll_) v.bottom -= static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    return Shrunk(v, 2);
}

// Creates the print area and the pad on the first call and refits them on later ones, so SetLayout
// can be called again without losing what the pad holds.
void xPrintPreviewGraphWin::CreateViews() {
    if (printArea_) {
        const CRect f = printArea_->GetFrame();
        printArea_->SetVirtualFrame(f.Width() - 1, f.Height() - 1);
    } else {
        printArea_ = new xPrintWin(this, Shrunk(contentBox_, 2), contentBox_.Width() - 1, contentBox_.Height() - 1);
        printArea_->SetTitle(title_);
    }
    if (hScroll_ || vScroll_) printArea_->SetScrollBars(hScroll_ != 0, vScroll_ != 0, 10, 50);
    printArea_->SetGlue(ALLSTICKY);

    if (sketchPad_) {
        sketchPad_->Size(Shrunk(printArea_->GetVirtualFrame(), 2));
    } else {
        sketchPad_ = new xSketchPad(printArea_, SketchPadFrame());
        sketchPad_->SetCommand(kSketchDoneCmd);
        // The pad takes no sketching until StartZoomSelection enables it.
        sketchPad_->Disable();
        sketchPad_->SetSketchEverywhere(1);
    }
    // Sketching is held to the part of the pad that shows inside the content box. This depends on
    // the pad's global frame, so it is set again whenever the pad or the content box changes.
    sketchPad_->SetAreaRect(Shrunk(contentBox_, 2).Intersect(Shrunk(sketchPad_->GetGlobalFrame(), 2)));

    // The virtual frame shrinks to hold just the views.
    printArea_->ShrinkToFit();
    if (CDesktop* d = CGlobalClassLib::GetDesktop()) d->SetFrontWindow(this);
    Invalidate();
}

// Recomputes the boxes and fits the two bars to them. The print area and the pad are left to the
// callers, which treat them differently.
void xPrintPreviewGraphWin::PlaceBars() {
    ComputeLayout();
    if (toolbar_) {
        toolbar_->Size(toolbarBox_);
        if (toolbarSize_ != 0) {
            toolbar_->Show();
            toolbar_->Arrange();
        } else {
            toolbar_->Hide();
        }
    }
    if (statusBar_) statusBar_->Size(statusBox_);
}

void xPrintPreviewGraphWin::Relayout() {
    PlaceBars();
    // Sized before the pad, whose frame SketchPadFrame derives from the print area.
    if (printArea_) printArea_->Size(Shrunk(contentBox_, 2));
    if (sketchPad_) {
        sketchPad_->Size(SketchPadFrame());
        sketchPad_->SetAreaRect(Shrunk(contentBox_, 2).Intersect(Shrunk(sketchPad_->GetGlobalFrame(), 2)));
    }
    Invalidate();
}

void xPrintPreviewGraphWin::SizeWindow(int width, int height) {
    // A size below the minimum is raised side by side, with a beep: with a minimum of 600 x 400, a
    // request for 500 x 450 gives 600 x 450.
    if (width < minSize_.Width() || height < minSize_.Height()) {
        xvt_scr_beep();
        width = std::max(width, static_cast<int>(minSize_.Width()));
        height = std::max(height, static_cast<int>(minSize_.Height()));
    }
    // Must be taken before the base class resizes: FollowWindowSize compares the pad with the room
    // it had at the old size.
    const CRect room = PadRoom();
    xDataWin::SizeWindow(width, height);
    FollowWindowSize(room);
}

CRect xPrintPreviewGraphWin::PadRoom() const {
    if (!printArea_) return Shrunk(contentBox_, 2);
    return Shrunk(printArea_->GetInnerFrame(), 2);
}

void xPrintPreviewGraphWin::FollowWindowSize(const CRect& before) {
    // The toolbar and the status bar follow by their glue.
    ComputeLayout();
    if (printArea_) printArea_->Size(Shrunk(contentBox_, 2));
    if (sketchPad_) {
        const CRect room = PadRoom();
        const CRect pad = sketchPad_->GetFrame();
        // The pad counts as filling its old room when every edge is within 4 pixels of it. Only
        // such a pad is scaled with the window; one that was given a size of its own must not be
        // distorted.
        const bool fills = std::abs(pad.left - before.left) <= 4 && std::abs(pad.top - before.top) <= 4 &&
                           std::abs(pad.right - before.right) <= 4 && std::abs(pad.bottom - before.bottom) <= 4;
        if (fills && GraphsFollowWindowSize() && pad.Width() > 0 && pad.Height() > 0 && room.Width() > 0 &&
            room.Height() > 0) {
            // Every view keeps its share of the pad; graphs lay out their
            // axes again on their new size. Views glued to the pad follow
            // by their glue, a legend keeps its size.
            const float kx = room.Width() / pad.Width(), ky = room.Height() / pad.Height();
            // A pad of 600 x 400 in a room of 900 x 600 gives factors of 1.5, so a view at (100,
            // 50, 300, 150) goes to (150, 75, 450, 225). The factors come from the old pad frame
            // and must be worked out before this call.
            sketchPad_->Size(room);
            // Walks a copy of the list, so changes to the pad's views during the layout cannot
            // upset the loop.
            for (CView* v : std::vector<CView*>(sketchPad_->GetSubviews())) {
                if (v->GetGlue() != 0) continue;
                const CRect f = v->GetFrame();
                const CRect scaled(f.left * kx, f.top * ky, f.right * kx, f.bottom * ky);
                if (auto* g = dynamic_cast<xGraphFrame*>(v)) {
                    g->ResizeAll(scaled);
                    g->ArrangeAll(3);
                } else if (dynamic_cast<xGraphLegend*>(v)) {
                    // The legend's corner moves with the scale while its width and height are the
                    // old ones.
                    v->Size(CRect(scaled.left, scaled.top, scaled.left + f.Width(), scaled.top + f.Height()));
                } else {
                    v->Size(scaled);
                }
            }
            if (printArea_) printArea_->ShrinkToFit();
        } else {
            // A page of its own: it only grows to cover what shows.
            CRect grown = pad;
            // Each side grows by itself and never shrinks: a pad of 500 x 700 in a room of 600 x
            // 400 becomes 600 x 700.
            grown.right = std::max(pad.right, room.right);
            grown.bottom = std::max(pad.bottom, room.bottom);
            if (grown != pad) sketchPad_->Size(grown);
        }
        sketchPad_->SetAreaRect(Shrunk(contentBox_, 2).Intersect(Shrunk(sketchPad_->GetGlobalFrame(), 2)));
    }
    Invalidate();
}

// --- drawing ---------------------------------------------------------------------------------

void xPrintPreviewGraphWin::Draw(const CRect& clip) {
    CDrawingContext dc(this);
    dc.SetClip(clip);
    const CRect f = GetLocalFrame();
    dc.SetBrush(COLOR_LTGRAY);
    dc.SetPen(COLOR_LTGRAY);
    dc.SetForeColor(COLOR_BLACK);
    // Covers the whole window, so it has to come before the frames and the title.
    dc.DrawRect(f);
    RaisedFrame(dc, Shrunk(f, 1));
    RaisedFrame(dc, titleBox_);
    SunkenFrame(dc, contentBox_);
    const CFont font;
    dc.SetFont(font);
    dc.SetForeColor(COLOR_BLACK);
    // Centres the title: in a box from 10 to 734 a text 100 wide starts at (744 - 100) / 2 = 322.
    // The baseline lies 6 pixels below the box's middle, which brings the letters to about the
    // centre.
    const float x = (titleBox_.left + titleBox_.right - static_cast<float>(font.GetTextWidth(title_))) / 2;
    dc.DrawTextBaseline(CPoint(x, (titleBox_.top + titleBox_.bottom + 12) / 2), title_);
    SunkenFrame(dc, progressBox_);
    // Painted from the stored fill, so a repaint shows the progress made so far without counting
    // again.
    if (progressFill_.Width() > 0) {
        dc.SetBrush(COLOR_RED);
        dc.SetPen(COLOR_LTGRAY);
        dc.DrawRect(progressFill_);
    }
}

void xPrintPreviewGraphWin::SetWindowTitle(const RWCString& title) {
    title_ = title;
    if (printArea_) printArea_->SetTitle(title);
    // Draw paints the title from title_, so only its box needs painting again.
    InvalidateLocal(titleBox_);
}

void xPrintPreviewGraphWin::SetCursor(std::int16_t cursor) {
    // Read from the window before the new cursor is set; kGraphRestoreCursorCmd puts this one
    // back.
    savedCursor_ = static_cast<std::int16_t>(xvt_win_get_cursor(GetXVTWindow()));
    cursor_ = cursor;
    xvt_win_set_cursor(GetXVTWindow(), cursor);
}

// --- toolbar ---------------------------------------------------------------------------------

CText* xPrintPreviewGraphWin::AddTextLine(const RWCString& text, BOOLEAN newGroup) {
    if (!toolbar_) return nullptr;
    if (newGroup) toolbar_->AppendSeparator();
    auto* line = new CText(toolbar_, CPoint(0, 5), text);
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetForegroundColor(COLOR_BLUE);
    env.SetFont(CFont("helvetica", 2, 8));
    line->SetEnvironment(env, FALSE);
    // Fitting supplies the height only; the width is then replaced by that of the toolbar less 5
    // pixels.
    line->FitToText();
    const CRect& f = line->GetFrame();
    line->Size(CRect(f.left, f.top, f.left + static_cast<float>(toolbarSize_) - 5, f.bottom));
    return line;
}

xButton* xPrintPreviewGraphWin::PlaceButton(xButton* b, long id, const RWCString& description, long command,
                                            BOOLEAN arrangeNow, bool picture) {
    b->SetCommand(command);
    b->SetRestoreCursor(&cursor_);
    // Half the toolbar for a narrow button, else the whole of it; a picture
    // button must be a pixel narrower to take half.
    const float half = static_cast<float>(toolbarSize_ / 2);
    const CRect f = b->GetFrame();
    // With a toolbar of 75, half is 37 by whole-number division. A text button up to 36 wide, or a
    // picture button under 35, becomes 34 wide, so two fit side by side; a wider one gets 69.
    const bool narrow = picture ? f.Width() < half - 2 : f.Width() <= half - 1;
    const float w = narrow ? half - 3 : static_cast<float>(toolbarSize_) - 6;
    b->Size(CRect(f.left, f.top, f.left + w, f.bottom));
    b->GetState()->SetDescription(description);
    b->SetId(id);
    if (arrangeNow) {
        toolbar_->Arrange();
        b->Invalidate();
    }
    return b;
}

xButton* xPrintPreviewGraphWin::AddButton(long id, const RWCString& caption, const RWCString& description,
                                          long command, BOOLEAN arrangeNow) {
    if (!toolbar_) return nullptr;
    return PlaceButton(new xButton(toolbar_, CPoint(0, 5), caption), id, description, command, arrangeNow, false);
}

xButton* xPrintPreviewGraphWin::AddPictureButton(long id, const CImage& picture, const RWCString& description,
                                                 long command, BOOLEAN arrangeNow) {
    if (!toolbar_) return nullptr;
    return PlaceButton(new xButton(toolbar_, CPoint(0, 5), picture), id, description, command, arrangeNow, true);
}

xButton* xPrintPreviewGraphWin::AddCheckBox(long id, const RWCString& caption, const RWCString& description,
                                            long command, BOOLEAN enabled) {
    // A check box here is a button whose look shows its state. It is added without arranging,
    // because FinishCheckBox sets the look first and arranges afterwards.
    return FinishCheckBox(AddButton(id, caption, description, command, FALSE), enabled);
}

xButton* xPrintPreviewGraphWin::AddCheckBox(long id, const CImage& picture, const RWCString& description,
                                            long command, BOOLEAN enabled) {
    return FinishCheckBox(AddPictureButton(id, picture, description, command, FALSE), enabled);
}

xButton* xPrintPreviewGraphWin::FinishCheckBox(xButton* b, BOOLEAN enabled) {
    // The button is null when there is no toolbar; that null is passed on to the caller.
    if (b) b->SetEnabledLook(enabled, FALSE);
    if (toolbar_) toolbar_->Arrange();
    return b;
}

void xPrintPreviewGraphWin::FinishPair(xButton* a, BOOLEAN stateA, xButton** outA, xButton* b, BOOLEAN stateB,
                                       xButton** outB) {
    if (a) a->SetEnabledLook(stateA, FALSE);
    if (b) b->SetEnabledLook(stateB, FALSE);
    // Either address may be null when the caller does not want the button. Without a toolbar the
    // caller's pointers are set to null, not left as they were.
    if (outA) *outA = a;
    if (outB) *outB = b;
}

void xPrintPreviewGraphWin::AddButtonPair(const RWCString& title, xButton** first, const RWCString& caption1,
                                          const RWCString& description1, long id1, BOOLEAN state1, xButton** second,
                                          const RWCString& caption2, const RWCString& description2, long id2,
                                          BOOLEAN state2) {
    AddTextLine(title, TRUE);
    // The first button is added without arranging and the second arranges both. Each id serves as
    // the button's command as well.
    xButton* a = AddButton(id1, caption1, description1, id1, FALSE);
    xButton* b = AddButton(id2, caption2, description2, id2, TRUE);
    FinishPair(a, state1, first, b, state2, second);
}

void xPrintPreviewGraphWin::AddPictureButtonPair(const RWCString& title, xButton** first, const CImage& picture1,
                                                 const RWCString& description1, long id1, BOOLEAN state1,
                                                 xButton** second, const CImage& picture2,
                                                 const RWCString& description2, long id2, BOOLEAN state2) {
    AddTextLine(title, TRUE);
    xButton* a = AddPictureButton(id1, picture1, description1, id1, FALSE);
    xButton* b = AddPictureButton(id2, picture2, description2, id2, TRUE);
    FinishPair(a, state1, first, b, state2, second);
}

void xPrintPreviewGraphWin::AddSubmenuPair(const RWCString& title, long menuTag, long submenuTag,
                                           const RWCString& text1, long tag1, char mnemonic1, const RWCString& text2,
                                           long tag2, char mnemonic2) {
    CMenuBar* bar = GetMenuBar();
    if (!bar) return;
    CSubmenu* menu = bar->FindSubmenu(menuTag);
    if (!menu) return;
    // Created only after the menu bar and the menu are found, so there is never a submenu without
    // a menu to take it.
    auto* sub = new CSubmenu(title, submenuTag, 0, MENU_ENABLED);
    sub->AppendItem(new CMenuItem(text1, tag1, mnemonic1, MENU_ENABLED | MENU_CHECKABLE));
    sub->AppendItem(new CMenuItem(text2, tag2, mnemonic2, MENU_ENABLED | MENU_CHECKABLE));
    menu->AppendItem(sub);
    bar->Update();
}

void xPrintPreviewGraphWin::AddControlGroup(const RWCString& title, xButton** first, const RWCString& caption1,
                                            const RWCString& description1, long id1, BOOLEAN state1, xButton** second,
                                            const RWCString& caption2, const RWCString& description2, long id2,
                                            BOOLEAN state2, long menuTag, long submenuTag, const RWCString& text1,
                                            long tag1, char mnemonic1, const RWCString& text2, long tag2,
                                            char mnemonic2) {
    // The two halves do not depend on each other: without a toolbar the submenu is still added,
    // and without the menu the buttons are. Buttons and items carry separate ids and tags.
    AddButtonPair(title, first, caption1, description1, id1, state1, second, caption2, description2, id2, state2);
    AddSubmenuPair(title, menuTag, submenuTag, text1, tag1, mnemonic1, text2, tag2, mnemonic2);
}

void xPrintPreviewGraphWin::AddZoomButtons() {
    namespace fs = std::filesystem;
    const fs::path dir(xvt::fsys::StartupDir());
    std::error_code ec;
    const fs::path in = dir / "MGlass.bmp", out = dir / "MGlass1.bmp";
    // Pictures are used only if both files exist and load, so the pair never mixes a picture with
    // a caption. With the error code given, a failed look-up counts as a missing file instead of
    // throwing.
    if (fs::exists(in, ec) && fs::exists(out, ec)) {
        const CImage inPic(in.string().c_str()), outPic(out.string().c_str());
        if (inPic.IsValid() && outPic.IsValid()) {
            // The button that restores comes first and starts with an inactive look, as nothing is
            // zoomed yet. Both pointers are kept in members; Zoom and RestoreZoom switch
            // restoreButton_ through its own.
            AddPictureButtonPair("Zoom", &restoreButton_, outPic, "Restore zooming to it's original size",
                                 kRestoreZoomCmd, FALSE, &zoomButton_, inPic, "Start ZOOM selection", kZoomInCmd, TRUE);
            return;
        }
    }
    AddButtonPair("Zoom", &restoreButton_, "Out", "Restore zooming to it's original size", kRestoreZoomCmd, FALSE,
                  &zoomButton_, "In", "Start ZOOM selection", kZoomInCmd, TRUE);
}

// Searches the whole window, yet gives null when there is no toolbar; FindToolbarControl searches
// the toolbar alone.
CView* xPrintPreviewGraphWin::FindControl(long id) const { return toolbar_ ? FindSubview(id) : nullptr; }

CView* xPrintPreviewGraphWin::FindToolbarControl(long id) const {
    return toolbar_ ? toolbar_->FindSubview(id) : nullptr;
}

// --- menus -----------------------------------------------------------------------------------

void xPrintPreviewGraphWin::AddViewMenuItems(long viewMenuTag) {
    CMenuBar* bar = GetMenuBar();
    if (!bar) return;
    // The base class adds its items first; the ones below follow them, set off by a separator.
    xDataWin::AddViewMenuItems(viewMenuTag);
    CSubmenu* sub = bar->FindSubmenu(viewMenuTag);
    if (sub) {
        sub->AppendSeparator();
        AddZoomMenuItems(sub);
        sub->AppendSeparator();
        // The item has to start in agreement with toolbarSize_, since the Show Toolbar command
        // goes by the item's tick when there is one.
        if (toolbarSize_ != 0)
            sub->AppendItem(new CMenuItem("Show Toolbar", kShowToolbarTag, 's', 7));
        else
            sub->AppendItem(new CMenuItem("Show Toolbar", kShowToolbarTag, 'T', 5));
        const short* balloon = xButton::GetBalloonHelpFlag();
        sub->AppendItem(new CMenuItem("Show Balloon Help", kBalloonHelpTag, 'h', balloon && *balloon ? 7 : 5));
        sub->AppendItem(new CMenuItem("Use Color Palette", kUsePaletteTag, 'p', xGraph::GetDefaultColorType() == 3 ? 5 : 7));
    }
    bar->Update();
}

void xPrintPreviewGraphWin::AddZoomMenuItems(CSubmenu* submenu) {
    if (!submenu) return;
    // Without zooming a plain item stands in for the submenu. It carries the same tag as Zoom In,
    // so SetZoomAllowed finds it in either case and can enable it later.
    if (!zoomAllowed_) {
        submenu->AppendItem(new CMenuItem("Zoom", kZoomInTag, 'Z', 0));
        return;
    }
    auto* zoom = new CSubmenu("Zoom", kZoomMenuTag, 0, MENU_ENABLED);
    // Starts disabled; Zoom enables it and RestoreZoom disables it again.
    zoom->AppendItem(new CMenuItem("Restore", kRestoreZoomTag, 'R', 0));
    zoom->AppendItem(new CMenuItem("Zoom In", kZoomInTag, 'Z', MENU_ENABLED));
    submenu->AppendItem(zoom);
}

void xPrintPreviewGraphWin::SetZoomAllowed(std::int16_t flag) {
    zoomAllowed_ = flag;
    CMenuBar* bar = GetMenuBar();
    if (bar && bar->HasItem(kZoomInTag)) {
        bar->EnableItem(kZoomInTag, flag != 0);
        bar->Update();
    }
}

// --- status, progress, notes -----------------------------------------------------------------

void xPrintPreviewGraphWin::SetStatusText(const RWCString& text) {
    // A text that is already shown is not set again, so a sender may repeat its message freely.
    if (statusBar_ && statusBar_->GetFieldText(kStatusTextField) != text) statusBar_->SetFieldText(kStatusTextField, text);
}

void xPrintPreviewGraphWin::SetStatusInfo(const RWCString& text) {
    if (statusBar_ && statusBar_->GetFieldText(kStatusInfoField) != text) statusBar_->SetFieldText(kStatusInfoField, text);
}

void xPrintPreviewGraphWin::StartProgress(std::int32_t maximum) {
    progressCount_ = 0;
    progressMax_ = maximum;
    const CRect in = Shrunk(progressBox_, 1);
    progressFill_ = CRect(in.left, in.top, in.left, in.bottom);
    // A note covers the progress box, so nothing is drawn while one is up. Closing the note
    // repaints that strip, and Draw then shows the current fill.
    if (!note_) InvalidateLocal(progressBox_);
}

void xPrintPreviewGraphWin::AdvanceProgress(std::int32_t step) {
    // The steps add up and the fill is the count's share of the inner width: 20 of 50 in a box 98
    // wide inside gives 39, the fraction being dropped.
    progressCount_ += step;
    const CRect in = Shrunk(progressBox_, 1);
    const long w = static_cast<long>(in.Width());
    // Without a maximum there is nothing to measure against: no fill.
    long fill = progressMax_ > 0 ? static_cast<long>(progressCount_) * w / progressMax_ : 0;
    // A count beyond the maximum leaves the box full, and one below zero leaves it empty.
    fill = std::clamp(fill, 0L, w);
    progressFill_ = CRect(in.left, in.top, in.left + static_cast<float>(fill), in.bottom);
    if (!note_) DrawProgressFill();
}

void xPrintPreviewGraphWin::DrawProgressFill() {
    // Draws at once instead of invalidating, so the bar moves even while a long run handles no
    // events. The grey ground is painted first because the new fill may be shorter than the old
    // one.
    CDrawingContext dc(this);
    SunkenFrame(dc, progressBox_);
    dc.SetBrush(COLOR_LTGRAY);
    dc.SetPen(COLOR_LTGRAY);
    dc.DrawRect(Shrunk(progressBox_, 1));
    if (progressFill_.Width() <= 0) return;
    dc.SetBrush(COLOR_RED);
    dc.SetPen(COLOR_LTGRAY);
    dc.DrawRect(progressFill_);
}

void xPrintPreviewGraphWin::ShowNotePanel(const RWCString& text) {
    // There is one note and one timer at a time, so an earlier note goes before the new one is
    // made.
    CloseNotePanel();
    const CRect f = GetLocalFrame();
    const CRect area(f.left + 3, contentBox_.bottom + 3, f.right - 3, f.bottom - 3);
    note_ = new CRectangle(this, area);
    note_->SetRounded(TRUE);
    CEnvironment env;
    env.SetBackgroundColor(kNoteYellow);
    env.SetBrushColor(kNoteYellow);
    env.SetPenColor(COLOR_BLACK);
    note_->SetEnvironment(env, FALSE);
    auto* t = new CText(note_, Shrunk(note_->GetLocalFrame(), 2), text);
    t->SetPlacement(PLACE_CENTER);
    t->SetOpaque(FALSE);
    note_->Invalidate();
    // DoTimer recognises this timer by its id and closes the note when it fires.
    noteTimer_ = xvt_timer_create(GetXVTWindow(), kNoteMilliseconds);
}

void xPrintPreviewGraphWin::CloseNotePanel() {
    if (noteTimer_) {
        xvt_timer_destroy(noteTimer_);
        noteTimer_ = 0;
    }
    if (!note_) return;
    // The frame is read while the panel still exists, to know what to repaint once it is gone.
    const CRect area = note_->GetFrame();
    CRectangle* n = note_;
    // Cleared before the delete, so that code running meanwhile finds no note instead of one half
    // destroyed.
    note_ = nullptr;
    delete n;
    InvalidateLocal(area);
}

void xPrintPreviewGraphWin::DoTimer(long id) {
    // noteTimer_ is 0 when no note is up, so an id of 0 must not count as a match.
    if (id != 0 && id == noteTimer_) {
        CloseNotePanel();
        return;
    }
    if (GetSelectedView() != this) xDataWin::DoTimer(id);
}

// --- zoom ------------------------------------------------------------------------------------

void xPrintPreviewGraphWin::StartZoomSelection() {
    if (!sketchPad_ || !zoomAllowed_) return;
    // From here on either the pad's done command or ESC, by way of DoKey, leads to
    // EndZoomSelection, which takes back the cursor, the status text and the enabling.
    sketchPad_->Enable();
    SetCursor(CURSOR_ZOOM);
    SetStatusText("Sketch Selection is ON");
    ShowNotePanel("Specify zoom region by dragging mouse with the button pressed..or hit ESC to ignore");
}

void xPrintPreviewGraphWin::EndZoomSelection() {
    if (!sketchPad_) return;
    SetCursor(CURSOR_ARROW);
    // DoKey disables the pad before it sends the done command, so a disabled pad means that the
    // selection was given up and there is nothing to zoom.
    if (sketchPad_->IsEnabled()) {
        const CRect r = sketchPad_->GetSketchedRegion();
        // A click without a drag leaves a region of less than a pixel, which is refused with a
        // message.
        if (r.Width() >= 1 && r.Height() >= 1) {
            Zoom(r);
            // Only a zoom that ran leaves something to restore.
            zoomed_ = 1;
        } else {
            xvt_dm_post_error("Sorry, cannot create zooming region of these dimentions.");
        }
    }
    sketchPad_->Disable();
    SetStatusText("");
}

void xPrintPreviewGraphWin::Zoom(const CRect& region) {
    (void)region;
    // The region has no effect here: this only opens the ways back, the button and the menu item.
    // Each may be missing, as the buttons and the menu are set up separately.
    if (restoreButton_) restoreButton_->SetEnabled(TRUE, TRUE);
    if (CMenuBar* bar = GetMenuBar(); bar && bar->HasItem(kRestoreZoomTag)) {
        bar->EnableItem(kRestoreZoomTag, true);
        bar->Update();
    }
}

void xPrintPreviewGraphWin::RestoreZoom() {
    // The reverse of Zoom. zoomed_ is not touched here; the commands that call this clear it
    // themselves.
    if (restoreButton_) restoreButton_->SetEnabled(FALSE, TRUE);
    if (CMenuBar* bar = GetMenuBar(); bar && bar->HasItem(kRestoreZoomTag)) {
        bar->EnableItem(kRestoreZoomTag, false);
        bar->Update();
    }
}

// --- printing --------------------------------------------------------------------------------

void xPrintPreviewGraphWin::Print() {
    if (!printArea_ && !sketchPad_) return;
    CApplication* app = CApplication::GetApplication();
    PRINT_RCD rcd = app ? app->GetPrintRecord() : nullptr;
    if (!rcd || !xvt_print_is_valid(rcd)) {
        xvt_dm_post_error("Invalid printer information. Check if the printer driver was installed correctly.");
        return;
    }
    // The window's units take its screen pixels to the printer's.
    AdoptUnits(xPrintWin::PrinterUnits(rcd));
    if (printArea_) {
        // The window has taken the printer's units just above; the area's own are cleared before
        // it prints.
        printArea_->SetUnits(nullptr);
        printArea_->SetTitle(title_);
        // A job that gives out on the way says so rather than pass for printed.
        if (!printArea_->DoPrint(printArea_->GetGlobalFrame()) && printArea_->PrintFailed())
            xvt_dm_post_error("Sorry, printing failed.");
    } else {
        sketchPad_->Invalidate();
    }
}

void xPrintPreviewGraphWin::ShowPrintPreview() {
    if (!printArea_) return;
    printArea_->SetTitle(title_);
    printArea_->ShowPrintPreview();
    // The preview is modal, so this runs after it has closed. The print area is tested again
    // because it may have changed meanwhile. A request is there when File > Print was chosen in
    // the preview.
    if (printArea_ && printArea_->TakePrintRequest()) Print();
}

bool xPrintPreviewGraphWin::HasPrintSelection() const { return printArea_ && printArea_->HasPrintSelection(); }

void xPrintPreviewGraphWin::ClearPrintSelection() {
    if (printArea_) printArea_->ClearPrintSelection();
}

void xPrintPreviewGraphWin::GetBitmapFrame(CRect& frame) const {
    if (printArea_) {
        const CPoint o = printArea_->GetScrollingOrigin();
        // The part of the virtual frame in view.
        const CRect l = printArea_->GetLocalFrame();
        // Taking the scrolling origin off turns what shows into virtual co-ordinates: an area of
        // 400 x 300 with its origin at (0, -50) gives (0, 50, 400, 350).
        frame = CRect(l.left - o.x, l.top - o.y, l.right - o.x, l.bottom - o.y);
    } else if (sketchPad_) {
        frame = sketchPad_->GetLocalFrame();
    } else {
        frame = GetLocalFrame();
    }
}

BOOLEAN xPrintPreviewGraphWin::SaveAsBitmap(const CRect& frame) {
    if (!sketchPad_) return FALSE;
    FILE_SPEC fs{};
    xvt_fsys_get_default_dir(&fs.dir);
    std::snprintf(fs.type, sizeof fs.type, "%s", "bmp");
    // A cancelled dialog ends here without a message; nothing has been created yet that would need
    // releasing.
    if (FileSaveDialog(&fs, "Select BMP file to save the picture.", this) != kFileDialogChosen) return FALSE;
    const std::string path = kst::ResolvePath(MakePath(&fs.dir, fs.name).data());

    // The size is cut to whole pixels. A frame less than a pixel wide or high would give an empty
    // pixmap and is refused.
    const short w = static_cast<short>(frame.Width()), h = static_cast<short>(frame.Height());
    if (w <= 0 || h <= 0) return FALSE;
    WINDOW pmap = xvt_pmap_create(GetXVTWindow(), w, h);
    if (!pmap) return FALSE;

    // The pad draws once more, into a window on the pixmap, moved so that
    // the frame's corner falls on the pixmap's. The frame is in the print
    // area's virtual co-ordinates, while its views stand where its
    // scrolling put them.
    CPoint shift(frame.left, frame.top);
    if (printArea_) {
        const CPoint o = printArea_->GetScrollingOrigin();
        // A frame starting at 50 with a scrolling origin of -50 gives a shift of 0: the scrolling
        // has already moved the pad that far.
        shift = CPoint(frame.left + o.x, frame.top + o.y);
    }
    CSubview* home = sketchPad_->GetEnclosure();
    // Noted before the pad is taken out, since adding it again need not put it back at the bottom,
    // where it has to lie under its sibling views.
    const bool bottom = home && !home->GetSubviews().empty() && home->GetSubviews().front() == sketchPad_;
    auto* temp = new CWindow(nullptr, pmap, 0);
    temp->DoSize(CRect(0, 0, w, h));
    if (home) home->RemoveSubview(sketchPad_);
    temp->AddSubview(sketchPad_);
    sketchPad_->SetOrigin(CPoint(-shift.x, -shift.y));
    {
        pp::FreshDrawClip fresh;
        temp->DoDraw();
    }
    // Applies the opposite of the move above while the pad is still in the temporary window, so it
    // returns home where it stood.
    sketchPad_->SetOrigin(shift);
    temp->RemoveSubview(sketchPad_);
    if (home) {
        home->AddSubview(sketchPad_);
        if (bottom) home->PlaceBottomSubview(sketchPad_);
    }

    XVT_IMAGE img = xvt_image_create(XVT_IMAGE_RGB, w, h, 0);
    bool ok = img != nullptr;
    if (ok) {
        // An RCT lists top, left, bottom, right, so the height comes before the width.
        const RCT r{0, 0, h, w};
        ok = xvt_image_get_from_pmap(img, pmap, &r, &r);
    }
    std::ostringstream bmp;
    // Each step runs only if those before it worked. A failure at any point falls through to one
    // message and to the releases below.
    ok = ok && xvt_image_write_bmp_to_iostr(img, bmp);
    const std::string bytes = bmp.str();
    // A failed write leaves an existing file as it was.
    ok = ok && WriteFileReplacing(path, bytes.data(), bytes.size());
    if (!ok) xvt_dm_post_error("Error in writing BMP file.");
    if (img) xvt_image_destroy(img);
    // The pad has gone home by now, and the window is deleted before the pixmap it draws on.
    delete temp;
    xvt_vobj_destroy(pmap);
    return ok ? TRUE : FALSE;
}

// --- dependents ------------------------------------------------------------------------------

void xPrintPreviewGraphWin::AddDependentWindow(CWindow* w) {
    // Null and windows already listed are ignored, so each one appears once and a single removal
    // is enough.
    if (w && std::find(dependents_.begin(), dependents_.end(), w) == dependents_.end()) dependents_.push_back(w);
}

void xPrintPreviewGraphWin::RemoveDependentWindow(CWindow* w) {
    dependents_.erase(std::remove(dependents_.begin(), dependents_.end(), w), dependents_.end());
}

CWindow* xPrintPreviewGraphWin::FindDependentWindow(long id) const {
    for (CWindow* w : dependents_)
        if (w->GetId() == id) return w;
    return nullptr;
}

void xPrintPreviewGraphWin::DoActivateWindow() {
    xDataWin::DoActivateWindow();
    // Raised after the base class has activated this window, so the dependents end up above it.
    for (CWindow* w : dependents_)
        if (WINDOW x = w->GetXVTWindow()) xvt_vobj_raise(x);
}

BOOLEAN xPrintPreviewGraphWin::Close() {
    if (IsClosed()) return TRUE;
    CloseNotePanel();
    // The list is copied and emptied first: a dependent that calls RemoveDependentWindow while it
    // is being detached then cannot disturb the loop. Windows that are not an xGraphDependent are
    // simply dropped from the list.
    const std::vector<CWindow*> deps = dependents_;
    dependents_.clear();
    for (CWindow* w : deps)
        if (auto* d = dynamic_cast<xGraphDependent*>(w)) d->Detach(this);
    return xDataWin::Close();
}

// --- commands --------------------------------------------------------------------------------

BOOLEAN xPrintPreviewGraphWin::DoCommand(long command, void* data) {
    switch (command) {
    case kGraphCloseCmd:
    case kGraphPrintFileCmd:
        // The document gets this window as the data, in place of what the sender passed.
        return GetDocument() ? GetDocument()->DoCommand(command, this) : FALSE;
    case kGraphRedrawCmd: Invalidate(); return TRUE;
    // Progress counts travel as 32-bit integers, as every sender passes them.
    case kAdvanceProgressCmd: AdvanceProgress(data ? *static_cast<std::int32_t*>(data) : 1); return TRUE;
    case kStartProgressCmd:
        // Without a maximum nothing is started, whereas an advance without data counts as one
        // step.
        if (data) StartProgress(*static_cast<std::int32_t*>(data));
        return TRUE;
    case kSketchDoneCmd:
        if (note_) CloseNotePanel();
        // Reached both when a region has been drawn and when ESC was pressed; EndZoomSelection
        // tells them apart by whether the pad is still enabled.
        EndZoomSelection();
        return TRUE;
    case kGraphEditCmd: return xDataWin::DoCommand(command, this);
    case kEnableRunButtonCmd: {
        // Missing data counts as off. The button is touched only if its state differs, and a
        // window without a run button accepts the command all the same.
        const bool on = data && *static_cast<long*>(data) != 0;
        if (auto* b = dynamic_cast<CButton*>(FindSubview(kRunButtonId)); b && (b->IsEnabled() != 0) != on) {
            b->SetEnabled(on ? TRUE : FALSE, TRUE);
        }
        return TRUE;
    }
    case kGraphCloseWindowCmd: Close(); return TRUE;
    case kRedrawContentCmd:
        // Repaints the innermost view that exists: the pad, else the print area, else the whole
        // window.
        if (sketchPad_) sketchPad_->Invalidate();
        else if (printArea_) printArea_->Invalidate();
        else Invalidate();
        return TRUE;
    case kZoomInCmd: StartZoomSelection(); return TRUE;
    case kRestoreZoomCmd:
        RestoreZoom();
        zoomed_ = 0;
        return TRUE;
    case kGraphStatusTextCmd:
        if (data) SetStatusText(*static_cast<RWCString*>(data));
        return TRUE;
    case kGraphSetCursorCmd:
        if (data) SetCursor(*static_cast<std::int16_t*>(data));
        return TRUE;
    case kGraphRestoreCursorCmd: xvt_win_set_cursor(GetXVTWindow(), savedCursor_); return TRUE;
    case NULLcmd: return TRUE;
    default: return xDataWin::DoCommand(command, data);
    }
}

BOOLEAN xPrintPreviewGraphWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    CMenuBar* bar = GetMenuBar();
    switch (tag) {
    case 32008: Print(); return TRUE;
    case kPrintPreviewTag: ShowPrintPreview(); return TRUE;
    case kSaveBitmapTag: {
        CRect f;
        // Only the part of the print area scrolled into view is saved, not the whole virtual
        // frame.
        GetBitmapFrame(f);
        SaveAsBitmap(f);
        return TRUE;
    }
    case kShowToolbarTag: {
        CMenuItem* item = bar ? bar->FindItem(kShowToolbarTag) : nullptr;
        // The item's tick decides when the item exists; without it the toolbar's size does.
        const bool shown = item ? item->IsChecked() : toolbarSize_ != 0;
        toolbarSize_ = shown ? 0 : kGraphToolbarSize;
        if (bar) {
            bar->CheckItem(kShowToolbarTag, !shown);
            bar->Update();
        }
        // toolbarSize_ must be changed before this, as the layout computes the boxes from it.
        Relayout();
        return TRUE;
    }
    case kBalloonHelpTag: {
        CMenuItem* item = bar ? bar->FindItem(kBalloonHelpTag) : nullptr;
        const bool on = item ? !item->IsChecked() : true;
        // The flag belongs to the xButton class, not to this window, so the change is not limited
        // to this toolbar.
        if (short* flag = xButton::GetBalloonHelpFlag()) *flag = on ? 1 : 0;
        if (bar) {
            bar->CheckItem(kBalloonHelpTag, on);
            bar->Update();
        }
        return TRUE;
    }
    case kUsePaletteTag: {
        // Only the tick is changed here, and only if the item exists; the base class handles the
        // command in any case and finds the tick already turned.
        if (CMenuItem* item = bar ? bar->FindItem(kUsePaletteTag) : nullptr) {
            bar->CheckItem(kUsePaletteTag, !item->IsChecked());
            bar->Update();
        }
        return xDataWin::DoMenuCommand(tag, shift, control);
    }
    case kZoomInTag: StartZoomSelection(); return TRUE;
    case kRestoreZoomTag:
        RestoreZoom();
        zoomed_ = 0;
        return TRUE;
    case 32007:
        if (HasPrintSelection()) {
            // An answer of 0 is the first button, "Yes". Any other leaves the selection alone and
            // ends the command as handled.
            if (xvt_dm_post_ask("Yes", "Cancel", nullptr,
                                "A print page selection has been created before. This operation will clear it. "
                                "Continue anyway?") != 0)
                return TRUE;
            // The selection is cleared after the base class has handled the command, whose result
            // is kept for the caller.
            BOOLEAN r = xDataWin::DoMenuCommand(tag, shift, control);
            ClearPrintSelection();
            return r;
        }
        return xDataWin::DoMenuCommand(tag, shift, control);
    case 32009: return DoCommand(kGraphPrintFileCmd, this);
    default: return xDataWin::DoMenuCommand(tag, shift, control);
    }
}

BOOLEAN xPrintPreviewGraphWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    if (key == 13) {
        // DoCommand has no case of its own for this command, so it goes on to the base class.
        DoCommand(kGraphRunCmd, nullptr);
        return TRUE;
    }
    if (key == 27) {
        // While a selection is running ESC only gives that up: disabling the pad before the done
        // command makes EndZoomSelection skip the zoom. At other times ESC sends the close
        // command, which goes to the document.
        if (sketchPad_ && sketchPad_->IsEnabled()) {
            sketchPad_->Disable();
            DoCommand(kSketchDoneCmd, nullptr);
        } else {
            DoCommand(kGraphCloseCmd, this);
        }
        return TRUE;
    }
    return xDataWin::DoKey(key, shift, control);
}
