// Equations: OMML → presentation MathML.
//
// One writer walks an m:oMath in document order and appends MathML. Every
// argument slot (m:e, m:num, m:sub, ...) becomes exactly one MathML element:
// the single item it produced, an <mrow> around several, or an empty <mrow/>,
// so fractions and scripts always get the children MathML requires.
#include "read/omml.h"

#include "text/utf8.h"
#include "write/escape.h"
#include "xml/xml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace docx {
namespace {

// Containers inside containers. Real equations stay far below this; deeper
// content is written as plain text so the recursion stays bounded.
constexpr int max_math_depth = 64;
// Fields inside fields; beyond this they are only counted.
constexpr std::size_t max_field_nesting = 64;
// Columns described one by one in a columnalign list; renderers repeat the
// last value for the rest.
constexpr int max_listed_columns = 64;
// Different messages from one call (each unknown element name is one).
constexpr std::size_t max_message_kinds = 32;

const char* const mathml_open = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"";
const std::size_t mtext_close_size = std::strlen("</mtext>");

// ---------------------------------------------------------------- characters

// Decodes one UTF-8 character at s[i] and advances i. Invalid bytes are
// skipped (returns false); append_text would drop them anyway.
bool next_char(std::string_view s, std::size_t& i, char32_t& cp) {
    const utf8_char c = decode_utf8(s, i);
    i += c.length;
    cp = c.cp;
    return c.valid;
}

enum class char_kind { letter, digit, text, space, mark, invisible, symbol };

// Scripts that are words, not variables: kept as <mtext>.
bool is_text_script(char32_t c) {
    return (c >= 0x0530 && c < 0x1D00) ||    // Armenian, Hebrew, Arabic, Indic, Thai, Georgian, ...
           (c >= 0x2E80 && c <= 0x2FFF) ||   // CJK radicals
           (c >= 0x3000 && c <= 0x9FFF) ||   // CJK punctuation, kana, ideographs
           (c >= 0xA000 && c <= 0xD7FF) ||   // Yi, Hangul
           (c >= 0xF900 && c <= 0xFAFF) ||   // CJK compatibility ideographs
           (c >= 0xFB1D && c <= 0xFDFF) ||   // Hebrew and Arabic presentation forms
           (c >= 0xFE30 && c <= 0xFE4F) ||   // CJK compatibility forms
           (c >= 0xFE70 && c <= 0xFEFE) ||   // Arabic presentation forms
           (c >= 0xFF00 && c <= 0xFFEF) ||   // fullwidth forms
           (c >= 0x10000 && !(c >= 0x1D400 && c <= 0x1D7FF));
}

char_kind classify(char32_t c) {
    if (c >= '0' && c <= '9') return char_kind::digit;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return char_kind::letter;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return char_kind::space;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return char_kind::invisible;  // controls: not allowed in HTML
    if (c < 0x80) return char_kind::symbol;
    if (c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F) return char_kind::space;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || c == 0x2060 || c == 0xFEFF ||
        (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF))
        return char_kind::invisible;
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
        (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F))
        return char_kind::mark;
    if (c == 0xD7 || c == 0xF7) return char_kind::symbol;  // × ÷
    if (c == 0xB5 || (c >= 0xC0 && c <= 0x24F)) return char_kind::letter;
    if (c >= 0x370 && c <= 0x3FF) return c == 0x37E || c == 0x387 ? char_kind::symbol : char_kind::letter;
    if (c >= 0x400 && c <= 0x52F) return char_kind::letter;    // Cyrillic
    if (c >= 0x1D00 && c <= 0x1FFF) return char_kind::letter;  // phonetic, Latin and Greek extended
    if (c >= 0x2100 && c <= 0x214F) return char_kind::letter;  // letterlike: ℝ ℏ ℓ ...
    // ∂ ∅ ∇ ∞ are ordinary symbols in formulas, not operators.
    if (c == 0x2202 || c == 0x2205 || c == 0x2207 || c == 0x221E) return char_kind::letter;
    if (c >= 0x1D400 && c <= 0x1D7FF) return c >= 0x1D7CE ? char_kind::digit : char_kind::letter;
    if (is_text_script(c)) return char_kind::text;
    return char_kind::symbol;
}

// Word shows these keyboard characters as their mathematical forms.
std::string_view operator_form(std::string_view unit) {
    if (unit == "-") return "\xE2\x88\x92";   // U+2212 minus
    if (unit == "'") return "\xE2\x80\xB2";   // U+2032 prime
    return unit;
}

