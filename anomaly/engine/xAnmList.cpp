/*
 * Keeps the anomalies of a process in order, tells the client about changes, and moves the list to
 * and from its file. Reading goes from xAnmFile::Restore through ReadList to xAnmList::Restore,
 * which appends anomaly by anomaly; writing goes from Save through WriteList to saveGuts. The
 * state that Restore leaves in xAnmFile decides whether Save refuses, asks or writes, so Restore
 * has to come first. The iterator's methods are layered on NextMatching and share one position.
 */
#include "anomaly/engine/xAnmList.h"

#include "anomaly/engine/xAnmFamily.h"
#include "core/xDoc.h"
#include "core/xReport.h"
#include "rw/restore.h"
#include "rw/rwfile.h"
#include "surveydata/xSurveyCounters.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unistd.h>

xAnmList::xAnmList() { TheAnmFamily(); }

RWCollectable* xAnmList::append(xAPAnomaly* a) {
    if (a && client_) {
        // The client has to be a dependant before the notice goes out, or it would miss it. At
        // that moment the anomaly is not yet in the list.
        a->AddDependent(client_);
        a->Notify(kAnomalyAddedNotice);
    }
    return RWOrdered::append(a);
}

RWCollectable* xAnmList::remove(xAPAnomaly* a) {
    // The notice is sent while the anomaly is still listed and without checking that it is, so
    // pass only anomalies of this list.
    if (a && client_) a->Notify(kAnomalyRemovedNotice);
    lastResult_ = RWOrdered::remove(a);
    return lastResult_;
}

void xAnmList::removeAndDestroy(xAPAnomaly* a) { delete static_cast<xAPAnomaly*>(remove(a)); }

// Compacts the list in place: kept never passes i, so no entry is overwritten before it is read.
// From A B C D with B and C picked, the slots become A D C D and the last two are dropped. Null
// entries are kept. The test must not change the list, since n is taken once and the slots are in
// motion.
std::size_t xAnmList::RemoveAndDestroyIf(const std::function<bool(xAPAnomaly&)>& test) {
    std::size_t kept = 0, n = entries();
    std::vector<xAPAnomaly*> gone;
    for (std::size_t i = 0; i < n; ++i) {
        xAPAnomaly* a = At(i);
        if (a && test(*a))
            gone.push_back(a);
        else
            (*this)[kept++] = a;
    }
    while (entries() > kept) removeLast();
    // Notices go out only after the list has shrunk, unlike in remove, where the anomaly is still
    // listed; each anomaly is alive until its client has been told.
    for (xAPAnomaly* a : gone) {
        if (client_) a->Notify(kAnomalyRemovedNotice);
        delete a;
    }
    return gone.size();
}

void xAnmList::clear() {
    // One Reset replaces a removal notice per anomaly. A client that is not an xSurveyCounters is
    // told nothing.
    if (auto* c = dynamic_cast<xSurveyCounters*>(client_)) c->Reset();
    RWOrdered::clear();
}

void xAnmList::clearAndDestroy() {
    if (auto* c = dynamic_cast<xSurveyCounters*>(client_)) c->Reset();
    RWOrdered::clearAndDestroy();
}

int xAnmList::compareTo(const RWCollectable*) const {
    kst::ReportError("%s", "xAnmList::compareTo method is not implemented.");
    return 1;
}

bool xAnmList::isEqual(const RWCollectable*) const {
    kst::ReportError("%s", "xAnmList::isEqual method is not implemented.");
    return true;
}

// The 4 bytes are the uint32 count. This sum must stay in step with what saveGuts writes, and it
// needs a list without null entries.
RWspace xAnmList::binaryStoreSize() const {
    RWspace s = name_.binaryStoreSize() + 4;
    for (RWCollectable* a : *this) s += a->binaryStoreSize();
    return s;
}

