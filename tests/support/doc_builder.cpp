/*
 * Turns a description of a document into the streams of a Word 97 binary file, and builds the
 * OfficeArt records that pictures and shapes need. doc_stream_bytes reserves room for the FIB,
 * appends text, section properties and formatted pages to the WordDocument stream, and collects
 * the tables in the table stream. It writes the FIB last, because the FIB holds the sizes and
 * positions found on the way. doc_file packs the result with compound_file_bytes. The art
 * functions return complete records as strings, so nesting is done by passing one result as part
 * of the body of the next.
 */
#include "doc_builder.h"

#include "cfb_writer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace docx_test {

namespace {

// The FIB's 900 bytes are 32 for the base, 2 + 28 and 2 + 88 for the two value arrays, 2 + 93 * 8
// for the pairs and 2 at the end. They have to stay below text_start, where other content begins.
constexpr std::size_t fib_size = 900, text_start = 1024, page = 512;

// These grow the string, unlike put_u16 and put_u32, which write over bytes already there.
void append_u16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void append_u32(std::string& s, std::uint32_t v) {
    append_u16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    append_u16(s, static_cast<std::uint16_t>(v >> 16));
}

// Byte offsets in the WordDocument stream, with the end exclusive. Empty props mark a range
// without properties of its own.
struct fc_range {
    std::uint32_t start, end;
    std::string props;  // what the page stores for it
};

// A range of characters as byte ranges of the stream, one per piece it touches.
std::vector<std::pair<std::uint32_t, std::uint32_t>> byte_ranges(const doc_contents& contents, const std::vector<std::uint32_t>& piece_fc,
                                                                 std::uint32_t cp_start, std::uint32_t cp_end) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    std::uint32_t cp = 0;
    for (std::size_t i = 0; i < contents.pieces.size(); ++i) {
        const std::uint32_t len = static_cast<std::uint32_t>(contents.pieces[i].text.size());
        // Clips the range to this piece. With 3 compressed characters at offset 1024 and a
        // two-byte piece at 1027, characters 2 to 4 become bytes 1026 to 1027 and 1027 to 1029.
        const std::uint32_t from = std::max(cp, cp_start), to = std::min(cp + len, cp_end);
        const std::uint32_t width = contents.pieces[i].compressed ? 1 : 2;
        if (from < to) out.emplace_back(piece_fc[i] + (from - cp) * width, piece_fc[i] + (to - cp) * width);
        cp += len;
    }
    return out;
}

// One formatted disk page holding `ranges` (sorted, not overlapping), gaps
// filled with ranges that have no properties.
std::string page_of(std::vector<fc_range> ranges, bool paragraphs) {
    std::sort(ranges.begin(), ranges.end(), [](const fc_range& a, const fc_range& b) { return a.start < b.start; });
    std::vector<fc_range> all;
    for (const fc_range& r : ranges) {
        // The page stores n + 1 boundaries for n ranges, so each range has to start where the last
        // one ended. Ranges 1024 to 1030 and 1040 to 1050 get a filler from 1030 to 1040, which
        // makes n 3.
        if (!all.empty() && all.back().end < r.start) all.push_back({all.back().end, r.start, {}});
        all.push_back(r);
    }
    std::string p(page, '\0');
    const std::size_t n = all.size();
    // A paragraph entry is an offset byte and 12 more bytes, left zero here; a character entry is
    // the offset byte alone.
    const std::size_t entry = paragraphs ? 13 : 1;
    // The last byte is kept for the count. Properties fill the page from the end downwards, while
    // boundaries and entries grow from the front.
    std::size_t free_end = page - 1;
    for (std::size_t k = 0; k < n; ++k) {
        put_u32(p, 4 * k, all[k].start);
        // Only the last end needs writing, since every other end is the next range's start.
        if (k + 1 == n) put_u32(p, 4 * (k + 1), all[k].end);
        // The entry's offset byte stays 0, which tells readers that the range has default
        // properties.
        if (all[k].props.empty()) continue;
        std::string stored;
        if (paragraphs) {
            // istd then the list, sized in words with the odd byte first.
            std::string body;
            // Reassembles the style number that add_page put in front of the list, so paragraph
            // props always have at least these two bytes.
            append_u16(body, static_cast<std::uint16_t>(static_cast<unsigned char>(all[k].props[0]) |
                                                        static_cast<unsigned char>(all[k].props[1]) << 8));
            body += all[k].props.substr(2);
            if (body.size() % 2) body += '\0';
            // A zero first byte says that the next byte holds the size in words. A style number
            // and a 3-byte property make 5 bytes, are padded to 6, and get the prefix 0, 3.
            stored = std::string(1, '\0') + static_cast<char>(body.size() / 2) + body;
        } else {
            stored = static_cast<char>(all[k].props.size()) + all[k].props;
        }
        // Rounded down to an even offset because the entry stores it halved, so that it fits one
        // byte. From a free end of 511, 8 bytes go to 502 and the entry holds 251.
        std::size_t at = (free_end - stored.size()) & ~std::size_t{1};
        // Everything before this limit belongs to the boundaries and the entries, which the
        // properties must not overwrite.
        if (at < 4 * (n + 1) + entry * n) throw std::length_error("the test's properties don't fit one page");
        p.replace(at, stored.size(), stored);
        free_end = at;
        p[4 * (n + 1) + entry * k] = static_cast<char>(at / 2);
    }
    p[page - 1] = static_cast<char>(n);
    return p;
}

