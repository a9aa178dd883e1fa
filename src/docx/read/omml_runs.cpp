// Equations: the text of OMML runs → identifiers, numbers, operators, text
// and spaces.
#include "read/omml_reader.h"

#include "xml/xml.h"

#include <string>
#include <string_view>
#include <vector>

namespace docx {
namespace omml {

// m:r (math) or w:r (plain text inside an equation).
void reader::run(const pugi::xml_node& r, bool text_run) {
    run_style style = read_run_style(r.child("m:rPr"));
    // A w:r is plain text whatever its properties say, so its characters reach plain_text and are
    // never sorted into variables and operators.
    if (text_run) style.normal_text = true;
    // The pieces of the run are gathered before they are classified, so tokens can span them: m:t
    // "1" followed by m:t "2.5" reads as the single number 12.5. The units and spans made later
    // are views into this string.
    std::string text;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "m:t") || is(c, "w:t")) {
            // Asked for each child, not once for the run, since a w:fldChar in the same run can
            // begin or end the instruction part between two texts.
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
            note(msg::equation_symbol_left_out);
        } else if (is(c, "w:instrText") || is(c, "w:delText") || is(c, "w:delInstrText") || is(c, "w:br") ||
                   is(c, "w:cr") || is(c, "w:softHyphen") || is_ignorable(c.name())) {
            // field code, deleted text, breaks: nothing to show
        } else {
            // The message is noted even inside a field instruction; only the text depends on being
            // shown.
            note(unsupported(c));
            if (!hidden()) text += all_text(c);
        }
    }
    if (style.normal_text)
        plain_text(text);
    else
        math_text(text, style);
}

// Cuts at '&' according to amp_. For "a&b", split writes a, starts the next cell and writes b;
// drop writes both pieces without the mark; literal writes the text whole. A '#' has no special
// meaning here, unlike in math_text.
void reader::plain_text(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&' || amp_ == amp::literal) continue;
        mtext(text.substr(start, i - start));
        if (amp_ == amp::split) next_cell();
        start = i + 1;
    }
    mtext(text.substr(start));
}

// The units are views into `text`, which must outlive them.
std::vector<reader::unit> reader::units_of(std::string_view text) {
    std::vector<unit> units;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t cp = 0;
        // i has already moved past the invalid bytes, so the loop still advances.
        if (!next_char(text, i, cp)) continue;
        char_kind k = classify(cp);
        if (k == char_kind::invisible) continue;
        // A mark joins the unit before it only when their bytes touch, because a unit is one
        // unbroken view. An "x" followed by U+0302 grows from one byte to three and keeps the cp
        // and kind of x. After a space, or after something left out, the mark becomes a unit of
        // its own.
        if (k == char_kind::mark && !units.empty() && units.back().kind != char_kind::space &&
            units.back().text.data() + units.back().text.size() == text.data() + start) {
            units.back().text = std::string_view(units.back().text.data(), units.back().text.size() + (i - start));
            continue;
        }
        units.push_back({text.substr(start, i - start), cp, k == char_kind::mark ? char_kind::symbol : k});
    }
    return units;
}

// Needs from < to, with to no larger than u.size(), and units from one string. The result takes in
// whatever lies between the first and the last unit.
std::string_view reader::span(const std::vector<unit>& u, std::size_t from, std::size_t to) {
    const char* b = u[from].text.data();
    const char* e = u[to - 1].text.data() + u[to - 1].text.size();
    return std::string_view(b, static_cast<std::size_t>(e - b));
}

// Each pass takes the units [i, j) as one group, so "2x" gives a number and then a variable.
void reader::math_text(std::string_view text, const run_style& style) {
    std::vector<unit> u = units_of(text);
    std::size_t i = 0;
    while (i < u.size()) {
        const unit& cur = u[i];
        if (cur.cp == '&' && amp_ != amp::literal) {
            if (amp_ == amp::split) next_cell();
            ++i;
            continue;
        }
        // Only the first '#' of a row is taken; a later one is shown like any other character.
        // equation_array resets the flag for each row.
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
                // Italic is passed as false whatever the run says, so digits stay upright while
                // bold and script still apply.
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
                // `end` remembers the last word, so trailing spaces are given back. For word,
                // space, word, space, j runs to 4 but end stays 3, and the last space is read in
                // the next pass.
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
        // j is at least i + 1 in every case, so the loop always ends.
        i = j;
    }
}

// Letters u[from, to): one variable per letter, except upright words
// (function names, plain or bold style) which stay one identifier.
void reader::letters(const std::vector<unit>& u, std::size_t from, std::size_t to, const run_style& style) {
    bool roman = style.scr == "roman";
    std::string_view word = span(u, from, to);
    // The list of names is asked only when m:sty is absent: "sin" explicitly set italic stays
    // three variables.
    bool upright = function_name_ || (style.sty_set && !style.italic) ||
                   (!style.sty_set && roman && to - from > 1 && is_function_name(word));
    // Only roman words stay whole; upright letters in another script are still written one by one
    // below.
    if (upright && roman && to - from > 1) {
        math_variant v = variant(style.scr, style.bold, false);
        // several letters: upright by default
        token(math_kind::identifier, v == math_variant::normal ? math_variant::none : v, word);
        return;
    }
    bool italic = !upright && style.italic;
    math_variant v = variant(style.scr, style.bold, italic);
    // Normal is kept here, unlike for words: a single upright letter has to say so, or it would be
    // shown italic.
    if (v == math_variant::italic) v = math_variant::none;  // one letter is italic by default
    for (std::size_t k = from; k < to; ++k) token(math_kind::identifier, v, u[k].text);
}

}  // namespace omml
}  // namespace docx
