// xAnmList: the ordered list of a project's anomalies (xAPAnomaly), with a
// client (the process's survey counters) that each anomaly tells when it
// is added, removed or selected. It owns nothing by itself: the process
// destroys the anomalies through it. Its collectable identity is that of
// RWOrdered.
//
// Stored form on an RWFile: the name (uint32 length, characters), uint32
// count, then every anomaly's own stored form (no class id in front).
//
// xAnmListIterator hands out the anomalies whose type word T matches its
// filter F: ((F & T & 0x0F000000) equals the current family, or T's shape
// is UserDef) and (F & T & 0xF0FFFFFF) > 0; by default F is 0xF0FFFFFF with
// the current family's bits.
#pragma once

#include "anomaly/engine/xAnomaly.h"
#include "surveydata/xSurveyLine.h"

#include <cstdint>
#include <functional>
#include <string>

class xAnmList : public xOrderedList {
public:
    // Installs the program's family for the counters.
    xAnmList();
    // Shares the entries (not the anomalies), the client and the name.
    xAnmList(const xAnmList&) = default;
    ~xAnmList() override = default;

    RWClassID isA() const override { return RWID_ORDERED; }
    const RWCString& GetName() const { return name_; }
    void SetName(const RWCString& name) { name_ = name; }
    xAPAnomaly* At(std::size_t i) const { return static_cast<xAPAnomaly*>((*this)[i]); }

    // With a client, the client becomes a dependant of the anomaly, which
    // then tells it 709; the anomaly is appended.
    RWCollectable* append(xAPAnomaly* a);
    RWCollectable* insert(xAPAnomaly* a) { return lastResult_ = append(a); }
    // With a client the anomaly tells it 707; then it leaves the list.
    RWCollectable* remove(xAPAnomaly* a);
    void removeAndDestroy(xAPAnomaly* a);
    // Removes (telling 707) and destroys every anomaly the test picks, in
    // one pass; the number removed.
    std::size_t RemoveAndDestroyIf(const std::function<bool(xAPAnomaly&)>& test);
    // The client's counts go to 0, then the list empties (destroying the
    // anomalies with clearAndDestroy).
    void clear();
    void clearAndDestroy();
    int compareTo(const RWCollectable*) const override;
    bool isEqual(const RWCollectable*) const override;

    RWspace binaryStoreSize() const override;
    void saveGuts(RWFile& f) const override;
    // Anomalies come back as xAPAnomaly objects appended (told 709) while
    // they are whole; the first damaged one ends the restore with the file
    // marked failed, the whole ones kept.
    void restoreGuts(RWFile& f) override { Restore(f, restoreVersion_); }
    // The list file version the stored form is read as (4.0 unless set).
    void SetRestoreVersion(float v) { restoreVersion_ = v; }
    bool Restore(RWFile& f, float fileVersion);
    using RWOrdered::restoreGuts;
    using RWOrdered::saveGuts;

private:
    RWCString name_;
    RWCollectable* lastResult_ = nullptr;
    float restoreVersion_ = 4.0f;
};

class xAnmListIterator {
public:
    explicit xAnmListIterator(const xAnmList& list);
    void SetFilter(std::int32_t mask) { filter_ = mask; }
    std::int32_t GetFilter() const { return filter_; }
    void Reset() { pos_ = 0; }
    // Every entry, unfiltered.
    xAPAnomaly* operator()() { return pos_ < list_.entries() ? list_.At(pos_++) : nullptr; }
    xAPAnomaly* NextMatching();
    xAPAnomaly* NextSelected();
    xAPAnomaly* NextUnselected();
    xAPAnomaly* NextOnLine(std::int32_t line);
    xAPAnomaly* NextSelectedOnLine(std::int32_t line);
    xAPAnomaly* NextUnselectedOnLine(std::int32_t line);
    // Whether a type word passes a filter under the current family.
    static bool Passes(std::int32_t filter, std::int32_t type);

private:
    const xAnmList& list_;
    std::size_t pos_ = 0;
    std::int32_t filter_;
};

// The anomaly list file (.ANM): float32 version (4.0 written; 3.3 and 4.0
// read), then the list as one stored object under RWOrdered's class id.
namespace kst::anm {

inline constexpr float kFileVersion = 4.0f;
inline constexpr float kOldFileVersion = 3.3f;

enum class ReadResult {
    NoFile,       // no file, or an empty one: nothing to read
    Whole,        // the whole list read
    WrongVersion, // a version neither 3.3 nor 4.0: nothing read
    Damaged,      // cut or damaged: the whole anomalies before the fault read
    Unreadable,   // it exists but cannot be opened for reading
};

// Reads the file into the (empty) list; version gets the version read.
ReadResult ReadList(const std::string& path, xAnmList& list, float* version = nullptr);
// The shape codes of a 3.3 file in today's codes.
std::int32_t RemapOldShape(std::int32_t shape);
// Writes the list under the path as a whole-file replacement: the old file
// stays as it was unless every byte reached the disk. False when it cannot
// be written (an existing file this user may not write is refused as well).
bool WriteList(const std::string& path, const xAnmList& list);

} // namespace kst::anm

// The anomaly list file of a process: it remembers whether the list came
// whole from its file (or no file existed), so that a list never read, or
// read only in part, is not saved over the file without the user's word.
class xAnmFile {
public:
    enum class State { NotRead, Whole, Partial };

    // Reads the file into the empty list, then numbers the anomalies 0..n-1.
    // A wrong version is ignored after a message; a file that cannot be
    // read whole is named once, what was whole kept. With a data file name
    // that differs (in more than letter case) from the list's, asks whether
    // to "Destroy" the anomalies (the list then takes the data's name) or
    // "Use" them. A 3.3 file gets today's shape codes and a note.
    void Restore(const std::string& path, xAnmList& list, const RWCString* dataName = nullptr);
    // Writes the list as a whole-file replacement: nothing for a list never
    // read; for one read in part only after Yes to a question naming the
    // file. "File %s does not exist." when it cannot be written (the list
    // stays). True when written.
    bool Save(const std::string& path, const xAnmList& list);
    State GetState() const { return state_; }
    float GetVersion() const { return version_; }

private:
    State state_ = State::NotRead;
    float version_ = -1.0f;
};

// Every anomaly's id becomes its position in the list.
void RenumberAnomalies(xAnmList& list);