std::string style_sheet(const std::vector<doc_style>& styles) {
    std::string s;
    std::string header;
    append_u16(header, static_cast<std::uint16_t>(styles.size()));
    append_u16(header, 10);  // style headers of the Word 97 size
    header.append(14, '\0');
    append_u16(s, static_cast<std::uint16_t>(header.size()));
    s += header;
    for (const doc_style& st : styles) {
        std::string d;
        append_u16(d, st.builtin);
        // The kind takes the low four bits and the base style the twelve above: kind 1 on base 2
        // gives 0x21.
        append_u16(d, static_cast<std::uint16_t>(st.kind | st.base << 4));
        // The number of property blocks that follow. It has to match the upx calls below:
        // paragraph and character blocks for kind 1, the character block alone otherwise.
        append_u16(d, static_cast<std::uint16_t>(st.kind == 1 ? 2 : 1));
        append_u16(d, 0);
        append_u16(d, 0);
        append_u16(d, static_cast<std::uint16_t>(st.name.size()));
        for (char c : st.name) append_u16(d, static_cast<unsigned char>(c));
        // The terminating zero is not part of the length written before the name.
        append_u16(d, 0);
        // Blocks start at even offsets within the style, and the padding byte is not counted in
        // the block's size.
        auto upx = [&d](const std::string& bytes) {
            if (d.size() % 2) d += '\0';
            append_u16(d, static_cast<std::uint16_t>(bytes.size()));
            d += bytes;
        };
        if (st.kind == 1) {
            std::string istd_and_props;
            append_u16(istd_and_props, 0);
            upx(istd_and_props + st.para_grpprl);
        }
        upx(st.char_grpprl);
        // The size is taken after padding, so a reader that skips by it lands on the next style.
        if (d.size() % 2) d += '\0';
        append_u16(s, static_cast<std::uint16_t>(d.size()));
        s += d;
    }
    return s;
}

