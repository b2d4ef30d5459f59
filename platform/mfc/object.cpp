/*
 * Keeps the process-wide registry behind run-time classes and resource look-up, and implements the
 * exceptions. Static AFX_CLASSINIT objects add class records as their module starts and remove
 * them as it ends; FromName searches those lists, and IsDerivedFrom follows base pointers without
 * the registry. Extension libraries fill their state first, then chain it with a CDynLinkLibrary,
 * which ResourceSearchOrder reads. Exceptions build their text in ErrorText and show it through
 * AfxMessageBox.
 */
#include "mfc/object.h"

#include "mfc/msgbox.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sys/auxv.h>

namespace mfc {

namespace {

struct Module {
    HINSTANCE handle;
    std::vector<CRuntimeClass*> classes;
};

// The chain of class lists and the resource modules: one per process, in
// this shared library.
struct Registry {
    // Not recursive: code holding it must not call a function that takes it again.
    // AfxGetInstanceHandle takes no lock and may be called under it.
    std::mutex lock;
    std::vector<Module> modules;         // the program's first once it registers
    std::vector<HINSTANCE> extensions;   // chained by CDynLinkLibrary, in order
    HINSTANCE resource = nullptr;

    // Finds or adds the module's entry; the caller holds the lock. The reference lasts only until
    // the next insertion, which may move the vector's elements.
    Module& moduleFor(HINSTANCE h) {
        for (Module& m : modules)
            if (m.handle == h) return m;
        Module m{h, {}};
        // With libraries A and B already registered, the program's arrival gives program, A, B.
        if (h == AfxGetInstanceHandle()) modules.insert(modules.begin(), std::move(m));
        else modules.push_back(std::move(m));
        return h == AfxGetInstanceHandle() ? modules.front() : modules.back();
    }
};

Registry& registry() {
    // Made on first use, because static AFX_CLASSINIT objects in other source files may run before
    // this file's own statics are initialised.
    static Registry r;
    return r;
}

} // namespace

HINSTANCE ModuleOf(const void* address) {
    Dl_info info{};
    // The handle is the load address of the image holding the address, not a handle from dlopen.
    // An address in no loaded image gives null.
    if (address && dladdr(address, &info) && info.dli_fbase) return static_cast<HINSTANCE>(info.dli_fbase);
    return nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    // AT_PHDR is the address of the program's own headers, so this finds the executable even
    // though the code runs inside a shared library.
    static const HINSTANCE program = ModuleOf(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    return program;
}

HINSTANCE AfxGetResourceHandle() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return r.resource ? r.resource : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE module) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.resource = module;
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module) {
    // A null module is refused before the state is touched.
    if (!module) return FALSE;
    state.hModule = module;
    state.hResource = module;
    state.bInitialized = TRUE;
    return TRUE;
}

// Only the flag changes; the handles stay, and leaving the look-up chain is the CDynLinkLibrary
// destructor's work.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) { state.bInitialized = FALSE; }

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state) : m_hModule(state.hModule), m_hResource(state.hResource) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.extensions.push_back(m_hResource);
}

CDynLinkLibrary::~CDynLinkLibrary() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    // Removes one entry only, so a second object chained on the same module keeps its own.
    auto it = std::find(r.extensions.begin(), r.extensions.end(), m_hResource);
    if (it != r.extensions.end()) r.extensions.erase(it);
}

std::vector<HINSTANCE> ResourceSearchOrder() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    std::vector<HINSTANCE> order;
    // Skips null and repeated handles, keeping the first position: with resource module A and
    // chained A, B the order is A, program, B.
    auto add = [&](HINSTANCE h) {
        if (h && std::find(order.begin(), order.end(), h) == order.end()) order.push_back(h);
    };
    add(r.resource);
    add(AfxGetInstanceHandle());
    for (HINSTANCE h : r.extensions) add(h);
    return order;
}

// --- run-time classes ------------------------------------------------------

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* c) : class_(c) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    // The module is judged by where the class record itself is stored, not by which code makes
    // this call.
    r.moduleFor(ModuleOf(c)).classes.push_back(c);
}

AFX_CLASSINIT::~AFX_CLASSINIT() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    for (Module& m : r.modules) {
        auto it = std::find(m.classes.begin(), m.classes.end(), class_);
        if (it != m.classes.end()) {
            // Without this, the list would keep a pointer into a library that has been unloaded.
            m.classes.erase(it);
            return;
        }
    }
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // Starts at the class itself, so a class counts as derived from itself. Records are compared
    // by address, not by name.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(const char* className) {
    if (!className) return nullptr;
    Registry& r = registry();
    std::lock_guard g(r.lock);
    // The program's list first, wherever the program registered.
    HINSTANCE program = AfxGetInstanceHandle();
    for (int pass = 0; pass < 2; ++pass)
        for (const Module& m : r.modules) {
            // Pass 0 skips all but the program's list and pass 1 skips the program's, so its class
            // wins over a library's of the same name.
            if ((m.handle == program) != (pass == 0)) continue;
            for (CRuntimeClass* c : m.classes)
                if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
        }
    return nullptr;
}

// Written out by hand because the macros need a base class; the null base here ends each walk up
// the chain.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static AFX_CLASSINIT classinitCObject(&CObject::classCObject);

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

// GetRuntimeClass is virtual, so the walk starts from the object's actual class.
BOOL CObject::IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

void CObject::Serialize(CArchive&) {}

// --- exceptions ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)

BOOL CException::GetErrorMessage(char* buffer, UINT max, UINT* helpContext) const {
    if (helpContext) *helpContext = 0;
    // A zero max must stop here, since max - 1 below would wrap round to a huge length.
    if (!buffer || max == 0) return FALSE;
    const CString text = ErrorText();
    // Leaves room for the terminator: with max 8, at most 7 bytes are copied. A shortened text
    // still returns TRUE.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), max - 1);
    std::memcpy(buffer, text.GetString(), n);
    buffer[n] = '\0';
    return TRUE;
}

int CException::ReportError(UINT type, UINT) const { return AfxMessageBox(ErrorText(), type); }

CString CArchiveException::ErrorText() const {
    // Kept for none, genericException and unlisted causes. Each text is a sentence opening that
    // the file name completes, as in "An attempt was made to read past the end of a.dat."
    const char* what = "An unexpected error occurred while reading";
    switch (m_cause) {
    case endOfFile: what = "An attempt was made to read past the end of"; break;
    case badIndex: what = "An invalid object reference was found in"; break;
    case badClass: what = "An unknown or unexpected class was found in"; break;
    case badSchema: what = "An unsupported format was found in"; break;
    case readOnly: what = "An attempt was made to write to the archive being read from"; break;
    case writeOnly: what = "An attempt was made to read from the archive being written to"; break;
    default: break;
    }
    CString s = what;
    s += " ";
    s += m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName;
    s += ".";
    return s;
}

// Allocated with new because handlers catch a pointer; the handler that ends the exception must
// call Delete() on it.
void AfxThrowArchiveException(int cause, const char* fileName) { throw new CArchiveException(cause, fileName); }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }

} // namespace mfc
