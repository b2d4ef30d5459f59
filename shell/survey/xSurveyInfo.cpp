/*
 * Keeps a survey and its lines as a tree of nodes in a disk file, with one database open at a time
 * for the whole program. The header holds the root's location, and each node records its own
 * location and that of the B-tree mapping its children's names to their locations. A new database
 * is built in a temporary file that replaces the old one on closing, or at a later commit while
 * commits are held. Nodes need an open database before they can be created or loaded. The
 * selection functions at the end walk the nodes and copy check flags to or from a list.
 */
#include "shell/survey/xSurveyInfo.h"

#include "rw/collstr.h"
#include "rw/disktree.h"
#include "rw/filemgr.h"
#include "rw/filepath.h"
#include "rw/ordcltn.h"
#include "ui/xAppWin.h"
#include "core/xDoc.h"
#include "core/xException.h"
#include "core/xSelectableItem.h"
#include "xvt/xvt_dm.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>
#include <sys/stat.h>

namespace {

// Program-wide state of the open database.
struct Database {
    RWCString name = "SurveyInfo.SDB";
    std::unique_ptr<RWFileManager> fm;
    std::int32_t headerValue = 1;
    // -1 means that the header has not been read yet or that it names no root; Load and Create
    // read the header to tell which.
    RWoffset rootLocation = -1;
    std::int32_t rootDefined = -1;
    RWCString lastError;
    bool showErrors = true;
    // At most one of building and finished is set: creating a database drops a finished one first,
    // and closing empties building before it may fill finished. target belongs to whichever is
    // set.
    std::string building;   // the temporary file of a new database, while it is open
    std::string finished;   // a new database closed while commits are held
    std::string target;     // the file the new database replaces
    bool hold = false;
};

Database& db() {
    static Database d;
    return d;
}

// Shape of every child tree.
constexpr unsigned kBuffers = 10;
constexpr unsigned kKeyLength = 16;
constexpr unsigned kHalfOrder = 10;
constexpr unsigned kMinFill = 10;

// The tree works on the open file manager, so db().fm must not be null here, and a node's tree
// must not be used once the database is closed.
std::unique_ptr<RWBTreeOnDisk> makeTree(RWBTreeOnDisk::createMode mode, RWoffset start) {
    return std::make_unique<RWBTreeOnDisk>(*db().fm, kBuffers, mode, kKeyLength, false, start,
                                           RWBTreeOnDisk::V5Style, kHalfOrder, kMinFill);
}

bool fileExists(const RWCString& name) {
    struct stat st{};
    return ::stat(kst::ResolvePath(name.str()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the header at the file manager's start. A file without one answers
// false without a report when allowMissing (a new database).
bool readHeader(bool allowMissing) {
    Database& d = db();
    RWoffset start = d.fm->start();
    if (start == -1) {
        if (!allowMissing) ReportSurveyDatabaseError("Error in reading database header.");
        return false;
    }
    std::int32_t value = 0, root = -1;
    d.fm->ClearErr();
    // The header is two 32-bit numbers, a value and the root's location, hence the minimum of 8
    // bytes. Both go into locals, so a damaged header leaves the state in d as it was.
    bool ok = d.fm->sizeOf(start) >= 8 && d.fm->SeekTo(start) && d.fm->Read(value) && d.fm->Read(root);
    // The root must be a block of the file (or none yet).
    ok = ok && value == 1 && (root == -1 || d.fm->sizeOf(root) > 0);
    if (!ok) {
        // Clears the error state so that the next operation on the file does not seem to have
        // failed too.
        d.fm->ClearErr();
        ReportSurveyDatabaseError("Error in reading database header.");
        return false;
    }
    d.headerValue = value;
    d.rootLocation = root;
    return true;
}

bool writeHeader() {
    Database& d = db();
    RWoffset start = d.fm->start();
    // The file manager's start is the first block ever allocated, so the header must be allocated
    // before any node. Create therefore writes it once with root -1 and again when the root's
    // location is known.
    if (start == -1) start = d.fm->allocate(8);
    if (start == -1) return false;
    d.fm->ClearErr();
    return d.fm->SeekTo(start) && d.fm->Write(d.headerValue) && d.fm->Write(d.rootLocation) && d.fm->Flush();
}

} // namespace

// --- the database ----------------------------------------------------------

void ReportSurveyDatabaseError(const RWCString& text) {
    Database& d = db();
    // Only a repeat of the latest text is dropped: A, A, B, A is shown as A, B, A. One failure
    // reported at several levels with the same text thus gives one message.
    if (text == d.lastError) return;
    // The text goes through "%s" because it may contain file names, in which a percent sign would
    // be taken as a format.
    if (d.showErrors) xvt_dm_post_error("%s", text.data());
    d.lastError = text;
}

RWCString GetSurveyDatabaseLastError() { return db().lastError; }

bool CreateSurveyDatabase(const RWCString& name) {
    // Closing finishes a database still being built. If commits are held it ends up in d.finished,
    // which the abandon below deletes; this has to happen before d.target changes, or a later
    // commit would put the old data under the new name.
    CloseSurveyDatabase();
    Database& d = db();
    // Built beside the old database, which stays whole until the new one
    // replaces it.
    AbandonSurveyDatabase();
    std::error_code ec;
    // Made absolute now because the target is used only at the close or commit, and a relative
    // path would follow a change of working directory. If that fails, the resolved path is used as
    // it is.
    const std::filesystem::path where = std::filesystem::absolute(kst::ResolvePath(name.str()), ec);
    const std::string target = ec ? kst::ResolvePath(name.str()) : where.string();
    const std::string temp = kst::MakeTempBeside(target);
    if (temp.empty()) {
        ReportSurveyDatabaseError("Cannot open data base file " + name);
        return false;
    }
    auto fm = std::make_unique<RWFileManager>(temp.c_str());
    if (!fm->isValid()) {
        std::remove(temp.c_str());
        ReportSurveyDatabaseError("Cannot open data base file " + name);
        return false;
    }
    // The state changes only from here on, after the file manager proved valid; a failure above
    // leaves no database open.
    d.fm = std::move(fm);
    d.building = temp;
    d.target = target;
    d.lastError = "";
    d.rootLocation = -1;
    d.name = name;
    return true;
}

bool OpenSurveyDatabase(const RWCString& name) {
    // Tested before the close, so asking for a missing file leaves the current database open.
    if (!fileExists(name)) return false;
    CloseSurveyDatabase();
    Database& d = db();
    auto fm = std::make_unique<RWFileManager>(name.data());
    if (!fm->isValid()) {
        ReportSurveyDatabaseError("Cannot open data base file " + name);
        return false;
    }
    // building stays empty for an existing file: changes go straight into it, and closing it
    // replaces nothing.
    d.fm = std::move(fm);
    d.name = name;
    d.rootLocation = -1;
    return true;
}

// For a database opened from an existing file this just drops the file manager and answers true,
// as it does when nothing is open. A new one is flushed, closed and synced before it may replace
// the target, so a partly written file does not count as good.
bool CloseSurveyDatabase() {
    Database& d = db();
    bool ok = true;
    if (d.fm && !d.building.empty()) {
        // Emptied at once, so that a second close does not try to finish the same file again.
        const std::string temp = std::exchange(d.building, std::string());
        ok = d.fm->Flush() && !d.fm->Error();
        // close() stands before ok so that it runs even after a failed flush.
        ok = d.fm->close() && ok;
        d.fm.reset();
        ok = ok && kst::SyncFile(temp);
        // Only a completely written file is held. A failed one goes to FinishReplace with ok
        // false, even while commits are held.
        if (ok && d.hold) {
            d.finished = temp;
        } else {
            ok = kst::FinishReplace(temp, d.target, ok);
            if (!ok) ReportSurveyDatabaseError("Cannot write data base file " + d.name);
        }
    }
    d.fm.reset();
    // Back to the state without a database. The name is kept, so OpenSurveyRoot can open the same
    // file again.
    d.rootLocation = -1;
    d.rootDefined = -1;
    d.headerValue = 1;
    return ok;
}

// Sets the flag only. Ending the hold does not commit a database that was closed meanwhile; that
// takes CommitSurveyDatabase.
void HoldSurveyDatabaseCommit(bool hold) { db().hold = hold; }

// True also when nothing is waiting. finished is emptied before the replacement is tried, so a
// failed commit is not tried again by the next call.
bool CommitSurveyDatabase() {
    Database& d = db();
    if (d.finished.empty()) return true;
    const std::string temp = std::exchange(d.finished, std::string());
    if (kst::FinishReplace(temp, d.target, true)) return true;
    ReportSurveyDatabaseError("Cannot write data base file " + d.name);
    return false;
}

// Deletes a held database only; one that is still being built is left alone.
void AbandonSurveyDatabase() {
    Database& d = db();
    if (d.finished.empty()) return;
    std::remove(d.finished.c_str());
    d.finished.clear();
}

// With no database open there is nothing to write, which counts as success. For a new database
// this writes the temporary file, and the old one stays as it is.
bool FlushSurveyDatabase() {
    Database& d = db();
    if (!d.fm) return true;
    if (d.fm->Flush() && !d.fm->Error()) return true;
    ReportSurveyDatabaseError("Cannot write data base file " + d.name);
    return false;
}

bool SurveyDatabaseExists(const RWCString& name) { return fileExists(name); }
bool IsSurveyDatabaseOpen() { return db().fm != nullptr; }
RWCString GetSurveyDatabaseName() { return db().name; }

namespace {
// The data windows' View menu asks these.
const SurveyInfoState kSurveyInfoState = {[] { return SurveyDatabaseExists(GetSurveyDatabaseName()); },
                                          &IsSurveyDatabaseOpen};
const bool kSurveyInfoStateInstalled = (SetSurveyInfoState(&kSurveyInfoState), true);
} // namespace
// Neither opens nor closes anything: a database that is open stays in use, and the name counts the
// next time one has to be opened by it.
void SetSurveyDatabaseName(const RWCString& name) { db().name = name; }
RWoffset GetSurveyRootLocation() { return db().rootLocation; }

// True says that a database is open, not that the root was read, so callers must also test
// node.IsValid().
bool OpenSurveyRoot(xSurveyInfoNode& node) {
    if (!IsSurveyDatabaseOpen() && SurveyDatabaseExists(db().name)) OpenSurveyDatabase(db().name);
    if (!IsSurveyDatabaseOpen()) return false;
    node.Load(-1);
    return true;
}

// --- nodes -----------------------------------------------------------------

xSurveyInfoNode::xSurveyInfoNode() = default;

xSurveyInfoNode::xSurveyInfoNode(RWoffset location) { Load(location); }

// The path is used up: OpenPath empties the list and deletes its entries.
xSurveyInfoNode::xSurveyInfoNode(RWOrdered& path) { OpenPath(path); }

xSurveyInfoNode::xSurveyInfoNode(const RWCString& name, const xSurveyInfoRecord& record) {
    Create(name, record);
}

xSurveyInfoNode::~xSurveyInfoNode() = default;

void xSurveyInfoNode::reset() {
    tree_.reset();
    record_ = xSurveyInfoRecord();
    treeLocation_ = parent_ = location_ = -1;
    name_ = "";
    children_ = 0;
    valid_ = 0;
}

// Create allocates this many bytes and Store compares it with the block again, so a node whose
// name or text has outgrown its block is refused instead of overwriting what follows.
RWspace xSurveyInfoNode::binaryStoreSize() const { return name_.binaryStoreSize() + record_.binaryStoreSize() + 20; }

void xSurveyInfoNode::saveGuts(RWFile& f) const {
    name_.saveOn(f);
    record_.saveGuts(f);
    f.Write(parent_);
    f.Write(location_);
    f.Write(children_);
    f.Write(treeLocation_);
}

// Must read in the order in which saveGuts writes. Errors are not tested here; readAt does that
// afterwards.
void xSurveyInfoNode::restoreGuts(RWFile& f) {
    name_.restoreFrom(f);
    record_.restoreGuts(f);
    f.Read(parent_);
    f.Read(location_);
    f.Read(children_);
    f.Read(treeLocation_);
}

bool xSurveyInfoNode::openTree(bool create) {
    tree_ = makeTree(create ? RWBTreeOnDisk::create : RWBTreeOnDisk::autoCreate, create ? -1 : treeLocation_);
    if (!tree_->isValid()) {
        tree_.reset();
        return false;
    }
    // Changes the node in memory only; the tree's location reaches the file with the next Store.
    treeLocation_ = tree_->baseLocation();
    return true;
}

// Needs an open database, which Load and OpenPath check beforehand.
bool xSurveyInfoNode::readAt(RWoffset location) {
    Database& d = db();
    reset();
    RWspace space = d.fm->sizeOf(location);
    d.fm->ClearErr();
    bool ok = space > 0 && d.fm->SeekTo(location);
    if (ok) {
        restoreGuts(*d.fm);
        long end = d.fm->CurOffset();
        // The record must lie inside its block and name its own location.
        ok = !d.fm->Error() && end >= 0 && end <= static_cast<long>(location) + static_cast<long>(space) &&
             location_ == location && children_ >= 0;
    }
    if (!ok) {
        d.fm->ClearErr();
        reset();
        ReportSurveyDatabaseError("Cannot read node at " + RWCString(std::to_string(location)));
        return false;
    }
    // -1 means that the node never had children, so there is no tree to open.
    if (treeLocation_ != -1 && !openTree(false)) {
        ReportSurveyDatabaseError("Cannot open a child tree.");
        valid_ = 0;
        return false;
    }
    valid_ = 1;
    return true;
}

bool xSurveyInfoNode::Load(RWoffset location) {
    Database& d = db();
    if (!d.fm) {
        reset();
        ReportSurveyDatabaseError("Root has not been defined yet.");
        return false;
    }
    if (d.rootLocation == -1 && !readHeader(false)) {
        reset();
        return false;
    }
    // -1 stands for the root. If it is still -1 after the header was read, the database has no
    // root yet.
    if (location == -1) location = d.rootLocation;
    if (location == -1) {
        reset();
        ReportSurveyDatabaseError("Root has not been defined yet.");
        return false;
    }
    return readAt(location);
}

bool xSurveyInfoNode::Store() {
    Database& d = db();
    if (!d.fm || location_ == -1 || d.fm->sizeOf(location_) < binaryStoreSize()) {
        ReportSurveyDatabaseError("Cannot write node " + name_);
        return false;
    }
    // Clears earlier errors so that the test after saveGuts sees this write alone.
    d.fm->ClearErr();
    if (!d.fm->SeekTo(location_)) {
        ReportSurveyDatabaseError("Cannot write node " + name_);
        return false;
    }
    saveGuts(*d.fm);
    if (d.fm->Error() || !d.fm->Flush()) {
        d.fm->ClearErr();
        ReportSurveyDatabaseError("Cannot write node " + name_);
        return false;
    }
    return true;
}

bool xSurveyInfoNode::Create(const RWCString& name, const xSurveyInfoRecord& record) {
    Database& d = db();
    reset();
    if (!d.fm) {
        ReportSurveyDatabaseError("Open a database before creating a node");
        return false;
    }
    // Whether the database already has a root is what its header says: a
    // database opened (not created) in this run keeps its root.
    if (d.rootLocation == -1) {
        if (d.fm->start() != -1) {
            if (!readHeader(false)) return false;
        } else if (!writeHeader()) {
            ReportSurveyDatabaseError("Cannot write data base file " + d.name);
            return false;
        }
    }
    // Name and record are set before the allocation because binaryStoreSize depends on them.
    name_ = name;
    record_ = record;
    valid_ = 1;
    location_ = d.fm->allocate(binaryStoreSize());
    if (location_ == -1) {
        reset();
        ReportSurveyDatabaseError("Cannot create node - " + name);
        return false;
    }
    // The first node becomes the root and gets its child tree at once. Any later node is written
    // with parent -1 and no tree, and cannot be reached from the root until AppendChild links it.
    if (d.rootLocation == -1) {
        d.rootDefined = 0;
        parent_ = -1;
        d.rootLocation = location_;
        if (!openTree(true)) {
            ReportSurveyDatabaseError("Cannot open a child tree.");
            valid_ = 0;
            return false;
        }
        if (!writeHeader()) {
            ReportSurveyDatabaseError("Cannot write data base file " + d.name);
            valid_ = 0;
            return false;
        }
    }
    if (!Store()) {
        valid_ = 0;
        return false;
    }
    return true;
}

// Enters the child in the tree, stores it again with its parent, and then stores this node with
// the new count and tree location. Each loaded node has its own copy of these, so two copies of
// one parent must not both append.
bool xSurveyInfoNode::AppendChild(xSurveyInfoNode& child) {
    if (!db().fm || !valid_ || !child.IsValid()) {
        ReportSurveyDatabaseError("Cannot add node " + child.name_);
        return false;
    }
    // Creates a tree for the first child, or opens the existing one if this node has a location
    // for it.
    if (!tree_ && !openTree(treeLocation_ == -1)) {
        ReportSurveyDatabaseError("Fail to create a child tree during appending a child node");
        return false;
    }
    child.parent_ = location_;
    if (!tree_->insertKeyAndValue(child.name_.data(), child.location_)) {
        ReportSurveyDatabaseError("Cannot add node " + child.name_);
        return false;
    }
    if (!child.Store()) return false;
    ++children_;
    return Store();
}

bool xSurveyInfoNode::FindChild(long lineNumber, xSurveyInfoNode& node) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", lineNumber);
    return FindChildByName(strip(RWCString(buf)), node);
}

// A missing name answers false without a report and leaves node untouched; a node that is found
// but cannot be read is reported by Load.
bool xSurveyInfoNode::FindChildByName(const RWCString& name, xSurveyInfoNode& node) {
    if (!tree_) return false;
    RWoffset loc = -1;
    if (!tree_->findValue(name.data(), loc)) return false;
    return node.Load(loc);
}

// Having no tree means having no children, which is success and not a failure.
bool xSurveyInfoNode::ForEachChild(ChildFunction fn, void* data) {
    if (!tree_) return true;
    return tree_->applyToKeyAndValue(fn, data);
}

bool xSurveyInfoNode::OpenPath(RWOrdered& path) {
    Database& d = db();
    reset();
    bool ok = true;
    if (!d.fm) {
        ReportSurveyDatabaseError("Root has not been defined yet.");
        ok = false;
    } else if (path.isEmpty()) {
        ReportSurveyDatabaseError("Path must have at least one item.");
        ok = false;
    } else if (Load(-1)) {
        // The path runs backwards, with the root as its last entry. With three entries, index 2
        // must be the root's name, 1 is its child and 0 the node wanted.
        std::size_t i = path.entries();
        auto nameAt = [&path](std::size_t k) {
            auto* s = dynamic_cast<RWCollectableString*>(path[k]);
            return s ? RWCString(s->data()) : RWCString();
        };
        if (nameAt(--i) != name_) {
            ReportSurveyDatabaseError("Path should start from the root.");
            valid_ = 0;
        }
        while (i > 0 && valid_) {
            RWCString next = nameAt(--i);
            RWoffset loc = -1;
            if (!tree_ || !tree_->findValue(next.data(), loc)) {
                ReportSurveyDatabaseError("Node " + next + " is not among the children");
                valid_ = 0;
                break;
            }
            // Turns this node into the child, tree included, so the next name is looked up among
            // the child's own children.
            readAt(loc);
        }
        ok = valid_ != 0;
    } else {
        ok = false;
    }
    // Done on every way out, so the entries must be heap objects that the caller no longer uses.
    path.clearAndDestroy();
    return ok;
}

// A name that does not start with a number gives 0, as a survey's name may.
long xSurveyInfoNode::GetLineNumber() const { return std::strtol(name_.data(), nullptr, 10); }

namespace {
CheckFlagListener gCheckFlagListener = nullptr;
} // namespace

// There is one listener at a time; the former one is returned so that a caller can put it back.
CheckFlagListener SetCheckFlagListener(CheckFlagListener listener) {
    CheckFlagListener old = gCheckFlagListener;
    gCheckFlagListener = listener;
    return old;
}

// Changes the record in memory and tells the listener right away. The file keeps the old flag
// until Store is called.
void xSurveyInfoNode::SetCheckFlag(std::int16_t flag) {
    record_.SetCheckFlag(flag);
    if (gCheckFlagListener) gCheckFlagListener(GetLineNumber(), record_.GetType(), flag);
}

// --- the record ------------------------------------------------------------

void xSurveyInfoRecord::saveGuts(RWFile& f) const {
    text_.saveOn(f);
    path_.saveOn(f);
    f.Write(flag_);
    f.Write(reserved1_);
    f.Write(reserved2_);
    f.Write(type_);
}

void xSurveyInfoRecord::restoreGuts(RWFile& f) {
    text_.restoreFrom(f);
    path_.restoreFrom(f);
    f.Read(flag_);
    f.Read(reserved1_);
    f.Read(reserved2_);
    f.Read(type_);
}

// --- line selection --------------------------------------------------------

namespace {

struct ChildRef {
    RWCString name;
    RWoffset location;
};

// Children are gathered before any is visited, so the tree is not being traversed while the visits
// load and store nodes.
void collectChild(const char* name, RWoffset location, void* data) {
    static_cast<std::vector<ChildRef>*>(data)->push_back({name, location});
}

// Calls fn on every line node below root, depth first in key order; a node
// that cannot be read (or that a damaged file lists twice, which would
// never end) throws. The walk keeps its own stack of levels, so a file of
// lines nested however deep cannot exhaust the program's stack.
template <class Fn> void walkLineNodes(xSurveyInfoNode& root, std::set<RWoffset>& seen, Fn& fn) {
    struct Level {
        std::vector<ChildRef> children;
        std::size_t next = 0;
    };
    std::vector<Level> levels(1);
    if (!root.ForEachChild(collectChild, &levels.back().children)) throw xException(&root, "Cannot open a child tree.");
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.children.size()) {
            levels.pop_back();
            continue;
        }
        // Copied, because the push_back below may move the levels and leave references into them
        // dangling.
        const ChildRef c = level.children[level.next++];
        xSurveyInfoNode child;
        // The location is noted before loading, so a child tree that leads back to a node already
        // visited ends the walk with an exception.
        if (!seen.insert(c.location).second || !child.Load(c.location))
            throw xException(&root, "Cannot create node - " + c.name);
        // A node of another type is passed over together with everything below it.
        if (child.GetItem().GetType() != xSurveyInfoRecord::Line) continue;
        fn(child);
        if (!child.HasChildTree()) continue;
        Level below;
        if (!child.ForEachChild(collectChild, &below.children)) throw xException(&root, "Cannot open a child tree.");
        levels.push_back(std::move(below));
    }
}

template <class Fn> bool walkLines(xSurveyInfoNode& root, Fn fn) {
    // Starts with the root's own location, so that a child pointing back to the root is caught as
    // well.
    std::set<RWoffset> seen{root.GetLocation()};
    try {
        walkLineNodes(root, seen, fn);
    } catch (const xException& e) {
        ReportSurveyDatabaseError(e.GetMessage());
        return false;
    }
    return true;
}

// The entries of a line list by their numbers (the first of equal ones),
// so that a survey of many lines is not searched from the front for each.
class LineIndex {
public:
    // The index holds plain pointers and the list keeps ownership, so entries must not be deleted
    // while the index is in use.
    explicit LineIndex(RWOrdered& lines) {
        for (RWCollectable* c : lines)
            if (auto* item = dynamic_cast<xSelectableItem*>(c)) byNumber_.emplace(item->GetItemData(), item);
    }
    // Numbers compare as the items hold them (32 bits).
    xSelectableItem* find(long number) const {
        auto it = byNumber_.find(static_cast<std::int32_t>(number));
        return it == byNumber_.end() ? nullptr : it->second;
    }
    void add(xSelectableItem* item) { byNumber_.emplace(item->GetItemData(), item); }

private:
    std::unordered_map<std::int32_t, xSelectableItem*> byNumber_;
};

} // namespace

