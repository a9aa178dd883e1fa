// Deterministic .docx documents for the benchmarks, built in memory.
//
// Every document is a function of its arguments only: a fixed-seed PRNG
// drives the text and the zip entries carry a fixed timestamp, so the same
// call gives the same bytes on every run and machine (same zlib).
#pragma once

#include <string>
#include <vector>

namespace bench {

// ~300 pages per unit of scale: Heading1-3, mixed Chinese/English runs
// (bold, italic, colour), multi-level decimal and bullet lists, 50 tables
// with gridSpan/vMerge, 30 PNG images, footnotes and OMML equations.
std::string generate_book(int scale);

// One list of `items` paragraphs over levels 0-2 of a decimal and a bullet list.
std::string generate_list_items(int items);

// One table of `rows` rows by 4 columns.
std::string generate_long_table(int rows);

// One paragraph holding about `bytes` bytes of text, in 1 KB runs.
std::string generate_long_paragraph(std::size_t bytes);

// Tables nested `depth` levels deep, a line of text in the innermost cell.
std::string generate_nested_tables(int depth);

// The deepest table nesting whose XML stays within the parser's depth limit.
int deepest_parsable_tables();

// The benchmark set, file-name-safe: the book at 1x, 2x, 4x, 8x
// ("book-1x", ...) and the pathological shapes ("list-100000", ...).
std::vector<std::string> document_names();

// The document of that name; empty for an unknown name.
std::string generate_named(const std::string& name);

}  // namespace bench
