/*
 * Splits field instructions into words and keeps the open fields as a stack, with a running count
 * of those that hide text and the positions of those showing a link. A field's hide_result and
 * link must be set before enter_result, which reads them to update both; a later change would
 * leave them wrong. Neither enter_result nor pop checks for an empty stack, so callers must.
 */
#include "read/field_stack.h"

#include <algorithm>
#include <utility>

namespace docx {

std::vector<std::string> field_instruction_words(std::string_view instr) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < instr.size()) {
        while (i < instr.size() && space(instr[i])) ++i;
        if (i >= instr.size()) break;
        std::string w;
        // REF "my mark" \h gives REF, my mark and \h; a quote left open runs to the end.
        if (instr[i] == '"') {
            ++i;
            while (i < instr.size() && instr[i] != '"') w += instr[i++];
            ++i;
        } else {
            while (i < instr.size() && !space(instr[i])) w += instr[i++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

void field_stack::push(field f) {
    f.in_result = false;
    fields_.push_back(std::move(f));
    ++hiding_;
}

field* field_stack::in_instruction() {
    if (fields_.empty() || fields_.back().in_result) return nullptr;
    return &fields_.back();
}

void field_stack::enter_result() {
    field& f = fields_.back();
    if (f.in_result) return;
    f.in_result = true;
    if (!f.hide_result) --hiding_;
    if (f.link >= 0) linked_.push_back(fields_.size() - 1);
}

field field_stack::pop() {
    field f = std::move(fields_.back());
    fields_.pop_back();
    if (hides(f)) --hiding_;
    // After pop_back the size is the popped field's own position.
    if (!linked_.empty() && linked_.back() == fields_.size()) linked_.pop_back();
    // Lowered so that a field pushed into this slot later is still looked at by close_unfinished.
    unfinished_from_ = std::min(unfinished_from_, fields_.size());
    return f;
}

bool field_stack::close_unfinished() {
    bool any = false;
    for (std::size_t i = unfinished_from_; i < fields_.size(); ++i) {
        field& f = fields_[i];
        if (f.in_result) continue;
        f.in_result = true;
        if (!f.hide_result) --hiding_;
        any = true;
    }
    unfinished_from_ = fields_.size();
    return any;
}

}  // namespace docx
