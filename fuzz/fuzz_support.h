// Shared by the fuzz targets and the seed generator: the fixed package
// that fuzzed parts are dropped into, and the checks every conversion
// result must pass whatever the input. Zips are written by the test
// support library's writer.
#pragma once

#include "docx/convert.h"
#include "image/metafile.h"
#include "read/theme.h"
#include "xml/xml.h"
#include "wordml.h"
#include "zip_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

using entry = docx_test::zip_entry;

// A zip holding `entries` in order; names libzip refuses are left out.
// Stored by default: the fuzzers rebuild a package on every run, and
// deflating would only cost time.
std::string make_zip(const std::vector<entry>& entries, bool deflate = false);

// A small, valid package exercising styles, numbering, notes, comments,
// settings, an image, core properties and external links (safe and not).
// The fuzzers replace some of its parts with their input.
std::vector<entry> base_package();
void set_entry(std::vector<entry>& entries, const std::string& name, std::string bytes);

using docx_test::document_xml;
// The same as document_xml for styles.xml (<w:styles>), numbering.xml,
// footnotes.xml.
std::string styles_xml(const std::string& inner);
std::string numbering_xml(const std::string& inner);
std::string footnotes_xml(const std::string& inner);

// fuzz_parts splits its input at this byte into document.xml, styles.xml,
// numbering.xml and footnotes.xml. It is not allowed in XML 1.0 text, so
// it never occurs inside a well-formed part.
constexpr char part_separator = '\x1e';
constexpr const char* split_order[] = {"word/document.xml", "word/styles.xml", "word/numbering.xml",
                                       "word/footnotes.xml"};

// fuzz_doc splits its input here into a .doc's WordDocument and table
// streams; the seeds from real .doc files are made with it.
constexpr std::string_view doc_stream_separator = "\xFF\x1E" "1Table" "\x1E\xFF";

// Options picked from a hash of the input, so each target covers every
// setting while staying deterministic for a given input.
docx::options options_for(std::string_view data);

// Converts and checks the result; aborts with a description on a broken
// invariant so libFuzzer records it as a crash.
void convert_and_check(std::string_view package_bytes, const docx::options& opts);

// Reads the package with its body parsed in the smallest slices and whole,
// and aborts when the two disagree (error, message or HTML).
void check_sliced_reading(std::string_view package_bytes, const docx::options& opts);

// A mutation the byte-level mutators hardly ever make: one element (from a
// '<' to a following '>') repeated many times in place, so a reference to
// the same picture, note, chunk or link shows up thousands of times. Falls
// back to `other` (libFuzzer's own mutator) most of the time.
std::size_t repeat_mutation(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed,
                            std::size_t (*other)(std::uint8_t*, std::size_t, std::size_t));

// The invariants, separately (returns "" when all hold).
std::string result_problem(const docx::result& r, const docx::options& opts);
// An SVG picture's: well-formed, and nothing in it can run or fetch.
std::string svg_problem(std::string_view svg);
// The bytes of standard base64 text (characters outside the alphabet skipped).
std::string base64_decoded(std::string_view in);
// The SVG pictures an HTML page embeds as data: URIs, in order.
std::vector<std::string> svg_pictures(const std::string& html);
// The texts of an SVG's <text> elements, as written (escaped).
std::vector<std::string> svg_texts(const std::string& svg);

// A drawing target's input: the part before the part separator, and the
// theme after it (Office's default colours when there is none).
// Parses the input up to the part separator into `part`; what follows, if
// anything, is a theme part whose colours are returned.
docx::theme_colors parse_part_and_theme(std::string_view input, docx::xml_part& part);
// What is wrong with a drawn picture: data without a mime type, another
// type than SVG, more than `max_bytes` (and its closing tags), or an unsafe
// SVG; empty when nothing is.
std::string drawn_svg_problem(const docx::converted_image& img, std::size_t max_bytes);

}  // namespace fuzz