// Names set upright even outside m:func. Short ones that read as products of
// variables (tr, lg, Re, ...) are left out.
bool is_function_name(std::string_view s) {
    static const char* const names[] = {
        "sin",    "cos",    "tan",    "cot",    "sec",    "csc", "sinh", "cosh", "tanh", "coth", "sech", "csch",
        "arcsin", "arccos", "arctan", "arccot", "arcsec", "arccsc", "log", "ln", "exp", "lim", "max", "min",
        "sup",    "inf",    "det",    "dim",    "ker",    "gcd", "lcm", "sgn",
    };
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

// Combining accents (what Word stores in m:acc) and their spacing forms,
// which MathML renderers draw and stretch over the base.
std::string_view accent_form(std::string_view chr) {
    struct pair {
        const char* combining;
        const char* spacing;
    };
    static const pair pairs[] = {
        {"\xCC\x80", "`"},                 // U+0300 grave
        {"\xCC\x81", "\xC2\xB4"},          // U+0301 acute → U+00B4
        {"\xCC\x82", "\xCB\x86"},          // U+0302 circumflex → U+02C6
        {"\xCC\x83", "\xCB\x9C"},          // U+0303 tilde → U+02DC
        {"\xCC\x84", "\xC2\xAF"},          // U+0304 macron → U+00AF
        {"\xCC\x85", "\xC2\xAF"},          // U+0305 overline → U+00AF
        {"\xCC\x86", "\xCB\x98"},          // U+0306 breve → U+02D8
        {"\xCC\x87", "\xCB\x99"},          // U+0307 dot → U+02D9
        {"\xCC\x88", "\xC2\xA8"},          // U+0308 diaeresis → U+00A8
        {"\xCC\x8A", "\xCB\x9A"},          // U+030A ring → U+02DA
        {"\xCC\x8C", "\xCB\x87"},          // U+030C caron → U+02C7
        {"\xE2\x83\x90", "\xE2\x86\xBC"},  // U+20D0 left harpoon → U+21BC
        {"\xE2\x83\x91", "\xE2\x87\x80"},  // U+20D1 right harpoon → U+21C0
        {"\xE2\x83\x96", "\xE2\x86\x90"},  // U+20D6 left arrow → U+2190
        {"\xE2\x83\x97", "\xE2\x86\x92"},  // U+20D7 right arrow → U+2192
        {"\xE2\x83\x9B", "\xE2\x83\x9B"},  // U+20DB three dots: no spacing form
        {"\xE2\x83\xA1", "\xE2\x86\x94"},  // U+20E1 left right arrow → U+2194
    };
    for (const pair& p : pairs)
        if (chr == p.combining) return p.spacing;
    return chr;
}

bool is_integral(std::string_view chr) {
    static const char* const integrals[] = {
        "∫", "∬", "∭", "∮", "∯", "∰", "∱", "∲", "∳", "⨌",
    };
    for (const char* s : integrals)
        if (chr == s) return true;
    return false;
}

// ---------------------------------------------------------------- properties

// m:val of `child` under `parent`; false when the child or the attribute is absent.
bool m_val(const pugi::xml_node& parent, const char* child, std::string_view& value) {
    pugi::xml_attribute a = parent.child(child).attribute("m:val");
    if (!a) return false;
    value = a.value();
    return true;
}

// OMML on/off property: absent → def; present without m:val → on.
bool m_on(const pugi::xml_node& parent, const char* child, bool def) {
    pugi::xml_node c = parent.child(child);
    if (!c) return def;
    return on_off_value(c.attribute("m:val").value());
}

// Property elements (m:fPr, m:ctrlPr, w:rPr, ...) and markers without content.
bool is_ignorable(const char* name) {
    std::string_view n = name;
    if (n.size() > 2 && n.compare(n.size() - 2, 2, "Pr") == 0) return true;
    if (n.compare(0, 2, "w:") == 0) {
        if (n.size() > 5 && n.compare(n.size() - 5, 5, "Start") == 0) return true;
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "End") == 0) return true;
        return n == "w:proofErr" || n == "w:lastRenderedPageBreak" || n == "w:commentReference";
    }
    return false;
}

// Text under a node, walked without recursion (used where the tree is too
// deep to convert, and for elements we don't know).
std::string all_text(const pugi::xml_node& root) {
    std::string s;
    pugi::xml_node n = root.first_child();
    while (n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            pugi::xml_node p = n.parent();
            if (!is(p, "w:instrText") && !is(p, "w:delText") && !is(p, "w:delInstrText")) s += n.value();
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling()) n = n.parent();
        if (n == root) break;
        n = n.next_sibling();
    }
    return s;
}

std::string unsupported(const pugi::xml_node& n) {
    std::string name = n.name();
    if (name.size() > 64) name = name.substr(0, 64) + "...";  // names come from the document
    return "equation element <" + name + "> not supported, its text kept";
}

