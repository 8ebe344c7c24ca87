#pragma once

// Targets stated as a ratio to a baseline measured in the same run, so that
// the load of the machine counts on both sides. The baseline is registered
// (and so runs) first and keeps its time per iteration; the measure beside it
// reports `x_baseline` and fails when it passes its limit. The time compared
// is the thread's CPU time (page faults included), which a machine loaded by
// other work changes far less than the wall clock.
//
// runPaired() is the steadier form for work of a second or less: the
// baseline and the measure take turns within one loop, so that both meet the
// machine in the same state, and their medians are compared, so that a round
// slowed by a burst of other work counts for neither.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

inline std::map<std::string, double>& baselineSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the benchmark loop with `body` and answers the CPU seconds per
// iteration.
template <typename Body>
double timedLoop(benchmark::State& state, Body body) {
    const double start = threadSeconds();
    for (auto _ : state) body();
    const double total = threadSeconds() - start;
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
    state.counters["cpu_ms"] = seconds * 1000;
    state.counters["baseline_cpu_ms"] = it->second * 1000;
    if (ratio > limit) {
        std::fprintf(stderr, "%.1f ms CPU, %.2f x the baseline %s's %.1f ms (limit %.2f x)\n", seconds * 1000,
                     ratio, baseline.c_str(), it->second * 1000, limit);
        state.SkipWithError("slower than its target ratio to the baseline");
    }
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Each iteration runs `baseline` and `body` once, the one going first
// alternating. `body` runs once untimed before the loop: what it keeps for
// reuse (a pool's buffers, caches) is there as in a program that has done it
// before. Reports the medians (`cpu_ms`, `baseline_cpu_ms`) and their ratio
// (`x_baseline`); fails when the ratio passes `limit`.
template <typename Baseline, typename Body>
void runPaired(benchmark::State& state, const char* baselineName, double limit, Baseline baseline,
               Body body) {
    const auto timed = [](auto& work) {
        const double start = threadSeconds();
        work();
        return threadSeconds() - start;
    };
    body();
    std::vector<double> baselineSeconds, bodySeconds;
    bool baselineFirst = true;
    for (auto _ : state) {
        if (baselineFirst) baselineSeconds.push_back(timed(baseline));
        bodySeconds.push_back(timed(body));
        if (!baselineFirst) baselineSeconds.push_back(timed(baseline));
        baselineFirst = !baselineFirst;
    }
    const double base = median(baselineSeconds), measured = median(bodySeconds);
    if (!(base > 0)) return;
    const double ratio = measured / base;
    state.counters["x_baseline"] = ratio;
    state.counters["cpu_ms"] = measured * 1000;
    state.counters["baseline_cpu_ms"] = base * 1000;
    if (ratio > limit) {
        std::fprintf(stderr, "%.1f ms CPU (median), %.2f x the baseline %s's %.1f ms (limit %.2f x)\n",
                     measured * 1000, ratio, baselineName, base * 1000, limit);
        state.SkipWithError("slower than its target ratio to the baseline");
    }
}

}  // namespace bench
