/*
 * Writes short placeholders into a growing string and later swaps each for its final markup. The
 * data behind a placeholder waits in a vector, in the document's links or in its notes, and the
 * placeholder carries only the index. The closing pass first collects the linked bookmark names,
 * reserves the notes' ids and settles shared ids, then copies the string from front to back. Ids
 * are handed out during that copy, so position in the string decides which of two clashing names
 * keeps the unsuffixed one.
 */
#include "write/html_marks.h"

#include "text/escape.h"
#include "limit_error.h"

#include <algorithm>

namespace docx {
namespace {

constexpr char mark_begin = '\x01', mark_end = '\x02';

}  // namespace

// Number 12 of kind anchor becomes \x01, A, 12, \x02. The closing byte ends the digits, so digits
// in the text that follows can't run into the number.
void html_marks::put(std::string& out, kind k, std::size_t number) {
    out += mark_begin;
    out += static_cast<char>(k);
    out += std::to_string(number);
    out += mark_end;
}

void html_marks::anchor(std::string& out, const std::string& bookmark) {
    // The span's fixed markup takes 19 characters, which leaves 3 for an id suffix such as -12. It
    // is counted even if no link turns out to go there.
    pending_ += bookmark.size() + 22;
    anchors_.push_back(bookmark);
    put(out, kind::anchor, anchors_.size() - 1);
}

void html_marks::element_id(std::string& out, std::vector<std::string> bookmarks) {
    if (bookmarks.empty()) return;
    for (const std::string& n : bookmarks) pending_ += n.size() + 6;
    id_groups_.push_back(std::move(bookmarks));
    put(out, kind::element_id, id_groups_.size() - 1);
}

void html_marks::link_id(std::string& out, std::size_t link) { put(out, kind::link_id, link); }

void html_marks::note_mark(std::string& out, std::size_t note) {
    // A custom mark is counted now; a numbered one is about as long.
    pending_ += doc_.notes[note].mark.size();
    put(out, kind::note_mark, note);
}

void html_marks::table(std::string& out, const table_frame& frame) {
    frames_.push_back(frame);
    pending_ += 96;  // the longest the attributes get
    put(out, kind::table, frames_.size() - 1);
}

std::size_t html_marks::section(std::string& out) {
    // The empty entry fixes the number now; a section never given its start resolves to nothing.
    sections_.emplace_back();
    put(out, kind::section, sections_.size() - 1);
    return sections_.size() - 1;
}

void html_marks::section_start(std::size_t section, std::string html) {
    pending_ += html.size();
    sections_[section] = std::move(html);
}

bool html_marks::ends_in_space(const std::string& out) {
    // Each round jumps from a mark's last byte to its first, so several marks in a row are passed.
    // An empty string gives false.
    std::size_t n = out.size();
    while (n && out[n - 1] == mark_end) n = out.rfind(mark_begin, n - 1);
    return n && out[n - 1] == ' ';
}

// Bookmarks that start at the same place as an earlier linked one share
// its id. Before any id is given out, since links may come before their
// bookmarks.
void html_marks::share_ids() {
    for (const std::vector<std::string>& group : id_groups_) {
        const std::string* first = nullptr;
        for (const std::string& name : group) {
            // With a, b and c in one group and only b and c linked, a is skipped and c maps to b.
            if (!referenced_.count(name)) continue;
            if (!first) first = &name;
            else if (name != *first) same_place_.emplace(name, *first);
        }
    }
}

const std::string& html_marks::id_for(const std::string& bookmark) {
    auto shared = same_place_.find(bookmark);
    const std::string& name = shared != same_place_.end() ? shared->second : bookmark;
    auto it = ids_.find(name);
    if (it != ids_.end()) return it->second;
    std::string base = make_id(name);
    std::string id = base;
    // Many names may clean up to the same id: each base remembers its
    // last suffix, so finding a free one does not start over at 2.
    int& k = next_suffix_[base];
    // A new base starts at 0 and is raised to 2: the second name cleaning up to intro gets intro-2
    // and leaves 3 for the next.
    if (k < 2) k = 2;
    while (used_ids_.count(id)) id = base + "-" + std::to_string(k++);
    used_ids_.insert(id);
    return ids_.emplace(name, id).first->second;
}

std::string html_marks::resolve(std::string& out, std::size_t max_size) {
    for (const link& l : doc_.links)
        if (l.href.size() > 1 && l.href[0] == '#') referenced_.insert(l.href.substr(1));
    for (const note& n : doc_.notes) {
        // Taken before any bookmark gets an id, so a bookmark that cleans up to a note's id gets a
        // suffix instead.
        used_ids_.insert(n.id);
        used_ids_.insert("ref-" + n.id);
    }
    share_ids();

    std::size_t at = out.find(mark_begin);
    if (at == std::string::npos) return std::move(out);
    std::string html;
    html.reserve(std::min(out.size() + pending_, max_size));
    std::size_t from = 0;
    for (; at != std::string::npos; at = out.find(mark_begin, from)) {
        html.append(out, from, at - from);
        std::size_t end = out.find(mark_end, at);
        auto k = static_cast<kind>(out[at + 1]);
        std::size_t number = std::stoul(out.substr(at + 2, end - at - 2));
        from = end + 1;
        if (k == kind::anchor) {
            const std::string& name = anchors_[number];
            if (referenced_.count(name)) html += "<span id=\"" + id_for(name) + "\"></span>";
        } else if (k == kind::link_id) {
            html += id_for(doc_.links[number].href.substr(1));
        } else if (k == kind::element_id) {
            for (const std::string& name : id_groups_[number])
                if (referenced_.count(name)) {
                    html += " id=\"" + id_for(name) + "\"";
                    break;
                }
        } else if (k == kind::section) {
            html += sections_[number];
        } else if (k == kind::table) {
            html += table_attributes(frames_[number], doc_.text_width_twips);
        } else {
            append_text(html, doc_.notes[number].mark);
        }
        // Counts what is written plus the unread rest, so the tail appended after the loop is
        // already covered by the last check.
        if (html.size() + (out.size() - from) > max_size)
            throw limit_error("too large or too complex: the HTML would be far larger than the document");
    }
    html.append(out, from, std::string::npos);
    return html;
}

}  // namespace docx
