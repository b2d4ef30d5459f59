/*
 * Builds the survey information database from a written data file and passes line selections
 * between that database, the lists kept here and the dispatcher's dependants. DoUpdateModel
 * unwraps an event; for a survey, RegisterSurvey creates the database with its root node, then
 * RegisterLine appends one node per line. The root has to exist before the lines, and the close
 * has to follow the last line, because closing is what puts the new file in place of the old one
 * unless commits are held. Flag changes made on nodes come back through a listener into
 * SetItemState.
 */
#include "shell/survey/xGSurveyDispatcher.h"

#include "rw/collstr.h"
#include "core/xException.h"
#include "surveydata/xMFile.h"
#include "surveydata/xMLine.h"
#include "shell/survey/xSurveyInfo.h"
#include "core/xSelectableItem.h"
#include "xvt/xvt_dm.h"

#include <cstdio>
#include <memory>

namespace {

// As a local static the pointer is constructed on first use, so code that runs during static
// initialisation can already reach it.
std::unique_ptr<xGSurveyDispatcher>& dispatcher() {
    static std::unique_ptr<xGSurveyDispatcher> d;
    return d;
}

// fmt must take exactly one double. With "%14.1f" the value 12.5 becomes ten blanks and 12.5,
// which lines up under the 14 wide headings of appendTable. A longer figure is cut at 63
// characters by snprintf.
void appendRow(RWCString& s, const char* label, const char* fmt, double lo, double hi) {
    char buf[64];
    s += label;
    std::snprintf(buf, sizeof buf, fmt, lo);
    s += buf;
    s += "\t";
    std::snprintf(buf, sizeof buf, fmt, hi);
    s += buf;
}

void appendTable(RWCString& s, const xSurveyRanges& r) {
    s += "PARAMETER   \t";
    s += "           MIN\t";
    s += "           MAX\n";
    appendRow(s, "Fiducial    \t", "%14.3f", r.fiducialMin, r.fiducialMax);
    s += "\n";
    appendRow(s, "Nothing     \t", "%14.1f", r.xMin, r.xMax);
    s += "\n";
    appendRow(s, "Easting     \t", "%14.1f", r.yMin, r.yMax);
    s += "\n";
    appendRow(s, "Distance    \t", "%14.1f", r.distanceMin, r.distanceMax);
    s += "\n";
    appendRow(s, "Topography  \t", "%14.1f", r.topographyMin, r.topographyMax);
    s += "\n";
    appendRow(s, "Altitude    \t", "%14.1f", r.altitudeMin, r.altitudeMax);
}

} // namespace

RWCString SurveySummaryText(const RWCString& name, long flight, long lines, long records, const xSurveyRanges& r) {
    RWCString s = "Survey \t" + name + "\n";
    s += "Flight \t" + RWCString(std::to_string(flight)) + "\n";
    s += "# Lines \t" + RWCString(std::to_string(lines)) + "\n";
    s += "# FIDs \t" + RWCString(std::to_string(records)) + "\n";
    appendTable(s, r);
    return s;
}

RWCString LineSummaryText(long lineNumber, const xSurveyRanges& r) {
    RWCString s = "Line " + RWCString(std::to_string(lineNumber)) + "\n";
    appendTable(s, r);
    return s;
}

namespace {

// An index outside the array answers 0, so statistics for columns 0 to 3 alone show altitude and
// distance as 0.
float statOf(const FloatArray& a, int i) { return a.IsValidIndex(i) ? a(i) : 0.0f; }

// Fiducial (column 0), distance (5), topography (3) and altitude (4) from
// the column statistics, X and Y from the given ranges.
xSurveyRanges rangesOf(const FloatArray& min, const FloatArray& max, float x0, float x1, float y0, float y1) {
    xSurveyRanges r;
    r.fiducialMin = statOf(min, 0);
    r.fiducialMax = statOf(max, 0);
    r.xMin = x0;
    r.xMax = x1;
    r.yMin = y0;
    r.yMax = y1;
    r.distanceMin = statOf(min, 5);
    r.distanceMax = statOf(max, 5);
    r.topographyMin = statOf(min, 3);
    r.topographyMax = statOf(max, 3);
    r.altitudeMin = statOf(min, 4);
    r.altitudeMax = statOf(max, 4);
    return r;
}

} // namespace

// ---------------------------------------------------------------------------

xGSurveyDispatcher::xGSurveyDispatcher() = default;

xGSurveyDispatcher::~xGSurveyDispatcher() {
    ClearLists();
}

