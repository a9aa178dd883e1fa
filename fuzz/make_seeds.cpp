// Writes the fuzz seed corpus: small documents, one feature each, in the
// three shapes the targets take. Usage: fuzz_make_seeds OUT_DIR
// → OUT_DIR/package/*.docx, OUT_DIR/document/*.xml, OUT_DIR/parts/*.txt,
// OUT_DIR/metafile/*.emf|*.wmf, OUT_DIR/chart/*.xml, OUT_DIR/shape/*.xml,
// OUT_DIR/compound/*.doc, OUT_DIR/doc/*.bin (see doc_seeds.h)
#include "doc_seeds.h"
#include "fuzz_support.h"
#include "hostile.h"
#include "chart_xml.h"
#include "metafile_builder.h"
#include "wordml.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The name becomes a file stem and the body the content of a main document. main writes each entry
// as document/NAME.xml, package/NAME.docx and parts/NAME.txt, then once more per side_parts entry.
// Names have to differ from each other and from the package-level cases such as "strict" or
// "utf16", because write() replaces a file that is already there.
struct snippet {
    const char* name;
    // Block-level markup with no root element. fuzz::document_xml makes it a document, so prefixes
    // such as w: or m: have to be declared by that wrapper or, like c: in the chart body, on the
    // element itself. An empty body is a case too.
    const char* body;
};