void xAnmList::saveGuts(RWFile& f) const {
    name_.saveOn(f);
    const std::size_t n = entries();
    f.Write(static_cast<std::uint32_t>(n));
    // Storing an anomaly waits on memory: for the anomaly, then for the
    // storage of its list of component values and the values, which lie
    // inside it unless there are many. Each is fetched a few anomalies
    // ahead of the one being stored, the anomaly first. (The lines are
    // fetched one by one: GCC drops a loop that only fetches.)
    constexpr std::size_t ahead = 4;
    auto fetchAnomaly = [&](std::size_t i) {
        const char* a = reinterpret_cast<const char*>(At(i));
        // An anomaly need not start on a cache line boundary, so up to 320 bytes can touch six
        // lines: five fetches at steps of 64, and one for the last byte.
        static_assert(sizeof(xAPAnomaly) <= 5 * 64);
        __builtin_prefetch(a);
        __builtin_prefetch(a + 64);
        __builtin_prefetch(a + 128);
        __builtin_prefetch(a + 192);
        __builtin_prefetch(a + 256);
        __builtin_prefetch(a + sizeof(xAPAnomaly) - 1);
    };
    kst::PointerNumbers* numbers = rwSaveNumbers();
    auto fetchValues = [&](std::size_t i) {
        const xAPAnomaly* a = At(i);
        // This reads the anomaly itself, so it pays off only if fetchAnomaly asked for that
        // anomaly some steps earlier.
        const RWOrdered* values = a->GetComponentList();
        if (!values || values->isEmpty()) return;
        const char* inside = reinterpret_cast<const char*>(a);
        auto outside = [&](const void* p) {
            const char* at = static_cast<const char*>(p);
            return at < inside || at >= inside + sizeof(xAPAnomaly);
        };
        // Storage inside the anomaly was already covered by fetchAnomaly; only separate
        // allocations need a fetch of their own.
        if (outside(values->begin())) __builtin_prefetch(values->begin());
        for (RWCollectable* p : *values) {
            if (outside(p)) __builtin_prefetch(p);
            // Its place in the table of stored objects, once the table is
            // looked at (points met before are).
            if (const void* slot = numbers ? numbers->FirstSlotOf(p) : nullptr) __builtin_prefetch(slot);
        }
    };
    // Primes the pipeline: anomalies 0 to 7 and the values of 0 to 3. The main loop then starts at
    // i = 0 with anomaly 8 and the values of 4, so each anomaly is fetched four steps before its
    // values are looked at.
    for (std::size_t i = 0; i < n && i < 2 * ahead; ++i) fetchAnomaly(i);
    for (std::size_t i = 0; i < n && i < ahead; ++i) fetchValues(i);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 2 * ahead < n) fetchAnomaly(i + 2 * ahead);
        if (i + ahead < n) fetchValues(i + ahead);
        At(i)->saveGuts(f);
    }
}

bool xAnmList::Restore(RWFile& f, float fileVersion) {
    lastResult_ = nullptr;
    name_.restoreFrom(f);
    std::uint32_t n = 0;
    // Without a count nothing can be read, so the file is marked failed and the list gets no
    // entries.
    if (f.Error() || !f.Read(n)) {
        f.SetError();
        return false;
    }
    // Each anomaly is read on its own: a count beyond the bytes left ends
    // at the first one the file cannot hold, the whole ones kept. An empty
    // list first takes room for as many as the bytes left can hold (each
    // at least its record and its count of points).
    if (isEmpty()) {
        const long left = f.Size() - f.CurOffset();
        // The smaller of n and room is reserved, so a damaged count of billions cannot ask for
        // more memory than the file's size justifies.
        const std::size_t room = left > 0 ? static_cast<std::size_t>(left) / (xAnomaly::kRecordBytes + 4) : 0;
        RWOrdered::operator=(RWOrdered(std::min<std::size_t>(n, room)));
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        auto* a = new xAPAnomaly(0);
        // A failed anomaly is deleted before append, so neither the list nor the client ever sees
        // it.
        if (!a->Restore(f, fileVersion)) {
            delete a;
            f.SetError();
            return false;
        }
        append(a);
    }
    return true;
}

// --- the iterator ---------------------------------------------------------------

