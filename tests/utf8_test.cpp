// The one UTF-8 decoder: well-formed sequences only, and a bad sequence
// takes one byte, so every caller resynchronises on the next one.
#include "text/symbol_fonts.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// "U+00E9" for a character, "!c0" for a byte that is not valid.
std::string decoded(std::string_view s) {
    std::string out;
    // The step is taken from the decoder's own length, so a wrong length shows up as missing or
    // extra items. The loop ends only if each call reports at least one byte.
    for (std::size_t i = 0; i < s.size();) {
        const docx::utf8_char c = docx::decode_utf8(s, i);
        // Room to spare: the longest item for a real code point is "U+10FFFF", 8 characters and
        // the terminator.
        char item[16];
        if (c.valid)
            std::snprintf(item, sizeof item, "U+%04X", static_cast<unsigned>(c.cp));
        else
            std::snprintf(item, sizeof item, "!%02x", static_cast<unsigned char>(s[i]));
        // The contract for bad input: exactly one byte consumed and U+FFFD reported. It is checked
        // here so that each case in the table covers it.
        EXPECT_TRUE(c.valid || (c.length == 1 && c.cp == 0xFFFD)) << item;
        if (!out.empty()) out += ' ';
        out += item;
        i += c.length;
    }
    return out;
}

// U+FFFD in UTF-8. The expected strings repeat it once per bad byte, not once per broken sequence.
const std::string fffd = "\xEF\xBF\xBD";

TEST(utf8, decoding_and_bad_bytes) {
    struct decode_case {
        const char* name;
        // A std::string rather than a char pointer, so the first case can carry a NUL by giving
        // its length, 3.
        std::string in;
        std::string chars;  // as decoded() shows them
        std::string valid;  // valid_utf8
    };
    // The cases sit on both sides of each limit: ED 9F BF is U+D7FF and valid, while ED A0 80
    // would be U+D800 and gives three bad bytes. C0 AF would be an overlong '/', so both bytes are
    // refused. Literals such as "\xE4" "A\xAD" are split because a hex escape takes every hex
    // digit after it, and A would become part of the number.
    const std::vector<decode_case> cases = {
        {"ascii and nul", std::string("A\0z", 3), "U+0041 U+0000 U+007A", std::string("A\0z", 3)},
        {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "U+00E9 U+4E2D U+1F600",
         "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"shortest forms at each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", "U+0080 U+0800 U+10000",
         "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80"},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", "U+D7FF U+E000", "\xED\x9F\xBF\xEE\x80\x80"},
        {"last code point", "\xF4\x8F\xBF\xBF", "U+10FFFF", "\xF4\x8F\xBF\xBF"},
        {"noncharacter is still UTF-8", "\xEF\xBF\xBF", "U+FFFF", "\xEF\xBF\xBF"},
        {"truncated at the end", "a\xE4\xB8", "U+0061 !e4 !b8", "a" + fffd + fffd},
        {"truncated four-byte", "\xF0\x9F\x98", "!f0 !9f !98", fffd + fffd + fffd},
        {"lead byte alone", "\xC3", "!c3", fffd},
        {"truncated before ascii", "\xE4\xB8z", "!e4 !b8 U+007A", fffd + fffd + "z"},
        {"ascii where a continuation belongs", "\xE4" "A\xAD", "!e4 U+0041 !ad", fffd + "A" + fffd},
        {"overlong two bytes", "\xC0\xAF\xC1\xBF", "!c0 !af !c1 !bf", fffd + fffd + fffd + fffd},
        {"overlong three bytes", "\xE0\x9F\xBF", "!e0 !9f !bf", fffd + fffd + fffd},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", "!f0 !8f !bf !bf", fffd + fffd + fffd + fffd},
        {"high surrogate", "\xED\xA0\x80", "!ed !a0 !80", fffd + fffd + fffd},
        {"low surrogate", "\xED\xBF\xBF", "!ed !bf !bf", fffd + fffd + fffd},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "!f4 !90 !80 !80", fffd + fffd + fffd + fffd},
        {"lead bytes past F4", "\xF5\x80\x80\x80\xFE\xFF", "!f5 !80 !80 !80 !fe !ff",
         fffd + fffd + fffd + fffd + fffd + fffd},
        {"lone continuation bytes", "a\x80" "b\xBF", "U+0061 !80 U+0062 !bf", "a" + fffd + "b" + fffd},
    };
    for (const decode_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoded(c.in), c.chars);
        // Checks the string-level function against the same input: well-formed sequences pass
        // unchanged, and each bad byte grows into the three bytes of U+FFFD.
        EXPECT_EQ(docx::valid_utf8(c.in), c.valid);
    }
}

TEST(utf8, encoding) {
    struct encode_case {
        char32_t cp;
        std::string bytes;
    };
    // 0x7FF is the last code point that fits two bytes. The surrogate range is tested at both
    // ends, and 0x110000 is the first value past the limit.
    const std::vector<encode_case> cases = {
        {0x41, "A"},
        {0x7FF, "\xDF\xBF"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, fffd},  // surrogates and values past U+10FFFF cannot be encoded
        {0xDFFF, fffd},
        {0x110000, fffd},
        {0xFFFFFFFF, fffd},
    };
    for (const encode_case& c : cases) {
        // A fresh string for each case, since append_utf8 adds to what is already there.
        std::string out;
        docx::append_utf8(out, c.cp);
        EXPECT_EQ(out, c.bytes) << std::hex << static_cast<unsigned long>(c.cp);
    }
}

// Every code point comes back from its own encoding, whole.
TEST(utf8, every_code_point_round_trips) {
    int failures = 0;
    // Stops after five failures, so a broken codec does not report over a million code points one
    // by one.
    for (char32_t cp = 0; cp <= 0x10FFFF && failures < 5; ++cp) {
        // Surrogates encode as U+FFFD, as the encoding test shows, and so cannot come back as
        // themselves.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string s;
        docx::append_utf8(s, cp);
        const docx::utf8_char c = docx::decode_utf8(s, 0);
        // Comparing the length with s.size() catches a decoder that gets the value right but
        // leaves bytes unread.
        if (!c.valid || c.cp != cp || c.length != s.size()) {
            ++failures;
            ADD_FAILURE() << std::hex << static_cast<unsigned long>(cp);
        }
    }
}

// A caller: symbol-font text maps valid characters only, and leaves bad
// bytes for the escaper, so an overlong '/' no longer becomes a symbol.
TEST(utf8, symbol_font_text_maps_only_valid_characters) {
    // The letter maps to a Greek alpha, while the slash has no different symbol and stays.
    EXPECT_EQ(docx::map_symbol_text("Symbol", "a/"), "\xCE\xB1/");
    EXPECT_EQ(docx::map_symbol_text("Symbol", "\xC1\xA1"), "\xC1\xA1");  // overlong 'a'
    EXPECT_EQ(docx::map_symbol_text("Symbol", "\xEF\x80\xE1"), "\xEF\x80\xE1");  // U+F061 cut short
    // The private-use form gives the same alpha as a plain 'a': 0xF000 + 0x40 + 0x21 is U+F061,
    // whose low byte is 0x61.
    EXPECT_EQ(docx::map_symbol_text("Symbol", "\xEF\x81\xA1"), "\xCE\xB1");  // U+F061
}

}  // namespace
