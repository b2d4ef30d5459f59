/*
 * Lets the user pick or create the project before the program goes on, in a modal window with two
 * pages: mode_ 0 is the start page and mode_ 1 the new-project page. Whichever way a parameter
 * file is chosen, its descriptor is found and its geometries are checked before the window closes.
 * Results go out through pointers to the project name, the descriptor name and their two folders,
 * together with a cancel flag. An accepting path must call setCancel(0) before Close, because
 * closing without a decision counts as cancelling.
 */
#include "shell/project/xProjectSelectionWin.h"

#include "powerpp/application.h"
#include "powerpp/document.h"
#include "rw/filepath.h"
#include "rw/regexp.h"
#include "shell/project/xObject.h"
#include "shell/project/xStartupView.h"
#include "core/xIniSettings.h"
#include "shell/xLatestFile.h"
#include "shell/xPrsCont.h"
#include "sysdesc/xEMDesc.h"
#include "ui/FileDialog.h"
#include "core/FileHelpers.h"
#include "core/PathHelpers.h"
#include "ui/xBitmapView.h"
#include "ui/xFileField.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_win.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// The descriptor path field of a parameter file starts at byte 304 and takes 1025 bytes, so it
// ends just before byte 1329. The last byte stays zero, which leaves 1024 for the path.
constexpr long kParPathOffset = 304;
constexpr std::size_t kParPathSize = 1025;

// Only text is turned into capitals, so what must be passed in capitals or it never matches a
// letter.
bool containsNoCase(const RWCString& text, const char* what) {
    RWCString upper = text;
    upper.toUpper();
    return upper.index(what) != RW_NPOS;
}

// Both 0 (not a regular file) and -1 count as missing here, so the test must exclude the two.
bool fileExists(const RWCString& path) {
    FILE_SPEC fs{};
    SetFileSpec(&fs, path, "", "");
    long r = FileSpecStat(&fs, kStatIsFile);
    return r != 0 && r != -1;
}

// A parameter file that exists is replaced only when the user says so, as
// the save dialog asks; "No" keeps the file.
bool mayReplace(const RWCString& path) {
    if (!fileExists(path)) return true;
    // The answer 0 stands for the first button, "Yes".
    return xvt_dm_post_ask("Yes", "No", nullptr, "Replace existing file %s", GetFileName(path).data()) == 0;
}

// A path from the root ("/..", "\..") or with a drive ("C:..").
bool isAbsolute(const RWCString& path) {
    if (path.isNull()) return false;
    if (path(0) == '/' || path(0) == '\\') return true;
    return path.length() > 1 && path(1) == ':';
}

RWCString specPath(const FILE_SPEC& spec) {
    char dir[1026];
    if (!xvt_fsys_convert_dir_to_str(&spec.dir, dir, sizeof dir)) dir[0] = '\0';
    RWCString path = dir;
    AddTrailingBackslash(path);
    return path + spec.name;
}

// The dialog starts in the current folder; a caller that wants another one sets fs.dir afterwards,
// as CheckDescriptorPath does.
void fillSpec(FILE_SPEC& fs, const char* type) {
    fs = FILE_SPEC{};
    xvt_fsys_get_dir(&fs.dir);
    std::snprintf(fs.type, sizeof fs.type, "%s", type);
}

} // namespace

// Up to 25 characters pass unchanged. A longer path becomes its first 4 characters, three dots and
// its last 16, which is 23 in all, so a 60-character path still shows its drive and file name end.
RWCString ShortenedPath(const RWCString& path) {
    if (path.length() <= 25) return path;
    return path(0, 4) + "..." + path(path.length() - 16, 16);
}

