// Drawn shapes read into the shape model: DrawingML shapes (wps:wsp, also
// in groups and canvases), VML shapes (v:rect, v:oval, v:line ...), and
// SmartArt's saved layout (dsp:drawing). Every number is checked and kept
// within the drawing; counts are bounded by input_limits.h.
#pragma once

#include "messages.h"
#include "model/shape.h"
#include "read/theme.h"
#include "xml/xml.h"

#include <string>
#include <vector>

namespace docx {

struct shape_reading {
    shape_drawing drawing;
    std::vector<message> left_out;  // kinds not drawn (a preset's name), once each
    std::vector<message> notes;     // limits met
    std::string text;               // the shapes' text joined, for alt text
    void leave_out(const message& kind);
};

// The wps shapes under a drawing's a:graphicData, in a frame of w × h px.
// Text-box shapes are not drawn: their text is read as paragraphs.
void read_wps_shapes(const pugi::xml_node& graphic_data, double w, double h, const theme_colors& theme,
                     shape_reading& out);

// A SmartArt layout part's root, dsp:drawing, in a frame of w × h px.
void read_diagram_drawing(const pugi::xml_node& drawing, double w, double h, const theme_colors& theme,
                          shape_reading& out);

// A VML shape element alone (v:rect, v:roundrect, v:oval, v:line,
// v:polyline, v:shape of a common type or with WordArt text), or a v:group
// of them drawn as one. False when the element is not a shape to draw
// (pictures, text boxes, shapes inside a group); `out.left_out` names kinds
// seen but not drawn.
bool read_vml_shape(const pugi::xml_node& element, shape_reading& out);

// The fill and line of the shape holding a text box (wps:wsp or a VML
// shape); shape_no_color when there is none, or none this reads.
struct box_look {
    std::uint32_t fill = shape_no_color;
    std::uint32_t line = shape_no_color;
    double line_px = 1;
    line_dash dash = line_dash::solid;
    bool fill_unread = false;  // a picture or pattern fill, not carried
    // The outline's corners: rounded with this radius (px), or an ellipse.
    double corner_px = 0;
    bool oval = false;
};
box_look text_box_look(const pugi::xml_node& shape_element, const theme_colors& theme);

// A signed VML length in px.
double vml_signed_length(std::string_view v);
// One declaration's value in a VML style ("width:3in;height:1in"), or "".
std::string_view vml_style_value(std::string_view style, std::string_view name);
// A VML length ("72pt", "1in", "2.5cm", "100px", "100") in CSS pixels; 0
// when not a positive number.
double vml_length(std::string_view v);
// Width, height and rotation (degrees) from a VML shape's style attribute;
// those it doesn't name are left as they are.
void vml_style_size(std::string_view style, double& w, double& h, double& rotation);

}  // namespace docx
