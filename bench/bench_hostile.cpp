// The hostile shapes (fuzz/hostile.h) at a quarter, half and all of their
// repeat count: Google Benchmark fits the times to O(N), so a shape that
// grows faster than its input shows in the fit's RMS and in the times.
//
//   build/bench/bench/bench_hostile --benchmark_filter=vertical_merge
#include "docx/convert.h"
#include "hostile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void bm_hostile(benchmark::State& state, const fuzz::hostile_shape* shape) {
    const std::string bytes = shape->build(static_cast<int>(state.range(0)));
    bool refused = false;
    std::size_t html = 0;
    for (auto _ : state) {
        docx::result r = docx::convert(bytes);
        refused = r.error == docx::error_kind::too_large;
        html = r.html.size();
        benchmark::DoNotOptimize(r.html.data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["docx_bytes"] = static_cast<double>(bytes.size());
    state.counters["html_bytes"] = static_cast<double>(html);
    state.counters["too_large"] = refused ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (const fuzz::hostile_shape& s : fuzz::hostile_shapes()) {
        const long n = s.repeats;
        benchmark::RegisterBenchmark(("BM_hostile/" + std::string(s.name)).c_str(), bm_hostile, &s)
            ->Arg(n / 4)
            ->Arg(n / 2)
            ->Arg(n)
            ->Complexity(benchmark::oN)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
