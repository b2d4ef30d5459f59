// Column formats of the ASCII export and the text writer that applies
// them as a standard output stream would.
//
// A format text holds a width, a kind letter and, for the float kinds, a
// precision: "14f6" fixed, "8E3" scientific, "14S" / "8I" / "10L" a width
// only. The kind is decided by five patterns searched anywhere in the
// text, in this order, the last one found winning:
//   [0-9]+[eE][0-9]+  [0-9]+[fF][0-9]+  [0-9]+[iI]  [0-9]+[lL]  [0-9]+[sS]
// A text with none of them applies nothing. Applying a format sets the
// width (the first number of the text) for the next field only and the
// adjustment right; the float notation and the precision stay until
// another format changes them, as on a stream.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

struct xColumnFormat {
    enum Kind : std::uint8_t { kNone, kScientific, kFixed, kInteger, kLong, kString };
    Kind kind = kNone;
    int width = 0;
    int precision = 0;

    static xColumnFormat Parse(std::string_view text);
    bool HasKind() const { return kind != kNone; }
};

// Applies a format to a standard stream (std::scientific / std::fixed,
// precision, width, right adjustment); answers true.
bool ApplyColumnFormat(std::string_view text, std::ostream& os);

// Text written field by field with the state of a standard output stream:
// float notation (general until a float format sets one), precision (6)
// and a width for the next field only, right adjusted. Numbers are
// formatted with std::to_chars and give the stream's text.
class xFieldWriter {
public:
    enum Notation : std::uint8_t { kGeneral, kFixedPoint, kScientificNotation };

    explicit xFieldWriter(std::string& out) : out_(&out) {}

    // The whole format (a format without kind changes nothing) and the
    // width alone (for a format with a kind).
    void Apply(const xColumnFormat& f);
    void ApplyWidth(const xColumnFormat& f) {
        if (f.HasKind()) width_ = f.width;
    }
    void SetWidth(int w) { width_ = w; }
    int Width() const { return width_; }

    // Fields: each takes the pending width and clears it.
    void Text(std::string_view s);
    void Value(double v);
    void Int(long v);
    // Plain characters (no width).
    void Put(char c) { out_->push_back(c); }
    void Put(std::string_view s) { out_->append(s); }
    void Blanks(int n) {
        if (n > 0) out_->append(static_cast<std::size_t>(n), ' ');
    }

    std::string& Out() { return *out_; }

private:
    void Padded(const char* p, std::size_t n);

    std::string* out_;
    Notation notation_ = kGeneral;
    int precision_ = 6;
    int width_ = 0;
};
