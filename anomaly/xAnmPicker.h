// The Anomaly Picker process (705) on the survey-map process of anomaly
// picking, and its parameter container. The picking is not built yet:
// running it opens a window of the process that says so, and the chain
// waits until the user closes it.
#pragma once

#include "shell/xPrsCont.h"
#include "shell/project/xSurveyPrs.h"

class xAPCont : public xPrsCont {
public:
    explicit xAPCont(std::int32_t id = 705);
    std::vector<xParameterRow> GetParameterRows() const override;
};

class xAPPrs : public xSurveyPrs {
public:
    xAPPrs(CApplication* app, long id) : xSurveyPrs(app, id) {}
    bool Initialize() override { return true; }
};

class xAnmPicker : public xAPPrs {
public:
    explicit xAnmPicker(CApplication* app, long id = 705);
    void SelectInput(const RWCString&) override {}
    void Execute(int flag) override;
    long EditParameters(int flag, int plane) override;

protected:
    // The title and the operation its "not implemented" report names.
    virtual RWCString StubTitle() const { return "Anomaly Picker"; }
    virtual RWCString StubWhere() const { return "xAnmPicker::Execute"; }
};
