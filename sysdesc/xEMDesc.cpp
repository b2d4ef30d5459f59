/*
 * Keeps one waveform and geometry record per transmitter/receiver component in a dictionary keyed
 * by component name, beside one header and one data format, and reads and writes them as text.
 * curWave_ and curGeom_ point at the selected component's records and current_ holds its id; many
 * getters select the id they are given, so a lookup can move the selection. With no item stored,
 * the pointers rest on temporary records. Reading clears the items, fills new ones through the
 * reader for the file's version and selects the first; a failed read ends in the default
 * descriptor.
 */
#include "sysdesc/xEMDesc.h"

#include "sysdesc/DscText.h"

#include "rw/collstr.h"
#include "core/xReport.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace {

const char* const kVersionCaption = "FILE FORMAT VERSION";
// Eight plus signs, as wide as the name line between them: "+ TzRz +" also has eight characters.
// The reader takes a block's heading as exactly three lines.
const char* const kBoxLine = "                         ++++++++";
const char* const kReadError = "xEMDesc::Read()  Error reading EM system descriptor.";
const char* const kFormatError = "xEMDesc::Read()  Error reading format descriptor.";
const char* const kWriteError = "xEMDesc::Write()  Error writing EM system descriptor.";
constexpr std::int32_t kWrittenVersion = 9;

} // namespace

// -------------------------------------------------------------------- item

RWDEFINE_COLLECTABLE(xEMDescItem, 1803)

xEMDescItem::xEMDescItem() = default;

xEMDescItem::xEMDescItem(const xEMWaveDesc& wave, const xEMGDesc& geometry, std::int32_t id)
    : wave_(wave), geometry_(geometry), id_(id) {}

xEMDescItem::xEMDescItem(const xEMDescItem& o) = default;
xEMDescItem::~xEMDescItem() = default;

RWspace xEMDescItem::binaryStoreSize() const {
    return RWCollectable::binaryStoreSize() + wave_.binaryStoreSize() + geometry_.binaryStoreSize();
}

// Base part, waveform, geometry: restoreGuts reads in this same order and binaryStoreSize adds up
// the same three parts, so a change to one needs the same change in the others.
void xEMDescItem::saveGuts(RWFile& f) const {
    RWCollectable::saveGuts(f);
    wave_.saveGuts(f);
    geometry_.saveGuts(f);
}

void xEMDescItem::restoreGuts(RWFile& f) {
    RWCollectable::restoreGuts(f);
    wave_.restoreGuts(f);
    geometry_.restoreGuts(f);
}

void xEMDescItem::saveGuts(RWvostream& s) const {
    RWCollectable::saveGuts(s);
    wave_.saveGuts(s);
    geometry_.saveGuts(s);
}

void xEMDescItem::restoreGuts(RWvistream& s) {
    RWCollectable::restoreGuts(s);
    wave_.restoreGuts(s);
    geometry_.restoreGuts(s);
}

// -------------------------------------------------------------- descriptor

xEMDesc::xEMDesc() : header_(std::make_unique<xEMSysHeader>()), format_(std::make_unique<xEMFDesc>(1)) {
    SetFileName("untitled.DSC");
    SetFileType("DSC");
    SetBinary(0);
    makeDefault();
}

xEMDesc::~xEMDesc() { items_.clearAndDestroy(); }

void xEMDesc::makeDefault() {
    ClearItems();
    xEMWaveDesc wave;
    wave.SetHeader(header_.get());
    StoreItem(new xEMDescItem(wave, xEMGDesc(), 109));
    // 0 matches no component, so SelectComponent cannot take its early return and really points at
    // the new item.
    current_ = 0;
    SelectComponent(109);
    // Possible only now that the pointers refer to a stored item; earlier they would be left on
    // deleted records.
    dropTemporaries();
    common_ = 0;
    systemKind_ = 4;
}

