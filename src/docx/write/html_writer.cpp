#include "write/html_writer.h"

#include "text/base64.h"
#include "write/css_color.h"
#include "text/escape.h"
#include "write/html_marks.h"
#include "write/list_style.h"
#include "write/table_markup.h"
#include "write/mathml.h"
#include "write/tex.h"
#include "input_limits.h"
#include "limit_error.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace docx {
namespace {

const char* align_css(align_kind a) {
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
std::string bullet_marker(const std::string& label) {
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
std::string label_marker(const std::string& label) {
    if (label.empty() || label.size() > 32 || clean_utf8(label) != label) return {};
    for (unsigned char c : label) {
        if (c >= 0x80 || std::isalnum(c)) continue;
        if (!std::strchr(".-()[]:/+*~,_# ", static_cast<char>(c)) || c == 0) return {};
    }
    return "'" + label + " '";
}


// Tenths of an em as CSS: 15 → "1.5em", -5 → "-0.5em".
std::string em_css(int em10) {
    std::string s = em10 < 0 ? "-" : "";
    int v = em10 < 0 ? -em10 : em10;
    s += std::to_string(v / 10);
    if (v % 10) s += "." + std::to_string(v % 10);
    return s + "em";
}

// A size against the one around it, in whole percent and within bounds; 0
// when the difference is too small to see (under `tolerance` percent).
int size_percent(double size, double around, int tolerance) {
    if (size <= 0 || around <= 0) return 0;
    double percent = size * 100 / around;
    if (std::fabs(percent - 100) < tolerance) return 0;
    return std::clamp(static_cast<int>(std::lround(percent)), limits::min_font_size_percent,
                      limits::max_font_size_percent);
}

// What browsers show h1..h6 at, in percent of the body text.
constexpr int heading_percent[] = {200, 150, 117, 100, 83, 67};

struct open_tag {
    const char* name;
    std::string open;
    bool operator==(const open_tag& o) const { return name == o.name && open == o.open; }
};

}  // namespace

class html_writer::impl {
public:
    impl(const document& doc, messages& msgs, const options& opts, std::vector<output_file>* files,
         std::size_t max_size)
        : doc_(doc), msgs_(msgs), image_prefix_(opts.image_prefix), math_(opts.math),
          structure_only_(opts.structure_only), box_tables_(opts.standalone && !opts.structure_only), files_(files),
          max_size_(max_size), marks_(doc) {}

    void body(const std::vector<block>& list) {
        if (!started_) {
            started_ = true;
            // Known once the styles are read, before the first slice.
            para_size_ = doc_.body_size;
            // One allocation of about the right size when the body comes
            // whole: growing by doubling holds the old and the new copy at once.
            std::size_t size = estimate(list);
            for (const note& n : doc_.notes) size += estimate(n.blocks) + 128;
            size += size / 8;
            out_.reserve(std::min(size, max_size_));
        } else {
            // A large slice (a table's rows) gets its room at once: doubling
            // would hold the old and the new copy beside the whole model.
            std::size_t need = out_.size() + estimate(list);
            if (need > out_.capacity())
                out_.reserve(std::min(std::max(need + need / 8, out_.capacity() + out_.capacity() / 2), max_size_));
        }
        blocks(list, body_lists_);
    }

    std::string finish() {
        close_lists(body_lists_);
        notes(note_kind::footnote, "footnotes");
        notes(note_kind::endnote, "endnotes");
        notes(note_kind::comment, "comments");
        return marks_.resolve(out_, max_size_);
    }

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
    std::string out_;
    bool started_ = false;
    std::vector<open_list> body_lists_;  // the body's lists stay open from one call to the next
    bool in_section_ = false;
    std::size_t section_mark_ = 0;  // the mark the open section starts with
    html_marks marks_;
    std::vector<int> refs_written_;
    std::vector<open_tag> tags_;
    // The format tags_ stands for; no tags is the plain format.
    run_format tags_format_;
    bool tags_in_link_ = false;
    std::vector<open_tag> want_;
    int link_open_ = -1;
    std::string open_tag_;  // of a paragraph whose next part is still to come
    std::string prefix_;  // a note's back link, put before its first paragraph's text
    double para_size_ = 0;  // half-points the text around the runs shows at; the body's until a paragraph sets it

    // Checked after every block and inline item: one picture, mark or link
    // shown many times grows the HTML without growing the model, so the
    // refusal has to come while it is written.
    void check_size() const { make_room(0); }
    // Before a large piece is appended: a string that outgrew its reserve
    // near the limit would double.
    void make_room(std::size_t n) const {
        if (out_.size() + marks_.pending() + n > max_size_) throw limit_error("too large or too complex: the HTML would be far larger than the document");
    }

    // Roughly the HTML the blocks make: their text and images plus typical
    // markup around each paragraph, cell and run.
    std::size_t estimate(const std::vector<block>& list) const {
        // Images written as files leave only their name in the HTML.
        std::size_t size = 0;
        for (const block& b : list) {
            size += 16;
            if (const table* t = b.as<table>()) {
                for (const row& r : t->rows) {
                    size += 16;
                    for (const cell& c : r.cells) size += 16 + estimate(c.blocks);
                }
            } else if (const paragraph* p = b.as<paragraph>()) {
                size += estimate(p->content);
            } else if (const math_block* m = b.as<math_block>()) {
                size += estimate(m->content);
            }
        }
        return size;
    }

    std::size_t estimate(const inline_list& content) const {
        std::size_t size = 0;
        for (const inline_item& it : content) {
            size += 12;
            if (const text_inline* t = it.as<text_inline>()) size += t->text.size();
            else if (const deleted_inline* d = it.as<deleted_inline>()) size += d->text.size();
            else if (const ruby_inline* r = it.as<ruby_inline>()) size += r->base.size() + r->annotation.size();
            else if (const math_inline* m = it.as<math_inline>()) size += m->equations.text.size() + 24 * m->equations.nodes.size();
            else if (const anchor_inline* a = it.as<anchor_inline>()) size += a->name.size();
            else if (const image_inline* i = it.as<image_inline>(); i && !(files_ && !image_prefix_.empty())) {
                const image& img = doc_.images[static_cast<std::size_t>(i->image)];
                if (img.media >= 0) size += doc_.media_parts[static_cast<std::size_t>(img.media)].data.size() / 3 * 4 + 64;
            }
        }
        return size;
    }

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

    static std::size_t leading_anchors(const inline_list& c) {
        std::size_t n = 0;
        while (n < c.size() && c[n].is<anchor_inline>()) ++n;
        return n;
    }

    // ' id="..."' for the first linked bookmark in c[begin, end), once the
    // links are known: the group is kept until then.
    void id_attr(const inline_list& c, std::size_t begin, std::size_t end) {
        std::vector<std::string> names;
        for (std::size_t i = begin; i < end; ++i)
            if (const anchor_inline* a = c[i].as<anchor_inline>()) names.push_back(a->name);
        marks_.element_id(out_, std::move(names));
    }

    // ------------------------------------------------------------ blocks

    void blocks(const std::vector<block>& list) {
        std::vector<open_list> lists;
        blocks(list, lists);
        close_lists(lists);
    }

    void close_lists(std::vector<open_list>& lists, std::size_t keep = 0) {
        while (lists.size() > keep) {
            out_ += lists.back().bullet ? "</li>\n</ul>\n" : "</li>\n</ol>\n";
            lists.pop_back();
        }
    }

    void blocks(const std::vector<block>& list, std::vector<open_list>& lists) {
        auto close_one = [&] { close_lists(lists, lists.size() - 1); };
        static const std::string no_label;
        for (const block& b : list) {
            check_size();
            if (&lists == &body_lists_) {
                if (const section_end* s = b.as<section_end>()) {
                    end_section(*s);
                    continue;
                }
                if (!in_section_) begin_section();
            }
            const paragraph* p = b.as<paragraph>();
            if (p && p->continued) {
                continue_paragraph(*p);
                continue;
            }
            const char* type = p && !p->list.bullet ? ordered_list_type(p->list) : nullptr;
            // A number no <ol type> draws ("1.1", "(i)", "第一章") is the
            // item's own marker: a browser shows it, and an editor that drops
            // the style shows the list's plain number, never two numbers.
            const std::string marker =
                p && !p->list.bullet && !type && !structure_only_ ? label_marker(p->list.label) : std::string();
            if (!p || p->list.list < 0 || (!p->list.bullet && !type && marker.empty())) {
                // A label no marker can hold is text in a paragraph of its
                // own: inside a list an editor would put its own number before it.
                while (!lists.empty()) close_one();
                if (p && p->list.list >= 0) paragraph_element(*p, p->list.label);
                else block_element(b);
                continue;
            }
            const list_info& li = p->list;
            // A bullet no CSS marker draws is written as text, unless only the
            // structure is wanted; a number's type is the one its label shows.
            std::string style, label;
            if (li.bullet) {
                const char* css = bullet_style_type(li);
                std::string marker = css ? std::string() : bullet_marker(li.label);
                if (structure_only_) {
                } else if (!marker.empty()) {
                    style = marker;
                } else if (!css) {
                    if (!li.label.empty()) style = "none";
                    label = li.label;
                } else if (std::string_view(css) != "disc") {
                    style = css;
                }
            } else if (!type) {
                style = "'";  // items with markers of their own go together
            } else if (std::string_view(type) != "1") {
                style = type;
            }
            while (!lists.empty() &&
                   (lists.back().level > li.level ||
                    (lists.back().level == li.level &&
                     (lists.back().list != li.list || lists.back().bullet != li.bullet || lists.back().style != style ||
                      (!li.bullet && li.value < lists.back().next_value)))))
                close_one();
            if (!lists.empty() && lists.back().level == li.level) {
                out_ += "</li>\n<li";
                if (!li.bullet && li.value != lists.back().next_value) out_ += " value=\"" + std::to_string(li.value) + "\"";
            } else {
                if (!lists.empty() && out_.back() != '\n') out_ += '\n';
                out_ += li.bullet ? "<ul" : "<ol";
                if (!li.bullet && type && !style.empty()) out_ += " type=\"" + style + "\"";
                if (!li.bullet && li.value != 1) out_ += " start=\"" + std::to_string(li.value) + "\"";
                if (li.bullet) style_attr("list-style-type:" + style, !style.empty());
                out_ += ">\n<li";
                lists.push_back({li.list, li.level, li.bullet, style, li.value});
            }
            std::size_t lead = leading_anchors(p->content);
            id_attr(p->content, 0, lead);
            style_attr("list-style-type:" + marker, !marker.empty());
            out_ += '>';
            lists.back().next_value = li.value + 1;
            if (!label.empty()) {
                append_text(out_, label);
                out_ += ' ';
            }
            inlines(p->content, lead, !p->more_follows);
            // Editors drop an item with nothing in it, and its number with it.
            if (p->blank) out_ += "<br>";
        }
    }

    // A section's text columns: its block opens with a mark, filled in once
    // the section's end (which holds its properties) is read. A column is
    // at least 12 em wide, so that a phone's narrow page shows one.
    void begin_section() {
        in_section_ = true;
        if (!structure_only_) section_mark_ = marks_.section(out_);
    }

    void end_section(const section_end& s) {
        if (!in_section_ || structure_only_) {
            in_section_ = false;
            return;
        }
        in_section_ = false;
        // The next section may open a block of its own: no list goes past it.
        close_lists(body_lists_);
        if (s.columns < 2) return;
        std::string css = "column-count:" + std::to_string(s.columns) + ";column-width:12em";
        int gap = static_cast<int>(std::lround(static_cast<double>(s.gap_twips) / std::max(doc_.body_size, 1)));
        gap = std::clamp(gap, 0, limits::max_column_gap_em10);
        if (gap != 10) css += ";column-gap:" + em_css(gap);
        if (s.rule) css += ";column-rule:1px solid";
        marks_.section_start(section_mark_, "<div style=\"" + css + "\">\n");
        out_ += "</div>\n";
    }

    // The next part of a paragraph handed on in parts: its runs go on in the
    // element, formats and link still open, and the last part closes it
    // (a list item is closed by what follows it).
    void continue_paragraph(const paragraph& p) {
        inlines(p.content, 0, !p.more_follows);
        if (p.more_follows) return;
        para_size_ = doc_.body_size;
        if (!open_tag_.empty()) out_ += "</" + open_tag_ + ">\n";
        open_tag_.clear();
    }

    // Presentational CSS: left out when only the structure is wanted.
    void style_attr(std::string_view css, bool wanted = true) {
        if (!wanted || css.empty() || structure_only_) return;
        out_ += " style=\"";
        out_ += css;
        out_ += '"';
    }

    // TeX is text to the page: escaped like any other.
    void equations(const math_expr& m) {
        if (math_ == math_output::mathml) return write_mathml(out_, m);
        std::string tex;
        write_tex(tex, m);
        append_text(out_, tex);
    }

    void block_element(const block& b) {
        if (const table* t = b.as<table>()) return table_element(*t);
        if (const math_block* m = b.as<math_block>()) {
            // Each equation in a paragraph of its own: standing bare, an
            // editor glues it to the paragraph after it.
            const inline_list& c = m->content;
            carrier_groups(b, [&](std::size_t begin, std::size_t end) {
                out_ += "<p";
                id_attr(c, begin, end);
                out_ += '>';
                out_ += prefix_;
                prefix_.clear();
                for (std::size_t i = begin; i < end; ++i)
                    if (const math_inline* math = c[i].as<math_inline>()) equations(math->equations);
                out_ += "</p>\n";
            });
            return;
        }
        const paragraph& p = std::get<paragraph>(b.content);
        paragraph_element(p, p.number_label);
    }

    // The size most of a paragraph's text has, in half-points.
    int shown_size(const paragraph& p) const {
        std::vector<std::pair<int, std::size_t>> sizes;  // size → bytes of text
        for (const inline_item& it : p.content) {
            const text_inline* t = it.as<text_inline>();
            if (!t || !it.format.size) continue;
            auto at = std::find_if(sizes.begin(), sizes.end(), [&](const auto& e) { return e.first == it.format.size; });
            if (at == sizes.end()) sizes.emplace_back(it.format.size, t->text.size());
            else at->second += t->text.size();
        }
        auto most = std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        return most != sizes.end() ? most->first : p.size ? p.size : doc_.body_size;
    }

    void paragraph_element(const paragraph& p, const std::string& label) {
        std::string tag = p.heading ? "h" + std::to_string(p.heading) : "p";
        out_ += '<';
        out_ += tag;
        std::size_t lead = leading_anchors(p.content);
        id_attr(p.content, 0, lead);
        std::string style;
        auto add = [&](const std::string& s) {
            if (!style.empty()) style += ';';
            style += s;
        };
        if (const char* a = align_css(p.align)) add(std::string("text-align:") + a);
        // Sizes against the body text: a heading only where the document
        // makes it noticeably larger or smaller than its tag shows.
        double body = doc_.body_size;
        double shown = shown_size(p);
        int percent = 0;
        if (p.heading) {
            // No size anywhere for a heading: the tag's own is as good a guess.
            bool known = p.size || shown != body;
            if (known && size_percent(shown * 100 / body, heading_percent[p.heading - 1], 10))
                percent = size_percent(shown, body, 0);
        } else {
            percent = size_percent(shown, body, 5);
        }
        // Runs are measured against what most of the text shows at.
        para_size_ = shown;
        if (percent) add("font-size:" + std::to_string(percent) + "%");
        if (!p.heading) {
            int left = std::clamp(p.left_indent_em10, 0, limits::max_text_indent_em10);
            int first = std::clamp(p.first_line_indent_em10, -left, limits::max_text_indent_em10);
            // w:left is the start side: the right one in a right-to-left paragraph.
            // A box around a paragraph starts where its hanging first line does.
            const bool boxed = p.top.kind != border_kind::none || p.bottom.kind != border_kind::none ||
                               p.left.kind != border_kind::none || p.right.kind != border_kind::none;
            const int hang = boxed && first < 0 ? -first : 0;
            if (left - hang) add((p.rtl ? "margin-right:" : "margin-left:") + em_css(left - hang));
            if (hang) add((p.rtl ? "padding-right:" : "padding-left:") + em_css(hang));
            if (first) add("text-indent:" + em_css(first));
        }
        // Its lines; the sides follow the paragraph's direction as its indents do.
        const std::pair<const char*, const border*> sides[] = {
            {"border-top:", &p.top}, {"border-bottom:", &p.bottom},
            {p.rtl ? "border-right:" : "border-left:", &p.left}, {p.rtl ? "border-left:" : "border-right:", &p.right}};
        for (const auto& [name, side] : sides) {
            if (side->kind == border_kind::none) continue;
            std::string css = name;
            append_border(css, *side);
            add(css);
        }
        style_attr(style);
        if (p.rtl) out_ += " dir=\"rtl\"";
        out_ += '>';
        if (!prefix_.empty()) {
            out_ += prefix_;
            prefix_.clear();
        }
        if (!label.empty()) {
            append_text(out_, label);
            if (!p.blank) out_ += ' ';
        }
        if (p.more_follows) {
            inlines(p.content, lead, false);
            open_tag_ = tag;
            return;
        }
        inlines(p.content, lead);
        para_size_ = doc_.body_size;
        out_ += "</" + tag + ">\n";
    }

    // ------------------------------------------------------------ tables

    void table_element(const table& t) {
        if (box_tables_) out_ += "<div class=\"table-box\">";
        out_ += "<table";
        table_frame frame = frame_of(t);
        if (structure_only_) {
            if (frame.rtl) out_ += " dir=\"rtl\"";
        } else if (frame.nested) {
            out_ += table_attributes(frame, 0);
        } else {
            marks_.table(out_, frame);
        }
        out_ += ">\n";
        if (!structure_only_) out_ += table_columns(t);
        bool in_head = false, had_head = false;
        for (const row& r : t.rows) {
            if (r.header && !in_head && !had_head) {
                out_ += "<thead>\n";
                in_head = had_head = true;
            } else if (!r.header && in_head) {
                out_ += "</thead>\n<tbody>\n";
                in_head = false;
            } else if (!r.header && !had_head && &r == &t.rows.front()) {
                out_ += "<tbody>\n";
            }
            out_ += "<tr";
            if (!structure_only_) out_ += row_attributes(r);
            out_ += ">\n";
            for (const cell& c : r.cells) cell_element(c, t);
            out_ += "</tr>\n";
            check_size();
        }
        if (in_head) out_ += "</thead>\n";
        else if (!t.rows.empty()) out_ += "</tbody>\n";
        out_ += box_tables_ ? "</table></div>\n" : "</table>\n";
    }

    void cell_element(const cell& c, const table& t) {
        const char* tag = c.header ? "th" : "td";
        out_ += '<';
        out_ += tag;
        if (c.colspan > 1) out_ += " colspan=\"" + std::to_string(c.colspan) + "\"";
        if (c.rowspan > 1) out_ += " rowspan=\"" + std::to_string(c.rowspan) + "\"";
        std::string style;
        append_cell_css(style, c, t);
        auto add = [&](const char* property) -> std::string& {
            if (!style.empty()) style += ';';
            return style += property;
        };
        // One plain paragraph goes straight into the cell.
        const paragraph* only = c.blocks.size() == 1 ? c.blocks[0].as<paragraph>() : nullptr;
        bool simple = only && only->heading == 0 && only->list.list < 0 && only->number_label.empty();
        if (simple) {
            if (const char* a = align_css(only->align)) add("text-align:") += a;
            // Browsers centre a header cell; Word starts its text at the side.
            else if (c.header) add("text-align:") += only->rtl ? "right" : "left";
        } else if (c.header) {
            add("text-align:") += t.rtl ? "right" : "left";
        }
        std::size_t lead = simple ? leading_anchors(only->content) : 0;
        if (simple) id_attr(only->content, 0, lead);
        style_attr(style);
        if (simple && only->rtl) out_ += " dir=\"rtl\"";
        out_ += '>';
        if (simple) {
            inlines(only->content, lead);
        } else if (!c.blocks.empty()) {
            out_ += '\n';
            blocks(c.blocks);
        } else {
            // Word gives an empty cell a line; a browser would collapse its row.
            out_ += "<br>";
        }
        out_ += "</";
        out_ += tag;
        out_ += ">\n";
    }

    // ------------------------------------------------------------ notes

    void notes(note_kind kind, const char* cls) {
        bool any = false;
        for (std::size_t i = 0; i < doc_.notes.size(); ++i) {
            const note& n = doc_.notes[i];
            if (n.kind != kind) continue;
            if (!any) {
                out_ += "<hr>\n<div class=\"";
                out_ += cls;
                out_ += "\">\n";
                any = true;
            }
            out_ += "<div id=\"" + n.id + "\" class=\"note\">\n";
            prefix_ = "<sup><a href=\"#ref-" + n.id + "\" class=\"note-back\">";
            append_text(prefix_, n.mark);
            prefix_ += "</a></sup>";
            blocks(n.blocks);
            if (!prefix_.empty()) {
                out_ += "<p>" + prefix_ + "</p>\n";
                prefix_.clear();
            }
            out_ += "</div>\n";
        }
        if (any) out_ += "</div>\n";
    }

    // ------------------------------------------------------------ inlines

    void wanted_tags(const run_format& f, std::vector<open_tag>& v) {
        v.clear();
        // A link already looks like one; Word's blue underline would only
        // fight the page's own link style.
        bool in_link = link_open_ >= 0;
        if (f.bold) v.push_back({"strong", "<strong>"});
        if (f.italic) v.push_back({"em", "<em>"});
        if (f.underline != underline_kind::none && !(in_link && f.underline == underline_kind::single)) {
            const char* style = structure_only_ ? "" : f.underline == underline_kind::double_line ? " style=\"text-decoration-style:double\""
                              : f.underline == underline_kind::dotted ? " style=\"text-decoration-style:dotted\""
                              : f.underline == underline_kind::dashed ? " style=\"text-decoration-style:dashed\""
                              : f.underline == underline_kind::wavy ? " style=\"text-decoration-style:wavy\""
                                                                    : "";
            v.push_back({"u", std::string("<u") + style + ">"});
        }
        if (f.strike || f.double_strike)
            v.push_back({"s", f.double_strike && !structure_only_ ? "<s style=\"text-decoration-style:double\">" : "<s>"});
        if (f.vertical == vertical_kind::superscript) v.push_back({"sup", "<sup>"});
        if (f.vertical == vertical_kind::subscript) v.push_back({"sub", "<sub>"});
        std::string style;
        auto add = [&](std::string_view s) {
            if (!style.empty()) style += ';';
            style += s;
        };
        if (f.color != no_color && !in_link) {
            add("color:");
            append_hex_color(style, f.color);
        }
        if (f.highlight != no_color || f.shading != no_color) {
            add("background-color:");
            append_hex_color(style, f.highlight != no_color ? f.highlight : f.shading);
        }
        // Superscripts and subscripts are made smaller by their tags.
        if (f.vertical == vertical_kind::baseline)
            if (int percent = size_percent(f.size, para_size_, 5)) add("font-size:" + std::to_string(percent) + "%");
        switch (f.family) {
            case font_family::serif: add("font-family:serif"); break;
            case font_family::sans_serif: add("font-family:sans-serif"); break;
            case font_family::monospace: add("font-family:monospace"); break;
            case font_family::none: break;
        }
        if (f.small_caps) add("font-variant:small-caps");
        if (f.all_caps) add("text-transform:uppercase");
        switch (f.emphasis) {
            case emphasis_kind::dot: add("text-emphasis:filled dot"); break;
            case emphasis_kind::comma: add("text-emphasis:filled sesame"); break;
            case emphasis_kind::circle: add("text-emphasis:open circle"); break;
            case emphasis_kind::under_dot: add("text-emphasis:filled dot;text-emphasis-position:under right"); break;
            case emphasis_kind::none: break;
        }
        if (!style.empty() && !structure_only_) v.push_back({"span", "<span style=\"" + style + "\">"});
    }

    void close_tags(std::size_t keep) {
        while (tags_.size() > keep) {
            out_ += "</";
            out_ += tags_.back().name;
            out_ += '>';
            tags_.pop_back();
        }
        if (keep == 0) tags_format_ = run_format();
    }

    void set_link(int link) {
        if (link == link_open_) return;
        close_tags(0);
        if (link_open_ >= 0) out_ += "</a>";
        link_open_ = -1;
        if (link < 0) return;
        const std::string& href = doc_.links[static_cast<std::size_t>(link)].href;
        if (href.size() > 1 && href[0] == '#') {
            // The id it goes to is known once every bookmark is.
            out_ += "<a href=\"#";
            marks_.link_id(out_, static_cast<std::size_t>(link));
            out_ += "\">";
            link_open_ = link;
            return;
        }
        if (!is_safe_link(href)) {
            if (msgs_.first_time("unsafe link"))
                msgs_.add("link with a scheme that is not allowed kept as text: " + clean_utf8(href.substr(0, 60)));
            return;
        }
        make_room(href.size());
        out_ += "<a href=\"";
        append_attr(out_, href);
        out_ += "\">";
        link_open_ = link;
    }

    void set_format(const run_format& f) {
        // Neighbouring items often differ only in link or kind: skip the
        // tag comparison when nothing that decides the tags has changed.
        bool in_link = link_open_ >= 0;
        if (f == tags_format_ && in_link == tags_in_link_) return;
        wanted_tags(f, want_);
        std::size_t common = 0;
        while (common < want_.size() && common < tags_.size() && want_[common] == tags_[common]) ++common;
        close_tags(common);
        for (std::size_t i = common; i < want_.size(); ++i) {
            out_ += want_[i].open;
            tags_.push_back(std::move(want_[i]));
        }
        tags_format_ = f;
        tags_in_link_ = in_link;
    }

    void text(std::string_view s) {
        // A tab shows as a gap of two em spaces, which editors keep.
        for (std::size_t tab = s.find('\t'); tab != std::string_view::npos; tab = s.find('\t')) {
            spaced_text(s.substr(0, tab));
            out_ += "\u2003\u2003";
            s.remove_prefix(tab + 1);
        }
        spaced_text(s);
    }

    void spaced_text(std::string_view s) {
        // Runs of spaces are significant in Word; keep them visible: every
        // second space of a run (and a space after one already written)
        // becomes a no-break space.
        std::string_view rest = s;
        if (!rest.empty() && rest[0] == ' ' && html_marks::ends_in_space(out_)) {
            out_ += "\xC2\xA0";
            rest.remove_prefix(1);
        }
        for (std::size_t pair = rest.find("  "); pair != std::string_view::npos; pair = rest.find("  ")) {
            append_text(out_, rest.substr(0, pair + 1));
            out_ += "\xC2\xA0";
            rest.remove_prefix(pair + 2);
        }
        append_text(out_, rest);
    }

    // From item `from` on: the bookmarks before it are on the element.
    // `close`: the formats and link are closed at the end (not when more
    // of the paragraph follows).
    void inlines(const inline_list& content, std::size_t from = 0, bool close = true) {
        static const run_format plain;
        for (std::size_t k = from; k < content.size(); ++k) {
            const inline_item& it = content[k];
            check_size();
            if (const text_inline* t = it.as<text_inline>()) {
                set_link(it.link);
                set_format(it.format);
                if (it.inserted) out_ += "<ins>";
                make_room(t->text.size());
                text(t->text);
                if (it.inserted) out_ += "</ins>";
            } else if (const deleted_inline* d = it.as<deleted_inline>()) {
                set_link(it.link);
                set_format(it.format);
                out_ += "<del>";
                make_room(d->text.size());
                text(d->text);
                out_ += "</del>";
            } else if (it.is<line_break_inline>()) {
                out_ += "<br>";
            } else if (const image_inline* i = it.as<image_inline>()) {
                set_link(it.link);
                set_format(plain);
                image_element(doc_.images[static_cast<std::size_t>(i->image)]);
            } else if (const note_ref_inline* r = it.as<note_ref_inline>()) {
                set_link(-1);
                set_format(plain);
                note_reference(static_cast<std::size_t>(r->note));
            } else if (const math_inline* m = it.as<math_inline>()) {
                set_link(it.link);
                set_format(plain);
                equations(m->equations);
            } else if (const anchor_inline* a = it.as<anchor_inline>()) {
                marks_.anchor(out_, a->name);
            } else if (const ruby_inline* ruby = it.as<ruby_inline>()) {
                set_link(it.link);
                set_format(it.format);
                out_ += "<ruby>";
                text(ruby->base);
                out_ += "<rt>";
                text(ruby->annotation);
                out_ += "</rt></ruby>";
            }
        }
        if (!close) return;
        set_link(-1);
        close_tags(0);
    }

    void note_reference(std::size_t index) {
        const note& n = doc_.notes[index];
        if (refs_written_.size() <= index) refs_written_.resize(doc_.notes.size());  // notes come as they are read
        int count = ++refs_written_[index];
        std::string ref_id = "ref-" + n.id;
        if (count > 1) ref_id += "-" + std::to_string(count);
        make_room(n.mark.size());
        out_ += "<sup><a href=\"#" + n.id + "\" id=\"" + ref_id + "\" class=\"note-ref\">";
        // Numbered marks take their format from the last section's
        // properties, known at the end; a custom mark is counted now.
        marks_.note_mark(out_, index);
        out_ += "</a></sup>";
    }

    // The file name an embedded image gets when images are written as files.
    const std::string& media_file(int index) {
        // Pictures are read with the slices that show them.
        if (file_of_media_.size() < doc_.media_parts.size()) file_of_media_.resize(doc_.media_parts.size(), -1);
        int& f = file_of_media_[static_cast<std::size_t>(index)];
        if (f < 0) {
            const media& m = doc_.media_parts[static_cast<std::size_t>(index)];
            std::string ext = m.mime.substr(m.mime.find('/') + 1);
            if (ext == "svg+xml") ext = "svg";
            files_->push_back({"image" + std::to_string(files_->size() + 1) + "." + ext, m.data});
            f = static_cast<int>(files_->size()) - 1;
        }
        return (*files_)[static_cast<std::size_t>(f)].name;
    }

    void image_element(const image& img) {
        out_ += "<img src=\"";
        if (img.media >= 0 && files_ && !image_prefix_.empty()) {
            append_attr(out_, image_prefix_ + media_file(img.media));
        } else if (img.media >= 0) {
            const media& m = doc_.media_parts[static_cast<std::size_t>(img.media)];
            make_room(m.data.size() / 3 * 4 + 4);
            out_ += "data:";
            out_ += m.mime;
            out_ += ";base64,";
            append_base64(out_, m.data);
        } else {
            append_attr(out_, img.url);
        }
        out_ += "\" alt=\"";
        append_attr(out_, img.alt);
        out_ += '"';
        if (img.width_px >= 1 && img.height_px >= 1 && img.width_px < limits::max_image_side_px && img.height_px < limits::max_image_side_px) {
            out_ += " width=\"" + std::to_string(static_cast<long>(std::lround(img.width_px))) + "\"";
            out_ += " height=\"" + std::to_string(static_cast<long>(std::lround(img.height_px))) + "\"";
        }
        out_ += '>';
    }
};


html_writer::html_writer(const document& doc, messages& msgs, const options& opts, std::vector<output_file>* files,
                         std::size_t max_size)
    : impl_(std::make_unique<impl>(doc, msgs, opts, files, max_size)) {}

html_writer::~html_writer() = default;

void html_writer::body(const std::vector<block>& blocks) { impl_->body(blocks); }

std::string html_writer::finish() { return impl_->finish(); }

void html_writer::set_max_size(std::size_t max_size) { impl_->set_max_size(max_size); }

std::string write_html(const document& doc, messages& msgs, const options& opts, std::vector<output_file>* files,
                       std::size_t max_size) {
    html_writer w(doc, msgs, opts, files, max_size);
    w.body(doc.body);
    return w.finish();
}

}  // namespace docx