// Callers get the list itself, not a copy. empty_ is shared by all unknown types and cleared at
// each such call, so nothing put into it lasts.
RWOrdered& xGSurveyDispatcher::GetInternalList(int type) {
    switch (type) {
    case 1: return surveys_;
    case 2: return lines_;
    case 3: return anomalies_;
    case 0:
    case 4: throw xException(this, "Illegal type passed to GetInternalList()..");
    default: empty_.clear(); return empty_;
    }
}

void xGSurveyDispatcher::ClearLists() {
    surveys_.clearAndDestroy();
    lines_.clearAndDestroy();
    anomalies_.clearAndDestroy();
}

namespace {

// The object of the kind T that an object value carries, else null.
template <class T> T* carried(CTdiValue* value) {
    auto* v = dynamic_cast<CTdiObjectValue*>(value);
    return v ? v->GetObject<T>() : nullptr;
}

} // namespace

// TRUE means that the event was recognised, not that it worked: results of the registrations are
// dropped, and a value carrying the wrong kind of object still answers TRUE.
BOOLEAN xGSurveyDispatcher::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId != 0 || !PPCanCast<CTdiObjectValue>(value)) return FALSE;
    switch (event) {
    case kRegisterSurveyEvent: RegisterSurveyInfo(value); return TRUE;
    case kRegisterLineEvent: RegisterLineInfo(value); return TRUE;
    case kRegisterAnomalyEvent: RegisterAnomalyInfo(value); return TRUE;
    case kQueryLineStateEvent: QueryLineState(value); return TRUE;
    }
    return FALSE;
}

void xGSurveyDispatcher::RegisterSurveyInfo(CTdiValue* value) {
    if (xMFile* f = carried<xMFile>(value)) RegisterSurveyInfo(*f);
}

void xGSurveyDispatcher::RegisterLineInfo(CTdiValue* value) {
    if (xMLine* line = carried<xMLine>(value)) RegisterLine(*line);
    FlushSurveyDatabase();
}

void xGSurveyDispatcher::RegisterAnomalyInfo(CTdiValue*) {
    xvt_dm_post_error("xGSurveyDispatcher::RegisterAnomalyInfo(..) is not implemented.");
}

bool xGSurveyDispatcher::ConnectItem(CNotifier* view, long number, std::int32_t type) {
    xSelectableItem probe(number);
    // The list is fetched before view is tested, so types 0 and 4 throw even for a null view. The
    // cast turns an entry that is no xSelectableItem, such as a survey's string, into "not found".
    auto* entry = dynamic_cast<xSelectableItem*>(GetInternalList(type).find(&probe));
    if (!entry || !view) return false;
    CTdiConnection bind(entry, view);
    return true;
}

namespace {
// A node's check flag reaches the dispatcher's list and dependants.
const bool kCheckFlagListenerInstalled = (SetCheckFlagListener([](long number, std::int32_t type, std::int16_t flag) {
                                              // The dispatcher is looked up at each call instead
                                              // of being captured, so the listener stays good
                                              // after a dispatcher is deleted and another one
                                              // created.
                                              GetSurveyDispatcher()->SetItemState(number, type, flag);
                                          }),
                                          true);
} // namespace

// The exception is caught here, so dependants are notified even when the type is illegal or no
// entry matches. The entry takes the state as given, while dependants hear a boolean: state 2 is
// stored as 2 but sent as TRUE.
void xGSurveyDispatcher::SetItemState(long number, std::int32_t type, std::int16_t state) {
    try {
        xSelectableItem probe(number);
        if (auto* entry = dynamic_cast<xSelectableItem*>(GetInternalList(type).find(&probe))) entry->SetState(state);
    } catch (const xException& e) {
        xvt_dm_post_error("%s", e.GetMessage().data());
    }
    // Dependants learn the request: the state, for the item with that number.
    CTdiBooleanValue request(state ? TRUE : FALSE, this, number);
    TdiNotify(kSetItemStateByDataEvent, &request);
}

void xGSurveyDispatcher::QueryLineState(CTdiValue* value) {
    xSelectableItem* item = carried<xSelectableItem>(value);
    if (!item) return;
    std::int16_t state = 1;
    xSurveyInfoNode root;
    // OpenSurveyRoot may open the database, which then stays open, and it answers true even if the
    // root could not be read. That is why IsValid is tested as well.
    if (OpenSurveyRoot(root) && root.IsValid()) {
        xSurveyInfoNode node;
        if (root.FindChild(item->GetItemData(), node)) state = node.GetItem().GetCheckFlag();
    }
    item->SetState(state);
}

