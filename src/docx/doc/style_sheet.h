// The style sheet (STSH): each style's name, the style it is based on and
// its own paragraph and character properties, resolved through the chain
// of base styles (cycle-safe: a chain that loops or runs too long stops).
#pragma once

#include "doc/properties.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace docx::doc {

struct style {
    std::string name;  // UTF-8, as Word names it ("heading 1")
    std::uint16_t builtin = 0x0FFE;  // Word's number for its own styles
    std::uint8_t kind = 0;           // 1 paragraph, 2 character, 3 table, 4 numbering
    std::uint16_t base = 0x0FFF;     // 0x0FFF: none
    std::string_view para_grpprl, char_grpprl;
    bool present = false;
    // Resolved: the base styles' properties, then this one's.
    para_props para;
    char_props chars;
    int heading = 0;  // 1..9 for "heading N" styles and those based on them
};

class style_sheet {
public:
    style_sheet() = default;
    // Reads the style sheet at [fc, fc + lcb) of `table` (views into it).
    style_sheet(std::string_view table, std::uint32_t fc, std::uint32_t lcb);
    // The style at `istd`, or the default paragraph style (istd 0) when
    // there is none there, or an empty style when there is no style sheet.
    const style& at(std::uint16_t istd) const;
    std::size_t size() const { return styles_.size(); }

private:
    std::vector<style> styles_;
    style empty_;
    void resolve();
};

}  // namespace docx::doc
