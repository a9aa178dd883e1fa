/*
 * Writes starting inputs for the .doc fuzz targets. One function builds small documents in memory,
 * a feature or two in each, and stores every one twice: as a whole compound file and as its two
 * streams joined by the separator. The other takes existing .doc files apart into the same joined
 * form, which fuzz_doc cuts again at the first separator.
 */
#include "doc_seeds.h"

#include "cfb_writer.h"
#include "doc_builder.h"
#include "fuzz_support.h"
#include "package/compound_file.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz {

namespace fs = std::filesystem;
using namespace docx_test;

namespace {

void write(const fs::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are on their way to
    // disk before the caller goes on; a failed write is not reported.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string joined(const doc_streams& s) { return s.word_document + std::string(doc_stream_separator) + s.table; }

}  // namespace

void write_doc_seeds(const fs::path& compound_dir, const fs::path& doc_dir) {
    struct seed {
        const char* name;
        doc_contents contents;
    };
    std::vector<seed> seeds;
    seeds.push_back({"text", {}});
    seeds.back().contents.pieces = {{u"Hello \x93world\x94\rSecond\r"}, {u"\u4E2D\u6587\r", false}};
    seeds.push_back({"table", {}});
    // The literals are split because a hex escape takes every hex digit that follows: \x07
    // directly before b or a would read on into the text.
    seeds.back().contents.pieces = {{u"a\x07" u"b\x07\x07" u"after\r"}};
    seeds.back().contents.paragraphs = {{0, 2, sprm(0x2416, 1)}, {2, 4, sprm(0x2416, 1)}, {4, 5, sprm(0x2416, 1) + sprm(0x2417, 1)}};
    seeds.push_back({"field", {}});
    seeds.back().contents.pieces = {{u"\x13 HYPERLINK \"http://example.com/\" \x14site\x15 \x13PAGE\x14" u"1\x15\r"}};
    seeds.push_back({"styles", {}});
    seeds.back().contents.pieces = {{u"Title\rBody bold\r"}};
    seeds.back().contents.styles = {{"Normal", 0x0FFF, 1, 0, "", sprm(0x4A43, 24)}, {"heading 1", 0, 1, 1, sprm(0x2403, 1), sprm(0x0835, 1)}};
    // Ranges are character positions with the end left out: Title and its \r fill 0 to 6, the
    // second paragraph 6 to 16, and the word bold 11 to 15.
    seeds.back().contents.paragraphs = {{0, 6, "", 1}, {6, 16, "", 0}};
    seeds.back().contents.chars = {{11, 15, sprm(0x0835, 1) + sprm(0x2A42, 6)}};
    // A floating picture, its file further on in the WordDocument stream, and a group holding another.
    seeds.push_back({"drawings", {}});
    // This reference holds only until the next push_back, which may move the seeds, so the whole
    // seed is filled in before that.
    doc_contents& d = seeds.back().contents;
    d.pieces = {{u"a \x08 b \x08\r"}};
    d.chars = {{2, 3, sprm(0x0855, 1)}, {6, 7, sprm(0x0855, 1)}};
    d.delayed = art_png_blip(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, 'x'));
    const std::string in_group = art_picture_shape(1028, 1, art(0xF00F, 0, 0, art_rect(0, 0, 50, 50)));
    d.drawings = art_drawings(art_store_entry("", doc_contents::delayed_at),
                              art_picture_shape(1026, 1) + art_group(1027, {0, 0, 100, 100}, "", in_group));
    // Positions 2 and 6 are the two \x08 characters of the text, and 1026 and 1027 repeat the ids
    // given to the shape and the group above.
    d.shapes = {{2, 1026, 1500, 750}, {6, 1027, 3000, 3000}};
    seeds.push_back({"comments", {}});
    seeds.back().contents.pieces = {{u"noted\x05\r"}};
    seeds.back().contents.chars = {{5, 6, sprm(0x0855, 1)}};
    seeds.back().contents.comment_text = u"\x05says\r";
    seeds.back().contents.comments = {{5, 0, 6}};
    for (const seed& s : seeds) {
        write(compound_dir / (std::string(s.name) + ".doc"), doc_file(s.contents));
        write(doc_dir / (std::string(s.name) + ".bin"), joined(doc_stream_bytes(s.contents)));
    }
}

int split_doc_files(const fs::path& in, const fs::path& out) {
    fs::create_directories(out);
    int n = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(in)) {
        if (!e.is_regular_file() || e.path().extension() != ".doc") continue;
        std::ifstream f(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The try sits inside the loop, so a file that can't be read is skipped and not counted,
        // and the rest still get split.
        try {
            docx::compound_file file(bytes);
            doc_streams s;
            s.word_document = file.read_stream("WordDocument");
            s.table = file.has_stream("1Table") ? file.read_stream("1Table") : file.read_stream("0Table");
            write(out / (e.path().stem().string() + ".bin"), joined(s));
            ++n;
        } catch (const std::exception&) {
            // Damaged ones are fuzz_compound's seeds as they are.
        }
    }
    return n;
}

}  // namespace fuzz
