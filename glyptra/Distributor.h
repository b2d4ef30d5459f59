// Value distributors spread a number of values between two end values:
// evenly (CDistributorLin), quadratically (CDistributorQuad) or
// geometrically (CDistributorLog); with increase density the spacing
// shrinks toward the second end value. CGPointInterpolator places a
// polyline's points anew with one of them, along the straight line from
// the first to the last point or along the polyline.
#pragma once

#include "glyptra/GFID.h"
#include "glyptra/GPoint.h"
#include "glyptra/GPropHolder.h"

#include "mfc/collect.h"
#include "mfc/cstring.h"

namespace mfc {
class CDialog;
class CWnd;
} // namespace mfc

class CDistributor {
public:
    CDistributor() = default;
    CDistributor(const CDistributor&) = default;
    CDistributor& operator=(const CDistributor&) = default;
    virtual ~CDistributor() = default;

    virtual mfc::CString GetDescriptor() const { return "Unknown"; }
    // Sizes out to count values from `from` to `to` (out[0] = from and
    // out[count - 1] = to); one value gives [from], none nothing.
    virtual void GetDistribution(int count, mfc::CArray<double, double>& out, double from, double to);
    // The distributor's parameter pane, a child of the parent; the caller
    // owns it.
    virtual mfc::CDialog* GetDialog(mfc::CWnd*) { return nullptr; }
    virtual mfc::BOOL EditParameters() { return FALSE; }

private:
    int GetSchemaVersion() const { return 0; }
};

class CDistributorLin : public CDistributor {
public:
    mfc::CString GetDescriptor() const override { return "Linear"; }
    void GetDistribution(int count, mfc::CArray<double, double>& out, double from, double to) override;
    mfc::CDialog* GetDialog(mfc::CWnd* parent) override;
};

class CDistributorQuad : public CDistributor {
public:
    mfc::CString GetDescriptor() const override { return "Quadratic"; }
    void GetDistribution(int count, mfc::CArray<double, double>& out, double from, double to) override;
    mfc::CDialog* GetDialog(mfc::CWnd* parent) override;
    void SetIncreaseDensity(int v) { increase_ = v; }
    int GetIncreaseDensity() const { return increase_; }

private:
    int increase_ = 1;
};

class CDistributorLog : public CDistributor {
public:
    mfc::CString GetDescriptor() const override { return "Logarithmic"; }
    // A factor of 1 spreads the values evenly.
    void GetDistribution(int count, mfc::CArray<double, double>& out, double from, double to) override;
    mfc::CDialog* GetDialog(mfc::CWnd* parent) override;
    void SetIncreaseDensity(int v) { increase_ = v; }
    int GetIncreaseDensity() const { return increase_; }
    void SetFactor(double f) { factor_ = f; }
    double GetFactor() const { return factor_; }

private:
    int increase_ = 1;
    double factor_ = 1.05;
};

using CGPointArray = mfc::CArray<CGPoint, const CGPoint&>;

class CGPointInterpolator : public CGDPropHolder, public CGEventGenerator {
public:
    // 0: along the straight line from the first to the last point ("None");
    // 1: along the polyline ("Line Segments"); 2: the points unchanged.
    enum CurvatureMode : int { CurvatureNone = 0, CurvatureLineSegments = 1, CurvatureCopy = 2 };

    CGPointInterpolator();
    CGPointInterpolator(const CGPointInterpolator&) = delete;
    CGPointInterpolator& operator=(const CGPointInterpolator&) = delete;
    ~CGPointInterpolator() override;

    mfc::CString GetPropSheetTitle() override { return "Point Interpolator"; }
    // Adds the "Point Interpolator" page.
    void ExportPropPages(CGDPropSheet* sheet) override;
    int UpdatePropPages(CGDPropSheet* sheet, int flags) override;

    // The same number of points placed anew; nothing without a current
    // distributor or with 2 points or fewer.
    virtual void Interpolate(const CGPointArray& in, CGPointArray& out);
    virtual int GetPPIndex1() const { return ppIndex1_; }
    virtual int GetPPIndex2() const { return ppIndex2_; }
    virtual void SetPPRange(int first, int second) {
        ppIndex1_ = first;
        ppIndex2_ = second;
    }
    virtual void SetPPIndex1(int i) { ppIndex1_ = i; }
    virtual void SetPPIndex2(int i) { ppIndex2_ = i; }

    // Mode 0, no distributors, no current one.
    void Reset();
    // Takes ownership; -1 (nothing added) for null.
    int AddDistributor(CDistributor* distributor);
    CDistributor* GetDistributor() const { return GetDistributor(current_); }
    CDistributor* GetDistributor(int index) const;
    CDistributor* GetDistributor(const mfc::CString& descriptor) const;
    int GetDistribCount() const { return distributors_.GetSize(); }
    int GetDistribIndex() const { return current_; }
    // Exact, case-sensitive; -1 when none.
    int GetDistribIndex(const mfc::CString& descriptor) const;
    void SetDistribIndex(int index) { current_ = index; }
    CurvatureMode GetCurvatureMode() const { return mode_; }
    void SetCurvatureMode(CurvatureMode mode) { mode_ = mode; }

private:
    int GetSchemaVersion() const { return 0; }
    CurvatureMode mode_ = CurvatureNone;
    mfc::CArray<CDistributor*, CDistributor*> distributors_;
    int current_ = -1;
    int ppIndex1_ = -1;
    int ppIndex2_ = -1;
};