void xEMDesc::useTemporaries() {
    tempWave_ = std::make_unique<xEMWaveDesc>();
    tempWave_->SetHeader(header_.get());
    tempGeom_ = std::make_unique<xEMGDesc>();
    curWave_ = tempWave_.get();
    curGeom_ = tempGeom_.get();
}

void xEMDesc::dropTemporaries() {
    tempWave_.reset();
    tempGeom_.reset();
}

// The current pointers may refer to an item destroyed here, so they are moved to the temporaries.
// With current_ at 100, SelectComponent(100) succeeds at once and leaves the temporaries current.
void xEMDesc::ClearItems() {
    items_.clearAndDestroy();
    if (!tempWave_) useTemporaries();
    curWave_ = tempWave_.get();
    curGeom_ = tempGeom_.get();
    current_ = 100;
}

xEMDescItem* xEMDesc::FindItem(std::int32_t id) const {
    if (id < xTRClasf::kFirst || id > xTRClasf::kLast) return nullptr;
    RWCollectableString key = xTRClasf::ComponentName(id);
    return static_cast<xEMDescItem*>(items_.findValue(&key));
}

// Takes ownership of item and replaces one stored under the same component. If the replaced item
// was current, the pointers move to the new one, since they would otherwise refer to deleted
// memory. item must not be the object already stored.
void xEMDesc::StoreItem(xEMDescItem* item) {
    RWCollectableString key = xTRClasf::ComponentName(item->GetComponent());
    RWCollectable* old = nullptr;
    RWCollectable* oldKey = items_.removeKeyAndValue(&key, old);
    bool wasCurrent = false;
    if (old) {
        auto* oldItem = static_cast<xEMDescItem*>(old);
        wasCurrent = curWave_ == &oldItem->GetWaveDesc();
        delete oldKey;
        delete old;
    }
    items_.insertKeyAndValue(new RWCollectableString(key), item);
    if (wasCurrent) {
        curWave_ = &item->GetWaveDesc();
        curGeom_ = &item->GetGeometry();
        current_ = item->GetComponent();
    }
}

// Deletes the item and its key. If it was current, the first item left in dictionary order is
// selected, or fresh temporaries when none is left; removing another component leaves the
// selection alone.
void xEMDesc::RemoveItem(std::int32_t id) {
    if (id < xTRClasf::kFirst || id > xTRClasf::kLast) return;
    RWCollectableString key = xTRClasf::ComponentName(id);
    RWCollectable* value = nullptr;
    RWCollectable* oldKey = items_.removeKeyAndValue(&key, value);
    if (!value) return;
    const bool wasCurrent = curWave_ == &static_cast<xEMDescItem*>(value)->GetWaveDesc();
    delete oldKey;
    delete value;
    if (!wasCurrent) return;
    if (items_.isEmpty()) {
        useTemporaries();
        current_ = 100;
        return;
    }
    current_ = 0;
    SelectComponent(static_cast<xEMDescItem*>(items_.entryAt(0).second)->GetComponent());
}

// When the component has no item, the selection stays as it was. A request for the current id
// returns before any lookup, so code that must force one sets current_ to 0 beforehand.
bool xEMDesc::SelectComponent(std::int32_t id) {
    if (id == current_) return true;
    xEMDescItem* item = FindItem(id);
    if (!item) return false;
    curWave_ = &item->GetWaveDesc();
    curGeom_ = &item->GetGeometry();
    current_ = id;
    return true;
}

// Selects the lowest component that is both set in the table and stored. The temporaries are
// dropped only after that; when none qualifies, they stay and remain current.
void xEMDesc::selectFirstOf(const xTRClasf& table) {
    for (std::int32_t c = xTRClasf::kFirst; c <= xTRClasf::kLast; ++c) {
        if (!table.IsSet(c) || !FindItem(c)) continue;
        current_ = 0;
        SelectComponent(c);
        dropTemporaries();
        return;
    }
}

