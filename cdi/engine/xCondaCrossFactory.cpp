/*
 * Packs the results of several source components into the same output record. Prepare settles the
 * list of sources; ProcessRecord then computes one profile per source and codes it under a running
 * number k. Prepare fails unless the output is an xMCondCross, which is why ProcessRecord uses
 * Cross() without a test.
 */
#include "cdi/engine/xCondaCrossFactory.h"

#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"

#include <cmath>

xCondaCrossFactory::xCondaCrossFactory(CBoss* owner) : xCondaFactory(owner) {
    selection_.Fill(0);
    bits_.SetMax(xBitField::GetDefaultMax());
}

std::unique_ptr<xCondaFactory> xCondaCrossFactory::MakeWorker() const {
    return std::unique_ptr<xCondaFactory>(new xCondaCrossFactory(*this));
}

xMCondCross* xCondaCrossFactory::Cross() const { return dynamic_cast<xMCondCross*>(output_); }

bool xCondaCrossFactory::Prepare() {
    const bool ok = xCondaFactory::Prepare();
    if (xMCondCross* crs = Cross()) {
        crs->SetSourcesFrom(selection_);
        // With nothing selected, the sources are taken from the components instead.
        if (crs->GetNumberOfSources() == 0)
            crs->SetSourcesFromComponents();
    }
    bits_.SetMax(xBitField::GetDefaultMax());
    return ok && Cross() != nullptr;
}

bool xCondaCrossFactory::ProcessRecord(FloatArray& r, FloatArray& o) {
    const InRecord inRecord(*this);
    if (tauScaling_)
        ApplyTauScaling(r);
    PrepareResponses();
    const xMCondCross* crs = Cross();
    const std::int32_t n = crs->GetNumberOfSources();
    // k counts sources, not components: of components 1, 2 and 4 with sources 2 and 4, these get k
    // = 0 and 1.
    std::int32_t k = 0;
    for (std::int32_t c : components_) {
        if (!crs->IsSource(c))
            continue;
        profile_.Fill(0.0f);
        if (!ProcessComponent(r, o, c))
            return false;
        WriteConductanceRow(o);
        if (k < n) {
            DiscreteCode(o, k);
            LayeredCode(o, k);
        }
        // Each source overwrites this column, so the last one's depth remains.
        o(13) = -GetPenetrationDepth();
        ++k;
    }
    return !IsStopped();
}

// Codes are added to the output, so a second call for the same k would count twice.
void xCondaCrossFactory::DiscreteCode(FloatArray& o, std::int32_t k) {
    const std::int32_t f = depths_.GetFirst(), L = depths_.GetLast();
    if (L < f)
        return;
    const float* depth = depths_.GetData() - f;
    const float* S = profile_.GetData() - f;
    float* out = o.GetData() + output_->GetBlockStart(0) - f;
    const bool two = L > f;
    float d = two && S[f] != kMissing && S[f + 1] != kMissing ? (S[f] + S[f + 1]) / 2.0f : 0.0f;
    float top = two ? depth[f] - (depth[f] + depth[f + 1]) / 2.0f : 0.0f;
    for (std::int32_t l = f; l <= L; ++l) {
        const float h = depth[l] - top;
        // Without a usable reference or a positive thickness, this level only becomes the next
        // reference.
        if (d == kMissing || h <= 0.0f) {
            d = S[l];
        } else if (S[l] != kMissing) {
            // Example: 2 at depth 10 and 5 at depth 20 give 0.3.
            const float x = (S[l] - d) / h;
            const std::int32_t m = ClassOf(x);
            CountInHistogram(x);
            // A gradient that fits no class (not a number) adds nothing.
            out[l] += static_cast<float>(bits_.Place(m, k));
            d = S[l];
        }
        top = depth[l];
    }
}
