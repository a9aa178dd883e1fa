#include "math.h"

#include "html_escape.h"

// Placeholder until the OMML writer lands: the equation's text only.
namespace docx {
void write_mathml(const pugi::xml_node& omml, bool display, std::string& out, messages&) {
    out += display ? "<math display=\"block\"><mtext>" : "<math><mtext>";
    for (pugi::xpath_node t : omml.select_nodes(".//m:t")) append_text(out, t.node().child_value());
    out += "</mtext></math>";
}
}  // namespace docx
