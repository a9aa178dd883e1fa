#include "doc/text_builder.h"

#include "doc/doc_error.h"
#include "doc/field_code.h"
#include "doc/form_fields.h"
#include "doc/floating_pictures.h"
#include "doc/pictures.h"
#include "doc/run_format.h"
#include "doc/table_builder.h"
#include "doc/model_values.h"
#include "input_limits.h"
#include "read/field_stack.h"
#include "text/utf8.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace docx::doc {

namespace {

constexpr char16_t cell_mark = 0x07, paragraph_mark = 0x0D, page_break = 0x0C;
constexpr char16_t field_begin = 0x13, field_separator = 0x14, field_end = 0x15;
constexpr std::size_t max_field_nesting = 64;
constexpr std::size_t max_field_code = 4096;

bool ends_paragraph(char16_t c) { return c == paragraph_mark || c == cell_mark || c == page_break; }

struct open_field {
    std::string code;
    int type = -1;  // Word's number for the field's kind; -1: not known
    bool in_result = false;
    int link = -1;
    std::uint32_t form_data = 0xFFFFFFFFu;  // where a form field's data lies in the Data stream
};

constexpr int type_form_check_box = 71;

class builder {
public:
    builder(doc_context& ctx, const note_lookup& note_at) : ctx_(ctx), note_at_(note_at) {}

    std::vector<block> run(std::uint32_t cp_start, std::uint32_t cp_end) {
        text_ = read_text(ctx_.pieces, ctx_.word_document, cp_start, cp_end);
        main_ = cp_start == 0 && note_at_;
        std::size_t from = 0;
        for (std::size_t i = 0; i < text_.chars.size(); ++i) {
            if (!ends_paragraph(text_.chars[i])) continue;
            one_paragraph(from, i);
            from = i + 1;
        }
        // Text after the last mark (a stretch cut short) still shows.
        if (from < text_.chars.size()) one_paragraph(from, text_.chars.size());
        flush_joined();
        tables_.close_all();
        // The main text's last section ends with it, also where the table says otherwise.
        if (main_ && next_section_ < ctx_.sections.size()) end_section(ctx_.sections.back());
        report();
        return std::move(body_);
    }

private:
    doc_context& ctx_;
    const note_lookup& note_at_;
    text_span text_;
    std::vector<block> body_;
    table_builder tables_{body_};
    std::vector<open_field> fields_;
    std::vector<block> boxes_;  // text boxes anchored in the paragraph being read
    static inline thread_local int box_depth_ = 0;
    char_props last_props_;  // the character's being placed
    // Counts the formats worked out; the text item add_text extends last:
    // the format it was made under, the content's size with it, its link.
    std::uint64_t format_serial_ = 0;
    struct {
        std::uint64_t serial = ~std::uint64_t{0};
        std::size_t size = 0;
        int link = -1;
        bool deleted = false;
    } open_text_;
    // The first bookmark at or after bookmarks_from_, the last position asked about.
    std::map<std::uint32_t, std::vector<std::string>>::const_iterator next_bookmark_;
    std::uint32_t bookmarks_from_ = 0;
    bool bookmark_found_ = false;
    int pictures_ = 0, drawings_ = 0, comment_marks_ = 0, hidden_ = 0, deleted_ = 0;
    // A paragraph whose mark a taken change removed, with its properties:
    // its text goes on in the next paragraph, in that one's look.
    std::optional<std::pair<paragraph, para_props>> joined_;

    bool main_ = false;  // the main text, which sections divide
    std::size_t next_section_ = 0;
    std::size_t section_start_ = 0;  // the first block of body_ in the section being read

    void end_section(const section_bound& s) {
        flush_joined();
        tables_.close_all();
        const bool last = &s == &ctx_.sections.back();
        next_section_ = last ? ctx_.sections.size() : next_section_ + 1;
        body_.push_back(
            block{last ? ctx_.arrangement.last_section(s.columns, s.page, body_, section_start_) : s.columns});
        section_start_ = body_.size();
    }

    void flush_joined() {
        if (!joined_) return;
        tables_.paragraph(std::move(joined_->first), joined_->second, false, true, std::move(boxes_));
        boxes_.clear();
        joined_.reset();
    }

