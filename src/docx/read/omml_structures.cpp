// Equations: OMML structures (fractions, scripts, n-ary operators,
// delimiters, matrices, equation arrays, decorations) → nodes.
#include "read/omml_reader.h"

#include "xml/xml.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace docx {
namespace omml {

void reader::fraction(const pugi::xml_node& f) {
    std::string_view type = "bar";
    m_val(f.child("m:fPr"), "m:type", type);
    math_node n = node(math_kind::fraction);
    // A type other than these three, also an unknown one, gets the ordinary bar.
    n.fraction = type == "lin"     ? fraction_style::linear
                 : type == "noBar" ? fraction_style::no_bar
                 : type == "skw"   ? fraction_style::skewed
                                   : fraction_style::bar;
    // The mark must be taken before any child is read, since close gathers what was added after
    // it. With 5 nodes pending, numerator and denominator land at 5 and 6, and close leaves the
    // fraction alone at 5.
    std::size_t mark = pending_.size();
    arg(f.child("m:num"));
    arg(f.child("m:den"));
    close(n, mark);
}

// Base plus one or two scripts. The base of a function name stays upright
// (sin², lim under a limit).
void reader::scripts(const pugi::xml_node& n, math_kind kind, const char* base, const char* first, const char* second) {
    std::size_t mark = pending_.size();
    // Only the base asks to keep the function name state; the scripts do not, and neither does the
    // base of prescripts.
    arg(n.child(base), kind != math_kind::prescripts);
    arg(n.child(first));
    // Kinds with a single script pass null for `second`.
    if (second) arg(n.child(second));
    close(node(kind), mark);
}

void reader::radical(const pugi::xml_node& n) {
    pugi::xml_node deg = n.child("m:deg");
    std::size_t mark = pending_.size();
    // A hidden degree is ignored even if it has content. A square root takes the content as its
    // children directly, while a root needs exactly two nodes, so there the base goes through arg.
    if (m_on(n.child("m:radPr"), "m:degHide", false) || !has_content(deg)) {
        inferred(n.child("m:e"));
        close(node(math_kind::sqrt), mark);
    } else {
        // Base first, then degree, as MathML's mroot orders them.
        arg(n.child("m:e"));
        arg(deg);
        close(node(math_kind::root), mark);
    }
}

void reader::nary(const pugi::xml_node& n) {
    pugi::xml_node pr = n.child("m:naryPr");
    std::string_view chr;
    // A missing and an empty m:chr both mean an integral sign.
    if (!m_val(pr, "m:chr", chr) || chr.empty()) chr = "∫";
    std::string_view loc;
    // Without m:limLoc the sign decides: ∑ takes its limits under and over, ∫ at the side. With
    // it, anything but undOvr means the side.
    bool under_over = m_val(pr, "m:limLoc", loc) ? loc == "undOvr" : !is_integral(chr);
    pugi::xml_node sub = n.child("m:sub"), sup = n.child("m:sup");
    bool has_sub = !m_on(pr, "m:subHide", false) && has_content(sub);
    bool has_sup = !m_on(pr, "m:supHide", false) && has_content(sup);
    math_node op = node(math_kind::nary);
    // The children are the sign, the limits that are present, then the body, so the bits are what
    // tells a lower limit from an upper one. A sum with only an upper limit has three children and
    // nary_upper set, without nary_lower.
    op.bits = static_cast<std::uint8_t>((has_sub ? nary_lower : 0) | (has_sup ? nary_upper : 0) |
                                        (under_over ? nary_under_over : 0));
    std::size_t mark = pending_.size();
    mo(chr);
    if (has_sub) arg(sub);
    if (has_sup) arg(sup);
    arg(n.child("m:e"));
    close(op, mark);
}

void reader::delimiters(const pugi::xml_node& d) {
    pugi::xml_node pr = d.child("m:dPr");
    std::string_view beg = "(", end = ")", sep = "|";
    m_val(pr, "m:begChr", beg);
    m_val(pr, "m:endChr", end);
    m_val(pr, "m:sepChr", sep);
    bool grow = m_on(pr, "m:grow", true);
    std::size_t mark = pending_.size();
    // A character given as empty leaves its token out, which is how a one-sided bracket is made.
    // With the defaults, two arguments a and b give five children: ( a | b ).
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

void reader::matrix(const pugi::xml_node& m) {
    math_node table = node(math_kind::matrix);
    // Column alignments of all matrices share expr_.column: data is where this one's begin and
    // size is how many it has. They are all pushed before any cell is read, because a matrix
    // inside a cell appends its own and would otherwise break up the range.
    table.data = static_cast<std::uint32_t>(expr_.column.size());
    int listed = 0;
    for (pugi::xml_node mc = m.child("m:mPr").child("m:mcs").child("m:mc"); mc && listed < max_listed_columns;
         mc = mc.next_sibling("m:mc")) {
        pugi::xml_node pr = mc.child("m:mcPr");
        std::string_view jc = "center";
        m_val(pr, "m:mcJc", jc);
        column_align a = jc == "left" ? column_align::left : jc == "right" ? column_align::right : column_align::center;
        // One m:mc can stand for several columns: left with count 3 and then right with count 1
        // lists left, left, left, right. The limit is tested in both loops, so two entries of 40
        // stop at 64 in all.
        long long count = parse_int(pr.child("m:count").attribute("m:val").value(), 1, 1, max_listed_columns);
        for (long long k = 0; k < count && listed < max_listed_columns; ++k, ++listed) expr_.column.push_back(a);
    }
    table.size = static_cast<std::uint32_t>(listed);
    std::size_t mark = pending_.size();
    for (pugi::xml_node row = m.child("m:mr"); row; row = row.next_sibling("m:mr")) {
        std::size_t row_mark = pending_.size();
        for (pugi::xml_node e = row.child("m:e"); e; e = e.next_sibling("m:e")) {
            // Marks nest as the nodes do: each cell closes before its row, and the rows before the
            // table. An empty m:e still closes into a cell, so the cells after it keep their
            // columns.
            std::size_t cell_mark = pending_.size();
            inferred(e);
            close(node(math_kind::table_cell), cell_mark);
        }
        close(node(math_kind::table_row), row_mark);
    }
    close(table, mark);
}

// '&' marks at a row's top level (runs, possibly inside wrappers).
std::size_t reader::alignment_marks(const pugi::xml_node& n, int depth) {
    std::size_t count = 0;
    // Bounds the recursion through nested wrappers; marks deeper than this are not counted.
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

void reader::equation_array(const pugi::xml_node& n) {
    // A first pass over the rows, since the width is stored on the table node. Rows holding one
    // and two marks give max(2, 3) = 3 columns.
    std::size_t columns = 1;
    for (pugi::xml_node e = n.child("m:e"); e; e = e.next_sibling("m:e"))
        columns = std::max(columns, alignment_marks(e, 0) + 1);
    math_node table = node(math_kind::equation_array);
    table.size = static_cast<std::uint32_t>(std::min<std::size_t>(columns, max_listed_columns));
    std::size_t mark = pending_.size();
    // An equation array can sit inside a row of another one, so the outer row's state is saved
    // here and put back after the last row.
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
        // Otherwise plain text opening the first row could join a text node written just before
        // the array.
        text_open_ = false;
        content(e);
        // next_cell may have moved cell_mark_ past row_mark, so this closes only the row's last
        // cell. The row then takes all its cells from row_mark. A row without '&' gets a single
        // cell.
        close(node(math_kind::table_cell), cell_mark_);
        close(node(math_kind::table_row), row_mark);
    }
    amp_ = saved_amp;
    number_mark_used_ = saved_mark;
    function_name_ = saved_fn;
    cell_mark_ = saved_cell;
    close(table, mark);
}

// The children are always the base and then the sign, also when the sign goes below.
void reader::over_under(const pugi::xml_node& base, bool over, std::string_view chr, bool accent) {
    math_node n = node(over ? math_kind::over : math_kind::under);
    n.accent = accent;
    std::size_t mark = pending_.size();
    arg(base);
    mo(chr);
    close(n, mark);
}

void reader::accent(const pugi::xml_node& n) {
    std::string_view chr = "\xCC\x82";  // U+0302 circumflex
    m_val(n.child("m:accPr"), "m:chr", chr);
    // An m:chr that is present but empty also means the circumflex.
    if (chr.empty()) chr = "\xCC\x82";
    over_under(n.child("m:e"), true, accent_form(chr), true);
}

void reader::bar(const pugi::xml_node& n) {
    std::string_view pos = "bot";  // Word's default, whatever the schema says
    m_val(n.child("m:barPr"), "m:pos", pos);
    // Any position but top puts the line below.
    if (pos == "top")
        over_under(n.child("m:e"), true, "\xC2\xAF", true);  // U+00AF macron
    else
        over_under(n.child("m:e"), false, "_", true);
}

void reader::group_char(const pugi::xml_node& n) {
    pugi::xml_node pr = n.child("m:groupChrPr");
    std::string_view chr = "\xE2\x8F\x9F";  // U+23DF bottom curly bracket
    m_val(pr, "m:chr", chr);
    std::string_view pos = "bot";
    m_val(pr, "m:pos", pos);
    // The sign's place follows m:pos alone, not the character: a bracket given without m:pos goes
    // below. It is not marked as an accent.
    over_under(n.child("m:e"), pos == "top", chr, false);
}

void reader::function(const pugi::xml_node& n) {
    std::size_t mark = pending_.size();
    bool saved = function_name_;
    function_name_ = true;
    arg(n.child("m:fName"), true);
    // Put back before the argument is read, so that in sin x the name is upright and x is an
    // ordinary variable. The saved value is restored, not false, because this function may itself
    // stand inside another's name.
    function_name_ = saved;
    arg(n.child("m:e"));
    close(node(math_kind::function), mark);
}

void reader::box(const pugi::xml_node& n) {
    std::size_t mark = pending_.size();
    // The row keeps the content together as one node for whatever encloses the box.
    inferred(n.child("m:e"));
    close(node(math_kind::row), mark);
}

void reader::border_box(const pugi::xml_node& n) {
    pugi::xml_node pr = n.child("m:borderBoxPr");
    math_node box = node(math_kind::enclose);
    // The sides are stored as present though OMML states them as hidden. With no properties all
    // four sides are set and no strikes; m:hideTop and m:hideBot together leave only left and
    // right.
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

void reader::phantom(const pugi::xml_node& n) {
    pugi::xml_node pr = n.child("m:phantPr");
    math_node p = node(math_kind::phantom);
    // Content is hidden only when m:show is explicitly off. With just m:zeroWid on, the bits hold
    // phantom_zero_width alone and the content still shows.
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

}  // namespace omml
}  // namespace docx
