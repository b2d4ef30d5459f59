// The clipboard, as plain text.
#pragma once

#include "xvt/xvt_type.h"

enum CB_FORMAT { CB_TEXT = 0, CB_PICT = 1, CB_APPL = 2 };

BOOLEAN xvt_cb_has_format(CB_FORMAT fmt, const char* name);
// Opens the clipboard for reading or (for_write) writing.
BOOLEAN xvt_cb_open(BOOLEAN for_write);
// Writes what was put and ends the session; TRUE on success.
BOOLEAN xvt_cb_close();
// The text on the clipboard (valid until close), its length in *size.
char* xvt_cb_get_data(CB_FORMAT fmt, const char* name, long* size);
// A buffer of size bytes to fill and put (valid until close).
char* xvt_cb_alloc_data(long size);
BOOLEAN xvt_cb_put_data(CB_FORMAT fmt, const char* name, long size, const char* buf);
void xvt_cb_free_data();