// mathvariant for a script (m:scr) and weight/slant; "normal" for plain roman.
std::string_view variant(std::string_view scr, bool bold, bool italic) {
    if (scr == "script") return bold ? "bold-script" : "script";
    if (scr == "fraktur") return bold ? "bold-fraktur" : "fraktur";
    if (scr == "double-struck") return "double-struck";
    if (scr == "monospace") return "monospace";
    if (scr == "sans-serif") {
        if (bold) return italic ? "sans-serif-bold-italic" : "bold-sans-serif";
        return italic ? "sans-serif-italic" : "sans-serif";
    }
    if (bold) return italic ? "bold-italic" : "bold";
    return italic ? "italic" : "normal";
}

struct run_style {
    bool normal_text = false;  // m:nor: plain text, not math
    bool sty_set = false;      // m:sty present
    bool bold = false;
    bool italic = true;        // letters are italic unless m:sty says otherwise
    std::string_view scr = "roman";
};

run_style read_run_style(const pugi::xml_node& rpr) {
    run_style s;
    s.normal_text = m_on(rpr, "m:nor", false);
    std::string_view v;
    if (m_val(rpr, "m:sty", v)) {
        s.sty_set = true;
        s.bold = v == "b" || v == "bi";
        s.italic = v == "i" || v == "bi";
    }
    if (m_val(rpr, "m:scr", v) && !v.empty()) s.scr = v;
    return s;
}

// ---------------------------------------------------------------- writer

class writer {
public:
    writer(std::string& out, messages& msgs) : out_(out), msgs_(msgs) {}

    void math(const pugi::xml_node& omath, bool display) {
        out_ += mathml_open;
        if (display) out_ += " display=\"block\"";
        out_ += '>';
        display_ = display;
        items_ = 0;
        depth_ = 0;
        mtext_end_ = std::string::npos;
        fields_.clear();
        field_overflow_ = 0;
        instruction_open_ = 0;
        content(omath);
        if (instruction_open_ > 0) note("unterminated field in an equation, text after it left out");
        out_ += "</math>";
    }

    void note(const std::string& what) {
        if (reported_.size() >= max_message_kinds) return;
        if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
        reported_.push_back(what);
        msgs_.add(what, "equation");
    }

private:
    std::string& out_;
    messages& msgs_;
    std::vector<std::string> reported_;  // one message per kind per equation call

    bool display_ = false;
    int items_ = 0;       // MathML elements written at the current level
    int depth_ = 0;
    // Where the last <mtext> ended: text written right after it joins it.
    std::size_t mtext_end_ = std::string::npos;
    // Function names (m:fName) and the bases built on them are upright.
    bool function_name_ = false;

    // Equation array rows: '&' starts the next aligned column and the first
    // '#' separates the equation number. Only at a row's top level; deeper,
    // the alignment marks are dropped.
    enum class amp { literal, drop, split };
    amp amp_ = amp::literal;
    bool number_mark_used_ = false;

    // Complex fields (w:fldChar): the instruction part is hidden.
    std::vector<bool> fields_;  // true while in the instruction part
    std::size_t field_overflow_ = 0;
    int instruction_open_ = 0;

    // ---- output primitives

    void done_item() {
        ++items_;
        mtext_end_ = std::string::npos;
    }

    void token(const char* tag, std::string_view mathvariant, std::string_view text) {
        out_ += '<';
        out_ += tag;
        if (!mathvariant.empty()) {
            out_ += " mathvariant=\"";
            append_attr(out_, mathvariant);
            out_ += '"';
        }
        out_ += '>';
        append_text(out_, text);
        out_ += "</";
        out_ += tag;
        out_ += '>';
        done_item();
    }

    void mo(std::string_view text) { token("mo", {}, text); }

    void space(const char* width) {
        out_ += "<mspace width=\"";
        out_ += width;
        out_ += "\"/>";
        done_item();
    }

    // Plain text. Renderers trim spaces at the edges of token elements, so
    // those become no-break spaces; adjacent pieces join into one <mtext>.
    void mtext(std::string_view text) {
        if (text.empty()) return;
        bool joining = mtext_end_ == out_.size();
        if (joining)
            out_.resize(out_.size() - mtext_close_size);
        else
            out_ += "<mtext>";
        std::size_t lead = 0;
        if (!joining)
            while (lead < text.size() && text[lead] == ' ') ++lead;
        std::size_t trail = 0;
        while (trail < text.size() - lead && text[text.size() - 1 - trail] == ' ') ++trail;
        for (std::size_t k = 0; k < lead; ++k) out_ += "\xC2\xA0";
        append_text(out_, text.substr(lead, text.size() - lead - trail));
        for (std::size_t k = 0; k < trail; ++k) out_ += "\xC2\xA0";
        out_ += "</mtext>";
        if (!joining) ++items_;
        mtext_end_ = out_.size();
    }

