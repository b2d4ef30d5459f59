/*
 * Compares a few columns of each survey record with the record before it and reports jumps beyond
 * a limit. The limits and check bits are condensed into a short table, which CheckRecord walks for
 * each record and rebuilds only when it is stale. What exceeds its limit goes through Report to
 * the log, to a question on screen, or both. Log path and check bits must be set before
 * SetReportMode, since the log is opened there. One file-wide flag, reset by each new checker,
 * remembers whether a log received a line.
 */
#include "surveydata/conversion/engine/xCnvChecker.h"

#include "core/xReport.h"

#include <cmath>
#include <ctime>
#include <ostream>

namespace {
bool problems = false;

struct KindInfo {
    std::int32_t kind;
    int column;
    const char* name;
    const char* format;
};
// Table order is report order, so FID comes last. active_ has four slots, one per row here; a new
// row needs a larger active_.
constexpr KindInfo kKinds[] = {
    {xCnvChecker::kX, 1, "X gradient", "%5.1f"},
    {xCnvChecker::kY, 2, "Y gradient", "%5.1f"},
    {xCnvChecker::kAltitude, 4, "Z gradient", "%5.1f"},
    {xCnvChecker::kFID, 0, "FID gradient", "%10.3f"},
};

// Takes exactly one kind: a combination such as 3 (X and Y) gives -1, like an unknown kind.
int LimitIndex(std::int32_t kind) {
    switch (kind) {
    case xCnvChecker::kX: return 1;
    case xCnvChecker::kY: return 2;
    case xCnvChecker::kAltitude: return 4;
    case xCnvChecker::kFID: return 0;
    default: return -1;
    }
}
} // namespace

xCnvChecker::xCnvChecker() : FloatArray(0, -1), limits_(0, -1), current_(0, -1) { problems = false; }

xCnvChecker::xCnvChecker(const FloatArray& limits) : FloatArray(0, -1), limits_(limits), current_(0, -1) {
    problems = false;
}

xCnvChecker::~xCnvChecker() {
    if (problems) {
        std::string name = logPath_;
        auto slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name.erase(0, slash + 1);
        kst::ReportError("ASCII->BIN conversion's detected some problems. Look through <%s> file.", name.c_str());
    }
    CloseLog();
}

bool xCnvChecker::ProblemsFound() { return problems; }

std::string xCnvChecker::Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[128];
    std::size_t n = std::strftime(buf, sizeof buf, "%c", &tm);
    return std::string(buf, n);
}

// With n below 4 every limit stays 0, so the smallest change in a checked column is reported.
void xCnvChecker::SetDefaultLimits(std::int32_t n) {
    checksStale_ = true;
    limits_.ResizeBounds(0, n);
    limits_.Fill(0.0f);
    if (n >= 4) {
        limits_(0) = 10.0f;
        limits_(1) = 50.0f;
        limits_(2) = 50.0f;
        limits_(4) = 100.0f;
    }
}

void xCnvChecker::SetLimit(std::int32_t kind, float value) {
    const int i = LimitIndex(kind);
    if (i < 0) return;
    checksStale_ = true;
    // The default constructor leaves the limits empty, so SetDefaultLimits has to come first.
    if (!limits_.IsValidIndex(i)) {
        kst::ReportError("%s", "Its limits array is out of range...");
        return;
    }
    limits_(i) = value;
}

void xCnvChecker::CloseLog() {
    if (!log_) return;
    log_->Flush();
    log_->CommitReplace();
    log_.reset();
}

void xCnvChecker::SetReportMode(std::int32_t mode) {
    if (log_) {
        // An open log is abandoned here, not committed; call CloseLog first to keep its lines.
        log_->AbandonReplace();
        log_.reset();
    }
    if (checks_ != 0 && (mode & kFile) && !logPath_.empty()) {
        log_ = std::make_unique<xDoc>();
        log_->SetBinary(0);
        log_->SetPath(logPath_.c_str());
        if (log_->OpenForReplace() && log_->GetStream()) {
            std::ostream& os = *log_->GetStream();
            os << "Project: ASCII to Binary" << "      Date: " << Now() << "\n";
            os << std::string(73, '=') << "\n";
        } else {
            log_.reset();
        }
    }
    // The mode is kept even if the log did not open; ReportToFile then drops its text.
    mode_ = mode;
}

