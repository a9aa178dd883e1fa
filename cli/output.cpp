/*
 * Decides where each document's output goes and puts it there without exposing a half-written
 * page. make_plan makes one job per input, then compares paths by path_key and refuses the batch
 * when outputs collide or would hit an input. Writing goes to a temporary beside the target,
 * flushed to disk and then renamed into place; a page with an images folder takes several renames,
 * with steps to undo them. Temporary names hold a hash of the target's name, the process id and a
 * counter, by which remove_stale_temporaries recognises leftovers for the same targets.
 */
#include "output.h"

#include "platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace cli {

namespace {

// Standard input is named as if it were a file called this.
const char* const stdin_name = "stdin.docx";

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

// Opens a file that must not exist yet. A name already taken fails with EEXIST, which write_aside
// answers by trying another.
std::FILE* create_new(const fs::path& p) {
#ifdef _WIN32
    // msvcrt.dll, which MinGW links, predates fopen's "x": ask for
    // exclusive creation at the descriptor level instead.
    int fd = _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* f = _wfdopen(fd, L"wb");
    // A failed _wfdopen doesn't take over the descriptor, so it is still ours to close.
    if (!f) _close(fd);
    return f;
#else
    return std::fopen(p.c_str(), "wbx");
#endif
}

// The order matters: fsync and _commit see only what has already left the C library's buffer.
// Callers flush before they rename, so that the final name isn't given to data still waiting in
// memory.
bool flush_to_disk(std::FILE* f) {
    if (std::fflush(f) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0;
#endif
}

// Gives a new file the permissions of the one it replaces; a file that is
// not there yet, or a link in the target's place, keeps the umask's.
bool keep_mode(const fs::path& target, std::FILE* f) {
#ifdef _WIN32
    (void)target;
    (void)f;
    return true;
#else
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // The mask keeps the nine read, write and execute bits and drops setuid, setgid and sticky:
    // 04755 becomes 0755.
    return fchmod(fileno(f), st.st_mode & 0777) == 0;
#endif
}

const char* const temporary_lead = ".docx2html-";
// A 64-bit hash in hex. remove_stale_temporaries cuts names at a fixed length based on this, so it
// has to match the format in temporary_prefix.
const std::size_t hash_digits = 16;

// The process id keeps two running programs apart, the counter keeps threads and attempts apart.
// The temporary shares the target's folder so that the later rename stays within one file system.
fs::path next_temporary(const fs::path& target) {
    static std::atomic<unsigned long> counter{0};
    return target.parent_path() / path_from_utf8(temporary_prefix(target) + std::to_string(process_id()) + "-" +
                                                 std::to_string(counter++) + ".tmp");
}

// A new file holding `bytes`, flushed to disk; false with errno set.
bool write_new(const fs::path& p, std::string_view bytes) {
    std::FILE* f = create_new(p);
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && flush_to_disk(f);
    // fclose may change errno, so the write's own error is kept and put back. If only fclose
    // fails, its errno is the one the caller sees.
    int e = errno;
    if (std::fclose(f) != 0 && ok) return false;
    errno = e;
    return ok;
}

// Writes `bytes` into a new temporary beside `target`, which is left alone.
bool write_aside(const fs::path& target, std::string_view bytes, fs::path& temp, std::string& error) {
    const fs::path folder = target.parent_path();
    std::FILE* f = nullptr;
    // Only a taken name is worth another attempt; any other error, such as a folder without write
    // permission, ends the loop at once.
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        temp = next_temporary(target);
        f = create_new(temp);
        if (!f && errno != EEXIST) {
            error = "cannot create a file in " + path_to_utf8(folder.empty() ? fs::path(".") : folder) + ": " +
                    errno_text(errno);
            return false;
        }
    }
    if (!f) {
        error = "cannot create a temporary file";
        return false;
    }
    // The mode is set while the file is still empty, so where modes are copied, a page replacing a
    // 0600 file is written under 0600.
    bool ok = keep_mode(target, f) && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
              flush_to_disk(f);
    int e = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        error = "cannot write " + path_to_utf8(target) + ": " + errno_text(e);
    }
    return ok;
}

