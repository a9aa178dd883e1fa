/*
 * Writes a zip into a libzip buffer source and then reads that buffer back as a string. The loop
 * in make_zip only registers the entries; libzip pulls their data during zip_close, either from
 * the caller's bytes or from zero_callback, which makes zeros on demand. Whatever the sources
 * point at must therefore stay alive and in place until zip_close returns. Failures throw after
 * the libzip handles are released.
 */
#include "zip_writer.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace docx_test {
namespace {

// State of one all-zero entry: `size` is set before the source is made, `pos` counts the bytes
// handed out since the last open.
struct zero_stream {
    zip_uint64_t size = 0;
    zip_uint64_t pos = 0;
};

zip_int64_t zero_callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* z = static_cast<zero_stream*>(user);
    switch (cmd) {
        // Rewinding here lets libzip open the source again and read it from the start.
        case ZIP_SOURCE_OPEN: z->pos = 0; return 0;
        case ZIP_SOURCE_READ: {
            // Capped at what is left, so pos never passes size; once they are equal n is 0, which
            // libzip takes as end of data.
            zip_uint64_t n = std::min(len, z->size - z->pos);
            std::memset(data, 0, static_cast<std::size_t>(n));
            z->pos += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = z->size;
            // libzip trusts only the fields flagged in `valid`, so without this the size would
            // count as unknown.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return 0;
        // Nothing to release: the stream belongs to the vector in make_zip.
        case ZIP_SOURCE_FREE: return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list is variadic and ends at -1. Seeking is not offered, so the source is read
            // front to back.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
    }
}

}  // namespace

std::string make_zip(const std::vector<zip_entry>& entries, const zip_options& opts) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!out) throw std::runtime_error("zip_source_buffer_create failed");
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    if (!z) {
        zip_source_free(out);
        throw std::runtime_error("zip_open_from_source failed");
    }
    // zip_close and zip_discard each drop the archive's own reference. This extra one keeps the
    // buffer alive, and is why each later exit calls zip_source_free(out).
    zip_source_keep(out);  // read back after zip_close
    // Sized once before the loop, because libzip holds pointers to the elements and growing the
    // vector would move them.
    std::vector<zero_stream> streams(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const zip_entry& e = entries[i];
        zip_source_t* s;
        if (e.zeros) {
            streams[i].size = e.zeros;
            s = zip_source_function(z, zero_callback, &streams[i]);
        } else {
            // The entries outlive zip_close, so libzip may read them in place.
            s = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        }
        zip_int64_t index = s ? zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // zip_file_add takes over the source only on success, so a refused one is still ours
            // to free.
            if (s) zip_source_free(s);
            if (opts.leave_out_refused) continue;
            zip_discard(z);
            zip_source_free(out);
            throw std::runtime_error("zip_file_add failed for " + e.name);
        }
        auto at = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(z, at, opts.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 opts.deflate ? static_cast<zip_uint32_t>(opts.level) : 0);
        if (opts.mtime >= 0) zip_file_set_mtime(z, at, static_cast<time_t>(opts.mtime), 0);
    }
    if (zip_close(z) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(z);
        zip_source_free(out);
        throw std::runtime_error("zip_close failed");
    }
    std::string bytes;
    if (zip_source_open(out) == 0) {
        zip_source_seek(out, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(out);
        zip_source_seek(out, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            // A short read is treated like a failed open: bytes ends up empty and the check after
            // the cleanup throws.
            if (zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size)) != size) bytes.clear();
        }
        zip_source_close(out);
    }
    zip_source_free(out);
    zip_error_fini(&err);
    if (bytes.empty()) throw std::runtime_error("reading the zip back failed");
    return bytes;
}

}  // namespace docx_test
