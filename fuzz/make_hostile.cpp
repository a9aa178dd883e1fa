// Writes the hostile shapes as .docx files, for measuring them with
// docx2html and /usr/bin/time. Usage: fuzz_make_hostile OUT_DIR [SCALE]
// → OUT_DIR/NAME-REPEATS.docx, REPEATS being the shape's count × SCALE.
#include "hostile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fuzz_make_hostile OUT_DIR [SCALE]\n");
        return 2;
    }
    double scale = argc == 3 ? std::atof(argv[2]) : 1.0;
    if (!(scale > 0)) {
        std::fprintf(stderr, "fuzz_make_hostile: SCALE must be a positive number\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    for (const fuzz::hostile_shape& s : fuzz::hostile_shapes()) {
        int repeats = static_cast<int>(s.repeats * scale);
        if (repeats < 1) repeats = 1;
        std::string bytes = s.build(repeats);
        std::filesystem::path file = out / (std::string(s.name) + "-" + std::to_string(repeats) + ".docx");
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::printf("%-28s %8zu bytes  %s\n", file.filename().string().c_str(), bytes.size(), s.what);
    }
    return 0;
}
