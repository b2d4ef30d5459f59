/*
 * Shows the parameters of the process containers as text items in one shared window, which can
 * print them or save them as text. Containers reach it through gContainerDisplay, registered
 * during static initialisation: the first one created opens the window with its header, and
 * showing a container builds its section. The items of a section share an id, by which
 * ParNextLinePosition removes the old ones before new ones are placed. The print view scrolls by
 * moving its contents view, and its scroll range has to be updated whenever items change.
 */
#include "shell/xParDisplayWin.h"

#include "powerpp/application.h"
#include "powerpp/menu.h"
#include "shell/xPrsCont.h"
#include "ui/FileDialog.h"
#include "xvt/xvt_dm.h"
#include "rw/filepath.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_print.h"
#include "core/xDoc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The open display, or null. CreateParDisplayWin sets it, and both Close and the destructor clear
// it, so that GetParDisplayWin does not hand out a window that is going away.
xParDisplayWin* gDisplay = nullptr;

const CRect kDisplayFrame(1, 25, 651, 450);
constexpr float kScrollBarWidth = 16;

CText* makeItem(CSubview* view, const CPoint& pos, const RWCString& text, COLOR color, long id, unsigned style) {
    if (!view) return nullptr;
    auto* t = new CText(view, CRect(pos.x, pos.y, pos.x, pos.y), text);
    CEnvironment env;
    env.SetForegroundColor(color);
    env.SetBackgroundColor(COLOR_WHITE);
    env.SetFont(CFont("helvetica", style, kParFontSize));
    t->SetEnvironment(env, FALSE);
    // The item starts with an empty frame at pos and takes its size from the text, so the font has
    // to be set before this call.
    t->FitToText();
    t->SetId(id);
    return t;
}

} // namespace

// --- the print view ----------------------------------------------------------

xParPrintView::xParPrintView(CSubview* enclosure, const CRect& frame) : CSubview(enclosure, frame) {
    CRect local = GetLocalFrame();
    contents_ = new xParContents(this, CRect(0, 0, local.Width() - kScrollBarWidth, local.Height()), 0, 0);
    bar_ = new NScrollBar(this, CRect(local.Width() - kScrollBarWidth, 0, local.Width(), local.Height()),
                          NScrollBar::Vertical, this);
    // There is nothing to scroll until items are added; UpdateScrollRange sets the real range
    // then.
    bar_->SetRange(0, 0);
    bar_->SetIncrements(static_cast<int>(kParLineStep), static_cast<int>(local.Height() / 2));
}

void xParPrintView::SetScrollOrigin(const CPoint& origin) {
    origin_ = origin;
    CRect f = contents_->GetFrame();
    // Scrolling shifts the contents frame by the negative origin and keeps its size: with an
    // origin of 40, a view 400 high runs from -40 to 360. The origin is not limited here; VScroll
    // does that before calling.
    contents_->Size(CRect(-origin.x, -origin.y, -origin.x + f.Width(), -origin.y + f.Height()));
    // The bar is set only when it differs, so a scroll that began at the bar does not set it a
    // second time.
    if (bar_->GetPosition() != static_cast<int>(origin.y)) bar_->SetPosition(static_cast<int>(origin.y));
    Invalidate();
}

void xParPrintView::UpdateScrollRange() {
    float bottom = 0;
    for (CView* v : contents_->GetSubviews()) bottom = std::max(bottom, v->GetFrame().bottom);
    float height = GetLocalFrame().Height();
    // The range is the part that does not fit: items ending at 900 in a view 400 high give 500
    // plus the section gap, and items that fit give 0.
    int range = std::max(0, static_cast<int>(bottom + kParSectionGap - height));
    // The contents view is as tall as what it holds, so nothing is cut off.
    CRect f = contents_->GetFrame();
    float needed = std::max(height, bottom + kParSectionGap);
    // The top edge is kept, so growing the contents does not disturb the present scroll position.
    if (f.Height() != needed) contents_->Size(CRect(f.left, f.top, f.right, f.top + needed));
    // Printing cuts the whole of it into pages.
    const CRect v = contents_->GetVirtualFrame();
    if (v.Width() != f.Width() + 25 || v.Height() != needed + 25) contents_->SetVirtualFrame(f.Width(), needed);
    bar_->SetRange(0, range);
}

