/*
 * Keeps the parameters of each process as one fixed-size record in the project's parameter file
 * and moves them between that file and the container. LoadParameters and SaveParameters take the
 * same path: open the file, take its lock and reopen it, read the header, then walk the records.
 * The fields pass through recordBytes_ while recordIO_ is set, so ReadRecord and WriteRecord work
 * in memory. The file names, the folders and the first record's offset are shared by the whole
 * program through names(). A project lock held for a run replaces the lock of the single load or
 * save.
 */
#include "shell/xPrsCont.h"

#include "core/FileHelpers.h"

#include "rw/filepath.h"
#include "rw/rwfile.h"
#include "rw/rwtime.h"
#include "shell/xLatestFile.h"
#include "core/PathHelpers.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"
#include "win32/win32.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

struct ParNames {
    RWCString parName;
    DIRECTORY parDir;
    RWCString descriptorName;
    DIRECTORY descriptorDir;
    std::int32_t firstRecord = -1;
};

// A static inside the function is built at the first call, so other static objects may use the
// names while they are being initialized.
ParNames& names() {
    static ParNames n;
    return n;
}

constexpr std::int32_t kOldPathLength = 256;
constexpr std::int32_t kPathLength = 1025;
constexpr std::size_t kMaxText = 99;
// 5000 - 8 = 4992 bytes are left for the data, which begin with their own copy of the flags.
constexpr std::int32_t kRecordData = kParRecordSize - kParRecordHead;

// Appends text cut or padded with blanks to n bytes.
void putPadded(std::vector<char>& out, const RWCString& text, std::size_t n) {
    std::size_t k = std::min(text.length(), n);
    out.insert(out.end(), text.data(), text.data() + k);
    out.insert(out.end(), n - k, ' ');
}

// The text of a field: up to its first zero byte or its end.
RWCString fieldText(const char* p, std::size_t n) { return RWCString(p, strnlen(p, n)); }

// The copy works at offsets that are not aligned for an int32. The caller makes sure that four
// bytes exist at the offset.
std::int32_t getInt(const std::vector<char>& b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

void putInt(std::vector<char>& b, std::size_t at, std::int32_t v) { std::memcpy(&b[at], &v, 4); }

// Layouts by version: the current one from 3.12, the old one from 3.0.
enum class Layout { Current, Old, Unknown };
Layout layoutOf(float v) {
    if (!std::isfinite(v) || v < 3.0f || v > kParVersion) return Layout::Unknown;
    return v >= 3.12f ? Layout::Current : Layout::Old;
}

} // namespace

// --- process-wide names ----------------------------------------------------------

RWCString GetParFileName() { return names().parName; }
void SetParFileName(const RWCString& name) { names().parName = name; }
const DIRECTORY& GetParDirectory() { return names().parDir; }
void SetParDirectory(const DIRECTORY& dir) { names().parDir = dir; }
RWCString GetDescriptorFileName() { return names().descriptorName; }
void SetDescriptorFileName(const RWCString& name) { names().descriptorName = name; }
const DIRECTORY& GetDescriptorDirectory() { return names().descriptorDir; }
void SetDescriptorDirectory(const DIRECTORY& dir) { names().descriptorDir = dir; }
std::int32_t GetFirstRecordOffset() { return names().firstRecord; }

// --- the header --------------------------------------------------------------------

RWCString MakeDescriptorPath(const DIRECTORY& dir, const RWCString& name) {
    char text[986];
    RWCString folder;
    // When the folder cannot be converted, the folder text starts out empty and the path is built
    // from that.
    if (xvt_fsys_convert_dir_to_str(&dir, text, sizeof text)) folder = text;
    AddTrailingBackslash(folder);
    return folder + name;
}

// The fields lie at the fixed offsets 0, 4, 104 and 304, and 4 + 100 + 200 + 1025 gives the 1329
// bytes. ReadParFileHeader relies on the same offsets, so a changed width must be changed there
// too.
std::vector<char> MakeParHeader(const RWCString& parName, const RWCString& descriptorPath) {
    std::vector<char> h;
    h.reserve(kParHeaderSize);
    float v = kParVersion;
    const char* pv = reinterpret_cast<const char*>(&v);
    h.insert(h.end(), pv, pv + 4);
    xLatestFile* latest = GetLatestFile();
    putPadded(h, latest ? latest->GetSuffix() : RWCString(), 100);
    putPadded(h, "Project: " + toUpper(parName) + "      Date: " + RWTime().asString(), 200);
    putPadded(h, descriptorPath, kPathLength);
    return h;
}

