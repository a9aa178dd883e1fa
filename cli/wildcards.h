// "*" and "?" in file arguments, expanded by the program itself on Windows:
// cmd and PowerShell pass "*.docx" through as it was typed, and Windows
// programs are expected to expand it (as MSVC's setargv does).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

bool has_wildcard(std::string_view arg);

// Whether a file name matches a pattern the way Windows matches them: "*"
// any run of characters, "?" exactly one character (not one byte), letters
// compared without case; a trailing ".*" also matches a name without a dot,
// so "*.*" is every name. Both are UTF-8.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The order Windows lists a folder in: names compared by their upper-case
// letters, code point by code point; names that differ only in case by
// their bytes, so the order is total.
bool name_less(std::string_view a, std::string_view b);

struct expansion {
    std::vector<std::string> files;      // every argument, each pattern replaced by its matches
    std::vector<std::string> unmatched;  // patterns that matched no file, kept in `files` as typed
};

// The names of the files (no folders) in the pattern's folder that the
// system thinks match it; they are checked again with wildcard_match.
using pattern_lister = std::function<std::vector<std::string>(const std::string& pattern)>;
using file_exists = std::function<bool(const std::string& path)>;

// Each argument with a wildcard in its last part is replaced by the files it
// matches, sorted by name_less and written with the argument's own folder
// part. An argument that names an existing file is kept as it is, and so is
// a pattern that matches nothing (and it is listed as unmatched), or one with
// a wildcard in its folder part, which Windows cannot search.
expansion expand_wildcards(const std::vector<std::string>& args, const pattern_lister& list, const file_exists& exists);

// expand_wildcards over the file system on Windows (FindFirstFileW). On
// other systems the shell has already expanded them, and a "*" that
// arrives is part of a name: the arguments come back unchanged.
expansion expand_file_arguments(const std::vector<std::string>& args);

}  // namespace cli
