// The main document's body, read a slice at a time.
//
// A DOM costs four to five times the XML it holds. Parsing a large
// document.xml whole would keep all of it in memory while the model is
// built, so its body is cut between top-level children (paragraphs, tables)
// (or, inside a large top-level table, between its rows) into slices of
// about `chunk_bytes`, and each slice is parsed on its own,
// wrapped in the document's own root and body start tags so that every
// namespace binding stays as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

struct body_slices {
    // text[from, to) of the body's content. A large top-level table may be
    // cut between its rows: a slice that starts inside one repeats the
    // table's start tag and properties (text[table_begin, table_head_end)),
    // and one that ends inside it closes it (`table_name`).
    struct slice {
        std::size_t from = 0, to = 0;
        bool continues_table = false;  // its first child goes on with the table the last slice left open
        bool ends_in_table = false;    // its last child is a table the next slice goes on with
        std::size_t table_begin = 0, table_head_end = 0;
        std::string_view table_name;
    };

    std::size_t body_open_end = 0;  // just past the body's start tag
    std::size_t body_close = 0;     // where the body's end tag starts
    std::vector<slice> slices;
    std::size_t sect_begin = 0, sect_end = 0;  // the body's first sectPr child, when sect_end > 0

    // What the parser gets for text[from, to): the document's start up to
    // and including the body's start tag, the slice (with its table's head
    // or end tag when it is cut inside one), the body's end to the end.
    std::string wrap(std::string_view text, std::size_t from, std::size_t to) const;
    std::string wrap(std::string_view text, const slice& s) const;
};

// Finds the body and its top-level children. False when the text is not
// plain UTF-8 markup of the usual shape (a DOCTYPE, UTF-16, no body, markup
// this scan can't follow): the caller then parses the text whole, which also
// gives the right error for a damaged part. The scan is quick, not exact
// (see body_chunks.cpp): a slice that fails to parse must send the caller
// back to the whole text.
bool slice_body(std::string_view text, std::size_t chunk_bytes, body_slices& out);

}  // namespace docx
