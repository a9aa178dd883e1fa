// Equations: the OMML reader, shared by its walk (omml.cpp), its runs
// (omml_runs.cpp) and its structures (omml_structures.cpp).
// Internal to the reader.
#pragma once

#include "input_limits.h"
#include "messages.h"
#include "model/math.h"
#include "read/omml_chars.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace docx {
namespace omml {

using limits::max_math_depth;
// Fields inside fields; beyond this they are only counted.
constexpr std::size_t max_field_nesting = 64;
// Columns described one by one in an alignment list; renderers repeat the
// last value for the rest.
constexpr int max_listed_columns = 64;
// Different messages from one call (each unknown element name is one).
constexpr std::size_t max_message_kinds = 32;

// m:val of `child` under `parent`; false when the child or the attribute is absent.
bool m_val(const pugi::xml_node& parent, const char* child, std::string_view& value);

// OMML on/off property: absent → def; present without m:val → on.
bool m_on(const pugi::xml_node& parent, const char* child, bool def);

// Property elements (m:fPr, m:ctrlPr, w:rPr, ...) and markers without content.
bool is_ignorable(const char* name);

// Text under a node, walked without recursion (used where the tree is too
// deep to convert, and for elements we don't know).
std::string all_text(const pugi::xml_node& root);

// The message for an element this doesn't read.
message unsupported(const pugi::xml_node& n);

struct run_style {
    bool normal_text = false;  // m:nor: plain text, not math
    bool sty_set = false;      // m:sty present
    bool bold = false;
    bool italic = true;        // letters are italic unless m:sty says otherwise
    std::string_view scr = "roman";
};

run_style read_run_style(const pugi::xml_node& rpr);

class reader {
public:
    explicit reader(messages& msgs) : msgs_(msgs) {}

    void math(const pugi::xml_node& omath, bool display);
    // Moves the equations read so far under the root.
    math_expr finish();
    void note(const message& what);

private:
    messages& msgs_;
    std::vector<message> reported_;  // one message per kind per call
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
    void close(math_node n, std::size_t mark);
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
               bool grows = true);
    void mo(std::string_view text) { token(math_kind::op, math_variant::none, text); }
    void space(space_size size);
    // Plain text. Renderers trim spaces at the edges of token elements, so
    // those become no-break spaces; adjacent pieces join into one text node
    // (kept as valid UTF-8 so that joined pieces show as they did apart).
    void mtext(std::string_view text);
    void next_cell();

    // ---- walking

    bool hidden() const { return instruction_open_ > 0; }
    void field_char(const pugi::xml_node& c);
    // The children of a node, in order. All recursion passes through here.
    void content(const pugi::xml_node& n);
    // An argument slot as exactly one node.
    void arg(const pugi::xml_node& n, bool keep_function_name = false);
    // Content that becomes the children of a node made by the caller.
    void inferred(const pugi::xml_node& n);
    // Has content beyond properties: empty limits and degrees are left out.
    static bool has_content(const pugi::xml_node& n);
    void element(const pugi::xml_node& c);
    void unknown(const pugi::xml_node& c);

    // ---- runs (omml_runs.cpp)

    // m:r (math) or w:r (plain text inside an equation).
    void run(const pugi::xml_node& r, bool text_run);
    void plain_text(std::string_view text);
    // One character plus the combining marks after it.
    struct unit {
        std::string_view text;
        char32_t cp = 0;
        char_kind kind = char_kind::symbol;
    };
    static std::vector<unit> units_of(std::string_view text);
    static std::string_view span(const std::vector<unit>& u, std::size_t from, std::size_t to);
    void math_text(std::string_view text, const run_style& style);
    // Letters u[from, to): one variable per letter, except upright words
    // (function names, plain or bold style) which stay one identifier.
    void letters(const std::vector<unit>& u, std::size_t from, std::size_t to, const run_style& style);

    // ---- structures (omml_structures.cpp)

    void fraction(const pugi::xml_node& f);
    // Base plus one or two scripts. The base of a function name stays upright
    // (sin², lim under a limit).
    void scripts(const pugi::xml_node& n, math_kind kind, const char* base, const char* first, const char* second);
    void radical(const pugi::xml_node& n);
    void nary(const pugi::xml_node& n);
    void delimiters(const pugi::xml_node& d);
    void matrix(const pugi::xml_node& m);
    // '&' marks at a row's top level (runs, possibly inside wrappers).
    static std::size_t alignment_marks(const pugi::xml_node& n, int depth);
    void equation_array(const pugi::xml_node& n);
    void over_under(const pugi::xml_node& base, bool over, std::string_view chr, bool accent);
    void accent(const pugi::xml_node& n);
    void bar(const pugi::xml_node& n);
    void group_char(const pugi::xml_node& n);
    void function(const pugi::xml_node& n);
    void box(const pugi::xml_node& n);
    void border_box(const pugi::xml_node& n);
    void phantom(const pugi::xml_node& n);
};

}  // namespace omml
}  // namespace docx
