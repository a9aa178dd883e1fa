// Field instructions as a .doc stores them (between the field's begin and
// separator characters): only what the model can show.
#pragma once

#include <string>
#include <string_view>

namespace docx::doc {

// The address of a HYPERLINK field ("HYPERLINK \"http://x\" \o tip"), or ""
// for any other field and for links to places inside the document (\l),
// whose bookmarks are not read.
std::string hyperlink_target(std::string_view code);

}  // namespace docx::doc
