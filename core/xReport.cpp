/*
 * Formats printf-style reports and questions into strings and hands them to the installed sink, or
 * to the message dialogs when none is installed. The sink is looked up at each call, so a change
 * takes effect with the next report. ReportOnce filters repeated texts before they reach it.
 */
#include "core/xReport.h"

#include "xvt/xvt_dm.h"

#include <cstdlib>

namespace kst {

namespace {

// The default sink: the platform's message dialogs (and through them the
// tests' seam).
class DialogSink : public ReportSink {
public:
    void Post(Severity severity, const std::string& text) override {
        switch (severity) {
        // The finished text goes through "%s", so a percent sign in it, as in "50% done", is not
        // read as a format.
        case Severity::Note: xvt_dm_post_note("%s", text.c_str()); break;
        case Severity::Message: xvt_dm_post_message("%s", text.c_str()); break;
        case Severity::Warning: xvt_dm_post_warning("%s", text.c_str()); break;
        case Severity::Error: xvt_dm_post_error("%s", text.c_str()); break;
        }
    }
    [[noreturn]] void Fatal(const std::string& text) override { xvt_dm_post_fatal_exit("%s", text.c_str()); }
    int Ask(const std::string& text, const char* b1, const char* b2, const char* b3) override {
        return xvt_dm_post_ask(b1, b2, b3, "%s", text.c_str());
    }
};

DialogSink gDialogs;
// Not owned: an installed sink must outlive its use here. Null selects gDialogs.
ReportSink* gSink = nullptr;

} // namespace

ReportSink* SetReportSink(ReportSink* sink) {
    // Null when the dialogs were in use, so handing the result back later restores the earlier
    // state either way.
    ReportSink* old = gSink;
    gSink = sink;
    return old;
}

ReportSink& GetReportSink() { return gSink ? *gSink : gDialogs; }

std::string FormatV(const char* fmt, std::va_list ap) { return xvt::FormatV(fmt, ap); }

std::string Format(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    std::string s = FormatV(fmt, ap);
    va_end(ap);
    return s;
}

void Report(Severity severity, const std::string& text) { GetReportSink().Post(severity, text); }

// A macro because va_start must run in the variadic function itself; it expects that function's
// last named parameter to be fmt.
#define KST_REPORT_FORMATTED(severity)                                                                                 \
    std::va_list ap;                                                                                                   \
    va_start(ap, fmt);                                                                                                 \
    std::string text = FormatV(fmt, ap);                                                                               \
    va_end(ap);                                                                                                        \
    Report(severity, text)

void ReportNote(const char* fmt, ...) { KST_REPORT_FORMATTED(Severity::Note); }
void ReportMessage(const char* fmt, ...) { KST_REPORT_FORMATTED(Severity::Message); }
void ReportWarning(const char* fmt, ...) { KST_REPORT_FORMATTED(Severity::Warning); }
void ReportError(const char* fmt, ...) { KST_REPORT_FORMATTED(Severity::Error); }

#undef KST_REPORT_FORMATTED

void ReportFatal(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    std::string text = FormatV(fmt, ap);
    va_end(ap);
    GetReportSink().Fatal(text);
    std::abort();   // a sink's Fatal does not return
}

int Ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    std::string text = FormatV(fmt, ap);
    va_end(ap);
    return GetReportSink().Ask(text, b1, b2, b3);
}

void ReportOnce::Post(Severity severity, const std::string& text) {
    // The second member is true only for a new text. The severity is not part of the key: a text
    // posted as a warning is dropped when it comes again as an error, until Reset.
    if (seen_.insert(text).second) Report(severity, text);
}

} // namespace kst
