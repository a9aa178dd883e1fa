// Equations: OMML → the math tree (model/math.h).
//
// One reader walks an m:oMath in document order. Every argument slot (m:e,
// m:num, m:sub, ...) becomes exactly one node: the single item it produced, a
// row around several, or an empty node, so fractions and scripts always get
// the children they need.
#include "read/omml.h"

#include "read/omml_reader.h"
#include "text/escape.h"
#include "xml/xml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace docx {
namespace omml {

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

message unsupported(const pugi::xml_node& n) {
    std::string name = n.name();
    if (name.size() > 64) name = name.substr(0, 64) + "...";  // names come from the document
    return message(msg::equation_element_unsupported, std::move(name));
}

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

void reader::math(const pugi::xml_node& omath, bool display) {
    std::size_t mark = pending_.size();
    depth_ = 0;
    text_open_ = false;
    fields_.clear();
    field_overflow_ = 0;
    instruction_open_ = 0;
    content(omath);
    if (instruction_open_ > 0) note(msg::equation_field_unterminated);
    math_node eq;
    eq.kind = math_kind::equation;
    eq.display = display;
    close(eq, mark);
}

// Moves the equations read so far under the root.
math_expr reader::finish() {
    math_node root;
    root.kind = math_kind::equations;
    close(root, 0);
    expr_.nodes.push_back(pending_.back());
    pending_.clear();
    return std::move(expr_);
}

void reader::note(const message& what) {
    if (reported_.size() >= max_message_kinds) return;
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.push_back(what);
    msgs_.add(what, "equation");
}

// ---- building

// Makes the nodes pending since `mark` the children of n, which becomes
// one pending node.
void reader::close(math_node n, std::size_t mark) {
    n.first = static_cast<std::uint32_t>(expr_.nodes.size());
    n.count = static_cast<std::uint32_t>(pending_.size() - mark);
    expr_.nodes.insert(expr_.nodes.end(), pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
    pending_.resize(mark);
    add(n);
}

void reader::token(math_kind kind, math_variant v, std::string_view text, op_role role, bool grows) {
    math_node n = node(kind);
    n.variant = v;
    n.role = role;
    n.grows = grows;
    n.data = static_cast<std::uint32_t>(expr_.text.size());
    n.size = static_cast<std::uint32_t>(text.size());
    expr_.text += text;
    add(n);
}

void reader::space(space_size size) {
    math_node n = node(math_kind::space);
    n.space = size;
    add(n);
}

// Plain text. Renderers trim spaces at the edges of token elements, so
// those become no-break spaces; adjacent pieces join into one text node
// (kept as valid UTF-8 so that joined pieces show as they did apart).
void reader::mtext(std::string_view text) {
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

void reader::next_cell() {
    close(node(math_kind::table_cell), cell_mark_);
    cell_mark_ = pending_.size();
}

// ---- walking

void reader::field_char(const pugi::xml_node& c) {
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
void reader::content(const pugi::xml_node& n) {
    if (depth_ >= max_math_depth) {
        note(msg::equation_too_deep);
        mtext(all_text(n));
        return;
    }
    ++depth_;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) element(c);
    --depth_;
}

// An argument slot as exactly one node.
void reader::arg(const pugi::xml_node& n, bool keep_function_name) {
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
void reader::inferred(const pugi::xml_node& n) {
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
bool reader::has_content(const pugi::xml_node& n) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !is_ignorable(c.name())) return true;
    return false;
}

void reader::element(const pugi::xml_node& c) {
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

void reader::unknown(const pugi::xml_node& c) {
    note(unsupported(c));
    mtext(all_text(c));
}

}  // namespace omml

math_expr read_omml(const pugi::xml_node& omml, bool display, messages& msgs) {
    omml::reader r(msgs);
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
            r.note(message(msg::equation_paragraph_element_left_out, c.name()));
    }
    return r.finish();
}


}  // namespace docx