// Adds an item for each line the list lacks; entries already there keep their state. If the walk
// fails, the items added so far remain.
bool LoadLineSelection(xSurveyInfoNode& root, RWOrdered& lines) {
    LineIndex index(lines);
    return walkLines(root, [&lines, &index](xSurveyInfoNode& node) {
        const long number = node.GetLineNumber();
        if (index.find(number)) return;
        auto* item = new xSelectableItem(number);
        item->SetState(node.GetItem().GetCheckFlag());
        lines.insert(item);
        // Without this, a number that occurs again deeper in the tree would get a second item.
        index.add(item);
    });
}

// Nodes without an entry in the list keep their flag. Each flag is stored as the walk goes, so
// after a failure the earlier nodes already have their new flags.
bool StoreLineSelection(xSurveyInfoNode& root, RWOrdered& lines) {
    const LineIndex index(lines);
    const bool walked = walkLines(root, [&index](xSurveyInfoNode& node) {
        xSelectableItem* entry = index.find(node.GetLineNumber());
        if (!entry) return;
        node.SetCheckFlag(entry->IsSelected());
        // Store has reported the failure; the same text stops the walk.
        if (!node.Store()) throw xException(&node, "Cannot write node " + node.GetName());
    });
    // The flush stands first so that it also runs after a walk that failed.
    return FlushSurveyDatabase() && walked;
}
