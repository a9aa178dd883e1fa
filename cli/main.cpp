// docx2html: converts a .docx to an HTML fragment on standard output.
#include "convert.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: docx2html FILE.docx\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "docx2html: %s: can't open the file\n", argv[1]);
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    docx::result r = docx::convert(bytes);
    if (!r.ok()) {
        std::fprintf(stderr, "docx2html: %s: %s: %s\n", argv[1], docx::describe(r.error), r.error_message.c_str());
        return 1;
    }
    for (const std::string& m : r.messages) std::fprintf(stderr, "docx2html: %s: %s\n", argv[1], m.c_str());
    std::fwrite(r.html.data(), 1, r.html.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
