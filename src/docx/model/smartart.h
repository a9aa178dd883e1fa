// A SmartArt diagram saved without its drawing: the kind of its layout and
// its tree of text nodes, as its data model holds them. Where the boxes go
// is decided when it is drawn (render/smartart_layout).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace docx {

// The layouts drawn; any other keeps its words as text.
enum class smartart_layout : std::uint8_t {
    block_list,     // default: boxes in rows
    vertical_list,  // vList*: bars one under another
    process,        // process*: boxes joined by arrows
    chevron,        // chevron*: a row of chevrons
    cycle,          // cycle*: circles round a ring
    hierarchy,      // hierarchy*, orgChart*: a tree
    pyramid,        // pyramid*: bands of a triangle
    matrix,         // matrix*: a grid of quadrants
};

struct smartart_node {
    std::vector<std::string> text;  // paragraphs
    int level = 0;                  // 0: a node under the diagram itself
    std::vector<int> children;      // in their order
};

struct smartart {
    smartart_layout layout = smartart_layout::block_list;
    // Depth first: a node comes before its children, the first top node first.
    std::vector<smartart_node> nodes;
    std::uint32_t accent = 0x4472C4;  // the theme's accent 1, the shapes' fill
};

}  // namespace docx
