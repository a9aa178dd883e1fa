// Drawings (DrawingML and VML): pictures, groups, canvases and text boxes.
#include "text/escape.h"
#include "image/metafile.h"
#include "read/chart.h"
#include "read/float_place.h"
#include "read/image_type.h"
#include "read/reader.h"
#include "read/shape.h"
#include "image/svg_clean.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace docx {
namespace {

// There are 914400 EMU to an inch and 96 CSS pixels, so one pixel is 914400 / 96 = 9525 EMU; an
// extent of 1905000 comes out as 200 px.
constexpr double emu_per_px = 9525.0;

double emu(const char* v) {
    long long n = parse_int(v, 0, 0, 1LL << 40);
    return static_cast<double>(n) / emu_per_px;
}

// Gaps are rounded to whole pixels (7.6 becomes 8) and kept in one byte each, so the caller's
// values have to round to 0..255.
void set_wrap(image& img, const float_wrap& f) {
    img.side = f.side;
    img.text_gap_px = static_cast<std::uint8_t>(std::lround(f.text_gap_px));
    img.below_gap_px = static_cast<std::uint8_t>(std::lround(f.below_gap_px));
}

}  // namespace

// The image is built locally and joins the document only once picture_of has found a source for
// it. On failure nothing is added, and callers compare doc_->images.size() before and after to
// tell whether a picture appeared.
void reader::add_image(const std::string& rel_id, bool linked, double w, double h, const std::string& alt,
                       const run_format& fmt, const inline_state& st, paragraph& para) {
    image img;
    img.width_px = w;
    img.height_px = h;
    img.alt = clean_utf8(alt);
    if (!picture_of(part_, rel_id, linked, img)) return;
    doc_->images.push_back(std::move(img));
    // The paragraph refers to the image by its index, so this must come after the push_back that
    // gives it one.
    inline_item& it = para.content.emplace_back(image_inline{static_cast<int>(doc_->images.size()) - 1});
    it.format = fmt;
    it.link = current_link(st);
}

// Gives img exactly one source, a web address in url or an index in media, and returns false when
// there is none. The part is passed in because a relationship id means something only within the
// part that holds it.
bool reader::picture_of(const std::string& part, const std::string& rel_id, bool linked, image& img) {
    const relationship* rel = ctx_.pkg.find_relationship(part, rel_id);
    if (!rel) {
        warn_once(msg::image_relationship_missing, place());
        return false;
    }
    // A picture named through r:link takes this path even when its relationship isn't marked
    // external. The target goes into the result as an address, so it has to pass the check first.
    if (rel->external || linked) {
        if (!is_safe_image_url(rel->target)) {
            warn_once(msg::linked_image_not_web, place());
            return false;
        }
        img.url = rel->target;
        return true;
    }
    // Keyed by the target part, not the relationship id, so a logo used ten times is read and
    // stored once and all ten images share one media index.
    auto cached = media_by_part_.find(rel->target);
    int media_index;
    if (cached != media_by_part_.end()) {
        media_index = cached->second;
    } else {
        media m;
        std::string bytes;
        package_error e = ctx_.pkg.read(rel->target, bytes);
        std::string kind, fault;
        msg why = msg::image_not_shown;
        // The type is taken from the bytes, not from the part's name. A format that is recognised
        // but can't be passed on leaves the type empty and is named in kind, for the conversion or
        // the message below.
        if (e.kind == error_kind::none) m.mime = sniff_image(bytes, kind);
        if (e.kind == error_kind::none && m.mime == "image/svg+xml") {
            // Passed on only as a static drawing (see svg_clean.h).
            cleaned_svg c = clean_svg(bytes);
            // Clearing the type sends the picture to the failure branch below, where kind must be
            // "SVG" for the right message to be chosen.
            if (c.svg.empty()) {
                kind = "SVG";
                m.mime.clear();
            } else if (c.removed) {
                msgs_.add(message(msg::svg_active_content_removed, rel->target), place());
            }
            bytes = std::move(c.svg);
        }
        if (e.kind == error_kind::none && m.mime.empty() && (kind == "EMF" || kind == "WMF")) {
            // Browsers can't show metafiles; their drawing is redone as SVG.
            converted_image c = convert_metafile(bytes, &mask_pixels_left_);
            if (!c.mime.empty()) {
                m.mime = std::move(c.mime);
                bytes = std::move(c.data);
            } else if (c.why == converted_image::failure::bitmaps_too_large) {
                why = msg::image_bitmaps_too_large;
            } else if (c.why == converted_image::failure::out_of_memory) {
                why = msg::image_out_of_memory;
            } else if (c.why == converted_image::failure::player_fault) {
                why = msg::image_player_fault;
                fault = c.fault;
            }
        }
        // The read error is tested first because a part that couldn't be read has an empty type
        // too, and would otherwise be reported as an unsupported picture.
        if (e.kind != error_kind::none) {
            msgs_.add(message(msg::image_unreadable, e.message), place());
            media_index = -1;
        } else if (m.mime.empty()) {
            msgs_.add(kind == "SVG" ? message(msg::svg_not_well_formed, rel->target) : message(why, kind, rel->target, fault),
                      place());
            media_index = -1;
        } else {
            m.data = std::move(bytes);
            doc_->media_parts.push_back(std::move(m));
            media_index = static_cast<int>(doc_->media_parts.size()) - 1;
        }
        // Failures are remembered as -1 as well: later uses of the same part return false without
        // reading it again or repeating its message.
        media_by_part_.emplace(rel->target, media_index);
    }
    if (media_index < 0) return false;
    img.media = media_index;
    return true;
}

