// Identifiers, events and class managers of the document model.
//
// GFID is a node's full identifier: the chain of identifiers from the root
// down to the node, written "1.3.7". Nodes and data items report events
// through CGEventGenerator to a CGEventProcessor (a node's is its parent,
// so events bubble up to the document). A CGClassManager finds the run-time
// class of a stored object by name and is where an application loads the
// module that provides a class it does not know yet.
#pragma once

#include "mfc/collect.h"
#include "mfc/cstring.h"
#include "mfc/object.h"

class GFID : public mfc::CDWordArray {
    DECLARE_SERIAL(GFID)
public:
    GFID() = default;
    GFID(const GFID&) = default;
    GFID& operator=(const GFID&) = default;
    // From the dotted form: segments that hold no number are skipped, and
    // a text that begins with "." gives an empty identifier.
    explicit GFID(const mfc::CString& text);

    int operator==(const GFID& other) const;
    // Every element as "%d", with "." between them.
    mfc::CString GetString() const;
    // A 32-bit zero (the format version), then the elements as a count and
    // 32-bit values.
    void Serialize(mfc::CArchive& ar) override;

private:
    int GetSchemaVersion() const { return 0; }
};

class CGEventGenerator;

class CGEventProcessor {
public:
    virtual ~CGEventProcessor() = default;
    // An event from the generator: its code, a text and a data word wide
    // enough for an address. The base does nothing.
    virtual void OnEvent(int code, CGEventGenerator* generator, const mfc::CString& text, mfc::LPARAM data);
};

class CGEventGenerator {
public:
    CGEventGenerator() = default;
    CGEventGenerator(const CGEventGenerator&) = default;
    CGEventGenerator& operator=(const CGEventGenerator&) = default;
    virtual ~CGEventGenerator() = default;

    virtual void SetEventDestination(CGEventProcessor* destination) { destination_ = destination; }
    virtual CGEventProcessor* GetEventDestination() const { return destination_; }
    // Calls the destination's OnEvent at once; nothing without one.
    virtual void FireEvent(int code, const mfc::CString& text, mfc::LPARAM data);

private:
    CGEventProcessor* destination_ = nullptr;
};

class CGClassManager {
public:
    virtual ~CGClassManager() = default;
    // Loads the module that provides the class; the base reports that it
    // cannot and answers null.
    virtual mfc::HINSTANCE LoadClass(const mfc::CString& className);
    // The registered class of exactly that name (the program's first, then
    // the libraries'); null when none.
    virtual mfc::CRuntimeClass* FindClass(const mfc::CString& className);
    virtual CGClassManager* CloneClassManager();
};

class CGClassManagerHolder {
public:
    CGClassManagerHolder() = default;
    // A copy shares a manager its source does not own and clones one it
    // owns.
    CGClassManagerHolder(const CGClassManagerHolder& other);
    CGClassManagerHolder& operator=(const CGClassManagerHolder& other);
    // A manager the holder owns goes with it.
    virtual ~CGClassManagerHolder();

    virtual CGClassManager* GetClassManager() const { return manager_; }
    // Deletes an owned current manager; then keeps a clone of the given one
    // (own = non-zero) or the given pointer itself.
    virtual void SetClassManager(CGClassManager* manager, int own);
    int IsOwnClassManager() const { return own_; }

private:
    CGClassManager* manager_ = nullptr;
    int own_ = 0;
};