void xParPrintView::VScroll(int event, int position) {
    int y = static_cast<int>(origin_.y);
    switch (event) {
    case SC_LINE_UP: y -= bar_->GetLineIncrement(); break;
    case SC_LINE_DOWN: y += bar_->GetLineIncrement(); break;
    case SC_PAGE_UP: y -= bar_->GetPageIncrement(); break;
    case SC_PAGE_DOWN: y += bar_->GetPageIncrement(); break;
    case SC_THUMB:
    // The thumb events carry an absolute position, while the line and page events move relative to
    // the current origin.
    case SC_THUMBTRACK: y = position; break;
    default: return;
    }
    // Keeps the origin within the bar's range, so a line up at the top stays at 0 and a page down
    // near the end stops at the last position.
    y = std::clamp(y, bar_->GetMin(), bar_->GetMax());
    SetScrollOrigin(CPoint(origin_.x, static_cast<float>(y)));
}

void xParPrintView::Size(const CRect& frame) {
    CSubview::Size(frame);
    CRect local = GetLocalFrame();
    CRect f = contents_->GetFrame();
    // Only the width follows the new size here. UpdateScrollRange below corrects the height, which
    // depends on the items as well as on the window.
    contents_->Size(CRect(f.left, f.top, f.left + local.Width() - kScrollBarWidth, f.bottom));
    bar_->Size(CRect(local.Width() - kScrollBarWidth, 0, local.Width(), local.Height()));
    UpdateScrollRange();
}

bool xParPrintView::DoPrint() {
    // The application's record (the one Page Setup edits), made when the
    // application has none yet.
    CApplication* app = CApplication::GetApplication();
    if (app && !app->GetPrintRecord()) app->SetPrintRecord(xvt_print_create(nullptr));
    PRINT_RCD rcd = app ? app->GetPrintRecord() : nullptr;
    // Without a usable print record nothing is printed, and the false result makes Print post its
    // error.
    if (!rcd || !xvt_print_is_valid(rcd)) return false;
    if (!printFile_.empty()) xvt_print_set_output_file(rcd, printFile_.c_str());
    // Brings the height and the virtual frame of the contents up to date first, so that the pages
    // cover all items.
    UpdateScrollRange();
    contents_->SetTitle(GetTitle());
    // New units for the window: its screen pixels onto the printer's.
    if (CWindow* w = GetWindow()) w->AdoptUnits(xPrintWin::PrinterUnits(rcd));
    return contents_->DoPrint(contents_->GetFrame()) != FALSE;
}

void xParContents::Draw(const CRect& clip) {
    (void)clip;
    CDrawingContext dc(this);
    // The window's constructor gives this view a solid white brush and a white pen, so the
    // rectangle paints the white page behind the items.
    dc.DrawRect(GetLocalFrame());
}

// --- the window ---------------------------------------------------------------

xParDisplayWin::xParDisplayWin(CDocument* doc)
    : xDataWin(doc, kDisplayFrame, "Parameters Display", WSF_ICONIZABLE | WSF_MAXIMIZABLE, W_DOC, 9001,
               reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW))) {
    if (CMenuBar* bar = GetMenuBar()) {
        for (long tag : {32025L, 32050L, 32350L}) bar->RemoveSubmenu(tag);
        // DoMenuCommand handles these tags itself: saving as text, a command passed on to the
        // application, and printing. Each is enabled only where the menu bar has it.
        for (long tag : {32005L, 32007L, 32008L})
            if (bar->HasItem(tag)) bar->EnableItem(tag, true);
        bar->Update();
    }
    CEnvironment env = *GetEnvironment();
    env.SetForegroundColor(COLOR_BLACK);
    env.SetBackgroundColor(COLOR_LTGRAY);
    SetEnvironment(env, FALSE);

    view_ = new xParPrintView(this, GetLocalFrame());
    // The view sticks to all edges, so resizing the window reaches xParPrintView::Size, which lays
    // out the contents and the bar again.
    view_->SetGlue(ALLSTICKY);
    CEnvironment viewEnv;
    viewEnv.SetPenPattern(PAT_HOLLOW);
    viewEnv.SetBrushPattern(PAT_HOLLOW);
    viewEnv.SetBackgroundColor(COLOR_WHITE);
    viewEnv.SetForegroundColor(COLOR_BLACK);
    view_->SetEnvironment(viewEnv, FALSE);
    // The contents view starts from the same settings but is filled, whereas the print view around
    // it stays hollow.
    CEnvironment contentsEnv = viewEnv;
    contentsEnv.SetBrushColor(COLOR_WHITE);
    contentsEnv.SetBrushPattern(PAT_SOLID);
    contentsEnv.SetPenColor(COLOR_WHITE);
    contentsEnv.SetPenPattern(PAT_SOLID);
    view_->GetContents()->SetEnvironment(contentsEnv, FALSE);
    view_->SetTitle("Parameters");
}