xProjectSelectionWin::xProjectSelectionWin(CDocument* doc, const CRect& callerFrame)
    : CWindow(doc, callerFrame, "Project Selection", WSF_NO_MENUBAR, W_MODAL, 9001, NULL_WIN) {
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetBrushColor(COLOR_LTGRAY);
    env.SetPenColor(COLOR_LTGRAY);
    SetEnvironment(env, FALSE);
    // The window's own frame, centred on the screen (whole units).
    long sw = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
    long sh = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
    // The shift is relative to the present position. On a screen 1024 wide, a frame from 100 to
    // 700 gives (1024 - 600) / 2 - 100 = 112, so it moves to 212..812 with 212 units free on both
    // sides.
    float dx = static_cast<float>(static_cast<long>((sw - frame_.Width()) / 2 - frame_.left));
    float dy = static_cast<float>(static_cast<long>((sh - frame_.Height()) / 2 - frame_.top));
    Size(CRect(frame_.left + dx, frame_.top + dy, frame_.right + dx, frame_.bottom + dy));
    startup_ = new xStartupView(this, frame_);
    // Results are written through these four pointers, which start out at the window's own members
    // so that they can be used without a null test.
    projectName_ = &ownProjectName_;
    descriptorName_ = &ownDescriptorName_;
    parDir_ = &ownParDir_;
    descriptorDir_ = &ownDescriptorDir_;
}

// Tells a Run that is still on the stack that its window no longer exists.
xProjectSelectionWin::~xProjectSelectionWin() {
    if (goneOut_) *goneOut_ = true;
}

// The window may be deleted while the modal loop runs, so the outcome is kept in locals that the
// window reaches through decidedOut_ and goneOut_. These pointers must be cleared before Run
// returns if the window lives on, or a later write would hit a dead stack frame.
void xProjectSelectionWin::Run(std::int16_t* cancel) {
    cancel_ = cancel;
    bool decided = decided_, gone = false;
    decidedOut_ = &decided;
    goneOut_ = &gone;
    Show();
    if (!startFile_.isNull() && AcceptParPath(startFile_)) {
        // The window is deleted later, after this call has returned.
        decidedOut_ = nullptr;
        goneOut_ = nullptr;
        return;
    }
    // A start file that is refused leaves the choice to the user.
    DoModal();
    // Once gone is true no member may be touched; only the locals and the cancel parameter are
    // still valid.
    if (!gone) {
        decidedOut_ = nullptr;
        goneOut_ = nullptr;
    }
    // A modal loop that ended without a choice (the program is ending)
    // counts as quitting.
    if (!decided) {
        if (cancel) *cancel = 1;
        if (!gone && !IsClosed()) Close();
    }
}

// Closing by any route without a choice, such as the window's close box, is recorded as a cancel.
// Choices that count have called setCancel beforehand, so decided_ keeps them from being
// overwritten.
BOOLEAN xProjectSelectionWin::Close() {
    if (!decided_) setCancel(1);
    if (startup_) {
        delete startup_;
        // Other methods test startup_ before using it, so it must be null once the view is
        // deleted.
        startup_ = nullptr;
    }
    return CWindow::Close();
}

void xProjectSelectionWin::DoTimer(long id) {
    xBitmapView::BroadcastTimer(id);
    CWindow::DoTimer(id);
}

// Enter and Escape become commands 13 and 27, whose meaning depends on the page: Escape quits on
// the start page but leads back to it from the new-project page, where Enter creates the project.
BOOLEAN xProjectSelectionWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    if (key == K_ENTER || key == '\r' || key == '\n') return DoCommand(13, this);
    if (key == K_ESC) return DoCommand(27, this);
    return CSubview::DoKey(key, shift, control);
}

// The current page takes every command and the answer is TRUE even for one it does not know;
// CWindow sees commands only in another mode.
BOOLEAN xProjectSelectionWin::DoCommand(long command, void* data) {
    if (mode_ == 0) startupCommand(command, data);
    else if (mode_ == 1) newProjectCommand(command);
    else return CWindow::DoCommand(command, data);
    return TRUE;
}

