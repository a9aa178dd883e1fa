/*
 * Reads streams by name out of an OLE2 compound file held in memory. The constructor checks the
 * header, then loads the allocation table, the directory, the mini allocation table and the mini
 * stream in that order, because the later steps follow chains through the tables loaded before
 * them. read_stream looks a name up among the streams collected under the root and, going by size,
 * copies it from regular sectors or from mini sectors. Structural damage raises
 * compound_file_error, and a size over a limit raises limit_error.
 */
#include "package/compound_file.h"

#include "input_limits.h"
#include "limit_error.h"
#include "text/utf8.h"

#include <cstring>
#include <unordered_set>

namespace docx {

namespace {

constexpr unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Numbers from here up are marks such as end_of_chain and free_sector, not places in the file.
constexpr std::uint32_t max_regular_sector = 0xFFFFFFFAu;
constexpr std::uint32_t end_of_chain = 0xFFFFFFFEu;
constexpr std::uint32_t free_sector = 0xFFFFFFFFu;
constexpr std::uint32_t no_entry = 0xFFFFFFFFu;
constexpr std::size_t header_difat_entries = 109;
constexpr std::size_t directory_entry_size = 128;
constexpr std::uint8_t type_storage = 1, type_stream = 2, type_root = 5;

// Little-endian. The casts to unsigned char keep bytes of 0x80 and above from sign-extending into
// the other half. There is no range check here, so at + 1 must lie inside b.
std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

[[noreturn]] void fail(const std::string& why) { throw compound_file_error("the compound file is damaged: " + why); }

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

bool compound_file::has_signature(std::string_view bytes) {
    return bytes.size() >= sizeof signature && std::memcmp(bytes.data(), signature, sizeof signature) == 0;
}

compound_file::compound_file(std::string_view bytes) : bytes_(bytes) {
    if (!has_signature(bytes)) throw compound_file_error("not a compound file (no OLE2 signature)");
    // The header's table list ends at 76 + 4 × 109 = 512, so this one test covers the fixed-offset
    // header reads below.
    if (bytes.size() < 512) fail("the header is cut short");
    if (bytes.size() > limits::max_package_size) throw limit_error("the file is larger than the converter accepts");
    sector_shift_ = u16(bytes, 30);
    mini_shift_ = u16(bytes, 32);
    if (sector_shift_ != 9 && sector_shift_ != 12) fail("sector size 2^" + std::to_string(sector_shift_) + " is not 512 or 4096");
    if (mini_shift_ != 6) fail("mini sector size 2^" + std::to_string(mini_shift_) + " is not 64");
    mini_cutoff_ = u32(bytes, 56);
    if (mini_cutoff_ != 4096) fail("the mini stream cutoff is not 4096");
    const std::size_t ss = sector_size();
    // The header takes up one whole sector, so there must be more than ss bytes, which also keeps
    // the subtraction below from wrapping. With 512-byte sectors, a file of 1300 bytes has 788
    // after the header, rounded up to 2 sectors.
    if (bytes.size() <= ss) fail("no sectors after the header");
    // A last sector cut short is allowed; a stream reaching into the
    // missing part is refused when it is read.
    sector_count_ = static_cast<std::uint32_t>((bytes.size() - ss + ss - 1) / ss);

    // The allocation table's own sectors: 109 listed in the header, the
    // rest in a chain of DIFAT sectors, each ending with the next one's number.
    const std::uint32_t fat_sector_count = u32(bytes, 44);
    // Checked before the reserve, so a false count can't ask for memory out of proportion to the
    // file.
    if (fat_sector_count > sector_count_) fail("more allocation table sectors than the file has");
    std::vector<std::uint32_t> fat_sectors;
    fat_sectors.reserve(fat_sector_count);
    for (std::size_t i = 0; i < header_difat_entries && fat_sectors.size() < fat_sector_count; ++i)
        fat_sectors.push_back(u32(bytes, 76 + 4 * i));
    std::uint32_t difat = u32(bytes, 68);
    std::unordered_set<std::uint32_t> seen_difat;
    // 512-byte sectors hold 127 table sector numbers and the link. For 300 table sectors the
    // header gives 109, the first DIFAT sector 127 and the second the remaining 64.
    const std::size_t per_difat = ss / 4 - 1;
    while (fat_sectors.size() < fat_sector_count) {
        if (difat >= sector_count_) fail("a DIFAT sector number is out of range");
        if (!seen_difat.insert(difat).second) fail("the DIFAT chain loops");
        std::string_view s = sector(difat);
        for (std::size_t i = 0; i < per_difat && fat_sectors.size() < fat_sector_count; ++i)
            fat_sectors.push_back(u32(s, 4 * i));
        difat = u32(s, 4 * per_difat);
    }
    read_fat(fat_sectors);
    read_directory(u32(bytes, 48));

    // The mini stream (the root's own stream) and its table hold the
    // streams smaller than the cutoff.
    const std::uint32_t mini_fat_start = u32(bytes, 60);
    const std::uint32_t mini_fat_sectors = u32(bytes, 64);
    if (mini_fat_sectors > sector_count_) fail("more mini allocation table sectors than the file has");
    // With no mini table mini_fat_ stays empty, and a later read of a small stream that isn't
    // empty fails.
    if (mini_fat_sectors > 0 && mini_fat_start != end_of_chain) {
        std::string table = read_chain(mini_fat_start, std::uint64_t{mini_fat_sectors} * ss, "the mini allocation table");
        mini_fat_.resize(table.size() / 4);
        for (std::size_t i = 0; i < mini_fat_.size(); ++i) mini_fat_[i] = u32(table, 4 * i);
    }
    // read_directory has already refused a directory without a root at index 0. The root's stream
    // is read through the regular table even when it is smaller than the cutoff, since it is what
    // the mini sectors are cut from.
    const entry& root = entries_[0];
    if (root.size > 0 && root.start != end_of_chain) mini_stream_ = read_chain(root.start, root.size, "the mini stream");
    collect_root_streams();
}

// Sector 0 starts after the header, hence n + 1: with 512-byte sectors, sector 3 starts at byte
// 2048. The view of the file's last sector may be shorter than sector_size().
std::string_view compound_file::sector(std::uint32_t n) const {
    if (n >= sector_count_) fail("sector " + std::to_string(n) + " is past the end of the file");
    const std::size_t at = (std::size_t{n} + 1) << sector_shift_;
    return bytes_.substr(at, sector_size());
}

// The table's sectors are joined in the order listed, because an entry's index in fat_ is the
// number of the sector it describes.
void compound_file::read_fat(const std::vector<std::uint32_t>& fat_sectors) {
    const std::size_t per_sector = sector_size() / 4;
    fat_.reserve(fat_sectors.size() * per_sector);
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t n : fat_sectors) {
        if (n >= sector_count_) fail("an allocation table sector number is out of range");
        if (!seen.insert(n).second) fail("an allocation table sector is listed twice");
        std::string_view s = sector(n);
        // Entries lost with a cut-short sector are filled in as free, which chain() refuses if a
        // chain runs into them.
        for (std::size_t i = 0; i < per_sector; ++i) fat_.push_back(i * 4 + 4 <= s.size() ? u32(s, 4 * i) : free_sector);
    }
}

// A chain's sector numbers. A chain visits each sector once, so it can be
// no longer than the table: a longer one loops.
std::vector<std::uint32_t> compound_file::chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                                const char* what) const {
    std::vector<std::uint32_t> out;
    std::vector<bool> seen(table.size(), false);
    // With table[5] = 6 and table[6] = end_of_chain, a start of 5 gives 5, 6. A start that is
    // itself end_of_chain gives an empty list, not an error, so callers have to compare the length
    // with what they expect.
    for (std::uint32_t n = start; n != end_of_chain;) {
        // This has to come before seen[n] and table[n], which are indexed unchecked. The table may
        // describe more sectors than the file has; sector() catches those.
        if (n >= table.size() || n >= max_regular_sector)
            fail(std::string(what) + " refers to sector " + std::to_string(n) + ", which does not exist");
        if (seen[n]) fail(std::string(what) + " loops back on itself");
        seen[n] = true;
        out.push_back(n);
        n = table[n];
    }
    return out;
}

