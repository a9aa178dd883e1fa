// SmartArt diagrams saved without their drawing (as Word 2007 saves them):
// the data model's tree as read, and the shapes drawn for each layout from
// built documents.
#include "docx_builder.h"
#include "fuzz_support.h"
#include "input_limits.h"
#include "read/smartart.h"
#include "xml/xml.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Starts with a space so it can be pasted straight after an element's name. A root element built
// here needs both prefixes declared: dgm for the model's own elements, a for the text runs inside
// a point.
const std::string dgm_namespaces =
    " xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
// A layout's full id is this prefix plus a last part: adding "process1" gives the id that the
// tests put in the layout part's uniqueId or in the data model's loTypeId.
const std::string layout_urn = "urn:microsoft.com/office/officeart/2005/8/layout/";

// One text node: its id, its parent's ("0" is the diagram) and its text.
struct given_node {
    // The parent is given by id, and a node's place among its siblings comes from its position in
    // the vector, so reordering a list of these changes the diagram.
    std::string id, parent, text;
};

// Builds one point holding a single paragraph with a single run. An empty type leaves the
// attribute out, which is how a plain node is written; "parTrans", "sibTrans" and "asst" make the
// other kinds. The text goes in unescaped, so it must not contain markup characters.
std::string text_point(const std::string& id, const std::string& text, const std::string& type = "") {
    return "<dgm:pt modelId=\"" + id + "\"" + (type.empty() ? "" : " type=\"" + type + "\"") +
           "><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></dgm:t></dgm:pt>";
}
// Builds one connection from a parent (srcId) to a child (destId), with order as the child's place
// among the parent's children. An empty type leaves the attribute out, and that is the form the
// tests expect to be read as a parent connection. The ends need not exist, which lets cases point
// at an id such as "ghost".
std::string connection(const std::string& from, const std::string& to, int order, const std::string& type = "") {
    return "<dgm:cxn modelId=\"c" + from + "-" + to + "\"" + (type.empty() ? "" : " type=\"" + type + "\"") +
           " srcId=\"" + from + "\" destId=\"" + to + "\" srcOrd=\"" + std::to_string(order) + "\" destOrd=\"0\"/>";
}

// A data model as Word writes one: the diagram's point, the nodes with
// their transitions, and parent connections numbered among siblings.
std::string data_model(const std::vector<given_node>& nodes, const std::string& lo_type_id = "",
                       const std::string& extra_points = "", const std::string& extra_connections = "") {
    // With no lo_type_id the attribute is left out altogether, so the data model names no layout
    // and only a layout part can.
    std::string pts = "<dgm:pt modelId=\"0\" type=\"doc\"><dgm:prSet" +
                      (lo_type_id.empty() ? "" : " loTypeId=\"" + lo_type_id + "\"") + "/></dgm:pt>";
    std::string cxns;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        pts += text_point(nodes[i].id, nodes[i].text);
        // The transition's id is the node's with a "p" in front, so no node may itself be called
        // "p1" beside a node "1". Its text is a marker: the layout test checks that the word
        // "transition" is never drawn.
        pts += text_point("p" + nodes[i].id, "transition", "parTrans");
        int order = 0;
        // Counts the earlier nodes with the same parent. For parents 0, 1, 1, 3 the orders come
        // out as 0, 0, 1, 0: the third node is the second child of node 1, and the fourth starts
        // afresh under node 3.
        for (std::size_t j = 0; j < i; ++j) order += nodes[j].parent == nodes[i].parent;
        cxns += connection(nodes[i].parent, nodes[i].id, order);
    }
    // The extra points and connections come after the regular ones, so a test can add a rival
    // parent or a ring knowing that the proper connections are listed first.
    return "<?xml version=\"1.0\"?><dgm:dataModel" + dgm_namespaces + "><dgm:ptLst>" + pts + extra_points +
           "</dgm:ptLst><dgm:cxnLst>" + cxns + extra_connections + "</dgm:cxnLst></dgm:dataModel>";
}

