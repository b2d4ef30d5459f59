/*
 * Moves numbers, blocks and objects between memory and a CFile through one buffer. Between cur_
 * and end_ lies free room while storing and unread bytes while loading; flushBuffer empties the
 * buffer, fill renews it. WriteObject numbers an object, writes its class with WriteClass and lets
 * the object's Serialize write the rest; ReadObject takes the same steps in the same order, so
 * both sides arrive at the same numbers. Stored bytes reach the file when the buffer runs full, or
 * at Flush, Close or destruction. Pointer tables and object lists are reused through spares held
 * per thread.
 */
#include "mfc/archive.h"

#include "mfc/file.h"
#include "rw/ptrnumbers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

static_assert(std::endian::native == std::endian::little, "the stored forms are written as the host holds them");

namespace mfc {

namespace {
constexpr WORD kNullTag = 0xFFFF;
constexpr WORD kObjectTag = 0xFFFE;
constexpr WORD kNewClassTag = 0xFFFD;
// put and get count on a flushed or refilled buffer holding one whole number, which takes up to 8
// bytes.
constexpr std::size_t kMinBuffer = 64;

// The tables and lists the archives of this thread have let go, kept for
// the next ones (a few, none of more than 2^20 entries).
constexpr std::size_t kSpares = 4;
constexpr std::size_t kLargestSpare = std::size_t{1} << 20;
struct Spares {
    std::vector<std::unique_ptr<kst::PointerNumbers>> tables;
    std::vector<std::vector<CObject*>> lists;
};
// One set per thread, so no lock is needed. A table or list goes to the spares of the thread that
// destroys its archive.
Spares& spares() {
    thread_local Spares s;
    return s;
}

// Keeps the thing among the spares, in place of the smallest when they are
// all taken.
template <class T, class SizeOf> void keepSpare(std::vector<T>& spare, T&& thing, SizeOf sizeOf) {
    const std::size_t n = sizeOf(thing);
    // Returning without a move leaves the thing with its owner, which then frees it.
    if (n == 0 || n > kLargestSpare) return;
    if (spare.size() < kSpares) {
        spare.push_back(std::move(thing));
        return;
    }
    auto smallest = std::min_element(spare.begin(), spare.end(),
                                     [&](const T& a, const T& b) { return sizeOf(a) < sizeOf(b); });
    // With rooms of 100, 200, 400 and 800 held, one of 300 takes the place of the 100, and one of
    // 50 is not kept.
    if (sizeOf(*smallest) < n) *smallest = std::move(thing);
}

// The spare of the most room (at least n), taken out of the spares.
template <class T, class SizeOf> bool takeSpare(std::vector<T>& spare, T& into, std::size_t n, SizeOf sizeOf) {
    auto best = spare.end();
    for (auto it = spare.begin(); it != spare.end(); ++it)
        if (sizeOf(*it) >= n && (best == spare.end() || sizeOf(*it) > sizeOf(*best))) best = it;
    if (best == spare.end()) return false;
    into = std::move(*best);
    spare.erase(best);
    return true;
}

std::size_t roomOf(const std::unique_ptr<kst::PointerNumbers>& t) { return t ? t->Room() : 0; }
// Capacity, not size, because the lists are emptied before they are kept.
std::size_t capacityOf(const std::vector<CObject*>& v) { return v.capacity(); }
} // namespace

namespace detail {

PointerNumbers::PointerNumbers(bool pooled) : pooled_(pooled) {
    if (!pooled_ || !takeSpare(spares().tables, numbers_, 1, roomOf))
        numbers_ = std::make_unique<kst::PointerNumbers>();
}

PointerNumbers::~PointerNumbers() {
    if (!pooled_) return;
    // Emptied here, so that the next archive to take the table starts numbering at 0 again.
    numbers_->clear();
    keepSpare(spares().tables, std::move(numbers_), roomOf);
}

long long PointerNumbers::FindOrInsert(const void* p) { return numbers_->FindOrAdd(p); }
long long PointerNumbers::Find(const void* p) const { return numbers_->Find(p); }
std::size_t PointerNumbers::Size() const { return numbers_->Size(); }

} // namespace detail

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : file_(file), loading_((mode & load) != 0) {
    buffer_.resize(std::max<std::size_t>(kMinBuffer, bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 0));
    if (loading_) {
        // The list of objects met keeps the room an earlier archive had.
        takeSpare(spares().lists, loadedObjects_, 1, capacityOf);
        loadedObjects_.clear();
        // Nothing is unread yet, so the first number read calls fill.
        cur_ = end_ = buffer_.data();
        // Bytes in memory are read where they are, without a copy.
        if (auto* mem = dynamic_cast<CMemFile*>(file_)) {
            const std::size_t at = static_cast<std::size_t>(mem->GetPosition());
            const std::vector<BYTE>& bytes = mem->Bytes();
            if (at < bytes.size()) {
                // The cast only fits the type of cur_; loading never writes through it. cur_ now
                // points into the file's own bytes, so they must not move or change while the
                // archive reads them.
                cur_ = const_cast<unsigned char*>(bytes.data()) + at;
                end_ = const_cast<unsigned char*>(bytes.data()) + bytes.size();
                // With the file at its end, GetBytesLeft does not count these bytes twice and fill
                // does not read them again. Of 100 bytes with the position at 20, 80 are unread
                // here and 0 in the file.
                mem->SeekToEnd();
            }
        }
    } else {
        cur_ = buffer_.data();
        end_ = buffer_.data() + buffer_.size();
    }
    if (file_) m_strFileName = file_->GetFilePath();
}

CArchive::~CArchive() {
    // Writes what is buffered unless closed or aborted; never throws.
    if (!closed_ && !loading_) {
        try {
            flushBuffer();
        } catch (CException* e) {
            e->Delete();
        }
    }
    if (loading_) {
        // The list only borrows its pointers, so emptying it deletes no object.
        loadedObjects_.clear();
        keepSpare(spares().lists, std::move(loadedObjects_), capacityOf);
    }
}

// The file itself stays open and remains the caller's. Later calls do nothing once one has
// succeeded.
void CArchive::Close() {
    if (closed_) return;
    if (!loading_) flushBuffer();
    closed_ = true;
}

// Drops what is still buffered when storing; bytes flushed earlier stay in the file.
void CArchive::Abort() { closed_ = true; }

void CArchive::Flush() {
    if (!loading_) flushBuffer();
}

void CArchive::fail(int cause) const { AfxThrowArchiveException(cause, m_strFileName); }

void CArchive::flushBuffer() {
    if (loading_) fail(CArchiveException::readOnly);
    const std::size_t n = static_cast<std::size_t>(cur_ - buffer_.data());
    // Reset before the write, so that if Write throws, the destructor does not send the same bytes
    // a second time.
    cur_ = buffer_.data();
    if (n && file_) file_->Write(buffer_.data(), static_cast<UINT>(n));
}

// Moves the unread bytes to the front of buffer_ and reads on behind them. With a 4096-byte
// buffer, a double of which only 3 bytes are left has those 3 moved to the front, and the file is
// asked for up to 4093 more.
void CArchive::fill(std::size_t n) {
    if (!loading_) fail(CArchiveException::writeOnly);
    std::size_t have = static_cast<std::size_t>(end_ - cur_);
    if (have >= n) return;
    if (buffer_.size() < n) {
        std::vector<unsigned char> bigger(n);
        std::copy(cur_, end_, bigger.begin());
        buffer_.swap(bigger);
    } else {
        std::copy(cur_, end_, buffer_.begin());
    }
    cur_ = buffer_.data();
    end_ = cur_ + have;
    while (have < n) {
        // Read may bring fewer bytes than asked for, so the loop goes on until n are there; 0
        // means the end, as does having no file.
        UINT got = file_ ? file_->Read(end_, static_cast<UINT>(buffer_.size() - have)) : 0;
        if (got == 0) fail(CArchiveException::endOfFile);
        have += got;
        end_ += got;
    }
}

ULONGLONG CArchive::GetBytesLeft() const {
    ULONGLONG inBuffer = loading_ ? static_cast<ULONGLONG>(end_ - cur_) : 0;
    if (!file_) return inBuffer;
    const ULONGLONG length = file_->GetLength(), at = file_->GetPosition();
    // A position beyond the end counts as nothing left; the unsigned difference would otherwise
    // wrap to a huge number.
    return inBuffer + (length > at ? length - at : 0);
}

UINT CArchive::Read(void* data, UINT n) {
    readBlock(data, n);
    return n;
}

void CArchive::readBlock(void* data, std::size_t n) {
    if (!loading_) fail(CArchiveException::writeOnly);
    auto* out = static_cast<unsigned char*>(data);
    std::size_t have = static_cast<std::size_t>(end_ - cur_);
    if (n <= have) {
        if (n) std::memcpy(out, cur_, n);
        cur_ += n;
        return;
    }
    // Checked before the first copy, so a block that is too long leaves the caller's memory and
    // the read position as they were.
    if (n > GetBytesLeft()) fail(CArchiveException::endOfFile);
    std::size_t done = 0;
    while (done < n) {
        // Only 1 byte is demanded, but fill asks the file for as much as the buffer holds.
        if (cur_ == end_) fill(1);
        const std::size_t take = std::min<std::size_t>(n - done, static_cast<std::size_t>(end_ - cur_));
        std::memcpy(out + done, cur_, take);
        cur_ += take;
        done += take;
    }
}

void CArchive::Write(const void* data, UINT n) { writeBlock(data, n); }

// A block that fits the free room is only copied. Otherwise the buffer is flushed first, whichever
// way the block then goes, which keeps the bytes in order.
void CArchive::writeBlock(const void* data, std::size_t n) {
    if (loading_) fail(CArchiveException::readOnly);
    const auto* in = static_cast<const unsigned char*>(data);
    if (n <= static_cast<std::size_t>(end_ - cur_)) {
        if (n) std::memcpy(cur_, in, n);
        cur_ += n;
        return;
    }
    // A large block goes to the file straight after what is buffered.
    if (n > buffer_.size() / 2) {
        flushBuffer();
        for (std::size_t done = 0; done < n && file_;) {
            // Written in parts of at most 1 GiB, because n is a size_t while the file takes its
            // length as a UINT.
            const std::size_t part = std::min<std::size_t>(n - done, 0x40000000u);
            file_->Write(in + done, static_cast<UINT>(part));
            done += part;
        }
        return;
    }
    flushBuffer();
    // Here n is at most half the buffer, so it fits the room just emptied.
    std::memcpy(cur_, in, n);
    cur_ += n;
}

void CArchive::WriteCount(DWORD n) { *this << n; }

DWORD CArchive::ReadCount(UINT minElementBytes) {
    DWORD n = 0;
    *this >> n;
    // Multiplied in 64 bits: 0x20000000 elements of 8 bytes would come to 0 in 32 bits and pass
    // the test. An element size of 0 counts as 1.
    if (static_cast<ULONGLONG>(n) * std::max<UINT>(minElementBytes, 1) > GetBytesLeft())
        fail(CArchiveException::endOfFile);
    return n;
}

void CArchive::WriteString(const CString& s) {
    WriteCount(static_cast<DWORD>(s.GetLength()));
    Write(s.GetString(), static_cast<UINT>(s.GetLength()));
}

void CArchive::ReadString(CString& s) {
    const DWORD n = ReadCount(1);
    std::string text(n, '\0');
    if (n) Read(text.data(), n);
    s = CString(std::move(text));
}

// --- objects -----------------------------------------------------------------

void CArchive::WriteClass(const CRuntimeClass* c) {
    if (loading_) fail(CArchiveException::readOnly);
    if (!c) fail(CArchiveException::badClass);
    if (c == lastClass_) {
        *this << lastClassTag_;
        return;
    }
    const long long known = storedClasses_.Find(c);
    if (known >= 0) {
        lastClass_ = c;
        lastClassTag_ = static_cast<WORD>(known);
        *this << lastClassTag_;
        return;
    }
    *this << kNewClassTag << static_cast<WORD>(c->m_wSchema);
    WriteString(c->m_lpszClassName);
    // Classes beyond the numbers a tag can carry are written by name again.
    if (storedClasses_.Size() < kNewClassTag) {
        lastClass_ = c;
        // The number is the table's size before Insert, so the first class gets 0. readClassTag
        // stops adding at the same limit, which keeps the numbers of both sides equal.
        lastClassTag_ = static_cast<WORD>(storedClasses_.Size());
        storedClasses_.Insert(c);
    }
}

// Answers the schema that was stored with the class, not the one the class has now. A later tag
// for the same class gives the schema from its first record again.
CRuntimeClass* CArchive::readClassTag(WORD tag, UINT* schema) {
    CRuntimeClass* c = nullptr;
    UINT s = 0;
    if (tag == kNewClassTag) {
        WORD w = 0;
        *this >> w;
        CString name;
        ReadString(name);
        c = CRuntimeClass::FromName(name);
        // A class that cannot make objects is refused here, before ReadObject asks it for one.
        if (!c || !c->m_pfnCreateObject) fail(CArchiveException::badClass);
        s = w;
        if (loadedClasses_.size() < kNewClassTag) loadedClasses_.emplace_back(c, s);
    } else {
        if (tag >= loadedClasses_.size()) fail(CArchiveException::badIndex);
        c = loadedClasses_[tag].first;
        s = loadedClasses_[tag].second;
    }
    schema_ = s;
    if (schema) *schema = s;
    return c;
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema, DWORD* objectTag) {
    if (!loading_) fail(CArchiveException::writeOnly);
    WORD tag = 0;
    *this >> tag;
    if (tag == kNullTag || tag == kObjectTag) {
        if (!objectTag) fail(CArchiveException::badClass);
        DWORD index = 0xFFFFFFFF;
        if (tag == kObjectTag) *this >> index;
        *objectTag = index;
        return nullptr;
    }
    CRuntimeClass* c = readClassTag(tag, schema);
    if (requested && c != requested && !c->IsDerivedFrom(requested)) fail(CArchiveException::badClass);
    return c;
}

void CArchive::MapObject(const CObject* o) {
    if (loading_) loadedObjects_.push_back(const_cast<CObject*>(o));
    else if (o && storedObjects_.Find(o) < 0) storedObjects_.Insert(o);
}

CObject* CArchive::GetLoadedObject(DWORD index) const {
    if (!loading_) fail(CArchiveException::writeOnly);
    if (index >= loadedObjects_.size()) fail(CArchiveException::badIndex);
    return loadedObjects_[index];
}

void CArchive::WriteObject(const CObject* o) {
    if (loading_) fail(CArchiveException::readOnly);
    if (!o) {
        *this << kNullTag;
        return;
    }
    // Numbered as it is met; one written before is a reference.
    const long long known = storedObjects_.FindOrInsert(o);
    if (known >= 0) {
        *this << kObjectTag << static_cast<DWORD>(known);
        return;
    }
    // The object has its number before its data is written, which ends cycles. If A holds B and B
    // points back to A, A is 0, B is 1, and the pointer back is stored as 0xFFFE, 0.
    WriteClass(o->GetRuntimeClass());
    const_cast<CObject*>(o)->Serialize(*this);
}

// A newly made object belongs to the caller. A reference answers the pointer given out earlier, so
// the same object can come back several times but may be deleted only once.
CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
    DWORD index = 0;
    CRuntimeClass* c = ReadClass(requested, nullptr, &index);
    if (!c) {
        if (index == 0xFFFFFFFF) return nullptr;
        if (index >= loadedObjects_.size()) fail(CArchiveException::badIndex);
        CObject* o = loadedObjects_[index];
        if (requested && o && !o->IsKindOf(requested)) fail(CArchiveException::badClass);
        return o;
    }
    std::unique_ptr<CObject> o(c->CreateObject());
    if (!o) fail(CArchiveException::badClass);
    const std::size_t slot = loadedObjects_.size();
    // Listed before Serialize, as WriteObject numbers it, so that references to it from within its
    // own data resolve.
    loadedObjects_.push_back(o.get());
    // If Serialize throws, cutting the list back to slot also drops the objects loaded inside this
    // one, and o deletes the object itself.
    try {
        o->Serialize(*this);
    } catch (...) {
        // Nothing may refer to the object that is about to go.
        loadedObjects_.resize(slot);
        throw;
    }
    return o.release();
}

} // namespace mfc
