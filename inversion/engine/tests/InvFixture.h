// Amplitude files for the inversion tests: TzRx (107) and TzRz (109) with
// taus numbered 1..N, each component's amplitudes followed by its
// background block, written the way the deconvolution writes them; and a
// profile of samples at a fixed spacing along a line of any direction.
#pragma once

#include "inversion/engine/Model.h"
#include "inversion/engine/xInvProfile.h"

#include "surveydata/xMAmp.h"
#include "surveydata/tests/Fixtures.h"
#include "testsupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kst::inv_test {

struct Rec {
    float fid = 0, x = 0, y = 0, altitude = 100, distance = 0;
    std::vector<float> a107, a109, b107, b109;   // per tau; empty: all 0
};

inline FloatArray Taus(const std::vector<float>& t) {
    FloatArray a(1, static_cast<int>(t.size()));
    for (std::size_t i = 0; i < t.size(); ++i)
        a(static_cast<int>(i) + 1) = t[i];
    return a;
}

class AmpFile {
public:
    explicit AmpFile(std::vector<float> taus, std::vector<std::int32_t> ids = {107, 109}) : taus_(std::move(taus)) {
        amp_.DefineLayout(fixture::Components(ids), Taus(taus_), FloatMatrix(1, 1), FloatMatrix(1, 1));
    }
    std::vector<float> Row(const Rec& r) {
        std::vector<float> v(static_cast<std::size_t>(amp_.xMFile::GetRecordLength()), 0.0f);
        v[0] = r.fid;
        v[1] = r.x;
        v[2] = r.y;
        v[4] = r.altitude;
        v[5] = r.distance;
        const int n = static_cast<int>(taus_.size());
        auto put = [&](std::int32_t id, const std::vector<float>& a, const std::vector<float>& b) {
            const int fc = amp_.GetFirstChannel(id);
            if (fc == 0)
                return;
            for (std::size_t j = 0; j < a.size(); ++j)
                v[static_cast<std::size_t>(fc) + j] = a[j];
            for (std::size_t j = 0; j < b.size(); ++j)
                v[static_cast<std::size_t>(fc + n) + j] = b[j];
        };
        put(107, r.a107, r.b107);
        put(109, r.a109, r.b109);
        return v;
    }
    void Write(const std::string& path, const std::vector<std::pair<std::int32_t, std::vector<Rec>>>& lines) {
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

// Opens a written AMP for reading.
inline bool Open(xMAmp& amp, const std::string& path) {
    amp.SetPath(path.c_str());
    return amp.OpenForInput() && amp.ReadHeader();
}

// n records at spacing metres along direction (dx, dy) from (x0, y0);
// TzRx and TzRz single-tau amplitudes from the functions of the sample
// (1-based).
inline std::vector<Rec> LineRecords(int n, float spacing, float x0, float y0, float dx, float dy,
                                    const std::function<float(int)>& rx, const std::function<float(int)>& rz) {
    std::vector<Rec> recs;
    const float len = std::sqrt(dx * dx + dy * dy);
    for (int i = 1; i <= n; ++i) {
        Rec r;
        r.fid = static_cast<float>(1000 + i);
        const float s = spacing * static_cast<float>(i - 1);
        r.x = x0 + s * dx / len;
        r.y = y0 + s * dy / len;
        r.distance = s;
        r.a107 = {rx(i)};
        r.a109 = {rz(i)};
        recs.push_back(r);
    }
    return recs;
}

} // namespace kst::inv_test

namespace kst::inv_test {

// A profile made in memory: n samples at a spacing along direction
// (dx, dy) from (x0, y0), FIDs 1..n, the given components with RL = IL =
// the values of a function of (component position, sample).
struct TestProfile : xInvProfile {
    TestProfile(int n, float spacing, float x0, float y0, float dx, float dy, std::vector<std::int32_t> ids,
                float altitude = 110.0f) {
        components_.Fill(0);
        for (auto id : ids)
            components_.Entry(id) = 1;
        selected_ = components_;
        x_.ResizeBounds(1, n);
        y_.ResizeBounds(1, n);
        distance_.ResizeBounds(1, n);
        fid_.ResizeBounds(1, n);
        const float len = std::sqrt(dx * dx + dy * dy);
        for (int i = 1; i <= n; ++i) {
            const float s = spacing * static_cast<float>(i - 1);
            x_(i) = x0 + (len > 0 ? s * dx / len : 0.0f);
            y_(i) = y0 + (len > 0 ? s * dy / len : 0.0f);
            distance_(i) = s;
            fid_(i) = static_cast<float>(i);
        }
        meanAltitude_ = altitude;
        for (auto id : ids) {
            rl_[id] = FloatArray(1, n);
            il_[id] = FloatArray(1, n);
            bgRl_[id] = FloatArray(1, n);
            scale_[id] = 1.0f;
        }
        ComputeLineDirection();
        RebuildData();
    }
    void SetValues(const std::function<float(int, int)>& f) {
        int k = 0;
        for (std::int32_t id = 101; id <= 109; ++id) {
            if (!components_.IsSet(id))
                continue;
            for (int i = 1; i <= GetNSamples(); ++i)
                rl_[id](i) = il_[id](i) = f(k, i);
            ++k;
        }
        RebuildData();
    }
    bool GetBackgroundStart(int k, float& offset, float& slope) const override {
        if (k >= static_cast<int>(starts.size()))
            return false;
        offset = starts[static_cast<std::size_t>(k)].first;
        slope = starts[static_cast<std::size_t>(k)].second;
        return true;
    }
    std::vector<std::pair<float, float>> starts;
};

} // namespace kst::inv_test

namespace kst::inv_test {

// A survey of four lines along X at 10 m spacing from (1000, 5000), TzRx
// and TzRz with two taus: line 10 of 400 records over two loop plates
// (records 100 and 300, depth 30, dip 60), whose second tau's amplitudes
// are the first's ten records later (so that the RL and IL profiles
// differ in shape); line 20 flat, line 30 the first 40 records of line 10,
// line 40 a single record.
struct TwoPlateSurvey {
    static constexpr int kRecords = 400;
    static constexpr float kSpacing = 10.0f;
    static constexpr float kX0 = 1000.0f, kY0 = 5000.0f;
    static constexpr float kPlateX[2] = {kX0 + 99 * kSpacing, kX0 + 299 * kSpacing};

