// The library as a library: its module, its place in the class framework's
// chain of extension modules, and its two plain exports.
#pragma once

#include "mfc/cstring.h"
#include "mfc/object.h"

// The library's own module, from which it loads its icons, pictures and
// dialog templates.
mfc::HINSTANCE GlyptraInstance();
// The library's extension-module record.
mfc::AFX_EXTENSION_MODULE& GlyptraModuleState();

// While it lives, the library's module is the current resource module (a
// class building one of its property pages makes it so); the previous one
// comes back afterwards.
class CGlyptraResourceScope {
public:
    CGlyptraResourceScope();
    ~CGlyptraResourceScope();
    CGlyptraResourceScope(const CGlyptraResourceScope&) = delete;
    CGlyptraResourceScope& operator=(const CGlyptraResourceScope&) = delete;

private:
    mfc::HINSTANCE previous_;
};

extern "C" {
// Chains the library's resources and classes once more, for a client that
// is itself a shared library; answers the record it made (the framework
// keeps it until the library is unloaded).
void* InitGlyptraDLL();
// Sends the text to the current application's main window as message 1025
// (the first user message) with the text's address as the second
// parameter, and returns when the window has read it. Nothing happens
// without an application or a main window.
void StatusInfo(mfc::CString text);
}
