/*
 * Writes and reads conductivity files as a chain of header sections: the base header, then depths,
 * weights, histogram and three integers, then, for the cross type, classes and sources. Each
 * WriteHeader calls its parent first and appends its own section; each ReadHeader also calls its
 * parent first and starts where that left the stream. Sections are read into temporaries and taken
 * over once they pass the checks. For a new file SetLayout prepares blocks, weights and ranges,
 * after which UpdateRanges folds in the lines one by one.
 */
#include "surveydata/xMCond.h"

#include "surveydata/BinaryIO.h"
#include "surveydata/xMLine.h"

#include <algorithm>
#include <cstring>

using kst::bin::BinReader;
using kst::bin::BinWriter;

namespace {

constexpr std::int32_t kFirstId = xTRClasf::kFirst + 1;
constexpr std::int32_t kLastId = xTRClasf::kLast;

void PutArray(BinWriter& w, const FloatArray& a) {
    w.I32(a.GetFirst());
    w.I32(a.GetLast());
    w.Floats(a.GetData(), static_cast<std::size_t>(a.GetLength()));
}

// The bounds size the array before its floats are read into it. A failed read can leave the array
// resized, so callers pass temporaries and not their members.
bool GetArray(BinReader& r, FloatArray& a) {
    std::int32_t first = 0, last = 0;
    if (!r.Bounds(first, last))
        return false;
    a.ResizeBounds(first, last);
    return r.Floats(a.GetData(), static_cast<std::size_t>(a.GetLength()));
}

// Indexed by component id, so the bounds are 101..109 and not 0..8; ids 107 and 109 get weight 1.
FloatArray DefaultWeights() {
    FloatArray w(kFirstId, kLastId);
    w(107) = 1.0f;
    w(109) = 1.0f;
    return w;
}

} // namespace

struct xMCond::Extension {
    FloatArray depths{0, -1};
    FloatArray weights{0, -1};
    FloatMatrix histogram{1, 1};
    std::int32_t basisType = 0;
    std::int32_t background = 0;
    std::int32_t layers = 0;
};

xMCond::xMCond() : depths_(0, -1), weights_(0, -1) {
    SetFileType("CND");
    orientationItems_ = 0;
}

std::int32_t xMCond::GetItemsPerComponent() const {
    return (components_.GetNumberOfComponents() + 1) * layers_;
}

// The version and the layer count must be set before this call, because both enter the record
// length by which ResetRanges sizes the ranges. With version 13, 2 components, 5 layers, 20 depths
// and no extra items the record has 15 + 3 x 5 + 3 x 20 = 90 columns, so the ranges get bounds
// 0..89.
void xMCond::SetLayout(const FloatArray& depths, const xTRClasf& components) {
    components_ = components;
    depths_ = depths;
    nSetComponents_ = version_ > 12 ? 3 : 2;
    channels_.ResizeBounds(0, nSetComponents_ - 1);
    channels_.Fill(depths_.GetLength());
    weights_ = DefaultWeights();
    ResetRanges();
}

// The 12 bytes are the basis type, the background and the layers. The sum follows what
// PutExtension writes; an older file that was read in may hold fewer fields.
std::int32_t xMCond::HeaderSize() const {
    return xMFile::HeaderSize() + depths_.GetBinarySize(true) + weights_.GetBinarySize(true) +
           histogram_.GetBinarySize(true) + 12;
}

void xMCond::UpdateRanges(xMLine& line) {
    const float* dummy = line.GetDummyValue();
    // The first line after a reset also goes through the base, which takes over its extremes
    // whole, dummies included, and restarts the line and record counts.
    if (rangesReset_ || !dummy) {
        FoldRanges(line, false);
        return;
    }
    // A line with a dummy value: its dummy extremes are no values, and a
    // file extreme that is the dummy gives way to any value.
    const FloatArray& lmin = line.GetMinArray();
    const FloatArray& lmax = line.GetMaxArray();
    const int n = std::min({min_.GetLength(), max_.GetLength(), lmin.GetLength(), lmax.GetLength()});
    float* fmin = min_.GetData();
    float* fmax = max_.GetData();
    const float* pmin = lmin.GetData();
    const float* pmax = lmax.GetData();
    const float d = *dummy;
    for (int i = 0; i < n; ++i) {
        // With a dummy of -32767, a file maximum of -32767 and a line maximum of 12.5 the file
        // gets 12.5; a line maximum of -32767 is passed over.
        if (pmax[i] != d && (fmax[i] == d || fmax[i] < pmax[i]))
            fmax[i] = pmax[i];
        if (pmin[i] != d && (fmin[i] == d || fmin[i] > pmin[i]))
            fmin[i] = pmin[i];
    }
    ++nLines_;
    nRecords_ += line.GetNRecords();
}

