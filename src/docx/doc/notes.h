// Footnotes, endnotes and (when the options ask for them) comments: their
// text (each its own stretch of its part of the text) read into
// document::notes, and the reference marks in the body matched to them.
#pragma once

#include "doc/doc_context.h"
#include "doc/text_builder.h"

namespace docx::doc {

// Reads every footnote, endnote and comment into ctx.doc.notes; the lookup
// gives a reference mark's note by the mark's character position in the body.
note_lookup read_notes(doc_context& ctx);

}  // namespace docx::doc
