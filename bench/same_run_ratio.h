#pragma once

// Targets stated as a ratio to a baseline measured in the same run, so that
// the load of the machine counts on both sides. The baseline is registered
// (and so runs) first and keeps its time per iteration; the measure beside it
// reports `x_baseline` and fails when it passes its limit.
#include <chrono>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace bench {

inline std::map<std::string, double>& baselineSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// Runs the benchmark loop with `body` and answers the seconds per iteration.
template <typename Body>
double timedLoop(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return state.iterations() > 0 ? total / double(state.iterations()) : 0;
}

template <typename Body>
void runBaseline(benchmark::State& state, const std::string& name, Body body) {
    baselineSeconds()[name] = timedLoop(state, body);
}

template <typename Body>
void runAgainst(benchmark::State& state, const std::string& baseline, double limit, Body body) {
    const double seconds = timedLoop(state, body);
    const auto it = baselineSeconds().find(baseline);
    if (it == baselineSeconds().end() || !(it->second > 0)) return;  // the baseline was filtered out
    const double ratio = seconds / it->second;
    state.counters["x_baseline"] = ratio;
    if (ratio > limit) state.SkipWithError("slower than its target ratio to the baseline");
}

}  // namespace bench