// One construct per entry, written the way Word writes it.
const snippet bodies[] = {
    {"plain", "<w:p><w:r><w:t xml:space=\"preserve\">Plain text </w:t></w:r><w:r><w:t>&amp; more &lt;b&gt;</w:t></w:r></w:p>"},
    {"formatting",
     "<w:p><w:pPr><w:jc w:val=\"center\"/><w:ind w:firstLine=\"720\"/></w:pPr>"
     "<w:r><w:rPr><w:b/><w:i/><w:u w:val=\"double\"/><w:strike/><w:vertAlign w:val=\"superscript\"/>"
     "<w:color w:val=\"00FF00\"/><w:highlight w:val=\"yellow\"/><w:smallCaps/><w:sz w:val=\"48\"/></w:rPr>"
     "<w:t>styled</w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Strong\"/><w:dstrike/><w:caps/></w:rPr><w:t>strong</w:t></w:r>"
     "<w:r><w:rPr><w:rStyle w:val=\"Hidden\"/></w:rPr><w:t>hidden</w:t></w:r></w:p>"},
    {"heading", "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
                "<w:p><w:pPr><w:pStyle w:val=\"Loop1\"/></w:pPr><w:r><w:t>cycle</w:t></w:r></w:p>"},
    {"breaks", "<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:tab/><w:t>c</w:t><w:br w:type=\"page\"/><w:cr/>"
               "<w:noBreakHyphen/><w:softHyphen/><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>"
               "<w:sym w:font=\"Symbol\" w:char=\"F061\"/></w:r></w:p>"},
    {"list",
     "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>one</w:t></w:r></w:p>"
     "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>one.a</w:t></w:r></w:p>"
     "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"3\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>deep</w:t></w:r></w:p>"
     "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr><w:r><w:t>bullet</w:t></w:r></w:p>"
     "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/></w:numPr></w:pPr><w:r><w:t>five</w:t></w:r></w:p>"
     "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"4\"/></w:numPr></w:pPr><w:r><w:t>linked</w:t></w:r></w:p>"
     "<w:p><w:pPr><w:pStyle w:val=\"ListNumber\"/></w:pPr><w:r><w:t>by style</w:t></w:r></w:p>"
     "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"99\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>ilvl 99</w:t></w:r></w:p>"
     "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"-1\"/><w:numId w:val=\"77\"/></w:numPr></w:pPr><w:r><w:t>x</w:t></w:r></w:p>"},
    {"table",
     "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:jc w:val=\"center\"/>"
     "<w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/>"
     "<w:gridCol w:w=\"1000\"/></w:tblGrid>"
     "<w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/><w:shd w:fill=\"CCCCCC\"/></w:tcPr>"
     "<w:p><w:r><w:t>head</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>h3</w:t></w:r></w:p></w:tc></w:tr>"
     "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/><w:vAlign w:val=\"center\"/></w:tcPr><w:p><w:r><w:t>tall</w:t></w:r></w:p></w:tc>"
     "<w:tc><w:tcPr><w:tcBorders><w:top w:val=\"single\" w:sz=\"12\" w:color=\"FF0000\"/><w:left w:val=\"dotted\"/>"
     "</w:tcBorders></w:tcPr><w:p/></w:tc><w:tc><w:tcPr><w:hMerge w:val=\"restart\"/></w:tcPr><w:p/></w:tc></w:tr>"
     "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p><w:r><w:t>cont</w:t></w:r></w:p></w:tc>"
     "<w:tc><w:tcPr><w:hMerge w:val=\"continue\"/></w:tcPr><w:p/></w:tc></w:tr>"
     "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"1000000000\"/></w:tcPr><w:p><w:r><w:t>wide</w:t></w:r></w:p></w:tc></w:tr>"
     "</w:tbl>"},
    {"nested_table",
     "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:sdt><w:sdtContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:sdtContent></w:sdt>"
     "</w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr><w:sdt><w:sdtContent><w:tr><w:tc><w:p><w:r><w:t>sdt row</w:t></w:r></w:p>"
     "</w:tc></w:tr></w:sdtContent></w:sdt></w:tbl>"},
    {"hyperlinks",
     "<w:p><w:hyperlink r:id=\"rId2\"><w:r><w:t>web</w:t></w:r></w:hyperlink>"
     "<w:hyperlink r:id=\"rId3\"><w:r><w:t>js</w:t></w:r></w:hyperlink>"
     "<w:hyperlink r:id=\"rId4\"><w:r><w:t>data</w:t></w:r></w:hyperlink>"
     "<w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>inside</w:t></w:r></w:hyperlink>"
     "<w:hyperlink r:id=\"rIdMissing\" w:anchor=\"x\"><w:r><w:t>missing</w:t></w:r></w:hyperlink>"
     "<w:bookmarkStart w:id=\"0\" w:name=\"_Toc1\"/><w:r><w:t>target</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"},
    {"fields",
     "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> HYPERLINK "
     "\"http://example.com/\" \\l \"part\" \\o \"tip\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
     "<w:r><w:t>field link</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
     "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK \"javascript:alert(1)\"</w:instrText></w:r>"
     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>bad</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
     "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGEREF _Toc1 \\h </w:instrText></w:r>"
     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
     "<w:fldSimple w:instr=\" REF _Toc1 \\h \"><w:r><w:t>ref</w:t></w:r></w:fldSimple>"
     "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:checkBox><w:default w:val=\"1\"/></w:checkBox></w:ffData>"
     "</w:fldChar></w:r><w:r><w:instrText> FORMCHECKBOX </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r></w:p>"},
    {"eq_fields",
     "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> EQ \\b\\lc\\{(\\a\\al"
     "\\co2(</w:instrText></w:r><w:r><w:instrText>\\f(1,2),x\\s\\up8(2),\\r(3,y),\\i\\su(k=1,n,k)))</w:instrText></w:r>"
     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>cached</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
     "<w:fldSimple w:instr=\" EQ \\o(=,\\s\\up5(def)) \\x(\\l(a;b)) \\d\\fo10()\"><w:r><w:t>=</w:t></w:r></w:fldSimple>"
     "<w:fldSimple w:instr=\"EQ \\f(1,\"><w:r><w:t>kept</w:t></w:r></w:fldSimple></w:p>"},
    {"notes",
     "<w:p><w:r><w:t>see</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r>"
     "<w:r><w:endnoteReference w:id=\"1\"/></w:r><w:r><w:footnoteReference w:id=\"99\"/></w:r>"
     "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"1\"/><w:t>*</w:t></w:r>"
     "<w:commentRangeStart w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r></w:p>"},
    {"changes",
     "<w:p><w:ins w:id=\"1\" w:author=\"a\"><w:r><w:t>inserted</w:t></w:r></w:ins>"
     "<w:del w:id=\"2\" w:author=\"a\"><w:r><w:delText>deleted</w:delText></w:r></w:del>"
     "<w:moveFrom><w:r><w:delText>moved</w:delText></w:r></w:moveFrom><w:moveTo><w:r><w:t>moved</w:t></w:r></w:moveTo></w:p>"
     "<w:del><w:p><w:r><w:t>whole paragraph</w:t></w:r></w:p></w:del>"},
    {"chart",
     "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"4572000\" cy=\"2743200\"/><wp:docPr id=\"2\" name=\"Chart 1\"/>"
     "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
     "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdChart\"/>"
     "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>"},
    {"drawing",
     "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/><wp:docPr id=\"1\" name=\"p\" descr=\"alt &quot;text\"/>"
     "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
     "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"i\"/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId1\"/></pic:blipFill>"
     "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>"
     "<w:drawing><wp:anchor><wp:extent cx=\"-5\" cy=\"99999999999999999999\"/><a:graphic><a:graphicData><pic:pic>"
     "<pic:blipFill><a:blip r:link=\"rId5\"/></pic:blipFill></pic:pic><pic:pic><pic:blipFill><a:blip r:embed=\"rId6\"/>"
     "</pic:blipFill></pic:pic><pic:pic><pic:blipFill><a:blip r:embed=\"rId7\"/></pic:blipFill></pic:pic>"
     "<pic:pic><pic:blipFill><a:blip r:embed=\"rId8\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
     "</wp:anchor></w:drawing></w:r></w:p>"},
    {"vml",
     "<w:p><w:r><w:pict><v:shape style=\"width:72pt;height:1in\"><v:imagedata r:id=\"rId1\" o:title=\"vml\"/>"
     "<v:textbox><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict>"
     "<w:object><v:shape style=\"width:-1e309pt;height:nanmm\"><v:imagedata r:id=\"rId3\"/></v:shape>"
     "<o:OLEObject r:id=\"rId1\"/></w:object></w:r></w:p>"},
    {"alternate_content",
     "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData>"
     "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:t>choice</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp>"
     "</a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox><w:txbxContent>"
     "<w:p><w:r><w:t>fallback</w:t></w:r></w:p></w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent>"
     "</w:r></w:p><mc:AlternateContent xmlns:x=\"urn:unknown\"><mc:Choice Requires=\"x\"><w:p/></mc:Choice>"
     "<mc:Fallback><w:p><w:r><w:t>block fallback</w:t></w:r></w:p></mc:Fallback></mc:AlternateContent>"},
    {"math",
     "<w:p><m:oMathPara><m:oMath><m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b</m:t></m:r></m:den></m:f>"
     "<m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r></m:sup></m:sSup>"
     "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/><m:e><m:r><m:t>y</m:t></m:r></m:e></m:rad>"
     "<m:nary><m:naryPr><m:chr m:val=\"\xe2\x88\x91\"/></m:naryPr><m:sub><m:r><m:t>i</m:t></m:r></m:sub><m:sup/>"
     "<m:e><m:r><m:t>i</m:t></m:r></m:e></m:nary><m:d><m:dPr><m:begChr m:val=\"[\"/></m:dPr><m:e><m:r><m:t>z</m:t></m:r>"
     "</m:e></m:d><m:m><m:mr><m:e><m:r><m:t>1</m:t></m:r></m:e><m:e><m:r><m:t>0</m:t></m:r></m:e></m:mr></m:m>"
     "<m:eqArr><m:e><m:r><m:t>p&amp;=q</m:t></m:r></m:e></m:eqArr><m:acc><m:e><m:r><m:t>v</m:t></m:r></m:e></m:acc>"
     "<m:func><m:fName><m:r><m:t>sin</m:t></m:r></m:fName><m:e><m:r><m:t>t</m:t></m:r></m:e></m:func>"
     "</m:oMath></m:oMathPara></w:p><w:p><w:r><w:t>inline </w:t></w:r><m:oMath><m:sSubSup><m:e><m:r><m:t>x</m:t></m:r></m:e>"
     "<m:sub><m:r><m:t>1</m:t></m:r></m:sub><m:sup><m:r><m:t>2</m:t></m:r></m:sup></m:sSubSup></m:oMath></w:p>"},
    {"sdt_ruby_smarttag",
     "<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent><w:p><w:smartTag><w:r><w:t>tag</w:t></w:r></w:smartTag>"
     "<w:customXml><w:r><w:t>xml</w:t></w:r></w:customXml><w:dir w:val=\"rtl\"><w:r><w:t>rtl</w:t></w:r></w:dir>"
     "<w:r><w:ruby><w:rubyPr/><w:rt><w:r><w:t>kan</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>\xe6\xbc\xa2</w:t></w:r></w:rubyBase>"
     "</w:ruby></w:r></w:p></w:sdtContent></w:sdt><w:altChunk r:id=\"rId1\"/>"
     "<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:t>\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d</w:t></w:r></w:p>"},
    {"section", "<w:p><w:r><w:t>last</w:t></w:r></w:p><w:sectPr><w:footnotePr><w:numFmt w:val=\"upperRoman\"/></w:footnotePr>"
                "<w:headerReference w:type=\"default\" r:id=\"rId9\"/><w:pgSz w:w=\"-1\" w:h=\"99999999999\"/></w:sectPr>"},
    {"odd_numbers",
     "<w:p><w:pPr><w:ind w:firstLine=\"-99999999999999999999\" w:left=\"nan\"/><w:jc w:val=\"\"/></w:pPr>"
     "<w:r><w:rPr><w:sz w:val=\"-4\"/><w:color w:val=\"zzzzzz\"/><w:position w:val=\"1e400\"/></w:rPr><w:t>odd</w:t></w:r></w:p>"},
    {"empty", ""},
};