void xProjectSelectionWin::startupCommand(long command, void* data) {
    switch (command) {
    case kNewProjectCmd: showNewProject(); break;
    case kOldProjectCmd: {
        FILE_SPEC fs;
        fillSpec(fs, "par");
        // A refused file leaves the window open for another try. SelectParFile has already called
        // setCancel(0) when it answers true, so Close does not turn the choice into a cancel.
        if (FileOpenDialog(&fs, "Select PAR File...", this) == kFileDialogChosen && SelectParFile(fs)) {
            AddRecentProjectSpec(fs);
            Close();
        }
        break;
    }
    case kHelpCmd:
        if (CDocument* doc = GetDocument()) doc->DoCommand(37, this);
        break;
    case kQuitSelectionCmd:
    case 27:
        setCancel(1);
        Close();
        break;
    case kRecentProjectCmd: {
        auto* list = startup_ ? startup_->GetRecentList() : nullptr;
        // Without a start page the list is taken from the sender. The data must then be a CBoss
        // pointer, as the cast from void* cannot check it; a sender of another class gives null
        // and the command does nothing.
        if (!list) list = dynamic_cast<NListButton*>(static_cast<CBoss*>(data));
        if (list) {
            RWCString text = list->GetSelectedText();
            if (text.length() > 510) text = text(0, 510);
            AcceptParPath(text);
        }
        break;
    }
    case kUserCommandCmd:
        if (xIniSettings* s = GetSettings()) {
            // The title of the user button is itself the key by which the command is run.
            if (startup_ && startup_->GetUserButton()) s->RunUserCommand(startup_->GetUserButton()->GetTitle());
        }
        break;
    default: break;
    }
}

void xProjectSelectionWin::newProjectCommand(long command) {
    switch (command) {
    case 13:
    case kNewProjectOkCmd: CreateNewProject(); break;
    case 27:
    case kNewProjectCancelCmd: showStartup(); break;
    case kCreateDescriptorCmd: StartEditorOnFreshDescriptor(); break;
    default: break;
    }
}

// The page is built on first use and afterwards only hidden and shown, so the same view object
// serves every later visit. mode_ must change together with the visible page, since it decides who
// gets the commands.
void xProjectSelectionWin::showNewProject() {
    if (startup_) startup_->Hide();
    if (!newProject_) newProject_ = new xNewProjectView(this, frame_);
    newProject_->Show();
    mode_ = 1;
    Invalidate();
}

void xProjectSelectionWin::showStartup() {
    if (newProject_) newProject_->Hide();
    if (startup_) startup_->Show();
    mode_ = 0;
    Invalidate();
}

// True means the window has been closed with the choice recorded; false leaves it open with
// nothing decided.
bool xProjectSelectionWin::AcceptParPath(const RWCString& path) {
    FILE_SPEC fs{};
    SetFileSpec(&fs, path, "PAR", "");
    if (!SelectParFile(fs)) return false;
    // The list keeps the whole path, whatever the text named.
    AddRecentProjectSpec(fs);
    Close();
    return true;
}

// The name and folder are handed out only after every check has passed. The descriptor's name and
// folder are set earlier, inside CheckParFile, by way of CheckDescriptorPath.
bool xProjectSelectionWin::SelectParFile(const FILE_SPEC& spec) {
    if (!CheckParFile(spec)) return false;
    *parDir_ = spec.dir;
    *projectName_ = spec.name;
    if (xLatestFile* latest = GetLatestFile()) latest->SetProjectName(GetFileBaseName(spec.name));
    setCancel(0);
    return true;
}

// The checks run from cheap to costly: file name, existence, header, then the descriptor and its
// geometries. Besides answering, a call that gets as far as finding the descriptor sets the
// descriptor's name and folder, which CreateNewProject relies on.
bool xProjectSelectionWin::CheckParFile(const FILE_SPEC& spec) {
    static const RWCRegexp parName(".[pP][aA][rR]$");
    if (!parName.matches(spec.name)) {
        xvt_dm_post_error("Wrong file selection <%s>! <***.PAR> file has to be selected. Please try again.", spec.name);
        return false;
    }
    long st = FileSpecStat(&spec, kStatIsFile);
    if (st == 0 || st == -1) {
        xvt_scr_beep();
        xvt_dm_post_error("Selected parameter file does not exist.");
        return false;
    }
    RWCString path = specPath(spec);
    xParHeader header;
    RWCString error;
    if (!ReadParFileHeader(path, header, &error)) {
        xvt_dm_post_error("Cannot read the parameter file <%s>: %s", spec.name, error.data());
        return false;
    }
    return CheckDescriptorPath(spec, path, header.descriptorPath);
}