xParDisplayWin::~xParDisplayWin() {
    // Covers a window that is destroyed without going through Close.
    if (gDisplay == this) gDisplay = nullptr;
}

BOOLEAN xParDisplayWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    switch (tag) {
    case 32005: SaveAsText(); return TRUE;
    case 32007:
        if (CApplication* app = CApplication::GetApplication()) return app->DoMenuCommand(tag, shift, control);
        // Without an application the command does nothing but still counts as handled.
        return TRUE;
    case 32008: Print(); return TRUE;
    case 32009: Close(); return TRUE;
    default: return xDataWin::DoMenuCommand(tag, shift, control);
    }
}

BOOLEAN xParDisplayWin::Close() {
    if (gDisplay == this) gDisplay = nullptr;
    return xDataWin::Close();
}

void xParDisplayWin::Print() {
    CPoint origin = view_->GetScrollOrigin();
    // DoPrint passes the frame of the contents view, which scrolling moves upwards. Printing
    // therefore starts from origin 0, and the user's position is restored afterwards whether or
    // not printing worked.
    view_->SetScrollOrigin(CPoint(0, 0));
    if (!view_->DoPrint()) xvt_dm_post_error("Sorry, printing failed.");
    view_->SetScrollOrigin(origin);
}

void xParDisplayWin::SaveAsText() {
    FILE_SPEC fs{};
    xvt_fsys_get_default_dir(&fs.dir);
    std::snprintf(fs.name, sizeof fs.name, "%s", "par.txt");
    std::snprintf(fs.type, sizeof fs.type, "%s", "TEXT");
    // Any result other than a chosen file ends the command without a message.
    if (FileSaveDialog(&fs, "Select file to save parameters in ASCII", this) != kFileDialogChosen) return;
    char dir[513];
    if (!xvt_fsys_convert_dir_to_str(&fs.dir, dir, sizeof dir)) dir[0] = '\0';
    RWCString path = RWCString(dir) + "\\" + fs.name;
    // Cleared so that an error left by an earlier call is not reported for this write; if the
    // write fails without setting errno, the general text is used.
    errno = 0;
    if (!WriteText(path)) xvt_dm_post_error("%s: %s", path.data(), errno ? std::strerror(errno) : "write failed");
}

bool xParDisplayWin::WriteText(const RWCString& path) const {
    std::string out;
    float last = 0;
    for (CView* v : view_->GetContents()->GetSubviews()) {
        if (auto* t = dynamic_cast<CText*>(v)) {
            float top = v->GetFrame().top;
            // Line breaks come from the positions of the items: one lying lower than the last adds
            // a newline for each whole line step between them, so a label and its value with the
            // same top share a line.
            if (top > last) {
                int n = static_cast<int>((top - last) / kParLineStep);
                out.append(static_cast<std::size_t>(n), '\n');
                last = static_cast<float>(static_cast<int>(top));
            }
            std::string cell = t->GetText().data();
            // Pads the cell so that the value beside a label starts in column 36: "Version:" with
            // its 8 characters gets 27 spaces. Longer text is kept whole.
            if (cell.size() < 35) cell.resize(35, ' ');
            out += cell;
        } else if (auto* list = dynamic_cast<NTextEdit*>(v)) {
            out += '\n';
            RWCString text = list->GetText();
            std::size_t start = 0;
            const std::string s = text.data();
            while (start < s.size()) {
                std::size_t end = s.find('\n', start);
                // The last line may lack a newline, so its end is the end of the text. "a\nb"
                // gives two lines, each indented by three spaces and ended by a newline.
                if (end == std::string::npos) end = s.size();
                out += "   " + s.substr(start, end - start) + "\n";
                start = end + 1;
            }
        }
    }
    return WriteFileReplacing(kst::ResolvePath(path.data()), out.data(), out.size());
}

xParDisplayWin* GetParDisplayWin() { return gDisplay; }

xParDisplayWin* CreateParDisplayWin() {
    if (gDisplay) return gDisplay;
    CApplication* app = CApplication::GetApplication();
    // The window needs the task document as its owner; before that exists callers get null and
    // show nothing.
    if (!app || !app->GetTaskDocument()) return nullptr;
    gDisplay = new xParDisplayWin(app->GetTaskDocument());
    return gDisplay;
}

// --- drawing operations ---------------------------------------------------------

CPoint ParDisplayLabel(CSubview* view, const CPoint& pos, const RWCString& text, COLOR color, long id) {
    if (!makeItem(view, pos, text, color, id, 0x11)) return pos;
    // This is the offset to the next row, not a position; callers add it to their own.
    return CPoint(0, kParLineStep);
}

