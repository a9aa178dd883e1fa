// The few things the command line does differently on Windows and POSIX.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The program's arguments as UTF-8. On Windows they are taken from the
// UTF-16 command line, since argv there is in the ANSI code page.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Paths are carried as UTF-8 strings and turned into paths only here.
std::filesystem::path path_from_utf8(const std::string& s);
std::string path_to_utf8(const std::filesystem::path& p);

// Standard input and output pass bytes through unchanged (no CR LF).
void set_binary_stdio();

bool stderr_is_terminal();
int terminal_columns();  // of the terminal behind stderr; 80 when unknown

// Writes UTF-8 text to stderr (as UTF-16 to a Windows console, so file
// names show right whatever the console code page).
void write_stderr(std::string_view utf8);

// Reads all of standard input; false on a read error.
bool read_stdin(std::string& out);

}  // namespace cli
