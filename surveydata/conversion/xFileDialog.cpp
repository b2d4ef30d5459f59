/*
 * Moves bare file names between two vectors, availableNames_ and chosenNames_, and keeps the
 * caller's list of full paths in step with the chosen side. SelectFiles seeds the chosen names,
 * reads the process's current folder and then waits in DoModal, while clicks and keys arrive in
 * DoCommand, which hands them to the private methods. A change of folder, drive or pattern reads
 * the disk again through ListNames. Selections come back from the list boxes as indexes, so a box
 * must be refilled whenever its vector changes. The file type and the two lists at file scope are
 * shared with the static getters.
 */
#include "surveydata/conversion/xFileDialog.h"

#include "core/PathHelpers.h"
#include "core/xReport.h"
#include "powerpp/application.h"
#include "powerpp/draw.h"
#include "powerpp/window.h"
#include "shell/project/xObject.h"
#include "ui/xButton.h"
#include "xvt/xvt_fdlg.h"
#include "xvt/xvt_fsys.h"

#include <algorithm>
#include <memory>
#include <strings.h>

namespace {
// Built on first use by the accessors below and dropped by ReleaseLists. gFileType is a plain
// index that ReleaseLists leaves alone, so the user's choice survives when the lists are rebuilt.
std::unique_ptr<std::vector<RWCString>> gFileTypes;
std::unique_ptr<std::vector<RWCString>> gPatterns;
std::int32_t gFileType = 0;

std::vector<RWCString>& FileTypes() {
    if (!gFileTypes) gFileTypes = std::make_unique<std::vector<RWCString>>(std::vector<RWCString>{"ASCII", "BINARY"});
    return *gFileTypes;
}

// The reference is to the shared list itself, which Browse extends with new patterns. It dangles
// after ReleaseLists, and the next call starts again from these five entries.
std::vector<RWCString>& Patterns() {
    if (!gPatterns)
        gPatterns = std::make_unique<std::vector<RWCString>>(
            std::vector<RWCString>{"*.xyz", "*.asc", "*.txt", "*.doc", "*.*"});
    return *gPatterns;
}

CDocument* TaskDocument() {
    CApplication* app = CApplication::GetApplication();
    return app ? app->GetTaskDocument() : nullptr;
}

WINDOW TaskWindow() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder a path names its parent: the text before its last separator,
// the root for a folder just below it, empty for the root itself.
RWCString ParentOf(const RWCString& path) {
    // Trailing separators go first, so "/a/b/" and "/a/b" have the same parent. The length test
    // keeps a lone "/" from being stripped to nothing.
    RWCString p = path;
    while (p.length() > 1 && IsSeparator(p[p.length() - 1])) p = p(0, p.length() - 1);
    if (p.length() <= 1) return "";
    RWCString parent = GetFileDirectory(p);
    // "/data" has no text before its only separator, so the root "/" is returned instead of an
    // empty string, which callers would read as "no parent".
    if (parent.length() == 0 && IsSeparator(p[0])) return p(0, 1);
    // "C:" above "C:\data" is the drive's root.
    if (parent.length() == 2 && parent[1] == ':') return parent + "\\";
    return parent;
}

bool IsRoot(const RWCString& path) { return ParentOf(path).length() == 0; }

// The path of the directory record; empty when it has none.
RWCString PathOf(const DIRECTORY& dir) {
    // An empty result is the failure signal: BuildDirectoryList reports it and keeps the folder it
    // already had.
    char buffer[1025] = {};
    if (!xvt_fsys_convert_dir_to_str(&dir, buffer, sizeof buffer)) return "";
    return buffer;
}

CEnvironment WindowEnvironment() {
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetBrushColor(COLOR_LTGRAY);
    env.SetForegroundColor(COLOR_BLACK);
    env.SetPenColor(COLOR_BLACK);
    env.SetFont(CFont("courier", 0, 10));
    return env;
}

CText* Label(CSubview* parent, const CRect& frame, const char* text, COLOR color = COLOR_BLACK) {
    auto* t = new CText(parent, frame, text);
    CEnvironment env = WindowEnvironment();
    env.SetForegroundColor(color);
    t->SetEnvironment(env, FALSE);
    return t;
}
} // namespace

