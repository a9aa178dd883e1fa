#include "read/reader.h"

#include "read/alt_chunk.h"
#include "read/body_slices.h"
#include "write/escape.h"
#include "input_limits.h"
#include "limit_error.h"
#include "read/omml.h"
#include "write/mathml.h"
#include "text/symbol_fonts.h"

#include <algorithm>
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

// Splits a field instruction into words; quoted arguments stay whole.
std::vector<std::string> instruction_words(const std::string& instr) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < instr.size()) {
        while (i < instr.size() && (instr[i] == ' ' || instr[i] == '\t' || instr[i] == '\n')) ++i;
        if (i >= instr.size()) break;
        std::string w;
        if (instr[i] == '"') {
            ++i;
            while (i < instr.size() && instr[i] != '"') w += instr[i++];
            ++i;
        } else {
            while (i < instr.size() && instr[i] != ' ' && instr[i] != '\t' && instr[i] != '\n') w += instr[i++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

void reader::warn_once(const std::string& what, const std::string& where) {
    if (warned_.insert(what).second) msgs_.add(what, where);
}

std::unique_ptr<xml_part> reader::load_part(const std::string& part, const char* what) {
    if (part.empty()) return nullptr;
    std::string text;
    package_error e = pkg_.read(part, text);
    if (e.kind != error_kind::none) {
        msgs_.add(std::string(what) + " left out: " + e.message);
        return nullptr;
    }
    auto x = std::make_unique<xml_part>();
    parse_xml(std::move(text), *x);
    if (!x->ok) {
        msgs_.add(std::string(what) + " left out: not well-formed XML (" + x->error + ")");
        return nullptr;
    }
    return x;
}

namespace {

package_error main_part_error(const xml_part& main) {
    if (main.too_deep)
        return {error_kind::too_large, "the main document's elements are nested too deeply for the converter"};
    return {error_kind::damaged, "the main document is not well-formed XML (" + main.error + ")"};
}

pugi::xml_node body_of(const xml_part& main) { return main.doc.child("w:document").child("w:body"); }

}  // namespace

// Note number formats from the body's (first) sectPr, over the settings'.
void reader::section_formats(const pugi::xml_node& sect) {
    if (section_seen_) return;
    section_seen_ = true;
    if (const char* f = child_val(sect.child("w:footnotePr"), "w:numFmt")) footnote_format_ = f;
    if (const char* f = child_val(sect.child("w:endnotePr"), "w:numFmt")) endnote_format_ = f;
}

// Notes get their marks once the whole body is read: the sectPr that says
// how to number them usually comes last.
void reader::number_notes() {
    for (const auto& [index, number] : auto_marks_) {
        note& n = doc_->notes[static_cast<std::size_t>(index)];
        n.mark = format_number(number, n.kind == note_kind::footnote ? footnote_format_ : endnote_format_);
    }
    auto_marks_.clear();
}

package_error reader::slicing_failed() {
    slicing_failed_ = true;
    return {error_kind::damaged, "the main document could not be read in slices"};
}

// One slice of the body: its top-level children as read_blocks would read
// them, except that a table cut between slices is carried over in
// open_table_. False when the slice is not what the scan promised.
bool reader::read_slice(std::string text, bool continues_table, bool ends_in_table, std::vector<block>& out) {
    xml_part slice;
    parse_xml(std::move(text), slice);
    pugi::xml_node body = slice.ok ? body_of(slice) : pugi::xml_node();
    if (!body) return false;
    pugi::xml_node first, last;
    for (pugi::xml_node n = body.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        if (!first) first = n;
        last = n;
    }
    if (continues_table && !open_table_) return false;
    ++depth_;
    for (pugi::xml_node n = body.first_child(); n; n = n.next_sibling()) {
        bool goes_on = continues_table && n == first;
        bool stays_open = ends_in_table && n == last;
        if (!goes_on && !stays_open) {
            if (is(n, "w:sectPr")) section_formats(n);
            read_block(n, out);
            continue;
        }
        if (!is(n, "w:tbl")) {
            --depth_;
            return false;
        }
        if (!goes_on) open_table_ = std::make_unique<table_reading>(begin_table(n));
        read_table_rows(n, *open_table_);
        if (!stays_open) {
            end_table(*open_table_, out);
            open_table_.reset();
        }
    }
    --depth_;
    return true;
}

package_error reader::read(document& out) {
    doc_ = &out;
    part_ = pkg_.main_part();
    if (!pkg_.has(part_)) return {error_kind::damaged, "the main document can't be read: part " + part_ + " is missing"};
    load_styles_and_numbering();
    load_settings();
    load_notes();
    for (const relationship& r : pkg_.relationships(part_)) {
        if (r.type == "header" || r.type == "footer") {
            msgs_.add("headers and footers left out");
            break;
        }
    }

    // A large body is read a slice at a time while it is inflated (see
    // read/body_slices.h); a small one, or one the slicer can't follow, whole.
    body_slicer slicer(slice_bytes_);
    bool sliced = pkg_.declared_size(part_) > slice_bytes_, slice_failed = false;
    std::string whole;
    auto read_ready = [&] {
        body_slicer::slice s;
        while (slicer.take(s)) {
            if (!read_slice(std::move(s.xml), s.continues_table, s.ends_in_table, out.body)) return false;
        }
        return true;
    };
    auto fall_back_or_fail = [&] {
        if (slicer.started()) return false;
        sliced = false;
        whole = slicer.give_back();
        return true;
    };
    package_error e = pkg_.read(part_, [&](std::string_view piece) {
        if (!sliced) {
            whole.append(piece.data(), piece.size());
            return true;
        }
        if ((slicer.feed(piece) || fall_back_or_fail()) && (!sliced || read_ready())) return true;
        slice_failed = true;
        return false;
    }, sliced ? nullptr : &whole);
    if (e.kind != error_kind::none) {
        e.message = "the main document can't be read: " + e.message;
        return e;
    }
    if (slice_failed) return slicing_failed();
    if (sliced) {
        if (!slicer.finish() && !fall_back_or_fail()) return slicing_failed();
        if (sliced && !slicer.started()) fall_back_or_fail();  // the body never filled a slice
        if (sliced && !read_ready()) return slicing_failed();
        if (sliced && open_table_) return slicing_failed();
    }
    if (!sliced) {
        xml_part main;
        parse_xml(std::move(whole), main);
        if (!main.ok) return main_part_error(main);
        pugi::xml_node body = body_of(main);
        if (!body) return {error_kind::damaged, "the main document has no body"};
        if (pugi::xml_node sect = body.child("w:sectPr")) section_formats(sect);
        read_blocks(body, out.body);
    }
    number_notes();

    std::string core = pkg_.target_of_type("", "core-properties");
    if (!core.empty() && pkg_.has(core)) {
        std::string ctext;
        if (pkg_.read(core, ctext).kind == error_kind::none) {
            xml_part x;
            parse_xml(std::move(ctext), x);
            if (x.ok) out.title = clean_utf8(x.doc.document_element().child("dc:title").child_value());
        }
    }
    return {};
}

void reader::load_styles_and_numbering() {
    styles_xml_ = load_part(pkg_.target_of_type(part_, "styles"), "styles");
    if (styles_xml_) styles_.load(styles_xml_->doc.child("w:styles"), msgs_);
    numbering_.set_style_num_lookup([this](const std::string& id) { return styles_.para_chain(id).num_id; });
    numbering_xml_ = load_part(pkg_.target_of_type(part_, "numbering"), "list numbering");
    if (numbering_xml_) numbering_.load(numbering_xml_->doc.child("w:numbering"), msgs_);
}

void reader::load_settings() {
    auto settings = load_part(pkg_.target_of_type(part_, "settings"), "settings");
    if (!settings) return;
    pugi::xml_node root = settings->doc.child("w:settings");
    if (const char* f = child_val(root.child("w:footnotePr"), "w:numFmt")) footnote_format_ = f;
    if (const char* f = child_val(root.child("w:endnotePr"), "w:numFmt")) endnote_format_ = f;
}

void reader::load_notes() {
    auto index = [](const pugi::xml_node& root, const char* name, std::map<std::string, pugi::xml_node>& into) {
        for (pugi::xml_node n : root.children(name)) {
            std::string type = attr(n, "w:type");
            if (type == "separator" || type == "continuationSeparator" || type == "continuationNotice") continue;
            into.emplace(attr(n, "w:id"), n);
        }
    };
    footnotes_part_ = pkg_.target_of_type(part_, "footnotes");
    footnotes_xml_ = load_part(footnotes_part_, "footnotes");
    if (footnotes_xml_) index(footnotes_xml_->doc.child("w:footnotes"), "w:footnote", footnote_nodes_);
    endnotes_part_ = pkg_.target_of_type(part_, "endnotes");
    endnotes_xml_ = load_part(endnotes_part_, "endnotes");
    if (endnotes_xml_) index(endnotes_xml_->doc.child("w:endnotes"), "w:endnote", endnote_nodes_);
    comments_part_ = pkg_.target_of_type(part_, "comments");
    if (opts_.comments) {
        comments_xml_ = load_part(comments_part_, "comments");
        if (comments_xml_) index(comments_xml_->doc.child("w:comments"), "w:comment", comment_nodes_);
    }
}

// ---------------------------------------------------------------- blocks

void reader::read_blocks(const pugi::xml_node& parent, std::vector<block>& out) {
    if (depth_ >= limits::max_block_nesting) {
        if (!warned_depth_) msgs_.add("content nested too deeply left out", place());
        warned_depth_ = true;
        return;
    }
    ++depth_;
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) read_block(n, out);
    --depth_;
}

void reader::read_block(const pugi::xml_node& n, std::vector<block>& out) {
    const char* name = n.name();
    if (name[0] == 'w' && name[1] == ':') {
        const char* local = name + 2;
        if (!std::strcmp(local, "p")) return read_paragraph(n, out);
        if (is_properties(local)) return;
        if (!std::strcmp(local, "tbl")) return read_table(n, out);
        if (!std::strcmp(local, "sdt")) return read_blocks(n.child("w:sdtContent"), out);
        if (!std::strcmp(local, "customXml") || !std::strcmp(local, "ins") || !std::strcmp(local, "moveTo") ||
            !std::strcmp(local, "smartTag"))
            return read_blocks(n, out);
        if (!std::strcmp(local, "del") || !std::strcmp(local, "moveFrom")) {
            if (opts_.changes != track_changes::accept) read_blocks(n, out);
            return;
        }
        if (!std::strcmp(local, "bookmarkStart")) {
            pending_anchors_.push_back(attr(n, "w:name"));
            return;
        }
        if (!std::strcmp(local, "altChunk")) return read_alt_chunk(n, out);
        return;
    }
    if (is(n, "mc:AlternateContent")) return read_blocks(n.first_child(), out);
    if (is(n, "m:oMathPara") || is(n, "m:oMath")) {
        block b;
        b.kind = block::math_block;
        inline_item item;
        item.kind = inline_kind::math;
        write_mathml(item.text, read_omml(n, true, msgs_));
        b.para.content.push_back(std::move(item));
        out.push_back(std::move(b));
    }
}

void reader::read_paragraph(const pugi::xml_node& p, std::vector<block>& out) {
    ++paragraph_number_;
    pugi::xml_node ppr = p.child("w:pPr");
    std::string style = attr(ppr.child("w:pStyle"), "w:val");
    if (style.empty() || !styles_.has(style)) style = styles_.default_paragraph_style();

    para_props direct = read_para_props(ppr);
    const para_props& from_style = styles_.para_chain(style);
    para_props pp = styles_.defaults_para();
    pp.merge(from_style);
    pp.merge(direct);

    block b;
    paragraph& para = b.para;
    para.align = pp.align >= 0 ? static_cast<align_kind>(pp.align) : align_kind::none;
    para.rtl = pp.rtl == 1;
    int size = styles_.run_chain(style).size;
    para.first_line_indent_em10 = pp.first_line_em10(size > 0 ? size : styles_.font_size_half_points());
    int heading = styles_.heading_level(style);
    para.heading = std::min(heading, 6);

    int num_id = direct.num_id >= 0 ? direct.num_id : from_style.num_id;
    if (num_id > 0) {
        int ilvl = direct.ilvl >= 0 ? direct.ilvl : -1;
        if (ilvl < 0 && direct.num_id < 0) ilvl = from_style.ilvl >= 0 ? from_style.ilvl : numbering_.level_for_style(num_id, style);
        if (ilvl < 0) ilvl = 0;
        list_info info = numbering_.next(num_id, ilvl);
        if (info.list >= 0) {
            if (para.heading) {
                para.number_label = info.label;
            } else {
                if (info.css_type.empty()) para.number_label = info.label;
                para.list = std::move(info);
            }
        }
    }

    for (std::string& name : pending_anchors_) {
        inline_item a;
        a.kind = inline_kind::anchor;
        a.text = std::move(name);
        para.content.push_back(std::move(a));
    }
    pending_anchors_.clear();

    std::vector<block> boxes;
    std::vector<block>* saved = pending_;
    pending_ = &boxes;
    inline_state st;
    st.para_style = style;
    st.heading = para.heading > 0;
    read_inlines(p, st, para, 0);
    pending_ = saved;
    // A field's instruction never runs past its paragraph; one that does was
    // left unfinished, and must not hide the rest of the document.
    if (fields_.close_unfinished()) warn_once("unfinished field ignored", place());

    bool visible = false;
    bool only_display_math = false;
    bool other_content = false;
    for (const inline_item& it : para.content) {
        if (it.kind == inline_kind::anchor) continue;
        bool blank = (it.kind == inline_kind::text || it.kind == inline_kind::deleted || it.kind == inline_kind::ruby ||
                      it.kind == inline_kind::line_break) &&
                     is_space_only(it.text);
        if (blank) continue;
        visible = true;
        if (it.kind == inline_kind::math && it.index == 1)
            only_display_math = true;
        else
            other_content = true;
    }
    only_display_math = only_display_math && !other_content;
    if (visible && only_display_math && para.heading == 0 && para.list.list < 0) b.kind = block::math_block;
    if (visible || opts_.keep_empty_paragraphs || para.list.list >= 0) {
        if (!visible && !opts_.keep_empty_paragraphs) {
            // An empty list item still counts in Word's numbering but shows
            // nothing worth keeping.
            for (inline_item& it : para.content)
                if (it.kind == inline_kind::anchor) pending_anchors_.push_back(std::move(it.text));
        } else {
            out.push_back(std::move(b));
        }
    } else {
        for (inline_item& it : para.content)
            if (it.kind == inline_kind::anchor) pending_anchors_.push_back(std::move(it.text));
    }
    for (block& box : boxes) out.push_back(std::move(box));
}

// Imported HTML or text: only its words are kept, never its markup.
void reader::read_alt_chunk(const pugi::xml_node& n, std::vector<block>& out) {
    const relationship* rel = pkg_.find_relationship(part_, attr(n, "r:id"));
    if (!rel || rel->external) {
        warn_once("embedded chunk (altChunk) whose part is missing left out", place());
        return;
    }
    std::string type = pkg_.content_type(rel->target);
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
        warn_once("embedded RTF, MHT or Word chunk (altChunk) left out", place());
        return;
    }
    auto cached = chunk_texts_.find(rel->target);
    if (cached == chunk_texts_.end()) {
        std::string bytes;
        if (pkg_.read(rel->target, bytes).kind != error_kind::none) {
            warn_once("embedded chunk (altChunk) that can't be read left out", place());
            return;
        }
        cached = chunk_texts_.emplace(rel->target, html ? html_text_blocks(bytes) : plain_text_blocks(bytes)).first;
    }
    for (const std::string& t : cached->second) {
        chunk_bytes_copied_ += t.size();
        if (chunk_bytes_copied_ > limits::html_budget(pkg_.unpacked_bytes()))
            throw limit_error("too large or too complex: an embedded chunk is used too often");
        block b;
        inline_item it;
        it.text = t;
        b.para.content.push_back(std::move(it));
        out.push_back(std::move(b));
    }
    msgs_.add("embedded HTML chunk (altChunk) kept as plain text, without its formatting", place());
}

// ---------------------------------------------------------------- inlines

int reader::add_link(const std::string& href) {
    doc_->links.push_back({href, {}});
    return static_cast<int>(doc_->links.size()) - 1;
}

void reader::add_text(paragraph& para, const run_format& fmt, const inline_state& st, std::string_view text) {
    if (text.empty()) return;
    inline_kind kind = st.deleted && opts_.changes == track_changes::show ? inline_kind::deleted : inline_kind::text;
    bool inserted = st.inserted && opts_.changes == track_changes::show;
    int link = current_link(st);
    std::string* target;
    if (!para.content.empty() && para.content.back().kind == kind && para.content.back().link == link &&
        para.content.back().inserted == inserted && para.content.back().format == fmt) {
        target = &para.content.back().text;
    } else {
        inline_item it;
        it.kind = kind;
        it.format = fmt;
        it.link = link;
        it.inserted = inserted;
        para.content.push_back(std::move(it));
        target = &para.content.back().text;
    }
    std::size_t start = target->size();
    target->append(text.data(), text.size());
    // One block per line in the output: line ends inside text become spaces.
    // They are rare, so look for them with memchr before touching bytes.
    if (std::memchr(text.data(), '\n', text.size()) || std::memchr(text.data(), '\r', text.size()))
        for (std::size_t i = start; i < target->size(); ++i)
            if ((*target)[i] == '\n' || (*target)[i] == '\r') (*target)[i] = ' ';
}

void reader::read_inlines(const pugi::xml_node& parent, inline_state st, paragraph& para, int depth) {
    if (depth > limits::max_block_nesting) {
        warn_once("content nested too deeply left out", place());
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
                    if (const relationship* rel = pkg_.find_relationship(part_, rid)) href = rel->target;
                    const char* anchor = attr(n, "w:anchor");
                    if (*anchor) href += std::string("#") + anchor;
                } else if (const char* anchor = attr(n, "w:anchor"); *anchor) {
                    href = std::string("#") + anchor;
                }
                if (!href.empty()) inner.link = add_link(href);
                read_inlines(n, inner, para, depth + 1);
            } else if (!std::strcmp(local, "fldSimple")) {
                field f;
                f.instr = attr(n, "w:instr");
                f.in_result = true;
                field_instruction(f, st);
                if (f.checkbox) {
                    run_format fmt;
                    add_text(para, fmt, st, f.checked ? "\u2612" : "\u2610");
                    continue;
                }
                if (f.hide_result) continue;
                inline_state inner = st;
                if (f.link >= 0) inner.link = f.link;
                read_inlines(n, inner, para, depth + 1);
            } else if (!std::strcmp(local, "smartTag") || !std::strcmp(local, "customXml") ||
                       !std::strcmp(local, "sdtContent") || !std::strcmp(local, "dir") || !std::strcmp(local, "bdo")) {
                read_inlines(n, st, para, depth + 1);
            } else if (!std::strcmp(local, "sdt")) {
                read_inlines(n.child("w:sdtContent"), st, para, depth + 1);
            } else if (!std::strcmp(local, "ins") || !std::strcmp(local, "moveTo")) {
                if (opts_.changes == track_changes::reject) continue;
                inline_state inner = st;
                inner.inserted = true;
                read_inlines(n, inner, para, depth + 1);
            } else if (!std::strcmp(local, "del") || !std::strcmp(local, "moveFrom")) {
                if (opts_.changes == track_changes::accept) {
                    warn_once("deleted text of tracked changes left out", place());
                    continue;
                }
                inline_state inner = st;
                inner.deleted = true;
                read_inlines(n, inner, para, depth + 1);
            } else if (!std::strcmp(local, "bookmarkStart")) {
                std::string bm = attr(n, "w:name");
                if (!bm.empty() && bm != "_GoBack") {
                    inline_item a;
                    a.kind = inline_kind::anchor;
                    a.text = std::move(bm);
                    para.content.push_back(std::move(a));
                }
            }
            continue;
        }
        if (name[0] == 'm' && name[1] == ':') {
            bool display = is(n, "m:oMathPara");
            if (display || is(n, "m:oMath")) {
                if (field_hides_text()) continue;
                inline_item it;
                it.kind = inline_kind::math;
                it.index = display ? 1 : 0;
                it.link = current_link(st);
                write_mathml(it.text, read_omml(n, display, msgs_));
                para.content.push_back(std::move(it));
            }
            continue;
        }
        if (is(n, "mc:AlternateContent")) read_inlines(n.first_child(), st, para, depth + 1);
    }
}

