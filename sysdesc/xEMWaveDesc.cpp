/*
 * Holds the waveforms, sampling windows, frequencies and channel weights of a component, hands
 * them out transposed, and reads and writes them as the waveform section of a .DSC file. The
 * header pointer chooses between the frequency-domain and time-domain layouts, so the header must
 * be set and its waveform type known before a read or write. Reading also depends on the version
 * set beforehand, while writing uses one layout whatever the version. In memory each sample,
 * window or frequency is a matrix row, and weights live in a separate array that is joined to the
 * rows only in the file.
 */
#include "sysdesc/xEMWaveDesc.h"

#include "sysdesc/DscText.h"
#include "sysdesc/NumAccess.h"
#include "sysdesc/xEMSysHeader.h"

#include "rw/collstr.h"
#include "rw/ordcltn.h"

#include <iomanip>
#include <istream>
#include <ostream>
#include <vector>

using dsc::Cell;
using dsc::Elem;

namespace {

RWOrdered* MakeList(std::initializer_list<const char*> words) {
    auto* list = new RWOrdered; // process-wide, lives until the program ends
    for (const char* w : words) list->insert(new RWCollectableString(w));
    return list;
}

// Matrix rows 1..n of `width` columns from 0, filled from values read row
// after row.
void SetRows(FloatMatrix& m, std::int32_t n, int width, const std::vector<float>& values,
             int stride) {
    // The stride can exceed the width, which drops trailing columns. For windows with width 2 and
    // stride 3, row 2 takes values[3] and values[4] and passes over the weight in values[5].
    m.ResizeBounds(1, n, 0, width - 1);
    for (std::int32_t r = 0; r < n; ++r)
        for (int c = 0; c < width; ++c) Cell(m, r + 1, c) = values[r * stride + c];
}

// The transposed copy of m, every value divided by `divisor`.
void TransposeInto(const FloatMatrix& m, FloatMatrix& out, float divisor = 1.0f) {
    // The index bounds are swapped along with the data: rows 1..n and columns 0..1 become rows
    // 0..1 and columns 1..n. The output must be a different matrix from m, since it is resized
    // before m is read.
    out.ResizeBounds(m.GetColFirst(), m.GetColLast(), m.GetRowFirst(), m.GetRowLast());
    for (std::int32_t r = m.GetRowFirst(); r <= m.GetRowLast(); ++r)
        for (std::int32_t c = m.GetColFirst(); c <= m.GetColLast(); ++c)
            Cell(out, c, r) = Cell(m, r, c) / divisor;
}

// Here k counts from 0 whatever the array's first index is. A row beyond the last weight gets 1,
// so a weight array shorter than its matrix can still be written.
float WeightOfRow(const FloatArray& weights, std::int32_t k) {
    std::int32_t i = weights.GetFirst() + k;
    return i <= weights.GetLast() ? Elem(weights, i) : 1.0f;
}

} // namespace

// ---------------------------------------------------------------- waveform

xEMWaveform::xEMWaveform(const char* kind, const char* unit)
    : amplitudeKind_(kind), amplitudeUnit_(unit), samples_(1, 3) {}
xEMWaveform::xEMWaveform(const xEMWaveform& o) = default;
xEMWaveform::~xEMWaveform() = default;

xEMWaveform& xEMWaveform::operator=(const xEMWaveform& o) {
    if (this != &o) {
        errorUnit_ = o.errorUnit_;
        amplitudeKind_ = o.amplitudeKind_;
        realAmplitude_ = o.realAmplitude_;
        nominalAmplitude_ = o.nominalAmplitude_;
        amplitudeUnit_ = o.amplitudeUnit_;
        samples_ = o.samples_;
        keepsBlock_ = o.keepsBlock_;
    }
    return *this;
}

bool xEMWaveform::GetScaled(FloatMatrix& out) const {
    if (IsUndefined() || samples_.GetNRows() < 2) return false;
    TransposeInto(samples_, out);
    // Only the amplitude row is scaled; times and errors stay as stored. With nominal amplitude 1
    // and real amplitude 250, a sample of 0.5 becomes 125.
    float scale = realAmplitude_ / nominalAmplitude_;
    std::int32_t row = out.GetRowFirst() + 1;
    for (std::int32_t c = out.GetColFirst(); c <= out.GetColLast(); ++c) Cell(out, row, c) *= scale;
    return true;
}

