/*
 * Holds the process entries in one list with at most one entry per id, searched from the front.
 */
#include "shell/project/xProcessRegistry.h"

#include "shell/project/xObject.h"
#include "shell/xPrsCont.h"

#include <algorithm>

namespace xProcessRegistry {

namespace {
std::vector<xProcessEntry>& entries() {
    static std::vector<xProcessEntry> list;
    return list;
}
} // namespace

void Register(const xProcessEntry& entry) {
    auto& list = entries();
    auto it = std::find_if(list.begin(), list.end(), [&](const xProcessEntry& e) { return e.id == entry.id; });
    if (it != list.end()) *it = entry;
    else list.push_back(entry);
}

// The answer points into the list itself, so adding or clearing entries can leave it dangling;
// look the id up again rather than keep it.
const xProcessEntry* Find(long id) {
    for (const xProcessEntry& e : entries())
        if (e.id == id) return &e;
    return nullptr;
}

const std::vector<xProcessEntry>& Entries() { return entries(); }

void Clear() { entries().clear(); }

} // namespace xProcessRegistry
