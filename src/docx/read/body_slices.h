// The main document's body, read a slice at a time while it is inflated.
//
// A DOM costs four to five times the XML it holds, and the XML itself is
// as large as the model built from it. So a large document.xml is never
// held whole: as its text arrives, the body is cut between top-level
// children (paragraphs, tables) — or, inside a large top-level table,
// between its rows, and inside a large paragraph between its runs — into
// slices of about `slice_bytes`. An element inside those that alone
// outgrows a slice (one run of a million pieces, a link or content control
// around many runs, a table grid of a million columns) is cut between its
// own children too, when reading it as two of the same is reading it once:
// the next slice opens it again with its start tag and properties. Each slice is
// parsed on its own, wrapped in the document's own root and body start
// tags so that every namespace binding stays as written, and its text is
// dropped once it has been handed out.
//
// A small body, or one whose text the scan can't follow before its first
// slice is out (UTF-16, a DOCTYPE, a tag left open), is the one-slice case:
// the whole text, handed out at the end as it was written.
//
// The tag scan is quick but exact for well-formed XML: a tag ends at the
// first '>' outside its quoted attribute values, however long it is. So
// once a slice is out, text the scan can't follow, or a slice the parser
// refuses, is a damaged part: reading it again whole would fail the same
// way, at the cost of the whole part's tree.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

class body_slicer {
public:
    struct slice {
        std::string xml;               // a complete document holding the slice
        bool continues_parent = false;  // its first child goes on with the table or paragraph the last slice left open
        bool ends_in_parent = false;    // its last child is a table or paragraph the next slice goes on with
        bool whole = false;            // the part's text as it is, the only slice
        std::size_t scanned_to = 0;    // how far into the part the scan was when it was cut
    };

    // `whole`: read the part as one slice from the start (a small part).
    // A slice that can't be cut before it holds more than `max_elements`
    // elements stops the scan (too_complex()).
    body_slicer(std::size_t slice_bytes, bool whole, std::size_t max_elements = static_cast<std::size_t>(-1))
        : slice_bytes_(slice_bytes), max_elements_(max_elements), whole_(whole) {}

    // Cuts as a slicer of `small` bytes would until the scan passes `until`
    // bytes of the part: the start of the body, sliced as its sample is.
    void small_slices_until(std::size_t small, std::size_t until) {
        late_bytes_ = slice_bytes_;
        slice_bytes_ = small;
        small_until_ = until;
    }

    // Where a whole part's text goes, to reserve its declared size in; null
    // when it is read in slices.
    std::string* whole_text() { return whole_ ? &buf_ : nullptr; }

    // The next piece of the part's text, then finish() after the last one.
    // Both return false when the scan can't follow the text after slices
    // have been handed out (markup cut short or not closed as opened: a
    // damaged part, see above), or when a slice grew too complex; nothing
    // after that is accepted.
    bool feed(std::string_view piece);
    bool finish();

    // The next slice ready to parse, in document order.
    bool take(slice& out);

    // Once the scan gave up after slices were out: the text no slice took,
    // made a document as a slice is, for the parser to name its first fault.
    std::string unsliced_text() const;

    // The scan stopped at a slice of more elements than allowed, which no
    // cut could part: not a damaged part, one too costly to read.
    bool too_complex() const { return too_complex_; }

private:
    enum class phase { prolog, root, body, after_body, failed };
    enum class tag { start, empty, end, other, more, bad };

    std::size_t slice_bytes_;
    std::size_t late_bytes_ = 0, small_until_ = 0;  // see small_slices_until
    void end_small_slices(std::size_t at) {
        if (late_bytes_ && at >= small_until_) slice_bytes_ = late_bytes_, late_bytes_ = 0;
    }
    std::size_t max_elements_;
    std::size_t elements_ = 0;  // start and empty tags since the last cut
    bool too_complex_ = false;
    bool count_element();
    phase phase_ = phase::prolog;
    std::string buf_;        // text from absolute offset base_ on
    std::size_t base_ = 0;
    std::size_t scan_ = 0;   // absolute position of the next tag to look at
    // The tag at open_tag_ was still open when the text ran out: scanned up
    // to open_scanned_, with open_quote_ open there (or 0).
    std::size_t open_tag_ = static_cast<std::size_t>(-1), open_scanned_ = 0;
    char open_quote_ = 0;
    bool last_ = false;      // no more text comes
    bool whole_;             // the one-slice case: text is only gathered
    bool handed_out_ = false;
    std::deque<slice> ready_;

    std::string head_;       // the document up to and including the body's start tag
    std::string closing_;    // end tags for body and root, as the slices before the last need
    std::string root_name_, body_name_;
    int depth_ = 0;          // below the root (prolog/root phases) or the body

    // The slice being gathered.
    std::size_t from_ = 0;   // absolute
    bool continues_parent_ = false;
    std::string continued_head_;  // the start tag of what it goes on with
    // A top-level table or paragraph being scanned, which may be cut
    // between its children.
    bool in_parent_ = false, parent_is_table_ = false, children_started_ = false;
    std::size_t parent_begin_ = 0, parent_start_end_ = 0;
    std::string parent_head_, parent_name_;  // the head is taken at the parent's first cut
    // Elements inside it that are cut between their children, outermost
    // first: each one's start tag with its properties, and its name.
    struct inner_level {
        std::string head, name;
        std::size_t begin = 0;          // absolute
        bool props_may_follow = false;  // its first child, maybe its properties, is still to come
    };
    std::vector<inner_level> inner_;
    // Where the child of the innermost level being scanned began at the
    // latest (just past the level's head or its last child), and where to
    // look next whether that child has outgrown a slice.
    std::size_t boundary_ = 0, next_look_ = static_cast<std::size_t>(-1);
    // Inside an inner level a cut waits for the next child, so that no
    // slice opens a level only to close it.
    std::size_t pending_cut_ = 0;

    // The tag at scan_: its kind, end (absolute, just past it) and, for
    // start, empty and end tags, its text from the name on.
    tag next_tag(std::size_t& tag_end, std::string_view& name);
    bool scan();
    bool before_body(tag k, std::string_view name, std::size_t tag_end);
    bool body_tag(tag k, std::string_view name, std::size_t tag_begin, std::size_t tag_end);
    void skip_inside_child();
    int cut_depth() const { return 1 + static_cast<int>(inner_.size()); }
    void descend(std::size_t at);
    void set_boundary(std::size_t at);
    void cut(std::size_t at, bool in_parent, std::string_view tail);
    std::string_view text(std::size_t from, std::size_t to) const { return std::string_view(buf_).substr(from - base_, to - from); }
    void release(std::size_t upto);
    // The scan gave up: until a slice is out, all the text is still here.
    bool read_whole_instead();
};

}  // namespace docx
