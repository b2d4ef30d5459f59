// Documents, the application's list of documents and deferred deletion.
// This part of the library needs no window system: it reaches windows and
// the event loop through the calls the window part installs.
#include "powerpp/application.h"
#include "powerpp/document.h"

#include <algorithm>
#include <set>

// Keeps documents with their windows, the application's list of documents, and a set of objects to
// be deleted later. A document joins its application's list when constructed. Closing it asks its
// windows first, then takes it off the list and puts it in the set, which a call posted to the
// event loop empties. Windows are reached through a table of calls, with one that does nothing in
// its place until a table is installed.
PP_DEFINE_TYPE(CDocument, 5000020, "CDocument", CNotifier::TypeInfo())

namespace pp {

namespace {
// Without a window system, closing a window reports success, so CloseAll can still succeed.
const WindowCalls kNoWindows = {
    [](const CWindow*) -> long { return 0; },
    [](CWindow*) -> BOOLEAN { return TRUE; },
    [](CWindow*) {},
    [](CWindow*) {},
    [](CWindow*, const RWCString&) {},
    [](CMenuBar*, long, bool) {},
    [](void (*)(void*), void*) {},
};
const WindowCalls* gCalls = nullptr;

std::set<CBoss*>& pending() {
    static std::set<CBoss*> s;
    return s;
}
bool gFlushPosted = false;
void Flush(void*) {
    // Cleared first, so that an object deferred by a destructor during this flush can post again.
    gFlushPosted = false;
    while (!pending().empty()) {
        CBoss* b = *pending().begin();
        // The entry goes before the delete, since a document's destructor calls
        // CancelDeferredDelete and may defer others. For the same reason the loop starts again
        // from begin each time.
        pending().erase(pending().begin());
        delete b;
    }
}
} // namespace

void SetWindowCalls(const WindowCalls* calls) { gCalls = calls; }
const WindowCalls& Windows() { return gCalls ? *gCalls : kNoWindows; }

void DeferDelete(CBoss* obj) {
    if (!obj) return;
    // A set, so an object deferred twice is deleted once.
    pending().insert(obj);
    // One posted call serves everything deferred before it runs. Without installed calls, objects
    // wait for FlushDeferredDeletes.
    if (!gFlushPosted && gCalls) {
        gFlushPosted = true;
        gCalls->post(&Flush, nullptr);
    }
}

void CancelDeferredDelete(CBoss* obj) { pending().erase(obj); }
bool IsDeletePending(const CBoss* obj) { return pending().count(const_cast<CBoss*>(obj)) != 0; }
void FlushDeferredDeletes() { Flush(nullptr); }

} // namespace pp

// ---------------------------------------------------------------------------

CDocument::CDocument(CApplication* app, long id) : CNotifier(app), app_(app), id_(id) {
    if (app_) app_->AddDocument(this);
}

CDocument::~CDocument() {
    // A document deleted directly must not be deleted again by a later flush.
    pp::CancelDeferredDelete(this);
    // Keeps CloseWindow from calling LastWindowClosed on a document that is going away.
    destroying_ = true;
    for (CWindow* w : std::vector<CWindow*>(windows_)) pp::Windows().detachAndDestroy(w);
    windows_.clear();
    // The application is used only while it is the current one; otherwise it may already be gone.
    if (app_ && CApplication::GetApplication() == app_) app_->RemoveDocument(this);
}

void CDocument::AddWindow(CWindow* w) {
    if (w && std::find(windows_.begin(), windows_.end(), w) == windows_.end()) windows_.push_back(w);
}

void CDocument::RemoveWindow(CWindow* w) { windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end()); }

CWindow* CDocument::FindWindow(long id) const {
    for (CWindow* w : windows_)
        if (pp::Windows().id(w) == id) return w;
    return nullptr;
}

BOOLEAN CDocument::CloseAll() {
    BOOLEAN all = TRUE;
    for (CWindow* w : std::vector<CWindow*>(windows_))
        if (std::find(windows_.begin(), windows_.end(), w) != windows_.end() && !pp::Windows().close(w))
            all = FALSE;
    return all;
}

BOOLEAN CDocument::CloseWindow(CWindow* w) {
    if (!w) return FALSE;
    // Noted before the removal, so that a window this document never listed does not trigger
    // LastWindowClosed.
    bool had = std::find(windows_.begin(), windows_.end(), w) != windows_.end();
    RemoveWindow(w);
    pp::Windows().destroy(w);
    if (had && windows_.empty() && !destroying_) LastWindowClosed();
    return TRUE;
}

void CDocument::UpdateMenus(CMenuBar* bar) {
    if (app_) app_->UpdateMenus(bar);
}

BOOLEAN CDocument::DoClose() {
    if (!CloseAll()) return FALSE;
    // Deletion is deferred, so the caller can still use the document when this returns, as
    // CApplication::DoClose does.
    if (app_) app_->DeleteDocument(this);
    return TRUE;
}

void CDocument::SetFileSpec(const FILE_SPEC* fs) {
    // A null only marks the document as having no file; spec_ keeps its old contents.
    hasSpec_ = fs != nullptr;
    if (fs) spec_ = *fs;
}

// The application's list of documents.
CApplication* CApplication::current_ = nullptr;
namespace {
BOOLEAN gInstantiated = FALSE;
} // namespace

CApplication* CApplication::GetApplication() { return current_; }
void CApplication::SetInstantiated(BOOLEAN on) { gInstantiated = on; }
BOOLEAN CApplication::IsInstantiated() { return gInstantiated; }

CDocument* CApplication::FindDocument(long id) const {
    for (CDocument* d : documents_)
        if (d->GetId() == id) return d;
    return nullptr;
}

void CApplication::DeleteDocument(CDocument* d) {
    // The task document stays until the application's destructor deletes it.
    if (!d || d == taskDoc_) return;
    RemoveDocument(d);
    pp::DeferDelete(d);
}

void CApplication::AddDocument(CDocument* d) {
    if (std::find(documents_.begin(), documents_.end(), d) == documents_.end()) documents_.push_back(d);
}

void CApplication::RemoveDocument(CDocument* d) {
    documents_.erase(std::remove(documents_.begin(), documents_.end(), d), documents_.end());
}
