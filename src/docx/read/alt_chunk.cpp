/*
 * Turns an HTML document or plain text into a list of paragraph strings. Both entry points gather
 * bytes in a buffer and hand it to flush, which tidies the whitespace, stores what is left and
 * empties the buffer for the next block. The HTML side is one forward scan that builds no tree:
 * block tags trigger a flush, other tags vanish, and character references go to decode_reference,
 * which moves the scan's own index.
 */
#include "read/alt_chunk.h"

#include "text/utf8.h"
#include "text/escape.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace docx {
namespace {

// Only the text's side is folded to lower case, so `word` must already be lower case: "</SCRIPT"
// matches "</script".
bool iequals_prefix(std::string_view s, std::size_t at, const char* word) {
    std::size_t n = std::strlen(word);
    if (at + n > s.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// Expects a lower-case name. Tags not listed, such as b or span, leave the text around them in one
// block.
bool is_block_tag(std::string_view name) {
    static const char* const blocks[] = {"p",  "div", "br", "li", "h1", "h2", "h3",    "h4",         "h5",   "h6",
                                         "tr", "td",  "th", "ul", "ol", "table", "blockquote", "pre", "hr", "dd",
                                         "dt", "section", "article", "header", "footer", "title"};
    for (const char* b : blocks)
        if (name == b) return true;
    return false;
}

// Starting with `space` true drops leading blanks, and each later run becomes one space: " a \n b
// " gives "a b". A decoded no-break space is not among these characters, so it stays.
void flush(std::string& current, std::vector<std::string>& out) {
    std::string cleaned;
    bool space = true;
    for (char c : current) {
        bool ws = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (ws) {
            if (!space) cleaned += ' ';
            space = true;
        } else {
            cleaned += c;
            space = false;
        }
    }
    while (!cleaned.empty() && cleaned.back() == ' ') cleaned.pop_back();
    // Blank blocks add no entry, so neighbouring tags such as "</p><p>" can each flush without
    // leaving empty paragraphs.
    if (!cleaned.empty()) out.push_back(clean_utf8(cleaned));
    current.clear();
}

// Named references of Latin-1 (U+00A0..U+00FF), in code point order.
constexpr const char* latin1_names[96] = {"nbsp","iexcl","cent","pound","curren","yen","brvbar","sect","uml","copy","ordf","laquo","not","shy","reg","macr","deg","plusmn","sup2","sup3","acute","micro","para","middot","cedil","sup1","ordm","raquo","frac14","frac12","frac34","iquest","Agrave","Aacute","Acirc","Atilde","Auml","Aring","AElig","Ccedil","Egrave","Eacute","Ecirc","Euml","Igrave","Iacute","Icirc","Iuml","ETH","Ntilde","Ograve","Oacute","Ocirc","Otilde","Ouml","times","Oslash","Ugrave","Uacute","Ucirc","Uuml","Yacute","THORN","szlig","agrave","aacute","acirc","atilde","auml","aring","aelig","ccedil","egrave","eacute","ecirc","euml","igrave","iacute","icirc","iuml","eth","ntilde","ograve","oacute","ocirc","otilde","ouml","divide","oslash","ugrave","uacute","ucirc","uuml","yacute","thorn","yuml"};

constexpr struct {
    const char* name;
    std::uint32_t cp;
} other_names[] = {{"amp", '&'},       {"lt", '<'},          {"gt", '>'},          {"quot", '"'},
                   {"apos", '\''},     {"ndash", 0x2013},    {"mdash", 0x2014},    {"lsquo", 0x2018},
                   {"rsquo", 0x2019},  {"ldquo", 0x201C},    {"rdquo", 0x201D},    {"bull", 0x2022},
                   {"hellip", 0x2026}, {"euro", 0x20AC},     {"trade", 0x2122},    {"OElig", 0x152},
                   {"oelig", 0x153},   {"Scaron", 0x160},    {"scaron", 0x161},    {"ensp", 0x2002},
                   {"emsp", 0x2003},   {"thinsp", 0x2009},   {"larr", 0x2190},     {"rarr", 0x2192}};

// Case matters: "Agrave" is entry 32 and gives 0xC0, "agrave" is entry 64 and gives 0xE0. An
// unknown name gives 0, which the caller treats as no reference.
std::uint32_t named_reference(std::string_view name) {
    for (int k = 0; k < 96; ++k)
        if (name == latin1_names[k]) return 0xA0 + static_cast<std::uint32_t>(k);
    for (const auto& e : other_names)
        if (name == e.name) return e.cp;
    return 0;
}

// On success `i` ends just past the ';'. Otherwise a plain '&' is written and `i` moves by one, so
// the rest is read as ordinary text; either way the caller's loop advances.
void decode_reference(std::string_view s, std::size_t& i, std::string& out) {
    // Only a short name can end in its ';': looking further would rescan
    // the rest of the chunk for every '&'.
    std::size_t semi = s.substr(0, std::min(s.size(), i + 11)).find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) {
        out += '&';
        ++i;
        return;
    }
    std::string_view name = s.substr(i + 1, semi - i - 1);
    std::uint32_t cp = 0;
    if (!name.empty() && name[0] == '#') {
        std::string num(name.substr(1));
        bool hex = !num.empty() && (num[0] == 'x' || num[0] == 'X');
        // For "&#x2014;" the 'x' is skipped and "2014" read in base 16. Without digits strtoul
        // gives 0, so "&#;" stays as written.
        cp = static_cast<std::uint32_t>(std::strtoul(hex ? num.c_str() + 1 : num.c_str(), nullptr, hex ? 16 : 10));
    } else {
        cp = named_reference(name);
    }
    if (cp == 0 || cp > 0x10FFFF) {
        out += '&';
        ++i;
        return;
    }
    append_utf8(out, cp);
    i = semi + 1;
}

}  // namespace

std::vector<std::string> html_text_blocks(std::string_view s) {
    std::vector<std::string> out;
    std::string current;
    std::size_t i = 0;
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    // A fragment without a body tag, such as "<p>Hi</p>", counts as body from its start.
    bool in_body = s.find("<body") == std::string_view::npos && s.find("<BODY") == std::string_view::npos;
    while (i < s.size()) {
        char c = s[i];
        if (c == '<') {
            // Tested before ordinary tags because a comment may itself contain '>'. An unclosed
            // one swallows the rest of the input.
            if (s.compare(i, 4, "<!--") == 0) {
                std::size_t end = s.find("-->", i + 4);
                i = end == std::string_view::npos ? s.size() : end + 3;
                continue;
            }
            std::size_t end = s.find('>', i);
            // An unfinished tag ends the scan, but the text gathered so far is still flushed
            // below.
            if (end == std::string_view::npos) break;
            std::size_t n = i + 1;
            bool closing = n < end && s[n] == '/';
            if (closing) ++n;
            std::size_t name_end = n;
            while (name_end < end && s[name_end] != ' ' && s[name_end] != '/' && s[name_end] != '\t' &&
                   s[name_end] != '\n' && s[name_end] != '\r')
                ++name_end;
            std::string name(s.substr(n, name_end - n));
            for (char& ch : name)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            i = end + 1;
            if (!closing && (name == "script" || name == "style" || name == "head")) {
                // Skip to the matching close tag; nothing inside is text.
                std::string close = "</" + name;
                std::size_t at = i;
                while (at < s.size() && !iequals_prefix(s, at, close.c_str())) ++at;
                // Without a close tag `at` has reached the end, nothing is found, and the rest is
                // dropped.
                std::size_t gt = s.find('>', at);
                i = gt == std::string_view::npos ? s.size() : gt + 1;
                continue;
            }
            if (name == "body") in_body = !closing;
            // Start and end tags both end a block, so "a<br>b" gives two entries.
            if (is_block_tag(name)) flush(current, out);
            continue;
        }
        // Outside the body only text is skipped; tags are still read, or the body's start would be
        // missed.
        if (!in_body) {
            ++i;
            continue;
        }
        if (c == '&') {
            decode_reference(s, i, current);
            continue;
        }
        current += c;
        ++i;
    }
    // Text after the last block tag has nothing else to flush it.
    flush(current, out);
    return out;
}

// Dropping '\r' makes "a\r\nb" and "a\nb" read alike; blank lines disappear in flush.
std::vector<std::string> plain_text_blocks(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            flush(current, out);
        } else if (c != '\r') {
            current += c;
        }
    }
    flush(current, out);
    return out;
}

}  // namespace docx
