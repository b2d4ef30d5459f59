// The process parameter containers and the project's parameter file (.PAR).
//
// All containers of a project share one binary file: a 1329-byte header
// that names the project's EM system descriptor, then one 5000-byte record
// per container, keyed by the process id in the low 16 bits of the
// record's flags. A container reads its record at project selection and
// writes it back in place when its parameters change.
//
// Header (little-endian): float32 version 3.13; the project suffix padded
// with blanks to 100 bytes; "Project: " + the PAR name in capitals + six
// blanks + "Date: " + the local date and time, padded to 200 bytes; the
// descriptor path padded with blanks to 1025 bytes. Files of versions 3.0
// up to 3.12 have a 256-byte descriptor path and their records at 560; they
// are upgraded once (records moved to 1329, their end offsets 769 larger,
// the byte at offset 4 set to "1"). Other versions are refused, and the
// file is left as it is.
//
// Record: int32 flags, int32 end offset (record start + 5000), then the
// container's data (the common part below, then the subclass's own), then
// fill up to 5000 bytes.
#pragma once

#include "powerpp/geometry.h"
#include "rw/collstr.h"
#include "rw/cstring.h"
#include "core/xDoc.h"
#include "core/xFName.h"
#include "xvt/xvt_type.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One row of a container's section in the Parameters Display: a heading
// (the label alone) or a label with its value.
struct xParameterRow {
    RWCString label;
    RWCString value;
    bool heading = false;
};
class RWFile;
class xPrsDlg;
namespace kst::win32 {
class FileLock;
}

inline constexpr std::int32_t kParHeaderSize = 1329;
inline constexpr std::int32_t kParOldHeaderSize = 560;
inline constexpr std::int32_t kParRecordSize = 5000;
inline constexpr std::int32_t kParRecordHead = 8;
inline constexpr float kParVersion = 3.13f;
// The flags bits of the newest layout of the common part of a record.
inline constexpr std::int32_t kCommonVersion3 = 0x3000000;

// --- process-wide names of the project's files -----------------------------

RWCString GetParFileName();
void SetParFileName(const RWCString& name);
const DIRECTORY& GetParDirectory();
void SetParDirectory(const DIRECTORY& dir);
RWCString GetDescriptorFileName();
void SetDescriptorFileName(const RWCString& name);
const DIRECTORY& GetDescriptorDirectory();
void SetDescriptorDirectory(const DIRECTORY& dir);
// The offset of the first record: -1 until a header was read or written.
std::int32_t GetFirstRecordOffset();

// --- the project's lock for a run ---------------------------------------------

// A step holds the project's lock for its whole run: the lock of the
// project's parameter file, the one every parameter record is read and
// written under. A second program's run of a step on the same project waits
// for it as long as the parameter file's writers wait, and is then refused.
// While this program holds it, its own parameter reads and writes do not
// wait for it.
class xProjectLock {
public:
    xProjectLock();
    ~xProjectLock();
    xProjectLock(const xProjectLock&) = delete;
    xProjectLock& operator=(const xProjectLock&) = delete;

    // Takes the lock of the project's parameter file (GetParDirectory,
    // GetParFileName) for the step named. False, after a message naming the
    // file in use, when another program kept it; true without a lock when
    // there is no parameter file. Having it, removes the temporary files a
    // killed run left in the project's folder.
    bool Take(const char* step);
    // The same without waiting and without a message (a program's start).
    bool TryTake();
    void Release();
    bool IsHeld() const;

private:
    bool take(const char* step, int waitMs);
    std::unique_ptr<kst::win32::FileLock> lock_;
    std::string path_;
};

// Removes the temporary files of replacements that never finished
// (name.kst-XXXXXX, and the journal of such a database) from the folder;
// only files of that pattern are touched. Call it only while holding the
// project's lock, so no other program of the project is writing them.
void RemoveLeftoverTemporaries(const std::string& folder);

// --- the header --------------------------------------------------------------

struct xParHeader {
    float version = 0;
    bool oldLayout = false;          // 256-byte descriptor path, records at 560 before the upgrade
    bool upgraded = false;           // an old file whose records were moved (now or before)
    RWCString suffix;                // the suffix field up to 99 bytes (current layout only)
    RWCString descriptorPath;        // without its padding
};

