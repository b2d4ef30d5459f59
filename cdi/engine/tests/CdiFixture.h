// Amplitude files written from known tau amplitudes over the dipole test
// system (a z dipole transmitter, TzRx and TzRz receivers 30 m straight
// below it), and a CDI run of them into a conductivity file.
#pragma once

#include "cdi/engine/xCondaFactory.h"
#include "cdi/engine/xCondaValues.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"

#include "surveydata/tests/Fixtures.h"
#include "testsupport.h"

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kst::cdi_test {

// One amplitude record in plain fields, which AmpWriter::Row lays out as file columns. m1 and
// permittivity are written for both components alike, so one record cannot give 107 and 109
// different values.
struct AmpRecord {
    float fid = 0, x = 0, y = 0, z = 0, altitude = 60, distance = 0;
    std::vector<float> a107, a109;   // amplitudes of the taus (empty: all 0)
    std::vector<float> b107, b109;   // background amplitudes (empty: all 0)
    float m1 = 0, permittivity = 0;  // the two per-component values
    std::array<float, 6> angles{};
};

// n taus with a constant ratio between neighbours, both ends included: LogTaus(3, 0.1, 10) gives
// 0.1, 1 and 10. The test on n keeps a single tau at first instead of dividing 0 by 0; first must
// not be zero.
inline std::vector<float> LogTaus(int n, float first, float last) {
    std::vector<float> t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        t[static_cast<std::size_t>(i)] =
            static_cast<float>(first * std::pow(static_cast<double>(last) / first, n > 1 ? double(i) / (n - 1) : 0.0));
    return t;
}

// Turns AmpRecords into an AMP file. The constructor fixes the layout, and Row asks that layout
// for its columns instead of using fixed numbers.
class AmpWriter {
public:
    explicit AmpWriter(std::vector<float> taus, std::int32_t approximation = 0) : taus_(std::move(taus)) {
        amp_.DefineLayout(fixture::Components({107, 109}), fixture::Record(taus_), FloatMatrix(1, 1),
                          FloatMatrix(1, 1));
        amp_.SetApproximation(approximation);
    }
    xMAmp& File() { return amp_; }
    // The base class's length, because xMAmp's own GetRecordLength is shorter: Row puts the six
    // angles from that column on, and they must still fit in the row.
    int Width() { return amp_.xMFile::GetRecordLength(); }

    std::vector<float> Row(const AmpRecord& r) {
        std::vector<float> v(static_cast<std::size_t>(Width()), 0.0f);
        v[0] = r.fid;
        v[1] = r.x;
        v[2] = r.y;
        v[3] = r.z;
        v[4] = r.altitude;
        v[5] = r.distance;
        const int n = static_cast<int>(taus_.size());
        // For a component whose first channel is fc, permittivity goes to fc-2, m1 to fc-1, the
        // amplitudes from fc and the background from fc+n. With 5 taus the background begins at
        // fc+5, so a longer amplitude list would run into it. Shorter or empty lists leave zeros.
        auto put = [&](std::int32_t id, const std::vector<float>& a, const std::vector<float>& b) {
            const int fc = amp_.GetFirstChannel(id);
            v[static_cast<std::size_t>(fc - 1)] = r.m1;
            v[static_cast<std::size_t>(fc - 2)] = r.permittivity;
            for (std::size_t j = 0; j < a.size(); ++j)
                v[static_cast<std::size_t>(fc) + j] = a[j];
            for (std::size_t j = 0; j < b.size(); ++j)
                v[static_cast<std::size_t>(fc + n) + j] = b[j];
        };
        put(107, r.a107, r.b107);
        put(109, r.a109, r.b109);
        const int L = amp_.GetRecordLength();
        for (int k = 0; k < 6; ++k)
            v[static_cast<std::size_t>(L + k)] = r.angles[static_cast<std::size_t>(k)];
        return v;
    }

    void Write(const std::string& path, const std::vector<std::pair<std::int32_t, std::vector<AmpRecord>>>& lines) {
        std::vector<fixture::LineSpec> specs;
        for (const auto& [number, recs] : lines) {
            fixture::LineSpec s{number, {}};
            for (const auto& r : recs)
                s.rows.push_back(Row(r));
            specs.push_back(std::move(s));
        }
        fixture::WriteFile(amp_, path, specs);
    }

private:
    std::vector<float> taus_;
    xMAmp amp_;
};

inline std::unique_ptr<xEMDesc> DipoleDescriptor() {
    auto d = std::make_unique<xEMDesc>();
    std::ifstream is(std::string(KST_TEST_DATA_DIR) + "/DIPOLE.DSC");
    // EXPECT_TRUE marks the test failed but does not stop it, so the caller gets a descriptor even
    // after a bad read.
    EXPECT_TRUE(d->ReadFrom(is));
    return d;
}

// A factory set up over an open AMP and a new CND, tables built and
// prepared, as the process does it.
struct CdiRunner {
    std::unique_ptr<xEMDesc> desc = DipoleDescriptor();
    xMAmp amp;
    std::unique_ptr<xMCond> cnd;
    // Start hands the factory raw pointers to desc, amp and cnd. They are declared before it and
    // so are destroyed after it; keep that order.
    std::unique_ptr<xCondaFactory> factory;
    FloatMatrix histogram{1, 2, 1, 40};
    xCondaValues values;
    std::string cndPath;

    // Opens the AMP at path and prepares a factory writing to cndPath.
    bool Start(const std::string& ampPath, const std::string& outPath, std::unique_ptr<xCondaFactory> f = nullptr,
               std::unique_ptr<xMCond> out = nullptr) {
        cndPath = outPath;
        amp.SetPath(ampPath.c_str());
        if (!amp.OpenForInput() || !amp.ReadHeader())
            return false;
        cnd = out ? std::move(out) : std::make_unique<xMCond>();
        cnd->SetBackground(values.background);
        cnd->SetNumberOfLayers(values.layers);
        FloatArray depths = MakeDepthLevels(values.maxDepth, values.depthResolution, false);
        // Log levels apply just to the cross process, and maxDepth and depthResolution then play
        // no part in the levels.
        if (values.mode == kCdiProcessCross && values.logDepths)
            depths = MakeDepthLevels(0, 0, true);
        // The layout takes levels below ground as negative numbers, so 10 m down is -10.
        for (int i = depths.GetFirst(); i <= depths.GetLast(); ++i)
            depths(i) = -depths(i);
        cnd->SetPath(outPath.c_str());
        if (!cnd->OpenForOutput())
            return false;
        cnd->SetLayout(depths, amp.GetComponents());
        cnd->SetComponentWeights(values.weights);
        cnd->CopyHeaderFrom(amp);
        // Row 1 of the histogram starts at zero and row 2 holds the 40 edges. The factory gets a
        // pointer to this same matrix, and ProcessAll hands it to the file again after the run.
        FloatArray edges(1, 40);
        FillLogSpacedN(edges, 0.0001f, 100000.0f, 40);
        for (int j = 1; j <= 40; ++j) {
            histogram(1, j) = 0;
            histogram(2, j) = edges(j);
        }
        cnd->SetHistogram(histogram);
        cnd->WriteHeader();
        factory = f ? std::move(f) : std::make_unique<xCondaFactory>();
        factory->SetComponentWeights(cnd->GetComponentWeights());
        factory->SetBasisType(amp.GetApproximation());
        factory->SetInputFile(&amp);
        factory->SetOutputFile(cnd.get());
        FloatArray taus = amp.GetTaus();
        factory->SetTaus(taus);
        factory->SetFirstTau(values.useAllTaus ? taus.GetFirst() : values.firstTau);
        factory->SetLastTau(values.useAllTaus ? taus.GetLast() : values.lastTau);
        factory->SetCutOffFactor(values.cutOff);
        factory->SetDescriptor(desc.get());
        factory->SetConductivities(values.conductivities, values.nConductivities);
        factory->SetHistogram(&histogram);
        factory->SetShortTauOptions(values.shortTauCut != 0, values.shortTauPredict != 0);
        factory->SetNumberOfLayers(values.layers);
        // Both table builds cover the same rows: with maxAltitude 120 and maxDepth 300 they run
        // from 1 to 420.
        const std::int32_t rows = values.maxAltitude + values.maxDepth;
        if (!factory->BuildAmplitudeTables(1, rows))
            return false;
        factory->BuildGradientTable(1, rows);
        return factory->Prepare();
    }

    // Every line of the AMP into the CND, which is then closed.
    bool ProcessAll() {
        xMLine in(&amp), out(cnd.get());
        amp.Rewind();
        bool ok = true;
        // The first failing line ends the loop, yet the header is still written and the file
        // closed below.
        while (ok && amp.ReadNextLine(in))
            ok = factory->ProcessLine(in, out);
        cnd->SetHistogram(histogram);
        cnd->WriteHeader();
        cnd->Close();
        return ok;
    }

    // The record of one AMP row through ProcessRecord (a fresh output
    // record with the standard values copied).
    FloatArray Record(const std::vector<float>& row) {
        FloatArray o(0, cnd->GetRecordLength() - 1);
        // ProcessRecord is called directly here, without ProcessLine, so the seven leading columns
        // (fid to distance, and column 6) are copied by hand.
        FloatArray r = fixture::Record(row);
        for (int j = 0; j < 7; ++j)
            o(j) = r(j);
        EXPECT_TRUE(factory->ProcessRecord(r, o));
        return o;
    }
};

} // namespace kst::cdi_test
