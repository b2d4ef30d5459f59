// The Geosoft database output of a conductivity file: one database line
// per survey line, sixteen channels of record values and array channels
// of whole depth columns (depth, conductivities in the chosen units,
// conductance). The database is made under a temporary name beside the
// target and put in its place when the export succeeds.
#pragma once

#include "geosoft/geo_oppi.h"
#include "rw/cstring.h"

#include <cstdint>
#include <string>
#include <vector>

class xMCond;
class xMLine;

// A ring of 64 argument cells: each value stays valid until 64 more have
// been stored.
class GdbArgSlot {
public:
    const GeoInt* operator()(GeoInt value) {
        GeoInt* cell = &cells_[index_];
        *cell = value;
        index_ = (index_ + 1) % 64;
        return cell;
    }

private:
    GeoInt cells_[64] = {};
    int index_ = 0;
};

class xGeosoftDbExport {
public:
    static constexpr double kDummy = -1e32;

    explicit xGeosoftDbExport(const RWCString& fileName);
    ~xGeosoftDbExport();
    xGeosoftDbExport(const xGeosoftDbExport&) = delete;
    xGeosoftDbExport& operator=(const xGeosoftDbExport&) = delete;

    // Bits 1 conductivity in mS/m, 2 in S/m, 4 resistivity in ohm-m.
    void SetUnits(std::int32_t units) { units_ = units; }
    // The database account (no account is checked by the SQLite form);
    // the password is used for the call and kept nowhere else.
    void SetAccount(const std::string& user, const std::string& password) {
        user_ = user;
        password_ = password;
    }
    // True when every line was written.
    bool Export(xMCond& file);

    // The database path the export writes (extension "GDB").
    const std::string& GetPath() const { return path_; }
    // The page size asked for a number of channels.
    static GeoInt PageSize(GeoInt channels) { return (channels / 1024 + 1) * 1024; }

private:
    bool Check();
    bool GdbCreate(const std::string& file, GeoInt lines, GeoInt channels);
    bool WriteLine(xMCond& file, xMLine& line);
    bool WriteCDI(xMCond& file, xMLine& line);
    // Commits and releases the context; false when anything failed.
    bool GdbClose();

    RWCString name_;
    std::string path_;
    std::int32_t units_ = 1;
    std::string user_ = "SUPER";
    std::string password_;
    GdbArgSlot arg_;
    GeoInt ctx_ = 0;
    GeoInt db_ = 0;
    bool dead_ = false;
    GeoInt lineHandle_ = 0;
    GeoInt previousLine_ = 0;
    std::vector<GeoInt> channels_;
};