// Reads a chart part at its first use and caches the index of its drawing with the words that
// describe it. Later uses only add another image pointing at the same drawing.
void reader::add_chart(const pugi::xml_node& chart_ref, double w, double h, const std::string& alt,
                       const run_format& fmt, const inline_state& st, paragraph& para) {
    const relationship* rel = ctx_.pkg.find_relationship(part_, attr(chart_ref, "r:id"));
    if (!rel || rel->external) {
        warn_once(msg::chart_part_missing, place());
        return;
    }
    auto cached = charts_by_part_.find(rel->target);
    if (cached == charts_by_part_.end()) {
        std::pair<int, std::string> drawn{-1, {}};
        // Parts that failed count towards the limit, since they are cached too. Charts already
        // cached still show once it is reached; only new parts are turned away, and they are not
        // cached.
        if (charts_by_part_.size() >= limits::max_chart_parts) {
            warn_once(message(msg::charts_past_limit, limits::max_chart_parts), place());
            return;
        }
        std::string bytes;
        package_error e = ctx_.pkg.read(rel->target, bytes);
        xml_part x;
        if (e.kind == error_kind::none) parse_xml(std::move(bytes), x);
        pugi::xml_node root = x.doc.child("c:chartSpace");
        // After a failed read nothing was parsed and root is empty, so the cause has to be tested
        // before the missing root.
        if (e.kind != error_kind::none) {
            msgs_.add(message(msg::chart_unreadable, e.message), place());
        } else if (x.too_large) {
            msgs_.add(message(msg::chart_part_too_large, x.error, rel->target), place());
        } else if (!root) {
            msgs_.add(message(msg::chart_part_not_chart, rel->target), place());
        } else {
            chart_reading r = read_chart(root, theme());
            for (const message& note : r.notes) msgs_.add(message(msg::chart_note_of_part, text_of(note), rel->target), place());
            // drawable() is false for an unsupported kind as well, so this test must come first or
            // the message would say the chart has no values.
            if (!r.unsupported.empty()) {
                warn_once(message(msg::chart_kind_left_out, r.unsupported), place());
            } else if (!r.drawable()) {
                msgs_.add(message(msg::chart_no_values, rel->target), place());
            } else {
                // Laid out for its first place's size.
                std::string words = clean_utf8(describe_chart(r.result));
                drawing d;
                d.width_px = w;
                d.height_px = h;
                // The result is moved out here, so describe_chart has to read it before this line.
                d.content = std::move(r.result);
                drawn = {keep_drawing(std::move(d), rel->target), std::move(words)};
            }
        }
        cached = charts_by_part_.emplace(rel->target, std::move(drawn)).first;
    }
    // The reason was reported when the part was first read.
    if (cached->second.first < 0) return;
    // The image takes this place's own size while the drawing keeps its first: a chart laid out at
    // 400 by 300 and used again at 200 by 150 is one drawing with two images.
    show_drawn(cached->second.first, w, h, alt.empty() ? cached->second.second : clean_utf8(alt), fmt, st, para);
}

// Stamps the drawing with its part and the current place, which for a shared part is that of its
// first use. The index returned is what the caches and images hold.
int reader::keep_drawing(drawing d, const std::string& part) {
    d.part = part;
    d.place = place();
    doc_->drawings.push_back(std::move(d));
    return static_cast<int>(doc_->drawings.size()) - 1;
}

