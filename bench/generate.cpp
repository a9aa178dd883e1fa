#include "generate.h"

#include "input_limits.h"
#include "zip_writer.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace bench {
namespace {

// xorshift64*: tiny, fast and the same everywhere; seeded per document.
class prng {
public:
    explicit prng(std::uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t s_;
};

constexpr std::uint64_t seed = 20240611;

const char* const english[] = {
    "document", "converter", "paragraph", "table", "heading", "the", "of", "and", "a", "to",
    "in", "is", "for", "with", "style", "list", "image", "footnote", "equation", "page",
    "section", "chapter", "report", "measure", "memory", "speed", "result", "value", "text", "format",
    "bold", "italic", "colour", "number", "level", "cell", "row", "column", "merge", "width",
    "R&amp;D", "quality", "review", "draft", "version", "figure", "caption", "note", "reference", "index",
};
const char* const chinese[] = {
    "文档", "转换", "段落", "表格", "标题", "样式", "列表", "图片", "脚注", "公式",
    "页面", "章节", "报告", "测量", "内存", "速度", "结果", "数值", "文本", "格式",
    "研究", "方法", "实验", "分析", "数据", "系统", "设计", "实现", "性能", "结论",
};
constexpr int english_count = sizeof(english) / sizeof(english[0]);
constexpr int chinese_count = sizeof(chinese) / sizeof(chinese[0]);
const char* const colours[] = {"C00000", "1F4E79", "548235", "7030A0", "BF8F00"};

// ---- package parts ---------------------------------------------------------

struct image {
    std::string rel_id;  // "rIdImg7"
    std::string file;    // "image7.png"
    std::string bytes;
};

const char* const document_open =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document"
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
    "<w:body>";
const char* const document_close =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\"/></w:sectPr>"
    "</w:body></w:document>";

std::string styles_xml() {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"SimSun\" w:hAnsi=\"Calibri\"/>"
        "<w:sz w:val=\"21\"/><w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
        "</w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style>"
        "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
        "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/></w:style>";
    const int sizes[] = {32, 28, 24};
    for (int level = 1; level <= 3; ++level) {
        char buf[640];
        std::snprintf(buf, sizeof buf,
                      "<w:style w:type=\"paragraph\" w:styleId=\"Heading%d\"><w:name w:val=\"heading %d\"/>"
                      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
                      "<w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"%d\"/></w:pPr>"
                      "<w:rPr><w:b/><w:color w:val=\"2F5496\"/><w:sz w:val=\"%d\"/></w:rPr></w:style>",
                      level, level, level - 1, sizes[level - 1]);
        s += buf;
    }
    s += "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/>"
         "<w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:left=\"720\"/></w:pPr></w:style>"
         "<w:style w:type=\"paragraph\" w:styleId=\"FootnoteText\"><w:name w:val=\"footnote text\"/>"
         "<w:basedOn w:val=\"Normal\"/><w:rPr><w:sz w:val=\"18\"/></w:rPr></w:style>"
         "<w:style w:type=\"character\" w:styleId=\"FootnoteReference\"><w:name w:val=\"footnote reference\"/>"
         "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:style>"
         "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/><w:tblPr><w:tblBorders>"
         "<w:top w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/><w:left w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/>"
         "<w:bottom w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/><w:right w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/>"
         "<w:insideH w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/><w:insideV w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/>"
         "</w:tblBorders></w:tblPr></w:style>"
         "</w:styles>";
    return s;
}

// numId 1: decimal "1." "1.1." ...; numId 2: bullets.
std::string numbering_xml() {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"multilevel\"/>";
    for (int lvl = 0; lvl <= 8; ++lvl) {
        std::string text;
        for (int k = 1; k <= lvl + 1; ++k) text += "%" + std::to_string(k) + ".";
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "<w:lvl w:ilvl=\"%d\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
                      "<w:lvlText w:val=\"%s\"/><w:lvlJc w:val=\"left\"/>"
                      "<w:pPr><w:ind w:left=\"%d\" w:hanging=\"360\"/></w:pPr></w:lvl>",
                      lvl, text.c_str(), 360 * (lvl + 1));
        s += buf;
    }
    s += "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"hybridMultilevel\"/>";
    const char* const bullets[] = {"\xE2\x80\xA2", "o", "\xE2\x96\xAA"};  // • o ▪
    for (int lvl = 0; lvl <= 8; ++lvl) {
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "<w:lvl w:ilvl=\"%d\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/>"
                      "<w:lvlText w:val=\"%s\"/><w:lvlJc w:val=\"left\"/>"
                      "<w:pPr><w:ind w:left=\"%d\" w:hanging=\"360\"/></w:pPr></w:lvl>",
                      lvl, bullets[lvl % 3], 360 * (lvl + 1));
        s += buf;
    }
    s += "</w:abstractNum>"
         "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
         "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
         "</w:numbering>";
    return s;
}

