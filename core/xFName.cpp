/*
 * Keeps a file name as one text whose ending is a dot and a three-character extension. Whole names
 * and separate parts both go through Set, which puts the base in front of the present ending and
 * then replaces that ending.
 */
#include "core/xFName.h"

#include "core/xReport.h"

xFName::xFName(const RWCString& fileName) { SetFileName(fileName); }

xFName::xFName(const RWCString& base, const RWCString& orientation, const RWCString& extension) {
    Set(base, orientation, extension);
}

xFName& xFName::operator=(const RWCString& text) {
    RWCString::operator=(text);
    return *this;
}

bool xFName::SetFileName(const RWCString& fileName) {
    const std::size_t n = fileName.length();
    if (n < 4) return true;
    if (fileName[n - 4] != '.') {
        kst::ReportError("xFName :: Illegal file name supplied (incorrect format).");
        return false;
    }
    // For "run1.OUT" n is 8: the base is the 4 characters from 0, "run1", and the extension the 3
    // from 5, "OUT".
    Set(fileName(0, n - 4), RWCString(), fileName(n - 3, 3));
    return true;
}

void xFName::Set(const RWCString& base, const RWCString& orientation, const RWCString& extension) {
    SetBaseName(base);
    SetOrientation(orientation);
    SetExtension(extension);
}

void xFName::SetBaseName(const RWCString& base) {
    const std::size_t n = length();
    RWCString tail = n < 4 ? RWCString() : (*this)(n - 4, 4);
    RWCString::operator=(base + tail);
}

void xFName::SetOrientation(const RWCString&) {}

void xFName::SetExtension(const RWCString& extension) {
    if (extension.length() != 3)
        kst::ReportFatal("xFName :: Attempt to set illegal extension (not equal to 3 chars).");
    const std::size_t n = length();
    // The length is tested first because n - 4 is unsigned: for a shorter text it would wrap round
    // to a huge position instead of meaning "no extension yet".
    if (n >= 4 && last('.') == n - 4) remove(n - 4);
    *this += ".";
    *this += extension;
}

RWCString xFName::GetBaseName() const {
    const std::size_t n = length();
    return n < 4 ? RWCString() : (*this)(0, n - 4);
}

RWCString xFName::GetOrientation() const { return RWCString(); }

RWCString xFName::GetExtension() const {
    const std::size_t n = length();
    return n < 3 ? RWCString() : (*this)(n - 3, 3);
}
