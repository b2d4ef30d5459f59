#include "rw/filemgr.h"

#include "rw/filepath.h"

#include <climits>
#include <set>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {
constexpr char kMagic[4] = {'K', 'F', 'M', '1'};
constexpr long kHeaderSize = 16;
constexpr long kBlockHead = 8;
constexpr std::int32_t kInUse = -2;
} // namespace

RWFileManager::RWFileManager(const char* name) {
    struct stat st{};
    bool exists = name && ::stat(kst::ResolvePath(name).c_str(), &st) == 0;
    // An existing file is never truncated: it is opened as it is or refused.
    if (!open(name, exists ? "rb+" : "wb+")) return;
    long size = Size();
    if (size == 0) valid_ = writeHeader() && Flush();
    else valid_ = readHeader();
    if (!valid_) close();
}

RWFileManager::~RWFileManager() {
    if (valid_) Flush();
}

bool RWFileManager::writeHeader() {
    ClearErr();
    return SeekTo(0) && Write(kMagic, 4) && Write(start_) && Write(free_) && Write(std::int32_t{0});
}

bool RWFileManager::readHeader() {
    long size = Size();
    char magic[4];
    std::int32_t reserved = 0;
    if (size < kHeaderSize || !SeekTo(0) || !Read(magic, 4) || !Read(start_) || !Read(free_) ||
        !Read(reserved))
        return false;
    if (std::memcmp(magic, kMagic, 4) != 0) return false;
    auto inside = [size](RWoffset loc) {
        return loc == RW_NIL || (loc >= kHeaderSize + kBlockHead && loc <= size);
    };
    return inside(start_) && inside(free_) && checkBlocks(size);
}

// The blocks lie end to end from the header to the end of the file; the
// free list may name only blocks among them that are marked free, each
// once. A file where this does not hold is refused: allocating from it
// would hand out space that is in use.
bool RWFileManager::checkBlocks(long size) {
    std::set<RWoffset> inUse, freeBlocks;
    std::int32_t n = 0, link = 0;
    for (long pos = kHeaderSize; pos < size;) {
        if (pos + kBlockHead > size || !SeekTo(pos) || !Read(n) || !Read(link) || n < 0 ||
            pos + kBlockHead + static_cast<long>(n) > size)
            return false;
        (link == kInUse ? inUse : freeBlocks).insert(static_cast<RWoffset>(pos + kBlockHead));
        pos += kBlockHead + n;
    }
    if (start_ != RW_NIL && inUse.count(start_) == 0) return false;
    for (RWoffset cur = free_; cur != RW_NIL;) {
        if (freeBlocks.erase(cur) == 0) return false;   // not a free block, or named twice
        if (!SeekTo(cur - kBlockHead + 4) || !Read(link)) return false;
        cur = link;
    }
    ClearErr();
    return true;
}

RWoffset RWFileManager::endData() {
    long size = Size();
    return size < 0 ? RW_NIL : static_cast<RWoffset>(size);
}

RWspace RWFileManager::sizeOf(RWoffset loc) {
    if (!valid_ || loc < kHeaderSize + kBlockHead) return 0;
    long size = Size();
    std::int32_t n = 0, link = 0;
    if (!SeekTo(loc - kBlockHead) || !Read(n) || !Read(link)) {
        ClearErr();
        return 0;
    }
    if (link != kInUse || n < 0 || loc + static_cast<long>(n) > size) return 0;
    return static_cast<RWspace>(n);
}

RWoffset RWFileManager::allocate(RWspace n) {
    if (!valid_ || n > static_cast<RWspace>(INT32_MAX)) return RW_NIL;
    ClearErr();
    long size = Size();
    if (size < 0) return RW_NIL;

    // First fit from the free list; the walk is bounded so that a damaged
    // list cannot loop.
    RWoffset prev = RW_NIL, cur = free_;
    for (long steps = 0; cur != RW_NIL && steps < size / kBlockHead; ++steps) {
        std::int32_t bsize = 0, link = 0;
        if (cur < kHeaderSize + kBlockHead || cur > size || !SeekTo(cur - kBlockHead) || !Read(bsize) ||
            !Read(link))
            break;
        // A block in use is never handed out again, whatever the list says.
        if (link == kInUse) return RW_NIL;
        if (bsize >= 0 && static_cast<RWspace>(bsize) >= n) {
            bool ok = SeekTo(cur - kBlockHead + 4) && Write(kInUse);
            if (prev == RW_NIL) {
                free_ = link;
                ok = ok && writeHeader();
            } else {
                ok = ok && SeekTo(prev - kBlockHead + 4) && Write(link);
            }
            return ok && Flush() ? cur : RW_NIL;
        }
        prev = cur;
        cur = link;
    }

    // A new block at the end of the file.
    if (static_cast<long long>(size) + kBlockHead + n > INT32_MAX) return RW_NIL;
    RWoffset loc = static_cast<RWoffset>(size + kBlockHead);
    // Written in one piece: one that does not reach the disk whole is cut
    // off, so the file never ends in a partial block.
    std::vector<char> block(kBlockHead + n, 0);
    const std::int32_t head[2] = {static_cast<std::int32_t>(n), kInUse};
    std::memcpy(block.data(), head, sizeof head);
    bool ok = WriteThrough(size, block.data(), block.size());
    if (ok && start_ == RW_NIL) {
        start_ = loc;
        ok = writeHeader();
    }
    if (!ok || !Flush()) return RW_NIL;
    return loc;
}

bool RWFileManager::deallocate(RWoffset loc) {
    if (!valid_ || loc < kHeaderSize + kBlockHead || loc > Size()) return false;
    std::int32_t n = 0, link = 0;
    if (!SeekTo(loc - kBlockHead) || !Read(n) || !Read(link) || link != kInUse) {
        ClearErr();
        return false;
    }
    ClearErr();
    bool ok = SeekTo(loc - kBlockHead + 4) && Write(free_);
    if (!ok) return false;
    free_ = loc;
    return writeHeader() && Flush();
}
