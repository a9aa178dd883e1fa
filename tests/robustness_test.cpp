// Hostile and broken inputs: each ends in its typed error or in a
// conversion with a message, never in a crash, a hang, runaway memory or
// unsafe HTML. Packages are built in memory; the corpus test at the end
// reads the real documents of WORD2HTML_CORPUS_DIR.
#include "corpus.h"
#include "docx/convert.h"
#include "docx_builder.h"
#include "input_limits.h"
#include "xml/xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using docx::error_kind;
using docx_test::docx_builder;

// Tests compare kinds through these names, so a failure prints a word such as "damaged" rather
// than a number. Callers wrap one side in std::string, because comparing two const char* values
// would compare addresses. The switch has no default; a value outside the listed enumerators falls
// through to "?".
const char* kind_name(error_kind k) {
    switch (k) {
        case error_kind::none: return "none";
        case error_kind::not_a_zip: return "not_a_zip";
        case error_kind::legacy_doc: return "legacy_doc";
        case error_kind::encrypted: return "encrypted";
        case error_kind::no_main_document: return "no_main_document";
        case error_kind::damaged: return "damaged";
        case error_kind::too_large: return "too_large";
    }
    return "?";
}

using docx_test::document_xml;
using docx_test::zip_entry;

// Stored entries allow byte surgery. Level 1 is quick on zeros and still
// near deflate's best ratio.
std::string zip_of(const std::vector<zip_entry>& entries, bool deflate = true) {
    // Stored entries keep their XML readable inside the archive, which is what lets a test find a
    // piece of text in the zip and change it.
    docx_test::zip_options opts;
    opts.deflate = deflate;
    opts.level = 1;
    return docx_test::make_zip(entries, opts);
}

const std::string content_types = docx_test::content_types_xml();
const std::string root_rels = docx_test::root_relationships_xml();

// The smallest package the reader accepts, built with zip_of so entries
// can be stored (for byte surgery) or replaced.
std::vector<zip_entry> minimal_entries(const std::string& body) {
    // The order matters: tests replace the main document through index 2, so a new entry has to go
    // after these three.
    return {{"[Content_Types].xml", content_types}, {"_rels/.rels", root_rels}, {"word/document.xml", document_xml(body)}};
}

// 8 signature bytes and 504 zeros make 512, the size of a compound file's header, so the tail
// begins at offset 512. The header fields are left zero, so what follows is just a run of bytes
// and not a real directory.
std::string ole2(const std::string& tail) {
    return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') + tail;
}

// Puts a zero high byte after each character, which is right for ASCII input alone.
// "EncryptedPackage" goes from 16 to 32 bytes, the form in which a compound file stores its names.
std::string utf16le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string valid_package() { return docx_builder().body("<w:p><w:r><w:t>Hello, world</w:t></w:r></w:p>").build(); }

// Takes the zip by value, so the caller's copy stays intact. For "checksum me please" the middle
// is 18 / 2 = 9, the m of "me", and flipping 0x20 makes it M. The XML stays well-formed, so the
// checksum is what gives the change away. The zip has to be stored, since a needle that isn't
// found leaves the bytes unchanged.
std::string with_flipped_byte_in(std::string zip, const std::string& needle) {
    std::size_t at = zip.find(needle);
    if (at != std::string::npos) zip[at + needle.size() / 2] ^= 0x20;
    return zip;
}

// One string lets a test search every message with a single find, and the same text serves as
// failure output. The newline after each line keeps a search word from matching across two
// messages.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// Every value of `attr="..."` in the HTML.
std::vector<std::string> attribute_values(const std::string& html, const std::string& attr) {
    // A plain text scan, not an HTML parse: it sees double-quoted values and returns them
    // undecoded. The space in front of the name keeps "href" from matching the end of a longer
    // name such as "data-href". If the closing quote is missing, the value runs to the end of the
    // HTML.
    std::vector<std::string> out;
    std::string key = " " + attr + "=\"";
    for (std::size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
        std::size_t start = at + key.size();
        out.push_back(html.substr(start, html.find('"', start) - start));
    }
    return out;
}

// With a start position of 0, rfind can match at index 0 alone, so a long string such as an
// inlined picture isn't scanned.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// ------------------------------------------------------------ typed errors

struct hostile_case {
    // The bytes are a std::string with its own length, so zeros within the input are kept.
    const char* name;
    std::string bytes;
    error_kind expected;
};

