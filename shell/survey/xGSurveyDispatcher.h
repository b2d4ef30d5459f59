// xGSurveyDispatcher: the program-wide object that rebuilds the survey
// information database when a survey is registered, answers survey-line
// items that ask for their stored selection state, and keeps lists of what
// it has registered (surveys, lines, anomalies).
//
// Providers reach it through data binding with a CTdiObjectValue:
//   5004  register the survey of the xMFile carried
//   5005  register the xMLine carried
//   5006  register an anomaly (not implemented)
//   5016  the xSelectableItem carried takes its stored selection state
// Its own dependants (the survey lines of the processes) hear 5019 when a
// line's selection is changed in the database: a boolean value with the
// state whose context is the line number.
#pragma once

#include "powerpp/tdi.h"
#include "rw/collect.h"
#include "rw/cstring.h"
#include "rw/ordcltn.h"
#include "surveydata/xSurveyCounters.h"

#include <cstdint>

class xMFile;
class xMLine;

inline constexpr long kRegisterSurveyEvent = 5004;
inline constexpr long kRegisterLineEvent = 5005;
inline constexpr long kRegisterAnomalyEvent = 5006;
inline constexpr long kQueryLineStateEvent = 5016;

// The ranges of the six parameters that the survey and line descriptions
// show, each as minimum and maximum.
struct xSurveyRanges {
    double fiducialMin = 0, fiducialMax = 0;
    double xMin = 0, xMax = 0;
    double yMin = 0, yMax = 0;
    double distanceMin = 0, distanceMax = 0;
    double topographyMin = 0, topographyMax = 0;
    double altitudeMin = 0, altitudeMax = 0;
};

// The description of a survey: name, flight, counts, then the table of
// ranges. Lines end with "\n" except the last.
RWCString SurveySummaryText(const RWCString& name, long flight, long lines, long records, const xSurveyRanges& r);
// The description of one line: "Line " and its number, then the table.
RWCString LineSummaryText(long lineNumber, const xSurveyRanges& r);

class xGSurveyDispatcher : public xSurveyCounters {
public:
    xGSurveyDispatcher();
    ~xGSurveyDispatcher() override;
    xGSurveyDispatcher(const xGSurveyDispatcher&) = delete;
    xGSurveyDispatcher& operator=(const xGSurveyDispatcher&) = delete;

    // Events 5004, 5005, 5006 and 5016 with an object value (controller
    // 0); anything else is ignored.
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    // The value carries the survey's data file (xMFile).
    virtual void RegisterSurveyInfo(CTdiValue* value);
    // The value carries a survey line (xMLine).
    virtual void RegisterLineInfo(CTdiValue* value);
    virtual void RegisterAnomalyInfo(CTdiValue* value);

    // Type 1 surveys (collectable strings), 2 lines (xSelectableItem), 3
    // anomalies; types 0 and 4 throw an xException; any other type answers
    // an empty list.
    RWOrdered& GetInternalList(int type);
    // Empties the three lists and deletes their entries.
    void ClearLists();
    // Binds the view to the entry of the list of the type whose number it
    // is (the view hears the entry's changes); false when there is none.
    // A type without a list throws as GetInternalList does.
    bool ConnectItem(CNotifier* view, long number, std::int32_t type);
    // The entry of that number and type takes the state (an illegal type is
    // reported); then the dispatcher's dependants hear 5019 with the
    // state, the number as its context.
    void SetItemState(long number, std::int32_t type, std::int16_t state);
    // The value carries a line item (xSelectableItem): it takes the
    // selection flag of its line's node in the database, or 1 when there is
    // no database or no node for the line.
    void QueryLineState(CTdiValue* value);

    // A survey's binary data file was written: when its name is new, the
    // database is created afresh with a node for the survey and one per
    // line, then flushed and closed.
    void RegisterSurveyInfo(xMFile& file);
    // One more line: registered, then the database flushed.
    void RegisterLineInfo(xMLine& line);
    // Appends the line's node (with its description) under the root.
    bool RegisterLine(xMLine& line);

    // Registers a survey by name: false when the name was registered
    // already (nothing more is done). Otherwise the database is created
    // afresh with a root node named after the survey holding its record;
    // answers whether that worked.
    bool RegisterSurvey(const RWCString& name, const RWCString& text, const RWCString& dataPath);
    // Registers one line by number under the root of the database: false
    // when the number is in the lines list already (nothing more is done),
    // otherwise it is added there and its node appended.
    bool RegisterLine(long lineNumber, const RWCString& text, const RWCString& dataPath);
    bool IsSurveyRegistered(const RWCString& name) const;

private:
    RWOrdered surveys_;
    RWOrdered lines_;
    RWOrdered anomalies_;
    RWOrdered empty_;
};

// What shows the database in a window: closing it (when the dispatcher
// goes) and building it again after a survey was registered, when it is
// open. The Survey Info window installs itself.
struct SurveyWindowCalls {
    void (*close)();
    void (*rebuildIfOpen)();
};
void SetSurveyWindowCalls(const SurveyWindowCalls* calls);

xGSurveyDispatcher* GetSurveyDispatcher();
xGSurveyDispatcher* CreateSurveyDispatcher();
void DeleteSurveyDispatcher();