// ------------------------------------------------------------------- getters

std::int32_t xEMDesc::GetNumberOfChannels(std::int32_t id) {
    return SelectComponent(id) ? curWave_->GetNumberOfChannels() : 0;
}

float xEMDesc::GetHorizontalSeparation(std::int32_t id) {
    return SelectComponent(id) ? curGeom_->HorizontalSeparation() : 0.0f;
}

float xEMDesc::GetVerticalSeparation(std::int32_t id) {
    return SelectComponent(id) ? curGeom_->VerticalSeparation() : 0.0f;
}

float xEMDesc::GetRxOffsetX(std::int32_t id) {
    return SelectComponent(id) ? curGeom_->RxOffsetX() : 0.0f;
}
float xEMDesc::GetRxOffsetY(std::int32_t id) {
    return SelectComponent(id) ? curGeom_->RxOffsetY() : 0.0f;
}
float xEMDesc::GetRxOffsetZ(std::int32_t id) {
    return SelectComponent(id) ? curGeom_->RxOffsetZ() : 0.0f;
}

bool xEMDesc::GetRxPosition(xWorldPoint& out, std::int32_t id) {
    if (!SelectComponent(id)) return false;
    out = curGeom_->GetRxPosition();
    return true;
}

bool xEMDesc::GetTxPosition(xWorldPoint& out, std::int32_t id) {
    if (!SelectComponent(id)) return false;
    out = curGeom_->GetTxPosition();
    return true;
}

xEMGDesc* xEMDesc::GetGeometry(std::int32_t id) { return SelectComponent(id) ? curGeom_ : nullptr; }

bool xEMDesc::PrimaryField(std::int32_t id, float x, float y, float z, FloatArray& out) {
    if (!SelectComponent(id)) return false;
    return curGeom_->PrimaryField(xTRClasf::TxOrientation(id), x, y, z, out);
}

// id only has to name a described component; the matrix copied out is the whole format's, not cut
// down to that component.
bool xEMDesc::GetChannelPositions(FloatMatrix& out, std::int32_t id) {
    if (!SelectComponent(id)) return false;
    out = format_->GetChannelPositions();
    return true;
}

bool xEMDesc::GetQuadraturePositions(FloatMatrix& out, std::int32_t id) {
    if (!SelectComponent(id)) return false;
    out = format_->GetQuadraturePositions();
    return true;
}

bool xEMDesc::GetInPhasePositions(FloatMatrix& out, std::int32_t id) {
    if (!SelectComponent(id)) return false;
    out = format_->GetInPhasePositions();
    return true;
}

bool xEMDesc::GetFrequencyArray(FloatArray& out, std::int32_t id) {
    return SelectComponent(id) && curWave_->GetFrequencyArray(out);
}

bool xEMDesc::GetFrequencies(FloatMatrix& out, std::int32_t id) {
    return SelectComponent(id) && curWave_->GetFrequencies(out);
}

bool xEMDesc::GetWindows(FloatMatrix& out, std::int32_t id) {
    return SelectComponent(id) && curWave_->GetWindows(out);
}

bool xEMDesc::GetWindowsInSeconds(FloatMatrix& out, std::int32_t id) {
    return SelectComponent(id) && curWave_->GetWindowsScaled(out, header_->TimeFactor());
}

bool xEMDesc::GetTxWaveform(FloatMatrix& out, std::int32_t id) {
    return SelectComponent(id) && curWave_->GetTxWaveform(out);
}

bool xEMDesc::GetRxPrimaryField(FloatMatrix& out, std::int32_t id) {
    return SelectComponent(id) && curWave_->GetRxPrimaryField(out);
}

bool xEMDesc::GetWindowWeights(FloatArray& out, std::int32_t id) {
    if (!SelectComponent(id)) return false;
    out = curWave_->GetWeights();
    return true;
}