// The descriptor folder as text (at most 985 characters), a separator when
// it ends without one, and the name.
RWCString MakeDescriptorPath(const DIRECTORY& dir, const RWCString& name);
// The 1329 bytes of a current header for the PAR file name and descriptor
// path; the suffix is the global user object's.
std::vector<char> MakeParHeader(const RWCString& parName, const RWCString& descriptorPath);
// Writes a current header for the process-wide PAR and descriptor names at
// the start of the file; true when every write succeeded.
bool WriteParHeader(RWFile& f);
// Reads the header of the PAR file at path. An old file that is not marked
// yet is upgraded in place (the whole file is replaced through a temporary
// file). False, with the reason in error, for a file that cannot be read,
// is too short, has a version of no known layout, or cannot be upgraded;
// such a file is left unchanged.
bool ReadParFileHeader(const RWCString& path, xParHeader& header, RWCString* error = nullptr);
// The upgrade of an old file's bytes: "1" at offset 4, the records from 560
// moved to 1329 with their end offsets 769 larger.
void UpgradeParBytes(std::vector<char>& bytes);

// --- the common part of a parameter record ---------------------------------

class xPrsParams {
public:
    xPrsParams() = default;
    virtual ~xPrsParams() = default;
    xPrsParams(const xPrsParams&) = default;
    xPrsParams& operator=(const xPrsParams&) = default;

    RWCollectableString inputEntry;          // "Latest Created File": the newest input file
    xFName outputName;
    std::int16_t showDisplay = 1;
    std::int32_t horizontalScale = 50000;
    std::int16_t flag1 = 1;
    std::int32_t horizontalAnnotation = 0;   // 0 = automatic
    std::int16_t flag2 = 1;
    std::int32_t verticalAnnotation = 0;
    RWCString xAxisColumn = "FID";
    std::int32_t dialogResult = 0;
    std::int32_t scaleChoice = 0;            // 0 plots per screen, 1 vertical scale
    float plotsPerScreen = 1.0f;
    float verticalScale = 10000.0f;
    std::int16_t reverseDrawing = 0;
    std::int32_t lineDrawingOrder = 3;
};

// --- the container -----------------------------------------------------------

class xPrsCont : public xDoc {
public:
    explicit xPrsCont(std::int32_t flags = 0);
    ~xPrsCont() override;
    xPrsCont(const xPrsCont&) = delete;
    xPrsCont& operator=(const xPrsCont&) = delete;

    // Flags: bits 0-15 process id, 16-23 version of the subclass's data,
    // 24-30 version of the common part.
    std::int32_t GetFlags() const { return static_cast<std::int32_t>(GetId()); }
    void SetFlags(std::int32_t flags) { SetId(flags); }
    // The flags of the record read last (the data versions it was written in).
    std::int32_t GetRecordFlags() const { return recordFlags_; }
    static std::int32_t GetCommonVersion(std::int32_t flags) { return flags & 0x7F000000; }
    static std::int32_t GetDataVersion(std::int32_t flags) { return flags & 0xFF0000; }
    static std::int32_t GetProcessId(std::int32_t flags) { return flags & 0xFFFF; }

    xPrsParams* GetRecord() const { return record_.get(); }
    // Takes ownership of the record (subclasses give their own record class).
    void SetRecord(xPrsParams* record) { record_.reset(record); }
    void SetDefaultSelection(xPrsParams* record);

    const RWCString& GetTitle() const { return title_; }
    void SetTitle(const RWCString& t) { title_ = t; }
    const RWCString& GetInputFilter() const { return inputFilter_; }
    void SetInputFilter(const RWCString& f) { inputFilter_ = f; }
    const RWCString& GetOutputFilter() const { return outputFilter_; }
    void SetOutputFilter(const RWCString& f) { outputFilter_ = f; }
    std::int16_t GetDisplayOptions() const { return displayOptions_; }
    void SetDisplayOptions(std::int16_t on) { displayOptions_ = on; }
    float GetParVersionRead() const { return parVersionRead_; }
    float GetValueInUse() const { return valueInUse_; }
    void SetValueInUse(float v) { valueInUse_ = v; }
    std::int32_t GetDescriptorPathLength() const { return descriptorPathLength_; }
    void SetRecordSizeOfData(std::int32_t n) { recordSize_ = n; }