// The stated size decides how much is copied: a longer chain is accepted and its surplus ignored,
// a shorter one is refused. Both size tests come before the chain is walked and memory reserved.
std::string compound_file::read_chain(std::uint32_t start, std::uint64_t size, const char* what) const {
    if (size > limits::max_part_size) throw limit_error(std::string(what) + " is larger than the converter accepts");
    const std::size_t ss = sector_size();
    if (size > std::uint64_t{sector_count_} * ss) fail(std::string(what) + " is larger than the file");
    std::vector<std::uint32_t> sectors = chain(start, fat_, what);
    if (std::uint64_t{sectors.size()} * ss < size) fail(std::string(what) + " is shorter than its stated size");
    std::string out;
    out.reserve(static_cast<std::size_t>(size));
    for (std::uint32_t n : sectors) {
        if (out.size() >= size) break;
        std::string_view s = sector(n);
        // 5000 bytes in 512-byte sectors take nine whole sectors and 392 bytes of the tenth. A
        // cut-short sector passes if it still holds the part needed.
        const std::size_t need = static_cast<std::size_t>(std::min<std::uint64_t>(ss, size - out.size()));
        if (s.size() < need) fail(std::string(what) + " reaches past the end of the file");
        out.append(s.substr(0, need));
    }
    return out;
}

