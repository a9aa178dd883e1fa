// A watermark: the word or picture Word draws faintly behind the text of
// every page, kept in a header as a VML shape of a known name.
#pragma once

#include "docx/convert.h"
#include "messages.h"
#include "model/model.h"
#include "package/package.h"

#include <string>

namespace docx {

// The first watermark in the headers `main` refers to. A fragment can't
// place one behind its host page's text, so without a standalone page it
// is left out with a message, as is one that can't be shown.
watermark read_watermark(package& pkg, const std::string& main, const options& opts, messages& msgs);

}  // namespace docx
