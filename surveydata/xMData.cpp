/*
 * Maps each set component to the record column where its channels start, and keeps that map and
 * the column means in a header section behind the base header. The DefineLayout variants and
 * SetUpFrom compute the map for a new file, while ReadHeader takes it from the file after checking
 * it against the record width. UpdateRanges relies on the base for extremes and line count, then
 * updates the means. A first column of 0 stands for an unset component throughout.
 */
#include "surveydata/xMData.h"

#include "surveydata/BinaryIO.h"
#include "surveydata/xMLine.h"

#include <algorithm>

using kst::bin::BinReader;
using kst::bin::BinWriter;

namespace {
constexpr std::int32_t kFirstId = xTRClasf::kFirst;
constexpr std::int32_t kLastId = xTRClasf::kLast;
constexpr int kIds = kLastId - kFirstId + 1;
} // namespace

xMData::xMData() : firstColumn_(kFirstId, kLastId), mean_(0, -1) {
    SetFileType("BIN");
    firstColumn_.Fill(0);
}

// With 7 standard columns, 2 items per component and 7 channels each for 101 and 102, component
// 101 starts at 7 + 2 + 0 = 9 and 102 at 7 + 4 + 7 = 18; columns 16 and 17 hold the items of 102.
// The channel table must be assigned before the loop, which reads it through GetNumberOfChannels.
void xMData::DefineLayout(const LongArray& channels, const xTRClasf& components, std::int32_t extraItems) {
    channels_ = channels;
    components_ = components;
    extraItems_ = extraItems;
    nSetComponents_ = components.GetNumberOfComponents();

    // Each component's per-component items come just before its channels.
    const std::int32_t s = GetNumberOfStandardItems();
    const std::int32_t p = GetItemsPerComponent();
    std::int32_t t = 0;
    std::int32_t q = p;
    firstColumn_.Fill(0);
    for (std::int32_t id = kFirstId + 1; id <= kLastId; ++id) {
        if (!components.IsSet(id))
            continue;
        firstColumn_(id) = s + q + t;
        q += p;
        t += GetNumberOfChannels(id);
    }
    ResetRanges();
    // The qualified call counts the orientation items too; this class's own GetRecordLength leaves
    // them out and would make the means too short.
    mean_.ResizeBounds(0, xMFile::GetRecordLength() - 1);
}

void xMData::DefineUniformLayout(std::int32_t channels, const xTRClasf& components, std::int32_t extraItems) {
    LongArray counts(components.GetFirst(), components.GetLast());
    counts.Fill(0);
    for (std::int32_t id = kFirstId + 1; id <= kLastId; ++id)
        if (components.IsSet(id))
            counts(id) = channels;
    DefineLayout(counts, components, extraItems);
}

// The columns are computed anew from this type's standard and per-component items, so they can
// differ from those of the other file.
void xMData::SetUpFrom(const xMFile& other) {
    DefineLayout(other.GetChannelCounts(), other.GetComponents(), other.GetNumberOfExtraItems());
}

std::int32_t xMData::GetFirstChannel(std::int32_t id) const {
    return firstColumn_.IsValidIndex(id) ? firstColumn_(id) : 0;
}

// The id should be a set component: for an unset one the first column is 0 and the result is the
// statistic of column 0.
float xMData::GetComponentMax(std::int32_t id) const {
    const std::int32_t first = GetFirstChannel(id);
    float m = StatOf(max_, first);
    for (std::int32_t c = first + 1; c < first + GetNumberOfChannels(id); ++c)
        if (StatOf(max_, c) > m)
            m = StatOf(max_, c);
    return m;
}

float xMData::GetComponentMin(std::int32_t id) const {
    const std::int32_t first = GetFirstChannel(id);
    float m = StatOf(min_, first);
    for (std::int32_t c = first + 1; c < first + GetNumberOfChannels(id); ++c)
        if (StatOf(min_, c) < m)
            m = StatOf(min_, c);
    return m;
}

// One pass counts the set components to size the array, the second fills it. First columns of 6
// for 101 and 26 for 103 give the map 6, 26.
LongArray xMData::GetSetComponentMap() const {
    std::int32_t k = 0;
    for (std::int32_t id = kFirstId; id <= kLastId; ++id)
        if (firstColumn_(id) != 0)
            ++k;
    LongArray map(k);
    std::int32_t j = 0;
    for (std::int32_t id = kFirstId; id <= kLastId; ++id)
        if (firstColumn_(id) != 0)
            map(j++) = firstColumn_(id);
    return map;
}

void xMData::UpdateRanges(xMLine& line) {
    // The base call must come first, as it counts this line in nLines_. For the first line n is
    // then 1 and the old mean has weight 0; a third line with mean 60 after a mean of 15 gives (2
    // x 15 + 60) / 3 = 30.
    xMFile::UpdateRanges(line);
    // An unweighted running mean of the lines' means.
    const FloatArray& lmean = line.GetMeanArray();
    const int len = std::min(mean_.GetLength(), lmean.GetLength());
    const float n = static_cast<float>(nLines_);
    float* m = mean_.GetData();
    const float* l = lmean.GetData();
    for (int i = 0; i < len; ++i)
        m[i] = ((n - 1) * m[i] + l[i]) / n;
}

std::int32_t xMData::HeaderSize() const {
    std::int32_t size = xMFile::HeaderSize() + 4 * kIds;
    if (version_ >= 14)
        size += mean_.GetBinarySize(true) + 4;
    return size;
}

bool xMData::ReadHeader() {
    if (!xMFile::ReadHeader())
        return false;
    std::istream* in = GetInStream();
    BinReader r(*in, TellG(), readLimit_);
    LongArray firstColumn(kFirstId, kLastId);
    r.Ints(&firstColumn(kFirstId), kIds);
    // Before version 14 the file has neither field, and both keep the object's values.
    FloatArray mean = mean_;
    std::int32_t extraField = extraField_;
    if (version_ >= 14) {
        std::int32_t first = 0, last = 0;
        if (r.Bounds(first, last)) {
            mean.ResizeBounds(first, last);
            r.Floats(mean.GetData(), static_cast<std::size_t>(mean.GetLength()));
        }
        r.I32(extraField);
    }
    // Every set component's channels lie within the record.
    bool sane = r.ok();
    const std::int64_t width = xMFile::GetRecordLength();
    for (std::int32_t id = kFirstId + 1; sane && id <= kLastId; ++id)
        if (components_.IsSet(id))
            sane = firstColumn(id) >= 0 &&
                   static_cast<std::int64_t>(firstColumn(id)) + GetNumberOfChannels(id) <= width;
    if (!sane)
        return ReadError("xMData");
    firstColumn_ = firstColumn;
    mean_ = mean;
    extraField_ = extraField;
    SeekG(static_cast<long>(r.Position()));
    return true;
}

void xMData::WriteHeader() {
    xMFile::WriteHeader();
    BinWriter w;
    w.Ints(&firstColumn_(kFirstId), kIds);
    // The same version limit must hold here, in ReadHeader and in HeaderSize, or the sections
    // behind this one shift.
    if (version_ > 13) {
        w.I32(mean_.GetFirst());
        w.I32(mean_.GetLast());
        w.Floats(mean_.GetData(), static_cast<std::size_t>(mean_.GetLength()));
        w.I32(extraField_);
    }
    if (!WriteOut(w.Data().data(), w.Size()))
        HeaderWriteFailed("xMData");
}
