/*
 * Turns a paragraph's inline markup into its list of inline items. read_inlines walks the children
 * of a paragraph or wrapper; each w:r goes to read_run, which works out the run's format and
 * passes the children to read_run_content, and text from either path ends in add_text. The
 * inline_state is copied before it is changed, so link, inserted and deleted marks reach just the
 * subtree that set them. Open fields, the link list, the place where the last link ended and the
 * cached base properties belong to the reader and carry over between calls, so elements have to be
 * read in document order.
 */
#include "read/reader.h"

#include "read/omml.h"
#include "text/symbol_fonts.h"
#include "text/utf8.h"

#include <cstring>

namespace docx {
namespace {

// The run's generic family where a reader would see it differ from the
// body text's; an unknown body face only lets monospace through.
font_family family_against_body(const run_props& run, const run_props& body, const styles& sheet) {
    font_family latin = sheet.family_of(run.latin_family, false), east = sheet.family_of(run.east_asia_family, true);
    font_family body_latin = sheet.family_of(body.latin_family, false);
    font_family body_east = sheet.family_of(body.east_asia_family, true);
    // Monospace counts even when the body's family is unknown; it is dropped only when the body is
    // monospace as well.
    if (latin == font_family::monospace) return body_latin == latin ? font_family::none : latin;
    // Both families must be known here: with body_latin at none there is nothing to compare with,
    // so the run is not marked as different.
    if (latin != font_family::none && body_latin != font_family::none && latin != body_latin) return latin;
    // East Asian text decides only when the Latin family showed no difference, and its monospace
    // is passed over, unlike the Latin one.
    if (east != font_family::none && east != font_family::monospace && body_east != font_family::none && east != body_east)
        return east;
    return font_family::none;
}

}  // namespace

// The new entry goes at the end and its position is the link number that items keep. The first
// link is 0, so a negative number can stand for no link.
int reader::add_link(const std::string& href) {
    doc_->links.push_back({href, {}});
    return static_cast<int>(doc_->links.size()) - 1;
}

void reader::add_text(paragraph& para, const run_format& fmt, const inline_state& st, std::string_view text) {
    // Returning early keeps empty items out of the paragraph, and memchr below is not reached with
    // an empty view, whose data may be null.
    if (text.empty()) return;
    // Both flags are cleared unless changes are shown. Inserted text that is being accepted
    // therefore joins the plain text beside it as one item.
    bool deleted = st.deleted && ctx_.opts.changes == track_changes::show;
    bool inserted = st.inserted && ctx_.opts.changes == track_changes::show;
    int link = current_link(st);
    // Text goes on the previous item when it is text of the same kind and look.
    auto text_of = [deleted](inline_item& it) -> std::pmr::string* {
        // A null result means the item is of the other kind, so deleted text is not joined to
        // ordinary text even when link and format agree.
        if (deleted) {
            deleted_inline* d = it.as<deleted_inline>();
            return d ? &d->text : nullptr;
        }
        text_inline* t = it.as<text_inline>();
        return t ? &t->text : nullptr;
    };
    std::pmr::string* target = nullptr;
    if (!para.content.empty()) {
        inline_item& last = para.content.back();
        if (last.link == link && last.inserted == inserted && last.format == fmt) target = text_of(last);
    }
    if (!target) {
        // The text goes where its paragraph's items are (the arena).
        std::pmr::string empty(para.content.get_allocator().resource());
        inline_item it;
        if (deleted) it.content = deleted_inline{std::move(empty)};
        else it.content = text_inline{std::move(empty)};
        it.format = fmt;
        it.link = link;
        it.inserted = inserted;
        para.content.push_back(std::move(it));
        // The pointer is taken after push_back because the string was moved into the container;
        // one taken from the local item would dangle.
        target = text_of(para.content.back());
    }
    // Marks where the new text begins, so that the loop below looks at the appended bytes and not
    // at the whole string again.
    std::size_t start = target->size();
    target->append(text.data(), text.size());
    // One block per line in the output: line ends inside text become spaces.
    // They are rare, so look for them with memchr before touching bytes.
    if (std::memchr(text.data(), '\n', text.size()) || std::memchr(text.data(), '\r', text.size()))
        for (std::size_t i = start; i < target->size(); ++i)
            if ((*target)[i] == '\n' || (*target)[i] == '\r') (*target)[i] = ' ';
}

// Reads the children of one element. The state is passed by value and each nested call adds one to
// depth; past the limit the subtree is dropped with a warning.
void reader::read_inlines(const pugi::xml_node& parent, inline_state st, paragraph& para, int depth) {
    if (depth > limits::max_block_nesting) {
        warn_once(msg::content_too_deep, place());
        return;
    }
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        const char* name = n.name();
        if (name[0] == 'w' && name[1] == ':') {
            const char* local = name + 2;
            if (!std::strcmp(local, "r")) {
                read_run(n, st, para);
            } else if (is_properties(local)) {
                continue;
            } else if (!std::strcmp(local, "hyperlink")) {
                inline_state inner = st;
                std::string href;
                const char* rid = attr(n, "r:id");
                if (*rid) {
                    // A target "a.html" with the anchor "top" gives "a.html#top". When the
                    // relationship is not found, the anchor alone makes up the href.
                    if (const relationship* rel = ctx_.pkg.find_relationship(part_, rid)) href = rel->target;
                    const char* anchor = attr(n, "w:anchor");
                    if (*anchor) href += std::string("#") + anchor;
                } else if (const char* anchor = attr(n, "w:anchor"); *anchor) {
                    href = std::string("#") + anchor;
                }
                if (!href.empty()) {
                    // A link right after one to the same place goes on as one
                    // link (so does a link cut between slices of the body).
                    const int last = static_cast<int>(doc_->links.size()) - 1;
                    // The old link goes on if it is the newest in the list, ended in this
                    // paragraph, has the same href, and the item count has not changed since. If
                    // it ended at 5 items and a sixth came in between, a new link is made.
                    bool same = last >= 0 && link_ended_.link == last && link_ended_.in == &para &&
                                link_ended_.at == para.content.size() && doc_->links.back().href == href;
                    inner.link = same ? last : add_link(href);
                }
                read_inlines(n, inner, para, depth + 1);
                // Set after the children are read, so that the stored count includes the link's
                // own items.
                if (!href.empty()) link_ended_ = {inner.link, &para, para.content.size()};
            } else if (!std::strcmp(local, "fldSimple")) {
                // The whole instruction is in an attribute here, so the field starts out in its
                // result, without the begin and separate marks of a w:fldChar field.
                field f;
                f.instr = attr(n, "w:instr");
                f.in_result = true;
                field_instruction(f, st, field_hides_text() ? nullptr : &para);
                // The box character replaces the stored result, so the children are not read as
                // well.
                if (f.checkbox) {
                    run_format fmt;
                    add_text(para, fmt, st, f.checked ? "\u2612" : "\u2610");
                    continue;
                }
                if (f.hide_result) continue;
                inline_state inner = st;
                // A link made by the field's instruction replaces the surrounding one; otherwise
                // the outer link stays in force.
                if (f.link >= 0) inner.link = f.link;
                read_inlines(n, inner, para, depth + 1);
            } else if (!std::strcmp(local, "smartTag") || !std::strcmp(local, "customXml") ||
                       !std::strcmp(local, "sdtContent") || !std::strcmp(local, "dir") || !std::strcmp(local, "bdo")) {
                read_inlines(n, st, para, depth + 1);
            } else if (!std::strcmp(local, "sdt")) {
                read_inlines(n.child("w:sdtContent"), st, para, depth + 1);
            } else if (!std::strcmp(local, "ins") || !std::strcmp(local, "moveTo")) {
                // Rejected insertions are skipped whole. Accepted ones are read below with the
                // flag set, which add_text then ignores.
                if (ctx_.opts.changes == track_changes::reject) continue;
                inline_state inner = st;
                inner.inserted = true;
                read_inlines(n, inner, para, depth + 1);
            } else if (!std::strcmp(local, "del") || !std::strcmp(local, "moveFrom")) {
                // Accepting changes drops the deleted text. When they are rejected it is read on
                // as usual, and add_text makes it ordinary text because the mark counts only in
                // show mode.
                if (ctx_.opts.changes == track_changes::accept) {
                    warn_once(msg::deleted_text_left_out, place());
                    continue;
                }
                inline_state inner = st;
                inner.deleted = true;
                read_inlines(n, inner, para, depth + 1);
            } else if (!std::strcmp(local, "bookmarkStart")) {
                std::string bm = attr(n, "w:name");
                // Bookmarks that are not link targets are left out. An anchor item would also
                // split the text around it, since add_text joins to the last item alone.
                if (is_link_target(bm)) para.content.push_back(inline_item{anchor_inline{std::move(bm)}});
            }
            continue;
        }
        if (name[0] == 'm' && name[1] == ':') {
            bool display = is(n, "m:oMathPara");
            if (display || is(n, "m:oMath")) {
                if (field_hides_text()) continue;
                math_inline m;
                m.display = display;
                m.equations = read_omml(n, display, msgs_);
                inline_item it{std::move(m)};
                it.link = current_link(st);
                para.content.push_back(std::move(it));
            }
            continue;
        }
        // The branches are alternatives for the same content, so just the first is read; reading
        // them all would repeat it.
        if (is(n, "mc:AlternateContent")) read_inlines(n.first_child(), st, para, depth + 1);
    }
}