namespace {
// Null until a window installs its calls, so each use tests it. The pointer is constant
// initialised, so an installation made during static initialisation is not overwritten.
const SurveyWindowCalls* gWindowCalls = nullptr;
}

void xGSurveyDispatcher::RegisterSurveyInfo(xMFile& f) {
    const RWCString name = f.GetFileName();
    if (IsSurveyRegistered(name)) return;
    xSurveyRanges r = rangesOf(f.GetColumnMinima(), f.GetColumnMaxima(), f.GetMinX(), f.GetMaxX(), f.GetMinY(),
                               f.GetMaxY());
    RWCString text = SurveySummaryText(name, f.GetFlight(), f.GetNumberOfLines(), f.GetNumberOfRecords(), r);
    if (!RegisterSurvey(name, text, f.GetFullPath())) return;
    // Reading has to start at the first line again. A line that fails to register does not stop
    // the ones after it.
    f.Rewind();
    xMLine line(&f);
    while (f.ReadNextLine(line)) RegisterLine(line);
    FlushSurveyDatabase();
    CloseSurveyDatabase();
    // The window rebuilds last, after the close, because until then the new nodes are in a
    // temporary file and not under the database's name.
    if (gWindowCalls) gWindowCalls->rebuildIfOpen();
}

void xGSurveyDispatcher::RegisterLineInfo(xMLine& line) {
    RegisterLine(line);
    FlushSurveyDatabase();
}

bool xGSurveyDispatcher::RegisterLine(xMLine& line) {
    xSurveyRanges r = rangesOf(line.GetColumnMinima(), line.GetColumnMaxima(), line.GetMinX(), line.GetMaxX(),
                               line.GetMinY(), line.GetMaxY());
    const RWCString path = line.GetMData() ? line.GetMData()->GetFullPath() : RWCString();
    return RegisterLine(line.GetLineNumber(), LineSummaryText(line.GetLineNumber(), r), path);
}

bool xGSurveyDispatcher::IsSurveyRegistered(const RWCString& name) const {
    RWCollectableString probe(name);
    return surveys_.contains(&probe);
}

bool xGSurveyDispatcher::RegisterSurvey(const RWCString& name, const RWCString& text, const RWCString& dataPath) {
    if (IsSurveyRegistered(name)) return false;
    surveys_.insert(new RWCollectableString(name));
    if (!CreateSurveyDatabase(GetSurveyDatabaseName())) return false;
    // CreateSurveyDatabase has left the root location at -1, and the first node created in that
    // state becomes the root.
    xSurveyInfoNode root(name, xSurveyInfoRecord(text, dataPath, xSurveyInfoRecord::Survey, 0));
    return root.IsValid();
}

bool xGSurveyDispatcher::RegisterLine(long lineNumber, const RWCString& text, const RWCString& dataPath) {
    xSelectableItem item(lineNumber);
    if (lines_.contains(&item)) return false;
    // The list owns and later deletes its entries, so it gets a heap copy of the local probe.
    lines_.insert(new xSelectableItem(item));
    xSurveyInfoNode root;
    // The root comes first because creating the child needs an open database. With no root there,
    // the child would become the root itself.
    if (!OpenSurveyRoot(root) || !root.IsValid()) return false;
    xSurveyInfoNode child(RWCString(std::to_string(lineNumber)),
                          xSurveyInfoRecord(text, dataPath, xSurveyInfoRecord::Line, 1));
    return child.IsValid() && root.AppendChild(child);
}

// ---------------------------------------------------------------------------

xGSurveyDispatcher* CreateSurveyDispatcher() {
    DeleteSurveyDispatcher();
    dispatcher() = std::make_unique<xGSurveyDispatcher>();
    return dispatcher().get();
}

// Creates the dispatcher on demand, so the answer is not null. The pointer must not be kept across
// CreateSurveyDispatcher or DeleteSurveyDispatcher, since both destroy the object.
xGSurveyDispatcher* GetSurveyDispatcher() {
    if (!dispatcher()) CreateSurveyDispatcher();
    return dispatcher().get();
}

void SetSurveyWindowCalls(const SurveyWindowCalls* calls) { gWindowCalls = calls; }

void DeleteSurveyDispatcher() {
    // The window closes first, while the dispatcher still exists.
    if (gWindowCalls) gWindowCalls->close();
    dispatcher().reset();
}
