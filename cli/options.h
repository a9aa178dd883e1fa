// What the command line asked for.
#pragma once

#include "docx/convert.h"

#include <string>
#include <vector>

namespace cli {

enum class image_mode { embed, files };
enum class verbosity { quiet, normal, verbose };

struct settings {
    std::vector<std::string> inputs;  // UTF-8; "-" is standard input
    std::vector<std::string> unmatched;  // wildcard patterns among inputs that matched no file
    std::string output;               // -o; "-" is standard output
    std::string directory;            // -d
    image_mode images = image_mode::embed;
    docx::options convert;
    unsigned jobs = 1;
    verbosity level = verbosity::normal;
};

struct parsed {
    settings s;
    int exit_code = -1;  // >= 0: stop now with this status (help, version, usage error)
};

// args[0] is the program. Usage errors are reported on stderr, help and
// version on stdout.
parsed parse_arguments(const std::vector<std::string>& args);

// Report a usage error on stderr and return the usage status, 2; the
// first adds a pointer to --help.
int usage_error(const std::string& message);
int refuse(const std::string& message);

}  // namespace cli