std::ostream& operator<<(std::ostream& os, const xEMWaveform& w) {
    dsc::StreamFormat fmt(os);
    const char* eol = dsc::kEol;
    os << w.amplitudeKind_ << eol;
    // An undefined waveform is just its kind line, so the next line in the file is the rule of the
    // following subsection. The reader depends on this to tell whether a block follows.
    if (w.IsUndefined() && !w.keepsBlock_) return os;
    os << "AMPLITUDE SCALING" << eol;
    os << w.nominalAmplitude_ << "  " << w.realAmplitude_ << "   [" << w.amplitudeUnit_ << "]"
       << eol;
    os << w.samples_.GetNRows() << eol;
    os << "        TIME      CURRENT        ERROR  [ppm]" << eol;
    const FloatMatrix& s = w.samples_;
    // Columns are counted from the matrix's own first index, because a matrix supplied through
    // SetSamples need not start at 0 as one read from a file does.
    std::int32_t c0 = s.GetColFirst();
    for (std::int32_t r = s.GetRowFirst(); r <= s.GetRowLast(); ++r) {
        os << std::setw(12) << Cell(s, r, c0) << ' ' << std::setw(12) << Cell(s, r, c0 + 1) << ' '
           << std::setw(12) << Cell(s, r, c0 + 2) << eol;
    }
    return os;
}

std::istream& operator>>(std::istream& is, xEMWaveform& w) {
    dsc::StreamFormat fmt(is);
    w.amplitudeKind_ = dsc::ReadLine(is);
    // Cleared first so that an object read a second time does not carry over the flag of its
    // earlier content.
    w.keepsBlock_ = false;
    // After "undefined" the block is read only when it follows: the next
    // line is then its caption rather than a rule.
    if (w.IsUndefined()) {
        // 'A' is the first letter of "AMPLITUDE SCALING". Peeking leaves the line in the stream,
        // so a rule found here is still there for the caller to skip. On this return the scaling
        // and samples keep their former values.
        if (is.peek() != 'A') return is;
        w.keepsBlock_ = true;
    }
    dsc::ReadLine(is); // "AMPLITUDE SCALING"
    is >> w.nominalAmplitude_ >> w.realAmplitude_;
    w.amplitudeUnit_ = dsc::BracketText(dsc::ReadLine(is));
    std::int32_t n = 0;
    if (!dsc::ReadCount(is, n)) return is;
    dsc::ReadLine(is);
    // The error unit has no line of its own; it is the bracketed text at the end of the column
    // caption.
    w.errorUnit_ = dsc::BracketText(dsc::ReadLine(is));
    std::vector<float> values;
    // Rows are collected in a temporary first, so a failed read leaves the old samples whole.
    if (!dsc::ReadRows(is, n, 3, values)) return is;
    SetRows(w.samples_, n, 3, values, 3);
    // Finishes the line of the last row. With no rows the stream already stands at the start of
    // the next line, and another read would swallow the rule.
    if (n > 0) dsc::ReadLine(is);
    return is;
}

// --------------------------------------------------------- waveform descriptor

const RWOrdered& xEMWaveDesc::TxUnitWords() {
    static const RWOrdered* l = MakeList({"amp", "amp/m^2"});
    return *l;
}
const RWOrdered& xEMWaveDesc::RxUnitWords() {
    static const RWOrdered* l = MakeList(
        {"amp/m", "nanoVolts", "nV/amp", "%", "ppt", "ppm", "nV/amp/m^2", "Wb/m^2"});
    return *l;
}
const RWOrdered& xEMWaveDesc::ErrorUnitWords() {
    static const RWOrdered* l = MakeList({"%", "ppt", "ppm", "rms", "---"});
    return *l;
}

xEMWaveDesc::xEMWaveDesc()
    : windows_(1, 2), frequencies_(1, 1), weights_(1, 1), txWaveform_("undefined", "amp"),
      rxWaveform_("nominal", "amp/m") {
    weights_.Fill(1.0f);
}

