// The survey information database (.SDB) of a project: a file-manager file
// with a header (the value 1 and the location of the root node), a node for
// the survey and one child node per survey line. A node with children owns
// a B-tree in the same file that maps child names to child locations.
//
// One database is open at a time; its state is program-wide. Failures are
// reported through ReportSurveyDatabaseError (an error dialog, the same text
// twice in a row shown once) and answered as false or an invalid node.
#pragma once

#include "rw/collect.h"
#include "rw/cstring.h"
#include "rw/defs.h"
#include "shell/survey/xSurveyInfoRecord.h"

#include <cstdint>
#include <memory>

class RWBTreeOnDisk;
class RWFileManager;
class RWOrdered;
class xSurveyInfoNode;

// --- the database ----------------------------------------------------------

// Makes a new, empty database the open one. It is built in a temporary
// file beside the file of that name, which it replaces whole when it is
// closed; until then the old database stays as it was.
bool CreateSurveyDatabase(const RWCString& name);
// Opens an existing database; false when the file is missing or is no
// database.
bool OpenSurveyDatabase(const RWCString& name);
// Closes the open database. A new one (CreateSurveyDatabase) replaces the
// old file now, or, while commits are held, is left finished for
// CommitSurveyDatabase; a failure is reported and keeps the old file.
// False when a new database could not be written.
bool CloseSurveyDatabase();
// While held, a new database that is closed waits for CommitSurveyDatabase
// (or AbandonSurveyDatabase), so that it replaces the old file together
// with the other files of a run.
void HoldSurveyDatabaseCommit(bool hold);
// Renames a new database finished while commits were held over the old
// file; true when there was none. AbandonSurveyDatabase removes it.
bool CommitSurveyDatabase();
void AbandonSurveyDatabase();
// Writes pending data to the file; false (after a report) when that fails.
bool FlushSurveyDatabase();
// Hears the check flag a node was given: the line's number, the node's type
// and the flag. The survey dispatcher installs itself; answers the previous.
using CheckFlagListener = void (*)(long lineNumber, std::int32_t type, std::int16_t flag);
CheckFlagListener SetCheckFlagListener(CheckFlagListener listener);

bool SurveyDatabaseExists(const RWCString& name);
bool IsSurveyDatabaseOpen();
RWCString GetSurveyDatabaseName();
void SetSurveyDatabaseName(const RWCString& name);
RWoffset GetSurveyRootLocation();
// Opens the database of the current name when none is open, then loads the
// root into node.
bool OpenSurveyRoot(xSurveyInfoNode& node);
void ReportSurveyDatabaseError(const RWCString& text);
// The text of the last reported error.
RWCString GetSurveyDatabaseLastError();

// --- nodes -----------------------------------------------------------------

class xSurveyInfoNode : public RWCollectable {
public:
    using ChildFunction = void (*)(const char* name, RWoffset location, void* data);

    xSurveyInfoNode();
    // Loads the node at the location (-1: the root).
    explicit xSurveyInfoNode(RWoffset location);
    // Opens the node named by the path: names with the root's name last.
    // The list is emptied and its entries destroyed.
    explicit xSurveyInfoNode(RWOrdered& path);
    // Creates a node in the open database: the first one becomes the root.
    xSurveyInfoNode(const RWCString& name, const xSurveyInfoRecord& record);
    ~xSurveyInfoNode() override;
    xSurveyInfoNode(const xSurveyInfoNode&) = delete;
    xSurveyInfoNode& operator=(const xSurveyInfoNode&) = delete;

    bool Load(RWoffset location);
    bool Create(const RWCString& name, const xSurveyInfoRecord& record);
    bool OpenPath(RWOrdered& path);
    // Adds the child under its name; the child and this node are written.
    bool AppendChild(xSurveyInfoNode& child);
    bool FindChild(long lineNumber, xSurveyInfoNode& node);
    bool FindChildByName(const RWCString& name, xSurveyInfoNode& node);
    // Every child name and location in key order; false when the child tree
    // is damaged.
    bool ForEachChild(ChildFunction fn, void* data);
    // Writes the record at the node's own location.
    bool Store();

    const RWCString& GetName() const { return name_; }
    RWoffset GetLocation() const { return location_; }
    RWoffset GetParentLocation() const { return parent_; }
    RWoffset GetChildTreeLocation() const { return treeLocation_; }
    std::int32_t GetNumberOfChildren() const { return children_; }
    bool HasChildTree() const { return treeLocation_ != -1; }
    bool IsValid() const { return valid_ != 0; }
    const xSurveyInfoRecord& GetItem() const { return record_; }
    xSurveyInfoRecord& GetItem() { return record_; }
    long GetLineNumber() const;
    // Sets the record's selection flag and reports it to the check-flag
    // listener (the survey dispatcher, which tells its dependants); the
    // caller stores the node.
    void SetCheckFlag(std::int16_t flag);

    // Stored form: name, the record, then int32 parent, own location,
    // number of children and child-tree location.
    using RWCollectable::restoreGuts;
    using RWCollectable::saveGuts;
    RWspace binaryStoreSize() const override;
    void saveGuts(RWFile& f) const override;
    void restoreGuts(RWFile& f) override;

private:
    bool readAt(RWoffset location);
    bool openTree(bool create);
    void reset();

    std::unique_ptr<RWBTreeOnDisk> tree_;
    xSurveyInfoRecord record_;
    RWoffset treeLocation_ = -1;
    RWoffset parent_ = -1;
    RWoffset location_ = -1;
    RWCString name_;
    std::int32_t children_ = 0;
    std::int16_t valid_ = 0;
};

// --- line selection --------------------------------------------------------

// Walk the line nodes below the root, depth first in key order (with the
// line nodes below line nodes). A node that cannot be read stops the walk
// with the error "Cannot create node - " and its name, and the answer false.
//
// Appends to lines (xSelectableItem entries, the caller's) an item for
// every line whose number is not there yet, in the state of its node's
// selection flag.
bool LoadLineSelection(xSurveyInfoNode& root, RWOrdered& lines);
// Every line node whose number has an entry in lines takes the entry's
// state as its selection flag and is written; then the database is
// flushed. A write that fails stops the walk and answers false.
bool StoreLineSelection(xSurveyInfoNode& root, RWOrdered& lines);
