// Reads a package into the document model: body, tables, drawings, notes,
// fields and tracked changes. Unknown elements are skipped (with a message
// where content is lost); only a missing or unreadable main document fails.
#pragma once

#include "docx/convert.h"
#include "input_limits.h"
#include "messages.h"
#include "model/model.h"
#include "package/package.h"
#include "read/body_slices.h"
#include "read/body_text.h"
#include "read/context.h"
#include "read/field_stack.h"
#include "read/float_place.h"
#include "read/numbering.h"
#include "read/page_arrangement.h"
#include "read/sections.h"
#include "read/styles.h"
#include "read/table_reading.h"
#include "read/theme.h"
#include "xml/xml.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

struct shape_reading;

// What takes the body's top-level blocks as they are read, a slice at a
// time, so that only one slice's model is held; the blocks are dropped
// once it returns.
using body_sink = std::function<void(const std::vector<block>&)>;

// Reads a whole document into `out`: the context once, then the body in
// slices of about `slice_bytes` while it is inflated (see
// read/body_slices.h), or whole when it is small or the slicer can't
// follow its start. With a sink, out.body is handed to it after each slice
// and emptied, and holds nothing at the end.
// The body's top-level blocks go through `arrangement` on their way out.
package_error read_document(package& pkg, const options& opts, messages& msgs, std::size_t slice_bytes,
                            document& out, page_arrangement& arrangement, const body_sink& sink = {});

// A bookmark that links may go to: named, and not Word's hidden "last
// edit" mark.
inline bool is_link_target(std::string_view bookmark) { return !bookmark.empty() && bookmark != "_GoBack"; }

// One reading of the body, and of the notes it refers to, against a loaded
// context. Its members are the reading's state; the context stays as loaded.
class reader {
public:
    reader(const reading_context& ctx, numbering& lists, messages& msgs, std::size_t slice_bytes,
           page_arrangement& arrangement, const body_sink& sink = {})
        : ctx_(ctx), msgs_(msgs), slice_bytes_(slice_bytes), sink_(sink), numbering_(lists), arrangement_(arrangement) {}
    package_error read(document& out);

private:
    // What the inline walk carries down into nested elements.
    struct inline_state {
        int link = -1;
        bool deleted = false;   // inside w:del / w:moveFrom
        bool inserted = false;  // inside w:ins / w:moveTo
        bool heading = false;
        std::string para_style;
    };