    // The properties a piece adds through a property list of the piece table.
    std::string_view piece_grpprl(std::size_t i) const {
        const std::uint16_t prm = text_.prms[i];
        if (!(prm & 1)) return {};
        const std::size_t index = prm >> 1;
        return index < ctx_.pieces.grpprls.size() ? ctx_.pieces.grpprls[index] : std::string_view{};
    }

    para_props paragraph_props(std::size_t mark) const {
        if (mark >= text_.chars.size()) return ctx_.styles.at(0).para;
        const formatted_range* r = ctx_.paragraphs.at(text_.fcs[mark]);
        const std::uint16_t istd = r ? r->style : 0;
        para_props p = ctx_.styles.at(istd).para;
        if (r) apply_para_sprms(r->grpprl, p);
        apply_para_sprms(piece_grpprl(mark), p);
        if (!p.in_table) p.depth = 0;
        else p.depth = std::clamp(p.depth, 1, limits::max_block_nesting);
        return p;
    }

    char_props char_props_at(std::size_t i, const style& para_style) const {
        char_props c = para_style.chars;
        // A heading's bold is what h1-h6 already show.
        if (para_style.heading) c.bold = false;
        const formatted_range* r = ctx_.chars.at(text_.fcs[i]);
        const std::string_view direct = r ? r->grpprl : std::string_view{};
        // A character style between the paragraph's and the direct ones.
        char_props probe = c;
        apply_char_sprms(direct, probe, c);
        if (probe.char_style != 0) {
            const style& cs = ctx_.styles.at(probe.char_style);
            if (cs.kind == 2) apply_char_sprms(cs.char_grpprl, c, c);
        }
        const char_props base = c;
        apply_char_sprms(direct, c, base);
        apply_char_sprms(piece_grpprl(i), c, base);
        return c;
    }

    run_format format_of(const char_props& c) const { return doc::format_of(c, ctx_.fonts, ctx_.doc.body_family); }

    // The names of the bookmarks that start at `at`, or nullptr. Positions
    // mostly go forward: the map is searched again only once the bookmark
    // found last is passed, not at every character.
    const std::vector<std::string>* bookmarks_at(std::uint32_t at) {
        if (!bookmark_found_ || at < bookmarks_from_ || (next_bookmark_ != ctx_.bookmarks.end() && next_bookmark_->first < at))
            next_bookmark_ = ctx_.bookmarks.lower_bound(at);
        bookmark_found_ = true;
        bookmarks_from_ = at;
        return next_bookmark_ != ctx_.bookmarks.end() && next_bookmark_->first == at ? &next_bookmark_->second : nullptr;
    }

    bool hidden_by_field() const {
        for (const open_field& f : fields_)
            if (!f.in_result) return true;
        return false;
    }
    int current_link() const {
        for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
            if (it->link >= 0) return it->link;
        return -1;
    }

    // A check box form field ending here shows its box, as Word draws it
    // (ticked or not); returns whether it did.
    bool check_box(paragraph& para, const run_format& fmt) {
        if (fields_.empty()) return false;
        const open_field& f = fields_.back();
        if (f.in_result) return false;
        for (std::size_t k = 0; k + 1 < fields_.size(); ++k)
            if (!fields_[k].in_result) return false;
        const std::vector<std::string> words = field_instruction_words(f.code);
        if (f.type != type_form_check_box && (words.empty() || words[0] != "FORMCHECKBOX")) return false;
        bool checked = false;
        try {
            if (f.form_data != 0xFFFFFFFFu) checked = check_box_checked(ctx_.data, f.form_data);
        } catch (const doc_error&) {
            // Data that can't be read: the box shows empty.
        }
        add_text(para, fmt, false, false, checked ? U'\u2612' : U'\u2610');
        return true;
    }

