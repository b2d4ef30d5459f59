// The layout the graph windows of the processing steps share: no scroll
// bars, no zoom, the view menu built, the toolbar 65 pixels wide, margins
// of 5; the " H scale " and " V scale " controls at the given scales.
#pragma once

#include <cstdint>

class xGraphWin;

void UseStepWindowLayout(xGraphWin& w, long id, std::int16_t horizontalLog, std::int16_t verticalLog);
