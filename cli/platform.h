// The few things the command line does differently on Windows and POSIX.
#pragma once

#include <cstdint>
#include <cstdio>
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

// Writes UTF-8 text to stderr as it is (as UTF-16 to a Windows console, so
// file names show right whatever the console code page). Only the progress
// bar draws with this; messages go through write_stderr_line.
void write_stderr(std::string_view utf8);

// Every message line reaches stderr here: escaped for the terminal (see
// escape_for_terminal), so a file name or a document's text can neither
// send control sequences nor start a line of its own; then "\n".
void write_stderr_line(std::string_view line);

enum class read_result { ok, failed, too_large };

// Reads `f` to its end into `out`, but never more than `limit` bytes: past
// that it stops and answers too_large. `expected` (the file's size, when
// known) sizes the buffer once.
read_result read_bounded(std::FILE* f, std::string& out, std::uint64_t limit, std::uint64_t expected = 0);

// This process's id, and whether a process with that id runs on this machine.
long process_id();
bool process_alive(long pid);

// The size of an open regular file; false for pipes, devices and the like.
bool regular_file_size(std::FILE* f, std::uint64_t& size);

}  // namespace cli
