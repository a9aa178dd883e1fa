// Pieces of SVG markup the metafile player writes (svg_player*.cpp):
// points, colours and numbers in their plain forms.
#pragma once

#include "image/metafile_internal.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace docx::metafile_detail {

constexpr double pi = 3.14159265358979323846;

inline void append_point(std::string& d, point p) {
    append_number(d, p.x);
    d += ' ';
    append_number(d, p.y);
}

inline void append_color(std::string& out, rgb c) {
    static const char hex[] = "0123456789abcdef";
    out += '#';
    for (std::uint8_t v : {c.r, c.g, c.b}) {
        out += hex[v >> 4];
        out += hex[v & 15];
    }
}

inline std::string color_attr(const char* name, rgb c) {
    std::string s = " ";
    s += name;
    s += "=\"";
    append_color(s, c);
    s += '"';
    return s;
}

// Six decimals, for transform factors that are small but matter.
inline void append_fine_number(std::string& out, double v) { append_number(out, v, 6, 1e6); }

inline bool finite_point(point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Path commands in device units, through the mapping `m`; `ok` turns
// false at a point that maps to no finite place (written as 0 0).
struct path_writer {
    const affine& m;
    std::string& d;
    bool ok = true;
    void move(point p) { put('M', p); }
    void line(point p) { put('L', p); }
    void put(char cmd, point p) {
        point q = m.apply(p);
        if (!finite_point(q)) {
            ok = false;
            q = {0, 0};
        }
        d += cmd;
        append_point(d, q);
    }
    void curve(point c1, point c2, point p) {
        put('C', c1);
        d += ' ';
        point q2 = m.apply(c2), q3 = m.apply(p);
        append_point(d, q2);
        d += ' ';
        append_point(d, q3);
    }
};

}  // namespace docx::metafile_detail
