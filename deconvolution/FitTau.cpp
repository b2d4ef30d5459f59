#include "deconvolution/FitTau.h"

#include "shell/project/xProcessStub.h"

xFitParams::xFitParams() : xPrsCont(703 | 0x30000 | kCommonVersion3) {
    auto* record = new xPrsParams;
    SetRecord(record);
    SetDefaultSelection(record);
    SetTitle("Deconvolution");
    SetInputFilter("*.AOT");
    SetOutputFilter("*.AMP");
    SetDisplayOptions(0);
}

std::vector<xParameterRow> xFitParams::GetParameterRows() const { return CommonRows(); }

FitTau::FitTau(CApplication* app, long id) : xObject(app, id) {
    TakeParameters(new xFitParams);
    SetProcessDir("Deconvolution/");
}

void FitTau::Execute(int) { new xNotImplementedWin(this, "FitTau::Execute", "Deconvolution"); }

long FitTau::EditParameters(int, int plane) { return GetParameters()->EditParameters(plane); }
