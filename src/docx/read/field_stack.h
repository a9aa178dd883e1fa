// The complex fields (w:fldChar begin … separate … end) open while a part
// is read. Documents may leave fields unfinished or nest them deeply, so
// every question the reader asks per piece of text is answered in constant
// time, not by walking the stack.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

// A field instruction's words; quoted arguments stay whole, without quotes.
std::vector<std::string> field_instruction_words(std::string_view instr);

struct field {
    bool in_result = false;  // past w:fldChar separate
    std::string instr;
    int link = -1;           // the link its result shows, if any
    bool hide_result = false;
    bool checkbox = false;
    bool checked = false;
    // Where its result began: a check box's result is its box, which Word
    // draws itself and saves as nothing.
    const void* result_in = nullptr;
    std::size_t result_at = 0, result_tail = 0;  // items, and the last one's text, then
};

class field_stack {
public:
    bool empty() const { return fields_.empty(); }
    // w:fldChar begin: a field still in its instruction.
    void push(field f);
    // The innermost field while its instruction is being read, else null.
    field* in_instruction();
    // w:fldChar separate, once the instruction was read (link, hide_result
    // set): the innermost field now shows its result.
    void enter_result();
    // w:fldChar end: the innermost field, taken off.
    field pop();
    // A field's instruction never runs past its paragraph: fields still in
    // their instruction at a paragraph's end are treated as showing their
    // result. True when there were any.
    bool close_unfinished();

    // Some open field hides text (an instruction being read, or a result
    // that is not shown).
    bool hides_text() const { return hiding_ > 0; }
    // The same for the fields around the innermost one.
    bool outer_hides_text() const { return hiding_ > (!fields_.empty() && hides(fields_.back()) ? 1u : 0u); }
    // The link of the innermost field whose result is a link, else `outside`.
    int link(int outside) const { return linked_.empty() ? outside : fields_[linked_.back()].link; }

private:
    std::vector<field> fields_;
    std::vector<std::size_t> linked_;  // positions of fields showing a link, innermost last
    std::size_t hiding_ = 0;
    std::size_t unfinished_from_ = 0;  // every field below this shows its result

    static bool hides(const field& f) { return !f.in_result || f.hide_result; }
};

}  // namespace docx
