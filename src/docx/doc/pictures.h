// Inline pictures: a picture character's PICF in the Data stream, with
// the OfficeArt records behind it that embed the picture's file (PNG, JPEG,
// DIB, EMF or WMF). Metafiles go through the same SVG player as .docx ones.
#pragma once

#include "doc/doc_context.h"

#include <cstdint>
#include <string_view>

namespace docx::doc {

// The picture whose PICF is at `offset` of the Data stream, added to the
// document: its index in document::images, or -1 (with a message) when it
// can't be shown.
int read_inline_picture(doc_context& ctx, std::uint32_t offset);

}  // namespace docx::doc