void xProjectSelectionWin::setDescriptor(const RWCString& name, const DIRECTORY& dir) {
    *descriptorName_ = name;
    *descriptorDir_ = dir;
}

// Finds the descriptor a parameter file names, or lets the user browse for it, in which case the
// path found is written back into the parameter file. Both ways end in CheckGeometry, so a
// descriptor that is found can still be refused.
bool xProjectSelectionWin::CheckDescriptorPath(const FILE_SPEC& parSpec, const RWCString& parPath,
                                               const RWCString& descriptorPath) {
    // A relative path is taken from the parameter file's folder, so a
    // project keeps its descriptor when the folder moves.
    RWCString path = descriptorPath;
    // For a parameter file in C:\work and the path "sys.dsc", C:\work\sys.dsc is tried first. If
    // it is not there, the path is tested below as it stands.
    if (!isAbsolute(path) && !path.isNull()) {
        RWCString inProject = GetFileDirectory(parPath);
        AddTrailingBackslash(inProject);
        inProject += path;
        if (fileExists(inProject)) path = inProject;
    }
    // The length test asks for more than the four characters of the extension alone.
    if (path.length() > 4 && containsNoCase(path, ".DSC") && fileExists(path)) {
        DIRECTORY dir{};
        DirectoryOfPath(&dir, path);
        setDescriptor(GetFileName(path), dir);
        return CheckGeometry();
    }
    xvt_scr_beep();
    RWCString question = "Descriptor path " + ShortenedPath(descriptorPath) + " embedded in PAR file " +
                         RWCString(parSpec.name) + " is invalid. Browse for it?";
    // The text goes through "%s" because a percent sign in a path would otherwise be read as a
    // format. Any answer but "Yes" (0) refuses the parameter file.
    if (xvt_dm_post_ask("Yes", "No", nullptr, "%s", question.data()) != 0) return false;
    FILE_SPEC fs;
    fillSpec(fs, "dsc");
    // Browsing starts beside the parameter file instead of in the current folder.
    fs.dir = parSpec.dir;
    if (FileOpenDialog(&fs, "Select DSC File...", this) != kFileDialogChosen) return false;
    static const RWCString kDsc = "dsc";
    RWCString name = fs.name;
    RWCString lower = name;
    lower.toLower();
    // The length is tested first because length() - 3 would wrap round for a name shorter than
    // three characters.
    if (lower.length() < 4 || lower(lower.length() - 3, 3) != kDsc) {
        xvt_dm_post_error("Wrong file selection! <***.DSC> file has to be selected. Please try again.");
        return false;
    }
    long st = FileSpecStat(&fs, kStatIsFile);
    if (st == 0 || st == -1) {
        xvt_scr_beep();
        xvt_dm_post_error("Selected DSC file does not exist!");
        return false;
    }
    setDescriptor(name, fs.dir);
    // The answer is not used: when the path cannot be stored, the chosen descriptor still serves
    // for this selection.
    WriteDescriptorPath(parPath, fs.dir, name);
    return CheckGeometry();
}

