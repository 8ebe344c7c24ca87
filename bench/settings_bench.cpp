// Decoding the settings record at start-up. Targets: a typical record under
// 2 ms, a record with 1,000 capture presets under 20 ms. The baseline is the
// bare JSON parse of the same bytes.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "core/app_settings.h"

namespace {

using tolva::AppSettings;

// Fills optional parts of the defaults as well, then adds `count` presets. Each preset gets a
// random id, so two calls with the same count give different bytes.
QByteArray recordWithPresets(int count) {
    AppSettings s = AppSettings::defaults();
    s.setCombo(tolva::KeyCombo(45, tolva::ModifierSet(11)), tolva::HotkeyAction::notes);
    s.setCombo(std::nullopt, tolva::HotkeyAction::calendar);
    s.capture.lastRegion = tolva::CaptureRegion{724325, tolva::Rect(100, 200, 640, 480)};
    s.media.lastURL = QStringLiteral("https://www.example.org/watch?v=dQw4w9WgXcQ");
    for (int i = 0; i < count; ++i) {
        // The index varies the name and region: i = 2 gives "Preset 2 – Bildschirm" at (2, 4),
        // with a fractional size.
        s.capture.presets.push_back({QUuid::createUuid(), QStringLiteral("Preset %1 – Bildschirm").arg(i),
                                     tolva::CaptureRegion{std::uint32_t(i), tolva::Rect(i, 2 * i, 640.5, 480.25)}});
    }
    return *s.encode();
}

// The record is built before the loop, so only decoding is timed.
void decodeRecord(benchmark::State& state) {
    const QByteArray bytes = recordWithPresets(int(state.range(0)));
    for (auto _ : state) {
        auto read = AppSettings::decode(bytes);
        if (!read) state.SkipWithError("the record did not decode");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// Uses the same argument and record shape as decodeRecord, so the gap between their times is
// roughly what decoding costs beyond the parse.
void parseOnlyBaseline(benchmark::State& state) {
    const QByteArray bytes = recordWithPresets(int(state.range(0)));
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// Encodes a record that has itself been decoded, with that round trip kept outside the timing.
void encodeRecord(benchmark::State& state) {
    const auto record = AppSettings::decode(recordWithPresets(int(state.range(0))));
    for (auto _ : state) {
        auto bytes = record->encode();
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

// Typical: a few presets. Large: 1,000 presets.
BENCHMARK(decodeRecord)->Arg(3)->Arg(1000)->Unit(benchmark::kMicrosecond);
// Times print in microseconds, so 2 ms reads as 2000.
BENCHMARK(parseOnlyBaseline)->Arg(3)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(encodeRecord)->Arg(3)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The generated main creates no Qt application object, so code timed here must work without one.
BENCHMARK_MAIN();
