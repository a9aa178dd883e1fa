// Equations: OMML → the math tree (model/math.h).
//
// One reader walks an m:oMath in document order. Every argument slot (m:e,
// m:num, m:sub, ...) becomes exactly one node: the single item it produced, a
// row around several, or an empty node, so fractions and scripts always get
// the children they need.
#include "read/omml.h"

#include "read/omml_chars.h"
#include "write/escape.h"
#include "write/mathml.h"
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
// content is kept as plain text so the recursion (here and in the writer)
// stays bounded.
constexpr int max_math_depth = 64;
// Fields inside fields; beyond this they are only counted.
constexpr std::size_t max_field_nesting = 64;
// Columns described one by one in an alignment list; renderers repeat the
// last value for the rest.
constexpr int max_listed_columns = 64;
// Different messages from one call (each unknown element name is one).
constexpr std::size_t max_message_kinds = 32;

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

// ---------------------------------------------------------------- reader

class reader {
public:
    explicit reader(messages& msgs) : msgs_(msgs) {}

    void math(const pugi::xml_node& omath, bool display) {
        std::size_t mark = pending_.size();
        depth_ = 0;
        text_open_ = false;
        fields_.clear();
        field_overflow_ = 0;
        instruction_open_ = 0;
        content(omath);
        if (instruction_open_ > 0) note("unterminated field in an equation, text after it left out");
        math_node eq;
        eq.kind = math_kind::equation;
        eq.display = display;
        close(eq, mark);
    }

    // Moves the equations read so far under the root.
    math_expr finish() {
        math_node root;
        root.kind = math_kind::equations;
        close(root, 0);
        expr_.nodes.push_back(pending_.back());
        pending_.clear();
        return std::move(expr_);
    }

    void note(const std::string& what) {
        if (reported_.size() >= max_message_kinds) return;
        if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
        reported_.push_back(what);
        msgs_.add(what, "equation");
    }

private:
    messages& msgs_;
    std::vector<std::string> reported_;  // one message per kind per call
    math_expr expr_;
    // Nodes made but not yet under their parent, the current level last.
    // A parent takes the nodes after a mark as its children.
    std::vector<math_node> pending_;

    int depth_ = 0;
    // The last node is a text node that text written right after it joins.
    bool text_open_ = false;
    // Function names (m:fName) and the bases built on them are upright.
    bool function_name_ = false;

    // Equation array rows: '&' starts the next aligned column and the first
    // '#' separates the equation number. Only at a row's top level; deeper,
    // the alignment marks are dropped.
    enum class amp { literal, drop, split };
    amp amp_ = amp::literal;
    bool number_mark_used_ = false;
    std::size_t cell_mark_ = 0;  // where the current equation array cell began

    // Complex fields (w:fldChar): the instruction part is hidden.
    std::vector<bool> fields_;  // true while in the instruction part
    std::size_t field_overflow_ = 0;
    int instruction_open_ = 0;

    // ---- building