std::string footnotes_xml(const std::vector<std::string>& notes) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:footnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
        "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        s += "<w:footnote w:id=\"" + std::to_string(i + 1) + "\"><w:p><w:pPr><w:pStyle w:val=\"FootnoteText\"/></w:pPr>"
             "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteRef/></w:r>"
             "<w:r><w:t xml:space=\"preserve\"> " + notes[i] + "</w:t></w:r></w:p></w:footnote>";
    }
    s += "</w:footnotes>";
    return s;
}

// ---- PNG -------------------------------------------------------------------

void put_be32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    put_be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                   static_cast<uInt>(body.size()))));
}

// A 64x64 RGB gradient whose colours depend on `index`, so every image differs.
std::string make_png(int index) {
    const int w = 64, h = 64;
    std::string raw;
    raw.reserve(static_cast<std::size_t>(h) * (1 + 3 * w));
    for (int y = 0; y < h; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < w; ++x) {
            raw += static_cast<char>((x * 4 + index * 37) & 0xFF);
            raw += static_cast<char>((y * 4 + index * 91) & 0xFF);
            raw += static_cast<char>(((x + y) * 2 + index * 13) & 0xFF);
        }
    }
    uLongf zsize = compressBound(static_cast<uLong>(raw.size()));
    std::string z(zsize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&z[0]), &zsize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw std::runtime_error("zlib compress2 failed");
    z.resize(zsize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put_be32(ihdr, w);
    put_be32(ihdr, h);
    ihdr += '\x08';  // bit depth
    ihdr += '\x02';  // colour type: RGB
    ihdr += std::string(3, '\0');  // compression, filter, interlace
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "IDAT", z);
    put_chunk(png, "IEND", std::string());
    return png;
}

// ---- zip -------------------------------------------------------------------

std::string zip_parts(const std::vector<docx_test::zip_entry>& parts) {
    docx_test::zip_options opts;
    opts.level = 6;
    opts.mtime = 1262304000;  // a fixed timestamp keeps the bytes reproducible
    return docx_test::make_zip(parts, opts);
}

std::string build_package(const std::string& title, std::string body, const std::vector<std::string>& notes,
                          const std::vector<image>& images) {
    std::vector<docx_test::zip_entry> parts;
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "<Override PartName=\"/word/numbering.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>";
    if (!notes.empty())
        types += "<Override PartName=\"/word/footnotes.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/>";
    types += "</Types>";
    parts.push_back({"[Content_Types].xml", std::move(types)});

    parts.push_back({"_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/officeDocument\" Target=\"word/document.xml\"/>"
                     "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                     "</Relationships>"});

    parts.push_back({"docProps/core.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                     "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                     "<dc:title>" + title + "</dc:title><dc:creator>bench</dc:creator></cp:coreProperties>"});

    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
        "Target=\"numbering.xml\"/>";
    if (!notes.empty())
        rels += "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "footnotes\" Target=\"footnotes.xml\"/>";
    for (const image& im : images)
        rels += "<Relationship Id=\"" + im.rel_id +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                "Target=\"media/" + im.file + "\"/>";
    rels += "</Relationships>";

    parts.push_back({"word/document.xml", std::string(document_open) + body + document_close});
    body.clear();
    body.shrink_to_fit();
    parts.push_back({"word/_rels/document.xml.rels", std::move(rels)});
    parts.push_back({"word/styles.xml", styles_xml()});
    parts.push_back({"word/numbering.xml", numbering_xml()});
    if (!notes.empty()) parts.push_back({"word/footnotes.xml", footnotes_xml(notes)});
    for (const image& im : images) parts.push_back({"word/media/" + im.file, im.bytes});
    return zip_parts(parts);
}

// ---- content ---------------------------------------------------------------

// Text of `words` words, Chinese or English.
std::string words_text(prng& rng, int words, bool cjk) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (cjk) {
            s += chinese[rng.below(chinese_count)];
            if (rng.below(6) == 0) s += "\xEF\xBC\x8C";  // ，
        } else {
            if (i) s += ' ';
            s += english[rng.below(english_count)];
        }
    }
    s += cjk ? "\xE3\x80\x82" : ". ";  // 。
    return s;
}

// One run with a random mix of bold, italic and colour.
void add_run(std::string& out, prng& rng, const std::string& text, bool cjk) {
    int f = rng.below(10);
    out += "<w:r>";
    if (f >= 5 || cjk) {
        out += "<w:rPr>";
        if (cjk) out += "<w:rFonts w:hint=\"eastAsia\"/>";
        if (f == 5 || f == 8) out += "<w:b/>";
        if (f == 6 || f == 8) out += "<w:i/>";
        if (f == 7 || f == 9) {
            out += "<w:color w:val=\"";
            out += colours[rng.below(5)];
            out += "\"/>";
        }
        out += "</w:rPr>";
    }
    out += "<w:t xml:space=\"preserve\">";
    out += text;
    out += "</w:t></w:r>";
}

