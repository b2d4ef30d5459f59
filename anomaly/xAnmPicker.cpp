#include "anomaly/xAnmPicker.h"

#include "shell/project/xProcessStub.h"

xAPCont::xAPCont(std::int32_t id) : xPrsCont(id | kCommonVersion3) {
    auto* record = new xPrsParams;
    SetRecord(record);
    SetDefaultSelection(record);
    SetTitle("Anomaly Picker");
    SetInputFilter("*.AMP");
    SetOutputFilter("*.ANM");
}

std::vector<xParameterRow> xAPCont::GetParameterRows() const { return CommonRows(); }

xAnmPicker::xAnmPicker(CApplication* app, long id) : xAPPrs(app, id) {
    if (id == 705) TakeParameters(new xAPCont(705));
    SetProcessDir("Anm.Picker/");
}

void xAnmPicker::Execute(int) { new xNotImplementedWin(this, StubWhere(), StubTitle()); }

long xAnmPicker::EditParameters(int, int plane) { return GetParameters()->EditParameters(plane); }