    // Makes the nodes pending since `mark` the children of n, which becomes
    // one pending node.
    void close(math_node n, std::size_t mark) {
        n.first = static_cast<std::uint32_t>(expr_.nodes.size());
        n.count = static_cast<std::uint32_t>(pending_.size() - mark);
        expr_.nodes.insert(expr_.nodes.end(), pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
        pending_.resize(mark);
        add(n);
    }

    void add(const math_node& n) {
        pending_.push_back(n);
        text_open_ = false;
    }

    static math_node node(math_kind kind) {
        math_node n;
        n.kind = kind;
        return n;
    }

    // A node with text.
    void token(math_kind kind, math_variant v, std::string_view text, op_role role = op_role::plain,
               bool grows = true) {
        math_node n = node(kind);
        n.variant = v;
        n.role = role;
        n.grows = grows;
        n.data = static_cast<std::uint32_t>(expr_.text.size());
        n.size = static_cast<std::uint32_t>(text.size());
        expr_.text += text;
        add(n);
    }

    void mo(std::string_view text) { token(math_kind::op, math_variant::none, text); }

    void space(space_size size) {
        math_node n = node(math_kind::space);
        n.space = size;
        add(n);
    }

    // Plain text. Renderers trim spaces at the edges of token elements, so
    // those become no-break spaces; adjacent pieces join into one text node
    // (kept as valid UTF-8 so that joined pieces show as they did apart).
    void mtext(std::string_view text) {
        if (text.empty()) return;
        bool joining = text_open_;
        std::size_t lead = 0;
        if (!joining)
            while (lead < text.size() && text[lead] == ' ') ++lead;
        std::size_t trail = 0;
        while (trail < text.size() - lead && text[text.size() - 1 - trail] == ' ') ++trail;
        std::size_t start = expr_.text.size();
        for (std::size_t k = 0; k < lead; ++k) expr_.text += "\xC2\xA0";
        expr_.text += clean_utf8(text.substr(lead, text.size() - lead - trail));
        for (std::size_t k = 0; k < trail; ++k) expr_.text += "\xC2\xA0";
        if (joining) {
            pending_.back().size += static_cast<std::uint32_t>(expr_.text.size() - start);
        } else {
            math_node n = node(math_kind::text);
            n.data = static_cast<std::uint32_t>(start);
            n.size = static_cast<std::uint32_t>(expr_.text.size() - start);
            pending_.push_back(n);
        }
        text_open_ = true;
    }

    void next_cell() {
        close(node(math_kind::table_cell), cell_mark_);
        cell_mark_ = pending_.size();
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

    // An argument slot as exactly one node.
    void arg(const pugi::xml_node& n, bool keep_function_name = false) {
        std::size_t mark = pending_.size();
        amp saved_amp = amp_;
        bool saved_fn = function_name_;
        text_open_ = false;
        if (amp_ == amp::split) amp_ = amp::drop;
        if (!keep_function_name) function_name_ = false;
        if (n) content(n);
        if (pending_.size() == mark)
            add(node(math_kind::empty));
        else if (pending_.size() > mark + 1)
            close(node(math_kind::row), mark);
        amp_ = saved_amp;
        function_name_ = saved_fn;
        text_open_ = false;
    }

    // Content that becomes the children of a node made by the caller.
    void inferred(const pugi::xml_node& n) {
        amp saved_amp = amp_;
        bool saved_fn = function_name_;
        text_open_ = false;
        if (amp_ == amp::split) amp_ = amp::drop;
        function_name_ = false;
        if (n) content(n);
        amp_ = saved_amp;
        function_name_ = saved_fn;
        text_open_ = false;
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
        if (is(c, "m:sSup")) return scripts(c, math_kind::sup, "m:e", "m:sup", nullptr);
        if (is(c, "m:sSub")) return scripts(c, math_kind::sub, "m:e", "m:sub", nullptr);
        if (is(c, "m:sSubSup")) return scripts(c, math_kind::subsup, "m:e", "m:sub", "m:sup");
        if (is(c, "m:sPre")) return scripts(c, math_kind::prescripts, "m:e", "m:sub", "m:sup");
        if (is(c, "m:rad")) return radical(c);
        if (is(c, "m:nary")) return nary(c);
        if (is(c, "m:d")) return delimiters(c);
        if (is(c, "m:m")) return matrix(c);
        if (is(c, "m:eqArr")) return equation_array(c);
        if (is(c, "m:acc")) return accent(c);
        if (is(c, "m:bar")) return bar(c);
        if (is(c, "m:func")) return function(c);
        if (is(c, "m:limLow")) return scripts(c, math_kind::under, "m:e", "m:lim", nullptr);
        if (is(c, "m:limUpp")) return scripts(c, math_kind::over, "m:e", "m:lim", nullptr);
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
                space(space_size::before_number);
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
                    math_variant v = variant(style.scr, style.bold, false);
                    token(math_kind::number, v == math_variant::normal ? math_variant::none : v, span(u, i, j));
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
                        space(space_size::word);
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
            math_variant v = variant(style.scr, style.bold, false);
            // several letters: upright by default
            token(math_kind::identifier, v == math_variant::normal ? math_variant::none : v, word);
            return;
        }
        bool italic = !upright && style.italic;
        math_variant v = variant(style.scr, style.bold, italic);
        if (v == math_variant::italic) v = math_variant::none;  // one letter is italic by default
        for (std::size_t k = from; k < to; ++k) token(math_kind::identifier, v, u[k].text);
    }

    // ---- structures

    void fraction(const pugi::xml_node& f) {
        std::string_view type = "bar";
        m_val(f.child("m:fPr"), "m:type", type);
        math_node n = node(math_kind::fraction);
        n.fraction = type == "lin"     ? fraction_style::linear
                     : type == "noBar" ? fraction_style::no_bar
                     : type == "skw"   ? fraction_style::skewed
                                       : fraction_style::bar;
        std::size_t mark = pending_.size();
        arg(f.child("m:num"));
        arg(f.child("m:den"));
        close(n, mark);
    }

    // Base plus one or two scripts. The base of a function name stays upright
    // (sin², lim under a limit).
    void scripts(const pugi::xml_node& n, math_kind kind, const char* base, const char* first, const char* second) {
        std::size_t mark = pending_.size();
        arg(n.child(base), kind != math_kind::prescripts);
        arg(n.child(first));
        if (second) arg(n.child(second));
        close(node(kind), mark);
    }

    void radical(const pugi::xml_node& n) {
        pugi::xml_node deg = n.child("m:deg");
        std::size_t mark = pending_.size();
        if (m_on(n.child("m:radPr"), "m:degHide", false) || !has_content(deg)) {
            inferred(n.child("m:e"));
            close(node(math_kind::sqrt), mark);
        } else {
            arg(n.child("m:e"));
            arg(deg);
            close(node(math_kind::root), mark);
        }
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
        math_node op = node(math_kind::nary);
        op.bits = static_cast<std::uint8_t>((has_sub ? nary_lower : 0) | (has_sup ? nary_upper : 0) |
                                            (under_over ? nary_under_over : 0));
        std::size_t mark = pending_.size();
        mo(chr);
        if (has_sub) arg(sub);
        if (has_sup) arg(sup);
        arg(n.child("m:e"));
        close(op, mark);
    }

    void delimiters(const pugi::xml_node& d) {
        pugi::xml_node pr = d.child("m:dPr");
        std::string_view beg = "(", end = ")", sep = "|";
        m_val(pr, "m:begChr", beg);
        m_val(pr, "m:endChr", end);
        m_val(pr, "m:sepChr", sep);
        bool grow = m_on(pr, "m:grow", true);
        std::size_t mark = pending_.size();
        if (!beg.empty()) token(math_kind::op, math_variant::none, beg, op_role::fence, grow);
        bool first = true;
        for (pugi::xml_node e = d.child("m:e"); e; e = e.next_sibling("m:e")) {
            if (!first && !sep.empty()) token(math_kind::op, math_variant::none, sep, op_role::separator, grow);
            first = false;
            arg(e);
        }
        if (!end.empty()) token(math_kind::op, math_variant::none, end, op_role::fence, grow);
        close(node(math_kind::row), mark);
    }

    void matrix(const pugi::xml_node& m) {
        math_node table = node(math_kind::matrix);
        table.data = static_cast<std::uint32_t>(expr_.column.size());
        int listed = 0;
        for (pugi::xml_node mc = m.child("m:mPr").child("m:mcs").child("m:mc"); mc && listed < max_listed_columns;
             mc = mc.next_sibling("m:mc")) {
            pugi::xml_node pr = mc.child("m:mcPr");
            std::string_view jc = "center";
            m_val(pr, "m:mcJc", jc);
            column_align a = jc == "left" ? column_align::left : jc == "right" ? column_align::right : column_align::center;
            long long count = parse_int(pr.child("m:count").attribute("m:val").value(), 1, 1, max_listed_columns);
            for (long long k = 0; k < count && listed < max_listed_columns; ++k, ++listed) expr_.column.push_back(a);
        }
        table.size = static_cast<std::uint32_t>(listed);
        std::size_t mark = pending_.size();
        for (pugi::xml_node row = m.child("m:mr"); row; row = row.next_sibling("m:mr")) {
            std::size_t row_mark = pending_.size();
            for (pugi::xml_node e = row.child("m:e"); e; e = e.next_sibling("m:e")) {
                std::size_t cell_mark = pending_.size();
                inferred(e);
                close(node(math_kind::table_cell), cell_mark);
            }
            close(node(math_kind::table_row), row_mark);
        }
        close(table, mark);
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
        math_node table = node(math_kind::equation_array);
        table.size = static_cast<std::uint32_t>(std::min<std::size_t>(columns, max_listed_columns));
        std::size_t mark = pending_.size();
        amp saved_amp = amp_;
        bool saved_mark = number_mark_used_;
        bool saved_fn = function_name_;
        std::size_t saved_cell = cell_mark_;
        function_name_ = false;
        for (pugi::xml_node e = n.child("m:e"); e; e = e.next_sibling("m:e")) {
            std::size_t row_mark = pending_.size();
            cell_mark_ = row_mark;
            amp_ = amp::split;
            number_mark_used_ = false;
            text_open_ = false;
            content(e);
            close(node(math_kind::table_cell), cell_mark_);
            close(node(math_kind::table_row), row_mark);
        }
        amp_ = saved_amp;
        number_mark_used_ = saved_mark;
        function_name_ = saved_fn;
        cell_mark_ = saved_cell;
        close(table, mark);
    }

    void over_under(const pugi::xml_node& base, bool over, std::string_view chr, bool accent) {
        math_node n = node(over ? math_kind::over : math_kind::under);
        n.accent = accent;
        std::size_t mark = pending_.size();
        arg(base);
        mo(chr);
        close(n, mark);
    }

    void accent(const pugi::xml_node& n) {
        std::string_view chr = "\xCC\x82";  // U+0302 circumflex
        m_val(n.child("m:accPr"), "m:chr", chr);
        if (chr.empty()) chr = "\xCC\x82";
        over_under(n.child("m:e"), true, accent_form(chr), true);
    }

    void bar(const pugi::xml_node& n) {
        std::string_view pos = "bot";  // Word's default, whatever the schema says
        m_val(n.child("m:barPr"), "m:pos", pos);
        if (pos == "top")
            over_under(n.child("m:e"), true, "\xC2\xAF", true);  // U+00AF macron
        else
            over_under(n.child("m:e"), false, "_", true);
    }

    void group_char(const pugi::xml_node& n) {
        pugi::xml_node pr = n.child("m:groupChrPr");
        std::string_view chr = "\xE2\x8F\x9F";  // U+23DF bottom curly bracket
        m_val(pr, "m:chr", chr);
        std::string_view pos = "bot";
        m_val(pr, "m:pos", pos);
        over_under(n.child("m:e"), pos == "top", chr, false);
    }

    void function(const pugi::xml_node& n) {
        std::size_t mark = pending_.size();
        bool saved = function_name_;
        function_name_ = true;
        arg(n.child("m:fName"), true);
        function_name_ = saved;
        arg(n.child("m:e"));
        close(node(math_kind::function), mark);
    }

    void box(const pugi::xml_node& n) {
        std::size_t mark = pending_.size();
        inferred(n.child("m:e"));
        close(node(math_kind::row), mark);
    }

    void border_box(const pugi::xml_node& n) {
        pugi::xml_node pr = n.child("m:borderBoxPr");
        math_node box = node(math_kind::enclose);
        auto set = [&](bool on, std::uint8_t bit) {
            if (on) box.bits = static_cast<std::uint8_t>(box.bits | bit);
        };
        set(!m_on(pr, "m:hideTop", false), enclose_top);
        set(!m_on(pr, "m:hideBot", false), enclose_bottom);
        set(!m_on(pr, "m:hideLeft", false), enclose_left);
        set(!m_on(pr, "m:hideRight", false), enclose_right);
        set(m_on(pr, "m:strikeH", false), enclose_strike_h);
        set(m_on(pr, "m:strikeV", false), enclose_strike_v);
        set(m_on(pr, "m:strikeBLTR", false), enclose_strike_up);
        set(m_on(pr, "m:strikeTLBR", false), enclose_strike_down);
        std::size_t mark = pending_.size();
        inferred(n.child("m:e"));
        close(box, mark);
    }

    void phantom(const pugi::xml_node& n) {
        pugi::xml_node pr = n.child("m:phantPr");
        math_node p = node(math_kind::phantom);
        if (!m_on(pr, "m:show", true)) p.bits |= phantom_hidden;
        if (m_on(pr, "m:zeroWid", false)) p.bits |= phantom_zero_width;
        if (m_on(pr, "m:zeroAsc", false)) p.bits |= phantom_zero_ascent;
        if (m_on(pr, "m:zeroDesc", false)) p.bits |= phantom_zero_descent;
        // A shown phantom with no size changes is just its content.
        if (p.bits == 0) return arg(n.child("m:e"));
        std::size_t mark = pending_.size();
        inferred(n.child("m:e"));
        close(p, mark);
    }
};

}  // namespace

math_expr read_omml(const pugi::xml_node& omml, bool display, messages& msgs) {
    reader r(msgs);
    if (!is(omml, "m:oMathPara")) {
        r.math(omml, display);
        return r.finish();
    }
    // A math paragraph is display math, one block per equation.
    for (pugi::xml_node c = omml.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "m:oMath"))
            r.math(c, true);
        else if (!is(c, "m:oMathParaPr"))
            r.note(std::string("equation paragraph element <") + c.name() + "> not supported, left out");
    }
    return r.finish();
}

void write_mathml(const pugi::xml_node& omml, bool display, std::string& out, messages& msgs) {
    write_mathml(out, read_omml(omml, display, msgs));
}

}  // namespace docx
