/*
 * Builds and runs the main window, which shows the processing chain as a diagram of node buttons
 * beside a list of steps to run, a prompt line and a description box. Constant tables give the
 * nodes and buttons their frames, commands and texts, and buildViews turns them into views. The
 * views report back as commands: DoCommand marks or unmarks nodes, opens their parameters through
 * EditNode, or starts Execute. Execute sends the document the ids of the active nodes in a fixed
 * order. Launches process events, so the set of live windows and the executing_ flag cover a
 * window that closes, or is asked to run again, meanwhile.
 */
#include "apps/kestrane/xPrsChainWin.h"

#include "shell/project/xProcessIds.h"
#include "powerpp/application.h"
#include "powerpp/menu.h"
#include "rw/filepath.h"
#include "shell/project/xObject.h"
#include "shell/project/xProcessRegistry.h"
#include "core/xIniSettings.h"
#include "shell/xLatestFile.h"
#include "shell/xPrsCont.h"
#include "shell/xPrsNodeButton.h"
#include "core/PathHelpers.h"
#include "ui/xButton.h"
#include "ui/xNoteWin.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"

#include <cmath>
#include <ctime>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

constexpr COLOR kPanelColor = XVT_MAKE_COLOR(249, 255, 152);
constexpr COLOR kNodeColor = XVT_MAKE_COLOR(27, 255, 33);

// The windows that are alive: Execute runs launches that process events, in
// which the window may be closed.
std::set<const xPrsChainWin*>& liveWindows() {
    // The pointers serve only as keys and are never dereferenced through the set, so looking up a
    // window that has already been deleted touches none of its memory.
    static std::set<const xPrsChainWin*> s;
    return s;
}

CFont descriptionFont() { return CFont("system", 0, 9); }

// A bar of the flow diagram: a raised strip in white, grey and light grey.
class FlowBar : public CView {
public:
    FlowBar(CSubview* e, const CRect& f) : CView(e, f) {}
    void Draw(const CRect&) override {
        CDrawingContext dc(this);
        if (!dc.IsValid()) return;
        CRect r = GetLocalFrame();
        dc.SetPen(COLOR_GRAY);
        dc.SetBrush(COLOR_LTGRAY);
        dc.DrawRect(r);
        dc.DrawInsetFrame(r, 1, COLOR_WHITE, COLOR_GRAY);
    }
};

// An arrow head: a filled regular triangle centred at a point, one corner
// pointing right.
class ArrowHead : public CView {
public:
    // The frame is the square around the circle through the three corners, so inside the view the
    // centre is at (radius, radius).
    ArrowHead(CSubview* e, const CPoint& centre, float radius)
        : CView(e, CRect(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius)),
          radius_(radius) {}
    // The corners lie at 0, 120 and 240 degrees, and the sine is subtracted because y grows
    // downwards. With radius 11 they are about (22, 11), (5.5, 1.5) and (5.5, 20.5), so the first
    // one is the tip on the right.
    void Draw(const CRect&) override {
        CDrawingContext dc(this);
        if (!dc.IsValid()) return;
        CPoint c(radius_, radius_);
        CPoint pts[3];
        for (int i = 0; i < 3; ++i) {
            double a = i * 2.0 * M_PI / 3.0;
            pts[i] = CPoint(c.x + radius_ * static_cast<float>(std::cos(a)),
                            c.y - radius_ * static_cast<float>(std::sin(a)));
        }
        dc.SetPen(COLOR_BLACK);
        dc.SetBrush(COLOR_LTGRAY);
        dc.DrawPolygon(pts, 3);
    }

private:
    float radius_;
};

// One node of the diagram. The title is the text on the button's face, while the label becomes the
// node's title string, which the executing list uses as its entry. Frames are relative to the
// process panel, not to the window.
struct NodeSpec {
    long id;
    CRect frame;
    long command, doubleCommand;
    const char* title;
    const char* label;
    const char* prompt;
};