bool WriteParHeader(RWFile& f) {
    ParNames& n = names();
    std::vector<char> h = MakeParHeader(n.parName, MakeDescriptorPath(n.descriptorDir, n.descriptorName));
    if (!f.SeekTo(0) || !f.Write(h.data(), h.size()) || !f.Flush()) return false;
    // Set only after the flush succeeded, so a failed write leaves the known offset as it was.
    n.firstRecord = kParHeaderSize;
    return true;
}

// Must run only once on a file, since each run moves the records and adds 769 again. The version
// stays old, so the mark at offset 4 is what tells an upgraded file from one still to be moved.
// Bytes shorter than the old header are left alone.
void UpgradeParBytes(std::vector<char>& bytes) {
    if (bytes.size() < static_cast<std::size_t>(kParOldHeaderSize)) return;
    bytes[4] = '1';
    // The records are copied out first, because the resize below cuts or extends the bytes in the
    // region where they lie.
    std::vector<char> block(bytes.begin() + kParOldHeaderSize, bytes.end());
    const std::size_t delta = kParHeaderSize - kParOldHeaderSize;
    // An end offset is the second int32 of a record. The first record, once at 560 with the end
    // 5560, now starts at 1329 and ends at 5560 + 769 = 6329. The bounds keep a cut-off last
    // record from being read past its end.
    for (std::size_t at = 0; at + 4 < block.size() && at + 8 <= block.size(); at += kParRecordSize)
        putInt(block, at + 4, getInt(block, at + 4) + static_cast<std::int32_t>(delta));
    // The old bytes up to 1329 stay; the records follow from 1329.
    bytes.resize(kParHeaderSize);
    bytes.insert(bytes.end(), block.begin(), block.end());
}

bool ReadParFileHeader(const RWCString& path, xParHeader& header, RWCString* error) {
    // Clears what the caller's header held before, so no field of an earlier file survives a
    // failure.
    header = xParHeader();
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    const std::string file = kst::ResolvePath(path.str());
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("it cannot be opened");
    // Filled with zeros, since an old file may hold fewer than 1329 bytes. The number of bytes
    // really read decides below whether the layout's header is complete.
    std::vector<char> head(kParHeaderSize, 0);
    in.read(head.data(), kParHeaderSize);
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got < 4) return fail("it is too short");
    std::memcpy(&header.version, head.data(), 4);
    switch (layoutOf(header.version)) {
    case Layout::Unknown: return fail("its version is unknown");
    case Layout::Current:
        if (got < static_cast<std::size_t>(kParHeaderSize)) return fail("its header is cut short");
        header.suffix = fieldText(&head[4], kMaxText);
        header.descriptorPath = strip(fieldText(&head[304], kPathLength), RWCString::trailing);
        return true;
    case Layout::Old: break;
    }
    if (got < static_cast<std::size_t>(kParOldHeaderSize)) return fail("its header is cut short");
    header.oldLayout = true;
    header.descriptorPath = strip(fieldText(&head[304], kOldPathLength), RWCString::trailing);
    // A marked file has its records at 1329 already and must not be moved a second time.
    header.upgraded = head[4] == '1';
    if (header.upgraded) return true;
    // Reading 1329 bytes from a shorter old file sets the fail state, and seekg would then do
    // nothing.
    in.clear();
    in.seekg(0);
    std::vector<char> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("it cannot be read");
    in.close();
    UpgradeParBytes(all);
    if (!WriteFileReplacing(file, all.data(), all.size())) return fail("it cannot be upgraded");
    header.upgraded = true;
    return true;
}

// --- the container -----------------------------------------------------------------

// A container is not an application document.
xPrsCont::xPrsCont(std::int32_t flags) : xDoc(nullptr) {
    // The flags are the document's id and are set before the display hears of the container. At
    // that time only the base class part exists, so a virtual call such as GetParameterRows
    // reaches the base version, which gives no rows.
    SetFlags(flags);
    // The first container of a run opens the Parameters Display with its
    // header block.
    if (Display* display = GetDisplay()) display->ContainerCreated(*this);
}

namespace {
// Null until a display is installed, so callers test it. The container code never deletes it.
xPrsCont::Display* gDisplay = nullptr;
} // namespace

