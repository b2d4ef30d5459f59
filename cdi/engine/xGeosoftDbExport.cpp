/*
 * Copies the lines of a conductivity file into a Geosoft database through the library's C calls.
 * Export drives the run: GdbCreate makes a context and opens the database under a temporary name,
 * WriteLine creates a symbol for each line and has WriteCDI fill its channels, and GdbClose
 * commits before the finished file replaces the target. The handles in ctx_, db_, lineHandle_ and
 * channels_ carry the state from step to step. Library errors surface through Check, which ends
 * the context and sets dead_; from then on the export can only fail.
 */
#include "cdi/engine/xGeosoftDbExport.h"

#include "core/xDoc.h"
#include "core/xReport.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr GeoInt kLine = 1, kChannel = 2, kChannelCategory = 5, kLineCategory = 100;

// The plain channels: name and record column (-1: the line number).
struct Plain {
    const char* name;
    int column;
};
constexpr Plain kPlain[] = {{"X", 1},
                            {"Y", 2},
                            {"Z", 3},
                            {"FID", 0},
                            {"Line", -1},
                            {"Alt", 4},
                            {"Dist", 5},
                            {"FitError", 6},
                            {"FittedDepth", 11},
                            {"Penetration", 13},
                            {"RL", 7},
                            {"IL", 8},
                            {"SurfaceCond", 10},
                            {"BetterCond", 9},
                            {"Susceptibility", 12},
                            {"Permittivity", 14}};
// Must equal the length of kPlain: channels are created by walking the table, but the vectors and
// the offset of the array channels in channels_ use this count.
constexpr int kPlainCount = 16;

} // namespace

xGeosoftDbExport::xGeosoftDbExport(const RWCString& fileName) : name_(fileName) {}

// Covers an object dropped between GdbCreate and GdbClose. Both Check and GdbClose set dead_ once
// the context is gone, so it is not destroyed twice.
xGeosoftDbExport::~xGeosoftDbExport() {
    if (ctx_ && !dead_)
        Destroy_GEO(arg_(ctx_));
}

// Returns true while no library error is pending. The first error prints the pending messages to
// stderr and destroys the context, which makes every handle obtained from it useless; later calls
// return false without entering the library.
bool xGeosoftDbExport::Check() {
    if (dead_)
        return false;
    if (!iCheckError_SYS(arg_(ctx_)))
        return true;
    char module[64], message[4096];
    GeoInt number = 0;
    while (sGetError_GEO(arg_(ctx_), module, arg_(64), message, arg_(4096), &number))
        std::fprintf(stderr, "\n%s:%s\n", module, message);
    Destroy_GEO(arg_(ctx_));
    dead_ = true;
    return false;
}

bool xGeosoftDbExport::GdbCreate(const std::string& file, GeoInt lines, GeoInt channels) {
    ctx_ = Create_GEO("DedaDuroraRi", "V1", arg_(0), arg_(0));
    if (!ctx_)
        return false;
    // The blob allowance grows with the other two limits: 10 lines and 60 channels give 90.
    const GeoInt blobs = lines + channels + 20;
    std::fputs("CreateComp_DB start", stdout);
    CreateComp_DB(arg_(ctx_), file.c_str(), arg_(lines), arg_(channels), arg_(blobs), arg_(10), arg_(100),
                  user_.c_str(), password_.c_str(), arg_(PageSize(channels)), arg_(3));
    std::fputs("CreateComp_DB end", stdout);
    std::fflush(stdout);
    if (!Check())
        return false;
    db_ = Open_DB(arg_(ctx_), file.c_str(), user_.c_str(), password_.c_str());
    // A zero handle counts as a failure even when the library registered no error.
    return Check() && db_ != 0;
}

// True only when nothing failed up to and including the commit. A context that was never created,
// or that Check already ended, gives false.
bool xGeosoftDbExport::GdbClose() {
    bool clean = false;
    if (ctx_ && !dead_) {
        // What was written is committed while its failure can still be
        // reported (a full disk shows here), then the context goes.
        if (Check() && db_)
            Commit_DB(arg_(ctx_), arg_(db_));
        clean = Check();
        // A failing Check has destroyed the context itself, so dead_ must be tested again here.
        if (!dead_)
            Destroy_GEO(arg_(ctx_));
    }
    dead_ = true;
    ctx_ = 0;
    db_ = 0;
    return clean;
}