void xMCond::PutExtension(BinWriter& w) const {
    PutArray(w, depths_);
    PutArray(w, weights_);
    w.I32(histogram_.GetRowFirst());
    w.I32(histogram_.GetRowLast());
    w.I32(histogram_.GetColFirst());
    w.I32(histogram_.GetColLast());
    w.Floats(histogram_.GetData(),
             static_cast<std::size_t>(histogram_.GetNRows()) * static_cast<std::size_t>(histogram_.GetNCols()));
    w.I32(basisType_);
    w.I32(background_);
    w.I32(layers_);
}

bool xMCond::GetExtension(BinReader& r, Extension& e) const {
    // Starting from the object's own values lets a field that the file's version lacks keep its
    // value. A version 9 file, for example, brings depths, weights and histogram but leaves
    // background and layers as they are.
    e.basisType = basisType_;
    e.background = background_;
    e.layers = layers_;
    e.histogram = histogram_;
    if (!GetArray(r, e.depths) || !GetArray(r, e.weights))
        return false;
    if (version_ > 7) {
        std::int32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
        if (!r.MatrixBounds(r0, r1, c0, c1))
            return false;
        e.histogram.ResizeBounds(r0, r1, c0, c1);
        if (!r.Floats(e.histogram.GetData(), static_cast<std::size_t>(e.histogram.GetNRows()) *
                                                 static_cast<std::size_t>(e.histogram.GetNCols())))
            return false;
    }
    if (version_ > 9) {
        r.I32(e.basisType);
        r.I32(e.background);
    } else {
        // Files before version 10 were all computed on the exponential basis.
        e.basisType = 0;
    }
    if (version_ > 10)
        r.I32(e.layers);
    // The integer reads above are not tested one by one; a failure in them shows up here.
    return r.ok();
}

void xMCond::TakeExtension(Extension& e) {
    depths_ = e.depths;
    weights_ = e.weights;
    histogram_ = e.histogram;
    basisType_ = e.basisType;
    background_ = e.background;
    layers_ = e.layers;
}

// The base checked the record width with the layer count from before the read, so the width is
// checked again with the new one. The sum is formed in 64 bits because layers and depths come from
// the file. Each block must be exactly as wide as the depth array, since GetBlockStart steps by
// that length.
bool xMCond::LayoutFits() const {
    if (layers_ < 0 || nSetComponents_ < 1 || channels_.GetFirst() != 0 ||
        channels_.GetLast() != nSetComponents_ - 1)
        return false;
    for (int i = channels_.GetFirst(); i <= channels_.GetLast(); ++i)
        if (channels_(i) != depths_.GetLength())
            return false;
    const std::int64_t width = GetNumberOfStandardItems() + static_cast<std::int64_t>(layers_) *
                                                                (components_.GetNumberOfComponents() + 1) +
                               static_cast<std::int64_t>(nSetComponents_) * depths_.GetLength();
    return width <= readLimit_ / 4 && static_cast<std::int64_t>(nRecords_) * 4 * width <= readLimit_;
}

namespace {

// The base header's fields, kept so that a refused extension leaves the
// object as it was before the read.
struct BaseSnapshot {
    std::int32_t version, nSet, defaultChannels, flight, nLines, nRecords, extra, orientation;
    float noise;
    FloatArray mn, mx;
    LongArray channels;
    xTRClasf components;
};

} // namespace

