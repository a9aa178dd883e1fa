// The one in-memory zip writer of the tests, fuzzers and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace docx_test {

struct zip_entry {
    std::string name;
    std::string bytes;
    // When set: this many zero bytes, made while the zip is written, so a
    // bomb of hundreds of MiB never sits in memory; `bytes` is then unused.
    std::uint64_t zeros = 0;
};

struct zip_options {
    bool deflate = true;  // false: every entry stored
    int level = 0;        // deflate level 1..9; 0 is libzip's default
    // One timestamp for every entry, so the bytes are the same on every
    // run; -1 leaves libzip's (the current time).
    long long mtime = -1;
    // Leave out an entry whose name libzip refuses (fuzzers feed it any
    // name) instead of throwing.
    bool leave_out_refused = false;
};

// The zip of `entries`, in order; a later entry of the same name replaces
// an earlier one. Throws std::runtime_error when libzip fails.
std::string make_zip(const std::vector<zip_entry>& entries, const zip_options& opts = {});

}  // namespace docx_test
