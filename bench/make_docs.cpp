// make_docs DIR [NAME...]: writes the generated benchmark documents to
// DIR/NAME.docx (all of them when no name is given), for the scripts that
// time the command-line tool and the reference converters.
#include "generate.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_docs DIR [NAME...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::set<std::string> wanted(argv + 2, argv + argc);
    int written = 0;
    for (const std::string& name : bench::document_names()) {
        if (!wanted.empty() && !wanted.count(name)) continue;
        const std::string bytes = bench::generate_named(name);
        const std::string path = dir + "/" + name + ".docx";
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "make_docs: can't write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\t%zu\n", path.c_str(), bytes.size());
        ++written;
    }
    if (written == 0) {
        std::fprintf(stderr, "make_docs: no document matched\n");
        return 1;
    }
    return 0;
}
