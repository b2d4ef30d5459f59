#include "glyptra/GlyptraDLL.h"

#include "mfc/app.h"

#include <memory>
#include <vector>

using namespace mfc;

namespace {

AFX_EXTENSION_MODULE glyptraState;
HINSTANCE glyptraInstance = nullptr;

// The records that chain the library into the framework's look-up; they
// go when the library is unloaded.
std::vector<std::unique_ptr<CDynLinkLibrary>>& records() {
    static std::vector<std::unique_ptr<CDynLinkLibrary>> r;
    return r;
}

// The library's entry: attached when the loader maps the library, detached
// when it unmaps it.
struct LibraryEntry {
    LibraryEntry() {
        if (!AfxInitExtensionModule(glyptraState, ModuleOf(&glyptraState))) return;
        glyptraInstance = glyptraState.hModule;
        records().push_back(std::make_unique<CDynLinkLibrary>(glyptraState));
    }
    ~LibraryEntry() {
        records().clear();
        AfxTermExtensionModule(glyptraState);
    }
};
LibraryEntry entry;

} // namespace

HINSTANCE GlyptraInstance() { return glyptraInstance; }
AFX_EXTENSION_MODULE& GlyptraModuleState() { return glyptraState; }

CGlyptraResourceScope::CGlyptraResourceScope() : previous_(AfxGetResourceHandle()) {
    AfxSetResourceHandle(glyptraInstance);
}
CGlyptraResourceScope::~CGlyptraResourceScope() { AfxSetResourceHandle(previous_); }

extern "C" void* InitGlyptraDLL() {
    if (!glyptraState.bInitialized) return nullptr;
    records().push_back(std::make_unique<CDynLinkLibrary>(glyptraState));
    return records().back().get();
}

extern "C" void StatusInfo(CString text) {
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pMainWnd || !app->m_pMainWnd->GetSafeHwnd()) return;
    app->m_pMainWnd->SendMessage(WM_USER + 1, 0, reinterpret_cast<LPARAM>(&text));
}