void ParDisplayText(CSubview* view, const CPoint& pos, const RWCString& text, COLOR color, long id) {
    CText* t = makeItem(view, pos, text, color, id, 0);
    if (!t) return;
    CRect f = t->GetFrame();
    // FitToText has set the width; only the height is replaced, by the font's line height plus 5.
    t->Size(CRect(f.left, f.top, f.right, f.top + static_cast<float>(t->GetEnvironment()->GetFont().GetLineHeight()) + 5));
}

CPoint ParNextLinePosition(CSubview* view, long id) {
    if (!view) return CPoint(kParSectionGap, 0);
    float left = std::numeric_limits<float>::max(), top = std::numeric_limits<float>::max();
    bool found = false;
    // A copy of the list, because deleting a view inside the loop removes it from its enclosure.
    std::vector<CView*> items = view->GetSubviews();
    for (CView* v : items) {
        if (v->GetId() != id) continue;
        left = std::min(left, v->GetFrame().left);
        top = std::min(top, v->GetFrame().top);
        found = true;
        delete v;
    }
    // The top left corner of the removed items, so a section shown again starts where it stood:
    // items at (10, 40), (200, 40) and (10, 60) give (10, 40). A new section goes below the lowest
    // item instead.
    if (found) return CPoint(left, top);
    float bottom = 0;
    for (CView* v : view->GetSubviews()) bottom = std::max(bottom, v->GetFrame().bottom);
    return CPoint(kParSectionGap, bottom + kParSectionGap);
}

void ParShowHeader(CSubview* view) {
    CPoint pos = ParNextLinePosition(view, 0);
    char version[32];
    std::snprintf(version, sizeof version, "%5.2f", kProgramVersion);
    const RWCString rows[3][2] = {{"Project Name:", GetParFileName()},
                                  {"Descriptor Name:", GetDescriptorFileName()},
                                  {"Version:", version}};
    for (const auto& row : rows) {
        ParDisplayLabel(view, pos, row[0], kParLabelColor, 0);
        CPoint value = pos + ParColumnOffset(1);
        // Only the value's offset moves the position on, since label and value stand on the same
        // row.
        pos = pos + ParDisplayLabel(view, value, row[1], kParValueColor, 0);
    }
    if (auto* pv = dynamic_cast<xParPrintView*>(view->GetEnclosure())) pv->UpdateScrollRange();
    view->Invalidate();
}

// --- the containers' sections ------------------------------------------------------

void ParShowSection(CSubview* view, long id, const std::vector<xParameterRow>& rows) {
    if (!view) return;
    // This also deletes the rows shown earlier under the id, so it has to come before the first
    // new label.
    CPoint pos = ParNextLinePosition(view, id);
    for (const xParameterRow& row : rows) {
        if (row.heading) {
            // A heading takes a row to itself, with no value beside it.
            pos = pos + ParDisplayLabel(view, pos, row.label, kParLabelColor, id);
            continue;
        }
        ParDisplayLabel(view, pos, row.label, kParLabelColor, id);
        pos = pos + ParDisplayLabel(view, pos + ParColumnOffset(1), row.value, kParValueColor, id);
    }
    if (auto* pv = dynamic_cast<xParPrintView*>(view->GetEnclosure())) pv->UpdateScrollRange();
    view->Invalidate();
}

void ParShowParameters(CSubview* view, const xPrsCont& container) {
    std::vector<xParameterRow> rows = container.GetParameterRows();
    // A container without rows has no section to build, so the header is refreshed instead.
    if (rows.empty()) ParShowHeader(view);
    else ParShowSection(view, xPrsCont::GetProcessId(container.GetFlags()), rows);
}

namespace {
// The display shows what the containers give it.
class ContainerDisplay : public xPrsCont::Display {
public:
    void ContainerCreated(xPrsCont&) override {
        if (GetParDisplayWin()) return;
        if (xParDisplayWin* display = CreateParDisplayWin()) ParShowHeader(display->GetView());
    }
    void Show(xPrsCont& container) override {
        // Showing does not open the window: once the user has closed it, nothing appears until
        // another container is created.
        if (xParDisplayWin* display = GetParDisplayWin()) ParShowParameters(display->GetView(), container);
    }
};
ContainerDisplay gContainerDisplay;
// The initialiser is run for its effect, registering the display before main begins. It must
// follow gContainerDisplay, whose address it hands over.
const bool kContainerDisplayInstalled = (xPrsCont::SetDisplay(&gContainerDisplay), true);
} // namespace
