// Blocks as HTML: lists, sections, paragraphs, equations, tables and the
// notes at the end.
#include "write/html_writer_impl.h"

namespace docx {

using namespace html_detail;

void html_writer::impl::blocks(const std::vector<block>& list) {
    std::vector<open_list> lists;
    blocks(list, lists);
    close_lists(lists);
}

void html_writer::impl::close_lists(std::vector<open_list>& lists, std::size_t keep) {
    while (lists.size() > keep) {
        out_ += lists.back().bullet ? "</li>\n</ul>\n" : "</li>\n</ol>\n";
        lists.pop_back();
    }
}

void html_writer::impl::blocks(const std::vector<block>& list, std::vector<open_list>& lists) {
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
        if (&lists == &body_lists_) frame_for(p);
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
        list_item(*p, type, marker, lists);
    }
}

// A bullet no CSS marker draws is written as text, unless only the
// structure is wanted; a number's type is the one its label shows.
void html_writer::impl::list_style(const list_info& li, const char* type, std::string& style,
                                   std::string& label) const {
    if (li.bullet && li.picture) {
        if (!structure_only_) style = "none";  // the picture is the bullet
    } else if (li.bullet) {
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
}

// An item of a list, in the list it belongs to: lists deeper than it or
// of another kind are closed first.
void html_writer::impl::list_item(const paragraph& para, const char* type, const std::string& marker,
                                  std::vector<open_list>& lists) {
    const paragraph* p = &para;
    const list_info& li = para.list;
    auto close_one = [&] { close_lists(lists, lists.size() - 1); };
    std::string style, label;
    list_style(li, type, style, label);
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
    begin_tabs(*p, false, 0);
    inlines(p->content, lead, !p->more_follows);
    end_tabs();
    // Editors drop an item with nothing in it, and its number with it.
    if (p->blank) out_ += "<br>";
}

// Opens the frame a body paragraph stands in, closing the one before
// when it stands in no frame or in another.
void html_writer::impl::frame_for(const paragraph* p) {
    const float_side side = p && !structure_only_ ? p->frame : float_side::none;
    const int percent = side != float_side::none ? p->frame_percent : 0;
    if (side == frame_side_ && percent == frame_percent_) return;
    if (frame_side_ != float_side::none) {
        close_lists(body_lists_);
        out_ += "</div>\n";
    }
    frame_side_ = side;
    frame_percent_ = percent;
    if (side == float_side::none) return;
    close_lists(body_lists_);
    out_ += side == float_side::left ? "<div style=\"float:left;margin:0 1em 0.5em 0;width:"
                                     : "<div style=\"float:right;margin:0 0 0.5em 1em;width:";
    out_ += std::to_string(percent) + "%\">\n";
}

void html_writer::impl::begin_section() {
    in_section_ = true;
    if (!structure_only_) section_mark_ = marks_.section(out_);
}

void html_writer::impl::end_section(const section_end& s) {
    if (!in_section_ || structure_only_) {
        in_section_ = false;
        return;
    }
    in_section_ = false;
    // The next section may open a block of its own: no list goes past it.
    frame_for(nullptr);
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

void html_writer::impl::continue_paragraph(const paragraph& p) {
    inlines(p.content, 0, !p.more_follows);
    if (p.more_follows) return;
    para_size_ = doc_.body_size;
    if (!open_tag_.empty()) out_ += "</" + open_tag_ + ">\n";
    open_tag_.clear();
}

void html_writer::impl::style_attr(std::string_view css, bool wanted) {
    if (!wanted || css.empty() || structure_only_) return;
    out_ += " style=\"";
    out_ += css;
    out_ += '"';
}

void html_writer::impl::equations(const math_expr& m) {
    if (math_ == math_output::mathml) return write_mathml(out_, m);
    std::string tex;
    write_tex(tex, m);
    append_text(out_, tex);
}

void html_writer::impl::block_element(const block& b) {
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

int html_writer::impl::shown_size(const paragraph& p) const {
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

void html_writer::impl::paragraph_element(const paragraph& p, const std::string& label) {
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
    // A line with fills is a row: its segments side by side, the fills
    // taking the room between them, the last line of each at the bottom.
    begin_tabs(p, true, shown);
    if (tab_row_) add("display:flex;align-items:flex-end");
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
        // Only the first segment starts the first line.
        tab_reset_indent_ = first != 0;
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
    if (tab_row_) out_ += "<span>";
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
        end_tabs();
        open_tag_ = tag;
        return;
    }
    inlines(p.content, lead);
    if (tab_row_) {
        out_ += "</span>";
        if (tab_plan_.trailing_grow) out_ += "<span style=\"flex:" + std::to_string(tab_plan_.trailing_grow) + " 1 0\"></span>";
    }
    end_tabs();
    para_size_ = doc_.body_size;
    out_ += "</" + tag + ">\n";
}

void html_writer::impl::table_element(const table& t) {
    // A box text flows round is no wider than its share: no scroll box, which
    // would hold the text beside it off.
    const bool boxed = box_tables_ && t.side == float_side::none;
    if (boxed) out_ += "<div class=\"table-box\">";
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
    out_ += boxed ? "</table></div>\n" : "</table>\n";
}

void html_writer::impl::cell_element(const cell& c, const table& t) {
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
    ++cell_depth_;
    // A line with fills needs an element of its own to be a row.
    if (simple && !only->tab_stops.empty()) begin_tabs(*only, false, shown_size(*only));
    if (simple && tab_plan_.fills && !structure_only_) {
        simple = false;
        end_tabs();
    }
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
        end_tabs();
    } else if (!c.blocks.empty()) {
        out_ += '\n';
        blocks(c.blocks);
    } else {
        // Word gives an empty cell a line; a browser would collapse its row.
        out_ += "<br>";
    }
    --cell_depth_;
    out_ += "</";
    out_ += tag;
    out_ += ">\n";
}

void html_writer::impl::notes(note_kind kind, const char* cls) {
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

}  // namespace docx
