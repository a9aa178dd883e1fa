// Writes small OLE2 compound files for tests: version 3 (512-byte
// sectors), streams under 4096 bytes in the mini stream, the rest in
// sectors of their own. The layout is returned so that tests can break
// one structure at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace docx_test {

struct cfb_layout {
    std::uint32_t fat_sector = 0;        // the first allocation table sector (the rest follow it)
    std::uint32_t directory_sector = 0;  // the first directory sector
    std::uint32_t mini_fat_sector = 0;   // 0xFFFFFFFE when there is none
    std::map<std::string, std::uint32_t> first_sector;  // large streams' first sector
    std::map<std::string, std::uint32_t> entry;          // each stream's directory entry index
};

// The file holding `streams` (name, bytes) in the root storage, in order.
std::string compound_file_bytes(const std::vector<std::pair<std::string, std::string>>& streams,
                                cfb_layout* layout = nullptr);

// Byte offset of sector n, and of directory entry i (the directory being
// one run of sectors, as the writer makes it).
inline std::size_t cfb_sector_offset(std::uint32_t n) { return (std::size_t{n} + 1) * 512; }
inline std::size_t cfb_entry_offset(const cfb_layout& l, std::uint32_t i) {
    return cfb_sector_offset(l.directory_sector) + std::size_t{i} * 128;
}
void put_u16(std::string& bytes, std::size_t at, std::uint16_t v);
void put_u32(std::string& bytes, std::size_t at, std::uint32_t v);

}  // namespace docx_test
