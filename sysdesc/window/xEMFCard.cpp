/*
 * Lets the user open a sample ASCII data file, give its comment line and item counts, and assign
 * its columns to standard items, user items or channels of the descriptor. Opening a file shows
 * its text and builds the controls; Parse checks the counts, fills a two-row matrix and rebuilds a
 * grid with a list button under each visible column. A choice is stored in the descriptor as a
 * position counted from 1, with 0 for unassigned. BuildChoices fixes the entry order by which
 * OnItemSelected and ShowAssignment translate between lists and descriptor, and CanClose refuses
 * until the required positions are set.
 */
#include "sysdesc/window/xEMFCard.h"

#include "core/FileChoice.h"
#include "core/PathHelpers.h"
#include "core/xDoc.h"
#include "powerpp/document.h"
#include "powerpp/menu.h"
#include "powerpp/native.h"
#include "rw/collstr.h"
#include "rw/filepath.h"
#include "rw/ordcltn.h"
#include "sysdesc/SampleFile.h"
#include "sysdesc/window/CardHelpers.h"
#include "sysdesc/xEMFDesc.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xEditBox.h"
#include "ui/xGridEdWin.h"
#include "ui/xTxtGrd.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_win.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

PP_DEFINE_TYPE(xEMFCard, 23515, "xEMFCard", xCard::TypeInfo())

namespace {
constexpr const char* kNoItem = "***";
constexpr const char* kOpenPrompt = "Open sample EM data file (must be ASCII!)";
constexpr std::size_t kMaxUserTitle = 20;

// The prompts live at namespace scope because AddPromptItem is given their addresses, so they have
// to outlast the cards that registered them.
CStringRWC gSamplePrompt(
    "EM Data sample.\n"
    "This is a beginning of ASCII data file you specified. You can scroll through it to determine number of comment "
    "lines\n"
    "at its beginning and number of data record items, both values needed in edit boxes bellow.");
CStringRWC gCommentPrompt("Number of comment lines\n"
                          "Specify number of comment lines at the beginning of each EM data file.\n"
                          "This number has to be *the same for all files* in processed data set.");
CStringRWC gItemsPrompt("Number of items per EM data record.\n"
                        "Specify number of items in each data record.\n"
                        "Please note that following information has to be present in each data record: line, station "
                        "(or FID), x, y, z (coordinates)\n"
                        "and at least three sampling channels.");
CStringRWC gSelectionPrompt("EM data record item selection.\n"
                            "Use listboxes to select position of required information within the EM data record.\n"
                            "Please note that the following has to be present in each data record: line, station (or "
                            "FID), x, y, z (coordinates)\n"
                            "and at least three sampling channels.");
CStringRWC gParsePrompt("Parse EM data.\n"
                        "Specified sample EM data file is read and parsed using number of comment lines and number of "
                        "items per data record.\n"
                        "You can re-parse anytime by changing those values and hitting the parse button.");

float ButtonHeight() { return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_BUTTON_HEIGHT)); }

// Channel positions are kept in float matrices; cutting them to whole numbers lets them be
// compared with integer column positions.
std::int32_t Whole(float v) { return static_cast<std::int32_t>(v); }

} // namespace

// The flag is a function-local static shared by all cards, so one "Don't Show Again" silences the
// question until the program ends.
bool& xEMFCard::WarnOnModeChange() {
    static bool warn = true;
    return warn;
}

xEMFCard::xEMFCard(xEMFDesc* desc, CWindow* window, const CRect& frame) : xCard(window, frame), desc_(desc) {
    random_ = desc_->IsRandomPositioning() ? 1 : 0;
    const float w = frame.Width();
    const float top = frame.Height() / 2;
    // The same button serves two stages: here it opens a sample, and BuildLayout later moves it,
    // retitles it and gives it the parse command.
    parseButton_ = new NButton(this, CRect(0.3f * w, top, 0.7f * w, top + ButtonHeight()), "Open Sample ASCII Data...");
    parseButton_->SetId(kParseButtonId);
    parseButton_->SetCommand(kOpenSampleCmd);
}

xEMFCard::~xEMFCard() = default;

NListButton* xEMFCard::GetList(int k) const {
    // Gives null for an index outside the visible columns. SetListTo depends on this when the
    // column it is asked to reset is scrolled out of view.
    return k >= 0 && k < static_cast<int>(lists_.size()) ? lists_[static_cast<std::size_t>(k)] : nullptr;
}
xTxtGrd* xEMFCard::GetGrid() const { return grid_; }
// Null until a sample has been shown, which BuildLayout and BuildSelectionArea take as the sign
// that there is nothing to lay out yet.
NScrollText* xEMFCard::GetSampleView() const { return dynamic_cast<NScrollText*>(FindSubview(kSampleViewId)); }

void xEMFCard::MarkChanged() { MarkDocumentChanged(this); }

// ---------------------------------------------------------------------------
// The sample file

