#include "cdi/xCondaPrs.h"

#include "shell/project/xProcessStub.h"
#include "core/xIniSettings.h"
#include "sysdesc/xEMDesc.h"

xCondaParams::xCondaParams() : xPrsCont(704 | kCommonVersion3) {
    auto* record = new xPrsParams;
    SetRecord(record);
    SetDefaultSelection(record);
    SetTitle("CDI");
    SetInputFilter("*.AMP");
    SetOutputFilter("*.CND");
}

std::vector<xParameterRow> xCondaParams::GetParameterRows() const { return CommonRows(); }

xCondaPrs::xCondaPrs(CApplication* app, long id) : xSurveyPrs(app, id) {
    TakeParameters(new xCondaParams);
    SetProcessDir("CDI/");
    if (xIniSettings* s = GetSettings()) deviationLevel_ = s->GetDeviationLevel();
}

void xCondaPrs::Execute(int) { ReportNotImplemented("xCondaPrs::Execute", "CDI"); }

long xCondaPrs::EditParameters(int, int plane) { return GetParameters()->EditParameters(plane); }

RWOrdered& xDlgCDI::GetItemNames() {
    static RWOrdered names;
    return names;
}

void xDlgCDI::ClearItemNames() { GetItemNames().clearAndDestroy(); }

void xDlgCDI::LoadItemNames() {
    RWOrdered& names = GetItemNames();
    if (!names.isEmpty()) return;
    if (!OpenEMDescriptor()) return;
    GetEMDescriptor()->GetDefinedItemNames(names);
    ReleaseEMDescriptor();
}