// The list definitions with their one level each, and an override per
// list that changes nothing.
std::pair<std::string, std::string> list_tables(const std::vector<doc_list>& lists) {
    std::string lst, lfo;
    append_u16(lst, static_cast<std::uint16_t>(lists.size()));
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // The list's id. The override table below repeats the same 100 + i, which is how an
        // override finds its list.
        append_u32(lst, static_cast<std::uint32_t>(100 + i));
        append_u32(lst, 0);
        // One slot for each of the nine possible levels; 0x0FFF means that no style is linked.
        for (int k = 0; k < 9; ++k) append_u16(lst, 0x0FFF);
        lst += '\x01';  // one level
        lst += '\0';
    }
    // The levels follow all the definitions, in the same order, so a reader pairs them up by
    // counting.
    for (const doc_list& l : lists) {
        append_u32(lst, static_cast<std::uint32_t>(l.start));
        lst += static_cast<char>(l.format);
        lst += '\0';
        std::string places(9, '\0');
        // A zero character in the text marks where the number goes, and its position is stored
        // counting from 1: in "(", zero, ")" it is 2. A 0 in places means no placeholder.
        const std::size_t at = l.text.find(u'\0');
        if (at != std::u16string::npos) places[0] = static_cast<char>(at + 1);
        lst += places;
        lst.append(13, '\0');  // follow, saved indent, unused, the two list sizes, restart, grfhic
        append_u16(lst, static_cast<std::uint16_t>(l.text.size()));
        for (char16_t c : l.text) append_u16(lst, static_cast<std::uint16_t>(c));
    }
    append_u32(lfo, static_cast<std::uint32_t>(lists.size()));
    for (std::size_t i = 0; i < lists.size(); ++i) {
        append_u32(lfo, static_cast<std::uint32_t>(100 + i));
        lfo.append(12, '\0');
    }
    for (std::size_t i = 0; i < lists.size(); ++i) append_u32(lfo, 0xFFFFFFFFu);
    return {lst, lfo};
}

}  // namespace

// Takes the operand ready-made, for operands of variable length that sprm can't size from the
// code.
std::string sprm_bytes(std::uint16_t code, const std::string& operand) {
    std::string s;
    append_u16(s, code);
    return s + operand;
}

// n cells need n + 1 edges, so edges must not be empty. Cells or sides missing from `sides` are
// written as 0.
std::string sprm_table_definition(const std::vector<std::int16_t>& edges,
                                  const std::vector<std::vector<std::uint32_t>>& sides) {
    // Cell count, the edges, then a 20-byte description a cell: flags,
    // width, then the four sides.
    std::string op(1, static_cast<char>(edges.size() - 1));
    for (std::int16_t e : edges) append_u16(op, static_cast<std::uint16_t>(e));
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        op.append(4, '\0');
        for (std::size_t k = 0; k < 4; ++k) append_u32(op, i < sides.size() && k < sides[i].size() ? sides[i][k] : 0);
    }
    std::string size;
    // This property's size field is by definition one more than the bytes that follow it. Three
    // edges make two cells and 1 + 6 + 40 = 47 bytes, so it holds 48.
    append_u16(size, static_cast<std::uint16_t>(op.size() + 1));
    return sprm_bytes(0xD608, size + op);
}

// The top three bits of the code select the operand's size: 0x4A43 >> 13 is 2, so two bytes are
// written, low byte first. Bits of the operand beyond that size are dropped.
std::string sprm(std::uint16_t code, std::uint32_t operand) {
    static const int sizes[8] = {1, 1, 2, 4, 2, 2, 1, 3};
    std::string op;
    for (int i = 0; i < sizes[code >> 13]; ++i) op += static_cast<char>(operand >> (8 * i) & 0xFF);
    return sprm_bytes(code, op);
}