// A file name the converter gave an image must stay inside its folder.
bool plain_file_name(const std::string& name) {
    // The colon is refused as well, since on Windows it can name a drive or an alternate stream.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// Parses "<pid>-<n>.tmp"; false when `rest` is anything else.
bool temporary_pid(const std::string& rest, long& pid) {
    std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 18) return false;
    // The shortest valid rest after the first dash is one digit and ".tmp", hence dash + 6
    // characters: "12-3.tmp" has its dash at 2 and is 8 long.
    if (rest.size() < dash + 6 || rest.compare(rest.size() - 4, 4, ".tmp") != 0) return false;
    for (std::size_t i = 0; i < rest.size() - 4; ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return false;
    pid = std::stol(rest.substr(0, dash));
    return true;
}

// Whether a leftover may be deleted. One 5 minutes old goes if its process is gone; one 2 hours
// old stays while that process lives; after more than 7 days it goes either way. Our own process's
// files, and any whose time can't be read, stay.
bool stale(const fs::path& p, long pid) {
    using namespace std::chrono_literals;
    if (pid == process_id()) return false;
    std::error_code ec;
    auto written = fs::last_write_time(p, ec);
    if (ec) return false;
    auto age = fs::file_time_type::clock::now() - written;
    // The age guards a writer this machine can't see (another host on a
    // shared folder) and a recycled process id.
    return (age > 1min && !process_alive(pid)) || age > 24h * 7;
}

}  // namespace

// Hashes the file name without its folder, so the prefix has the same length however long the name
// is, and a later run computes the same one for the same target.
std::string temporary_prefix(const fs::path& target) {
    std::string name = path_to_utf8(target.filename());
#if defined(_WIN32) || defined(__APPLE__)
    // Names that differ only in ASCII case usually mean the same file on these systems, so they
    // must share a prefix; path_key folds case in the same way.
    for (char& ch : name)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
#endif
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    // Unsigned, because a byte such as 0xE9 in a signed char would be sign-extended and flip the
    // upper bits of the hash.
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char digits[hash_digits + 1];
    // Zero-padded, so a small hash still fills all 16 digits; the array has one more place for the
    // terminator.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(h));
    return temporary_lead + std::string(digits) + "-";
}

void remove_stale_temporaries(const std::vector<fs::path>& targets) {
    // One listing per folder, however many targets it holds.
    std::map<std::string, std::pair<fs::path, std::set<std::string>>> folders;
    for (const fs::path& t : targets) {
        fs::path folder = t.parent_path().empty() ? fs::path(".") : t.parent_path();
        // Keyed by path_key, so two spellings of one folder share a single listing.
        auto& entry = folders[path_key(folder)];
        entry.first = folder;
        entry.second.insert(temporary_prefix(t));
    }
    // 11 characters of lead, 16 digits and the dash: 28.
    const std::size_t prefix_size = std::strlen(temporary_lead) + hash_digits + 1;
    for (const auto& [key, folder] : folders) {
        std::error_code ec;
        // increment(ec) reports errors where ++ would throw. A folder that is missing or can't be
        // listed is skipped, and the others are still cleaned.
        for (fs::directory_iterator it(folder.first, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = path_to_utf8(it->path().filename());
            long pid;
            if (name.size() <= prefix_size || !folder.second.count(name.substr(0, prefix_size)) ||
                !temporary_pid(name.substr(prefix_size), pid) || !stale(it->path(), pid))
                continue;
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);  // a link is removed, never followed
        }
    }
}

// The old extension stays in the name, so report.docx and report.doc give report_docx.html and
// report_doc.html and don't collide.
std::string output_name(const std::string& file_name) {
    std::string name = file_name;
    for (char& c : name)
        if (c == '.') c = '_';
    return name + ".html";
}

