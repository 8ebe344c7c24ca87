// Reading translation replies of growing size and nesting, beside a plain
// JSON tree parse of the same bytes as the baseline. The reader's time must
// grow linearly with the body (set complexity O(N)) and stay near the
// baseline; deep nesting must cost no more per byte than a flat reply.
#include <string>

#include <benchmark/benchmark.h>
#include <QByteArray>
#include <nlohmann/json.hpp>

#include "core/google_translate_parser.h"

namespace {

QByteArray flatReply(std::int64_t segments) {
    std::string body = "[[";
    for (std::int64_t i = 0; i < segments; ++i)
        body += i ? R"(,["Hallo Welt ","Hello world ",null,null,1])"
                  : R"(["Hallo Welt ","Hello world ",null,null,1])";
    body += R"(],null,"en"])";
    return QByteArray::fromStdString(body);
}

QByteArray nestedReply(std::int64_t depth) {
    const std::string nested = std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
    return QByteArray::fromStdString(R"([[["Hallo",)" + nested + R"(]],null,"en"])");
}

void BM_BaselineTreeParse(benchmark::State& state) {
    const QByteArray body = flatReply(state.range(0));
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
    state.SetComplexityN(body.size());
}
BENCHMARK(BM_BaselineTreeParse)->RangeMultiplier(8)->Range(8, 32768)->Complexity(benchmark::oN);

void BM_ParseFlatReply(benchmark::State& state) {
    const QByteArray body = flatReply(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(tolva::GoogleTranslateParser::parse(body));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
    state.SetComplexityN(body.size());
}
BENCHMARK(BM_ParseFlatReply)->RangeMultiplier(8)->Range(8, 32768)->Complexity(benchmark::oN);

void BM_ParseDeeplyNestedReply(benchmark::State& state) {
    const QByteArray body = nestedReply(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(tolva::GoogleTranslateParser::parse(body));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
    state.SetComplexityN(body.size());
}
BENCHMARK(BM_ParseDeeplyNestedReply)->RangeMultiplier(8)->Range(64, 1 << 20)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