// The two base packages are converted first, so that a later failure comes from the damage and not
// from the way the package was built. After that each case must give three things together: its
// error kind, empty HTML and a message.
TEST(Robustness, HostileInputsGiveTheirTypedError) {
    std::string good = valid_package();
    ASSERT_TRUE(docx::convert(good).ok()) << "the base package must convert";

    std::vector<zip_entry> stored = minimal_entries("<w:p><w:r><w:t>checksum me please</w:t></w:r></w:p>");
    // Stored, so that with_flipped_byte_in can find the sentence in the archive.
    std::string stored_zip = zip_of(stored, false);
    ASSERT_TRUE(docx::convert(stored_zip).ok());

    // The archive itself is intact and has the usual relationships, but there is no
    // word/document.xml entry.
    std::vector<zip_entry> no_main = {{"[Content_Types].xml", content_types}, {"_rels/.rels", root_rels},
                                      {"word/styles.xml", "<w:styles/>"}};
    std::vector<zip_entry> only_junk = {{"readme.txt", "not a document"}};
    std::vector<zip_entry> bad_xml = minimal_entries("");
    // The body ends while the paragraph is still open, and the document element has no end tag.
    bad_xml[2].bytes = "<?xml version=\"1.0\"?><w:document><w:body><w:p></w:body>";
    std::vector<zip_entry> no_body = minimal_entries("");
    // 17 is 8 + 9, the lengths of <w:body> and </w:body>, so both tags go at once. The count
    // relies on document_xml putting nothing between them for an empty body.
    no_body[2].bytes = document_xml("").replace(document_xml("").find("<w:body>"), 17, "");
    std::vector<zip_entry> binary_main = minimal_entries("");
    // The length is given because the first byte is zero; without it the string would be empty.
    // There are 13 characters in the literal, and the 14th byte is its terminating zero.
    binary_main[2].bytes = std::string("\x00\x01\x02\xff\xfe garbage", 14);

    // The table draws the line between two kinds: input without a zip or OLE2 signature is
    // not_a_zip, while input that starts with a signature but doesn't hold together is damaged.
    // The encrypted answer needs the UTF-16 name; the same word in ASCII isn't enough.
    std::vector<hostile_case> cases = {
        {"empty bytes", "", error_kind::not_a_zip},
        {"plain text", "Just some text, as a .docx would never be.\n", error_kind::not_a_zip},
        {"one byte", "P", error_kind::not_a_zip},
        {"HTML saved as .docx", "<html><body><p>hi</p></body></html>", error_kind::not_a_zip},
        {"OLE2 with EncryptedPackage", ole2(utf16le("EncryptedInfo") + utf16le("EncryptedPackage")), error_kind::encrypted},
        // A signature without the compound file's structures is damaged,
        // whatever names follow it.
        {"OLE2 without EncryptedPackage", ole2(utf16le("WordDocument")), error_kind::damaged},
        {"OLE2 naming EncryptedPackage in ASCII only", ole2("EncryptedPackage"), error_kind::damaged},
        {"OLE2 magic alone", ole2(""), error_kind::damaged},
        {"zip cut in half", good.substr(0, good.size() / 2), error_kind::damaged},
        {"zip without its last bytes", good.substr(0, good.size() - 5), error_kind::damaged},
        {"zip signature and junk", "PK\x03\x04" + std::string(200, 'x'), error_kind::damaged},
        {"bad CRC in the main document", with_flipped_byte_in(stored_zip, "checksum me please"), error_kind::damaged},
        {"zip without a main document", zip_of(no_main), error_kind::no_main_document},
        {"zip of unrelated files", zip_of(only_junk), error_kind::no_main_document},
        {"main document not well-formed", zip_of(bad_xml), error_kind::damaged},
        {"main document without a body", zip_of(no_body), error_kind::damaged},
        {"main document of binary junk", zip_of(binary_main), error_kind::damaged},
    };
    for (const hostile_case& c : cases) {
        docx::result r = docx::convert(c.bytes);
        EXPECT_EQ(kind_name(r.error), std::string(kind_name(c.expected))) << c.name << ": " << r.error_message;
        EXPECT_TRUE(r.html.empty()) << c.name;
        EXPECT_FALSE(r.error_message.empty()) << c.name;
    }
}

// Each side part is XML whose elements are left open. The document must still convert, keep its
// body text and name the part in a message, so the loss isn't silent.
TEST(Robustness, BrokenSidePartsStillConvertWithAMessage) {
    struct side_case {
        const char* name;
        const char* part;
        const char* type;
        // A word looked for anywhere in the messages; the exact wording is left free.
        const char* message_word;
    };
    const side_case cases[] = {
        {"styles", "word/styles.xml", "styles", "styles"},
        {"numbering", "word/numbering.xml", "numbering", "numbering"},
        {"footnotes", "word/footnotes.xml", "footnotes", "footnotes"},
    };
    for (const side_case& c : cases) {
        // substr(5) drops "word/", so word/styles.xml is registered as styles.xml, a target
        // relative to the main document's folder.
        std::string zip = docx_builder()
                              .body("<w:p><w:r><w:t>Body text survives</w:t></w:r></w:p>")
                              .part(c.part, "<?xml version=\"1.0\"?><w:root><unclosed>")
                              .relationship("rIdX", c.type, std::string(c.part).substr(5))
                              .build();
        docx::result r = docx::convert(zip);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error_message;
        EXPECT_NE(r.html.find("Body text survives"), std::string::npos) << c.name;
        EXPECT_NE(joined(r.messages).find(c.message_word), std::string::npos)
            << c.name << " messages:\n" << joined(r.messages);
    }
}

// A part parsed whole costs its tree, 60 bytes and more an element: past
// the limit it is left out before the tree is built, and the document
// goes on without it.
TEST(Robustness, PartsOfTooManyElementsAreLeftOutUnparsed) {
    struct count_case {
        const char* xml;
        bool parsed;  // with a limit of three elements
    };
    // With a limit of three, the first case has a, b and c and just fits, while d makes four. In
    // the fourth case the declaration is the extra one. The last has two elements, and its &lt;
    // must not be taken for a tag.
    const count_case counted[] = {
        {"<a><b/><c/></a>", true},
        {"<a><b/><c/><d/></a>", false},
        {"<a><!--x--><b/></a>", true},                     // a comment counts, end tags don't
        {"<?xml version=\"1.0\"?><a><b/><c/></a>", false},  // so does the declaration
        {"<a>1 &lt; 2 <b>x</b></a>", true},
    };
    for (const count_case& c : counted) {
        docx::xml_part x;
        // The limit is passed in here, so the edge can be tested with a few tags; the packages
        // further down use the real limit.
        docx::parse_xml(c.xml, x, 3);
        // ok and too_large must be opposites for these inputs. All of them are well-formed, so the
        // size is the one reason to refuse them, and a caller can tell that from broken XML.
        EXPECT_EQ(x.ok, c.parsed) << c.xml;
        EXPECT_EQ(x.too_large, !c.parsed) << c.xml;
    }

    struct part_case {
        const char* part;
        const char* type;
        // A std::string because the styles root is put together at run time from the shared
        // namespace declarations.
        std::string root;  // start tag, and end tag after the elements
        std::string end;
        std::string body;
        const char* message;
    };
    const part_case parts[] = {
        {"word/styles.xml", "styles", "<w:styles" + std::string(docx_test::ooxml_namespaces) + ">", "</w:styles>", "<w:p><w:r><w:t>body</w:t></w:r></w:p>",
         "styles left out: too large to read"},
        {"word/charts/chart1.xml", "chart",
         "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">", "</c:chartSpace>",
         "<w:p><w:r><w:t>body</w:t></w:r><w:r><w:drawing><wp:inline><wp:extent cx=\"95250\" cy=\"95250\"/>"
         "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
         "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdX\"/>"
         "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>",
         "chart left out: its part is too large to read"},
    };
    for (const part_case& c : parts) {
        // The root counts as an element too: max_part_elements - 1 children plus the root make
        // exactly the limit, and one child more goes past it.
        for (std::size_t n : {docx::limits::max_part_elements - 1, docx::limits::max_part_elements}) {
            // The root and n elements: at the limit, then one past it.
            std::string xml = c.root;
            // 6 is the length of "<w:x/>". Reserving the full size first avoids repeated copying
            // while a very large string grows.
            xml.reserve(xml.size() + 6 * n + c.end.size());
            for (std::size_t i = 0; i < n; ++i) xml += "<w:x/>";
            xml += c.end;
            docx::result r = docx::convert(docx_builder()
                                               .body(c.body)
                                               .part(c.part, xml)
                                               .relationship("rIdX", c.type, std::string(c.part).substr(5))
                                               .build());
            ASSERT_TRUE(r.ok()) << c.part << ": " << r.error_message;
            // Holds on both sides of the limit: the paragraph text stays whether or not the side
            // part was read.
            EXPECT_NE(r.html.find("body"), std::string::npos);
            const bool refused = joined(r.messages).find(c.message) != std::string::npos;
            // One check covers both directions: the message must appear past the limit and must be
            // absent at it.
            EXPECT_EQ(refused, n == docx::limits::max_part_elements) << c.part << " with " << n << ":\n" << joined(r.messages);
        }
    }
}