// The window belongs to the task document: closing it must not close the
// process it chooses files for.
xFileDialog::xFileDialog(xObject*)
    : xDataWin(TaskDocument(), CRect(0, 0, 576, 396), "ASCII File Conversion", 2048, W_MODAL, 9001, TaskWindow()) {
    // Centres the 576 by 396 window by subtracting half its size, 288 and 198, from the middle of
    // the screen: a width of 1920 gives x = 960 - 288 = 672. On a small screen the result could go
    // negative, so it is held at 1 or more.
    long x = std::max(1L, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH) / 2 - 288);
    long y = std::max(1L, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT) / 2 - 198);
    Size(CRect(float(x), float(y), float(x + 576), float(y + 396)));
    SetEnvironment(WindowEnvironment(), FALSE);
    FileTypes();
    Patterns();

    auto* band = new CRectangle(this, CRect(78, 4, 458, 29));
    band->SetEnvironment(WindowEnvironment(), FALSE);
    Label(band, CRect(8, 3, 372, 22), "Select ASCII files to convert to Binary");
    availableLabel_ = Label(this, CRect(5, 36, 176, 54), "", COLOR_BLUE);
    availableLabel_->SetText("Available " + GetFileTypeName() + " files");
    available_ = new NListBox(this, CRect(28, 56, 168, 236), CTL_FLAG_MULTIPLE);
    available_->SetCommand(kAvailableSelectCmd);
    available_->SetDoubleCommand(kAvailableDoubleCmd);
    Label(this, CRect(28, 223, 168, 246), "Select file by");
    patterns_ = new NListButton(this, CRect(28, 242, 168, 365));
    patterns_->SetCommand(kPatternCmd);
    Label(this, CRect(314, 36, 454, 54), "Files to convert ");
    chosen_ = new NListBox(this, CRect(314, 56, 454, 236), CTL_FLAG_MULTIPLE);
    chosen_->SetCommand(kChosenSelectCmd);
    chosen_->SetDoubleCommand(kChosenDoubleCmd);
    Label(this, CRect(314, 223, 454, 246), "File type");
    fileTypes_ = new NListButton(this, CRect(314, 242, 454, 365));
    // Starts on the type chosen in an earlier window, since gFileType is not reset between
    // windows.
    fileTypes_->IListButton(FileTypes(), gFileType);
    fileTypes_->SetCommand(kFileTypeCmd);

    struct B {
        CRect frame;
        const char* title;
        const char* prompt;
        long command;
    } buttons[] = {{CRect(175, 90, 306, 113), "   <- Remove <-", "Exclude file from convertion", kRemoveCmd},
                   {CRect(175, 113, 306, 136), "   <-RemoveAll<-", "Exclude all files from convertion", kRemoveAllCmd},
                   {CRect(175, 139, 306, 162), "   ->   Add   ->", "Add file to convert", kAddCmd},
                   {CRect(175, 162, 306, 185), "   ->  AddAll ->", "Add all files to convert", kAddAllCmd},
                   {CRect(175, 188, 306, 211), "      Browse   ", "View directories and their content", kBrowseCmd},
                   {CRect(484, 102, 554, 137), "Convert", "Start convertion (RETURN)", kConvertCmd},
                   {CRect(484, 143, 554, 168), "Cancel", "Cancel convertion (ESC)", kCancelCmd}};
    for (const B& b : buttons) {
        auto* button = new xButton(this, b.frame);
        button->SetCommand(b.command);
        button->BuildTitleView(b.title);
        button->GetState()->SetDescription(b.prompt);
        buttons_.push_back(button);
    }
    // Has to follow the loop above: EnableButton finds its button through buttons_ and does
    // nothing when the command is not there yet.
    EnableButton(kConvertCmd, false);
    EnableButton(kRemoveCmd, false);
    EnableButton(kRemoveAllCmd, false);

    Label(this, CRect(15, 283, 292, 310), "Current Directory");
    directories_ = new NListButton(this, CRect(15, 312, 292, 386));
    directories_->SetCommand(kDirectoryCmd);
    Label(this, CRect(297, 283, 561, 310), "Current Drive");
    drives_ = new NListButton(this, CRect(297, 312, 561, 386));
    drives_->SetCommand(kDriveCmd);
    // Entry 1 is "*.asc", the same as the initial currentPattern_. The two must agree, or the
    // button would show a pattern other than the one used for listing.
    patterns_->IListButton(Patterns(), 1);
}

