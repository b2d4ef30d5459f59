/*
 * Gives a step window its id, toolbar layout and scale controls, setting each scale only after its
 * controls exist.
 */
#include "graphs/xGraphWinLayout.h"

#include "graphs/xGraphWin.h"

void UseStepWindowLayout(xGraphWin& w, long id, std::int16_t horizontalLog, std::int16_t verticalLog) {
    w.SetId(id);
    w.SetLayout(0, 0, 0, 1, kGraphToolbarSize, 5, 5);
    w.AddHorScaleMenu(" H scale ");
    w.SetHorLogScale(horizontalLog, 0);
    w.AddVertScaleMenu(" V scale ");
    w.SetVertLogScale(verticalLog, 0);
}
