// BM_floor against BM_convert on every benchmark document.
//
// BM_floor is the work no docx converter built on these libraries can skip:
// open the zip from memory with libzip, inflate every part, parse every
// .xml/.rels part with pugixml in place, base64-encode every image.
// BM_convert is docx::convert with default options (images as data: URIs).
// Both report bytes_per_second over the .docx size, so the ratio of their
// times is the converter's overhead over that floor.
// Freed memory stays in the heap (see keep_heap_unless_flag): the numbers are
// the steady-state compute, without the kernel's first-touch page faults that
// a one-shot `docx2html` run pays (scripts/bench.sh times that separately).
#include "docx/convert.h"
#include "documents.h"
#include "floor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void bm_floor(benchmark::State& state, const bench::document* doc) {
    const std::string& bytes = doc->bytes();
    bench::floor_totals t;
    for (auto _ : state) {
        t = bench::floor_work(bytes);
        benchmark::DoNotOptimize(t.uncompressed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["docx_bytes"] = static_cast<double>(bytes.size());
    state.counters["parts_bytes"] = static_cast<double>(t.uncompressed);
    state.counters["ok"] = t.ok ? 1 : 0;
}

void bm_convert(benchmark::State& state, const bench::document* doc) {
    const std::string& bytes = doc->bytes();
    std::size_t html = 0;
    bool ok = false;
    for (auto _ : state) {
        docx::result r = docx::convert(bytes);
        html = r.html.size();
        ok = r.ok();
        benchmark::DoNotOptimize(r.html.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["docx_bytes"] = static_cast<double>(bytes.size());
    state.counters["html_bytes"] = static_cast<double>(html);
    state.counters["ok"] = ok ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string corpus = bench::take_corpus_flag(argc, argv);
    const bool kept = bench::keep_heap_unless_flag(argc, argv);
    benchmark::AddCustomContext("malloc", kept ? "heap kept (no mmap, no trim)" : "glibc default");
    // Kept alive for the whole run: the benchmarks point into it.
    static const std::vector<bench::document> docs = bench::benchmark_documents(corpus);
    for (const bench::document& d : docs) {
        benchmark::RegisterBenchmark(("BM_floor/" + d.name()).c_str(), bm_floor, &d)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_convert/" + d.name()).c_str(), bm_convert, &d)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
