// The ASCII-to-binary conversion (process 701) and its parameter
// container. The conversion itself is not built yet: running it reports so.
#pragma once

#include "shell/xPrsCont.h"
#include "shell/project/xSurveyPrs.h"

class xCnvParams : public xPrsCont {
public:
    xCnvParams();
    std::vector<xParameterRow> GetParameterRows() const override;
};

class xFileCnv : public xSurveyPrs {
public:
    explicit xFileCnv(CApplication* app, long id = 701);
    ~xFileCnv() override;

    bool IsFrequencyDomain() const { return frequencyDomain_; }
    bool Initialize() override { return true; }
    void SelectInput(const RWCString&) override {}
    void Execute(int flag) override;
    long EditParameters(int flag, int plane) override;

private:
    bool descriptorOpen_ = false;
    bool frequencyDomain_ = false;
};
