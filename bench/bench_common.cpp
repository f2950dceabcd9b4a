// Cost of the number-text helpers that every displayed reading goes through.
#include <benchmark/benchmark.h>

#include "common/number_text.h"

static void BM_NumberTextFloat(benchmark::State& state)
{
    float v = 25.75f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qx::numberText(v));
        v += 0.25f;
    }
}
BENCHMARK(BM_NumberTextFloat);

static void BM_NumberOf(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(qx::numberOf(" 1234.5 RPM"));
}
BENCHMARK(BM_NumberOf);

BENCHMARK_MAIN();