void add_paragraph(std::string& out, prng& rng, int runs, int footnote_id = 0) {
    out += "<w:p>";
    for (int i = 0; i < runs; ++i) {
        bool cjk = rng.below(2) == 0;
        add_run(out, rng, words_text(rng, cjk ? 6 + rng.below(10) : 6 + rng.below(12), cjk), cjk);
        if (footnote_id && i == runs / 2)
            out += "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"" +
                   std::to_string(footnote_id) + "\"/></w:r>";
    }
    out += "</w:p>";
}

void add_heading(std::string& out, int level, const std::string& text) {
    out += "<w:p><w:pPr><w:pStyle w:val=\"Heading" + std::to_string(level) + "\"/></w:pPr><w:r><w:t>" + text +
           "</w:t></w:r></w:p>";
}

void add_list_item(std::string& out, prng& rng, int num_id, int level) {
    out += "<w:p><w:pPr><w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
           "\"/><w:numId w:val=\"" + std::to_string(num_id) + "\"/></w:numPr></w:pPr>";
    bool cjk = rng.below(2) == 0;
    add_run(out, rng, words_text(rng, 4 + rng.below(6), cjk), cjk);
    out += "</w:p>";
}

// x = (a + b) / c^2 + e^{i pi}, as a display equation.
void add_equation(std::string& out, int n) {
    auto mr = [](const std::string& t) { return "<m:r><m:t>" + t + "</m:t></m:r>"; };
    out += "<w:p><m:oMathPara><m:oMath>" + mr("x" + std::to_string(n) + "=") +
           "<m:f><m:num>" + mr("a+b") + "</m:num><m:den><m:sSup><m:e>" + mr("c") + "</m:e><m:sup>" + mr("2") +
           "</m:sup></m:sSup></m:den></m:f>" + mr("+") + "<m:sSup><m:e>" + mr("e") + "</m:e><m:sup>" +
           mr("i\xCF\x80") + "</m:sup></m:sSup></m:oMath></m:oMathPara></w:p>";
}

void add_cell(std::string& out, prng& rng, const std::string& props, bool with_text) {
    out += "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>" + props + "</w:tcPr><w:p>";
    if (with_text) {
        bool cjk = rng.below(2) == 0;
        add_run(out, rng, words_text(rng, 2 + rng.below(4), cjk), cjk);
    }
    out += "</w:p></w:tc>";
}

const char* const table_open =
    "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
    "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/>"
    "<w:gridCol w:w=\"2000\"/></w:tblGrid>";

