/*
 * Formats the texts of notes, errors, questions and prompts and hands them to one of three
 * backends: scripted answers when the seam is enabled, else the installed backend, else plain text
 * on standard error. The C-style functions at the end format their arguments and go through
 * backend(), which chooses anew on each call. In the seam, texts are recorded and answers taken
 * from queues in the order they were added, so answers must be queued before the dialog comes up.
 * File dialogs reach the same state through TakeFile.
 */
#include "xvt/xvt_dm.h"
#include "xvt/xvt_seam.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace xvt {

// Formats in two passes, the first only to learn the length, so there is no limit on the text. A
// null format, an empty result and a formatting error all give an empty string.
std::string FormatV(const char* fmt, std::va_list ap) {
    if (!fmt) return {};
    std::va_list copy;
    // The first pass uses up its argument list, so it works on a copy and leaves ap for the
    // second.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string s(static_cast<std::size_t>(n), '\0');
    // The size includes the terminating zero, which falls on the string's own terminator: "abc"
    // has size 3 and 4 is passed.
    std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
    return s;
}

std::string Format(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    std::string s = FormatV(fmt, ap);
    va_end(ap);
    return s;
}

namespace {

const char* gravityName(Gravity g) {
    switch (g) {
    case Gravity::Note: return "Note";
    case Gravity::Message: return "Message";
    case Gravity::Warning: return "Warning";
    case Gravity::Error: return "Error";
    case Gravity::Fatal: return "Fatal";
    case Gravity::Ask: return "Question";
    case Gravity::StringPrompt: return "Prompt";
    case Gravity::FileOpen: return "Open";
    case Gravity::FileSave: return "Save";
    }
    return "";
}

// Without a window system: texts go to standard error, questions take
// their first button, prompts their default.
class TextBackend : public DialogBackend {
public:
    void Post(Gravity g, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", gravityName(g), text.c_str());
    }
    int Ask(const std::string& text, const char*, const char*, const char*) override {
        std::fprintf(stderr, "Question: %s\n", text.c_str());
        // The index of the first button; the answers count from 0.
        return 0;
    }
    bool StringPrompt(const std::string& message, std::string&) override {
        std::fprintf(stderr, "Prompt: %s\n", message.c_str());
        // The string is left alone, so the caller's default becomes the answer.
        return true;
    }
    void Fatal(const std::string& text) override {
        std::fprintf(stderr, "Fatal: %s\n", text.c_str());
        std::exit(EXIT_FAILURE);
    }
};

// All that the seam records and all that it will answer. An empty optional in strings or files
// stands for a dialog that was cancelled, which differs from an empty queue, where the dialog
// throws.
struct SeamState {
    bool enabled = false;
    std::vector<seam::Posted> posted;
    std::deque<int> answers;
    std::deque<std::optional<std::string>> strings;
    std::deque<std::optional<std::string>> files;
    std::vector<FileDialogRequest> fileDialogs;
    void (*modalPass)() = nullptr;
};

SeamState& seamState() {
    // Built on first use, so it is ready even when a static object elsewhere asks for it early.
    static SeamState s;
    return s;
}

class SeamBackend : public DialogBackend {
public:
    void Post(Gravity g, const std::string& text) override {
        seamState().posted.push_back({g, text});
    }
    int Ask(const std::string& text, const char*, const char*, const char*) override {
        auto& s = seamState();
        // Recorded before the queue is looked at, so a question without an answer can still be
        // found among the posted texts.
        s.posted.push_back({Gravity::Ask, text});
        if (s.answers.empty()) throw seam::UnansweredDialog("unanswered question: " + text);
        int a = s.answers.front();
        s.answers.pop_front();
        return a;
    }
    bool StringPrompt(const std::string& message, std::string& inOut) override {
        auto& s = seamState();
        s.posted.push_back({Gravity::StringPrompt, message});
        if (s.strings.empty()) throw seam::UnansweredDialog("unanswered prompt: " + message);
        auto a = s.strings.front();
        s.strings.pop_front();
        // A cancelled prompt leaves inOut unchanged.
        if (!a) return false;
        inOut = *a;
        return true;
    }
    void Fatal(const std::string& text) override {
        seamState().posted.push_back({Gravity::Fatal, text});
        // Thrown instead of ending the process, so the caller of the fatal post can catch it and
        // go on.
        throw seam::FatalExit(text);
    }
};

TextBackend textBackend;
SeamBackend seamBackend;
// Only borrowed: nothing here deletes it, so it must outlive its use or be replaced with null,
// which brings the text backend back.
DialogBackend* installed = nullptr;

DialogBackend& backend() {
    if (seamState().enabled) return seamBackend;
    return installed ? *installed : textBackend;
}

void post(Gravity g, const char* fmt, std::va_list ap) { backend().Post(g, FormatV(fmt, ap)); }

} // namespace

void SetDialogBackend(DialogBackend* b) { installed = b; }

