#include "read/reader.h"

#include "read/body_slices.h"
#include "read/body_text.h"
#include "read/watermark.h"
#include "text/escape.h"

namespace docx {
namespace {

std::unique_ptr<xml_part> load_part(package& pkg, const std::string& part, const char* what, messages& msgs) {
    if (part.empty()) return nullptr;
    std::string text;
    package_error e = pkg.read(part, text);
    if (e.kind != error_kind::none) {
        msgs.add(message(msg::part_unreadable, what, e.message));
        return nullptr;
    }
    auto x = std::make_unique<xml_part>();
    parse_xml(std::move(text), *x);
    if (!x->ok) {
        msgs.add(message(x->too_large ? msg::part_too_large : msg::part_not_xml, what, x->error));
        return nullptr;
    }
    return x;
}

package_error main_part_error(const xml_part& main) {
    if (main.too_deep)
        return {error_kind::too_large, "the main document's elements are nested too deeply for the converter"};
    if (main.too_large) return {error_kind::too_large, "too large or too complex: the main document holds " + main.error};
    return {error_kind::damaged, "the main document is not well-formed XML (" + main.error + ")"};
}

constexpr std::size_t no_element_limit = static_cast<std::size_t>(-1);

pugi::xml_node body_of(const xml_part& main) { return main.doc.child("w:document").child("w:body"); }


void load_notes(package& pkg, const char* type, const char* what, const char* element, note_part& into,
                messages& msgs, const std::string& main) {
    into.part = pkg.target_of_type(main, type);
    if (!element) return;  // known, not shown
    into.xml = load_part(pkg, into.part, what, msgs);
    if (!into.xml) return;
    std::string root = std::string(element) + "s";
    for (pugi::xml_node n : into.xml->doc.child(root.c_str()).children(element)) {
        std::string kind = attr(n, "w:type");
        if (kind == "separator" || kind == "continuationSeparator" || kind == "continuationNotice") continue;
        into.by_id.emplace(attr(n, "w:id"), n);
    }
}

}  // namespace

void load_context(reading_context& ctx, numbering& lists, messages& msgs) {
    package& pkg = ctx.pkg;
    const std::string& main = ctx.main_part;
    ctx.styles_xml = load_part(pkg, pkg.target_of_type(main, "styles"), "styles", msgs);
    if (ctx.styles_xml) ctx.styles.load(ctx.styles_xml->doc.child("w:styles"), msgs);
    if (auto theme = load_part(pkg, pkg.target_of_type(main, "theme"), "theme", msgs)) {
        ctx.styles.load_theme_fonts(theme->doc.child("a:theme"));
        ctx.theme = read_theme_colors(theme->doc.child("a:theme"));
    }
    const styles& sheet = ctx.styles;
    lists.set_style_num_lookup([&sheet](const std::string& id) { return sheet.para_chain(id).num_id; });
    ctx.numbering_part = pkg.target_of_type(main, "numbering");
    ctx.numbering_xml = load_part(pkg, ctx.numbering_part, "list numbering", msgs);
    if (ctx.numbering_xml) lists.load(ctx.numbering_xml->doc.child("w:numbering"), msgs);

    if (auto settings = load_part(pkg, pkg.target_of_type(main, "settings"), "settings", msgs)) {
        pugi::xml_node root = settings->doc.child("w:settings");
        if (const char* f = child_val(root.child("w:footnotePr"), "w:numFmt")) ctx.footnote_format = f;
        if (const char* f = child_val(root.child("w:endnotePr"), "w:numFmt")) ctx.endnote_format = f;
    }

    load_notes(pkg, "footnotes", "footnotes", "w:footnote", ctx.footnotes, msgs, main);
    load_notes(pkg, "endnotes", "endnotes", "w:endnote", ctx.endnotes, msgs, main);
    load_notes(pkg, "comments", "comments", ctx.opts.comments ? "w:comment" : nullptr, ctx.comments, msgs, main);

    for (const relationship& r : pkg.relationships(main)) {
        if (r.type == "header" || r.type == "footer") {
            msgs.add(msg::headers_footers_left_out);
            break;
        }
    }
}

package_error read_document(package& pkg, const options& opts, messages& msgs, std::size_t slice_bytes,
                            document& out, page_arrangement& arrangement, const body_sink& sink) {
    reading_context ctx(pkg, opts);
    ctx.main_part = pkg.main_part();
    if (!pkg.has(ctx.main_part))
        return {error_kind::damaged, "the main document can't be read: part " + ctx.main_part + " is missing"};
    numbering lists;
    load_context(ctx, lists, msgs);
    // The reader's leftovers (a table cut between slices) live in the
    // document's arena: they go before the document can.
    return reader(ctx, lists, msgs, slice_bytes, arrangement, sink).read(out);
}


// Note number formats from the body's (first) sectPr, over the settings';
// the text width tables are measured against.
void reader::section_formats(const pugi::xml_node& sect) {
    if (section_seen_) return;
    section_seen_ = true;
    pugi::xml_node size = sect.child("w:pgSz"), margins = sect.child("w:pgMar");
    long long width = parse_int(attr(size, "w:w"), 0, 0, limits::max_column_twips);
    long long used = parse_int(attr(margins, "w:left"), 0, 0, limits::max_column_twips) +
                     parse_int(attr(margins, "w:right"), 0, 0, limits::max_column_twips) +
                     parse_int(attr(margins, "w:gutter"), 0, 0, limits::max_column_twips);
    if (doc_ && width > used) doc_->text_width_twips = static_cast<int>(width - used);
    if (const char* f = child_val(sect.child("w:footnotePr"), "w:numFmt")) footnote_format_ = f;
    if (const char* f = child_val(sect.child("w:endnotePr"), "w:numFmt")) endnote_format_ = f;
}

// Before the first slice is read (and the writer starts): the text of a
// small body, or the start of a large one, is a fair sample of it.
void reader::take_body_look(const body_text_count& count) {
    body_looked_ = true;
    body_text_look look = count.most();
    if (look.size > 0) {
        body_size_ = look.size;
        body_run_.size = look.size;
        doc_->body_size = look.size;
    }
    if (look.families) {
        body_run_.latin_family = static_cast<std::int8_t>(look.latin);
        body_run_.east_asia_family = static_cast<std::int8_t>(look.east_asia);
    }
    note_body_family();
}

void reader::note_body_family() {
    font_family f = ctx_.styles.family_of(body_run_.latin_family, false);
    doc_->body_family = f != font_family::none ? f : ctx_.styles.family_of(body_run_.east_asia_family, true);
}

// `complete`: the sample is the whole part; otherwise the whole elements
// in it count, cut as slices of its size would be.
void reader::look_at_sample(const std::string& sample, bool complete) {
    body_looked_ = true;
    body_text_count count(ctx_.styles);
    auto add = [&](std::string text) {
        xml_part x;
        parse_xml(std::move(text), x, no_element_limit);
        if (pugi::xml_node body = x.ok ? body_of(x) : pugi::xml_node()) count.add(body);
    };
    if (complete) {
        add(sample);
    } else {
        body_slicer cut(limits::body_look_sample_bytes / 8, false);
        body_slicer::slice s;
        if (!cut.feed(sample)) return;
        while (cut.take(s)) add(std::move(s.xml));
    }
    take_body_look(count);
}

// Notes get their marks once the whole body is read: the sectPr that says

// The scan is exact for well-formed text (see read/body_slices.h): a body
// it can't follow once slices are out is damaged, and is not read again.
package_error reader::slicing_failed() {
    return {error_kind::damaged, "the main document is not well-formed XML (markup not closed as it was opened)"};
}

// The scan of the slices gave up. Reading the part whole would meet first
// any nesting past the limit in the text before the fault, whether in
// slices not read yet (they wait for the body's look) or in the text no
// slice took (xml/xml.h); else the fault itself.
package_error reader::scan_fault(body_slicer& slicer) {
    if (slicer.too_complex())
        return {error_kind::too_large, "too large or too complex: one table row, text box or other piece of the body "
                                       "that can't be read in parts holds more than " +
                                           std::to_string(limits::max_slice_elements) + " elements"};
    for (const auto& sampled : sampled_)
        if (sampled->parsed && !sampled->part.ok) return main_part_error(sampled->part);
    body_slicer::slice s;
    for (auto& sampled : sampled_) {
        if (sampled->parsed) continue;
        xml_part before;
        parse_xml(std::move(sampled->flags.xml), before, no_element_limit);
        if (!before.ok) return main_part_error(before);
    }
    while (slicer.take(s)) {
        xml_part before;
        parse_xml(std::move(s.xml), before, no_element_limit);
        if (!before.ok) return main_part_error(before);
    }
    xml_part rest;
    parse_xml(slicer.unsliced_text(), rest);
    return rest.too_deep ? main_part_error(rest) : slicing_failed();
}

// One slice of the body: its top-level children as read_blocks would read
// them, except that a table cut between slices is carried over in
// open_table_. A slice that does not parse is the document's error, as
// the whole part would have been.
package_error reader::read_slice(body_slicer::slice s, std::vector<block>& out) {
    xml_part slice;
    // A slice of the body is counted as it is cut (max_slice_elements).
    parse_xml(std::move(s.xml), slice, no_element_limit);
    return read_parsed_slice(s, slice, out);
}

package_error reader::read_parsed_slice(const body_slicer::slice& s, xml_part& slice, std::vector<block>& out) {
    pugi::xml_node body = slice.ok ? body_of(slice) : pugi::xml_node();
    if (!body) {
        if (!slice.ok) return main_part_error(slice);
        return {error_kind::damaged, "the main document has no body"};
    }
    pugi::xml_node first, last;
    for (pugi::xml_node n = body.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        if (!first) first = n;
        last = n;
    }
    if (s.continues_parent && !open_table_ && !open_paragraph_) return slicing_failed();
    body_out_ = &out;
    if (!body_looked_) {
        // Read whole and shorter than the sample: this is the sample, parsed
        // once for both.
        body_text_count count(ctx_.styles);
        count.add(body);
        take_body_look(count);
    }
    ++depth_;
    for (pugi::xml_node n = body.first_child(); n; n = n.next_sibling()) {
        bool goes_on = s.continues_parent && n == first;
        bool stays_open = s.ends_in_parent && n == last;
        if (!goes_on && !stays_open) {
            if (is(n, "w:sectPr")) {
                if (joined_out_ == &out) flush_joined();
                arrangement_.release(out);
                section_formats(n);
                out.emplace_back(arrangement_.last_section(section_columns(n)));
            }
            read_block(n, out);
            continue;
        }
        if (is(n, "w:p") && (goes_on ? bool(open_paragraph_) : !open_table_)) {
            if (!goes_on) open_paragraph_ = std::make_unique<paragraph_reading>(begin_paragraph(n));
            read_paragraph_children(n, *open_paragraph_);
            if (!stays_open) {
                end_paragraph(*open_paragraph_, out);
                open_paragraph_.reset();
            } else if (sink_) {
                hand_on_paragraph_part(*open_paragraph_, out);
            }
            continue;
        }
        if (!is(n, "w:tbl") || (goes_on && !open_table_)) {
            --depth_;
            return slicing_failed();
        }
        if (!goes_on) {
            if (joined_out_ == &out) flush_joined();
            open_table_ = std::make_unique<table_reading>(begin_table(n));
        }
        else read_table_grid(n, *open_table_);
        read_table_rows(n, *open_table_);
        if (!stays_open) {
            end_table(*open_table_, out);
            open_table_.reset();
        }
    }
    --depth_;
    // A paragraph waiting to be joined waits across slices too (the body's
    // blocks are one vector, emptied by the sink), so slicing changes nothing.
    return {};
}

package_error reader::read(document& out) {
    doc_ = &out;
    body_run_ = ctx_.styles.body_run();
    note_body_family();
    body_size_ = ctx_.styles.body_size();
    out.body_size = body_size_;
    part_ = ctx_.main_part;
    footnote_format_ = ctx_.footnote_format;
    endnote_format_ = ctx_.endnote_format;
    if (package_error e = read_body(out); e.kind != error_kind::none) return e;
    number_notes();

    std::string core = ctx_.pkg.target_of_type("", "core-properties");
    if (!core.empty() && ctx_.pkg.has(core)) {
        std::string ctext;
        if (ctx_.pkg.read(core, ctext).kind == error_kind::none) {
            xml_part x;
            parse_xml(std::move(ctext), x);
            if (x.ok) out.title = clean_utf8(x.doc.document_element().child("dc:title").child_value());
        }
    }
    out.mark = read_watermark(ctx_.pkg, ctx_.main_part, ctx_.opts, msgs_);
    return {};
}

// The body, a slice at a time as the part is inflated; a small part is the
// one-slice case (see read/body_slices.h).
package_error reader::read_body(document& out) {
    body_slicer slicer(slice_bytes_, ctx_.pkg.declared_size(part_) <= slice_bytes_, limits::max_slice_elements);
    // The look of the body text is taken from the same start of the body
    // however it is sliced, or read whole: slices wait until it is known.
    // When slices are larger than the sample's, the body's start is cut as
    // the sample is, and those slices are parsed once for both.
    const std::size_t sample_slice = limits::body_look_sample_bytes / 8;
    if (!slicer.whole_text() && slice_bytes_ > sample_slice) {
        slicer.small_slices_until(sample_slice, limits::body_look_sample_bytes);
        sample_count_ = std::make_unique<body_text_count>(ctx_.styles);
    }
    package_error failed;
    auto read_one = [&](parsed_slice& waiting) {
        failed = waiting.parsed ? read_parsed_slice(waiting.flags, waiting.part, out.body)
                                : read_slice(std::move(waiting.flags), out.body);
        if (sink_ && failed.kind == error_kind::none) {
            sink_(out.body);
            out.body.clear();
        }
    };
    auto read_sampled = [&] {
        for (auto& waiting : sampled_) {
            if (failed.kind == error_kind::none) read_one(*waiting);
            waiting.reset();
        }
        sampled_.clear();
        sample_count_.reset();
    };
    auto read_ready = [&] {
        body_slicer::slice s;
        while (failed.kind == error_kind::none && slicer.take(s)) {
            auto waiting = std::make_unique<parsed_slice>();
            if (!body_looked_ && sample_count_ && !s.whole && s.scanned_to <= limits::body_look_sample_bytes) {
                parse_xml(std::move(s.xml), waiting->part, no_element_limit);
                waiting->parsed = true;
                if (pugi::xml_node body = waiting->part.ok ? body_of(waiting->part) : pugi::xml_node())
                    sample_count_->add(body);
            }
            waiting->flags = std::move(s);
            // The part read whole is its own sample (read_parsed_slice).
            if (body_looked_ || waiting->flags.whole) read_one(*waiting);
            else sampled_.push_back(std::move(waiting));
        }
        return failed.kind == error_kind::none;
    };
    std::string sample;
    bool stopped = false;
    package_error e = ctx_.pkg.read(part_, [&](std::string_view piece) {
        const bool looking = !body_looked_;
        if (looking) sample.append(piece.substr(0, limits::body_look_sample_bytes - sample.size()));
        stopped = !slicer.feed(piece);
        if (!stopped && !read_ready()) stopped = true;
        if (looking && sample.size() >= limits::body_look_sample_bytes) {
            // Every slice cut within the sample is out by now.
            if (sample_count_ && !slicer.whole_text()) {
                body_looked_ = true;
                take_body_look(*sample_count_);
            } else {
                look_at_sample(sample, false);
            }
            if (!stopped) {
                read_sampled();
                stopped = !read_ready();
            }
        }
        return !stopped;
    }, slicer.whole_text());
    if (e.kind != error_kind::none) {
        e.message = "the main document can't be read: " + e.message;
        return e;
    }
    if (!body_looked_ && !stopped && !slicer.whole_text()) look_at_sample(sample, true);
    if (!stopped && body_looked_) {
        read_sampled();
        stopped = failed.kind != error_kind::none;
    }
    if (!stopped) stopped = !(slicer.finish() && read_ready());
    if (stopped) return failed.kind != error_kind::none ? failed : scan_fault(slicer);
    if (open_table_ || open_paragraph_) return slicing_failed();
    // The body's last paragraph lost its mark: nothing follows to join.
    if (joined_out_ == &out.body) flush_joined();
    arrangement_.release(out.body);
    if (sink_ && !out.body.empty()) {
        sink_(out.body);
        out.body.clear();
    }
    return {};
}

}  // namespace docx
