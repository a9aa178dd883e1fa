// run_once floor|convert DOC: one pass of the floor or of docx::convert on
// DOC (a .docx path or a generated document's name), for callgrind, where
// Google Benchmark's timing loop would make the instruction counts depend
// on how many iterations it chose.
#include "docx/convert.h"
#include "floor.h"
#include "generate.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "floor") != 0 && std::strcmp(argv[1], "convert") != 0)) {
        std::fprintf(stderr, "usage: run_once floor|convert FILE.docx|GENERATED-NAME\n");
        return 2;
    }
    std::string bytes;
    if (std::ifstream in{argv[2], std::ios::binary})
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    else
        bytes = bench::generate_named(argv[2]);
    if (bytes.empty()) {
        std::fprintf(stderr, "run_once: %s: no such file or generated document\n", argv[2]);
        return 1;
    }
    if (std::strcmp(argv[1], "floor") == 0) {
        const bench::floor_totals t = bench::floor_work(bytes);
        std::printf("floor: %zu parts, %zu bytes inflated, %zu bytes base64, ok=%d\n", t.parts, t.uncompressed,
                    t.base64, t.ok ? 1 : 0);
        return t.ok ? 0 : 1;
    }
    const docx::result r = docx::convert(bytes);
    std::printf("convert: %zu bytes of HTML, %s\n", r.html.size(), r.ok() ? "ok" : docx::describe(r.error));
    return 0;
}