// Tall nodes write their title one letter per line to get vertical text. The labels must stay
// distinct, none contained in another, because the executing list finds its entries by text.
const NodeSpec kNodeSpecs[] = {
    {708, CRect(11, 10, 53, 226), 12, 11,
     "  D\n  e\n  f\n  i\n  n\n  e\n  S\n  y\n  s\n  t\n  e\n  m", "Editor", "Editor:  Use external program."},
    {701, CRect(90, 10, 160, 85), 57, 63, " ASCII\n   to\n Binary", "ASCII->Bin",
     "ASCII->Binary: Double click to set/modify parameters."},
    {702, CRect(90, 152, 160, 227), 74, 70, "Create\nBasis\nFunctions", "Basis Func",
     "Basis Functions: Double click to set/modify parameters."},
    {703, CRect(237, 10, 300, 227), 99, 98,
     "     D\n     e\n     c\n     o\n     n\n     v\n     o\n     l\n     v\n     e", "Deconv.",
     "Deconv to Tau: Double click to set/modify parameters."},
    {704, CRect(353, 10, 423, 88), 19, 62, "\n   CDI", "CDI", "CDI:  Double click to set parameters."},
    {706, CRect(353, 99, 423, 225), 10050, 28, "     I\n     N\n     V\n     E\n     R\n     T", "Inverter",
     "Inverter:  Double click to set/modify parameters."},
};

// The Editor text includes the current parameter file name, so a project has to be selected before
// the window is built; xProjectApp::DoNew does it in that order. An id without a case gives an
// empty text.
RWCString nodeDescription(long id) {
    switch (id) {
    case kEditorProcessId:
        return "Editor.  Defines the EM system waveform, geometry & the data format as\n" + GetParFileName() +
               "  file.\n\n## Double click on this button to invoke external Wyndle Editor Application ##\n";
    case kConversionProcessId:
        return "ASCII->Binary.  Converts data into an internal binary file needed for\n"
               "all subsequent steps. Error checking - MAX Gradients by use defined\n"
               "Critical USER step is correct definition of data format xxxxx.EMF";
    case kWaveBasisProcessId:
        return "Basis Functions.  This step creates a set of basis functions by convolving\n"
               "exponential decays with the system waveform xxx.EMW as previously\n"
               "defined. Critical for subsequent steps is selection of an optimised\n"
               "set of taus.";
    case kDeconvolutionProcessId:
        return "Deconv. to Tau Domain.  The data is deconvolved into the tau domain (system\n"
               "waveform independent) on a point by point basis. Of the fitting algorithms\n"
               "available PLS the fastest for data of monotonic decreasing positive amplitudes\n"
               "(commonly AEM or in-loop data). RMS error determines the best fit.\n"
               "Suggest you experiment with fitting options before running whole survey.";
    case kCdiProcessId:
        return "Conductivity Depth Images. This CDI process converts the tau domain data\n"
               "into a conductivity depth images. There are processing & plotting options\n"
               "to test on individual data sets before batch processing. Files can be saved\n"
               "to make maps and 3D images.";
    case kInverterProcessId:
        return "Inverts Resistive or Inductive Limit responses into physical property values for\n"
               "the chosen target type model.";
    default: return "";
    }
}

// A plain button. ShowItem later puts altLabel in the status field, prompt in the prompt line and
// description in the description box.
struct ButtonSpec {
    CRect frame;
    long command;
    const char* title;
    const char* altLabel;
    const char* prompt;
    const char* description;
};

const ButtonSpec kAutoFiles{CRect(12, 165, 103, 199), 83, "Auto Files", "Auto FileNames",
                            "Toggle on all processes with automatic filename selection",
                            "A quick way to toggle on all the processes as well as to automatically\n"
                            "set all the INPUT/OUTPUT file names to the following pattern -\n"
                            "<project name> + <appropriate extension>.\n"
                            "INPUT/OUTPUT file selection in the process dialogs is then disabled."};
const ButtonSpec kUserFiles{CRect(12, 202, 103, 234), 92, "User Files", "Disable All",
                            "Toggle off all processes and enable file selection",
                            "Clicking this button will toggle off all currently enabled processes.\n"
                            "INPUT/OUTPUT file selection in the process dialogs is then enabled."};
