// What every part of the .doc reader shares: the streams, the tables read
// from them, and the document, options and messages being filled.
#pragma once

#include "doc/fib.h"
#include "doc/floating_pictures.h"
#include "doc/font_table.h"
#include "doc/formatted_runs.h"
#include "doc/piece_table.h"
#include "doc/sections.h"
#include "doc/style_sheet.h"
#include "docx/convert.h"
#include "messages.h"
#include "model/model.h"
#include "read/numbering.h"
#include "read/page_arrangement.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace docx::doc {

// A drawn shape's anchor position → the text ranges of the boxes it shows.
using text_box_map = std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>>;

struct doc_context {
    std::string_view word_document;
    std::string_view table;
    std::string_view data;  // the Data stream: pictures; empty when there is none
    fib header;
    piece_table pieces;
    formatted_runs chars;
    formatted_runs paragraphs;
    style_sheet styles;
    const options& opts;
    messages& msgs;
    document& doc;
    const page_arrangement& arrangement;
    // Read after the rest, each on its own: one that can't be read costs
    // only itself.
    std::vector<font> fonts;
    numbering lists;
    std::map<std::uint32_t, std::vector<std::string>> bookmarks;  // main text: names by starting character
    std::map<std::uint32_t, int> field_types;  // main text: Word's number for each field's kind, by its start
    text_box_map text_boxes;  // anchor → its boxes' text
    std::map<std::uint32_t, int> pictures;  // Data stream offset → image read from it (-1: none)
    floating_drawings drawings;  // the main text's floating pictures and the store of their files
    std::vector<section_bound> sections;  // of the main text
};

}  // namespace docx::doc