// Three fragments that main wraps with styles_xml, numbering_xml and footnotes_xml and joins after
// a body. They are written as a set, since the loops run from one part into another. The name is
// the prefix of the output, as in parts/cycles_list.txt.
struct side_parts {
    const char* name;
    // In "cycles", A is based on B and B on A, while Self is based on and linked to itself, so
    // following basedOn without a visited check or a depth limit doesn't end.
    const char* styles;
    // In "cycles" the loop crosses parts: num 1 uses abstractNum 0, which defers to style A, and
    // style A names numId 1 again. In "extremes", num 2 points at abstractNum 7, which the
    // fragment doesn't define, and a style asks for numId 2147483648, one more than a signed
    // 32-bit int holds.
    const char* numbering;
    // In "cycles", note 1 holds a reference to note 1. It takes a body that cites note 1 to reach
    // it, which the "notes" body does, so the pair lands in parts/cycles_notes.txt.
    const char* footnotes;
};

// Styles, numbering and notes with the loops and extremes a hostile
// document could carry.
const side_parts sides[] = {
    {"cycles",
     "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:basedOn w:val=\"B\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/>"
     "</w:numPr></w:pPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"B\"><w:basedOn w:val=\"A\"/></w:style>"
     "<w:style w:type=\"paragraph\" w:styleId=\"Self\"><w:basedOn w:val=\"Self\"/><w:link w:val=\"Self\"/></w:style>",
     "<w:abstractNum w:abstractNumId=\"0\"><w:numStyleLink w:val=\"A\"/></w:abstractNum>"
     "<w:abstractNum w:abstractNumId=\"1\"><w:styleLink w:val=\"A\"/><w:numStyleLink w:val=\"A\"/></w:abstractNum>"
     "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>",
     "<w:footnote w:id=\"1\"><w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p></w:footnote>"},
    {"extremes",
     "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"99999999999\"/></w:rPr></w:rPrDefault></w:docDefaults>"
     "<w:style w:type=\"paragraph\" w:styleId=\"A\" w:default=\"1\"><w:pPr><w:outlineLvl w:val=\"-7\"/>"
     "<w:numPr><w:ilvl w:val=\"99\"/><w:numId w:val=\"2147483648\"/></w:numPr></w:pPr></w:style>",
     "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"99\"><w:start w:val=\"-5\"/><w:numFmt w:val=\"upperRoman\"/>"
     "<w:lvlText w:val=\"%1%2%3%4%5%6%7%8%9%10%\"/></w:lvl><w:lvl w:ilvl=\"0\"><w:start w:val=\"99999999999999\"/>"
     "<w:numFmt w:val=\"ordinalText\"/><w:lvlText w:val=\"%1\"/><w:isLgl/></w:lvl></w:abstractNum>"
     "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"-1\"/>"
     "</w:lvlOverride></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"7\"/></w:num>",
     "<w:footnote w:id=\"1\"><w:tbl><w:tr><w:tc><w:p><w:r><w:t>table in note</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
     "</w:footnote>"},
};

// Replaces the file at path with exactly these bytes. The folder has to exist already, since
// opening a stream creates the file but not its parents. A failure throws, so a run doesn't carry
// on with a seed missing.
void write(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps the seeds identical across platforms: in text mode Windows would turn each
    // 0x0A inside a zip or metafile into two bytes.
    std::ofstream out(path, std::ios::binary);
    // The length comes from the string, not from a terminator, so the zero bytes in zips,
    // metafiles and UTF-16 text are written as well.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check covers both steps: if the open failed, the write on that stream leaves it in a
    // failed state too.
    if (!out) throw std::runtime_error("can't write " + path.string());
}

