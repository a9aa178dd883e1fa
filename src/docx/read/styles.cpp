/*
 * Turns the style sheet's run and paragraph properties into structs whose fields can stay unset,
 * so that layers can be merged with the later one winning where it says something. `load` reads
 * the document defaults and each style definition. `resolve` then follows basedOn from a style to
 * its base, merges base first and caches the result, which `run_chain`, `para_chain` and
 * `heading_level` share. Since results are cached on first use, `load` has to run before any of
 * these, and `load_theme_fonts` before `family_of` is asked about a theme font.
 */
#include "read/styles.h"

#include "input_limits.h"
#include "xml/xml.h"

#include <algorithm>
#include <cstring>

namespace docx {
namespace {

// Changes A to Z only and leaves the bytes of multi-byte UTF-8 characters alone, so a name stays
// valid UTF-8 whatever the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "heading 1", "标题 1", "Überschrift 1" ... → 1; 0 when not a heading name.
int heading_from_name(const std::string& name) {
    // Compared with a name that `load` has already passed through `lower`, so the Latin entries
    // must be lowercase.
    static const char* const prefixes[] = {"heading", "标题", "標題", "überschrift", "titre", "título", "titolo",
                                           "заголовок", "kop", "nagłówek", "rubrik", "otsikko", "見出し"};
    for (const char* p : prefixes) {
        std::size_t n = std::strlen(p);
        if (name.compare(0, n, p) != 0) continue;
        std::size_t i = n;
        while (i < name.size() && name[i] == ' ') ++i;
        // The digit must be the last byte: "heading 2" and "heading2" give 2, while "heading 10"
        // and "heading 2 char" go on to the next prefix and end at 0.
        if (i + 1 == name.size() && name[i] >= '1' && name[i] <= '9') return name[i] - '0';
    }
    return 0;
}

}  // namespace

// Lays `o` over this one: what `o` sets wins, what it leaves unset keeps the earlier value.
// Callers therefore merge from the most general layer to the most specific.
void run_props::merge(const run_props& o) {
    // Negative means unset. Zero is a real value, so a derived style with bold 0 turns off a base
    // style's bold 1.
    auto take = [](std::int8_t& a, std::int8_t b) {
        if (b >= 0) a = b;
    };
    take(bold, o.bold);
    take(italic, o.italic);
    take(strike, o.strike);
    take(double_strike, o.double_strike);
    take(small_caps, o.small_caps);
    take(all_caps, o.all_caps);
    take(vanish, o.vanish);
    take(underline, o.underline);
    take(vertical, o.vertical);
    take(emphasis, o.emphasis);
    // The flag is separate from the value because a colour can be set to `no_color`; that must
    // still replace an inherited colour.
    if (o.color_set) color_set = true, color = o.color;
    if (o.highlight_set) highlight_set = true, highlight = o.highlight;
    if (o.shading_set) shading_set = true, shading = o.shading;
    if (!o.symbol_font.empty()) symbol_font = o.symbol_font;
    if (o.size > 0) size = o.size;
    take(latin_family, o.latin_family);
    take(east_asia_family, o.east_asia_family);
}

// Overwrites the fields it handles instead of merging into `f`, so it belongs after the last
// merge.
void run_props::apply_to(run_format& f) const {
    // Unset (-1) and off (0) both end as false here; the difference matters only while merging.
    f.bold = bold == 1;
    f.italic = italic == 1;
    f.strike = strike == 1;
    f.double_strike = double_strike == 1;
    f.small_caps = small_caps == 1;
    f.all_caps = all_caps == 1;
    f.underline = underline > 0 ? static_cast<underline_kind>(underline) : underline_kind::none;
    f.vertical = vertical > 0 ? static_cast<vertical_kind>(vertical) : vertical_kind::baseline;
    f.emphasis = emphasis > 0 ? static_cast<emphasis_kind>(emphasis) : emphasis_kind::none;
    // Black is what the page shows anyway; keeping it would only add noise.
    f.color = (color_set && color != 0x000000) ? color : no_color;
    f.highlight = highlight_set ? highlight : no_color;
    f.shading = shading_set ? shading : no_color;
}

// The same layering as for runs. A `num_id` of 0 counts as set and replaces an inherited list, and
// tab settings are combined with the inherited ones instead of replacing them.
void para_props::merge(const para_props& o) {
    if (o.align >= 0) align = o.align;
    if (o.rtl >= 0) rtl = o.rtl;
    if (o.outline_level >= 0) outline_level = o.outline_level;
    if (o.num_id >= 0) num_id = o.num_id;
    if (o.ilvl >= 0) ilvl = o.ilvl;
    // The value and its unit move together: 200 hundredths of a character read as 200 twips would
    // be a far smaller indent.
    if (o.indent_set) indent_set = true, indent_in_chars = o.indent_in_chars, first_line = o.first_line;
    if (o.left_set) left_set = true, left_in_chars = o.left_in_chars, left = o.left;
    borders.merge(o.borders);
    if (!o.tabs.empty()) merge_tab_settings(tabs, o.tabs);
}

namespace {

// Guesses the family from parts of the face name. Only the first 64 bytes are looked at, which
// bounds the work on an overlong name; a character split by the cut does no harm to a plain byte
// search.
font_family family_of(std::string_view face) {
    std::string f = lower(std::string(face.substr(0, 64)));
    auto has = [&f](const char* part) { return f.find(part) != std::string::npos; };
    // Checked in this order: "DejaVu Sans Mono" is monospace, "Microsoft
    // Sans Serif" sans, "华文中宋" serif.
    static const char* const mono[] = {" mono", "courier", "consolas", "menlo", "monaco", "lucida console",
                                       "source code", "inconsolata", "fixedsys", "fira code", "lucida sans typewriter"};
    static const char* const sans[] = {"sans", "arial", "calibri", "helvetica", "verdana", "tahoma", "segoe",
                                       "trebuchet", "gothic", "aptos", "roboto", "candara", "corbel", "yahei",
                                       "dengxian", "simhei", "heiti", "pingfang", "meiryo", "malgun", "\xE9\xBB\x91" /* 黑 */,
                                       "\xE7\xAD\x89\xE7\xBA\xBF" /* 等线 */, "\xE9\x9B\x85" /* 雅 */,
                                       "\xE5\xB9\xBC\xE5\x9C\x86" /* 幼圆 */, "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF" /* ゴシック */};
    static const char* const serif[] = {"serif", "times", "cambria", "georgia", "garamond", "antiqua", "palatino",
                                        "bookman", "schoolbook", "constantia", "song", "simsun", "fangsong", "kaiti",
                                        "mincho", "batang", "\xE5\xAE\x8B" /* 宋 */, "\xE6\xA5\xB7" /* 楷 */,
                                        "\xE4\xBB\xBF" /* 仿 */, "\xE6\x98\x8E\xE6\x9C\x9D" /* 明朝 */,
                                        "\xE6\x98\x8E\xE9\xAB\x94" /* 明體 */};
    // The leading space in " mono" matters: "DejaVu Sans Mono" matches, but "Monotype Corsiva"
    // does not.
    for (const char* m : mono)
        if (has(m)) return font_family::monospace;
    // Has to come before the serif table, since "sans serif" contains "serif" as well.
    for (const char* m : sans)
        if (has(m)) return font_family::sans_serif;
    for (const char* m : serif)
        if (has(m)) return font_family::serif;
    return font_family::none;
}

}  // namespace

font_family generic_family(std::string_view face) {
    // Asked for every run's fonts, and a document names a handful: the last
    // few answers are kept (per thread: conversions may run side by side).
    struct known {
        std::string face;
        font_family family;
    };
    constexpr std::size_t kept = 8;
    thread_local known recent[kept];
    thread_local std::size_t filled = 0, next = 0;
    // Searches only the slots filled so far; an empty face would otherwise match a slot that was
    // never written.
    for (std::size_t i = 0; i < filled; ++i)
        if (recent[i].face == face) return recent[i].family;
    const font_family f = family_of(face);
    // The entry owns a copy of the name, because `face` is only a view of text that may be gone by
    // the next call.
    recent[next] = {std::string(face), f};
    // The slots are used as a ring: with eight kept, the ninth new face replaces the one in slot
    // 0, the oldest. A hit does not move an entry.
    next = (next + 1) % kept;
    if (filled < kept) ++filled;
    return f;
}

// Takes exactly six hex digits in either case, so "FF8000" gives 0xFF8000. Null, "auto" and text
// of another length give `no_color`.
std::uint32_t parse_color(const char* s) {
    if (!s || std::strlen(s) != 6) return no_color;
    std::uint32_t v = 0;
    for (int i = 0; i < 6; ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return no_color;
        // Shifts the digits so far up by one hex place. Six digits reach at most 0xFFFFFF, so the
        // value cannot overflow.
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

// Names match exactly, case included; others, such as "none", give `no_color`. `name` must not be
// null, as it goes straight to strcmp.
std::uint32_t highlight_color(const char* name) {
    static const struct {
        const char* name;
        std::uint32_t rgb;
    } table[] = {
        {"yellow", 0xFFFF00},    {"green", 0x00FF00},      {"cyan", 0x00FFFF},       {"magenta", 0xFF00FF},
        {"blue", 0x0000FF},      {"red", 0xFF0000},        {"darkBlue", 0x000080},   {"darkCyan", 0x008080},
        {"darkGreen", 0x008000}, {"darkMagenta", 0x800080}, {"darkRed", 0x800000},   {"darkYellow", 0x808000},
        {"darkGray", 0x808080},  {"lightGray", 0xC0C0C0},  {"black", 0x000000},     {"white", 0xFFFFFF},
    };
    for (const auto& e : table)
        if (std::strcmp(e.name, name) == 0) return e.rgb;
    return no_color;
}

namespace {

// Folds only `s`, so `lower_prefix` must be given in lowercase ASCII or it can never match.
bool iequals_prefix(std::string_view s, std::string_view lower_prefix) {
    if (s.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_prefix[i]) return false;
    }
    return true;
}

bool is_symbol_font(std::string_view font) {
    // Symbol and Webdings must match in full, so "Symbol Neu" is not taken. Wingdings is a prefix,
    // which lets in "Wingdings 2" and "Wingdings 3".
    return (font.size() == 6 && iequals_prefix(font, "symbol")) || iequals_prefix(font, "wingdings") ||
           (font.size() == 8 && iequals_prefix(font, "webdings"));
}

std::int8_t on_off_of(const pugi::xml_node& c) {
    pugi::xml_attribute v = c.attribute("w:val");
    // An element without w:val means on, so a bare w:b gives 1. The result is 0 or 1, never the
    // unset -1, which callers use to tell that the element was seen.
    return static_cast<std::int8_t>(!v || on_off_value(v.value()) ? 1 : 0);
}

}  // namespace

// Reads only what this one rPr states; fields without an element stay unset, and a missing rPr
// gives a wholly unset result that changes nothing when merged.
run_props read_run_props(const pugi::xml_node& rpr) {
    run_props p;
    if (!rpr) return p;
    // One pass over the children; the first of each kind counts, as with
    // child(). Runs carry an rPr each, so this is on the hot path.
    bool size_seen = false, font_seen = false;
    for (pugi::xml_node c = rpr.first_child(); c; c = c.next_sibling()) {
        const char* name = c.name();
        // Checking the first character first keeps the read of `name[1]` within the string, even
        // for the empty name of a text node.
        if (name[0] != 'w' || name[1] != ':') continue;
        std::string_view local = name + 2;
        auto set_tri = [&](std::int8_t& field) {
            // A field that is no longer negative was set by an earlier element of the same name,
            // so the field itself serves as the seen flag.
            if (field < 0) field = on_off_of(c);
        };
        if (local == "b") set_tri(p.bold);
        else if (local == "i") set_tri(p.italic);
        else if (local == "strike") set_tri(p.strike);
        else if (local == "dstrike") set_tri(p.double_strike);
        else if (local == "smallCaps") set_tri(p.small_caps);
        else if (local == "caps") set_tri(p.all_caps);
        else if (local == "vanish") set_tri(p.vanish);
        else if (local == "u") {
            if (p.underline >= 0) continue;
            std::string_view v = attr(c, "w:val");
            // Stands for a missing value and for kinds not told apart below, such as "thick" or
            // "words".
            underline_kind k = underline_kind::single;
            // The order of tests decides mixed names: "dashDotHeavy" meets "Dot" and becomes
            // dotted before "ash" is tried. "ash" covers both "dash" and "Dash", and "wav" both
            // "wave" and "wavyHeavy".
            if (v == "none") k = underline_kind::none;
            else if (v == "double") k = underline_kind::double_line;
            else if (v.find("dotted") != std::string_view::npos || v.find("Dot") != std::string_view::npos) k = underline_kind::dotted;
            else if (v.find("ash") != std::string_view::npos) k = underline_kind::dashed;
            else if (v.find("wav") != std::string_view::npos) k = underline_kind::wavy;
            p.underline = static_cast<std::int8_t>(k);
        } else if (local == "vertAlign") {
            if (p.vertical >= 0) continue;
            std::string_view v = attr(c, "w:val");
            p.vertical = static_cast<std::int8_t>(v == "superscript" ? vertical_kind::superscript
                                                  : v == "subscript" ? vertical_kind::subscript
                                                                     : vertical_kind::baseline);
        } else if (local == "em") {
            if (p.emphasis >= 0) continue;
            std::string_view v = attr(c, "w:val");
            emphasis_kind k = v == "dot" ? emphasis_kind::dot
                            : v == "comma" ? emphasis_kind::comma
                            : v == "circle" ? emphasis_kind::circle
                            : v == "underDot" ? emphasis_kind::under_dot
                                              : emphasis_kind::none;
            p.emphasis = static_cast<std::int8_t>(k);
        } else if (local == "color") {
            if (p.color_set) continue;
            // Marked as set even when the value is "auto" and parses to `no_color`, so that a run
            // or style can undo an inherited colour.
            p.color_set = true;
            p.color = parse_color(attr(c, "w:val"));
        } else if (local == "highlight") {
            if (p.highlight_set) continue;
            p.highlight_set = true;
            p.highlight = highlight_color(attr(c, "w:val"));
        } else if (local == "shd") {
            if (p.shading_set) continue;
            p.shading_set = true;
            p.shading = parse_color(attr(c, "w:fill"));
            // A white fill counts as no shading, but `shading_set` stays true, so it still removes
            // a fill inherited from a base style.
            if (p.shading == 0xFFFFFF) p.shading = no_color;
        } else if (local == "sz") {
            if (size_seen) continue;
            // A flag of its own, because `size` can still be -1 after the first w:sz and a second
            // one must not take its place.
            size_seen = true;
            p.size = static_cast<int>(parse_int(attr(c, "w:val"), -1, 2, 3276));
        } else if (local == "rFonts") {
            if (font_seen) continue;
            font_seen = true;
            std::string_view font = attr(c, "w:ascii");
            // w:hAnsi is only a fallback for a missing or empty w:ascii.
            if (font.empty()) font = attr(c, "w:hAnsi");
            if (is_symbol_font(font)) p.symbol_font = std::string(font);
            // A theme font overrides the named one.
            auto theme_slot = [](std::string_view v) { return v.compare(0, 5, "major") == 0 ? major_theme_font : minor_theme_font; };
            // A theme reference is stored as a marker, not a family; `styles::family_of` looks it
            // up later. "majorHAnsi" gives the major slot, and a value without the "major" prefix
            // gives the minor one.
            if (pugi::xml_attribute t = c.attribute("w:asciiTheme")) p.latin_family = theme_slot(t.value());
            else if (!font.empty()) p.latin_family = static_cast<std::int8_t>(generic_family(font));
            std::string_view east = attr(c, "w:eastAsia");
            if (pugi::xml_attribute t = c.attribute("w:eastAsiaTheme")) p.east_asia_family = theme_slot(t.value());
            else if (!east.empty()) p.east_asia_family = static_cast<std::int8_t>(generic_family(east));
        }
    }
    return p;
}

namespace {

// Twips or hundredths of a character → tenths of an em; an em is the font
// size: half-points × 10 twips.
int em10_of(int value, bool in_chars, int font_size_half_points) {
    // Hundredths to tenths: 200, two characters, gives 20. The font size plays no part.
    if (in_chars) return value / 10;
    // Without a known size, 21 half-points (10.5 pt) is assumed, which also keeps the division
    // below from dividing by zero.
    int size = font_size_half_points > 0 ? font_size_half_points : 21;
    long long twips = static_cast<long long>(value) * 10;
    long long half = size * 5;
    // Rounds to the nearest, halves away from zero, by adding half the divisor with the sign of
    // the value. For 420 twips at size 21: (4200 + 105) / 210 = 20, two ems.
    return static_cast<int>((twips + (twips < 0 ? -half : half)) / (size * 10));
}

}  // namespace

// Negative for a hanging indent. An unset indent gives 0, the same as one set to zero.
int para_props::first_line_em10(int font_size_half_points) const {
    return indent_set ? em10_of(first_line, indent_in_chars, font_size_half_points) : 0;
}

int para_props::left_em10(int font_size_half_points) const {
    return left_set ? em10_of(left, left_in_chars, font_size_half_points) : 0;
}

// The paragraph counterpart of `read_run_props`: it records only what this pPr states and leaves
// inheritance to `merge`.
para_props read_para_props(const pugi::xml_node& ppr) {
    para_props p;
    if (!ppr) return p;
    // One pass over the children, the first of each kind counting (as
    // child() would): every paragraph has a pPr.
    bool align_seen = false, outline_seen = false, num_seen = false, ind_seen = false, borders_seen = false;
    for (pugi::xml_node c = ppr.first_child(); c; c = c.next_sibling()) {
        const char* name = c.name();
        if (name[0] != 'w' || name[1] != ':') continue;
        std::string_view local = name + 2;
        if (local == "jc") {
            if (align_seen) continue;
            align_seen = true;
            std::string_view v = attr(c, "w:val");
            align_kind a = align_kind::none;
            if (v == "left" || v == "start") a = align_kind::left;
            else if (v == "center") a = align_kind::center;
            else if (v == "right" || v == "end") a = align_kind::right;
            else if (v == "both" || v == "distribute" || v == "lowKashida" || v == "mediumKashida" || v == "highKashida")
                a = align_kind::justify;
            p.align = static_cast<std::int8_t>(a);
        } else if (local == "bidi") {
            if (p.rtl < 0) p.rtl = on_off_of(c);
        } else if (local == "outlineLvl") {
            if (outline_seen) continue;
            outline_seen = true;
            // Levels 0 to 8 can make a heading in `resolve`. 9 does not, but it is recorded as set
            // and so hides a level further down the chain.
            p.outline_level = static_cast<int>(parse_int(attr(c, "w:val"), 9, 0, 9));
        } else if (local == "numPr") {
            if (num_seen) continue;
            num_seen = true;
            // The two children are read separately, so a style can change the level alone and
            // inherit the list, or the reverse.
            if (const char* id = child_val(c, "w:numId")) p.num_id = static_cast<int>(parse_int(id, 0, 0, 1 << 30));
            if (const char* lv = child_val(c, "w:ilvl"))
                p.ilvl = static_cast<int>(parse_int(lv, 0, 0, limits::max_list_level));
        } else if (local == "tabs") {
            read_tab_settings(c, p.tabs);
        } else if (local == "pBdr") {
            if (borders_seen) continue;
            borders_seen = true;
            p.borders = read_border_set(c);
        } else if (local == "ind") {
            if (ind_seen) continue;
            ind_seen = true;
            pugi::xml_attribute chars = c.attribute("w:firstLineChars");
            pugi::xml_attribute hchars = c.attribute("w:hangingChars");
            pugi::xml_attribute first = c.attribute("w:firstLine");
            pugi::xml_attribute hanging = c.attribute("w:hanging");
            // Character units win over twips, but a zero there is passed over: firstLineChars 200
            // with firstLine 420 stores 200 in characters, while firstLineChars 0 with firstLine
            // 420 stores 420 twips.
            if (chars && parse_int(chars.value(), 0, -limits::max_indent_chars100, limits::max_indent_chars100) != 0) {
                p.indent_set = p.indent_in_chars = true;
                p.first_line = static_cast<int>(parse_int(chars.value(), 0, -limits::max_indent_chars100, limits::max_indent_chars100));
            } else if (hchars && parse_int(hchars.value(), 0, -limits::max_indent_chars100, limits::max_indent_chars100) != 0) {
                p.indent_set = p.indent_in_chars = true;
                // First-line and hanging indents share one field, told apart by sign: hangingChars
                // 200 becomes -200.
                p.first_line = -static_cast<int>(parse_int(hchars.value(), 0, -limits::max_indent_chars100, limits::max_indent_chars100));
            } else if (first || hanging) {
                p.indent_set = true;
                // w:firstLine wins when both are present. A zero counts here, so it can cancel an
                // inherited indent.
                p.first_line = static_cast<int>(first ? parse_int(first.value(), 0, -limits::max_indent_twips, limits::max_indent_twips)
                                                      : -parse_int(hanging.value(), 0, -limits::max_indent_twips, limits::max_indent_twips));
            }
            pugi::xml_attribute lchars = c.attribute("w:leftChars");
            if (!lchars) lchars = c.attribute("w:startChars");
            pugi::xml_attribute left = c.attribute("w:left");
            if (!left) left = c.attribute("w:start");
            // The same preference as for the first line: non-zero character units, then twips. The
            // start names were tried only where the left ones are absent.
            if (lchars && parse_int(lchars.value(), 0, -limits::max_indent_chars100, limits::max_indent_chars100) != 0) {
                p.left_set = p.left_in_chars = true;
                p.left = static_cast<int>(parse_int(lchars.value(), 0, -limits::max_indent_chars100, limits::max_indent_chars100));
            } else if (left) {
                p.left_set = true;
                p.left = static_cast<int>(parse_int(left.value(), 0, -limits::max_indent_twips, limits::max_indent_twips));
            }
        }
    }
    return p;
}

void styles::load(const pugi::xml_node& root, messages& msgs) {
    if (pugi::xml_node dd = root.child("w:docDefaults")) {
        pugi::xml_node rpr = dd.child("w:rPrDefault").child("w:rPr");
        default_run_ = read_run_props(rpr);
        if (const char* sz = child_val(rpr, "w:sz")) font_size_ = static_cast<int>(parse_int(sz, 21, 2, 3276));
        default_para_ = read_para_props(dd.child("w:pPrDefault").child("w:pPr"));
    }
    for (pugi::xml_node s : root.children("w:style")) {
        std::string id = attr(s, "w:styleId");
        // Without an id no paragraph or basedOn could refer to the style.
        if (id.empty()) continue;
        definition d;
        d.type = attr(s, "w:type");
        // Lowercased once here, since `resolve` compares it with lowercase heading names and
        // "title".
        d.name = lower(attr(s.child("w:name"), "w:val"));
        d.based_on = attr(s.child("w:basedOn"), "w:val");
        d.rpr = read_run_props(s.child("w:rPr"));
        d.ppr = read_para_props(s.child("w:pPr"));
        // A pugi node is a handle that does not own its data, so the parsed document must outlive
        // the nodes given out by `chain_nodes`.
        d.node = s;
        // The attribute itself must be present as well, so the outcome for a style without
        // w:default does not hang on how `on_off_value` treats empty text. The first default style
        // is kept.
        if (d.type == "paragraph" && on_off_value(attr(s, "w:default")) && s.attribute("w:default") &&
            default_para_style_.empty())
            default_para_style_ = id;
        if (d.type == "table" && on_off_value(attr(s, "w:default")) && s.attribute("w:default") &&
            default_table_style_.empty())
            default_table_style_ = id;
        // emplace keeps the first definition of a repeated id. `id` is moved from here, so the
        // default style names above have to be copied before this.
        defs_.emplace(std::move(id), std::move(d));
    }
    (void)msgs;
}

// Returns a reference into the cache, filled on first request. It writes to that cache although it
// is const, so threads must not share one object without a lock. Document defaults are not part of
// the result; `body_run` adds them for runs.
const styles::resolved& styles::resolve(const std::string& style_id) const {
    // Paragraph after paragraph asks about the same style.
    if (last_resolved_ && style_id == last_id_) return *last_resolved_;
    resolved& r = cache_[style_id];
    last_id_ = style_id;
    // Relies on `cache_` keeping its entries in place as it grows; a container that moves them
    // would leave this pointer and the returned references dangling.
    last_resolved_ = &r;
    if (r.done) return r;
    // Set before the work, which is done once. An id with no definition gets an empty chain and is
    // cached with its properties unset.
    r.done = true;
    // Walk up the chain (nearest first), bounded against basedOn cycles.
    std::vector<const definition*> chain;
    std::vector<std::string> ids;
    std::string id = style_id;
    for (int steps = 0; steps < limits::max_style_chain && !id.empty(); ++steps) {
        auto it = defs_.find(id);
        if (it == defs_.end()) break;
        bool seen = false;
        // With A based on B and B based on A, the chain stops at A, B. The linear search is
        // bounded by `max_style_chain`.
        for (const std::string& x : ids) seen = seen || x == id;
        if (seen) break;
        ids.push_back(id);
        chain.push_back(&it->second);
        id = it->second.based_on;
    }
    // Merges from the farthest base to the style itself, so the nearest definition has the last
    // word.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        r.rpr.merge((*it)->rpr);
        r.ppr.merge((*it)->ppr);
    }
    int outline = -1;
    // Nearest first this time: a style of another name based on "heading 2" is level 2, and a
    // heading name closer to the style beats one farther off.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const definition* d = chain[i];
        int h = heading_from_name(d->name);
        if (!h) {
            // When the name says nothing, the id may: "Heading2" is eight bytes, seven of prefix
            // and one digit.
            std::string lid = lower(ids[i]);
            if (lid.size() == 8 && lid.compare(0, 7, "heading") == 0 && lid[7] >= '1' && lid[7] <= '9') h = lid[7] - '0';
        }
        if (h) {
            r.heading = h;
            break;
        }
        if (d->name == "title") {
            r.heading = 1;
            break;
        }
        // Keeps the nearest level but goes on looking, so a heading name farther up the chain
        // still beats an outline level.
        if (outline == -1 && d->ppr.outline_level >= 0) outline = d->ppr.outline_level;
    }
    // Outline levels count from 0 and headings from 1, so level 0 becomes heading 1.
    if (!r.heading && outline >= 0 && outline < 9) r.heading = outline + 1;
    return r;
}

