// xGSurveyDispatcher: the program-wide object that rebuilds the survey
// information database when a survey is registered, answers survey-line
// items that ask for their stored selection state, and keeps lists of what
// it has registered (surveys, lines, anomalies).
#pragma once

#include "powerpp/tdi.h"
#include "rw/collect.h"
#include "rw/cstring.h"
#include "rw/ordcltn.h"

#include <cstdint>

class xMFile;
class xMLine;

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

class xGSurveyDispatcher : public CNotifier {
public:
    xGSurveyDispatcher();
    ~xGSurveyDispatcher() override;
    xGSurveyDispatcher(const xGSurveyDispatcher&) = delete;
    xGSurveyDispatcher& operator=(const xGSurveyDispatcher&) = delete;

    // Type 1 surveys, 2 lines, 3 anomalies; types 0 and 4 throw an
    // xException; any other type answers an empty list.
    RWOrdered& GetInternalList(int type);
    // Empties the three lists and deletes their entries.
    void ClearLists();
    // Tells the dispatcher's dependants (event 5019, a boolean value whose
    // context is the item number) that the item's state is to change.
    void SetItemState(long number, std::int32_t type, std::int16_t state);
    // A survey's binary data file was written: when its name is new, the
    // database is created afresh with a node for the survey and one per
    // line, then flushed and closed.
    virtual void RegisterSurveyInfo(xMFile& file);
    // One more line: registered, then the database flushed.
    virtual void RegisterLineInfo(xMLine& line);
    virtual void RegisterAnomalyInfo(void* value);
    // Appends the line's node (with its description) under the root.
    bool RegisterLine(xMLine& line);

    // Registers a survey by name: false when the name was registered
    // already (nothing more is done). Otherwise the database is created
    // afresh with a root node named after the survey holding its record;
    // answers whether that worked.
    bool RegisterSurvey(const RWCString& name, const RWCString& text, const RWCString& dataPath);
    // Registers one line by number under the root of the database.
    bool RegisterLine(long lineNumber, const RWCString& text, const RWCString& dataPath);
    bool IsSurveyRegistered(const RWCString& name) const;

private:
    RWOrdered surveys_;
    RWOrdered lines_;
    RWOrdered anomalies_;
    RWOrdered empty_;
};

xGSurveyDispatcher* GetSurveyDispatcher();
xGSurveyDispatcher* CreateSurveyDispatcher();
void DeleteSurveyDispatcher();
