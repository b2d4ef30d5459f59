/*
 * Formats and parses numbers alike whatever locale the process has set, and carries out the
 * searching, cutting, trimming and editing of CString on its std::string s_. The formatting calls
 * all end in FormatCV, which switches the thread to a shared C locale while it works; StrToDouble
 * hands the same locale to strtod_l. Positions are ints, with -1 for not found, and the cutting
 * members clamp theirs to the string instead of failing.
 */
#include "mfc/cstring.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace mfc {

namespace {

// Made once, on the first call, and never freed, because any later format or parse may use it.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Switches this thread to the C locale while it lives.
class InCLocale {
public:
    // uselocale answers the locale it replaces, and the destructor puts that one back, so nested
    // uses unwind in order.
    InCLocale() : old_(uselocale(cLocale())) {}
    ~InCLocale() { uselocale(old_); }
    InCLocale(const InCLocale&) = delete;
    InCLocale& operator=(const InCLocale&) = delete;

private:
    locale_t old_;
};

// A fixed set, so trimming and parsing do not vary with the locale as isspace would.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// The cast matters where char is signed: byte 0xE9 would reach tolower as -23, which is undefined
// behaviour.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

} // namespace

// Tries a stack buffer first. vsnprintf answers the full length even when it cuts the text, so 255
// characters fit beside the terminator, while 256 take a second pass into a string of exactly the
// right size.
std::string FormatCV(const char* fmt, std::va_list ap) {
    InCLocale c;
    // A pass uses up its va_list, so the first works on a copy and ap stays fresh for the second.
    std::va_list copy;
    va_copy(copy, ap);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt ? fmt : "", copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    // One byte more for the terminator, which the resize below drops again.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string FormatC(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    std::string s = FormatCV(fmt, ap);
    va_end(ap);
    return s;
}

double StrToDouble(const char* text, char** end) { return strtod_l(text, end, cLocale()); }

