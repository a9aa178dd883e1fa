/*
 * Opens a zip package held in memory and hands out its parts under the size limits. open() has to
 * come first: it sorts out other file kinds by their first bytes, indexes the entries by
 * lower-cased name, reads the content types and then picks the main part through the root
 * relationships. Reads of part data, those of the package's own XML included, go through
 * read_part(), which charges them to total_read_ and so to one shared budget. Relationships are
 * read when first asked for and then kept, with their targets resolved to part names that later
 * lookups can use.
 */
#include "package/package.h"

#include "input_limits.h"
#include "package/inflate.h"
#include "xml/xml.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace docx {
namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// unharmed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view last_segment(std::string_view uri) {
    std::size_t slash = uri.rfind('/');
    return slash == std::string_view::npos ? uri : uri.substr(slash + 1);
}

// The relationships of "word/document.xml" are in "word/_rels/document.xml.rels"; a part at the
// top level has them in "_rels/".
std::string rels_part_of(const std::string& part) {
    std::size_t slash = part.rfind('/');
    if (slash == std::string::npos) return "_rels/" + part + ".rels";
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// Percent-decoding of part names (targets may be written %20 etc.).
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A '%' without two hex digits after it is kept as it stands. In "a%20b" the digits give 2
        // * 16 + 0 = 32, a space, and i skips both of them.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Looks for the name as UTF-16LE, each ASCII character followed by a zero byte. The search covers
// all the bytes, so the compound file's directory needn't be parsed.
bool has_utf16_name(std::string_view bytes, const char* ascii) {
    std::string pattern;
    for (const char* p = ascii; *p; ++p) {
        pattern += *p;
        pattern += '\0';
    }
    return bytes.find(pattern) != std::string_view::npos;
}

}  // namespace

package::package() = default;

package::~package() {
    // zip_discard() closes the archive without writing anything; zip_ is still null when open()
    // failed early or never ran.
    if (zip_) zip_discard(zip_);
}

package_error package::open(std::string_view bytes) {
    static const unsigned char ole2_magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (bytes.empty()) return {error_kind::not_a_zip, "the file is empty"};
    package_size_ = bytes.size();
    if (bytes.size() > limits::max_package_size)
        return {error_kind::too_large, "the package is larger than the converter accepts"};
    // Encrypted packages and .doc files share this container signature, so the name of a stream
    // inside tells them apart.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), ole2_magic, 8) == 0) {
        if (has_utf16_name(bytes, "EncryptedPackage"))
            return {error_kind::encrypted, "the document is password-protected (encrypted package)"};
        return {error_kind::legacy_doc, "this is a Word 97-2003 binary document (.doc), not a .docx"};
    }
    if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K')
        return {error_kind::not_a_zip, "the file is not a zip package, so not a Word .docx document"};

    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 leaves the buffer with the caller: libzip reads straight from `bytes` for as long as
    // the archive is open.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr);
    if (!src) {
        zip_error_fini(&zerr);
        return {error_kind::damaged, "the zip package can't be opened"};
    }
    zip_ = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    if (!zip_) {
        // A failed open leaves the source with us to free; after a successful one the archive owns
        // it.
        zip_source_free(src);
        std::string why = zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        return {error_kind::damaged, "the zip package is truncated or corrupt (" + why + ")"};
    }
    zip_error_fini(&zerr);

    zip_int64_t count = zip_get_num_entries(zip_, 0);
    // Checked before the loop, so the limit also bounds the size of the index.
    if (count < 0 || static_cast<std::uint64_t>(count) > limits::max_zip_entries)
        return {error_kind::too_large, "the package has too many parts (" + std::to_string(count) + ")"};
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) continue;
        std::string key = lower(name);
        while (!key.empty() && key[0] == '/') key.erase(0, 1);
        // emplace() keeps the first of several entries with the same key: after "word/a.xml", an
        // entry "/Word/A.xml" is ignored.
        entries_.emplace(std::move(key), i);
    }

    // Needs the filled index, since read() finds parts there, and has to come before the fallback
    // below, which searches overrides_.
    read_content_types();

    // The empty name stands for the package itself, whose relationships are in "_rels/.rels". A
    // target that isn't in the zip is passed over, and the next one is tried.
    for (const relationship& r : relationships("")) {
        if (r.type == "officeDocument" && !r.external && has(r.target)) {
            main_part_ = r.target;
            break;
        }
    }
    if (main_part_.empty()) {
        // Packages without usable root relationships: fall back on the
        // content type of the main document.
        for (const auto& [name, type] : overrides_) {
            if (type.find("wordprocessingml.document.main+xml") != std::string::npos ||
                type.find("wordprocessingml.template.main+xml") != std::string::npos ||
                type.find("ms-word.document.macroEnabled.main+xml") != std::string::npos ||
                type.find("ms-word.template.macroEnabledTemplate.main+xml") != std::string::npos) {
                // The name is a lower-cased key here, while a relationship's target has the
                // entry's own spelling; lookups in entries_ accept both.
                if (has(name)) main_part_ = name;
                break;
            }
        }
    }
    if (main_part_.empty())
        return {error_kind::no_main_document, "the zip package holds no Word main document"};
    return {};
}

