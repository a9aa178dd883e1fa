// The OLE2 compound file a Word 97-2003 document is stored in: a small
// file system of sectors, chained through an allocation table, with a
// directory of named streams. Every number read from the file is checked
// before it is used: sector numbers against the file, chains against loops,
// stream sizes against the file and the package limits .docx has.
#pragma once

#include "conversion_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

// The file is not a compound file, or one whose structure contradicts
// itself; what() says where, in English.
struct compound_file_error : conversion_error {
    explicit compound_file_error(const std::string& what) : conversion_error(error_kind::damaged, what) {}
};

class compound_file {
public:
    // True when `bytes` start with the compound file signature.
    static bool has_signature(std::string_view bytes);

    // Reads the header, the allocation tables and the directory of `bytes`
    // (which must outlive this object). Throws compound_file_error.
    explicit compound_file(std::string_view bytes);

    // Whether the root storage holds a stream of this name (compared
    // without regard to ASCII letter case, as the format does).
    bool has_stream(std::string_view name) const;
    // The whole stream of this name in the root storage. Throws
    // compound_file_error when it is missing or its chain is broken, and
    // limit_error when it is larger than a package part may be.
    std::string read_stream(std::string_view name) const;

    // Bytes of the streams read so far: what the HTML's budget grows with.
    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    struct entry {
        std::string name;  // UTF-8
        std::uint8_t type = 0;
        std::uint32_t left = 0, right = 0, child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    std::string_view bytes_;
    unsigned sector_shift_ = 9;
    unsigned mini_shift_ = 6;
    std::uint32_t mini_cutoff_ = 4096;
    std::uint32_t sector_count_ = 0;  // whole or partial sectors after the header
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> mini_fat_;
    std::vector<entry> entries_;
    std::vector<std::uint32_t> root_streams_;  // entry indexes of the root's children
    std::string mini_stream_;
    mutable std::uint64_t bytes_read_ = 0;

    std::size_t sector_size() const { return std::size_t{1} << sector_shift_; }
    std::string_view sector(std::uint32_t n) const;
    std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table, const char* what) const;
    std::string read_chain(std::uint32_t start, std::uint64_t size, const char* what) const;
    std::string read_mini_chain(std::uint32_t start, std::uint64_t size) const;
    void read_fat(const std::vector<std::uint32_t>& fat_sectors);
    void read_directory(std::uint32_t first_sector);
    void collect_root_streams();
    const entry* find(std::string_view name) const;
};

}  // namespace docx
