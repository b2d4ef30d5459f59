// Message dialogs by gravity: notes, messages, warnings, errors, questions,
// string prompts and the fatal exit.
//
// Every dialog goes through one backend: the windowed one shows a modal
// Qt dialog; without a window system texts go to standard error. Tests
// switch on the test seam (xvt_seam.h), which records every message and
// answers questions from a queue.
#pragma once

#include "xvt/xvt_type.h"

#include <cstdarg>
#include <cstddef>
#include <string>

void xvt_dm_post_note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void xvt_dm_post_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void xvt_dm_post_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void xvt_dm_post_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Shows the text and ends the program.
[[noreturn]] void xvt_dm_post_fatal_exit(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Asks a question with up to three buttons (null or empty buttons are left
// out); answers 0, 1 or 2 by the position of the button pressed.
int xvt_dm_post_ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// Asks for a line of text; answers buf holding it, or null on cancel.
char* xvt_dm_post_string_prompt(const char* message, const char* deflt, char* buf, long size);
// Sounds the alert (counted for tests); the windowed layer installs the
// window system's beep.
void xvt_scr_beep();

namespace xvt {

enum class Gravity { Note, Message, Warning, Error, Fatal, Ask, StringPrompt, FileOpen, FileSave };

// What shows a dialog. The windowing layer installs its own at start-up.
class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual void Post(Gravity g, const std::string& text) = 0;
    virtual int Ask(const std::string& text, const char* b1, const char* b2, const char* b3) = 0;
    virtual bool StringPrompt(const std::string& message, std::string& inOut) = 0;
    // Shows the text and ends the program (returns only where a test seam
    // turns it into an exception).
    virtual void Fatal(const std::string& text) = 0;
};

void SetDialogBackend(DialogBackend* b);   // null restores the text backend
DialogBackend* GetDialogBackend();
void SetBeeper(void (*beep)());

// printf into a string of any length.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, std::va_list ap);

} // namespace xvt
