// The reader for Word 97-2003 documents (.doc): the compound file's
// WordDocument and table streams into the same document model the .docx
// reader fills, for the same HTML writer.
#pragma once

#include "docx/convert.h"
#include "messages.h"
#include "model/model.h"
#include "package/compound_file.h"
#include "package/package.h"
#include "read/page_arrangement.h"

namespace docx {

// Reads the document in `file`, which holds a WordDocument stream. Word 6
// and 95 files give legacy_doc, encrypted and obfuscated ones encrypted,
// contradictory structures damaged; each with a message that says so.
// Parts not read yet are named in `msgs`.
package_error read_doc(const compound_file& file, const options& opts, messages& msgs, document& doc,
                       const page_arrangement& arrangement);

}  // namespace docx