xFileDialog::~xFileDialog() { ReleaseLists(); }

std::int32_t xFileDialog::GetFileType() { return gFileType; }

// An index outside the list falls back to entry 0, "ASCII". It can be called after ReleaseLists
// too, because FileTypes() builds the list again.
RWCString xFileDialog::GetFileTypeName() {
    const auto& types = FileTypes();
    return gFileType >= 0 && gFileType < static_cast<std::int32_t>(types.size()) ? types[gFileType] : types[0];
}

// Also run by the destructor. Patterns added by Browse are lost here, and references obtained from
// GetPatterns before the call must not be used afterwards.
void xFileDialog::ReleaseLists() {
    gFileTypes.reset();
    gPatterns.reset();
}

const std::vector<RWCString>& xFileDialog::GetPatterns() { return Patterns(); }

xButton* xFileDialog::GetButton(long command) const {
    for (xButton* b : buttons_)
        if (b->GetCommand() == command) return b;
    return nullptr;
}

// A command without a button is ignored, so callers need not check for one.
void xFileDialog::EnableButton(long command, bool on) {
    if (xButton* b = GetButton(command)) {
        if (on)
            b->Enable();
        else
            b->Disable();
    }
}

// This method reads no folder itself; the new pattern takes effect at the next listing. Calling it
// before SelectFiles makes the first listing use it.
void xFileDialog::SetFilter(const RWCString& pattern) {
    currentPattern_ = pattern;
    const auto& list = Patterns();
    auto it = std::find(list.begin(), list.end(), pattern);
    patterns_->SelectItem(it == list.end() ? 0 : static_cast<int>(it - list.begin()));
}

// --- listing -----------------------------------------------------------------------

void xFileDialog::ListNames(std::vector<RWCString>& target, bool directories) {
    // No folder is passed: the names come from the process's current directory, so
    // xvt_fsys_set_dir must have run before a new folder can be listed. The pattern applies to
    // files and not to sub-folders.
    const std::vector<std::string> names =
        xvt_fsys_list_files(nullptr, directories ? nullptr : currentPattern_.data(), directories ? TRUE : FALSE);
    for (const std::string& n : names) {
        RWCString name(n.c_str());
        // Names already chosen are held back, so that re-reading a folder does not show them on
        // both sides.
        if (!directories && std::find(chosenNames_.begin(), chosenNames_.end(), name) != chosenNames_.end()) continue;
        target.push_back(name);
        // The record of what was seen in this folder, which IsListed consults when a chosen name
        // is removed. It grows across pattern changes and is emptied when the folder changes.
        listedNames_.push_back(name);
    }
    if (!directories) {
        // A fresh listing has no selection, so Add goes off. RefreshAvailable and ChangeDirectory
        // then select the first name, which turns it on again.
        EnableButton(kAddCmd, false);
        EnableButton(kAddAllCmd, !target.empty());
    }
}

// Reads the folder back from the system instead of relying on the path that was asked for. If that
// fails, currentDir_ keeps its old value and the list is still built around it.
void xFileDialog::BuildDirectoryList() {
    dirEntries_.clear();
    ListNames(dirEntries_, true);
    DIRECTORY dir{};
    if (!xvt_fsys_get_dir(&dir)) {
        kst::ReportError("%s", "xFileDialog: Can't get current directory");
    } else {
        RWCString path = PathOf(dir);
        if (path.length() == 0)
            kst::ReportError("%s", "xFileDialog:Can't get path");
        else
            currentDir_ = path;
    }
    // Taken after the sub-folders and before the current folder is appended, so it is the current
    // folder's own index: with three sub-folders it is 3.
    dirIndex_ = static_cast<std::int32_t>(dirEntries_.size());
    // The current folder and its parents; the root only when it is current.
    dirEntries_.push_back(currentDir_);
    // For "/home/a/b" this appends "/home/a" and "/home", then stops because the next parent, "/",
    // is the root.
    for (RWCString p = ParentOf(currentDir_); p.length() > 0 && !IsRoot(p); p = ParentOf(p)) dirEntries_.push_back(p);
    directories_->IListButton(dirEntries_, dirIndex_);
}

