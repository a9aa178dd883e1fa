// A diagram's points and their parent connections made into a tree. A
// hostile model may connect a node to itself, name points that are not
// there or give a node many parents: each node is placed once, under its
// first parent, and nodes never reached stand as top nodes of their own.
#include "read/smartart.h"

#include "input_limits.h"
#include "text/escape.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace docx {
namespace {

struct layout_name {
    const char* prefix;
    smartart_layout layout;
};
constexpr layout_name layout_names[] = {
    {"default", smartart_layout::block_list}, {"vList", smartart_layout::vertical_list},
    {"process", smartart_layout::process},    {"chevron", smartart_layout::chevron},
    {"cycle", smartart_layout::cycle},        {"hierarchy", smartart_layout::hierarchy},
    {"orgChart", smartart_layout::hierarchy}, {"pyramid", smartart_layout::pyramid},
    {"matrix", smartart_layout::matrix},
};

// Points that hold a node's text: plain ones (no type) and assistants.
bool is_text_point(const char* type) {
    return !*type || std::strcmp(type, "node") == 0 || std::strcmp(type, "asst") == 0;
}

std::string paragraph_text(const pugi::xml_node& p) {
    std::string t;
    for (pugi::xml_node r : p.children("a:r")) t += r.child("a:t").text().get();
    return clean_utf8(t);
}

std::vector<std::string> point_text(const pugi::xml_node& pt) {
    std::vector<std::string> out;
    std::size_t bytes = 0;
    for (pugi::xml_node p : pt.child("dgm:t").children("a:p")) {
        std::string t = paragraph_text(p);
        if (t.empty()) continue;
        // The shape's text limit, in code points; bytes are at most four each.
        bytes += t.size();
        if (bytes > limits::max_shape_text_chars * 4) break;
        out.push_back(std::move(t));
    }
    return out;
}

struct child_link {
    long long order;
    int point;
};

}  // namespace

bool smartart_layout_named(std::string_view unique_id, smartart_layout& out) {
    std::string_view name = unique_id.substr(unique_id.rfind('/') + 1);
    for (const layout_name& n : layout_names) {
        if (name.substr(0, std::strlen(n.prefix)) == n.prefix) {
            out = n.layout;
            return true;
        }
    }
    return false;
}

std::string diagram_text(const pugi::xml_node& data_model) {
    std::string out;
    std::size_t chars = 0;
    for (pugi::xml_node pt : data_model.child("dgm:ptLst").children("dgm:pt")) {
        if (!is_text_point(attr(pt, "type"))) continue;  // the others hold no text of their own
        for (pugi::xml_node p : pt.child("dgm:t").children("a:p")) {
            std::string t = paragraph_text(p);
            if (t.empty()) continue;
            chars += t.size();
            if (chars > limits::max_shape_text_chars * 4) return out;
            if (!out.empty()) out += ' ';
            out += t;
        }
    }
    return out;
}

const char* smartart_layout_id(const pugi::xml_node& data_model) {
    for (pugi::xml_node pt : data_model.child("dgm:ptLst").children("dgm:pt"))
        if (std::strcmp(attr(pt, "type"), "doc") == 0) return attr(pt.child("dgm:prSet"), "loTypeId");
    return "";
}

bool read_smartart(const pugi::xml_node& data_model, smartart& out) {
    out.nodes.clear();
    // Points by id: the diagram's own (-1) and its text nodes.
    std::vector<pugi::xml_node> points;
    std::unordered_map<std::string_view, int> by_id;
    constexpr int doc_point = -1;
    bool have_doc = false;
    for (pugi::xml_node pt : data_model.child("dgm:ptLst").children("dgm:pt")) {
        const char* type = attr(pt, "type");
        if (std::strcmp(type, "doc") == 0) {
            if (!have_doc) by_id.emplace(attr(pt, "modelId"), doc_point);
            have_doc = true;
        } else if (is_text_point(type)) {
            if (points.size() >= limits::max_diagram_nodes) return false;
            if (by_id.emplace(attr(pt, "modelId"), static_cast<int>(points.size())).second) points.push_back(pt);
        }
    }
    // Each node's first parent connection (parOf, the type when none is named).
    std::vector<bool> has_parent(points.size(), false);
    std::vector<std::vector<child_link>> children(points.size() + 1);  // [0]: the diagram's
    for (pugi::xml_node cxn : data_model.child("dgm:cxnLst").children("dgm:cxn")) {
        const char* type = attr(cxn, "type");
        if (*type && std::strcmp(type, "parOf") != 0) continue;
        auto src = by_id.find(attr(cxn, "srcId")), dest = by_id.find(attr(cxn, "destId"));
        if (src == by_id.end() || dest == by_id.end() || dest->second == doc_point) continue;
        const std::size_t child = static_cast<std::size_t>(dest->second);
        if (has_parent[child] || dest->second == src->second) continue;
        has_parent[child] = true;
        children[static_cast<std::size_t>(src->second + 1)].push_back(
            {parse_int(attr(cxn, "srcOrd"), 0, 0, 1LL << 40), dest->second});
    }
    auto by_order = [](const child_link& a, const child_link& b) { return a.order < b.order; };
    for (std::vector<child_link>& c : children) std::stable_sort(c.begin(), c.end(), by_order);

    // Depth first, without recursion; every point is placed once.
    std::vector<int> node_of(points.size(), -1);
    struct step {
        int point, parent_node, level;
    };
    std::vector<step> stack;
    auto walk = [&](int point) {
        stack.push_back({point, -1, 0});
        while (!stack.empty()) {
            step s = stack.back();
            stack.pop_back();
            int& placed = node_of[static_cast<std::size_t>(s.point)];
            if (placed >= 0) continue;
            placed = static_cast<int>(out.nodes.size());
            smartart_node n;
            n.text = point_text(points[static_cast<std::size_t>(s.point)]);
            n.level = s.level;
            out.nodes.push_back(std::move(n));
            if (s.parent_node >= 0) out.nodes[static_cast<std::size_t>(s.parent_node)].children.push_back(placed);
            const std::vector<child_link>& c = children[static_cast<std::size_t>(s.point + 1)];
            for (auto it = c.rbegin(); it != c.rend(); ++it) stack.push_back({it->point, placed, s.level + 1});
        }
    };
    for (const child_link& top : children[0]) walk(top.point);
    // Nodes the diagram never reaches: those without a parent first, then what a cycle keeps apart.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (node_of[i] < 0 && !has_parent[i]) walk(static_cast<int>(i));
    for (std::size_t i = 0; i < points.size(); ++i)
        if (node_of[i] < 0) walk(static_cast<int>(i));
    return true;
}

}  // namespace docx
