// Layers and documents. A CGDLayer groups a document's objects and is never
// hit itself; a CGDocument is the root of an object tree: its page and
// margins (set through the page-setup dialog), its context menu, and the
// place where the events fired anywhere in its tree arrive and become view
// updates through empty hooks that the application's document fills; it
// keeps the undo and redo history of its operations.
//
// Stored forms: CGDLayer a 32-bit zero and the node; CGDocument its format
// version (1), the node with the whole tree, the page and margin boxes and
// the 84-byte page-setup block (a version-0 record has the minimum, maximum
// and last ID behind it).
#pragma once

#include "glyptra/GObject.h"
#include "glyptra/GOperation.h"

#include "mfc/gdi.h"

class CGlyptra;

class CGDLayer : public CGDObject {
    DECLARE_SERIAL(CGDLayer)
public:
    CGDLayer();
    CGDLayer(CGDocument* document, const mfc::CString& title, unsigned id, int level, int visible, int active,
             int selected);
    CGDLayer(const CGDLayer& o) : CGDObject(o) {}
    CGDLayer& operator=(const CGDLayer& o) {
        CGDObject::operator=(o);
        return *this;
    }
    ~CGDLayer() override = default;
    CGDObject* CloneObject() const override { return new CGDLayer(*this); }
    void Serialize(mfc::CArchive& ar) override;
    // A layer is never hit itself, only its children are.
    int IsHit(CGPoint, CGMatrix) override { return 0; }

private:
    int GetSchemaVersion() const { return 0; }
};

class CGDocument : public CGDObject {
    DECLARE_SERIAL(CGDocument)
public:
    CGDocument();
    ~CGDocument() override = default;
    CGDObject* CloneObject() const override;
    void Serialize(mfc::CArchive& ar) override;

    void ComposeMenu(mfc::CMenu* menu, mfc::LPARAM param) override;
    void ComposeMenuExt(mfc::CMenu* menu, mfc::LPARAM param, unsigned level) override;
    int ProcessMenu(unsigned command, mfc::LPARAM param) override;
    // Codes 0-3 become view hints 0, 102, 101, 103/104; 4 the status; 5
    // deletes the node it names (or the deepest active one).
    void OnEvent(int code, CGEventGenerator* generator, const mfc::CString& text, mfc::LPARAM data) override;

    virtual void UpdateLayout() {}
    virtual void UpdateViews(long, mfc::CObject*) {}
    virtual void UpdateStatus(const mfc::CString&, int) {}
    virtual CGlyptra* GetGlyptra(mfc::CWnd*) { return nullptr; }

    // The page-setup dialog (or the default printer's page with reset): 1
    // and the new page and margins in millimetres when confirmed.
    int PageSetup(int reset);
    CGRect GetPageRect() const { return page_; }
    void SetPageRect(const CGRect& r) { page_ = r; }
    CGRect GetMargRect() const { return margins_; }
    void SetMargRect(const CGRect& r) { margins_ = r; }
    mfc::PAGESETUPDLG& GetPageSetupInfo() { return setup_; }
    // The undo and redo history (not stored, not copied).
    CGDOperationManager* GetOperationManager() { return &operations_; }

private:
    int GetSchemaVersion() const { return 1; }
    CGRect page_;
    CGRect margins_;
    mfc::PAGESETUPDLG setup_;
    CGDOperationManager operations_;
};
