// The process registry: every step library enters its processes here (id,
// name, folder, how to make the process document and its parameter
// container), and the program creates processes and edits their parameters
// through it. Entries keep the order in which they were registered, which
// is the order the program reads the parameter file in.
#pragma once

#include "rw/cstring.h"

#include <memory>
#include <vector>

class CApplication;
class xObject;
class xPrsCont;

struct xProcessEntry {
    long id = 0;
    RWCString name;     // as the user knows the step ("Deconvolution")
    RWCString folder;   // the process's folder in the project ("Deconvolution/")
    xObject* (*create)(CApplication* app, long id) = nullptr;
    std::unique_ptr<xPrsCont> (*makeParameters)() = nullptr;
};

namespace xProcessRegistry {
// Enters the process, or replaces the entry of its id in place.
void Register(const xProcessEntry& entry);
const xProcessEntry* Find(long id);
const std::vector<xProcessEntry>& Entries();
// Forgets every entry (for tests).
void Clear();
} // namespace xProcessRegistry
