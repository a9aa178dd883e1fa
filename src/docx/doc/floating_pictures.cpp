#include "doc/floating_pictures.h"

#include "doc/doc_context.h"
#include "doc/doc_error.h"
#include "doc/office_art.h"
#include "doc/shape_anchors.h"
#include "read/float_place.h"

#include <optional>
#include <unordered_map>

namespace docx::doc {

namespace {

constexpr const char* where = "the drawings";
constexpr std::uint8_t main_text_drawing = 0;
constexpr double twips_per_px = 15;
// Groups inside groups: how deep the walk goes, so a file can't make it
// recurse without end.
constexpr int max_group_nesting = 16;

struct frame {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right > left ? right - left : 0; }
    double height() const { return bottom > top ? bottom - top : 0; }
};

frame frame_of(std::string_view body) {
    auto at = [&](std::uint64_t i) { return static_cast<double>(static_cast<std::int32_t>(u32(body, 4 * i, where))); };
    return {at(0), at(1), at(2), at(3)};
}

// What one shape container says about its shape.
struct shape_parts {
    std::uint32_t id = 0;
    art_properties props;
    std::optional<frame> own_frame;  // a group's coordinates for its shapes
    std::optional<frame> in_group;   // where it sits in its group's coordinates
};

shape_parts parts_of(const art_record& shape) {
    shape_parts p;
    for_each_record(shape.body, [&p](const art_record& r) {
        if (r.type == art::shape_header) p.id = u32(r.body, 0, where);
        else if (r.type == art::properties) p.props = art_properties(r);
        else if (r.type == art::group_frame) p.own_frame = frame_of(r.body);
        else if (r.type == art::child_anchor) p.in_group = frame_of(r.body);
    });
    return p;
}

// A group's own shape comes first among its records.
std::optional<art_record> own_shape_of_group(const art_record& group) {
    std::optional<art_record> first;
    if (!group.body.empty()) first = record_at(group.body, 0);
    if (first && first->type != art::shape) first.reset();
    return first;
}

class picture_collector {
public:
    explicit picture_collector(std::vector<floating_picture>& out) : out_(out) {}

    // `scale_x` and `scale_y`: twips a unit of the coordinates `item` is
    // placed in; `anchored` the rectangle the page gives a shape that is
    // not inside a group.
    void collect(const art_record& item, double scale_x, double scale_y, const frame* anchored, int depth) {
        if (item.type == art::shape) {
            const shape_parts p = parts_of(item);
            const std::uint32_t number = p.props.value(art::picture_number, 0);
            if (number == 0) return;
            const frame place = anchored ? *anchored : p.in_group.value_or(frame{});
            const double sx = anchored ? 1 : scale_x, sy = anchored ? 1 : scale_y;
            out_.push_back({number, place.width() * sx / twips_per_px, place.height() * sy / twips_per_px, p.props.text(art::description)});
            return;
        }
        if (item.type != art::group || depth >= max_group_nesting) return;
        const std::optional<art_record> own = own_shape_of_group(item);
        if (!own) return;
        const shape_parts p = parts_of(*own);
        const frame inner = p.own_frame.value_or(frame{});
        const frame outer = anchored ? *anchored : p.in_group.value_or(frame{});
        const double ox = anchored ? 1 : scale_x, oy = anchored ? 1 : scale_y;
        const double sx = inner.width() > 0 ? outer.width() * ox / inner.width() : 0;
        const double sy = inner.height() > 0 ? outer.height() * oy / inner.height() : 0;
        bool first = true;
        for_each_record(item.body, [&](const art_record& child) {
            if (!first) collect(child, sx, sy, nullptr, depth + 1);
            first = false;
        });
    }

private:
    std::vector<floating_picture>& out_;
};

// The main text's drawing: its shapes by id, those at the top of it only
// (a group stands for the shapes inside it).
std::unordered_map<std::uint32_t, art_record> top_shapes(std::string_view drawing) {
    std::unordered_map<std::uint32_t, art_record> out;
    for_each_record(drawing, [&out](const art_record& r) {
        if (r.type != art::group) return;
        bool first = true;  // the whole drawing's own shape
        for_each_record(r.body, [&](const art_record& s) {
            if (first) {
                first = false;
                return;
            }
            std::optional<art_record> own = s.type == art::group ? own_shape_of_group(s) : std::optional<art_record>(s);
            if (own && own->type == art::shape) out.emplace(parts_of(*own).id, s);
        });
    });
    return out;
}

}  // namespace

