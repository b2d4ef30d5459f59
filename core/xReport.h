// The report sink: how window-free code (files, numbers, engines) tells the
// user something. Every report goes to one sink; the default sink is the
// platform's message dialogs, so the user sees the same dialogs by gravity,
// a fatal report still ends the program, and the tests' dialog seam records
// the texts and turns a fatal report into an exception.
#pragma once

#include <cstdarg>
#include <set>
#include <string>

namespace kst {

enum class Severity { Note, Message, Warning, Error };

class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void Post(Severity severity, const std::string& text) = 0;
    // Shows the text and ends the program (a test sink may throw instead).
    [[noreturn]] virtual void Fatal(const std::string& text) = 0;
    // A question with up to three answers (null or empty ones left out);
    // answers 0, 1 or 2 by the position of the answer chosen.
    virtual int Ask(const std::string& text, const char* b1, const char* b2, const char* b3) = 0;
};

// Installs a sink; null restores the message dialogs. Answers the previous.
ReportSink* SetReportSink(ReportSink* sink);
ReportSink& GetReportSink();

void Report(Severity severity, const std::string& text);
void ReportNote(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void ReportMessage(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void ReportWarning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void ReportError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ReportFatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int Ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...) __attribute__((format(printf, 4, 5)));

// printf into a string of any length.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, std::va_list ap);

// Reports each distinct text once: for messages that a loop can meet
// thousands of times in one run (a build, a pass over a survey). Reset
// starts a new run.
class ReportOnce {
public:
    void Post(Severity severity, const std::string& text);
    void Error(const std::string& text) { Post(Severity::Error, text); }
    void Warning(const std::string& text) { Post(Severity::Warning, text); }
    bool Seen(const std::string& text) const { return seen_.count(text) != 0; }
    void Reset() { seen_.clear(); }

private:
    std::set<std::string> seen_;
};

} // namespace kst