xEMWaveDesc::xEMWaveDesc(const xEMWaveDesc& o) = default;
xEMWaveDesc::~xEMWaveDesc() = default;

xEMWaveDesc& xEMWaveDesc::operator=(const xEMWaveDesc& o) {
    if (this != &o) {
        nominalFDAmplitude_ = o.nominalFDAmplitude_;
        realFDAmplitude_ = o.realFDAmplitude_;
        windows_ = o.windows_;
        frequencies_ = o.frequencies_;
        weights_ = o.weights_;
        txWaveform_ = o.txWaveform_;
        rxWaveform_ = o.rxWaveform_;
        // The pointer is shared, not the header: both descriptors now consult the same one, which
        // must outlive them. An owner with its own header has to call SetHeader again after
        // assigning.
        header_ = o.header_;
        version_ = o.version_;
    }
    return *this;
}

// Without a header the descriptor counts as time-domain.
bool xEMWaveDesc::IsFrequencyDomain() const { return header_ && header_->IsFrequencyDomain(); }

std::int32_t xEMWaveDesc::GetNumberOfChannels() const {
    return IsFrequencyDomain() ? frequencies_.GetNRows() : windows_.GetNRows();
}

void xEMWaveDesc::ResizeWeights(std::int32_t n) {
    // The copy keeps the old values and bounds available while the array is resized and refilled.
    // Weights 0.5 and 2 resized to four become 0.5, 2, 1, 1.
    FloatArray old(weights_);
    weights_.ResizeBounds(1, n);
    for (std::int32_t i = 1; i <= n; ++i)
        Elem(weights_, i) = (i >= old.GetFirst() && i <= old.GetLast()) ? Elem(old, i) : 1.0f;
}

bool xEMWaveDesc::GetFrequencyArray(FloatArray& out) const {
    if (!IsFrequencyDomain()) return false;
    out.ResizeBounds(frequencies_.GetRowFirst(), frequencies_.GetRowLast());
    std::int32_t c = frequencies_.GetColFirst();
    for (std::int32_t r = frequencies_.GetRowFirst(); r <= frequencies_.GetRowLast(); ++r)
        Elem(out, r) = Cell(frequencies_, r, c);
    return true;
}

bool xEMWaveDesc::GetFrequencies(FloatMatrix& out) const {
    if (!IsFrequencyDomain()) return false;
    TransposeInto(frequencies_, out);
    return true;
}

bool xEMWaveDesc::GetWindows(FloatMatrix& out) const {
    TransposeInto(windows_, out);
    return true;
}

bool xEMWaveDesc::GetWindowsScaled(FloatMatrix& out, float factor) const {
    // Given the header's TimeFactor, nominal times come out in seconds: with a factor of 80, a
    // start of 0.4 becomes 0.005.
    TransposeInto(windows_, out, factor);
    return true;
}

bool xEMWaveDesc::IsTxWaveformUndefined() const {
    // This asks for three samples where GetScaled is content with two, so a two-sample waveform
    // counts as undefined here although GetTxWaveform still delivers it.
    return txWaveform_.IsUndefined() || txWaveform_.GetNumberOfSamples() < 3;
}

bool xEMWaveDesc::IsRxWaveformUndefined() const {
    return rxWaveform_.IsUndefined() || rxWaveform_.GetNumberOfSamples() < 3;
}

