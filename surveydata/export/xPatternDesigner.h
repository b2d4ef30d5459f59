// The export designer as the ASCII dump sees it: a function that lets the
// user arrange the pattern (sink) from the items the file offers (source)
// and edits both collections in place. The window program installs the
// "Drag-And-Drop Dialog"; tests install a scripted one.
#pragma once

#include <functional>

class RWOrdered;

enum class xDesignerOutcome {
    kNotCreated,      // no designer could be made
    kNotInitialised,  // it refused the collections
    kClosed,          // it ran and was closed
};

using xPatternDesigner = std::function<xDesignerOutcome(RWOrdered& source, RWOrdered& sink)>;

// Installs the designer; answers the previous one. Without one the dump
// reports that it cannot create the pattern dialog.
xPatternDesigner SetPatternDesigner(xPatternDesigner designer);
xDesignerOutcome RunPatternDesigner(RWOrdered& source, RWOrdered& sink);