const run_props& styles::run_chain(const std::string& id) const { return resolve(id).rpr; }

void styles::load_theme_fonts(const pugi::xml_node& theme) {
    pugi::xml_node scheme = theme.child("a:themeElements").child("a:fontScheme");
    // The order is that of the indexes `family_of` computes: minor at 0, major at 1.
    const char* slots[] = {"a:minorFont", "a:majorFont"};
    for (int i = 0; i < 2; ++i) {
        pugi::xml_node f = scheme.child(slots[i]);
        theme_latin_[i] = generic_family(attr(f.child("a:latin"), "typeface"));
        std::string_view east = attr(f.child("a:ea"), "typeface");
        // Most themes leave the East Asian slot empty and name one per script.
        if (east.empty()) east = attr(f.find_child_by_attribute("a:font", "script", "Hans"), "typeface");
        theme_east_[i] = generic_family(east);
    }
}

// Turns a stored field into a family. The subtraction needs the major marker to be exactly one
// above the minor; unset and zero both give none.
font_family styles::family_of(std::int8_t field, bool east_asia) const {
    if (field == minor_theme_font || field == major_theme_font)
        return (east_asia ? theme_east_ : theme_latin_)[field - minor_theme_font];
    return field > 0 ? static_cast<font_family>(field) : font_family::none;
}

