/*
 * Works out a field's link from its instruction: the text is split into words, the field's number
 * or its first word gives the kind, and the kind decides which words form the link. An empty
 * string means no link.
 */
#include "doc/field_code.h"

#include "read/field_stack.h"

#include <cctype>
#include <vector>

namespace docx::doc {

namespace {

bool same_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// HYPERLINK's words after the first: the address and \l's place.
std::string hyperlink_of(const std::vector<std::string>& w) {
    std::string target, place;
    // `HYPERLINK a.htm \l top \o tip` gives "a.htm#top": the words after \l and \o are stepped
    // over, so neither is taken for the address. Without a.htm the result is "#top", a place in
    // the document itself.
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i].size() == 2 && w[i][0] == '\\') {
            const char sw = static_cast<char>(std::tolower(static_cast<unsigned char>(w[i][1])));
            if (sw == 'l' && i + 1 < w.size()) place = w[++i];
            // Switches with an argument: the argument is not the address.
            else if (sw == 'o' || sw == 't') ++i;
            continue;
        }
        if (target.empty()) target = w[i];
    }
    return place.empty() ? target : target + "#" + place;
}

constexpr int type_ref = 3, type_pageref = 37, type_noteref = 72, type_hyperlink = 88;

}  // namespace

std::string field_link(std::string_view code, int type, bool in_link) {
    std::vector<std::string> w = field_instruction_words(code);
    if (w.empty()) return {};
    // The number outranks the word, so a name in another language still counts as a hyperlink.
    if (type == type_hyperlink && !same_ascii(w[0], "HYPERLINK")) w[0] = "HYPERLINK";
    if (same_ascii(w[0], "HYPERLINK")) return hyperlink_of(w);
    const bool cross_reference = type == type_ref || type == type_pageref || type == type_noteref ||
                                 same_ascii(w[0], "REF") || same_ascii(w[0], "PAGEREF") || same_ascii(w[0], "NOTEREF");
    if (!cross_reference || in_link || w.size() < 2) return {};
    // The switch may stand anywhere: `PAGEREF intro \h` gives "#intro", and without \h there is no
    // link.
    for (const std::string& word : w)
        if (same_ascii(word, "\\h")) return "#" + w[1];
    return {};
}

}  // namespace docx::doc
