// xLatestFile: the application's global user object, through which several
// parts share the project name, the project suffix kept in the parameter
// file's header, the named string "Latest Created File" (an input entry
// holding it means the newest input file) and the main window's file-name
// mode.
#pragma once

#include "powerpp/boss.h"
#include "rw/collstr.h"
#include "rw/cstring.h"

#include <cstdint>

class xLatestFile : public CGlobalUser {
public:
    xLatestFile() : named_("Latest Created File") {}

    const RWCString& GetProjectName() const { return projectName_; }
    void SetProjectName(const RWCString& name) { projectName_ = name; }
    const RWCString& GetSuffix() const { return suffix_; }
    void SetSuffix(const RWCString& suffix) { suffix_ = suffix; }
    std::int32_t GetCode() const { return code_; }
    void SetCode(std::int32_t code) { code_ = code; }
    RWCollectableString GetNamedString() const { return named_; }
    // True when a regular file of that name exists in the current directory.
    bool FileExists(const RWCString& name) const;

private:
    RWCString projectName_;
    RWCString suffix_;
    RWCollectableString named_;
    std::int32_t code_ = 0;
};

// The application's global user object when it is an xLatestFile;
// without an application, the one set here (the setter keeps ownership).
xLatestFile* GetLatestFile();
void SetLatestFile(xLatestFile* object);
