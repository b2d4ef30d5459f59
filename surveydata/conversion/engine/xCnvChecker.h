// xCnvChecker: the record checks of the ASCII-to-binary conversion. Every
// converted record is compared with the one before it on the same survey
// line; a jump of East, North, Altitude or FID beyond its limit is reported
// on screen (a question: "Continue" or "Quit"), in the problem log, or both.
// The converter's reports of skipped records and fatal read errors go the
// same way.
//
// The array itself is the previous record. The problem log is plain text:
// a head line "Project: ASCII to Binary      Date: <local date and time>",
// a rule of 73 "=", then one line per report: the text, the message suffix
// and, once a record has been compared, its FID ("%14.3f"). It is written
// beside the target as a temporary file and put in place when the checker
// closes it, so a log is never seen half written.
#pragma once

#include "core/xDoc.h"
#include "numeric/FloatArray.h"
#include "rw/cstring.h"

#include <cstdint>
#include <memory>
#include <string>

class xCnvChecker : public FloatArray {
public:
    // Check kinds and the record column each looks at.
    static constexpr std::int32_t kX = 1;          // column 1 (East)
    static constexpr std::int32_t kY = 2;          // column 2 (North)
    static constexpr std::int32_t kAltitude = 4;   // column 4
    static constexpr std::int32_t kFID = 8;        // column 0
    // Report modes.
    static constexpr std::int32_t kScreen = 1;
    static constexpr std::int32_t kFile = 2;

    // All checks, screen reports, no limits.
    xCnvChecker();
    // The same with a copy of the limits.
    explicit xCnvChecker(const FloatArray& limits);
    // Tells the user when the log holds problems, then closes the log.
    ~xCnvChecker() override;
    xCnvChecker(const xCnvChecker&) = delete;
    xCnvChecker& operator=(const xCnvChecker&) = delete;

    // Limits 0..n, all 0; FID 10, X 50, Y 50, altitude 100 when they fit.
    void SetDefaultLimits(std::int32_t n);
    // Kinds 1, 2, 4, 8 set limit elements 1, 2, 4, 0; others are ignored.
    void SetLimit(std::int32_t kind, float value);
    void SetChecks(std::int32_t bits) {
        checks_ = bits;
        checksStale_ = true;
    }
    std::int32_t GetChecks() const { return checks_; }
    // The full path of the problem log; set before SetReportMode.
    void SetLogPath(const std::string& path) { logPath_ = path; }
    const std::string& GetLogPath() const { return logPath_; }
    // Closes an open log; with some check enabled and bit 2 in the mode,
    // starts a new log and writes its head.
    void SetReportMode(std::int32_t mode);
    std::int32_t GetReportMode() const { return mode_; }
    void SetLinePrefix(const RWCString& text) { suffix_ = text; }
    const RWCString& GetLinePrefix() const { return suffix_; }
    // The next record starts a line: it is remembered, not compared.
    void SetFirstRecord(bool first) { first_ = first; }
    bool IsQuitRequested() const { return quit_; }
    bool IsLogOpen() const { return log_ != nullptr; }

    // Compares the record with the previous one; answers the kinds whose
    // difference is strictly above their limit.
    std::int32_t CheckRecord(const FloatArray& record);
    // To the log (mode bit 2), then on screen (mode bit 1).
    void Report(const std::string& text);
    // A line in the log only (no suffix, no question), for what the user
    // need not answer.
    void Log(const std::string& text);
    // Puts the log in place (it stays on disk) and stops logging.
    void CloseLog();

    // Set when a line has been written to a log since the last checker was
    // made.
    static bool ProblemsFound();

    // The "%c" local time of the log's head.
    static std::string Now();

private:
    void ReportToFile(const std::string& text);
    void ReportToScreen(const std::string& text);
    // The checks a record gets, in report order, for records of the bounds
    // first..last after a record of this array's bounds: made again when
    // the checks, the limits or either bounds change.
    void TakeChecks(int first, int last);
    struct Check {
        std::int32_t kind;
        int column;
        float limit;
        const char* name;
        const char* format;
    };
    Check active_[4] = {};
    int activeCount_ = 0;
    bool checksStale_ = true;
    int checksFor_[4] = {0, -1, 0, -1};   // record first, last; this array's first, last

    FloatArray limits_;
    std::int32_t checks_ = -1;
    FloatArray current_;
    bool compared_ = false;
    std::int32_t mode_ = kScreen;
    RWCString suffix_ = " FID ";
    std::unique_ptr<xDoc> log_;
    std::string logPath_;
    bool quit_ = false;
    bool first_ = true;
};