void xPrsCont::SetDisplay(Display* display) { gDisplay = display; }
xPrsCont::Display* xPrsCont::GetDisplay() { return gDisplay; }

std::vector<xParameterRow> xPrsCont::CommonRows() const {
    std::vector<xParameterRow> rows{{GetTitle(), RWCString(), true}};
    if (const xPrsParams* r = GetRecord()) {
        rows.push_back({"Input:", r->inputEntry});
        rows.push_back({"Output:", r->outputName});
    }
    return rows;
}

xPrsCont::~xPrsCont() = default;

// Only the common part is reset: the assignment goes through the base class, so the fields of a
// subclass's record keep their values.
void xPrsCont::SetDefaultSelection(xPrsParams* record) {
    if (!record) return;
    *record = xPrsParams();
    valueInUse_ = record->plotsPerScreen;
}

// Bit 31 is the sign bit, so the result is negative when an input is set. OutputFlag uses bit 30,
// and the two can be combined in one word.
std::int32_t xPrsCont::InputFlag(const xPrsParams* record) const {
    return record && !record->inputEntry.isNull() ? static_cast<std::int32_t>(0x80000000u) : 0;
}

std::int32_t xPrsCont::OutputFlag(const xPrsParams* record) const {
    return record && !record->outputName.isNull() ? 0x40000000 : 0;
}

// Counts the fixed fields that WriteRecord writes, without the three texts. The 34 bytes include
// the flags, the scale choice and the vertical scale; version 3 adds the drawing order (4) and the
// reverse switch (2), which makes 40.
std::int32_t xPrsCont::GetRecordSize() { return GetCommonVersion(GetFlags()) >= 0x3000000 ? 40 : 34; }

// A read that asks for more than is left copies nothing, so the target keeps its value. It also
// moves to the end, so later reads fail instead of taking the remaining bytes for another field.
bool xPrsCont::ReadRaw(void* buffer, std::size_t n) {
    if (recordIO_) {
        // Compared with the bytes left and not as a sum, so a huge n cannot overflow. It holds
        // because recordPos_ never passes the size.
        if (n > recordBytes_.size() - recordPos_) {
            recordPos_ = recordBytes_.size();
            return false;
        }
        if (n) std::memcpy(buffer, recordBytes_.data() + recordPos_, n);
        recordPos_ += n;
        return true;
    }
    ClearState();
    std::istream* in = ReadBytes(buffer, n);
    return in && !in->fail();
}

// In memory the bytes simply grow. SaveParameters compares their number with the room in a record
// before it writes to the file.
bool xPrsCont::WriteRaw(const void* buffer, std::size_t n) {
    if (recordIO_) {
        const char* p = static_cast<const char*>(buffer);
        recordBytes_.insert(recordBytes_.end(), p, p + n);
        return true;
    }
    ClearState();
    std::ostream* out = WriteBytes(buffer, n);
    return out && !out->fail();
}

// A text of 120 characters is stored as the length 99 and its first 99 bytes. The bytes are
// written even when writing the length failed, but the result is then false.
bool xPrsCont::WriteText(const RWCString& text) {
    std::int32_t n = static_cast<std::int32_t>(std::min(text.length(), kMaxText));
    bool ok = WriteRaw(&n, 4);
    return WriteRaw(text.data(), static_cast<std::size_t>(n)) && ok;
}

bool xPrsCont::ReadText(RWCString& text) {
    std::int32_t n = 0;
    text = "";
    if (!ReadRaw(&n, 4)) return false;
    // A length beyond the record marks damage; a longer text than the
    // writer leaves keeps its first 99 bytes.
    if (n < 0 || n > kRecordData) return false;
    // All n bytes are read even though at most 99 are kept. A stored length of 150 moves on by 154
    // bytes in all, so the next field starts where it should.
    std::vector<char> buf(static_cast<std::size_t>(n));
    if (!ReadRaw(buf.data(), buf.size())) return false;
    text = RWCString(buf.data(), std::min(buf.size(), kMaxText));
    return true;
}

