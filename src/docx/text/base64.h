// Base64 (RFC 4648, standard alphabet, padded) for data: URIs.
#pragma once

#include <string>
#include <string_view>

namespace docx {

void append_base64(std::string& out, std::string_view bytes);

}  // namespace docx
