// What the converter skipped or approximated, one line each. Each kind of
// line has a code; its English is in one table (messages_text.cpp), so the
// stages say what happened and never build the sentence themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace docx {

enum class msg : std::uint8_t {
    // A part of the package, by its description ("styles", "footnotes").
    part_unreadable,
    part_too_large,
    part_not_xml,
    headers_footers_left_out,
    comments_left_out,
    // Text and fields.
    content_too_deep,
    tables_too_deep,
    deleted_text_left_out,
    hidden_text_left_out,
    symbol_private_use,
    unfinished_field,
    missing_note_reference,
    eq_field_as_text,
    // Embedded chunks (altChunk).
    chunk_part_missing,
    chunk_kind_left_out,
    chunk_unreadable,
    chunk_as_plain_text,
    // Lists.
    list_style_unfollowed,
    list_definition_missing,
    number_format_as_decimal,
    // Pictures and embedded objects.
    image_relationship_missing,
    linked_image_not_web,
    svg_active_content_removed,
    image_unreadable,
    svg_not_well_formed,
    image_not_shown,
    image_bitmaps_too_large,
    image_out_of_memory,
    image_player_fault,
    object_as_preview,
    object_left_out,
    watermark_needs_page,
    watermark_picture_not_shown,
    // Charts; the notes of a chart's reading come with its part.
    chart_part_missing,
    charts_past_limit,
    chart_unreadable,
    chart_part_too_large,
    chart_part_not_chart,
    chart_kind_left_out,
    chartex_left_out,
    chart_no_values,
    chart_note_of_part,
    chart_label_shortened,
    chart_series_cut,
    chart_points_past_limit,
    chart_values_not_numbers,
    chart_series_past_limit,
    chart_second_plot_left_out,
    // Drawn shapes: kinds not drawn, and limits met.
    shape_kind_left_out,
    shape_groups_too_deep,
    shapes_past_limit,
    vml_own_outline_left_out,
    vml_shape_type_left_out,
    shape_outline_cut,
    shape_text_cut,
    // SmartArt.
    diagram_data_missing,
    diagrams_past_limit,
    diagram_data_too_large,
    diagram_drawing_too_large_to_read,
    diagram_without_text,
    diagram_as_text,
    // Equations.
    equation_field_unterminated,
    equation_too_deep,
    equation_element_unsupported,
    equation_paragraph_element_left_out,
    equation_symbol_left_out,
    // The writer.
    unsafe_link_as_text,
    chart_drawing_too_large,
    diagram_drawing_too_large,
    shapes_drawing_too_large,
    // Word 97-2003 documents; {0} says why when a structure is damaged.
    doc_fonts_left_out,
    doc_bookmarks_left_out,
    doc_text_boxes_left_out,
    doc_columns_left_out,
    doc_floating_pictures_left_out,
    doc_title_left_out,
    doc_notes_left_out,
    doc_comments_unreadable,
    doc_lists_left_out,
    doc_header_text_boxes_left_out,
    doc_picture_format,
    doc_floating_picture_not_stored,
    doc_floating_picture_without_file,
    doc_floating_picture_left_out,
    doc_picture_without_file,
    doc_picture_left_out,
    doc_pictures_unreadable,
    doc_drawings_left_out,
    // Past the cap on lines.
    more_messages,
    count_
};

// One argument, kept as the text it shows as: numbers in decimal.
struct message_arg {
    std::string text;
    message_arg() = default;
    message_arg(std::string s) : text(std::move(s)) {}
    message_arg(std::string_view s) : text(s) {}
    message_arg(const char* s) : text(s) {}
    template <typename N, typename = std::enable_if_t<std::is_integral_v<N> && !std::is_same_v<N, char> &&
                                                      !std::is_same_v<N, bool>>>
    message_arg(N n) : text(std::to_string(n)) {}
};

// A code and the arguments its text shows; the others stay empty.
struct message {
    msg code;
    std::string args[3];
    message(msg c) : code(c) {}
    message(msg c, message_arg a, message_arg b = {}, message_arg d = {})
        : code(c), args{std::move(a.text), std::move(b.text), std::move(d.text)} {}
    bool operator==(const message& o) const {
        return code == o.code && args[0] == o.args[0] && args[1] == o.args[1] && args[2] == o.args[2];
    }
};

// The English line of a message (without its place).
std::string text_of(const message& m);
// How many of the arguments the code's text shows.
std::size_t arguments_of(msg code);

class messages {
public:
    // A construct left out or approximated; `place` says where ("paragraph 12").
    void add(const message& m, const std::string& place = {});
    // As add, but only the first time this text is given.
    void add_once(const message& m, const std::string& place = {});
    // True the first time `key` is asked about: for a message said once
    // whose text differs between occurrences.
    bool first_time(const std::string& key);
    // The lines of `other`, as if they had been said here after these.
    void add_all(messages& other);
    std::vector<std::string> take();

private:
    // A hostile document could raise one message per element.
    static constexpr std::size_t max_messages = 500;
    std::vector<std::string> lines_;
    std::size_t dropped_ = 0;
    std::unordered_set<std::string> said_;

    void add_line(std::string line, const std::string& place);
};

}  // namespace docx
