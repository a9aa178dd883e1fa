// Equations: Word's legacy EQ fields → the math tree (model/math.h).
//
// The body is text with switches glued to their options and arguments:
// \s\up8(2), \b\lc\{(x). A switch is one letter, its options are a
// backslash and two letters with a number or a character, then its
// arguments follow in parentheses, separated by commas (';' where the
// locale's list separator is used and no comma is present). A backslash
// before a non-letter (, ( ) or itself) makes that character literal.
#include "read/eq_field.h"

#include "input_limits.h"
#include "read/omml_chars.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace docx {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The options each switch takes.
enum class option_arg { none, number, character };
struct option_def {
    char sw;
    const char* name;
    option_arg arg;
};
constexpr option_def options_known[] = {
    // \a array: alignment, columns, vertical and horizontal spacing
    {'a', "al", option_arg::none}, {'a', "ac", option_arg::none}, {'a', "ar", option_arg::none},
    {'a', "co", option_arg::number}, {'a', "vs", option_arg::number}, {'a', "hs", option_arg::number},
    // \b brackets: left, right, both (default parentheses)
    {'b', "lc", option_arg::character}, {'b', "rc", option_arg::character}, {'b', "bc", option_arg::character},
    // \d displace: forward, backward, underline the gap (spacing only: dropped)
    {'d', "fo", option_arg::number}, {'d', "ba", option_arg::number}, {'d', "li", option_arg::none},
    // \i integral: sum, product, inline limits, fixed or growing character
    {'i', "su", option_arg::none}, {'i', "pr", option_arg::none}, {'i', "in", option_arg::none},
    {'i', "fc", option_arg::character}, {'i', "vc", option_arg::character},
    // \o overstrike: alignment of the stacked elements
    {'o', "al", option_arg::none}, {'o', "ac", option_arg::none}, {'o', "ar", option_arg::none},
    // \s scripts: up, down, space above, space below (points)
    {'s', "up", option_arg::number}, {'s', "do", option_arg::number}, {'s', "ai", option_arg::number},
    {'s', "di", option_arg::number},
    // \x box: top, bottom, left, right borders (default all)
    {'x', "to", option_arg::none}, {'x', "bo", option_arg::none}, {'x', "le", option_arg::none},
    {'x', "ri", option_arg::none},
};
// \f fraction, \l list and \r root take no options.
constexpr std::string_view switches_known = "abdfilorsx";

struct option {
    std::string name;
    std::string chr;  // character options
    long long number = 0;
};

std::string_view closing_of(std::string_view open) {
    if (open == "(") return ")";
    if (open == "[") return "]";
    if (open == "{") return "}";
    if (open == "<") return ">";
    if (open == "\xE2\x8C\xA9") return "\xE2\x8C\xAA";  // angle brackets
    return open;
}

// Switches nest at most limits::max_math_depth deep; each adds a few
// levels to the tree (its node, an argument row, a table's row and cell).
constexpr int max_tree_height = 4 * limits::max_math_depth;

class eq_parser {
public:
    explicit eq_parser(std::string_view body) : s_(body) {}

