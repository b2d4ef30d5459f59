// The schema number that every stored class of the library writes first
// (a 32-bit integer) and reads first on loading.
#pragma once

#include "mfc/archive.h"

// Writes the number when storing; answers the number read when loading
// (the number given when storing).
inline int SerializeSchema(mfc::CArchive& ar, int schema) {
    if (ar.IsStoring()) {
        ar << schema;
        return schema;
    }
    int stored = 0;
    ar >> stored;
    return stored;
}