const run_props& reader::base_run_props(const inline_state& st, const char* run_style) {
    run_base& b = run_base_;
    if (b.valid && b.heading == st.heading && b.para_style == st.para_style && b.run_style == run_style) return b.props;
    run_props rp = styles_.defaults_run();
    // A heading's own look (bold, colour) is what h1-h6 already say; only
    // hiding is taken from a heading style.
    const run_props& from_para = styles_.run_chain(st.para_style);
    if (st.heading) {
        if (from_para.vanish >= 0) rp.vanish = from_para.vanish;
    } else {
        rp.merge(from_para);
    }
    if (*run_style) rp.merge(styles_.run_chain(run_style));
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
    run_props rp = base_run_props(st, rs ? rs : "");
    if (rpr) rp.merge(read_run_props(rpr));
    run_format fmt;
    rp.apply_to(fmt);
    read_run_content(r, rp, fmt, st, para, 0);
}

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
                    if (*c.child_value()) warn_once("hidden text left out", place());
                    continue;
                }
                if (field_hides_text()) continue;
                if (skip_mark_text) {
                    skip_mark_text = false;
                    continue;
                }
                if (!rp.symbol_font.empty())
                    add_text(para, fmt, st, map_symbol_text(rp.symbol_font, c.child_value()));
                else
                    add_text(para, fmt, st, c.child_value());
            } else if (!std::strcmp(local, "delText")) {
                if (hidden || field_hides_text() || !st.deleted) continue;
                add_text(para, fmt, st, c.child_value());
            } else if (!std::strcmp(local, "tab") || !std::strcmp(local, "ptab")) {
                if (hidden || field_hides_text()) continue;
                add_text(para, fmt, st, "\t");
            } else if (!std::strcmp(local, "br") || !std::strcmp(local, "cr")) {
                if (hidden || field_hides_text()) continue;
                std::string_view type = attr(c, "w:type");
                if (type == "page" || type == "column") continue;
                inline_item it;
                it.kind = inline_kind::line_break;
                para.content.push_back(std::move(it));
            } else if (!std::strcmp(local, "noBreakHyphen")) {
                if (!hidden && !field_hides_text()) add_text(para, fmt, st, "\u2011");
            } else if (!std::strcmp(local, "softHyphen")) {
                if (!hidden && !field_hides_text()) add_text(para, fmt, st, "\u00AD");
            } else if (!std::strcmp(local, "sym")) {
                if (hidden || field_hides_text()) continue;
                std::uint32_t code = static_cast<std::uint32_t>(std::strtoul(attr(c, "w:char"), nullptr, 16));
                std::uint32_t cp = map_symbol(attr(c, "w:font"), code);
                std::string s;
                if (cp) {
                    append_utf8(s, cp);
                } else if (code >= 0x20 && code <= 0x10FFFF) {
                    append_utf8(s, code);
                    warn_once(std::string("symbol from font ") + attr(c, "w:font") + " kept as a private-use character",
                              place());
                }
                add_text(para, fmt, st, s);
            } else if (!std::strcmp(local, "fldChar")) {
                field_char(c, st, fmt, para);
            } else if (!std::strcmp(local, "instrText")) {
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
                    skip_mark_text = !custom.empty();
                }
                note_reference(c, local[0] == 'f' ? note_kind::footnote : note_kind::endnote, fmt, st, para, custom);
            } else if (!std::strcmp(local, "commentReference")) {
                if (opts_.comments) note_reference(c, note_kind::comment, fmt, st, para, {});
                else if (!comments_part_.empty()) warn_once("comments left out");
            } else if (!std::strcmp(local, "ruby")) {
                if (hidden || field_hides_text()) continue;
                paragraph base, text;
                inline_state inner = st;
                read_inlines(c.child("w:rubyBase"), inner, base, depth + 1);
                read_inlines(c.child("w:rt"), inner, text, depth + 1);
                inline_item it;
                it.kind = inline_kind::ruby;
                it.format = fmt;
                it.link = current_link(st);
                for (const inline_item& b : base.content)
                    if (b.kind == inline_kind::text) it.text += b.text;
                for (const inline_item& t : text.content)
                    if (t.kind == inline_kind::text) it.annotation += t.text;
                para.content.push_back(std::move(it));
            }
            continue;
        }
        if (is(c, "mc:AlternateContent") && depth < 8) {
            read_run_content(c.first_child(), rp, fmt, st, para, depth + 1);
        } else if (is(c, "m:oMath") || is(c, "m:oMathPara")) {
            if (hidden || field_hides_text()) continue;
            inline_item it;
            it.kind = inline_kind::math;
            it.index = is(c, "m:oMathPara") ? 1 : 0;
            write_mathml(it.text, read_omml(c, it.index == 1, msgs_));
            para.content.push_back(std::move(it));
        }
    }
}

