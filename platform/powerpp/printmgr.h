// The print manager: a queue of pages (a view, the page's rectangle in the
// view's co-ordinates and an index) printed in one job. Each queued page
// is drawn by the view's DoPrintDraw on a window of the job whose drawing
// is in screen pixels, scaled to the printer.
#pragma once

#include "powerpp/geometry.h"
#include "rw/cstring.h"
#include "xvt/xvt_print.h"

#include <vector>

class CScroller;

class CPrintMgr {
public:
    struct Entry {
        CScroller* view;
        CRect page;
        long index;
    };

    void Insert(CScroller* view, const CRect& page, long index) { queue_.push_back({view, page, index}); }
    const std::vector<Entry>& GetQueue() const { return queue_; }
    void Clear() { queue_.clear(); }

    // Prints the queue and empties it: FALSE when the record is invalid,
    // the queue empty, or the job failed to start or to finish a page.
    // While a page is drawn its view lies in a window of the job sized to
    // the page in the view's units; it returns to its enclosure and frame.
    BOOLEAN Print(PRINT_RCD rcd, const RWCString& jobName);
    // Whether the last Print started its job and then failed (a page that
    // did not open or close, or output that did not end), as against a job
    // that never started (an invalid record, a cancelled file choice).
    bool Failed() const { return failed_; }

private:
    std::vector<Entry> queue_;
    bool failed_ = false;
};
