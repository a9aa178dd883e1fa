// Runs as HTML: the tags a format needs, links, text and note marks
// (pictures: html_images.cpp).
#include "write/html_writer_impl.h"

namespace docx {

using namespace html_detail;

void html_writer::impl::wanted_tags(const run_format& f, std::vector<open_tag>& v) {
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

void html_writer::impl::close_tags(std::size_t keep) {
    while (tags_.size() > keep) {
        out_ += "</";
        out_ += tags_.back().name;
        out_ += '>';
        tags_.pop_back();
    }
    if (keep == 0) tags_format_ = run_format();
}

void html_writer::impl::set_link(int link) {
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
            msgs_.add(message(msg::unsafe_link_as_text, clean_utf8(href.substr(0, 60))));
        return;
    }
    make_room(href.size());
    out_ += "<a href=\"";
    append_attr(out_, href);
    out_ += "\">";
    link_open_ = link;
}

void html_writer::impl::set_format(const run_format& f) {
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

void html_writer::impl::text(std::string_view s, const inline_item* item, const char* wrap) {
    // A tab shows as a gap of two em spaces, which editors keep.
    for (std::size_t tab = s.find('\t'); tab != std::string_view::npos; tab = s.find('\t')) {
        spaced_text(s.substr(0, tab));
        s.remove_prefix(tab + 1);
        tab_mark m;
        if (item && tab_next_ < tab_plan_.tabs.size()) m = tab_plan_.tabs[tab_next_++];
        if (m.shown == tab_shown::nothing) continue;
        if (m.shown == tab_shown::fill && tab_row_) tab_fill(m, *item, wrap, !s.empty());
        else out_ += "\u2003\u2003";
    }
    spaced_text(s);
}

namespace {

// The line a fill draws: its bottom border, raised from the bottom of the
// line to about where the text's baseline or underline is. Lines a page
// keeps when pasted with its styles; without them the fill's spaces are
// left, as for any tab.
std::string leader_css(tab_leader leader, underline_kind underline) {
    switch (leader) {
        case tab_leader::dot: return ";border-bottom:2px dotted;margin-bottom:.3em";
        case tab_leader::middle_dot: return ";border-bottom:2px dotted;align-self:center;height:0";
        case tab_leader::hyphen: return ";border-bottom:1px dashed;margin-bottom:.3em";
        case tab_leader::underscore: return ";border-bottom:1px solid;margin-bottom:.2em";
        case tab_leader::heavy: return ";border-bottom:2px solid;margin-bottom:.2em";
        case tab_leader::none: break;
    }
    // An underlined tab is a form's line to write on.
    switch (underline) {
        case underline_kind::none: return {};
        case underline_kind::double_line: return ";border-bottom:3px double;margin-bottom:.2em";
        case underline_kind::dotted: return ";border-bottom:1px dotted;margin-bottom:.2em";
        case underline_kind::dashed: return ";border-bottom:1px dashed;margin-bottom:.2em";
        default: return ";border-bottom:1px solid;margin-bottom:.2em";
    }
}

}  // namespace

void html_writer::impl::tab_fill(const tab_mark& m, const inline_item& item, const char* wrap, bool more) {
    if (wrap) out_ += std::string("</") + wrap + ">";
    // Tags opened for the tab alone would be left empty.
    auto just_opened = [&](const std::string& open) {
        return out_.size() >= open.size() && out_.compare(out_.size() - open.size(), open.size(), open) == 0;
    };
    while (!wrap && !tags_.empty() && just_opened(tags_.back().open)) {
        out_.resize(out_.size() - tags_.back().open.size());
        tags_.pop_back();
    }
    close_tags(0);
    set_link(-1);
    out_ += "</span><span style=\"flex:" + std::to_string(m.grow) + " 1 0;min-width:1em";
    // A link's single underline is the link's look, as for its text.
    underline_kind under = item.format.underline;
    if (item.link >= 0 && under == underline_kind::single) under = underline_kind::none;
    out_ += leader_css(m.leader, under);
    if (tab_reset_indent_) out_ += ";text-indent:0";
    out_ += "\">\u2003\u2003</span>";
    if (!tab_reset_indent_ && !m.short_after) out_ += "<span>";
    else if (!m.short_after) out_ += "<span style=\"text-indent:0\">";
    else out_ += tab_reset_indent_ ? "<span style=\"flex-shrink:0;text-indent:0\">" : "<span style=\"flex-shrink:0\">";
    // The item's text after the tab goes on in its link and format; with
    // none, the next item opens its own.
    if (!more && !wrap) return;
    set_link(item.link);
    set_format(item.format);
    if (wrap) out_ += std::string("<") + wrap + ">";
}

void html_writer::impl::begin_tabs(const paragraph& p, bool row, double em_half_points) {
    end_tabs();
    if (p.tab_stops.empty() || !has_tab(p)) return;
    int em = static_cast<int>(std::lround(em_half_points > 0 ? em_half_points : doc_.body_size));
    tab_plan_ = plan_tabs(p, em, cell_depth_ ? 0 : doc_.text_width_twips);
    // A row is one line: breaks in it, a list's marker or a part still to
    // come would not survive it.
    tab_row_ = row && tab_plan_.fills && !structure_only_ && !p.more_follows && !p.continued &&
               std::none_of(p.content.begin(), p.content.end(), [](const inline_item& it) { return it.is<line_break_inline>(); });
}

void html_writer::impl::end_tabs() {
    tab_plan_.tabs.clear();
    tab_plan_.fills = false;
    tab_plan_.trailing_grow = 0;
    tab_next_ = 0;
    tab_row_ = false;
    tab_reset_indent_ = false;
}

void html_writer::impl::spaced_text(std::string_view s) {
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

void html_writer::impl::inlines(const inline_list& content, std::size_t from, bool close) {
    static const run_format plain;
    for (std::size_t k = from; k < content.size(); ++k) {
        const inline_item& it = content[k];
        check_size();
        if (const text_inline* t = it.as<text_inline>()) {
            set_link(it.link);
            set_format(it.format);
            if (it.inserted) out_ += "<ins>";
            make_room(t->text.size());
            text(t->text, &it, it.inserted ? "ins" : nullptr);
            if (it.inserted) out_ += "</ins>";
        } else if (const deleted_inline* d = it.as<deleted_inline>()) {
            set_link(it.link);
            set_format(it.format);
            out_ += "<del>";
            make_room(d->text.size());
            text(d->text, &it, "del");
            out_ += "</del>";
        } else if (it.is<line_break_inline>()) {
            out_ += "<br>";
        } else if (const image_inline* i = it.as<image_inline>()) {
            const image& img = doc_.images[static_cast<std::size_t>(i->image)];
            if (img.drawing >= 0 && !picture(img)) {
                // Too large to draw: no link around nothing, but a diagram's words stay.
                const drawing& d = doc_.drawings[static_cast<std::size_t>(img.drawing)];
                if (d.words.empty()) continue;
                msgs_.add_once(msg::diagram_as_text, d.place);
                set_link(it.link);
                set_format(it.format);
                make_room(d.words.size());
                text(d.words, &it);
                continue;
            }
            set_link(it.link);
            set_format(plain);
            image_element(img);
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

void html_writer::impl::note_reference(std::size_t index) {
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

}  // namespace docx
