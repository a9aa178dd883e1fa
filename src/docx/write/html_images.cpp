// Pictures as HTML: embedded bytes or files beside the page, and the
// model's drawings drawn here (render/), once each, where first shown.
#include "render/drawing.h"
#include "write/html_writer_impl.h"

namespace docx {

const media* html_writer::impl::picture(const image& img) {
    if (img.media >= 0) return &doc_.media_parts[static_cast<std::size_t>(img.media)];
    if (img.drawing < 0) return nullptr;
    // Drawings are read with the slices that show them.
    if (drawn_.size() < doc_.drawings.size()) drawn_.resize(doc_.drawings.size());
    std::optional<media>& m = drawn_[static_cast<std::size_t>(img.drawing)];
    if (!m) {
        const drawing& d = doc_.drawings[static_cast<std::size_t>(img.drawing)];
        converted_image c = render(d);
        if (c.mime.empty()) {
            if (std::holds_alternative<chart>(d.content))
                msgs_.add(message(msg::chart_drawing_too_large, d.part), d.place);
            else if (d.diagram)
                msgs_.add_once(msg::diagram_drawing_too_large, d.place);
            else
                msgs_.add_once(msg::shapes_drawing_too_large, d.place);
        }
        m = media{std::move(c.mime), std::move(c.data)};
    }
    return m->mime.empty() ? nullptr : &*m;
}

const std::string& html_writer::impl::image_file(const image& img, const media& m) {
    // Pictures are read with the slices that show them.
    const bool drawn = img.media < 0;
    std::vector<int>& file_of = drawn ? file_of_drawing_ : file_of_media_;
    const std::size_t count = drawn ? doc_.drawings.size() : doc_.media_parts.size();
    if (file_of.size() < count) file_of.resize(count, -1);
    int& f = file_of[static_cast<std::size_t>(drawn ? img.drawing : img.media)];
    if (f < 0) {
        std::string ext = m.mime.substr(m.mime.find('/') + 1);
        if (ext == "svg+xml") ext = "svg";
        files_->push_back({"image" + std::to_string(files_->size() + 1) + "." + ext, m.data});
        f = static_cast<int>(files_->size()) - 1;
    }
    return (*files_)[static_cast<std::size_t>(f)].name;
}

void html_writer::impl::image_element(const image& img) {
    const media* m = picture(img);
    if (!m && img.drawing >= 0) return;
    out_ += "<img src=\"";
    if (m && files_ && !image_prefix_.empty()) {
        append_attr(out_, image_prefix_ + image_file(img, *m));
    } else if (m) {
        make_room(m->data.size() / 3 * 4 + 4);
        out_ += "data:";
        out_ += m->mime;
        out_ += ";base64,";
        append_base64(out_, m->data);
    } else {
        append_attr(out_, img.url);
    }
    out_ += "\" alt=\"";
    append_attr(out_, img.alt);
    out_ += '"';
    if (img.width_px >= 1 && img.height_px >= 1 && img.width_px < limits::max_image_side_px && img.height_px < limits::max_image_side_px) {
        out_ += " width=\"" + std::to_string(static_cast<long>(std::lround(img.width_px))) + "\"";
        out_ += " height=\"" + std::to_string(static_cast<long>(std::lround(img.height_px))) + "\"";
    }
    if (img.side != float_side::none && !structure_only_) {
        // On a narrow screen the text beside it keeps half the width.
        const std::string gap = std::to_string(img.text_gap_px) + "px", below = std::to_string(img.below_gap_px) + "px";
        out_ += img.side == float_side::left ? " style=\"float:left;margin:0 " + gap + " " + below + " 0"
                                             : " style=\"float:right;margin:0 0 " + below + " " + gap;
        out_ += ";max-width:50%;height:auto\"";
    }
    out_ += '>';
}


}  // namespace docx