void xEMFCard::ShowSampleLines(const RWCString& path) {
    NScrollText* view = GetSampleView();
    if (!view) {
        const float w = GetFrame().Width();
        view = new NScrollText(this, CRect(10, 10, w - 10, 110), TX_READONLY | TX_BORDER, 2000);
        view->SetId(kSampleViewId);
        CEnvironment env = *view->GetEnvironment();
        env.SetFont(CFont("helvetica", XVT_FS_NONE, 10));
        view->SetEnvironment(env, FALSE);
        // Prompt areas are registered in global co-ordinates, so the card's origin is added to the
        // view's frame.
        const CPoint o = GetGlobalOrigin();
        const CRect f = view->GetFrame();
        AddPromptItem(new CRectRWC(o.x + f.left, o.y + f.top, o.x + f.right, o.y + f.bottom), &gSamplePrompt);
    }
    view->Reset();
    std::ifstream in(path.str(), std::ios::binary);
    for (const RWCString& line : kst::sample::ReadSampleLines(in)) view->AppendParagraph(line);
    // The view shows the file from its first line.
    view->SelectSomeText(0, 0, 0, 0, 0, 0);
}

bool xEMFCard::OpenSampleFile() {
    FILE_SPEC fs{};
    xvt_fsys_get_default_dir(&fs.dir);
    if (!samplePath_.isNull()) DirectoryOfPath(&fs.dir, samplePath_);
    SetFileSpecType(&fs, "*");
    if (kst::ChooseFile(&fs, kOpenPrompt, true, GetWindow() ? GetWindow()->GetXVTWindow() : NULL_WIN) !=
        kFileDialogChosen)
        return false;
    samplePath_ = MakePath(&fs.dir, fs.name);
    samplePathIsNew_ = true;
    // samplePath_ keeps the path as chosen, for the descriptor and for messages, while
    // hostSamplePath_ holds the resolved form that is actually opened.
    hostSamplePath_ = RWCString(kst::ResolvePath(samplePath_.view()));
    ShowSampleLines(hostSamplePath_);
    return true;
}

bool xEMFCard::ReopenSampleFile() {
    RWCString folder;
    if (CWindow* w = GetWindow())
        if (auto* doc = dynamic_cast<xDoc*>(w->GetDocument())) folder = doc->GetDirectoryText();
    const std::string path = kst::sample::SamplePathOnHost(desc_->GetSampleFileName(), folder);
    // The file is tried before any member changes, so a failed attempt leaves the card as it was
    // and ActivateMenus can try again at the next activation.
    if (!std::ifstream(path).good()) return false;
    samplePath_ = desc_->GetSampleFileName();
    samplePathIsNew_ = false;
    ShowSampleLines(RWCString(path));
    hostSamplePath_ = RWCString(path);
    return true;
}

// Creates the controls on the first call and only refreshes their values on later ones, with
// commentBox_ as the mark of whether they exist. It needs the sample view, whose frame fixes the
// positions: the 120 units left below it are for the grid and the lists.
void xEMFCard::BuildLayout() {
    NScrollText* view = GetSampleView();
    if (!view) return;
    const CRect v = view->GetFrame();
    // For a card 620 wide the view runs from 10 to 610, so the boxes end at 10 + 0.66 * 600 = 406.
    // The 150-wide buttons are centred in the remaining 204 and start at 406 + 27 = 433.
    const float boxRight = 10 + 0.66f * v.Width();
    const float top = v.bottom + 120;
    const CPoint o = GetGlobalOrigin();
    auto prompt = [&](CView* c, CStringRWC* text) {
        const CRect f = c->GetFrame();
        AddPromptItem(new CRectRWC(o.x + f.left, o.y + f.top, o.x + f.right, o.y + f.bottom), text);
    };
    if (!commentBox_) {
        commentBox_ = new xEditBox(this, CRect(10, top, boxRight, top + 23), 80, static_cast<long>(desc_->GetCommentLines()),
                                   "No. of comment lines at the beginning of file", "%d");
        commentBox_->SetId(kCommentLinesId);
        itemsBox_ = new xEditBox(this, CRect(10, top + 24, boxRight, top + 47), 80,
                                 static_cast<long>(desc_->GetItemsPerRecord()), "No. of items per each data record", "%d");
        itemsBox_->SetId(kItemsPerRecordId);
        // The check boxes one under the other below the edit boxes, each as
        // high as the toolkit makes such a control, so the second one stays
        // on the card.
        const float ch = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_RADIO_HEIGHT));
        randomBox_ = new NCheckBox(this, CRect(10, top + 48, boxRight, top + 48 + ch), "EM channels/frequencies positioned at random");
        randomBox_->SetId(kRandomBoxId);
        randomBox_->SetSelectCommand(kRandomOnCmd);
        randomBox_->SetDeselectCommand(kRandomOffCmd);
        geosoftBox_ = new NCheckBox(this, CRect(10, top + 48 + ch, boxRight, top + 48 + 2 * ch), "Geosoft data format");
        geosoftBox_->SetId(kGeosoftBoxId);
        geosoftBox_->SetSelectCommand(kGeosoftOnCmd);
        geosoftBox_->SetDeselectCommand(kGeosoftOffCmd);
        const float bh = ButtonHeight();
        const float left = boxRight + (v.right - boxRight - 150) / 2;
        parseButton_->Size(CRect(left, top, left + 150, top + bh));
        parseButton_->SetTitle("Parse data");
        parseButton_->SetCommand(kParseCmd);
        replaceButton_ = new NButton(this, CRect(left, top + 24, left + 150, top + 24 + bh), "Replace sample data");
        replaceButton_->SetCommand(kReplaceSampleCmd);
        prompt(commentBox_, &gCommentPrompt);
        prompt(itemsBox_, &gItemsPrompt);
        prompt(parseButton_, &gParsePrompt);
        for (CView* c : std::initializer_list<CView*>{commentBox_, itemsBox_, randomBox_, geosoftBox_, parseButton_,
                                                      replaceButton_})
            AddNavigableView(c);
    } else {
        commentBox_->SetValue(static_cast<long>(desc_->GetCommentLines()));
        itemsBox_->SetValue(static_cast<long>(desc_->GetItemsPerRecord()));
    }
    randomBox_->Select(random_ ? TRUE : FALSE);
    geosoftBox_->Select(desc_->IsGeosoft() ? TRUE : FALSE);
}

