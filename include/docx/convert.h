// docx → HTML: the converter's one public header.
//
// The document's bytes go in; out comes either an HTML fragment (UTF-8,
// one block element per line) with a list of messages about what was left
// out or approximated, or a typed error. Nothing is thrown across this API.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

// The largest package convert() accepts. Callers can refuse a bigger file, or
// stop reading a stream, before holding it in memory.
inline constexpr std::uint64_t max_package_size = 512ull << 20;

enum class error_kind {
    none,
    not_a_zip,         // not a zip package at all (plain text, empty, truncated)
    legacy_doc,        // Word 95 or older .doc, or an OLE2 compound file that holds no Word document
    encrypted,         // password-protected .docx (OLE2 holding EncryptedPackage)
    no_main_document,  // a zip, but no main document part
    damaged,           // the package or its main document is corrupt
    too_large,         // a limit against hostile input was exceeded
};

enum class track_changes { accept, reject, show };

// How equations are written: MathML elements, or TeX as text, \( ... \)
// inline and \[ ... \] on their own line, for pages that render math with
// MathJax or KaTeX (web editors drop MathML on paste).
enum class math_output { mathml, tex };

struct options {
    bool keep_empty_paragraphs = false;
    bool comments = false;                          // show comments as notes
    track_changes changes = track_changes::accept;  // what deleted/inserted text becomes
    math_output math = math_output::mathml;
    // Markup only, no style attributes: for pages and editors that bring
    // their own look (tables lose border="1", bullets their glyph).
    bool structure_only = false;
    // Empty: images become data: URIs. Otherwise each embedded image is
    // returned in result::files and referenced as image_prefix + file name
    // (for example "report_docx_files/").
    std::string image_prefix;
    // A whole HTML5 page instead of the fragment: a small style sheet (none
    // with structure_only) and each table in a box of its own that scrolls
    // sideways. Its title is the document's, or `page_title` when that is
    // blank; `generator`, when given, is named in its meta data.
    bool standalone = false;
    std::string page_title;
    std::string generator;
};

// A generic font family, as CSS names them.
enum class generic_font : std::uint8_t { unknown, serif, sans_serif, monospace };

struct output_file {
    std::string name;   // "image1.png": a plain file name, no folders
    std::string bytes;
};

struct result {
    error_kind error = error_kind::none;
    std::string error_message;          // English, for logs and the command line
    std::string html;                   // the fragment; empty on error
    std::string title;                  // document title from docProps/core.xml, if any
    // The body text's generic family, which the fragment's runs are
    // written against: a page showing the fragment sets it on its body.
    generic_font body_font = generic_font::unknown;
    std::vector<std::string> messages;  // what was skipped or approximated, one line each
    std::vector<output_file> files;     // images, when options::image_prefix is set

    bool ok() const { return error == error_kind::none; }
};

// Converts one .docx (.docm, .dotx, .dotm) held in memory.
result convert(std::string_view bytes, const options& opts = {});

// Short English name of an error kind ("not a zip package", ...).
const char* describe(error_kind kind);

}  // namespace docx