    void field_char(char16_t c, std::size_t i) {
        if (c == field_begin) {
            if (fields_.size() < max_field_nesting) {
                fields_.push_back({});
                auto type = ctx_.field_types.find(text_.cps[i]);
                if (type != ctx_.field_types.end() && text_.cps[i] < ctx_.header.ccp_text) fields_.back().type = type->second;
            }
        } else if (c == field_separator) {
            if (fields_.empty() || fields_.back().in_result) return;
            open_field& f = fields_.back();
            f.in_result = true;
            // The link this field's own result makes, not the one around it.
            f.link = -1;
            const bool in_link = current_link() >= 0;
            std::string target = field_link(f.code, f.type, in_link);
            if (!target.empty()) {
                f.link = static_cast<int>(ctx_.doc.links.size());
                ctx_.doc.links.push_back({target, {}});
            }
        } else if (!fields_.empty()) {
            fields_.pop_back();
        }
    }

    // Appends cp to a text or deleted text item.
    template <class Item> static void append_to(Item& item, char32_t cp) {
        if (cp < 0x80) {
            item.text += static_cast<char>(cp);
            return;
        }
        std::string s;
        append_utf8(s, cp);
        item.text += s;
    }

    void add_text(paragraph& para, const run_format& fmt, bool deleted, bool inserted, char32_t cp) {
        const int link = current_link();
        // The characters of one run extend the item the run began, without
        // comparing formats at each one.
        if (open_text_.serial == format_serial_ && open_text_.size == para.content.size() && open_text_.link == link &&
            open_text_.deleted == deleted) {
            inline_item& last = para.content.back();
            if (auto* t = last.as<text_inline>()) return append_to(*t, cp);
            if (auto* d = last.as<deleted_inline>()) return append_to(*d, cp);
        }
        open_text_ = {format_serial_, para.content.size() + 1, link, deleted};
        if (!para.content.empty()) {
            inline_item& last = para.content.back();
            if (last.format == fmt && last.link == link && last.inserted == inserted) {
                if (auto* t = deleted ? nullptr : last.as<text_inline>()) {
                    open_text_.size = para.content.size();
                    return append_to(*t, cp);
                }
                if (auto* d = deleted ? last.as<deleted_inline>() : nullptr) {
                    open_text_.size = para.content.size();
                    return append_to(*d, cp);
                }
            }
        }
        std::string s;
        append_utf8(s, cp);
        inline_item item = deleted ? inline_item{deleted_inline{std::pmr::string(s, ctx_.doc.arena.get())}}
                                   : inline_item{text_inline{std::pmr::string(s, ctx_.doc.arena.get())}};
        item.format = fmt;
        item.link = link;
        item.inserted = inserted;
        para.content.push_back(std::move(item));
    }

    void special_char(paragraph& para, const run_format& fmt, std::size_t i) {
        switch (text_.chars[i]) {
            case 0x01: {
                const char_props& c = last_props_;
                const int image = c.data || c.picture == 0xFFFFFFFFu ? -1 : read_inline_picture(ctx_, c.picture);
                if (image < 0) {
                    ++pictures_;
                    break;
                }
                inline_item item{image_inline{image}};
                item.format = fmt;
                item.link = current_link();
                para.content.push_back(std::move(item));
                break;
            }
            case 0x08: {
                // Pictures floating on the page are shown at their anchor,
                // a text box's text after its paragraph; other drawings are
                // not read yet.
                const bool pictures = show_floating_pictures(ctx_, text_.cps[i], fmt, current_link(), para, boxes_);
                auto box = ctx_.text_boxes.find(text_.cps[i]);
                if (box == ctx_.text_boxes.end() || box_depth_ > 0) {
                    if (!pictures) ++drawings_;
                    break;
                }
                ++box_depth_;
                for (auto [start, end] : box->second)
                    for (block& b : build_blocks(ctx_, start, end, nullptr)) boxes_.push_back(std::move(b));
                --box_depth_;
                break;
            }
            case 0x02:
            case 0x05: {
                // A note's or a comment's reference; in the notes' own text
                // the mark that starts each shows nothing.
                const int note = note_at_ ? note_at_(text_.cps[i]) : -1;
                if (note < 0) break;
                inline_item item{note_ref_inline{note}};
                item.format = fmt;
                para.content.push_back(std::move(item));
                break;
            }
            default: break;  // marks of annotations, symbols and the like
        }
    }

