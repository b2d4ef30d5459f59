// CColorScale maps numbers to colours: a value range, a colour range, a
// table of `resolution` colours built from it (in RGB, in HSL, or sampled
// from a loaded colour look-up table, the CLT), and a rule that turns a
// value into an index of that table: linear, signed-logarithmic, or through
// a loaded value look-up table (the VLT). Setters with a non-zero update
// flag rebuild the tables at once.
//
// Stored form: a 32-bit schema number (1), the two colours, the value
// range, resolution, annotation interval, selection, scale and mapping
// types, the CLT and VLT with their counts, and the LUT name (from schema 1
// on). Loading refuses counts beyond the bytes left and a resolution
// outside 1..65536, then rebuilds the tables.
#pragma once

#include "glyptra/GColor.h"

#include "mfc/archive.h"
#include "mfc/cstring.h"

#include <cmath>
#include <vector>

class CColorScale {
public:
    CColorScale();
    CColorScale(const CColorScale&) = default;
    CColorScale& operator=(const CColorScale&) = default;
    virtual ~CColorScale() = default;

    virtual void SetValueRange(double min, double max, int update);
    virtual void SetColorRange(CGColor min, CGColor max, int update);
    virtual void SelectColor(CGColor, int) {}
    virtual void SelectValue(double value, int update) { SetSelection(GetColorIndex(value), update); }
    virtual void SetValueMin(double v, int update);
    virtual void SetValueMax(double v, int update);
    virtual void SetColorMin(CGColor c, int update);
    virtual void SetColorMax(CGColor c, int update);
    virtual void SetSelection(int index, int update);
    virtual void SetResolution(int n, int update);
    virtual void SetAnnotInterval(double v, int update);
    virtual void SetScaleType(int t, int update);
    virtual void SetMappingType(int t, int update);
    virtual CGColor GetColorMin() const { return colorMin_; }
    virtual CGColor GetColorMax() const { return colorMax_; }
    virtual double GetValueMin() const { return valueMin_; }
    virtual double GetValueMax() const { return valueMax_; }
    virtual int GetIndexSel() const { return selIndex_; }
    virtual double GetValueSel() { return GetValue(selIndex_); }
    virtual CGColor GetColorSel() { return GetColor(selIndex_); }
    virtual int GetResolution() const { return resolution_; }
    virtual double GetAnnotInterval() const { return annot_; }
    virtual int GetScaleType() const { return scaleType_; }
    virtual int GetMappingType() const { return mappingType_; }
    // Reads a CLT or VLT text file; FALSE when it cannot be opened (or
    // holds more entries than a table may have). Neither updates.
    virtual mfc::BOOL ImportCLT(const mfc::CString& path);
    virtual mfc::BOOL ImportVLT(const mfc::CString& path);
    virtual void SetCLTResolution(int n);
    virtual int GetCLTResolution() const { return static_cast<int>(clt_.size()); }
    virtual void SetVLTResolution(int n);
    virtual int GetVLTResolution() const { return static_cast<int>(vlt_.size()); }
    // The caller keeps the index within the table.
    virtual CGColor GetCLT(int i) const { return clt_[static_cast<std::size_t>(i)]; }
    virtual double GetVLT(int i) const { return vlt_[static_cast<std::size_t>(i)]; }
    virtual void SetCLT(int i, CGColor c);
    virtual void SetVLT(int i, double v);
    virtual void SetCVLT(int i, CGColor c, double v) {
        SetCLT(i, c);
        SetVLT(i, v);
    }
    // Rebuilds the colour table and, for mapping type 3, the index table.
    virtual void Update();
    virtual CGColor GetColor(int index) const;
    virtual CGColor GetColor(double value) const { return GetColor(GetColorIndex(value)); }
    // The index of the value's colour: linear (mapping 0), signed
    // logarithmic (2) or through the value look-up table's index table (3;
    // 0 without one). Defined here so that a caller's loop over many values
    // need not call into the library for the table look-up.
    virtual int GetColorIndex(double value) const {
        if (mappingType_ == 0) {
            const double q = (value - valueMin_) / (valueMax_ - valueMin_);
            if (!std::isfinite(q)) return 0;
            return truncWithin(q * (resolution_ - 1), resolution_ - 1);
        }
        if (mappingType_ != 3) return scaledIndex(value);
        const int last = indexLast_;
        if (last < 0) return 0;
        return index_.data()[truncWithin((value - valueMin_) * factor_, last)];
    }
    virtual double GetValue(int index) const;
    virtual double GetValue(CGColor) const { return 0.0; }
    virtual void DoSerialize(mfc::CArchive& ar);
    virtual void SetLUTName(const mfc::CString& name) { lutName_ = name; }
    virtual mfc::CString GetLUTName() const { return lutName_; }

    // The colour of the value as bytes (× 255, truncated) or as reals.
    void GetColor(double value, mfc::BYTE& r, mfc::BYTE& g, mfc::BYTE& b) const;
    void GetColor(double value, double& r, double& g, double& b) const;
    int GetIndexSize() const { return indexSize_; }

    bool operator==(const CColorScale& other) const;

    // The signed logarithm and its inverse.
    static double SLog(double x);
    static double ISLog(double p);

private:
    int GetSchemaVersion() const { return 1; }
    // slog of the value range, kept for the range it was computed for.
    void logRange(double& lo, double& hi) const;
    // Mapping 2 (and 0 for the unknown ones).
    int scaledIndex(double value) const;
    // A real truncated toward zero and held within 0..last; what is not a
    // number gives 0.
    static int truncWithin(double v, int last) {
        if (!(v > 0.0) || last <= 0) return 0;
        if (v >= last) return last;
        return static_cast<int>(v);
    }

    int scaleType_ = 1;
    int mappingType_ = 0;
    CGColor colorMin_;
    CGColor colorMax_;
    double valueMin_ = 0.0;
    double valueMax_ = 1.0;
    double span_ = 1.0;
    int resolution_ = 32;
    int indexSize_ = 0;
    int indexLast_ = -1;   // the last entry GetColorIndex reads; -1 for none
    std::vector<CGColor> colors_;
    std::vector<int> index_;
    std::vector<CGColor> clt_;
    std::vector<double> vlt_;
    int selIndex_ = 0;
    float selPos_ = 0.0f;
    double annot_ = 0.0;
    double factor_ = 0.0;
    mfc::CString lutName_;

    mutable double cachedMin_ = 0.0, cachedMax_ = 0.0, slogMin_ = 0.0, slogMax_ = 0.0;
    mutable bool logCached_ = false;
};