// Takes one decimal int with blanks around it and nothing else; value is untouched on failure. "
// 42 " gives 42, while "+-4", "12x" and "2147483648" fail.
bool ParseInt(const char* text, int& value) {
    if (!text) return false;
    const char* p = text;
    while (isBlank(*p)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // Without this test an empty text would pass as 0, since strtoll then converts nothing and
    // leaves end on the terminator.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would fail a good
    // number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(start, &end, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    while (isBlank(*end)) ++end;
    if (*end) return false;
    value = static_cast<int>(v);
    return true;
}

// Follows ParseInt's rules, but takes whatever strtod does, so "inf" and "0x10" pass too. "1e999"
// overflows and fails.
bool ParseDouble(const char* text, double& value) {
    if (!text) return false;
    const char* p = text;
    while (isBlank(*p)) ++p;
    if (!*p) return false;
    errno = 0;
    char* end = nullptr;
    double v = StrToDouble(p, &end);
    if (end == p || errno == ERANGE) return false;
    while (isBlank(*end)) ++end;
    if (*end) return false;
    value = v;
    return true;
}

int CString::Compare(const char* s) const {
    int r = std::strcmp(s_.c_str(), s ? s : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The terminator takes part in the comparison: "ab" against "ABC" meets 0 against 'c' and answers
// -1.
int CString::CompareNoCase(const char* s) const {
    const char* a = s_.c_str();
    const char* b = s ? s : "";
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(lower(*a)), cb = static_cast<unsigned char>(lower(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

int CString::Find(char c, int start) const {
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    auto p = s_.find(c, static_cast<std::size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
    if (!sub) return -1;
    if (start < 0) start = 0;
    // A start equal to the length is allowed here, unlike in the search for a character, so an
    // empty sub is found at the end.
    if (start > GetLength()) return -1;
    auto p = s_.find(sub, static_cast<std::size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
    auto p = s_.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const {
    if (!set) return -1;
    auto p = s_.find_first_of(set);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

CString CString::Left(int n) const {
    n = std::clamp(n, 0, GetLength());
    return CString(s_.substr(0, static_cast<std::size_t>(n)));
}

CString CString::Right(int n) const {
    n = std::clamp(n, 0, GetLength());
    return CString(s_.substr(s_.size() - static_cast<std::size_t>(n)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    // Clamped to what is left after first: Mid(3, 10) of "abcde" takes 2 characters, "de".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(s_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::SpanIncluding(const char* set) const {
    // When every character is in the set p is npos, and substr then takes the whole string.
    auto p = s_.find_first_not_of(set ? set : "");
    return CString(s_.substr(0, p));
}

CString CString::SpanExcluding(const char* set) const {
    auto p = s_.find_first_of(set ? set : "");
    return CString(s_.substr(0, p));
}

// Call it with start at 0 and repeat until start is -1. Runs of delimiters count as one: "a,,b"
// split at "," gives "a" with start 2, then "b" with start 4, then an empty string with start -1.
CString CString::Tokenize(const char* delimiters, int& start) const {
    const std::string d = delimiters ? delimiters : "";
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    auto from = s_.find_first_not_of(d, static_cast<std::size_t>(start));
    if (from == std::string::npos) {
        start = -1;
        return CString();
    }
    auto to = s_.find_first_of(d, from);
    if (to == std::string::npos) to = s_.size();
    start = static_cast<int>(std::min(to + 1, s_.size()));
    return CString(s_.substr(from, to - from));
}

CString& CString::MakeUpper() {
    for (char& c : s_) c = upper(c);
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : s_) c = lower(c);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(s_.begin(), s_.end());
    return *this;
}

CString& CString::TrimLeft() {
    std::size_t i = 0;
    while (i < s_.size() && isBlank(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(char c) {
    std::size_t i = 0;
    while (i < s_.size() && s_[i] == c) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(const char* set) {
    // If only characters of the set are present p is npos and everything goes; a null or empty set
    // removes nothing.
    auto p = s_.find_first_not_of(set ? set : "");
    s_.erase(0, p);
    return *this;
}

CString& CString::TrimRight() {
    while (!s_.empty() && isBlank(s_.back())) s_.pop_back();
    return *this;
}

CString& CString::TrimRight(char c) {
    while (!s_.empty() && s_.back() == c) s_.pop_back();
    return *this;
}

CString& CString::TrimRight(const char* set) {
    auto p = s_.find_last_not_of(set ? set : "");
    s_.erase(p == std::string::npos ? 0 : p + 1);
    return *this;
}

int CString::Replace(char from, char to) {
    int n = 0;
    for (char& c : s_)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

int CString::Replace(const char* from, const char* to) {
    // An empty from would match at i without moving it on, and the loop would not end.
    if (!from || !*from) return 0;
    const std::string f = from, t = to ? to : "";
    std::string out;
    int n = 0;
    std::size_t i = 0;
    for (;;) {
        auto p = s_.find(f, i);
        if (p == std::string::npos) break;
        out.append(s_, i, p - i);
        out += t;
        // The search resumes after the match in the old text, so inserted text is not searched
        // again: "a" to "aa" turns "aba" into "aabaa" and answers 2.
        i = p + f.size();
        ++n;
    }
    if (n) {
        out.append(s_, i, std::string::npos);
        s_ = std::move(out);
    }
    return n;
}

int CString::Remove(char c) {
    auto old = s_.size();
    s_.erase(std::remove(s_.begin(), s_.end(), c), s_.end());
    return static_cast<int>(old - s_.size());
}

int CString::Insert(int at, char c) {
    at = std::clamp(at, 0, GetLength());
    s_.insert(s_.begin() + at, c);
    return GetLength();
}

int CString::Insert(int at, const char* s) {
    at = std::clamp(at, 0, GetLength());
    s_.insert(static_cast<std::size_t>(at), s ? s : "");
    return GetLength();
}

// Deletes to the end when count runs past it; a bad position changes nothing. Answers the length
// left.
int CString::Delete(int at, int count) {
    if (at >= 0 && at < GetLength() && count > 0)
        s_.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
    return GetLength();
}

void CString::Format(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    // The text is complete before s_ is assigned, so an argument may point into this same string.
    s_ = FormatCV(fmt, ap);
    va_end(ap);
}

void CString::FormatV(const char* fmt, std::va_list ap) { s_ = FormatCV(fmt, ap); }

void CString::AppendFormat(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    s_ += FormatCV(fmt, ap);
    va_end(ap);
}

// Growing pads with null characters that count in the length: GetBuffer(10) on "abc" makes it 10
// until ReleaseBuffer cuts it back.
char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) s_.resize(static_cast<std::size_t>(minLength));
    return s_.data();
}

char* CString::GetBufferSetLength(int length) {
    s_.resize(static_cast<std::size_t>(std::max(length, 0)));
    return s_.data();
}

// A negative length means up to the first null character; one beyond the current length is
// ignored.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) s_.resize(std::strlen(s_.c_str()));
    else if (newLength <= GetLength()) s_.resize(static_cast<std::size_t>(newLength));
}

} // namespace mfc