// Works byte by byte on UTF-8: a space (0x20) becomes %20 and é becomes %C3%A9. A slash is encoded
// too, so pass one name, not a path.
std::string url_encode(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Gives different spellings of a path one text to compare. weakly_canonical resolves links in the
// part that exists and tidies the rest, so it also works for outputs not made yet. Use it for
// comparing only, not for opening files, since case may be folded.
std::string path_key(const fs::path& p) {
    std::error_code ec;
    // Made absolute first, because weakly_canonical can leave a path relative when none of it
    // exists.
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    fs::path c = fs::weakly_canonical(a, ec);
    std::string key = path_to_utf8(ec ? a.lexically_normal() : c);
#if defined(_WIN32) || defined(__APPLE__)
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
#endif
    return key;
}

// Builds all jobs first and checks for conflicts afterwards, since a clash may involve an input
// listed later. An unusable input only marks its own job as failed; returning false refuses the
// whole batch.
bool make_plan(const settings& s, plan& out, std::string& error) {
    const bool several = s.inputs.size() > 1;
    const fs::path dir = path_from_utf8(s.directory);
    for (const std::string& in : s.inputs) {
        job j;
        j.input = in;
        fs::path name;
        fs::path beside;
        if (in == "-") {
            j.display = "(standard input)";
            name = path_from_utf8(stdin_name);
        } else {
            fs::path p = path_from_utf8(in);
            j.display = in;
            name = p.filename();
            beside = p.parent_path();
            std::error_code ec;
            if (std::find(s.unmatched.begin(), s.unmatched.end(), in) != s.unmatched.end())
                j.failure = "no file matches this pattern";
            else if (fs::is_directory(p, ec) || name.empty() || name == "." || name == "..")
                j.failure = "is a folder, not a document";
            else
                out.input_keys.insert(path_key(p));
        }
        j.title_fallback = path_to_utf8(name);
        std::string generated = output_name(path_to_utf8(name));
        if (s.output == "-" || (s.output.empty() && s.directory.empty() && !several))
            j.to_stdout = true;
        else if (!s.output.empty())
            j.output = path_from_utf8(s.output);
        else if (!s.directory.empty())
            j.output = dir / path_from_utf8(generated);
        else
            j.output = beside / path_from_utf8(generated);
        if (s.images == image_mode::files && !j.to_stdout) {
            // stem() drops the last extension only: report_docx.html gives report_docx_files.
            fs::path folder = j.output.stem();
            folder += "_files";
            j.images_dir = j.output.parent_path() / folder;
            // Goes into the page's links, so it is encoded and relative to the page; the folder on
            // disk keeps the plain name.
            j.image_prefix = url_encode(path_to_utf8(folder)) + "/";
        }
        out.jobs.push_back(std::move(j));
    }

    // An images folder is replaced whole: no input may live inside one.
    std::unordered_map<std::string, const job*> image_folders;
    // From here on pointers into out.jobs are kept, so the vector must not grow any more.
    for (const job& j : out.jobs)
        if (!j.images_dir.empty() && j.failure.empty()) image_folders.emplace(path_key(j.images_dir), &j);
    if (!image_folders.empty()) {
        for (const std::string& input : out.input_keys) {
            // Tries the input's key and then each parent: "/a/b/c.docx", "/a/b", "/a". The next
            // slash is at 0, which ends the loop.
            for (std::size_t end = input.size(); end != std::string::npos && end > 0;
                 end = input.find_last_of("/\\", end - 1)) {
                auto it = image_folders.find(input.substr(0, end));
                if (it != image_folders.end()) {
                    error = it->second->display + ": its images folder " + path_to_utf8(it->second->images_dir) +
                            " holds an input, and would be replaced";
                    return false;
                }
            }
        }
    }

    std::unordered_map<std::string, const job*> seen;
    for (const job& j : out.jobs) {
        if (j.to_stdout || !j.failure.empty()) continue;
        std::string key = path_key(j.output);
        if (out.input_keys.count(key)) {
            error = j.display + ": writing " + path_to_utf8(j.output) + " would overwrite an input";
            return false;
        }
        // emplace leaves an existing entry alone, so on a clash `it` still points to the earlier
        // job, and the message can name both.
        auto [it, fresh] = seen.emplace(key, &j);
        if (!fresh) {
            error = it->second->display + " and " + j.display + " would both write " + path_to_utf8(j.output);
            return false;
        }
    }
    return true;
}

// The old page stays as it was until the rename, and a failed rename removes the temporary.
bool write_file_atomically(const fs::path& target, std::string_view bytes, std::string& error) {
    fs::path temp;
    if (!write_aside(target, bytes, temp, error)) return false;
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        error = "cannot write " + path_to_utf8(target) + ": " + ec.message();
        return false;
    }
    return true;
}