// Ends as add_image does, but the source is a drawing already kept, so it can't fail and adds one
// image at each call.
void reader::show_drawn(int drawing_index, double w, double h, std::string alt, const run_format& fmt,
                        const inline_state& st, paragraph& para) {
    image img;
    img.drawing = drawing_index;
    img.width_px = w;
    img.height_px = h;
    img.alt = clean_utf8(alt);
    doc_->images.push_back(std::move(img));
    inline_item& it = para.content.emplace_back(image_inline{static_cast<int>(doc_->images.size()) - 1});
    it.format = fmt;
    it.link = current_link(st);
}

// Each holder is searched first and its finds are added afterwards in a fixed order: pictures,
// text boxes, chart, shapes, diagram. The number of images at the start decides later whether a
// chart needs drawing and whether text can flow round the result.
void reader::read_drawing(const pugi::xml_node& drawing, const run_format& fmt, const inline_state& st,
                          paragraph& para) {
    for (pugi::xml_node holder : drawing.children()) {
        // wp:inline or wp:anchor
        double w = 0, h = 0;
        if (pugi::xml_node ext = holder.child("wp:extent")) {
            w = emu(attr(ext, "cx"));
            h = emu(attr(ext, "cy"));
        }
        pugi::xml_node props = holder.child("wp:docPr");
        std::string alt = attr(props, "descr");
        if (alt.empty()) alt = attr(props, "title");
        pugi::xml_node data = holder.child("a:graphic").child("a:graphicData");
        if (!data) continue;

        // Count pictures first: a lone picture takes the drawing's extent,
        // pictures in a group their own.
        std::vector<pugi::xml_node> pictures;
        std::vector<pugi::xml_node> boxes;
        pugi::xml_node chart, diagram;
        bool shapes = false;
        // Document order; the parser already bounds the tree's depth.
        auto walk = [&](auto&& self, const pugi::xml_node& n) -> void {
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element) continue;
                // The walk doesn't go down into what it collects. Pictures inside a text box are
                // therefore not counted here and are left to read_text_box.
                if (is(c, "pic:pic")) pictures.push_back(c);
                else if (is(c, "w:txbxContent")) boxes.push_back(c);
                else if (is(c, "c:chart")) chart = chart ? chart : c;
                else if (is(c, "dgm:relIds")) diagram = diagram ? diagram : c;
                else {
                    // A shape is only noted, and the walk goes on into it, because its text box
                    // content lies further down.
                    shapes = shapes || is(c, "wps:wsp");
                    self(self, c);
                }
            }
        };
        walk(walk, data);
        // A picture floating beside a heading is no part of its text: it
        // follows the heading as a block of its own.
        paragraph floating(doc_->arena.get());
        // Without pending_ there is no list of blocks to put the picture in, so it then stays in
        // the heading's paragraph.
        const bool apart = st.heading && pending_ && is(holder, "wp:anchor");
        paragraph& target = apart ? floating : para;
        std::size_t images_before = doc_->images.size();
        for (pugi::xml_node pic : pictures) {
            pugi::xml_node blip = pic.child("pic:blipFill").child("a:blip");
            // An embedded copy is preferred; the link is followed only when there is none, and a
            // picture with neither is skipped.
            std::string rid = attr(blip, "r:embed");
            bool linked = false;
            if (rid.empty()) {
                rid = attr(blip, "r:link");
                linked = !rid.empty();
            }
            if (rid.empty()) continue;
            double pw = w, ph = h;
            if (pictures.size() > 1) {
                pugi::xml_node ext = pic.child("pic:spPr").child("a:xfrm").child("a:ext");
                pw = emu(attr(ext, "cx"));
                ph = emu(attr(ext, "cy"));
            }
            std::string pic_alt = alt;
            // A lone picture keeps the drawing's description and uses its own only to fill a gap.
            // In a group each picture's own description wins, and the drawing's is the fallback.
            if (pictures.size() > 1 || pic_alt.empty()) {
                pugi::xml_node nv = pic.child("pic:nvPicPr").child("pic:cNvPr");
                std::string own = attr(nv, "descr");
                if (own.empty()) own = attr(nv, "title");
                if (!own.empty()) pic_alt = own;
            }
            add_image(rid, linked, pw, ph, pic_alt, fmt, st, target);
        }
        // Taken before the text boxes are read, so that float_boxes can tell the blocks and starts
        // they add from those already there.
        const std::size_t boxes_from = pending_ ? pending_->blocks.size() : 0;
        const std::size_t places_from = pending_ ? pending_->starts.size() : 0;
        for (pugi::xml_node box : boxes) read_text_box(box);
        if (!boxes.empty() && is(holder, "wp:anchor"))
            float_boxes(boxes_from, places_from, wrap_of_anchor(holder, page_), w * 15);
        // A picture beside the chart is its stand-in; without one the chart
        // is drawn from its cached values.
        if (chart && doc_->images.size() == images_before) add_chart(chart, w, h, alt, fmt, st, target);
        if (std::strstr(attr(data, "uri"), "chartex"))
            warn_once(msg::chartex_left_out, place());
        if (shapes) add_shapes(data, w, h, alt, fmt, st, target);
        if (diagram) add_diagram(diagram, w, h, alt, fmt, st, target);
        // Text flows round one picture; round a group of them, each would
        // stand on its own.
        if (doc_->images.size() == images_before + 1 && is(holder, "wp:anchor"))
            set_wrap(doc_->images.back(), wrap_of_anchor(holder, page_));
        // A picture that couldn't be added leaves this paragraph empty, and then no block is made
        // for it.
        if (apart && !floating.content.empty()) {
            mark_box(holder);
            pending_->blocks.emplace_back(std::move(floating));
        }
    }
}

