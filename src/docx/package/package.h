// The OPC package: a zip of parts, their content types and relationships.
// Every part the reader uses is found through relationships, never by a
// fixed path; reads are bounded by the limits in input_limits.h.
#pragma once

#include "docx/convert.h"

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_stat;

namespace docx {

struct relationship {
    std::string id;
    std::string type;    // last segment of the type URI: "officeDocument", "image", ...
    std::string target;  // part name (resolved, no leading '/') or the external URI
    bool external = false;
};

// A failure returned across a stage's boundary; inside a stage, faults are
// thrown as conversion_error (conversion_error.h).
struct package_error {
    error_kind kind = error_kind::none;
    std::string message;
};

class package {
public:
    package();
    ~package();
    package(const package&) = delete;
    package& operator=(const package&) = delete;

    // Opens the bytes (which must outlive the package). On failure says why.
    package_error open(std::string_view bytes);

    // Name of the main document part, found through _rels/.rels.
    const std::string& main_part() const { return main_part_; }

    bool has(const std::string& part) const;
    // The uncompressed size the package states for a part (0 if unknown);
    // a hint only, read() checks it.
    std::uint64_t declared_size(const std::string& part) const;
    // Reads a whole part. kind is none on success, damaged for a corrupt
    // entry, too_large when a limit was hit.
    package_error read(const std::string& part, std::string& out);
    // The same, a piece at a time as it is inflated, with the same limits
    // and checks; the checksum is only known after the last piece. `sink`
    // returning false stops the reading (and the result is then no error).
    // `reserve_in`, when given, gets the declared size reserved.
    package_error read(const std::string& part, const std::function<bool(std::string_view)>& sink,
                       std::string* reserve_in = nullptr);

    // Relationships of a part (from its _rels/NAME.rels), cached.
    const std::vector<relationship>& relationships(const std::string& part);
    const relationship* find_relationship(const std::string& part, std::string_view id);
    // First target of the given type, or "" when none.
    std::string target_of_type(const std::string& part, std::string_view type);

    std::string content_type(const std::string& part) const;

    // Uncompressed bytes of the parts read so far, each part counted once
    // however often it was read: what the HTML's budget grows with.
    std::uint64_t unpacked_bytes() const { return distinct_read_; }

    // Relative target → part name, as seen from `source_part`.
    static std::string resolve(const std::string& source_part, std::string_view target);

private:
    zip* zip_ = nullptr;
    std::map<std::string, std::int64_t> entries_;  // lower-cased part name → zip index
    std::map<std::string, std::string> defaults_;   // extension → content type
    std::map<std::string, std::string> overrides_;  // lower-cased part name → content type
    // A part's relationships, and each id's first position among them: a
    // document may hold and use many thousands.
    struct relationship_list {
        std::vector<relationship> list;
        std::unordered_map<std::string, std::size_t> by_id;
    };
    std::map<std::string, relationship_list> rels_;
    relationship_list& load_relationships(const std::string& part);
    std::string main_part_;
    // Every byte inflated, re-reads too: the bound on the work.
    std::uint64_t total_read_ = 0;
    // The most read of each entry (by zip index), and their sum.
    std::unordered_map<std::uint64_t, std::uint64_t> read_of_entry_;
    std::uint64_t distinct_read_ = 0;
    void count_read(std::uint64_t index, std::uint64_t bytes_of_entry);
    // The entry's own spelling of a part name that differs from it only in
    // letter case, so that a part has one name whichever way it is named.
    std::string stored_name(const std::string& part) const;
    std::uint64_t package_size_ = 0;

    // Both read()s; a stored or deflated part goes
    // whole into `whole_into` when that is given (package/inflate.h).
    package_error read_part(const std::string& part, const std::function<bool(std::string_view)>& sink,
                            std::string* reserve_in, std::string* whole_into);
    // A stored or deflated entry made whole in one step, with the same
    // limits and checks as reading it a piece at a time.
    package_error inflate_whole(const std::string& part, std::uint64_t index, const zip_stat& st, std::string& out);
    // An entry's data as stored (compressed), bounded by the package's size.
    package_error read_raw(const std::string& part, std::uint64_t index, std::uint64_t compressed, std::string& raw);

    void read_content_types();
};

}  // namespace docx