    const reading_context& ctx_;
    messages& msgs_;
    std::size_t slice_bytes_;
    const body_sink& sink_;
    numbering& numbering_;
    page_arrangement& arrangement_;
    // The page of the section being read, as far as its last section
    // break said: floating places and widths are read against it.
    page_geometry page_;
    document* doc_ = nullptr;
    std::string part_;  // the part whose relationships apply (main, notes)
    field_stack fields_;
    std::vector<std::string> pending_anchors_;
    std::map<std::string, int> notes_seen_;  // "f12" / "e3" / "c1" → index in doc_->notes
    std::string footnote_format_, endnote_format_;
    int footnote_count_ = 0, endnote_count_ = 0, comment_count_ = 0;
    std::map<std::string, int> media_by_part_;
    // What the document's metafiles may still spend on masked bitmaps.
    std::uint64_t mask_pixels_left_ = limits::max_mask_pixels_per_document;
    // Chart parts read so far: the drawing (or -1 when left out) and its alt text.
    std::map<std::string, std::pair<int, std::string>> charts_by_part_;
    // SmartArt layouts read so far, as charts_by_part_.
    std::map<std::string, std::pair<int, std::string>> diagrams_by_part_;
    // Their saved drawings, by drawing part: the drawing and its words.
    std::map<std::string, std::pair<int, std::string>> diagram_drawings_;
    const std::pair<int, std::string>& diagram_drawing(const std::string& drawing_part, double w, double h);
    // A diagram without a saved drawing, kept to be laid out from its data; -1 when its layout is not one drawn.
    int laid_out_diagram(const pugi::xml_node& rel_ids, const pugi::xml_node& model, const std::string& data_part,
                         double w, double h, const std::string& words);
    // An embedded chunk's paragraphs, read once however often it is used;
    // every use counts against the HTML budget, as its text is copied.
    std::map<std::string, std::vector<std::string>> chunk_texts_;
    std::uint64_t chunk_bytes_copied_ = 0;
    anchored_boxes* pending_ = nullptr;  // text boxes found in the paragraph being read
    void float_boxes(std::size_t first_block, std::size_t first_place, const float_wrap& wrap, double width_twips);
    void mark_box(const pugi::xml_node& element);
    int paragraph_number_ = 0;
    int depth_ = 0;
    int cell_twips_ = 0;  // the text width of the table cell being read; 0: none or not known
    // Defaults + paragraph style + run style of the last run read: runs
    // side by side nearly always share them, so they are merged once.
    struct run_base {
        bool valid = false;
        bool heading = false;
        std::string para_style, run_style;
        run_props props;
    } run_base_;
    bool section_seen_ = false;
    // The body text's look, sizes and families are measured against: the
    // default style's, or what most of the first slice's text is set in.
    bool body_looked_ = false;
    run_props body_run_;
    int body_size_ = 21;
    void take_body_look(const body_text_count& count);
    // The document's body family, from body_run_.
    void note_body_family();
    void look_at_sample(const std::string& sample, bool complete);
    // The body's first slices, cut as its sample is: parsed once, counted
    // for the look, and read once the look is known.
    struct parsed_slice {
        body_slicer::slice flags;  // its text, until it is parsed into `part`
        xml_part part;
        bool parsed = false;
    };
    std::vector<std::unique_ptr<parsed_slice>> sampled_;
    std::unique_ptr<body_text_count> sample_count_;
    std::vector<std::pair<int, int>> auto_marks_;  // note index → its number, for notes without a custom mark
    std::unique_ptr<table_reading> open_table_;    // a table cut between body slices
    // A paragraph cut between body slices: what its first slice set up.
    struct paragraph_reading {
        paragraph para;
        anchored_boxes boxes;  // text boxes it anchors, to follow it
        inline_state st;
        bool handed_on = false;  // parts of it went to the writer already
        bool mark_gone = false;  // its paragraph mark is hidden, or deleted and the deletion accepted
        bool joins_next = false;  // its mark deleted (inserted) and the change accepted (rejected)
        bool ends_section = false;  // its w:sectPr ends a section of the body
        section_end section = {};
        page_geometry page = {};  // the section's, when it ends one
        bool next_page = false;   // the section after it starts a page
        bool page_break_before = false;
        int page_breaks = 0;      // page breaks read before it began
    };
    std::vector<block>* body_out_ = nullptr;  // the body's blocks, where section ends go
    // A paragraph whose mark is gone, waiting to go on at the start of the
    // next paragraph among the same blocks (`joined_out_`); on its own if
    // a table or the end of those blocks comes first.
    std::unique_ptr<paragraph> joined_;
    std::vector<block>* joined_out_ = nullptr;
    void flush_joined();
    std::unique_ptr<paragraph_reading> open_paragraph_;
    int page_breaks_ = 0;  // w:br of type page read so far
    // Where the last hyperlink element ended, for one that follows it at once.
    struct {
        int link = -1;
        const paragraph* in = nullptr;
        std::size_t at = 0;
    } link_ended_;

    void warn_once(const message& what, const std::string& place = {}) { msgs_.add_once(what, place); }
    std::string place() const { return "paragraph " + std::to_string(paragraph_number_); }

    // reader.cpp: the body, whole or slice by slice
    package_error read_body(document& out);
    package_error slicing_failed();
    package_error scan_fault(body_slicer& slicer);
    package_error read_slice(body_slicer::slice s, std::vector<block>& out);
    package_error read_parsed_slice(const body_slicer::slice& s, xml_part& slice, std::vector<block>& out);
    void section_formats(const pugi::xml_node& sect);

    // blocks.cpp: paragraphs and what stands beside them
    void read_blocks(const pugi::xml_node& parent, std::vector<block>& out);
    void read_block(const pugi::xml_node& n, std::vector<block>& out);
    void read_paragraph(const pugi::xml_node& p, std::vector<block>& out);
    paragraph_reading begin_paragraph(const pugi::xml_node& p);
    void read_paragraph_children(const pugi::xml_node& p, paragraph_reading& pr);
    void end_paragraph(paragraph_reading& pr, std::vector<block>& out);
    paragraph_facts facts_of(const paragraph_reading& pr) const;
    void read_alt_chunk(const pugi::xml_node& n, std::vector<block>& out);

