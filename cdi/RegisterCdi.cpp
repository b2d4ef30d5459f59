/*
 * Adds the CDI step to the process registry with two factories, one for the step object and one
 * for its parameters.
 */
#include "cdi/RegisterCdi.h"

#include "shell/project/xProcessIds.h"
#include "cdi/xCondaPrs.h"
#include "shell/project/xProcessRegistry.h"

void RegisterCdiSteps() {
    xProcessRegistry::Register({kCdiProcessId, "CDI", "CDI/",
                                [](CApplication* app, long id) -> xObject* { return new xCondaPrs(app, id); },
                                []() -> std::unique_ptr<xPrsCont> { return std::make_unique<xCondaParams>(); }});
}