// Small pictures for fuzz_metafile, one family of records each, built as
// the metafile tests build them.
void write_metafiles(const fs::path& dir) {
    using namespace docx_test::metafiles;
    // Does nothing when the folder is there, as it is when main calls this. It lets the function
    // be called for a fresh folder as well.
    fs::create_directories(dir);
    // In the calls below, rec() is given a list of numbers and record() a ready byte string, for
    // records that mix field widths or carry text. Both can be chained, and done() gives the bytes
    // to write.
    emf shapes(96, 48);
    // The first field of an EMF create record is the handle the object is stored under, and
    // SELECTOBJECT names it afterwards. The brush is 1 and the pen below is 2; selecting the pen
    // leaves the brush in use, since each kind of object has its own place.
    shapes.rec(CREATEBRUSHINDIRECT, {1, 0, rgb(255, 0, 0), 0}).rec(SELECTOBJECT, {1});
    shapes.rec(CREATEPEN, {2, 0, 3, 0, rgb(0, 0, 255)}).rec(SELECTOBJECT, {2});
    // Boxes are given as left, top, right, bottom. The rounded one adds the width and height of
    // its corner ellipse, here 10 by 10.
    shapes.rec(RECTANGLE, {0, 0, 20, 20}).rec(ELLIPSE, {10, 10, 40, 30}).rec(ROUNDRECT, {0, 0, 40, 20, 10, 10});
    // The pie has its box, then the two points whose rays bound the slice: (20,10) and (10,0). The
    // polyline has a bounding box left at zero, a count of 2, then the points (1,1) and (9,9).
    shapes.rec(PIE, {0, 0, 20, 20, 20, 10, 10, 0}).rec(POLYLINE, {0, 0, 0, 0, 2, 1, 1, 9, 9});
    // The 16 in the name refers to the points: bounds and count stay 32-bit, the coordinates are
    // 16-bit, hence two byte strings put together. The count has to match what follows: 3 points,
    // 6 numbers.
    shapes.record(POLYGON16, u32s({0, 0, 0, 0, 3}) + u16s({1, 2, 30, 2, 15, 40}));
    // Deletes the brush while it is still selected, so a reader has to cope with a current object
    // whose handle is gone.
    shapes.rec(DELETEOBJECT, {1});
    write(dir / "shapes.emf", shapes.done());

    emf paths(96, 96);
    // The state is saved first, so that RESTOREDC has something to return to. The transform is set
    // to identity and then combined with a shift of 5,5, which puts the path corner (50,50) at
    // (55,55).
    paths.rec(SAVEDC, {}).record(SETWORLDTRANSFORM, xform(1, 0, 0, 1, 0, 0)).record(MODIFYWORLDTRANSFORM, xform(1, 0, 0, 1, 5, 5) + u32s({2}));
    // Between BEGINPATH and ENDPATH the lines are collected instead of drawn. Two lines give
    // (0,0), (50,0), (50,50), and CLOSEFIGURE adds the third side back to the start.
    paths.rec(BEGINPATH, {}).rec(MOVETOEX, {0, 0}).rec(LINETO, {50, 0}).rec(LINETO, {50, 50}).rec(CLOSEFIGURE, {});
    // The path has to be ended before it can be filled. The clip is set after the fill, and
    // RESTOREDC with -1 goes back to the most recently saved state, dropping clip and transform
    // together.
    paths.rec(ENDPATH, {}).rec(FILLPATH, {0, 0, 50, 50}).rec(INTERSECTCLIPRECT, {0, 0, 40, 40}).rec(RESTOREDC, {-1});
    write(dir / "paths.emf", paths.done());

    emf text(192, 96);
    // The font gets handle 1, the one selected next. A negative height asks for characters 20
    // units high, where a positive one would mean the whole line cell.
    text.record(EXTCREATEFONTINDIRECTW, font_record(1, -20, u"Arial", 0, 700)).rec(SELECTOBJECT, {1});
    text.rec(SETTEXTCOLOR, {rgb(0, 128, 0)}).rec(SETTEXTALIGN, {24});
    // The text carries the characters that need escaping in markup, so a converter that copies
    // them raw gives broken output. There is one advance per character: five of each.
    text.record(EXTTEXTOUTW, text_record(5, 50, u"a<&>\"", {10, 10, 10, 10, 10}, 0x100));
    write(dir / "text.emf", text.done());

    // Two rows of two 24-bit pixels. A row is 2 × 3 = 6 bytes and has to be filled up to a
    // multiple of four, hence the two zero bytes after each. The explicit length 6 is needed
    // because the first literal starts with a zero byte and would otherwise give an empty string.
    std::string bits = std::string("\x00\x00\xff\x00\xff\x00", 6) + std::string(2, '\0') +
                       std::string("\xff\x00\x00\xff\xff\xff", 6) + std::string(2, '\0');
    emf bitmap(48, 24);
    // The 2 by 2 image is stretched over the whole 48 by 24 picture, so source and target sizes
    // differ on both axes.
    bitmap.record(STRETCHDIBITS, stretchdibits(0, 0, 48, 24, make_dib(2, 2, 24, bits), 2, 2));
    // No pen or brush has been selected in this picture, so the rectangle relies on the defaults a
    // reader starts with.
    bitmap.rec(RECTANGLE, {0, 0, 5, 5});
    write(dir / "bitmap.emf", bitmap.done());

    wmf w(100, 100, 96);
    // WMF records store their arguments in reverse order, so a pair here is y before x. It doesn't
    // show while both are equal, but it does in the text and rectangle records further down.
    w.rec(META_SETWINDOWORG, {0, 0}).rec(META_SETWINDOWEXT, {100, 100});
    // Unlike EMF, a WMF create record carries no handle: the object takes the lowest free slot.
    // The brush is therefore 0 and the font created below is 1, and adding or moving a create
    // record renumbers the ones after it.
    w.record(META_CREATEBRUSHINDIRECT, wmf_brush(rgb(255, 0, 0))).rec(META_SELECTOBJECT, {0});
    // The rectangle is stored as bottom, right, top, left, so this one runs from (0,0) to (10,10).
    // The polygon is an exception to the reversed order: a count of 3, then x before y for (0,0),
    // (10,0) and (5,8).
    w.rec(META_RECTANGLE, {10, 10, 0, 0}).rec(META_POLYGON, {3, 0, 0, 10, 0, 5, 8});
    w.rec(META_MOVETO, {5, 5}).rec(META_LINETO, {50, 50});
    w.record(META_CREATEFONTINDIRECT, wmf_font(-12, 0, "Arial")).rec(META_SELECTOBJECT, {1});
    // A colour is one 32-bit value, passed here as two 16-bit halves. The text record is the
    // length, the characters, then y and x, so "ab" starts at x 10, y 20. Text of odd length would
    // need a padding byte to keep the record in whole 16-bit words.
    w.rec(META_SETTEXTCOLOR, {0, 0}).record(META_TEXTOUT, u16s({2}) + "ab" + u16s({20, 10}));
    w.rec(META_DELETEOBJECT, {0});
    write(dir / "shapes.wmf", w.done());

    // An equation as old equation editors draw it: symbol-font codes, a
    // hairline radical, a fraction bar thinner than a pixel, a hatched box.
    wmf eq(1440, 720, 1440);
    // Nothing is deleted in this picture, so the create records fill slots 0 to 5 in order, and
    // each is selected right after it is made.
    eq.record(META_CREATEFONTINDIRECT, wmf_font(-300, 2, "Symbol")).rec(META_SELECTOBJECT, {0});
    // The count is in bytes: "a" and three codes above 0x7F, four in all. Those codes mean
    // something only through the selected font, so a reader that takes them for Latin text shows
    // the wrong letters.
    eq.record(META_TEXTOUT, u16s({4}) + "a\xe5\xe6\xf2" + u16s({300, 10}));
    eq.record(META_CREATEFONTINDIRECT, wmf_font(-300, 2, "MT Extra")).rec(META_SELECTOBJECT, {1});
    eq.record(META_TEXTOUT, u16s({2}) + "Lh" + u16s({300, 700}));
    // A WMF pen is three 16-bit fields, the style and a width in x and y, then a 32-bit colour. A
    // width of 0 means the thinnest line the device can draw, not an invisible one.
    eq.record(META_CREATEPENINDIRECT, u16s({0, 0, 0}) + u32s({0})).rec(META_SELECTOBJECT, {2});
    // With y first, this is a level line at y 400 from x 100 to x 1300.
    eq.rec(META_MOVETO, {400, 100}).rec(META_LINETO, {400, 1300});
    // A new pen has to be selected before the bar, or the rectangle would get the hairline as its
    // outline.
    eq.record(META_CREATEPENINDIRECT, u16s({5, 0, 0}) + u32s({0})).rec(META_SELECTOBJECT, {3});
    eq.record(META_CREATEBRUSHINDIRECT, wmf_brush(0)).rec(META_SELECTOBJECT, {4});
    // The fraction bar is a filled box and not a line: x 100 to 1300, y 495 to 500. At only 5
    // units high it vanishes if its height is rounded down to whole pixels.
    eq.rec(META_RECTANGLE, {500, 1300, 495, 100});
    // Spelled out field by field because wmf_brush is given just a colour, while a hatched brush
    // also needs its style in front and the hatch pattern behind.
    eq.record(META_CREATEBRUSHINDIRECT, u16s({2}) + u32s({rgb(0, 0, 255)}) + u16s({3})).rec(META_SELECTOBJECT, {5});
    // Runs from x 1000 to 1300 and y 600 to 700, clear of the bar so the pattern shows by itself.
    eq.rec(META_RECTANGLE, {700, 1300, 600, 1000});
    write(dir / "equation.wmf", eq.done());

    emf eq_wide(96, 48);
    eq_wide.record(EXTCREATEFONTINDIRECTW, font_record(1, -20, u"Symbol", 0, 400, 2)).rec(SELECTOBJECT, {1});
    // The same kind of symbol codes, but in EMF text they are 16-bit and sit in the private use
    // area from U+F000, so a reader has to map them by font before they are readable.
    eq_wide.record(EXTTEXTOUTW, text_record(5, 20, u"\uF061\uF0E6\uF0E7\uF0E8", {5, 5, 5, 5}, 0x100));
    // No advances are given this time, unlike the line above, which covers text whose spacing list
    // is empty.
    eq_wide.record(EXTTEXTOUTW, text_record(5, 40, u"\uF061\uF080", {}, 0x100));
    write(dir / "equation.emf", eq_wide.done());
}

