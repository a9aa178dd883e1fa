/*
 * Handles the begin, separate and end marks of complex fields and turns their instructions into
 * links, equations and check boxes. Begin pushes a field; separate reads its collected instruction
 * and switches it to its result; end pops it and reads the instruction then if no separate came.
 * Equations and boxes are added to the paragraph only when no field around them hides text.
 */
#include "read/reader.h"

#include "read/eq_field.h"

namespace docx {
namespace {

// The length of a paragraph's last text, which more text of its look extends.
std::size_t text_tail(const paragraph& para) {
    if (para.content.empty()) return 0;
    if (const text_inline* t = para.content.back().as<text_inline>()) return t->text.size();
    if (const deleted_inline* d = para.content.back().as<deleted_inline>()) return d->text.size();
    return 0;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}


}  // namespace

void reader::field_char(const pugi::xml_node& fc, const inline_state& st, const run_format& fmt, paragraph& para) {
    std::string_view type = attr(fc, "w:fldCharType");
    if (type == "begin") {
        field f;
        if (pugi::xml_node cb = fc.child("w:ffData").child("w:checkBox")) {
            f.checkbox = true;
            pugi::xml_node v = cb.child("w:checked");
            if (!v) v = cb.child("w:default");
            // With neither w:checked nor w:default the box is unchecked.
            f.checked = v && on_off_value(attr(v, "w:val"));
        }
        fields_.push(std::move(f));
    } else if (type == "separate") {
        field* f = fields_.in_instruction();
        // A separate with no instruction being read, such as a second one for the same field, is
        // ignored.
        if (!f) return;
        // Must come before enter_result, which acts on the link and hide_result set here. The
        // field still counts as hiding at this point, so only the fields around it are asked.
        field_instruction(*f, st, fields_.outer_hides_text() ? nullptr : &para);
        f->result_in = &para;
        // Taken after the instruction was read, so an equation it added is not counted as part of
        // the result.
        f->result_at = para.content.size();
        f->result_tail = text_tail(para);
        fields_.enter_result();
    } else if (type == "end") {
        if (fields_.empty()) return;
        field f = fields_.pop();
        // The field is already off the stack, so what remains are the fields around it.
        if (!f.in_result) field_instruction(f, st, field_hides_text() ? nullptr : &para);
        // Both measures are needed: text that extends the last item leaves the item count as it
        // was.
        bool result_empty = !f.in_result || (f.result_in == &para && f.result_at == para.content.size() &&
                                             f.result_tail == text_tail(para));
        if (f.checkbox && result_empty && !field_hides_text()) add_text(para, fmt, st, f.checked ? "\u2612" : "\u2610");
    }
}

void reader::field_instruction(field& f, const inline_state& st, paragraph* shown) {
    std::vector<std::string> words = field_instruction_words(f.instr);
    if (words.empty()) return;
    std::string kind = upper(words[0]);
    if (kind == "HYPERLINK") {
        std::string target, anchor;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "\\l" && i + 1 < words.size()) {
                anchor = words[++i];
            } else if (words[i] == "\\o" || words[i] == "\\t") {
                // Skips the switch's argument, which would otherwise be taken for the target.
                ++i;  // tooltip, target frame
            } else if (!words[i].empty() && words[i][0] != '\\' && target.empty()) {
                target = words[i];
            }
        }
        // HYPERLINK "a.htm" \l "top" gives a.htm#top; with \l alone the link is just #top.
        std::string href = target;
        if (!anchor.empty()) href += "#" + anchor;
        if (!href.empty()) f.link = add_link(href);
    } else if (kind == "REF" || kind == "PAGEREF" || kind == "NOTEREF") {
        bool hyperlinked = false;
        for (const std::string& w : words) hyperlinked = hyperlinked || w == "\\h" || w == "\\H";
        bool in_link = current_link(st) >= 0;
        // A contents entry's page number stays, as printed: the entry is already a link.
        if (kind == "PAGEREF" && in_link) return;
        if (hyperlinked && words.size() > 1 && !in_link) f.link = add_link("#" + words[1]);
    } else if (kind == "EQ" || kind.rfind("EQ\\", 0) == 0) {
        // Word's legacy equations: shown as an equation in place of the
        // result Word cached, or kept as that result when not understood.
        math_inline m;
        std::string why;
        if (!read_eq_field(f.instr, m.equations, why)) {
            msgs_.add_once(message(msg::eq_field_as_text, why), place());
            return;
        }
        // Set only once the equation was read, so on failure the cached result stays visible.
        f.hide_result = true;
        // Displacement alone (\d) is spacing: nothing to show.
        if (!shown || m.equations.nodes.size() < 3) return;
        inline_item it{std::move(m)};
        it.link = current_link(st);
        shown->content.push_back(std::move(it));
    } else if (kind == "FORMCHECKBOX") {
        f.checkbox = true;
    }
}
}  // namespace docx
