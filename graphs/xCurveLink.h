// xCurveLink: an x2DCurve as the curve a text grid or a spreadsheet keeps
// showing its data (the grid's xGridCurve): the grid hands its matrix over
// after every change and the curve draws it.
#pragma once

#include "graphs/x2DGPort.h"
#include "ui/xTxtGrd.h"

class xCurveLink : public xGridCurve {
public:
    explicit xCurveLink(x2DCurve* curve) : curve_(curve) {}
    x2DCurve* GetCurve() const { return curve_; }
    void Clear() override { curve_->Clear(); }
    void SetData(FloatMatrix* m) override { curve_->SetData(m); }
    void BuildPoints() override { curve_->BuildPoints(); }
    void Invalidate() override { curve_->Invalidate(); }

private:
    x2DCurve* curve_;
};
