#include "read/reader.h"

#include "read/alt_chunk.h"
#include "read/omml.h"
#include "limit_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace docx {
namespace {

// Blank for deciding whether a paragraph shows anything: spaces, tabs,
// no-break and full-width spaces.
bool is_space_only(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n') continue;
        if (s.substr(i, 2) == "\xC2\xA0") {
            i += 1;
            continue;
        }
        if (s.substr(i, 3) == "\xE3\x80\x80") {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}


// Blank for deciding whether a paragraph shows anything.
bool shows_nothing(const inline_item& it) {
    if (const text_inline* t = it.as<text_inline>()) return is_space_only(t->text);
    if (const deleted_inline* d = it.as<deleted_inline>()) return is_space_only(d->text);
    if (const ruby_inline* r = it.as<ruby_inline>()) return is_space_only(r->base);
    return it.is<line_break_inline>();
}

bool shows_nothing_but_breaks(const paragraph& p) {
    for (const inline_item& it : p.content) {
        if (it.is<anchor_inline>() || it.is<line_break_inline>()) continue;
        const text_inline* t = it.as<text_inline>();
        if (!t) return false;
        for (char c : t->text)
            if (c != ' ' && c != '\t') return false;
    }
    return true;
}


}  // namespace

void reader::read_blocks(const pugi::xml_node& parent, std::vector<block>& out) {
    if (depth_ >= limits::max_block_nesting) {
        warn_once(msg::content_too_deep, place());
        return;
    }
    ++depth_;
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) read_block(n, out);
    --depth_;
    // Content controls and the like around body paragraphs let a join
    // through (they may be cut between slices); cells, notes and boxes end it.
    if (joined_out_ == &out && &out != body_out_) flush_joined();
}

void reader::flush_joined() {
    if (!joined_) return;
    joined_out_->emplace_back(std::move(*joined_));
    joined_.reset();
    joined_out_ = nullptr;
}

void reader::read_block(const pugi::xml_node& n, std::vector<block>& out) {
    const char* name = n.name();
    if (name[0] == 'w' && name[1] == ':') {
        const char* local = name + 2;
        if (!std::strcmp(local, "p")) return read_paragraph(n, out);
        if (is_properties(local)) return;
        if (!std::strcmp(local, "tbl")) {
            if (joined_out_ == &out) flush_joined();
            return read_table(n, out);
        }
        if (!std::strcmp(local, "sdt")) return read_blocks(n.child("w:sdtContent"), out);
        if (!std::strcmp(local, "customXml") || !std::strcmp(local, "ins") || !std::strcmp(local, "moveTo") ||
            !std::strcmp(local, "smartTag"))
            return read_blocks(n, out);
        if (!std::strcmp(local, "del") || !std::strcmp(local, "moveFrom")) {
            if (ctx_.opts.changes != track_changes::accept) read_blocks(n, out);
            return;
        }
        if (!std::strcmp(local, "bookmarkStart")) {
            if (is_link_target(attr(n, "w:name"))) pending_anchors_.push_back(attr(n, "w:name"));
            return;
        }
        if (!std::strcmp(local, "altChunk")) return read_alt_chunk(n, out);
        return;
    }
    if (is(n, "mc:AlternateContent")) return read_blocks(n.first_child(), out);
    if (is(n, "m:oMathPara") || is(n, "m:oMath")) {
        math_inline m;
        m.display = true;
        m.equations = read_omml(n, true, msgs_);
        math_block mb;
        mb.content.push_back(inline_item{std::move(m)});
        out.emplace_back(std::move(mb));
    }
}

void reader::read_paragraph(const pugi::xml_node& p, std::vector<block>& out) {
    paragraph_reading pr = begin_paragraph(p);
    read_paragraph_children(p, pr);
    end_paragraph(pr, out);
}

