#include "surveydata/conversion/xFileCnv.h"

#include "shell/project/xProcessStub.h"

xCnvParams::xCnvParams() : xPrsCont(701 | kCommonVersion3) {
    auto* record = new xPrsParams;
    SetRecord(record);
    SetDefaultSelection(record);
    SetTitle("ASCII->Binary Conversion");
    SetInputFilter("*.asc");
    SetOutputFilter("*.BIN");
}

std::vector<xParameterRow> xCnvParams::GetParameterRows() const { return CommonRows(); }

xFileCnv::xFileCnv(CApplication* app, long id) : xSurveyPrs(app, id) {
    TakeParameters(new xCnvParams);
    SetProcessDir("ASCII->BIN/");
    descriptorOpen_ = OpenEMDescriptor();
    frequencyDomain_ = descriptorOpen_ && IsEMDescriptorFrequencyDomain();
}

xFileCnv::~xFileCnv() {
    if (descriptorOpen_) ReleaseEMDescriptor();
}

void xFileCnv::Execute(int) { ReportNotImplemented("xFileCnv::Execute", "ASCII->Binary Conversion"); }

long xFileCnv::EditParameters(int, int plane) { return GetParameters()->EditParameters(plane); }
