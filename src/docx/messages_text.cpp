// The English of every message code: the one place a message's words are.
// {0}, {1} and {2} stand for the arguments; nothing else is braced.
#include "messages.h"

#include <iterator>

namespace docx {
namespace {

// One row of the table: a code, how many arguments its text shows, and the text itself. The rows
// are constant data, so a lookup only indexes the table and can hand out the text pointer without
// copying.
struct code_text {
    // Not needed for the lookup, which goes by position; in_code_order reads it to prove that the
    // row stands at its code's own index.
    msg code;
    // One more than the highest placeholder number in the text, so 2 for "{0} left out: {1}". The
    // compile-time check compares codes only, so this count and the text have to be changed
    // together.
    std::size_t arguments;
    // A placeholder may stand anywhere and in any order: image_player_fault shows {2} before {1}.
    // The numbers stop at {2} because a message holds three arguments.
    const char* text;
};

// Indexed directly by the numeric value of msg, so row order is part of the contract: a new code
// needs its row at the same position here as in the enum. Rewording a text is free of that rule,
// but it also changes what messages::add_once treats as a repeat, since that compares finished
// texts. Dropping {0} from a text, for instance, would make messages that differ only in that
// argument count as one.
constexpr code_text texts[] = {
    {msg::part_unreadable, 2, "{0} left out: {1}"},
    {msg::part_too_large, 2, "{0} left out: too large to read ({1})"},
    {msg::part_not_xml, 2, "{0} left out: not well-formed XML ({1})"},
    {msg::headers_footers_left_out, 0, "headers and footers left out"},
    {msg::comments_left_out, 0, "comments left out"},
    {msg::content_too_deep, 0, "content nested too deeply left out"},
    {msg::tables_too_deep, 0, "tables nested too deeply left out"},
    {msg::deleted_text_left_out, 0, "deleted text of tracked changes left out"},
    {msg::hidden_text_left_out, 0, "hidden text left out"},
    {msg::symbol_private_use, 1, "symbol from font {0} kept as a private-use character"},
    {msg::unfinished_field, 0, "unfinished field ignored"},
    {msg::missing_note_reference, 0, "reference to a missing note left out"},
    {msg::eq_field_as_text, 1, "EQ field {0} kept as text"},
    {msg::chunk_part_missing, 0, "embedded chunk (altChunk) whose part is missing left out"},
    {msg::chunk_kind_left_out, 0, "embedded RTF, MHT or Word chunk (altChunk) left out"},
    {msg::chunk_unreadable, 0, "embedded chunk (altChunk) that can't be read left out"},
    {msg::chunk_as_plain_text, 0, "embedded HTML chunk (altChunk) kept as plain text, without its formatting"},
    {msg::list_style_unfollowed, 1, "list style \"{0}\" could not be followed; its list uses its own levels"},
    {msg::list_definition_missing, 1, "list {0} refers to a missing list definition"},
    {msg::number_format_as_decimal, 1, "number format \"{0}\" is shown as decimal"},
    {msg::image_relationship_missing, 0, "image whose relationship is missing left out"},
    {msg::linked_image_not_web, 0, "linked image that is not on the web (http/https) left out"},
    {msg::svg_active_content_removed, 1, "SVG image: scripts, links or other active content removed ({0})"},
    {msg::image_unreadable, 1, "image left out: {0}"},
    {msg::svg_not_well_formed, 1, "SVG image left out: not a well-formed SVG drawing ({0})"},
    // The picture's kind ("EMF"), its part, and what the player said.
    {msg::image_not_shown, 2, "{0} image left out: browsers can't show it ({1})"},
    {msg::image_bitmaps_too_large, 2, "{0} image left out: its masked bitmaps are too large to draw ({1})"},
    {msg::image_out_of_memory, 2, "{0} image left out: drawing it takes more memory than is available ({1})"},
    {msg::image_player_fault, 3, "{0} image left out: it can't be drawn ({2}) ({1})"},
    {msg::object_as_preview, 0, "embedded object shown as its preview picture"},
    {msg::object_left_out, 0, "embedded object left out"},
    {msg::watermark_needs_page, 0, "watermark left out: only a whole page can show it behind the text"},
    {msg::watermark_picture_not_shown, 0, "watermark left out: its picture is not one browsers show"},
    {msg::chart_part_missing, 0, "chart whose part is missing left out"},
    {msg::charts_past_limit, 1, "charts past {0} left out"},
    {msg::chart_unreadable, 1, "chart left out: {0}"},
    {msg::chart_part_too_large, 2, "chart left out: its part is too large to read, {0} ({1})"},
    {msg::chart_part_not_chart, 1, "chart left out: its part is not a chart ({0})"},
    {msg::chart_kind_left_out, 1, "{0} left out (only its picture could be shown, and there is none)"},
    {msg::chartex_left_out, 0,
     "chart of a newer kind (chartex) left out (only its picture could be shown, and there is none)"},
    {msg::chart_no_values, 1, "chart left out: it holds no values ({0})"},
    {msg::chart_note_of_part, 2, "{0} ({1})"},
    {msg::chart_label_shortened, 1, "chart label shortened to {0} characters"},
    {msg::chart_series_cut, 1, "chart series cut to {0} points"},
    {msg::chart_points_past_limit, 1, "chart points past {0} left out"},
    {msg::chart_values_not_numbers, 0, "chart values that are not numbers (or too large) left out"},
    {msg::chart_series_past_limit, 1, "chart series past {0} left out"},
    {msg::chart_second_plot_left_out, 0,
     "chart: a second kind of plot that cannot share the first one's axes left out"},
    {msg::shape_kind_left_out, 1, "shape of kind \"{0}\" left out"},
    {msg::shape_groups_too_deep, 0, "shape groups nested too deeply left out"},
    {msg::shapes_past_limit, 1, "shapes past {0} in one drawing left out"},
    {msg::vml_own_outline_left_out, 0, "VML shape drawn by its own outline left out"},
    {msg::vml_shape_type_left_out, 1, "VML shape of type {0} left out"},
    {msg::shape_outline_cut, 1, "outline past {0} points cut short"},
    {msg::shape_text_cut, 1, "shape text past {0} characters cut short"},
    {msg::diagram_data_missing, 0, "SmartArt diagram whose data is missing left out"},
    {msg::diagrams_past_limit, 1, "SmartArt diagrams past {0} left out"},
    {msg::diagram_data_too_large, 0, "SmartArt diagram's data too large to read: left out"},
    {msg::diagram_drawing_too_large_to_read, 0, "SmartArt diagram not drawn: its drawing is too large to read"},
    {msg::diagram_without_text, 0, "SmartArt diagram without text or saved layout left out"},
    {msg::diagram_as_text, 0, "SmartArt diagram shown as its text only"},
    {msg::equation_field_unterminated, 0, "unterminated field in an equation, text after it left out"},
    {msg::equation_too_deep, 0, "equation nested too deeply, inner part kept as plain text"},
    {msg::equation_element_unsupported, 1, "equation element <{0}> not supported, its text kept"},
    {msg::equation_paragraph_element_left_out, 1, "equation paragraph element <{0}> not supported, left out"},
    {msg::equation_symbol_left_out, 0, "symbol-font character in an equation left out"},
    {msg::unsafe_link_as_text, 1, "link with a scheme that is not allowed kept as text: {0}"},
    {msg::chart_drawing_too_large, 1, "chart left out: its drawing would be too large ({0})"},
    {msg::diagram_drawing_too_large, 0, "SmartArt diagram not drawn: its drawing would be too large"},
    {msg::shapes_drawing_too_large, 0, "drawn shapes left out: their drawing would be too large"},
    {msg::doc_fonts_left_out, 1, "font families left out: {0}"},
    {msg::doc_bookmarks_left_out, 1, "bookmarks left out: {0}"},
    {msg::doc_text_boxes_left_out, 1, "text boxes left out: {0}"},
    {msg::doc_columns_left_out, 1, "sections' text columns left out: {0}"},
    {msg::doc_floating_pictures_left_out, 1, "floating pictures left out: {0}"},
    {msg::doc_title_left_out, 1, "document title left out: {0}"},
    {msg::doc_notes_left_out, 1, "footnotes and endnotes left out: {0}"},
    {msg::doc_comments_unreadable, 1, "comments left out: {0}"},
    {msg::doc_lists_left_out, 1, "list numbering left out: {0}"},
    {msg::doc_header_text_boxes_left_out, 0, "text boxes of headers and footers left out"},
    {msg::doc_picture_format, 0, "a picture in a format browsers can't show left out"},
    {msg::doc_floating_picture_not_stored, 0, "a floating picture whose file is not in the picture store left out"},
    {msg::doc_floating_picture_without_file, 0, "a floating picture without its file left out"},
    {msg::doc_floating_picture_left_out, 1, "a floating picture left out: {0}"},
    {msg::doc_picture_without_file, 0, "a picture without its file left out"},
    {msg::doc_picture_left_out, 1, "a picture left out: {0}"},
    {msg::doc_pictures_unreadable, 1, "{0} inline picture(s) or object(s) whose picture can't be read left out"},
    {msg::doc_drawings_left_out, 1,
     "{0} drawing(s) or shape(s) left out (drawn shapes in .doc files are not read yet)"},
    {msg::more_messages, 1, "... and {0} more messages"},
};

// Proves at compile time that indexing by code finds the right row. A row that is missing, doubled
// or swapped puts some code at the wrong index: without the part_too_large row, index 1 would hold
// part_not_xml, whose value is 2, and the result is false.
constexpr bool in_code_order() {
    for (std::size_t i = 0; i < std::size(texts); ++i)
        if (static_cast<std::size_t>(texts[i].code) != i) return false;
    // The loop can't notice rows missing at the end, because those that remain still match their
    // indexes. Comparing the length with count_, which is one past the last real code and has no
    // row itself, catches that case.
    return std::size(texts) == static_cast<std::size_t>(msg::count_);
}
// Both lookups below index without a bounds check and rely on this: a code added to the enum
// without its row stops the build instead of reading past the table.
static_assert(in_code_order(), "one text per message code, in the enum's order");

}  // namespace

// Copies the code's text while replacing each placeholder by its argument. With "styles" and "bad
// data", part_unreadable gives "styles left out: bad data". An argument that was not given is an
// empty string and simply adds nothing. The place is not part of the result; messages::add_line
// appends it afterwards, which lets add_once recognise the same words at another place.
std::string text_of(const message& m) {
    // The code must be a real one, below count_, which has no row.
    const char* t = texts[static_cast<std::size_t>(m.code)].text;
    std::string out;
    // Looking ahead stays inside the string: t[1] is read only after a brace and t[2] only after a
    // digit, so neither test goes beyond the terminating null.
    for (; *t; ++t) {
        // Arguments are put in, never read for braces of their own.
        if (t[0] == '{' && t[1] >= '0' && t[1] <= '2' && t[2] == '}') {
            // The digit becomes the index, '2' - '0' being 2; the test above keeps it within the
            // three elements of args.
            out += m.args[t[1] - '0'];
            // Steps over the digit and lands on the closing brace, which the loop's own increment
            // then passes: three characters in all.
            t += 2;
        } else {
            // A brace that doesn't open {0}, {1} or {2} also ends up here and is shown as it
            // stands, so a mistyped {3} would appear literally in the message.
            out += *t;
        }
    }
    return out;
}

// Answers from the table's count, not by scanning the text or looking at a message, so it tells
// what the wording shows rather than what a caller passed. The same rule as in text_of holds:
// count_ is not a valid code.
std::size_t arguments_of(msg code) { return texts[static_cast<std::size_t>(code)].arguments; }

}  // namespace docx
