// The size and font families most of the body's text is set in. Where a
// document's default style says one thing and nearly all its text another,
// measuring sizes against the default would put a size on every run.
#pragma once

#include "read/styles.h"

#include <pugixml.hpp>

#include <cstdint>

namespace docx {

struct body_text_look {
    int size = 0;  // half-points; 0: no one size holds most of the text
    bool families = false;  // whether one pair of families holds most of it
    font_family latin = font_family::none, east_asia = font_family::none;
};

// Counted by characters over the runs of `body` (a slice of it, or all of
// it), headings left out: a look counts when it holds more than half of
// a sample large enough to tell.
body_text_look most_text_look(const pugi::xml_node& body, const styles& sheet);

}  // namespace docx