namespace {

// As the .docx reader decides for wp:anchor: square, tight or through
// wrapping puts the picture on the side its text keeps off, or on the
// half of the column it stands in.
float_side side_of(const shape_anchor& a, const doc_context& ctx) {
    if (a.wrap != 0 && a.wrap != 2 && a.wrap != 4 && a.wrap != 5) return float_side::none;
    page_geometry page;
    for (const section_bound& s : ctx.sections)
        if (a.cp < s.end) {
            page = s.page;
            break;
        }
    const double left = a.frame == 1 ? static_cast<double>(a.left) - page.left : static_cast<double>(a.left);
    const char* text = a.wrap_side == 1 ? "left" : a.wrap_side == 2 ? "right" : "";
    return wrap_side(text, left, static_cast<double>(a.right) - a.left, page);
}

}  // namespace

floating_drawings read_floating_pictures(const doc_context& ctx) {
    floating_drawings out;
    const fib& h = ctx.header;
    if (h.lcb(fc_lcb::dgg_info) < 8) return out;
    std::string_view all = slice(ctx.table, h.fc(fc_lcb::dgg_info), h.lcb(fc_lcb::dgg_info), where);
    // The drawing group (with the picture store), then each drawing after
    // a byte that says whose it is: the main text's, or the headers'.
    const art_record group = record_at(all, 0);
    if (group.type != art::drawing_group) throw doc_error("the drawings do not start with their drawing group");
    for_each_record(group.body, [&out](const art_record& r) {
        if (r.type == art::blip_store) out.store = blip_store(r.body);
    });
    std::string_view drawing;
    for (std::uint64_t at = 8 + group.body.size(); at < all.size();) {
        const std::uint8_t whose = u8(all, at, where);
        const art_record d = record_at(all, at + 1);
        at += 9 + d.body.size();
        if (whose == main_text_drawing && d.type == art::drawing) {
            drawing = d.body;
            break;
        }
    }
    std::unordered_map<std::uint32_t, art_record> shapes = top_shapes(drawing);
    for (const shape_anchor& a : read_shape_anchors(ctx)) {
        auto shape = shapes.find(a.shape_id);
        if (shape == shapes.end()) continue;
        const frame page{static_cast<double>(a.left), static_cast<double>(a.top), static_cast<double>(a.right),
                         static_cast<double>(a.bottom)};
        std::vector<floating_picture> pictures;
        picture_collector(pictures).collect(shape->second, 1, 1, &page, 0);
        // One anchor a shape: anchors naming the same group can't repeat its pictures.
        shapes.erase(shape);
        if (pictures.empty()) continue;
        if (pictures.size() == 1) pictures.front().side = side_of(a, ctx);
        std::vector<floating_picture>& at = out.pictures[a.cp];
        for (floating_picture& p : pictures) at.push_back(std::move(p));
    }
    return out;
}

bool show_floating_pictures(doc_context& ctx, std::uint32_t cp, const run_format& fmt, int link, paragraph& para,
                            std::vector<block>& after) {
    auto found = ctx.drawings.pictures.find(cp);
    if (found == ctx.drawings.pictures.end()) return false;
    paragraph apart(ctx.doc.arena.get());
    paragraph& target = para.heading ? apart : para;
    const std::size_t before = target.content.size();
    for (const floating_picture& p : found->second) {
        const int media = ctx.drawings.store.media_of(p.blip, ctx.word_document, ctx.msgs, ctx.doc);
        if (media < 0) continue;
        image img;
        img.media = media;
        img.width_px = p.width_px;
        img.height_px = p.height_px;
        img.alt = p.alt;
        img.side = p.side;
        // Word's default distance to the text beside it: an eighth of an inch.
        if (p.side != float_side::none) img.text_gap_px = 12;
        ctx.doc.images.push_back(std::move(img));
        inline_item item{image_inline{static_cast<int>(ctx.doc.images.size()) - 1}};
        item.format = fmt;
        item.link = link;
        target.content.push_back(std::move(item));
    }
    const bool shown = target.content.size() > before;
    if (para.heading && shown) after.push_back(block{std::move(apart)});
    return shown;
}

}  // namespace docx::doc
