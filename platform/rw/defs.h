// Basic types of the collection and persistence library.
#pragma once

#include <cstddef>
#include <cstdint>

using RWBoolean = bool;
using RWClassID = std::uint16_t;
using RWspace = std::uint32_t;   // size of a stored form in bytes
using RWoffset = std::int32_t;   // a location in a file managed by RWFileManager

inline constexpr std::size_t RW_NPOS = static_cast<std::size_t>(-1);
inline constexpr RWClassID RW_NILID = 0xFFFF;

// Class ids of the library's own collectables. The program's classes use
// ids below 0xC000 (FloatArray 1765, xEMDescItem 1803, ...).
inline constexpr RWClassID RWID_COLLECTABLE = 0xC000;
inline constexpr RWClassID RWID_ORDERED = 0xC001;
inline constexpr RWClassID RWID_COLLECTABLE_STRING = 0xC002;
inline constexpr RWClassID RWID_COLLECTABLE_INT = 0xC003;
inline constexpr RWClassID RWID_COLLECTABLE_FLOAT = 0xC004;
inline constexpr RWClassID RWID_HASH_DICTIONARY = 0xC005;
inline constexpr RWClassID RWID_COLLECTABLE_DOUBLE = 0xC006;
