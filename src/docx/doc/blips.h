// Picture files (BLIPs) as OfficeArt keeps them: a store entry per picture,
// the file inside it or, for the main text's floating pictures, further on
// in the WordDocument stream. PNG, JPEG and DIB are passed on as they are,
// EMF and WMF redrawn as SVG by the same player as .docx ones.
#pragma once

#include "doc/office_art.h"
#include "messages.h"
#include "model/model.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docx::doc {

// The BLIP record of a store entry's body: the one inside it, or the one at
// its offset in `delay` (the WordDocument stream). None when the entry has
// no picture; throws doc_error for a record outside its stream.
std::optional<art_record> blip_of_entry(std::string_view entry, std::string_view delay);

// The file of a BLIP record, added to doc.media_parts: its index, or -1
// with a message when browsers can't show its format.
int add_blip_media(const art_record& blip, messages& msgs, document& doc);

// The drawing group's store: picture files by their 1-based number, which
// shapes name.
class blip_store {
public:
    blip_store() = default;
    // `entries`: the store container's body. Throws doc_error.
    explicit blip_store(std::string_view entries);
    // The media of picture `number`, read once; -1 (with a message) when
    // there is none or it can't be shown. `delay`: the WordDocument stream.
    int media_of(std::uint32_t number, std::string_view delay, messages& msgs, document& doc);

private:
    std::vector<std::string_view> entries_;
    std::map<std::uint32_t, int> read_;
};

}  // namespace docx::doc