// Merges defaults, paragraph style and run style, in that order, and remembers the last result, as
// neighbouring runs often share all three keys. The reference points into run_base_ and its
// content changes with the next call for other keys, so a caller that wants to change or keep it
// must copy it.
const run_props& reader::base_run_props(const inline_state& st, const char* run_style) {
    run_base& b = run_base_;
    if (b.valid && b.heading == st.heading && b.para_style == st.para_style && b.run_style == run_style) return b.props;
    run_props rp = ctx_.styles.defaults_run();
    // A heading's bold is what h1-h6 already show.
    const run_props& from_para = ctx_.styles.run_chain(st.para_style);
    // Bold is set back to -1, unset, in a copy of the paragraph style's properties. Bold from the
    // run style or the run itself is merged later and so still shows.
    if (st.heading && from_para.bold == 1) {
        run_props look = from_para;
        look.bold = -1;
        rp.merge(look);
    } else {
        rp.merge(from_para);
    }
    if (*run_style) rp.merge(ctx_.styles.run_chain(run_style));
    b.valid = true;
    b.heading = st.heading;
    b.para_style = st.para_style;
    b.run_style = run_style;
    b.props = std::move(rp);
    return b.props;
}

void reader::read_run(const pugi::xml_node& r, const inline_state& st, paragraph& para) {
    pugi::xml_node rpr = r.child("w:rPr");
    const char* rs = child_val(rpr, "w:rStyle");
    // An absent style becomes an empty string because base_run_props reads the first character.
    // The result is copied, so the merge below does not alter the cache.
    run_props rp = base_run_props(st, rs ? rs : "");
    if (rpr) rp.merge(read_run_props(rpr));
    run_format fmt;
    rp.apply_to(fmt);
    // A run without a size of its own, after all styles are merged, takes the body's size.
    fmt.size = static_cast<std::uint16_t>(rp.size > 0 ? rp.size : body_size_);
    fmt.family = family_against_body(rp, body_run_, ctx_.styles);
    read_run_content(r, rp, fmt, st, para, 0);
}