doc_streams doc_stream_bytes(const doc_contents& contents) {
    doc_streams out;
    std::string& wd = out.word_document;
    // Space for the FIB, filled in at the end. The delayed bytes always start at offset 1024, so a
    // caller can work out positions in them beforehand.
    wd.assign(text_start, '\0');
    wd += contents.delayed;
    std::vector<std::uint32_t> piece_fc;
    std::uint32_t cp_total = 0;
    std::vector<doc_piece> all_pieces = contents.pieces;
    // Comment text and then box text continue the character numbering after the main text, the
    // order in which the format expects them.
    if (!contents.comment_text.empty()) all_pieces.push_back({contents.comment_text, false});
    if (!contents.box_text.empty()) all_pieces.push_back({contents.box_text, false});
    for (const doc_piece& p : all_pieces) {
        // Taken before the text is appended; the piece table and byte_ranges both rely on these
        // offsets.
        piece_fc.push_back(static_cast<std::uint32_t>(wd.size()));
        for (char16_t c : p.text) {
            if (p.compressed) wd += static_cast<char>(c & 0xFF);
            else append_u16(wd, static_cast<std::uint16_t>(c));
        }
        cp_total += static_cast<std::uint32_t>(p.text.size());
    }
    // The formatted pages, each on a page boundary.
    auto add_page = [&](const std::vector<doc_range>& ranges, bool paragraphs, std::string& bin) {
        // Puts all ranges of one kind on a single page and records it in `bin` as two boundaries
        // and a page number.
        std::vector<fc_range> fcs;
        for (const doc_range& r : ranges)
            for (auto [a, b] : byte_ranges(contents, piece_fc, r.cp_start, r.cp_end)) {
                std::string props;
                if (paragraphs) append_u16(props, r.style);
                fcs.push_back({a, b, props + r.grpprl});
            }
        // With nothing to store, bin stays empty and the table is not placed later.
        if (fcs.empty()) return;
        // Pages are addressed by number, so they must start at multiples of 512: a stream of 1100
        // bytes grows to 1536 and the page gets number 3.
        wd.resize((wd.size() + page - 1) / page * page, '\0');
        const std::uint32_t pn = static_cast<std::uint32_t>(wd.size() / page);
        std::string pg = page_of(fcs, paragraphs);
        wd += pg;
        std::uint32_t lo = fcs.front().start, hi = fcs.front().end;
        // page_of sorted its own copy, so fcs may still be out of order and the limits have to be
        // searched for.
        for (const fc_range& r : fcs) lo = std::min(lo, r.start), hi = std::max(hi, r.end);
        append_u32(bin, lo);
        append_u32(bin, hi);
        append_u32(bin, pn);
    };
    // Each section's properties, sized, in the WordDocument stream.
    std::vector<std::uint32_t> sepx_at;
    for (const auto& [end, grpprl] : contents.sections) {
        // Kept for the section table, which points at these offsets from the other stream.
        sepx_at.push_back(static_cast<std::uint32_t>(wd.size()));
        append_u16(wd, static_cast<std::uint16_t>(grpprl.size()));
        wd += grpprl;
    }
    std::string chpx_bin, papx_bin;
    add_page(contents.chars, false, chpx_bin);
    add_page(contents.paragraphs, true, papx_bin);

    std::string& t = out.table;
    // The piece table, with no property lists before it.
    std::string plc;
    std::uint32_t cp = 0;
    for (const doc_piece& p : all_pieces) {
        append_u32(plc, cp);
        cp += static_cast<std::uint32_t>(p.text.size());
    }
    append_u32(plc, cp);
    for (std::size_t i = 0; i < all_pieces.size(); ++i) {
        append_u16(plc, 0);
        // Compressed pieces store twice their offset with bit 30 set: 1024 becomes 0x40000800.
        // Others store the offset itself.
        append_u32(plc, all_pieces[i].compressed ? (piece_fc[i] * 2) | 0x40000000u : piece_fc[i]);
        append_u16(plc, 0);
    }
    const std::uint32_t main_cps =
        cp_total - static_cast<std::uint32_t>(contents.box_text.size() + contents.comment_text.size());
    // Offset and length of each table, indexed by its slot in the FIB. A slot never placed stays
    // 0, 0, meaning the table is absent.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(93, {0, 0});
    // The index alone says what a table is; the order of the calls only decides where it lies in
    // the table stream.
    auto place = [&](int index, const std::string& bytes) {
        pairs[index] = {static_cast<std::uint32_t>(t.size()), static_cast<std::uint32_t>(bytes.size())};
        t += bytes;
    };
    std::string clx(1, '\x02');
    append_u32(clx, static_cast<std::uint32_t>(plc.size()));
    place(33, clx + plc);
    if (!chpx_bin.empty()) place(12, chpx_bin);
    if (!papx_bin.empty()) place(13, papx_bin);
    if (!contents.styles.empty()) place(1, style_sheet(contents.styles));
    if (!contents.bookmarks.empty()) {
        // Names (a string table), starts (positions and an entry each), ends.
        std::string names, starts, ends;
        // Announces a string table with two-byte characters; the count and the number of extra
        // bytes per string follow.
        append_u16(names, 0xFFFF);
        append_u16(names, static_cast<std::uint16_t>(contents.bookmarks.size()));
        append_u16(names, 0);
        for (const auto& [name, cp] : contents.bookmarks) {
            append_u16(names, static_cast<std::uint16_t>(name.size()));
            for (char c : name) append_u16(names, static_cast<unsigned char>(c));
            append_u32(starts, cp);
            // Each bookmark covers exactly one character, from cp to cp + 1.
            append_u32(ends, cp + 1);
        }
        append_u32(starts, cp_total);
        append_u32(ends, cp_total);
        // Each start names the index of its end. Both lists are in the same order, so start i
        // belongs to end i.
        for (std::size_t i = 0; i < contents.bookmarks.size(); ++i) append_u32(starts, static_cast<std::uint32_t>(i));
        place(21, names);
        place(22, starts);
        place(23, ends);
    }
    if (!contents.field_types.empty()) {
        std::string plc;
        // All positions come first, then the closing one, then two bytes each: the field-begin
        // character 0x13 and the type.
        for (const auto& [cp, type] : contents.field_types) append_u32(plc, cp);
        append_u32(plc, cp_total);
        for (const auto& [cp, type] : contents.field_types) {
            plc += '\x13';
            plc += static_cast<char>(type);
        }
        place(16, plc);
    }
    if (!contents.boxes.empty() || !contents.shapes.empty()) {
        // Anchored shapes (position, then 26 bytes each: the id, the
        // rectangle) and the boxes' texts (positions, then 22 bytes each,
        // the id at 14).
        std::vector<std::pair<std::uint32_t, std::string>> anchored;
        for (std::size_t i = 0; i < contents.boxes.size(); ++i) {
            // A box without an anchor is skipped here but still gets its text below. Ids come from
            // i, not from a running count, so the two tables keep agreeing.
            if (contents.boxes[i].anchor == doc_contents::no_anchor) continue;
            std::string fspa(26, '\0');
            put_u32(fspa, 0, static_cast<std::uint32_t>(1025 + i));
            anchored.emplace_back(contents.boxes[i].anchor, fspa);
        }
        for (const doc_contents::shape& sh : contents.shapes) {
            std::string fspa(26, '\0');
            put_u32(fspa, 0, sh.id);
            put_u32(fspa, 4, static_cast<std::uint32_t>(sh.left_twips));
            // The rectangle stores edges rather than a size: left 100 and width 200 give a right
            // edge of 300. The top at offset 8 stays 0, so the height is also the bottom.
            put_u32(fspa, 12, static_cast<std::uint32_t>(sh.left_twips + sh.width_twips));
            put_u32(fspa, 16, static_cast<std::uint32_t>(sh.height_twips));
            put_u16(fspa, 20, sh.flags);
            anchored.emplace_back(sh.anchor, fspa);
        }
        // Positions in the table have to ascend. Being stable, the sort leaves boxes before shapes
        // where anchors are equal.
        std::stable_sort(anchored.begin(), anchored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string shapes, fspas;
        for (const auto& [anchor, fspa] : anchored) {
            append_u32(shapes, anchor);
            fspas += fspa;
        }
        append_u32(shapes, main_cps);
        shapes += fspas;
        place(40, shapes);
    }
    if (!contents.boxes.empty()) {
        std::string texts;
        for (const doc_contents::box& b : contents.boxes) append_u32(texts, b.start);
        // One box's end is the next one's start, so only the last end is written; the boxes must
        // be in order and without gaps.
        append_u32(texts, contents.boxes.back().end);
        for (std::size_t i = 0; i < contents.boxes.size(); ++i) {
            std::string ftxbxs(22, '\0');
            // The same 1025 + i as in the anchors, which ties this text to its shape.
            put_u32(ftxbxs, 14, static_cast<std::uint32_t>(1025 + i));
            texts += ftxbxs;
        }
        place(56, texts);
    }
    if (!contents.drawings.empty()) place(50, contents.drawings);
    if (!contents.sections.empty()) {
        // Where each starts and the text's end, then 12 bytes each with
        // where its properties lie at 2.
        std::string plc;
        append_u32(plc, 0);
        // The first section starts at 0 and each end is the next start, so n sections give n + 1
        // positions.
        for (const auto& [end, grpprl] : contents.sections) append_u32(plc, end);
        for (std::uint32_t at : sepx_at) {
            std::string sed(12, '\0');
            put_u32(sed, 2, at);
            plc += sed;
        }
        place(6, plc);
    }
    if (!contents.comments.empty()) {
        // References (positions, then 30 bytes each: initials, author,
        // bookmark) and the texts' boundaries, with one more at the end.
        std::string refs, texts;
        for (const doc_contents::comment& c : contents.comments) append_u32(refs, c.reference);
        append_u32(refs, main_cps);
        refs.append(30 * contents.comments.size(), '\0');
        for (const doc_contents::comment& c : contents.comments) append_u32(texts, c.start);
        append_u32(texts, contents.comments.back().end);
        append_u32(texts, contents.comments.back().end + 1);
        place(4, refs);
        place(5, texts);
    }
    if (!contents.lists.empty()) {
        auto [lst, lfo] = list_tables(contents.lists);
        place(73, lst);
        place(74, lfo);
    }

    // The FIB: base, 14 16-bit values, 22 32-bit values, 93 pairs.
    std::string fib;
    append_u16(fib, 0xA5EC);
    append_u16(fib, contents.nfib);
    fib.append(6, '\0');
    // Bit 0x0200 selects the stream named 1Table, the name doc_file gives the table.
    append_u16(fib, static_cast<std::uint16_t>(contents.flags | 0x0200));
    fib.append(20, '\0');
    append_u16(fib, 14);
    fib.append(28, '\0');
    append_u16(fib, 22);
    std::string lw(88, '\0');
    // Read once everything has been appended, so this is the final size of the stream.
    put_u32(lw, 0, static_cast<std::uint32_t>(wd.size()));
    put_u32(lw, 12, main_cps);
    put_u32(lw, 28, static_cast<std::uint32_t>(contents.comment_text.size()));
    put_u32(lw, 36, static_cast<std::uint32_t>(contents.box_text.size()));
    fib += lw;
    append_u16(fib, 93);
    for (auto [fc, lcb] : pairs) {
        append_u32(fib, fc);
        append_u32(fib, lcb);
    }
    append_u16(fib, 0);
    // Catches a change to one of the blocks above that would shift the fields after it.
    if (fib.size() != fib_size) throw std::logic_error("test FIB of the wrong size");
    // Replaces as many bytes as it writes, so the offsets recorded earlier stay valid.
    wd.replace(0, fib.size(), fib);
    return out;
}

std::string doc_file(const doc_contents& contents) {
    doc_streams s = doc_stream_bytes(contents);
    std::vector<std::pair<std::string, std::string>> streams = {{"WordDocument", s.word_document}, {"1Table", s.table}};
    if (!contents.data.empty()) streams.emplace_back("Data", contents.data);
    if (!contents.summary.empty()) streams.emplace_back("\005SummaryInformation", contents.summary);
    return compound_file_bytes(streams);
}

// Every record has an 8-byte header: the version in the low four bits and the instance above it,
// the type, and the body's size without the header. Instance 2 and version 3 give 0x0023. Version
// 0xF marks a container of other records.
std::string art(std::uint16_t type, std::uint16_t instance, std::uint8_t version, const std::string& body) {
    std::string r;
    append_u16(r, static_cast<std::uint16_t>(instance << 4 | version));
    append_u16(r, type);
    append_u32(r, static_cast<std::uint32_t>(body.size()));
    return r + body;
}

std::string art_png_blip(const std::string& png) {
    // Instance 0x6E0: one 16-byte id, then a tag byte.
    return art(0xF01E, 0x6E0, 0, std::string(17, '\0') + png);
}

std::string art_store_entry(const std::string& blip, std::uint32_t delay_offset) {
    std::string entry(36, '\0');
    entry[0] = entry[1] = 6;  // PNG
    put_u32(entry, 20, static_cast<std::uint32_t>(blip.size()));
    put_u32(entry, 28, delay_offset);
    // The instance repeats the type 6 from the entry's first two bytes. The picture, when given,
    // follows the 36 fixed bytes inside the same record.
    return art(0xF007, 6, 2, entry + blip);
}

std::string art_rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    std::string r;
    for (std::int32_t v : {left, top, right, bottom}) append_u32(r, static_cast<std::uint32_t>(v));
    return r;
}