    // Record operations. Inside them ReadRaw and WriteRaw work on the
    // record's bytes, which are never longer than the record.
    virtual void WriteRecord();
    virtual void ReadRecord();
    virtual std::int32_t GetRecordSize();
    virtual void SpareHook() {}
    // Writes the record into the PAR file of the process-wide names: in
    // place when it is there, else appended. False (with an error) when the
    // file cannot be opened, its header is refused, its records are damaged,
    // the record does not fit in 5000 bytes or a write fails.
    //
    // Saving and loading hold the file's lock from the moment the record
    // table is read until the file is closed, so that two programs on one
    // project never write a record over the other's; when the lock cannot
    // be had within the wait (5 seconds; SetLockWait) the user is told and
    // nothing is written. An append that fails cuts the file back to its
    // old length.
    virtual bool SaveParameters();
    static void SetLockWait(int milliseconds);
    // Reads the record from the PAR file; true only when a record of this
    // container's id was found and read. An empty file gets its header.
    virtual bool LoadParameters(const RWCString& name, const DIRECTORY* folder);
    virtual std::int32_t InputFlag(const xPrsParams* record) const;
    virtual std::int32_t OutputFlag(const xPrsParams* record) const;

    // --- the parameter dialog and the Parameters Display ---
    // Runs the process's parameter dialog from the start plane (a negative
    // one counts as 0); answers the dialog's result word with bits 31 and
    // 30 set, -1 when the user cancelled, 0 without a record.
    virtual std::int32_t EditParameters(std::int32_t startPlane);
    // The rows of the container's section in the Parameters Display, which
    // draws them; none (the base) means that the display shows its header
    // block for the container.
    virtual std::vector<xParameterRow> GetParameterRows() const { return {}; }
    // Binds the common part of the record to the dialog's "Input/Output File
    // Selection" and "Display Options" planes.
    void SetUpFileSelection(xPrsDlg* dialog);
    // The rows of the common part: the title, the input and the output.
    std::vector<xParameterRow> CommonRows() const;

    // What shows the containers' parameters: the Parameters Display installs
    // itself. ContainerCreated opens it with its header block for the first
    // container of a run; Show draws a container's rows again after they
    // were read or edited.
    class Display {
    public:
        virtual ~Display() = default;
        virtual void ContainerCreated(xPrsCont& container) = 0;
        virtual void Show(xPrsCont& container) = 0;
    };
    static void SetDisplay(Display* display);
    static Display* GetDisplay();

    bool OpenParFile(const RWCString& name, const DIRECTORY* folder);
    // Positions at the data of this container's record.
    bool FindRecord();
    bool ReadParHeader();
    bool WriteParHeader();
    bool ReadRaw(void* buffer, std::size_t n);
    bool WriteRaw(const void* buffer, std::size_t n);
    // While a record is read: the bytes of it not read yet (a reader checks
    // stored sizes against them before it allocates).
    std::size_t RecordBytesLeft() const { return recordIO_ ? recordBytes_.size() - recordPos_ : 0; }
    // A text field: int32 length (a writer cuts it to 99), then the bytes.
    bool WriteText(const RWCString& text);
    bool ReadText(RWCString& text);
    // Inside WriteRecord: the bytes written so far; inside ReadRecord: the
    // bytes read so far (both counted from the record's data, flags first).
    std::size_t RecordBytesWritten() const { return recordBytes_.size(); }
    std::size_t RecordBytesRead() const { return recordPos_; }

private:
    enum class Search { Found, NotFound, Damaged };
    Search findRecord(std::int32_t& dataStart);
    bool writeNewFile(const std::vector<char>& bytes);
    bool lockFile(kst::win32::FileLock& lock);

    std::unique_ptr<xPrsParams> record_;
    std::int32_t recordSize_ = 0;
    RWCString inputFilter_ = "*.*";
    RWCString outputFilter_ = "*.*";
    std::int16_t displayOptions_ = 1;
    RWCString title_;
    float parVersionRead_ = 0;
    float valueInUse_ = 1.0f;
    std::int32_t descriptorPathLength_ = 1025;
    std::int32_t recordFlags_ = 0;

    // The record's bytes while a record operation runs.
    bool recordIO_ = false;
    std::vector<char> recordBytes_;
    std::size_t recordPos_ = 0;
};