// The order and widths of the fields are the file format and must match ReadRecord.
void xPrsCont::WriteRecord() {
    xPrsParams* r = record_.get();
    if (!r) return;
    // Replaces only the version of the common part, bits 24 to 30: 0x0102000A becomes 0x0302000A.
    // The process id and the subclass's data version stay.
    std::int32_t flags = (GetFlags() & ~0x7F000000) | 0x3000000;
    SetFlags(flags);
    WriteRaw(&flags, 4);
    WriteRaw(&r->showDisplay, 2);
    WriteRaw(&r->horizontalScale, 4);
    WriteRaw(&r->flag1, 2);
    WriteRaw(&r->horizontalAnnotation, 4);
    WriteRaw(&r->plotsPerScreen, 4);
    WriteRaw(&r->flag2, 2);
    WriteRaw(&r->verticalAnnotation, 4);
    WriteText(r->inputEntry);
    WriteText(r->outputName);
    WriteText(r->xAxisColumn);
    WriteRaw(&r->scaleChoice, 4);
    WriteRaw(&r->verticalScale, 4);
    WriteRaw(&r->lineDrawingOrder, 4);
    WriteRaw(&r->reverseDrawing, 2);
}

// The results of the reads are not checked. In a record that ends early, number fields keep the
// values they had and text fields become empty.
void xPrsCont::ReadRecord() {
    xPrsParams* r = record_.get();
    if (!r) return;
    std::int32_t flags = 0;
    ReadRaw(&flags, 4);
    recordFlags_ = flags;
    ReadRaw(&r->showDisplay, 2);
    ReadRaw(&r->horizontalScale, 4);
    ReadRaw(&r->flag1, 2);
    ReadRaw(&r->horizontalAnnotation, 4);
    ReadRaw(&r->plotsPerScreen, 4);
    ReadRaw(&r->flag2, 2);
    ReadRaw(&r->verticalAnnotation, 4);
    RWCString text;
    ReadText(text);
    // Assigns only the string part of the collectable string.
    static_cast<RWCString&>(r->inputEntry) = text;
    ReadText(text);
    r->outputName = text;
    ReadText(r->xAxisColumn);
    // The flags stored with the data decide which fields follow, not the container's own. Version
    // 1 has the two scale fields, version 3 also the two drawing fields; other versions have
    // neither and keep the values already in the record.
    const std::int32_t common = GetCommonVersion(flags) >> 24;
    if (common == 1 || common == 3) {
        ReadRaw(&r->scaleChoice, 4);
        ReadRaw(&r->verticalScale, 4);
    }
    if (common == 3) {
        ReadRaw(&r->lineDrawingOrder, 4);
        ReadRaw(&r->reverseDrawing, 2);
    }
    // With scale choice 1 the vertical scale is in use, otherwise the plots per screen.
    valueInUse_ = r->scaleChoice == 1 ? r->verticalScale : r->plotsPerScreen;
}

// --- the file ------------------------------------------------------------------------

bool xPrsCont::OpenParFile(const RWCString& name, const DIRECTORY* folder) {
    ParNames& n = names();
    // The folder given comes first, then the folder remembered, then the current one. The one that
    // works is remembered and stays the working directory; LoadParameters and SaveParameters put
    // the former one back.
    if (folder && xvt_fsys_set_dir(folder)) {
        n.parDir = *folder;
    } else if (!xvt_fsys_set_dir(&n.parDir)) {
        DIRECTORY cur;
        if (!xvt_fsys_get_dir(&cur)) {
            xvt_dm_post_error("xPrsCont:Problems in opening PAR file");
            return false;
        }
        n.parDir = cur;
    }
    xvt_fsys_set_dir(&n.parDir);
    SetFile(name, &n.parDir, "PAR");
    if (FileExists()) {
        bool ok = Open(name, &n.parDir, "PAR");
        if (ok) n.parName = name;
        return ok;
    }
    // Something that is not a file under the name is refused with its
    // reason, and no other file is offered or made in its place.
    if (FileSpecStat(GetFileSpecPtr(), kStatIsFile) == 0) return OpenForInput();
    // The user may pick the file; otherwise it is created under the name.
    if (!OpenDialog("Select Parameter File", &n.parDir)) {
        // Sets the wanted name and folder again after the dialog gave no file, so that the new
        // file is made there.
        SetFile(name, &n.parDir, "PAR");
        if (!OpenForOutput()) return false;
    }
    // The user may have picked a file in another folder, so the remembered folder and name follow
    // the file really opened.
    if (const FILE_SPEC* fs = GetFileSpecPtr()) n.parDir = fs->dir;
    n.parName = GetFileName();
    return true;
}

