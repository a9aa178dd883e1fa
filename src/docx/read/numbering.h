// Numbering: w:num → w:abstractNum → w:lvl, with lvlOverride/startOverride,
// numStyleLink, counters per list and the label text Word shows.
#pragma once

#include "messages.h"
#include "model/model.h"

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace docx {

// A picture bullet (w:numPicBullet): its picture's relationship in the
// numbering part, and the size its shape is drawn at, for its proportions.
struct picture_bullet {
    std::string rel_id;
    double width_px = 0, height_px = 0;
};

class numbering {
public:
    // style id → the w:numId in that style's w:numPr (through basedOn), or -1.
    // Used for w:numStyleLink. Set before load().
    void set_style_num_lookup(std::function<int(const std::string& style_id)> lookup);

    // Reads the w:numbering element (names canonicalised, see xml.h).
    void load(const pugi::xml_node& numbering_root, messages& msgs);

    // The level of num_id's abstract numbering whose w:pStyle is style_id, or -1.
    int level_for_style(int num_id, const std::string& style_id) const;

    // Advances the counters for one numbered paragraph and returns how it is
    // numbered. list_info::list is -1 when the paragraph is not a list item:
    // numId 0 or unknown, numFmt "none", or an empty lvlText.
    list_info next(int num_id, int ilvl);

    // The picture bullet num_id's level ilvl shows, or null.
    const picture_bullet* picture_of(int num_id, int ilvl) const;

    // Whether num_id names a w:num of the document.
    bool known(int num_id) const;

private:
    struct impl;
    std::shared_ptr<impl> impl_;
};

// The text of one counter value in a w:numFmt ("decimal", "lowerRoman",
// "chineseCounting", "decimalEnclosedCircle", ...). Unknown formats → decimal.
std::string format_number(long long value, const std::string& num_fmt);

}  // namespace docx
