/*
 * Ties the name of a profile axis to the column code its values are read by, and carries both
 * through copying and storing. The code comes from the caller, from the name by way of ParseName,
 * or from a stream. Saving and restoring run the base class first, so both sides must keep the
 * order name, then code.
 */
#include "graphs/xProfileAxisType.h"

#include "rw/rwfile.h"
#include "rw/vstream.h"
#include "surveydata/xMFile.h"

namespace {
std::vector<xProfileAxisType*>& Shared() {
    static std::vector<xProfileAxisType*> list;
    return list;
}

RWCString Stripped(const RWCString& s) {
    std::string t(s.data(), s.length());
    const auto b = t.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return RWCString();
    const auto e = t.find_last_not_of(" \t\r\n");
    return RWCString(t.substr(b, e - b + 1).c_str());
}
} // namespace

xProfileAxisType::xProfileAxisType() : CStringRWC("FID") {}

// A name ParseName does not know keeps the default code 0, the same as "FID".
xProfileAxisType::xProfileAxisType(const RWCString& name) : CStringRWC(name) { ParseName(); }

xProfileAxisType::xProfileAxisType(std::int32_t code) : CStringRWC(xMFile::ColumnName(code)), code_(code) {}

xProfileAxisType::xProfileAxisType(const RWCString& name, std::int32_t code) : CStringRWC(name), code_(code) {}

xProfileAxisType::xProfileAxisType(const xProfileAxisType& o) : CStringRWC(static_cast<const RWCString&>(o)), code_(o.code_) {}

xProfileAxisType& xProfileAxisType::operator=(const xProfileAxisType& o) {
    RWCString::operator=(static_cast<const RWCString&>(o));
    code_ = o.code_;
    return *this;
}

void xProfileAxisType::ParseName() {
    // Only the comparison uses the stripped copy: " FID " gets code 0 but keeps its blanks, so
    // IndexOfName, which compares exactly, does not find it.
    const RWCString n = Stripped(*this);
    if (n == "South-North") code_ = 2;
    else if (n == "West-East") code_ = 1;
    else if (n == "FID") code_ = 0;
    else if (n == "Distance") code_ = 5;
}

const std::vector<xProfileAxisType*>& xProfileAxisType::GetNames() {
    auto& list = Shared();
    if (list.empty()) {
        // The list points at static objects: callers must not delete them, and a change made
        // through one pointer is seen by all users.
        static xProfileAxisType fid("FID", 0), sn("South-North", 2), we("West-East", 1), dist("Distance", 5);
        list = {&fid, &sn, &we, &dist};
    }
    return list;
}

int xProfileAxisType::IndexOfName(const RWCString& name) {
    const auto& list = Shared();
    for (size_t i = 0; i < list.size(); ++i)
        if (static_cast<const RWCString&>(*list[i]) == name) return static_cast<int>(i);
    return -1;
}

RWspace xProfileAxisType::binaryStoreSize() const { return CStringRWC::binaryStoreSize() + 4; }

void xProfileAxisType::saveGuts(RWFile& f) const {
    CStringRWC::saveGuts(f);
    f.Write(code_);
}

void xProfileAxisType::saveGuts(RWvostream& s) const {
    CStringRWC::saveGuts(s);
    s.put(code_);
}

void xProfileAxisType::restoreGuts(RWFile& f) {
    CStringRWC::restoreGuts(f);
    if (f.Error()) return;
    // Read into a local, so a failed read keeps the old code, though the name has been restored by
    // then.
    std::int32_t code = 0;
    if (!f.Read(code)) {
        f.SetError();
        return;
    }
    code_ = code;
}

void xProfileAxisType::restoreGuts(RWvistream& s) {
    CStringRWC::restoreGuts(s);
    if (!s.good()) return;
    std::int32_t code = 0;
    if (!s.get(code).good()) return;
    code_ = code;
}