// Chart parts for fuzz_chart, one kind each; the last one carries a theme
// after the separator.
void write_charts(const fs::path& dir) {
    using namespace docx_test::charts;
    fs::create_directories(dir);
    // Shared by the bar, line, area, radar and combo charts. The values include a negative one, a
    // gap in Q2 and 1e308, which is so near the largest double that doubling it gives infinity;
    // that puts sums, axis ranges and label steps to the test.
    const std::vector<series> two = {
        {"North", {"Q1", "Q2", "Q3"}, {"4.3", "-2.5", "3.5"}, "<c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></c:spPr>", {}},
        {"South", {"Q1", "Q2", "Q3"}, {"2", "", "1e308"}, "<c:spPr><a:solidFill><a:schemeClr val=\"accent2\"><a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill></c:spPr>", {}}};
    // Point indexes count from 0, so idx 1 recolours the second slice, B, and leaves the others to
    // the automatic colours.
    const std::vector<series> pie_series = {
        {"Share", {"A", "B", "C"}, {"5", "3", "2"}, "<c:dPt><c:idx val=\"1\"/><c:spPr><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></c:spPr></c:dPt>", {}}};
    // The last list, empty in the other series, is paired with the values here: (1,1), (2,4),
    // (3,9). There are no categories.
    const std::vector<series> xy = {{"Points", {}, {"1", "4", "9"}, "", {"1", "2", "3"}}};
    // A line on a second value axis (ids 3 and 4) beside columns.
    std::string secondary_line = group("c:lineChart", "", two);
    // Has to match the text group() puts out, character for character. If that changes, find()
    // returns npos and replace() throws std::out_of_range, so the mismatch stops the run instead
    // of quietly leaving both charts on the same axes.
    const std::string first_ids = "<c:axId val=\"1\"/><c:axId val=\"2\"/>";
    secondary_line.replace(secondary_line.find(first_ids), first_ids.size(), "<c:axId val=\"3\"/><c:axId val=\"4\"/>");
    // The two axes name each other through crossAx, 3 to 4 and 4 to 3, and the line chart refers
    // to both ids. The category axis is marked deleted, so just the value axis on the right is
    // meant to show.
    const std::string secondary_axes =
        "<c:catAx><c:axId val=\"3\"/><c:delete val=\"1\"/><c:axPos val=\"b\"/><c:crossAx val=\"4\"/></c:catAx>"
        "<c:valAx><c:axId val=\"4\"/><c:delete val=\"0\"/><c:axPos val=\"r\"/><c:crossAx val=\"3\"/></c:valAx>";
    // Holds a std::string, unlike snippet, because these documents are put together at run time.
    struct seed {
        const char* name;
        std::string xml;
    };
    // The doughnut takes the same series twice to get two rings. In "combo_theme" the theme
    // defines dk1 and accent1 but not accent2, which the "South" series asks for, so the lookup of
    // a missing theme colour is covered as well. The separator is added as a string of one
    // character.
    const seed seeds[] = {
        {"column", chart_space(title("Sales &amp; &lt;costs&gt;"), group("c:barChart", "<c:barDir val=\"col\"/><c:grouping val=\"clustered\"/><c:dLbls><c:showVal val=\"1\"/></c:dLbls>", two) + axes("", "<c:majorGridlines/>"))},
        {"bar_stacked", chart_space("", group("c:bar3DChart", "<c:barDir val=\"bar\"/><c:grouping val=\"percentStacked\"/>", two) + axes())},
        {"line", chart_space("", group("c:lineChart", "<c:grouping val=\"standard\"/><c:marker val=\"1\"/>", two) + axes(), "<c:legend><c:legendPos val=\"b\"/></c:legend>")},
        {"area", chart_space("", group("c:areaChart", "<c:grouping val=\"stacked\"/>", two) + axes("<c:title><c:tx><c:rich><a:p><a:r><a:t>Quarter</a:t></a:r></a:p></c:rich></c:tx></c:title>", "<c:scaling><c:min val=\"-5\"/><c:max val=\"10\"/></c:scaling>"))},
        {"pie", chart_space("", group("c:pieChart", "<c:varyColors val=\"1\"/><c:firstSliceAng val=\"90\"/><c:dLbls><c:showVal val=\"1\"/><c:showPercent val=\"1\"/></c:dLbls>", pie_series))},
        {"doughnut", chart_space(title("Ring"), group("c:doughnutChart", "<c:varyColors val=\"1\"/><c:holeSize val=\"60\"/>", {pie_series[0], pie_series[0]}))},
        {"scatter", chart_space("", group("c:scatterChart", "<c:scatterStyle val=\"lineMarker\"/>", xy) + scatter_axes())},
        {"radar", chart_space("", group("c:radarChart", "", two) + axes())},
        {"combo_theme", chart_space("", group("c:barChart", "<c:barDir val=\"col\"/>", two) + secondary_line + axes() + secondary_axes) +
                            std::string(1, fuzz::part_separator) +
                            "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
                            "<a:clrScheme name=\"x\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
                            "<a:accent1><a:srgbClr val=\"123456\"/></a:accent1></a:clrScheme></a:themeElements></a:theme>"},
    };
    // The extension is .xml for the theme case too, although chart, separator and theme together
    // aren't one well-formed document.
    for (const seed& s : seeds) write(dir / (std::string(s.name) + ".xml"), s.xml);
}

}  // namespace