    // table.cpp. A table is read in parts: its properties first, then rows
    // (possibly from several slices of a large body), then the finished block.
    void read_table(const pugi::xml_node& tbl, std::vector<block>& out);
    table_reading begin_table(const pugi::xml_node& tbl);
    void read_table_grid(const pugi::xml_node& tbl, table_reading& tr);
    void hand_on_paragraph_part(paragraph_reading& pr, std::vector<block>& out);
    void read_table_rows(const pugi::xml_node& tbl, table_reading& tr);
    bool begin_row(const pugi::xml_node& row_node, table_reading& tr, row& r, int& row_format, int& col);
    void read_cell(const pugi::xml_node& tc, table_reading& tr, row& r, int row_format, int& col);
    // borders: the continuing cell's w:tcBorders, for the merged cell's bottom.
    void continue_merge(const pugi::xml_node& tc, const pugi::xml_node& borders, table_reading& tr, row& r, int col);
    void end_table(table_reading& tr, std::vector<block>& out);
    void collect_rows(const pugi::xml_node& parent, std::vector<pugi::xml_node>& rows, int depth);
    void collect_cells(const pugi::xml_node& parent, std::vector<pugi::xml_node>& cells, int depth);

    // runs.cpp: the inline content of a paragraph
    void read_inlines(const pugi::xml_node& parent, inline_state st, paragraph& para, int depth);
    void read_run(const pugi::xml_node& r, const inline_state& st, paragraph& para);
    void read_run_content(const pugi::xml_node& r, const run_props& rp, const run_format& fmt,
                          const inline_state& st, paragraph& para, int depth);
    const run_props& base_run_props(const inline_state& st, const char* run_style);
    int add_link(const std::string& href);
    void add_text(paragraph& para, const run_format& fmt, const inline_state& st, std::string_view text);

    // fields.cpp
    void field_char(const pugi::xml_node& fc, const inline_state& st, const run_format& fmt, paragraph& para);
    // shown: where an equation the instruction makes goes (EQ fields), null
    // when the field stands where text is hidden.
    void field_instruction(field& f, const inline_state& st, paragraph* shown);
    bool field_hides_text() const { return fields_.hides_text(); }
    int current_link(const inline_state& st) const { return fields_.link(st.link); }

    // notes.cpp
    void note_reference(const pugi::xml_node& ref, note_kind kind, const run_format& fmt, paragraph& para,
                        const std::string& custom_mark);
    void number_notes();

    // drawing.cpp: pictures, text boxes
    void read_drawing(const pugi::xml_node& drawing, const run_format& fmt, const inline_state& st, paragraph& para);
    void read_vml(const pugi::xml_node& pict, const run_format& fmt, const inline_state& st, paragraph& para);
    void add_image(const std::string& rel_id, bool linked, double w, double h, const std::string& alt,
                   const run_format& fmt, const inline_state& st, paragraph& para);
    // The picture `part`'s relationship rel_id names, as img's media or
    // address; false (said) when it can't be shown.
    bool picture_of(const std::string& part, const std::string& rel_id, bool linked, image& img);
    void read_text_box(const pugi::xml_node& txbx_content);
    // A c:chart reference, drawn from its part's cached values.
    void add_chart(const pugi::xml_node& chart_ref, double w, double h, const std::string& alt,
                   const run_format& fmt, const inline_state& st, paragraph& para);
    const theme_colors& theme() const { return ctx_.theme; }
    // Keeps a drawing for the writer to draw; its index.
    int keep_drawing(drawing d, const std::string& part);
    // An image inline showing a kept drawing (a chart, shapes).
    void show_drawn(int drawing_index, double w, double h, std::string alt, const run_format& fmt,
                    const inline_state& st, paragraph& para);

    // drawn_shapes.cpp: shapes and SmartArt drawn as pictures
    void add_shapes(const pugi::xml_node& graphic_data, double w, double h, const std::string& alt,
                    const run_format& fmt, const inline_state& st, paragraph& para);
    void add_diagram(const pugi::xml_node& rel_ids, double w, double h, const std::string& alt,
                     const run_format& fmt, const inline_state& st, paragraph& para);
    // True when `element` is a VML shape this draws (and it was shown).
    bool add_vml_shape(const pugi::xml_node& element, const run_format& fmt, const inline_state& st,
                       paragraph& para);
    void show_shapes(shape_reading& r, const std::string& alt, const run_format& fmt, const inline_state& st,
                     paragraph& para);
};

}  // namespace docx
