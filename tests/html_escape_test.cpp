// The escaper is the one place text becomes markup: every byte sequence
// must come out as safe, valid UTF-8 that HTML allows.
#include "write/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct escape_case {
    const char* name;
    std::string in;
    std::string text;       // append_text
    std::string attribute;  // append_attr
};

class Escaping : public ::testing::TestWithParam<escape_case> {};

TEST_P(Escaping, text_and_attribute) {
    const escape_case& c = GetParam();
    std::string text = "[", attribute = "[";
    docx::append_text(text, c.in);
    docx::append_attr(attribute, c.in);
    EXPECT_EQ(text, "[" + c.text);
    EXPECT_EQ(attribute, "[" + c.attribute);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Escaping,
    ::testing::Values(
        escape_case{"plain", "Hello, world", "Hello, world", "Hello, world"},
        escape_case{"markup", "<a href=\"x\">&amp;'", "&lt;a href=\"x\"&gt;&amp;amp;'",
                    "&lt;a href=&quot;x&quot;&gt;&amp;amp;'"},
        escape_case{"tab_and_newline_kept", "a\tb\nc", "a\tb\nc", "a\tb\nc"},
        escape_case{"controls_dropped", std::string("a\x01" "b\x1b" "c\x7f" "d\r", 9), "abcd", "abcd"},
        escape_case{"c1_control_dropped", "a\xC2\x85" "b", "ab", "ab"},
        escape_case{"two_and_three_byte_kept", "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87", "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87",
                    "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87"},
        escape_case{"four_byte_kept", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        escape_case{"private_use_and_replacement_kept", "\xEE\x80\x80\xEF\xBF\xBD", "\xEE\x80\x80\xEF\xBF\xBD",
                    "\xEE\x80\x80\xEF\xBF\xBD"},
        escape_case{"overlong_dropped", "a\xE0\x80\xAF" "b\xC0\xAF" "c", "abc", "abc"},
        escape_case{"surrogate_dropped", "a\xED\xA0\x80" "b\xED\x9F\xBF", "ab\xED\x9F\xBF", "ab\xED\x9F\xBF"},
        escape_case{"noncharacters_dropped", "a\xEF\xB7\x90" "b\xEF\xBF\xBE" "c\xEF\xBF\xBF" "d\xF4\x8F\xBF\xBF", "abcd", "abcd"},
        escape_case{"broken_sequences_dropped", "a\x80" "b\xE4\xB8" "c\xE4", "abc", "abc"},
        escape_case{"beyond_unicode_dropped", "a\xF4\x90\x80\x80" "b\xF8\x88\x80\x80\x80", "ab", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
