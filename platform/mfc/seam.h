// The framework's test seam. While enabled, every message box is recorded
// instead of shown and answered from the queue (a message box with only an
// OK button needs no answer and answers IDOK); the common dialogs take their
// answers from their queues; a question, a common dialog or a modal dialog
// with nothing queued throws UnansweredDialog. The test mains of programs
// on the framework switch it on.
#pragma once

#include "mfc/types.h"

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mfc::seam {

struct UnansweredDialog : std::runtime_error {
    explicit UnansweredDialog(const std::string& m) : std::runtime_error(m) {}
};

struct Shown {
    std::string text;   // with "\n" line breaks
    UINT type;
};

void Enable();    // switches it on and clears it
void Disable();
bool Enabled();
void Reset();     // clears records and queues

// Message boxes.
void QueueAnswer(int id);
const std::vector<Shown>& Messages();
std::vector<std::string> Texts();
bool WasShown(const std::string& text);
void ClearMessages();
// Takes the answer for a message box (records it). Used by AfxMessageBox.
int TakeMessageBoxAnswer(const std::string& text, UINT type);

// Answers of the common dialogs, nullopt for Cancel. Each dialog asked is
// recorded by its kind ("file open", "file save", "colour", "font",
// "page setup", "folder") with its title.
void QueueFile(std::optional<std::string> path);
void QueueColor(std::optional<COLORREF> colour);
void QueueFolder(std::optional<std::string> path);
// A font as face name and size in tenths of a point.
struct FontAnswer {
    std::string face;
    int pointSize10 = 100;
    bool bold = false;
    bool italic = false;
    COLORREF colour = 0;
};
void QueueFont(std::optional<FontAnswer> font);
// A page size and margins in the dialog's units.
struct PageAnswer {
    LONG width = 0, height = 0;
    LONG left = 0, top = 0, right = 0, bottom = 0;
};
void QueuePage(std::optional<PageAnswer> page);

std::optional<std::string> TakeFile(const std::string& kind, const std::string& title);
std::optional<COLORREF> TakeColor();
std::optional<std::string> TakeFolder(const std::string& title);
std::optional<FontAnswer> TakeFont();
std::optional<PageAnswer> TakePage();

struct Asked {
    std::string kind;
    std::string title;
};
const std::vector<Asked>& Dialogs();
std::size_t PendingAnswers();

} // namespace mfc::seam
