// The application's path between the click and the question box:
// docx::convert, then QString::fromUtf8 of the HTML. BM_fromutf8 times the
// second step alone, on the HTML converted once beforehand.
#include "docx/convert.h"
#include "documents.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void bm_window(benchmark::State& state, const bench::document* doc) {
    const std::string& bytes = doc->bytes();
    for (auto _ : state) {
        docx::result r = docx::convert(bytes);
        QString html = QString::fromUtf8(r.html.data(), static_cast<int>(r.html.size()));
        benchmark::DoNotOptimize(html.constData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void bm_fromutf8(benchmark::State& state, const bench::document* doc) {
    const std::string html = docx::convert(doc->bytes()).html;
    for (auto _ : state) {
        QString s = QString::fromUtf8(html.data(), static_cast<int>(html.size()));
        benchmark::DoNotOptimize(s.constData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
    state.counters["html_bytes"] = static_cast<double>(html.size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string corpus = bench::take_corpus_flag(argc, argv);
    const bool kept = bench::keep_heap_unless_flag(argc, argv);
    benchmark::AddCustomContext("malloc", kept ? "heap kept (no mmap, no trim)" : "glibc default");
    static std::vector<bench::document> docs;
    for (bench::document& d : bench::benchmark_documents(corpus))
        if (d.name() == "book-1x" || d.name().rfind("corpus/", 0) == 0) docs.push_back(d);
    for (const bench::document& d : docs) {
        benchmark::RegisterBenchmark(("BM_window/" + d.name()).c_str(), bm_window, &d)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_fromutf8/" + d.name()).c_str(), bm_fromutf8, &d)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