xAnmListIterator::xAnmListIterator(const xAnmList& list)
    : list_(list), filter_(static_cast<std::int32_t>(0xF0FFFFFFu) | TheAnmFamily().GetFamily()) {}

// Uses the family current at the time of the call, while the default filter took its family bits
// when the iterator was made. With Bodies current, filter 0xF2FFFFFF and type 0x2020400 agree on
// 0x2000000 and share 0x20400, so the type passes. Type 0x10400 passes as UserDef, although it has
// no family bits.
bool xAnmListIterator::Passes(std::int32_t filter, std::int32_t type) {
    const std::int32_t family = TheAnmFamily().GetFamily();
    const bool familyOk = (filter & type & 0x0F000000) == family || (type & 0x0FFF0000) == 0x10000;
    return familyOk && (filter & type & static_cast<std::int32_t>(0xF0FFFFFFu)) > 0;
}

// The position moves past rejected and null entries too. After a null answer the iterator stays at
// the end until Reset, whichever of the Next methods is called.
xAPAnomaly* xAnmListIterator::NextMatching() {
    while (pos_ < list_.entries()) {
        xAPAnomaly* a = list_.At(pos_++);
        if (a && Passes(filter_, a->GetTypeWord())) return a;
    }
    return nullptr;
}

xAPAnomaly* xAnmListIterator::NextSelected() {
    while (xAPAnomaly* a = NextMatching())
        if (a->IsSelected()) return a;
    return nullptr;
}

xAPAnomaly* xAnmListIterator::NextUnselected() {
    while (xAPAnomaly* a = NextMatching())
        if (!a->IsSelected()) return a;
    return nullptr;
}

xAPAnomaly* xAnmListIterator::NextOnLine(std::int32_t line) {
    while (xAPAnomaly* a = NextMatching())
        if (a->GetLineId() == line) return a;
    return nullptr;
}

// Filter and line are already settled by NextOnLine, so only the selection is left to test here.
xAPAnomaly* xAnmListIterator::NextSelectedOnLine(std::int32_t line) {
    while (xAPAnomaly* a = NextOnLine(line))
        if (a->IsSelected()) return a;
    return nullptr;
}

xAPAnomaly* xAnmListIterator::NextUnselectedOnLine(std::int32_t line) {
    while (xAPAnomaly* a = NextOnLine(line))
        if (!a->IsSelected()) return a;
    return nullptr;
}

// --- the file ---------------------------------------------------------------------

namespace kst::anm {

// Shape bits move up one place within their family: 0x1010000 becomes 0x1020000. The two
// exceptions must be tested before the doubling, which would turn 0x100000 into 0x200000 instead
// of UserDef. Apply it once per anomaly, as a second pass would shift the codes again.
std::int32_t RemapOldShape(std::int32_t s) {
    const std::int32_t f = s & 0x0F000000, r = s & ~0x0F000000;
    if (r == 0x100000) return 0x10000;
    if (s == 0x200000) return s;
    return f + 2 * r;
}

ReadResult ReadList(const std::string& path, xAnmList& list, float* version) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return ReadResult::NoFile;
    RWFile f(path.c_str(), "rb");
    if (!f.isValid()) return ReadResult::Unreadable;
    if (f.IsEmpty()) return ReadResult::NoFile;
    float v = 0.0f;
    if (!f.Read(v)) return ReadResult::Damaged;
    // Handed over before the check, so the caller learns the number of a rejected version too.
    if (version) *version = v;
    if (v != kFileVersion && v != kOldFileVersion) return ReadResult::WrongVersion;
    // The list is one stored object under RWOrdered's class id.
    list.SetRestoreVersion(v);
    // restoreGuts has no version parameter, so the version travels in the list's own field; it
    // goes back to 4.0 whether or not the restore succeeds.
    const bool whole = rwRestoreInto(f, list);
    list.SetRestoreVersion(kFileVersion);
    if (!whole) return ReadResult::Damaged;
    // Bytes after the list are not part of it.
    if (f.CurOffset() != f.Size()) return ReadResult::Damaged;
    return ReadResult::Whole;
}

