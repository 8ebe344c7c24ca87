#pragma once

// The mains of the benchmarks.
#include <cstdio>
#include <cstring>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCoreApplication>

namespace bench {

// A benchmark that drives other programs and has no windows of its own.
inline int runWithoutWindows(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Without an X server it says so and passes, as under a plain ctest; with
// one, the registered benchmarks run in a widgets application on xcb.
inline int runOnXServer(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        const char* slash = std::strrchr(argv[0], '/');
        std::fprintf(stderr, "%s needs an X server (run it under tests/x11/run-under-x.sh)\n",
                     slash ? slash + 1 : argv[0]);
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
