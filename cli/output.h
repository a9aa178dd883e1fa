// Where each document's HTML and images go, and writing them safely.
#pragma once

#include "options.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace cli {

struct job {
    std::string input;    // as given, UTF-8; "-" is standard input
    std::string display;  // the name used in messages
    std::string failure;  // set when the input can't be a document at all (a folder)
    bool to_stdout = false;
    std::filesystem::path output;
    std::filesystem::path images_dir;  // empty unless images are written as files
    std::string image_prefix;          // images_dir as a URL relative to the page, ending in "/"
    std::string title_fallback;        // the input's file name, for --standalone
};

struct plan {
    std::vector<job> jobs;
    std::unordered_set<std::string> input_keys;  // see path_key; nothing may be written over these
};

// The naming rule: "a.b.docx" -> "a_b_docx.html".
std::string output_name(const std::string& file_name);

// Percent-encodes every byte outside the URL's unreserved characters.
std::string url_encode(std::string_view s);

// A path's identity for comparing outputs and inputs: absolute, with
// symbolic links resolved, case-folded where the file system usually is.
std::string path_key(const std::filesystem::path& p);

// Works out every output. False with a message when outputs would collide
// or overwrite an input; nothing is written in either case.
bool make_plan(const settings& s, plan& out, std::string& error);

// Writes a temporary file in the target's folder and renames it over the
// target, so the target is either untouched or complete. A replaced file's
// permissions are kept.
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes, std::string& error);

// Writes a page and, when there are images, its images folder: both are
// made aside and renamed into place only once every byte is written, and
// a failing rename undoes the ones before it, so the old page and folder
// stay as they were unless the new ones replace them. The folder is
// replaced whole; a symbolic link in its place is refused, never followed.
bool write_page(const std::filesystem::path& page, std::string_view html, const std::filesystem::path& images_dir,
                const std::vector<docx::output_file>& images, std::string& error);

// Temporaries for `target` are named this prefix (fixed, then a hash of
// the target's file name) + process id + "-" + counter + ".tmp", so a
// later run can tell which ones a killed run left for the same target.
std::string temporary_prefix(const std::filesystem::path& target);

// Removes the temporaries left beside these targets by runs that ended
// without cleaning up: their process is gone and they were untouched for a
// minute, or they are a week old. Live writers' files are never that.
void remove_stale_temporaries(const std::vector<std::filesystem::path>& targets);

}  // namespace cli
