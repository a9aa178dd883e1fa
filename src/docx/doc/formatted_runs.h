// The formatted disk pages (FKPs) that give the direct character and
// paragraph properties of every byte range of the WordDocument stream,
// found through the bin tables in the table stream.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace docx::doc {

struct formatted_range {
    std::uint32_t fc_start = 0, fc_end = 0;  // bytes [fc_start, fc_end) of the WordDocument stream
    std::uint16_t style = 0;                 // paragraph ranges: the paragraph style
    std::string_view grpprl;                 // the direct properties
};

class formatted_runs {
public:
    // Reads the bin table at [fc, fc + lcb) of `table` and the pages it
    // names in `word_document` (views into both). `paragraphs` picks the
    // paragraph page layout over the character one.
    formatted_runs(std::string_view table, std::uint32_t fc, std::uint32_t lcb, std::string_view word_document,
                   bool paragraphs);
    // The range holding byte `fc`, or nullptr.
    const formatted_range* at(std::uint32_t fc) const;

private:
    std::vector<formatted_range> ranges_;
};

}  // namespace docx::doc
