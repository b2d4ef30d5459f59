// The clipboard as plain text, on the window system's clipboard.
#include "xvt/xvt_cb.h"
#include "xvt/xvt_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <string>

namespace {
// One session at a time for the whole program. The strings own the buffers handed out, so pointers
// into them last only until the string is next changed or the session closes.
bool gOpen = false;
bool gWriting = false;
std::string gRead;
std::string gAlloc;
std::string gPut;
bool gHasPut = false;
} // namespace

BOOLEAN xvt_cb_has_format(CB_FORMAT fmt, const char*) {
    if (fmt != CB_TEXT) return FALSE;
    xvt::qt::EnsureApp();
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return (m && m->hasText()) ? TRUE : FALSE;
}

BOOLEAN xvt_cb_open(BOOLEAN for_write) {
    if (gOpen) return FALSE;
    xvt::qt::EnsureApp();
    gOpen = true;
    gWriting = for_write;
    // An older text may still be in gPut; this flag keeps it from being written by a session that
    // put nothing.
    gHasPut = false;
    gRead.clear();
    gAlloc.clear();
    return TRUE;
}

BOOLEAN xvt_cb_close() {
    if (!gOpen) return FALSE;
    bool ok = true;
    if (gWriting && gHasPut) {
        QApplication::clipboard()->setText(QString::fromLatin1(gPut.data(), static_cast<int>(gPut.size())));
        // Reads the text back to find out whether the clipboard took it, and compares it in
        // Latin-1, the form it was put in.
        ok = QApplication::clipboard()->text().toLatin1().toStdString() == gPut;
    }
    gOpen = false;
    gWriting = false;
    gRead.clear();
    gAlloc.clear();
    return ok ? TRUE : FALSE;
}

char* xvt_cb_get_data(CB_FORMAT fmt, const char*, long* size) {
    if (!gOpen || fmt != CB_TEXT) return nullptr;
    // Fetched anew on each call, which ends the life of a pointer returned earlier.
    gRead = QApplication::clipboard()->text().toLatin1().toStdString();
    if (size) *size = static_cast<long>(gRead.size());
    return gRead.data();
}

char* xvt_cb_alloc_data(long size) {
    if (!gOpen || !gWriting || size < 0) return nullptr;
    // One zero byte more than asked for, so a filled buffer is still terminated and a size of 0
    // gives a usable pointer.
    gAlloc.assign(static_cast<std::size_t>(size) + 1, '\0');
    return gAlloc.data();
}

BOOLEAN xvt_cb_put_data(CB_FORMAT fmt, const char*, long size, const char* buf) {
    if (!gOpen || !gWriting || fmt != CB_TEXT || !buf || size < 0) return FALSE;
    // The bytes are copied, so the caller may free its buffer before the close.
    gPut.assign(buf, static_cast<std::size_t>(size));
    // A text ends at its first zero byte.
    if (auto z = gPut.find('\0'); z != std::string::npos) gPut.resize(z);
    gHasPut = true;
    return TRUE;
}

void xvt_cb_free_data() { gAlloc.clear(); }