std::int32_t xCnvChecker::CheckRecord(const FloatArray& record) {
    if (checks_ == 0) return 0;
    const int first = record.GetFirst(), last = record.GetLast();
    if (first_) {
        if (GetFirst() != first || GetLast() != last) ResizeBounds(first, last);
        std::copy(record.GetData(), record.GetData() + record.GetLength(), GetData());
        first_ = false;
        return 0;
    }
    if (current_.GetFirst() != first || current_.GetLast() != last) current_.ResizeBounds(first, last);
    if (checksStale_ || first != checksFor_[0] || last != checksFor_[1] || GetFirst() != checksFor_[2] ||
        GetLast() != checksFor_[3])
        TakeChecks(first, last);
    // Of the record only its first value (the FID of the reports) and the
    // checked columns are ever read.
    const float* const from = record.GetData();
    float* const prev = GetData();
    // Set before the loop because the reports print this value as their FID.
    if (record.GetLength() > 0) current_.GetData()[0] = from[0];
    compared_ = true;
    std::int32_t result = 0;
    for (int i = 0; i < activeCount_; ++i) {
        const Check& k = active_[i];
        const float x = from[k.column - first];
        float& before = prev[k.column - GetFirst()];
        const float d = std::fabs(x - before);
        // The new value replaces the old even after a jump. With limit 50, East 100, 200, 100 is
        // reported twice, while a lasting step to 200 is reported once.
        before = x;
        // A difference equal to the limit passes, and so does NaN, as its comparison is false.
        if (d > k.limit) {
            Report(std::string(k.name) + kst::Format(k.format, static_cast<double>(d)) + " is out of limits");
            result |= k.kind;
        }
    }
    return result;
}

void xCnvChecker::TakeChecks(int first, int last) {
    activeCount_ = 0;
    for (const KindInfo& k : kKinds) {
        // The column must exist in both the record and the previous one, which keeps CheckRecord's
        // unchecked indexing in range.
        if (!(checks_ & k.kind) || k.column < first || k.column > last || !IsValidIndex(k.column)) continue;
        const int li = LimitIndex(k.kind);
        const float limit = limits_.IsValidIndex(li) ? limits_(li) : 0.0f;
        active_[activeCount_++] = {k.kind, k.column, limit, k.name, k.format};
    }
    checksStale_ = false;
    checksFor_[0] = first;
    checksFor_[1] = last;
    checksFor_[2] = GetFirst();
    checksFor_[3] = GetLast();
}

void xCnvChecker::Report(const std::string& text) {
    if (mode_ & kFile) ReportToFile(text);
    if (mode_ & kScreen) ReportToScreen(text);
}

void xCnvChecker::ReportToFile(const std::string& text) {
    if (!log_ || !log_->GetStream() || !log_->GetStream()->good()) return;
    std::ostream& os = *log_->GetStream();
    os << text << suffix_.data();
    // Before the first comparison current_ may be empty, so no FID is read.
    if (compared_) os << kst::Format("%14.3f", static_cast<double>(current_(current_.GetFirst())));
    os << "\n";
    problems = true;
}

void xCnvChecker::Log(const std::string& text) {
    if (!log_ || !log_->GetStream() || !log_->GetStream()->good()) return;
    *log_->GetStream() << text << "\n";
    problems = true;
}

void xCnvChecker::ReportToScreen(const std::string& text) {
    std::string q = text + suffix_.data();
    if (compared_) q += kst::Format("%5.2e", static_cast<double>(current_(current_.GetFirst())));
    // Each answer overwrites the last, so a later "Continue" clears an earlier "Quit".
    quit_ = kst::GetReportSink().Ask(q, "Continue", "Quit", nullptr) == 1;
}
