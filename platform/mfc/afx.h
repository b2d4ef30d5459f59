// The window-free part of the class framework in one include.
#pragma once

#include "mfc/archive.h"
#include "mfc/collect.h"
#include "mfc/cstring.h"
#include "mfc/file.h"
#include "mfc/msgbox.h"
#include "mfc/object.h"
#include "mfc/types.h"
#include "mfc/variant.h"
