// xFName: an output file name made of a base name, an (always empty)
// orientation suffix, a dot and a three-character extension, kept as one
// text. Parameter records store it as its text.
#pragma once

#include "rw/collstr.h"

class xFName : public RWCollectableString {
public:
    xFName() = default;
    explicit xFName(const RWCString& fileName) { SetFileName(fileName); }
    xFName(const RWCString& base, const RWCString& orientation, const RWCString& extension) {
        Set(base, orientation, extension);
    }
    // Replaces the whole text, unchecked.
    xFName& operator=(const RWCString& text) {
        static_cast<RWCString&>(*this) = text;
        return *this;
    }

    // A text shorter than 4 characters changes nothing; one whose fourth
    // character from the end is not a dot ends the program.
    void SetFileName(const RWCString& fileName);
    void Set(const RWCString& base, const RWCString& orientation, const RWCString& extension);
    void SetBaseName(const RWCString& base);
    // Names of this system carry no orientation suffix.
    void SetOrientation(const RWCString&) {}
    // An extension of other than 3 characters ends the program.
    void SetExtension(const RWCString& extension);
    RWCString GetBaseName() const;
    RWCString GetOrientation() const { return RWCString(); }
    // The last 3 characters (the whole text when shorter).
    RWCString GetExtension() const;
};