bool xPrsCont::ReadParHeader() {
    parVersionRead_ = 0;
    if (!IsOpen()) return false;
    // The header is read by path with the stream closed, because an upgrade replaces the file.
    // Opening it again afterwards attaches the stream to the new file. This happens after a
    // refusal too.
    Close();
    xParHeader h;
    RWCString why;
    bool ok = ReadParFileHeader(GetFullPath(), h, &why);
    OpenForInput();
    if (!ok) {
        xvt_dm_post_error("xPrsCont: The parameter file %s cannot be used (%s); it has been left unchanged.",
                          GetFullPath().data(), why.data());
        return false;
    }
    ParNames& n = names();
    parVersionRead_ = h.version;
    descriptorPathLength_ = h.oldLayout ? kOldPathLength : kPathLength;
    // An old header gives no suffix, so the one in use stays.
    if (!h.oldLayout) {
        if (xLatestFile* latest = GetLatestFile()) latest->SetSuffix(h.suffix);
    }
    n.descriptorName = ::GetFileName(h.descriptorPath);
    DirectoryOfPath(&n.descriptorDir, h.descriptorPath);
    // Holds for both layouts, since an old file has been upgraded by now.
    n.firstRecord = kParHeaderSize;
    return IsGood();
}

bool xPrsCont::WriteParHeader() {
    if (!IsOpen()) return false;
    ParNames& n = names();
    std::vector<char> h = MakeParHeader(n.parName, MakeDescriptorPath(n.descriptorDir, n.descriptorName));
    Rewind();
    WriteBytes(h.data(), h.size());
    Flush();
    n.firstRecord = kParHeaderSize;
    return IsGood();
}

// Leaves the file closed; a caller that wants to go on must open it again.
bool xPrsCont::writeNewFile(const std::vector<char>& bytes) {
    Close();
    return WriteFileReplacing(kst::ResolvePath(GetFullPath().str()), bytes.data(), bytes.size());
}

// Follows the end offsets from record to record. When found, dataStart is the record's start + 8;
// when not found, it is the end of the file, where a new record goes. For a damaged table it is
// not set.
xPrsCont::Search xPrsCont::findRecord(std::int32_t& dataStart) {
    const long size = GetFileSize();   // also reopens the file at position 0
    long pos = names().firstRecord < 0 ? kParHeaderSize : names().firstRecord;
    const std::int32_t id = GetProcessId(GetFlags());
    ClearState();
    while (pos < size) {
        std::int32_t head[2] = {0, 0};
        if (pos + kParRecordHead > size) return Search::Damaged;
        SeekG(pos);
        if (!ReadRaw(head, sizeof head)) return Search::Damaged;
        // Each record must end exactly 5000 bytes after its start and within the file: 1329 leads
        // to 6329, then 11329. This also makes the position grow in each round, so the loop ends.
        if (head[1] != pos + kParRecordSize || head[1] > size) return Search::Damaged;
        if (GetProcessId(head[0]) == id) {
            dataStart = static_cast<std::int32_t>(pos + kParRecordHead);
            return Search::Found;
        }
        pos = head[1];
    }
    // True only when the file ends before the first record's offset, for no step of the loop goes
    // past the size.
    if (pos != size) return Search::Damaged;
    dataStart = static_cast<std::int32_t>(pos);
    return Search::NotFound;
}

// Without a matching record the position is the end of the file, or 0 when the table is damaged,
// so the result must be checked before reading.
bool xPrsCont::FindRecord() {
    std::int32_t at = 0;
    Search s = findRecord(at);
    ClearState();
    SeekG(at);
    SeekP(at);
    return s == Search::Found;
}

namespace {
int& lockWait() {
    static int ms = 5000;
    return ms;
}
} // namespace

void xPrsCont::SetLockWait(int milliseconds) { lockWait() = milliseconds; }

namespace {
// The parameter files this program holds the project's lock of.
std::vector<std::string>& heldRunLocks() {
    static std::vector<std::string> held;
    return held;
}

// Compares device and inode, so two spellings of a path or a link to the file count as the same.
// False when either cannot be looked up.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Both paths are looked up at each call, so a held file that has since been replaced under its
// path still matches.
bool runLockHeldHere(const std::string& path) {
    for (const std::string& held : heldRunLocks())
        if (sameFile(held, path)) return true;
    return false;
}

// name.kst-XXXXXX (six letters or digits), or that with "-journal".
bool isLeftoverTemporary(const std::string& name) {
    std::string n = name;
    const std::string journal = "-journal";
    if (n.size() > journal.size() && n.compare(n.size() - journal.size(), journal.size(), journal) == 0)
        n.erase(n.size() - journal.size());
    const std::size_t at = n.rfind(".kst-");
    // ".kst-" and six characters make 11: in "proj.par.kst-Ab3xYz" the mark is at 8 of 19. A name
    // that starts with the mark is not taken.
    if (at == std::string::npos || at == 0 || n.size() - at != 11) return false;
    for (std::size_t i = at + 5; i < n.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(n[i]))) return false;
    return true;
}
} // namespace

