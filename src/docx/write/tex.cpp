// Equations: the math tree → TeX for MathJax 3 and KaTeX. One switch over
// node kinds, like the MathML writer; only commands both renderers know out
// of the box. The tree's depth is bounded by the reader, so the recursion
// here is too.
#include "write/tex.h"

#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace docx {
namespace {

// One table entry: a code point and the complete text written for it. That text need not be a
// command: U+2212, the minus sign, becomes a plain "-", and ℝ becomes \mathbb{R} with its braces.
struct symbol {
    char32_t cp;
    const char* tex;
};

// Characters with a TeX command in math mode: TeX's own specials, Greek
// letters and common operators. Everything else stays Unicode, which both
// renderers read.
const symbol symbols[] = {
    {'#', "\\#"}, {'$', "\\$"}, {'%', "\\%"}, {'&', "\\&"}, {'\\', "\\backslash"}, {'^', "\\hat{}"},
    {'_', "\\_"}, {'{', "\\{"}, {'}', "\\}"}, {'~', "\\sim"},
    {0x00AC, "\\neg"}, {0x00B1, "\\pm"}, {0x00B7, "\\cdot"}, {0x00D7, "\\times"}, {0x00F7, "\\div"},
    // Greek capitals that look like Latin ones have no command.
    {0x0393, "\\Gamma"}, {0x0394, "\\Delta"}, {0x0398, "\\Theta"}, {0x039B, "\\Lambda"}, {0x039E, "\\Xi"},
    {0x03A0, "\\Pi"}, {0x03A3, "\\Sigma"}, {0x03A5, "\\Upsilon"}, {0x03A6, "\\Phi"}, {0x03A8, "\\Psi"},
    {0x03A9, "\\Omega"},
    {0x03B1, "\\alpha"}, {0x03B2, "\\beta"}, {0x03B3, "\\gamma"}, {0x03B4, "\\delta"}, {0x03B5, "\\varepsilon"},
    {0x03B6, "\\zeta"}, {0x03B7, "\\eta"}, {0x03B8, "\\theta"}, {0x03B9, "\\iota"}, {0x03BA, "\\kappa"},
    {0x03BB, "\\lambda"}, {0x03BC, "\\mu"}, {0x03BD, "\\nu"}, {0x03BE, "\\xi"}, {0x03C0, "\\pi"},
    {0x03C1, "\\rho"}, {0x03C2, "\\varsigma"}, {0x03C3, "\\sigma"}, {0x03C4, "\\tau"}, {0x03C5, "\\upsilon"},
    {0x03C6, "\\varphi"}, {0x03C7, "\\chi"}, {0x03C8, "\\psi"}, {0x03C9, "\\omega"}, {0x03D1, "\\vartheta"},
    {0x03D5, "\\phi"}, {0x03D6, "\\varpi"}, {0x03F1, "\\varrho"}, {0x03F5, "\\epsilon"},
    {0x2016, "\\|"}, {0x2020, "\\dagger"}, {0x2021, "\\ddagger"}, {0x2026, "\\ldots"},
    {0x2102, "\\mathbb{C}"}, {0x210F, "\\hbar"}, {0x2111, "\\Im"}, {0x2113, "\\ell"}, {0x2115, "\\mathbb{N}"},
    {0x2118, "\\wp"}, {0x211A, "\\mathbb{Q}"}, {0x211C, "\\Re"}, {0x211D, "\\mathbb{R}"}, {0x2124, "\\mathbb{Z}"},
    {0x2135, "\\aleph"},
    {0x2190, "\\leftarrow"}, {0x2191, "\\uparrow"}, {0x2192, "\\to"}, {0x2193, "\\downarrow"},
    {0x2194, "\\leftrightarrow"}, {0x21A6, "\\mapsto"}, {0x21D0, "\\Leftarrow"}, {0x21D1, "\\Uparrow"},
    {0x21D2, "\\Rightarrow"}, {0x21D3, "\\Downarrow"}, {0x21D4, "\\Leftrightarrow"},
    {0x2200, "\\forall"}, {0x2202, "\\partial"}, {0x2203, "\\exists"}, {0x2204, "\\nexists"},
    {0x2205, "\\emptyset"}, {0x2207, "\\nabla"}, {0x2208, "\\in"}, {0x2209, "\\notin"}, {0x220B, "\\ni"},
    {0x2212, "-"}, {0x2213, "\\mp"}, {0x2216, "\\setminus"}, {0x2217, "\\ast"}, {0x2218, "\\circ"},
    {0x2219, "\\bullet"}, {0x221D, "\\propto"}, {0x221E, "\\infty"}, {0x2220, "\\angle"}, {0x2223, "\\mid"},
    {0x2224, "\\nmid"}, {0x2225, "\\parallel"}, {0x2227, "\\wedge"}, {0x2228, "\\vee"}, {0x2229, "\\cap"},
    {0x222A, "\\cup"}, {0x2234, "\\therefore"}, {0x2235, "\\because"}, {0x223C, "\\sim"}, {0x2243, "\\simeq"},
    {0x2245, "\\cong"}, {0x2248, "\\approx"}, {0x2250, "\\doteq"}, {0x225C, "\\triangleq"}, {0x2260, "\\neq"},
    {0x2261, "\\equiv"}, {0x2264, "\\leq"}, {0x2265, "\\geq"}, {0x226A, "\\ll"}, {0x226B, "\\gg"},
    {0x2272, "\\lesssim"}, {0x2273, "\\gtrsim"}, {0x227A, "\\prec"}, {0x227B, "\\succ"}, {0x2282, "\\subset"},
    {0x2283, "\\supset"}, {0x2286, "\\subseteq"}, {0x2287, "\\supseteq"}, {0x2295, "\\oplus"},
    {0x2296, "\\ominus"}, {0x2297, "\\otimes"}, {0x2299, "\\odot"}, {0x22A2, "\\vdash"}, {0x22A5, "\\perp"},
    {0x22A8, "\\models"}, {0x22C5, "\\cdot"}, {0x22C6, "\\star"}, {0x22EE, "\\vdots"}, {0x22EF, "\\cdots"},
    {0x22F1, "\\ddots"}, {0x2308, "\\lceil"}, {0x2309, "\\rceil"}, {0x230A, "\\lfloor"}, {0x230B, "\\rfloor"},
    {0x2329, "\\langle"}, {0x232A, "\\rangle"}, {0x25B3, "\\triangle"}, {0x27E8, "\\langle"},
    {0x27E9, "\\rangle"}, {0x27F5, "\\longleftarrow"}, {0x27F6, "\\longrightarrow"},
    {0x27F7, "\\longleftrightarrow"}, {0x27F8, "\\Longleftarrow"}, {0x27F9, "\\Longrightarrow"},
    {0x27FA, "\\Longleftrightarrow"}, {0x2A7D, "\\leqslant"}, {0x2A7E, "\\geqslant"}, {0x3008, "\\langle"},
    {0x3009, "\\rangle"},
};

// Returns nullptr when the character has no entry, and callers then write it as it stands. Code
// points that share a meaning share one spelling: U+2329, U+27E8 and U+3008 all give \langle, so
// is_delimiter needs to list only that.
const char* symbol_for(char32_t cp) {
    // The copy is sorted once, on the first call, so entries can be added to the table above in
    // any order. Each code point should appear once there: with two entries for one, the sort does
    // not say which of them is found.
    static const std::vector<symbol> sorted = [] {
        std::vector<symbol> v(std::begin(symbols), std::end(symbols));
        std::sort(v.begin(), v.end(), [](const symbol& a, const symbol& b) { return a.cp < b.cp; });
        return v;
    }();
    auto it = std::lower_bound(sorted.begin(), sorted.end(), cp,
                               [](const symbol& s, char32_t c) { return s.cp < c; });
    // lower_bound gives the first entry not below cp, which may be the end or a larger code point,
    // so both are ruled out before its text is used.
    return it != sorted.end() && it->cp == cp ? it->tex : nullptr;
}

// n-ary operators; integrals keep their limits at the side unless told.
struct big_operator {
    // Compared as UTF-8 bytes with the operator's whole text, so a character with anything after
    // it does not match.
    std::string_view chr;
    const char* tex;  // nullptr: no command, written as \mathop{chr}
    // Decides which placement of limits is the default, and so when nary has to write \limits or
    // \nolimits.
    bool integral;
};

// The entries without a command still matter: they mark their characters as integrals, so
// \mathop{∯} is treated as having its limits at the side. An operator missing from this table also
// becomes \mathop, but counts as a sum.
const big_operator big_operators[] = {
    {"∑", "\\sum", false},      {"∏", "\\prod", false},      {"∐", "\\coprod", false},
    {"⋀", "\\bigwedge", false}, {"⋁", "\\bigvee", false},    {"⋂", "\\bigcap", false},
    {"⋃", "\\bigcup", false},   {"⨀", "\\bigodot", false},   {"⨁", "\\bigoplus", false},
    {"⨂", "\\bigotimes", false}, {"⨄", "\\biguplus", false}, {"⨆", "\\bigsqcup", false},
    {"∫", "\\int", true},       {"∬", "\\iint", true},       {"∭", "\\iiint", true},
    {"∮", "\\oint", true},      {"∯", nullptr, true},        {"∰", nullptr, true},
    {"∱", nullptr, true},       {"∲", nullptr, true},        {"∳", nullptr, true},
    {"⨌", nullptr, true},
};

// Operator names TeX has as commands (the rest become \operatorname).
bool is_tex_operator_name(std::string_view s) {
    // The match is exact and minds case: "Pr" is found, "pr" is not. Each name must be a command
    // as spelled, since identifier only puts a backslash before it.
    static const char* const names[] = {
        "arccos", "arcsin", "arctan", "arg", "cos", "cosh", "cot", "coth", "csc", "deg", "det", "dim", "exp",
        "gcd",    "hom",    "inf",    "ker", "lg",  "lim",  "liminf", "limsup", "ln", "log", "max", "min",
        "Pr",     "sec",    "sin",    "sinh", "sup", "tan", "tanh",
    };
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

// Names Word sets upright without m:func that have no TeX command.
bool is_other_function_name(std::string_view s) {
    // These need no m:func around them to become \operatorname; other unknown names of several
    // letters do, and are \mathrm without it.
    static const char* const names[] = {"sech", "csch", "arccot", "arcsec", "arccsc", "lcm", "sgn"};
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

// Operators whose limits go below and above with a plain subscript.
bool has_limits(std::string_view s) {
    // Every name here is also in is_tex_operator_name. A name added only here would get a plain
    // subscript, but without a command that sets it below.
    static const char* const names[] = {"lim", "liminf", "limsup", "max", "min", "sup", "inf", "det", "gcd", "Pr"};
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

// What \left, \middle and \right accept.
bool is_delimiter(std::string_view tex) {
    // Spelled as symbol_for writes them, because the caller maps the character first. So ‖ (\|) is
    // accepted, while ∥ (\parallel) and ∣ (\mid) are not, and a row fenced by those is written
    // without \left and \right.
    static const char* const delimiters[] = {
        "(", ")", "[", "]", "\\{", "\\}", "|", "\\|", "/", "\\backslash", "\\langle", "\\rangle", "\\lfloor",
        "\\rfloor", "\\lceil", "\\rceil", "\\uparrow", "\\downarrow", "\\Uparrow", "\\Downarrow",
    };
    for (const char* d : delimiters)
        if (tex == d) return true;
    return false;
}

// The Unicode blocks of combining marks: the main one, its extension and supplement, the marks for
// symbols, and the half marks.
bool is_mark(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
           (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F);
}

// Characters other than combining marks.
std::size_t base_chars(std::string_view s) {
    // An x followed by a combining accent counts as 1, so it is still treated as a single letter
    // and not as an upright name. The loop moves on by the decoded length, so it relies on that
    // being at least 1.
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        utf8_char c = decode_utf8(s, i);
        i += c.length;
        if (!is_mark(c.cp)) ++n;
    }
    return n;
}

// ∞, ∂, ℝ ...: one character that is a TeX command other than a Greek
// letter, already upright, so \mathrm around it would only add noise.
bool is_upright_symbol(std::string_view s) {
    if (s.empty()) return false;
    utf8_char c = decode_utf8(s, 0);
    // The length test makes sure that the first character is the whole text. ASCII is left out,
    // and so is the Greek block, since Greek letters do need \mathrm to stand upright.
    return c.length == s.size() && c.cp >= 0x80 && !(c.cp >= 0x0370 && c.cp <= 0x03FF) &&
           symbol_for(c.cp);
}

// Only ASCII letters can continue a control word, so a Greek letter or a digit after \alpha needs
// no space.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The command and closing braces that give a letter shape; none for the default.
struct shape {
    // Both pointers are null when no shape is asked for. Otherwise close must hold as many braces
    // as open leaves open: two for \boldsymbol{\mathcal{.
    const char* open;
    const char* close;
};

// Some variants share a form, so a difference is lost: sans-serif italic is written like plain
// sans-serif, and the bold pair likewise.
shape shape_of(math_variant v) {
    switch (v) {
        case math_variant::none: break;
        case math_variant::normal: return {"\\mathrm{", "}"};
        case math_variant::bold: return {"\\mathbf{", "}"};
        case math_variant::italic: return {"\\mathit{", "}"};
        case math_variant::bold_italic: return {"\\boldsymbol{", "}"};
        case math_variant::double_struck: return {"\\mathbb{", "}"};
        case math_variant::script: return {"\\mathcal{", "}"};
        case math_variant::bold_script: return {"\\boldsymbol{\\mathcal{", "}}"};
        case math_variant::fraktur: return {"\\mathfrak{", "}"};
        case math_variant::bold_fraktur: return {"\\boldsymbol{\\mathfrak{", "}}"};
        case math_variant::sans_serif:
        case math_variant::sans_serif_italic: return {"\\mathsf{", "}"};
        case math_variant::bold_sans_serif:
        case math_variant::sans_serif_bold_italic: return {"\\boldsymbol{\\mathsf{", "}}"};
        case math_variant::monospace: return {"\\mathtt{", "}"};
    }
    // Reached for math_variant::none, and for a value outside the enum; shaped then writes the
    // characters bare.
    return {nullptr, nullptr};
}

// Accents (the spacing forms the reader stores) and their commands; the
// wide form for a base of more than one letter.
const char* accent_command(std::string_view chr, bool wide) {
    // Only the first four accents have a wide form; for those below, `wide` makes no difference.
    // An accent not listed gives nullptr, and under_over falls back to \overset.
    if (chr == "ˆ" || chr == "^") return wide ? "\\widehat" : "\\hat";
    if (chr == "˜" || chr == "~") return wide ? "\\widetilde" : "\\tilde";
    if (chr == "¯" || chr == "‾") return wide ? "\\overline" : "\\bar";
    if (chr == "→") return wide ? "\\overrightarrow" : "\\vec";
    if (chr == "←") return "\\overleftarrow";
    if (chr == "↔") return "\\overleftrightarrow";
    if (chr == "`") return "\\grave";
    if (chr == "´") return "\\acute";
    if (chr == "˘") return "\\breve";
    if (chr == "˙") return "\\dot";
    if (chr == "¨") return "\\ddot";
    if (chr == "˚") return "\\mathring";
    if (chr == "ˇ") return "\\check";
    return nullptr;
}

// Walks the tree once and appends as it goes. The three flags carry context down the recursion:
// whoever changes script_depth_ or function_name_ for a child must put it back afterwards, while
// word_open_ follows the end of the output and is kept by put alone.
class writer {
public:
    writer(std::string& out, const math_expr& m) : out_(out), m_(m) {}

    // The cases return instead of breaking, so a kind that is not handled writes nothing.
    void node(const math_node& n) {
        switch (n.kind) {
            case math_kind::equations:
                for (const math_node& c : m_.children(n)) node(c);
                return;
            case math_kind::equation:
                // The equation node brings its own delimiters, so several equations under one
                // parent become separate formulas, each either displayed or inline.
                put(n.display ? "\\[" : "\\(");
                items(n);
                put(n.display ? "\\]" : "\\)");
                return;
            case math_kind::row:
                return row(n);
            case math_kind::empty:
                return;
            case math_kind::identifier:
                return identifier(n);
            case math_kind::number:
                return shaped(n.variant, m_.text_of(n));
            case math_kind::op:
                return chars(m_.text_of(n));
            case math_kind::text:
                return text(m_.text_of(n));
            case math_kind::space:
                return put(n.space == space_size::before_number ? "\\qquad" : "\\ ");
            case math_kind::fraction:
                return fraction(n);
            case math_kind::sub:
            case math_kind::sup:
            case math_kind::subsup:
                return scripts(n);
            case math_kind::under:
                return under_over(n, false);
            case math_kind::over:
                return under_over(n, true);
            case math_kind::prescripts:
                return prescripts(n);
            case math_kind::sqrt:
                put("\\sqrt{");
                items(n);
                return put("}");
            case math_kind::root:
                return root(n);
            case math_kind::nary:
                return nary(n);
            case math_kind::function:
                return function(n);
            case math_kind::matrix:
                return matrix(n);
            case math_kind::equation_array:
                return equation_array(n);
            case math_kind::table_row:
            case math_kind::table_cell:
                // Normally table walks rows and cells itself. A row met outside it has its cells
                // written one after another, without & between them.
                return items(n);
            case math_kind::enclose:
                return enclose(n);
            case math_kind::phantom:
                return phantom(n);
        }
    }

private:
    std::string& out_;
    const math_expr& m_;
    bool word_open_ = false;  // the output ends in a control word (\alpha)
    int script_depth_ = 0;    // inside a sub- or superscript, where a prime is \prime
    // Set while the name of a function node is written: an unknown name of several letters then
    // becomes \operatorname instead of \mathrm.
    bool function_name_ = false;

    // Every write goes through here: a letter right after a control word
    // would become part of its name.
    void put(std::string_view s) {
        if (s.empty()) return;
        // After \alpha, writing "x" gives "\alpha x" instead of the unknown command \alphax. A
        // digit, brace or backslash ends the word by itself.
        if (word_open_ && is_ascii_letter(s[0])) out_ += ' ';
        out_ += s;
        std::size_t i = s.size();
        while (i > 0 && is_ascii_letter(s[i - 1])) --i;
        // True only if the piece ends in letters with a backslash right before them: "\frac{" and
        // "x" give false, "\pi" true. The test looks at this piece alone, so a command must be
        // written in one call, not as a backslash and then its name.
        word_open_ = i < s.size() && i > 0 && s[i - 1] == '\\';
    }

    void put(char c) { put(std::string_view(&c, 1)); }

    void items(const math_node& n) {
        const math_node* prev = nullptr;
        // Each child is passed with the one before it, which item needs to see a prime after a
        // superscript.
        for (const math_node& c : m_.children(n)) {
            item(c, prev);
            prev = &c;
        }
    }

    // A prime right after a superscript would be a second superscript.
    void item(const math_node& c, const math_node* prev) {
        // A plain ' is itself a superscript in TeX, so x^{2}' is an error; the empty group gives
        // the prime a base of its own: x^{2}{}'. Inside a script chars writes \prime, an ordinary
        // symbol, and no guard is needed.
        if (prev && (prev->kind == math_kind::sup || prev->kind == math_kind::subsup) && c.kind == math_kind::op &&
            script_depth_ == 0) {
            std::string_view t = m_.text_of(c);
            if (t == "′" || t == "″" || t == "‴" || t == "'") put("{}");
        }
        node(c);
    }

    void chars(std::string_view s) {
        for (std::size_t i = 0; i < s.size();) {
            utf8_char c = decode_utf8(s, i);
            std::string_view raw = s.substr(i, c.length);
            i += c.length;
            // Outside scripts ' raises itself. Inside one it would be raised a second time, so
            // \prime is used, which is not raised on its own.
            if (c.cp == '\'' || c.cp == 0x2032) {
                put(script_depth_ ? "\\prime" : "'");
            } else if (c.cp == 0x2033 || c.cp == 0x2034) {
                const char* one = script_depth_ ? "\\prime" : "'";
                // A double or triple prime is written as that many single ones: f″ becomes f''
                // and, in a script, \prime\prime.
                for (int k = c.cp == 0x2033 ? 2 : 3; k > 0; --k) put(one);
            } else if (const char* tex = symbol_for(c.cp)) {
                put(tex);
            } else {
                put(raw);
            }
        }
    }

    void shaped(math_variant v, std::string_view s) {
        shape sh = shape_of(v);
        // Even inside a shape the characters go through chars, so that special characters are
        // still escaped.
        if (sh.open) put(sh.open);
        chars(s);
        if (sh.close) put(sh.close);
    }

    void identifier(const math_node& n) {
        std::string_view s = m_.text_of(n);
        // The order of the tests matters. An upright ∞ is caught here before the next line would
        // wrap it in \mathrm; and a name with a variant of its own is shaped there, never reaching
        // the command names: "sin" marked normal gives \mathrm{sin}, unmarked \sin.
        if (n.variant == math_variant::normal && is_upright_symbol(s)) return chars(s);
        if (n.variant != math_variant::none || base_chars(s) <= 1) return shaped(n.variant, s);
        // Several letters are one upright name.
        if (is_tex_operator_name(s)) return put("\\" + std::string(s));
        // For example "foo" gives \operatorname{foo} as the name of a function and \mathrm{foo}
        // elsewhere, while "sech" gives \operatorname in both places. The command also brings the
        // spacing of an operator, which \mathrm does not.
        put(function_name_ || is_other_function_name(s) ? "\\operatorname{" : "\\mathrm{");
        chars(s);
        put("}");
    }

    // Plain text in \text{}; TeX's specials outside it, in math mode, since
    // MathJax reads \text{} literally and KaTeX does not.
    void text(std::string_view s) {
        // The text is cut at each special character: "a_b" becomes \text{a}\_\text{b}. A piece
        // with nothing in it writes no \text{}, so empty text leaves no trace.
        bool open = false;
        std::size_t start = 0;
        auto flush = [&](std::size_t end) {
            if (end > start) {
                if (!open) put("\\text{");
                open = true;
                put(s.substr(start, end - start));
            }
        };
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Going byte by byte is fine in UTF-8: bytes of longer characters are all 0x80 or
            // above and cannot equal one of these.
            if (std::string_view("\\{}#$%&_^~").find(s[i]) == std::string_view::npos) continue;
            flush(i);
            if (open) put("}");
            open = false;
            // The group must be closed by now, as chars writes what symbol_for gives, such as \sim
            // for ~, which belongs in math mode.
            chars(s.substr(i, 1));
            start = i + 1;
        }
        flush(s.size());
        if (open) put("}");
    }

    // A script's base: one atom, or braced so the script applies to all of it
    // and a second script is not a double one.
    void base(const math_node& b) {
        // A delimited row counts as one atom because \left...\right forms a single one. A plain
        // row does not: without braces, a power on a+b would apply to b alone.
        bool atom = b.kind == math_kind::identifier || b.kind == math_kind::number || b.kind == math_kind::op ||
                    b.kind == math_kind::fraction || b.kind == math_kind::sqrt || b.kind == math_kind::root ||
                    (b.kind == math_kind::row && delimited(b));
        if (!atom) put("{");
        node(b);
        if (!atom) put("}");
    }

    void script(const char* lead, const math_node& s) {
        // A script may hang on a function's name, as in the name "lim" with something below it.
        // Words in the script are not part of the name, so the flag is cleared for them and
        // restored after.
        bool saved = function_name_;
        function_name_ = false;
        put(lead);
        put("{");
        ++script_depth_;
        node(s);
        --script_depth_;
        put("}");
        function_name_ = saved;
    }

    void fraction(const math_node& n) {
        math_expr::range c = m_.children(n);
        // With other than two parts there is no fraction to build, so whatever children there are
        // get written in order and no content is lost. The other builders below do the same.
        if (c.size() != 2) return items(n);
        switch (n.fraction) {
            case fraction_style::bar: put("\\frac{"); break;
            // A fraction with a rule 0pt thick: the two parts stacked without a line, as in a
            // binomial coefficient.
            case fraction_style::no_bar: put("\\genfrac{}{}{0pt}{}{"); break;
            case fraction_style::skewed:
            case fraction_style::linear:
                // Both sides are braced so that the slash stands between whole parts: {a+b}/{c}.
                put("{");
                node(c[0]);
                put("}/{");
                node(c[1]);
                return put("}");
        }
        node(c[0]);
        put("}{");
        node(c[1]);
        put("}");
    }

    void scripts(const math_node& n) {
        math_expr::range c = m_.children(n);
        if (c.size() < 2) return items(n);
        base(c[0]);
        // The first script child means different things: the superscript for a sup node, the
        // subscript for the other two, where a subsup has its superscript third.
        if (n.kind == math_kind::sup) return script("^", c[1]);
        script("_", c[1]);
        if (n.kind == math_kind::subsup && c.size() > 2) script("^", c[2]);
    }

    void prescripts(const math_node& n) {
        math_expr::range c = m_.children(n);
        if (c.size() != 3) return items(n);
        // The scripts come before the base, so they need an empty group to hang on: {}_{6}^{14}C.
        // Without it they would attach to whatever was written before. The children are still in
        // the order base, subscript, superscript.
        put("{}");
        if (c[1].kind != math_kind::empty) script("_", c[1]);
        if (c[2].kind != math_kind::empty) script("^", c[2]);
        base(c[0]);
    }

    void under_over(const math_node& n, bool over) {
        math_expr::range c = m_.children(n);
        if (c.size() != 2) return items(n);
        const math_node& b = c[0];
        const math_node& s = c[1];
        // Stays empty when the mark is not a single operator node; no accent or brace matches
        // then, and the general form below is used.
        std::string_view chr = s.kind == math_kind::op ? m_.text_of(s) : std::string_view();
        const char* wrap = nullptr;
        if (n.accent && over)
            wrap = accent_command(chr, !(b.kind == math_kind::identifier && base_chars(m_.text_of(b)) == 1));
        else if (n.accent && chr == "_")
            wrap = "\\underline";
        else if (!n.accent && !over && chr == "⏟")
            wrap = "\\underbrace";
        else if (!n.accent && over && chr == "⏞")
            wrap = "\\overbrace";
        if (wrap) {
            put(wrap);
            put("{");
            node(b);
            return put("}");
        }
        if (b.kind == math_kind::identifier && has_limits(m_.text_of(b))) {
            base(b);
            return script(over ? "^" : "_", s);
        }
        put(over ? "\\overset{" : "\\underset{");
        ++script_depth_;
        node(s);
        --script_depth_;
        put("}{");
        node(b);
        put("}");
    }

    void root(const math_node& n) {
        math_expr::range c = m_.children(n);
        if (c.size() != 2) return items(n);
        put("\\sqrt[");
        // Kept as an offset and not a pointer, because out_ may move as it grows while the degree
        // is written.
        std::size_t degree = out_.size();
        ++script_depth_;
        node(c[1]);
        --script_depth_;
        // A ']' in the degree would end the optional argument early.
        if (out_.find(']', degree) != std::string::npos) {
            // Braces hide the bracket: \sqrt[{a]}]{x}. The insertion goes past put, which does no
            // harm, as word_open_ depends only on the end of the output.
            out_.insert(degree, 1, '{');
            put("}");
        }
        put("]{");
        // The degree is written first although it is the second child; the first is what stands
        // under the root.
        node(c[0]);
        put("}");
    }

    void nary(const math_node& n) {
        math_expr::range c = m_.children(n);
        if (c.size() < 1) return;
        std::string_view chr = c[0].kind == math_kind::op ? m_.text_of(c[0]) : std::string_view();
        const big_operator* op = nullptr;
        for (const big_operator& b : big_operators)
            if (b.chr == chr) op = &b;
        if (op && op->tex) {
            put(op->tex);
        } else {
            put("\\mathop{");
            node(c[0]);
            put("}");
        }
        bool lower = n.bits & nary_lower, upper = n.bits & nary_upper, under_over = n.bits & nary_under_over;
        bool integral = op && op->integral;
        // A command is written only where the wanted placement is not the default. Sums default to
        // below and above, integrals to the side: a sum with side limits gets \nolimits, an
        // integral with limits below and above gets \limits, and the two other cases get nothing.
        // Without limits neither is written.
        if ((lower || upper) && under_over == integral) put(under_over ? "\\limits" : "\\nolimits");
        // Child 0 is the operator. A limit takes a place among the children only if its bit is
        // set, so the index moves on only then, and what remains is the body.
        std::size_t i = 1;
        if (lower && i < c.size()) script("_", c[i++]);
        if (upper && i < c.size()) script("^", c[i++]);
        for (; i < c.size(); ++i) node(c[i]);
    }

    void function(const math_node& n) {
        math_expr::range c = m_.children(n);
        if (c.size() != 2) return items(n);
        bool saved = function_name_;
        // Set for the name only. The old value comes back before the argument is written, or a
        // word of several letters in it would become \operatorname too.
        function_name_ = true;
        node(c[0]);
        function_name_ = saved;
        node(c[1]);
    }

    // The TeX of a fence or separator when \left, \middle or \right can take
    // it; empty otherwise.
    std::string_view delimiter(const math_node& op) const {
        std::string_view s = m_.text_of(op);
        if (s.empty()) return {};
        utf8_char c = decode_utf8(s, 0);
        // Only a single character can be a delimiter. One without a command, such as "(", is
        // looked up as it stands.
        if (c.length != s.size()) return {};
        const char* mapped = symbol_for(c.cp);
        std::string_view tex = mapped ? std::string_view(mapped) : s;
        return is_delimiter(tex) ? tex : std::string_view();
    }

    static bool is_fence(const math_node& c) { return c.kind == math_kind::op && c.role == op_role::fence; }
    static bool is_separator(const math_node& c) { return c.kind == math_kind::op && c.role == op_role::separator; }

    // A delimiter row (the reader's m:d) whose fences grow and have TeX forms.
    bool delimited(const math_node& n) const {
        // One fence or separator that does not grow or has no TeX form turns the whole row plain,
        // since \left must have its \right. A row with no fence or separator at all is plain as
        // well. base and row both ask here, so they agree on what is an atom.
        bool any = false;
        for (const math_node& c : m_.children(n)) {
            if (!is_fence(c) && !is_separator(c)) continue;
            if (!c.grows || delimiter(c).empty()) return false;
            any = true;
        }
        return any;
    }

    void row(const math_node& n) {
        if (!delimited(n)) return items(n);
        math_expr::range c = m_.children(n);
        std::size_t first = 0, last = c.size();
        put("\\left");
        // delimited found at least one fence or separator, so the row has a first child. When that
        // is not a fence, "." stands for an invisible one, because \left has to be followed by
        // something.
        if (is_fence(c[0])) {
            put(delimiter(c[0]));
            first = 1;
        } else {
            put(".");
        }
        // The first fence is already used up, so a row holding nothing but "(" is not closed by
        // the same node: it becomes \left(\right. with an invisible right side.
        bool close = last > first && is_fence(c[last - 1]);
        if (close) --last;
        const math_node* prev = nullptr;
        for (std::size_t i = first; i < last; ++i) {
            if (is_separator(c[i])) {
                put("\\middle");
                put(delimiter(c[i]));
            } else {
                item(c[i], prev);
            }
            prev = &c[i];
        }
        put("\\right");
        put(close ? delimiter(c[last]) : ".");
    }

    // Rows and cells; a row starting with '[' or '*' would be read as an
    // argument of the line break before it.
    void table(const math_node& n) {
        bool first_row = true;
        for (const math_node& r : m_.children(n)) {
            if (!first_row) put(" \\\\ ");
            first_row = false;
            std::size_t start = out_.size();
            bool first_cell = true;
            for (const math_node& cell : m_.children(r)) {
                if (!first_cell) put(" & ");
                first_cell = false;
                node(cell);
            }
            // {} in front stops the bracket or star from being taken as an argument, as TeX looks
            // past the space after \\. The first row is checked too: there a '[' could be read as
            // the optional position of \begin{aligned}.
            if (start < out_.size() && start > 0 && (out_[start] == '[' || out_[start] == '*'))
                out_.insert(start, "{}");
        }
    }

    void matrix(const math_node& n) {
        std::size_t columns = 0;
        // Rows may differ in length; the widest one sets how many column letters the array gets.
        for (const math_node& r : m_.children(n)) columns = std::max<std::size_t>(columns, r.count);
        std::vector<column_align> aligns = m_.aligns(n);
        bool all_center = true;
        for (column_align a : aligns) all_center = all_center && a == column_align::center;
        // No alignments at all also counts as centred, so below this point aligns is not empty and
        // aligns.size() - 1 cannot wrap around. The matrix environment centres its columns and
        // needs no column list.
        if (all_center || columns == 0) {
            put("\\begin{matrix}");
            table(n);
            return put("\\end{matrix}");
        }
        put("\\begin{array}{");
        for (std::size_t k = 0; k < columns; ++k) {
            // Columns beyond the stored alignments repeat the last one: with left and right stored
            // and four columns, the list is lrrr.
            column_align a = aligns[std::min(k, aligns.size() - 1)];
            put(a == column_align::left ? 'l' : a == column_align::right ? 'r' : 'c');
        }
        put("}");
        table(n);
        put("\\end{array}");
    }

    // Word's alignment marks pair up like those of LaTeX's align.
    void equation_array(const math_node& n) {
        // With more than one column the & that table writes between cells mark the alignment
        // points: right, left, right, left. A single column has none, and gathered centres each
        // line.
        bool aligned = m_.columns(n) > 1;
        put(aligned ? "\\begin{aligned}" : "\\begin{gathered}");
        table(n);
        put(aligned ? "\\end{aligned}" : "\\end{gathered}");
    }

    // Strikes need \cancel, which not every setup loads: the content alone.
    void enclose(const math_node& n) {
        const std::uint8_t sides = enclose_top | enclose_bottom | enclose_left | enclose_right;
        // Only a box with all four sides has a command of its own; fewer sides are put together
        // below from bars and lines.
        if ((n.bits & sides) == sides) {
            put("\\boxed{");
            items(n);
            return put("}");
        }
        bool left = n.bits & enclose_left, right = n.bits & enclose_right;
        bool top = n.bits & enclose_top, bottom = n.bits & enclose_bottom;
        // A line on one side still needs both halves of the pair, so the other is the invisible
        // "." and the bar grows with the content.
        if (left || right) put(left ? "\\left|" : "\\left.");
        if (top) put("\\overline{");
        if (bottom) put("\\underline{");
        items(n);
        // Closed in the reverse order of opening, inside the \left...\right pair.
        if (bottom) put("}");
        if (top) put("}");
        if (left || right) put(right ? "\\right|" : "\\right.");
    }

    void phantom(const math_node& n) {
        bool hidden = n.bits & phantom_hidden, zero_width = n.bits & phantom_zero_width;
        bool ascent = n.bits & phantom_zero_ascent, descent = n.bits & phantom_zero_descent;
        // \smash[t] drops the height, \smash[b] the depth, and \smash without an option both. It
        // goes outside the phantom, so the two settings combine.
        if (ascent || descent) put(ascent && descent ? "\\smash{" : ascent ? "\\smash[t]{" : "\\smash[b]{");
        if (hidden)
            put(zero_width ? "\\vphantom{" : "\\phantom{");
        else if (zero_width)
            put("\\mathrlap{");
        items(n);
        // One brace for each group opened above, at most two; with no bit set the content is
        // written alone.
        if (hidden || zero_width) put("}");
        if (ascent || descent) put("}");
    }
};

}  // namespace

// Appends to out and leaves it unchanged when the expression has no root. Each call makes a new
// writer, so no flag carries over from one expression to the next, and the later insertions stay
// within what this call wrote.
void write_tex(std::string& out, const math_expr& m) {
    if (const math_node* root = m.root()) writer(out, m).node(*root);
}

}  // namespace docx
