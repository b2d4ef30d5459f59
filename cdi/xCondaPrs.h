// The CDI process (704), its parameter container and the CDI dialog's list
// of extra output items. The imaging is not built yet: running it reports
// so.
#pragma once

#include "rw/ordcltn.h"
#include "shell/xPrsCont.h"
#include "shell/project/xSurveyPrs.h"

class xCondaParams : public xPrsCont {
public:
    xCondaParams();
    std::vector<xParameterRow> GetParameterRows() const override;
};

class xCondaPrs : public xSurveyPrs {
public:
    explicit xCondaPrs(CApplication* app, long id = 704);
    float GetDeviationLevel() const { return deviationLevel_; }
    bool Initialize() override { return true; }
    void SelectInput(const RWCString&) override {}
    void Execute(int flag) override;
    void Finish(const RWCString&) override {}
    long EditParameters(int flag, int plane) override;

private:
    float deviationLevel_ = 10.0f;
};

// The data-format items of the project's descriptor offered as extra CDI
// output channels, shared by every CDI dialog.
class xDlgCDI {
public:
    // Clears the list and deletes its names.
    static void ClearItemNames();
    // Fills an empty list from the descriptor's defined items (the shared
    // descriptor is opened for the call); a filled list stays as it is.
    static void LoadItemNames();
    static RWOrdered& GetItemNames();
};
