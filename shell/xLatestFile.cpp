/*
 * Gives access to the one shared xLatestFile object and checks names against the current
 * directory.
 */
#include "shell/xLatestFile.h"

#include "powerpp/application.h"
#include "core/FileHelpers.h"
#include "xvt/xvt_fsys.h"

#include <cstring>

namespace {
xLatestFile* g_latest = nullptr;
} // namespace

xLatestFile* GetLatestFile() {
    // While an application exists g_latest is ignored: a global user of another type, or none,
    // gives null.
    if (CApplication* app = CApplication::GetApplication()) return dynamic_cast<xLatestFile*>(app->GetGlobalUser());
    return g_latest;
}
void SetLatestFile(xLatestFile* object) { g_latest = object; }

bool xLatestFile::FileExists(const RWCString& name) const {
    FILE_SPEC fs;
    xvt_fsys_get_dir(&fs.dir);
    std::strncpy(fs.name, name.data(), sizeof fs.name - 1);
    long r = FileSpecStat(&fs, kStatIsFile);
    return r != 0 && r != -1;
}
