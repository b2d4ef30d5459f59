/*
 * Gives the framework's tests a second module with two registered classes of its own, and lets
 * them reach its class records, its handle and a message box raised from its code.
 */
#include "testlib.h"

#include "mfc/msgbox.h"

namespace testlib {

using mfc::CObject;

class CSharedShape : public CObject {
    DECLARE_SERIAL(CSharedShape)
};
IMPLEMENT_SERIAL(CSharedShape, CObject, 0)

class CLibraryOnly : public CObject {
    DECLARE_SERIAL(CLibraryOnly)
};
IMPLEMENT_SERIAL(CLibraryOnly, CObject, 0)

mfc::CRuntimeClass* SharedShapeClass() { return RUNTIME_CLASS(CSharedShape); }
mfc::CRuntimeClass* LibraryOnlyClass() { return RUNTIME_CLASS(CLibraryOnly); }
// The function passes its own address, which lies in this library.
mfc::HINSTANCE Module() { return mfc::ModuleOf(reinterpret_cast<const void*>(&Module)); }
int AskFromLibrary(const char* text) { return mfc::AfxMessageBox(text, mfc::MB_YESNO | mfc::MB_ICONQUESTION); }

} // namespace testlib