bool package::has(const std::string& part) const { return entries_.count(lower(part)) != 0; }

// A name that isn't in the package comes back unchanged, so a dangling target still has a name to
// report. Leading slashes are dropped, as in the index.
std::string package::stored_name(const std::string& part) const {
    auto it = entries_.find(lower(part));
    if (it == entries_.end()) return part;
    const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(it->second), ZIP_FL_ENC_RAW);
    if (!name) return part;
    while (*name == '/') ++name;
    return name;
}

// `bytes_of_entry` is the running total of the current read, not the size of its latest piece. If
// 40 bytes of an entry were read before and a new read reaches 100, only 60 are added; reading it
// again adds nothing.
void package::count_read(std::uint64_t index, std::uint64_t bytes_of_entry) {
    std::uint64_t& counted = read_of_entry_[index];
    if (bytes_of_entry <= counted) return;
    distinct_read_ += bytes_of_entry - counted;
    counted = bytes_of_entry;
}

std::uint64_t package::declared_size(const std::string& part) const {
    auto it = entries_.find(lower(part));
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks in `valid` which fields it has filled in, so an unmarked size counts as
    // unknown.
    if (it == entries_.end() || zip_stat_index(zip_, static_cast<zip_uint64_t>(it->second), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE))
        return 0;
    return st.size;
}

package_error package::read(const std::string& part, std::string& out) {
    out.clear();
    // `out` is filled on just one of two routes: directly as `whole_into`, when the sink isn't
    // called, or by the sink's appending, when the entry has to go through libzip.
    package_error e = read_part(part, [&out](std::string_view piece) {
        out.append(piece.data(), piece.size());
        return true;
    }, &out, &out);
    if (e.kind != error_kind::none) {
        // A failed read can leave partial data or a large buffer behind, so the caller gets
        // neither.
        out.clear();
        out.shrink_to_fit();
    }
    return e;
}

package_error package::read_raw(const std::string& part, std::uint64_t index, std::uint64_t compressed,
                                std::string& raw) {
    // The stated size is the directory's word: no entry's data is larger
    // than the package holding it, and only that much is ever allocated.
    if (compressed > package_size_)
        return {error_kind::damaged, "part " + part + " is corrupt (its stored size is larger than the package)"};
    zip_file_t* f = zip_fopen_index(zip_, index, ZIP_FL_COMPRESSED);
    if (!f) return {error_kind::damaged, "part " + part + " can't be read (" + zip_strerror(zip_) + ")"};
    raw.resize(static_cast<std::size_t>(compressed));
    const zip_int64_t n = compressed ? zip_fread(f, raw.data(), compressed) : 0;
    // The error text belongs to the open file, so it is copied before zip_fclose().
    const std::string why = n < 0 ? zip_error_strerror(zip_file_get_error(f)) : "cut short";
    zip_fclose(f);
    if (n < 0 || static_cast<zip_uint64_t>(n) != compressed)
        return {error_kind::damaged, "part " + part + " is corrupt (" + why + ")"};
    return {};
}

namespace {

// Stored and deflated entries are read from their raw bytes (inflate.h);
// encrypted ones and other methods through libzip, which says what is wrong.
bool read_from_raw(const zip_stat_t& st) {
    // The sizes, the method and the checksum all steer the raw route, so an entry lacking any of
    // these fields goes through libzip instead.
    constexpr zip_uint64_t needed =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_CRC;
    return (st.valid & needed) == needed && st.encryption_method == ZIP_EM_NONE &&
           (st.comp_method == ZIP_CM_DEFLATE || st.comp_method == ZIP_CM_STORE);
}

}  // namespace

