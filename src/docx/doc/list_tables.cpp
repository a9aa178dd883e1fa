/*
 * Turns the list definitions and list overrides in the table stream into numbering XML for the
 * shared numbering engine. load_lists drives it: numbering_xml walks the definitions and then the
 * overrides, calling read_level for the level records stored behind each table, and the finished
 * text is parsed and loaded into ctx.lists. Level records vary in length and nothing indexes them,
 * so one running offset has to pass through every level in file order. A read outside the stream
 * throws doc_error, which load_lists turns into a message and a document without lists.
 */
#include "doc/list_tables.h"

#include "doc/doc_error.h"
#include "doc/sprm.h"
#include "text/escape.h"
#include "text/utf8.h"
#include "xml/xml.h"

#include <map>

namespace docx::doc {

namespace {

constexpr const char* where = "the list tables";
// Sizes in bytes of the fixed records only; the property lists and text behind an LVLF are
// measured as they are read.
constexpr std::size_t lstf_size = 28, lvlf_size = 28, lfo_size = 16, lfolvl_size = 8;

// Word's number format codes, in the order w:numFmt lists its values.
const char* format_name(std::uint8_t nfc) {
    // The code is the index, so an entry's place is its meaning: 0 gives decimal, 4 lowerLetter,
    // 23 bullet. Adding or dropping a name in the middle would shift all the later ones.
    static const char* const names[] = {
        "decimal", "upperRoman", "lowerRoman", "upperLetter", "lowerLetter", "ordinal", "cardinalText", "ordinalText",
        "hex", "chicago", "ideographDigital", "japaneseCounting", "aiueo", "iroha", "decimalFullWidth",
        "decimalHalfWidth", "japaneseLegal", "japaneseDigitalTenThousand", "decimalEnclosedCircle",
        "decimalFullWidth2", "aiueoFullWidth", "irohaFullWidth", "decimalZero", "bullet", "ganada", "chosung",
        "decimalEnclosedFullstop", "decimalEnclosedParen", "decimalEnclosedCircleChinese", "ideographEnclosedCircle",
        "ideographTraditional", "ideographZodiac", "ideographZodiacTraditional", "taiwaneseCounting",
        "ideographLegalTraditional", "taiwaneseCountingThousand", "taiwaneseDigital", "chineseCounting",
        "chineseLegalSimplified", "chineseCountingThousand", "koreanDigital", "koreanCounting", "koreanLegal",
        "koreanDigital2", "vietnameseCounting", "russianLower", "russianUpper", "none", "numberInDash", "hebrew1",
        "hebrew2", "arabicAlpha", "arabicAbjad", "hindiVowels", "hindiConsonants", "hindiNumbers", "hindiCounting",
        "thaiLetters", "thaiNumbers", "thaiCounting"};
    // 255 stands for no number at all; other codes past the table fall back to decimal, so the
    // level still gets a valid w:numFmt.
    if (nfc < sizeof names / sizeof names[0]) return names[nfc];
    return nfc == 255 ? "none" : "decimal";
}

struct level_xml {
    std::string xml;
    std::uint64_t end = 0;  // where the next level starts
};

// One LVL at `at`: fixed part, paragraph and character property lists,
// then the text with placeholders 0..8 for the levels' numbers.
level_xml read_level(const doc_context& ctx, std::uint64_t at, int ilvl) {
    std::string_view t = ctx.table;
    const std::int32_t start = static_cast<std::int32_t>(u32(t, at, where));
    const std::uint8_t nfc = u8(t, at + 4, where);
    const std::uint8_t flags = u8(t, at + 5, where);
    const std::uint8_t follow = u8(t, at + 15, where);
    const std::uint8_t cb_chpx = u8(t, at + 24, where);
    const std::uint8_t cb_papx = u8(t, at + 25, where);
    // The paragraph properties come before the character ones and are skipped unread. With cb_papx
    // 4, cb_chpx 6 and a text of 3 units, the character properties start at at + 32, the text
    // length at at + 38, the text at at + 40, and the next level at at + 46.
    std::uint64_t p = at + lvlf_size + cb_papx;
    std::string_view chpx = slice(t, p, cb_chpx, where);
    p += cb_chpx;
    const std::uint16_t cch = u16(t, p, where);
    // Checks the whole text at once, so a length running past the stream fails before any of it is
    // converted.
    need(t, p + 2, 2ull * cch, where);
    std::string text;
    for (std::uint16_t i = 0; i < cch; ++i) {
        char32_t c = u16(t, p + 2 + 2ull * i, where);
        // Placeholders count levels from 0 while w:lvlText counts from 1: a stored 0 becomes %1
        // and a stored 8 becomes %9.
        if (c < 9) {
            text += '%';
            text += static_cast<char>('1' + c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = replacement_character;
        append_utf8(text, c);
    }
    std::string font;
    // Of the character properties only the font is kept. A later setting replaces an earlier one,
    // and an index outside the font table is ignored.
    for_each_sprm(chpx, [&](std::uint16_t code, std::string_view op) {
        if (code == 0x4A4F && operand_u(op) < ctx.fonts.size()) font = ctx.fonts[operand_u(op)].name;
    });
    level_xml out;
    out.end = p + 2 + 2ull * cch;
    std::string& x = out.xml;
    x += "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:start w:val=\"" + std::to_string(start) +
         "\"/><w:numFmt w:val=\"" + format_name(nfc) + "\"/>";
    if (flags & 0x04) x += "<w:isLgl/>";
    if (flags & 0x08) x += "<w:lvlRestart w:val=\"0\"/>";
    x += std::string("<w:suff w:val=\"") + (follow == 1 ? "space" : follow == 2 ? "nothing" : "tab") + "\"/>";
    x += "<w:lvlText w:val=\"";
    append_attr(x, text);
    x += "\"/>";
    if (!font.empty()) {
        x += "<w:rPr><w:rFonts w:ascii=\"";
        append_attr(x, font);
        x += "\"/></w:rPr>";
    }
    x += "</w:lvl>";
    return out;
}

}  // namespace

std::string numbering_xml(const doc_context& ctx) {
    std::string_view t = ctx.table;
    const fib& h = ctx.header;
    std::string x = "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
    // Overrides name their definition by lsid, whereas the XML links them by abstractNumId, which
    // here is the definition's position. When an lsid occurs twice, emplace keeps the first.
    std::map<std::int32_t, int> abstract_by_lsid;
    // The length only tells whether there is a count to read. Later reads are bounded by the table
    // stream instead, since the levels lie behind the definitions.
    if (h.lcb(fc_lcb::plf_lst) >= 2) {
        const std::uint64_t base = h.fc(fc_lcb::plf_lst);
        const std::int16_t count = i16(t, base, where);
        // A negative count is taken as 0 here and below; cast directly to 64 bits it would become
        // a huge size. The loop then runs zero times.
        need(t, base + 2, lstf_size * static_cast<std::uint64_t>(std::max<std::int16_t>(count, 0)), where);
        // The levels follow the definitions, all of one list, then the next.
        std::uint64_t at = base + 2 + lstf_size * static_cast<std::uint64_t>(std::max<std::int16_t>(count, 0));
        for (std::int16_t i = 0; i < count; ++i) {
            const std::uint64_t lstf = base + 2 + lstf_size * static_cast<std::uint64_t>(i);
            const std::int32_t lsid = static_cast<std::int32_t>(u32(t, lstf, where));
            const bool simple = u8(t, lstf + 26, where) & 0x01;
            abstract_by_lsid.emplace(lsid, i);
            x += "<w:abstractNum w:abstractNumId=\"" + std::to_string(i) + "\">";
            // A simple list stores one level, the others nine. Reading the wrong number would put
            // the offset in the middle of a record and garble every list after this one.
            for (int lvl = 0; lvl < (simple ? 1 : 9); ++lvl) {
                level_xml l = read_level(ctx, at, lvl);
                x += l.xml;
                at = l.end;
            }
            x += "</w:abstractNum>";
        }
    }
    if (h.lcb(fc_lcb::plf_lfo) >= 4) {
        const std::uint64_t base = h.fc(fc_lcb::plf_lfo);
        const std::uint32_t count = u32(t, base, where);
        need(t, base + 4, lfo_size * std::uint64_t{count}, where);
        // After the overrides, each one's levels: a position, then its
        // level overrides (a start value, or a whole level to skip over).
        std::uint64_t at = base + 4 + lfo_size * std::uint64_t{count};
        // The XML number is i + 1 because paragraphs name overrides from 1, so each override gets
        // its w:num, even one whose definition isn't found.
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t lfo = base + 4 + lfo_size * std::uint64_t{i};
            const std::int32_t lsid = static_cast<std::int32_t>(u32(t, lfo, where));
            const std::uint8_t levels = u8(t, lfo + 12, where);
            auto abstract = abstract_by_lsid.find(lsid);
            x += "<w:num w:numId=\"" + std::to_string(i + 1) + "\">";
            // An unknown lsid leaves the w:num without a definition; dropping the element would
            // not renumber the others, but the override's own start values would go with it.
            if (abstract != abstract_by_lsid.end()) x += "<w:abstractNumId w:val=\"" + std::to_string(abstract->second) + "\"/>";
            at += 4;  // the position, there even without level overrides
            for (std::uint8_t k = 0; k < levels; ++k) {
                // The start value is read whether or not it applies; bit 0x10 of the flags decides
                // that below. Two overrides without whole levels move the offset by 4 + 2 * 8 = 20
                // bytes.
                const std::int32_t start = static_cast<std::int32_t>(u32(t, at, where));
                const std::uint32_t flags = u32(t, at + 4, where);
                at += lfolvl_size;
                const int ilvl = static_cast<int>(flags & 0x0F);
                // A whole replacement level is read only to learn where it ends; its XML is
                // dropped, and the numbering keeps the definition's level.
                if (flags & 0x20) at = read_level(ctx, at, ilvl).end;
                // The level takes four bits and can reach 15, but lists have only levels 0 to 8.
                if ((flags & 0x10) && ilvl < 9)
                    x += "<w:lvlOverride w:ilvl=\"" + std::to_string(ilvl) + "\"><w:startOverride w:val=\"" +
                         std::to_string(start) + "\"/></w:lvlOverride>";
            }
            x += "</w:num>";
        }
    }
    x += "</w:numbering>";
    return x;
}

void load_lists(doc_context& ctx) {
    std::string xml;
    // The XML is built completely before anything is loaded, so an error halfway through the
    // tables leaves no partial set of lists in ctx.lists.
    try {
        xml = numbering_xml(ctx);
    } catch (const doc_error& e) {
        ctx.msgs.add(message(msg::doc_lists_left_out, e.what()));
        return;
    }
    xml_part part;
    parse_xml(std::move(xml), part);
    if (!part.ok) {
        ctx.msgs.add(message(msg::doc_lists_left_out, part.error));
        return;
    }
    ctx.lists.load(part.doc.child("w:numbering"), ctx.msgs);
}

}  // namespace docx::doc
