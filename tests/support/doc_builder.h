// Writes small Word 97-2003 documents for tests: text in pieces (8-bit or
// UTF-16), character and paragraph properties as property lists, and a
// style sheet, inside a compound file from cfb_writer.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace docx_test {

struct doc_piece {
    std::u16string text;
    bool compressed = true;  // stored as 8-bit cp1252
};

// Characters [cp_start, cp_end) and their properties; for paragraphs the
// range ends after the paragraph's mark.
struct doc_range {
    std::uint32_t cp_start = 0, cp_end = 0;
    std::string grpprl;
    std::uint16_t style = 0;  // paragraphs only
};

struct doc_style {
    std::string name;  // ASCII
    std::uint16_t base = 0x0FFF;
    std::uint8_t kind = 1;  // 1 paragraph, 2 character
    std::uint16_t builtin = 0x0FFE;
    std::string para_grpprl, char_grpprl;
};

// A one-level list: its number format (Word's code: 0 decimal, 23 bullet,
// 37 chineseCounting ...), its text with \x00 where the number goes, and
// its first number. Paragraphs name it by its 1-based place (sprm 0x460B).
struct doc_list {
    std::uint8_t format = 0;
    std::u16string text = std::u16string(1, u'\0') + u".";
    std::int32_t start = 1;
};

struct doc_contents {
    std::vector<doc_piece> pieces;  // the main text, in order
    std::uint16_t nfib = 0x00C1;
    std::uint16_t flags = 0;  // FibBase flags besides the table stream's
    std::vector<doc_range> chars;
    std::vector<doc_range> paragraphs;
    std::vector<doc_style> styles;  // by istd
    std::vector<doc_list> lists;
    std::string data;  // the Data stream, when not empty
    std::string summary;  // the "\005SummaryInformation" stream, when not empty
    std::vector<std::pair<std::string, std::uint32_t>> bookmarks;  // name (ASCII) and its first character
    std::vector<std::pair<std::uint32_t, std::uint8_t>> field_types;
    // Sections: the position after each one's last character and its
    // property list (empty: Word's defaults).
    std::vector<std::pair<std::uint32_t, std::string>> sections;
    // Comments: their text (after the main text, each starting with its
    // mark, a special 0x05 character, and ending with a paragraph mark) and
    // for each, its reference (a special 0x05 in the main text) and its
    // [start, end) in `comment_text`.
    std::u16string comment_text;
    struct comment {
        std::uint32_t reference, start, end;
    };
    std::vector<comment> comments;
    // Text boxes: their text (after the main text, each box's ending with a
    // paragraph mark) and, for each box, the position of its anchor (a
    // special 0x08 character in the main text) and its [start, end) in `box_text`.
    std::u16string box_text;
    // A box whose anchor is no_anchor is one shape of the group anchored
    // just before it (its shape id follows the group's).
    static constexpr std::uint32_t no_anchor = 0xFFFFFFFFu;
    struct box {
        std::uint32_t anchor, start, end;
    };
    std::vector<box> boxes;
    // Shapes floating on the page: the anchor (a special 0x08 character),
    // the shape's id in `drawings`, and the rectangle's size in twips.
    struct shape {
        std::uint32_t anchor, id;
        std::int32_t width_twips, height_twips;
        std::int32_t left_twips = 0;
        std::uint16_t flags = 0;  // what it is placed from and how text wraps round it
    };
    std::vector<shape> shapes;
    std::string drawings;  // the drawing group and its drawings (see art_drawings)
    // Bytes at `delayed_at` of the WordDocument stream, before the text:
    // where store entries keep pictures they don't hold themselves.
    static constexpr std::uint32_t delayed_at = 1024;
    std::string delayed;
};

// OfficeArt records: a header (version, instance, type, length) and the body.
std::string art(std::uint16_t type, std::uint16_t instance, std::uint8_t version, const std::string& body);
// A PNG as a BLIP record.
std::string art_png_blip(const std::string& png);
// A picture store entry holding `blip`, or (blip empty) pointing at
// `delay_offset` of the WordDocument stream.
std::string art_store_entry(const std::string& blip, std::uint32_t delay_offset = 0xFFFFFFFFu);
// A shape showing picture `blip_number` of the store (0: none), with
// `records` (an anchor in its group, more properties) after its own.
std::string art_picture_shape(std::uint32_t id, std::uint32_t blip_number, const std::string& records = {});
// A shape's property table: picture `blip_number` of the store (0: none),
// and `name` and `description`, long values after the table (empty: none).
std::string art_properties_record(std::uint32_t blip_number, const std::u16string& description,
                                  const std::u16string& name = {});
// A group: its own shape (id, its coordinates, where it sits in the group
// around it) and then its shapes.
std::string art_group(std::uint32_t id, const std::vector<std::int32_t>& frame, const std::string& records,
                      const std::string& shapes);
// A rectangle of four 32-bit values, as group frames and anchors in groups hold them.
std::string art_rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
// The drawing group with its store, and the main text's drawing with `shapes`.
std::string art_drawings(const std::string& store_entries, const std::string& shapes);

// An inline picture's record for the Data stream: the picture header
// (size in twips), its shape (holding `shape_records`) and a picture store
// entry embedding `png`.
std::string png_picture_record(const std::string& png, std::uint16_t width_twips, std::uint16_t height_twips,
                               const std::string& shape_records = {});

// The WordDocument and 1Table streams.
struct doc_streams {
    std::string word_document;
    std::string table;
};
doc_streams doc_stream_bytes(const doc_contents& contents);
// The whole .doc file.
std::string doc_file(const doc_contents& contents);

// Property modifiers: a 16-bit code and its operand.
std::string sprm(std::uint16_t code, std::uint32_t operand);
std::string sprm_bytes(std::uint16_t code, const std::string& operand);
// A table row's definition: its cells' edges in twips, left to right, and
// the lines of the first cells' sides (top, left, bottom, right as 4-byte
// Word 97 lines; the others' say nothing, so the table's apply).
std::string sprm_table_definition(const std::vector<std::int16_t>& edges,
                                  const std::vector<std::vector<std::uint32_t>>& sides = {});

}  // namespace docx_test