// A paragraph's properties, numbering and the bookmarks waiting for it:
// what its first slice holds when a large one is cut between its runs.
reader::paragraph_reading reader::begin_paragraph(const pugi::xml_node& p) {
    ++paragraph_number_;
    pugi::xml_node ppr = p.child("w:pPr");
    std::string style = attr(ppr.child("w:pStyle"), "w:val");
    if (style.empty() || !ctx_.styles.has(style)) style = ctx_.styles.default_paragraph_style();

    para_props direct = read_para_props(ppr);
    const para_props& from_style = ctx_.styles.para_chain(style);
    para_props pp = ctx_.styles.defaults_para();
    pp.merge(from_style);
    pp.merge(direct);

    paragraph_reading pr{paragraph(doc_->arena.get()), {}, {}, {}};
    paragraph& para = pr.para;
    para.align = pp.align >= 0 ? static_cast<align_kind>(pp.align) : align_kind::none;
    para.rtl = pp.rtl == 1;
    int size = ctx_.styles.run_chain(style).size;
    para.size = size > 0 ? size : 0;
    int em = size > 0 ? size : body_size_;
    para.first_line_indent_em10 = pp.first_line_em10(em);
    para.left_indent_em10 = pp.left_em10(em);
    para.top = pp.borders.top.value_or(border{});
    para.bottom = pp.borders.bottom.value_or(border{});
    para.left = pp.borders.left.value_or(border{});
    para.right = pp.borders.right.value_or(border{});
    int heading = ctx_.styles.heading_level(style);
    para.heading = std::min(heading, 6);
    if (!pp.tabs.empty()) para.tab_stops = tab_stops_of(pp.tabs);
    if (pugi::xml_node frame = ppr.child("w:framePr")) {
        double width = 0;
        para.frame = wrap_of_frame(frame, page_, width).side;
        para.frame_percent = static_cast<std::uint8_t>(std::clamp(
            std::lround(width * 100 / page_.text_width()), 1L, 100L));
    }

    // A paragraph mark deleted (or inserted) and the change taken joins the
    // paragraph to the next one: its number is not shown, nor counted.
    pugi::xml_node mark_props = ppr.child("w:rPr");
    bool joined = (ctx_.opts.changes == track_changes::accept && mark_props.child("w:del")) ||
                  (ctx_.opts.changes == track_changes::reject && mark_props.child("w:ins"));
    int num_id = direct.num_id >= 0 ? direct.num_id : from_style.num_id;
    const picture_bullet* bullet_picture = nullptr;
    if (num_id > 0 && !joined) {
        // The level and the list are set apart: a paragraph that names only
        // its list keeps the level its style gives ("1.1" under Heading 2).
        int ilvl = direct.ilvl >= 0 ? direct.ilvl : from_style.ilvl;
        if (ilvl < 0) ilvl = numbering_.level_for_style(num_id, style);
        if (ilvl < 0) ilvl = 0;
        list_info info = numbering_.next(num_id, ilvl);
        if (info.list >= 0 && info.bullet) bullet_picture = numbering_.picture_of(num_id, ilvl);
        if (info.list >= 0) {
            if (para.heading) para.number_label = info.label;
            else para.list = std::move(info);
        }
    }

    for (std::string& name : pending_anchors_) para.content.push_back(inline_item{anchor_inline{std::move(name)}});
    pending_anchors_.clear();
    if (bullet_picture && para.list.list >= 0) {
        // Word draws it at the text's height, in its own proportions.
        image img;
        img.height_px = em * 2.0 / 3;
        const double ratio = bullet_picture->height_px > 0 ? bullet_picture->width_px / bullet_picture->height_px : 1;
        img.width_px = img.height_px * std::clamp(ratio > 0 ? ratio : 1, 0.2, 5.0);
        img.alt = para.list.label;
        if (picture_of(ctx_.numbering_part, bullet_picture->rel_id, false, img)) {
            doc_->images.push_back(std::move(img));
            para.content.emplace_back(image_inline{static_cast<int>(doc_->images.size()) - 1});
            para.content.emplace_back(text_inline{std::pmr::string(" ", doc_->arena.get())});
            para.list.picture = true;
        }
    }
    pr.st.para_style = style;
    pr.st.heading = para.heading > 0;
    // A deleted mark joins the paragraph to the next one once the change is accepted.
    run_props mark = ctx_.styles.defaults_run();
    mark.merge(ctx_.styles.run_chain(style));
    mark.merge(read_run_props(mark_props));
    pr.mark_gone = mark.vanish == 1 || joined;
    pr.joins_next = joined;
    if (pugi::xml_node sect = ppr.child("w:sectPr")) {
        pr.ends_section = true;
        pr.section = section_columns(sect);
        pr.page = section_page(sect, page_);
        std::string_view type = attr(sect.child("w:type"), "w:val");
        pr.next_page = type != "continuous";
    }
    pr.page_break_before = on_off(ppr, "w:pageBreakBefore") == 1;
    pr.page_breaks = page_breaks_;
    return pr;
}

