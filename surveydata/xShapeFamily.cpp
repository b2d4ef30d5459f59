/*
 * Holds one process-wide pointer to the shape family, never deleting it, and finds a type's shape
 * by trying that family's codes in index order.
 */
#include "surveydata/xShapeFamily.h"

namespace {
xShapeFamily* gFamily = nullptr;
}

xShapeFamily* SetShapeFamily(xShapeFamily* family) {
    xShapeFamily* old = gFamily;
    gFamily = family;
    return old;
}

xShapeFamily* GetShapeFamily() { return gFamily; }

std::int32_t ShapeIndexOf(std::int32_t anomalyType) {
    if (!gFamily) return -1;
    const std::int32_t n = gFamily->GetNumberOfShapes();
    for (std::int32_t i = 0; i < n; ++i)
        if (gFamily->Matches(anomalyType, gFamily->ShapeCode(i))) return i;
    return -1;
}
