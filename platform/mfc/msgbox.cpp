/*
 * Routes a message box, once its line breaks are normalised, to the seam when that is enabled and
 * otherwise to the installed backend, or to a text one if none is installed. The seam logs what
 * was asked and serves answers first in, first out, with a queue for message boxes and one for
 * each other kind of dialog. Answers must be queued after Enable, which empties the queues, and
 * before the code that asks runs. The backend pointer and the seam's data sit in one State object
 * behind one lock.
 */
#include "mfc/msgbox.h"

#include "mfc/seam.h"

#include <cstdio>
#include <mutex>

namespace mfc {

namespace {

class TextBackend : public MessageBoxBackend {
public:
    int Show(const std::string& text, UINT type) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        // The mask drops icon and default-button bits: MB_YESNO with MB_ICONQUESTION is 0x24, and
        // 0x24 & 0x0F gives 0x04, MB_YESNO.
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDOK;
        }
    }
};

struct SeamState {
    bool enabled = false;
    std::vector<seam::Shown> messages;
    std::deque<int> answers;
    std::deque<std::optional<std::string>> files, folders;
    std::deque<std::optional<COLORREF>> colours;
    std::deque<std::optional<seam::FontAnswer>> fonts;
    std::deque<std::optional<seam::PageAnswer>> pages;
    std::vector<seam::Asked> asked;
};

struct State {
    std::recursive_mutex lock;
    TextBackend text;
    // Null selects the text member above. The pointer is not owned, so an installed backend must
    // outlive its use here.
    MessageBoxBackend* backend = nullptr;
    SeamState seam;
};

State& state() {
    static State s;
    return s;
}

// Shared by the Take functions for dialogs; the caller must already hold the lock. An empty
// optional in the queue is an answer and is returned as such, while an empty queue throws.
template <class T> std::optional<T> take(std::deque<std::optional<T>>& q, const std::string& kind, const std::string& title) {
    State& s = state();
    // Recorded before the queue is checked, so a dialog that throws for want of an answer still
    // appears in Dialogs().
    s.seam.asked.push_back({kind, title});
    if (q.empty()) throw seam::UnansweredDialog("no answer queued for the " + kind + " dialog \"" + title + "\"");
    std::optional<T> a = std::move(q.front());
    q.pop_front();
    return a;
}

} // namespace

std::string MessageLines(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r') {
            out += '\n';
            // Skips the second half of a "\r\n" pair, so "a\r\nb\rc" becomes "a\nb\nc". Reading
            // p[1] stays in bounds because *p is not the terminator.
            if (p[1] == '\n') ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void SetMessageBoxBackend(MessageBoxBackend* backend) {
    std::lock_guard g(state().lock);
    state().backend = backend;
}

MessageBoxBackend* GetMessageBoxBackend() {
    std::lock_guard g(state().lock);
    return state().backend ? state().backend : &state().text;
}

int AfxMessageBox(const char* text, UINT type, UINT) {
    const std::string lines = MessageLines(text);
    if (seam::Enabled()) return seam::TakeMessageBoxAnswer(lines, type);
    // The lock is released before Show runs, so a box waiting for the user does not block other
    // threads that need this state.
    return GetMessageBoxBackend()->Show(lines, type);
}

namespace seam {

void Enable() {
    std::lock_guard g(state().lock);
    // Starting from a fresh state drops messages and answers left by an earlier use.
    state().seam = SeamState{};
    state().seam.enabled = true;
}

void Disable() {
    std::lock_guard g(state().lock);
    state().seam = SeamState{};
}

bool Enabled() {
    std::lock_guard g(state().lock);
    return state().seam.enabled;
}

void Reset() {
    std::lock_guard g(state().lock);
    // The flag is saved because the assignment below would otherwise switch the seam off.
    const bool on = state().seam.enabled;
    state().seam = SeamState{};
    state().seam.enabled = on;
}

void QueueAnswer(int id) {
    std::lock_guard g(state().lock);
    state().seam.answers.push_back(id);
}

const std::vector<Shown>& Messages() { return state().seam.messages; }

std::vector<std::string> Texts() {
    std::lock_guard g(state().lock);
    std::vector<std::string> t;
    for (const Shown& m : state().seam.messages) t.push_back(m.text);
    return t;
}

bool WasShown(const std::string& text) {
    for (const std::string& t : Texts())
        if (t == text) return true;
    return false;
}

void ClearMessages() {
    std::lock_guard g(state().lock);
    state().seam.messages.clear();
}

int TakeMessageBoxAnswer(const std::string& text, UINT type) {
    std::lock_guard g(state().lock);
    SeamState& s = state().seam;
    // Logged before an answer is sought, so the text is kept even when the call throws.
    s.messages.push_back({text, type});
    // A queued answer goes to whichever box comes next, even a plain MB_OK one, and is not checked
    // against that box's buttons.
    if (!s.answers.empty()) {
        int a = s.answers.front();
        s.answers.pop_front();
        return a;
    }
    // A box with only an OK button needs no queued answer; any other type must have one.
    if ((type & MB_TYPEMASK) == MB_OK) return IDOK;
    throw UnansweredDialog("no answer queued for the message box \"" + text + "\"");
}

void QueueFile(std::optional<std::string> path) {
    std::lock_guard g(state().lock);
    state().seam.files.push_back(std::move(path));
}
void QueueColor(std::optional<COLORREF> colour) {
    std::lock_guard g(state().lock);
    state().seam.colours.push_back(colour);
}
void QueueFolder(std::optional<std::string> path) {
    std::lock_guard g(state().lock);
    state().seam.folders.push_back(std::move(path));
}
void QueueFont(std::optional<FontAnswer> font) {
    std::lock_guard g(state().lock);
    state().seam.fonts.push_back(std::move(font));
}
void QueuePage(std::optional<PageAnswer> page) {
    std::lock_guard g(state().lock);
    state().seam.pages.push_back(page);
}

std::optional<std::string> TakeFile(const std::string& kind, const std::string& title) {
    std::lock_guard g(state().lock);
    return take(state().seam.files, kind, title);
}
std::optional<COLORREF> TakeColor() {
    std::lock_guard g(state().lock);
    return take(state().seam.colours, "colour", "");
}
std::optional<std::string> TakeFolder(const std::string& title) {
    std::lock_guard g(state().lock);
    return take(state().seam.folders, "folder", title);
}
std::optional<FontAnswer> TakeFont() {
    std::lock_guard g(state().lock);
    return take(state().seam.fonts, "font", "");
}
std::optional<PageAnswer> TakePage() {
    std::lock_guard g(state().lock);
    return take(state().seam.pages, "page setup", "");
}

const std::vector<Asked>& Dialogs() { return state().seam.asked; }

std::size_t PendingAnswers() {
    std::lock_guard g(state().lock);
    const SeamState& s = state().seam;
    // Counts answers not yet taken across all six queues; zero after a run means that each queued
    // answer was used.
    return s.answers.size() + s.files.size() + s.folders.size() + s.colours.size() + s.fonts.size() + s.pages.size();
}

} // namespace seam

} // namespace mfc
