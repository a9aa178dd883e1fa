// Text runs: the font chosen as a generic family, symbol fonts mapped to
// the characters they show, advances laid out as GDI does.
#include "image/metafile_internal.h"
#include "image/svg_markup.h"
#include "text/escape.h"
#include "text/symbol_fonts.h"
#include "text/utf8.h"

#include <algorithm>
#include <cmath>

namespace docx::metafile_detail {

namespace {

// Allowed in XML 1.0 and worth showing: the escaper's rule without line
// feeds, so that the escaper drops nothing once the advances are laid out.
bool text_char_ok(char32_t c) { return c >= 0x20 && allowed_in_html(c); }

std::string generic_family(const font_def& f) {
    switch (f.pitch_family >> 4) {
    case 1: return "serif";
    case 2: return "sans-serif";
    case 3: return "monospace";
    case 4: return "cursive";
    default: break;
    }
    const std::string& n = f.face;
    auto has = [&](const char* s) { return n.find(s) != std::string::npos; };
    if (has("Courier") || has("Mono") || has("Consolas")) return "monospace";
    if (has("Sans") || has("Gothic") || has("Hei") || has("\xE9\xBB\x91")) return "sans-serif";  // 黑
    if (has("Times") || has("Roman") || has("Georgia") || has("Garamond") || has("Cambria") ||
        has("Song") || has("Ming") || has("Mincho") || has("Serif") || has("\xE5\xAE\x8B"))  // 宋
        return "serif";
    return "sans-serif";
}

// Faces that hold what symbol fonts stand for: maths fonts first, as the
// pieces of tall brackets and the operators are theirs.
constexpr const char* symbol_fallback = "'Cambria Math', 'STIX Two Math', 'Segoe UI Symbol', serif";

// Text drawn with a symbol font is glyph codes (bytes, or U+F0xx from the
// wide records): each becomes the character it stands for; characters past
// those codes and outside the private-use area are text already. All or
// nothing: a code with no known character leaves the run to the font
// itself, which can still show it where it is installed.
bool map_symbol_run(const std::string& face, std::u32string& chars) {
    std::u32string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        if (c < 0x20 || (c > 0xFF && (c < 0xE000 || c > 0xF8FF))) {
            out += c;
            continue;
        }
        std::uint32_t m = map_symbol(face, c);
        if (!m) return false;
        out += static_cast<char32_t>(m);
    }
    chars.swap(out);
    return true;
}

// Keeps only the characters XML can carry; a dropped character's advance
// goes to its neighbour so that the rest stay in place. Returns the
// advance of those dropped before the first one kept.
double keep_xml_chars(const std::u32string& source, const std::vector<double>* advances, std::u32string& chars,
                      std::vector<double>& adv) {
    double lead = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        char32_t c = source[i];
        double a = advances ? (*advances)[i] : 0;
        if (c == U'\t') c = U' ';
        if (!text_char_ok(c)) {
            if (adv.empty())
                lead += a;
            else
                adv.back() += a;
            continue;
        }
        chars += c;
        adv.push_back(a);
    }
    return lead;
}

// The font's family, size, weight, slant and lines as SVG attributes.
void append_font(std::string& e, const font_def& f, double em, bool symbols) {
    e += " font-family=\"";
    std::string face;
    for (char c : f.face) {
        // No family name holds these; a colon would let a name read as a
        // scheme ("javascript:") to anything that scans the drawing.
        if (c == '\'' || c == '"' || c == '<' || c == '>' || c == '&' || c == ';' || c == ':' || c == '\\' ||
            static_cast<unsigned char>(c) < 0x20)
            continue;
        face += c;
    }
    if (!face.empty() && face[0] == '@') face.erase(0, 1);  // vertical CJK font name
    if (symbols) {
        e += symbol_fallback;  // never the symbol font: it would read the characters as codes again
    } else {
        if (!face.empty()) e += "'" + face + "', ";
        e += generic_family(f);
    }
    e += "\" font-size=\"";
    append_number(e, em);
    e += '"';
    if (f.weight >= 600) e += " font-weight=\"bold\"";
    if (f.italic) e += " font-style=\"italic\"";
    if (f.underline || f.strikeout) {
        e += " text-decoration=\"";
        if (f.underline) e += "underline";
        if (f.underline && f.strikeout) e += ' ';
        if (f.strikeout) e += "line-through";
        e += '"';
    }
}

}  // namespace