// Unlike read_drawing, this adds pictures, text boxes and shapes as the walk meets them. Floating
// the boxes and reporting an embedded object wait until the whole element has been seen.
void reader::read_vml(const pugi::xml_node& pict, const run_format& fmt, const inline_state& st, paragraph& para) {
    bool ole = false, shown = false;
    auto walk = [&](auto&& self, const pugi::xml_node& n) -> void {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (is(c, "v:imagedata")) {
                std::string rid = attr(c, "r:id");
                if (rid.empty()) rid = attr(c, "o:relid");
                if (rid.empty()) continue;
                double w = 0, h = 0, rotation = 0;
                // The size, the wrapping and the fallback description are on the shape that
                // encloses v:imagedata, not on the element itself.
                pugi::xml_node shape = c.parent();
                vml_style_size(attr(shape, "style"), w, h, rotation);
                std::string alt = attr(c, "o:title");
                if (alt.empty()) alt = attr(shape, "alt");
                std::size_t before = doc_->images.size();
                add_image(rid, false, w, h, alt, fmt, st, para);
                // The size is compared because add_image may add nothing; back() would then be an
                // earlier picture, whose wrapping would be overwritten.
                if (doc_->images.size() > before) set_wrap(doc_->images.back(), wrap_of_vml(shape, page_));
                shown = shown || doc_->images.size() > before;
            } else if (is(c, "w:txbxContent")) {
                read_text_box(c);
            } else if (is(c, "o:OLEObject")) {
                ole = true;
            } else if (!add_vml_shape(c, fmt, st, para) || is(c, "v:group")) {
                // Reached for elements add_vml_shape declined, which is how an image inside a
                // shape is found, and for groups even when they were drawn. Any other shape it
                // accepted is not searched further.
                self(self, c);  // a group's pictures and text boxes are read as well
            }
        }
    };
    const std::size_t boxes_from = pending_ ? pending_->blocks.size() : 0;
    const std::size_t places_from = pending_ ? pending_->starts.size() : 0;
    walk(walk, pict);
    // The text boxes of the one shape placed on its own that text flows round.
    pugi::xml_node shape;
    // Shape definitions (v:shapetype) aren't counted. With two or more elements left, it isn't
    // clear which one the text boxes belong to, so none are floated.
    int shapes = 0;
    for (pugi::xml_node c = pict.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !is(c, "v:shapetype") && ++shapes == 1) shape = c;
    // The v: prefix is checked because the single element counted may belong to another namespace,
    // and the style read below is that of a VML shape.
    if (pending_ && pending_->blocks.size() > boxes_from && shapes == 1 && !std::strncmp(shape.name(), "v:", 2)) {
        double w = 0, h = 0, rotation = 0;
        vml_style_size(attr(shape, "style"), w, h, rotation);
        float_boxes(boxes_from, places_from, wrap_of_vml(shape, page_), w * 15);
    }
    // Left until after the walk because the preview picture may come before or after the object
    // element; shown tells which of the two messages is true.
    if (ole) warn_once(shown ? msg::object_as_preview : msg::object_left_out, place());
}

}  // namespace docx