bool xGeosoftDbExport::Export(xMCond& file) {
    // The name, with its extension replaced by "GDB"; without one, the
    // database goes beside the conductivity file.
    const std::filesystem::path cnd =
        std::filesystem::path(file.GetDirectoryText().data()) / std::string(file.GetFileName().data());
    std::string name = name_.data();
    if (name.size() < 4)
        name.clear();
    // Four characters hold no more than an extension such as .gdb, so names up to that length give
    // way to the conductivity file's path.
    if (name.size() <= 4)
        name = cnd.string();
    // Only an extension of three characters is cut: survey.cnd becomes survey.GDB, but survey.data
    // becomes survey.data.GDB.
    if (name.size() >= 4 && name[name.size() - 4] == '.')
        name.resize(name.size() - 4);
    name += ".GDB";
    std::filesystem::path target(name);
    // A bare file name is placed in the conductivity file's directory, not in the working
    // directory.
    if (!target.has_parent_path())
        target = cnd.parent_path() / target;
    path_ = target.string();

    // The database is built under a temporary name and put in place whole.
    const std::string temp = kst::MakeTempBeside(path_);
    if (temp.empty()) {
        kst::ReportError("Cannot create < %s >.", path_.c_str());
        return false;
    }
    bool ok = GdbCreate(temp, file.GetNumberOfLines(), 2 * file.GetRecordLength());
    if (ok) {
        file.Rewind();
        lineHandle_ = previousLine_ = 0;
        channels_.clear();
        xMLine line(&file);
        while (ok && file.ReadNextLine(line)) {
            if (!WriteLine(file, line)) {
                kst::ReportError("%s", ("Error in inserting line " + std::to_string(line.GetLineNumber()) +
                                        " into Geosoft database.")
                                           .c_str());
                ok = false;
            }
        }
    }
    // Noted before the close changes ok, to tell a failure while creating or filling the database
    // from one at the commit or the replacement; only the latter gets the message below.
    const bool linesWritten = ok;
    // The calls stand left of && so that they run after a failure too. The order matters: the
    // context has to let go of the temporary file before it is put in place.
    ok = GdbClose() && ok;
    ok = kst::FinishReplace(temp, path_, ok) && ok;
    if (!ok) {
        // Nothing of the failed database stays beside the target: its
        // rollback journal goes with it.
        std::error_code ec;
        std::filesystem::remove(temp + "-journal", ec);
        // Every line went in, but the database did not reach the disk.
        if (linesWritten)
            kst::ReportError("Cannot write the Geosoft database < %s >. The previous file is kept.", path_.c_str());
    }
    return ok;
}

// Creates the line's symbol, lets WriteCDI fill it and then unlocks the channels that were locked
// there. Export stops at the first false.
bool xGeosoftDbExport::WriteLine(xMCond& file, xMLine& line) {
    const std::string label = "L" + std::to_string(line.GetLineNumber());
    // A zero answer may also come from a failed lookup, so the branch without a match is checked
    // as well.
    if (iExistSymb_DB(arg_(ctx_), arg_(db_), label.c_str(), arg_(kLine))) {
        if (!Check())
            return false;
        const GeoInt old = FindSymb_DB(arg_(ctx_), arg_(db_), label.c_str(), arg_(kLine));
        if (!Check() || !old)
            return false;
        DeleteSymb_DB(arg_(ctx_), arg_(db_), arg_(old));
        if (!Check())
            return false;
    } else if (!Check()) {
        return false;
    }
    lineHandle_ = CreateSymb_DB(arg_(ctx_), arg_(db_), std::to_string(line.GetLineNumber()).c_str(), arg_(kLine),
                                arg_(0), arg_(kLineCategory));
    if (!Check() || !lineHandle_)
        return false;
    if (!WriteCDI(file, line))
        return false;
    for (GeoInt ch : channels_) {
        if (!ch)
            continue;
        UnLockSymb_DB(arg_(ctx_), arg_(db_), arg_(ch));
        if (!Check())
            return false;
    }
    previousLine_ = lineHandle_;
    lineHandle_ = 0;
    // WriteCDI appends to this list but indexes it from 0, so handles left over would be paired
    // with the next line's values.
    channels_.clear();
    return true;
}

