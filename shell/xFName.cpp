/*
 * Edits a file name held as one text by cutting it at fixed distances from its end: the last three
 * characters are the extension and the last four include its dot. Set replaces the base first,
 * keeping the old tail, and then the extension, so A12.CND set to B and AMP goes through B.CND to
 * B.AMP.
 */
#include "shell/xFName.h"

#include "xvt/xvt_dm.h"

void xFName::SetFileName(const RWCString& fileName) {
    std::size_t n = fileName.length();
    if (n < 4) return;
    if (fileName[n - 4] != '.') xvt_dm_post_fatal_exit("xFName :: Illegal file name supplied (incorrect format).");
    Set(fileName(0, n - 4), RWCString(), fileName(n - 3, 3));
}

void xFName::Set(const RWCString& base, const RWCString& orientation, const RWCString& extension) {
    SetBaseName(base);
    SetOrientation(orientation);
    SetExtension(extension);
}

void xFName::SetBaseName(const RWCString& base) {
    std::size_t n = length();
    RWCString tail = n < 4 ? RWCString() : (*this)(n - 4, 4);
    *this = base + tail;
}

void xFName::SetExtension(const RWCString& extension) {
    if (extension.length() != 3) xvt_dm_post_fatal_exit("xFName :: Attempt to set illegal extension (not equal to 3 chars).");
    std::size_t n = length();
    std::size_t dot = last('.');
    // The old extension is dropped only when the last dot is fourth from the end; otherwise the
    // new one is appended, so RUN1 becomes RUN1.CND.
    RWCString text = (dot != RW_NPOS && n >= 4 && dot == n - 4) ? (*this)(0, dot) : RWCString(*this);
    *this = text + "." + extension;
}

RWCString xFName::GetBaseName() const {
    std::size_t n = length();
    return n < 4 ? RWCString() : (*this)(0, n - 4);
}

RWCString xFName::GetExtension() const {
    std::size_t n = length();
    return n < 3 ? RWCString(*this) : (*this)(n - 3, 3);
}