// The defaults with the default paragraph style's chain laid on top, built at the first call and
// kept, so that call must come after `load`.
const run_props& styles::body_run() const {
    if (!body_done_) {
        body_done_ = true;
        body_run_ = default_run_;
        if (!default_para_style_.empty()) body_run_.merge(run_chain(default_para_style_));
    }
    return body_run_;
}

// The size from the merged body run comes first; `font_size_` serves when no layer gives one.
int styles::body_size() const { return body_run().size > 0 ? body_run().size : font_size_; }
const para_props& styles::para_chain(const std::string& id) const { return resolve(id).ppr; }
int styles::heading_level(const std::string& id) const { return resolve(id).heading; }

// Follows the same links as `resolve` but returns the XML nodes, for properties that the structs
// do not hold. The walk ends at the step limit, an empty basedOn or an unknown id.
std::vector<pugi::xml_node> styles::chain_nodes(const std::string& style_id) const {
    std::vector<pugi::xml_node> chain;
    std::string id = style_id;
    for (int steps = 0; steps < limits::max_style_chain && !id.empty(); ++steps) {
        auto it = defs_.find(id);
        if (it == defs_.end()) break;
        chain.push_back(it->second.node);
        id = it->second.based_on;
    }
    // Base first, so a caller that applies the nodes in order lets the nearest style override.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

}  // namespace docx