// In the frequency domain each channel has an in-phase and a quadrature value and counts twice: 5
// channels give 10. The loop selects each described component in turn, so the last one is current
// afterwards.
xTRClasf xEMDesc::GetChannelCounts() {
    xTRClasf counts;
    counts.Fill(0);
    const bool fd = IsFrequencyDomain();
    for (std::int32_t c = xTRClasf::kFirst + 1; c <= xTRClasf::kLast; ++c) {
        if (!SelectComponent(c)) continue;
        std::int32_t n = curWave_->GetNumberOfChannels();
        counts.Entry(c) = fd ? 2 * n : n;
    }
    return counts;
}

// Leaves the selection alone and does not double: 5 channels count as 5 in either domain.
// Components without an item keep 0.
xTRClasf xEMDesc::GetItemChannelCounts() const {
    xTRClasf counts;
    counts.Fill(0);
    for (std::size_t i = 0; i < items_.entries(); ++i) {
        const auto* item = static_cast<const xEMDescItem*>(items_.entryAt(i).second);
        std::int32_t c = item->GetComponent();
        if (c >= xTRClasf::kFirst && c <= xTRClasf::kLast)
            counts.Entry(c) = item->GetWaveDesc().GetNumberOfChannels();
    }
    return counts;
}

std::int32_t xEMDesc::MaxChannelsExcept(std::int32_t id) const {
    std::int32_t n = 0;
    for (std::size_t i = 0; i < items_.entries(); ++i) {
        const auto* item = static_cast<const xEMDescItem*>(items_.entryAt(i).second);
        if (item->GetComponent() != id) n = std::max(n, item->GetWaveDesc().GetNumberOfChannels());
    }
    return n;
}

// A user item counts as defined when its position is above 0. GetDefinedItemPositions applies the
// same test in the same order, so entry n of both lists belongs to one item. The caller must
// delete the objects added.
void xEMDesc::GetDefinedItemNames(RWOrdered& out) const {
    for (std::size_t i = 0; i < format_->GetNumberOfUserItems(); ++i)
        if (format_->GetUserPosition(i) > 0)
            out.insert(new RWCollectableString(format_->GetUserTitle(i)));
}

void xEMDesc::GetDefinedItemPositions(RWOrdered& out) const {
    for (std::size_t i = 0; i < format_->GetNumberOfUserItems(); ++i)
        if (format_->GetUserPosition(i) > 0)
            out.insert(new RWCollectableInt(format_->GetUserPosition(i)));
}

void xEMDesc::GetMeanSeparations(std::int32_t txAxis, float& horizontal, float& middle,
                                 float& vertical) {
    float h = 0.0f, v = 0.0f, count = 0.0f;
    for (std::int32_t c = xTRClasf::kFirst + 1; c <= xTRClasf::kLast; ++c) {
        if (xTRClasf::TxOrientation(c) != txAxis || !SelectComponent(c)) continue;
        h += curGeom_->HorizontalSeparation();
        v += curGeom_->VerticalSeparation();
        count += 1.0f;
    }
    horizontal = h / count;
    vertical = v / count;
    middle = 0.0f;
}

// Gives 0 for an id outside 101 to 109. For 109 the sign depends on the transmitter: -1 with a
// large loop, 1 otherwise, also when 109 is not described.
float xEMDesc::ComponentSign(std::int32_t id) {
    if (id <= xTRClasf::kFirst || id > xTRClasf::kLast) return 0.0f;
    if (id == 103 || id == 106) return -1.0f;
    if (id == 109) {
        xEMGDesc* g = GetGeometry(109);
        return g && g->GetTransmitter().IsLargeLoop() ? -1.0f : 1.0f;
    }
    return 1.0f;
}