const ButtonSpec kExecute{CRect(504, 263, 616, 295), 9, "Execute", "Execute Button",
                          "Click/Return will execute active processes",
                          "This will execute all processes listed in the Executing List window.\n"
                          "Each process will use the parameters you have set or default ones.\n"
                          "Default parameters are usually equal to previously used ones because \n"
                          "the program saves them in the XXX.PAR file every time you modify them."};
const ButtonSpec kShowLog{CRect(504, 298, 616, 331), 51, "Show Log", "Show Log Button",
                          "Brings parameter display on front",
                          "This will bring Log Window containing current set of parameters\n"
                          "on front. Windows NT/95 users have this window originally iconized.\n"
                          "To be able to use this button they should enlarge the icon first."};
const ButtonSpec kQuit{CRect(504, 335, 616, 368), 665, "Quit", "Quit Button", "Click/Shift+Esc will quit the program",
                       "This will close all processes, their windows. User can choose either\n"
                       "quit the program or start a new session.\n"};

// The texts are stored in the button's item state, the type of object that ShowItem receives, so
// this window needs no lookup from button to text. The frame is relative to the given parent: the
// side panel for the two file buttons, the window for the others.
xButton* makeButton(CSubview* parent, const ButtonSpec& s) {
    auto* b = new xButton(parent, s.frame, NOSTICKY);
    b->SetCommand(s.command);
    b->BuildTitleView(s.title);
    b->GetState()->SetAltLabel(s.altLabel);
    b->GetState()->SetPrompt(s.prompt);
    b->GetState()->SetDescription(s.description);
    return b;
}

// Copies the title view's own environment and changes only the background, so its font and text
// colour survive. The text is made opaque so that the background is painted behind it. A null
// button, or one without a title view, is left alone.
void setTitleBackground(xButton* b, COLOR c) {
    if (!b) return;
    if (CView* t = b->FindById()) {
        CEnvironment env = *t->GetEnvironment();
        env.SetBackgroundColor(c);
        t->SetEnvironment(env, FALSE);
        if (auto* text = dynamic_cast<CText*>(t)) text->SetOpaque(TRUE);
        t->Invalidate();
    }
}

// Etched frame: grey top and left, white bottom and right.
void etch(CSubview* parent, float l, float t, float r, float b) {
    // Each line gets an environment of its own, because the pen colour differs between the sides
    // of the frame.
    auto line = [&](CPoint a, CPoint z, COLOR c) {
        auto* v = new CLine(parent, a, z);
        CEnvironment env;
        env.SetPenColor(c);
        v->SetEnvironment(env, FALSE);
    };
    line({l, t}, {r, t}, COLOR_GRAY);
    line({l, t}, {l, b}, COLOR_GRAY);
    line({l, b}, {r, b}, COLOR_WHITE);
    line({r, t}, {r, b}, COLOR_WHITE);
}

} // namespace

// The order matters: buildViews has to run before description_ is read, and the window is
// registered as live before anything can start a launch from it.
xPrsChainWin::xPrsChainWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                           int menubarId)
    : xDataWin(doc, frame, title, wattrs, type, menubarId, NULL_WIN) {
    liveWindows().insert(this);
    buildViews();
    SetId(kMainWindowId);
    // Kept as the base for every later change of the description box. The font is reset here
    // because setDescription supplies one on each call.
    savedEnv_ = *description_->GetEnvironment();
    savedEnv_.SetFont(CFont());
    if (CMenuBar* bar = GetMenuBar()) {
        // The tags are taken off this window's own menu bar, and Update is called once after all
        // the changes.
        for (long tag : {32025L, 32050L, 32350L}) bar->RemoveSubmenu(tag);
        if (bar->HasItem(32001)) bar->EnableItem(32001, true);
        bar->Update();
    }
    AddViewMenuItems(600);
    Show();
    Invalidate();
}

