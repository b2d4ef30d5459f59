// The Deconvolution process (703) and its parameter container. The fitting
// is not built yet: running it opens a window of the process that says so,
// and the chain waits until the user closes it, as it waits for the
// monitor windows of a real run.
#pragma once

#include "shell/project/xObject.h"
#include "shell/xPrsCont.h"

class xFitParams : public xPrsCont {
public:
    xFitParams();
    std::vector<xParameterRow> GetParameterRows() const override;
};

class FitTau : public xObject {
public:
    explicit FitTau(CApplication* app, long id = 703);
    bool Initialize() override { return true; }
    void SelectInput(const RWCString&) override {}
    void Execute(int flag) override;
    void Finish(const RWCString&) override {}
    long EditParameters(int flag, int plane) override;
};
