// Amplitude files with planted bumps, and a plain computation of what the
// picker finds in them: the resistive-limit records, the body searcher's
// peak filter and candidates, and the threshold, written straight from
// their definitions so the engine can be checked against them bit for bit.
#pragma once

#include "surveydata/xMAmp.h"
#include "surveydata/tests/Fixtures.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kst::anm_test {

// Taus 1..n, log-spaced from 0.1 to 10 ms.
inline FloatArray Taus(int n) {
    FloatArray t(1, n);
    for (int i = 1; i <= n; ++i)
        t(i) = static_cast<float>(1e-4 * std::pow(100.0, n > 1 ? double(i - 1) / (n - 1) : 0.0));
    return t;
}

struct Amp {
    FloatArray taus;
    std::vector<std::int32_t> components;
    xMAmp file;

    Amp(int nTaus, std::vector<std::int32_t> comps) : taus(Taus(nTaus)), components(std::move(comps)) {
        file.DefineLayout(fixture::Components(components), taus, FloatMatrix(1, 1), FloatMatrix(1, 1));
    }
    int Width() { return file.xMFile::GetRecordLength(); }
    // A record at position k of a line along X (10 m apart), the amplitudes
    // of every component from amp(k, component index, tau index 0..n-1).
    template <class F> std::vector<float> Row(int line, int k, F amp) {
        std::vector<float> v(static_cast<std::size_t>(Width()), 0.0f);
        v[0] = 1000.0f * line + k;
        v[1] = 10.0f * k;
        v[2] = 100.0f * line;
        v[4] = 60.0f;
        v[5] = 10.0f * k;
        for (std::size_t c = 0; c < components.size(); ++c) {
            const int fc = file.GetFirstChannel(components[c]);
            for (int i = 0; i < taus.GetLength(); ++i)
                v[static_cast<std::size_t>(fc + i)] = amp(k, static_cast<int>(c), i);
        }
        return v;
    }
    void Write(const std::string& path, const std::vector<fixture::LineSpec>& lines) {
        fixture::WriteFile(file, path, lines);
    }
};

// A line of n records: seeded noise plus Gaussian bumps at the centres.
inline fixture::LineSpec BumpLine(Amp& amp, int number, int n, const std::vector<int>& centres, unsigned seed,
                                  float noise = 0.01f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-noise, noise);
    fixture::LineSpec spec{number, {}};
    for (int k = 0; k < n; ++k) {
        spec.rows.push_back(amp.Row(number, k, [&](int, int c, int i) {
            float v = 1.0f + u(rng);
            for (int m : centres) v += (3.0f + c) * std::exp(-0.5f * float((k - m) * (k - m)) / 16.0f) / float(1 + i);
            return v * 1000.0f;
        }));
    }
    return spec;
}

// --- the plain computations -------------------------------------------------------

struct PlainWeights {
    int k1, k2;
    std::vector<float> w1, w2;   // by tau position 0..n-1
};

inline PlainWeights Weights(const FloatArray& taus) {
    PlainWeights p;
    const int first = taus.GetFirst(), n = taus.GetLength();
    p.k1 = static_cast<int>(first + n / 3.333);
    p.k2 = static_cast<int>(first + 2 * n / 3.333);
    for (int i = first; i <= taus.GetLast(); ++i) {
        float r1 = taus(p.k1) / taus(i), r2 = taus(p.k2) / taus(i);
        p.w1.push_back(static_cast<float>(1.0 - std::exp(-double(r1))));
        p.w2.push_back(static_cast<float>(std::exp(-double(r2))));
    }
    return p;
}

// The RL record of an AMP row: the six standard values, then per
// component S, E, S - E - L, L, 0.
inline std::vector<float> RLRecord(Amp& amp, const PlainWeights& w, const std::vector<float>& row) {
    std::vector<float> out(6, 0.0f);
    for (int j = 0; j < 6; ++j) out[static_cast<std::size_t>(j)] = row[static_cast<std::size_t>(j)];
    for (std::int32_t c : amp.components) {
        const int a = amp.file.GetFirstChannel(c);
        float S = 0, E = 0, L = 0;
        for (int i = 0; i < amp.taus.GetLength(); ++i) {
            float d = row[static_cast<std::size_t>(a + i)] * amp.taus(amp.taus.GetFirst() + i);
            S += d;
            E += d * w.w1[static_cast<std::size_t>(i)];
            L += d * w.w2[static_cast<std::size_t>(i)];
        }
        out.insert(out.end(), {S, E, S - E - L, L, 0.0f});
    }
    return out;
}

struct Candidate {
    int start, centre, end;
    float value;
    bool operator==(const Candidate& o) const {
        return start == o.start && centre == o.centre && end == o.end &&
               std::memcmp(&value, &o.value, sizeof value) == 0;
    }
};

// The body searcher over column col of the RL rows with groups of G, the
// candidates it reports.
inline std::vector<Candidate> Search(const std::vector<std::vector<float>>& rl, int col, int G) {
    std::vector<Candidate> found;
    const int n = static_cast<int>(rl.size());
    float prev = 1.0e24f;
    bool rising = false;
    for (int cur = 0; cur + 6 * G <= n - 1; ++cur) {
        float b[6];
        for (int r = 0; r < 6; ++r) {
            float s = 0.0f;
            for (int j = 0; j < G; ++j) s += rl[static_cast<std::size_t>(cur + r * G + j)][static_cast<std::size_t>(col)];
            b[r] = s / float(G);
        }
        float v = 2.0f * (b[2] + b[3]) - (b[1] + b[0] + b[4] + b[5]);
        if (v < 0.0f) v = 0.0f;
        const int centre = cur + 1 + 6 * G / 2;
        if (v > prev) {
            rising = true;
        } else {
            if (rising) found.push_back({std::max(centre - 6, 0), centre, std::min(centre + 6, n - 1), prev});
            rising = false;
        }
        prev = v;
    }
    return found;
}

// The candidates that reach threshold percent of the strongest.
inline std::vector<Candidate> Threshold(const std::vector<Candidate>& c, int threshold) {
    float m = -1.0f;
    for (const auto& x : c) m = std::max(m, x.value);
    std::vector<Candidate> kept;
    for (const auto& x : c)
        if (m == 0.0f || !(static_cast<long double>(threshold) > static_cast<long double>(x.value) / m * 100.0L))
            kept.push_back(x);
    return kept;
}

} // namespace kst::anm_test
