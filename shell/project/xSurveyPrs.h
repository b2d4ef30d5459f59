// xSurveyPrs: the base of the processes that walk the survey lines of the
// project's binary file. It keeps the project's survey dispatcher (not
// owned), to which the process binds its survey data.
#pragma once

#include "shell/project/xObject.h"

class xGSurveyDispatcher;

class xSurveyPrs : public xObject {
public:
    xSurveyPrs(CApplication* app, long id) : xObject(app, id) {}

    void SetDispatcher(xGSurveyDispatcher* dispatcher) { dispatcher_ = dispatcher; }
    xGSurveyDispatcher* GetDispatcher() const { return dispatcher_; }
    virtual bool IsReady() { return true; }

private:
    xGSurveyDispatcher* dispatcher_ = nullptr;
};
