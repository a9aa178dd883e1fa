// Seeds for the .doc targets: small documents from the test support's
// writer, and real .doc files split into the streams fuzz_doc takes.
#pragma once

#include <filesystem>

namespace fuzz {

// Whole files into `compound_dir`, their streams joined into `doc_dir`.
void write_doc_seeds(const std::filesystem::path& compound_dir, const std::filesystem::path& doc_dir);

// Each .doc under `in` as fuzz_doc's input in `out`; returns how many.
int split_doc_files(const std::filesystem::path& in, const std::filesystem::path& out);

}  // namespace fuzz
