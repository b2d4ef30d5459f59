// Basic types of the toolkit's C interface.
#pragma once

#include <cstdint>

using BOOLEAN = int;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct XvtWindow;                 // a toolkit window, defined by the windowing layer
using WINDOW = XvtWindow*;
inline constexpr WINDOW NULL_WIN = nullptr;

// Points and rectangles in device co-ordinates (16-bit, as the toolkit keeps them).
struct PNT {
    short v = 0;
    short h = 0;
};
struct RCT {
    short top = 0;
    short left = 0;
    short bottom = 0;
    short right = 0;
};

// Colours: 0xTTRRGGBB, the top byte a tag the toolkit keeps with the colour.
using COLOR = std::uint32_t;

// File specifications: a directory, a file type, a name and a creator.
inline constexpr int SZ_FNAME = 256;
struct DIRECTORY {
    char path[261] = {};
};
struct FILE_SPEC {
    DIRECTORY dir;
    char type[6] = {};
    char name[SZ_FNAME + 1] = {};
    char creator[6] = {};
};
static_assert(sizeof(FILE_SPEC) == 530, "a file specification is 530 bytes");

enum FL_STATUS { FL_OK = 0, FL_BAD = 1, FL_CANCEL = 2 };