// ------------------------------------------------------------ size limits

// Where entry `name`'s records are: its central directory record, its
// local header and its data; npos fields when it is not there.
struct entry_place {
    std::size_t central = std::string::npos, local = std::string::npos, data = std::string::npos;
};
// Follows the zip the way a reader does: the end record gives the central directory, whose records
// are walked until the name matches, and that record gives the local header. The fields stay npos
// if the end record is missing, a signature is wrong or the name isn't found, so callers test a
// field before using it as an offset.
entry_place place_of(const std::string& zip, const std::string& name) {
    // Reads a little-endian number. The casts to unsigned char matter: a plain char of 0x80 or
    // more may be negative, and its sign bits would spill into the high byte.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) |
                                        static_cast<unsigned char>(zip[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    entry_place p;
    // Searched from the end, because the end record comes last and the same four bytes could turn
    // up earlier in an entry's data.
    std::size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
    // 22 is the fixed size of the end record. The check keeps the reads at offsets 10 and 16
    // inside the string.
    if (eocd == std::string::npos || eocd + 22 > zip.size()) return p;
    // In the end record, offset 16 holds where the central directory starts and offset 10 how many
    // entries it has.
    std::size_t at = u32(eocd + 16);
    // 46 is the size of a central record before its variable fields, so the test on at keeps the
    // fixed fields readable even if the count is too high.
    for (std::size_t i = 0, count = u16(eocd + 10); i < count && at + 46 <= zip.size(); ++i) {
        // 0x02014B50 is "PK\x01\x02" read as a little-endian number. Anything else means the walk
        // has lost its place.
        if (u32(at) != 0x02014B50) return p;
        std::size_t name_len = u16(at + 28);
        // Compares the record's whole name, so an entry that merely begins with the wanted name
        // doesn't match.
        if (zip.compare(at + 46, name_len, name) == 0) {
            p.central = at;
            p.local = u32(at + 42);
            // The local header has 30 fixed bytes, then a name and an extra field. Their lengths
            // are read from the local header itself, since its extra field may differ from the
            // central one. For "word/document.xml", 17 characters, and no extra field, the data
            // starts at local + 47.
            p.data = p.local + 30 + u16(p.local + 26) + u16(p.local + 28);
            return p;
        }
        // The name, extra field and comment follow the 46 fixed bytes, so all three lengths are
        // needed to reach the next record.
        at += 46 + name_len + u16(at + 30) + u16(at + 32);
    }
    return p;
}

// Writes the low byte first, over the four bytes already there, so the archive keeps its length
// and all offsets stay valid. 102400, or 0x00019000, is stored as 00 90 01 00. The caller must
// make sure that at + 4 is within the string.
void put32(std::string& zip, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The reverse of put32: it starts with the highest byte and shifts each earlier one in below it.
std::uint32_t get32(const std::string& zip, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(zip[at + i]);
    return v;
}

// Rewrites the uncompressed size the zip declares for entry `name`, in its
// central directory record and its local header.
bool set_declared_size(std::string& zip, const std::string& name, std::uint32_t size) {
    const entry_place at = place_of(zip, name);
    // Reporting a missing entry lets the test stop there, instead of going on with an archive that
    // was not changed.
    if (at.central == std::string::npos) return false;
    // The size is at offset 24 in the central record and at 22 in the local header. Both are
    // changed, so the two places agree and the declared size differs from the real data alone.
    put32(zip, at.central + 24, size);
    put32(zip, at.local + 22, size);
    return true;
}

// Runs the same damage on four archives: short and long text, each stored and deflated. Every case
// edits header fields or data in a copy of a good package, and all but one must end as damaged.
TEST(Robustness, DamagedEntriesAreRefusedStoredOrDeflated) {
    // Small parts are made whole at once, large ones read a piece at a time.
    for (const auto& [deflate, length] : {std::pair{false, 5000}, std::pair{true, 5000}, std::pair{false, 400000},
                                          std::pair{true, 400000}}) {
        SCOPED_TRACE(std::string(deflate ? "deflated, " : "stored, ") + std::to_string(length));
        // The two lengths have to lie on either side of the slice size. If that limit is moved
        // past one of them, the build stops here, rather than the test quietly covering one way of
        // reading twice.
        static_assert(docx::limits::body_slice_bytes > 5000 && docx::limits::body_slice_bytes < 400000);
        const std::string text(static_cast<std::size_t>(length), 'x');
        const std::string good = zip_of(minimal_entries("<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"), deflate);
        ASSERT_TRUE(docx::convert(good).ok());
        const entry_place at = place_of(good, "word/document.xml");
        ASSERT_NE(at.data, std::string::npos);
        // Central record offsets: 16 is the checksum, 20 the stored size and 24 the uncompressed
        // size. The real values are read so that each case can be off by a known amount.
        const std::uint32_t crc = get32(good, at.central + 16), size = get32(good, at.central + 24);
        const std::uint32_t packed = get32(good, at.central + 20);
        struct damage {
            const char* name;
            // The lambdas capture the place, checksum and sizes by reference. Those variables
            // belong to the same loop pass as the table, so they are still alive when apply runs.
            std::function<void(std::string&)> apply;
            bool converts;
            // The default works because searching for an empty string succeeds at position 0, so
            // cases without a text of their own pass the message check.
            const char* says = "";  // part of the error message, when it matters
        };
        // The two wrong sizes differ on purpose: data that runs past its declared size is refused,
        // while a size declared 10 bytes too large is tolerated and the text must arrive whole.
        // 0xA0000000 is 2.5 GiB, far more than the package holds. The overwritten data is replaced
        // 8 bytes for 8, so nothing after it moves.
        const damage cases[] = {
            {"checksum off by one",
             [&](std::string& z) { put32(z, at.central + 16, crc + 1), put32(z, at.local + 14, crc + 1); }, false},
            {"one byte more than declared",
             [&](std::string& z) { put32(z, at.central + 24, size - 1), put32(z, at.local + 22, size - 1); }, false},
            {"declared larger than it is",
             [&](std::string& z) { put32(z, at.central + 24, size + 10), put32(z, at.local + 22, size + 10); }, true},
            // Its data can't be larger than the package: nothing that size is made.
            {"stored size past the package",
             [&](std::string& z) { put32(z, at.central + 20, 0xA0000000u), put32(z, at.local + 18, 0xA0000000u); },
             false, "stored size is larger than the package"},
            {"data overwritten",
             [&](std::string& z) { z.replace(at.data + packed / 2, 8, std::string(8, '\xFF')); }, false},
        };
        for (const damage& c : cases) {
            // A fresh copy for each case, so damage doesn't add up and the offsets taken from the
            // good package stay right.
            std::string bytes = good;
            c.apply(bytes);
            const docx::result r = docx::convert(bytes);
            if (c.converts) {
                EXPECT_TRUE(r.ok()) << c.name << ": " << r.error_message;
                // Looks for the full run of x, so a text cut short would fail even though the
                // conversion reported success.
                EXPECT_NE(r.html.find(text), std::string::npos) << c.name;
            } else {
                EXPECT_EQ(kind_name(r.error), std::string("damaged")) << c.name << ": " << r.error_message;
                EXPECT_NE(r.error_message.find(c.says), std::string::npos) << c.name << ": " << r.error_message;
                EXPECT_TRUE(r.html.empty()) << c.name;
            }
        }
    }
}

// Takes the number after the key: atol skips the blanks in front and stops at the unit. The key
// must carry its colon, as in "VmRSS:". Gives -1 if the file or the line isn't there.
long proc_status_kib(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// How far resident memory rose above its level at the start while `run`
// ran, in KiB; -1 where the peak can't be measured (only Linux lets a
// process reset its peak).
template <typename F>
long peak_growth_kib(F run) {
    bool measured = false;
    {
        std::ofstream reset("/proc/self/clear_refs");
        if (reset) {
            // Writing 5 to clear_refs sets the process's peak back to its present resident size.
            // Without this, an earlier test with a higher peak would hide the growth measured
            // here.
            reset << "5";
            // Closed by hand because the stream is buffered: a write the system refuses may show
            // up only when the buffer is flushed, and fail() is asked after that.
            reset.close();
            measured = !reset.fail();
        }
    }
    long before = measured ? proc_status_kib("VmRSS:") : -1;
    // Runs whether or not memory can be measured, since callers rely on what it leaves behind.
    run();
    if (!measured || before < 0) return -1;
    // VmHWM is the highest resident size since the reset, so a short spike counts even if the
    // memory was given back before run returned.
    long peak = proc_status_kib("VmHWM:");
    return peak < 0 ? -1 : peak - before;
}

TEST(Robustness, ZipBombIsRefusedAsTooLarge) {
    // 300 MiB of zeros deflates to about 300 KB. The central directory
    // either tells the truth, overstates (4 GiB) or understates (100 KiB);
    // whichever, the converter must stop early, in bounded memory.
    std::vector<zip_entry> entries = minimal_entries("");
    // 300 << 20 is 314,572,800 bytes. The entry gives a count of zeros instead of carrying the
    // content in its bytes field.
    entries[2].zeros = 300ull << 20;
    const std::string honest = zip_of(entries);
    ASSERT_FALSE(honest.empty());
    // Makes sure that the input is small, so growth seen later comes from unpacking and not from
    // the package.
    ASSERT_LT(honest.size(), 2u << 20) << "the bomb should be small on disk";
    std::string overstated = honest, understated = honest;
    // One below 0xFFFFFFFF, the value zip64 keeps as a sign that the real size is written
    // elsewhere. This way it counts as a plain size just under 4 GiB.
    ASSERT_TRUE(set_declared_size(overstated, "word/document.xml", 0xFFFFFFFEu));
    ASSERT_TRUE(set_declared_size(understated, "word/document.xml", 100u << 10));

    struct bomb_case {
        const char* name;
        // A reference, to avoid copying each archive; the three strings live until the end of the
        // test.
        const std::string& bytes;
        // With an understated size the reader may stop because the data outruns its declaration,
        // before a size limit comes into play, so the kind of error is left open.
        bool must_be_too_large;  // else any typed error will do
    };
    const bomb_case cases[] = {
        {"declared 300 MiB", honest, true},
        {"declared 4 GiB", overstated, true},
        {"declared 100 KiB", understated, false},
    };
    for (const bomb_case& c : cases) {
        docx::result r;
        // The result is assigned to a variable outside the lambda, so it can be checked once the
        // measurement is over.
        long grown = peak_growth_kib([&] { r = docx::convert(c.bytes); });
        if (c.must_be_too_large) {
            EXPECT_EQ(kind_name(r.error), std::string("too_large")) << c.name << ": " << r.error_message;
        }
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_TRUE(r.html.empty()) << c.name;
        // A negative value means that the peak could not be measured, and then the memory check is
        // skipped while the others still count.
        if (grown >= 0) {
            // The figures are in KiB, so 100 << 10 is 100 MiB, a third of what the document
            // unpacks to. Holding the whole part in memory would fail.
            EXPECT_LT(grown, 100L << 10) << c.name << ": peak memory grew by " << grown / 1024 << " MiB";
        }
    }
}

TEST(Robustness, TotalReadAcrossPartsIsBounded) {
    // Five entries under the per-part limit, each named by a relationship,
    // and the first once more in other letter case. The pictures that fit
    // the limit on the total read are read; the rest are left out with a
    // message, unread, and the document still converts. The second
    // spelling names a part already read: it is not read again.
    const std::uint64_t size = 100ull << 20;
    static_assert(size < docx::limits::max_part_size, "the part limit alone must not refuse it");
    // Whole pictures that go into the total, rounded down. With a total of 250 MiB, for example,
    // this would be 2, leaving 3 of the 5 to be refused.
    const std::size_t fit = static_cast<std::size_t>(docx::limits::max_total_size / size);
    const char* names[] = {"big0", "big1", "big2", "big3", "big4"};
    // At least one picture has to be over the total, or the test would show nothing.
    ASSERT_LT(fit, std::size(names));

    std::vector<zip_entry> entries = minimal_entries("");
    std::string rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string body = "<w:p><w:r><w:t>pictures</w:t></w:r>";
    // Adds the relationship and the drawing that uses it in one step, so ids in the two strings
    // can't drift apart.
    auto picture = [&](const std::string& id, const std::string& target) {
        rels += "<Relationship Id=\"" + id +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"" +
                target + "\"/>";
        body += "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" + id +
                "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    };
    for (const char* name : names) {
        zip_entry big;
        big.name = std::string("word/media/") + name + ".png";
        // Zeros carry no picture signature. A part that was read is therefore reported as
        // unrecognised, and the counting below uses that message as proof of reading.
        big.zeros = size;
        entries.push_back(big);
        picture(name, std::string("media/") + name + ".png");
    }
    // Differs from media/big0.png in letter case alone.
    picture("again", "Media/BIG0.PNG");
    // Added after the loop, when the relationship list is complete. It goes to the end, so the
    // main document is still at index 2 for the next line.
    entries.push_back({"word/_rels/document.xml.rels", rels + "</Relationships>"});
    entries[2].bytes = document_xml(body + "</w:p>");
    docx::result r = docx::convert(zip_of(entries));
    ASSERT_TRUE(r.ok()) << kind_name(r.error) << ": " << r.error_message;
    EXPECT_NE(r.html.find("pictures"), std::string::npos);
    std::size_t refused = 0, read = 0;
    for (const std::string& m : r.messages) {
        if (m.find("more than the converter accepts (size limit)") != std::string::npos) ++refused;
        if (m.find("unrecognised image left out") != std::string::npos) ++read;
    }
    // Both counts are exact. A second message of either kind for the "again" picture would push
    // one of them too high.
    EXPECT_EQ(refused, std::size(names) - fit) << joined(r.messages);
    EXPECT_EQ(read, fit) << joined(r.messages);
}

TEST(Robustness, EntryCountLimitIsExact) {
    // The limit itself is allowed; one entry more is refused.
    for (std::size_t total : {docx::limits::max_zip_entries, docx::limits::max_zip_entries + 1}) {
        // The three basic entries count towards the total. The filler names use the current size,
        // starting at junk/3, so no name occurs twice.
        std::vector<zip_entry> entries = minimal_entries("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
        while (entries.size() < total) entries.push_back({"junk/" + std::to_string(entries.size()), ""});
        docx::result r = docx::convert(zip_of(entries, false));
        const char* expected = total > docx::limits::max_zip_entries ? "too_large" : "none";
        EXPECT_EQ(kind_name(r.error), std::string(expected)) << total << " entries: " << r.error_message;
    }
}

TEST(Robustness, HugeSingleRunConverts) {
    std::string text(5u << 20, 'a');
    // Puts a space at 0, 100, 200 and so on, leaving 99 letters between two spaces. That is the
    // length looked for at the end.
    for (std::size_t i = 0; i < text.size(); i += 100) text[i] = ' ';
    docx::result r = docx::convert(docx_builder().body("<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>").build());
    ASSERT_TRUE(r.ok()) << r.error_message;
    // The markup only adds to the size, so HTML shorter than the 5,242,880 characters of input
    // would mean that text was lost.
    EXPECT_GE(r.html.size(), text.size());
    EXPECT_NE(r.html.find(std::string(99, 'a')), std::string::npos);
}

// ------------------------------------------------------------ structure

std::string nested(const char* open, const char* close, int depth, const char* inner) {
    // Gives depth openings, the inner text and depth closings: "<a>", "</a>", 2 and "x" make
    // <a><a>x</a></a>. If open holds several tags, close must already list their end tags in
    // reverse order. A depth of 0 gives the inner text alone.
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

TEST(Robustness, NestingPastTheReaderLimitConvertsWithAMessage) {
    // Deeper than the reader's block limit, within the parser's depth limit.
    const int tables = docx::limits::max_block_nesting + 10;
    // Each table adds three levels, for tbl, tr and tc, and 8 leaves room for the elements around
    // and inside them. Past the parser's limit the whole document would be refused, which is a
    // different case from the one tested here.
    ASSERT_LT(tables * 3 + 8, docx::limits::max_xml_depth);
    struct nesting_case {
        const char* name;
        std::string body;
    };
    // The "after" paragraph stands outside the nesting. Finding it shows that the reader picks up
    // again at the right level once it has given up on the deep part.
    const nesting_case cases[] = {
        {"tables", nested("<w:tbl><w:tr><w:tc>", "</w:tc></w:tr></w:tbl>", tables,
                          "<w:p><w:r><w:t>deep cell</w:t></w:r></w:p>") +
                       "<w:p><w:r><w:t>after</w:t></w:r></w:p>"},
        {"sdt", nested("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>", 100, "<w:p><w:r><w:t>deep sdt</w:t></w:r></w:p>") +
                    "<w:p><w:r><w:t>after</w:t></w:r></w:p>"},
        {"hyperlinks and smart tags",
         "<w:p>" + nested("<w:hyperlink w:anchor=\"a\"><w:smartTag>", "</w:smartTag></w:hyperlink>", 100,
                          "<w:r><w:t>deep inline</w:t></w:r>") +
             "</w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>"},
    };
    for (const nesting_case& c : cases) {
        docx::result r = docx::convert(docx_builder().body(c.body).build());
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error_message;
        EXPECT_NE(r.html.find("after"), std::string::npos) << c.name;
        EXPECT_NE(joined(r.messages).find("nested too deeply"), std::string::npos)
            << c.name << " messages:\n" << joined(r.messages);
    }
}

TEST(Robustness, ThousandfoldNestingEndsInANestingError) {
    // Past the parser's depth limit the main document can't be read; what
    // matters is a prompt, typed answer that names the cause.
    const std::string bodies[] = {
        nested("<w:tbl><w:tr><w:tc>", "</w:tc></w:tr></w:tbl>", 1000, "<w:p/>"),
        nested("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>", 1000, "<w:p/>"),
        nested("<w:hyperlink w:anchor=\"a\">", "</w:hyperlink>", 1000, "<w:r><w:t>x</w:t></w:r>"),
        nested("<m:d><m:e>", "</m:e></m:d>", 1000, "<m:r><m:t>x</m:t></m:r>"),
    };
    // A thousand repeats of one, two or three elements each. The kind is too_large and not
    // damaged, because the XML is well-formed and it is its depth that is refused.
    for (const std::string& body : bodies) {
        docx::result r = docx::convert(docx_builder().body("<w:p>" + body + "</w:p>").build());
        EXPECT_EQ(kind_name(r.error), std::string("too_large")) << body.substr(0, 40) << ": " << r.error_message;
        EXPECT_NE(r.error_message.find("nested too deeply"), std::string::npos) << r.error_message;
    }
}

// Following num 1 shows the loop: it uses abstract 20, which defers to style ListB, whose list is
// num 2, which uses abstract 10, which defers to ListA, whose list is num 1 again. Abstract 30
// both belongs to ListA and defers to it, and num 4 names a definition that doesn't exist.
TEST(Robustness, StyleAndNumberingCyclesTerminate) {
    // Three kinds of loop: A, B and C are based on one another in a ring, Self and the character
    // style R on themselves, and ListA and ListB on each other while each also names a list.
    const char* styles =
        "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:basedOn w:val=\"B\"/><w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:basedOn w:val=\"C\"/><w:rPr><w:i/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"C\"><w:basedOn w:val=\"A\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Self\"><w:basedOn w:val=\"Self\"/></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"R\"><w:basedOn w:val=\"R\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"ListA\"><w:basedOn w:val=\"ListB\"/>"
        "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"ListB\"><w:basedOn w:val=\"ListA\"/>"
        "<w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:style>";
    // Each abstract definition defers to a style whose list is the other one.
    const char* numbering =
        "<w:abstractNum w:abstractNumId=\"10\"><w:numStyleLink w:val=\"ListA\"/></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"20\"><w:numStyleLink w:val=\"ListB\"/></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"30\"><w:styleLink w:val=\"ListA\"/><w:numStyleLink w:val=\"ListA\"/></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"20\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"10\"/></w:num>"
        "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"30\"/></w:num>"
        "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"4\"/></w:num>";
    std::string body;
    // Every paragraph style is put to use, with the character style R on its run, so that a
    // converter which resolves styles on demand meets each loop as well.
    for (const char* style : {"A", "B", "C", "Self", "ListA", "ListB"})
        body += std::string("<w:p><w:pPr><w:pStyle w:val=\"") + style + "\"/></w:pPr><w:r><w:rPr><w:rStyle w:val=\"R\"/>"
                "</w:rPr><w:t>style " + style + "</w:t></w:r></w:p>";
    for (int num = 1; num <= 4; ++num)
        body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" + std::to_string(num) +
                "\"/></w:numPr></w:pPr><w:r><w:t>num " + std::to_string(num) + "</w:t></w:r></w:p>";
    // Returning from this call is the main point of the test, as an endless walk would hang here.
    // The checks below add that no paragraph went missing on the way.
    docx::result r = docx::convert(docx_builder().styles(styles).numbering(numbering).body(body).build());
    ASSERT_TRUE(r.ok()) << r.error_message;
    for (const char* text : {"style A", "style B", "style C", "style Self", "style ListA", "style ListB", "num 1", "num 2",
                             "num 3", "num 4"})
        EXPECT_NE(r.html.find(text), std::string::npos) << text << " missing from\n" << r.html;
}

TEST(Robustness, OutOfRangeNumbersAreClamped) {
    // Each value is out of range in its own way: negative widths and spans, a width too large for
    // 64 bits, 2147483647 as the largest signed 32-bit number, 1e400 beyond even a double, and
    // list levels 99 and -1 where Word has 0 to 8. Each paragraph carries a text naming its case,
    // which the checks look for.
    const std::string body =
        "<w:tbl><w:tblPr><w:tblW w:w=\"-5000\" w:type=\"pct\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"-100\"/>"
        "<w:gridCol w:w=\"99999999999999999999\"/></w:tblGrid>"
        "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"1000000000\"/></w:tcPr><w:p><w:r><w:t>span 1e9</w:t></w:r></w:p></w:tc></w:tr>"
        "<w:tr><w:trPr><w:gridBefore w:val=\"2147483647\"/></w:trPr><w:tc><w:tcPr><w:gridSpan w:val=\"-3\"/></w:tcPr>"
        "<w:p><w:r><w:t>before 2^31</w:t></w:r></w:p></w:tc></w:tr>"
        "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"1e400\"/><w:tcW w:w=\"-1\" w:type=\"pct\"/></w:tcPr>"
        "<w:p><w:r><w:t>span 1e400</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"99\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>ilvl 99</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"-1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>ilvl -1</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr><w:r><w:t>start -5</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:ind w:firstLine=\"-99999999999\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"-4\"/>"
        "<w:position w:val=\"-99999999999\"/></w:rPr><w:t>negative sizes</w:t></w:r></w:p>"
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"-952500\" cy=\"99999999999999999999999\"/><a:graphic><a:graphicData>"
        "<pic:pic><pic:blipFill><a:blip r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
        "</w:drawing></w:r><w:r><w:t>picture</w:t></w:r></w:p>";
    // Level 99 lies outside the nine a list can have, and its text mixes a two-digit placeholder
    // with a percent sign at the end. The second list starts at -5 in Roman numerals, which have
    // no form for negative numbers.
    const char* numbering =
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
        "<w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"99\"><w:numFmt w:val=\"upperRoman\"/>"
        "<w:lvlText w:val=\"%99%1%\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"-5\"/><w:numFmt w:val=\"upperRoman\"/>"
        "<w:lvlText w:val=\"%1)\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>";
    // Just the signature and the start of a header, 16 bytes without width or height, so the size
    // can't come from the picture. The array has zeros inside, so its length is taken with sizeof,
    // less the terminating one.
    const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
    docx::result r = docx::convert(docx_builder()
                                       .numbering(numbering)
                                       .relationship("img", "image", "media/p.png")
                                       .part("word/media/p.png", std::string(png, sizeof png - 1))
                                       .body(body)
                                       .build());
    ASSERT_TRUE(r.ok()) << r.error_message;
    for (const char* text : {"span 1e9", "before 2^31", "span 1e400", "ilvl 99", "ilvl -1", "start -5", "negative sizes",
                             "picture"})
        EXPECT_NE(r.html.find(text), std::string::npos) << text << " missing from\n" << r.html;
    for (const char* attr : {"colspan", "rowspan"})
        for (const std::string& v : attribute_values(r.html, attr)) {
            // atoll gives 0 for a value without digits, which then fails the lower bound, so a
            // malformed span is caught as well as a negative one.
            long long n = std::atoll(v.c_str());
            EXPECT_GE(n, 1) << attr << "=" << v;
            EXPECT_LE(n, docx::limits::max_grid_span) << attr << "=" << v;
        }
    // These may be missing from the HTML, but where they are written they must be neither empty
    // nor negative.
    for (const char* attr : {"width", "height", "start", "value"})
        for (const std::string& v : attribute_values(r.html, attr))
            EXPECT_FALSE(v.empty() || v[0] == '-') << attr << "=\"" << v << "\" in\n" << r.html;
    // Looks for a colon directly followed by a minus, as in "width:-5px". The test's own texts,
    // such as "ilvl -1", have a space there and don't match.
    EXPECT_EQ(r.html.find(":-"), std::string::npos) << "negative CSS length in\n" << r.html;
}

// ------------------------------------------------------------ XML attacks

TEST(Robustness, DoctypeEntitiesAreNeverExpandedOrFetched) {
    // A local file an external entity could pull in; its content must not
    // appear in the HTML.
    std::filesystem::path secret = std::filesystem::temp_directory_path() / "word2html_robustness_secret.txt";
    {
        // The inner block closes the stream, so the text is on disk before the conversions start.
        std::ofstream out(secret);
        out << "SECRET-FILE-CONTENT";
    }
    const std::string uri = "file://" + secret.string();
    // Covers external entities by SYSTEM and by PUBLIC, an external DTD, a plain internal entity,
    // nested entities and a parameter entity. The nested ones grow tenfold a step: a is 10
    // letters, b 100, c 1,000 and ext 10,000.
    const std::string decls[] = {
        "<!DOCTYPE w:document [<!ENTITY ext SYSTEM \"" + uri + "\">]>",
        "<!DOCTYPE w:document [<!ENTITY ext PUBLIC \"-//x//y\" \"" + uri + "\">]>",
        "<!DOCTYPE w:document SYSTEM \"" + uri + "\">",
        "<!DOCTYPE w:document [<!ENTITY ext \"INTERNAL-EXPANDED\">]>",
        "<!DOCTYPE w:document [<!ENTITY a \"AAAAAAAAAA\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY ext \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>",
        "<!DOCTYPE w:document [<!ENTITY % p SYSTEM \"" + uri + "\"> %p;]>",
    };
    for (const std::string& decl : decls) {
        std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + decl + "<w:document" +
                          docx_test::ooxml_namespaces +
                          "><w:body><w:p><w:r><w:t>before &ext; after</w:t></w:r></w:p></w:body></w:document>";
        std::vector<zip_entry> entries = minimal_entries("");
        entries[2].bytes = doc;
        docx::result r = docx::convert(zip_of(entries));
        // All three outputs are searched, since content leaking through an error text or a message
        // would count as much as in the HTML.
        std::string all = r.html + r.error_message + joined(r.messages);
        EXPECT_EQ(all.find("SECRET-FILE-CONTENT"), std::string::npos) << decl;
        EXPECT_EQ(all.find("INTERNAL-EXPANDED"), std::string::npos) << decl;
        // One expansion of a is 10 letters, so 20 in a row would need at least two of them side by
        // side.
        EXPECT_EQ(all.find("AAAAAAAAAAAAAAAAAAAA"), std::string::npos) << decl;
        // The nested entity expanded in full is 10,000 letters by itself, so the bound would catch
        // it.
        EXPECT_LT(r.html.size(), 10000u) << decl;
        // Refusing the document and converting it are both accepted. If it converts, the text in
        // front of the reference must be kept.
        if (r.ok()) {
            EXPECT_NE(r.html.find("before"), std::string::npos) << decl;
        }
    }
    std::filesystem::remove(secret);
}

// ------------------------------------------------------------ unsafe URLs

TEST(Robustness, UnsafeLinkTargetsNeverBecomeHrefs) {
    // Besides plain schemes, the list tries mixed case, a leading space or control character, a
    // tab within the word and a character reference. Browsers overlook several of these, so a
    // simple comparison with "javascript:" at the start would miss them.
    const char* hostile[] = {
        "javascript:alert(1)", "JavaScript:alert(1)", " javascript:alert(1)", "java\tscript:alert(1)",
        "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==", "vbscript:msgbox(1)", "file:///etc/passwd",
        "\x01javascript:alert(1)", "jav&#x61;script:alert(1)",
    };
    docx_builder b;
    std::string body;
    int n = 0;
    // Each target goes in by three routes: a relationship, a complex field and a simple field.
    // With 9 targets that makes 27 links, none of which may get an href.
    for (const char* target : hostile) {
        std::string id = "h" + std::to_string(++n);
        std::string escaped;
        // Escaping the ampersand keeps the reference in "jav&#x61;script" as literal text.
        // Unescaped, the XML parser would turn it into a plain "javascript" and the case would
        // repeat the first one.
        for (const char* p = target; *p; ++p) escaped += *p == '&' ? "&amp;" : std::string(1, *p);
        b.relationship(id, "hyperlink", escaped, true);
        body += "<w:p><w:hyperlink r:id=\"" + id + "\"><w:r><w:t>rel link " + id + "</w:t></w:r></w:hyperlink></w:p>";
        body += "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \"" +
                escaped + "\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>field link " + id +
                "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
        body += "<w:p><w:fldSimple w:instr=\" HYPERLINK &quot;" + escaped + "&quot; \"><w:r><w:t>simple link " + id +
                "</w:t></w:r></w:fldSimple></w:p>";
    }
    // One good link among the rest, so a converter that dropped every link would not pass.
    b.relationship("ok", "hyperlink", "https://example.com/page", true);
    body += "<w:p><w:hyperlink r:id=\"ok\"><w:r><w:t>good link</w:t></w:r></w:hyperlink></w:p>";
    docx::result r = docx::convert(b.body(body).build());
    ASSERT_TRUE(r.ok()) << r.error_message;
    std::vector<std::string> hrefs = attribute_values(r.html, "href");
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(hrefs.size(), 1u) << r.html;
    EXPECT_EQ(hrefs[0], "https://example.com/page");
    // The link goes but its text stays. Ids run from h1 to h9, so no label is the beginning of
    // another.
    for (int i = 1; i <= n; ++i)
        for (const char* kind : {"rel link h", "field link h", "simple link h"})
            EXPECT_NE(r.html.find(kind + std::to_string(i)), std::string::npos) << "link text is kept: " << kind << i;
    EXPECT_NE(joined(r.messages).find("not allowed"), std::string::npos) << joined(r.messages);
}

TEST(Robustness, ImagesAreOnlyEmbeddedPictureData) {
    // A signature and a complete header for a picture of 1 by 1, with no pixel data after it. The
    // zeros inside are why its length is taken with sizeof.
    const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\0\0\0\0";
    docx_builder b;
    b.part("word/media/real.png", std::string(png, sizeof png - 1));
    // HTML under a .png name: the content has to decide, not the extension.
    b.part("word/media/page.png", "<html><script>alert(1)</script></html>");
    b.part("word/media/empty.png", "\x89PN");  // cut inside the signature
    b.relationship("real", "image", "media/real.png");
    b.relationship("page", "image", "media/page.png");
    b.relationship("empty", "image", "media/empty.png");
    // The relationship exists, but no part of that name is added to the package.
    b.relationship("missing", "image", "media/none.png");
    b.relationship("climb", "image", "../../../../etc/passwd");
    b.relationship("js", "image", "javascript:alert(1)", true);
    b.relationship("file", "image", "file:///etc/passwd", true);
    b.relationship("data", "image", "data:text/html,hi", true);
    b.relationship("unc", "image", "\\\\server\\share\\x.png", true);
    std::string body = "<w:p><w:r><w:t>pictures</w:t></w:r>";
    // Ten ids, each used in three ways: an embedded blip, a linked blip and an old-style VML
    // picture. The last id has no relationship at all.
    for (const char* id : {"real", "page", "empty", "missing", "climb", "js", "file", "data", "unc", "nosuchid"}) {
        body += std::string("<w:r><w:drawing><wp:inline><wp:extent cx=\"95250\" cy=\"95250\"/><a:graphic><a:graphicData>"
                            "<pic:pic><pic:blipFill><a:blip r:embed=\"") + id +
                "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
        body += std::string("<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:link=\"") +
                id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
        body += std::string("<w:r><w:pict><v:shape style=\"width:10pt;height:10pt\"><v:imagedata r:id=\"") + id +
                "\"/></v:shape></w:pict></w:r>";
    }
    body += "</w:p>";
    docx::result r = docx::convert(b.body(body).build());
    ASSERT_TRUE(r.ok()) << r.error_message;
    // Of the 30 references, two may give an image: "real" as an embedded blip and as VML. Its
    // r:link form gives none, even though the part is there.
    std::vector<std::string> srcs = attribute_values(r.html, "src");
    // The real picture, once per way of referring to it by r:embed/r:id.
    EXPECT_EQ(srcs.size(), 2u) << r.html;
    for (const std::string& s : srcs) EXPECT_TRUE(starts_with(s, "data:image/png;base64,")) << s.substr(0, 60);
    // Covers both the script element in the false picture and the javascript: target, wherever
    // they might turn up in the HTML.
    EXPECT_EQ(r.html.find("script"), std::string::npos);
    EXPECT_FALSE(r.messages.empty());
}

// ------------------------------------------------------------ the corpus

std::map<std::string, error_kind> bad_tags() {
    // Maps a manifest tag to the error its file must give. bad:ole2-doc stands for none, so such a
    // file must convert and is counted with the good ones.
    return {{"bad:empty", error_kind::not_a_zip},          {"bad:not-zip", error_kind::not_a_zip},
            {"bad:zip-truncated", error_kind::damaged},    {"bad:zip-crc", error_kind::damaged},
            {"bad:no-document", error_kind::no_main_document}, {"bad:xml-malformed", error_kind::damaged},
            {"bad:ole2-doc", error_kind::none},      {"bad:ole2-encrypted", error_kind::encrypted}};
}

// Reads one file name and its tags per manifest line, converts the file and compares the error
// with the one its tag asks for. Files without a "bad:" tag must convert to HTML that isn't empty.
TEST(Robustness, CorpusFilesGiveTheirExpectedResult) {
    const std::filesystem::path root = docx_test::corpus_dir();
    CORPUS_REQUIRED(root / "MANIFEST.tsv");
    std::ifstream manifest(root / "MANIFEST.tsv");
    ASSERT_TRUE(manifest) << "can't read " << root / "MANIFEST.tsv";
    const auto tags = bad_tags();
    std::string line;
    std::getline(manifest, line);  // header
    int good = 0, bad = 0;
    while (std::getline(manifest, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        // The file name is in the first column and the tags in the seventh, so shorter lines,
        // blank ones included, are passed over.
        if (cols.size() < 7) continue;
        const std::string& file = cols[0];
        std::string tag_list = cols[6];
        error_kind expected = error_kind::none;
        std::string bad_tag;
        std::stringstream ts(tag_list);
        for (std::string tag; std::getline(ts, tag, ',');) {
            // Other tags don't affect the expected result. If a file has several "bad:" tags, the
            // last one decides.
            if (tag.rfind("bad:", 0) != 0) continue;
            bad_tag = tag;
            auto it = tags.find(tag);
            // Stops at a tag missing from the map. Otherwise a misspelt one would leave the
            // expectation at none and blame the converter.
            ASSERT_NE(it, tags.end()) << file << ": unknown tag " << tag;
            expected = it->second;
        }
        // The manifest is UTF-8; a path made from a narrow string would read
        // it in the ANSI code page on Windows.
        std::ifstream in(root / std::filesystem::u8path(file), std::ios::binary);
        ASSERT_TRUE(in) << file;
        // The extra parentheses around the first argument keep this from being read as the
        // declaration of a function.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        docx::result r = docx::convert(bytes);
        EXPECT_EQ(kind_name(r.error), std::string(kind_name(expected)))
            << file << (bad_tag.empty() ? "" : " (" + bad_tag + ")") << ": " << r.error_message;
        if (expected == error_kind::none) {
            ++good;
            EXPECT_FALSE(r.html.empty()) << file;
        } else {
            ++bad;
        }
    }
    // Both kinds must have occurred, so a manifest that is empty or has no usable lines fails
    // instead of passing with nothing checked.
    EXPECT_GT(good, 0);
    EXPECT_GT(bad, 0);
}

}  // namespace
