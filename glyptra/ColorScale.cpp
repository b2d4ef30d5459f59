/*
 * Turns numbers into colours through tables that Update builds from the value range, the colour
 * range and the loaded CLT or VLT. A value first becomes an index, directly or through index_ for
 * mapping type 3, and the index then picks an entry of colors_. Setters called with update 0, the
 * CLT and VLT setters and both imports change the source data alone, so Update must follow before
 * the tables agree with it. DoSerialize stores the source data and rebuilds the tables after
 * loading.
 */
#include "glyptra/ColorScale.h"

#include "glyptra/GSerial.h"
#include "glyptra/LineReader.h"

#include "mfc/file.h"
#include "mfc/msgbox.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace mfc;

namespace {
constexpr double kE = 2.718281828;
// The most entries a colour or value table may have (and the largest
// resolution a stored scale may give).
constexpr int kMaxTable = 65536;

// A real truncated toward zero and held within 0..last; what is not a
// number gives 0.
int TruncWithin(double v, int last) {
    // The negated test also catches NaN. Both limits are checked before the cast, because
    // converting a double outside the range of int is undefined.
    if (!(v > 0.0) || last <= 0) return 0;
    if (v >= last) return last;
    return static_cast<int>(v);
}

bool EqualNoCase(const std::string& a, const char* b) { return CString(a.c_str()).CompareNoCase(b) == 0; }

// The integer at the start of the token as a C integer conversion reads it
// (blanks, a sign, digits), held within the range of an int.
int TokenInt(const std::string& token) {
    const std::string text(token.c_str());   // up to a zero byte
    errno = 0;
    char* end = nullptr;
    // strtoll gives 0 when there are no digits and stops at the limits of long long on overflow,
    // so the two tests below also cover overlong numbers.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Runs of separators count as one, so no token is ever empty and callers may read its first
// character. A line such as 0, 65535 = 12 gives three tokens.
std::vector<std::string> Tokens(const std::string& line) {
    static const std::string separators = "\r ,=\t\"\n";
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && separators.find(line[i]) != std::string::npos) ++i;
        const std::size_t start = i;
        while (i < line.size() && separators.find(line[i]) == std::string::npos) ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

bool IsComment(char c) { return c == '\'' || c == '!' || c == '/' || c == '\\' || c == '#'; }

CGColor HSLColor(float h, float s, float l) {
    CGColor c;
    c.SetHSL(h, s, l);
    return c;
}
} // namespace

// Outside -kE..kE this is log10 of the magnitude with the sign put back; between them a straight
// line through 0 replaces the logarithm. The line's slope is that of log10 at kE, so the pieces
// meet smoothly near 0.4343. SLog(100) is 2, SLog(-100) is -2 and SLog(0) is 0.
double CColorScale::SLog(double x) {
    if (x > kE) return std::log10(x);
    if (x >= -kE) return x / (kE * std::log(10.0));
    return -std::log10(-x);
}

// Switches at log10(kE), the value SLog has at kE, so each branch undoes its counterpart there.
// ISLog(2) is 100. Change the two functions together, or GetValue and GetColorIndex drift apart.
double CColorScale::ISLog(double p) {
    const double a = std::log10(kE);
    if (p > a) return std::pow(10.0, p);
    if (p < -a) return -std::pow(10.0, -p);
    return p * std::log(10.0) * kE;
}

CColorScale::CColorScale() : colorMin_(HSLColor(0.7f, 1.0f, 0.5f)), colorMax_(HSLColor(0.0f, 1.0f, 0.5f)) { Update(); }

// With update set, the tables are rebuilt after each end that changes, the first time with the new
// minimum and the old maximum. Passing 0 and calling Update once avoids the double work.
void CColorScale::SetValueRange(double min, double max, int update) {
    SetValueMin(min, update);
    SetValueMax(max, update);
}

void CColorScale::SetColorRange(CGColor min, CGColor max, int update) {
    SetColorMin(min, update);
    SetColorMax(max, update);
}

void CColorScale::SetValueMin(double v, int update) {
    // An unchanged value returns before the update flag is looked at. Repeating a value that was
    // set with update 0 therefore rebuilds nothing; call Update for that.
    if (v == valueMin_) return;
    valueMin_ = v;
    if (update) Update();
}

void CColorScale::SetValueMax(double v, int update) {
    if (v == valueMax_) return;
    valueMax_ = v;
    if (update) Update();
}

void CColorScale::SetColorMin(CGColor c, int update) {
    if (c == colorMin_) return;
    colorMin_ = c;
    if (update) Update();
}

void CColorScale::SetColorMax(CGColor c, int update) {
    if (c == colorMax_) return;
    colorMax_ = c;
    if (update) Update();
}

void CColorScale::SetSelection(int index, int update) {
    if (index == selIndex_) return;
    // The index is kept as given, even outside the table, until Update clamps it.
    selIndex_ = index;
    selPos_ = static_cast<float>(index);
    if (update) Update();
}

void CColorScale::SetResolution(int n, int update) {
    if (n == resolution_) return;
    // Moves the selection in proportion, which needs the old resolution_, so it runs before that
    // is overwritten. selPos_ keeps the fraction that selIndex_ loses: position 10 of 32 becomes
    // 0.9375 of 3, index 0, and going back to 32 gives 10 again.
    const float pos = resolution_ != 0 ? selPos_ * static_cast<float>(n) / static_cast<float>(resolution_) : 0.0f;
    selPos_ = std::isfinite(pos) ? pos : 0.0f;
    selIndex_ = TruncWithin(selPos_, std::max(n - 1, 0));
    resolution_ = n;
    if (update) Update();
}

void CColorScale::SetAnnotInterval(double v, int update) {
    if (v == annot_) return;
    annot_ = v;
    if (update) Update();
}

void CColorScale::SetScaleType(int t, int update) {
    if (t == scaleType_) return;
    scaleType_ = t;
    if (update) Update();
}

void CColorScale::SetMappingType(int t, int update) {
    if (t == mappingType_) return;
    mappingType_ = t;
    if (update) Update();
}

void CColorScale::SetCLTResolution(int n) {
    if (n <= 0) {
        clt_.clear();
        clt_.shrink_to_fit();
        return;
    }
    // Entries already there keep their colours when the table grows; the added ones are default
    // colours until SetCLT fills them.
    clt_.resize(static_cast<std::size_t>(n));
}

void CColorScale::SetVLTResolution(int n) {
    if (n <= 0) {
        vlt_.clear();
        vlt_.shrink_to_fit();
        return;
    }
    vlt_.resize(static_cast<std::size_t>(n), 0.0);
}

void CColorScale::SetCLT(int i, CGColor c) {
    // An index outside the table is ignored, so size the table with SetCLTResolution first.
    if (i >= 0 && i < GetCLTResolution()) clt_[static_cast<std::size_t>(i)] = c;
}

void CColorScale::SetVLT(int i, double v) {
    if (i >= 0 && i < GetVLTResolution()) vlt_[static_cast<std::size_t>(i)] = v;
}

void CColorScale::Update() {
    // At least two entries are needed, since the interpolation below divides by r - 1.
    resolution_ = std::max(resolution_, 2);
    const int r = resolution_;
    colors_.resize(static_cast<std::size_t>(r));
    // Equal ends would leave a zero range to divide by, so 5..5 becomes 5..5.00001. The 0 keeps
    // SetValueMax from calling Update again.
    if (GetValueMax() == GetValueMin()) SetValueMax(GetValueMin() + 0.00001, 0);
    span_ = GetValueMax() - GetValueMin();
    switch (scaleType_) {
    case 0:
    case 1:
        for (int i = 0; i < r; ++i) {
            const auto fi = static_cast<float>(i), steps = static_cast<float>(r - 1);
            // Entry 0 gets the minimum colour and entry r - 1 the maximum; with three entries,
            // entry 1 lies halfway. In HSL the hue is interpolated as a plain number without
            // wrapping, so 0.7 to 0.0 passes through 0.35.
            auto lerp = [fi, steps](float a, float b) { return a + fi * (b - a) / steps; };
            CGColor& c = colors_[static_cast<std::size_t>(i)];
            if (scaleType_ == 0)
                c.SetRGB(lerp(colorMin_.GetR(), colorMax_.GetR()), lerp(colorMin_.GetG(), colorMax_.GetG()),
                         lerp(colorMin_.GetB(), colorMax_.GetB()));
            else
                c.SetHSL(lerp(colorMin_.GetH(), colorMax_.GetH()), lerp(colorMin_.GetS(), colorMax_.GetS()),
                         lerp(colorMin_.GetL(), colorMax_.GetL()));
        }
        break;
    case 2:
        if (clt_.empty()) {
            AfxMessageBox("ERROR: empty CLT", MB_OK);
        } else {
            // The product is taken in 64 bits because 65536 colours times 65535 overflows an int.
            // Since i stays below r, the result stays below m: 4 colours over 8 entries give 0, 0,
            // 1, 1, 2, 2, 3, 3.
            const long long m = static_cast<long long>(clt_.size());
            for (int i = 0; i < r; ++i) colors_[static_cast<std::size_t>(i)] = clt_[static_cast<std::size_t>(m * i / r)];
        }
        break;
    default: break;
    }
    switch (mappingType_) {
    case 1: AfxMessageBox("Quadratic Colour Distribution Not Implemented", MB_OK); break;
    case 3:
        if (vlt_.empty()) {
            AfxMessageBox("ERROR: empty VLT", MB_OK);
        } else {
            const long long m = static_cast<long long>(vlt_.size());
            // The index table gets at least ten slots per colour and never fewer than the VLT has
            // entries. VLT numbers act as fractions of the colour table, held to its ends. With r
            // = 32 and m = 100 there are 320 slots; slot 160 reads vlt_[50], and a 0.5 there gives
            // 15.5, so index 15.
            const long long n = std::max<long long>(10LL * r, m);
            index_.assign(static_cast<std::size_t>(n), 0);
            for (long long t = 0; t < n; ++t)
                index_[static_cast<std::size_t>(t)] =
                    TruncWithin(static_cast<double>(r - 1) * vlt_[static_cast<std::size_t>(t * m / n)], r - 1);
            indexSize_ = static_cast<int>(n);
        }
        break;
    default: break;
    }
    // Slots per unit of value, so that the maximum falls on the last slot: 320 slots over 0..10
    // give 31.9, and the value 5 lands in slot 159.
    factor_ = (indexSize_ - 1) / span_;
    // GetColorIndex reads index_ without a bounds check of its own beyond this limit, so it must
    // be refreshed whenever index_ changes size.
    indexLast_ = index_.empty() ? -1 : std::min(indexSize_, static_cast<int>(index_.size())) - 1;
    selIndex_ = std::clamp(selIndex_, 0, r - 1);
}

CGColor CColorScale::GetColor(int index) const {
    if (colors_.empty()) return {};
    // The table may lag behind a resolution set without an update.
    const int last = std::min(resolution_, static_cast<int>(colors_.size())) - 1;
    // Indexes outside the table take the nearest end. The inner max keeps the bounds in order when
    // a resolution of 0 was set without an update, as std::clamp requires.
    return colors_[static_cast<std::size_t>(std::clamp(index, 0, std::max(last, 0)))];
}

void CColorScale::logRange(double& lo, double& hi) const {
    // The logarithms are kept together with the ends they came from, so the setters need not reset
    // anything. This const method writes mutable members.
    if (!logCached_ || cachedMin_ != valueMin_ || cachedMax_ != valueMax_) {
        cachedMin_ = valueMin_;
        cachedMax_ = valueMax_;
        slogMin_ = SLog(valueMin_);
        slogMax_ = SLog(valueMax_);
        logCached_ = true;
    }
    lo = slogMin_;
    hi = slogMax_;
}

int CColorScale::scaledIndex(double value) const {
    double q;
    switch (mappingType_) {
    case 0: q = (value - valueMin_) / (valueMax_ - valueMin_); break;   // also defined in the header
    case 2: {
        double lo, hi;
        logRange(lo, hi);
        q = (SLog(value) - lo) / (hi - lo);
        break;
    }
    default: return 0;
    }
    // Not finite when the ends are equal or the value is itself NaN or infinite; plus infinity
    // thus gives index 0, not the last one.
    if (!std::isfinite(q)) return 0;
    // The last index is reached only from the maximum on. For the logarithmic range 0..1000 and 32
    // colours, the value 100 gives 2/3 of 31, or 20.67, so index 20.
    return TruncWithin(q * (resolution_ - 1), resolution_ - 1);
}

// Gives the lowest value of an index's band: index 0 is the minimum and resolution_ - 1 the
// maximum. Mapping type 3 is treated as linear here, without consulting the VLT. The index is not
// clamped, so one outside the table extrapolates.
double CColorScale::GetValue(int index) const {
    const double r1 = resolution_ - 1;
    switch (mappingType_) {
    case 0:
    case 3: return valueMin_ + (valueMax_ - valueMin_) * index / r1;
    case 2: {
        double lo, hi;
        logRange(lo, hi);
        return ISLog(lo + (hi - lo) * index / r1);
    }
    default: return 0.0;
    }
}

void CColorScale::GetColor(double value, BYTE& r, BYTE& g, BYTE& b) const {
    const CGColor c = GetColor(GetColorIndex(value));
    // Components are scaled from 0..1 and truncated, not rounded: 0.5 becomes 127.
    r = static_cast<BYTE>(TruncWithin(c.GetR() * 255.0, 255));
    g = static_cast<BYTE>(TruncWithin(c.GetG() * 255.0, 255));
    b = static_cast<BYTE>(TruncWithin(c.GetB() * 255.0, 255));
}

void CColorScale::GetColor(double value, double& r, double& g, double& b) const {
    const CGColor c = GetColor(GetColorIndex(value));
    r = c.GetR() * 255.0;
    g = c.GetG() * 255.0;
    b = c.GetB() * 255.0;
}

// --- look-up table files ---------------------------------------------------------

BOOL CColorScale::ImportCLT(const CString& path) {
    // Emptied first, so any failure leaves no CLT rather than the old one. The lines up to the one
    // with LUT are header; after it come the colours.
    clt_.clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText)) return FALSE;
    CGLineReader reader(file);
    std::string piece;
    int entries = 0;
    bool haveEntries = false;
    bool table = false;
    std::vector<CGColor> colours;
    while (reader.Next(piece)) {
        const std::vector<std::string> tokens = Tokens(piece);
        if (!table) {
            if (tokens.empty()) continue;
            std::size_t next = 1;
            std::string t = tokens[0];
            // NAME is an optional prefix: NAME NRENTRIES 256 and NRENTRIES 256 read alike.
            if (EqualNoCase(t, "NAME")) t = next < tokens.size() ? tokens[next++] : std::string();
            if (EqualNoCase(t, "NRENTRIES")) {
                entries = next < tokens.size() ? TokenInt(tokens[next]) : 0;
                haveEntries = true;
            }
            if (EqualNoCase(t, "LUT")) table = true;
            continue;
        }
        std::size_t count = 0;
        while (count < tokens.size() && !IsComment(tokens[count][0])) ++count;
        // A colour line has exactly four tokens before any comment; others are skipped. The first
        // token is not used, and the next three are divided by 65536, so 32768 becomes 0.5.
        if (count != 4) continue;
        if (colours.size() >= static_cast<std::size_t>(kMaxTable)) return FALSE;
        colours.emplace_back(static_cast<float>(TokenInt(tokens[1])) / 65536.0f,
                             static_cast<float>(TokenInt(tokens[2])) / 65536.0f,
                             static_cast<float>(TokenInt(tokens[3])) / 65536.0f, 0.0f);
    }
    clt_ = std::move(colours);
    // A count that is no table size gives way to the number of colours read.
    if (!haveEntries || entries <= 0 || entries > kMaxTable) entries = static_cast<int>(clt_.size());
    // The count may differ from the number of colours read: with 256 entries and 16 colours,
    // Update spreads each colour over 16 entries. The caller still has to select scale type 2 and
    // call Update.
    SetResolution(entries, 0);
    return TRUE;
}

