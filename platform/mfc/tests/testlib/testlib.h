// A shared library on the class framework, loaded by the framework's tests
// as a graphics library is by its program.
#pragma once

#include "mfc/object.h"

namespace testlib {

// The run-time classes the library registers: "CSharedShape" (a name the
// test program registers too) and "CLibraryOnly".
mfc::CRuntimeClass* SharedShapeClass();
mfc::CRuntimeClass* LibraryOnlyClass();
// The library's module, as the framework sees it.
mfc::HINSTANCE Module();
// Raises a message box from inside the library; answers its result.
int AskFromLibrary(const char* text);

} // namespace testlib
