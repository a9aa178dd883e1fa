// The HTML writer's inside (write/html_writer.h), shared by the files that
// write blocks (html_blocks.cpp), inlines (html_inlines.cpp) and the rest
// (html_writer.cpp), and the small CSS helpers they use.
#pragma once

#include "write/html_writer.h"

#include "input_limits.h"
#include "limit_error.h"
#include "text/base64.h"
#include "text/escape.h"
#include "write/css_color.h"
#include "write/html_marks.h"
#include "write/list_style.h"
#include "write/mathml.h"
#include "write/tab_layout.h"
#include "write/table_markup.h"
#include "write/tex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docx {
namespace html_detail {

inline const char* align_css(align_kind a) {
    switch (a) {
        case align_kind::center: return "center";
        case align_kind::right: return "right";
        case align_kind::justify: return "justify";
        default: return nullptr;
    }
}

// A bullet glyph CSS can draw as the marker itself ('– '), so the bullet
// stays out of the item's text. Only non-ASCII characters and a few safe
// ASCII ones pass; anything else is shown as text instead.
inline std::string bullet_marker(const std::string& label) {
    if (label.empty() || label.size() > 8) return {};
    for (unsigned char c : label) {
        if (c >= 0x80) continue;
        if (!std::strchr("-*+~>=o", static_cast<char>(c)) || c == 0) return {};
    }
    if (clean_utf8(label) != label) return {};
    return "'" + label + " '";
}

// A number's label as a CSS string marker ("'1.1 '"), or "" when it holds
// anything but letters, digits, a few punctuation marks and non-ASCII text
// (it goes inside a quoted CSS string inside an attribute).
inline std::string label_marker(const std::string& label) {
    if (label.empty() || label.size() > 32 || clean_utf8(label) != label) return {};
    for (unsigned char c : label) {
        if (c >= 0x80 || std::isalnum(c)) continue;
        if (!std::strchr(".-()[]:/+*~,_# ", static_cast<char>(c)) || c == 0) return {};
    }
    return "'" + label + " '";
}

// Tenths of an em as CSS: 15 → "1.5em", -5 → "-0.5em".
inline std::string em_css(int em10) {
    std::string s = em10 < 0 ? "-" : "";
    int v = em10 < 0 ? -em10 : em10;
    s += std::to_string(v / 10);
    if (v % 10) s += "." + std::to_string(v % 10);
    return s + "em";
}

// A size against the one around it, in whole percent and within bounds; 0
// when the difference is too small to see (under `tolerance` percent).
inline int size_percent(double size, double around, int tolerance) {
    if (size <= 0 || around <= 0) return 0;
    double percent = size * 100 / around;
    if (std::fabs(percent - 100) < tolerance) return 0;
    return std::clamp(static_cast<int>(std::lround(percent)), limits::min_font_size_percent,
                      limits::max_font_size_percent);
}

// What browsers show h1..h6 at, in percent of the body text.
inline constexpr int heading_percent[] = {200, 150, 117, 100, 83, 67};

struct open_tag {
    const char* name;
    std::string open;
    bool operator==(const open_tag& o) const { return name == o.name && open == o.open; }
};

}  // namespace html_detail

class html_writer::impl {
public:
    impl(const document& doc, messages& msgs, const options& opts, std::vector<output_file>* files,
         std::size_t max_size)
        : doc_(doc), msgs_(msgs), image_prefix_(opts.image_prefix), math_(opts.math),
          structure_only_(opts.structure_only), box_tables_(opts.standalone && !opts.structure_only), files_(files),
          max_size_(max_size), marks_(doc) {}

    void body(const std::vector<block>& list);

    std::string finish();

    void set_max_size(std::size_t max_size) { max_size_ = max_size; }

private:
    struct open_list {
        int list;
        int level;
        bool bullet;
        std::string style;
        int next_value;
    };

    const document& doc_;
    messages& msgs_;
    const std::string& image_prefix_;
    math_output math_;
    bool structure_only_;
    // A page's tables each go in a box that scrolls sideways (write/page.h).
    bool box_tables_;
    std::vector<output_file>* files_;
    std::size_t max_size_;
    std::vector<int> file_of_media_;  // media index → index in files_, or -1
    std::vector<int> file_of_drawing_;  // the same for drawings
    // By drawing index: its picture once drawn (mime empty: too large).
    std::vector<std::optional<media>> drawn_;
    std::string out_;
    bool started_ = false;
    std::vector<open_list> body_lists_;  // the body's lists stay open from one call to the next
    bool in_section_ = false;
    // The frame whose paragraphs are being written, held open across calls.
    float_side frame_side_ = float_side::none;
    int frame_percent_ = 0;
    std::size_t section_mark_ = 0;  // the mark the open section starts with
    html_marks marks_;
    std::vector<int> refs_written_;
    std::vector<html_detail::open_tag> tags_;
    // The format tags_ stands for; no tags is the plain format.
    run_format tags_format_;
    bool tags_in_link_ = false;
    std::vector<html_detail::open_tag> want_;
    int link_open_ = -1;
    std::string open_tag_;  // of a paragraph whose next part is still to come
    std::string prefix_;  // a note's back link, put before its first paragraph's text
    double para_size_ = 0;  // half-points the text around the runs shows at; the body's until a paragraph sets it
    // The tabs of the paragraph being written: which comes next, and whether
    // its element is a row of segments that fills stretch apart.
    tab_plan tab_plan_;
    std::size_t tab_next_ = 0;
    bool tab_row_ = false;
    bool tab_reset_indent_ = false;  // the segments after the first undo the first line's indent
    int cell_depth_ = 0;

