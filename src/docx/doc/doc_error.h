// A Word 97-2003 document whose structures contradict themselves or point
// outside their streams. read_doc() turns it into error_kind::damaged with
// this message; it never leaves the library.
#pragma once

#include "conversion_error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace docx::doc {

struct doc_error : conversion_error {
    explicit doc_error(const std::string& what) : conversion_error(error_kind::damaged, what) {}
};

// Little-endian numbers at a checked offset of a stream: `what` names the
// structure in the message when the offset is past the end.
inline void need(std::string_view s, std::uint64_t at, std::uint64_t n, const char* what) {
    if (at > s.size() || n > s.size() - at)
        throw doc_error(std::string(what) + " lies outside its stream");
}
inline std::uint8_t u8(std::string_view s, std::uint64_t at, const char* what) {
    need(s, at, 1, what);
    return static_cast<std::uint8_t>(s[at]);
}
inline std::uint16_t u16(std::string_view s, std::uint64_t at, const char* what) {
    need(s, at, 2, what);
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
inline std::uint32_t u32(std::string_view s, std::uint64_t at, const char* what) {
    return static_cast<std::uint32_t>(u16(s, at, what)) | static_cast<std::uint32_t>(u16(s, at + 2, what)) << 16;
}
inline std::int16_t i16(std::string_view s, std::uint64_t at, const char* what) {
    return static_cast<std::int16_t>(u16(s, at, what));
}
// The bytes [at, at + n) of a stream.
inline std::string_view slice(std::string_view s, std::uint64_t at, std::uint64_t n, const char* what) {
    need(s, at, n, what);
    return s.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n));
}

}  // namespace docx::doc
