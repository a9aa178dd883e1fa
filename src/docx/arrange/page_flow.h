// A rough estimate of how far down its page the body's text has reached:
// good enough to put a table that Word places at a height of the page
// among the paragraphs around that height. Heights are guessed from the
// text's length and size; nothing else reads them.
#pragma once

#include "model/model.h"
#include "model/page.h"

#include <vector>

namespace docx {

class page_flow {
public:
    page_geometry page;
    // Where the next block starts, in twips from the page's top.
    long long y() const { return y_ < 0 ? page.top : y_; }
    // Moves past a block this tall; true when that ran onto another page.
    bool pass(long long height);
    // A table placed on the page pushes the text below it.
    void below(long long bottom) {
        if (bottom > y() && bottom < page.height - page.bottom) y_ = bottom;
    }
    void new_page() { y_ = page.top; }

private:
    long long y_ = -1;
};

// Guessed heights in twips of a paragraph and a table set `width` twips
// wide in text of `body_size` half-points.
long long estimated_height(const paragraph& p, int body_size, int width, const std::vector<image>& images);
long long estimated_height(const table& t, int body_size, int width, const std::vector<image>& images);

}  // namespace docx