std::ostream& operator<<(std::ostream& os, const xEMWaveDesc& w) {
    dsc::StreamFormat fmt(os);
    const char* eol = dsc::kEol;
    if (w.IsFrequencyDomain()) {
        const FloatMatrix& f = w.frequencies_;
        os << dsc::kRule << eol << "FREQUENCIES" << eol << f.GetNRows() << eol << dsc::kRule << eol;
        for (std::int32_t r = f.GetRowFirst(), k = 0; r <= f.GetRowLast(); ++r, ++k) {
            // The weight column is written whatever version_ holds, so the section has to be read
            // back with version 5 or higher.
            os << std::setw(12) << Cell(f, r, f.GetColFirst()) << std::setw(12)
               << WeightOfRow(w.weights_, k) << eol;
        }
        os << "AMPLITUDE SCALING" << eol;
        os << w.nominalFDAmplitude_ << ' ' << w.realFDAmplitude_ << eol;
        os << dsc::kRule << eol;
        return os;
    }
    os << dsc::kRule << eol << "TRANSMITTER CURRENT WAVEFORM" << eol << w.txWaveform_;
    os << dsc::kRule << eol << "RECEIVER PRIMARY FIELD" << eol << w.rxWaveform_;
    const FloatMatrix& m = w.windows_;
    os << dsc::kRule << eol << "RECEIVER SAMPLING" << eol << m.GetNRows() << eol;
    os << "       START          END       WEIGHT" << eol;
    std::int32_t c0 = m.GetColFirst();
    for (std::int32_t r = m.GetRowFirst(), k = 0; r <= m.GetRowLast(); ++r, ++k) {
        os << std::setw(12) << Cell(m, r, c0) << ' ' << std::setw(12) << Cell(m, r, c0 + 1) << ' '
           << std::setw(12) << WeightOfRow(w.weights_, k) << eol;
    }
    os << dsc::kRule << eol;
    return os;
}

void xEMWaveDesc::readFrequencyDomain(std::istream& is) {
    dsc::SkipLines(is, 2); // rule, "FREQUENCIES"
    std::int32_t n = 0;
    if (!dsc::ReadCount(is, n)) return;
    dsc::ReadLine(is);
    dsc::ReadLine(is); // rule
    // Weights are present from version 5 and the amplitude scaling from version 4, so a version 4
    // section has the scaling but no weights.
    const int width = version_ >= 5 ? 2 : 1;
    std::vector<float> values;
    if (!dsc::ReadRows(is, n, width, values)) return;
    // With width 2, the values 900, 1, 7200, 0.5 give the frequencies 900 and 7200 here and the
    // weights 1 and 0.5 below.
    SetRows(frequencies_, n, 1, values, width);
    weights_.ResizeBounds(1, n);
    for (std::int32_t k = 0; k < n; ++k)
        Elem(weights_, k + 1) = width == 2 ? values[k * 2 + 1] : 1.0f;
    if (version_ >= 4) {
        if (n > 0) dsc::ReadLine(is);
        dsc::ReadLine(is); // "AMPLITUDE SCALING"
        is >> nominalFDAmplitude_ >> realFDAmplitude_;
        // Passes the rest of the amplitude line and the closing rule.
        dsc::SkipLines(is, 2);
    } else {
        // Passes the rest of the last row, if there was one, and the closing rule. The amplitudes
        // keep their earlier values.
        dsc::SkipLines(is, n > 0 ? 2 : 1);
    }
}

void xEMWaveDesc::readTimeDomain(std::istream& is) {
    dsc::SkipLines(is, 2); // rule, "TRANSMITTER CURRENT WAVEFORM"
    is >> txWaveform_;
    // Each waveform read has to end at the start of a line, since these skips count lines without
    // checking what they contain.
    dsc::SkipLines(is, 2); // rule, "RECEIVER PRIMARY FIELD"
    is >> rxWaveform_;
    dsc::SkipLines(is, 2); // rule, "RECEIVER SAMPLING"
    std::int32_t n = 0;
    if (!dsc::ReadCount(is, n)) return;
    dsc::ReadLine(is);
    dsc::ReadLine(is); // column caption
    const int width = version_ >= 5 ? 3 : 2;
    std::vector<float> values;
    if (!dsc::ReadRows(is, n, width, values)) return;
    // Starts and ends go into the matrix; the third value, when the file has one, goes into the
    // weights instead.
    SetRows(windows_, n, 2, values, width);
    weights_.ResizeBounds(1, n);
    for (std::int32_t k = 0; k < n; ++k)
        Elem(weights_, k + 1) = width == 3 ? values[k * 3 + 2] : 1.0f;
    dsc::SkipLines(is, n > 0 ? 2 : 1);
}

std::istream& operator>>(std::istream& is, xEMWaveDesc& w) {
    dsc::StreamFormat fmt(is);
    if (w.IsFrequencyDomain())
        w.readFrequencyDomain(is);
    else
        w.readTimeDomain(is);
    return is;
}
