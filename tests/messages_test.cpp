// Message codes and their English: every code has its words, shows the
// arguments it takes, and the list says each line as the stages ask.
#include "messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using docx::message;
using docx::msg;

TEST(MessageText, EveryCodeHasWordsShowingItsArguments) {
    // The guillemets make each argument easy to tell from the fixed words of a message, so finding
    // one proves it was substituted.
    const std::string args[3] = {"«first»", "«second»", "«third»"};
    for (std::size_t i = 0; i < static_cast<std::size_t>(msg::count_); ++i) {
        const msg code = static_cast<msg>(i);
        const std::string text = docx::text_of(message(code, args[0], args[1], args[2]));
        const std::size_t shown = docx::arguments_of(code);
        ASSERT_LE(shown, 3u) << "code " << i;
        EXPECT_FALSE(text.empty()) << "code " << i;
        // All three arguments are passed whatever the code takes. A code that takes one must show
        // the first and must not show the second or third. A brace left in the text would mean a
        // placeholder that was not filled.
        for (std::size_t a = 0; a < 3; ++a)
            EXPECT_EQ(text.find(args[a]) != std::string::npos, a < shown) << "code " << i << ": " << text;
        EXPECT_EQ(text.find('{'), std::string::npos) << "code " << i << ": " << text;
    }
}

TEST(MessageText, ArgumentsAreShownAsTheyAre) {
    // A name from the document may hold braces; they are not read again.
    EXPECT_EQ(docx::text_of(message(msg::list_definition_missing, "{0}{1}")),
              "list {0}{1} refers to a missing list definition");
    EXPECT_EQ(docx::text_of(message(msg::charts_past_limit, std::size_t{64})), "charts past 64 left out");
    EXPECT_EQ(docx::text_of(message(msg::image_player_fault, "EMF", "word/media/a.emf", "bad record")),
              "EMF image left out: it can't be drawn (bad record) (word/media/a.emf)");
}

TEST(Messages, SaidOnceByTheirTextWithTheirPlaces) {
    docx::messages m;
    // add_once compares the text without the place, so the second Wingdings line is dropped and
    // the first place stays. add() doesn't compare, and add_all() brings in the other list's line
    // although the same text is already present.
    m.add_once(message(msg::symbol_private_use, "Wingdings"), "paragraph 1");
    m.add_once(message(msg::symbol_private_use, "Wingdings"), "paragraph 2");
    m.add_once(message(msg::symbol_private_use, "Symbol"), "paragraph 3");
    m.add(msg::hidden_text_left_out);
    m.add(msg::hidden_text_left_out);
    docx::messages later;
    later.add_once(msg::hidden_text_left_out);
    m.add_all(later);
    const std::vector<std::string> expected = {
        "symbol from font Wingdings kept as a private-use character (paragraph 1)",
        "symbol from font Symbol kept as a private-use character (paragraph 3)",
        "hidden text left out",
        "hidden text left out",
        "hidden text left out",
    };
    EXPECT_EQ(m.take(), expected);
}

TEST(Messages, PastTheCapTheRestAreCounted) {
    docx::messages m, later;
    // 499 lines, 3 from the other list and 1 more make 503. The first 500 are kept, so index 499
    // is the first line of the other list, and the remaining 3 are counted in one closing line.
    for (int i = 0; i < 499; ++i) m.add(message(msg::list_definition_missing, i));
    for (int i = 0; i < 3; ++i) later.add(msg::hidden_text_left_out);
    m.add_all(later);
    m.add_once(msg::comments_left_out);
    std::vector<std::string> lines = m.take();
    ASSERT_EQ(lines.size(), 501u);
    EXPECT_EQ(lines[498], "list 498 refers to a missing list definition");
    EXPECT_EQ(lines[499], "hidden text left out");
    EXPECT_EQ(lines[500], "... and 3 more messages");
}

}  // namespace