// A name that matches nothing gives 0. The tests are not exclusive, so a later match wins: a name
// with both "geotem" and "questem" ends as 3.
void xEMDesc::SetSystemKind(const RWCString& systemName) {
    systemKind_ = 0;
    if (systemName.contains("geotem", RWCString::ignoreCase)) systemKind_ = 1;
    if (systemName.contains("spectrem", RWCString::ignoreCase)) systemKind_ = 2;
    if (systemName.contains("questem", RWCString::ignoreCase)) systemKind_ = 3;
}

float xEMDesc::GetBaseFrequency() const { return curWave_->GetRealFDAmplitude(); }

RWCString xEMDesc::GetChannelLabel() const {
    return curWave_->GetRxWaveformDesc().GetAmplitudeUnit();
}

bool xEMDesc::HasPositionsInRange() const {
    RWCString label;
    std::int32_t position = 0;
    return !format_->FindPositionOutOfRange(label, position);
}

// Reports a position that lies outside the record but does not fail the read, so the descriptor
// stays loaded.
void xEMDesc::checkPositions() const {
    RWCString label;
    std::int32_t position = 0;
    if (format_->FindPositionOutOfRange(label, position)) {
        kst::ReportError("xEMDesc::Read()  Data format position %d of \"%s\" lies outside the %d "
                          "items of a data record.",
                          static_cast<int>(position), label.data(),
                          static_cast<int>(format_->GetItemsPerRecord()));
    }
}

// ------------------------------------------------------------------- writing

bool xEMDesc::Write() {
    std::ostream* os = GetStream();
    if (!os) {
        kst::ReportError("%s", kWriteError);
        return false;
    }
    return WriteTo(*os);
}

bool xEMDesc::WriteTo(std::ostream& os) {
    dsc::StreamFormat fmt(os);
    const char* eol = dsc::kEol;

    // The blocks written are those the reader will count: components
    // 101..109 of the table that can be described. The position tables get
    // exactly as many rows as the reader will expect from those blocks.
    xTRClasf table = format_->GetComponents();
    table.Entry(xTRClasf::kFirst) = 0;
    std::int32_t columns = 1;
    for (std::int32_t c = xTRClasf::kFirst + 1; c <= xTRClasf::kLast; ++c) {
        if (!table.IsSet(c)) continue;
        // In common mode the current waveform stands for each component. Otherwise the largest
        // count decides: 15 and 20 channels give 20 rows. A component without an item is struck
        // from the table, as no block could be written for it.
        if (IsCommon()) {
            columns = std::max(columns, curWave_->GetNumberOfChannels());
        } else if (const xEMDescItem* item = FindItem(c)) {
            columns = std::max(columns, item->GetWaveDesc().GetNumberOfChannels());
        } else {
            table.Entry(c) = 0;
        }
    }
    // A copy is resized, so writing leaves the document's own position tables as they were.
    xEMFDesc format(*format_);
    format.ResizePositions(columns);

    os << kVersionCaption << eol << kWrittenVersion << eol;
    os << *header_;
    os << dsc::kRule << eol;
    table.WriteTo(os);
    os << dsc::kRule << eol;
    std::int32_t c = 0;
    table.UpdateCount();
    while (table.NextComponent(c)) {
        // In common mode the same waveform and geometry go into each block, and only the axes
        // change to fit the component. Otherwise the component's own records are selected.
        if (IsCommon())
            curGeom_->SetComponentAxes(c);
        else
            SelectComponent(c);
        os << kBoxLine << eol;
        os << "                         + " << xTRClasf::ComponentName(c) << " +" << eol;
        os << kBoxLine << eol;
        os << *curWave_ << *curGeom_;
    }
    os << format;
    // Flushed before the test, so that an error while the buffer is emptied is caught too.
    os.flush();
    if (!os) {
        kst::ReportError("%s", kWriteError);
        return false;
    }
    return true;
}

// ------------------------------------------------------------------- reading

bool xEMDesc::Read() {
    std::istream* is = GetInStream();
    if (!is) {
        kst::ReportError("%s", kReadError);
        return false;
    }
    return ReadFrom(*is);
}