// Drawings for fuzz_shape: wps shapes and a group, custom outlines, VML
// shapes, a SmartArt layout and data part; the first carries a theme.
void write_shapes(const fs::path& dir) {
    fs::create_directories(dir);
    // Pasted straight after the element name in each seed, so it has to begin with a space, as dsp
    // below does. Every seed declares its own prefixes because none has a surrounding document to
    // do it.
    const std::string ns = docx_test::ooxml_namespaces;
    const std::string dsp =
        " xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\""
        " xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"";
    // Builds one shape from its outline and its fill or line. Geometry comes first because the
    // schema wants that order inside spPr. With an empty look the colours have to come from the
    // style element: accent1 for the line, accent2 for the fill.
    auto wsp = [](const std::string& geometry, const std::string& look) {
        // Sizes are in EMU, 9525 to a pixel at 96 dpi, so the shape is 100 by 50 pixels, offset by
        // one. Angles are in 60000ths of a degree, which makes 600000 a turn of 10 degrees,
        // combined with a horizontal flip.
        return "<wps:wsp><wps:spPr><a:xfrm rot=\"600000\" flipH=\"1\"><a:off x=\"9525\" y=\"9525\"/>"
               "<a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>" + geometry + look +
               "</wps:spPr><wps:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef>"
               "<a:fillRef idx=\"1\"><a:schemeClr val=\"accent2\"/></a:fillRef></wps:style><wps:bodyPr/></wps:wsp>";
    };
    // Line widths are in EMU as well: 19050 / 12700 = 1.5 points. The two ends have different
    // heads, so swapping start and end would show.
    const std::string arrow_line = "<a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
                                   "<a:headEnd type=\"triangle\"/><a:tailEnd type=\"arrow\"/></a:ln>";
    // The path has its own 100 by 100 grid, which is stretched to the shape: with wsp's size, x
    // 100 becomes 100 pixels but y 100 only 50. The outline uses a line, a cubic curve with three
    // points and a quadratic one with two, ending where it began before the close.
    const std::string custom =
        "<a:custGeom><a:pathLst><a:path w=\"100\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
        "<a:lnTo><a:pt x=\"100\" y=\"0\"/></a:lnTo><a:cubicBezTo><a:pt x=\"100\" y=\"50\"/><a:pt x=\"50\" y=\"100\"/>"
        "<a:pt x=\"0\" y=\"100\"/></a:cubicBezTo><a:quadBezTo><a:pt x=\"0\" y=\"50\"/><a:pt x=\"0\" y=\"0\"/></a:quadBezTo>"
        "<a:close/></a:path></a:pathLst></a:custGeom>";
    struct seed {
        const char* name;
        std::string xml;
    };
    // In "group" the child space is 3810000 wide and the group 1905000, so children are halved: a
    // 100 pixel shape comes out 50 wide. In "vml_rect" the suffix f means 65536ths, so the corner
    // is 10923 / 65536, about a sixth. "vml_line" ends above its start, at -10pt. The theme in
    // "presets_theme" has accent1 alone, while wsp's style also asks for accent2.
    const seed seeds[] = {
        {"presets_theme", "<a:graphicData" + ns + ">" + wsp("<a:prstGeom prst=\"rightArrow\"/>", "") +
                              wsp("<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 30000\"/></a:avLst></a:prstGeom>", "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>") +
                              wsp("<a:prstGeom prst=\"straightConnector1\"/>", arrow_line) + wsp("<a:prstGeom prst=\"star5\"/>", "") +
                              "</a:graphicData>" + std::string(1, fuzz::part_separator) +
                              "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
                              "<a:clrScheme name=\"x\"><a:accent1><a:srgbClr val=\"123456\"/></a:accent1></a:clrScheme></a:themeElements></a:theme>"},
        {"group", "<a:graphicData" + ns + "><wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1905000\" cy=\"952500\"/>"
                  "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"3810000\" cy=\"1905000\"/></a:xfrm></wpg:grpSpPr>" +
                  wsp(custom, "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst></a:gradFill>") +
                  wsp("<a:prstGeom prst=\"octagon\"/>", "") + "</wpg:wgp></a:graphicData>"},
        {"vml_rect", "<v:roundrect" + ns + " style=\"width:72pt;height:36pt;rotation:30\" arcsize=\"10923f\" fillcolor=\"#4f81bd [3204]\" strokecolor=\"red\" strokeweight=\"2pt\"/>"},
        {"vml_line", "<v:line" + ns + " from=\"0,0\" to=\"144pt,-10pt\" strokecolor=\"#00f\"><v:stroke endarrow=\"block\" startarrow=\"oval\"/></v:line>"},
        {"vml_polyline", "<v:polyline" + ns + " points=\"0,0 50pt,20pt 100pt,0\" filled=\"f\"/>"},
        {"vml_word_art", "<v:shape" + ns + " type=\"#_x0000_t136\" style=\"width:100pt;height:40pt\" fillcolor=\"black\"><v:textpath string=\"N&#176;01 &lt;art&gt;\"/></v:shape>"},
        {"smartart_layout", "<dsp:drawing" + ns + dsp + "><dsp:spTree><dsp:sp><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>"
                            "<a:prstGeom prst=\"trapezoid\"><a:avLst><a:gd name=\"adj\" fmla=\"val 85714\"/></a:avLst></a:prstGeom><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></dsp:spPr>"
                            "<dsp:style><a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></dsp:style><dsp:txBody><a:bodyPr/><a:p><a:r><a:rPr sz=\"5300\" b=\"1\"/>"
                            "<a:t>Plan &amp; design with words that wrap 计划与设计</a:t></a:r></a:p></dsp:txBody>"
                            "<dsp:txXfrm><a:off x=\"9525\" y=\"9525\"/><a:ext cx=\"900000\" cy=\"400000\"/></dsp:txXfrm></dsp:sp></dsp:spTree></dsp:drawing>"},
        {"more_presets", "<a:graphicData" + ns + ">" + wsp("<a:prstGeom prst=\"star5\"/>", "") +
                             wsp("<a:prstGeom prst=\"wedgeRoundRectCallout\"/>", "") + wsp("<a:prstGeom prst=\"bracePair\"/>", "") +
                             wsp("<a:prstGeom prst=\"curvedConnector3\"/>", arrow_line) + wsp("<a:prstGeom prst=\"donut\"/>", "") +
                             wsp("<a:prstGeom prst=\"heart\"/>", "<a:ln w=\"12700\"><a:prstDash val=\"lgDashDot\"/></a:ln>") + "</a:graphicData>"},
        {"text_box_look", "<a:graphicData" + ns + "><wps:wsp><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>"
                          "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 50000\"/></a:avLst></a:prstGeom>"
                          "<a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill><a:prstDash val=\"sysDot\"/></a:ln></wps:spPr>"
                          "<wps:txbx><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData>"},
        {"vml_flip_dash", "<v:shape" + ns + " type=\"#_x0000_t55\" style=\"width:72pt;height:36pt;flip:x y;rotation:45\" fillcolor=\"red\">"
                          "<v:stroke dashstyle=\"longDashDotDot\"/></v:shape>"},
        {"smartart_data", "<dgm:dataModel" + ns + dsp + "><dgm:ptLst><dgm:pt modelId=\"1\"><dgm:t><a:p><a:r><a:t>Build</a:t></a:r></a:p></dgm:t></dgm:pt>"
                          "<dgm:pt modelId=\"2\" type=\"parTrans\"/></dgm:ptLst></dgm:dataModel>"},
    };
    for (const seed& s : seeds) write(dir / (std::string(s.name) + ".xml"), s.xml);
}

