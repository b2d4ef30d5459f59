// xCondaCrossFactory: the cross-component analysis. It runs the CDI
// transform for up to two source components of the cross-component file
// (CRS) and packs, per depth level, the discrete conductivity class of
// each source into one value (source 0 in bits 0-7, source 1 in bits
// 8-15), and likewise the layered class.
#pragma once

#include "cdi/engine/xCondaFactory.h"
#include "core/xBitField.h"
#include "sysdesc/xTRClasf.h"

class xMCondCross;

class xCondaCrossFactory : public xCondaFactory {
public:
    explicit xCondaCrossFactory(CBoss* owner = nullptr);

    void SetCrossComponents(const xTRClasf& selection) { selection_ = selection; }

    // The base preparation; then the CRS file takes its sources from the
    // selection (from its own components when that gives none) and the
    // fields are sized for 8-bit classes.
    bool Prepare() override;
    bool ProcessRecord(FloatArray& r, FloatArray& o) override;

    void DiscreteCode(FloatArray& o, std::int32_t k);
    void LayeredCode(FloatArray& o, std::int32_t k) { LayeredInto(o, k); }

protected:
    std::unique_ptr<xCondaFactory> MakeWorker() const override;

private:
    xMCondCross* Cross() const;

    xTRClasf selection_;
    xBitField bits_;
};
