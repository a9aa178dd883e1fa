// The only code that writes markup: document model → HTML fragment, one
// block element per line. Every text goes through html_escape; every URL
// through the scheme allow-list; style values only from validated fields.
#pragma once

#include "messages.h"
#include "model.h"

#include <string>

namespace docx {

std::string write_html(const document& doc, messages& msgs);

}  // namespace docx
