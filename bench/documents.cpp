#include "documents.h"

#include "generate.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

#ifndef WORD2HTML_SOURCE_DIR
#define WORD2HTML_SOURCE_DIR "."
#endif

namespace bench {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("can't read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ends_with(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

document::document(std::string name, std::function<std::string()> load)
    : name_(std::move(name)), load_(std::move(load)) {}

const std::string& document::bytes() const {
    if (!bytes_) bytes_ = std::make_shared<std::string>(load_());
    return *bytes_;
}

std::string default_corpus_dir() { return std::string(WORD2HTML_SOURCE_DIR) + "/../shared/corpus"; }

std::vector<std::string> largest_corpus_documents(const std::string& corpus, std::size_t count) {
    std::ifstream manifest(corpus + "/MANIFEST.tsv");
    if (!manifest) return {};
    std::vector<std::pair<long long, std::string>> files;
    std::string line;
    std::getline(manifest, line);  // header
    while (std::getline(manifest, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
        if (cols.size() < 4) continue;
        const std::string& file = cols[0];
        if (file.rfind("bad/", 0) == 0 || !ends_with(file, ".docx")) continue;
        files.emplace_back(std::atoll(cols[3].c_str()), file);
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < files.size() && i < count; ++i) out.push_back(files[i].second);
    return out;
}

std::vector<document> benchmark_documents(const std::string& corpus) {
    std::vector<document> docs;
    for (const std::string& name : document_names())
        docs.emplace_back(name, [name] { return generate_named(name); });
    std::vector<std::string> picked = largest_corpus_documents(corpus, 5);
    if (!picked.empty() && std::find(picked.begin(), picked.end(), "poi/bug65649.docx") == picked.end() &&
        std::ifstream(corpus + "/poi/bug65649.docx"))
        picked.push_back("poi/bug65649.docx");
    for (const std::string& file : picked) {
        const std::string path = corpus + "/" + file;
        docs.emplace_back("corpus/" + file, [path] { return read_file(path); });
    }
    return docs;
}

std::string take_corpus_flag(int& argc, char** argv) {
    std::string corpus = default_corpus_dir();
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--corpus=", 9) == 0) corpus = argv[i] + 9;
        else argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    return corpus;
}

bool keep_heap_unless_flag(int& argc, char** argv) {
    bool keep = true;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--default-malloc") == 0) keep = false;
        else argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
#ifdef M_MMAP_MAX
    if (keep) keep = mallopt(M_MMAP_MAX, 0) == 1 && mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1;
#else
    keep = false;
#endif
    return keep;
}

}  // namespace bench