    bool parse(math_expr& out, std::string& why) {
        bool ok = sequence(0, 0);
        if (ok && i_ < s_.size()) ok = fail("with an unbalanced ')'");
        if (!ok) {
            why = why_;
            return false;
        }
        math_node eq;
        eq.kind = math_kind::equation;
        close(eq, 0);
        math_node root;
        root.kind = math_kind::equations;
        close(root, 0);
        expr_.nodes.push_back(pending_.back());
        // Scripts piled on one element and long overstrikes deepen the tree
        // without nesting switches; the writers recurse over it.
        std::vector<int> height(expr_.nodes.size(), 1);  // children come before their parent
        for (std::size_t k = 0; k < expr_.nodes.size(); ++k) {
            const math_node& n = expr_.nodes[k];
            for (std::uint32_t c = n.first; c < n.first + n.count; ++c) height[k] = std::max(height[k], height[c] + 1);
            if (height[k] > max_tree_height) {
                why = "nested too deeply";
                return false;
            }
        }
        out = std::move(expr_);
        return true;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
    int depth_ = 0;
    std::string why_;
    math_expr expr_;
    std::vector<math_node> pending_;  // nodes not yet under their parent, as in the OMML reader

    bool fail(const std::string& what) {
        if (why_.empty()) why_ = what;
        return false;
    }
    static math_node node(math_kind kind) {
        math_node n;
        n.kind = kind;
        return n;
    }
    void close(math_node n, std::size_t mark) {
        n.first = static_cast<std::uint32_t>(expr_.nodes.size());
        n.count = static_cast<std::uint32_t>(pending_.size() - mark);
        expr_.nodes.insert(expr_.nodes.end(), pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
        pending_.resize(mark);
        pending_.push_back(n);
    }
    // The nodes since mark as exactly one: itself, a row or an empty slot.
    void one(std::size_t mark) {
        if (pending_.size() == mark + 1) return;
        close(node(pending_.size() == mark ? math_kind::empty : math_kind::row), mark);
    }
    void token(math_kind kind, math_variant v, std::string_view text, op_role role = op_role::plain) {
        math_node n = node(kind);
        n.variant = v;
        n.role = role;
        n.data = static_cast<std::uint32_t>(expr_.text.size());
        n.size = static_cast<std::uint32_t>(text.size());
        expr_.text += text;
        pending_.push_back(n);
    }

    // Literal text as tokens. Word sets EQ text in the run's font, upright.
    void literal(const std::string& text) {
        struct unit {
            std::string_view text;
            char_kind kind;
        };
        std::vector<unit> u;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t start = i;
            char32_t cp = 0;
            if (!next_char(text, i, cp)) continue;  // invalid bytes dropped
            u.push_back({std::string_view(text).substr(start, i - start), classify(cp)});
        }
        auto span = [&](std::size_t a, std::size_t b) {
            return std::string_view(u[a].text.data(),
                                    static_cast<std::size_t>(u[b - 1].text.data() + u[b - 1].text.size() - u[a].text.data()));
        };
        for (std::size_t i = 0; i < u.size();) {
            std::size_t j = i + 1;
            char_kind k = u[i].kind;
            if (k == char_kind::digit || k == char_kind::letter || k == char_kind::text || k == char_kind::space)
                while (j < u.size() && u[j].kind == k) ++j;
            switch (k) {
                case char_kind::digit: token(math_kind::number, math_variant::none, span(i, j)); break;
                case char_kind::letter:
                    token(math_kind::identifier, j - i == 1 ? math_variant::normal : math_variant::none, span(i, j));
                    break;
                case char_kind::text: token(math_kind::text, math_variant::none, span(i, j)); break;
                case char_kind::space: {
                    math_node n = node(math_kind::space);
                    pending_.push_back(n);
                    break;
                }
                case char_kind::invisible: break;
                default: token(math_kind::op, math_variant::none, operator_form(u[i].text)); break;
            }
            i = j;
        }
    }

    // Items up to the end, or inside an argument list up to a separator or
    // the closing parenthesis (left unread). Parentheses of the text itself
    // nest and keep their commas.
    bool sequence(int level, char sep) {
        std::size_t mark = pending_.size();
        std::string text;
        int parens = 0;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\\' && i_ + 1 < s_.size() && is_letter(s_[i_ + 1])) {
                flush(text);
                ++i_;
                if (!switch_(mark)) return false;
                continue;
            }
            if (c == '\\') {
                if (++i_ >= s_.size()) return fail("ending in a backslash");
                text += s_[i_++];
                continue;
            }
            if (level > 0 && parens == 0 && (c == ')' || c == sep)) break;
            if (c == '(') ++parens;
            if (c == ')') {
                if (parens == 0) break;  // top level: reported by the caller
                --parens;
            }
            text += c == '\t' || c == '\n' ? ' ' : c;
            ++i_;
        }
        if (parens > 0) return fail("with an unbalanced '('");
        flush(text);
        // Spaces at the edges of an argument only separate it from the commas.
        while (pending_.size() > mark && pending_.back().kind == math_kind::space) pending_.pop_back();
        if (pending_.size() > mark && pending_[mark].kind == math_kind::space)
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(mark));
        return true;
    }
    void flush(std::string& text) {
        literal(text);
        text.clear();
    }

    void skip_spaces() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }

    // A switch after its backslash; seq_mark: where the enclosing sequence began
    // (\s\up puts a script on the element before it).
    bool switch_(std::size_t seq_mark) {
        char sw = lower(s_[i_++]);
        if (switches_known.find(sw) == std::string_view::npos)
            return fail(std::string("with an unknown switch \\") + s_[i_ - 1]);
        std::vector<option> opts;
        for (;;) {
            skip_spaces();
            if (i_ + 2 >= s_.size() || s_[i_] != '\\' || !is_letter(s_[i_ + 1])) break;
            option o;
            o.name = {lower(s_[i_ + 1]), lower(s_[i_ + 2])};
            const option_def* def = nullptr;
            for (const option_def& d : options_known)
                if (d.sw == sw && o.name == d.name) def = &d;
            if (!def) return fail(std::string("with an unknown option \\") + o.name + " of \\" + sw);
            i_ += 3;
            if (def->arg == option_arg::number) {
                bool minus = i_ < s_.size() && s_[i_] == '-';
                if (minus) ++i_;
                while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
                    if (o.number < 100000) o.number = o.number * 10 + (s_[i_] - '0');
                    ++i_;
                }
                if (minus) o.number = -o.number;
            } else if (def->arg == option_arg::character) {
                if (i_ < s_.size() && s_[i_] == '\\') ++i_;
                std::size_t start = i_;
                char32_t cp = 0;
                if (i_ >= s_.size() || !next_char(s_, i_, cp)) return fail("with a bracket character missing");
                o.chr = std::string(s_.substr(start, i_ - start));
            }
            if (opts.size() < 16) opts.push_back(std::move(o));
        }
        if (i_ >= s_.size() || s_[i_] != '(') return fail(std::string("without the arguments of \\") + sw);
        if (++depth_ > limits::max_math_depth) return fail("nested too deeply");
        ++i_;
        std::size_t mark = pending_.size();
        char sep = has_comma() ? ',' : ';';
        std::size_t args = 0;
        for (;;) {
            std::size_t arg_mark = pending_.size();
            if (!sequence(depth_, sep)) return false;
            one(arg_mark);
            ++args;
            if (i_ >= s_.size()) return fail("with an unbalanced '('");
            if (s_[i_++] == ')') break;
        }
        --depth_;
        if (args == 1 && pending_.back().kind == math_kind::empty) {
            pending_.pop_back();
            args = 0;
        }
        return build(sw, opts, mark, args, seq_mark);
    }

    // Whether the argument list starting at i_ separates with commas.
    bool has_comma() const {
        int parens = 0;
        for (std::size_t k = i_; k < s_.size(); ++k) {
            char c = s_[k];
            if (c == '\\') {
                ++k;
            } else if (c == '(') {
                ++parens;
            } else if (c == ')') {
                if (parens-- == 0) return false;
            } else if (c == ',' && parens == 0) {
                return true;
            }
        }
        return false;
    }

    static const option* find(const std::vector<option>& opts, std::string_view name) {
        const option* found = nullptr;
        for (const option& o : opts)
            if (o.name == name) found = &o;  // the last one counts
        return found;
    }
    static column_align alignment(const std::vector<option>& opts) {
        column_align a = column_align::center;
        for (const option& o : opts) {
            if (o.name == "al") a = column_align::left;
            if (o.name == "ar") a = column_align::right;
            if (o.name == "ac") a = column_align::center;
        }
        return a;
    }

    // Arguments [mark, mark + args) as a table of `columns` columns.
    void table(std::size_t mark, std::size_t columns, column_align a) {
        math_node m = node(math_kind::matrix);
        m.data = static_cast<std::uint32_t>(expr_.column.size());
        m.size = 1;
        expr_.column.push_back(a);
        std::vector<math_node> cells(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
        pending_.resize(mark);
        for (std::size_t r = 0; r < cells.size(); r += columns) {
            std::size_t row_mark = pending_.size();
            for (std::size_t c = r; c < r + columns; ++c) {
                std::size_t cell_mark = pending_.size();
                if (c < cells.size() && cells[c].kind != math_kind::empty) pending_.push_back(cells[c]);
                close(node(math_kind::table_cell), cell_mark);
            }
            close(node(math_kind::table_row), row_mark);
        }
        close(m, mark);
    }
    // The arguments joined into one node, with `sep` between them.
    void joined(std::size_t mark, std::string_view sep, op_role role) {
        std::vector<math_node> a(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
        pending_.resize(mark);
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (k > 0) token(math_kind::op, math_variant::none, sep, role);
            pending_.push_back(a[k]);
        }
        one(mark);
    }
    void fence(std::string_view chr) {
        if (!chr.empty()) token(math_kind::op, math_variant::none, chr, op_role::fence);
    }

    // \o(○,X), Japanese forms' seal mark 印 in a circle among them: one
    // character of its own where Unicode has it, else X with a combining
    // circle. Stacking them would put X above the circle.
    bool circled(std::size_t mark) {
        auto single = [&](const math_node& n) {
            return n.kind == math_kind::op || n.kind == math_kind::text || n.kind == math_kind::identifier ||
                           n.kind == math_kind::number
                       ? expr_.text_of(n)
                       : std::string_view();
        };
        auto is_circle = [](std::string_view t) { return t == "\xE2\x97\x8B" || t == "\xE2\x97\xAF"; };  // ○ ◯
        std::string_view a = single(pending_[mark]), b = single(pending_[mark + 1]);
        std::string_view inner = is_circle(a) ? b : is_circle(b) ? a : std::string_view();
        std::size_t i = 0;
        char32_t cp = 0;
        if (inner.empty() || !next_char(inner, i, cp) || i != inner.size()) return false;
        // U+3280..U+32B0: circled ideographs, in this order.
        static const char32_t ideographs[] = {
            0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D, 0x5341, 0x6708, 0x706B, 0x6C34,
            0x6728, 0x91D1, 0x571F, 0x65E5, 0x682A, 0x6709, 0x793E, 0x540D, 0x7279, 0x8CA1, 0x795D, 0x52B4, 0x79D8,
            0x7537, 0x5973, 0x9069, 0x512A, 0x5370, 0x6CE8, 0x9805, 0x4F11, 0x5199, 0x6B63, 0x4E0A, 0x4E2D, 0x4E0B,
            0x5DE6, 0x53F3, 0x533B, 0x5B97, 0x5B66, 0x76E3, 0x4F01, 0x8CC7, 0x5354, 0x591C};
        char32_t form = 0;
        for (std::size_t k = 0; k < sizeof ideographs / sizeof ideographs[0]; ++k)
            if (ideographs[k] == cp) form = 0x3280 + static_cast<char32_t>(k);
        if (cp >= '1' && cp <= '9') form = 0x2460 + (cp - '1');  // ①..⑨
        if (cp >= 'A' && cp <= 'Z') form = 0x24B6 + (cp - 'A');  // Ⓐ..Ⓩ
        if (cp >= 'a' && cp <= 'z') form = 0x24D0 + (cp - 'a');  // ⓐ..ⓩ
        std::string text;
        if (form) {
            text = {static_cast<char>(0xE0 | (form >> 12)), static_cast<char>(0x80 | ((form >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (form & 0x3F))};
        } else {
            text = std::string(inner) + "\xE2\x83\x9D";  // U+20DD combining enclosing circle
        }
        pending_.resize(mark);
        token(math_kind::text, math_variant::none, text);
        return true;
    }

    static std::string arguments(std::size_t n, char sw) {
        return "with " + std::to_string(n) + (n == 1 ? " argument" : " arguments") + " to \\" + sw;
    }

    bool build(char sw, const std::vector<option>& opts, std::size_t mark, std::size_t args, std::size_t seq_mark) {
        switch (sw) {
            case 'f':  // \f(numerator,denominator)
                if (args != 2) return fail(arguments(args, 'f'));
                close(node(math_kind::fraction), mark);
                return true;
            case 'r':  // \r(x) square root, \r(n,x) n-th root
                if (args == 1) {
                    close(node(math_kind::sqrt), mark);
                } else if (args == 2) {
                    std::swap(pending_[mark], pending_[mark + 1]);  // radicand, degree
                    close(node(math_kind::root), mark);
                } else {
                    return fail(arguments(args, 'r'));
                }
                return true;
            case 'b': {  // \b(x): brackets around x
                std::string_view open = "(", shut = ")";
                const option *lc = find(opts, "lc"), *rc = find(opts, "rc"), *bc = find(opts, "bc");
                if (bc) open = bc->chr, shut = closing_of(bc->chr);
                if (lc || rc) {
                    open = lc ? std::string_view(lc->chr) : std::string_view();
                    shut = rc ? std::string_view(rc->chr) : std::string_view();
                }
                joined(mark, ",", op_role::separator);
                math_node inner = pending_.back();
                pending_.pop_back();
                fence(open);
                pending_.push_back(inner);
                fence(shut);
                close(node(math_kind::row), mark);
                return true;
            }
            case 'a': {  // \a(a,b,...): rows of \coN columns
                if (args == 0) return true;
                const option* co = find(opts, "co");
                std::size_t columns =
                    static_cast<std::size_t>(std::clamp<long long>(co ? co->number : 1, 1, static_cast<long long>(args)));
                table(mark, columns, alignment(opts));
                return true;
            }
            case 'd':  // displacement: spacing only
                pending_.resize(mark);
                return true;
            case 'l':  // \l(a,b,...): the list as written
                if (args > 0) joined(mark, ",", op_role::plain);
                return true;
            case 'i': {  // \i(lower,upper,integrand)
                if (args != 3) return fail(arguments(args, 'i'));
                std::string_view chr = "\xE2\x88\xAB";                         // ∫
                if (find(opts, "su")) chr = "\xE2\x88\x91";                    // ∑
                if (find(opts, "pr")) chr = "\xE2\x88\x8F";                    // ∏
                if (const option* c = find(opts, "fc")) chr = c->chr;
                if (const option* c = find(opts, "vc")) chr = c->chr;
                math_node n = node(math_kind::nary);
                bool lower_limit = pending_[mark].kind != math_kind::empty;
                bool upper_limit = pending_[mark + 1].kind != math_kind::empty;
                bool under_over = !find(opts, "in") && !is_integral(chr);
                n.bits = static_cast<std::uint8_t>((lower_limit ? nary_lower : 0) | (upper_limit ? nary_upper : 0) |
                                                   (under_over ? nary_under_over : 0));
                std::vector<math_node> a(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
                pending_.resize(mark);
                token(math_kind::op, math_variant::none, chr);
                if (lower_limit) pending_.push_back(a[0]);
                if (upper_limit) pending_.push_back(a[1]);
                pending_.push_back(a[2]);
                close(n, mark);
                return true;
            }
            case 'o': {  // \o(a,b,...): elements drawn over each other
                if (args == 0) return true;
                if (args == 2 && circled(mark)) return true;
                if (pending_.size() > mark + 1) {
                    // Fold left to right: ((a over b) over c).
                    std::vector<math_node> a(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
                    pending_.resize(mark);
                    // \s\up raising an element with nothing before it only
                    // places it in the stack, which the stack does itself.
                    for (math_node& e : a)
                        if ((e.kind == math_kind::sup || e.kind == math_kind::sub) &&
                            expr_.nodes[e.first].kind == math_kind::empty)
                            e = expr_.nodes[e.first + 1];
                    pending_.push_back(a[0]);
                    for (std::size_t k = 1; k < a.size(); ++k) {
                        pending_.push_back(a[k]);
                        close(node(math_kind::over), mark);
                    }
                }
                return true;
            }
            case 'x': {  // \x(a): a box, or the borders listed
                std::uint8_t bits = 0;
                if (find(opts, "to")) bits |= enclose_top;
                if (find(opts, "bo")) bits |= enclose_bottom;
                if (find(opts, "le")) bits |= enclose_left;
                if (find(opts, "ri")) bits |= enclose_right;
                if (!bits) bits = enclose_top | enclose_bottom | enclose_left | enclose_right;
                joined(mark, ",", op_role::plain);
                math_node n = node(math_kind::enclose);
                n.bits = bits;
                close(n, mark);
                return true;
            }
            case 's':
                return scripts(opts, mark, args, seq_mark);
        }
        return fail("with an unknown switch");
    }

    // \s\up(x) puts x above the element before it, \s\do(x) below; several
    // elements are stacked, left-aligned. Without \up or \do: the stack alone.
    bool scripts(const std::vector<option>& opts, std::size_t mark, std::size_t args, std::size_t seq_mark) {
        if (args == 0) return true;
        if (args > 1) table(mark, 1, column_align::left);
        bool up = false, down = false;
        for (const option& o : opts) {
            if (o.name == "up") up = true, down = false;
            if (o.name == "do") down = true, up = false;
        }
        if (!up && !down) return true;
        math_node script = pending_.back();
        pending_.pop_back();
        std::size_t base_at = pending_.size();
        bool has_base = base_at > seq_mark && pending_.back().kind != math_kind::space;
        if (!has_base) {
            pending_.push_back(node(math_kind::empty));
        } else {
            --base_at;
            math_node base = pending_.back();
            // A subscript after a superscript (or the reverse) makes one pair.
            if ((up && base.kind == math_kind::sub) || (down && base.kind == math_kind::sup)) {
                pending_.pop_back();
                math_node b = expr_.nodes[base.first], other = expr_.nodes[base.first + 1];
                pending_.push_back(b);
                pending_.push_back(up ? other : script);
                pending_.push_back(up ? script : other);
                close(node(math_kind::subsup), base_at);
                return true;
            }
        }
        pending_.push_back(script);
        close(node(up ? math_kind::sup : math_kind::sub), base_at);
        return true;
    }
};

}  // namespace

bool read_eq_field(std::string_view instruction, math_expr& out, std::string& why) {
    if (instruction.size() > limits::max_eq_instruction_bytes) {
        why = "too long";
        return false;
    }
    std::size_t i = 0;
    while (i < instruction.size() && (instruction[i] == ' ' || instruction[i] == '\t')) ++i;
    char after = instruction.size() - i > 2 ? instruction[i + 2] : ' ';
    if (instruction.size() - i < 2 || lower(instruction[i]) != 'e' || lower(instruction[i + 1]) != 'q' ||
        (after != ' ' && after != '\t' && after != '\\')) {
        why = "without EQ";
        return false;
    }
    std::string_view body = instruction.substr(i + 2);
    while (!body.empty() && (body.back() == ' ' || body.back() == '\t' || body.back() == '\n')) body.remove_suffix(1);
    return eq_parser(body).parse(out, why);
}

}  // namespace docx