// From here on the test in Execute fails for this window, which is how a launch loop still on the
// stack learns that it must not touch its members.
xPrsChainWin::~xPrsChainWin() { liveWindows().erase(this); }

// Creates the views from back to front and fills the member pointers that the other methods use.
// Positions inside a panel are relative to that panel: the node at (90, 10) in the panel at (11,
// 4) appears at (101, 14) in the window.
void xPrsChainWin::buildViews() {
    CEnvironment env;
    env.SetFont(GetSettingsFont());
    env.SetForegroundColor(COLOR_BLACK);
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetBrushColor(COLOR_LTGRAY);
    env.SetPenColor(COLOR_BLACK);
    SetEnvironment(env, FALSE);

    CEnvironment panelEnv = env;
    panelEnv.SetBrushColor(kPanelColor);
    processPanel_ = new CRectangle(this, CRect(11, 4, 489, 245));
    processPanel_->SetEnvironment(panelEnv, FALSE);
    sidePanel_ = new CRectangle(this, CRect(497, 4, 612, 245));
    sidePanel_->SetEnvironment(panelEnv, FALSE);

    // The diagram first, so the nodes lie on top of it.
    for (const CRect& r : {CRect(161, 43, 177, 55), CRect(161, 185, 177, 197), CRect(54, 44, 74, 56),
                           CRect(53, 184, 73, 196), CRect(176, 43, 189, 197), CRect(187, 114, 223, 126),
                           CRect(301, 44, 344, 56), CRect(301, 145, 344, 158)})
        new FlowBar(processPanel_, r);
    // The tip is one radius to the right of the centre: 224 + 11 = 235, just short of the Deconv.
    // node, whose left edge is at 237.
    new ArrowHead(processPanel_, CPoint(224, 120), 11);
    new ArrowHead(processPanel_, CPoint(345, 49.5f), 11);
    new ArrowHead(processPanel_, CPoint(345, 152), 11);
    new ArrowHead(processPanel_, CPoint(79.5f, 49.5f), 10.5f);
    new ArrowHead(processPanel_, CPoint(79, 189), 11);

    CEnvironment nodeEnv = env;
    nodeEnv.SetBrushColor(kNodeColor);
    // The background of the title view is set as well as the node's brush; otherwise the text
    // would sit on a patch of the panel environment's colour rather than the node's.
    for (const NodeSpec& s : kNodeSpecs) {
        auto* node = new xPrsNodeButton(processPanel_, s.frame, 1);
        node->SetEnvironment(nodeEnv, FALSE);
        node->SetId(s.id);
        node->SetCommand(s.command);
        node->SetDoubleCommand(s.doubleCommand);
        node->BuildTitleView(s.title);
        setTitleBackground(node, kNodeColor);
        node->SetTitle(s.label);
        node->GetState()->SetPrompt(s.prompt);
        node->GetState()->SetDescription(nodeDescription(s.id));
        // Only nodes whose id is in kSlotIds can be found again through GetNode, so a new node
        // needs an entry there as well as in kNodeSpecs.
        for (std::size_t i = 0; i < kSlotIds.size(); ++i)
            if (kSlotIds[i] == s.id) nodes_[i] = node;
    }

    new CText(sidePanel_, CPoint(13, 2), "Ready to Run");
    // The text of this read-only view is itself the list of marked nodes, one title per line;
    // there is no separate copy. Whether a node runs is decided by its active state, not by this
    // text.
    list_ = new NTextEdit(sidePanel_, CRect(13, 20, 100, 160), TX_READONLY | TX_BORDER, 1000, 1000);
    CEnvironment listEnv = env;
    listEnv.SetBackgroundColor(COLOR_LTGRAY);
    list_->SetEnvironment(listEnv, FALSE);
    autoFiles_ = makeButton(sidePanel_, kAutoFiles);
    userFiles_ = makeButton(sidePanel_, kUserFiles);
    execute_ = makeButton(this, kExecute);
    showLog_ = makeButton(this, kShowLog);
    quit_ = makeButton(this, kQuit);
    // No node is marked yet, so there is nothing to execute or to switch off. AddToExecutingList
    // enables both buttons.
    userFiles_->SetEnabledLook(FALSE, FALSE);
    execute_->SetEnabledLook(FALSE, FALSE);
    // The normal background has to be read before the next line overwrites it; SetFileMode uses it
    // to restore whichever of the two file buttons is not highlighted.
    if (CView* t = userFiles_->FindById()) userFilesNormal_ = t->GetEnvironment()->GetBackgroundColor();
    setTitleBackground(userFiles_, kFileModeColor);

    new CText(this, CPoint(30, 259), "Description");
    description_ = new NTextEdit(this, CRect(13, 282, 485, 371), TX_READONLY | TX_BORDER, 1000, 1000);
    CEnvironment descEnv = env;
    descEnv.SetFont(descriptionFont());
    descEnv.SetBackgroundColor(COLOR_WHITE);
    description_->SetEnvironment(descEnv, FALSE);
    new CText(this, CPoint(15, 384), "Prompt");
    prompt_ = new CText(this, CRect(72, 384, 487, 405), "");
    status_ = new CText(this, CRect(503, 384, 622, 405), "");

    etch(this, 498, 257, 624, 373);
    etch(this, 499, 382, 625, 408);
    etch(this, 11, 382, 489, 408);
    auto divider = [&](float x, COLOR c) {
        auto* v = new CLine(this, CPoint(x, 383), CPoint(x, 407));
        CEnvironment e;
        e.SetPenColor(c);
        v->SetEnvironment(e, FALSE);
    };
    divider(69, COLOR_GRAY);
    divider(66, COLOR_WHITE);
    // The description area with its tab.
    auto line = [&](CPoint a, CPoint z, COLOR c) {
        auto* v = new CLine(this, a, z);
        CEnvironment e;
        e.SetPenColor(c);
        v->SetEnvironment(e, FALSE);
    };
    line({12, 257}, {130, 257}, COLOR_GRAY);
    line({130, 257}, {151, 280}, COLOR_GRAY);
    line({151, 279}, {488, 279}, COLOR_GRAY);
    line({11, 257}, {11, 373}, COLOR_GRAY);
    line({11, 373}, {488, 373}, COLOR_WHITE);
    line({488, 279}, {488, 373}, COLOR_WHITE);
}

