// Every bound that keeps the converter's cost linear and its memory bounded,
// in one place. Hostile documents hit one of these and end in a typed error
// or a message, never in a crash, a hang or runaway memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "docx/convert.h"

namespace docx::limits {

// The package as read from disk or a pipe (the public header says why).
constexpr std::uint64_t max_package_size = docx::max_package_size;

// Zip entries: real documents have tens to a few hundred parts.
constexpr std::size_t max_zip_entries = 20000;
// Uncompressed bytes of one part, and of all parts read. The largest real
// document.xml we know is ~13 MB; these leave wide room but stop zip bombs.
constexpr std::uint64_t max_part_size = 128ull << 20;
constexpr std::uint64_t max_total_size = 384ull << 20;
// Deflate tops out near 1032:1; beyond that on a large part it is a bomb.
constexpr std::uint64_t max_compression_ratio = 1100;
// Ratio is only judged past this size; tiny parts compress absurdly well.
constexpr std::uint64_t ratio_check_min_size = 1ull << 20;

// XML element nesting. Real documents stay below ~60; deeper trees would
// only make recursive walks risk the stack.
constexpr int max_xml_depth = 256;
// Tables inside tables, sdt inside sdt and the like, as the reader recurses.
constexpr int max_block_nesting = 64;

// A main document larger than this has its body parsed in slices of about
// this size, so the XML tree held at once stays near 1 MB (see
// read/body_slices.h). Smaller slices also mean fewer fresh pages to fault in: a
// quarter of a MiB took a quarter off a one-shot conversion of a 2 MB
// document.xml against 1 MiB slices, at the same instruction count.
constexpr std::size_t body_slice_bytes = 1u << 18;
// Elements in one slice. A slice only outgrows body_slice_bytes when
// nothing in it can be cut: one table row or one text box holding a whole
// document. Its tree and model take 200 bytes and more an element, so one
// past this (thousands of pages in one cell) is refused as too complex
// before it is parsed.
constexpr std::size_t max_slice_elements = 1u << 20;
// The same for a part parsed whole (styles, notes, a chart, a SmartArt
// drawing): one with more elements is left out before its tree is built.
constexpr std::size_t max_part_elements = 1u << 20;
// The start of the body whose text decides the look sizes are measured
// against (read/body_text.h): the whole elements in it.
constexpr std::size_t body_look_sample_bytes = 1u << 18;

// Numbers from the document that size loops or arrays.
constexpr int max_grid_span = 1000;     // columns one cell may span
// Columns of one table row. Word makes at most 63; a row of many cells
// that each span a thousand would make every row cost a million steps.
constexpr int max_table_columns = 1000;
constexpr int max_list_level = 8;       // w:ilvl is 0..8
constexpr int max_style_chain = 64;     // basedOn steps before a cycle is assumed
constexpr long long max_list_start = 1000000000;
// Lengths in twentieths of a point: a grid column or an indent beyond these
// (about 8.8 m and 1.8 m) is taken as this.
// How far a callout's pointer may reach from its box, in box sizes from
// the centre: Office lets it go anywhere; the picture must stay bounded.
constexpr double max_callout_reach = 4;
constexpr long long max_column_twips = 1000000;
constexpr long long max_indent_twips = 100000;
// A cell margin past the widest page Word makes (22 in) is taken as that.
constexpr int max_cell_margin_twips = 31680;
constexpr long long max_indent_chars100 = 10000;  // hundredths of a character: 100 characters
// mc:AlternateContent inside a run's content, each choice holding another.
constexpr int max_alternate_content_nesting = 8;

// Equations: containers inside containers (OMML elements, EQ field
// switches). Real equations stay far below this; deeper content is kept as
// plain text so the recursion (readers and writers) stays bounded.
constexpr int max_math_depth = 64;
// An EQ field's instruction. Word's own are tens of bytes; a longer one is
// kept as the field's text.
constexpr std::size_t max_eq_instruction_bytes = 8192;

// What the HTML shows at most, whatever the document says: a first-line
// indent of 20 em (in tenths), and pictures up to this many pixels a side
// (larger sizes are left to the browser).
constexpr int max_text_indent_em10 = 200;
// Text columns of a section (Word allows 45 on a wide page) and the gap
// between them, in tenths of an em.
constexpr int max_text_columns = 45;
constexpr int max_column_gap_em10 = 100;
// Font sizes, in percent of the text around them (body, paragraph or
// heading), are shown within these; Word allows 1 to 1638 pt.
constexpr int min_font_size_percent = 25;
constexpr int max_font_size_percent = 800;
constexpr double max_image_side_px = 100000;

// A metafile's bitmap drawn through its mask is spelled out pixel by pixel
// (four bytes each, the mask, the bitmap and the result), so a 1-bit pair
// of a few KB could claim gigabytes. Pixels of those three together, per
// picture and per document, judged before anything is spelled out.
constexpr std::uint64_t max_mask_pixels_per_picture = 1ull << 24;
constexpr std::uint64_t max_mask_pixels_per_document = 1ull << 26;

// Charts drawn from their cached values. Word's own charts hold a few
// series of tens of points; past these the rest is left out with a
// message, so a drawing's size follows its part, not its numbers.
constexpr std::size_t max_chart_series = 64;
constexpr std::size_t max_chart_points = 4000;     // per series
constexpr std::size_t max_chart_drawn_points = 40000;  // all series of one chart together
constexpr std::size_t max_chart_parts = 200;       // different chart parts drawn per document
constexpr std::size_t max_chart_label_chars = 120; // titles, names and category labels (code points)
constexpr std::size_t max_chart_svg_bytes = 4u << 20;

// Shapes drawn as pictures (DrawingML, VML, SmartArt's saved layout). Word's
// drawings hold tens of shapes and custom outlines of tens of points; past
// these the rest is left out with a message.
constexpr std::size_t max_shapes_per_drawing = 1000;
constexpr std::size_t max_shape_path_points = 4000;  // all outlines of one shape together
constexpr std::size_t max_shape_text_chars = 2000;   // text of one shape (code points)
constexpr std::size_t max_diagram_parts = 200;       // different SmartArt layouts drawn per document
// Text nodes of a SmartArt diagram drawn from its data alone: each takes a
// box and an arrow or a line at most, and a few more for the frame; past
// this its words stay as text.
constexpr std::size_t max_diagram_nodes = max_shapes_per_drawing / 4;
constexpr std::size_t max_shape_group_depth = 16;    // groups within groups
constexpr std::size_t max_shape_svg_bytes = 2u << 20;

// Output: a document whose HTML would exceed this is refused.
constexpr std::uint64_t max_html_size = 1ull << 30;

// Output against input. The HTML of a real document is about the size of
// its XML plus a third more than its pictures (base64): across the corpus
// it is at most 1.8 bytes per byte unpacked, and at most 4.5 MB in all. A
// small package whose one picture, note mark, link or chunk is shown
// thousands of times would make gigabytes: the HTML may be at most this
// multiple of the bytes unpacked (each part counted once) plus a fixed
// allowance, for the small document that shows one logo on every page.
// Counted while the HTML is written, so the refusal comes before the
// memory is spent.
constexpr std::uint64_t max_html_per_input_byte = 3;
constexpr std::uint64_t html_allowance = 16ull << 20;

constexpr std::size_t html_budget(std::uint64_t unpacked_bytes) {
    std::uint64_t budget = html_allowance + max_html_per_input_byte * unpacked_bytes;
    return static_cast<std::size_t>(budget < max_html_size ? budget : max_html_size);
}

}  // namespace docx::limits
