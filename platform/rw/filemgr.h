// RWFileManager: space allocated inside one binary file. A caller asks for
// a block of n bytes, gets its location, and reads and writes it there with
// the RWFile operations (SeekTo, then Read/Write).
//
// Byte form (little-endian):
//   offset 0: "KFM1", int32 start (location of the first block ever
//             allocated, -1 while none), int32 head of the free list (-1),
//             int32 0
//   a block:  int32 payload size, int32 link (-2 while in use; for a freed
//             block the location of the next free block or -1), then the
//             payload; a location names the payload's first byte.
// An existing file that does not begin with this header, whose blocks do not
// lie end to end, or whose free list names a block in use is refused (the
// manager is then not valid and the file is left untouched); an existing
// empty file becomes a new, empty managed file.
#pragma once

#include "rw/rwfile.h"

inline constexpr RWoffset RW_NIL = -1;

class RWFileManager : public RWFile {
public:
    // Opens name for reading and writing; a missing file is created.
    explicit RWFileManager(const char* name);
    ~RWFileManager();

    // True when the file is open and holds a valid header.
    bool isValid() const { return valid_; }

    // A new block of at least n bytes (zero-filled when it extends the
    // file); RW_NIL when the file cannot hold it or a write failed.
    RWoffset allocate(RWspace n);
    // Gives the block back for later allocations; false for a location
    // that is no block in use or a failed write.
    bool deallocate(RWoffset loc);
    // The location of the first block ever allocated; RW_NIL when none.
    RWoffset start() const { return start_; }
    // The payload size of the block in use at loc; 0 when loc names none.
    RWspace sizeOf(RWoffset loc);
    // The end of the managed data (the file size).
    RWoffset endData();

private:
    bool writeHeader();
    bool readHeader();
    bool checkBlocks(long size);

    bool valid_ = false;
    RWoffset start_ = RW_NIL;
    RWoffset free_ = RW_NIL;
};