// Gives null for an id outside kSlotIds and for a slot that buildViews had no node for, so callers
// must test the result. SetNode and Execute do.
xPrsNodeButton* xPrsChainWin::GetNode(long id) const {
    for (std::size_t i = 0; i < kSlotIds.size(); ++i)
        if (kSlotIds[i] == id) return nodes_[i];
    return nullptr;
}

// Reports an unexpected event to the user but still returns TRUE, so it counts as handled here.
// NULLcmd passes silently.
BOOLEAN xPrsChainWin::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    (void)controllerId;
    (void)value;
    if (event != NULLcmd) xvt_dm_post_note("Command (%ld) not handled in dependent window %s", event, GetTitle().data());
    return TRUE;
}

BOOLEAN xPrsChainWin::DoCommand(long command, void* data) {
    // The node commands carry the node that sent them.
    auto nodeOf = [](void* d) { return d ? dynamic_cast<xPrsNodeButton*>(static_cast<CBoss*>(d)) : nullptr; };
    // Commands without a case go to the base class. A node command whose data is null or not a
    // node button does not change any node.
    switch (command) {
    case kNodeHintCmd: ShowParameterHint(); return TRUE;
    case kExecuteCmd: Execute(); return TRUE;
    case kNodeDoubleClickCmd: setDescription("", descriptionFont()); return TRUE;
    case kShowLogCmd:
        if (CDocument* doc = GetDocument()) doc->DoMenuCommand(1030, FALSE, FALSE);
        return TRUE;
    case kAutoFilesCmd: SetFileMode(1); return TRUE;
    case kUserFilesCmd: SetFileMode(0); return TRUE;
    // The data is replaced by the document, whatever the sender passed, before the command goes up
    // to the base class.
    case 665: return xAppWin::DoCommand(665, GetDocument());
    // The cast is unchecked, so senders of this command must pass an xItemState pointer or null.
    case kItemUnderMouseCmd: ShowItem(static_cast<xItemState*>(data)); return TRUE;
    case kNodeEditCmd:
        if (xPrsNodeButton* node = nodeOf(data)) EditNode(node);
        return TRUE;
    case kNodeMarkedCmd:
        if (xPrsNodeButton* node = nodeOf(data)) AddToExecutingList(node);
        list_->Invalidate();
        return TRUE;
    case kNodeUnmarkedCmd:
        if (xPrsNodeButton* node = nodeOf(data)) RemoveFromExecutingList(node);
        list_->Invalidate();
        return TRUE;
    case 20002:
    case NULLcmd: return TRUE;
    default: return xAppWin::DoCommand(command, data);
    }
}

