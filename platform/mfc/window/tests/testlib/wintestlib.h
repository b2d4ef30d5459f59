// A shared library on the class framework's windows that registers a
// dialog template under an id the test program uses too, as a graphics
// library holds its own property pages.
#pragma once

#include "mfc/object.h"

namespace wintestlib {

// The library's module.
mfc::HINSTANCE Module();

} // namespace wintestlib