// Reads a run's children in order. Here depth counts nested mc:AlternateContent; the format is
// worked out once by read_run and shared by all of them.
void reader::read_run_content(const pugi::xml_node& r, const run_props& rp, const run_format& fmt,
                              const inline_state& st, paragraph& para, int depth) {
    bool hidden = rp.vanish == 1;
    bool skip_mark_text = false;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        const char* name = c.name();
        if (name[0] == 'w' && name[1] == ':') {
            const char* local = name + 2;
            if (is_properties(local)) continue;
            if (!std::strcmp(local, "t")) {
                if (hidden) {
                    if (*c.child_value()) warn_once(msg::hidden_text_left_out, place());
                    continue;
                }
                if (field_hides_text()) continue;
                // The first w:t after a custom note mark is that mark, already handed to
                // note_reference. The flag is cleared at once so that later text in the run is
                // kept.
                if (skip_mark_text) {
                    skip_mark_text = false;
                    continue;
                }
                if (!rp.symbol_font.empty())
                    add_text(para, fmt, st, map_symbol_text(rp.symbol_font, c.child_value()));
                else
                    add_text(para, fmt, st, c.child_value());
            } else if (!std::strcmp(local, "delText")) {
                // Text stored as deleted counts only inside a w:del or w:moveFrom, which set
                // st.deleted.
                if (hidden || field_hides_text() || !st.deleted) continue;
                add_text(para, fmt, st, c.child_value());
            } else if (!std::strcmp(local, "tab") || !std::strcmp(local, "ptab")) {
                if (hidden || field_hides_text()) continue;
                add_text(para, fmt, st, "\t");
            } else if (!std::strcmp(local, "br") || !std::strcmp(local, "cr")) {
                if (hidden || field_hides_text()) continue;
                std::string_view type = attr(c, "w:type");
                // A page break is counted but adds no item, a column break does neither, and the
                // remaining types become a line break.
                if (type == "page") ++page_breaks_;
                if (type == "page" || type == "column") continue;
                para.content.push_back(inline_item{line_break_inline{}});
            } else if (!std::strcmp(local, "noBreakHyphen")) {
                if (!hidden && !field_hides_text()) add_text(para, fmt, st, "\u2011");
            } else if (!std::strcmp(local, "softHyphen")) {
                if (!hidden && !field_hides_text()) add_text(para, fmt, st, "\u00AD");
            } else if (!std::strcmp(local, "sym")) {
                if (hidden || field_hides_text()) continue;
                // The code is hexadecimal: "F0B7" gives 0xF0B7, and text that is no number gives
                // 0.
                std::uint32_t code = static_cast<std::uint32_t>(std::strtoul(attr(c, "w:char"), nullptr, 16));
                std::uint32_t cp = map_symbol(attr(c, "w:font"), code);
                std::string s;
                if (cp) {
                    append_utf8(s, cp);
                } else if (code >= 0x20 && code <= 0x10FFFF) {
                    append_utf8(s, code);
                    warn_once(message(msg::symbol_private_use, attr(c, "w:font")), place());
                }
                add_text(para, fmt, st, s);
            } else if (!std::strcmp(local, "fldChar")) {
                // Field marks are followed in hidden runs too; skipping one would leave the
                // field's begin and end unpaired.
                field_char(c, st, fmt, para);
            } else if (!std::strcmp(local, "instrText")) {
                // An instruction may be split over several runs, so each piece is appended to what
                // came before.
                if (field* f = fields_.in_instruction()) f->instr += c.child_value();
            } else if (!std::strcmp(local, "drawing")) {
                if (!hidden && !field_hides_text()) read_drawing(c, fmt, st, para);
            } else if (!std::strcmp(local, "pict") || !std::strcmp(local, "object")) {
                if (!hidden && !field_hides_text()) read_vml(c, fmt, st, para);
            } else if (!std::strcmp(local, "footnoteReference") || !std::strcmp(local, "endnoteReference")) {
                if (hidden) continue;
                std::string custom;
                if (on_off_value(attr(c, "w:customMarkFollows")) && c.attribute("w:customMarkFollows")) {
                    // The mark is the run's next text, which is then not shown again.
                    if (pugi::xml_node t = c.next_sibling("w:t")) custom = t.child_value();
                    // An empty mark leaves the flag off, so the run's next text is not lost.
                    skip_mark_text = !custom.empty();
                }
                note_reference(c, local[0] == 'f' ? note_kind::footnote : note_kind::endnote, fmt, para, custom);
            } else if (!std::strcmp(local, "commentReference")) {
                if (ctx_.opts.comments) note_reference(c, note_kind::comment, fmt, para, {});
                else if (!ctx_.comments.part.empty()) warn_once(msg::comments_left_out);
            } else if (!std::strcmp(local, "ruby")) {
                if (hidden || field_hides_text()) continue;
                // Base and annotation are read into paragraphs of their own and then flattened to
                // the text of their text items. Formats inside them are dropped; the ruby item as
                // a whole takes the run's format and link.
                paragraph base, text;
                inline_state inner = st;
                read_inlines(c.child("w:rubyBase"), inner, base, depth + 1);
                read_inlines(c.child("w:rt"), inner, text, depth + 1);
                ruby_inline ruby;
                for (const inline_item& b : base.content)
                    if (const text_inline* t = b.as<text_inline>()) ruby.base += t->text;
                for (const inline_item& a : text.content)
                    if (const text_inline* t = a.as<text_inline>()) ruby.annotation += t->text;
                inline_item it{std::move(ruby)};
                it.format = fmt;
                it.link = current_link(st);
                para.content.push_back(std::move(it));
            }
            continue;
        }
        if (is(c, "mc:AlternateContent") && depth < limits::max_alternate_content_nesting) {
            read_run_content(c.first_child(), rp, fmt, st, para, depth + 1);
        } else if (is(c, "m:oMath") || is(c, "m:oMathPara")) {
            if (hidden || field_hides_text()) continue;
            math_inline m;
            m.display = is(c, "m:oMathPara");
            m.equations = read_omml(c, m.display, msgs_);
            para.content.push_back(inline_item{std::move(m)});
        }
    }
}
}  // namespace docx
