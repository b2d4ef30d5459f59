/*
 * Builds both panels completely in their constructors, at fixed pixel positions, with small
 * helpers that join a control to its command number or a text to its font and colours. From then
 * on a push leaves as a command; only Browse is caught here, and other commands go on to the base
 * class. The start-up panel's content is settled once, from the logo file and the settings as they
 * are at construction. The logo, the user button and the recent list can therefore be absent, and
 * their getters then return null.
 */
#include "shell/project/xStartupView.h"

#include "rw/collstr.h"
#include "rw/filepath.h"
#include "shell/project/xProjectSelectionWin.h"
#include "core/xIniSettings.h"
#include "shell/xParDisplayWin.h"
#include "core/FileHelpers.h"
#include "ui/xBitmapView.h"
#include "ui/xFileField.h"
#include "xvt/xvt_fsys.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

// The start-up panel's loop runs to a literal 3, so a change in the number of lines must be made
// there too.
const char* const kCredits[3] = {
    "Kestrane - processing and interpretation of airborne EM surveys",
    "Kestrane project, 2026",
    "Built on the Kestrane windowing, numeric and collection layers",
};

// The parent panel owns the button. Callers may drop the returned pointer, as for OK and Cancel,
// or keep it without deleting it.
NButton* pushButton(CSubview* parent, const CRect& frame, const char* title, long command) {
    auto* b = new NButton(parent, frame, title);
    b->SetCommand(command);
    return b;
}

CText* text(CSubview* parent, const CRect& frame, const RWCString& s, const CFont& font, int placement = PLACE_LEFT) {
    auto* t = new CText(parent, frame, s);
    CEnvironment env;
    env.SetFont(font);
    env.SetForegroundColor(COLOR_BLACK);
    env.SetBackgroundColor(COLOR_LTGRAY);
    t->SetEnvironment(env, FALSE);
    t->SetPlacement(placement);
    return t;
}

// The logo lies in the program's start-up folder.
std::string logoPath() { return kst::ResolvePath(xvt::fsys::StartupDir() + "/" + kLogoFile); }

