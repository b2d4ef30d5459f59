/*
 * Thins the records of an xMLine to a fixed number of map points, lets marks be slotted in among
 * them by fiducial, and keeps a client's counts in step with a list of such lines. Adding and
 * removing notify through the item itself, while emptying the list resets the counts in one go.
 * The points are heap objects that their line destroys.
 */
#include "surveydata/xSurveyLine.h"

#include "numeric/xWorldPoint.h"
#include "surveydata/xMLine.h"
#include "surveydata/xSurveyCounters.h"

xSurveyLine::xSurveyLine(xMLine& line) : xSelectableItem(line.GetLineNumber()) {
    const int first = line.GetRowFirst();
    const int last = line.GetRowLast();
    if (last < first) return;
    // Dividing by 8 keeps the first nine rows inside the line, and the tenth is set to the last
    // row. Rows 0 to 99 give step 12, so 0, 12 and so on to 96, then 99; rows 0 to 4 give step 0,
    // so row 0 nine times, then 4.
    const int step = (last - first) / (kSamplePoints - 2);
    for (int i = 0; i < kSamplePoints; ++i) {
        int row = first + step * i;
        if (row > last || i == kSamplePoints - 1) row = last;
        const FloatArray* r = line.RowAt(row);
        if (!r) continue;
        points_.insert(new xWorldPointRWC((*r)(1), (*r)(2), (*r)(0)));
    }
}

xSurveyLine::~xSurveyLine() { points_.clearAndDestroy(); }

int xSurveyLine::InsertByFid(xWorldPointRWC* mark, int start) {
    if (!mark) return 0;
    const float fid = mark->GetZ();
    const int n = static_cast<int>(points_.entries());
    // The search begins at 1, so an insertion never answers 0 and 0 can mean not taken.
    for (int i = (start < 0 ? 0 : start) + 1; i < n; ++i) {
        const float before = static_cast<xWorldPointRWC*>(points_[i - 1])->GetZ();
        const float after = static_cast<xWorldPointRWC*>(points_[i])->GetZ();
        if (before < fid && after > fid) {
            points_.insertAt(i, mark);
            return i;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------

RWCollectable* xSurveyLineList::insert(RWCollectable* item) {
    if (item && client_) {
        if (auto* selectable = dynamic_cast<xSelectableItem*>(item)) {
            CTdiConnection(selectable, client_);
            selectable->NotifyChanged(kItemAddedNotice);
        }
    }
    return RWOrdered::insert(item);
}

RWCollectable* xSurveyLineList::RemoveItem(const RWCollectable* item) {
    RWCollectable* entry = find(item);
    if (!entry) return nullptr;
    // The entry itself tells the client, so the counts follow what the
    // list holds even when a look-alike was given.
    if (client_)
        if (auto* selectable = dynamic_cast<xSelectableItem*>(entry)) selectable->NotifyChanged(kItemRemovedNotice);
    return remove(entry);
}

void xSurveyLineList::DestroyItem(const RWCollectable* item) { delete RemoveItem(item); }

void xSurveyLineList::resetClientLineCounts() {
    if (auto* counters = dynamic_cast<xSurveyCounters*>(client_)) counters->ResetLineCounts();
}

void xSurveyLineList::clear() {
    // No removal notice goes out per item here, so the counts are reset as a whole.
    resetClientLineCounts();
    RWOrdered::clear();
}

void xSurveyLineList::clearAndDestroy() {
    resetClientLineCounts();
    RWOrdered::clearAndDestroy();
}

// ---------------------------------------------------------------------------

xSelectableItem* xSurveyLineIterator::NextSelected() {
    while (RWCollectable* c = (*this)()) {
        auto* item = dynamic_cast<xSelectableItem*>(c);
        if (item && item->IsSelected()) return item;
    }
    return nullptr;
}