bool xEMDesc::ReadFrom(std::istream& is) {
    dsc::StreamFormat fmt(is);
    readError_ = RWCString();
    ClearItems();
    useTemporaries();
    current_ = 100;

    // Skips the caption line; the second ReadLine takes the rest of the version line, so that the
    // next read starts at the header.
    dsc::ReadLine(is);
    std::int32_t version = 0;
    is >> version;
    dsc::ReadLine(is);
    bool ok = static_cast<bool>(is);
    if (ok) {
        tempGeom_->SetVersion(version);
        switch (version) {
        case 5: ok = readVersion5(is, 5); break;
        case 6:
            kst::ReportNote("Currently unsupported version of EM descriptor (version %d)",
                             static_cast<int>(version));
            break;
        case 7: ok = readVersion7(is); break;
        case 8:
        case 9: ok = readVersion89(is, version); break;
        default:
            kst::ReportNote("Unknown version of EM descriptor (version %d). Conversion to version "
                             "8 is not guaranteed.",
                             static_cast<int>(version));
            ok = readVersion5(is, version);
            break;
        }
    }
    // On failure the half-read data is discarded. Header and format are assigned in place, so the
    // header pointer given to the waveforms stays valid, and makeDefault brings back one item for
    // 109.
    if (!ok || !is) {
        kst::ReportError("%s", readError_.isNull() ? kReadError : readError_.data());
        *header_ = xEMSysHeader();
        *format_ = xEMFDesc(1);
        makeDefault();
        return false;
    }
    checkPositions();
    return true;
}

// This layout has a single waveform and geometry for the whole system. They are read into the
// temporaries and then copied into one item per component found in the format.
bool xEMDesc::readVersion5(std::istream& is, std::int32_t version) {
    tempWave_->SetVersion(version);
    format_->SetVersion(version);
    is >> *header_;
    SetSystemKind(header_->GetSystemName());
    is >> *tempWave_;
    tempGeom_->SetVersion(version);
    is >> *tempGeom_;
    format_->ResizePositions(tempWave_->GetNumberOfChannels());
    format_->SetInPhaseQuadrature(header_->IsFrequencyDomain());
    is >> *format_;
    if (!is) return false;
    format_->UpdateComponents();
    const std::int32_t channels = tempWave_->GetNumberOfChannels();
    xTRClasf table = format_->GetComponents();
    std::int32_t c = 0;
    table.UpdateCount();
    while (table.NextComponent(c)) {
        format_->SetChannelCount(channels, c);
        xEMGDesc geometry(*tempGeom_);
        // The sensors may list several orientations; each copy keeps just the pair belonging to c,
        // so TzRz retains Tz and Rz.
        geometry.GetTransmitter().KeepOnlyComponent(xTRClasf::TxOrientation(c));
        geometry.GetReceiver().KeepOnlyComponent(xTRClasf::RxOrientation(c));
        StoreItem(new xEMDescItem(*tempWave_, geometry, c));
    }
    selectFirstOf(format_->GetComponents());
    return true;
}

