/*
 * Registers a dialog template from the library's own code and finds the library's module by that
 * template's address.
 */
#include "wintestlib.h"

#include "mfc/wnd.h"

namespace wintestlib {

namespace {
const mfc::DialogTemplate page = {4300, "Library page", 120, 60, nullptr, 8, {{1000, "EDIT", "library", 7, 7, 60, 12, 0}}};
mfc::DialogTemplateRegistration registration(&page);
} // namespace

mfc::HINSTANCE Module() { return mfc::ModuleOf(&page); }

} // namespace wintestlib
