// The real documents the corpus tests read: WORD2HTML_CORPUS_DIR, a CMake
// cache setting. Missing, those tests skip with a message naming the path
// and the setting, or fail when the build sets WORD2HTML_REQUIRE_CORPUS
// (CI does), so a corpus that went away is never a silent pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace docx_test {

inline std::filesystem::path corpus_dir() { return WORD2HTML_CORPUS_DIR; }

inline std::string corpus_missing_message(const std::filesystem::path& looked_for) {
    std::string says = "NO CORPUS: " + looked_for.string() +
                       " is missing; set WORD2HTML_CORPUS_DIR (CMake cache) to the folder of real documents";
    // Also on stderr, where ctest --output-on-failure and a terminal show it.
    std::fprintf(stderr, "*** %s\n", says.c_str());
    return says;
}

}  // namespace docx_test

// In a test body: skips (or fails, when the corpus is required) unless
// `path` exists.
#define CORPUS_REQUIRED(path)                                                          \
    do {                                                                               \
        if (!std::filesystem::exists(path)) {                                          \
            if (WORD2HTML_REQUIRE_CORPUS) FAIL() << docx_test::corpus_missing_message(path); \
            GTEST_SKIP() << docx_test::corpus_missing_message(path);                   \
        }                                                                              \
    } while (0)