// Starts from the descriptor's counts, which stand in where a box does not exist yet, and stores
// the result before checking it. A false return therefore means that parsing must not go on, not
// that the descriptor is unchanged.
bool xEMFCard::ValidateCounts() {
    int comments = desc_->GetCommentLines();
    int items = desc_->GetItemsPerRecord();
    if (commentBox_) commentBox_->GetInt(&comments);
    if (itemsBox_) itemsBox_->GetInt(&items);
    desc_->SetCommentLines(comments);
    desc_->SetItemsPerRecord(items);
    if (comments < 0) {
        xvt_dm_post_error("Negative number of comment lines in file header specified.");
        return false;
    }
    // xvt_dm_post_ask returns 0, 1 or 2 for its first, second or third button. "No" comes first
    // here, so only 1, "Yes", lets a large count through. Exactly 30 lines pass without a
    // question, 31 do not; the item limit of 256 below works the same way.
    if (comments > 30 && xvt_dm_post_ask("No", "Yes", "Cancel",
                                         "Are you sure the data file headers contain more than 30 comment lines?") != 1)
        return false;
    if (items < 8) {
        xvt_dm_post_error("The data record has to contain at least eight items comprising Flight number, Line number, "
                          "FID, x, y, altitude and two data channels.");
        return false;
    }
    if (items > 256 &&
        xvt_dm_post_ask("No", "Yes", "Cancel", "Are you sure the data file records contain more than 256 items?") != 1)
        return false;
    // Two records of that many values must fit in memory.
    if (items > kst::sample::kMaxItemsPerRecord) {
        xvt_dm_post_error("Not enough memory for two data records of %d items.", items);
        return false;
    }
    return true;
}

void xEMFCard::ParseSample() {
    const int items = desc_->GetItemsPerRecord();
    // Rows 0 and 1 hold two records with a column for each item, so 12 items give the bounds 0..1
    // by 0..11. The matrix is cleared only when its size changes. Parse runs ValidateCounts first,
    // so at least eight columns are asked for here.
    if (sample_.GetNRows() != 2 || sample_.GetNCols() != items) {
        sample_.ResizeBounds(0, 1, 0, items - 1);
        sample_.Fill(0.0f);
    }
    const std::string path = hostSamplePath_.isNull() ? kst::ResolvePath(samplePath_.view()) : hostSamplePath_.str();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        xvt_dm_post_warning("File %s does not exist.", samplePath_.data());
        return;
    }
    kst::sample::ParseSampleRecords(in, desc_->GetCommentLines(), sample_);
}

void xEMFCard::Parse() {
    if (!ValidateCounts()) return;
    // Refresh rebuilds the grid and lists only while this flag is set. It has to follow
    // ParseSample, which may resize the matrix that the new grid is built over.
    rebuildNeeded_ = 1;
    ParseSample();
    Refresh();
}

// Needs sample_ and choices_ filled beforehand. An earlier area must already be gone, because
// grid_ is simply overwritten and the new lists are appended to lists_. Without a view or without
// items the method returns early and creates no grid and no lists.
void xEMFCard::BuildSelectionArea() {
    firstVisible_ = 0;
    NScrollText* view = GetSampleView();
    if (!view) return;
    const CRect v = view->GetFrame();
    const int items = std::max(0, desc_->GetItemsPerRecord());
    visibleColumns_ = std::min(items, kMaxVisibleColumns);
    if (visibleColumns_ == 0) return;
    // A column is as wide as it would be with the maximum number shown, and a narrower grid is
    // centred. With half that number, the grid covers half of the view and starts a quarter of the
    // view's width in.
    const float slot = v.Width() / kMaxVisibleColumns;
    const float width = slot * visibleColumns_;
    const float left = v.left + (v.Width() - width) / 2;
    const float top = v.bottom + 10;
    grid_ = new xTxtGrd(this, CRect(left, top, left + width, top + 35), 2, visibleColumns_, FALSE, FALSE, &sample_);
    grid_->SetId(kGridId);
    // Line numbers and co-ordinates with the digits the file gives them
    // (1010, 498123.5, 7100123), not in the exponent form; a value whose
    // digits do not fit its column is rounded to what the column shows.
    grid_->SetCellDigits(7);
    // Room for a horizontal scroll bar is kept only when there are more items than columns shown;
    // otherwise the lists move up against the grid.
    const float bar = items > kMaxVisibleColumns ? static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT)) : 0;
    const float listTop = top + 35 + 4 + bar;
    for (int k = 0; k < visibleColumns_; ++k) {
        auto* list = new NListButton(this, CRect(left + k * slot, listTop, left + (k + 1) * slot, listTop + 200));
        CEnvironment env = *list->GetEnvironment();
        env.SetFont(CFont("helvetica", XVT_FS_NONE, 8));
        list->SetEnvironment(env, FALSE);
        list->IListButton(choices_, 0);
        // The id carries the column index: DoCommand subtracts kFirstListId to learn which list
        // was used. The ids from kFirstListId upward must therefore not be given to other
        // controls.
        list->SetId(kFirstListId + k);
        list->SetCommand(kItemSelectedCmd);
        lists_.push_back(list);
    }
    const CPoint o = GetGlobalOrigin();
    // The prompt area spans the grid and just the top 23 units of the lists, not the full 200 they
    // are created with.
    AddPromptItem(new CRectRWC(o.x + left, o.y + top, o.x + left + width, o.y + listTop + 23), &gSelectionPrompt);
}

