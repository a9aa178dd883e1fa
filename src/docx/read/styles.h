// Styles: docDefaults and w:style definitions with their basedOn chains,
// read into tri-state properties and merged once per style.
#pragma once

#include "messages.h"
#include "model/model.h"
#include "read/border_set.h"
#include "read/tab_stops.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace docx {

// Run properties as the document states them: -1 unset, 0 off, 1 on.
struct run_props {
    std::int8_t bold = -1, italic = -1, strike = -1, double_strike = -1;
    std::int8_t small_caps = -1, all_caps = -1, vanish = -1;
    std::int8_t underline = -1;  // underline_kind, or -1
    std::int8_t vertical = -1;   // vertical_kind, or -1
    std::int8_t emphasis = -1;   // emphasis_kind, or -1
    bool color_set = false, highlight_set = false, shading_set = false;
    std::uint32_t color = no_color, highlight = no_color, shading = no_color;
    std::string symbol_font;  // w:rFonts ascii, only kept for symbol fonts
    int size = -1;            // w:sz, half-points
    // Generic families of w:rFonts ascii (or hAnsi) and eastAsia:
    // font_family, a theme_font slot, or -1 when unset.
    std::int8_t latin_family = -1, east_asia_family = -1;

    // Fields set in `over` replace ours.
    void merge(const run_props& over);
    void apply_to(run_format& f) const;
};

struct para_props {
    std::int8_t align = -1;  // align_kind, or -1
    std::int8_t rtl = -1;
    int outline_level = -1;  // 0..9
    int num_id = -1;         // w:numPr; 0 switches numbering off
    int ilvl = -1;
    bool indent_set = false;
    bool indent_in_chars = false;  // w:firstLineChars/hangingChars: hundredths of a character
    int first_line = 0;            // twips, or hundredths of a character; negative: hanging
    bool left_set = false;
    bool left_in_chars = false;  // w:leftChars/startChars
    int left = 0;                // twips, or hundredths of a character
    border_set borders;          // w:pBdr: top, bottom, left, right
    std::vector<tab_setting> tabs;  // w:tabs

    // The first-line and left indents in tenths of an em at the given font size.
    int first_line_em10(int font_size_half_points) const;
    int left_em10(int font_size_half_points) const;

    void merge(const para_props& over);
};

// Reads a w:rPr / w:pPr element.
run_props read_run_props(const pugi::xml_node& rpr);
para_props read_para_props(const pugi::xml_node& ppr);

// The generic family a font face belongs to (none: not one we know).
font_family generic_family(std::string_view face);

// rFonts naming the theme's minor (body) or major (headings) font, kept
// in run_props' family fields beside the font_family values.
constexpr std::int8_t minor_theme_font = 4, major_theme_font = 5;

// A hex colour "RRGGBB" → 0xRRGGBB; "auto" and junk → no_color.
std::uint32_t parse_color(const char* s);
// w:highlight names ("yellow", "darkBlue", ...) → 0xRRGGBB.
std::uint32_t highlight_color(const char* name);

class styles {
public:
    void load(const pugi::xml_node& styles_root, messages& msgs);
    // The theme's fonts (a:fontScheme), read before or after load().
    void load_theme_fonts(const pugi::xml_node& theme_root);
    // A family field of run_props as a font_family, theme slots looked up.
    font_family family_of(std::int8_t field, bool east_asia) const;

    // Merged properties of a style and its basedOn chain (docDefaults
    // excluded). Unknown ids give empty properties.
    const run_props& run_chain(const std::string& style_id) const;
    const para_props& para_chain(const std::string& style_id) const;
    const run_props& defaults_run() const { return default_run_; }
    const para_props& defaults_para() const { return default_para_; }

    // Heading level 1..9 for a paragraph style (0: not a heading): the
    // nearest style in the chain named "heading N" (or a localised form) or
    // "Title" decides; else the nearest style outline level.
    int heading_level(const std::string& style_id) const;

    // Style id of the default paragraph style (w:default="1"), or "".
    const std::string& default_paragraph_style() const { return default_para_style_; }
    // Style id from a style's name ("heading 1") for documents that refer to
    // styles by name.
    bool has(const std::string& style_id) const { return defs_.count(style_id) != 0; }
    int font_size_half_points() const { return font_size_; }
    // The body text's run properties: docDefaults and the default paragraph style.
    const run_props& body_run() const;
    // Its size in half-points, Word's 10 pt when nothing says.
    int body_size() const;
    // The style's w:style elements, the root of its basedOn chain first.
    std::vector<pugi::xml_node> chain_nodes(const std::string& style_id) const;
    // Style id of the default table style (w:default="1"), or "".
    const std::string& default_table_style() const { return default_table_style_; }

private:
    struct definition {
        std::string name;  // lower-cased
        std::string based_on;
        std::string type;
        run_props rpr;
        para_props ppr;
        pugi::xml_node node;
    };
    struct resolved {
        bool done = false;
        run_props rpr;
        para_props ppr;
        int heading = 0;
    };
    std::unordered_map<std::string, definition> defs_;
    // Resolved on first use; lookups stay const for the readers.
    mutable std::unordered_map<std::string, resolved> cache_;  // nodes stay put: references are kept
    mutable std::string last_id_;
    mutable const resolved* last_resolved_ = nullptr;
    run_props default_run_;
    para_props default_para_;
    std::string default_para_style_;
    std::string default_table_style_;
    int font_size_ = 21;  // half-points; 10.5 pt, Word's CJK default
    font_family theme_latin_[2] = {font_family::none, font_family::none};  // minor, major
    font_family theme_east_[2] = {font_family::none, font_family::none};
    mutable bool body_done_ = false;
    mutable run_props body_run_;

    const resolved& resolve(const std::string& style_id) const;
};

}  // namespace docx