// Word's default size, 576 × 336 px, unless told.
docx_test::docx_builder diagram_document(const std::string& data, const std::string& layout_id,
                                         const std::string& extent = "cx=\"5486400\" cy=\"3200400\"") {
    // The drawing refers to its parts by relationship id, so rIdData and rIdLo in the body must
    // match the ids registered below. Extents are in EMU, 9525 to a pixel: 5486400 / 9525 = 576
    // and 3200400 / 9525 = 336.
    docx_test::docx_builder b;
    b.body("<w:p><w:r><w:drawing><wp:inline><wp:extent " + extent + "/><wp:docPr id=\"1\" name=\"D\"/>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\">"
           "<dgm:relIds xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" r:dm=\"rIdData\""
           " r:lo=\"rIdLo\" r:qs=\"rIdQs\" r:cs=\"rIdCs\"/></a:graphicData></a:graphic></wp:inline></w:drawing>"
           "</w:r></w:p>")
        .part("word/diagrams/data1.xml", data)
        .relationship("rIdData", "diagramData", "diagrams/data1.xml");
    // With no layout_id neither the part nor its relationship is added, so rIdLo in the body leads
    // nowhere and the layout's name can come only from the data model.
    if (!layout_id.empty())
        b.part("word/diagrams/layout1.xml", "<?xml version=\"1.0\"?><dgm:layoutDef" + dgm_namespaces + " uniqueId=\"" +
                                                layout_id + "\"><dgm:title val=\"\"/></dgm:layoutDef>")
            .relationship("rIdLo", "diagramLayout", "diagrams/layout1.xml");
    return b;
}