    void next_cell() {
        out_ += "</mtd><mtd>";
        mtext_end_ = std::string::npos;
    }

    // ---- walking

    bool hidden() const { return instruction_open_ > 0; }

    void field_char(const pugi::xml_node& c) {
        std::string_view type = attr(c, "w:fldCharType");
        if (type == "begin") {
            if (fields_.size() >= max_field_nesting) {
                ++field_overflow_;
                return;
            }
            fields_.push_back(true);
            ++instruction_open_;
        } else if (type == "separate") {
            if (field_overflow_ > 0 || fields_.empty() || !fields_.back()) return;
            fields_.back() = false;
            --instruction_open_;
        } else if (type == "end") {
            if (field_overflow_ > 0) {
                --field_overflow_;
                return;
            }
            if (fields_.empty()) return;
            if (fields_.back()) --instruction_open_;
            fields_.pop_back();
        }
    }

    // The children of a node, in order. All recursion passes through here.
    void content(const pugi::xml_node& n) {
        if (depth_ >= max_math_depth) {
            note("equation nested too deeply, inner part kept as plain text");
            mtext(all_text(n));
            return;
        }
        ++depth_;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) element(c);
        --depth_;
    }

    // An argument slot as exactly one MathML element.
    void arg(const pugi::xml_node& n, bool keep_function_name = false) {
        std::size_t start = out_.size();
        int saved_items = items_;
        amp saved_amp = amp_;
        bool saved_fn = function_name_;
        items_ = 0;
        mtext_end_ = std::string::npos;
        if (amp_ == amp::split) amp_ = amp::drop;
        if (!keep_function_name) function_name_ = false;
        if (n) content(n);
        if (items_ == 0) {
            out_ += "<mrow/>";
        } else if (items_ > 1) {
            out_.insert(start, "<mrow>");
            out_ += "</mrow>";
        }
        items_ = saved_items;
        amp_ = saved_amp;
        function_name_ = saved_fn;
        mtext_end_ = std::string::npos;
    }

    // Content inside an element that is itself an inferred <mrow> (msqrt, mtd, ...).
    void inferred(const pugi::xml_node& n) {
        int saved_items = items_;
        amp saved_amp = amp_;
        bool saved_fn = function_name_;
        mtext_end_ = std::string::npos;
        if (amp_ == amp::split) amp_ = amp::drop;
        function_name_ = false;
        if (n) content(n);
        items_ = saved_items;
        amp_ = saved_amp;
        function_name_ = saved_fn;
        mtext_end_ = std::string::npos;
    }

    // Has content beyond properties: empty limits and degrees are left out.
    static bool has_content(const pugi::xml_node& n) {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && !is_ignorable(c.name())) return true;
        return false;
    }

    void element(const pugi::xml_node& c) {
        const char* name = c.name();
        if (is(c, "m:r")) return run(c, false);
        if (is(c, "m:f")) return fraction(c);
        if (is(c, "m:sSup")) return scripts(c, "msup", "m:e", "m:sup", nullptr);
        if (is(c, "m:sSub")) return scripts(c, "msub", "m:e", "m:sub", nullptr);
        if (is(c, "m:sSubSup")) return scripts(c, "msubsup", "m:e", "m:sub", "m:sup");
        if (is(c, "m:sPre")) return prescripts(c);
        if (is(c, "m:rad")) return radical(c);
        if (is(c, "m:nary")) return nary(c);
        if (is(c, "m:d")) return delimiters(c);
        if (is(c, "m:m")) return matrix(c);
        if (is(c, "m:eqArr")) return equation_array(c);
        if (is(c, "m:acc")) return accent(c);
        if (is(c, "m:bar")) return bar(c);
        if (is(c, "m:func")) return function(c);
        if (is(c, "m:limLow")) return scripts(c, "munder", "m:e", "m:lim", nullptr);
        if (is(c, "m:limUpp")) return scripts(c, "mover", "m:e", "m:lim", nullptr);
        if (is(c, "m:groupChr")) return group_char(c);
        if (is(c, "m:box")) return box(c);
        if (is(c, "m:borderBox")) return border_box(c);
        if (is(c, "m:phant")) return phantom(c);
        if (is_ignorable(name)) return;
        // Wrappers whose content is part of the equation.
        if (is(c, "m:oMath") || is(c, "m:oMathPara") || is(c, "w:ins") || is(c, "w:moveTo") || is(c, "w:smartTag") ||
            is(c, "w:customXml") || is(c, "w:hyperlink") || is(c, "w:fldSimple") || is(c, "w:dir") || is(c, "w:bdo"))
            return content(c);
        if (is(c, "w:sdt")) return content(c.child("w:sdtContent"));
        if (is(c, "w:del") || is(c, "w:moveFrom")) return;  // deleted text
        if (is(c, "w:r")) return run(c, true);
        unknown(c);
    }

    void unknown(const pugi::xml_node& c) {
        note(unsupported(c));
        mtext(all_text(c));
    }

    // ---- runs

    // m:r (math) or w:r (plain text inside an equation).
    void run(const pugi::xml_node& r, bool text_run) {
        run_style style = read_run_style(r.child("m:rPr"));
        if (text_run) style.normal_text = true;
        std::string text;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (is(c, "m:t") || is(c, "w:t")) {
                if (hidden()) continue;
                for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling())
                    if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) text += t.value();
            } else if (is(c, "w:fldChar")) {
                field_char(c);
            } else if (is(c, "w:tab")) {
                if (!hidden()) text += ' ';
            } else if (is(c, "w:noBreakHyphen")) {
                if (!hidden()) text += '-';
            } else if (is(c, "w:sym")) {
                note("symbol-font character in an equation left out");
            } else if (is(c, "w:instrText") || is(c, "w:delText") || is(c, "w:delInstrText") || is(c, "w:br") ||
                       is(c, "w:cr") || is(c, "w:softHyphen") || is_ignorable(c.name())) {
                // field code, deleted text, breaks: nothing to show
            } else {
                note(unsupported(c));
                if (!hidden()) text += all_text(c);
            }
        }
        if (style.normal_text)
            plain_text(text);
        else
            math_text(text, style);
    }

    void plain_text(std::string_view text) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '&' || amp_ == amp::literal) continue;
            mtext(text.substr(start, i - start));
            if (amp_ == amp::split) next_cell();
            start = i + 1;
        }
        mtext(text.substr(start));
    }

    // One character plus the combining marks after it.
    struct unit {
        std::string_view text;
        char32_t cp = 0;
        char_kind kind = char_kind::symbol;
    };

    static std::vector<unit> units_of(std::string_view text) {
        std::vector<unit> units;
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t start = i;
            char32_t cp = 0;
            if (!next_char(text, i, cp)) continue;
            char_kind k = classify(cp);
            if (k == char_kind::invisible) continue;
            if (k == char_kind::mark && !units.empty() && units.back().kind != char_kind::space &&
                units.back().text.data() + units.back().text.size() == text.data() + start) {
                units.back().text = std::string_view(units.back().text.data(), units.back().text.size() + (i - start));
                continue;
            }
            units.push_back({text.substr(start, i - start), cp, k == char_kind::mark ? char_kind::symbol : k});
        }
        return units;
    }

    static std::string_view span(const std::vector<unit>& u, std::size_t from, std::size_t to) {
        const char* b = u[from].text.data();
        const char* e = u[to - 1].text.data() + u[to - 1].text.size();
        return std::string_view(b, static_cast<std::size_t>(e - b));
    }

    void math_text(std::string_view text, const run_style& style) {
        std::vector<unit> u = units_of(text);
        std::size_t i = 0;
        while (i < u.size()) {
            const unit& cur = u[i];
            if (cur.cp == '&' && amp_ != amp::literal) {
                if (amp_ == amp::split) next_cell();
                ++i;
                continue;
            }
            if (cur.cp == '#' && amp_ == amp::split && !number_mark_used_) {
                number_mark_used_ = true;  // equation number follows, set apart
                space("2em");
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            switch (cur.kind) {
                case char_kind::digit: {
                    // Digits with decimal points between them: one number.
                    while (j < u.size() && (u[j].kind == char_kind::digit ||
                                            (u[j].cp == '.' && j + 1 < u.size() && u[j + 1].kind == char_kind::digit)))
                        ++j;
                    std::string_view v = variant(style.scr, style.bold, false);
                    token("mn", v == "normal" ? std::string_view() : v, span(u, i, j));
                    break;
                }
                case char_kind::letter: {
                    while (j < u.size() && u[j].kind == char_kind::letter) ++j;
                    letters(u, i, j, style);
                    break;
                }
                case char_kind::text: {
                    // Words with spaces between them stay one piece of text.
                    std::size_t end = j;
                    while (j < u.size() && (u[j].kind == char_kind::text || u[j].kind == char_kind::space)) {
                        ++j;
                        if (u[j - 1].kind == char_kind::text) end = j;
                    }
                    j = end;
                    mtext(span(u, i, j));
                    break;
                }
                case char_kind::space:
                    while (j < u.size() && u[j].kind == char_kind::space) ++j;
                    // Spaces before the equation number vanish in its wide gap.
                    if (!(j < u.size() && u[j].cp == '#' && amp_ == amp::split && !number_mark_used_))
                        space("0.25em");
                    break;
                default:
                    mo(operator_form(cur.text));
                    break;
            }
            i = j;
        }
    }

    // Letters u[from, to): one variable per letter, except upright words
    // (function names, plain or bold style) which stay one identifier.
    void letters(const std::vector<unit>& u, std::size_t from, std::size_t to, const run_style& style) {
        bool roman = style.scr == "roman";
        std::string_view word = span(u, from, to);
        bool upright = function_name_ || (style.sty_set && !style.italic) ||
                       (!style.sty_set && roman && to - from > 1 && is_function_name(word));
        if (upright && roman && to - from > 1) {
            std::string_view v = variant(style.scr, style.bold, false);
            token("mi", v == "normal" ? std::string_view() : v, word);  // several letters: upright by default
            return;
        }
        bool italic = !upright && style.italic;
        std::string_view v = variant(style.scr, style.bold, italic);
        if (v == "italic") v = {};  // a one-letter <mi> is italic by default
        for (std::size_t k = from; k < to; ++k) token("mi", v, u[k].text);
    }

    // ---- structures

    void fraction(const pugi::xml_node& f) {
        std::string_view type = "bar";
        m_val(f.child("m:fPr"), "m:type", type);
        if (type == "lin") {
            out_ += "<mrow>";
            arg(f.child("m:num"));
            out_ += "<mo>/</mo>";
            arg(f.child("m:den"));
            out_ += "</mrow>";
            return done_item();
        }
        if (type == "noBar")
            out_ += "<mfrac linethickness=\"0\">";
        else if (type == "skw")
            out_ += "<mfrac bevelled=\"true\">";
        else
            out_ += "<mfrac>";
        arg(f.child("m:num"));
        arg(f.child("m:den"));
        out_ += "</mfrac>";
        done_item();
    }

    // Base plus one or two scripts. The base of a function name stays upright
    // (sin², lim under a limit).
    void scripts(const pugi::xml_node& n, const char* tag, const char* base, const char* first, const char* second) {
        out_ += '<';
        out_ += tag;
        out_ += '>';
        arg(n.child(base), true);
        arg(n.child(first));
        if (second) arg(n.child(second));
        out_ += "</";
        out_ += tag;
        out_ += '>';
        done_item();
    }

    void prescripts(const pugi::xml_node& n) {
        out_ += "<mmultiscripts>";
        arg(n.child("m:e"));
        out_ += "<mprescripts/>";
        arg(n.child("m:sub"));
        arg(n.child("m:sup"));
        out_ += "</mmultiscripts>";
        done_item();
    }

    void radical(const pugi::xml_node& n) {
        pugi::xml_node deg = n.child("m:deg");
        if (m_on(n.child("m:radPr"), "m:degHide", false) || !has_content(deg)) {
            out_ += "<msqrt>";
            inferred(n.child("m:e"));
            out_ += "</msqrt>";
        } else {
            out_ += "<mroot>";
            arg(n.child("m:e"));
            arg(deg);
            out_ += "</mroot>";
        }
        done_item();
    }

    void nary(const pugi::xml_node& n) {
        pugi::xml_node pr = n.child("m:naryPr");
        std::string_view chr;
        if (!m_val(pr, "m:chr", chr) || chr.empty()) chr = "∫";
        std::string_view loc;
        bool under_over = m_val(pr, "m:limLoc", loc) ? loc == "undOvr" : !is_integral(chr);
        pugi::xml_node sub = n.child("m:sub"), sup = n.child("m:sup");
        bool has_sub = !m_on(pr, "m:subHide", false) && has_content(sub);
        bool has_sup = !m_on(pr, "m:supHide", false) && has_content(sup);
        const char* tag = nullptr;
        if (has_sub && has_sup)
            tag = under_over ? "munderover" : "msubsup";
        else if (has_sub)
            tag = under_over ? "munder" : "msub";
        else if (has_sup)
            tag = under_over ? "mover" : "msup";
        out_ += "<mrow>";
        int saved = items_;
        if (tag) {
            out_ += '<';
            out_ += tag;
            out_ += '>';
        }
        mo(chr);
        if (has_sub) arg(sub);
        if (has_sup) arg(sup);
        if (tag) {
            out_ += "</";
            out_ += tag;
            out_ += '>';
        }
        arg(n.child("m:e"));
        out_ += "</mrow>";
        items_ = saved;
        done_item();
    }

    void delimiters(const pugi::xml_node& d) {
        pugi::xml_node pr = d.child("m:dPr");
        std::string_view beg = "(", end = ")", sep = "|";
        m_val(pr, "m:begChr", beg);
        m_val(pr, "m:endChr", end);
        m_val(pr, "m:sepChr", sep);
        bool grow = m_on(pr, "m:grow", true);
        const char* fence = grow ? "<mo fence=\"true\">" : "<mo fence=\"true\" stretchy=\"false\">";
        out_ += "<mrow>";
        if (!beg.empty()) {
            out_ += fence;
            append_text(out_, beg);
            out_ += "</mo>";
        }
        bool first = true;
        for (pugi::xml_node e = d.child("m:e"); e; e = e.next_sibling("m:e")) {
            if (!first && !sep.empty()) {
                out_ += grow ? "<mo stretchy=\"true\">" : "<mo>";
                append_text(out_, sep);
                out_ += "</mo>";
            }
            first = false;
            arg(e);
        }
        if (!end.empty()) {
            out_ += fence;
            append_text(out_, end);
            out_ += "</mo>";
        }
        out_ += "</mrow>";
        done_item();
    }

    void matrix(const pugi::xml_node& m) {
        out_ += "<mtable";
        std::string align;
        bool all_center = true;
        int listed = 0;
        for (pugi::xml_node mc = m.child("m:mPr").child("m:mcs").child("m:mc"); mc && listed < max_listed_columns;
             mc = mc.next_sibling("m:mc")) {
            pugi::xml_node pr = mc.child("m:mcPr");
            std::string_view jc = "center";
            m_val(pr, "m:mcJc", jc);
            const char* a = jc == "left" ? "left" : jc == "right" ? "right" : "center";
            all_center = all_center && std::strcmp(a, "center") == 0;
            long long count = parse_int(pr.child("m:count").attribute("m:val").value(), 1, 1, max_listed_columns);
            for (long long k = 0; k < count && listed < max_listed_columns; ++k, ++listed) {
                if (!align.empty()) align += ' ';
                align += a;
            }
        }
        if (!all_center) {
            out_ += " columnalign=\"";
            out_ += align;
            out_ += '"';
        }
        out_ += '>';
        for (pugi::xml_node row = m.child("m:mr"); row; row = row.next_sibling("m:mr")) {
            out_ += "<mtr>";
            for (pugi::xml_node e = row.child("m:e"); e; e = e.next_sibling("m:e")) {
                out_ += "<mtd>";
                inferred(e);
                out_ += "</mtd>";
            }
            out_ += "</mtr>";
        }
        out_ += "</mtable>";
        done_item();
    }

    // '&' marks at a row's top level (runs, possibly inside wrappers).
    static std::size_t alignment_marks(const pugi::xml_node& n, int depth) {
        std::size_t count = 0;
        if (depth >= max_math_depth) return 0;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (is(c, "m:r")) {
                for (pugi::xml_node t = c.child("m:t"); t; t = t.next_sibling("m:t")) {
                    std::string_view s = t.child_value();
                    count += static_cast<std::size_t>(std::count(s.begin(), s.end(), '&'));
                }
            } else if (is(c, "w:ins") || is(c, "w:moveTo") || is(c, "w:smartTag") || is(c, "w:customXml")) {
                count += alignment_marks(c, depth + 1);
            }
        }
        return count;
    }

    void equation_array(const pugi::xml_node& n) {
        std::size_t columns = 1;
        for (pugi::xml_node e = n.child("m:e"); e; e = e.next_sibling("m:e"))
            columns = std::max(columns, alignment_marks(e, 0) + 1);
        out_ += "<mtable";
        if (display_) out_ += " displaystyle=\"true\"";
        if (columns > 1) {
            // Word aligns the marks like LaTeX's align: right, left, right, ...
            std::size_t listed = std::min<std::size_t>(columns, max_listed_columns);
            out_ += " columnalign=\"";
            for (std::size_t k = 0; k < listed; ++k) out_ += k == 0 ? "right" : k % 2 ? " left" : " right";
            out_ += "\" columnspacing=\"";
            for (std::size_t k = 0; k + 1 < listed; ++k) out_ += k == 0 ? "0em" : k % 2 ? " 2em" : " 0em";
            out_ += '"';
        }
        out_ += '>';
        int saved_items = items_;
        amp saved_amp = amp_;
        bool saved_mark = number_mark_used_;
        bool saved_fn = function_name_;
        function_name_ = false;
        for (pugi::xml_node e = n.child("m:e"); e; e = e.next_sibling("m:e")) {
            out_ += "<mtr><mtd>";
            amp_ = amp::split;
            number_mark_used_ = false;
            mtext_end_ = std::string::npos;
            content(e);
            out_ += "</mtd></mtr>";
        }
        items_ = saved_items;
        amp_ = saved_amp;
        number_mark_used_ = saved_mark;
        function_name_ = saved_fn;
        out_ += "</mtable>";
        done_item();
    }

    void over_under(const pugi::xml_node& base, bool over, std::string_view chr, const char* accent_attr) {
        const char* tag = over ? "mover" : "munder";
        out_ += '<';
        out_ += tag;
        if (accent_attr) out_ += accent_attr;
        out_ += '>';
        arg(base);
        out_ += "<mo>";
        append_text(out_, chr);
        out_ += "</mo></";
        out_ += tag;
        out_ += '>';
        done_item();
    }

    void accent(const pugi::xml_node& n) {
        std::string_view chr = "\xCC\x82";  // U+0302 circumflex
        m_val(n.child("m:accPr"), "m:chr", chr);
        if (chr.empty()) chr = "\xCC\x82";
        over_under(n.child("m:e"), true, accent_form(chr), " accent=\"true\"");
    }

    void bar(const pugi::xml_node& n) {
        std::string_view pos = "bot";  // Word's default, whatever the schema says
        m_val(n.child("m:barPr"), "m:pos", pos);
        if (pos == "top")
            over_under(n.child("m:e"), true, "\xC2\xAF", " accent=\"true\"");  // U+00AF macron
        else
            over_under(n.child("m:e"), false, "_", " accentunder=\"true\"");
    }

    void group_char(const pugi::xml_node& n) {
        pugi::xml_node pr = n.child("m:groupChrPr");
        std::string_view chr = "\xE2\x8F\x9F";  // U+23DF bottom curly bracket
        m_val(pr, "m:chr", chr);
        std::string_view pos = "bot";
        m_val(pr, "m:pos", pos);
        over_under(n.child("m:e"), pos == "top", chr, nullptr);
    }

    void function(const pugi::xml_node& n) {
        out_ += "<mrow>";
        bool saved = function_name_;
        function_name_ = true;
        arg(n.child("m:fName"), true);
        function_name_ = saved;
        out_ += "<mo>&#x2061;</mo>";  // function application
        arg(n.child("m:e"));
        out_ += "</mrow>";
        done_item();
    }

    void box(const pugi::xml_node& n) {
        out_ += "<mrow>";
        inferred(n.child("m:e"));
        out_ += "</mrow>";
        done_item();
    }

    void border_box(const pugi::xml_node& n) {
        pugi::xml_node pr = n.child("m:borderBoxPr");
        std::string notation;
        auto add = [&](const char* what) {
            if (!notation.empty()) notation += ' ';
            notation += what;
        };
        bool top = !m_on(pr, "m:hideTop", false), bottom = !m_on(pr, "m:hideBot", false);
        bool left = !m_on(pr, "m:hideLeft", false), right = !m_on(pr, "m:hideRight", false);
        if (top && bottom && left && right) {
            add("box");
        } else {
            if (top) add("top");
            if (bottom) add("bottom");
            if (left) add("left");
            if (right) add("right");
        }
        if (m_on(pr, "m:strikeH", false)) add("horizontalstrike");
        if (m_on(pr, "m:strikeV", false)) add("verticalstrike");
        if (m_on(pr, "m:strikeBLTR", false)) add("updiagonalstrike");
        if (m_on(pr, "m:strikeTLBR", false)) add("downdiagonalstrike");
        // menclose without a notation would draw its default long division.
        if (notation.empty()) return box(n);
        out_ += "<menclose notation=\"";
        out_ += notation;
        out_ += "\">";
        inferred(n.child("m:e"));
        out_ += "</menclose>";
        done_item();
    }

    void phantom(const pugi::xml_node& n) {
        pugi::xml_node pr = n.child("m:phantPr");
        bool show = m_on(pr, "m:show", true);
        bool zero_width = m_on(pr, "m:zeroWid", false), zero_ascent = m_on(pr, "m:zeroAsc", false),
             zero_descent = m_on(pr, "m:zeroDesc", false);
        bool padded = zero_width || zero_ascent || zero_descent;
        if (show && !padded) {
            // A shown phantom with no size changes is just its content.
            arg(n.child("m:e"));
            return done_item();
        }
        if (padded) {
            out_ += "<mpadded";
            if (zero_width) out_ += " width=\"0\"";
            if (zero_ascent) out_ += " height=\"0\"";
            if (zero_descent) out_ += " depth=\"0\"";
            out_ += '>';
        }
        if (!show) out_ += "<mphantom>";
        inferred(n.child("m:e"));
        if (!show) out_ += "</mphantom>";
        if (padded) out_ += "</mpadded>";
        done_item();
    }
};

}  // namespace

void write_mathml(const pugi::xml_node& omml, bool display, std::string& out, messages& msgs) {
    writer w(out, msgs);
    if (!is(omml, "m:oMathPara")) return w.math(omml, display);
    // A math paragraph is display math, one block per equation.
    for (pugi::xml_node c = omml.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "m:oMath"))
            w.math(c, true);
        else if (!is(c, "m:oMathParaPr"))
            w.note(std::string("equation paragraph element <") + c.name() + "> not supported, left out");
    }
}

}  // namespace docx