BOOLEAN xPrsChainWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == NULLcmd) return TRUE;
    return xAppWin::DoMenuCommand(tag, shift, control);
}

// Drops the item shown last: its state goes back to 0 and the pointer is cleared, so showStatus
// does nothing until ShowItem sets another item.
void xPrsChainWin::Hide() {
    if (current_) current_->SetState(0);
    current_ = nullptr;
}

// Enter and Escape act as the Execute and Quit buttons, but only while those are enabled. Both
// keys are consumed even when the button is disabled, so they do not reach CSubview.
BOOLEAN xPrsChainWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    if (key == K_ENTER) {
        if (execute_ && execute_->IsEnabled()) DoCommand(kExecuteCmd, this);
        return TRUE;
    }
    if (key == K_ESC) {
        if (quit_ && quit_->IsEnabled()) DoCommand(665, this);
        return TRUE;
    }
    return CSubview::DoKey(key, shift, control);
}

void xPrsChainWin::UpdateMenus(CMenuBar* bar) { xDataWin::UpdateMenus(bar); }

// Runs the active nodes one after another. The application's launch code handles events while it
// waits, so a second Execute command can arrive during the loop; executing_ turns it away.
void xPrsChainWin::Execute() {
    if (executing_) return;
    EnableExecute(false);
    executing_ = true;
    CDocument* doc = GetDocument();
    // LaunchProcess does nothing while launching is off, for example after a new project had to
    // wait for busy processes, so it is switched on before the first launch.
    if (doc) doc->DoCommand(kLaunchingOnCmd, this);
    // Conversion comes first because the later steps need its binary file, and deconvolution comes
    // before the steps that use its tau domain data. The order is fixed and does not follow the
    // order in which nodes were marked.
    for (long id : {701L, 702L, 703L, 704L, 705L, 706L, 711L}) {
        // A launch processes events; the window may be gone when it returns.
        if (!liveWindows().count(this) || IsClosed()) return;
        // The node and its active state are read afresh on each turn, because events handled
        // during an earlier launch may have changed the marks.
        xPrsNodeButton* node = GetNode(id);
        // The node goes along as the caller. A non-null caller makes LaunchProcess carry the
        // process on through Execute and Finish instead of stopping after Initialize.
        if (node && node->IsActive() && doc) doc->DoCommand(id, node);
    }
    // When the window is gone the method leaves without resetting executing_, since that would
    // write to a deleted object.
    if (!liveWindows().count(this) || IsClosed()) return;
    // This has to come before EnableExecute, which ignores a request to enable while executing_ is
    // set.
    executing_ = false;
    EnableExecute(true);
}

// Execute and User Files are switched together. During a run only disabling works, so a node
// marked meanwhile cannot make Execute available again.
void xPrsChainWin::EnableExecute(bool on) {
    if (on && executing_) return;
    for (xButton* b : {execute_, userFiles_}) {
        if (!b) continue;
        b->SetEnabledLook(on, TRUE);
    }
    // The User Files title keeps black text in both states.
    if (CView* t = userFiles_ ? userFiles_->FindById() : nullptr) {
        CEnvironment env = *t->GetEnvironment();
        env.SetForegroundColor(COLOR_BLACK);
        t->SetEnvironment(env, FALSE);
        t->Invalidate();
    }
}