// Builds the new folder and page under temporary names, then moves the old folder aside, the new
// one in and the page last. A failure before the moves leaves the old output untouched.
bool write_page(const fs::path& page, std::string_view html, const fs::path& images_dir,
                const std::vector<docx::output_file>& images, std::string& error) {
    if (images_dir.empty() || images.empty()) return write_file_atomically(page, html, error);

    const std::string folder_name = path_to_utf8(images_dir);
    std::error_code ec;
    // Looks at the link itself, where fs::status would follow it and report the folder behind it.
    const fs::file_status old = fs::symlink_status(images_dir, ec);
    if (fs::is_symlink(old)) {
        error = "the images folder " + folder_name + " is a symbolic link; images are not written through one";
        return false;
    }
    const bool had_folder = fs::exists(old);
    if (had_folder && !fs::is_directory(old)) {
        error = "the images folder " + folder_name + " is a file, not a folder";
        return false;
    }

    fs::path fresh;
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        fresh = next_temporary(images_dir);
        // Returns false without an error when a folder of that name exists, so the loop goes on to
        // the next name.
        made = fs::create_directory(fresh, ec);
        if (ec) {
            error = "cannot make the folder " + path_to_utf8(fresh) + ": " + ec.message();
            return false;
        }
    }
    if (!made) {
        error = "cannot make a temporary folder for " + folder_name;
        return false;
    }
    auto discard = [](const fs::path& p) {
        std::error_code ignored;
        fs::remove_all(p, ignored);
    };
    if (had_folder) fs::permissions(fresh, old.permissions(), ec);

    for (const docx::output_file& f : images) {
        if (!plain_file_name(f.name)) {
            discard(fresh);
            error = "the converter named an image oddly: " + f.name;
            return false;
        }
        if (!write_new(fresh / path_from_utf8(f.name), f.bytes)) {
            // Read before discard, whose file operations may change errno.
            int e = errno;
            discard(fresh);
            error = "cannot write " + path_to_utf8(images_dir / path_from_utf8(f.name)) + ": " + errno_text(e);
            return false;
        }
    }
    fs::path page_temp;
    if (!write_aside(page, html, page_temp, error)) {
        discard(fresh);
        return false;
    }

    // Everything is written; only renames are left, each undone if a later one fails.
    fs::path aside;
    // Moved rather than deleted, so that restore can bring it back if a later rename fails.
    if (had_folder) {
        aside = next_temporary(images_dir);
        fs::rename(images_dir, aside, ec);
        if (ec) {
            discard(fresh);
            discard(page_temp);
            error = "cannot replace the folder " + folder_name + ": " + ec.message();
            return false;
        }
    }
    auto restore = [&] {
        std::error_code ignored;
        if (had_folder) fs::rename(aside, images_dir, ignored);
    };
    fs::rename(fresh, images_dir, ec);
    if (ec) {
        error = "cannot replace the folder " + folder_name + ": " + ec.message();
        discard(fresh);
        restore();
        discard(page_temp);
        return false;
    }
    // The page comes last, so a new page doesn't appear before the images it links to.
    fs::rename(page_temp, page, ec);
    if (ec) {
        error = "cannot write " + path_to_utf8(page) + ": " + ec.message();
        // The new folder has to go before restore runs, because the old one needs its name back.
        discard(images_dir);
        restore();
        discard(page_temp);
        return false;
    }
    // The old images are deleted only once the page is in place. Failing to delete them doesn't
    // turn the result into an error.
    if (had_folder) discard(aside);
    return true;
}

}  // namespace cli
