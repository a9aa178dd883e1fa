// Field instructions as a .doc stores them (between the field's begin and
// separator characters): only what the model can show.
#pragma once

#include <string>
#include <string_view>

namespace docx::doc {

// Where a field's result links to: a HYPERLINK's address ("HYPERLINK
// \"http://x\" \o tip"), with the place in it (\l name) after a '#'; for a
// cross-reference (REF, PAGEREF, NOTEREF) with \h the bookmark it names,
// unless the result is inside a link already. `type` is Word's number for
// the field's kind (from the field table; -1 when not known), which also
// covers names Word wrote in other languages (RENVOIPAGE).
std::string field_link(std::string_view code, int type, bool in_link);

}  // namespace docx::doc
