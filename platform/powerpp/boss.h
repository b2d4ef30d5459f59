// CBoss: the base of everything that handles commands. A command that an
// object does not handle goes to its supervisor: a view's enclosure, a
// window's document, a document's application.
#pragma once

#include "powerpp/typeinfo.h"
#include "xvt/xvt_type.h"

// Commands with special meaning throughout the library.
inline constexpr long NULLcmd = 20003;   // "no command": ignored everywhere

class CBoss {
    PP_DECLARE_ROOT_TYPE(CBoss)
public:
    explicit CBoss(CBoss* supervisor = nullptr) : supervisor_(supervisor) {}
    CBoss(const CBoss&) = default;
    CBoss& operator=(const CBoss&) = default;
    virtual ~CBoss() = default;

    CBoss* GetSupervisor() const { return supervisor_; }
    void SetSupervisor(CBoss* s) { supervisor_ = s; }

    // Handles a command or passes it to the supervisor; TRUE when handled.
    virtual BOOLEAN DoCommand(long command, void* data = nullptr);
    virtual BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control);
    virtual void DoTimer(long id);

private:
    CBoss* supervisor_ = nullptr;
};

// The application's global user object, installed with IApplication.
class CGlobalUser {
public:
    virtual ~CGlobalUser() = default;
};