// Leaves grid_ null and lists_ empty, so GetList returns null and the scroll command is ignored
// until BuildSelectionArea has run again.
void xEMFCard::DeleteSelectionArea() {
    if (grid_) {
        grid_->DeleteLabels();
        delete grid_;
        grid_ = nullptr;
    }
    for (NListButton* l : lists_) delete l;
    lists_.clear();
    visibleColumns_ = 0;
}

// BuildChoices comes first because BuildSelectionArea fills the new lists from choices_. The first
// rebuild finds no old area to delete and just sets sampleLoaded_, which from then on tells the
// other methods that a sample has been laid out.
void xEMFCard::Refresh() {
    BuildChoices();
    if (rebuildNeeded_) {
        rebuildNeeded_ = 0;
        if (!sampleLoaded_) sampleLoaded_ = 1;
        else DeleteSelectionArea();
        BuildSelectionArea();
        ShowAllAssignments();
        // The counts shown have just been used, so the button stays off until an edit sends
        // kEditChangedCmd, which enables it again.
        if (parseButton_) parseButton_->Disable();
    }
    Show();
    Invalidate();
}

// ---------------------------------------------------------------------------
// Commands and menus

bool xEMFCard::AskProceed(const char* message) {
    if (!WarnOnModeChange()) return true;
    switch (xvt_dm_post_ask("Proceed", "Don't Show Again", "Cancel", "%s", message)) {
    case 0: return true;
    case 1: WarnOnModeChange() = false; return true;
    default: return false;
    }
}

void xEMFCard::ChangeMode(bool random) {
    const char* message = random ? "Selecting random channels/freq will invalidate previously selected channel/freq "
                                   "positions."
                                 : "Selecting consecutive channels/freq will invalidate previously selected "
                                   "channel/freq positions.";
    if (!AskProceed(message)) {
        // The check box has already changed by the time its command arrives, so a refusal sets it
        // back to the opposite of the requested mode.
        if (randomBox_) randomBox_->Select(random ? FALSE : TRUE);
        return;
    }
    random_ = random ? 1 : 0;
    // Columns need rebuilding only if a sample has been laid out; otherwise Refresh just renews
    // the choices.
    rebuildNeeded_ = sampleLoaded_;
    // Channel positions chosen in one mode are not carried over to the other, so they are all
    // zeroed, while standard and user items keep theirs.
    if (desc_->IsInPhaseQuadrature()) {
        desc_->GetQuadraturePositions().Fill(0.0f);
        desc_->GetInPhasePositions().Fill(0.0f);
    } else {
        desc_->GetChannelPositions().Fill(0.0f);
    }
    Refresh();
}

BOOLEAN xEMFCard::DoCommand(long command, void* data) {
    switch (command) {
    case kOpenSampleCmd:
        if (OpenSampleFile()) {
            // The layout has to exist before Parse, which reads the counts from its edit boxes.
            // With no item count in the descriptor yet, nothing is parsed here: the user fills in
            // the boxes and presses the parse button.
            BuildLayout();
            if (desc_->GetItemsPerRecord() != 0) Parse();
        }
        return TRUE;
    case kReplaceSampleCmd:
        if (OpenSampleFile() && desc_->GetItemsPerRecord() != 0) Parse();
        return TRUE;
    case kParseCmd: Parse(); return TRUE;
    case kRandomOnCmd: ChangeMode(true); return TRUE;
    case kRandomOffCmd: ChangeMode(false); return TRUE;
    case kGeosoftOnCmd:
    case kGeosoftOffCmd:
        desc_->SetGeosoft(command == kGeosoftOnCmd);
        MarkChanged();
        return TRUE;
    case kItemSelectedCmd:
        if (auto* list = static_cast<CView*>(data)) {
            OnItemSelected(static_cast<int>(list->GetId() - kFirstListId));
            MarkChanged();
        }
        return TRUE;
    case kGridOriginCmd:
        if (grid_) {
            // The lists stay where they are while the grid scrolls, so they must be set anew for
            // the columns now above them. With an origin of 3, the first list stands for position
            // 4.
            firstVisible_ = static_cast<int>(grid_->GetOrigin().x);
            ShowAllAssignments();
        }
        return TRUE;
    case kEditChangedCmd:
        if (parseButton_ && !parseButton_->IsEnabled()) parseButton_->Enable();
        return TRUE;
    default: return xCard::DoCommand(command, data);
    }
}