BOOL CColorScale::ImportVLT(const CString& path) {
    vlt_.clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText)) return FALSE;
    CGLineReader reader(file);
    std::string piece;
    std::vector<double> values;
    double last = 0.0;
    while (reader.Next(piece)) {
        if (values.size() >= static_cast<std::size_t>(kMaxTable)) return FALSE;
        const std::string text(piece.c_str());   // up to a zero byte
        char* end = nullptr;
        const double v = StrToDouble(text.c_str(), &end);
        // A line that doesn't start with a number repeats the previous one, or 0 at the start, and
        // still takes an entry: 0.1, x, 0.3 gives 0.1, 0.1, 0.3. Numbers are narrowed to float
        // precision.
        if (end != text.c_str()) last = static_cast<float>(v);
        values.push_back(last);
    }
    vlt_ = std::move(values);
    return TRUE;
}

// --- storing ---------------------------------------------------------------------------

void CColorScale::DoSerialize(CArchive& ar) {
    if (ar.IsStoring()) {
        SerializeSchema(ar, GetSchemaVersion());
        colorMin_.DoSerialize(ar);
        colorMax_.DoSerialize(ar);
        // The reading branch takes the fields in this same order and with the same types; change
        // both together and raise the schema number.
        ar << valueMin_ << valueMax_ << resolution_ << annot_ << selIndex_ << selPos_ << scaleType_ << mappingType_;
        ar << static_cast<int>(clt_.size());
        for (CGColor& c : clt_) c.DoSerialize(ar);
        ar << static_cast<int>(vlt_.size());
        for (double v : vlt_) ar << v;
        ar << lutName_;
        return;
    }
    // Read whole before anything changes, so that a damaged archive leaves
    // the scale as it was.
    CColorScale in(*this);
    const int schema = SerializeSchema(ar, GetSchemaVersion());
    in.colorMin_.DoSerialize(ar);
    in.colorMax_.DoSerialize(ar);
    ar >> in.valueMin_ >> in.valueMax_ >> in.resolution_ >> in.annot_ >> in.selIndex_ >> in.selPos_ >>
        in.scaleType_ >> in.mappingType_;
    // Checked before Update sizes the colour table from it.
    if (in.resolution_ < 1 || in.resolution_ > kMaxTable)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    // Reads a count and refuses it if that many entries of the given size cannot fit in the rest
    // of the archive, before memory is reserved for them. The product is 64 bits wide, so a huge
    // count cannot wrap round.
    auto count = [&ar](UINT bytes) {
        int n = 0;
        ar >> n;
        if (n < 0 || static_cast<ULONGLONG>(n) * bytes > ar.GetBytesLeft())
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        return n;
    };
    in.clt_.assign(static_cast<std::size_t>(count(60)), CGColor());
    for (CGColor& c : in.clt_) c.DoSerialize(ar);
    in.vlt_.assign(static_cast<std::size_t>(count(8)), 0.0);
    for (double& v : in.vlt_) ar >> v;
    // The copy still holds the present name; schema 0 stores none, so it must be cleared.
    in.lutName_.Empty();
    if (schema >= 1) ar >> in.lutName_;
    *this = in;
    Update();
}

// Reals match within an absolute 0.00001, the other fields by their own equality. The selection,
// annotation interval and colour table are not compared. span_ and indexSize_ are set by Update,
// so a scale still waiting for one may differ from its updated twin.
bool CColorScale::operator==(const CColorScale& o) const {
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.00001; };
    if (scaleType_ != o.scaleType_ || mappingType_ != o.mappingType_ || resolution_ != o.resolution_ ||
        indexSize_ != o.indexSize_ || clt_.size() != o.clt_.size() || vlt_.size() != o.vlt_.size())
        return false;
    if (!(colorMin_ == o.colorMin_) || !(colorMax_ == o.colorMax_)) return false;
    if (!near(valueMin_, o.valueMin_) || !near(valueMax_, o.valueMax_) || !near(span_, o.span_)) return false;
    if (lutName_ != o.lutName_) return false;
    // Both loops index the other scale's tables freely because the sizes were found equal above.
    for (std::size_t i = 0; i < clt_.size(); ++i)
        if (!(clt_[i] == o.clt_[i])) return false;
    for (std::size_t i = 0; i < vlt_.size(); ++i)
        if (!near(vlt_[i], o.vlt_[i])) return false;
    return true;
}
