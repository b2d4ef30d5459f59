// The prompt areas of a window or card: rectangles with a one-line prompt
// that the help line shows while the mouse is over them. The areas belong to
// this list; the texts stay with whoever added them.
#pragma once

#include "powerpp/collect.h"
#include "rw/ordcltn.h"

class xPromptAreas {
public:
    xPromptAreas() = default;
    xPromptAreas(const xPromptAreas&) = delete;
    xPromptAreas& operator=(const xPromptAreas&) = delete;
    ~xPromptAreas() { areas_.clearAndDestroy(); }

    void Add(CRectRWC* area, CStringRWC* text) {
        areas_.append(area);
        texts_.append(text);
    }
    // Removes and frees the first area that holds the point.
    void Remove(const CPoint& p);
    // Finds the area under the point; answers true when it differs from the
    // one found last time, with its text (null when the point is in none).
    bool Track(const CPoint& p, RWCollectable*& text);

private:
    RWOrdered areas_;
    RWOrdered texts_;
    CRectRWC* current_ = nullptr;
};
