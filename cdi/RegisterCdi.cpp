#include "cdi/RegisterCdi.h"

#include "cdi/xCondaPrs.h"
#include "shell/project/xProcessRegistry.h"

void RegisterCdiSteps() {
    xProcessRegistry::Register({704, "CDI", "CDI/",
                                [](CApplication* app, long id) -> xObject* { return new xCondaPrs(app, id); },
                                []() -> std::unique_ptr<xPrsCont> { return std::make_unique<xCondaParams>(); }});
}
