// A chart, drawn shapes or a SmartArt tree as the reader keeps them: the
// writer has them drawn (render/) where they are shown, once each, and
// only if shown.
#pragma once

#include "model/chart.h"
#include "model/shape.h"
#include "model/smartart.h"

#include <string>
#include <variant>

namespace docx {

struct drawing {
    std::variant<chart, shape_drawing, smartart> content;
    // A chart's or a SmartArt tree's size, from its first place: they are
    // laid out for it. Drawn shapes carry their own.
    double width_px = 0, height_px = 0;
    bool diagram = false;  // SmartArt: its saved shapes or its tree
    // A diagram's words, shown as text when its drawing is too large.
    std::string words;
    // For the message when its drawing turns out too large: the part it
    // came from and where it was first shown ("paragraph 12").
    std::string part;
    std::string place;
};

}  // namespace docx