package_error package::inflate_whole(const std::string& part, std::uint64_t index, const zip_stat_t& st,
                                     std::string& out) {
    // One is added to the compressed size in the ratio test below so that an entry with no stored
    // bytes still has an allowance above zero.
    const std::uint64_t declared = st.size, compressed = st.comp_size;
    // The whole part is made at once, so its stated size is judged first.
    if (declared > limits::ratio_check_min_size && declared > (compressed + 1) * limits::max_compression_ratio)
        return {error_kind::too_large,
                "part " + part + " unpacks to more than the converter accepts (compression ratio too high)"};
    std::string raw;
    if (package_error e = read_raw(part, index, compressed, raw); e.kind != error_kind::none) return e;
    // The declared size is the buffer's capacity, so an entry holding more is reported instead of
    // growing the buffer.
    const inflate_status s = inflate_entry(raw, st.comp_method == ZIP_CM_DEFLATE, static_cast<std::size_t>(declared),
                                           st.crc, out);
    // After a corrupt deflate stream `out` still has its declared size, so the failed attempt is
    // charged in full.
    total_read_ += out.size();
    count_read(index, out.size());
    switch (s) {
    case inflate_status::ok:
        return {};
    case inflate_status::corrupt:
        return {error_kind::damaged, "part " + part + " is corrupt (not valid deflate data)"};
    case inflate_status::larger_than_declared:
        return {error_kind::damaged, "part " + part + " is larger than the package says (corrupt or hostile)"};
    case inflate_status::checksum:
        break;
    }
    return {error_kind::damaged, "part " + part + " is corrupt (checksum)"};
}

package_error package::read(const std::string& part, const std::function<bool(std::string_view)>& sink,
                            std::string* reserve_in) {
    return read_part(part, sink, reserve_in, nullptr);
}