void reader::read_paragraph_children(const pugi::xml_node& p, paragraph_reading& pr) {
    anchored_boxes* saved = pending_;
    pending_ = &pr.boxes;
    read_inlines(p, pr.st, pr.para, 0);
    pending_ = saved;
}

void reader::end_paragraph(paragraph_reading& pr, std::vector<block>& out) {
    paragraph& para = pr.para;
    // A field's instruction never runs past its paragraph; one that does was
    // left unfinished, and must not hide the rest of the document.
    if (fields_.close_unfinished()) warn_once(msg::unfinished_field, place());

    // Tabs that end a line lead to nothing shown, unless a stop of its own
    // may draw a leader up to them (the writer decides).
    for (std::size_t i = para.tab_stops.empty() ? para.content.size() : 0; i-- > 0;) {
        if (para.content[i].is<anchor_inline>()) continue;
        text_inline* t = para.content[i].as<text_inline>();
        if (!t || t->text.empty() || t->text.back() != '\t') break;
        while (!t->text.empty() && t->text.back() == '\t') t->text.pop_back();
        if (!t->text.empty()) break;
        para.content.erase(para.content.begin() + static_cast<std::ptrdiff_t>(i));
    }
    arrangement_.order_boxes(pr.boxes);

    const bool body = &out == body_out_;
    paragraph_facts facts;
    if (body) {
        facts = facts_of(pr);
        if (arrangement_.paragraph_ends(para, facts, pr.boxes, out)) {
            // Its bookmarks go on to the next paragraph, as any empty one's.
            for (inline_item& it : para.content)
                if (anchor_inline* a = it.as<anchor_inline>()) pending_anchors_.push_back(std::move(a->name));
            return;
        }
    }
    auto finish = [&] {
        for (block& box : pr.boxes.blocks) out.push_back(std::move(box));
        if (!body) return;
        arrangement_.paragraph_passed(facts, out);
        // Only a paragraph of the body itself ends a section: not one in a
        // table or a text box, even where a damaged document puts a w:sectPr there.
        if (pr.ends_section) {
            arrangement_.section_ends(pr.section, pr.page, pr.next_page, out);
            page_ = pr.page;
        }
    };

    if (pr.handed_on) {
        // Its first part is written: the rest goes with it, whatever it holds.
        para.continued = true;
        out.emplace_back(std::move(para));
        finish();
        return;
    }
    if (joined_ && joined_out_ == &out) {
        // The text of the paragraph before goes on here, in this paragraph's look.
        para.content.insert(para.content.begin(), std::make_move_iterator(joined_->content.begin()),
                            std::make_move_iterator(joined_->content.end()));
        joined_.reset();
        joined_out_ = nullptr;
    }
    bool visible = false;
    bool only_display_math = false;
    bool other_content = false;
    for (const inline_item& it : para.content) {
        if (it.is<anchor_inline>()) continue;
        if (shows_nothing(it) && !tab_may_draw_a_line(para.tab_stops, it)) continue;
        visible = true;
        if (const math_inline* m = it.as<math_inline>(); m && m->display)
            only_display_math = true;
        else
            other_content = true;
    }
    only_display_math = only_display_math && !other_content;
    if (pr.joins_next && visible && !only_display_math) {
        if (joined_) flush_joined();  // one waiting among other blocks goes first
        joined_ = std::make_unique<paragraph>(std::move(para));
        joined_out_ = &out;
        finish();
        return;
    }
    // Word shows an empty list item's or heading's number, and the numbers
    // after it count it: it stays, unless its paragraph mark is hidden or deleted.
    para.blank = !visible && (para.list.list >= 0 || !para.number_label.empty()) && !pr.mark_gone;
    // An empty paragraph with a line shows the line: a rule across the page
    // (not a box's empty first or last paragraph, nor one Word hides).
    bool lined = (para.top.kind != border_kind::none || para.bottom.kind != border_kind::none) &&
                 para.left.kind == border_kind::none && para.right.kind == border_kind::none && !pr.mark_gone;
    if (visible || para.blank || lined || ctx_.opts.keep_empty_paragraphs) {
        if (visible && only_display_math && para.heading == 0 && para.list.list < 0)
            out.emplace_back(math_block{std::move(para.content)});
        else
            out.emplace_back(std::move(para));
    } else {
        // Nothing shows: its bookmarks move on to the next paragraph.
        for (inline_item& it : para.content)
            if (anchor_inline* a = it.as<anchor_inline>()) pending_anchors_.push_back(std::move(a->name));
    }
    finish();
}