// The file holds a number of parts, each with header, waveform, geometry and format. The first
// header and format become the document's; later formats are merged with AddPositions, and later
// headers are read just to get past them. A repeated component replaces the earlier item.
bool xEMDesc::readVersion7(std::istream& is) {
    dsc::ReadLine(is);
    std::int32_t parts = 0;
    if (!dsc::ReadCount(is, parts)) return false;
    dsc::ReadLine(is);
    for (std::int32_t i = 0; i < parts && is; ++i) {
        xEMSysHeader header;
        is >> header;
        if (i == 0) {
            *header_ = header;
            SetSystemKind(header_->GetSystemName());
        }
        xEMWaveDesc wave;
        // Points at the document's header, not the local one, which ends with this pass of the
        // loop.
        wave.SetHeader(header_.get());
        wave.SetVersion(7);
        is >> wave;
        xEMGDesc geometry;
        geometry.SetVersion(7);
        is >> geometry;
        xEMFDesc format(wave.GetNumberOfChannels());
        format.SetVersion(7);
        format.SetInPhaseQuadrature(header_->IsFrequencyDomain());
        is >> format;
        if (!is) {
            readError_ = kFormatError;
            return false;
        }
        format.UpdateComponents();
        if (i == 0)
            *format_ = format;
        else
            format_->AddPositions(format);
        const std::int32_t channels = wave.GetNumberOfChannels();
        xTRClasf table = format.GetComponents();
        std::int32_t c = 0;
        table.UpdateCount();
        while (table.NextComponent(c)) {
            format_->SetChannelCount(channels, c);
            xEMGDesc reduced(geometry);
            reduced.GetTransmitter().KeepOnlyComponent(xTRClasf::TxOrientation(c));
            reduced.GetReceiver().KeepOnlyComponent(xTRClasf::RxOrientation(c));
            StoreItem(new xEMDescItem(wave, reduced, c));
        }
    }
    if (!is) return false;
    selectFirstOf(format_->GetComponents());
    return true;
}

// The component table comes before the blocks and tells how many there are: with entries set for
// 101 and 109, the loop expects two blocks.
bool xEMDesc::readVersion89(std::istream& is, std::int32_t version) {
    is >> *header_;
    SetSystemKind(header_->GetSystemName());
    dsc::ReadLine(is);
    xTRClasf table;
    table.ReadFrom(is);
    dsc::ReadLine(is);
    std::int32_t blocks = 0;
    for (std::int32_t c = xTRClasf::kFirst + 1; c <= xTRClasf::kLast; ++c)
        if (table.IsSet(c)) ++blocks;

    for (std::int32_t b = 0; b < blocks && is; ++b) {
        dsc::ReadLine(is);
        RWCString nameLine = dsc::ReadLine(is);
        dsc::ReadLine(is);
        if (!is) break;
        RWCString name = xTRClasf::ComponentNameIn(nameLine);
        if (name.isNull()) {
            readError_ = RWCString("xEMDesc::Read()  Unknown component in the line \"") +
                         nameLine + "\".";
            return false;
        }
        std::int32_t id = xTRClasf::ComponentId(name);
        xEMWaveDesc wave;
        wave.SetHeader(header_.get());
        wave.SetVersion(9);
        is >> wave;
        xEMGDesc geometry;
        geometry.SetVersion(version);
        is >> geometry;
        // With a count of 2 and three blocks, one of them undefined, b steps back once and both
        // real blocks are still read.
        if (id == xTRClasf::kFirst) {
            // A block of the undefined component, which earlier writers
            // added without counting it in the table: read past it.
            --b;
            continue;
        }
        // The channel count read in the block replaces the one in the file's table. Of two blocks
        // with the same name, StoreItem keeps the last.
        table.Entry(id) = wave.GetNumberOfChannels();
        StoreItem(new xEMDescItem(wave, geometry, id));
    }
    if (!is) return false;
    // A component of the table that no block describes is not described.
    for (std::int32_t c = xTRClasf::kFirst + 1; c <= xTRClasf::kLast; ++c)
        if (table.IsSet(c) && !FindItem(c)) table.Entry(c) = 0;

    format_->SetVersion(9);
    // No item is stored under 100, so this is the largest count of the blocks read: 15 and 20
    // channels give 20 rows. It must be set before the format is read, to match what WriteTo
    // wrote.
    format_->ResizePositions(MaxChannelsExcept(xTRClasf::kFirst));
    format_->ClearPositions(xTRClasf::kFirst);
    format_->SetInPhaseQuadrature(header_->IsFrequencyDomain());
    format_->SetComponents(table);
    is >> *format_;
    if (!is) return false;
    selectFirstOf(table);
    return true;
}