// Refuses a part by its declared size first, then takes one of three routes: whole in one step, in
// pieces from the raw bytes, or in pieces through libzip. Both routes in pieces share the loop
// below and its running checks.
package_error package::read_part(const std::string& part, const std::function<bool(std::string_view)>& sink,
                                 std::string* reserve_in, std::string* whole_into) {
    auto it = entries_.find(lower(part));
    if (it == entries_.end()) return {error_kind::damaged, "part " + part + " is missing"};
    zip_uint64_t index = static_cast<zip_uint64_t>(it->second);

    zip_stat_t st;
    zip_stat_init(&st);
    std::uint64_t declared = 0, compressed = 0;
    bool declared_known = false;
    if (zip_stat_index(zip_, index, 0, &st) == 0) {
        // A declared size of 0 is a real bound, an unknown one is not; the flag keeps them apart
        // for the check in the loop.
        if (st.valid & ZIP_STAT_SIZE) declared = st.size, declared_known = true;
        if (st.valid & ZIP_STAT_COMP_SIZE) compressed = st.comp_size;
    }
    // A part that says it is larger than we accept is refused before any
    // inflating; one that lies about its size is caught while reading.
    if (declared > limits::max_part_size || total_read_ + declared > limits::max_total_size)
        return {error_kind::too_large, "part " + part + " unpacks to more than the converter accepts (size limit)"};

    const bool by_libzip = !read_from_raw(st);
    // A part read whole, or one the reader holds whole anyway, is made whole
    // at once; a larger one is inflated a piece at a time, so that only a
    // slice of it is held.
    if (!by_libzip && (whole_into || declared <= limits::body_slice_bytes)) {
        std::string whole;
        std::string& into = whole_into ? *whole_into : whole;
        package_error e = inflate_whole(part, index, st, into);
        // The sink gets the whole part in one call, and only after its checksum has matched. An
        // empty part makes no call, just as in the loop below, and the sink's answer doesn't
        // matter because nothing is left to stop.
        if (e.kind == error_kind::none && !whole_into && !whole.empty()) sink(whole);
        return e;
    }
    // Declared before `stream`, which only views these bytes: locals are destroyed in reverse
    // order, so the data outlives its reader.
    std::string raw;
    std::unique_ptr<entry_stream> stream;
    zip_file_t* f = nullptr;
    if (!by_libzip) {
        if (package_error e = read_raw(part, index, compressed, raw); e.kind != error_kind::none) return e;
        stream = std::make_unique<entry_stream>(raw, st.comp_method == ZIP_CM_DEFLATE);
    } else {
        f = zip_fopen_index(zip_, index, 0);
        if (!f) return {error_kind::damaged, "part " + part + " can't be read (" + zip_strerror(zip_) + ")"};
    }
    // Holds a reference to f, not a copy, so it closes the file on every early return and does
    // nothing once f has been set to null.
    struct closer {
        zip_file_t*& f;
        ~closer() {
            if (f) zip_fclose(f);
        }
    } close_at_return{f};

    // Declared sizes are only a hint for the first allocation.
    if (reserve_in && declared <= limits::max_part_size && declared <= (compressed + 1) * limits::max_compression_ratio)
        reserve_in->reserve(static_cast<std::size_t>(declared));
    char chunk[65536];
    std::uint64_t size = 0;
    for (;;) {
        // Both readers return the number of bytes, 0 at the end and a negative number on failure,
        // so the loop treats them alike.
        const zip_int64_t n = stream ? stream->read(chunk, sizeof chunk) : zip_fread(f, chunk, sizeof chunk);
        if (n < 0) {
            const std::string why = stream ? "not valid deflate data" : zip_error_strerror(zip_file_get_error(f));
            return {error_kind::damaged, "part " + part + " is corrupt (" + why + ")"};
        }
        if (n == 0) break;
        // Counted before the checks and before the sink: a piece that breaks a limit is charged
        // but never passed on.
        size += static_cast<std::uint64_t>(n);
        total_read_ += static_cast<std::uint64_t>(n);
        count_read(index, size);
        if (declared_known && size > declared) {
            // More bytes than the package says: a damaged entry, or a bomb
            // hiding its size. Either way nothing more is inflated.
            return {error_kind::damaged, "part " + part + " is larger than the package says (corrupt or hostile)"};
        }
        // Tests the bytes really produced, since the declared size may be unknown or false.
        bool bomb = size > limits::ratio_check_min_size && size > (compressed + 1) * limits::max_compression_ratio;
        if (size > limits::max_part_size || total_read_ > limits::max_total_size || bomb) {
            return {error_kind::too_large, "part " + part + " unpacks to more than the converter accepts (" +
                                               (bomb ? "compression ratio too high" : "size limit") + ")"};
        }
        // Stopping here skips the checksum, which can only be compared once the entire entry has
        // been read.
        if (!sink(std::string_view(chunk, static_cast<std::size_t>(n)))) return {};
    }
    // For a libzip entry the result of zip_fclose() decides. The file is closed by this call, so f
    // is set to null before any return, or `closer` would close it a second time.
    const bool checksum_ok = stream ? stream->crc() == st.crc : zip_fclose(f) == 0;
    f = nullptr;
    if (!checksum_ok) return {error_kind::damaged, "part " + part + " is corrupt (checksum)"};
    return {};
}

// A missing or unreadable list is no error here: the maps stay empty and content_type() returns
// "".
void package::read_content_types() {
    std::string text;
    if (read("[Content_Types].xml", text).kind != error_kind::none) return;
    xml_part x;
    parse_xml(std::move(text), x);
    if (!x.ok) return;
    for (pugi::xml_node n : x.doc.document_element().children()) {
        std::string_view name = local_name(n.name());
        if (name == "Default")
            defaults_[lower(attr(n, "Extension"))] = attr(n, "ContentType");
        else if (name == "Override") {
            // Brought to the same form as the keys of entries_, so "/Word/My%20Doc.xml" becomes
            // "word/my doc.xml". Without that the has() check in open() would miss it.
            std::string p = lower(percent_decode(attr(n, "PartName")));
            while (!p.empty() && p[0] == '/') p.erase(0, 1);
            // When a part is listed twice the later entry wins, unlike in entries_, where the
            // first one stays.
            overrides_[p] = attr(n, "ContentType");
        }
    }
}

