// AfxMessageBox: a modal message with OK, OK/Cancel, Yes/No or
// Yes/No/Cancel buttons; "\r", "\n" and "\r\n" each start a new line.
//
// Every message box goes through the framework's one backend: without a
// window system the text goes to standard error and the first button is the
// answer; the window part installs a Qt message box when the application
// starts. Tests switch on the seam (mfc/seam.h), which records every text
// and answers questions from a queue.
#pragma once

#include "mfc/types.h"

#include <string>

namespace mfc {

enum : UINT {
    MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_ABORTRETRYIGNORE = 0x02, MB_YESNOCANCEL = 0x03, MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05, MB_TYPEMASK = 0x0F,
    MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40, MB_ICONASTERISK = 0x40,
    MB_ICONMASK = 0xF0, MB_DEFBUTTON2 = 0x100
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Answers the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);

// The text with every line break ("\r\n", "\r", "\n") as "\n".
std::string MessageLines(const char* text);

class MessageBoxBackend {
public:
    virtual ~MessageBoxBackend() = default;
    // text has "\n" line breaks; answers an ID.
    virtual int Show(const std::string& text, UINT type) = 0;
};

// Null restores the text backend.
void SetMessageBoxBackend(MessageBoxBackend* backend);
MessageBoxBackend* GetMessageBoxBackend();

} // namespace mfc
