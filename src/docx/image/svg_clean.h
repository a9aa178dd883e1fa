// SVG pictures from a document are passed on only as a static drawing:
// opened on its own, or uploaded by a web editor and served from a site,
// an SVG file runs its scripts and fetches what it links to.
#pragma once

#include <string>
#include <string_view>

namespace docx {

struct cleaned_svg {
    std::string svg;       // the drawing, re-serialised; empty when refused
    bool removed = false;  // something active or foreign was taken out
};

// Keeps the drawing elements and their presentation only: no script, event
// attributes, foreignObject, animation, links or references outside the
// picture (except embedded raster data), no CSS that fetches. Anything
// that is not a well-formed SVG document is refused.
cleaned_svg clean_svg(std::string_view bytes);

}  // namespace docx