// An override for the part itself goes before the default for its extension. With no override,
// "word/media/a.PNG" is looked up as "png".
std::string package::content_type(const std::string& part) const {
    auto it = overrides_.find(lower(part));
    if (it != overrides_.end()) return it->second;
    std::size_t dot = part.rfind('.');
    if (dot != std::string::npos) {
        auto d = defaults_.find(lower(part.substr(dot + 1)));
        if (d != defaults_.end()) return d->second;
    }
    return {};
}

const std::vector<relationship>& package::relationships(const std::string& part) {
    return load_relationships(part).list;
}

package::relationship_list& package::load_relationships(const std::string& part) {
    auto found = rels_.find(part);
    if (found != rels_.end()) return found->second;
    // Stored before anything is read, so a part whose relationships are missing or broken keeps an
    // empty list and isn't tried again. References into a std::map stay valid when other parts are
    // added later.
    relationship_list& rels = rels_[part];
    std::string rels_name = part.empty() ? "_rels/.rels" : rels_part_of(part);
    if (!has(rels_name)) return rels;
    std::string text;
    if (read(rels_name, text).kind != error_kind::none) return rels;
    xml_part x;
    parse_xml(std::move(text), x);
    if (!x.ok) return rels;
    for (pugi::xml_node n : x.doc.document_element().children()) {
        if (std::strcmp(local_name(n.name()), "Relationship") != 0) continue;
        relationship r;
        r.id = attr(n, "Id");
        // Keeping only the last segment lets the transitional and strict forms of a type URI
        // compare equal: both end in "/image" for a picture.
        r.type = std::string(last_segment(attr(n, "Type")));
        r.external = std::strcmp(attr(n, "TargetMode"), "External") == 0;
        // Caches further on are keyed by part name: a part named in other
        // letter cases is still one part, read and charged once.
        r.target = r.external ? std::string(attr(n, "Target")) : stored_name(resolve(part, attr(n, "Target")));
        // The list's size before push_back() is the new item's index. A repeated id keeps its
        // first position, so find_relationship() returns the first of them.
        rels.by_id.emplace(r.id, rels.list.size());
        rels.list.push_back(std::move(r));
    }
    return rels;
}

// The pointer leads into the cached list, which isn't changed after loading, so it stays valid as
// long as the package does. An unknown id gives null.
const relationship* package::find_relationship(const std::string& part, std::string_view id) {
    const relationship_list& rels = load_relationships(part);
    auto found = rels.by_id.find(std::string(id));
    return found == rels.by_id.end() ? nullptr : &rels.list[found->second];
}

std::string package::target_of_type(const std::string& part, std::string_view type) {
    for (const relationship& r : relationships(part))
        if (r.type == type && !r.external) return r.target;
    return {};
}

// Builds the name from a stack of segments. For "../media/./a.png#x" seen from
// "word/document.xml", the fragment is cut, the stack starts as "word", ".." removes that, "." is
// skipped, and the result is "media/a.png".
std::string package::resolve(const std::string& source_part, std::string_view target) {
    std::string t = percent_decode(target);
    std::size_t hash = t.find('#');
    if (hash != std::string::npos) t.erase(hash);
    std::vector<std::string> segments;
    // A relative target starts in the folder of its source part; one with a leading '/' starts at
    // the package root, as does any target of a source without a folder.
    if (t.empty() || t[0] != '/') {
        std::size_t slash = source_part.rfind('/');
        if (slash != std::string::npos) {
            std::string dir = source_part.substr(0, slash);
            std::size_t start = 0;
            while (start <= dir.size()) {
                std::size_t end = dir.find('/', start);
                if (end == std::string::npos) end = dir.size();
                if (end > start) segments.push_back(dir.substr(start, end - start));
                start = end + 1;
            }
        }
    }
    std::size_t start = 0;
    while (start <= t.size()) {
        // A backslash separates segments as well as a slash.
        std::size_t end = t.find_first_of("/\\", start);
        if (end == std::string::npos) end = t.size();
        std::string seg = t.substr(start, end - start);
        if (seg == "..") {
            // A ".." at the root is dropped, so the result can't climb out of the package:
            // "../../x" from "word/document.xml" gives "x".
            if (!segments.empty()) segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& s : segments) {
        if (!out.empty()) out += '/';
        out += s;
    }
    return out;
}

}  // namespace docx
