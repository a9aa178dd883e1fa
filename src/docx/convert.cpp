#include "convert.h"

namespace docx {

result convert(std::string_view, const options&) {
    result r;
    r.error = error_kind::damaged;
    r.error_message = "not yet";
    return r;
}

const char* describe(error_kind kind) {
    switch (kind) {
        case error_kind::none: return "no error";
        case error_kind::not_a_zip: return "not a Word document";
        case error_kind::legacy_doc: return "legacy Word 97-2003 document";
        case error_kind::encrypted: return "password-protected document";
        case error_kind::no_main_document: return "no main document";
        case error_kind::damaged: return "damaged document";
        case error_kind::too_large: return "document exceeds the converter's limits";
    }
    return "unknown error";
}

}  // namespace docx