// Values go through memory first: the record loop fills one VV per plain channel and one VA of n
// columns per array, then each is stored on the line in a single call. Needs lineHandle_ set by
// WriteLine.
bool xGeosoftDbExport::WriteCDI(xMCond& file, xMLine& line) {
    if (file.GetFileType() != "CND")
        return false;
    FloatArray depth = file.GetDepths();
    const GeoInt n = depth.GetLength();
    const float dmax = n > 0 ? depth.GetMax() : 0.0f;
    const GeoInt rows = line.GetNRecords();
    // Without a third block, -2 makes the value lambda return the missing constant for Conductance
    // instead of indexing the record.
    const std::int32_t b0 = file.GetBlockStart(0), b1 = file.GetBlockStart(1),
                       b2 = file.GetNumberOfBlocks() > 2 ? file.GetBlockStart(2) : -2;

    // The channels: 16 plain ones, then the arrays.
    struct ArrayChannel {
        const char* name;
        std::int32_t block;   // -1 the depths, -2 none
        int unit;             // 0 as stored, 1 mS/m, 2 S/m, 4 ohm-m
    };
    std::vector<ArrayChannel> arrays = {{"Depth", -1, 0}};
    // units_ is a bit mask, and each set bit adds a pair of arrays: 5 gives the mS/m and ohm-m
    // pairs, six arrays with Depth and Conductance.
    if (units_ & 1) {
        arrays.push_back({"Cond_mSm", b0, 1});
        arrays.push_back({"LayCond_mSm", b1, 1});
    }
    if (units_ & 2) {
        arrays.push_back({"Cond_Sm", b0, 2});
        arrays.push_back({"LayCond_Sm", b1, 2});
    }
    if (units_ & 4) {
        arrays.push_back({"Res_omm", b0, 4});
        arrays.push_back({"LayRes_omm", b1, 4});
    }
    arrays.push_back({"Conductance", b2, 0});

    for (const Plain& p : kPlain) {
        channels_.push_back(
            CreateSymb_DB(arg_(ctx_), arg_(db_), p.name, arg_(kChannel), arg_(0), arg_(kChannelCategory)));
        if (!Check())
            return false;
    }
    for (const ArrayChannel& a : arrays) {
        // With no depth levels the zero handle is still stored, which keeps channels_ in step with
        // arrays; the later loops skip it.
        GeoInt h = 0;
        if (n > 0) {
            h = CreateSymbEx_DB(arg_(ctx_), arg_(db_), a.name, arg_(kChannel), arg_(0), arg_(kChannelCategory), arg_(n));
            if (!Check())
                return false;
        }
        channels_.push_back(h);
    }
    std::vector<GeoInt> vv, va;
    for (int k = 0; k < kPlainCount; ++k) {
        vv.push_back(Create_VV(arg_(ctx_), arg_(1), arg_(rows)));
        if (!Check())
            return false;
    }
    for (std::size_t k = 0; k < arrays.size(); ++k) {
        va.push_back(Create_VA(arg_(ctx_), arg_(1), arg_(rows), arg_(n)));
        if (!Check())
            return false;
    }
    for (GeoInt ch : channels_) {
        if (!ch)
            continue;
        // The locks are held until WriteLine releases them, after the values are stored.
        LockSymb_DB(arg_(ctx_), arg_(db_), arg_(ch), arg_(1), arg_(0));
        if (!Check())
            return false;
    }
    // The line written is the one just created.
    const GeoInt target = lineHandle_;

    auto value = [&](const float* r, const ArrayChannel& a, GeoInt k) -> double {
        // Depths are stored relative to the deepest level: with levels 0 to 300, level 0 becomes
        // -300 and level 300 becomes 0.
        if (a.block == -1)
            return depth(depth.GetFirst() + k) - dmax;
        if (a.block < 0)
            return xMCond::kMissing;
        const float v = r[a.block + k];
        // A stored 50 mS/m comes out as 50, 0.05 S/m or 20 ohm-m. Missing values become the
        // database dummy, as does zero for resistivity, which would divide by it; unit 0 passes
        // missing values through unchanged.
        switch (a.unit) {
        case 1: return v == xMCond::kMissing ? kDummy : v;
        case 2: return v == xMCond::kMissing ? kDummy : v * 0.001;
        case 4: return v == xMCond::kMissing || v == 0.0f ? kDummy : 1000.0 / v;
        default: return v;
        }
    };
    for (GeoInt row = 0; row < rows; ++row) {
        const FloatArray* rec = line.RowAt(row);
        if (!rec)
            return false;
        const float* r = rec->GetData();
        const std::int32_t width = rec->GetLength();
        for (int k = 0; k < kPlainCount; ++k) {
            const int col = kPlain[k].column;
            // Columns beyond a short record give the missing value: at width 12 the last column is
            // 11, so Susceptibility, at 12, is missing.
            const double v = col < 0 ? line.GetLineNumber() : (col < width ? r[col] : xMCond::kMissing);
            SetReal_VV(arg_(ctx_), arg_(vv[static_cast<std::size_t>(k)]), arg_(row), &v);
        }
        for (std::size_t a = 0; a < arrays.size(); ++a)
            for (GeoInt k = 0; k < n; ++k) {
                const double v = value(r, arrays[a], k);
                SetReal_VA(arg_(ctx_), arg_(va[a]), arg_(row), arg_(k), &v);
            }
        // One check covers the whole record's batch of SetReal calls.
        if (!Check())
            return false;
    }
    for (int k = 0; k < kPlainCount; ++k) {
        PutChanVV_DB(arg_(ctx_), arg_(db_), arg_(target), arg_(channels_[static_cast<std::size_t>(k)]),
                     arg_(vv[static_cast<std::size_t>(k)]));
        if (!Check())
            return false;
    }
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        const GeoInt ch = channels_[kPlainCount + a];
        if (!ch)
            continue;
        PutChanVA_DB(arg_(ctx_), arg_(db_), arg_(target), arg_(ch), arg_(va[a]));
        if (!Check())
            return false;
    }
    bool ok = true;
    for (GeoInt v : vv) {
        Destroy_VV(arg_(ctx_), arg_(v));
        ok = Check() && ok;
    }
    for (GeoInt a : va) {
        Destroy_VA(arg_(ctx_), arg_(a));
        ok = Check() && ok;
    }
    return ok;
}
