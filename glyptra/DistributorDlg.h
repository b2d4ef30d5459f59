// The parameter panes of the distributors (child dialogs shown inside the
// "Parameters" box of the interpolator's page) and the page "Point
// Interpolator".
#pragma once

#include "glyptra/Distributor.h"

#include "mfc/controls.h"
#include "mfc/wnd.h"

#include <vector>

class CDistributorLinDlg : public mfc::CDialog {
public:
    explicit CDistributorLinDlg(CDistributorLin* distributor) : mfc::CDialog(102), distributor_(distributor) {}
    CDistributorLin* GetDistributor() const { return distributor_; }

private:
    CDistributorLin* distributor_;
};

// A pane whose radio buttons choose increase density (the first) or not;
// a click marks the parent page modified.
class CDistributorDensityDlg : public mfc::CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CDistributorDensityDlg(mfc::UINT templateId, int firstRadio, int secondRadio);
    mfc::BOOL OnInitDialog() override;
    // Reads the controls and hands the choice to the distributor when they
    // pass their checks; the pane stays.
    void OnOK() override;
    void OnCancel() override {}

protected:
    virtual int Density() const = 0;
    virtual void Take(int density) = 0;
    void MarkPageModified();

private:
    void OnRadio() { MarkPageModified(); }
    int first_, second_;
};

class CDistributorQuadDlg : public CDistributorDensityDlg {
public:
    explicit CDistributorQuadDlg(CDistributorQuad* distributor);
    CDistributorQuad* GetDistributor() const { return distributor_; }

private:
    int Density() const override { return distributor_->GetIncreaseDensity(); }
    void Take(int density) override { distributor_->SetIncreaseDensity(density); }
    CDistributorQuad* distributor_;
};

class CDistributorLogDlg : public CDistributorDensityDlg {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDistributorLogDlg(CDistributorLog* distributor);
    CDistributorLog* GetDistributor() const { return distributor_; }
    void DoDataExchange(mfc::CDataExchange* pDX) override;
    float GetExponent() const { return exponent_; }

private:
    int Density() const override { return distributor_->GetIncreaseDensity(); }
    void Take(int density) override;
    void OnDeltaPos(mfc::NMHDR* header, mfc::LRESULT* result);
    void OnExponentChange() { MarkPageModified(); }
    CDistributorLog* distributor_;
    float exponent_ = 1.01f;
};

class CGPointInterpolatorPP : public CGDPropPage {
    DECLARE_DYNCREATE(CGPointInterpolatorPP)
    DECLARE_MESSAGE_MAP()
public:
    CGPointInterpolatorPP() : CGPointInterpolatorPP(nullptr) {}
    explicit CGPointInterpolatorPP(CGPointInterpolator* interpolator);
    ~CGPointInterpolatorPP() override;

    mfc::BOOL OnInitDialog() override;
    mfc::BOOL OnSetActive() override;
    void OnOK() override;
    mfc::BOOL OnApply() override;
    void OnReset() override;
    mfc::BOOL DestroyWindow() override;
    void DoDataExchange(mfc::CDataExchange* pDX) override;

    int m_nCurvatureMode = 0;
    int m_nDistributor = 0;
    const std::vector<mfc::CDialog*>& Panes() const { return panes_; }

private:
    void OnTypeChange();
    void OnModeChange() { SetModified(TRUE); }
    void ShowPane(int index);
    void SendToPanes(int command);
    void DeletePanes();

    CGPointInterpolator* interpolator_;
    std::vector<mfc::CDialog*> panes_;
    bool firstActivation_ = false;
};