// 6 rows x 4 columns: a header row, a gridSpan=2 cell and a 3-row vMerge.
void add_merged_table(std::string& out, prng& rng) {
    out += table_open;
    for (int r = 0; r < 6; ++r) {
        out += "<w:tr>";
        if (r == 0) out += "<w:trPr><w:tblHeader/></w:trPr>";
        if (r == 1) {
            add_cell(out, rng, "<w:gridSpan w:val=\"2\"/>", true);
            add_cell(out, rng, "", true);
            add_cell(out, rng, "", true);
            out += "</w:tr>";
            continue;
        }
        for (int c = 0; c < 4; ++c) {
            std::string props;
            if (c == 2 && r == 2) props = "<w:vMerge w:val=\"restart\"/>";
            else if (c == 2 && (r == 3 || r == 4)) props = "<w:vMerge/>";
            add_cell(out, rng, props, !(c == 2 && (r == 3 || r == 4)));
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
}

void add_image(std::string& out, const image& im, int n) {
    const std::string id = std::to_string(n + 1);
    out += "<w:p><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
           "<wp:extent cx=\"1828800\" cy=\"1828800\"/><wp:docPr id=\"" + id + "\" name=\"Picture " + id +
           "\" descr=\"gradient " + id + "\"/>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" + id + "\" name=\"" + im.file + "\"/><pic:cNvPicPr/></pic:nvPicPr>"
           "<pic:blipFill><a:blip r:embed=\"" + im.rel_id + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
           "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"1828800\"/></a:xfrm>"
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
           "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

}  // namespace

std::string generate_book(int scale) {
    prng rng(seed + static_cast<std::uint64_t>(scale));
    std::string body;
    std::vector<std::string> notes;
    std::vector<image> images;
    const int levels[] = {0, 1, 2, 1, 0, 1, 2, 0};
    int sub = 0;  // subsection counter: 100 per unit of scale
    for (int ch = 0; ch < 10 * scale; ++ch) {
        add_heading(body, 1, "Chapter " + std::to_string(ch + 1) + " \xE7\xAC\xAC" + std::to_string(ch + 1) +
                                 "\xE7\xAB\xA0");  // 第N章
        add_paragraph(body, rng, 8);
        for (int sec = 0; sec < 5; ++sec) {
            add_heading(body, 2, std::to_string(ch + 1) + "." + std::to_string(sec + 1) + " Section");
            add_paragraph(body, rng, 6);
            for (int ss = 0; ss < 2; ++ss, ++sub) {
                add_heading(body, 3,
                            std::to_string(ch + 1) + "." + std::to_string(sec + 1) + "." + std::to_string(ss + 1) +
                                " \xE5\xB0\x8F\xE8\x8A\x82");  // 小节
                for (int p = 0; p < 9; ++p) {
                    int note = 0;
                    if (p == 2) {
                        notes.push_back(words_text(rng, 12, sub % 2 == 0));
                        note = static_cast<int>(notes.size());
                    }
                    add_paragraph(body, rng, 10, note);
                }
                const int num_id = sub % 2 ? 2 : 1;
                for (int level : levels) add_list_item(body, rng, num_id, level);
                add_equation(body, sub);
                if (sub % 2 == 0) add_merged_table(body, rng);  // 50 per unit of scale
                if (sub % 10 == 1 || sub % 10 == 4 || sub % 10 == 7) {  // 30 per unit of scale
                    const int n = static_cast<int>(images.size());
                    images.push_back({"rIdImg" + std::to_string(n + 1), "image" + std::to_string(n + 1) + ".png",
                                      make_png(n)});
                    add_image(body, images.back(), n);
                }
                add_paragraph(body, rng, 6);
            }
        }
    }
    return build_package("Benchmark book " + std::to_string(scale) + "x", std::move(body), notes, images);
}

std::string generate_list_items(int items) {
    prng rng(seed + 101);
    std::string body;
    for (int i = 0; i < items; ++i) {
        // Runs of one level at a time with switches between the two lists.
        const int level = (i / 3) % 3;
        const int num_id = (i / 1000) % 2 ? 2 : 1;
        add_list_item(body, rng, num_id, level);
    }
    return build_package("List items " + std::to_string(items), std::move(body), {}, {});
}

std::string generate_long_table(int rows) {
    prng rng(seed + 202);
    std::string body = table_open;
    for (int r = 0; r < rows; ++r) {
        body += "<w:tr>";
        for (int c = 0; c < 4; ++c) add_cell(body, rng, "", true);
        body += "</w:tr>";
    }
    body += "</w:tbl><w:p/>";
    return build_package("Table of " + std::to_string(rows) + " rows", std::move(body), {}, {});
}

std::string generate_long_paragraph(std::size_t bytes) {
    prng rng(seed + 303);
    std::string body = "<w:p>";
    std::size_t text = 0;
    while (text < bytes) {
        bool cjk = rng.below(2) == 0;
        std::string t;
        while (t.size() < 1024) t += words_text(rng, 8, cjk);
        text += t.size();
        add_run(body, rng, t, cjk);
    }
    body += "</w:p>";
    return build_package("One long paragraph", std::move(body), {}, {});
}

std::string generate_nested_tables(int depth) {
    std::string body;
    for (int level = 1; level <= depth; ++level)
        body += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
                "<w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>level " +
                std::to_string(level) + "</w:t></w:r></w:p>";
    body += "<w:p><w:r><w:t>innermost</w:t></w:r></w:p>";
    for (int level = 1; level <= depth; ++level) body += "</w:tc></w:tr></w:tbl>";
    body += "<w:p/>";
    return build_package("Tables nested " + std::to_string(depth) + " deep", std::move(body), {}, {});
}

int deepest_parsable_tables() {
    // w:document, w:body, then w:tbl/w:tr/w:tc per level, then the innermost
    // w:p/w:r/w:t: 5 + 3 * depth elements on the deepest path.
    return (docx::limits::max_xml_depth - 5) / 3;
}

std::vector<std::string> document_names() {
    const std::string deep = std::to_string(deepest_parsable_tables());
    return {"book-1x", "book-2x", "book-4x", "book-8x", "list-100000", "table-20000rows", "paragraph-5MB",
            "nested-" + deep, "nested-200"};
}

std::string generate_named(const std::string& name) {
    for (int scale : {1, 2, 4, 8})
        if (name == "book-" + std::to_string(scale) + "x") return generate_book(scale);
    if (name == "list-100000") return generate_list_items(100000);
    if (name == "table-20000rows") return generate_long_table(20000);
    if (name == "paragraph-5MB") return generate_long_paragraph(std::size_t(5) << 20);
    if (name == "nested-" + std::to_string(deepest_parsable_tables()))
        return generate_nested_tables(deepest_parsable_tables());
    if (name == "nested-200") return generate_nested_tables(200);
    return {};
}

}  // namespace bench