// Overwrites just the path field inside an existing parameter file and leaves the bytes before and
// after it alone. The file must exist already, as opening it for both reading and writing does not
// create it.
bool xProjectSelectionWin::WriteDescriptorPath(const RWCString& parPath, const DIRECTORY& dir, const RWCString& name) {
    if (!fileExists(parPath)) return false;
    char text[1026];
    if (!xvt_fsys_convert_dir_to_str(&dir, text, sizeof text)) text[0] = '\0';
    RWCString path = text;
    AddTrailingBackslash(path);
    path += name;
    // The field is written at its full size, so nothing of a longer old path remains. A path of 30
    // characters is followed by 995 zeros; one over 1024 is cut so that the last byte stays zero.
    std::vector<char> field(kParPathSize, '\0');
    std::memcpy(field.data(), path.data(), std::min(path.length(), kParPathSize - 1));
    std::fstream f(kst::ResolvePath(parPath.data()), std::ios::in | std::ios::out | std::ios::binary);
    if (!f) {
        xvt_dm_post_error("Cannot write the descriptor path into the parameter file <%s>.", parPath.data());
        return false;
    }
    f.seekp(kParPathOffset);
    f.write(field.data(), static_cast<std::streamsize>(field.size()));
    // Flushing first brings a failed write into the stream's state, so that the test below sees
    // it.
    f.flush();
    if (!f) {
        xvt_dm_post_error("Cannot write the descriptor path into the parameter file <%s>.", parPath.data());
        return false;
    }
    return true;
}

