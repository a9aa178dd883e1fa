// Pictures that float on the page, anchored in the main text: the shapes of
// the main text's drawing that show a picture of the drawing group's store,
// at the size the page gives them (also the pictures inside a group).
// Where they sit and how text wraps around them the HTML can't follow:
// each is shown at its anchor, as the .docx reader shows its anchored ones.
#pragma once

#include "doc/blips.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace docx::doc {

struct doc_context;

struct floating_picture {
    std::uint32_t blip = 0;  // 1-based number in the picture store
    double width_px = 0, height_px = 0;
    std::string alt;
    float_side side = float_side::none;  // a lone picture text flows round
};

struct floating_drawings {
    blip_store store;
    std::map<std::uint32_t, std::vector<floating_picture>> pictures;  // by anchor position
};

// Throws doc_error for drawing records or tables outside their streams.
floating_drawings read_floating_pictures(const doc_context& ctx);

// The pictures anchored at `cp`, at the end of `para`; for a heading, a
// paragraph of their own added to `after`, as the .docx reader places
// anchored pictures beside a heading. False when none shows.
bool show_floating_pictures(doc_context& ctx, std::uint32_t cp, const run_format& fmt, int link, paragraph& para,
                            std::vector<block>& after);

}  // namespace docx::doc
