/*
 * Keeps rectangles and their prompt texts in two parallel lists, so one index serves both, and
 * remembers the area last found so that Track reports only a change.
 */
#include "ui/xPromptAreas.h"

void xPromptAreas::Remove(const CPoint& p) {
    for (std::size_t i = 0; i < areas_.entries(); ++i) {
        auto* a = static_cast<CRectRWC*>(areas_[i]);
        if (!a->ContainsClosed(p)) continue;
        texts_.removeAt(i);
        areas_.removeAt(i);
        // Without this, Track would compare against a freed area.
        if (current_ == a) current_ = nullptr;
        delete a;
        return;
    }
}

bool xPromptAreas::Track(const CPoint& p, RWCollectable*& text) {
    CRectRWC* found = nullptr;
    text = nullptr;
    for (std::size_t i = 0; i < areas_.entries(); ++i) {
        auto* a = static_cast<CRectRWC*>(areas_[i]);
        if (a->ContainsClosed(p)) {
            found = a;
            text = texts_[i];
            break;
        }
    }
    if (found == current_) return false;
    current_ = found;
    return true;
}