// Has two modes: with --split-doc it cuts existing .doc files into streams and stops; with one
// argument it rebuilds the corpus below OUT_DIR. The folders are emptied before anything is
// written, and the base package is then copied and altered for each .docx case. Returns 2 on wrong
// usage; a failed write leaves through the exception from write().
int main(int argc, char** argv) {
    // Tested before the count check below, which would turn away its four arguments. This mode
    // returns before the loop that empties folders, so it doesn't clear an existing corpus.
    if (argc == 4 && std::string(argv[1]) == "--split-doc") {
        std::printf("fuzz_make_seeds: %d .doc files split into streams\n", fuzz::split_doc_files(argv[2], argv[3]));
        return 0;
    }
    // Comes before any change on disk, so a mistyped call deletes nothing.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUT_DIR\n       fuzz_make_seeds --split-doc DOC_DIR OUT_DIR\n");
        return 2;
    }
    fs::path root(argv[1]);
    // Each folder written to further down has to be listed, because write() doesn't create any.
    // Whatever else lies in these folders goes too, including files added by hand or by a
    // --split-doc run; the rest of OUT_DIR is left alone.
    for (const char* sub : {"package", "document", "parts", "metafile", "chart", "shape", "compound", "doc"}) {
        // Clearing first keeps seeds that were renamed or dropped from staying in the corpus. A
        // folder that doesn't exist yet isn't an error.
        fs::remove_all(root / sub);
        fs::create_directories(root / sub);
    }
    // The four calls up to write_doc_seeds may run in any order, as each fills folders of its own,
    // but they have to follow the clearing loop.
    write_metafiles(root / "metafile");
    write_charts(root / "chart");
    write_shapes(root / "shape");
    fuzz::write_doc_seeds(root / "compound", root / "doc");
    // Kept const and copied for every case, so a change made for one package can't reach the next.
    const std::vector<fuzz::entry> base = fuzz::base_package();

    for (const snippet& s : bodies) {
        std::string doc = fuzz::document_xml(s.body);
        write(root / "document" / (std::string(s.name) + ".xml"), doc);
        std::vector<fuzz::entry> pkg = base;
        // Only the main document is swapped. The r:id values in a body, such as rId1 or rIdChart,
        // can resolve only through what the base package brings along; rIdMissing is named for the
        // opposite case.
        fuzz::set_entry(pkg, "word/document.xml", doc);
        write(root / "package" / (std::string(s.name) + ".docx"), fuzz::make_zip(pkg, true));
        // The same document with no separator after it: the case where the other parts are absent.
        write(root / "parts" / (std::string(s.name) + ".txt"), doc);
    }
    // Pairs every side with every body, so 2 sides and 21 bodies give 42 files. The loops need
    // this, since they do harm only when a body uses them: the "list" body's numId 1 is what leads
    // into the numbering loop of "cycles".
    for (const side_parts& side : sides) {
        for (const snippet& s : bodies) {
            std::string joined = fuzz::document_xml(s.body);
            // Nothing labels the parts, so their position is what tells them apart: document,
            // styles, numbering, footnotes. Changing the order, or leaving out a separator, would
            // turn one part into another.
            joined += fuzz::part_separator;
            joined += fuzz::styles_xml(side.styles);
            joined += fuzz::part_separator;
            joined += fuzz::numbering_xml(side.numbering);
            joined += fuzz::part_separator;
            joined += fuzz::footnotes_xml(side.footnotes);
            write(root / "parts" / (std::string(side.name) + "_" + s.name + ".txt"), joined);
        }
    }

    // Package-level shapes the reader has to tell apart.
    auto package_variant = [&](const char* name, std::vector<fuzz::entry> pkg, bool deflate) {
        // The flag chooses between deflated and stored entries, and the cases below use both. In a
        // stored archive the XML lies in the file as it is, so a changed byte lands directly in
        // the markup.
        write(root / "package" / (std::string(name) + ".docx"), fuzz::make_zip(pkg, deflate));
    };
    {
        std::vector<fuzz::entry> pkg = base;  // main document found by content type only
        // The part stays in the package but lists no relationships, which differs from the part
        // being absent.
        fuzz::set_entry(pkg, "_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
        package_variant("no_root_rels", pkg, false);
    }
    {
        std::vector<fuzz::entry> pkg;  // relationships pointing elsewhere, odd case and a folder climb
        // Takes each entry by value, so renaming it leaves the base package as it was.
        for (fuzz::entry e : base) {
            // Changes the folder's case, the extension's case and adds a space, so a lookup by
            // exact name fails.
            if (e.name == "word/document.xml") e.name = "Word/Main Doc.XML";
            pkg.push_back(e);
        }
        // The target resolves in steps: "word/.." cancels out, "./" drops out and %20 becomes a
        // space, which leaves /word/Main Doc.xml. That matches the entry "Word/Main Doc.XML" only
        // if case is ignored.
        fuzz::set_entry(pkg, "_rels/.rels",
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/officeDocument\" Target=\"/word/../word/./Main%20Doc.xml\"/></Relationships>");
        package_variant("renamed_main", pkg, true);
    }
    {
        std::vector<fuzz::entry> pkg = base;  // Strict namespaces
        // Written out in full because the namespace on the root element is what is being tried.
        // The other parts stay as in the base package, so the two families of names meet in one
        // file.
        std::string doc =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"
            "<w:body><w:p><w:r><w:t>strict</w:t></w:r></w:p></w:body></w:document>";
        fuzz::set_entry(pkg, "word/document.xml", doc);
        package_variant("strict", pkg, true);
    }
    {
        std::vector<fuzz::entry> pkg = base;  // UTF-16 main document
        // The byte order mark for little-endian, which means the low byte of each unit comes first
        // in the loop below.
        std::string doc = "\xff\xfe";
        for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><w:document xmlns:w=\"http://schemas."
                                  "openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>utf16</w:t>"
                                  "</w:r></w:p></w:body></w:document>")) {
            // Character, then a zero byte, is correct UTF-16 only for ASCII, so text added to this
            // document has to stay within it.
            doc += c;
            // Has to be a char: appending the literal "\0" would add nothing, as it reads as an
            // empty string.
            doc += '\0';
        }
        fuzz::set_entry(pkg, "word/document.xml", doc);
        package_variant("utf16", pkg, false);
    }
    {
        std::vector<fuzz::entry> pkg = base;
        // The paragraph's only text is an entity declared as external, so the result shows what a
        // reader does with it: refuse the declaration, drop the reference or try to load the file.
        // The document is spelled out because the declaration has to stand before the root
        // element.
        fuzz::set_entry(pkg, "word/document.xml",
                        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                        "<w:body><w:p><w:r><w:t>&x;</w:t></w:r></w:p></w:body></w:document>");
        package_variant("doctype", pkg, false);
    }
    // Word keeps a password-protected .docx in a compound file, not a zip, so this has the
    // extension but the other signature. The 8 bytes and 504 zeros fill the 512-byte header; then
    // comes "EncryptedPackage" in UTF-16, 16 characters in 32 bytes. Without that explicit length
    // the string would end after the "E".
    write(root / "package" / "ole2.docx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') +
                                              std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32));
    // Starts with the two letters zip records start with, so a check of those alone accepts it and
    // the failure comes later, when no directory is found.
    write(root / "package" / "not_zip.docx", "PK but not really a zip");
    // The hostile shapes, small: seeds the fuzzers can grow into repetition.
    for (const fuzz::hostile_shape& h : fuzz::hostile_shapes())
        write(root / "package" / ("hostile_" + std::string(h.name) + ".docx"), h.build(std::max(2, h.repeats / 500)));
    return 0;
}
