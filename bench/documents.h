// The documents the benchmarks run on: the generated set and, when the
// shared corpus sits beside the repository, its largest real documents.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

class document {
public:
    document(std::string name, std::function<std::string()> load);
    const std::string& name() const { return name_; }
    // Generated or read on first use, then kept: registering many
    // benchmarks costs nothing until a filter selects them.
    const std::string& bytes() const;

private:
    std::string name_;
    std::function<std::string()> load_;
    mutable std::shared_ptr<std::string> bytes_;
};

// ../shared/corpus relative to the source tree, unless overridden.
std::string default_corpus_dir();

// Paths (relative to the corpus) of the `count` largest .docx files of
// MANIFEST.tsv by size_bytes, leaving out bad/; largest first. Empty when
// the corpus is absent.
std::vector<std::string> largest_corpus_documents(const std::string& corpus, std::size_t count);

// Generated documents, then the five largest corpus documents and
// poi/bug65649.docx (a 12 MB document.xml) when the corpus has it.
std::vector<document> benchmark_documents(const std::string& corpus);

// Pulls "--corpus=DIR" out of argv (before benchmark::Initialize sees it).
std::string take_corpus_flag(int& argc, char** argv);

// Unless argv holds "--default-malloc" (taken out), keeps freed memory in the
// heap: no mmap per large block and no trimming. Otherwise glibc's adaptive
// mmap threshold depends on what ran before, and on this VM a first-touch
// page fault costs ~5 us, so the same benchmark could differ 8x between a
// filtered and a full run. Returns whether it did so.
bool keep_heap_unless_flag(int& argc, char** argv);

}  // namespace bench
