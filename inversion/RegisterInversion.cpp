/*
 * Enters the inverter process in the process registry, with one factory for its xInvPrs object and
 * one for an xInvCont made with 706.
 */
#include "inversion/RegisterInversion.h"

#include "shell/project/xProcessIds.h"
#include "inversion/xInvPrs.h"
#include "shell/project/xProcessRegistry.h"

void RegisterInversionSteps() {
    xProcessRegistry::Register({kInverterProcessId, "Inverter", "Inverter/",
                                [](CApplication* app, long id) -> xObject* { return new xInvPrs(app, id); },
                                []() -> std::unique_ptr<xPrsCont> { return std::make_unique<xInvCont>(706); }});
}
