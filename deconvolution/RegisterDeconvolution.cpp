/*
 * Adds the two deconvolution steps to the process registry, each with an id, a title, a folder and
 * two makers: one for the process, one for a separate parameter container.
 */
#include "deconvolution/RegisterDeconvolution.h"

#include "shell/project/xProcessIds.h"
#include "deconvolution/FitTau.h"
#include "deconvolution/xWaveBasis.h"
#include "deconvolution/xWavParams.h"
#include "shell/project/xProcessRegistry.h"

void RegisterDeconvolutionSteps() {
    xProcessRegistry::Register({kWaveBasisProcessId, "Wave Basis", "Basis Functions/",
                                [](CApplication* app, long id) -> xObject* { return new xWaveBasis(app, id); },
                                []() -> std::unique_ptr<xPrsCont> { return std::make_unique<xWavParams>(); }});
    // The folder repeats the one FitTau's constructor sets, so the two change together.
    xProcessRegistry::Register({kDeconvolutionProcessId, "Deconvolution", "Deconvolution/",
                                [](CApplication* app, long id) -> xObject* { return new FitTau(app, id); },
                                []() -> std::unique_ptr<xPrsCont> { return std::make_unique<xFitParams>(); }});
}
