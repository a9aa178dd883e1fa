/*
 * Lays out an OLE2 compound file in memory in two passes. compound_file_bytes first counts the
 * sectors it needs, which fixes the size of the allocation table, then hands out sector numbers.
 * Directory entries are filled in only once every start sector is known, and the header, the table
 * and the contents are then copied into one string. The counter `next` is the next free sector
 * throughout and, at the end, the number of sectors in use.
 */
#include "cfb_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace docx_test {

namespace {
constexpr std::uint32_t end_of_chain = 0xFFFFFFFEu, free_sector = 0xFFFFFFFFu, fat_marker = 0xFFFFFFFDu;
constexpr std::size_t sector = 512, mini = 64, cutoff = 4096;

// Rounds up: 512 bytes make one 512-byte unit, 513 make two and 0 makes none.
std::size_t sectors_for(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit; }
}  // namespace

// Low byte first, written over existing bytes, so b must already reach at least at + 2.
void put_u16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
void put_u32(std::string& b, std::size_t at, std::uint32_t v) {
    put_u16(b, at, static_cast<std::uint16_t>(v & 0xFFFF));
    put_u16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::string compound_file_bytes(const std::vector<std::pair<std::string, std::string>>& streams, cfb_layout* layout) {
    cfb_layout l;
    // The allocation table's sectors come first (as many as it takes, up to
    // the 109 the header lists); then the directory, the mini allocation
    // table, the mini stream and the large streams.
    std::size_t data_sectors = sectors_for((streams.size() + 1) * 128, sector);
    std::size_t mini_bytes = 0, mini_count = 0;
    for (const auto& [name, data] : streams) {
        if (data.size() >= cutoff) data_sectors += std::max<std::size_t>(1, sectors_for(data.size(), sector));
        else mini_bytes += sectors_for(data.size(), mini) * mini, mini_count += sectors_for(data.size(), mini);
    }
    data_sectors += sectors_for(mini_bytes, sector) + sectors_for(mini_count * 4, sector);
    // The table has to cover its own sectors too, hence the loop. One table sector holds 128
    // entries, so 127 data sectors fit with one, while 128 need two.
    std::uint32_t fat_sectors = 1;
    while (fat_sectors * (sector / 4) < data_sectors + fat_sectors) ++fat_sectors;
    if (fat_sectors > 109) throw std::length_error("the test's compound file needs a DIFAT, which the writer doesn't make");
    std::vector<std::uint32_t> fat(fat_sectors * (sector / 4), free_sector);
    std::uint32_t next = fat_sectors;
    // Reserves consecutive sectors and links them into a chain, but copies nothing; even empty
    // data takes one sector. The count above has to follow the same rules, or fat.at can throw.
    auto place = [&](const std::string& data) {
        const std::uint32_t first = next;
        const std::size_t n = std::max<std::size_t>(1, sectors_for(data.size(), sector));
        for (std::size_t i = 0; i < n; ++i, ++next) fat.at(next) = i + 1 < n ? next + 1 : end_of_chain;
        return first;
    };
    std::string mini_stream, mini_fat_bytes;
    std::vector<std::uint32_t> mini_fat;
    std::vector<std::uint32_t> starts;
    for (const auto& [name, data] : streams) {
        if (data.size() >= cutoff) {
            // A placeholder that keeps starts in step with streams; the real sector is filled in
            // after the mini structures are placed.
            starts.push_back(0);
            continue;
        }
        const std::uint32_t first = static_cast<std::uint32_t>(mini_fat.size());
        const std::size_t n = sectors_for(data.size(), mini);
        // These numbers count 64-byte mini sectors. A 100-byte stream that finds 3 entries in
        // mini_fat takes mini sectors 3 and 4, stores 4 and end of chain, and is padded to 128
        // bytes.
        for (std::size_t i = 0; i < n; ++i) mini_fat.push_back(i + 1 < n ? first + static_cast<std::uint32_t>(i) + 1 : end_of_chain);
        std::string padded = data;
        padded.resize(n * mini, '\0');
        mini_stream += padded;
        starts.push_back(n ? first : end_of_chain);
    }
    const std::size_t entries = streams.size() + 1;
    std::string directory(sectors_for(entries * 128, sector) * sector, '\0');
    l.directory_sector = place(directory);
    for (std::uint32_t v : mini_fat) {
        mini_fat_bytes.append(4, '\0');
        put_u32(mini_fat_bytes, mini_fat_bytes.size() - 4, v);
    }
    l.mini_fat_sector = mini_fat.empty() ? end_of_chain : place(mini_fat_bytes);
    const std::uint32_t mini_stream_start = mini_stream.empty() ? end_of_chain : place(mini_stream);
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (streams[i].second.size() >= cutoff) starts[i] = l.first_sector[streams[i].first] = place(streams[i].second);
    // place started after these entries, so it never wrote to them; here the table marks its own
    // sectors.
    for (std::uint32_t i = 0; i < fat_sectors; ++i) fat[i] = fat_marker;

    auto write_entry = [&](std::size_t index, const std::string& name, std::uint8_t type, std::uint32_t start,
                           std::uint64_t size) {
        const std::size_t at = index * 128;
        for (std::size_t k = 0; k < name.size() && k < 31; ++k) put_u16(directory, at + 2 * k, static_cast<unsigned char>(name[k]));
        // The length is in bytes and counts the terminating zero: "1Table" gives 14.
        put_u16(directory, at + 64, static_cast<std::uint16_t>(2 * (std::min<std::size_t>(name.size(), 31) + 1)));
        directory[at + 66] = static_cast<char>(type);
        put_u32(directory, at + 68, free_sector);
        // Each stream the right sibling of the one before: a tree in one line.
        put_u32(directory, at + 72, index >= 1 && index < streams.size() ? static_cast<std::uint32_t>(index + 1) : free_sector);
        put_u32(directory, at + 76, index == 0 && !streams.empty() ? 1 : free_sector);
        put_u32(directory, at + 116, start);
        put_u32(directory, at + 120, static_cast<std::uint32_t>(size));
    };
    // Readers find the mini stream through the root entry, so that entry carries its start and
    // size.
    write_entry(0, "Root Entry", 5, mini_stream_start, mini_stream.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        write_entry(i + 1, streams[i].first, 2, starts[i], streams[i].second.size());
        l.entry[streams[i].first] = static_cast<std::uint32_t>(i + 1);
    }

    // One sector more than next, for the header in front of sector 0.
    std::string out(sector * (next + 1), '\0');
    static const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(&out[0], magic, 8);
    put_u16(out, 24, 0x003E);
    put_u16(out, 26, 3);
    put_u16(out, 28, 0xFFFE);
    // Sector sizes are stored as powers of two: 9 for 512 bytes and, below, 6 for 64.
    put_u16(out, 30, 9);
    put_u16(out, 32, 6);
    put_u32(out, 44, fat_sectors);
    put_u32(out, 48, l.directory_sector);
    put_u32(out, 56, cutoff);
    put_u32(out, 60, l.mini_fat_sector);
    put_u32(out, 64, mini_fat.empty() ? 0 : static_cast<std::uint32_t>(sectors_for(mini_fat_bytes.size(), sector)));
    put_u32(out, 68, end_of_chain);
    // The table occupies sectors 0 to fat_sectors - 1, so slot i simply holds i.
    for (std::uint32_t i = 0; i < 109; ++i) put_u32(out, 76 + 4 * i, i < fat_sectors ? i : free_sector);
    for (std::size_t i = 0; i < fat.size(); ++i) put_u32(out, cfb_sector_offset(0) + 4 * i, fat[i]);
    // One memcpy is enough because place hands out consecutive sectors.
    auto copy = [&](std::uint32_t first, const std::string& data) { std::memcpy(&out[cfb_sector_offset(first)], data.data(), data.size()); };
    copy(l.directory_sector, directory);
    if (!mini_fat.empty()) copy(l.mini_fat_sector, mini_fat_bytes);
    if (!mini_stream.empty()) copy(mini_stream_start, mini_stream);
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (streams[i].second.size() >= cutoff) copy(starts[i], streams[i].second);
    if (layout) *layout = l;
    return out;
}

}  // namespace docx_test
