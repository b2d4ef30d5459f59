// Survey lines of a process: one selectable xSurveyLine per line of the
// survey file, with a short polyline of its track that the survey map
// draws; the xSurveyLineList that keeps them and tells its client (the
// process's xSurveyCounters) of every line added, removed or toggled; and
// an iterator over the selected lines.
#pragma once

#include "rw/ordcltn.h"
#include "core/xSelectableItem.h"

#include <cstdint>

class CNotifier;
class xMLine;
class xWorldPointRWC;

class xSurveyLine : public xSelectableItem {
public:
    // The number of track points of a line.
    static constexpr int kSamplePoints = 10;

    // Deselected, numbered as the line, with its track points sampled
    // from the line's records: x East (column 1), y North (column 2),
    // z the fiducial (column 0); the first and the last record always
    // among them. A line without records has no points.
    explicit xSurveyLine(xMLine& line);
    // The points go with the line; copies would share them.
    xSurveyLine(const xSurveyLine&) = delete;
    xSurveyLine& operator=(const xSurveyLine&) = delete;
    ~xSurveyLine() override;

    // Inserts an anomaly mark between the first two points after start
    // whose fiducials bracket the mark's strictly; answers its index, or 0
    // when none does (the mark is then not taken and stays the caller's).
    int InsertByFid(xWorldPointRWC* mark, int start);

    // xWorldPointRWC entries, owned.
    const RWOrdered& GetPoints() const { return points_; }

private:
    RWOrdered points_;
};

// An ordered collection that keeps a client notifier informed (not owned;
// none by default). Its items are not deleted with it.
class xOrderedList : public RWOrdered {
public:
    xOrderedList() = default;
    // The same item pointers and client.
    xOrderedList(const xOrderedList&) = default;
    xOrderedList& operator=(const xOrderedList&) = default;

    void SetClient(CNotifier* client) { client_ = client; }
    CNotifier* GetClient() const { return client_; }

protected:
    CNotifier* client_ = nullptr;
};

class xSurveyLineList : public xOrderedList {
public:
    // With a client, a selectable item is bound to it and notifies 712
    // (713) before it is added at the end.
    RWCollectable* insert(RWCollectable* item);
    RWCollectable* append(RWCollectable* item) { return insert(item); }
    // Takes the first entry equal to item out of the list and answers it
    // (null when there is none); with a client, that entry notifies 712
    // (714) first.
    virtual RWCollectable* RemoveItem(const RWCollectable* item);
    // RemoveItem, then deletes what it took out.
    virtual void DestroyItem(const RWCollectable* item);
    // The client's line counts go to 0, then the list is emptied (the
    // items destroyed by clearAndDestroy).
    void clear();
    void clearAndDestroy();

private:
    void resetClientLineCounts();
};

class xSurveyLineIterator : public RWOrderedIterator {
public:
    explicit xSurveyLineIterator(const RWOrdered& list) : RWOrderedIterator(list) {}
    // The next selected item, null at the end.
    xSelectableItem* NextSelected();
};
