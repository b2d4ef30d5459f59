// The wave-basis process (702) and its parameter container. The process
// itself is not built yet: running it reports so.
#pragma once

#include "shell/project/xObject.h"
#include "shell/xPrsCont.h"

class xWavParams : public xPrsCont {
public:
    xWavParams();
    std::vector<xParameterRow> GetParameterRows() const override;
};

class xWaveBasis : public xObject {
public:
    explicit xWaveBasis(CApplication* app, long id = 702);
    void Execute(int flag) override;
    long EditParameters(int flag, int plane) override;
};
