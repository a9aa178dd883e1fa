// What only the whole document knows, left in the HTML as it is written and
// filled in at the end: whether a bookmark keeps a span and the id it gets
// (a link may come after its bookmark), the ids links go to, note marks
// (their format comes from the last section), a top-level table's
// attributes (the section after it gives the text width) and a section's
// columns (its properties come after its text).
//
// A mark is \x01, a kind, a number, \x02. No text reaches the HTML with a
// control character in it (text/escape.h drops them), so marks can't be
// forged by the document.
#pragma once

#include "model/model.h"
#include "write/table_markup.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace docx {

class html_marks {
public:
    explicit html_marks(const document& doc) : doc_(doc) {}

    // Each appends its mark to `out`.
    void anchor(std::string& out, const std::string& bookmark);  // its span, if a link goes there
    void element_id(std::string& out, std::vector<std::string> bookmarks);  // ' id="…"' of the first linked one
    void link_id(std::string& out, std::size_t link);  // the id a link's "#name" goes to
    void note_mark(std::string& out, std::size_t note);
    void table(std::string& out, const table_frame& frame);
    // Where a section of the body starts; what it opens with is known at
    // its end, given to section_start() with the mark's number.
    std::size_t section(std::string& out);
    void section_start(std::size_t section, std::string html);

    // What the marks are expected to add to the HTML.
    std::size_t pending() const { return pending_; }

    // Whether `out` ends in a space, looking past marks (a mark is nothing
    // or markup, never a space).
    static bool ends_in_space(const std::string& out);

    // The HTML with every mark filled in, once all of it is written; ids in
    // the order their names first appear, as if written straight out.
    // Throws limit_error past `max_size`.
    std::string resolve(std::string& out, std::size_t max_size);

private:
    enum class kind : char { anchor = 'A', link_id = 'L', note_mark = 'N', table = 'T', element_id = 'I', section = 'S' };

    const document& doc_;
    std::vector<std::string> anchors_;                 // bookmark names, by their marks' numbers
    std::vector<table_frame> frames_;                  // top-level tables, by their marks' numbers
    std::vector<std::string> sections_;                // what each section opens with, by marks' numbers
    std::vector<std::vector<std::string>> id_groups_;  // bookmarks an element may carry, by marks' numbers
    std::size_t pending_ = 0;
    std::unordered_set<std::string> referenced_;  // bookmarks links go to
    std::unordered_map<std::string, std::string> ids_;
    // Bookmarks that start at the same place as an earlier one share its id:
    // an element carries one id only.
    std::unordered_map<std::string, std::string> same_place_;
    std::unordered_set<std::string> used_ids_;
    std::unordered_map<std::string, int> next_suffix_;  // id base → next suffix to try

    void put(std::string& out, kind k, std::size_t number);
    void share_ids();
    const std::string& id_for(const std::string& bookmark);
};

}  // namespace docx
