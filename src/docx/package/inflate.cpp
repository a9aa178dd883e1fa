/*
 * Unpacks a zip entry's stored bytes in one of two ways. inflate_entry() makes the whole entry in
 * a single buffer and compares its CRC-32 itself. entry_stream gives the entry out in pieces, and
 * between read() calls its position lives in the zlib state and in the input not yet handed over.
 * It only accumulates the checksum, so the caller has to compare it after the last piece.
 */
#include "package/inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace docx {

inflate_status inflate_entry(std::string_view raw, bool deflated, std::size_t capacity, std::uint32_t crc,
                             std::string& out) {
    if (!deflated) {
        if (raw.size() > capacity) return inflate_status::larger_than_declared;
        out.assign(raw.data(), raw.size());
    } else {
        // A decompressor holds about 32 KB of tables; one per entry keeps it
        // simple and safe across threads, and costs little beside the data.
        struct free_decompressor {
            void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
        };
        std::unique_ptr<libdeflate_decompressor, free_decompressor> d(libdeflate_alloc_decompressor());
        if (!d) throw std::bad_alloc();
        // libdeflate writes into a buffer of fixed size and can't grow it, so all of `capacity` is
        // allocated first and cut to the real length afterwards.
        out.resize(capacity);
        std::size_t used = 0, written = 0;
        libdeflate_result r =
            libdeflate_deflate_decompress_ex(d.get(), raw.data(), raw.size(), out.data(), capacity, &used, &written);
        if (r == LIBDEFLATE_INSUFFICIENT_SPACE) return inflate_status::larger_than_declared;
        if (r != LIBDEFLATE_SUCCESS) return inflate_status::corrupt;
        out.resize(written);
    }
    if (libdeflate_crc32(0, out.data(), out.size()) != crc) return inflate_status::checksum;
    return inflate_status::ok;
}

struct entry_stream::zlib_state {
    z_stream s{};
};

entry_stream::entry_stream(std::string_view raw, bool deflated) : raw_(raw) {
    if (!deflated) return;
    z_ = std::make_unique<zlib_state>();
    // Raw deflate data, as zip entries hold it: no zlib header.
    if (inflateInit2(&z_->s, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    z_->s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    // zlib counts its input in 32 bits, so a larger entry is handed over in slices; raw_ keeps
    // only what zlib hasn't been given yet.
    z_->s.avail_in = static_cast<uInt>(std::min<std::size_t>(raw.size(), UINT32_MAX));
    raw_.remove_prefix(z_->s.avail_in);
}

entry_stream::~entry_stream() {
    if (z_) inflateEnd(&z_->s);
}

long long entry_stream::read(char* out, std::size_t capacity) {
    if (ended_ || capacity == 0) return 0;
    std::size_t n;
    if (!z_) {
        n = std::min(capacity, raw_.size());
        std::memcpy(out, raw_.data(), n);
        raw_.remove_prefix(n);
        ended_ = raw_.empty();
    } else {
        z_stream& s = z_->s;
        s.next_out = reinterpret_cast<Bytef*>(out);
        s.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, UINT32_MAX));
        for (;;) {
            if (s.avail_in == 0 && !raw_.empty()) {
                s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw_.data()));
                s.avail_in = static_cast<uInt>(std::min<std::size_t>(raw_.size(), UINT32_MAX));
                raw_.remove_prefix(s.avail_in);
            }
            const int r = inflate(&s, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            // Out of input before the stream's end: cut short.
            if (r != Z_OK && !(r == Z_BUF_ERROR && s.avail_out == 0)) return -1;
            // A full buffer ends the piece, even when the input is used up too. If the end marker
            // is still unread by then, the next call reaches it with nothing written and returns
            // 0.
            if (s.avail_out == 0) break;
            if (s.avail_in == 0 && raw_.empty()) return -1;
        }
        n = capacity - s.avail_out;
    }
    crc_ = libdeflate_crc32(crc_, out, n);
    return static_cast<long long>(n);
}

}  // namespace docx