// Defined here because the header only declares FileLock, and unique_ptr needs the full type to
// delete it.
xProjectLock::xProjectLock() = default;
xProjectLock::~xProjectLock() { Release(); }

// Can be false after Take answered true, since Take also succeeds where there is nothing to lock
// or the program holds the lock already.
bool xProjectLock::IsHeld() const { return lock_ && lock_->IsLocked(); }

bool xProjectLock::Take(const char* step) { return take(step, lockWait()); }
bool xProjectLock::TryTake() { return take(nullptr, 0); }

bool xProjectLock::take(const char* step, int waitMs) {
    // A lock held from before is given up first, so one object holds at most one.
    Release();
    const DIRECTORY& dir = GetParDirectory();
    const RWCString name = GetParFileName();
    if (name.isNull() || name.length() == 0) return true;
    const std::string path = kst::ResolvePath(MakePath(&dir, name).str());
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // This object then owns nothing, and the protection ends when the object that holds the lock
    // releases it.
    if (runLockHeldHere(path)) return true;   // a run of this program holds it already
    auto lock = std::make_unique<kst::win32::FileLock>();
    if (!lock->Lock(path, waitMs)) {
        if (!step) return false;
        if (errno == EWOULDBLOCK)
            xvt_dm_post_error("%s: The parameter file %s is in use by another program's run; nothing has been "
                              "written.",
                              step, path.c_str());
        else
            xvt_dm_post_error("%s: %s: %s", step, path.c_str(), std::strerror(errno));
        return false;
    }
    lock_ = std::move(lock);
    path_ = path;
    heldRunLocks().push_back(path);
    // "/data/proj.par" gives "/data/"; a path without a slash means the current folder.
    const std::size_t slash = path.find_last_of('/');
    RemoveLeftoverTemporaries(slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1));
    return true;
}

// Takes one entry off the list, found by the exact path stored when the lock was taken. Without a
// lock it does nothing, so the destructor may follow an earlier call.
void xProjectLock::Release() {
    if (!lock_) return;
    auto& held = heldRunLocks();
    for (auto it = held.begin(); it != held.end(); ++it)
        if (*it == path_) {
            held.erase(it);
            break;
        }
    lock_.reset();
    path_.clear();
}

void RemoveLeftoverTemporaries(const std::string& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        // A separate error code, so that a file that cannot be examined or removed does not end
        // the loop over the folder.
        std::error_code kind;
        if (it->is_regular_file(kind) && isLeftoverTemporary(it->path().filename().string()))
            std::filesystem::remove(it->path(), kind);
    }
}