// ---------------------------------------------------------------- fields

void reader::field_char(const pugi::xml_node& fc, const inline_state& st, const run_format& fmt, paragraph& para) {
    std::string_view type = attr(fc, "w:fldCharType");
    if (type == "begin") {
        field f;
        if (pugi::xml_node cb = fc.child("w:ffData").child("w:checkBox")) {
            f.checkbox = true;
            pugi::xml_node v = cb.child("w:checked");
            if (!v) v = cb.child("w:default");
            f.checked = v && on_off_value(attr(v, "w:val"));
        }
        fields_.push(std::move(f));
    } else if (type == "separate") {
        field* f = fields_.in_instruction();
        if (!f) return;
        field_instruction(*f, st);
        fields_.enter_result();
    } else if (type == "end") {
        if (fields_.empty()) return;
        field f = fields_.pop();
        if (!f.in_result) {
            field_instruction(f, st);
            if (f.checkbox && !field_hides_text()) add_text(para, fmt, st, f.checked ? "\u2612" : "\u2610");
        }
    }
}

void reader::field_instruction(field& f, const inline_state& st) {
    std::vector<std::string> words = instruction_words(f.instr);
    if (words.empty()) return;
    std::string kind = upper(words[0]);
    if (kind == "HYPERLINK") {
        std::string target, anchor;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "\\l" && i + 1 < words.size()) {
                anchor = words[++i];
            } else if (words[i] == "\\o" || words[i] == "\\t") {
                ++i;  // tooltip, target frame
            } else if (!words[i].empty() && words[i][0] != '\\' && target.empty()) {
                target = words[i];
            }
        }
        std::string href = target;
        if (!anchor.empty()) href += "#" + anchor;
        if (!href.empty()) f.link = add_link(href);
    } else if (kind == "REF" || kind == "PAGEREF" || kind == "NOTEREF") {
        bool hyperlinked = false;
        for (const std::string& w : words) hyperlinked = hyperlinked || w == "\\h" || w == "\\H";
        bool in_link = current_link(st) >= 0;
        if (kind == "PAGEREF" && in_link) {
            // A table of contents: the entry is already a link, and page
            // numbers mean nothing on a web page.
            f.hide_result = true;
            return;
        }
        if (hyperlinked && words.size() > 1 && !in_link) f.link = add_link("#" + words[1]);
    } else if (kind == "FORMCHECKBOX") {
        f.checkbox = true;
    }
}

