// The size and font families most of the body's text is set in. Where a
// document's default style says one thing and nearly all its text another,
// measuring sizes against the default would put a size on every run.
#pragma once

#include "read/styles.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace docx {

struct body_text_look {
    int size = 0;  // half-points; 0: no one size holds most of the text
    bool families = false;  // whether one pair of families holds most of it
    font_family latin = font_family::none, east_asia = font_family::none;
};

// Counted by characters over the runs of the bodies given (slices of the
// body, or all of it), headings left out: a look counts when it holds more
// than half of a sample large enough to tell.
class body_text_count {
public:
    explicit body_text_count(const styles& sheet) : sheet_(sheet) {}
    void add(const pugi::xml_node& body);
    body_text_look most() const;

private:
    const styles& sheet_;
    std::vector<std::pair<int, std::size_t>> sizes_;
    std::vector<std::pair<std::pair<font_family, font_family>, std::size_t>> families_;
    std::size_t total_ = 0;
};

}  // namespace docx
