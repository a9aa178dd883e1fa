#include "doc/field_code.h"

#include <cctype>
#include <vector>

namespace docx::doc {

namespace {

// Words of an instruction; quoted ones keep their spaces, without quotes.
std::vector<std::string> words_of(std::string_view code) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < code.size()) {
        while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
        if (i >= code.size()) break;
        std::string w;
        if (code[i] == '"') {
            ++i;
            while (i < code.size() && code[i] != '"') w += code[i++];
            ++i;
        } else {
            while (i < code.size() && !std::isspace(static_cast<unsigned char>(code[i]))) w += code[i++];
        }
        words.push_back(w);
    }
    return words;
}

bool same_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

std::string hyperlink_target(std::string_view code) {
    std::vector<std::string> w = words_of(code);
    if (w.empty() || !same_ascii(w[0], "HYPERLINK")) return {};
    std::string target;
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i].size() == 2 && w[i][0] == '\\') {
            const char sw = static_cast<char>(std::tolower(static_cast<unsigned char>(w[i][1])));
            if (sw == 'l') return {};
            // Switches with an argument: the argument is not the address.
            if (sw == 'o' || sw == 't') ++i;
            continue;
        }
        if (target.empty()) target = w[i];
    }
    return target;
}

}  // namespace docx::doc