// The source is read completely before the target is touched, so a read error leaves an existing
// target as it was.
bool xProjectSelectionWin::CopyParFile(const RWCString& from, const RWCString& to) {
    std::ifstream in(kst::ResolvePath(from.data()), std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    RWCString target = to;
    return WriteFileReplacing(kst::ResolvePath(target.data()), bytes.data(), bytes.size());
}

// Opens the descriptor just chosen as the shared one, looks through its geometries and refuses a
// fixed transmitter or a large-loop receiver. If it cannot be opened, the previous descriptor name
// and folder are put back.
bool xProjectSelectionWin::CheckGeometry() {
    // The shared descriptor is opened on the names just found.
    RWCString oldName = GetDescriptorFileName();
    DIRECTORY oldDir = GetDescriptorDirectory();
    SetDescriptorFileName(*descriptorName_);
    SetDescriptorDirectory(*descriptorDir_);
    bool opened = OpenEMDescriptor();
    if (!opened) {
        SetDescriptorFileName(oldName);
        SetDescriptorDirectory(oldDir);
        return false;
    }
    bool ok = true;
    xEMDesc* desc = GetEMDescriptor();
    // The ids are the nine components TxRx to TzRz; those the descriptor does not define are
    // skipped. The loop ends at the first refusal, so the user gets one message at most.
    for (std::int32_t id = 101; id <= 109 && ok; ++id) {
        xEMGDesc* g = desc->GetGeometry(id);
        if (!g) continue;
        const char* refused = nullptr;
        if (g->GetTransmitter().IsFixed()) refused = "fixed transmitter";
        else if (g->GetReceiver().IsLargeLoop()) refused = "loop receiver";
        if (refused) {
            xvt_dm_post_error("System detected %s geometry which is not supported by Kestrane V3.03.", refused);
            ok = false;
        }
    }
    // Balances the successful open above. If this was the last user the descriptor is deleted
    // here, so desc and its geometries must not be used after this line.
    ReleaseEMDescriptor();
    return ok;
}

// Proposes a descriptor beside the new parameter file, with the same base name and a number if
// needed: when survey.dsc and survey1.dsc exist, the answer is survey2.dsc. It is empty when the
// new-project page has not been built.
RWCString xProjectSelectionWin::FreshDescriptorName() const {
    xFileField* field = newProject_ ? newProject_->GetNewParField() : nullptr;
    if (!field) return RWCString();
    RWCString base = field->GetDirectory();
    AddTrailingBackslash(base);
    base += GetFileBaseName(field->GetPath());
    RWCString suffix;
    // Each round tests the present suffix, beginning with none, and moves on to the next number
    // only if that file exists.
    for (int i = 1; i < 50; ++i) {
        if (!fileExists(base + suffix + ".dsc")) break;
        suffix = RWCString(std::to_string(i));
    }
    return base + suffix + ".dsc";
}

// The editor is started with the startup folder as the current one, and the previous folder is
// restored afterwards because file dialogs begin there.
void xProjectSelectionWin::StartEditorOnFreshDescriptor() {
    RWCString name = FreshDescriptorName();
    if (name.isNull()) return;
    DIRECTORY current{};
    bool saved = xvt_fsys_get_dir(&current) != 0;
    xvt_fsys_set_dir_startup();
    // The program and its arguments are words; the path is one more word,
    // whatever blanks or quotes it holds.
    LaunchEditor(EditorCommand(), RWCString(kst::ResolvePath(name.data())));
    if (saved) xvt_fsys_set_dir(&current);
}

// Makes the parameter file first, either with a fresh header or as a copy, then settles the
// descriptor, and only then publishes the names and closes. Each error returns with the page still
// open, so the user can correct the fields and try again.
void xProjectSelectionWin::CreateNewProject() {
    if (!newProject_) return;
    xFileField* parField = newProject_->GetNewParField();
    xFileField* copyField = newProject_->GetCopyParField();
    xFileField* descField = newProject_->GetDescriptorField();
    RWCString parPath = parField->GetPath();
    if (parPath.isNull()) {
        xvt_scr_beep();
        xvt_dm_post_error("No parameter file specified.");
        return;
    }
    *descriptorName_ = "";
    RWCString copyPath = copyField->GetPath();
    if (copyPath.isNull()) {
        if (!mayReplace(parPath)) return;
        // A fresh header names no descriptor, so in this case the descriptor field has to supply
        // one.
        std::vector<char> header = MakeParHeader(GetFileName(parPath), RWCString());
        if (!WriteFileReplacing(kst::ResolvePath(parPath.data()), header.data(), header.size())) {
            xvt_scr_beep();
            xvt_dm_post_error("Cannot create the parameter file <%s>.", parPath.data());
            return;
        }
    } else {
        FILE_SPEC fs{};
        SetFileSpec(&fs, copyPath, "PAR", "");
        // This check also fills in the descriptor named by the file to be copied, which is why the
        // descriptor field may be left empty when copying.
        if (CheckParFile(fs)) {
            if (!mayReplace(parPath)) return;
            if (!CopyParFile(copyPath, parPath)) {
                // Going on would leave a project without its parameter file.
                xvt_scr_beep();
                xvt_dm_post_error("Cannot copy <%s> into the new parameter file <%s>.", copyPath.data(),
                                  parPath.data());
                return;
            }
        }
    }
    RWCString descPath = descField->GetPath();
    if (!descPath.isNull()) {
        if (!containsNoCase(descPath, ".DSC") || !fileExists(descPath)) {
            xvt_scr_beep();
            xvt_dm_post_error("Cannot find specified descriptor file.");
            return;
        }
        DIRECTORY dir{};
        DirectoryOfPath(&dir, descPath);
        // A descriptor given in its own field takes precedence over the one from the copied file,
        // both in the results and in the new parameter file.
        setDescriptor(GetFileName(descPath), dir);
        WriteDescriptorPath(parPath, dir, *descriptorName_);
    }
    // The name was emptied at the start, so it is set here only if the copied file or the
    // descriptor field supplied it during this call.
    if (descriptorName_->isNull()) {
        xvt_scr_beep();
        xvt_dm_post_error("Descriptor file file name has not been defined.");
        return;
    }
    *projectName_ = parField->GetFileName();
    AddRecentProject(parPath);
    RWCString base = GetFileBaseName(*projectName_);
    if (xLatestFile* latest = GetLatestFile()) latest->SetProjectName(base);
    // Here the program's project gets its name at once, in addition to the name handed out through
    // projectName_.
    SetProjectName(base);
    RWCString parDirText = parField->GetDirectory();
    // The conversion writes straight into the caller's folder through parDir_.
    if (parDirText.isNull() || !xvt_fsys_convert_str_to_dir(parDirText.data(), parDir_)) {
        xvt_scr_beep();
        xvt_dm_post_error("Directory path for specified parameter file does not exist.");
        return;
    }
    if (!descPath.isNull()) {
        DIRECTORY dir{};
        if (xvt_fsys_convert_str_to_dir(descField->GetDirectory().data(), &dir)) *descriptorDir_ = dir;
    }
    // Must come before Close, which would otherwise record a cancel.
    setCancel(0);
    Close();
}
