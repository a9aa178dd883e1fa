// The page as the document sets it, and where a floating box sits on it:
// facts in twips, read from the document, that the arrangement of the
// body's blocks is decided from.
#pragma once

namespace docx {

// A page's size and margins in twips: from the last section break read,
// Word's A4 page before one.
struct page_geometry {
    int width = 11906, height = 16838;
    int top = 1440, bottom = 1440, left = 1800, right = 1800;
    int text_width() const { return width - left - right > 1440 ? width - left - right : 1440; }
    int text_height() const { return height - top - bottom > 1440 ? height - top - bottom : 1440; }
};

// Where a floating box sits, as far as reading order needs it.
struct float_place {
    bool known = false;    // a floating box with a place this reads
    bool on_page = false;  // measured down from the page, not from its paragraph
    double top = 0, left = 0;  // twips
};

}  // namespace docx