bool WriteList(const std::string& path, const xAnmList& list) {
    std::error_code ec;
    // The data goes to a temporary file, so opening that would not reveal that the target itself
    // is write-protected; it has to be asked separately.
    if (std::filesystem::exists(path, ec) && ::access(path.c_str(), W_OK) != 0) return false;
    const std::string temp = kst::MakeTempBeside(path);
    if (temp.empty()) return false;
    bool ok = false;
    {
        // The inner scope ends the RWFile's life before FinishReplace takes over the temporary
        // file.
        RWFile f(temp.c_str(), "wb+");
        if (f.isValid()) {
            f.Write(kFileVersion);
            list.recursiveSaveOn(f);
            ok = !f.Error() && f.Flush();
        }
    }
    // FinishReplace is called after a failed write as well, with ok false, so that it learns the
    // outcome.
    return kst::FinishReplace(temp, path, ok) && ok;
}

} // namespace kst::anm

// --- the file of a process -----------------------------------------------------------

void RenumberAnomalies(xAnmList& list) {
    for (std::size_t i = 0; i < list.entries(); ++i) list.At(i)->SetId(static_cast<std::int32_t>(i));
}

void xAnmFile::Restore(const std::string& path, xAnmList& list, const RWCString* dataName) {
    // Stays -1 when no version could be read, as with a missing file.
    float version = -1.0f;
    const kst::anm::ReadResult r = kst::anm::ReadList(path, list, &version);
    version_ = version;
    switch (r) {
    // A missing file leaves nothing to lose, so it counts as Whole and the first Save can create
    // it without a question.
    case kst::anm::ReadResult::NoFile: state_ = State::Whole; break;
    case kst::anm::ReadResult::Whole: state_ = State::Whole; break;
    case kst::anm::ReadResult::WrongVersion:
        state_ = State::Partial;
        kst::ReportError("The anomaly file %s has a wrong format. The program will ignore it!", path.c_str());
        break;
    case kst::anm::ReadResult::Damaged:
    case kst::anm::ReadResult::Unreadable:
        state_ = State::Partial;
        kst::ReportError("The anomaly file %s could not be read whole: %zu anomalies of it were read.", path.c_str(),
                         list.entries());
        break;
    }
    // A damaged file may still have yielded anomalies, so the name question and the shape
    // conversion apply to it as well.
    const bool read = r == kst::anm::ReadResult::Whole || r == kst::anm::ReadResult::Damaged;
    if (read && dataName && toLower(list.GetName()) != toLower(*dataName)) {
        const int answer = kst::Ask("Destroy", "Use", nullptr,
                                    "The anomalies of <%s> file have been picked using <%s> file. What you'd like to "
                                    "do with them?",
                                    list.GetName().data(), dataName->data());
        // 0 is the first button, "Destroy"; Save relies on the same numbering for "Yes".
        if (answer == 0) {
            list.clearAndDestroy();
            list.SetName(*dataName);
        }
    }
    if (read && version == kst::anm::kOldFileVersion) {
        for (std::size_t i = 0; i < list.entries(); ++i) {
            xAPAnomaly* a = list.At(i);
            a->SetShape(kst::anm::RemapOldShape(a->GetShape()));
        }
        kst::ReportNote("%s", "Old version of .anm file, supported only partially (ribbon bodies have been superceeded).");
    }
    // Comes last, after anomalies may have been destroyed, so the ids match the final positions.
    RenumberAnomalies(list);
}

bool xAnmFile::Save(const std::string& path, const xAnmList& list) {
    if (state_ == State::NotRead) return false;
    if (state_ == State::Partial &&
        kst::Ask("Yes", "No", nullptr,
                 "The anomaly file %s was not read whole. Replace it with the %zu anomalies of this session?",
                 path.c_str(), list.entries()) != 0)
        return false;
    // On failure state_ is left alone, so a list read in part brings up the question again at the
    // next attempt.
    if (!kst::anm::WriteList(path, list)) {
        kst::ReportError("File %s does not exist.", path.c_str());
        return false;
    }
    // The file now holds exactly this list, so later saves need no question.
    state_ = State::Whole;
    return true;
}
