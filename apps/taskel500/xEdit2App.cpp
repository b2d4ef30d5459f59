/*
 * Starts the descriptor editor and turns commands into descriptor documents. At start-up the
 * command line paths are gathered into one text; if it holds anything it goes to OpenNamed,
 * otherwise a modal window asks for new or open and its answer is run as a menu tag. DoNew, DoOpen
 * and OpenNamed all get their document from MakeDocument. DoOpen and OpenNamed hand a document
 * that read nothing to DeleteDocument.
 */
#include "apps/taskel500/xEdit2App.h"

#include "apps/taskel500/xEditAboutWin.h"
#include "core/FileHelpers.h"
#include "core/PathHelpers.h"
#include "powerpp/menu.h"
#include "powerpp/window.h"
#include "rw/regexp.h"
#include "sysdesc/window/xSysDescDoc.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_win.h"

#include <new>
#include <string>

namespace {
constexpr long kFontMenuTag = 32050;
constexpr long kHelpMenuTags[] = {32350, 32450};
// The choice window stores 32001 or 32002 as its result and StartUp runs that as a menu tag, so
// these values must stay the same in both places.
constexpr long kNewTag = 32001, kOpenTag = 32002, kCloseTag = 32003;

// Font and Help have nothing to serve in the editor.
void RemoveUnusedMenus(CMenuBar* bar) {
    if (!bar) return;
    // Both SetUpMenus and UpdateMenus come here, so the submenu may already be gone; it is looked
    // up before each removal.
    if (bar->FindSubmenu(kFontMenuTag)) bar->RemoveSubmenu(kFontMenuTag);
    for (long tag : kHelpMenuTags)
        if (bar->FindSubmenu(tag)) bar->RemoveSubmenu(tag);
}
} // namespace

xEdit2App::xEdit2App() = default;
xEdit2App::~xEdit2App() = default;

xSysDescDoc* xEdit2App::MakeDocument() {
    // The nothrow form gives null when memory runs out, which lets the next line report it; a
    // plain new would throw instead.
    auto* doc = new (std::nothrow) xSysDescDoc;
    if (!doc) xvt_dm_post_fatal_exit("XVT-Power++ Error: #%ld, File:%s, Line:%d", 311L, "xEdit2App", __LINE__);
    return doc;
}

BOOLEAN xEdit2App::DoCommand(long command, void* data) { return CApplication::DoCommand(command, data); }

BOOLEAN xEdit2App::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    // UpdateMenus keeps this item enabled, so the user can pick it and get the note. The tag still
    // goes on to the base class afterwards.
    if (tag == kImportTag) xvt_dm_post_note("xEdit2App::DoMenuCommand() Import of old format descriptors not supported.");
    // Close in a window without a descriptor closes the descriptors.
    if (tag == kCloseTag) return DoClose();
    return CApplication::DoMenuCommand(tag, shift, control);
}

void xEdit2App::SetUpMenus(CMenuBar* bar) {
    if (!bar) return;
    RemoveUnusedMenus(bar);
    bar->EnableItem(kOpenTag, true);
    bar->EnableItem(kNewTag, true);
    bar->Update();
}

void xEdit2App::UpdateMenus(CMenuBar* bar) {
    if (!bar) return;
    RemoveUnusedMenus(bar);
    bar->EnableItem(kOpenTag, true);
    bar->EnableItem(kImportNeighbourTag, false);
    bar->EnableItem(kNewTag, true);
    bar->EnableItem(kImportTag, true);
}

BOOLEAN xEdit2App::DoAboutBox() {
    // Only the size counts here, since the window's constructor moves itself to the centre of the
    // screen.
    auto* w = new xEditAboutWin(CRect(0, 0, 200, 150));
    w->DoModal();
    return TRUE;
}

BOOLEAN xEdit2App::DoNew() {
    xSysDescDoc* doc = MakeDocument();
    return doc ? doc->DoNew() : FALSE;
}

BOOLEAN xEdit2App::DoOpen() {
    xSysDescDoc* doc = MakeDocument();
    if (!doc) return FALSE;
    // The same document is used for every attempt, so trying again makes no second one.
    while (!doc->DoOpen()) {
        // Answer 1 is the second button, "Try again"; any other answer goes on to the quitting
        // steps.
        if (xvt_dm_post_ask("Quit", "Try again", nullptr, "You have to select a DSC file at this stage.") == 1) continue;
        // Quit: the document that read nothing goes; every other one is
        // closed through its own save question, and the program ends only
        // when all of them agree.
        DeleteDocument(doc);
        if (DoClose()) Quit();
        return FALSE;
    }
    return TRUE;
}

RWCString xEdit2App::GetCommandLinePaths() {
    RWCString paths;
    for (int i = 0; i < GetCommandLineFileCount(); ++i) {
        FILE_SPEC fs;
        if (!xvt_app_get_file(i, &fs)) continue;
        const std::string dir(fs.dir.path);
        // The blank goes in only before a second or later path, so a skipped file leaves no stray
        // blank: two files give "A.DSC B.DSC".
        if (!paths.isNull()) paths += " ";
        paths += dir.empty() ? RWCString(fs.name) : RWCString(dir + "/" + fs.name);
    }
    GetCommandLineFiles();   // marks them processed
    return paths;
}

void xEdit2App::OpenNamed(const RWCString& text) {
    FILE_SPEC fs{};
    SetFileSpec(&fs, text, "DSC", "");
    // The dot is a wildcard, so "a.DSC" and "aDsc" both pass, while "dsc" alone lacks the
    // character before it and fails.
    if (!RWCRegexp(".[dD][sS][cC]$").matches(text)) {
        xvt_dm_post_error("Wrong file selection! <***.DSC> file has to be selected. Please try again.");
        return;
    }
    const long stat = FileSpecStat(&fs, kStatIsFile);
    if (stat == 0 || stat == -1) return;
    xSysDescDoc* doc = MakeDocument();
    if (!doc) return;
    // Load takes no path, so the document must have its file first.
    doc->SetFileSpec(fs);
    // A descriptor that does not read (the reader has said why) gets no
    // window: saving it would replace the file with what the reader left.
    if (!doc->Load()) {
        DeleteDocument(doc);
        return;
    }
    doc->BuildWindow();
}

void xEdit2App::StartUp() {
    xApplication::StartUp();
    const float bar = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT));
    if (CWindow* task = GetTaskWindow())
        task->Size(CRect(0, 2 * bar, static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH)),
                         static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT))));
    const RWCString name = GetCommandLinePaths();
    if (name.isNull()) {
        std::int32_t choice = 0;
        auto* w = new xEditChoiceWin(CRect(0, 0, 300, 250));
        // Must come before DoModal, because OK writes through this pointer while the window is up.
        w->SetResult(&choice);
        w->DoModal();
        if (!xGridEdWin::GetCancelled()) {
            DoMenuCommand(choice, FALSE, FALSE);
            return;
        }
        if (DoClose()) {
            Quit();
            return;
        }
    }
    OpenNamed(name);
}
