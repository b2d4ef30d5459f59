/*
 * Reads and writes the header of an amplitude file: the base class's header, then the taus, two
 * matrices and the approximation number. HeaderSize, ReadHeader and WriteHeader deal with the same
 * fields, so one added to any of them must be added to the others, in the same order for reading
 * and writing. DefineLayout sets the taus and matrices along with the column layout.
 */
#include "surveydata/xMAmp.h"

#include "surveydata/BinaryIO.h"
#include "surveydata/xMLine.h"

using kst::bin::BinReader;
using kst::bin::BinWriter;

namespace {

void PutMatrix(BinWriter& w, const FloatMatrix& m) {
    w.I32(m.GetRowFirst());
    w.I32(m.GetRowLast());
    w.I32(m.GetColFirst());
    w.I32(m.GetColLast());
    w.Floats(m.GetData(), static_cast<std::size_t>(m.GetNRows()) * static_cast<std::size_t>(m.GetNCols()));
}

bool GetMatrix(BinReader& r, FloatMatrix& m) {
    std::int32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    if (!r.MatrixBounds(r0, r1, c0, c1))
        return false;
    m.ResizeBounds(r0, r1, c0, c1);
    return r.Floats(m.GetData(), static_cast<std::size_t>(m.GetNRows()) * static_cast<std::size_t>(m.GetNCols()));
}

} // namespace

xMAmp::xMAmp() : taus_(0, -1) { SetFileType("AMP"); }

std::int32_t xMAmp::GetItemsPerComponent() const {
    // Versions 9, 10 and 11 give 0; 8 and 12 both give 2.
    return (version_ <= 8 || version_ >= 12) ? 2 : 0;
}

RWCString xMAmp::ApproximationName(std::int32_t a) {
    switch (a) {
    case 0: return "Exponent";
    case 1: return "ThinSheet";
    case 2: return "HalfSpace";
    default: return RWCString();
    }
}

void xMAmp::DefineLayout(const xTRClasf& components, const FloatArray& taus, const FloatMatrix& first,
                         const FloatMatrix& second) {
    // Two per tau and one more: 10 taus give 21, and none still gives 1.
    DefineUniformLayout(2 * taus.GetLength() + 1, components, 0);
    taus_ = taus;
    first_ = first;
    second_ = second;
}

void xMAmp::UpdateRanges(xMLine& line) {
    // The mean per column is not kept for amplitude files.
    FoldRanges(line, true);
}

std::int32_t xMAmp::HeaderSize() const {
    return xMData::HeaderSize() + taus_.GetBinarySize(true) + first_.GetBinarySize(true) +
           second_.GetBinarySize(true) + 4;
}

bool xMAmp::ReadHeader() {
    if (!xMData::ReadHeader())
        return false;
    BinReader r(*GetInStream(), TellG(), readLimit_);
    FloatArray taus(0, -1);
    std::int32_t first = 0, last = 0;
    if (r.Bounds(first, last)) {
        taus.ResizeBounds(first, last);
        r.Floats(taus.GetData(), static_cast<std::size_t>(taus.GetLength()));
    }
    FloatMatrix m1(1, 1), m2(1, 1);
    if (r.ok())
        GetMatrix(r, m1);
    if (r.ok())
        GetMatrix(r, m2);
    std::int32_t approximation = 0;
    // Files before version 10 hold no such number; they keep 0, which ApproximationName calls
    // "Exponent".
    if (version_ >= 10)
        r.I32(approximation);
    // One test covers the reads above, which went to locals: on failure the members assigned below
    // keep their values.
    if (!r.ok())
        return ReadError("xMAmp");
    taus_ = taus;
    first_ = m1;
    second_ = m2;
    approximation_ = approximation;
    // Leaves the file just after this header, at the position the reader reached.
    SeekG(static_cast<long>(r.Position()));
    return true;
}

void xMAmp::WriteHeader() {
    xMData::WriteHeader();
    // The fields are gathered in memory first, so a single WriteOut result tells whether they were
    // written.
    BinWriter w;
    w.I32(taus_.GetFirst());
    w.I32(taus_.GetLast());
    w.Floats(taus_.GetData(), static_cast<std::size_t>(taus_.GetLength()));
    PutMatrix(w, first_);
    PutMatrix(w, second_);
    w.I32(approximation_);
    if (!WriteOut(w.Data().data(), w.Size()))
        HeaderWriteFailed("xMAmp");
}
