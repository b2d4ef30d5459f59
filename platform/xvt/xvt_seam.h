// The test seam of the dialog layer: while enabled, every posted message is
// recorded instead of shown, questions, string prompts and file dialogs take
// their answers from queues, an unanswered one throws UnansweredDialog, and
// the fatal exit throws FatalExit instead of ending the program.
#pragma once

#include "xvt/xvt_dm.h"
#include "xvt/xvt_fdlg.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace xvt::seam {

struct Posted {
    Gravity gravity;
    std::string text;
};

struct FatalExit : std::runtime_error {
    explicit FatalExit(const std::string& m) : std::runtime_error(m) {}
};
struct UnansweredDialog : std::runtime_error {
    explicit UnansweredDialog(const std::string& m) : std::runtime_error(m) {}
};

void Enable();          // turns the seam on and clears it
void Disable();
bool Enabled();
void Reset();           // clears records and queues

const std::vector<Posted>& PostedMessages();
// The texts of the messages of one gravity, in order.
std::vector<std::string> Texts(Gravity g);
bool WasPosted(Gravity g, const std::string& text);
void ClearPosted();

// Answers for xvt_dm_post_ask (0, 1 or 2), in order.
void QueueAnswer(int button);
// Answers for string prompts; nullopt cancels.
void QueueString(std::optional<std::string> s);
// Answers for file dialogs (a full path); nullopt cancels.
void QueueFile(std::optional<std::string> path);
std::optional<std::string> TakeFile(const std::string& title);
// The answer to a file dialog: records the request (FileOpen or FileSave
// with its title among the posted messages) and takes the next queued file.
std::optional<std::string> TakeFile(const FileDialogRequest& request);
// The file dialogs asked through the seam, in order.
const std::vector<FileDialogRequest>& FileDialogs();
std::size_t PendingAnswers();
// Runs while a file dialog is answered, as a window system's modal dialog
// passes pending events (deferred deletions among them) on before it
// returns; none by default. Reset clears it.
void SetModalPass(void (*pass)());

} // namespace xvt::seam

namespace xvt::test {
// How often xvt_scr_beep sounded.
int BeepCount();
} // namespace xvt::test
