// RWCString: the byte string of the program. Texts are bytes in the code
// page of the original files (one byte per character); conversion happens
// only where text reaches the screen.
#pragma once

#include "rw/defs.h"

#include <iosfwd>
#include <string>
#include <string_view>

class RWFile;
class RWvostream;
class RWvistream;

// Wraps a std::string and may hold zero bytes: length counts them, while readers of the const
// char* form stop at the first one. Comparison and hashing are exact unless ignoreCase is passed.
class RWCString {
public:
    enum caseCompare { exact, ignoreCase };
    // Bit flags: strip tests each end separately, and both is leading and trailing together.
    enum stripType { leading = 1, trailing = 2, both = 3 };

    RWCString() = default;
    // Null counts as an empty string, as it does in the other operators here that take a const
    // char*.
    RWCString(const char* s) : s_(s ? s : "") {}
    // Takes exactly n bytes, zero bytes included; unlike the form above it does not accept null
    // with a length.
    RWCString(const char* s, std::size_t n) : s_(s, n) {}
    RWCString(std::string s) : s_(std::move(s)) {}
    RWCString(std::string_view s) : s_(s) {}
    RWCString(char c, std::size_t n) : s_(n, c) {}
    explicit RWCString(char c) : s_(1, c) {}

    const char* data() const { return s_.c_str(); }
    // The pointer belongs to the string and is good only until the string is changed or destroyed.
    operator const char*() const { return s_.c_str(); }
    const std::string& str() const { return s_; }
    // Gives direct access to the text, so changes made through it change this object.
    std::string& str() { return s_; }
    std::string_view view() const { return s_; }

    std::size_t length() const { return s_.size(); }
    bool isNull() const { return s_.empty(); }
    char operator[](std::size_t i) const { return s_[i]; }
    char& operator[](std::size_t i) { return s_[i]; }
    // The int forms keep s[0] from being ambiguous with indexing through the conversion to const
    // char*. Indexes are not checked, so a negative one is out of range.
    char operator[](int i) const { return s_[static_cast<std::size_t>(i)]; }
    char& operator[](int i) { return s_[static_cast<std::size_t>(i)]; }
    char operator()(std::size_t i) const { return s_[i]; }
    char& operator()(std::size_t i) { return s_[i]; }
    // Substring from start, n bytes (clipped to the end).
    RWCString operator()(std::size_t start, std::size_t n) const;

    RWCString& operator+=(const RWCString& o) { s_ += o.s_; return *this; }
    RWCString& operator+=(const char* o) { s_ += (o ? o : ""); return *this; }
    RWCString& operator+=(char c) { s_ += c; return *this; }
    RWCString& append(const RWCString& o) { s_ += o.s_; return *this; }
    RWCString& append(const char* o, std::size_t n) { s_.append(o, n); return *this; }
    RWCString& prepend(const RWCString& o) { s_.insert(0, o.s_); return *this; }
    // A position beyond the end throws std::out_of_range, whereas remove and replace then leave
    // the string as it is.
    RWCString& insert(std::size_t pos, const RWCString& o) { s_.insert(pos, o.s_); return *this; }
    RWCString& remove(std::size_t pos) { if (pos < s_.size()) s_.erase(pos); return *this; }
    RWCString& remove(std::size_t pos, std::size_t n);
    RWCString& replace(std::size_t pos, std::size_t n, const RWCString& with);
    // Growing pads with blanks, not zero bytes: "ab" resized to 4 becomes "ab" and two blanks. A
    // smaller size cuts the end off.
    void resize(std::size_t n) { s_.resize(n, ' '); }

    // Position of pat at or after start, RW_NPOS when absent.
    std::size_t index(const RWCString& pat, std::size_t start = 0, caseCompare cmp = exact) const;
    std::size_t index(const char* pat, std::size_t start = 0, caseCompare cmp = exact) const {
        // A null pattern becomes an empty one, which is found at start unless start lies past the
        // end.
        return index(RWCString(pat), start, cmp);
    }
    std::size_t first(char c) const;
    std::size_t last(char c) const;
    bool contains(const RWCString& pat, caseCompare cmp = exact) const {
        return index(pat, 0, cmp) != RW_NPOS;
    }
    bool contains(const char* pat, caseCompare cmp = exact) const {
        // True for a null or empty pattern, since that is found at position 0.
        return index(pat, 0, cmp) != RW_NPOS;
    }
    // Returns exactly -1, 0 or 1.
    int compareTo(const RWCString& o, caseCompare cmp = exact) const;
    unsigned hash(caseCompare cmp = exact) const;

    // Copy without the given character at the ends (blank by default).
    RWCString strip(stripType s = trailing, char c = ' ') const;
    void toLower();
    void toUpper();

    // Stored form: 32-bit byte count, then the bytes.
    RWspace binaryStoreSize() const { return 4 + static_cast<RWspace>(s_.size()); }
    // Must write as many bytes as binaryStoreSize reports, and restoreFrom reads the same layout
    // back.
    void saveOn(RWFile& f) const;
    void saveOn(RWvostream& s) const;
    void restoreFrom(RWFile& f);
    void restoreFrom(RWvistream& s);

    friend bool operator==(const RWCString& a, const RWCString& b) { return a.s_ == b.s_; }
    // Compares contents, not pointers; null equals an empty string.
    friend bool operator==(const RWCString& a, const char* b) { return a.s_ == (b ? b : ""); }
    friend auto operator<=>(const RWCString& a, const RWCString& b) { return a.s_ <=> b.s_; }
    friend RWCString operator+(const RWCString& a, const RWCString& b) { return RWCString(a.s_ + b.s_); }
    friend RWCString operator+(const RWCString& a, const char* b) { return RWCString(a.s_ + (b ? b : "")); }
    friend RWCString operator+(const char* a, const RWCString& b) { return RWCString((a ? a : "") + b.s_); }
    friend std::ostream& operator<<(std::ostream& os, const RWCString& s);

private:
    std::string s_;
};

// These return a changed copy, while the members of the same name change the string in place.
RWCString toLower(const RWCString& s);
RWCString toUpper(const RWCString& s);
// The whole string with the given character removed at the ends.
RWCString strip(const RWCString& s, RWCString::stripType t = RWCString::both, char c = ' ');