    // A paragraph's look: heading, alignment, direction, size, indents and
    // the stops its tabs need.
    paragraph look_of(const para_props& pp, const style& ps, std::size_t from, std::size_t mark) {
        paragraph para(ctx_.doc.arena.get());
        para.heading = std::min(ps.heading, 6);
        switch (pp.justify) {
            case 1: para.align = align_kind::center; break;
            case 2: para.align = align_kind::right; break;
            case 3:
            case 4: para.align = align_kind::justify; break;
            default: break;
        }
        para.rtl = pp.rtl;
        para.size = ps.chars.half_points;
        para.left_indent_em10 = em10(pp.left_twips, para.size);
        // Stops matter only to a paragraph that holds a tab.
        if (!pp.tabs.empty() && std::find(text_.chars.begin() + from, text_.chars.begin() + mark, u'\t') != text_.chars.begin() + mark)
            para.tab_stops = tab_stops_of(pp.tabs);
        para.first_line_indent_em10 = em10(pp.first_line_twips, para.size);
        return para;
    }

    // The characters [from, mark) into para; true when any of them shows.
    bool read_chars(paragraph& para, std::size_t from, std::size_t mark, const style& ps) {
        bool visible = false;
        const formatted_range* last_range = nullptr;
        std::uint16_t last_prm = 0;
        char_props cp;
        run_format fmt;
        for (std::size_t i = from; i <= mark && i < text_.chars.size(); ++i) {
            // Bookmarks that start here, also at the paragraph's mark.
            if (!ctx_.bookmarks.empty() && (i == from || text_.cps[i - 1] != text_.cps[i]))
                if (const auto* names = bookmarks_at(text_.cps[i]))
                    for (const std::string& name : *names) para.content.push_back(inline_item{anchor_inline{name}});
            if (i == mark) break;
            const char16_t c = text_.chars[i];
            if (c == field_begin || c == field_separator || c == field_end) {
                if (c == field_end && check_box(para, fmt)) visible = true;
                field_char(c, i);
                continue;
            }
            if (hidden_by_field()) {
                code_char(c, i, ps);
                continue;
            }
            // Runs hold many characters: the one found last is tried first.
            const std::uint32_t fc = text_.fcs[i];
            const formatted_range* r = last_range && fc >= last_range->fc_start && fc < last_range->fc_end ? last_range : ctx_.chars.at(fc);
            if (i == from || r != last_range || text_.prms[i] != last_prm) {
                cp = char_props_at(i, ps);
                last_props_ = cp;
                fmt = format_of(cp);
                ++format_serial_;
                last_range = r;
                last_prm = text_.prms[i];
            }
            if (cp.hidden) {
                ++hidden_;
                continue;
            }
            const bool show_changes = ctx_.opts.changes == track_changes::show;
            if (cp.deleted && ctx_.opts.changes == track_changes::accept) {
                ++deleted_;
                continue;
            }
            if (cp.inserted && ctx_.opts.changes == track_changes::reject) continue;
            const bool deleted = cp.deleted && show_changes;
            const bool inserted = cp.inserted && show_changes;
            if (cp.special && c < 0x20) {
                const std::size_t before = para.content.size();
                special_char(para, fmt, i);
                visible = visible || para.content.size() > before;
                continue;
            }
            // Spaces alone, of any width, show nothing.
            if (c != ' ' && c != 0x09 && c != 0xA0 && c != 0x3000 && c != 0x0B) visible = true;
            i = plain_char(para, fmt, deleted, inserted, i, mark);
        }
        return visible;
    }

    // A character of a field's code: its words, and a form field's data.
    void code_char(char16_t c, std::size_t i, const style& ps) {
        // A form field's mark says where its data lies.
        if (c == 0x01 && !fields_.empty() && !fields_.back().in_result) {
            const char_props mark = char_props_at(i, ps);
            if (mark.data && mark.picture != 0xFFFFFFFFu) fields_.back().form_data = mark.picture;
        }
        if (!fields_.empty() && !fields_.back().in_result && fields_.back().code.size() < max_field_code) {
            // A mark in a code (the field's data, a picture) is not one of its words.
            std::string s;
            append_utf8(s, c < 0x20 ? U' ' : char32_t{c});
            fields_.back().code += s;
        }
    }

