// A zip entry's data from its stored bytes, with its CRC-32 checked by
// libdeflate (several times cheaper than zlib's): made whole in one step
// with libdeflate's inflate, about a fifth of the cost of zlib's streaming
// one; or, for a part too large to hold whole beside its reading, a piece
// at a time with zlib, without the copies of libzip's layered reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace docx {

enum class inflate_status {
    ok,
    corrupt,               // not a valid deflate stream
    larger_than_declared,  // more data than `capacity`
    checksum,              // the data is whole but its CRC-32 differs
};

// `raw` is the entry's data as stored (`deflated`: compressed with deflate);
// `out` gets at most `capacity` bytes, exactly what the entry holds.
inflate_status inflate_entry(std::string_view raw, bool deflated, std::size_t capacity, std::uint32_t crc,
                             std::string& out);

class entry_stream {
public:
    // `raw` is kept as long as the stream is read.
    entry_stream(std::string_view raw, bool deflated);
    ~entry_stream();
    entry_stream(const entry_stream&) = delete;
    entry_stream& operator=(const entry_stream&) = delete;

    // The next piece, at most `capacity` bytes, into `out`: its size, 0
    // after the last one, -1 when the data is not valid deflate data.
    long long read(char* out, std::size_t capacity);
    // The CRC-32 of what has been read so far.
    std::uint32_t crc() const { return crc_; }

private:
    struct zlib_state;
    std::string_view raw_;
    std::unique_ptr<zlib_state> z_;  // null for stored data
    std::uint32_t crc_ = 0;
    bool ended_ = false;
};

}  // namespace docx