void xPrsChainWin::SetAllNodes(bool on) {
    // List entries are appended in this order, so on an empty list Basis Func appears above
    // ASCII->Bin although Execute runs 701 before 702. The editor node 708 is left out, as Execute
    // does not run it.
    for (long id : {702L, 701L, 703L, 704L, 705L, 706L, 709L, 711L}) SetNode(GetNode(id), on);
}

// Any nonzero mode marks the nodes and 0 clears them; the mode is then passed to the shared
// xLatestFile. The highlight goes to the button that leads to the other mode: mode 1 colours User
// Files, mode 0 colours Auto Files.
void xPrsChainWin::SetFileMode(std::int32_t mode) {
    SetAllNodes(mode != 0);
    list_->Invalidate();
    if (xLatestFile* latest = GetLatestFile()) latest->SetCode(mode);
    if (autoFiles_ && userFiles_ && autoFiles_->FindById() && userFiles_->FindById()) {
        setTitleBackground(userFiles_, mode ? kFileModeColor : userFilesNormal_);
        setTitleBackground(autoFiles_, mode ? userFilesNormal_ : kFileModeColor);
        autoFiles_->Invalidate();
        userFiles_->Invalidate();
    }
}

// Keeps three things in step: the active state that Execute reads, the entry in the list and the
// parameter mark. A missing or disabled node is skipped and keeps its state, even when all the
// others are switched.
void xPrsChainWin::SetNode(xPrsNodeButton* node, bool on) {
    if (!node || !node->IsEnabled()) return;
    node->SetActive(on);
    if (on) {
        AddToExecutingList(node);
        node->MarkParametersSet();
    } else {
        RemoveFromExecutingList(node);
        node->MarkParametersUnset();
    }
}

void xPrsChainWin::showStatus() {
    if (!current_) return;
    status_->SetText(current_->GetAltLabel());
    status_->Invalidate();
}

// The node must not be null. Enabling comes first and also happens when the entry is already
// listed.
void xPrsChainWin::AddToExecutingList(xPrsNodeButton* node) {
    EnableExecute(true);
    showStatus();
    RWCString text = list_->GetText();
    // The test looks for the title anywhere in the text, ignoring case, so marking CDI twice
    // leaves one line. A title contained in another listed title would be taken for a duplicate.
    if (!text.contains(node->GetTitle(), RWCString::ignoreCase)) list_->SetText(text + node->GetTitle() + "\n");
}

// Does nothing to the list or the buttons when the title is not listed; the status is refreshed
// either way.
void xPrsChainWin::RemoveFromExecutingList(xPrsNodeButton* node) {
    RWCString text = list_->GetText();
    RWCString entry = node->GetTitle() + "\n";
    std::size_t at = text.index(entry, 0, RWCString::ignoreCase);
    if (at != RW_NPOS) {
        // Joins the text before and after the entry. For "Basis Func", "CDI" and "Inverter", each
        // followed by a line break, the length is 24; CDI starts at 11 and takes 4, so the first
        // 11 and the last 9 characters remain.
        RWCString rest = text(0, at) + text(at + entry.length(), text.length() - at - entry.length());
        list_->SetText(rest);
        // Removing the last entry disables Execute and User Files.
        EnableExecute(!rest.isNull());
    }
    showStatus();
}

void xPrsChainWin::setDescription(const RWCString& text, const CFont& font) {
    if (!description_) return;
    // Starting from the saved environment means that only the font can differ between calls,
    // whichever text was shown before.
    CEnvironment env = savedEnv_;
    env.SetFont(font);
    description_->SetEnvironment(env, FALSE);
    description_->SetText(text);
    description_->Invalidate();
}

