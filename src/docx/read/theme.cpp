// DrawingML colours against the theme.
#include "read/theme.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace docx {
namespace {

// The result indexes theme_colors::scheme, so the order of names must match that array. With
// aliases off, tx1, bg1, tx2 and bg2 give -1.
int scheme_index(std::string_view name, bool aliases = true) {
    static constexpr const char* names[] = {"dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2",
                                            "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
    for (std::size_t i = 0; i < 12; ++i)
        if (name == names[i]) return static_cast<int>(i);
    if (!aliases) return -1;
    // The names a schemeClr may use for the text and background colours.
    if (name == "tx1") return 0;
    if (name == "bg1") return 1;
    if (name == "tx2") return 2;
    if (name == "bg2") return 3;
    return -1;
}

// out is written only once six digits have been read, so a short or malformed value leaves it as
// it was.
bool parse_hex(const char* s, std::uint32_t& out) {
    if (std::strlen(s) != 6) return false;
    std::uint32_t v = 0;
    for (int i = 0; i < 6; ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    out = v;
    return true;
}

// A few preset names charts use; the rest fall back to black.
std::uint32_t preset_color(std::string_view name) {
    if (name == "white") return 0xFFFFFF;
    if (name == "red") return 0xFF0000;
    if (name == "green") return 0x008000;
    if (name == "blue") return 0x0000FF;
    if (name == "yellow") return 0xFFFF00;
    if (name == "gray" || name == "grey") return 0x808080;
    if (name == "orange") return 0xFFA500;
    return 0;
}

double fraction(const pugi::xml_node& n) {
    // Per-thousandths of a percent; a stray value is clamped, not trusted.
    return static_cast<double>(parse_int(attr(n, "val"), 100000, 0, 1000000)) / 100000.0;
}

std::uint8_t channel(std::uint32_t rgb, int shift) { return static_cast<std::uint8_t>((rgb >> shift) & 0xFF); }

std::uint32_t pack(double r, double g, double b) {
    // Clamping before scaling keeps a channel within its byte, so packing can't spill into the
    // neighbouring one. 0.5 gives lround(127.5) = 128.
    auto c = [](double v) {
        long n = std::lround(std::max(0.0, std::min(1.0, v)) * 255);
        return static_cast<std::uint32_t>(n);
    };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

// keep is the share of rgb that stays. Red mixed with white at 0.4 keeps r at 1 and lifts g and b
// to 0.6, giving 0xFF9999. A keep above 1 overshoots and is cut off in pack.
std::uint32_t mix(std::uint32_t rgb, std::uint32_t with, double keep) {
    double r = channel(rgb, 16) / 255.0, g = channel(rgb, 8) / 255.0, b = channel(rgb, 0) / 255.0;
    double R = channel(with, 16) / 255.0, G = channel(with, 8) / 255.0, B = channel(with, 0) / 255.0;
    return pack(r * keep + R * (1 - keep), g * keep + G * (1 - keep), b * keep + B * (1 - keep));
}

}  // namespace

// Red with mod 0.5 and off 0 goes from l = 0.5 to 0.25 with s = 1, so q = 0.5 and p = 0, and comes
// back as 0x800000.
std::uint32_t adjust_luminance(std::uint32_t rgb, double mod, double off) {
    double r = channel(rgb, 16) / 255.0, g = channel(rgb, 8) / 255.0, b = channel(rgb, 0) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double l = (mx + mn) / 2, h = 0, s = 0;
    // Greys have no spread between channels. They skip this block, which would divide by zero, and
    // keep h and s at 0.
    if (mx > mn) {
        double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        // mx is a copy of one of the three channels, so the exact comparison holds. The sector
        // number lies in 0 to 6, and dividing by 6 makes the hue a fraction of a turn.
        if (mx == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    // The scale comes before the shift, so black with mod 0.5 and off 0.5 becomes mid grey.
    l = std::max(0.0, std::min(1.0, l * mod + off));
    if (s == 0) return pack(l, l, l);
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    auto hue = [&](double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    return pack(hue(h + 1.0 / 3), hue(h), hue(h - 1.0 / 3));
}

theme_colors read_theme_colors(const pugi::xml_node& theme) {
    theme_colors t;
    pugi::xml_node scheme = theme.child("a:themeElements").child("a:clrScheme");
    for (pugi::xml_node c : scheme.children()) {
        int i = scheme_index(local_name(c.name()), false);
        if (i < 0) continue;
        // Left unset, because read_color fills it whenever it returns true and it isn't read
        // otherwise.
        std::uint32_t v;
        // The half-filled t serves as the theme here, so an entry that is itself a schemeClr sees
        // the defaults or the entries read before it.
        if (read_color(c, t, v)) t.scheme[static_cast<std::size_t>(i)] = v;
    }
    return t;
}

// A colour element with an unusable value is passed over and the next sibling tried. out changes
// only on success.
bool read_color(const pugi::xml_node& holder, const theme_colors& theme, std::uint32_t& out) {
    for (pugi::xml_node c : holder.children()) {
        std::uint32_t v = 0;
        if (is(c, "a:srgbClr")) {
            if (!parse_hex(attr(c, "val"), v)) continue;
        } else if (is(c, "a:schemeClr")) {
            int i = scheme_index(attr(c, "val"));
            if (i < 0) continue;
            v = theme.scheme[static_cast<std::size_t>(i)];
        } else if (is(c, "a:sysClr")) {
            // The recorded lastClr wins. Without a usable one, "window" is white and other system
            // colours are black.
            if (!parse_hex(attr(c, "lastClr"), v)) v = std::strcmp(attr(c, "val"), "window") == 0 ? 0xFFFFFF : 0;
        } else if (is(c, "a:prstClr")) {
            v = preset_color(attr(c, "val"));
        } else {
            continue;
        }
        double mod = 1, off = 0;
        bool lum = false;
        // shade and tint act at once, in document order. lumMod and lumOff are collected and
        // applied together after the loop, wherever they stand among the children.
        for (pugi::xml_node t : c.children()) {
            if (is(t, "a:lumMod")) {
                mod = fraction(t);
                lum = true;
            } else if (is(t, "a:lumOff")) {
                off = fraction(t);
                lum = true;
            } else if (is(t, "a:shade")) {
                v = mix(v, 0x000000, fraction(t));
            } else if (is(t, "a:tint")) {
                v = mix(v, 0xFFFFFF, fraction(t));
            }
        }
        if (lum) v = adjust_luminance(v, mod, off);
        out = v;
        return true;
    }
    return false;
}

}  // namespace docx