std::string art_picture_shape(std::uint32_t id, std::uint32_t blip_number, const std::string& records) {
    std::string header;
    append_u32(header, id);
    append_u32(header, 0x0A00);
    // The instance of the 0xF00A record is the shape type, and 75 is a picture frame.
    return art(0xF004, 0, 0xF, art(0xF00A, 75, 2, header) + art_properties_record(blip_number, u"") + records);
}

std::string art_properties_record(std::uint32_t blip_number, const std::u16string& description,
                                  const std::u16string& name) {
    std::string table, extra;
    std::uint16_t count = 0;
    // Blip numbers count from 1, so 0 leaves the picture property out.
    if (blip_number) {
        append_u16(table, 0x4104);
        append_u32(table, blip_number);
        ++count;
    }
    // Long values: an entry with the size, the text after the table in the entries' order.
    for (auto [id, text] : {std::make_pair(0x8380, name), std::make_pair(0x8381, description)}) {
        if (text.empty()) continue;
        const std::size_t before = extra.size();
        for (char16_t c : text + u'\0') append_u16(extra, static_cast<std::uint16_t>(c));
        append_u16(table, static_cast<std::uint16_t>(id));
        // The size is in bytes and includes the terminating zero: "ab" takes 6.
        append_u32(table, static_cast<std::uint32_t>(extra.size() - before));
        ++count;
    }
    // The instance carries the number of properties, which tells a reader where the table ends and
    // the long values begin.
    return art(0xF00B, count, 3, table + extra);
}