// Works like read_chain, but follows mini_fat_ and takes its bytes from mini_stream_, so the
// constructor must have filled both.
std::string compound_file::read_mini_chain(std::uint32_t start, std::uint64_t size) const {
    const std::size_t ms = std::size_t{1} << mini_shift_;
    std::vector<std::uint32_t> sectors = chain(start, mini_fat_, "a small stream");
    if (std::uint64_t{sectors.size()} * ms < size) fail("a small stream is shorter than its stated size");
    std::string out;
    out.reserve(static_cast<std::size_t>(size));
    for (std::uint32_t n : sectors) {
        if (out.size() >= size) break;
        // Mini sectors count from the start of the mini stream, with no header to skip: number 3
        // is at byte 192.
        const std::size_t at = std::size_t{n} << mini_shift_;
        if (at + ms > mini_stream_.size()) fail("a small stream lies outside the mini stream");
        out.append(mini_stream_, at, static_cast<std::size_t>(std::min<std::uint64_t>(ms, size - out.size())));
    }
    return out;
}

void compound_file::read_directory(std::uint32_t first_sector) {
    std::vector<std::uint32_t> sectors = chain(first_sector, fat_, "the directory");
    const std::size_t per_sector = sector_size() / directory_entry_size;
    entries_.reserve(sectors.size() * per_sector);
    for (std::uint32_t n : sectors) {
        std::string_view s = sector(n);
        for (std::size_t i = 0; i + 1 <= per_sector && (i + 1) * directory_entry_size <= s.size(); ++i) {
            std::string_view d = s.substr(i * directory_entry_size, directory_entry_size);
            entry e;
            const std::size_t name_bytes = u16(d, 64);
            // The length counts the terminating zero; 64 bytes at most.
            for (std::size_t k = 0; k + 2 <= std::min<std::size_t>(name_bytes, 64); k += 2) {
                char32_t c = u16(d, k);
                if (c == 0) break;
                // Surrogates are replaced one unit at a time, so a pair becomes two replacement
                // characters.
                if (c >= 0xD800 && c <= 0xDFFF) c = replacement_character;
                append_utf8(e.name, c);
            }
            e.type = static_cast<std::uint8_t>(d[66]);
            e.left = u32(d, 68);
            e.right = u32(d, 72);
            e.child = u32(d, 76);
            e.start = u32(d, 116);
            e.size = u32(d, 120);
            // Version 4 files have 64-bit sizes; version 3 ones may leave
            // junk in the high half, which is ignored.
            if (sector_shift_ == 12) e.size |= std::uint64_t{u32(d, 124)} << 32;
            // Entries of every type are kept, unused ones too, because left, right and child refer
            // to entries by their position here.
            entries_.push_back(std::move(e));
        }
    }
    if (entries_.empty() || entries_[0].type != type_root) fail("the directory has no root entry");
}

// The root's children form a tree through their left and right siblings;
// each entry is visited once, so a tree that loops ends.
void compound_file::collect_root_streams() {
    std::vector<bool> seen(entries_.size(), false);
    std::vector<std::uint32_t> todo;
    if (entries_[0].child != no_entry) todo.push_back(entries_[0].child);
    // An explicit stack replaces recursion, so a tree that is one long line of siblings doesn't
    // deepen the call stack.
    while (!todo.empty()) {
        std::uint32_t i = todo.back();
        todo.pop_back();
        if (i >= entries_.size()) fail("a directory entry refers to entry " + std::to_string(i) + ", which does not exist");
        if (seen[i]) fail("the directory loops back on itself");
        seen[i] = true;
        const entry& e = entries_[i];
        // A storage's child is not followed, so streams inside nested storages are not collected,
        // though the storage's own siblings are.
        if (e.type == type_stream) root_streams_.push_back(i);
        else if (e.type != type_storage) fail("a directory entry of unknown type " + std::to_string(e.type));
        if (e.left != no_entry) todo.push_back(e.left);
        if (e.right != no_entry) todo.push_back(e.right);
    }
}

// Scans the collected list instead of descending the sibling tree, so it doesn't depend on the
// tree being sorted. Only ASCII letters match regardless of case; if two names match, the one
// collected first wins.
const compound_file::entry* compound_file::find(std::string_view name) const {
    const std::string wanted = lower_ascii(name);
    for (std::uint32_t i : root_streams_)
        if (lower_ascii(entries_[i].name) == wanted) return &entries_[i];
    return nullptr;
}

bool compound_file::has_stream(std::string_view name) const { return find(name) != nullptr; }

std::string compound_file::read_stream(std::string_view name) const {
    const entry* e = find(name);
    if (!e) throw compound_file_error("the compound file has no stream named " + std::string(name));
    if (e->size > limits::max_part_size) throw limit_error("the stream " + std::string(name) + " is larger than the converter accepts");
    // The total runs over all calls on this object: reading one stream twice counts it twice,
    // while a read that throws adds nothing.
    if (bytes_read_ + e->size > limits::max_total_size) throw limit_error("the streams read are larger than the converter accepts");
    // Returns before the start sector is looked at, so an empty stream may hold any value there.
    if (e->size == 0) return {};
    // 4095 bytes come from mini sectors, 4096 from regular ones.
    std::string out = e->size < mini_cutoff_ ? read_mini_chain(e->start, e->size) : read_chain(e->start, e->size, "a stream");
    bytes_read_ += out.size();
    return out;
}

}  // namespace docx
