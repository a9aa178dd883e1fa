// What every part of the reader consults and nothing changes once it is
// loaded: the package, the options, the styles, the list definitions, the
// note parts and the settings. Built once per conversion.
#pragma once

#include "docx/convert.h"
#include "messages.h"
#include "package/package.h"
#include "read/numbering.h"
#include "read/styles.h"
#include "read/theme.h"
#include "xml/xml.h"

#include <map>
#include <memory>
#include <string>

namespace docx {

struct note_part {
    std::string part;  // its relationships apply to the notes' content
    std::unique_ptr<xml_part> xml;
    std::map<std::string, pugi::xml_node> by_id;  // separators left out
};

struct reading_context {
    reading_context(package& p, const options& o) : pkg(p), opts(o) {}
    reading_context(const reading_context&) = delete;
    reading_context& operator=(const reading_context&) = delete;

    package& pkg;
    const options& opts;
    std::string main_part;
    std::unique_ptr<xml_part> styles_xml;
    docx::styles styles;
    theme_colors theme;  // the theme's colours, for charts and drawings
    std::unique_ptr<xml_part> numbering_xml;  // read into the caller's numbering
    std::string numbering_part;               // its relationships name picture bullets
    note_part footnotes, endnotes, comments;  // comments only when shown
    // Note number formats from the settings; the body's sectPr may change them.
    std::string footnote_format = "decimal", endnote_format = "lowerRoman";
    bool has_headers_or_footers = false;
};

// Loads everything but the body, and the list definitions into `lists`
// (whose counters are the reading's own state, not the context's). Parts
// that can't be read are left out with a message; the conversion goes on
// without them.
void load_context(reading_context& ctx, numbering& lists, messages& msgs);

}  // namespace docx
