// CString: a text of bytes. The framework's texts are byte strings; at the
// window system they are Latin-1 (a descriptor's byte 0xB5 is "µ"), as in
// the other platform layers. Format and the number readers work in the C
// locale whatever locale the process runs in, so "1.5" is one and a half
// under a decimal-comma locale too.
#pragma once

#include "mfc/types.h"

#include <cstdarg>
#include <string>
#include <string_view>

namespace mfc {

class CString {
public:
    CString() = default;
    CString(const char* s) : s_(s ? s : "") {}
    CString(const char* s, int n) : s_(s ? std::string(s, n > 0 ? static_cast<std::size_t>(n) : 0) : std::string()) {}
    CString(char ch, int repeat = 1) : s_(repeat > 0 ? static_cast<std::size_t>(repeat) : 0, ch) {}
    CString(const std::string& s) : s_(s) {}
    CString(std::string&& s) : s_(std::move(s)) {}
    CString(std::string_view s) : s_(s) {}

    int GetLength() const { return static_cast<int>(s_.size()); }
    BOOL IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // Out-of-range positions answer 0 (and are ignored by SetAt).
    char GetAt(int i) const { return i >= 0 && i < GetLength() ? s_[static_cast<std::size_t>(i)] : '\0'; }
    void SetAt(int i, char c) {
        if (i >= 0 && i < GetLength()) s_[static_cast<std::size_t>(i)] = c;
    }
    char operator[](int i) const { return GetAt(i); }
    char operator[](std::size_t i) const { return GetAt(static_cast<int>(i)); }

    operator const char*() const { return s_.c_str(); }
    const char* GetString() const { return s_.c_str(); }
    const std::string& str() const { return s_; }

    CString& operator=(const char* s) { s_ = s ? s : ""; return *this; }
    CString& operator=(char c) { s_.assign(1, c); return *this; }
    CString& operator=(const std::string& s) { s_ = s; return *this; }
    CString& operator+=(const CString& o) { s_ += o.s_; return *this; }
    CString& operator+=(const char* s) { if (s) s_ += s; return *this; }
    CString& operator+=(char c) { s_ += c; return *this; }
    void Append(const char* s, int n) { if (s && n > 0) s_.append(s, static_cast<std::size_t>(n)); }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
    friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
    friend CString operator+(char a, const CString& b) { return CString(a + b.s_); }

    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }
    friend bool operator>(const CString& a, const CString& b) { return b.s_ < a.s_; }
    friend bool operator<=(const CString& a, const CString& b) { return !(b.s_ < a.s_); }
    friend bool operator>=(const CString& a, const CString& b) { return !(a.s_ < b.s_); }

    // Byte order: negative, 0 or positive. CompareNoCase folds ASCII case.
    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;

    // Positions are 0-based; -1 when nothing is found.
    int Find(char c, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* set) const;

    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;
    // The next token after start delimited by any of the characters; start
    // moves past it, and becomes -1 (with an empty token) at the end.
    CString Tokenize(const char* delimiters, int& start) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    // Without an argument blanks, tabs and line ends are trimmed.
    CString& TrimLeft();
    CString& TrimLeft(char c);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char c);
    CString& TrimRight(const char* set);
    CString& Trim() { TrimRight(); return TrimLeft(); }

    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char c);
    int Insert(int at, char c);
    int Insert(int at, const char* s);
    int Delete(int at, int count = 1);

    // printf in the C locale.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, std::va_list ap);
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Room for at least minLength bytes to write into; ReleaseBuffer ends
    // the text at newLength, or at its first zero byte when -1.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

private:
    std::string s_;
};

// printf into a text in the C locale.
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatCV(const char* fmt, std::va_list ap);
// Numbers read in the C locale. ParseInt takes an optional sign and digits
// between optional blanks, and nothing else; ParseDouble a whole C number
// between optional blanks. Both answer false (value untouched) otherwise,
// and for a value beyond the type's range.
bool ParseInt(const char* text, int& value);
bool ParseDouble(const char* text, double& value);
// strtod in the C locale.
double StrToDouble(const char* text, char** end);

} // namespace mfc
