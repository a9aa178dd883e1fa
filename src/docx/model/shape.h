// Drawn shapes (DrawingML, VML and SmartArt's saved layout) as the reader
// finds them: outlines in CSS pixels within one drawing, with their fill,
// line and text. The SVG is made from this in render/shape_svg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace docx {

enum class shape_geometry : std::uint8_t {
    rect,
    round_rect,
    ellipse,
    line,           // from the box's top left to its bottom right (flips turn it)
    elbow,          // a bent connector: across, down, across
    right_arrow,
    left_arrow,
    up_arrow,
    down_arrow,
    triangle,
    right_triangle,
    diamond,
    parallelogram,
    trapezoid,
    pentagon,
    hexagon,
    octagon,
    star4,
    star5,
    star6,
    star8,
    chevron,
    home_plate,
    plus,
    can,
    cube,
    frame,
    donut,
    heart,
    left_right_arrow,
    up_down_arrow,
    wedge_rect_callout,       // a box with a pointer below its left half
    wedge_round_rect_callout,
    wedge_ellipse_callout,
    terminator,     // a rectangle with half-round ends
    document,       // a box whose bottom edge waves
    predefined_process,
    manual_input,
    preparation,
    bracket_pair,
    brace_pair,
    arc,            // a quarter of the box's ellipse, top right
    block_arc,      // the upper half of a thick ring
    bent_once,      // a connector: across, then down
    curved,         // a curved connector: an S from top left to bottom right
    custom,         // paths
};

// Line dashes, as DrawingML names them; lengths follow the line's width.
enum class line_dash : std::uint8_t {
    solid,
    dash,
    dot,
    dash_dot,
    long_dash,
    long_dash_dot,
    long_dash_dot_dot,
    sys_dash,
    sys_dot,
    sys_dash_dot,
    sys_dash_dot_dot,
};

struct shape_path {
    enum op_kind : std::uint8_t { move, line, cubic, close };
    struct op {
        op_kind kind = move;
        double x[3] = {0, 0, 0}, y[3] = {0, 0, 0};  // cubic: two controls and the end
    };
    double width = 0, height = 0;  // the path's own coordinate space; 0: the shape's box
    bool filled = true, stroked = true;
    std::vector<op> ops;
};

constexpr std::uint32_t shape_no_color = 0xFFFFFFFFu;

struct shape {
    shape_geometry geometry = shape_geometry::rect;
    double x = 0, y = 0, width = 0, height = 0;  // px, before rotation
    double adjust = -1;  // the preset's first adjustment as a fraction of the short side; < 0: its default
    // A callout's pointer tip from the centre, as fractions of the width and
    // height (within ±limits::max_callout_reach); Office's default below the left half.
    double tip_x = -0.20833, tip_y = 0.625;
    double rotation = 0;                        // degrees clockwise about the centre
    bool flip_h = false, flip_v = false;
    std::uint32_t fill = shape_no_color;  // 0xRRGGBB
    std::uint32_t line = shape_no_color;
    double line_px = 1;
    line_dash dash = line_dash::solid;
    bool head_arrow = false, tail_arrow = false;  // at the start, at the end
    std::vector<shape_path> paths;                // custom geometry
    // Text laid in the box (SmartArt): paragraphs, centred.
    std::vector<std::string> text;
    std::uint32_t text_color = 0x000000;
    double text_px = 0;     // 0: fitted to the box
    bool fill_box = false;  // WordArt: one line as large as the box allows
    bool bold = false;
};

struct shape_drawing {
    double width = 0, height = 0;  // px
    std::vector<shape> shapes;
};

}  // namespace docx
