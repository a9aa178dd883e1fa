// A SmartArt diagram saved without its drawing, read from its data model
// (dgm:dataModel) and the name of its layout: what is needed to draw it
// (model/smartart.h). Counts are bounded by limits::max_diagram_nodes.
#pragma once

#include "model/smartart.h"
#include "xml/xml.h"

#include <string>
#include <string_view>

namespace docx {

// The layout drawn for a layout definition's uniqueId (or a data model's
// loTypeId), "urn:microsoft.com/office/officeart/2005/8/layout/process1";
// false for one not drawn.
bool smartart_layout_named(std::string_view unique_id, smartart_layout& out);

// The text of a data model: each text node's, in the order of its points,
// joined by spaces.
std::string diagram_text(const pugi::xml_node& data_model);

// The layout a data model names on its diagram point (prSet loTypeId), or "".
const char* smartart_layout_id(const pugi::xml_node& data_model);

// The data model's tree of text nodes, children in their connections'
// order. False (and `out` without nodes) when it holds more nodes than
// are drawn.
bool read_smartart(const pugi::xml_node& data_model, smartart& out);

}  // namespace docx
