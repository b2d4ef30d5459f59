/*
 * Implements searching, editing, comparing and storing of byte strings on top of std::string.
 * Positions past the end are answered with an empty string, no change or RW_NPOS instead of an
 * exception. Case is ignored by lowering each byte, so the result follows the C locale in force.
 * Restoring clears the old text first and checks the stored length before relying on it.
 */
#include "rw/cstring.h"

#include "rw/rwfile.h"
#include "rw/vstream.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace {
// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 can be where char is signed.
char lowerByte(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upperByte(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
} // namespace

RWCString RWCString::operator()(std::size_t start, std::size_t n) const {
    if (start >= s_.size()) return RWCString();
    return RWCString(s_.substr(start, n));
}

RWCString& RWCString::remove(std::size_t pos, std::size_t n) {
    if (pos < s_.size()) s_.erase(pos, n);
    return *this;
}

RWCString& RWCString::replace(std::size_t pos, std::size_t n, const RWCString& with) {
    // A position equal to the length is allowed and appends the text.
    if (pos <= s_.size()) s_.replace(pos, n, with.s_);
    return *this;
}

std::size_t RWCString::index(const RWCString& pat, std::size_t start, caseCompare cmp) const {
    if (start > s_.size()) return RW_NPOS;
    if (cmp == exact) {
        auto p = s_.find(pat.s_, start);
        return p == std::string::npos ? RW_NPOS : p;
    }
    // Lowers both sides while comparing, so neither string is copied.
    auto it = std::search(s_.begin() + static_cast<std::ptrdiff_t>(start), s_.end(), pat.s_.begin(),
                          pat.s_.end(),
                          [](char a, char b) { return lowerByte(a) == lowerByte(b); });
    // An empty pattern is found at start, even when start is the very end; only for other patterns
    // does reaching the end mean absent.
    return it == s_.end() && !pat.s_.empty() ? RW_NPOS : static_cast<std::size_t>(it - s_.begin());
}

std::size_t RWCString::first(char c) const {
    auto p = s_.find(c);
    return p == std::string::npos ? RW_NPOS : p;
}

std::size_t RWCString::last(char c) const {
    auto p = s_.rfind(c);
    return p == std::string::npos ? RW_NPOS : p;
}

int RWCString::compareTo(const RWCString& o, caseCompare cmp) const {
    if (cmp == exact) {
        int r = s_.compare(o.s_);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    std::size_t n = std::min(s_.size(), o.s_.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes above 127 sort after the ASCII letters, as in the exact
        // comparison.
        unsigned char a = static_cast<unsigned char>(lowerByte(s_[i]));
        unsigned char b = static_cast<unsigned char>(lowerByte(o.s_[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    // With the common part equal the shorter string comes first: "AB" against "abc" gives -1.
    return s_.size() == o.s_.size() ? 0 : (s_.size() < o.s_.size() ? -1 : 1);
}

unsigned RWCString::hash(caseCompare cmp) const {
    unsigned h = 2166136261u;
    for (char c : s_) {
        // Hashes made with ignoreCase agree for "Ab" and "aB". Hashes of the two modes must not be
        // mixed in one table.
        h ^= static_cast<unsigned char>(cmp == exact ? c : lowerByte(c));
        h *= 16777619u;
    }
    return h;
}

RWCString RWCString::strip(stripType t, char c) const {
    std::size_t b = 0, e = s_.size();
    if (t & leading)
        while (b < e && s_[b] == c) ++b;
    // Stops at b, so a string made up only of the character becomes empty.
    if (t & trailing)
        while (e > b && s_[e - 1] == c) --e;
    return RWCString(s_.substr(b, e - b));
}

void RWCString::toLower() { std::transform(s_.begin(), s_.end(), s_.begin(), lowerByte); }
void RWCString::toUpper() { std::transform(s_.begin(), s_.end(), s_.begin(), upperByte); }

void RWCString::saveOn(RWFile& f) const {
    f.Write(static_cast<std::uint32_t>(s_.size()));
    f.Write(s_.data(), s_.size());
}

void RWCString::saveOn(RWvostream& s) const {
    s.put(static_cast<std::uint32_t>(s_.size()));
    s.put(s_.data(), s_.size());
}

void RWCString::restoreFrom(RWFile& f) {
    std::uint32_t n = 0;
    s_.clear();
    if (!f.Read(n)) return;
    // A length beyond what is left of the file marks damage, not a string.
    long here = f.CurOffset();
    long size = f.Size();
    // With 10 bytes left, a length of 10 passes and 11 sets the error. The test comes before
    // resize, so a damaged length allocates nothing.
    if (here < 0 || size < 0 || n > static_cast<std::uint64_t>(size - here)) {
        f.SetError();
        return;
    }
    s_.resize(n);
    if (n && !f.Read(s_.data(), n)) s_.clear();
}

void RWCString::restoreFrom(RWvistream& s) {
    std::uint32_t n = 0;
    s_.clear();
    if (!s.get(n).good()) return;
    // Read in bounded pieces so that a damaged length cannot allocate wildly.
    char buf[4096];
    while (n > 0 && s.good()) {
        // A length of 10000 is read as 4096, 4096 and 1808 bytes.
        std::size_t k = std::min<std::size_t>(n, sizeof buf);
        s.get(buf, k);
        // The failed piece is not appended, but earlier pieces stay in the string; the caller must
        // look at the stream's state.
        if (!s.good()) break;
        s_.append(buf, k);
        n -= static_cast<std::uint32_t>(k);
    }
}

std::ostream& operator<<(std::ostream& os, const RWCString& s) { return os << s.s_; }

RWCString toLower(const RWCString& s) {
    RWCString r(s);
    r.toLower();
    return r;
}

RWCString toUpper(const RWCString& s) {
    RWCString r(s);
    r.toUpper();
    return r;
}

RWCString strip(const RWCString& s, RWCString::stripType t, char c) { return s.strip(t, c); }
