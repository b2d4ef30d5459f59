// Runs a benchmark beside its baseline in the same run, so that a
// regression shows as a number however busy the machine is.
//
// Every iteration times a batch of calls of the subject, then the same
// number of calls of the baseline. The benchmark's time is the subject's
// (manual time, per batch); its counters give, per call, the subject's
// median time (us), the baseline's median time (base_us) and their ratio
// (ratio, above 1 when the subject is slower). A batch is as many calls as
// take about 20 microseconds, so short operations are not timed by the
// clock's own cost. scripts/bench_table.py prints the counters as a table.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace kst::bench {

// The number of calls made of each: for bytes or items processed.
template <class Subject, class Baseline>
std::int64_t BesideBaseline(benchmark::State& state, Subject&& subject, Baseline&& baseline) {
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto& f, int calls) {
        const auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i)
            f();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    int batch = 1;
    while (batch < (1 << 16) && timed(subject, batch) < 20e-6)
        batch *= 2;
    std::vector<double> own, base;
    for (auto _ : state) {
        const double s = timed(subject, batch);
        const double b = timed(baseline, batch);
        own.push_back(s / batch);
        base.push_back(b / batch);
        state.SetIterationTime(s);
    }
    auto median = [](std::vector<double>& v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double us = median(own) * 1e6, baseUs = median(base) * 1e6;
    state.counters["us"] = us;
    state.counters["base_us"] = baseUs;
    state.counters["ratio"] = baseUs > 0 ? us / baseUs : 0.0;
    return static_cast<std::int64_t>(state.iterations()) * batch;
}

} // namespace kst::bench