std::string art_group(std::uint32_t id, const std::vector<std::int32_t>& frame, const std::string& records,
                      const std::string& shapes) {
    std::string header;
    append_u32(header, id);
    append_u32(header, 0x0201);
    // The group's own shape has to come first in the container, ahead of its members. frame must
    // hold at least four values: left, top, right and bottom.
    const std::string own = art(0xF004, 0, 0xF, art(0xF009, 0, 1, art_rect(frame[0], frame[1], frame[2], frame[3])) +
                                                    art(0xF00A, 0, 2, header) + records);
    return art(0xF003, 0, 0xF, own + shapes);
}

std::string art_drawings(const std::string& store_entries, const std::string& shapes) {
    const std::string group = art(0xF000, 0, 0xF, art(0xF006, 0, 0, std::string(16, '\0')) + art(0xF001, 1, 0xF, store_entries));
    std::string patriarch;
    append_u32(patriarch, 1024);
    append_u32(patriarch, 0x0005);
    const std::string top = art(0xF004, 0, 0xF, art(0xF009, 0, 1, art_rect(0, 0, 0, 0)) + art(0xF00A, 0, 2, patriarch));
    const std::string drawing = art(0xF002, 0, 0xF, art(0xF008, 1, 0, std::string(8, '\0')) + art(0xF003, 0, 0xF, top + shapes));
    // The single zero byte between the two containers says that the drawing belongs to the main
    // document.
    return group + std::string(1, '\0') + drawing;
}

std::string png_picture_record(const std::string& png, std::uint16_t width_twips, std::uint16_t height_twips,
                               const std::string& shape_records) {
    const std::string entry = art_store_entry(art_png_blip(png));
    const std::string shape = art(0xF004, 0, 0xF, shape_records);
    std::string header(0x44, '\0');
    // The total covers the header as well, so a reader can step from one record to the next.
    put_u32(header, 0, static_cast<std::uint32_t>(0x44 + shape.size() + entry.size()));
    put_u16(header, 4, 0x44);
    put_u16(header, 6, 0x0064);
    put_u16(header, 28, width_twips);
    put_u16(header, 30, height_twips);
    // Scales are in tenths of a percent, so 1000 shows the picture at the width and height given.
    put_u16(header, 32, 1000);
    put_u16(header, 34, 1000);
    return header + shape + entry;
}

}  // namespace docx_test