void xFileDialog::BuildDriveList() {
    driveNames_ = {"/"};
    // Derived from currentDir_, so BuildDirectoryList has to run first. A folder that does not
    // start with a separator leaves the drive empty.
    currentDrive_ = currentDir_.length() > 0 && IsSeparator(currentDir_[0]) ? RWCString("/") : RWCString();
    auto it = std::find(driveNames_.begin(), driveNames_.end(), currentDrive_);
    drives_->IListButton(driveNames_, it == driveNames_.end() ? 1 : static_cast<int>(it - driveNames_.begin()));
}

void xFileDialog::ShowLists() {
    available_->IListBox(availableNames_);
    chosen_->IListBox(chosenNames_);
}

void xFileDialog::RefreshAvailable() {
    availableNames_.clear();
    ListNames(availableNames_, false);
    available_->IListBox(availableNames_);
    if (!availableNames_.empty()) {
        available_->SelectItem(0);
        // Runs the selection handler directly, so the Add and Remove buttons match the entry just
        // selected.
        DoCommand(kAvailableSelectCmd, available_);
    }
}

bool xFileDialog::IsListed(const RWCString& name) const {
    return std::find(listedNames_.begin(), listedNames_.end(), name) != listedNames_.end();
}

// The caller's vector is edited in place while the window runs, so it must stay alive until this
// returns. Null is accepted: names can still be moved, but no paths are recorded.
void xFileDialog::SelectFiles(std::vector<RWCString>* result) {
    result_ = result;
    chosenNames_.clear();
    // Paths already in the list show up as chosen. This comes before RefreshAvailable, which
    // leaves chosen names out of the available ones.
    if (result_)
        for (const RWCString& path : *result_) chosenNames_.push_back(GetFileName(path));
    availableNames_.clear();
    listedNames_.clear();
    BuildDirectoryList();
    RefreshAvailable();
    BuildDriveList();
    chosen_->IListBox(chosenNames_);
    CDesktop::Get()->SetFrontWindow(this);
    Invalidate();
    DoModal();
}

// A failed change is reported, yet the lists are still rebuilt. They then show whatever folder the
// process is really in, since BuildDirectoryList asks the system for it.
void xFileDialog::ChangeDirectory(const RWCString& path) {
    if (path == currentDir_) return;
    DIRECTORY dir{};
    if (!xvt_fsys_convert_str_to_dir(path.data(), &dir))
        kst::ReportError("%s", "xFileDialog: Can't convert str to dir");
    else if (!xvt_fsys_set_dir(&dir))
        kst::ReportError("%s", "xFileDialog: Can't change directory");
    availableNames_.clear();
    // IsListed must answer for the new folder alone; otherwise removing a name chosen elsewhere
    // would put it among this folder's files.
    listedNames_.clear();
    dirEntries_.clear();
    ListNames(availableNames_, false);
    available_->IListBox(availableNames_);
    BuildDirectoryList();
    if (!availableNames_.empty()) {
        available_->SelectItem(0);
        DoCommand(kAvailableSelectCmd, available_);
    }
}

void xFileDialog::ChangeDrive(const RWCString& drive) {
    if (drive == currentDrive_) return;
    currentDrive_ = drive;
    DIRECTORY dir{};
    if (xvt_fsys_convert_str_to_dir(drive.data(), &dir) && xvt_fsys_set_dir(&dir)) {
        RWCString saved = currentDir_;
        // ChangeDirectory returns early when the path equals currentDir_, as it would if the
        // drive's root were already current. The old value is put back below if no new path could
        // be read.
        currentDir_ = "";   // so that the change happens
        ChangeDirectory(drive);
        if (currentDir_.length() == 0) currentDir_ = saved;
    } else {
        kst::ReportError("%s", "Error in opening this drive!");
    }
}

// --- moving names ------------------------------------------------------------------