// A missing file and a directory of that name both count as no logo, so no image load is tried for
// them.
bool logoExists() {
    struct stat st {};
    return ::stat(logoPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A group box: a frame with its caption on the top edge.
void groupBox(CSubview* parent, const CRect& frame, const char* caption) {
    auto* box = new CRectangle(parent, frame);
    CEnvironment env;
    env.SetPenColor(COLOR_GRAY);
    env.SetBrushPattern(PAT_HOLLOW);
    box->SetEnvironment(env, FALSE);
    // The caption starts 8 pixels inside the left edge and 8 above the top one: a frame at (29,
    // 29) puts it at (37, 21), so the text straddles the line.
    auto* t = new CText(parent, CPoint(frame.left + 8, frame.top - 8), caption);
    CEnvironment tenv;
    tenv.SetForegroundColor(COLOR_BLACK);
    tenv.SetBackgroundColor(COLOR_LTGRAY);
    t->SetEnvironment(tenv, FALSE);
    // The opaque background hides the piece of frame line behind the caption, which would
    // otherwise run through the letters.
    t->SetOpaque(TRUE);
    t->FitToText();
}

} // namespace

RWCString StartupVersionText() {
    char version[32];
    // The width of 5 pads short numbers on the left: 3.3 becomes " 3.30", which gives two spaces
    // after "Version".
    std::snprintf(version, sizeof version, "%5.2f", kProgramVersion);
    return RWCString("Kestrane, Version ") + version;
}

const char* const* StartupCredits() { return kCredits; }

xStartupView::xStartupView(CSubview* window, const CRect& frame) : CSubview(window, frame) {
    if (logoExists()) {
        CImage bitmap(logoPath().c_str());
        // A file can exist and still not load as an image; logo_ then stays null and the "No Logo"
        // text below appears.
        if (bitmap.IsValid()) {
            CImage scaled = bitmap.Scaled(250, 150);
            // The still picture is scaled to fill its 250 by 150 frame, while the animated view
            // starts at the same corner with the bitmap's unscaled size.
            new CPictureView(this, CRect(50, 65, 300, 215), scaled);
            auto* logo = new xLogoView(this, CRect(50, 65, 50 + bitmap.GetWidth(), 65 + bitmap.GetHeight()));
            logo->SetStartPoint(CPoint(180, 15));
            logo->SetMiddlePoint(CPoint(170, 130));
            logo->SetEndPoint(CPoint(50, 25));
            logo->SetFirst(1);
            logo->SetLast(10);
            logo->StartTimer(100);
            logo_ = logo;
        }
    }
    if (!logo_) new CText(this, CPoint(70, 75), "No Logo");

    new_ = pushButton(this, CRect(310, 65, 430, 95), "New Project...", kNewProjectCmd);
    old_ = pushButton(this, CRect(310, 95, 430, 125), "Old Project...", kOldProjectCmd);
    help_ = pushButton(this, CRect(310, 125, 430, 155), "Help", kHelpCmd);
    xIniSettings* settings = GetSettings();
    // The positions are fixed, so without a user command the space from 155 to 185 stays empty and
    // Quit does not move up.
    if (settings && settings->GetUserCommand())
        user_ = pushButton(this, CRect(310, 155, 430, 185), settings->GetUserCommand()->title.data(), kUserCommandCmd);
    quit_ = pushButton(this, CRect(310, 185, 430, 215), "Quit", kQuitSelectionCmd);

    if (settings) {
        recent_ = new NListButton(this, CRect(50, 225, 430, 415));
        std::vector<RWCString> items;
        RWOrdered& projects = settings->GetRecentProjects();
        // Entries of another type are skipped, so a position in the drop-down equals the position
        // in the settings only when nothing was skipped.
        for (std::size_t i = 0; i < projects.entries(); ++i)
            if (auto* s = dynamic_cast<RWCollectableString*>(projects[i])) items.push_back(*s);
        recent_->IListButton(items, 0);
        recent_->SetCommand(kRecentProjectCmd);
    }

    version_ = text(this, CRect(160, 5, 505, 35), StartupVersionText(), CFont("times", 17, 18));
    version_->FitToText();
    rule_ = new CLine(this, CPoint(20, 265), CPoint(505, 265));
    // Each line is 12 pixels high: the first covers 270 to 282, the third 294 to 306, all below
    // the rule at 265.
    for (int i = 0; i < 3; ++i)
        text(this, CRect(20, 270 + 12.0f * i, 505, 282 + 12.0f * i), kCredits[i], CFont("courier", 0, 8), PLACE_CENTER);
}

xStartupView::~xStartupView() {
    // The rule goes first; the other views go with the panel.
    delete rule_;
}

xNewProjectView::xNewProjectView(CSubview* window, const CRect& frame) : CSubview(window, frame) {
    groupBox(this, CRect(29, 29, 443, 152), "New Parameter File Selection <*.par>");
    newPar_ = new xFileField(this, CPoint(38, 60), "Enter New Parameter File Name", "par", "NewProj");
    // Only this field is put in save mode, since it names a file to be created; the other two keep
    // the field's default.
    newPar_->SetSaveMode(1);
    text(this, CRect(38, 98, 400, 113), "Enter PAR file to copy content from", CFont("times", 2, 10));
    copyPar_ = new xFileField(this, CPoint(38, 120), "Select PAR file to extract content from", "par", "");
    groupBox(this, CRect(29, 162, 443, 282), "Descriptor File Selection <*.dsc>");
    descriptor_ = new xFileField(this, CPoint(38, 195), "Descriptor File Selection", "dsc", "");
    pushButton(this, CRect(38, 233, 380, 263), "Create New Descriptor File...", kCreateDescriptorCmd);
    pushButton(this, CRect(455, 100, 526, 130), "OK", kNewProjectOkCmd);
    pushButton(this, CRect(455, 150, 526, 180), "Cancel", kNewProjectCancelCmd);
}

BOOLEAN xNewProjectView::DoCommand(long command, void* data) {
    if (command == kBrowseCmd) {
        // The sender must pass its pointer as a CBoss*, because a void* can only be cast back to
        // the type it came from. The dynamic_cast then rejects senders that are not file fields,
        // and the command still counts as handled.
        auto* field = data ? dynamic_cast<xFileField*>(static_cast<CBoss*>(data)) : nullptr;
        if (field) {
            // The next Browse of every field starts where this one ended.
            const DIRECTORY dir = field->GetSpec().dir;
            for (xFileField* f : {newPar_, descriptor_, copyPar_}) f->SetDirectory(dir);
        }
        return TRUE;
    }
    return CSubview::DoCommand(command, data);
}
