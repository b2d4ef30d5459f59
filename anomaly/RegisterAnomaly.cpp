/*
 * Describes the anomaly picker to the process registry through two factories, so that the process
 * and its xAPCont are built when a factory is called, not while registering.
 */
#include "anomaly/RegisterAnomaly.h"

#include "shell/project/xProcessIds.h"
#include "anomaly/engine/xAnmFamily.h"
#include "anomaly/xAnmPicker.h"
#include "shell/project/xProcessRegistry.h"

void RegisterAnomalySteps() {
    // The program's anomaly family (Bodies), installed for the survey counters.
    TheAnmFamily();
    xProcessRegistry::Register({kAnomalyPickerProcessId, "Anomaly Picker", "Anm.Picker/",
                                [](CApplication* app, long id) -> xObject* { return new xAnmPicker(app, id); },
                                []() -> std::unique_ptr<xPrsCont> { return std::make_unique<xAPCont>(705); }});
}