bool xMCond::ReadHeader() {
    BaseSnapshot s{version_, nSetComponents_, defaultChannels_, flight_,  nLines_,         nRecords_,
                   extraItems_, orientationItems_, noiseLevel_, min_, max_, channels_, components_};
    auto restore = [&] {
        version_ = s.version;
        nSetComponents_ = s.nSet;
        defaultChannels_ = s.defaultChannels;
        flight_ = s.flight;
        nLines_ = s.nLines;
        nRecords_ = s.nRecords;
        extraItems_ = s.extra;
        orientationItems_ = s.orientation;
        noiseLevel_ = s.noise;
        min_ = s.mn;
        max_ = s.mx;
        channels_ = s.channels;
        components_ = s.components;
    };
    if (!xMFile::ReadHeader())
        return false;
    BinReader r(*GetInStream(), TellG(), readLimit_);
    Extension e;
    const std::int32_t oldLayers = layers_;
    FloatArray oldDepths = depths_;
    bool ok = GetExtension(r, e);
    if (ok) {
        // LayoutFits looks at the members, so the new layers and depths are put in for the check
        // and taken out again. Nothing of the extension stays in the object unless the check
        // passes.
        layers_ = e.layers;
        depths_ = e.depths;
        ok = LayoutFits() && e.weights.GetLength() >= 0;
        layers_ = oldLayers;
        depths_ = oldDepths;
    }
    if (!ok) {
        restore();
        return ReadError("xMCond");
    }
    TakeExtension(e);
    // xMCondCross reads its own section from this position.
    SeekG(static_cast<long>(r.Position()));
    return true;
}

void xMCond::WriteHeader() {
    xMFile::WriteHeader();
    BinWriter w;
    PutExtension(w);
    if (!WriteOut(w.Data().data(), w.Size()))
        HeaderWriteFailed("xMCond");
}

// --- xMCondCross ---

xMCondCross::xMCondCross(const FloatArray& classes) : classes_(classes) {
    SetFileType("CRS");
    // Zero marks an empty source slot.
    sources_.Fill(0);
}

std::int32_t xMCondCross::HeaderSize() const {
    return xMCond::HeaderSize() + classes_.GetBinarySize(true) + sources_.GetBinarySize(true);
}

void xMCondCross::WriteHeader() {
    xMCond::WriteHeader();
    BinWriter w;
    PutArray(w, classes_);
    w.I32(sources_.GetFirst());
    w.I32(sources_.GetLast());
    w.Ints(&sources_(sources_.GetFirst()), static_cast<std::size_t>(sources_.GetLength()));
    if (!WriteOut(w.Data().data(), w.Size()))
        HeaderWriteFailed("xMCondCross");
}

bool xMCondCross::ReadHeader() {
    if (!xMCond::ReadHeader())
        return false;
    BinReader r(*GetInStream(), TellG(), readLimit_);
    FloatArray classes(0, -1);
    LongArray sources(1, 2);
    std::int32_t first = 0, last = 0;
    // The bounds must be exactly 1 and 2, because the other methods address the two slots by these
    // indices.
    if (!GetArray(r, classes) || !r.Bounds(first, last) || first != 1 || last != 2 ||
        !r.Ints(&sources(1), 2))
        return false;
    classes_ = classes;
    sources_ = sources;
    SeekG(static_cast<long>(r.Position()));
    return true;
}

// Zero is ruled out first, as it would otherwise match an empty slot.
bool xMCondCross::IsSource(std::int32_t id) const { return id != 0 && (sources_(1) == id || sources_(2) == id); }

// With components 103, 105 and 107 set, the slots get 103 and 105 and the loop ends as slot
// reaches 3.
void xMCondCross::SetSourcesFrom(const xTRClasf& components) {
    std::int32_t slot = 1;
    for (std::int32_t id = kFirstId; id <= kLastId && slot <= 2; ++id)
        if (components.IsSet(id))
            sources_(slot++) = id;
}

std::int32_t xMCondCross::GetNumberOfSources() const {
    if (sources_(1) == 0)
        return 0;
    return sources_(2) == 0 ? 1 : 2;
}

RWCString xMCondCross::GetSourceName() const {
    RWCString name;
    for (std::int32_t i = 1; i <= 2; ++i) {
        if (sources_(i) == 0)
            continue;
        // The joining sign is added once there is a name before it, so a single source gives its
        // plain name.
        if (!name.isNull())
            name += "+";
        name += xTRClasf::ComponentName(sources_(i));
    }
    return name;
}
