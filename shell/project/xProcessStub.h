// What the processes whose subsystems are not built yet show when they are
// run: a note, or, for the interactive steps that the chain waits for, a
// window of the process document that the user closes to go on.
#pragma once

#include "rw/cstring.h"
#include "powerpp/shapes.h"
#include "ui/xAppWin.h"

class xObject;

// The message of a process that cannot run yet: "<where>: <title> not
// implemented".
RWCString NotImplementedText(const RWCString& where, const RWCString& title);

// A note with that message; the process then has no window and the
// launcher closes it.
void ReportNotImplemented(const RWCString& where, const RWCString& title);

// A window of the process that shows the message; the process stays open
// (and the chain waits, for the interactive steps) until the user closes it.
class xNotImplementedWin : public xDataWin {
public:
    xNotImplementedWin(xObject* process, const RWCString& where, const RWCString& title);
    CText* GetText() const { return text_; }

private:
    CText* text_ = nullptr;
};