    static std::vector<float> Response() {
        TestProfile p(kRecords, kSpacing, kX0, kY0, 1, 0, {107, 109}, 100.0f);
        Model m(&p, nullptr);
        for (float x : kPlateX) {
            auto body = Model::NewBody(&m, 101);
            body->SetParamValue(1, x);
            body->SetParamValue(2, kY0);
            body->SetParamValue(3, 30.0f);
            body->SetParamValue(4, 60.0f);
            m.AddBody(std::move(body));
        }
        const FloatArray& r = m.GetResponse();
        return std::vector<float>(r.GetData(), r.GetData() + r.GetLength());
    }

    static void Write(const std::string& path) {
        const std::vector<float> r = Response();
        AmpFile f({1.0f, 2.0f});
        auto at = [&](int k, int i) { return i >= 1 && i <= kRecords ? r[std::size_t(k * kRecords + i - 1)] : 0.0f; };
        std::vector<Rec> plates, flat, shortLine, single;
        for (int i = 1; i <= kRecords; ++i) {
            Rec rec;
            rec.fid = float(1000 + i);
            rec.x = kX0 + kSpacing * float(i - 1);
            rec.y = kY0;
            rec.distance = kSpacing * float(i - 1);
            rec.a107 = {at(0, i), at(0, i - 10)};
            rec.a109 = {at(1, i), at(1, i - 10)};
            plates.push_back(rec);
            rec.a107 = {0.0f, 0.0f};
            rec.a109 = {0.0f, 0.0f};
            flat.push_back(rec);
            if (i <= 40)
                shortLine.push_back(plates.back());
        }
        single.push_back(plates.front());
        f.Write(path, {{10, plates}, {20, flat}, {30, shortLine}, {40, single}});
    }
};

} // namespace kst::inv_test