namespace {
void (*gBeeper)() = nullptr;
int gBeeps = 0;
} // namespace
void SetBeeper(void (*beep)()) { gBeeper = beep; }
namespace test {
int BeepCount() { return gBeeps; }
} // namespace test
// Gives the backend in force, which is the seam's while that is enabled, not necessarily the one
// last installed.
DialogBackend* GetDialogBackend() { return &backend(); }

namespace seam {

// Starts from an empty state, so answers and a modal pass must be set after this call, not before.
void Enable() {
    Reset();
    seamState().enabled = true;
}
// Only switches the backend; the recorded texts and unused answers stay until Reset.
void Disable() { seamState().enabled = false; }
bool Enabled() { return seamState().enabled; }
// Leaves the enabled flag as it is.
void Reset() {
    auto& s = seamState();
    s.posted.clear();
    s.answers.clear();
    s.strings.clear();
    s.files.clear();
    s.fileDialogs.clear();
    s.modalPass = nullptr;
}
const std::vector<Posted>& PostedMessages() { return seamState().posted; }
std::vector<std::string> Texts(Gravity g) {
    std::vector<std::string> r;
    for (auto& p : seamState().posted)
        if (p.gravity == g) r.push_back(p.text);
    return r;
}
// The whole formatted text must match, not a part of it.
bool WasPosted(Gravity g, const std::string& text) {
    for (auto& p : seamState().posted)
        if (p.gravity == g && p.text == text) return true;
    return false;
}
void ClearPosted() { seamState().posted.clear(); }
void QueueAnswer(int button) { seamState().answers.push_back(button); }
void QueueString(std::optional<std::string> s) { seamState().strings.push_back(std::move(s)); }
void QueueFile(std::optional<std::string> path) { seamState().files.push_back(std::move(path)); }
// The short form knows only a title: it is recorded as an open dialog, adds nothing to FileDialogs
// and does not run the modal pass.
std::optional<std::string> TakeFile(const std::string& title) {
    auto& s = seamState();
    s.posted.push_back({Gravity::FileOpen, title});
    if (s.files.empty()) throw UnansweredDialog("unanswered file dialog: " + title);
    auto a = s.files.front();
    s.files.pop_front();
    return a;
}
std::optional<std::string> TakeFile(const FileDialogRequest& request) {
    auto& s = seamState();
    s.fileDialogs.push_back(request);
    s.posted.push_back({request.open ? Gravity::FileOpen : Gravity::FileSave, request.title});
    if (s.files.empty()) throw UnansweredDialog("unanswered file dialog: " + request.title);
    auto a = s.files.front();
    s.files.pop_front();
    // Stands in for the events that would be handled while a dialog is up. The answer has already
    // left the queue, so a dialog raised by the pass takes the next one.
    if (s.modalPass) s.modalPass();
    return a;
}
void SetModalPass(void (*pass)()) { seamState().modalPass = pass; }
const std::vector<FileDialogRequest>& FileDialogs() { return seamState().fileDialogs; }
// Answers not yet used, over all three queues; 0 after a run shows that each one queued was asked
// for.
std::size_t PendingAnswers() {
    auto& s = seamState();
    return s.answers.size() + s.strings.size() + s.files.size();
}

} // namespace seam
} // namespace xvt

using xvt::Gravity;

void xvt_dm_post_note(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    xvt::post(Gravity::Note, fmt, ap);
    va_end(ap);
}

void xvt_dm_post_message(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    xvt::post(Gravity::Message, fmt, ap);
    va_end(ap);
}

void xvt_dm_post_warning(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    xvt::post(Gravity::Warning, fmt, ap);
    va_end(ap);
}

void xvt_dm_post_error(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    xvt::post(Gravity::Error, fmt, ap);
    va_end(ap);
}

void xvt_dm_post_fatal_exit(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    std::string text = xvt::FormatV(fmt, ap);
    // The list is ended before the backend is called, because Fatal may leave by an exception.
    va_end(ap);
    xvt::backend().Fatal(text);
    // A backend that returns has not ended the program; make sure it ends.
    std::exit(EXIT_FAILURE);
}

int xvt_dm_post_ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    std::string text = xvt::FormatV(fmt, ap);
    va_end(ap);
    // The text is formatted first and passed on as a finished string, so a percent sign in an
    // argument is not read as a format again.
    return xvt::backend().Ask(text, b1, b2, b3);
}

char* xvt_dm_post_string_prompt(const char* message, const char* deflt, char* buf, long size) {
    // Without room for the terminating zero nothing is asked at all.
    if (!buf || size <= 0) return nullptr;
    std::string s = deflt ? deflt : "";
    // Null tells the caller that the prompt was cancelled; buf is then untouched.
    if (!xvt::backend().StringPrompt(message ? message : "", s)) return nullptr;
    // A long answer is cut to leave room for the zero: with size 4, "abcdef" comes back as "abc".
    // The cut counts bytes, not characters.
    std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return buf;
}

void xvt_scr_beep() {
    // Counted even when no beeper is set, so BeepCount works without a window system.
    ++xvt::gBeeps;
    if (xvt::gBeeper) xvt::gBeeper();
}