    // The character at i (with the low surrogate after it) as text; the
    // index of the last character taken.
    std::size_t plain_char(paragraph& para, const run_format& fmt, bool deleted, bool inserted, std::size_t i,
                           std::size_t mark) {
        const char16_t c = text_.chars[i];
        char32_t out = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < mark && text_.chars[i + 1] >= 0xDC00 && text_.chars[i + 1] <= 0xDFFF) {
            out = 0x10000 + ((c - 0xD800) << 10) + (text_.chars[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out = replacement_character;
        }
        switch (out) {
            case 0x09: break;
            case 0x0B:
                para.content.push_back(inline_item{line_break_inline{}});
                return i;
            case 0x1E: out = 0x2011; break;
            case 0x1F: out = 0x00AD; break;
            default:
                if (out < 0x20) return i;  // page breaks and other marks show nothing
        }
        add_text(para, fmt, deleted, inserted, out);
        return i;
    }

    void one_paragraph(std::size_t from, std::size_t mark) {
        const para_props pp = paragraph_props(mark);
        const style& ps = ctx_.styles.at(pp.style);
        paragraph para = look_of(pp, ps, from, mark);
        // A paragraph mark deleted (or inserted) and the change taken joins
        // the paragraph to the next one, outside tables: its number is not
        // shown, nor counted. A hidden mark leaves an empty item out.
        const char16_t mark_char = mark < text_.chars.size() ? text_.chars[mark] : paragraph_mark;
        const char_props mark_props = mark < text_.chars.size() ? char_props_at(mark, ps) : char_props{};
        const bool joins_next = mark_char == paragraph_mark && pp.depth == 0 &&
                                ((ctx_.opts.changes == track_changes::accept && mark_props.deleted) ||
                                 (ctx_.opts.changes == track_changes::reject && mark_props.inserted));
        const bool mark_gone = mark_props.hidden || joins_next;
        if (pp.list > 0 && from < mark && !joins_next) {
            // A list item's label; a numbered heading keeps its number as text.
            list_info info = ctx_.lists.next(pp.list, std::clamp(pp.list_level, 0, limits::max_list_level));
            if (info.list >= 0) {
                if (para.heading) para.number_label = info.label;
                else para.list = std::move(info);
            }
        }

        bool visible = read_chars(para, from, mark, ps);
        if (joined_) {
            if (pp.depth == 0) {
                para.content.insert(para.content.begin(), std::make_move_iterator(joined_->first.content.begin()),
                                    std::make_move_iterator(joined_->first.content.end()));
                visible = true;
                joined_.reset();
            } else {
                flush_joined();
            }
        }
        if (joins_next && visible) {
            // Its text boxes wait with it, to follow the paragraph it ends in.
            joined_.emplace(std::move(para), pp);
            return;
        }
        // Word shows an empty list item's or heading's number; other empty
        // paragraphs are left out unless asked for (cell and row marks
        // still count).
        para.blank = !visible && (para.list.list >= 0 || !para.number_label.empty()) && !mark_gone;
        const bool keep = visible || para.blank || ctx_.opts.keep_empty_paragraphs;
        tables_.paragraph(std::move(para), pp, mark_char == cell_mark, keep, std::move(boxes_));
        boxes_.clear();
        // A section ends at a paragraph's mark (a section break), never inside a table.
        while (main_ && pp.depth == 0 && mark < text_.chars.size() && next_section_ + 1 < ctx_.sections.size() &&
               text_.cps[mark] + 1 >= ctx_.sections[next_section_].end)
            end_section(ctx_.sections[next_section_]);
    }

    void report() {
        messages& m = ctx_.msgs;
        if (pictures_) m.add(message(msg::doc_pictures_unreadable, pictures_));
        if (drawings_) m.add(message(msg::doc_drawings_left_out, drawings_));
        if (hidden_) m.add_once(msg::hidden_text_left_out);
        if (deleted_) m.add_once(msg::deleted_text_left_out);
    }
};

}  // namespace

std::vector<block> build_blocks(doc_context& ctx, std::uint32_t cp_start, std::uint32_t cp_end, const note_lookup& note_at) {
    return builder(ctx, note_at).run(cp_start, cp_end);
}

}  // namespace docx::doc