void svg_player::text(const text_run& run) {
    if (failed_) return;
    flush_lines();
    affine m = to_device();
    if (run.has_rect && (run.options & 0x2) && !in_path_) {  // ETO_OPAQUE
        brush_def bk;
        bk.color = dc_.bk_color;
        fill_rects({run.rect[0], run.rect[1], run.rect[2], run.rect[3]}, bk, false);
    }
    if (run.glyph_indices || run.chars.empty() || in_path_) return;

    std::u32string source = run.chars;
    bool symbols = is_symbol_font(dc_.font.face) && map_symbol_run(dc_.font.face, source);

    std::u32string chars;
    std::vector<double> adv;
    const bool use_adv = run.advances.size() == source.size();
    const double lead = keep_xml_chars(source, use_adv ? &run.advances : nullptr, chars, adv);
    if (chars.empty()) return;

    const font_def& f = dc_.font;
    point ux = m.apply_vector({1, 0}), uy = m.apply_vector({0, 1});
    double sx = std::hypot(ux.x, ux.y), sy = std::hypot(uy.x, uy.y);
    double em_logical = f.height < 0 ? -f.height : f.height / 1.12;
    double em = em_logical > 0 ? em_logical * sy : 12 * px_unit_;
    if (!std::isfinite(em) || em <= 0) return;
    if (em > 1e6) return;

    double base = sx > 0 ? std::atan2(ux.y, ux.x) : 0;
    if (m.det() < 0 && ux.x < 0) base += pi;  // mirrored x: GDI still writes left to right
    double angle = base - f.escapement / 10.0 * pi / 180;
    if (!std::isfinite(angle)) angle = 0;
    point u{std::cos(angle), std::sin(angle)}, v{-std::sin(angle), std::cos(angle)};

    point origin = (dc_.text_align & 1) ? dc_.cur : run.ref;  // TA_UPDATECP
    point o = m.apply(origin);
    if (!finite_point(o)) return;

    double total = lead;
    for (double a : adv) total += a;
    double total_dev = total * sx;

    double voff = 0;
    switch (dc_.text_align & 24) {
    case 0: voff = 0.9 * em; break;    // TA_TOP
    case 8: voff = -0.22 * em; break;  // TA_BOTTOM
    default: break;                    // TA_BASELINE
    }
    const char* anchor = nullptr;
    double uoff = lead * sx;
    switch (dc_.text_align & 6) {
    case 2:  // TA_RIGHT
        if (use_adv) uoff -= total_dev; else anchor = "end";
        break;
    case 6:  // TA_CENTER
        if (use_adv) uoff -= total_dev / 2; else anchor = "middle";
        break;
    default: break;
    }
    point start{o.x + u.x * uoff + v.x * voff, o.y + u.y * uoff + v.y * voff};
    if (dc_.text_align & 1) {
        if (use_adv) dc_.cur.x += total;
    }

    bool rotated = std::fabs(angle) > 1e-6;
    std::string e = "<text xml:space=\"preserve\"";
    if (rotated) {
        e += " transform=\"translate(";
        append_point(e, start);
        e += ") rotate(";
        append_number(e, angle * 180 / pi);
        e += ")\"";
    }
    e += " x=\"";
    double x0 = rotated ? 0 : start.x;
    if (use_adv) {
        double pos = 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (i) e += ' ';
            append_number(e, x0 + pos * sx);
            pos += adv[i];
        }
    } else {
        append_number(e, x0);
    }
    e += "\" y=\"";
    append_number(e, rotated ? 0 : start.y);
    e += '"';
    append_font(e, f, em, symbols);
    if (anchor) e += std::string(" text-anchor=\"") + anchor + '"';
    e += color_attr("fill", dc_.text_color);
    e += '>';
    std::string utf8;
    for (char32_t c : chars) append_utf8(utf8, c);
    append_attr(e, utf8);  // quotes escaped too, as SVG text always had them
    e += "</text>";
    sync_clip();
    append(e);
    note_drawn();
}

}  // namespace docx::metafile_detail