// ---------------------------------------------------------------- notes

void reader::note_reference(const pugi::xml_node& ref, note_kind kind, const run_format& fmt, const inline_state& st,
                            paragraph& para, const std::string& custom_mark) {
    std::string id = attr(ref, "w:id");
    const auto& nodes = kind == note_kind::footnote ? footnote_nodes_
                        : kind == note_kind::endnote ? endnote_nodes_
                                                     : comment_nodes_;
    auto found = nodes.find(id);
    if (found == nodes.end()) {
        warn_once("reference to a missing note left out", place());
        return;
    }
    std::string key = std::string(1, "fec"[static_cast<int>(kind)]) + id;
    int index;
    auto seen = notes_seen_.find(key);
    if (seen != notes_seen_.end()) {
        index = seen->second;
    } else {
        note n;
        n.kind = kind;
        if (kind == note_kind::footnote) {
            ++footnote_count_;
            n.mark = custom_mark;
            if (custom_mark.empty()) auto_marks_.emplace_back(static_cast<int>(doc_->notes.size()), footnote_count_);
            n.id = "fn" + std::to_string(footnote_count_);
        } else if (kind == note_kind::endnote) {
            ++endnote_count_;
            n.mark = custom_mark;
            if (custom_mark.empty()) auto_marks_.emplace_back(static_cast<int>(doc_->notes.size()), endnote_count_);
            n.id = "en" + std::to_string(endnote_count_);
        } else {
            ++comment_count_;
            n.mark = "[" + std::to_string(comment_count_) + "]";
            n.id = "cm" + std::to_string(comment_count_);
        }
        doc_->notes.push_back(std::move(n));
        index = static_cast<int>(doc_->notes.size()) - 1;
        notes_seen_.emplace(key, index);

        // Read the note's own content with its part's relationships and a
        // fresh field state.
        std::string saved_part = part_;
        field_stack saved_fields;
        std::swap(saved_fields, fields_);
        std::vector<std::string> saved_anchors;
        saved_anchors.swap(pending_anchors_);
        part_ = kind == note_kind::footnote ? footnotes_part_ : kind == note_kind::endnote ? endnotes_part_ : comments_part_;
        std::vector<block> blocks;
        read_blocks(found->second, blocks);
        part_ = saved_part;
        std::swap(fields_, saved_fields);
        pending_anchors_.swap(saved_anchors);
        doc_->notes[static_cast<std::size_t>(index)].blocks = std::move(blocks);
    }
    inline_item it;
    it.kind = inline_kind::note_ref;
    it.format = fmt;
    it.index = index;  // the writer shows the note's mark, known at the end
    (void)st;
    para.content.push_back(std::move(it));
}

}  // namespace docx
