// Shapes and SmartArt diagrams shown as pictures: read into the shape
// model and kept, to be drawn by the writer like a chart.
#include "model/shape_box.h"
#include "read/reader.h"
#include "read/shape.h"
#include "read/smartart.h"
#include "text/escape.h"

namespace docx {

void reader::show_shapes(shape_reading& r, const std::string& alt, const run_format& fmt, const inline_state& st,
                         paragraph& para) {
    for (const message& kind : r.left_out) warn_once(kind, place());
    for (const message& note : r.notes) warn_once(note, place());
    if (r.drawing.shapes.empty()) return;
    // Sized now, not when drawn: the page flow counts its height.
    const shape_box box = box_of(r.drawing);
    drawing d;
    d.content = std::move(r.drawing);
    show_drawn(keep_drawing(std::move(d), {}), box.width, box.height, alt.empty() ? r.text : alt, fmt, st, para);
}

void reader::add_shapes(const pugi::xml_node& graphic_data, double w, double h, const std::string& alt,
                        const run_format& fmt, const inline_state& st, paragraph& para) {
    shape_reading r;
    read_wps_shapes(graphic_data, w, h, theme(), r);
    show_shapes(r, alt, fmt, st, para);
}

bool reader::add_vml_shape(const pugi::xml_node& element, const run_format& fmt, const inline_state& st,
                           paragraph& para) {
    shape_reading r;
    if (!read_vml_shape(element, r)) {
        for (const message& kind : r.left_out) warn_once(kind, place());
        return false;
    }
    show_shapes(r, attr(element, "alt"), fmt, st, para);
    return true;
}

const std::pair<int, std::string>& reader::diagram_drawing(const std::string& drawing_part, double w, double h) {
    // Many data parts may name one drawing: it is read and kept once.
    auto cached = diagram_drawings_.find(drawing_part);
    if (cached != diagram_drawings_.end()) return cached->second;
    std::pair<int, std::string> drawn{-1, {}};
    std::string bytes;
    xml_part layout;
    if (ctx_.pkg.read(drawing_part, bytes).kind == error_kind::none) parse_xml(std::move(bytes), layout);
    if (layout.too_large) warn_once(msg::diagram_drawing_too_large_to_read, place());
    pugi::xml_node root = layout.doc.child("dsp:drawing");
    if (root) {
        shape_reading r;
        read_diagram_drawing(root, w, h, theme(), r);
        for (const message& kind : r.left_out) warn_once(kind, place());
        for (const message& note : r.notes) warn_once(note, place());
        if (!r.drawing.shapes.empty()) {
            drawing d;
            d.content = std::move(r.drawing);
            d.diagram = true;
            drawn = {keep_drawing(std::move(d), drawing_part), std::move(r.text)};
        }
    }
    return diagram_drawings_.emplace(drawing_part, std::move(drawn)).first->second;
}

int reader::laid_out_diagram(const pugi::xml_node& rel_ids, const pugi::xml_node& model, const std::string& data_part,
                             double w, double h, const std::string& words) {
    // The layout part names the layout drawn; the data model keeps the name it was made with.
    const relationship* layout_rel = ctx_.pkg.find_relationship(part_, attr(rel_ids, "r:lo"));
    std::string bytes;
    xml_part layout;
    if (layout_rel && !layout_rel->external && ctx_.pkg.read(layout_rel->target, bytes).kind == error_kind::none)
        parse_xml(std::move(bytes), layout);
    std::string layout_id = attr(layout.doc.child("dgm:layoutDef"), "uniqueId");
    if (layout_id.empty()) layout_id = smartart_layout_id(model);
    smartart diagram;
    if (!smartart_layout_named(layout_id, diagram.layout) || !read_smartart(model, diagram) || diagram.nodes.empty())
        return -1;
    diagram.accent = theme().accent(0);
    drawing d;
    d.content = std::move(diagram);
    d.diagram = true;
    d.words = words;
    // Word's own size for a new diagram, when the drawing names none.
    d.width_px = w > 0 ? w : 576;
    d.height_px = h > 0 ? h : 336;
    return keep_drawing(std::move(d), data_part);
}

void reader::add_diagram(const pugi::xml_node& rel_ids, double w, double h, const std::string& alt,
                         const run_format& fmt, const inline_state& st, paragraph& para) {
    const relationship* data_rel = ctx_.pkg.find_relationship(part_, attr(rel_ids, "r:dm"));
    if (!data_rel || data_rel->external) {
        warn_once(msg::diagram_data_missing, place());
        return;
    }
    auto cached = diagrams_by_part_.find(data_rel->target);
    if (cached == diagrams_by_part_.end()) {
        if (diagrams_by_part_.size() >= limits::max_diagram_parts) {
            warn_once(message(msg::diagrams_past_limit, limits::max_diagram_parts), place());
            return;
        }
        std::pair<int, std::string> drawn{-1, {}};
        std::string bytes;
        xml_part data;
        if (ctx_.pkg.read(data_rel->target, bytes).kind == error_kind::none) parse_xml(std::move(bytes), data);
        if (data.too_large) warn_once(msg::diagram_data_too_large, place());
        pugi::xml_node model = data.doc.child("dgm:dataModel");
        drawn.second = diagram_text(model);
        // Word saves the laid-out shapes in a part of their own, named from the data part.
        std::string drawing_id = attr(model.child("dgm:extLst").child("a:ext").child("dsp:dataModelExt"), "relId");
        const relationship* drawing_rel = drawing_id.empty() ? nullptr : ctx_.pkg.find_relationship(part_, drawing_id);
        if (drawing_rel && !drawing_rel->external) {
            const std::pair<int, std::string>& d = diagram_drawing(drawing_rel->target, w, h);
            drawn.first = d.first;
            if (d.first >= 0 && !d.second.empty()) drawn.second = d.second;
            if (d.first >= 0) {
                std::string& words = doc_->drawings[static_cast<std::size_t>(d.first)].words;
                if (words.empty()) words = drawn.second;
            }
        }
        // Saved without its drawing (Word 2007): drawn from its layout's kind, when it is one drawn.
        if (drawn.first < 0 && model)
            drawn.first = laid_out_diagram(rel_ids, model, data_rel->target, w, h, drawn.second);
        cached = diagrams_by_part_.emplace(data_rel->target, std::move(drawn)).first;
    }
    if (cached->second.first >= 0) {
        // A diagram laid out here without a size of its own takes the size it was laid out for.
        const drawing& d = doc_->drawings[static_cast<std::size_t>(cached->second.first)];
        if (!(w > 0 && h > 0) && d.width_px > 0) w = d.width_px, h = d.height_px;
        show_drawn(cached->second.first, w, h, alt.empty() ? cached->second.second : alt, fmt, st, para);
        return;
    }
    // No saved layout: its words are kept as text.
    if (cached->second.second.empty()) {
        warn_once(msg::diagram_without_text, place());
        return;
    }
    warn_once(msg::diagram_as_text, place());
    inline_item text{text_inline{std::pmr::string(cached->second.second, doc_->arena.get())}};
    text.format = fmt;
    if (pending_) {
        // A paragraph of its own after the one the diagram sits in, as text boxes go.
        paragraph own(doc_->arena.get());
        own.content.push_back(std::move(text));
        mark_box(rel_ids);
        pending_->blocks.push_back(block{std::move(own)});
    } else {
        para.content.push_back(std::move(text));
    }
}

}  // namespace docx