BOOLEAN xEMFCard::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    switch (tag) {
    case kAddUserItemTag:
        AddUserItem();
        Refresh();
        return TRUE;
    case kRemoveUserItemTag:
        RemoveUserItem();
        Refresh();
        return TRUE;
    case kEditUserItemTag: return TRUE;
    default: return xCard::DoMenuCommand(tag, shift, control);
    }
}

BOOLEAN xEMFCard::ActivateMenus() {
    // A stored sample is opened on activation, not in the constructor. Since sampleLoaded_ is set
    // only by Refresh during a rebuild, a missing file, a zero item count or refused counts mean
    // that the attempt is repeated at the next activation.
    if (!sampleLoaded_ && !desc_->GetSampleFileName().isNull()) {
        if (ReopenSampleFile()) {
            BuildLayout();
            if (desc_->GetItemsPerRecord() != 0) Parse();
        }
    } else if (rebuildNeeded_ && sampleLoaded_) {
        // The sample is already in memory, so the columns are rebuilt without reading the file
        // again. The old area goes first, as BuildChoices would otherwise refill lists that are
        // about to be deleted.
        rebuildNeeded_ = 0;
        DeleteSelectionArea();
        BuildChoices();
        BuildSelectionArea();
        ShowAllAssignments();
        Show();
        Invalidate();
    }
    return xCard::ActivateMenus();
}

void xEMFCard::AddMenus(CMenuBar* bar) {
    CSubmenu* edit = bar ? bar->FindSubmenu(kEditMenuTag) : nullptr;
    // The bar may already hold the submenu, so a repeated call adds nothing.
    if (!edit || edit->FindItem(kUserItemMenuTag)) return;
    auto* sub = new CSubmenu("User Item", kUserItemMenuTag);
    sub->AppendItem(new CMenuItem("Add", kAddUserItemTag));
    sub->AppendItem(new CMenuItem("Remove", kRemoveUserItemTag));
    sub->AppendItem(new CMenuItem("Edit", kEditUserItemTag));
    edit->AppendItem(sub);
}

BOOLEAN xEMFCard::UpdateMenus(CMenuBar* bar) {
    if (!bar) return FALSE;
    const bool any = desc_->GetNumberOfUserItems() > 0;
    bar->EnableItem(kUserItemMenuTag, true);
    bar->EnableItem(kAddUserItemTag, true);
    bar->EnableItem(kRemoveUserItemTag, any);
    bar->EnableItem(kEditUserItemTag, any);
    bar->Update();
    return TRUE;
}

void xEMFCard::RemoveMenus(CMenuBar* bar) {
    if (CSubmenu* edit = bar ? bar->FindSubmenu(kEditMenuTag) : nullptr) edit->RemoveItem(kUserItemMenuTag);
}