void xFileDialog::Add(bool all) {
    std::vector<int> picked;
    if (all) {
        for (int i = 0; i < static_cast<int>(availableNames_.size()); ++i) picked.push_back(i);
    } else {
        picked = available_->GetSelectedItems();
    }
    if (picked.empty()) return;
    const RWCString dir = all ? currentDir_ : directories_->GetSelectedText();
    std::vector<RWCString> moved;
    // The names are copied out before anything is erased, because erasing shifts the indexes. With
    // {a, b, c} and picks 0 and 2, removing a first would leave index 2 past the end.
    for (int i : picked) moved.push_back(availableNames_[static_cast<std::size_t>(i)]);
    for (const RWCString& name : moved) {
        chosenNames_.push_back(name);
        // The path and the name are appended together. Folder "/data" and name "l1.asc" give
        // "/data\l1.asc".
        if (result_) result_->push_back(dir + "\\" + name);
        availableNames_.erase(std::find(availableNames_.begin(), availableNames_.end(), name));
    }
    ShowLists();
    EnableButton(kAddCmd, false);
    // Add All has just emptied the available list, so it goes off. After a partial Add it stays on
    // while names remain.
    EnableButton(kAddAllCmd, !all && !availableNames_.empty());
    EnableButton(kConvertCmd, true);
    EnableButton(kRemoveAllCmd, true);
}

void xFileDialog::Remove(bool all) {
    if (all) {
        if (chosenNames_.empty()) return;
        // Names seen in the present folder go back to Available; those from other folders just
        // leave the chosen list.
        for (const RWCString& name : chosenNames_)
            if (IsListed(name)) availableNames_.push_back(name);
        chosenNames_.clear();
        if (result_) result_->clear();
        ShowLists();
        EnableButton(kConvertCmd, false);
        EnableButton(kRemoveAllCmd, false);
        EnableButton(kAddCmd, false);
        EnableButton(kAddAllCmd, true);
        return;
    }
    std::vector<int> picked = chosen_->GetSelectedItems();
    if (picked.empty()) return;
    std::vector<RWCString> names;
    for (int i : picked) names.push_back(chosenNames_[static_cast<std::size_t>(i)]);
    for (const RWCString& name : names) {
        chosenNames_.erase(std::find(chosenNames_.begin(), chosenNames_.end(), name));
        // The path added for this name: its file-name part is the name.
        if (result_) {
            auto it = std::find_if(result_->begin(), result_->end(),
                                   [&](const RWCString& path) { return GetFileName(path) == name; });
            if (it != result_->end()) result_->erase(it);
        }
        // Inserted at the front, so several names come back reversed: removing x and then y puts
        // y, x at the top.
        if (IsListed(name)) availableNames_.insert(availableNames_.begin(), name);
    }
    ShowLists();
    if (chosenNames_.empty()) {
        EnableButton(kConvertCmd, false);
        EnableButton(kRemoveAllCmd, false);
    }
    EnableButton(kAddAllCmd, true);
    EnableButton(kRemoveCmd, false);
}

// The file picked here is not added to the conversion. Its folder and extension merely steer the
// lists, and leaving the dialog without a choice changes nothing.
void xFileDialog::Browse() {
    xvt::FileDialogRequest request;
    request.open = true;
    request.title = "View directory tree";
    request.pattern = "*";
    request.directory = currentDir_.data();
    std::optional<std::string> chosen = xvt::RunFileDialog(request);
    if (!chosen) return;
    const RWCString path(chosen->c_str());
    const RWCString pattern = "*." + GetFileExtension(path);
    auto& list = Patterns();
    auto it = std::find(list.begin(), list.end(), pattern);
    if (it == list.end()) {
        list.push_back(pattern);
        // push_back may move the vector's storage and invalidate the old iterator, so it is taken
        // afresh from the end.
        it = list.end() - 1;
    }
    patterns_->IListButton(list, static_cast<int>(it - list.begin()));
    const RWCString folder = GetFileDirectory(path);
    // The pattern is set before ChangeDirectory because that call lists files with it. Either
    // branch reads the files once, and nothing is read if both folder and pattern are unchanged.
    if (folder != currentDir_) {
        currentPattern_ = pattern;
        ChangeDirectory(folder);
    } else if (pattern != currentPattern_) {
        currentPattern_ = pattern;
        RefreshAvailable();
    }
}

