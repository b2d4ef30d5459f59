// The fixed records of fonts and page setups, as stored (explicit 32-bit
// layouts, never the host's): LOGFONT is 60 bytes, PAGESETUPDLG 84.
#pragma once

#include "mfc/geometry.h"

namespace mfc {

struct LOGFONT {
    LONG lfHeight = 0;        // negative: character height in device units
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 400;      // 700 bold
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};
static_assert(sizeof(LOGFONT) == 60);

// Handles are stored as 32-bit words and mean nothing once loaded.
struct PAGESETUPDLG {
    DWORD lStructSize = 84;
    DWORD hwndOwner = 0;
    DWORD hDevMode = 0;
    DWORD hDevNames = 0;
    DWORD Flags = 0;
    POINT ptPaperSize;        // in the unit the flags name
    RECT rtMinMargin;
    RECT rtMargin;
    DWORD hInstance = 0;
    DWORD lCustData = 0;
    DWORD lpfnPageSetupHook = 0;
    DWORD lpfnPagePaintHook = 0;
    DWORD lpPageSetupTemplateName = 0;
    DWORD hPageSetupTemplate = 0;
};
static_assert(sizeof(PAGESETUPDLG) == 84);

enum : DWORD {
    PSD_DEFAULTMINMARGINS = 0x0, PSD_MINMARGINS = 0x1, PSD_MARGINS = 0x2, PSD_INTHOUSANDTHSOFINCHES = 0x4,
    PSD_INHUNDREDTHSOFMILLIMETERS = 0x8, PSD_DISABLEPRINTER = 0x20, PSD_RETURNDEFAULT = 0x400
};

} // namespace mfc
