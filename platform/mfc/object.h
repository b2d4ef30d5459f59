// CObject and its run-time classes, the modules that register them, and the
// framework's exceptions.
//
// Each module (the program and every shared library on the framework)
// registers its classes in its own list when it starts; the lists form one
// chain, the program's first, then the libraries' in the order they
// registered, walked under one lock. A class is found only by its exact
// name and only when registered: nothing loads code because a stored file
// names a class. The chain, the current application, the resource module
// and the message-box backend exist once per process, in the framework's
// shared library.
//
// Exceptions are thrown by pointer, as the framework's callers expect:
//   try { ... } catch (mfc::CArchiveException* e) { ...; e->Delete(); }
#pragma once

#include "mfc/cstring.h"
#include "mfc/types.h"

#include <string>
#include <vector>

namespace mfc {

class CArchive;
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                   // 0xFFFF for classes that are not stored
    CObject* (*m_pfnCreateObject)();  // null without dynamic creation
    CRuntimeClass* m_pBaseClass;

    // A new default-constructed object; null without dynamic creation.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    // The registered class of that exact name, the program's first; null
    // when none.
    static CRuntimeClass* FromName(const char* className);
};

// Registers a class in the list of the module that holds it while it lives.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* c);
    ~AFX_CLASSINIT();
    AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
    AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;

private:
    CRuntimeClass* class_;
};

class CObject {
public:
    static CRuntimeClass classCObject;
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;

    BOOL IsKindOf(const CRuntimeClass* c) const;
    BOOL IsSerializable() const;
    // Stores or loads the object's own data; the base has none.
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// The class's run-time record: name, size, schema, creation and base.
#define DECLARE_DYNAMIC(cls)                                                                                           \
public:                                                                                                                \
    static ::mfc::CRuntimeClass class##cls;                                                                            \
    ::mfc::CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls)                                                                                         \
    DECLARE_DYNAMIC(cls)                                                                                               \
    static ::mfc::CObject* CreateObject();

#define DECLARE_SERIAL(cls) DECLARE_DYNCREATE(cls)

#define MFC_IMPLEMENT_RUNTIMECLASS(cls, base, schema, create)                                                          \
    ::mfc::CRuntimeClass cls::class##cls = {#cls, static_cast<int>(sizeof(cls)), schema, create,                      \
                                             &base::class##base};                                                      \
    ::mfc::CRuntimeClass* cls::GetRuntimeClass() const { return &cls::class##cls; }                                   \
    static ::mfc::AFX_CLASSINIT mfc_classinit_##cls(&cls::class##cls);

#define IMPLEMENT_DYNAMIC(cls, base) MFC_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, nullptr)
#define IMPLEMENT_DYNCREATE(cls, base)                                                                                 \
    ::mfc::CObject* cls::CreateObject() { return new cls; }                                                            \
    MFC_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, cls::CreateObject)
#define IMPLEMENT_SERIAL(cls, base, schema)                                                                            \
    ::mfc::CObject* cls::CreateObject() { return new cls; }                                                            \
    MFC_IMPLEMENT_RUNTIMECLASS(cls, base, schema, cls::CreateObject)

#define RUNTIME_CLASS(cls) (&cls::class##cls)

// --- modules -----------------------------------------------------------------

// The module that holds the address (the program or a shared library).
HINSTANCE ModuleOf(const void* address);
// The program's module.
HINSTANCE AfxGetInstanceHandle();
// The module in which templates, icons and pictures are looked up first;
// the program's until set.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);

// A shared library's record of itself: AfxInitExtensionModule fills it,
// and a CDynLinkLibrary made on it chains the library's resources into the
// look-up after the current resource module and the program.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HINSTANCE hModule = nullptr;
    HINSTANCE hResource = nullptr;
};
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module);
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

class CDynLinkLibrary : public CObject {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
    ~CDynLinkLibrary() override;
    HINSTANCE m_hModule;
    HINSTANCE m_hResource;
};

// The modules in which resources are looked up, in order: the current
// resource module, the program, then the chained libraries.
std::vector<HINSTANCE> ResourceSearchOrder();

// --- exceptions --------------------------------------------------------------

class CException : public CObject {
public:
    DECLARE_DYNAMIC(CException)
    CException() = default;
    // Frees an exception that was thrown (they are thrown by pointer).
    void Delete() { delete this; }
    virtual BOOL GetErrorMessage(char* buffer, UINT max, UINT* helpContext = nullptr) const;
    // The text of the error, as the framework's message box shows it.
    virtual CString ErrorText() const { return "An unknown error occurred."; }
    virtual int ReportError(UINT type = 0x30, UINT messageId = 0) const;
};

class CArchiveException : public CException {
public:
    DECLARE_DYNAMIC(CArchiveException)
    enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(int cause = none, const char* fileName = nullptr)
        : m_cause(cause), m_strFileName(fileName) {}
    CString ErrorText() const override;
    int m_cause;
    CString m_strFileName;
};

class CMemoryException : public CException {
public:
    DECLARE_DYNAMIC(CMemoryException)
    CString ErrorText() const override { return "Out of memory."; }
};

class CNotSupportedException : public CException {
public:
    DECLARE_DYNAMIC(CNotSupportedException)
    CString ErrorText() const override { return "No supported operation."; }
};

[[noreturn]] void AfxThrowArchiveException(int cause, const char* fileName = nullptr);
[[noreturn]] void AfxThrowNotSupportedException();

} // namespace mfc