void xFileDialog::Finish(bool cancel) {
    // Convert needs no copying, as Add and Remove have kept the list current. Cancel also drops
    // the paths the caller passed in.
    if (cancel && result_) result_->clear();
    dirEntries_.clear();
    availableNames_.clear();
    listedNames_.clear();
    chosenNames_.clear();
    driveNames_.clear();
    Close();
}

// --- commands ----------------------------------------------------------------------

BOOLEAN xFileDialog::DoCommand(long command, void* data) {
    switch (command) {
    case kConvertCmd: Finish(false); return TRUE;
    case kCancelCmd: Finish(true); return TRUE;
    case kRemoveAllCmd: Remove(true); return TRUE;
    case kAddAllCmd: Add(true); return TRUE;
    case kRemoveCmd:
    case kChosenDoubleCmd: Remove(false); return TRUE;
    case kAddCmd:
    case kAvailableDoubleCmd: Add(false); return TRUE;
    case kAvailableSelectCmd: {
        // Selecting on one side clears the other, so Add and Remove are not offered together.
        // kChosenSelectCmd mirrors this.
        for (int i : chosen_->GetSelectedItems()) chosen_->SelectItem(i, FALSE);
        EnableButton(kRemoveCmd, false);
        EnableButton(kAddCmd, available_->GetFirstSelectedItem() >= 0);
        return TRUE;
    }
    case kChosenSelectCmd: {
        for (int i : available_->GetSelectedItems()) available_->SelectItem(i, FALSE);
        EnableButton(kAddCmd, false);
        EnableButton(kRemoveCmd, chosen_->GetFirstSelectedItem() >= 0);
        return TRUE;
    }
    case kDriveCmd: ChangeDrive(drives_->GetSelectedText()); return TRUE;
    case kDirectoryCmd: ChangeDirectory(directories_->GetSelectedText()); return TRUE;
    case kPatternCmd: {
        RWCString p = patterns_->GetSelectedText();
        // Picking the pattern already in use does not read the folder again, which would lose the
        // selection.
        if (p != currentPattern_) {
            currentPattern_ = p;
            RefreshAvailable();
        }
        return TRUE;
    }
    case kFileTypeCmd: {
        const int i = fileTypes_->GetSelectPosition();
        // A negative position means nothing is selected, and the earlier type is kept.
        if (i >= 0) gFileType = i;
        availableLabel_->SetText("Available " + fileTypes_->GetSelectedText() + " files");
        availableLabel_->Invalidate();
        return TRUE;
    }
    case kBrowseCmd: Browse(); return TRUE;
    // Reported as handled with nothing done, so the base class does not get them.
    case 20002:
    case 20003: return TRUE;
    default: return xDataWin::DoCommand(command, data);
    }
}

BOOLEAN xFileDialog::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == 20003) return TRUE;
    return xDataWin::DoMenuCommand(tag, shift, control);
}

// Reports every event as handled; those other than 20003 also leave a note.
BOOLEAN xFileDialog::DoUpdateModel(long, long event, CTdiValue*) {
    if (event != 20003) kst::ReportNote("Command (%ld) not handled in dependent window %s", event, GetTitle().data());
    return TRUE;
}

BOOLEAN xFileDialog::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    if (key == K_ENTER || key == '\r') {
        // Enter goes through the same command as the button, but not while Convert is disabled.
        // The key is consumed either way and does not reach the base class.
        if (xButton* b = GetButton(kConvertCmd); b && b->IsEnabled()) DoCommand(kConvertCmd, this);
        return TRUE;
    }
    if (key == K_ESC) {
        DoCommand(kCancelCmd, this);
        return TRUE;
    }
    return xDataWin::DoKey(key, shift, control);
}

void xFileDialog::Draw(const CRect& clip) {
    xDataWin::Draw(clip);
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    // A raised frame just inside the window and three raised groups.
    CRect inside = GetLocalFrame();
    inside.Inflate(-1);
    // The groups use the constructor's coordinates: the first surrounds the two name lists and the
    // buttons between them, the second Convert and Cancel, the third the directory and drive
    // lists.
    for (const CRect& r : {inside, CRect(12, 45, 465, 274), CRect(480, 97, 560, 274), CRect(12, 282, 564, 386)})
        dc.DrawInsetFrame(r, 1, COLOR_WHITE, COLOR_GRAY);
}
