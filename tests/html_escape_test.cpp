// The escaper is the one place text becomes markup: every byte sequence
// must come out as safe, valid UTF-8 that HTML allows.
#include "text/escape.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// One input with both of its expected outputs. The two differ where a double quote occurs: it
// stays as it is in text but becomes &quot; in an attribute, where it would end the value. An
// apostrophe is left alone in both.
struct escape_case {
    const char* name;
    std::string in;
    std::string text;       // append_text
    std::string attribute;  // append_attr
};

class Escaping : public ::testing::TestWithParam<escape_case> {};

// Both strings start as "[" because the functions append: one that cleared or overwrote its output
// would lose the bracket and fail even where the escaped text is right.
TEST_P(Escaping, text_and_attribute) {
    const escape_case& c = GetParam();
    std::string text = "[", attribute = "[";
    docx::append_text(text, c.in);
    docx::append_attr(attribute, c.in);
    EXPECT_EQ(text, "[" + c.text);
    EXPECT_EQ(attribute, "[" + c.attribute);
}

// Literals are split after a hex escape because the escape takes every hex digit that follows:
// "\x85b" would be one number. In controls_dropped the length 9 is the eight bytes written plus
// the literal's own terminating zero, so a NUL must be dropped too. The surrogate case also keeps
// the sequence just below the surrogate range, which a check that is too wide would lose. Case
// names become test names, so they must be unique and hold just letters, digits and underscores.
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

namespace {

// Links without a scheme: kept only when no browser could read a scheme,
// another host or stripped characters into them.
struct link_case {
    // A std::string and not a char pointer, as one case holds a zero byte in its middle.
    std::string url;
    bool safe;
};

// These cases have no names, so a failure is known by the URL printed here. The quotes make an
// empty URL or a space at either end visible.
void PrintTo(const link_case& c, std::ostream* os) { *os << '"' << c.url << '"'; }

class LinkSafety : public ::testing::TestWithParam<link_case> {};

TEST_P(LinkSafety, relative_references_pass_a_strict_check) {
    EXPECT_EQ(docx::is_safe_link(GetParam().url), GetParam().safe);
}

// A colon is harmless once a slash or '#' has come before it, so "dir/a:b.html" and
// "page.html#sec:2" pass while "unknown:x" does not. Percent escapes are allowed if well formed
// ("a%20b.html"), but not as an encoded colon in either case of its hex digit, nor cut short as in
// "a%2".
INSTANTIATE_TEST_SUITE_P(
    Relative, LinkSafety,
    ::testing::Values(
        link_case{"other.docx", true}, link_case{"../a.html", true}, link_case{"sub/page.html#x", true},
        link_case{"./a.html?x=1&y=2", true}, link_case{"page.html#sec:2", true}, link_case{"a%20b.html", true},
        link_case{"dir/a:b.html", true}, link_case{"\xE6\x8A\xA5\xE5\x91\x8A.docx", true},
        link_case{"javascript:alert(1)", false}, link_case{" java\tscript:alert(1)", false},
        link_case{"java\tscript:alert(1)", false}, link_case{"java\nscript:alert(1)", false},
        link_case{"%6A%61vascript:alert(1)", false}, link_case{"javascript%3Aalert(1)", false},
        link_case{"javascript%3aalert(1)", false}, link_case{"jav&#x61;script:alert(1)", false},
        link_case{"//evil.com", false}, link_case{"..\\a", false}, link_case{"\\\\host\\share", false},
        link_case{"a b.html", false}, link_case{"a.html ", false}, link_case{"\xC2\xA0javascript:x", false},
        link_case{"\xE2\x80\x8Bjavascript:x", false}, link_case{"a\xE3\x80\x80" "b", false},
        link_case{std::string("a\0b", 3), false}, link_case{"a\x01" "b", false}, link_case{"\x7F", false},
        link_case{"%zz.html", false}, link_case{"a%2", false}, link_case{"a\"onclick=x", false},
        link_case{"file:///etc/passwd", false}, link_case{"unknown:x", false}, link_case{"", false},
        link_case{"\xFF.html", false}));

// Bookmark names become ids a browser and a CSS selector take: never
// empty, never starting with a digit, '-' or '.', nothing outside the safe
// set (non-ASCII letters kept, bytes that are not UTF-8 dropped).
TEST(MakeId, names_become_valid_readable_ids) {
    // A name that is empty or starts badly gets "b-" in front and keeps its own characters: "-x"
    // becomes "b--x". Each unsafe ASCII character turns into one underscore, so the space, quote
    // and angle brackets of the seventh name give four. An invalid byte leaves no underscore
    // behind.
    const std::pair<std::string, std::string> cases[] = {
        {"_Toc123", "_Toc123"},
        {"Chapter.2-a", "Chapter.2-a"},
        {"1st", "b-1st"},
        {"9", "b-9"},
        {"-x", "b--x"},
        {".x", "b-.x"},
        {"a b\"c<d>", "a_b_c_d_"},
        {"", "b-"},
        {"\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0", "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0"},  // 第一章
        {"a\xFF" "b", "ab"},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(docx::make_id(name), id) << name;
}

}  // namespace
