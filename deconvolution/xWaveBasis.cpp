#include "deconvolution/xWaveBasis.h"

#include "shell/project/xProcessStub.h"

xWavParams::xWavParams() : xPrsCont(702 | kCommonVersion3) {
    auto* record = new xPrsParams;
    SetRecord(record);
    SetDefaultSelection(record);
    SetTitle("Wave Basis");
    SetInputFilter("");
    SetOutputFilter("*.AOT");
    SetDisplayOptions(0);
}

std::vector<xParameterRow> xWavParams::GetParameterRows() const { return CommonRows(); }

xWaveBasis::xWaveBasis(CApplication* app, long id) : xObject(app, id) {
    TakeParameters(new xWavParams);
    SetProcessDir("Basis Functions/");
}

void xWaveBasis::Execute(int) { ReportNotImplemented("xWaveBasis::Execute", "Wave Basis"); }

long xWaveBasis::EditParameters(int, int plane) { return GetParameters()->EditParameters(plane); }