bool xPrsCont::lockFile(kst::win32::FileLock& lock) {
    // The file is opened again under the lock: another program may have
    // replaced it (a new header, an upgrade) before the lock was had.
    Close();
    const std::string path = kst::ResolvePath(GetFullPath().str());
    // A run of this program holds the project's lock on it already.
    if (runLockHeldHere(path)) return OpenForInput();
    if (!lock.Lock(path, lockWait())) {
        if (errno == EWOULDBLOCK)
            xvt_dm_post_error("xPrsCont: The parameter file %s is in use by another program; nothing has been "
                              "written to it.",
                              GetFullPath().data());
        else
            xvt_dm_post_error("%s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return OpenForInput();
}

bool xPrsCont::LoadParameters(const RWCString& name, const DIRECTORY* folder) {
    DIRECTORY saved;
    const bool haveSaved = xvt_fsys_get_dir(&saved);
    bool result = false;
    kst::win32::FileLock lock;
    if (OpenParFile(name, folder) && lockFile(lock)) {
        // A new file gets only its header, so there is no record to read and the result stays
        // false.
        if (GetFileSize() == 0) {
            ParNames& n = names();
            if (writeNewFile(MakeParHeader(n.parName, MakeDescriptorPath(n.descriptorDir, n.descriptorName))))
                n.firstRecord = kParHeaderSize;
            else
                xvt_dm_post_error("xPrsCont: Cannot write the parameter file %s.", GetFullPath().data());
        } else if (ReadParHeader()) {
            std::int32_t at = 0;
            Search s = findRecord(at);
            if (s == Search::Damaged) {
                xvt_dm_post_error("xPrsCont: The records of the parameter file %s are damaged; it has been left "
                                  "unchanged.",
                                  GetFullPath().data());
            } else if (s == Search::Found) {
                // The whole data area is read at once, and ReadRecord then takes its fields from
                // memory. A subclass's reader therefore cannot run on into the next record.
                recordBytes_.assign(kRecordData, 0);
                ClearState();
                SeekG(at);
                std::istream* in = ReadBytes(recordBytes_.data(), recordBytes_.size());
                if (in && !in->fail()) {
                    recordIO_ = true;
                    recordPos_ = 0;
                    ReadRecord();
                    recordIO_ = false;
                    result = true;
                }
                recordBytes_.clear();
            }
        }
        Close();
    }
    if (haveSaved) xvt_fsys_set_dir(&saved);
    if (Display* display = GetDisplay()) display->Show(*this);
    return result;
}

bool xPrsCont::SaveParameters() {
    DIRECTORY saved;
    const bool haveSaved = xvt_fsys_get_dir(&saved);
    // Used on each way out, so the file is closed and the working directory put back after
    // failures as well.
    auto finish = [&](bool r) {
        Close();
        if (haveSaved) xvt_fsys_set_dir(&saved);
        return r;
    };
    kst::win32::FileLock lock;
    if (!OpenParFile(names().parName, &names().parDir) || !lockFile(lock)) return finish(false);
    // An empty file is refused here; only loading gives it a header.
    if (GetFileSize() == 0 || !ReadParHeader()) return finish(false);
    // An old file was upgraded into a new one: the lock moves to it.
    if (!lock.IsOn(kst::ResolvePath(GetFullPath().str())) && (!lockFile(lock) || !ReadParHeader()))
        return finish(false);

    std::int32_t at = 0;
    Search s = findRecord(at);
    if (s == Search::Damaged) {
        xvt_dm_post_error("xPrsCont: The records of the parameter file %s are damaged; it has been left unchanged.",
                          GetFullPath().data());
        return finish(false);
    }
    // Taken before WriteRecord raises the common version, so a new record's head keeps the earlier
    // flags. The search compares only the process id there, and ReadRecord goes by the flags in
    // the data.
    const std::int32_t headFlags = GetFlags();
    recordBytes_.clear();
    recordIO_ = true;
    WriteRecord();
    recordIO_ = false;
    std::vector<char> data;
    data.swap(recordBytes_);
    // Checked before anything is written, since longer data would run into the next record. The
    // message adds the head: 4993 bytes of data are reported as 5001.
    if (data.size() > static_cast<std::size_t>(kRecordData)) {
        xvt_dm_post_error("xPrsCont: The parameters of process %d take %zu bytes, more than a record of the "
                          "parameter file holds; they have not been saved.",
                          static_cast<int>(GetProcessId(headFlags)), data.size() + kParRecordHead);
        return finish(false);
    }
    std::vector<char> out;
    if (s == Search::NotFound) {
        // A new record is written whole, filled with zeros to 5000 bytes, so the next search finds
        // the file ending at a record's end. The first one goes to 1329 and stores the end 6329.
        out.resize(kParRecordSize, 0);
        putInt(out, 0, headFlags);
        putInt(out, 4, at + kParRecordSize);
        if (!data.empty()) std::memcpy(out.data() + kParRecordHead, data.data(), data.size());
    } else {
        // Only the data are rewritten, as the position is already past the head. When they are
        // shorter than before, the old bytes behind them stay.
        out = std::move(data);
    }
    ClearState();
    SeekP(at);
    std::ostream* os = WriteBytes(out.data(), out.size());
    bool ok = os && !os->fail();
    if (ok) {
        os->flush();
        // Closing counts as part of the write, so an error that shows only then is reported too.
        ok = !os->fail() && Close();
    }
    if (!ok) {
        Close();
        // An appended record that did not reach the disk whole is cut off,
        // so the records before it stay readable.
        if (s == Search::NotFound) ::truncate(kst::ResolvePath(GetFullPath().str()).c_str(), at);
        xvt_dm_post_error("xPrsCont: Cannot write the parameter file %s.", GetFullPath().data());
    }
    return finish(ok);
}