// True when at least one message contains the given words, so a test need not repeat a message in
// full.
bool has_message(const docx::result& r, const std::string& part) {
    for (const std::string& m : r.messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}
int count_of(const std::string& s, const std::string& what) {
    int n = 0;
    // The search goes on one character after the last hit, not after its end, so overlapping hits
    // would count too. The colour attributes counted here cannot overlap.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// Where a word's text line is drawn; y < 0 when it is not.
struct text_place {
    double x = -1, y = -1;
};
// Finds the first text element whose content contains the word. The pattern needs x directly
// followed by y, and content with no nested tags; if the SVG writer's output changes in either
// respect, the word counts as not drawn. It is a substring match, so "n1" would also be found in
// "n10".
text_place place_of(const std::string& svg, const std::string& word) {
    std::regex text_re("<text[^>]* x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text_re); it != std::sregex_iterator(); ++it)
        if ((*it)[3].str().find(word) != std::string::npos) return {std::stod((*it)[1]), std::stod((*it)[2])};
    return {};
}

// Shapes by their colours: the nodes' fill (accent 1), the arrows' paler
// shade, the tree's darker lines, the pale box of a list's lower levels.
const std::string node_fill = "fill=\"#4472c4\"", arrow_fill = "fill=\"#b4c7e7\"",
                  tree_line = "stroke=\"#305089\"", pale_fill = "fill=\"#dae3f3\"";

}  // namespace

// Hands bare data model XML to the reader without building a document, then flattens the nodes to
// strings so that one comparison covers their order, levels and children.
TEST(SmartArtReading, TreeFollowsParentConnectionsInTheirOrder) {
    struct tree_case {
        const char* name;
        std::string points, connections;
        // Each node as "text/level/children's texts", depth first.
        std::vector<std::string> expected;
    };
    // Listed as a, b, c throughout, so another order in a result comes from the connections and
    // not from the list of points.
    const std::string abc = text_point("a", "A") + text_point("b", "B") + text_point("c", "C");
    // In the first case srcOrd gives a 2, b 0 and c 1, hence B, C, A. "A/0/CB" means A at the top
    // level with children C and then B. In the cycle case neither b nor c can be reached from the
    // diagram's point: B, listed first, starts a tree of its own at level 0 with C below it, and
    // the connection back from c to b, like the one from a to itself, adds nothing.
    const tree_case cases[] = {
        {"siblings in srcOrd order, not as listed", abc,
         connection("0", "a", 2) + connection("0", "b", 0) + connection("0", "c", 1),
         {"B/0/", "C/0/", "A/0/"}},
        {"children under their parent", abc,
         connection("0", "a", 0) + connection("a", "b", 1) + connection("a", "c", 0),
         {"A/0/CB", "C/1/", "B/1/"}},
        {"presentation connections and points are no part of the tree",
         abc + "<dgm:pt modelId=\"x\" type=\"pres\"/>" + text_point("s", "sib", "sibTrans"),
         connection("0", "a", 0) + connection("a", "b", 0, "presOf") + connection("a", "x", 0) +
             connection("0", "b", 1) + connection("0", "c", 2, "parOf"),
         {"A/0/", "B/0/", "C/0/"}},
        {"assistants are nodes", text_point("a", "A") + text_point("s", "S", "asst"),
         connection("0", "a", 0) + connection("a", "s", 0), {"A/0/S", "S/1/"}},
        {"the first parent wins", abc, connection("0", "a", 0) + connection("0", "b", 1) + connection("a", "c", 0) +
                                           connection("b", "c", 0),
         {"A/0/C", "C/1/", "B/0/"}},
        {"a cycle out of reach stands on its own, each node once", abc,
         connection("0", "a", 0) + connection("b", "c", 0) + connection("c", "b", 0) + connection("a", "a", 0),
         {"A/0/", "B/0/C", "C/1/"}},
        {"unconnected nodes and their children follow the reached ones", abc,
         connection("0", "b", 0) + connection("c", "a", 0), {"B/0/", "C/0/A", "A/1/"}},
        {"connections to points not there are passed over", abc,
         connection("0", "ghost", 0) + connection("ghost", "a", 0) + connection("0", "b", 0) +
             connection("b", "ghost", 0) +
             connection("b", "c", 0),
         {"B/0/C", "C/1/", "A/0/"}},
    };
    for (const tree_case& c : cases) {
        SCOPED_TRACE(c.name);
        docx::xml_part x;
        docx::parse_xml("<dgm:dataModel" + dgm_namespaces + "><dgm:ptLst><dgm:pt modelId=\"0\" type=\"doc\"/>" +
                            c.points + "</dgm:ptLst><dgm:cxnLst>" + c.connections + "</dgm:cxnLst></dgm:dataModel>",
                        x);
        // An ASSERT leaves the whole test, so the cases after a failing one do not run; going on
        // would read a document that did not parse.
        ASSERT_TRUE(x.ok) << x.error;
        docx::smartart d;
        ASSERT_TRUE(docx::read_smartart(x.doc.child("dgm:dataModel"), d));
        std::vector<std::string> got;
        // The nodes come as one flat list, a parent before its children, and children are indexes
        // into that same list.
        for (const docx::smartart_node& n : d.nodes) {
            std::string s = (n.text.empty() ? "" : n.text[0]) + "/" + std::to_string(n.level) + "/";
            // A child's first text is read with no check that there is one, so a node expected as
            // a child in a case must be given text.
            for (int child : n.children) s += d.nodes[static_cast<std::size_t>(child)].text[0];
            got.push_back(s);
        }
        EXPECT_EQ(got, c.expected);
    }
}

// Converts a whole document for each case and inspects the SVG found in the HTML: its size, its
// words, how many shapes of each colour it has, and where the first two nodes stand.
TEST(SmartArtDocument, LayoutsAreDrawnWithEveryNodesText) {
    struct layout_case {
        const char* layout;   // the uniqueId's last part
        bool from_part;       // named by the layout part, else only by the data model
        std::vector<given_node> nodes;
        // Exact counts of the four colour attributes defined above, in the order node_fill,
        // arrow_fill, tree_line, pale_fill.
        int boxes, arrows, lines, pale;
        // With 0 the position check is skipped. A case with a single node must use 0, since the
        // check reads the second node.
        char first_then_second;  // 'x': the first node's text left of the second's; 'y': above it
        bool tall = false;       // in a frame of 210 × 525 px
    };
    const std::vector<given_node> three = {{"1", "0", "Alpha"}, {"2", "0", "Beta"}, {"3", "0", "Gamma"}};
    const std::vector<given_node> four = {
        {"1", "0", "Alpha"}, {"2", "0", "Beta"}, {"3", "0", "Gamma"}, {"4", "0", "Delta"}};
    // Three levels: Alpha over Beta and Gamma, and Delta under Gamma. Four nodes in one tree give
    // three connecting lines.
    const std::vector<given_node> tree = {
        {"1", "0", "Alpha"}, {"2", "1", "Beta"}, {"3", "1", "Gamma"}, {"4", "3", "Delta"}};
    const std::vector<given_node> titled = {
        {"1", "0", "Alpha"}, {"2", "1", "Beta"}, {"3", "1", "Gamma"}, {"4", "1", "Delta"}, {"5", "1", "Omega"}};
    // The arrows tell the layouts apart: three steps of a process have two between them, while
    // four nodes in a cycle have four, the last leading back to the first. A cycle of one node has
    // none. In vList2 the two top nodes are boxes and Beta, one level down, accounts for the one
    // pale box.
    const layout_case cases[] = {
        {"default", true, three, 3, 0, 0, 0, 'x'},
        {"default", false, four, 4, 0, 0, 0, 'x'},
        {"vList2", true, {{"1", "0", "Alpha"}, {"2", "1", "Beta"}, {"3", "0", "Gamma"}}, 2, 0, 0, 1, 'y'},
        {"vList5", false, three, 3, 0, 0, 0, 'y'},
        {"process1", true, three, 3, 2, 0, 0, 'x'},
        {"process2", false, {{"1", "0", "Alpha"}, {"2", "0", "Beta"}}, 2, 1, 0, 0, 'x'},
        // Down a tall frame.
        {"process1", true, three, 3, 2, 0, 0, 'y', true},
        {"chevron1", true, three, 3, 0, 0, 0, 'x'},
        {"cycle2", true, four, 4, 4, 0, 0, 'y'},
        {"cycle1", false, {{"1", "0", "Alpha"}}, 1, 0, 0, 0, 0},
        {"hierarchy1", true, tree, 4, 0, 3, 0, 'y'},
        {"orgChart1", false, tree, 4, 0, 3, 0, 'y'},
        {"pyramid1", true, three, 3, 0, 0, 0, 'y'},
        {"matrix3", true, four, 4, 0, 0, 0, 'x'},
        // A lone top node is the title in the middle, its children the quadrants.
        {"matrix1", true, titled, 4, 1, 0, 0, 0},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + (c.from_part ? " from the layout part" : " from the data model"));
        const std::string id = layout_urn + c.layout;
        // The tall frame is 5000625 / 9525 = 525 px high and 2000025 / 9525, about 209.98, wide,
        // which is expected to appear as 210.
        const std::string extent = c.tall ? "cx=\"2000025\" cy=\"5000625\"" : "cx=\"5486400\" cy=\"3200400\"";
        // The layout is named in exactly one place, here or in the layout part below, so each case
        // shows that its source is enough by itself.
        const std::string data = data_model(c.nodes, c.from_part ? "" : id);
        docx::result r = docx::convert(diagram_document(data, c.from_part ? id : "", extent).build());
        ASSERT_EQ(r.error, docx::error_kind::none) << r.error_message;
        std::vector<std::string> svgs = fuzz::svg_pictures(r.html);
        ASSERT_EQ(svgs.size(), 1u) << r.html;
        const std::string& svg = svgs[0];
        EXPECT_EQ(fuzz::svg_problem(svg), "");
        // The streamed text is evaluated only when the check fails. In that case a message was
        // found, so front() has an element to return.
        EXPECT_FALSE(has_message(r, "SmartArt")) << r.messages.front();
        // Drawn at the drawing's size; the words are in the picture and its alt text, not beside it.
        const char* size = c.tall ? "width=\"210\" height=\"525\"" : "width=\"576\" height=\"336\"";
        EXPECT_NE(r.html.find(size), std::string::npos);
        // The bracket matters: the alt text holds the word as well, so only a word that opens an
        // element's content counts as text beside the picture.
        EXPECT_EQ(r.html.find(">Alpha"), std::string::npos);
        EXPECT_EQ(svg.find("transition"), std::string::npos);
        std::string texts;
        for (const std::string& t : fuzz::svg_texts(svg)) texts += t + " ";
        for (const given_node& n : c.nodes) {
            EXPECT_NE(texts.find(n.text), std::string::npos) << n.text << " in " << texts;
            // The search starts at the first alt attribute. If there is none, the inner find gives
            // npos, the outer one then finds nothing, and the check fails as it should.
            EXPECT_NE(r.html.find(n.text, r.html.find("alt=\"")), std::string::npos) << n.text;
        }
        // The matrix's title is pale too (arrow_fill): it is counted with the arrows.
        EXPECT_EQ(count_of(svg, node_fill), c.boxes) << svg;
        EXPECT_EQ(count_of(svg, arrow_fill), c.arrows) << svg;
        EXPECT_EQ(count_of(svg, tree_line), c.lines) << svg;
        EXPECT_EQ(count_of(svg, pale_fill), c.pale) << svg;
        if (c.first_then_second) {
            const text_place first = place_of(svg, c.nodes[0].text), second = place_of(svg, c.nodes[1].text);
            // A word that is not drawn has y = -1, which would pass as above or left of the other
            // one, so both are checked before they are compared.
            ASSERT_GE(first.y, 0);
            ASSERT_GE(second.y, 0);
            if (c.first_then_second == 'x') EXPECT_LT(first.x, second.x);
            else EXPECT_LT(first.y, second.y);
        }
    }
}

// Layouts not drawn, and diagrams past the node limit, keep their words as
// text, as before; at the limit one is still drawn.
TEST(SmartArtDocument, OthersKeepTheirWordsAsText) {
    // Exactly max_diagram_nodes nodes, all at the top level, with the texts n1, n2 and so on. One
    // more is added below to step over the limit.
    std::vector<given_node> at_limit;
    for (std::size_t i = 0; i < docx::limits::max_diagram_nodes; ++i)
        at_limit.push_back({std::to_string(i + 1), "0", "n" + std::to_string(i + 1)});
    std::vector<given_node> past_limit = at_limit;
    past_limit.push_back({"last", "0", "nlast"});
    struct other_case {
        const char* name;
        std::string data, layout;
        bool drawn;
        const char* words;  // kept as text when not drawn
    };
    const std::vector<given_node> two = {{"1", "0", "Alpha"}, {"2", "0", "Beta"}};
    // In the third case the data model names process1, which is drawn when it stands alone, and
    // the layout part names funnel1, which is not; keeping the text shows which of the two was
    // used. The aide has no connection to a parent, and its words are expected after those of the
    // connected nodes. Past the limit only the first three words are compared.
    const other_case cases[] = {
        // An assistant's words are kept too.
        {"a layout not drawn", data_model(two, "", text_point("x", "Aide", "asst")), layout_urn + "venn1", false,
         "Alpha Beta Aide"},
        {"no layout named", data_model(two), "", false, "Alpha Beta"},
        {"the layout part wins over the data model", data_model(two, layout_urn + "process1"), layout_urn + "funnel1",
         false, "Alpha Beta"},
        {"nodes at the limit", data_model(at_limit), layout_urn + "default", true, ""},
        {"nodes past the limit", data_model(past_limit), layout_urn + "default", false, "n1 n2 n3"},
    };
    for (const other_case& c : cases) {
        SCOPED_TRACE(c.name);
        docx::result r = docx::convert(diagram_document(c.data, c.layout).build());
        ASSERT_EQ(r.error, docx::error_kind::none) << r.error_message;
        // The picture and the message exclude each other: a drawn diagram has an image and no
        // message, an undrawn one has the message and no image.
        EXPECT_EQ(r.html.find("<img") != std::string::npos, c.drawn);
        EXPECT_EQ(has_message(r, "SmartArt diagram shown as its text only"), !c.drawn);
        if (!c.drawn) {
            // The words must stand together in this order with single spaces between them, so
            // markup put between two nodes' texts would fail here.
            EXPECT_NE(r.html.find(c.words), std::string::npos) << r.html;
        }
    }
}

// A hostile model: a tree as deep as it may be, connections in a ring and
// to points not there. It is drawn, each node once, and stays bounded.
TEST(SmartArtDocument, HostileTreesStayBounded) {
    std::vector<given_node> chain;
    // Each node hangs under the one before it, and the first under the diagram's point "0". The
    // "n" in front of the ids keeps node n0 apart from that point.
    for (std::size_t i = 0; i < docx::limits::max_diagram_nodes; ++i)
        chain.push_back({"n" + std::to_string(i), i == 0 ? "0" : "n" + std::to_string(i - 1), "w" + std::to_string(i)});
    // The proper chain is 1, 2, 3. The additions close it from 3 back to 1, connect 2 to itself,
    // use "ghost" both as a parent and as a child, and make the diagram's own point a child of 1.
    // None of them may add a box or a line.
    const std::string ring = data_model({{"1", "0", "Alpha"}, {"2", "1", "Beta"}, {"3", "2", "Gamma"}}, "", "",
                                        connection("3", "1", 0) + connection("2", "2", 1) +
                                            connection("ghost", "3", 0) +
                                            connection("3", "ghost", 1) + connection("1", "0", 0));
    struct hostile_case {
        const char* name;
        std::string data;
        int boxes;
    };
    const hostile_case cases[] = {
        {"a chain as deep as the limit", data_model(chain), static_cast<int>(docx::limits::max_diagram_nodes)},
        {"a ring and missing points", ring, 3},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        docx::result r = docx::convert(diagram_document(c.data, layout_urn + "hierarchy1").build());
        ASSERT_EQ(r.error, docx::error_kind::none) << r.error_message;
        std::vector<std::string> svgs = fuzz::svg_pictures(r.html);
        ASSERT_EQ(svgs.size(), 1u);
        EXPECT_EQ(fuzz::svg_problem(svgs[0]), "");
        EXPECT_EQ(count_of(svgs[0], node_fill), c.boxes);
        // A single tree has one line fewer than it has nodes: three boxes, two lines. A ring
        // connection drawn as well would raise the count, and a node cut loose from its parent
        // would lower it.
        EXPECT_EQ(count_of(svgs[0], tree_line), c.boxes - 1);
    }
}
