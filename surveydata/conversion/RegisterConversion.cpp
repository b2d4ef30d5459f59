/*
 * Adds one entry to the process registry, tying the conversion's id and names to two factories,
 * one for the process object and one for its parameters.
 */
#include "surveydata/conversion/RegisterConversion.h"

#include "shell/project/xProcessIds.h"
#include "surveydata/conversion/xCnvParams.h"
#include "surveydata/conversion/xFileCnv.h"
#include "shell/project/xProcessRegistry.h"

void RegisterConversionSteps() {
    xProcessRegistry::Register({kConversionProcessId, "ASCII->Binary Conversion", "ASCII->BIN/",
                                [](CApplication* app, long id) -> xObject* { return new xFileCnv(app, id); },
                                []() -> std::unique_ptr<xPrsCont> { return std::make_unique<xCnvParams>(); }});
}
