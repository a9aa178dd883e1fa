/*
 * Expands file arguments holding * or ? into sorted lists of matching files. An argument is cut
 * into a folder part and a last part; the lister passed in proposes names, wildcard_match filters
 * them, name_less orders them, and the folder part is put back in front. Matching and ordering
 * both compare code points folded by upper, so they agree on which letters are equal.
 */
#include "wildcards.h"

#include "platform.h"

#include <algorithm>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace cli {

namespace {

// Invalid bytes stand for themselves: arguments on Windows come from UTF-16
// and are valid, anything else must still compare consistently.
std::u32string code_points(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length: 0xE4 >> 4 is 14, so three bytes. 0 marks a
        // byte that can't lead.
        const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; ok && k < len; ++k) {
            const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            ok = (t >> 6) == 2;
            c = (c << 6) | (t & 0x3F);
        }
        // Only the first byte is taken and decoding resumes at the next one, so a broken sequence
        // can't swallow valid characters after it.
        if (!ok) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// The upper-case letters of the scripts file names are mostly written in,
// as NTFS's case table maps them; CJK has no case.
char32_t upper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return c - 32;
    if (c == 0xFF) return 0x178;
    // The capital is the even one of each pair here (0x101 gives 0x100), and the odd one in the
    // ranges below (0x13A gives 0x139).
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c != 0x131) return c & ~char32_t(1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;  // full-width a to z
    return c;
}

// Goes back only to the last star: on a mismatch that star takes one more character and the rest
// is retried. With *ab against aab, b fails on the second a, resume becomes 1, and ab then matches
// to the end.
bool match(const std::u32string& p, const std::u32string& n) {
    std::size_t pi = 0, ni = 0, star = std::u32string::npos, resume = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            resume = ni;
        } else if (pi < p.size() && (p[pi] == U'?' || upper(p[pi]) == upper(n[ni]))) {
            ++pi;
            ++ni;
        } else if (star != std::u32string::npos) {
            pi = star + 1;
            ni = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    return pi == p.size();
}

bool is_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';  // ':' ends a drive, as in "C:*.docx"
#else
    return c == '/';
#endif
}

}  // namespace

bool has_wildcard(std::string_view arg) { return arg.find_first_of("*?") != std::string_view::npos; }

bool wildcard_match(std::string_view pattern, std::string_view name) {
    const std::u32string p = code_points(pattern), n = code_points(name);
    if (match(p, n)) return true;
    // DOS's rule, kept by Windows: "name.*" also finds "name".
    const bool trailing_any_extension = p.size() >= 2 && p[p.size() - 2] == U'.' && p.back() == U'*';
    // The name must have no dot at all: a.b.* does not find a.b, while *.* finds README through
    // the shortened pattern *.
    return trailing_any_extension && n.find(U'.') == std::u32string::npos &&
           match(p.substr(0, p.size() - 2), n);
}

bool name_less(std::string_view a, std::string_view b) {
    const std::u32string x = code_points(a), y = code_points(b);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (upper(x[i]) != upper(y[i])) return upper(x[i]) < upper(y[i]);
    if (x.size() != y.size()) return x.size() < y.size();
    // Reached only when the folded names are equal, as for a.txt and A.txt, where the bytes put A
    // first.
    return a < b;
}

expansion expand_wildcards(const std::vector<std::string>& args, const pattern_lister& list, const file_exists& exists) {
    expansion out;
    for (const std::string& arg : args) {
        std::size_t cut = arg.size();
        while (cut > 0 && !is_separator(arg[cut - 1])) --cut;
        // The folder keeps its separator, so names can be appended directly: docs/a*.txt gives
        // docs/ and a*.txt.
        const std::string folder = arg.substr(0, cut);
        const std::string pattern = arg.substr(cut);
        if (!has_wildcard(arg) || exists(arg)) {
            out.files.push_back(arg);
            continue;
        }
        std::vector<std::string> names;
        // With a wildcard in the folder the lister isn't called, names stays empty and the
        // argument counts as unmatched below.
        if (!has_wildcard(folder)) {
            // The system may also match a name through its 8.3 short form
            // ("*.doc" finds "a.docx" as A~1.DOC): only the name counts.
            for (std::string& name : list(arg))
                if (wildcard_match(pattern, name)) names.push_back(std::move(name));
        }
        if (names.empty()) {
            out.files.push_back(arg);
            out.unmatched.push_back(arg);
            continue;
        }
        // Sorted per pattern: the arguments keep their order, and a file matched by two patterns
        // is listed twice.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return name_less(a, b); });
        for (const std::string& name : names) out.files.push_back(folder + name);
    }
    return out;
}

#ifdef _WIN32
namespace {

std::vector<std::string> find_files(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(path_from_utf8(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return names;
    // The first call has already filled found, so the test comes last; continue still runs
    // FindNextFileW and so moves on.
    do {
        // Hidden ones are left out as Explorer leaves them out: Word's
        // "~$name.docx" owner file is hidden while the document is open.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        names.push_back(path_to_utf8(std::filesystem::path(found.cFileName)));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

}  // namespace
#endif

expansion expand_file_arguments(const std::vector<std::string>& args) {
#ifdef _WIN32
    return expand_wildcards(args, find_files, [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::exists(path_from_utf8(path), ec);
    });
#else
    return {args, {}};
#endif
}

}  // namespace cli
