// The setup the CDI benchmarks share: an amplitude file of lines of
// records whose tau amplitudes fall off as a layered earth's do (TzRx and
// TzRz, 16 taus, altitudes 30-120 m, 10 m between records along x, lines
// 200 m apart), a CDI factory over it with Predict on, 250 classes and 3
// layers, and a whole pass of the file into a CND.
#pragma once

#include "cdi/engine/xCondaFactory.h"
#include "cdi/engine/xCondaValues.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kst::cdibench {

constexpr int kTaus = 16;
constexpr int kRecords = 1000;

inline std::string BenchPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

inline xTRClasf Components() {
    xTRClasf c;
    c.Fill(0);
    c.Entry(107) = 1;
    c.Entry(109) = 1;
    return c;
}

inline FloatArray Taus() {
    FloatArray t(0, kTaus - 1);
    for (int i = 0; i < kTaus; ++i)
        t(i) = static_cast<float>(1e-5 * std::pow(1000.0, i / double(kTaus - 1)));
    return t;
}

// Lines of records whose amplitudes fall off with tau as a layered
// earth's do, at altitudes 30..120 m, 10 m apart along x (the distance
// too), the lines 200 m apart in y.
inline void WriteAmp(const std::string& path, std::int32_t basis, int lines = 1, int records = kRecords) {
    xMAmp amp;
    amp.DefineLayout(Components(), Taus(), FloatMatrix(1, 1), FloatMatrix(1, 1));
    amp.SetApproximation(basis);
    amp.SetPath(path.c_str());
    amp.OpenForOutput();
    amp.WriteHeader();
    const int width = amp.xMFile::GetRecordLength();
    FloatArray r(0, width - 1);
    for (int l = 0; l < lines; ++l) {
        xMLine line(&amp);
        line.Create(amp.SeekToEnd(), width, 0, 0);
        line.SetLineNumber(1010 + 10 * l);
        line.SetState(1);
        for (int k = 0; k < records; ++k) {
            r.Fill(0.0f);
            r(0) = static_cast<float>(k);
            r(1) = 10.0f * static_cast<float>(k);
            r(2) = 200.0f * static_cast<float>(l);
            r(4) = 30.0f + static_cast<float>(k % 91);
            r(5) = r(1);
            for (std::int32_t id : {107, 109}) {
                const int fc = amp.GetFirstChannel(id);
                for (int j = 0; j < kTaus; ++j)
                    r(fc + j) = (id == 109 ? 0.3f : 0.08f) * std::exp(-0.35f * static_cast<float>(j)) *
                                (1.0f + 0.2f * std::sin(0.01f * static_cast<float>(k) + static_cast<float>(j)));
            }
            line.UpdateRanges(r);
            line.AppendRow(&r);
        }
        line.Flush();
        amp.UpdateRanges(line);
    }
    amp.WriteHeader();
    amp.Close();
}

struct Setup {
    xEMDesc desc;
    xMAmp amp;
    xMCond cnd;
    xCondaFactory factory;
    FloatMatrix histogram{1, 2, 1, 40};
    std::vector<FloatArray> records;

    // The amplitude file at ampPath, or in the temporary folder.
    Setup(std::int32_t resolution, std::int32_t basis, int lines = 1, int perLine = kRecords,
          std::string ampPath = {}) {
        std::ifstream is(KST_CDI_TEST_DATA "/DIPOLE.DSC");
        desc.ReadFrom(is);
        if (ampPath.empty())
            ampPath = BenchPath(lines > 1   ? "kst_cdi_bench_pass.AMP"
                                : basis ? "kst_cdi_bench_ts.AMP"
                                        : "kst_cdi_bench.AMP");
        WriteAmp(ampPath, basis, lines, perLine);
        amp.SetPath(ampPath.c_str());
        amp.OpenForInput();
        amp.ReadHeader();
        xCondaValues v;
        FloatArray depths = MakeDepthLevels(300, resolution, false);
        for (int i = depths.GetFirst(); i <= depths.GetLast(); ++i)
            depths(i) = -depths(i);
        cnd.SetNumberOfLayers(3);
        cnd.SetLayout(depths, amp.GetComponents());
        FloatArray edges(1, 40);
        FillLogSpacedN(edges, 0.0001f, 100000.0f, 40);
        for (int j = 1; j <= 40; ++j)
            histogram(2, j) = edges(j);
        factory.SetInputFile(&amp);
        factory.SetOutputFile(&cnd);
        factory.SetDescriptor(&desc);
        factory.SetTaus(amp.GetTaus());
        factory.SetFirstTau(0);
        factory.SetLastTau(kTaus - 1);
        factory.SetBasisType(basis);
        FloatArray factors(101, 109);
        factors.Fill(1.0f);
        factory.SetSpreadSettings(2, factors);
        factory.SetConductivities(v.conductivities, 250);
        factory.SetHistogram(&histogram);
        factory.SetShortTauOptions(false, true);
        factory.SetNumberOfLayers(3);
        factory.SetComponentWeights(cnd.GetComponentWeights());
        factory.BuildAmplitudeTables(1, 800);
        factory.BuildGradientTable(1, 800);
        factory.Prepare();
        xMLine line(&amp);
        amp.Rewind();
        amp.ReadNextLine(line);
        for (int k = 0; k < line.GetNRecords(); ++k)
            records.push_back(*line.RowAt(k));
    }

    // A whole pass: the tables and the factory prepared, every line of the
    // amplitude file transformed into a new CND at path that replaces the
    // one there.
    void Pass(const std::string& path) {
        xMCond out;
        out.SetNumberOfLayers(3);
        out.SetPath(path.c_str());
        out.OpenForReplace();
        out.SetLayout(cnd.GetDepths(), amp.GetComponents());
        out.CopyHeaderFrom(amp);
        out.SetHistogram(histogram);
        out.WriteHeader();
        factory.SetOutputFile(&out);
        factory.BuildAmplitudeTables(1, 800);
        factory.BuildGradientTable(1, 800);
        factory.Prepare();
        xMLine in(&amp), line(&out);
        amp.Rewind();
        while (amp.ReadNextLine(in))
            factory.ProcessLine(in, line);
        out.WriteHeader();
        out.CommitReplace();
        factory.SetOutputFile(&cnd);
    }
};

} // namespace kst::cdibench