BOOLEAN xEMFCard::CanClose(RWCString& message) {
    if (sampleLoaded_) {
        int comments = desc_->GetCommentLines();
        int items = desc_->GetItemsPerRecord();
        if (commentBox_) commentBox_->GetInt(&comments);
        if (itemsBox_) itemsBox_->GetInt(&items);
        // Compared before they are stored, because afterwards box and descriptor agree and the
        // change would go unnoticed.
        if (comments != desc_->GetCommentLines() || items != desc_->GetItemsPerRecord()) MarkChanged();
        desc_->SetItemsPerRecord(items);
        desc_->SetCommentLines(comments);
    }
    const char* reason = nullptr;
    // The first gap found is the one reported, and later checks are skipped. A missing line number
    // is accepted for Geosoft data only.
    if (desc_->GetPosition(xEMFDesc::kLine) == 0 && !desc_->IsGeosoft()) reason = "Undefined position of line number.";
    else if (desc_->GetPosition(xEMFDesc::kFID) == 0) reason = "Undefined position of FID.";
    else if (desc_->GetPosition(xEMFDesc::kEast) == 0) reason = "Undefined position of x coordinate.";
    else if (desc_->GetPosition(xEMFDesc::kNorth) == 0) reason = "Undefined position of y coordinate.";
    const bool iq = desc_->IsInPhaseQuadrature();
    for (std::int32_t c = 101; !reason && c <= xTRClasf::kLast; ++c) {
        // The smaller of the two limits keeps the index inside the matrix: with 20 channels and 16
        // columns, channels 1 to 16 are checked.
        const std::int32_t n = std::min(desc_->GetChannelCount(c), desc_->GetNumberOfColumns());
        for (std::int32_t j = 1; !reason && j <= n; ++j) {
            if (iq) {
                if (desc_->GetQuadraturePositions()(c, j) == 0) reason = "Undefined QUADRATURE position.";
                else if (desc_->GetInPhasePositions()(c, j) == 0) reason = "Undefined PHASE position.";
            } else if (desc_->GetChannelPositions()(c, j) == 0) {
                reason = "Undefined position of some channels.";
            }
        }
    }
    if (reason) {
        message = reason;
        return FALSE;
    }
    // A message already present when the call came in also refuses the close, and the sample name
    // is then not stored.
    if (!message.isNull()) return FALSE;
    // A newly chosen sample is stored by its folder and name; one reopened
    // from the descriptor keeps the name as the file had it.
    if (sampleLoaded_ && samplePathIsNew_) desc_->SetSampleFileName(samplePath_);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Item assignment

void xEMFCard::BuildChoices() {
    // Other methods compute with this order: index 0 is "***", then come the standard items, the
    // user items and the channels, so the first user item sits at kStandardItems + 1.
    // ShowAssignment builds the same channel labels and DecodeChannel takes them apart, so a
    // change to their form has to be made in all three.
    choices_.clear();
    choices_.emplace_back(kNoItem);
    for (int i = 0; i < xEMFDesc::kStandardItems; ++i) choices_.emplace_back(xEMFDesc::StandardLabel(i));
    for (std::size_t u = 0; u < desc_->GetNumberOfUserItems(); ++u) choices_.push_back(desc_->GetUserTitle(u));
    const bool iq = desc_->IsInPhaseQuadrature();
    for (std::int32_t c = 101; c <= xTRClasf::kLast; ++c) {
        const std::int32_t n = desc_->GetChannelCount(c);
        if (n == 0) continue;
        const RWCString name = xTRClasf::ComponentName(c);
        // With consecutive channels one entry for channel 1 is enough, since FillSequential
        // derives the rest. In random mode a component with 5 channels gets 5 entries, or 10 when
        // in-phase and quadrature are listed separately.
        const std::int32_t last = random_ ? n : 1;
        for (std::int32_t j = 1; j <= last; ++j) {
            const RWCString index = "[" + RWCString(std::to_string(j)) + "]";
            if (iq) {
                choices_.push_back("P " + name + index);
                choices_.push_back("Q " + name + index);
            } else {
                choices_.push_back(name + index);
            }
        }
    }
    for (NListButton* l : lists_) l->IListButton(choices_, 0);
}

int xEMFCard::ChoiceIndex(const RWCString& text) const {
    // A text that is not in the list falls back to index 0, the "***" entry.
    const auto it = std::find(choices_.begin(), choices_.end(), text);
    return it == choices_.end() ? 0 : static_cast<int>(it - choices_.begin());
}

void xEMFCard::SetListTo(int k, int choice) {
    if (NListButton* l = GetList(k)) l->SelectItem(choice);
}

// Looks for the column's position among the standard items, then the user items, then the
// channels. The first two groups end the search at the first hit; among channels the last hit
// counts. Without a hit the list shows "***".
void xEMFCard::ShowAssignment(int k) {
    const std::int32_t p = PositionOf(k);
    for (int i = 0; i < xEMFDesc::kStandardItems; ++i)
        if (desc_->GetPosition(static_cast<xEMFDesc::Item>(i)) == p) return SetListTo(k, i + 1);
    for (std::size_t u = 0; u < desc_->GetNumberOfUserItems(); ++u)
        if (desc_->GetUserPosition(u) == p) return SetListTo(k, xEMFDesc::kStandardItems + 1 + static_cast<int>(u));
    const bool iq = desc_->IsInPhaseQuadrature();
    int found = 0;
    for (std::int32_t c = 101; c <= xTRClasf::kLast; ++c) {
        // In consecutive mode only channel 1 is looked up, because only it has an entry in the
        // lists. A column that holds channel 2 or later therefore shows "***".
        const std::int32_t n = std::min(random_ ? desc_->GetChannelCount(c) : 1, desc_->GetNumberOfColumns());
        if (desc_->GetChannelCount(c) == 0) continue;
        const RWCString name = xTRClasf::ComponentName(c);
        for (std::int32_t j = 1; j <= n; ++j) {
            const RWCString index = "[" + RWCString(std::to_string(j)) + "]";
            if (iq) {
                if (Whole(desc_->GetQuadraturePositions()(c, j)) == p) found = ChoiceIndex("Q " + name + index);
                else if (Whole(desc_->GetInPhasePositions()(c, j)) == p) found = ChoiceIndex("P " + name + index);
            } else if (Whole(desc_->GetChannelPositions()(c, j)) == p) {
                found = ChoiceIndex(name + index);
            }
        }
    }
    SetListTo(k, found);
}

void xEMFCard::ShowAllAssignments() {
    for (int k = 0; k < static_cast<int>(lists_.size()); ++k) ShowAssignment(k);
}

// Sets whatever it finds at position p back to 0 before the column gets a new meaning. A standard
// or user item ends the search, whereas the channel loop goes on and clears further matches too.
// In consecutive mode it looks at channel 1 alone.
void xEMFCard::ReleasePosition(std::int32_t p) {
    for (int i = 0; i < xEMFDesc::kStandardItems; ++i) {
        const auto item = static_cast<xEMFDesc::Item>(i);
        if (desc_->GetPosition(item) == p) {
            desc_->SetPosition(item, 0);
            return;
        }
    }
    for (std::size_t u = 0; u < desc_->GetNumberOfUserItems(); ++u) {
        if (desc_->GetUserPosition(u) == p) {
            desc_->SetUserPosition(u, 0);
            return;
        }
    }
    const bool iq = desc_->IsInPhaseQuadrature();
    for (std::int32_t c = 101; c <= xTRClasf::kLast; ++c) {
        if (desc_->GetChannelCount(c) == 0) continue;
        const std::int32_t n = std::min(random_ ? desc_->GetChannelCount(c) : 1, desc_->GetNumberOfColumns());
        for (std::int32_t j = 1; j <= n; ++j) {
            if (iq) {
                if (Whole(desc_->GetQuadraturePositions()(c, j)) == p) desc_->GetQuadraturePositions()(c, j) = 0;
                if (Whole(desc_->GetInPhasePositions()(c, j)) == p) desc_->GetInPhasePositions()(c, j) = 0;
            } else if (Whole(desc_->GetChannelPositions()(c, j)) == p) {
                desc_->GetChannelPositions()(c, j) = 0;
            }
        }
    }
}

// Takes apart a label made by BuildChoices. In "Q abcd[3]", with abcd for a four-character name,
// the name starts at 2, the bracket is at 6 and the channel is 3; without in-phase and quadrature
// data the name starts at 0. The outputs may be used only after a true return, as m is set last.
bool xEMFCard::DecodeChannel(const RWCString& choice, std::int32_t& component, std::int32_t& channel,
                             FloatMatrix*& m) {
    const bool iq = desc_->IsInPhaseQuadrature();
    const std::string& s = choice.str();
    const std::size_t start = iq ? 2 : 0;
    const std::size_t open = s.find('[', start);
    const std::size_t close = s.find(']', open == std::string::npos ? start : open);
    // The length is checked before substr, which throws when its start lies beyond the end of the
    // string.
    if (s.size() < start + 4 || open == std::string::npos || close == std::string::npos) return false;
    component = xTRClasf::ComponentId(RWCString(s.substr(start, 4)));
    channel = std::atoi(s.substr(open + 1, close - open - 1).c_str());
    if (component < 101 || component > xTRClasf::kLast || channel < 1 || channel > desc_->GetNumberOfColumns())
        return false;
    if (!iq) m = &desc_->GetChannelPositions();
    else m = s[0] == 'Q' ? &desc_->GetQuadraturePositions() : &desc_->GetInPhasePositions();
    return true;
}

// The column is released first in every case, so choosing "***" needs nothing more. The list index
// is then split by the order of BuildChoices: with 2 user items, kStandardItems + 1 and + 2 are
// those items and anything higher is a channel.
void xEMFCard::OnItemSelected(int k) {
    NListButton* list = GetList(k);
    if (!list) return;
    const std::int32_t p = PositionOf(k);
    const int s = list->GetSelectPosition();
    ReleasePosition(p);
    if (s <= 0) return;
    const int users = static_cast<int>(desc_->GetNumberOfUserItems());
    if (s <= xEMFDesc::kStandardItems) {
        const auto item = static_cast<xEMFDesc::Item>(s - 1);
        // AssignPosition works on this copy, since the descriptor is read and written through
        // calls. After a refusal the copy is unchanged, and writing it back has no effect on the
        // item's position.
        std::int32_t slot = desc_->GetPosition(item);
        AssignPosition(slot, p, k);
        desc_->SetPosition(item, slot);
        return;
    }
    if (s <= xEMFDesc::kStandardItems + users) {
        const auto u = static_cast<std::size_t>(s - xEMFDesc::kStandardItems - 1);
        std::int32_t slot = desc_->GetUserPosition(u);
        AssignPosition(slot, p, k);
        desc_->SetUserPosition(u, slot);
        return;
    }
    std::int32_t c = 0, j = 0;
    FloatMatrix* m = nullptr;
    if (s >= static_cast<int>(choices_.size()) || !DecodeChannel(choices_[static_cast<std::size_t>(s)], c, j, m)) return;
    std::int32_t v = Whole((*m)(c, j));
    if (random_) {
        AssignPosition(v, p, k);
    } else if (AssignPosition(v, p, k) && v == p) {
        // In-phase and quadrature values are taken to alternate in the record, hence the step of
        // 2: P starting at 10 takes 10, 12, 14 and Q starting at 11 takes 11, 13, 15. The chosen
        // channel is stored after the fill, because freeing positions during it can clear a whole
        // component.
        FillSequential(*m, c, p, desc_->IsInPhaseQuadrature() ? 2 : 1);
    }
    (*m)(c, j) = static_cast<float>(v);
}

// Moves an item to position p by way of slot, the position it holds now. An unassigned item, or
// one already at p, is accepted at once; one placed elsewhere needs the user's consent. On a true
// return slot equals p, on a false one it is untouched.
bool xEMFCard::AssignPosition(std::int32_t& slot, std::int32_t p, int k) {
    if (slot == 0 || slot == p) {
        slot = p;
        MarkChanged();
        return true;
    }
    NListButton* list = GetList(k);
    const RWCString chosen = list ? list->GetSelectedText() : RWCString();
    const int answer = xvt_dm_post_ask("No", "Yes", "Cancel", "You have already selected %s. Do you want to erase that selection?",
                                       chosen.data());
    if (answer == 1) {
        // Turns the old position back into a list index: position 5 with three columns scrolled
        // off is list 5 - 3 - 1 = 1. If that column is out of view there is no list to reset. This
        // changes the display only; the move itself is the new slot value.
        SetListTo(slot - firstVisible_ - 1, 0);
        slot = p;
        MarkChanged();
        return true;
    }
    // The list already displays the refused choice, so it is set back to what the descriptor holds
    // for this column.
    ShowAssignment(k);
    return false;
}

// Gives channels 2 and up the positions that follow first, leaving channel 1 to the caller. With
// first 10, step 1 and four channels, channels 2 to 4 get 11, 12 and 13.
void xEMFCard::FillSequential(FloatMatrix& m, std::int32_t c, std::int32_t first, std::int32_t step) {
    const std::int32_t n = std::min(desc_->GetChannelCount(c), m.GetColLast());
    for (std::int32_t j = 2; j <= n; ++j) {
        first += step;
        // Has to come before the write, or the search could find the entry just made and clear it
        // again.
        FreePosition(first);
        m(c, j) = static_cast<float>(first);
    }
}

// Unlike ReleasePosition, this searches beyond channel 1 in consecutive mode as well, because a
// run laid down by FillSequential can overlap any part of another component's run. It stops at the
// first holder it finds.
void xEMFCard::FreePosition(std::int32_t p) {
    for (int i = 0; i < xEMFDesc::kStandardItems; ++i) {
        const auto item = static_cast<xEMFDesc::Item>(i);
        if (desc_->GetPosition(item) == p) {
            desc_->SetPosition(item, 0);
            return;
        }
    }
    const bool iq = desc_->IsInPhaseQuadrature();
    for (std::int32_t c = 101; c <= xTRClasf::kLast; ++c) {
        const std::int32_t n = std::min(desc_->GetChannelCount(c), desc_->GetNumberOfColumns());
        for (std::int32_t j = 1; j <= n; ++j) {
            FloatMatrix* hit = nullptr;
            if (iq) {
                if (Whole(desc_->GetQuadraturePositions()(c, j)) == p) hit = &desc_->GetQuadraturePositions();
                else if (Whole(desc_->GetInPhasePositions()(c, j)) == p) hit = &desc_->GetInPhasePositions();
            } else if (Whole(desc_->GetChannelPositions()(c, j)) == p) {
                hit = &desc_->GetChannelPositions();
            }
            if (!hit) continue;
            // A channel placed at random stands alone, so just that one is cleared. Consecutive
            // channels form a run that is broken by the loss of one position, so the whole
            // component is cleared.
            if (random_) (*hit)(c, j) = 0;
            else desc_->ClearPositions(c);
            return;
        }
    }
}

CPoint xEMFCard::WindowCentre() const {
    const CRect f = GetWindow() ? GetWindow()->GetFrame() : CRect();
    return CPoint(f.left + f.Width() / 2, f.top + f.Height() / 2);
}

void xEMFCard::AddUserItem() {
    CWindow* window = GetWindow();
    const CPoint centre = WindowCentre();
    // This starting text contains a blank, so it is refused if the user accepts it unchanged. The
    // variable is declared outside the loop, and a further round starts from what the last one
    // left in it.
    RWCString title = "User Item";
    for (;;) {
        auto* w = new xUserItemGridEdWin(window ? window->GetDocument() : nullptr, centre,
                                         "Enter new user defined item label:");
        w->SetUpUserItem(&title);
        w->DoModal();
        // The outcome is asked of the class, not of this dialog object, so it has to be read
        // before another such dialog runs.
        if (xGridEdWin::GetCancelled()) return;
        // The first rule broken is the one reported, and the dialog then opens again. A title of
        // 20 characters passes and one of 21 is refused; the duplicate test looks at user titles
        // only.
        const char* refusal = nullptr;
        if (title.contains(" ") || title.contains("\t") || title.isNull()) refusal = "No blanks allowed in item names!";
        else if (title.length() > kMaxUserTitle) refusal = "Item name must not exceed 20 characters!";
        for (std::size_t u = 0; !refusal && u < desc_->GetNumberOfUserItems(); ++u)
            if (desc_->GetUserTitle(u) == title) refusal = "Duplicate item names are not allowed!";
        if (!refusal) break;
        xvt_dm_post_note("%s", refusal);
    }
    // Position 0 adds the item as unassigned; it gets its column when the user picks it in a list.
    desc_->AppendUserItem(title, 0);
    MarkChanged();
}

void xEMFCard::RemoveUserItem() {
    RWOrdered titles = desc_->GetUserItemTitles();
    if (titles.entries() == 0) return;
    CWindow* window = GetWindow();
    const CPoint centre = WindowCentre();
    // Stays at -1 when the dialog closes without a pick, which the test below treats like a
    // cancel.
    std::int32_t picked = -1;
    auto* w = new xSelGridEdWin(window ? window->GetDocument() : nullptr, centre, titles, "Remove User Item ");
    w->SetUpUserItem(&picked);
    w->DoModal();
    // clearAndDestroy deletes the title objects as well as emptying the collection, so it has to
    // wait until the modal dialog that lists them has closed.
    titles.clearAndDestroy();
    if (xGridEdWin::GetCancelled() || picked < 0) return;
    // The list leaves out the first "z(ASL)": the picked entry is found in
    // the format's own items by stepping over it.
    bool skippedZASL = false;
    std::int32_t shown = 0;
    for (std::size_t u = 0; u < desc_->GetNumberOfUserItems(); ++u) {
        if (!skippedZASL && desc_->GetUserTitle(u) == xEMFDesc::kZASL) {
            skippedZASL = true;
            continue;
        }
        // With the items A, z(ASL), B the dialog offers A and B. Picking the second gives 1: A
        // counts as 0, z(ASL) is stepped over and B matches, so index 2 is removed. The method
        // returns at once because the removal changes the list being walked.
        if (shown++ == picked) {
            desc_->RemoveUserItem(u);
            MarkChanged();
            return;
        }
    }
}
