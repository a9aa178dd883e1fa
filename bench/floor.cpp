#include "floor.h"

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>
#include <string>

namespace bench {
namespace {

bool ends_with_ci(const char* s, const char* tail) {
    const std::size_t n = std::strlen(s), m = std::strlen(tail);
    if (n < m) return false;
    for (std::size_t i = 0; i < m; ++i) {
        char c = s[n - m + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

bool is_image(const char* name) {
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tif", ".tiff", ".emf", ".wmf", ".svg", ".webp"})
        if (ends_with_ci(name, ext)) return true;
    return false;
}

// A straightforward RFC 4648 encoder, padded.
void base64(std::string& out, std::string_view in) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.reserve(out.size() + (in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                           static_cast<unsigned char>(in[i + 2]);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
}

}  // namespace

floor_totals floor_work(std::string_view bytes) {
    floor_totals t;
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    zip_error_fini(&err);
    if (!za) {
        if (src) zip_source_free(src);
        t.ok = false;
        return t;
    }
    const zip_int64_t count = zip_get_num_entries(za, 0);
    std::string buffer, encoded;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            t.ok = false;
            continue;
        }
        buffer.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t got = buffer.empty() ? 0 : zip_fread(f, &buffer[0], st.size);
        zip_fclose(f);
        if (got != static_cast<zip_int64_t>(st.size)) {
            t.ok = false;
            continue;
        }
        ++t.parts;
        t.uncompressed += buffer.size();
        if (ends_with_ci(st.name, ".xml") || ends_with_ci(st.name, ".rels")) {
            pugi::xml_document doc;
            pugi::xml_parse_result r = doc.load_buffer_inplace(&buffer[0], buffer.size(),
                                                               pugi::parse_default | pugi::parse_ws_pcdata_single);
            for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) ++t.xml_nodes;
            if (!r) t.ok = false;
        } else if (is_image(st.name)) {
            encoded.clear();
            base64(encoded, buffer);
            t.base64 += encoded.size();
        }
    }
    zip_discard(za);
    return t;
}

}  // namespace bench