// What the page needs to know of a body paragraph that ended.
paragraph_facts reader::facts_of(const paragraph_reading& pr) const {
    constexpr std::size_t part_items = 1u << 15;
    const paragraph& p = pr.para;
    paragraph_facts f;
    f.whole = !pr.handed_on && p.content.size() < part_items;
    f.page_break_before = pr.page_break_before;
    f.breaks_page = page_breaks_ > pr.page_breaks;
    f.ends_section = pr.ends_section;
    f.shows_nothing = !pr.handed_on && !pr.joins_next && !joined_ && !ctx_.opts.keep_empty_paragraphs && p.list.list < 0 &&
                      p.number_label.empty() && p.top.kind == border_kind::none &&
                      p.bottom.kind == border_kind::none && shows_nothing_but_breaks(p);
    return f;
}

// A paragraph of very many items goes to the writer a part at a time, so
// that it is never held whole; but not before it shows something other than
// display equations (which would make it blocks of their own), and never its
// last item, which the next text may still join. The writer sizes a
// paragraph's text by its first part, so a paragraph of ordinary length,
// however the body is sliced, is always handed on whole.
void reader::hand_on_paragraph_part(paragraph_reading& pr, std::vector<block>& out) {
    constexpr std::size_t part_items = 1u << 15;
    paragraph& para = pr.para;
    if (para.content.size() < part_items) return;
    if (!pr.handed_on) {
        auto shows_text = [](const inline_item& it) {
            const math_inline* m = it.as<math_inline>();
            return !shows_nothing(it) && !(m && m->display);
        };
        if (std::none_of(para.content.begin(), para.content.end() - 1, shows_text)) return;
    }
    // Its first part is written now: a paragraph waiting to join it goes
    // first, and a table held for a place on the page.
    if (joined_out_ == &out) flush_joined();
    if (!pr.handed_on) arrangement_.release(out);
    const std::size_t handed = para.content.size() - 1;
    paragraph part = std::move(para);
    para = paragraph(doc_->arena.get());
    para.content.push_back(std::move(part.content.back()));
    part.content.pop_back();
    part.continued = pr.handed_on;
    part.more_follows = true;
    pr.handed_on = true;
    if (link_ended_.in == &para && link_ended_.at >= handed) link_ended_.at -= handed;
    out.emplace_back(std::move(part));
}

// Imported HTML or text: only its words are kept, never its markup.
void reader::read_alt_chunk(const pugi::xml_node& n, std::vector<block>& out) {
    if (&out == body_out_) arrangement_.release(out);
    const relationship* rel = ctx_.pkg.find_relationship(part_, attr(n, "r:id"));
    if (!rel || rel->external) {
        warn_once(msg::chunk_part_missing, place());
        return;
    }
    std::string type = ctx_.pkg.content_type(rel->target);
    std::string lower_name = rel->target;
    for (char& c : lower_name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    auto ends = [&](const char* ext) {
        std::size_t n = std::strlen(ext);
        return lower_name.size() >= n && lower_name.compare(lower_name.size() - n, n, ext) == 0;
    };
    bool html = type.find("html") != std::string::npos || ends(".htm") || ends(".html") || ends(".xhtml");
    bool text = type == "text/plain" || ends(".txt");
    if (!html && !text) {
        warn_once(msg::chunk_kind_left_out, place());
        return;
    }
    auto cached = chunk_texts_.find(rel->target);
    if (cached == chunk_texts_.end()) {
        std::string bytes;
        if (ctx_.pkg.read(rel->target, bytes).kind != error_kind::none) {
            warn_once(msg::chunk_unreadable, place());
            return;
        }
        cached = chunk_texts_.emplace(rel->target, html ? html_text_blocks(bytes) : plain_text_blocks(bytes)).first;
    }
    for (const std::string& t : cached->second) {
        chunk_bytes_copied_ += t.size();
        if (chunk_bytes_copied_ > limits::html_budget(ctx_.pkg.unpacked_bytes()))
            throw limit_error("too large or too complex: an embedded chunk is used too often");
        paragraph para(doc_->arena.get());
        para.content.push_back(inline_item{text_inline{std::pmr::string(t, doc_->arena.get())}});
        out.emplace_back(std::move(para));
    }
    msgs_.add(msg::chunk_as_plain_text, place());
}
}  // namespace docx
