// The sides of a border element (w:tblBorders, w:tcBorders, w:pBdr) as
// Word reads them: a side left out stays unset, a nil side is "no line".
#pragma once

#include "model/model.h"

#include <pugixml.hpp>

#include <optional>

namespace docx {

struct border_set {
    std::optional<border> top, bottom, left, right, inside_h, inside_v;
    void merge(const border_set& over);
};

border read_border(const pugi::xml_node& b);
border_set read_border_set(const pugi::xml_node& borders);

}  // namespace docx
