// The name of a process output file: a base name, an orientation suffix
// (always empty in this program) and a three-character extension, kept as
// one text "base.EXT". Process parameter records keep their output names in
// one, and the parameter dialogs edit it through an xFNameView.
#pragma once

#include "rw/collstr.h"

class xFName : public RWCollectableString {
public:
    xFName() = default;
    // Starts empty, then SetFileName (a malformed name leaves it empty).
    explicit xFName(const RWCString& fileName);
    // Starts empty, then Set.
    xFName(const RWCString& base, const RWCString& orientation, const RWCString& extension);

    // The whole text, unchecked (records read back from the parameter file).
    xFName& operator=(const RWCString& text);
    xFName& operator=(const char* text) { return *this = RWCString(text); }

    // Takes base and extension from a whole file name. A text shorter than
    // four characters changes nothing and answers true. A text whose fourth
    // character from the end is not a dot is refused with an error message
    // (the user may have picked it) and answers false, the name unchanged.
    bool SetFileName(const RWCString& fileName);
    // SetBaseName, SetOrientation and SetExtension, in this order.
    void Set(const RWCString& base, const RWCString& orientation, const RWCString& extension);
    // Keeps the last four characters (dot and extension; a shorter text
    // becomes empty) and puts base in front of them.
    void SetBaseName(const RWCString& base);
    // Orientation suffixes are not kept: does nothing.
    void SetOrientation(const RWCString& orientation);
    // Replaces the extension (cut at a last dot four places from the end,
    // then "." and ext). An extension that is not three characters long is
    // a program error and ends the program.
    void SetExtension(const RWCString& extension);

    // The text without its last four characters (empty when shorter).
    RWCString GetBaseName() const;
    // Always empty.
    RWCString GetOrientation() const;
    // The last three characters; empty when the text is shorter than three.
    RWCString GetExtension() const;
};
