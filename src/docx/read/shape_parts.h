// What reading DrawingML and VML shapes share (read/shape_dml.cpp,
// read/shape_vml.cpp): units, presets and their names, dashes, fills and
// lines from spPr and the style, the drawing's shape and text bounds.
#pragma once

#include "read/shape.h"

#include <cstdint>
#include <string>

namespace docx::shape_detail {

constexpr double emu_per_px = 9525.0;
constexpr double pi = 3.14159265358979323846;
constexpr double max_px = 1e5;

// A boolean attribute that is false when absent.
bool flag(const pugi::xml_node& n, const char* name);

// A length in px kept within the drawing's bounds; 0 when not a number.
double clamp_px(double v);

// An attribute in EMU, as px within the drawing's bounds.
double emu_attr(const pugi::xml_node& n, const char* name);

// Unknown names (VML's own number lists among them) are drawn as dashes.
line_dash dash_named(const char* name);

// Office's preset names are short words; anything else is not repeated in messages.
bool is_preset_name(const char* name);

// A preset's first adjustment ("val 85714", in thousandths of a percent) as a fraction; -1 when none.
double preset_adjust(const pugi::xml_node& prst);

// Callouts point at a spot outside their box (their tip).
bool is_callout(shape_geometry g);

// The geometry of a preset this draws; false for any other name.
bool preset_geometry(const char* name, shape_geometry& out);

// The fill element among spPr's children: true when there is one (noFill
// included), with the colour or shape_no_color.
bool read_fill(const pugi::xml_node& holder, const theme_colors& theme, std::uint32_t& out, bool* unread = nullptr);

// Fill and line from spPr, the style's references where spPr names none.
void read_look(const pugi::xml_node& sp_pr, const pugi::xml_node& style, const theme_colors& theme,
               std::uint32_t& fill, std::uint32_t& line, double& line_px, bool* fill_unread = nullptr);

// True while the drawing may take one more shape; past the limit it says
// so once in `out` and is false.
bool room_for_shape(shape_reading& out);

// A shape's text added to the drawing's words (its alt text).
void add_text(shape_reading& out, const std::string& t);

}  // namespace docx::shape_detail