    // Checked after every block and inline item: one picture, mark or link
    // shown many times grows the HTML without growing the model, so the
    // refusal has to come while it is written.
    void check_size() const { make_room(0); }
    // Before a large piece is appended: a string that outgrew its reserve
    // near the limit would double.
    void make_room(std::size_t n) const;

    // Roughly the HTML the blocks make: their text and images plus typical
    // markup around each paragraph, cell and run.
    std::size_t estimate(const std::vector<block>& list) const;

    std::size_t estimate(const inline_list& content) const;

    // ------------------------------------------------------------ ids

    // Where an element can carry the ids itself: its leading bookmarks, and
    // in a display equation block each equation with the bookmarks before it
    // (the last one also with those after it). Calls f(begin, end) for each.
    template <class F>
    static void carrier_groups(const block& b, F&& f) {
        if (const paragraph* p = b.as<paragraph>()) return f(std::size_t{0}, leading_anchors(p->content));
        const math_block* m = b.as<math_block>();
        if (!m) return;
        const inline_list& c = m->content;
        std::size_t begin = 0;
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (!c[i].is<math_inline>()) continue;
            std::size_t end = i + 1;
            bool last = true;
            for (std::size_t k = end; k < c.size(); ++k) last = last && !c[k].is<math_inline>();
            if (last) end = c.size();
            f(begin, end);
            begin = end;
        }
    }

    static std::size_t leading_anchors(const inline_list& c);

    // ' id="..."' for the first linked bookmark in c[begin, end), once the
    // links are known: the group is kept until then.
    void id_attr(const inline_list& c, std::size_t begin, std::size_t end);

    // ------------------------------------------------------------ blocks

    void blocks(const std::vector<block>& list);

    void close_lists(std::vector<open_list>& lists, std::size_t keep = 0);

    void list_style(const list_info& li, const char* type, std::string& style, std::string& label) const;
    void list_item(const paragraph& para, const char* type, const std::string& marker, std::vector<open_list>& lists);
    void blocks(const std::vector<block>& list, std::vector<open_list>& lists);

    // A section's text columns: its block opens with a mark, filled in once
    // the section's end (which holds its properties) is read. A column is
    // at least 12 em wide, so that a phone's narrow page shows one.
    void frame_for(const paragraph* p);
    void begin_section();

    void end_section(const section_end& s);

    // The next part of a paragraph handed on in parts: its runs go on in the
    // element, formats and link still open, and the last part closes it
    // (a list item is closed by what follows it).
    void continue_paragraph(const paragraph& p);

    // Presentational CSS: left out when only the structure is wanted.
    void style_attr(std::string_view css, bool wanted = true);

    // TeX is text to the page: escaped like any other.
    void equations(const math_expr& m);

    void block_element(const block& b);

    // The size most of a paragraph's text has, in half-points.
    int shown_size(const paragraph& p) const;

    void paragraph_element(const paragraph& p, const std::string& label);

    // ------------------------------------------------------------ tables

    void table_element(const table& t);

    void cell_element(const cell& c, const table& t);

    // ------------------------------------------------------------ notes

    void notes(note_kind kind, const char* cls);

    // ------------------------------------------------------------ inlines

    void wanted_tags(const run_format& f, std::vector<html_detail::open_tag>& v);

    void close_tags(std::size_t keep);

    void set_link(int link);

    void set_format(const run_format& f);

    // `item`: the paragraph's own text (text or deleted), whose tabs are
    // planned; `wrap`: the tag around it ("ins", "del"), closed at a fill.
    void text(std::string_view s, const inline_item* item = nullptr, const char* wrap = nullptr);

    // Plans the tabs of a paragraph about to be written; `row`: its fills
    // may make its element a row. end_tabs() when its text is written.
    void begin_tabs(const paragraph& p, bool row, double em_half_points);
    void end_tabs();
    // Ends the segment before a fill, draws it, and opens the next one
    // (in the item's link and format when `more` of its text follows).
    void tab_fill(const tab_mark& m, const inline_item& item, const char* wrap, bool more);

    void spaced_text(std::string_view s);

    // From item `from` on: the bookmarks before it are on the element.
    // `close`: the formats and link are closed at the end (not when more
    // of the paragraph follows).
    void inlines(const inline_list& content, std::size_t from = 0, bool close = true);

    void note_reference(std::size_t index);

    // html_images.cpp. The bytes an image shows: its part's, or its
    // drawing's, drawn when first shown; null for a linked image or a
    // drawing too large to draw (said once).
    const media* picture(const image& img);

    // The file name an embedded image gets when images are written as files.
    const std::string& image_file(const image& img, const media& m);

    void image_element(const image& img);
};

}  // namespace docx