// The previous item is reset through the stored pointer, so an item must stay alive until another
// item, or null, replaces it or Hide drops it. Null clears the prompt and status, and also the
// description when showDescriptions_ is 1.
void xPrsChainWin::ShowItem(xItemState* item) {
    if (current_) current_->SetState(0);
    current_ = item;
    prompt_->SetText(item ? item->GetPrompt() : RWCString());
    status_->SetText(item ? item->GetAltLabel() : RWCString());
    prompt_->Invalidate();
    status_->Invalidate();
    if (description_ && showDescriptions_ == 1)
        setDescription(item ? item->GetDescription() : RWCString(), descriptionFont());
}

void xPrsChainWin::ShowParameterHint() {
    setDescription("\n\nYou have to initialize parameters first. \nDouble click on the button to bring up the dialog.",
                   GetSettingsFont());
}

// Loads the node's parameters from the project's parameter file, lets the user edit them, saves
// them and marks the node by the result.
void xPrsChainWin::EditNode(xPrsNodeButton* node) {
    if (!node) return;
    WINDOW win = GetOwnXVTWindow();
    EVENT_MASK mask = xvt_win_get_event_mask(win);
    // While the dialog or the editor is open this window receives update events only, so it still
    // repaints but takes no clicks or keys that could start another edit or a run.
    xvt_win_set_event_mask(win, EM_UPDATE);
    std::unique_ptr<xPrsCont> cont;
    // Registered processes supply their own container. The editor node has none: it runs the
    // external editor, cont stays null, and the node's parameter mark is not touched.
    if (const xProcessEntry* entry = xProcessRegistry::Find(node->GetId())) cont = entry->makeParameters();
    else if (node->GetId() == kBodiesProcessId) cont = std::make_unique<xPrsCont>(kBodiesProcessId);
    else if (node->GetId() == kEditorNodeId) LaunchDescriptorEditor();
    if (cont) {
        cont->LoadParameters(GetParFileName(), &GetParDirectory());
        std::int32_t result = cont->EditParameters(-1);
        // Saving is requested whatever the dialog returned; the result decides only the mark
        // below, where -1 means unset.
        cont->SaveParameters();
        cont.reset();
        if (result == -1) node->MarkParametersUnset();
        else node->MarkParametersSet();
    }
    // Each path has to reach this line. An early return added above would leave the window
    // receiving updates only.
    xvt_win_set_event_mask(win, mask);
    Invalidate();
}

// Runs the external editor on the current project's descriptor file, warns if the file changed,
// and then brings the descriptor in memory up to date.
void xPrsChainWin::LaunchDescriptorEditor() {
    DIRECTORY current{};
    // The editor is launched from the start-up directory, and the previous one is restored
    // afterwards only if it could be read here.
    bool saved = xvt_fsys_get_dir(&current) != 0;
    xvt_fsys_set_dir_startup();
    RWCString path = MakePath(&GetDescriptorDirectory(), GetDescriptorFileName());
    // Taken before the launch so that a save made in the editor gets a later file time.
    std::time_t launched = std::time(nullptr);
    // The program and its words come from the settings; the descriptor's
    // path is one more argument, whatever blanks or quotes it holds, in the
    // host's own form (the other program does not resolve "\\").
    LaunchEditor(EditorCommand(), RWCString(kst::ResolvePath(path.data())));
    if (saved) xvt_fsys_set_dir(&current);
    struct stat st {};
    // Both times are compared in whole seconds and the test is strict: with a launch at 1000, a
    // file time of 1001 brings the note and 1000 does not. A file that cannot be examined brings
    // none.
    if (::stat(kst::ResolvePath(path.data()).c_str(), &st) == 0 && launched < st.st_mtime)
        ShowNoteDialog("The System Descriptor has been changed. We strongly recommend to reprocess current survey "
                       "starting from ASCII->BIN conversion.",
                       10000, "OK", nullptr, nullptr);
    // Every user of the shared descriptor keeps it: it is read again in place.
    if (GetEMDescriptor()) ReloadEMDescriptor();
    else OpenEMDescriptor();
    // Sent after the descriptor has been read again, so that whatever handles the command does not
    // work from the state before the edit.
    if (CDocument* doc = GetDocument()) doc->DoCommand(kEditorNodeId, this);
}
